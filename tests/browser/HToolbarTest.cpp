// HToolbar: where buttons and separators go, the four looks of a button by their pixels, the
// state request at every pulse and the message on release, and the tool tip's life: opened
// by the pointer resting on a button, closed when it leaves, when the button is pressed or
// deleted, and by itself at its seventh pulse.
#include "../shared/SharedTestSupport.h"

#include <HToolTipsView.h>
#include <HToolTipsWindow.h>
#include <HToolbar.h>
#include <Messages.h>

#include <Application.h>
#include <Bitmap.h>
#include <Message.h>
#include <OS.h>

#include <RecordingWindow.h>
#include <WindowProbe.h>

#include <QtTest>

#include <memory>
#include <vector>

Q_DECLARE_METATYPE(BPoint)

namespace {

constexpr int kWaitMs = 10000;
constexpr uint32 kMsgClicked = 'CLIK';

// Palette indices of the system colour map.
constexpr uint8 kRedIndex = 42;
constexpr uint8 kTransparentIndex = 255;

const QColor kGray(216, 216, 216);
const QColor kRed(255, 0, 0);

// 16 by 16, colour-mapped like the program's pictures: red in the top left quarter,
// transparent elsewhere.
BBitmap* QuarterBitmap()
{
    auto* bitmap = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int32 y = 0; y < 16; y++) {
        for (int32 x = 0; x < 16; x++)
            bits[y * bitmap->BytesPerRow() + x] = x < 8 && y < 8 ? kRedIndex : kTransparentIndex;
    }
    return bitmap;
}

// Keeps every message it is sent, and answers the buttons' state requests when told to.
class RecordingWindow final : public test_support::RecordingWindow {
public:
    RecordingWindow()
        : test_support::RecordingWindow(BRect(100, 100, 419, 219), "Toolbar", 0)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        test_support::RecordingWindow::MessageReceived(message);
        if (message->what == kMsgButtonState && !answers.empty()) {
            auto* button = static_cast<HToolbarButton*>(message->FindPointer("pointer"));
            button->SetEnabled(answers.front());
            answers.erase(answers.begin());
        }
    }

    std::vector<bool> answers;
};

} // namespace

class HToolbarTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buttonsAndSeparatorsFollowTheWindowOrder();
    void separatorIsAGroove();
    void looksShowThePicture_data();
    void looksShowThePicture();
    void missingPictureGivesAnEmptyButton();
    void enablingSwitchesTheLook();
    void pulseAsksTheWindowForTheState();
    void releaseSendsACopyOfTheMessage();
    void inactiveWindowNeitherLightsUpNorOpensATip();
    void toolTipOpensAndClosesWhenThePointerLeaves();
    void pressClosesTheToolTipForTheRestOfTheStay();
    void deletedButtonClosesItsToolTip();
    void windowQuitWhileItsToolTipFloats();
    void toolTipLivesSevenPulses();
    void emptyToolTipTextOpensNothing();

private:
    // The standard strip: three buttons, a separator, a button, a separator, a button.
    void AddMainWindowButtons();
    HToolbarButton* AddButton(const char* name, BBitmap* bitmap, const char* toolTip = "Tip");
    // The window's pixels at a point of the view.
    QColor PixelAt(BView* view, BPoint where);
    // A point of the view in window coordinates.
    BPoint InWindow(BView* view, BPoint where);
    void Move(BView* view, BPoint where);
    void Leave();
    void Click(BView* view, BPoint where);
    void ActivateWindow();
    // Moves the pointer onto the button and a step within it, as a user's pointer arrives.
    void Hover(BView* button);
    // Hovers and waits for the button's tool tip to open.
    bool OpenToolTip(HToolbarButton* button);
    // The open tool tip window, or null.
    HToolTipsWindow* ToolTipOf(HToolbarButton* button);

    BApplication* fApplication = nullptr;
    RecordingWindow* fWindow = nullptr;
    HToolbar* fToolbar = nullptr;
};

void HToolbarTest::initTestCase()
{
    fApplication = new BApplication("application/x-vnd.quenvale-toolbar-test");
}

void HToolbarTest::cleanupTestCase()
{
    delete fApplication;
}

void HToolbarTest::init()
{
    fWindow = new RecordingWindow;
    // As the main window places it, under a menu bar 20 high.
    fToolbar = new HToolbar(BRect(-1, 20, 321, 53), B_FOLLOW_LEFT_RIGHT);
    fWindow->AddChild(fToolbar);
    fWindow->Show();
    QVERIFY(WaitUntilShown(fWindow));
}

