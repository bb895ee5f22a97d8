// BScrollBar: geometry of the arrows, track and knob; the pointer; the link to the target.

#include <ScrollBar.h>

#include <ListView.h>
#include <Message.h>
#include <Window.h>

#include "Accessibility.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// Every bar that exists, so a view that scrolls itself can move its bars' knobs.
std::mutex sBarsLock;
// The registry is a function-local static, and all access goes through sBarsLock.
std::vector<BScrollBar*>& Bars()
{
    static std::vector<BScrollBar*> bars;
    return bars;
}

constexpr float kMinKnob = 12.0f;

} // namespace

BScrollBar::BScrollBar(
    BRect frame, const char* name, BView* target, float min, float max, orientation direction)
    : BView(frame, name,
        direction == B_VERTICAL ? B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM
                                : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
        B_WILL_DRAW)
    , fTarget(target)
    , fOrientation(direction)
    , fMin(min)
    , fMax(std::max(min, max))
{
    SetViewColor(tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_1_TINT));
    fValue = fMin;
    std::lock_guard locker(sBarsLock);
    Bars().push_back(this);
}

BScrollBar::~BScrollBar()
{
    std::lock_guard locker(sBarsLock);
    auto& bars = Bars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
}

void BScrollBar::MessageReceived(BMessage* message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        float delta = 0;
        // A missing delta leaves 0. For example, a delta of 1 with a small step of 10 moves the
        // value by 30, and SetValue clamps the result.
        message->FindFloat(
            fOrientation == B_VERTICAL ? "be:wheel_delta_y" : "be:wheel_delta_x", &delta);
        SetValue(fValue + delta * fSmallStep * 3);
        return;
    }
    BView::MessageReceived(message);
}

void BScrollBar::AttachedToWindow()
{
    BView::AttachedToWindow();
    // A list view that is already in a window gets to size this bar now that it is attached.
    if (auto* list = dynamic_cast<BListView*>(fTarget);
        list != nullptr && list->Window() != nullptr)
        list->UpdateScrollBars();
}

