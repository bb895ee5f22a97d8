// BTextControl: draws the label and the field's sunken frame; the field is a BTextView.

#include <TextControl.h>

#include <Message.h>
#include <OS.h>
#include <TextView.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// Between the field's frame and its text.
constexpr float kFieldInset = 2.0f;
// This is the gap left and right between the field view's edges and its text rect. The text rect
// also keeps one pixel above and below.
constexpr float kTextMargin = 2.0f;

} // namespace

// The one-line text field inside a text control: Enter commits instead of starting a new
// line, and leaving after an edit commits too.
class KitTextControlField final : public BTextView {
public:
    // The text rect is given in the field's own coordinates and matches the one LayoutField sets
    // later. B_FOLLOW_LEFT_RIGHT lets the field widen and narrow with the control.
    KitTextControlField(BRect frame, BTextControl* control)
        : BTextView(frame, "_input_",
            BRect(kTextMargin, 1, frame.Width() - kTextMargin, frame.Height() - 1),
            B_FOLLOW_LEFT_RIGHT | B_FOLLOW_V_CENTER, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS)
        , fControl(control)
    {
        // With wrapping off, WrapWidth is effectively unlimited, so the text never breaks at the
        // text rect's width.
        SetWordWrap(false);
        DisallowChar(B_ENTER);
    }

    // Enter is consumed here whether or not the field is editable. It commits only when editable,
    // and with onEnter true it sends the control's message even if nothing was edited. Every other
    // key goes to BTextView.
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        if (numBytes == 1 && bytes[0] == B_ENTER) {
            if (IsEditable())
                fControl->FieldCommitted(true);
            return;
        }
        BTextView::KeyDown(bytes, numBytes);
    }

    // The step order matters. The old state is recorded, the base class acts, and then IsFocus is
    // read back, so a gained or lost focus is seen only once. A change redraws the control's focus
    // frame, and a loss may commit an edit.
    void MakeFocus(bool focus) override
    {
        // The window may already have moved its focus on when it tells this view, so the
        // field remembers whether it had the focus itself.
        bool had = fFocused;
        BTextView::MakeFocus(focus);
        fFocused = IsFocus();
        if (!had && fFocused && !fFromClick) {
            // Arriving by keyboard selects the whole text, ready to be replaced.
            SelectAll();
        }
        if (had != fFocused)
            fControl->FieldFocusChanged();
        if (had && !fFocused)
            fControl->FieldCommitted(false);
    }

    // While the base class handles a '_KTF' message, fFromClick is true, so a MakeFocus that
    // happens during it skips SelectAll. The flag is cleared afterwards, so later focus changes
    // count as keyboard arrivals again.
    void MessageReceived(BMessage* message) override
    {
        // A click in the field: the focus follows without selecting everything.
        fFromClick = message->what == '_KTF';
        BTextView::MessageReceived(message);
        fFromClick = false;
    }

    // BTextControl::SetText sets this flag around its call, so text put in by the program neither
    // marks the control edited nor sends the modification message.
    bool fSettingText = false;

protected:
    // A negative length becomes an empty string. Each newline is replaced by a single space, so
    // the byte count passed on is the same as the count received.
    void InsertText(
        const char* text, int32 length, int32 offset, const text_run_array* runs) override
    {
        // One line only: pasted line breaks become spaces.
        std::string line(text, static_cast<size_t>(std::max(0, length)));
        std::replace(line.begin(), line.end(), '\n', ' ');
        BTextView::InsertText(line.c_str(), static_cast<int32>(line.size()), offset, runs);
        if (!fSettingText)
            fControl->FieldEdited();
    }

    // Every deletion that is not part of a programmatic SetText counts as an edit, just as
    // insertions do.
    void DeleteText(int32 fromOffset, int32 toOffset) override
    {
        BTextView::DeleteText(fromOffset, toOffset);
        if (!fSettingText)
            fControl->FieldEdited();
    }

private:
    BTextControl* fControl;
    bool fFromClick = false;
    bool fFocused = false;
};