void HToolbarTest::cleanup()
{
    fWindow->Lock();
    fWindow->Quit();
    fWindow = nullptr;
    // Tool tips left open by a failed test close with the next pulses of their own.
    QTRY_COMPARE_WITH_TIMEOUT(fApplication->CountWindows(), 0, kWaitMs);
}

HToolbarButton* HToolbarTest::AddButton(const char* name, BBitmap* bitmap, const char* toolTip)
{
    fWindow->Lock();
    HToolbarButton* button = fToolbar->AddButton(name, bitmap, new BMessage(kMsgClicked), toolTip);
    fWindow->Unlock();
    return button;
}

void HToolbarTest::AddMainWindowButtons()
{
    fWindow->Lock();
    fToolbar->AddButton("connectbtn", QuarterBitmap(), new BMessage('MCON'), "Connect");
    fToolbar->AddButton("trackerbtn", QuarterBitmap(), new BMessage('ADNT'), "Add New Tracker");
    fToolbar->AddButton("refreshbtn", QuarterBitmap(), new BMessage('MREM'), "Refresh");
    fToolbar->AddSpace();
    fToolbar->AddButton("delete", QuarterBitmap(), new BMessage('DELT'), "Delete Tracker");
    fToolbar->AddSpace();
    fToolbar->AddButton("search", QuarterBitmap(), new BMessage('MFIN'), "Search Server");
    fWindow->Unlock();
}

BPoint HToolbarTest::InWindow(BView* view, BPoint where)
{
    fWindow->Lock();
    BPoint point = fWindow->ConvertFromScreen(view->ConvertToScreen(where));
    fWindow->Unlock();
    return point;
}

QColor HToolbarTest::PixelAt(BView* view, BPoint where)
{
    return test_support::WindowPixel(fWindow, InWindow(view, where));
}

void HToolbarTest::Move(BView* view, BPoint where)
{
    BMessage message(B_MOUSE_MOVED);
    message.AddInt64("when", system_time());
    message.AddPoint("where", InWindow(view, where));
    message.AddInt32("buttons", 0);
    message.AddInt32("modifiers", 0);
    fWindow->PostMessage(&message, fWindow);
}

void HToolbarTest::Leave()
{
    BMessage message(B_MOUSE_MOVED);
    message.AddInt64("when", system_time());
    message.AddPoint("where", BPoint(-1, -1));
    message.AddInt32("buttons", 0);
    message.AddBool("_kit_left_", true);
    fWindow->PostMessage(&message, fWindow);
}

void HToolbarTest::Click(BView* view, BPoint where)
{
    for (uint32 what : { B_MOUSE_DOWN, B_MOUSE_UP }) {
        BMessage message(what);
        message.AddInt64("when", system_time());
        message.AddPoint("where", InWindow(view, where));
        message.AddInt32("buttons", what == B_MOUSE_DOWN ? B_PRIMARY_MOUSE_BUTTON : 0);
        message.AddInt32("modifiers", 0);
        message.AddInt32("clicks", 1);
        fWindow->PostMessage(&message, fWindow);
    }
}

void HToolbarTest::ActivateWindow()
{
    fWindow->Activate();
    QTRY_VERIFY_WITH_TIMEOUT(fWindow->IsActive(), kWaitMs);
}

void HToolbarTest::Hover(BView* button)
{
    Move(button, BPoint(10, 10));
    Move(button, BPoint(11, 10));
}

bool HToolbarTest::OpenToolTip(HToolbarButton* button)
{
    Hover(button);
    return QTest::qWaitFor([button] { return button->ToolTip().IsValid(); }, kWaitMs);
}

HToolTipsWindow* HToolbarTest::ToolTipOf(HToolbarButton* button)
{
    BLooper* looper = nullptr;
    button->ToolTip().Target(&looper);
    return dynamic_cast<HToolTipsWindow*>(looper);
}