void BScrollBar::Draw(BRect)
{
    BRect bounds = Bounds();
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    rgb_color dark = tint_color(panel, B_DARKEN_3_TINT);
    // The arrows get the darker colour only when there is a range to scroll.
    rgb_color arrowColor = fMax > fMin ? tint_color(panel, B_DARKEN_4_TINT) : dark;
    SetDrawingMode(B_OP_COPY);
    SetHighColor(dark);
    StrokeRect(bounds);

    float thickness = fOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
    // Each arrow box is as long as the bar is thick but at most half its length, so the two boxes
    // never overlap. For example, a vertical bar 15 wide and 20 long gives arrows of 10.
    float arrow = std::min(thickness, std::floor(Length() / 2));
    BRect first, second;
    if (fOrientation == B_VERTICAL) {
        first = BRect(bounds.left, bounds.top, bounds.right, bounds.top + arrow - 1);
        second = BRect(bounds.left, bounds.bottom - arrow + 1, bounds.right, bounds.bottom);
    } else {
        first = BRect(bounds.left, bounds.top, bounds.left + arrow - 1, bounds.bottom);
        second = BRect(bounds.right - arrow + 1, bounds.top, bounds.right, bounds.bottom);
    }
    for (int which = 0; which < 2; which++) {
        BRect box = which == 0 ? first : second;
        SetHighColor(panel);
        FillRect(box.InsetByCopy(1, 1));
        SetHighColor(dark);
        StrokeRect(box);
        BPoint center((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        // For example, arrow 14 gives a triangle half-size of 3, and small arrows still get 2.
        float size = std::max(2.0f, std::floor(arrow / 4));
        BPoint a, b, c;
        if (fOrientation == B_VERTICAL) {
            // Each arrow's tip points towards its own end of the bar.
            float tip = which == 0 ? -size : size;
            a = BPoint(center.x, center.y + tip);
            b = BPoint(center.x - size, center.y - tip);
            c = BPoint(center.x + size, center.y - tip);
        } else {
            float tip = which == 0 ? -size : size;
            a = BPoint(center.x + tip, center.y);
            b = BPoint(center.x - tip, center.y - size);
            c = BPoint(center.x - tip, center.y + size);
        }
        SetHighColor(arrowColor);
        FillTriangle(a, b, c);
    }

    if (fMax > fMin) {
        BRect knob = KnobFrame();
        SetHighColor(tint_color(panel, B_LIGHTEN_1_TINT));
        FillRect(knob.InsetByCopy(1, 1));
        SetHighColor(dark);
        StrokeRect(knob);
    }
}

void BScrollBar::MouseDown(BPoint where)
{
    // The pressed part is kept so that MouseMoved drags only after a press on the knob.
    fPressed = PartAt(where);
    switch (fPressed) {
    case Part::Decrement:
        SetValue(fValue - fSmallStep);
        break;
    case Part::Increment:
        SetValue(fValue + fSmallStep);
        break;
    case Part::TrackBefore:
        SetValue(fValue - fBigStep);
        break;
    case Part::TrackAfter:
        SetValue(fValue + fBigStep);
        break;
    case Part::Knob: {
        BRect knob = KnobFrame();
        // fGrab is the pointer's offset into the knob, so the drag keeps that point of the knob
        // under the pointer.
        fGrab = Along(where) - (fOrientation == B_VERTICAL ? knob.top : knob.left);
        // This keeps the moves coming while the pointer is outside the bar.
        SetMouseEventMask(B_POINTER_EVENTS);
        break;
    }
    case Part::None:
        break;
    }
}

void BScrollBar::MouseUp(BPoint)
{
    fPressed = Part::None;
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fPressed != Part::Knob || fMax <= fMin)
        return;
    BRect knob = KnobFrame();
    float thickness = fOrientation == B_VERTICAL ? Bounds().Width() + 1 : Bounds().Height() + 1;
    float arrow = std::min(thickness, std::floor(Length() / 2));
    float knobLength = fOrientation == B_VERTICAL ? knob.Height() + 1 : knob.Width() + 1;
    // travel is how far the knob's start can move. For example, length 200, arrow 15 and knob 40
    // give 130, and a start of 65 in a 0–1000 range gives 500.
    float travel = Length() - 2 * arrow - knobLength;
    // Zero travel would divide by zero, so the drag does nothing.
    if (travel <= 0)
        return;
    float start = Along(where) - fGrab - arrow;
    SetValue(fMin + start / travel * (fMax - fMin));
}

void BScrollBar::ValueChanged(float newValue)
{
    if (fTarget == nullptr)
        return;
    BRect bounds = fTarget->Bounds();
    // Only the bar's own axis changes; the target keeps its other coordinate.
    if (fOrientation == B_VERTICAL)
        fTarget->ScrollTo(BPoint(bounds.left, newValue));
    else
        fTarget->ScrollTo(BPoint(newValue, bounds.top));
}

void BScrollBar::SetValue(float value)
{
    // The value is clamped and rounded to a whole pixel, e.g. 100.6 in a range of 0–100 gives 100.
    // An equal value skips the redraw, the notice and ValueChanged.
    value = std::round(std::clamp(value, fMin, fMax));
    if (value == fValue)
        return;
    fValue = value;
    Invalidate();
    kit_private::AccessibleNotify(this, kit_private::AccessibleChange::Value);
    ValueChanged(fValue);
}

void BScrollBar::SetRange(float min, float max)
{
    fMin = min;
    fMax = std::max(min, max);
    // The value is pulled inside the new range without calling ValueChanged, so the target does
    // not scroll.
    fValue = std::clamp(fValue, fMin, fMax);
    Invalidate();
}

void BScrollBar::GetRange(float* min, float* max) const
{
    if (min != nullptr)
        *min = fMin;
    if (max != nullptr)
        *max = fMax;
}

void BScrollBar::SetProportion(float proportion)
{
    // A proportion of 0 makes KnobFrame fall back to half the track.
    fProportion = std::clamp(proportion, 0.0f, 1.0f);
    Invalidate();
}

void BScrollBar::SetSteps(float smallStep, float bigStep)
{
    fSmallStep = smallStep;
    fBigStep = bigStep;
}

void BScrollBar::GetSteps(float* smallStep, float* bigStep) const
{
    if (smallStep != nullptr)
        *smallStep = fSmallStep;
    if (bigStep != nullptr)
        *bigStep = fBigStep;
}

void BScrollBar::SetTarget(BView* target)
{
    fTarget = target;
}

BScrollBar* BScrollBar::BarFor(const BView* target, orientation direction)
{
    std::lock_guard locker(sBarsLock);
    // The first bar that matches both the target and the orientation wins.
    for (BScrollBar* bar : Bars()) {
        if (bar->fTarget == target && bar->fOrientation == direction)
            return bar;
    }
    return nullptr;
}

void BScrollBar::TargetScrolled(const BView* target, BPoint where)
{
    std::vector<BScrollBar*> bars;
    {
        // The matches are collected under the lock and redrawn after it is released.
        std::lock_guard locker(sBarsLock);
        for (BScrollBar* bar : Bars()) {
            if (bar->fTarget == target)
                bars.push_back(bar);
        }
    }
    for (BScrollBar* bar : bars) {
        float value = bar->fOrientation == B_VERTICAL ? where.y : where.x;
        if (value != bar->fValue) {
            // fValue is set directly instead of through SetValue, so ValueChanged does not scroll
            // back the target that has just scrolled.
            bar->fValue = std::clamp(value, bar->fMin, bar->fMax);
            bar->Invalidate();
        }
    }
}

float BScrollBar::Length() const
{
    BRect bounds = Bounds();
    return fOrientation == B_VERTICAL ? bounds.Height() + 1 : bounds.Width() + 1;
}

BRect BScrollBar::KnobFrame() const
{
    BRect bounds = Bounds();
    float thickness = fOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
    float arrow = std::min(thickness, std::floor(Length() / 2));
    float track = Length() - 2 * arrow;
    float proportion = fProportion > 0 ? fProportion : 0.5f;
    // For example, length 200 and thickness 15 give arrow 15 and track 170. A proportion of 0.25
    // gives a knob of 42, never less than 12 nor more than the track.
    float knob = std::min(track, std::max(kMinKnob, std::floor(track * proportion)));
    float position = fMax > fMin ? (fValue - fMin) / (fMax - fMin) : 0;
    // Continuing that example, position 0.5 starts the knob at 15 + floor(0.5 × 128) = 79.
    float start = arrow + std::floor(position * (track - knob));
    if (fOrientation == B_VERTICAL)
        return BRect(bounds.left, bounds.top + start, bounds.right, bounds.top + start + knob - 1);
    return BRect(bounds.left + start, bounds.top, bounds.left + start + knob - 1, bounds.bottom);
}

BScrollBar::Part BScrollBar::PartAt(BPoint where) const
{
    BRect bounds = Bounds();
    float thickness = fOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
    float arrow = std::min(thickness, std::floor(Length() / 2));
    float along = Along(where);
    // The arrows are tested before the range, so they still react when there is nothing to scroll;
    // SetValue then clamps.
    if (along < arrow)
        return Part::Decrement;
    if (along >= Length() - arrow)
        return Part::Increment;
    // With no range, the track and knob respond to nothing.
    if (fMax <= fMin)
        return Part::None;
    BRect knob = KnobFrame();
    // The knob ends are taken relative to the bounds, the same origin that Along uses.
    float knobStart
        = (fOrientation == B_VERTICAL ? knob.top - bounds.top : knob.left - bounds.left);
    float knobEnd
        = (fOrientation == B_VERTICAL ? knob.bottom - bounds.top : knob.right - bounds.left);
    if (along < knobStart)
        return Part::TrackBefore;
    if (along > knobEnd)
        return Part::TrackAfter;
    return Part::Knob;
}

float BScrollBar::Along(BPoint point) const
{
    BRect bounds = Bounds();
    // This is the distance from the bar's leading edge along its own orientation.
    return fOrientation == B_VERTICAL ? point.y - bounds.top : point.x - bounds.left;
}
