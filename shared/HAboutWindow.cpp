// HAboutWindow: built in steps that each measure what the next one places.

#include <HAboutWindow.h>

#include <Application.h>
#include <Bitmap.h>
#include <CTextView.h>
#include <File.h>
#include <Font.h>
#include <HAboutView.h>
#include <Message.h>
#include <NodeInfo.h>
#include <Resources.h>
#include <Roster.h>
#include <Screen.h>
#include <StringView.h>
#include <URLView.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Left edge of every text, clear of the stripe and the icon, whose frame ends at x = 51.
constexpr float kTextLeft = 60;
constexpr float kTextTop = 15;
// Right of the texts: the stripe and icon column on the left, a margin on the right.
constexpr float kExtraWidth = 60 + 20;
constexpr float kExtraHeight = 35;
constexpr float kLinkGap = 3;
constexpr rgb_color kLinkBlue = { 0, 0, 255, 0 };
constexpr rgb_color kLinkRed = { 255, 0, 0, 0 };

// The type of the version resource, which LoadVersion reads under the name "BEOS:APP_VERSION".
constexpr type_code kVersionType = 'APPV';

// Indexed by the record's variety field; a variety of 5 or more gets no name.
const char* const kVarietyNames[] = { "Development", "Alpha", "Beta", "Gamma", "Golden master" };

BFont TitleFont()
{
    BFont font(be_bold_font);
    font.SetSize(14);
    return font;
}

BFont TextFont()
{
    BFont font(be_plain_font);
    font.SetSize(10);
    return font;
}

// The leading is left out: lines sit as close as the letters allow.
float LineHeightOf(const BFont& font)
{
    font_height height;
    font.GetHeight(&height);
    return std::ceil(height.ascent) + std::ceil(height.descent);
}

// A null date still yields the label "Built date: ", so the width measurement and the date view
// always have text.
BString BuiltDateText(const char* date)
{
    BString text("Built date: ");
    text << (date != nullptr ? date : "");
    return text;
}

} // namespace