void HToolbarTest::buttonsAndSeparatorsFollowTheWindowOrder()
{
    AddMainWindowButtons();
    const BRect expected[] = {
        BRect(4, 4, 26, 26),
        BRect(26, 4, 48, 26),
        BRect(48, 4, 70, 26),
        BRect(72, 2, 75, 23),
        BRect(78, 4, 100, 26),
        BRect(102, 2, 105, 23),
        BRect(108, 4, 130, 26),
    };
    fWindow->Lock();
    QCOMPARE(fToolbar->CountChildren(), 7);
    for (int32 index = 0; index < 7; index++)
        QCOMPARE(fToolbar->ChildAt(index)->Frame(), expected[index]);
    QCOMPARE(fToolbar->ChildAt(0)->Name(), "connectbtn");
    QVERIFY(dynamic_cast<HToolbarSpace*>(fToolbar->ChildAt(3)) != nullptr);
    QCOMPARE(fToolbar->CountButtons(), 5u);
    QCOMPARE(fToolbar->CountSpaces(), 2u);
    fWindow->Unlock();
}

void HToolbarTest::separatorIsAGroove()
{
    AddMainWindowButtons();
    fWindow->Lock();
    BView* space = fToolbar->ChildAt(3);
    fWindow->Unlock();
    // The table's top three rows are the toolbar's gray; below, one dark and one white line
    // down to the view's bottom.
    for (float y : { 0.0f, 2.0f }) {
        for (float x : { 0.0f, 1.0f, 2.0f, 3.0f })
            QCOMPARE(PixelAt(space, BPoint(x, y)), kGray);
    }
    for (float y : { 3.0f, 12.0f, 21.0f }) {
        QCOMPARE(PixelAt(space, BPoint(0, y)), kGray);
        QCOMPARE(PixelAt(space, BPoint(1, y)), QColor(112, 112, 112));
        QCOMPARE(PixelAt(space, BPoint(2, y)), QColor(255, 255, 255));
        QCOMPARE(PixelAt(space, BPoint(3, y)), kGray);
    }
}

void HToolbarTest::looksShowThePicture_data()
{
    QTest::addColumn<uint8>("state");
    QTest::addColumn<BPoint>("where");
    QTest::addColumn<QColor>("expected");

    // Points in the button. Resting: the picture over the gray, its corner at (4, 4).
    QTest::newRow("resting, picture") << uint8(0) << BPoint(4, 4) << kRed;
    QTest::newRow("resting, transparent") << uint8(0) << BPoint(16, 16) << kGray;
    QTest::newRow("resting, no frame") << uint8(0) << BPoint(1, 10) << kGray;
    // Hovered: the picture in a raised frame, light inside a dark outline.
    QTest::newRow("hovered, picture") << uint8(1) << BPoint(11, 11) << kRed;
    QTest::newRow("hovered, outline") << uint8(1) << BPoint(1, 10) << QColor(128, 128, 128);
    QTest::newRow("hovered, light left") << uint8(1) << BPoint(2, 10) << QColor(255, 255, 255);
    QTest::newRow("hovered, light top") << uint8(1) << BPoint(10, 2) << QColor(255, 255, 255);
    QTest::newRow("hovered, shadow") << uint8(1) << BPoint(10, 22) << QColor(128, 128, 128);
    // Pressed: a darker ground, the picture one unit lower and further right, a sunken edge.
    QTest::newRow("pressed, ground") << uint8(3) << BPoint(4, 4) << QColor(194, 194, 194);
    QTest::newRow("pressed, picture") << uint8(3) << BPoint(5, 5) << kRed;
    QTest::newRow("pressed, picture end") << uint8(3) << BPoint(12, 12) << kRed;
    QTest::newRow("pressed, dark left") << uint8(3) << BPoint(1, 10) << QColor(152, 152, 152);
    QTest::newRow("pressed, dark top") << uint8(3) << BPoint(10, 1) << QColor(152, 152, 152);
    QTest::newRow("pressed, light right") << uint8(3) << BPoint(22, 10) << QColor(255, 255, 255);
    QTest::newRow("pressed, light bottom") << uint8(3) << BPoint(10, 22) << QColor(255, 255, 255);
    // Disabled: the picture half blended into the gray.
    QTest::newRow("disabled, picture") << uint8(4) << BPoint(4, 4) << QColor(235, 108, 108);
    QTest::newRow("disabled, transparent") << uint8(4) << BPoint(16, 16) << kGray;
}

