// BScrollBar: a bar with two arrows and a knob that scrolls its target view. The value is
// the target's scroll offset along the bar's orientation; moving the knob scrolls the
// target, and a target that scrolls itself moves the knob. The bar does not own its
// target.
#pragma once

#include <View.h>

constexpr float B_V_SCROLL_BAR_WIDTH = 14.0f;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14.0f;

class BScrollBar : public BView {
public:
    BScrollBar(
        BRect frame, const char* name, BView* target, float min, float max, orientation direction);
    ~BScrollBar() override;

    void MessageReceived(BMessage* message) override;
    // A bar that joins a window after its list takes the list's range from it.
    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    // An arrow moves by the small step, the track beside the knob by the big step, and
    // the knob follows the pointer.
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

    // Called when the value changes; the default scrolls the target.
    virtual void ValueChanged(float newValue);

    void SetValue(float value);
    float Value() const { return fValue; }
    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    // The visible part of the whole, from 0 to 1; sizes the knob.
    void SetProportion(float proportion);
    float Proportion() const { return fProportion; }
    void SetSteps(float smallStep, float bigStep);
    void GetSteps(float* smallStep, float* bigStep) const;
    void SetTarget(BView* target);
    BView* Target() const { return fTarget; }
    orientation Orientation() const { return fOrientation; }

    // Kit-private: the bar of target in that orientation, or null; and the news that
    // target scrolled to where, which moves its bars' knobs without scrolling again.
    static BScrollBar* BarFor(const BView* target, orientation direction);
    static void TargetScrolled(const BView* target, BPoint where);

private:
    enum class Part {
        None,
        Decrement,
        Increment,
        TrackBefore,
        TrackAfter,
        Knob
    };

    float Length() const;
    BRect KnobFrame() const;
    Part PartAt(BPoint where) const;
    float Along(BPoint point) const;

    BView* fTarget = nullptr;
    orientation fOrientation;
    float fMin;
    float fMax;
    float fValue = 0;
    float fProportion = 0;
    float fSmallStep = 1;
    float fBigStep = 10;
    Part fPressed = Part::None;
    float fGrab = 0;
};
