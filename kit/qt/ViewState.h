// The Qt-free part of a view's private state: a picture's recorded calls, the drawing state
// that PushState saves, the scroll offset and the line array. BView reaches it without Qt;
// ViewPrivate.h adds the Qt-typed rest (the compositor's clip, the native widget).
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Point.h>

#include <functional>
#include <vector>

class BPicture;
class BView;

// One recorded drawing call, replayed on a view (used by BPicture).
using PictureOperation = std::function<void(BView* view)>;

struct PictureData {
    std::vector<PictureOperation> operations;
};

struct DrawingState {
    rgb_color high;
    rgb_color low;
    drawing_mode mode;
    source_alpha sourceAlpha;
    alpha_function alphaFunction;
    float penSize;
    BPoint pen;
    BPoint origin;
    BFont font;
    cap_mode cap;
    join_mode join;
    float miter;
};

// A view's private state as BView sees it. The kit makes each as a ViewPrivate (kit/qt),
// which adds the Qt-typed parts; the view owns it through this base.
struct ViewState {
    virtual ~ViewState() = default;

    // Records operation while a picture is being recorded; returns false otherwise.
    bool Record(PictureOperation operation);

    // Set while the window replays Draw.
    bool inPaint = false;
    BPicture* recording = nullptr;
    bool inLineArray = false;
    struct Line {
        BPoint start;
        BPoint end;
        rgb_color color;
    };
    std::vector<Line> lines;
    std::vector<DrawingState> states;
    BPoint scroll;
};