void HToolbarTest::looksShowThePicture()
{
    QFETCH(uint8, state);
    QFETCH(BPoint, where);
    QFETCH(QColor, expected);

    // Added second, the button draws over the edge column it shares with the other.
    BView* other = AddButton("other", QuarterBitmap());
    HToolbarButton* button = AddButton("button", QuarterBitmap());
    ActivateWindow();
    switch (state) {
    case HToolbarButton::kStateInside:
        Move(other, BPoint(10, 10));
        Hover(button);
        break;
    case HToolbarButton::kStatePressed: {
        BMessage message(B_MOUSE_DOWN);
        message.AddPoint("where", InWindow(button, BPoint(10, 10)));
        message.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
        message.AddInt32("clicks", 1);
        fWindow->PostMessage(&message, fWindow);
        break;
    }
    case HToolbarButton::kStateDisabled:
        fWindow->Lock();
        button->SetEnabled(false);
        fWindow->Unlock();
        break;
    default:
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(button->State(), state, kWaitMs);
    QVERIFY2(Near(PixelAt(button, where), expected),
        qPrintable(
            PixelAt(button, where).name() + QStringLiteral(" instead of ") + expected.name()));
}

void HToolbarTest::missingPictureGivesAnEmptyButton()
{
    HToolbarButton* button = AddButton("empty", nullptr);
    for (float at : { 4.0f, 11.0f, 19.0f })
        QCOMPARE(PixelAt(button, BPoint(at, at)), kGray);
    // It still lights up and works.
    ActivateWindow();
    Hover(button);
    QTRY_COMPARE_WITH_TIMEOUT(button->State(), uint8(HToolbarButton::kStateInside), kWaitMs);
    QCOMPARE(PixelAt(button, BPoint(2, 10)), QColor(255, 255, 255));
    QCOMPARE(PixelAt(button, BPoint(11, 11)), kGray);
    Click(button, BPoint(10, 10));
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->Count(kMsgClicked), 1, kWaitMs);
}

void HToolbarTest::enablingSwitchesTheLook()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap());
    QVERIFY(button->IsEnabled());
    QCOMPARE(button->State(), uint8(HToolbarButton::kStateNeutral));

    fWindow->Lock();
    button->SetEnabled(false);
    fWindow->Unlock();
    QCOMPARE(button->State(), uint8(HToolbarButton::kStateDisabled));
    QVERIFY(Near(PixelAt(button, BPoint(4, 4)), QColor(235, 108, 108)));

    fWindow->Lock();
    button->SetEnabled(true);
    fWindow->Unlock();
    QCOMPARE(button->State(), uint8(HToolbarButton::kStateNeutral));
    QCOMPARE(PixelAt(button, BPoint(4, 4)), kRed);
}

void HToolbarTest::pulseAsksTheWindowForTheState()
{
    AddMainWindowButtons();
    fWindow->Lock();
    auto* disabled = static_cast<HToolbarButton*>(fToolbar->FindView("delete"));
    disabled->SetEnabled(false);
    fWindow->Unlock();
    fWindow->received.clear();
    fWindow->PostMessage(B_PULSE);
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->Count(kMsgButtonState), 5, kWaitMs);

    // One request per button, enabled or not, each naming itself.
    QStringList names;
    for (const BMessage& message : fWindow->received) {
        if (message.what != kMsgButtonState)
            continue;
        const char* name = message.FindString("name");
        QVERIFY(name != nullptr);
        fWindow->Lock();
        QCOMPARE(message.FindPointer("pointer"), static_cast<void*>(fToolbar->FindView(name)));
        fWindow->Unlock();
        names << QString::fromUtf8(name);
    }
    QCOMPARE(names,
        QStringList({ QStringLiteral("connectbtn"), QStringLiteral("trackerbtn"),
            QStringLiteral("refreshbtn"), QStringLiteral("delete"), QStringLiteral("search") }));

    // The window's answer sets the state.
    fWindow->Lock();
    fWindow->answers = { false };
    auto* first = static_cast<HToolbarButton*>(fToolbar->ChildAt(0));
    fWindow->Unlock();
    fWindow->PostMessage(B_PULSE);
    QTRY_VERIFY_WITH_TIMEOUT(!first->IsEnabled(), kWaitMs);
}

