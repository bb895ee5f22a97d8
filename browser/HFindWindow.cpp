/*
 * Builds a fixed-size floating find dialog with a keyword field and a Search button on a
 * panel-coloured background. Pressing Search, or Enter through the default button, sends
 * kMsgSearch to this window; PostSearch then adds the field's text as "text", forwards the message
 * to the target messenger and asks the window to quit. SearchText and SetSearchText find the field
 * by its view name "text", so renaming it makes them return "" or do nothing.
 */
#include <HFindWindow.h>

#include <Messages.h>

#include <Button.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

namespace {

constexpr const char* kKeywordLabel = "Keyword:";

} // namespace

HFindWindow::HFindWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_FLOATING_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS)
{
    const BRect bounds = Bounds();
    auto* background = new BView(bounds, "bgview", B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    auto* text = new BTextControl(
        BRect(bounds.left + 10, bounds.top + 10, bounds.right - 10, bounds.top + 25), "text",
        kKeywordLabel, "", nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    // The divider sits just past the label's width, so the entry starts right after "Keyword:".
    text->SetDivider(text->StringWidth(kKeywordLabel) + 2);
    background->AddChild(text);

    auto* search
        = new BButton(BRect(bounds.right - 80, bounds.top + 35, bounds.right - 10, bounds.top + 55),
            "searchBtn", "Search", new BMessage(kMsgSearch), B_FOLLOW_LEFT | B_FOLLOW_TOP,
            B_WILL_DRAW | B_NAVIGABLE);
    background->AddChild(search);
    // As the default button, Search is pressed by Enter from the keyword field.
    SetDefaultButton(search);

    text->MakeFocus(true);
}

HFindWindow::~HFindWindow() = default;

void HFindWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgSearch:
        PostSearch(message);
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

const char* HFindWindow::SearchText() const
{
    auto* text = static_cast<BTextControl*>(FindView("text"));
    return text != nullptr ? text->Text() : "";
}

void HFindWindow::SetSearchText(const char* text)
{
    if (auto* control = static_cast<BTextControl*>(FindView("text"))) {
        control->SetText(text);
        // Selected, so that typing replaces it and Enter searches for it again.
        control->TextView()->SelectAll();
    }
}

void HFindWindow::PostSearch(BMessage* message)
{
    // The button's own message is reused, so the target gets kMsgSearch with the keyword added.
    message->AddString("text", SearchText());
    fTarget.SendMessage(message);
    // Posted after sending, so each search closes the dialog.
    PostMessage(B_QUIT_REQUESTED);
}