HAboutWindow::HAboutWindow(const char* name, const char* builtDate, const char* comment)
    : BWindow(BRect(-1, -1, -1, -1), "", B_FLOATING_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
{
    // A null url tells Build to leave out the links.
    Build(name, builtDate, comment, nullptr, nullptr);
}

HAboutWindow::HAboutWindow(const char* name, const char* builtDate, const char* comment,
    const char* url, const char* email)
    : BWindow(BRect(-1, -1, -1, -1), "", B_FLOATING_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
{
    // Nulls become empty strings, so this constructor always adds both links, even when they are
    // empty.
    Build(name, builtDate, comment, url != nullptr ? url : "", email != nullptr ? email : "");
}

HAboutWindow::~HAboutWindow() = default;

void HAboutWindow::MessageReceived(BMessage* message)
{
    BWindow::MessageReceived(message);
}

void HAboutWindow::Build(const char* name, const char* builtDate, const char* comment,
    const char* url, const char* email)
{
    if (name == nullptr)
        name = "";
    if (comment == nullptr)
        comment = "";
    bool withLinks = url != nullptr;

    BString title("About ");
    title << name;
    SetTitle(title.String());
    AddShortcut('W', 0, new BMessage(B_QUIT_REQUESTED));

    // Must come first: InitGUI stacks the views with fTitleHeight and fLineHeight, and they are
    // zero until this call.
    CalcFontHeights();
    BFont titleFont = TitleFont();
    BFont textFont = TextFont();
    // The width starts as the wider of the date line and the name, measured in the fonts that
    // SetBuiltDate and SetAppName later apply.
    float width = std::max(
        textFont.StringWidth(BuiltDateText(builtDate).String()), titleFont.StringWidth(name));

    InitGUI();
    LoadIcon();
    SetComment(comment);

    // Read after SetComment, because the comment view has no lines until its text is set without
    // word wrap.
    int32 lines = fCommentView->CountLines();
    for (int32 line = 0; line < lines; line++)
        width = std::max(width, fCommentView->LineWidth(line));
    if (withLinks)
        width = std::max(width, textFont.StringWidth(url));

    float windowWidth = width + kExtraWidth;
    // The two extra lines are the version and date rows, plus two more for the links. Example:
    // fLineHeight 12, fTitleHeight 17 and a three-line comment without links give 12 * 5 + 17 + 35
    // = 112.
    float windowHeight = fLineHeight * static_cast<float>(lines + (withLinks ? 4 : 2))
        + fTitleHeight + kExtraHeight;
    ResizeTo(windowWidth, windowHeight);

    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    // Centres on the main screen, rounded down. Example: a screen from 0 to 1023 and a width of
    // 300 give floor(361.5) + 0 = 361.
    MoveTo(std::floor((screen.right - screen.left - windowWidth) * 0.5f) + screen.left,
        std::floor((screen.bottom - screen.top - windowHeight) * 0.5f) + screen.top);

    // Only after ResizeTo, because AddLinks takes the link width from Bounds().
    if (withLinks)
        AddLinks(url, email);

    // Texts are set last, and each setter resizes its view to its own text. LoadVersion needs
    // fVersionView from InitGUI and leaves the version line empty when the program has no version
    // resource.
    SetAppName(name);
    SetBuiltDate(builtDate);
    LoadVersion();
}

void HAboutWindow::AddLinks(const char* url, const char* email)
{
    BFont textFont = TextFont();
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    BRect comment = fCommentView->Frame();
    // The web link starts where the comment view ends and runs to the window's right edge, one
    // text line tall.
    BRect frame(kTextLeft, comment.bottom, Bounds().Width(), comment.bottom + fLineHeight);

    // The label shows the url as given, while a click opens WebAddress(url).
    auto* web = new URLView(frame, "url", url, WebAddress(url).String(), kLinkBlue, kLinkRed, 1,
        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    web->SetViewColor(panel);
    web->SetFont(&textFont, B_FONT_ALL);
    fAboutView->AddChild(web);

    // The e-mail link sits one line plus kLinkGap below the web link.
    frame.OffsetBy(0, fLineHeight + kLinkGap);
    auto* mail = new URLView(frame, "email", email, MailAddress(email).String(), kLinkBlue,
        kLinkRed, 1, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    mail->SetViewColor(panel);
    mail->SetFont(&textFont, B_FONT_ALL);
    fAboutView->AddChild(mail);
}

void HAboutWindow::InitGUI()
{
    // Sized to the window as it is now; B_FOLLOW_ALL makes it follow the later ResizeTo. It has no
    // icon until LoadIcon.
    fAboutView = new HAboutView(Bounds(), nullptr);

    float top = kTextTop;
    // Each text view starts with zero width at its row and is widened by its setter. The rows are
    // title, version, date and comment, in that order.
    fNameView = new BStringView(
        BRect(kTextLeft, top, kTextLeft, top + fTitleHeight), "name", "", 0, B_WILL_DRAW);
    top += fTitleHeight;
    fVersionView = new BStringView(
        BRect(kTextLeft, top, kTextLeft, top + fLineHeight), "ver", "", 0, B_WILL_DRAW);
    top += fLineHeight;
    fDateView = new BStringView(
        BRect(kTextLeft, top, kTextLeft, top + fLineHeight), "build", "", 0, B_WILL_DRAW);
    top += fLineHeight;
    fCommentView = new CTextView(
        BRect(kTextLeft, top, kTextLeft, top + fLineHeight), "comment", 0, B_WILL_DRAW);

    fAboutView->AddChild(fNameView);
    fAboutView->AddChild(fVersionView);
    fAboutView->AddChild(fDateView);
    fAboutView->AddChild(fCommentView);
    // The about view is attached last, with its children already added.
    AddChild(fAboutView);
}

void HAboutWindow::LoadIcon()
{
    // The program's large icon, as the file manager shows it for the program's file. A
    // program without one keeps a blank picture.
    auto* icon = new BBitmap(BRect(0, 0, 31, 31), B_CMAP8);
    app_info info;
    // Without an application object or its info, the blank bitmap is kept.
    if (be_app != nullptr && be_app->GetAppInfo(&info) == B_OK) {
        BFile file(&info.ref, B_READ_ONLY);
        BNodeInfo nodeInfo(&file);
        if (nodeInfo.InitCheck() == B_OK)
            (void)nodeInfo.GetTrackerIcon(icon, B_LARGE_ICON);
    }
    // The about view takes ownership and deletes it.
    fAboutView->SetBitmap(icon);
}

void HAboutWindow::LoadVersion()
{
    size_t size = 0;
    const void* data
        = BApplication::AppResources()->LoadResource(kVersionType, "BEOS:APP_VERSION", &size);
    if (data == nullptr)
        return;
    // A record of 20 bytes or less gives empty text, and then the version line stays blank.
    BString text = VersionText(data, size);
    if (text.Length() > 0)
        SetVersion(text.String());
}

void HAboutWindow::CalcFontHeights()
{
    fTitleHeight = LineHeightOf(TitleFont());
    fLineHeight = LineHeightOf(TextFont());
}

void HAboutWindow::SetAppName(const char* name)
{
    BFont font = TitleFont();
    fNameView->SetFont(&font, B_FONT_ALL);
    fNameView->ResizeTo(font.StringWidth(name), fTitleHeight);
    fNameView->SetText(name);
}

void HAboutWindow::SetBuiltDate(const char* date)
{
    BFont font = TextFont();
    BString text = BuiltDateText(date);
    fDateView->SetFont(&font, B_FONT_ALL);
    fDateView->ResizeTo(font.StringWidth(text.String()), fLineHeight);
    fDateView->SetText(text.String());
}

void HAboutWindow::SetVersion(const char* version)
{
    BFont font = TextFont();
    BString text("Version ");
    text << (version != nullptr ? version : "");
    fVersionView->SetFont(&font, B_FONT_ALL);
    fVersionView->ResizeTo(font.StringWidth(text.String()), fLineHeight);
    fVersionView->SetText(text.String());
}

void HAboutWindow::SetComment(const char* comment)
{
    BFont font = TextFont();
    fCommentView->SetFont(&font, B_FONT_ALL);
    fCommentView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fCommentView->MakeEditable(false);
    fCommentView->MakeFocus(false);
    fCommentView->MakeSelectable(false);
    fCommentView->SetWordWrap(false);
    fCommentView->SetText(comment);
    // With word wrap off, every line is as long as its text; 4 pixels of slack are added to the
    // width and the height. The height uses the line count after SetText.
    fCommentView->ResizeTo(font.StringWidth(comment) + 4,
        fLineHeight * static_cast<float>(fCommentView->CountLines()) + 4);
    fCommentView->ResetTextRect();
}

BString HAboutWindow::VersionText(const void* record, size_t size)
{
    BString text;
    // The record must be longer than five 32-bit fields (5 * 4 = 20 bytes).
    if (record == nullptr || size <= 20)
        return text;
    uint32 fields[5];
    // Copied out rather than cast, so the record's alignment does not matter.
    memcpy(fields, record, sizeof(fields));
    uint32 variety = fields[3];
    uint32 internal = fields[4];
    // Example: fields {1, 2, 3, 2, 4} give "1.2.3 Beta Release 4", and an internal value of 0
    // gives "1.2.3 Beta".
    text << fields[0] << "." << fields[1] << "." << fields[2];
    if (variety < 5)
        text << " " << kVarietyNames[variety];
    if (internal != 0)
        text << " Release " << internal;
    return text;
}

BString HAboutWindow::WebAddress(const char* url)
{
    BString text(url != nullptr ? url : "");
    int32 start = text.FindFirst("http:");
    if (start > 0)
        text.Remove(0, start);
    return text;
}

BString HAboutWindow::MailAddress(const char* email)
{
    BString text(email != nullptr ? email : "");
    int32 start = text.FindLast(" ");
    if (start < 0)
        start = text.FindFirst(":");
    if (start >= 0)
        text.Remove(0, start + 1);
    BString address("mailto:");
    address << text;
    return address;
}