void HToolbarTest::releaseSendsACopyOfTheMessage()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap());
    ActivateWindow();
    Click(button, BPoint(10, 10));
    Click(button, BPoint(12, 12));
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->Count(kMsgClicked), 2, kWaitMs);
    QCOMPARE(button->State(), uint8(HToolbarButton::kStateInside));

    // A disabled button ignores the release and keeps its look.
    fWindow->Lock();
    button->SetEnabled(false);
    fWindow->Unlock();
    Click(button, BPoint(10, 10));
    Move(button, BPoint(11, 11));
    fWindow->PostMessage(B_PULSE);
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->Count(kMsgButtonState), 1, kWaitMs);
    QCOMPARE(fWindow->Count(kMsgClicked), 2);
    QCOMPARE(button->State(), uint8(HToolbarButton::kStateDisabled));
}

void HToolbarTest::inactiveWindowNeitherLightsUpNorOpensATip()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap());
    BView* other = AddButton("other", QuarterBitmap());
    auto* front = new BWindow(BRect(500, 100, 599, 199), "Front", B_TITLED_WINDOW, 0);
    front->Show();
    QTRY_VERIFY_WITH_TIMEOUT(front->IsActive() && !fWindow->IsActive(), kWaitMs);

    Hover(button);
    Move(other, BPoint(10, 10));
    // Leaving still shows the resting look.
    QTRY_COMPARE_WITH_TIMEOUT(button->State(), uint8(HToolbarButton::kStateOutside), kWaitMs);
    QVERIFY(!button->ToolTip().IsValid());
    QCOMPARE(PixelAt(button, BPoint(2, 10)), kGray);

    front->Lock();
    front->Quit();
}

void HToolbarTest::toolTipOpensAndClosesWhenThePointerLeaves()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap(), "Add New Tracker");
    ActivateWindow();
    Move(button, BPoint(10, 10));
    Move(button, BPoint(11, 12));
    QTRY_VERIFY_WITH_TIMEOUT(button->ToolTip().IsValid(), kWaitMs);

    // Near the pointer, as wide as its text and a margin, and shown at its first pulse.
    fWindow->Lock();
    const BPoint pointer = button->ConvertToScreen(BPoint(11, 12));
    fWindow->Unlock();
    HToolTipsWindow* toolTip = ToolTipOf(button);
    QVERIFY(toolTip != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!toolTip->IsHidden(), kWaitMs);
    QVERIFY(toolTip->PulseCount() >= 1000);
    auto* view = static_cast<HToolTipsView*>(toolTip->ChildAt(0));
    QVERIFY(view->WasShown());
    QCOMPARE(view->Text(), "Add New Tracker");
    QVERIFY(!view->IsEditable());
    QVERIFY(!view->IsSelectable());
    QCOMPARE(view->ViewColor(), (rgb_color { 255, 255, 150, 255 }));
    BFont font;
    view->GetFont(&font);
    QCOMPARE(font.Size(), 10.0f);
    font_height height;
    font.GetHeight(&height);
    const BRect frame = toolTip->Frame();
    QCOMPARE(frame.LeftTop(), BPoint(pointer.x - 20, pointer.y + 10));
    QVERIFY(qAbs(frame.Width() - (font.StringWidth("Add New Tracker") + 10)) <= 1);
    QVERIFY(qAbs(frame.Height() - (height.ascent + height.descent + 5)) <= 1);
    // The text shows on yellow.
    const QImage shown = WindowGrab(toolTip);
    QCOMPARE(shown.pixelColor(1, 1), QColor(255, 255, 150));
    QCOMPARE(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(255, 255, 150));
    bool dark = false;
    for (int y = 0; y < shown.height(); y++) {
        for (int x = 0; x < shown.width(); x++)
            dark = dark || shown.pixelColor(x, y).value() < 100;
    }
    QVERIFY(dark);

    // Moving on over the button keeps the same tool tip.
    Move(button, BPoint(14, 14));
    const BMessenger opened = button->ToolTip();
    // The button opens its tool tip, if at all, as its window handles the move.
    QVERIFY(test_support::Settle(fWindow, kWaitMs));
    QVERIFY(button->ToolTip() == opened);

    Leave();
    QTRY_VERIFY_WITH_TIMEOUT(!opened.IsValid(), kWaitMs);
    QVERIFY(!button->ToolTip().IsValid());
    QCOMPARE(button->State(), uint8(HToolbarButton::kStateOutside));

    // Back on the button, a new one opens; a disabled button has one too.
    fWindow->Lock();
    button->SetEnabled(false);
    fWindow->Unlock();
    QVERIFY(OpenToolTip(button));
    QVERIFY(button->ToolTip() != opened);
}