// B_WILL_DRAW is always added and B_NAVIGABLE is taken off the control. The field is made
// navigable only if the caller asked for it. A non-empty label puts the divider at half the width,
// so a width of 200 gives 100. With no label the field starts at x 0.
BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
    BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, (flags | B_WILL_DRAW) & ~B_NAVIGABLE)
{
    // The field takes the keyboard focus in the control's place.
    fDivider = label != nullptr && label[0] != '\0' ? std::floor(frame.Width() / 2) : 0;
    // The control grows to the preferred height before the field is made, so FieldFrame already
    // sees the final height.
    float height = 0;
    GetPreferredSize(nullptr, &height);
    if (Bounds().Height() < height)
        ResizeTo(Bounds().Width(), height);
    fField = new KitTextControlField(FieldFrame().InsetByCopy(kFieldInset, kFieldInset), this);
    if ((flags & B_NAVIGABLE) == 0)
        fField->SetFlags(fField->Flags() & ~B_NAVIGABLE);
    AddChild(fField);
    // Text set here goes through SetText, so it does not count as an edit and sends no message.
    SetText(text);
}

// Only the modification message is deleted here, since SetModificationMessage gave the control
// ownership of it.
BTextControl::~BTextControl()
{
    delete fModificationMessage;
}

// The field is laid out again once the control is attached, so its frame follows the control's
// font and size at that point.
void BTextControl::AttachedToWindow()
{
    BControl::AttachedToWindow();
    LayoutField();
}

// The field's height is one line, plus 2 pixels for the sunken frame, plus the inset on both
// sides. It is centred vertically and runs from the divider to the right edge. For example, an
// ascent of 10, descent of 3 and leading of 0 give 19; in bounds 24 high, the top is floor(2.5) =
// 2.
BRect BTextControl::FieldFrame() const
{
    BRect bounds = Bounds();
    font_height metrics;
    GetFontHeight(&metrics);
    float fieldHeight
        = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 2 + 2 * kFieldInset;
    float top = std::floor((bounds.Height() - fieldHeight) / 2);
    return BRect(fDivider, top, bounds.right, top + fieldHeight);
}

// The field view sits kFieldInset inside the drawn frame. Its text rect is rebuilt from the new
// size so the text keeps its margins after a resize.
void BTextControl::LayoutField()
{
    BRect frame = FieldFrame().InsetByCopy(kFieldInset, kFieldInset);
    fField->MoveTo(frame.LeftTop());
    fField->ResizeTo(frame.Width(), frame.Height());
    fField->SetTextRect(BRect(kTextMargin, 1, frame.Width() - kTextMargin, frame.Height() - 1));
    Invalidate();
}

// The label's baseline is field.top + inset + 1 + ceil(ascent). This lines it up with the field's
// text, whose text rect starts one pixel into the field view.
void BTextControl::Draw(BRect)
{
    BRect bounds = Bounds();
    BRect field = FieldFrame();
    rgb_color base = ViewColor();
    PushState();
    if (const char* label = Label()) {
        font_height metrics;
        GetFontHeight(&metrics);
        float width = StringWidth(label);
        float x = 0;
        // Right alignment ends the label 3 pixels before the divider. Centring is done within the
        // space left of the divider. Both are clamped at x 0, so a label wider than its space
        // starts at the left edge.
        if (fLabelAlignment == B_ALIGN_RIGHT)
            x = std::max(0.0f, fDivider - width - 3);
        else if (fLabelAlignment == B_ALIGN_CENTER)
            x = std::max(0.0f, std::floor((fDivider - width) / 2));
        float y = field.top + kFieldInset + 1 + std::ceil(metrics.ascent);
        SetLowColor(base);
        SetHighColor(
            IsEnabled() ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(base, B_DISABLED_LABEL_TINT));
        DrawString(label, BPoint(x, y));
    }
    // A sunken frame: shadow above and left, light below and right; the keyboard focus
    // shows as a frame in the navigation colour.
    bool focused = fField->IsFocus() && Window() != nullptr && IsEnabled();
    rgb_color shadow = tint_color(base, B_DARKEN_1_TINT);
    rgb_color dark = tint_color(base, B_DARKEN_3_TINT);
    rgb_color light = { 255, 255, 255, 255 };
    // Eight lines are drawn: the outer pair is shadow and white, and the inner pair is dark and
    // the view colour. Both inner pairs switch to the navigation colour when focused.
    BeginLineArray(8);
    AddLine(field.LeftTop(), BPoint(field.right - 1, field.top), shadow);
    AddLine(field.LeftTop(), BPoint(field.left, field.bottom - 1), shadow);
    AddLine(BPoint(field.left, field.bottom), field.RightBottom(), light);
    AddLine(BPoint(field.right, field.top), field.RightBottom(), light);
    BRect inner = field.InsetByCopy(1, 1);
    rgb_color innerDark = focused ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : dark;
    rgb_color innerLight = focused ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : base;
    AddLine(inner.LeftTop(), BPoint(inner.right, inner.top), innerDark);
    AddLine(inner.LeftTop(), BPoint(inner.left, inner.bottom), innerDark);
    AddLine(BPoint(inner.left + 1, inner.bottom), inner.RightBottom(), innerLight);
    AddLine(BPoint(inner.right, inner.top + 1), inner.RightBottom(), innerLight);
    EndLineArray();
    (void)bounds;
    PopState();
}

