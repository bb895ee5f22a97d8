// What BView reaches of its Qt side without Qt types: its private state, the native widget
// that may stand in for its drawing, and the window's dirty region. ViewState.h holds the
// Qt-free part of the state; kit/qt/ViewNative.cpp implements these.
#pragma once

#include "ViewState.h"

#include <memory>

class BView;

namespace kit_private {

// The view's private state, made as the kit's ViewPrivate.
std::unique_ptr<ViewState> MakeViewPrivate(BView* view);

// Whether a native widget shows the view.
bool HasNativeWidget(const BView* view);
// Deletes the view's native widget, if any: at once on the GUI thread, posted to it from
// another thread.
void DeleteNativeWidget(BView* view);
// Hides the view's native widget, if any (the view has left its window).
void HideNativeWidget(BView* view);
// Brings the view's native widget, if any, in line with the view's place and visibility;
// SyncNativeTree does so for the view and all its descendants.
void SyncNativeWidget(BView* view);
void SyncNativeTree(BView* view);

// Marks the view's visible rectangle in its window for redrawing. The view is in a window.
void InvalidateVisibleArea(const BView* view);

} // namespace kit_private