void HToolbarTest::pressClosesTheToolTipForTheRestOfTheStay()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap());
    ActivateWindow();
    QVERIFY(OpenToolTip(button));
    const BMessenger opened = button->ToolTip();

    Click(button, BPoint(11, 10));
    QTRY_VERIFY_WITH_TIMEOUT(!opened.IsValid(), kWaitMs);
    Move(button, BPoint(12, 10));
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->Count(kMsgClicked), 1, kWaitMs);
    // The button opens its tool tip, if at all, as its window handles the move.
    QVERIFY(test_support::Settle(fWindow, kWaitMs));
    QVERIFY(!button->ToolTip().IsValid());
}

void HToolbarTest::deletedButtonClosesItsToolTip()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap());
    ActivateWindow();
    QVERIFY(OpenToolTip(button));
    const BMessenger opened = button->ToolTip();

    fWindow->Lock();
    button->RemoveSelf();
    delete button;
    fWindow->Unlock();
    QTRY_VERIFY_WITH_TIMEOUT(!opened.IsValid(), kWaitMs);
}

void HToolbarTest::windowQuitWhileItsToolTipFloats()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap());
    ActivateWindow();
    QVERIFY(OpenToolTip(button));
    const BMessenger toolTip = button->ToolTip();
    HToolTipsWindow* window = ToolTipOf(button);
    QTRY_VERIFY_WITH_TIMEOUT(fWindow->IsActive(), kWaitMs);
    while (window->PulseCount() < 2000) {
        const int32 before = window->PulseCount();
        toolTip.SendMessage(B_PULSE);
        QTRY_VERIFY_WITH_TIMEOUT(window->PulseCount() > before, kWaitMs);
    }
    QCOMPARE(test_support::WindowSubset(window), std::vector<BWindow*> { fWindow });

    // The window goes first; its buttons' tool tips follow it.
    fWindow->Lock();
    fWindow->Quit();
    fWindow = new RecordingWindow;
    QTRY_VERIFY_WITH_TIMEOUT(!toolTip.IsValid(), kWaitMs);
}

void HToolbarTest::toolTipLivesSevenPulses()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap());
    ActivateWindow();
    QVERIFY(OpenToolTip(button));
    const BMessenger toolTip = button->ToolTip();
    HToolTipsWindow* window = ToolTipOf(button);
    // The button's window is active, so the first pulse shows the tool tip.
    QTRY_VERIFY_WITH_TIMEOUT(fWindow->IsActive(), kWaitMs);

    // Pulses delivered by hand, counted by the window whatever their pace.
    while (window->PulseCount() < 6000) {
        const int32 before = window->PulseCount();
        toolTip.SendMessage(B_PULSE);
        QTRY_VERIFY_WITH_TIMEOUT(window->PulseCount() > before, kWaitMs);
        QVERIFY(!window->IsHidden());
        // From the second pulse on it floats above the button's window.
        if (window->PulseCount() >= 2000)
            QCOMPARE(test_support::WindowSubset(window), std::vector<BWindow*> { fWindow });
    }
    toolTip.SendMessage(B_PULSE);
    QTRY_VERIFY_WITH_TIMEOUT(!toolTip.IsValid(), kWaitMs);

    // It closed by itself: the pointer, still on the button, opens no other.
    Move(button, BPoint(12, 10));
    // The button opens its tool tip, if at all, as its window handles the move.
    QVERIFY(test_support::Settle(fWindow, kWaitMs));
    QVERIFY(!button->ToolTip().IsValid());
}

void HToolbarTest::emptyToolTipTextOpensNothing()
{
    HToolbarButton* button = AddButton("button", QuarterBitmap(), "");
    HToolbarButton* unnamed = AddButton("unnamed", QuarterBitmap(), nullptr);
    ActivateWindow();
    for (HToolbarButton* each : { button, unnamed }) {
        Move(each, BPoint(10, 10));
        Move(each, BPoint(11, 10));
        QTRY_COMPARE_WITH_TIMEOUT(each->State(), uint8(HToolbarButton::kStateInside), kWaitMs);
        QVERIFY(!each->ToolTip().IsValid());
        QCOMPARE(each->ToolTipText(), "");
    }
    QCOMPARE(fApplication->CountWindows(), 1);
}

QTEST_APPLESS_MAIN(HToolbarTest)
#include "HToolbarTest.moc"