// A click on the label or the frame gives the field the focus directly, without the click flag, so
// the field selects all its text as it does on keyboard arrival.
void BTextControl::MouseDown(BPoint)
{
    if (IsEnabled())
        fField->MakeFocus(true);
}

// The field is laid out before the base class handles the resize, so it already matches the new
// size.
void BTextControl::FrameResized(float newWidth, float newHeight)
{
    LayoutField();
    BControl::FrameResized(newWidth, newHeight);
}

void BTextControl::MakeFocus(bool focus)
{
    fField->MakeFocus(focus);
}

// The preferred width is the divider or the label's width plus 4, whichever is larger, with 60
// more for the field. The preferred height equals FieldFrame's height, so at that height the
// field's top is 0.
void BTextControl::GetPreferredSize(float* width, float* height)
{
    font_height metrics;
    GetFontHeight(&metrics);
    if (width != nullptr) {
        float labelWidth = Label() != nullptr ? std::ceil(StringWidth(Label())) + 4 : 0;
        *width = std::max(fDivider, labelWidth) + 60;
    }
    if (height != nullptr)
        *height
            = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 2 + 2 * kFieldInset;
}

// Setting the same state again does nothing. Disabling makes the field neither editable nor
// selectable and lightens its background. It also takes the focus away, and losing the focus after
// an edit commits that edit through the field's MakeFocus.
void BTextControl::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled())
        return;
    BControl::SetEnabled(enabled);
    fField->MakeEditable(enabled);
    fField->MakeSelectable(enabled);
    rgb_color color = enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR)
                              : tint_color(ViewColor(), B_LIGHTEN_1_TINT);
    fField->SetViewColor(color);
    fField->SetLowColor(color);
    if (!enabled && fField->IsFocus())
        fField->MakeFocus(false);
    fField->Invalidate();
}

void BTextControl::SetLabel(const char* label)
{
    BControl::SetLabel(label);
}

// A null text becomes empty. fEdited is cleared, so leaving the field straight after a
// programmatic set sends no message.
void BTextControl::SetText(const char* text)
{
    fField->fSettingText = true;
    fField->SetText(text != nullptr ? text : "");
    fField->fSettingText = false;
    fEdited = false;
}

const char* BTextControl::Text() const
{
    return fField->Text();
}

BTextView* BTextControl::TextView() const
{
    return fField;
}

// The divider is rounded down and kept at 0 or more, so 120.7 becomes 120 and -5 becomes 0. The
// field is then moved to start there.
void BTextControl::SetDivider(float dividingLine)
{
    fDivider = std::max(0.0f, std::floor(dividingLine));
    LayoutField();
}

// The label alignment is used only when the control draws itself. The text alignment belongs to
// the field view.
void BTextControl::SetAlignment(alignment label, alignment text)
{
    fLabelAlignment = label;
    fField->SetAlignment(text);
    Invalidate();
}

void BTextControl::GetAlignment(alignment* label, alignment* text) const
{
    if (label != nullptr)
        *label = fLabelAlignment;
    if (text != nullptr)
        *text = fField->Alignment();
}

// Any earlier message is deleted before the new one is kept. A null message stops the modification
// notices.
void BTextControl::SetModificationMessage(BMessage* message)
{
    delete fModificationMessage;
    fModificationMessage = message;
}

// This runs after every insertion and deletion made outside SetText. A typed character that
// replaces a selection calls it twice, once for the delete and once for the insert.
void BTextControl::FieldEdited()
{
    fEdited = true;
    if (fModificationMessage != nullptr)
        BControl::Invoke(fModificationMessage);
}

// Invoke sends the control's own message. Only a control that has one does anything beyond
// clearing fEdited.
void BTextControl::FieldCommitted(bool onEnter)
{
    // Enter always commits; leaving the field only after an edit.
    if (!onEnter && !fEdited)
        return;
    fEdited = false;
    if (Message() != nullptr)
        Invoke();
}

// Redraws the control so the field's frame takes or drops the navigation colour.
void BTextControl::FieldFocusChanged()
{
    Invalidate();
}
