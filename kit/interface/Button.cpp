// BButton: a push button drawn with the kit's own drawing, in the panel's grey style.

#include <Button.h>

#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// A short label still gets a button at least this wide.
constexpr float kMinimumWidth = 75.0f;
// This margin is split evenly, 10 pixels on each side of the label.
constexpr float kLabelMargin = 20.0f;

} // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW)
{
}

BButton::~BButton() = default;

void BButton::AttachedToWindow()
{
    // The base class runs first, so colours and target are set before the button registers as the
    // window's default.
    BControl::AttachedToWindow();
    if (fIsDefault)
        Window()->SetDefaultButton(this);
}

void BButton::DetachedFromWindow()
{
    if (Window() != nullptr && Window()->DefaultButton() == this) {
        // Keep the flag: a button added to a window again becomes its default again.
        bool wasDefault = fIsDefault;
        Window()->SetDefaultButton(nullptr);
        fIsDefault = wasDefault;
    }
    BControl::DetachedFromWindow();
}

void BButton::Draw(BRect)
{
    BRect bounds = Bounds();
    rgb_color base = ViewColor();
    bool pressed = Value() == B_CONTROL_ON;
    bool enabled = IsEnabled();

    PushState();
    SetHighColor(base);
    FillRect(bounds);

    BRect frame = bounds;
    rgb_color outline = tint_color(base, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT);
    if (fIsDefault) {
        // The default button wears a heavier frame: a dark ring around the usual outline.
        SetHighColor(tint_color(base, enabled ? 1.75f : B_DARKEN_2_TINT));
        StrokeRoundRect(frame, 3, 3);
        frame.InsetBy(1, 1);
        outline = tint_color(base, enabled ? 1.75f : B_DARKEN_2_TINT);
    }

    rgb_color face = pressed ? tint_color(base, B_DARKEN_2_TINT)
                             : tint_color(base, enabled ? B_LIGHTEN_1_TINT : 0.8f);
    SetHighColor(face);
    FillRoundRect(frame, 2, 2);
    SetHighColor(outline);
    StrokeRoundRect(frame, 2, 2);

    // A bevel inside the outline: lit from the top left, or pushed in while pressed.
    BRect inner = frame.InsetByCopy(1, 1);
    rgb_color light
        = pressed ? tint_color(base, B_DARKEN_3_TINT) : rgb_color { 255, 255, 255, 255 };
    rgb_color dark
        = pressed ? tint_color(base, B_DARKEN_1_TINT) : tint_color(base, B_DARKEN_1_TINT);
    BeginLineArray(4);
    AddLine(BPoint(inner.left, inner.top), BPoint(inner.right - 1, inner.top), light);
    AddLine(BPoint(inner.left, inner.top), BPoint(inner.left, inner.bottom - 1), light);
    AddLine(BPoint(inner.left + 1, inner.bottom), BPoint(inner.right, inner.bottom), dark);
    AddLine(BPoint(inner.right, inner.top + 1), BPoint(inner.right, inner.bottom), dark);
    EndLineArray();

    if (const char* label = Label()) {
        font_height height;
        GetFontHeight(&height);
        float width = StringWidth(label);
        // The label is centred and rounded to whole pixels. In a frame with left 0 and width 74, a
        // label 40 wide gives floor(17.5) = 17.
        float x = std::floor(frame.left + (frame.Width() - width) / 2 + 0.5f);
        // The baseline is set so the glyphs sit mid-height. With top 0, bottom 23, ascent 10 and
        // descent 3, (23 + 7) / 2 = 15 gives floor(15.5) = 15.
        float y = std::floor(
            (frame.top + frame.bottom + std::ceil(height.ascent) - std::ceil(height.descent)) / 2
            + 0.5f);
        // While pressed, the label shifts one pixel right and down to look pushed in.
        if (pressed) {
            x += 1;
            y += 1;
        }
        // The label is drawn over the face, so the face is the low colour.
        SetLowColor(face);
        SetHighColor(
            enabled ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(base, B_DISABLED_LABEL_TINT));
        DrawString(label, BPoint(x, y));
        if (IsFocus() && enabled) {
            // The keyboard focus: a line in the navigation colour under the label.
            SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
            StrokeLine(BPoint(x, y + 2), BPoint(x + std::ceil(width) - 1, y + 2));
        }
    }
    PopState();
}

void BButton::MouseDown(BPoint where)
{
    if (!IsEnabled())
        return;
    fTracking = true;
    SetValue(B_CONTROL_ON);
    // B_LOCK_WINDOW_FOCUS keeps pointer events coming to the button while the mouse is held, even
    // outside its bounds, so MouseMoved and MouseUp still arrive.
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    (void)where;
}

void BButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
    // The button looks pressed only while the pointer is over it.
    if (fTracking)
        SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
    BControl::MouseMoved(where, transit, dragMessage);
}

void BButton::MouseUp(BPoint where)
{
    if (!fTracking)
        return;
    fTracking = false;
    bool inside = Bounds().Contains(where);
    // The value returns to off before Invoke. The message is sent only if the pointer is released
    // inside the button and the button is still enabled.
    SetValue(B_CONTROL_OFF);
    if (inside && IsEnabled())
        Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
    // Only a single-byte Enter or Space presses the button; any other key goes to BControl.
    if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
        if (!IsEnabled())
            return;
        // Show the press while the message goes out, as a click would.
        SetValue(B_CONTROL_ON);
        if (Window() != nullptr)
            Window()->UpdateIfNeeded();
        Invoke();
        SetValue(B_CONTROL_OFF);
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BButton::GetPreferredSize(float* width, float* height)
{
    font_height metrics;
    GetFontHeight(&metrics);
    if (width != nullptr) {
        float labelWidth = Label() != nullptr ? std::ceil(StringWidth(Label())) : 0;
        *width = std::max(kMinimumWidth, labelWidth + kLabelMargin);
    }
    if (height != nullptr)
        *height = std::ceil(metrics.ascent) + std::ceil(metrics.descent) + 11;
}

void BButton::MakeDefault(bool flag)
{
    if (flag == fIsDefault) {
        return;
    }
    // The flag is kept even without a window; AttachedToWindow registers the button later.
    fIsDefault = flag;
    Invalidate();
    BWindow* window = Window();
    if (window == nullptr)
        return;
    // The window is only told when its default actually changes.
    if (flag && window->DefaultButton() != this)
        window->SetDefaultButton(this);
    else if (!flag && window->DefaultButton() == this)
        window->SetDefaultButton(nullptr);
}

void BButton::SetLabel(const char* label)
{
    BControl::SetLabel(label);
}
