// The Qt-free records of a view's drawing: a picture's recorded calls and the drawing state
// that PushState saves. ViewPrivate.h holds the rest of a view's private state.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Point.h>

#include <functional>
#include <vector>

class BView;

// One recorded drawing call, replayed on a view (used by BPicture).
using PictureOperation = std::function<void(BView* view)>;

struct PictureData {
    std::vector<PictureOperation> operations;
};

struct ViewState {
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
