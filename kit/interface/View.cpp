// BView: the view tree, geometry, input hooks and drawing state. The drawing itself, the
// pointer and drags, native widgets and invalidation work on Qt, in kit/qt (ViewDrawing.cpp,
// ViewInput.cpp, ViewNative.cpp), reached through ViewGlue.h.

#include <View.h>

#include <Bitmap.h>
#include <KitWait.h>
#include <Message.h>
#include <Picture.h>
#include <Window.h>

#include "Accessibility.h"
#include "LooperPrivate.h"
#include "ViewGlue.h"
#include "WindowGlue.h"
#include "WindowState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kit_private;

const rgb_color B_TRANSPARENT_VIEW_COLOR = { 0x77, 0x74, 0x77, 0x00 };

// Returns true only while a picture is being recorded. The operation is then appended to that
// recording's list, and the caller can tell whether to skip applying the state change to the view
// itself.
bool ViewState::Record(PictureOperation operation)
{
    if (recording == nullptr)
        return false;
    recording->Data()->operations.push_back(std::move(operation));
    return true;
}

// The tree ---------------------------------------------------------------------------

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , fFrame(frame)
    , fResizingMode(resizingMode)
    , fFlags(flags)
    , fFont(*be_plain_font)
    , fPrivate(MakeViewPrivate(this))
{
}

BView::~BView()
{
    // The lock is requested only when destruction runs off the GUI thread and the view is still
    // attached or owns a native widget. Those are the cases where Destroy detaches from a window
    // or deletes a widget; an unattached view with no widget is torn down without it.
    KitLockScope locked(OffGuiThread() && (fWindow != nullptr || HasNativeWidget(this)));
    Destroy();
}

void BView::Destroy()
{
    // A child is removed through its parent, and RemoveChild detaches it if attached. A top-level
    // view that is still attached is detached directly, so every hook runs before the children go.
    if (fParent != nullptr)
        fParent->RemoveChild(this);
    else if (fWindow != nullptr)
        DetachFrom();
    // Swapping the list out leaves fChildren empty while children are deleted. Clearing each
    // child's fParent first makes its own Destroy skip RemoveChild on this view. The child was
    // already detached above, so its fWindow is null and it detaches nothing again.
    std::vector<BView*> children;
    children.swap(fChildren);
    for (BView* child : children) {
        child->fParent = nullptr;
        delete child;
    }
    DeleteNativeWidget(this);
}

void BView::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

void BView::AttachedToWindow()
{
}

void BView::AllAttached()
{
}

void BView::DetachedFromWindow()
{
}

void BView::AllDetached()
{
}

void BView::Draw(BRect)
{
}

void BView::DrawAfterChildren(BRect)
{
}

void BView::MouseDown(BPoint)
{
}

void BView::MouseUp(BPoint)
{
}

void BView::MouseMoved(BPoint, uint32, const BMessage*)
{
}

void BView::KeyDown(const char*, int32)
{
}

void BView::KeyUp(const char*, int32)
{
}

void BView::Pulse()
{
}

void BView::FrameMoved(BPoint)
{
}

void BView::FrameResized(float, float)
{
}

void BView::WindowActivated(bool)
{
}

void BView::MakeFocus(bool focus)
{
    // An unattached view has no window to hold focus, so both focusing and unfocusing do nothing.
    if (fWindow == nullptr)
        return;
    if (focus)
        fWindow->SetFocus(this);
    else if (fWindow->CurrentFocus() == this)
        fWindow->SetFocus(nullptr);
}

void BView::SetFlags(uint32 flags)
{
    fFlags = flags;
    // Pulsing starts only when the view is attached and the flag is set. Clearing B_PULSE_NEEDED
    // here does not stop it.
    if (fWindow != nullptr && (flags & B_PULSE_NEEDED) != 0)
        StartPulse(fWindow);
}

void BView::SetResizingMode(uint32 mode)
{
    fResizingMode = mode;
}

void BView::Show()
{
    KitLockScope locked(fWindow != nullptr && OffGuiThread());
    // fHideLevel counts nested Hide calls. For example Hide, Hide, Show leaves it at 1, so the
    // view stays hidden. It is repainted only when the count returns to zero.
    if (--fHideLevel == 0)
        Invalidate();
    SyncNativeWidget(this);
}

void BView::Hide()
{
    KitLockScope locked(fWindow != nullptr && OffGuiThread());
    // Only the first Hide of an attached view invalidates the area it covered. Later nested Hides
    // change nothing on screen.
    if (fHideLevel++ == 0 && fWindow != nullptr)
        InvalidateVisibleArea(this);
    SyncNativeWidget(this);
}

void BView::GetPreferredSize(float* width, float* height)
{
    // The default preferred size is the current frame's Width and Height (right minus left, bottom
    // minus top), so ResizeToPreferred leaves a plain view unchanged.
    if (width != nullptr)
        *width = fFrame.Width();
    if (height != nullptr)
        *height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
    float width, height;
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

void BView::TargetedByScrollView(BScrollView*)
{
}

void BView::GetAccessibleInfo(accessible_info*) const
{
}

void BView::ScrollTo(BPoint where)
{
    KitLockScope locked(fWindow != nullptr && OffGuiThread());
    // The scroll offset becomes the origin of Bounds and shifts every coordinate conversion. Each
    // child's native widget, and those of its descendants, moves with it.
    fPrivate->scroll = where;
    Invalidate();
    for (BView* child : fChildren)
        SyncNativeTree(child);
}

void BView::AddChild(BView* child, BView* before)
{
    // A view can have only one parent and one window. A null child, or one already placed in a
    // tree or attached, is ignored.
    if (child == nullptr || child->fParent != nullptr || child->fWindow != nullptr)
        return;
    // Attaching runs the child's hooks, which may build native widgets: on the GUI thread.
    KitLockScope locked(fWindow != nullptr && OffGuiThread());
    // When before is not found (including null), std::find returns end and the child is appended
    // last.
    auto position = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(position, child);
    child->fParent = this;
    // Hooks run only when this view is already attached. Otherwise they run later, when an
    // ancestor is attached and AttachTo walks down to the child.
    if (fWindow != nullptr) {
        child->AttachTo(fWindow);
        child->Invalidate();
    }
}

bool BView::RemoveChild(BView* child)
{
    auto found = std::find(fChildren.begin(), fChildren.end(), child);
    if (child == nullptr || found == fChildren.end())
        return false;
    KitLockScope locked(fWindow != nullptr && OffGuiThread());
    if (fWindow != nullptr) {
        // The child's visible area is invalidated while it is still attached, so the space it
        // leaves is repainted. After that it is detached and unlinked.
        InvalidateVisibleArea(child);
        child->DetachFrom();
    }
    fChildren.erase(found);
    child->fParent = nullptr;
    return true;
}

bool BView::RemoveSelf()
{
    if (fParent == nullptr)
        return false;
    return fParent->RemoveChild(this);
}

int32 BView::CountChildren() const
{
    return static_cast<int32>(fChildren.size());
}

BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || index >= CountChildren())
        return nullptr;
    return fChildren[static_cast<size_t>(index)];
}

BView* BView::NextSibling() const
{
    if (fParent == nullptr)
        return nullptr;
    // ChildAt bounds-checks the index, so the last child gets null here and the first child gets
    // null from PreviousSibling (index -1).
    int32 index
        = static_cast<int32>(std::find(fParent->fChildren.begin(), fParent->fChildren.end(), this)
            - fParent->fChildren.begin());
    return fParent->ChildAt(index + 1);
}

BView* BView::PreviousSibling() const
{
    if (fParent == nullptr)
        return nullptr;
    int32 index
        = static_cast<int32>(std::find(fParent->fChildren.begin(), fParent->fChildren.end(), this)
            - fParent->fChildren.begin());
    return fParent->ChildAt(index - 1);
}

BView* BView::FindView(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // The search is depth-first: each child's name is checked before its descendants, and a whole
    // earlier subtree before later siblings. The first match wins.
    for (BView* child : fChildren) {
        if (strcmp(child->Name(), name) == 0)
            return child;
        if (BView* found = child->FindView(name))
            return found;
    }
    return nullptr;
}

void BView::AttachTo(BWindow* window)
{
    // The window and handler are set before AttachedToWindow, so the hook can use Window() and
    // receive messages.
    fWindow = window;
    window->AddHandler(this);
    if ((fFlags & B_PULSE_NEEDED) != 0)
        StartPulse(window);
    AttachedToWindow();
    // Children attach after the parent's AttachedToWindow but before its AllAttached. So
    // AttachedToWindow runs top-down and AllAttached runs bottom-up.
    for (BView* child : fChildren)
        child->AttachTo(window);
    SyncNativeWidget(this);
    AllAttached();
}

void BView::DetachFrom()
{
    if (fWindow == nullptr)
        return;
    // Accessibility is told the view is gone before any detach hook runs. Children then detach
    // first, so DetachedFromWindow runs bottom-up.
    kit_private::AccessibleNotify(this, kit_private::AccessibleChange::Gone);
    for (BView* child : fChildren)
        child->DetachFrom();
    DetachedFromWindow();
    AllDetached();
    fWindow->ViewDetached(this);
    fWindow->RemoveHandler(this);
    // fWindow is cleared last, after the hooks and the window's bookkeeping, so DetachedFromWindow
    // can still use Window(). The native widget is only hidden here; Destroy deletes it.
    fWindow = nullptr;
    HideNativeWidget(this);
}

// Geometry ---------------------------------------------------------------------------

BRect BView::Bounds() const
{
    // Bounds start at the scroll offset and have the frame's size. Example: frame (10,10,110,60)
    // scrolled to (0,20) gives bounds (0,20,100,70).
    BPoint scroll = fPrivate->scroll;
    return BRect(scroll.x, scroll.y, scroll.x + fFrame.Width(), scroll.y + fFrame.Height());
}

BRect BView::Frame() const
{
    return fFrame;
}

bool BView::IsHidden() const
{
    // A view is hidden if it or any ancestor has a positive hide level. An attached view is also
    // hidden when its window is.
    if (fHideLevel > 0)
        return true;
    if (fParent != nullptr)
        return fParent->IsHidden();
    return fWindow != nullptr && fWindow->IsHidden();
}

bool BView::IsFocus() const
{
    return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

void BView::MoveTo(BPoint where)
{
    MoveTo(where.x, where.y);
}

void BView::MoveTo(float x, float y)
{
    // Absolute moves become deltas, so moving to the current position returns early in MoveBy and
    // sends no FrameMoved.
    MoveBy(x - fFrame.left, y - fFrame.top);
}

void BView::MoveBy(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    KitLockScope locked(fWindow != nullptr && OffGuiThread());
    // The old area is invalidated before the frame moves and the new one after, so both places are
    // repainted.
    if (fWindow != nullptr)
        InvalidateVisibleArea(this);
    fFrame.OffsetBy(dx, dy);
    if (fWindow != nullptr) {
        Invalidate();
        if ((fFlags & B_FRAME_EVENTS) != 0)
            FrameMoved(fFrame.LeftTop());
    }
    // Every descendant moves with the view, not only its children.
    SyncNativeTree(this);
}

void BView::ResizeTo(float width, float height)
{
    ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void BView::ResizeBy(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    KitLockScope locked(fWindow != nullptr && OffGuiThread());
    if (fWindow != nullptr)
        InvalidateVisibleArea(this);
    // Only the right and bottom edges move. Children adjust through ParentResized before
    // FrameResized runs, so the hook sees their final layout.
    fFrame.right += dx;
    fFrame.bottom += dy;
    for (BView* child : fChildren)
        child->ParentResized(dx, dy);
    if (fWindow != nullptr) {
        Invalidate();
        if ((fFlags & B_FRAME_EVENTS) != 0)
            FrameResized(fFrame.Width(), fFrame.Height());
    }
    // Only this view's widget is synced here. Children are synced by the MoveBy or ResizeBy that
    // ParentResized calls on them.
    SyncNativeWidget(this);
}

void BView::ParentResized(float dx, float dy)
{
    // Each edge follows the parent's left (or top) edge, its right (or bottom) edge, or
    // its centre.
    auto move = [](uint32 follow, float delta) {
        switch (follow) {
        case kResizeFollowRight:
            return delta;
        case kResizeFollowHCenter:
            return delta / 2;
        default:
            return 0.0f;
        }
    };
    // The mode holds four 4-bit fields: left in bits 8–11, top in 12–15, right in 0–3 and bottom
    // in 4–7. Example: the parent grows 20 wide. Left following the left edge (0) and right
    // following the right edge (20) gives a move of 0 and growth of 20. Both edges following the
    // right edge give a move of 20 and growth of 0.
    uint32 mode = fResizingMode;
    float left = move((mode >> 8) & 0xf, dx);
    float top = move((mode >> 12) & 0xf, dy);
    float right = move(mode & 0xf, dx);
    float bottom = move((mode >> 4) & 0xf, dy);
    if (left != 0 || top != 0)
        MoveBy(left, top);
    float growX = right - left;
    float growY = bottom - top;
    if (growX != 0 || growY != 0)
        ResizeBy(growX, growY);
}

void BView::ScrollTo(float x, float y)
{
    ScrollTo(BPoint(x, y));
}

void BView::ScrollBy(float dx, float dy)
{
    ScrollTo(BPoint(fPrivate->scroll.x + dx, fPrivate->scroll.y + dy));
}

void BView::ConvertToParent(BPoint* point) const
{
    // The point moves by the frame's origin minus this view's own scroll offset. Example: frame
    // left 10, scroll x 5, point x 3 becomes 8.
    point->x += fFrame.left - fPrivate->scroll.x;
    point->y += fFrame.top - fPrivate->scroll.y;
}

BPoint BView::ConvertToParent(BPoint point) const
{
    ConvertToParent(&point);
    return point;
}

void BView::ConvertToParent(BRect* rect) const
{
    rect->OffsetBy(fFrame.left - fPrivate->scroll.x, fFrame.top - fPrivate->scroll.y);
}

BRect BView::ConvertToParent(BRect rect) const
{
    ConvertToParent(&rect);
    return rect;
}

void BView::ConvertFromParent(BPoint* point) const
{
    point->x -= fFrame.left - fPrivate->scroll.x;
    point->y -= fFrame.top - fPrivate->scroll.y;
}

BPoint BView::ConvertFromParent(BPoint point) const
{
    ConvertFromParent(&point);
    return point;
}

void BView::ConvertFromParent(BRect* rect) const
{
    rect->OffsetBy(fPrivate->scroll.x - fFrame.left, fPrivate->scroll.y - fFrame.top);
}

BRect BView::ConvertFromParent(BRect rect) const
{
    ConvertFromParent(&rect);
    return rect;
}

void BView::ConvertToScreen(BPoint* point) const
{
    const BView* view = this;
    // Every ancestor's offset is applied in turn up to the root, then the window's own conversion
    // is applied.
    while (view != nullptr) {
        view->ConvertToParent(point);
        view = view->fParent;
    }
    if (fWindow != nullptr)
        fWindow->ConvertToScreen(point);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
    ConvertToScreen(&point);
    return point;
}

void BView::ConvertToScreen(BRect* rect) const
{
    // Only the rect's left-top corner is converted and the rect is moved there. Its size is kept,
    // since every conversion is a translation.
    BPoint leftTop = ConvertToScreen(rect->LeftTop());
    rect->OffsetTo(leftTop);
}

BRect BView::ConvertToScreen(BRect rect) const
{
    ConvertToScreen(&rect);
    return rect;
}

void BView::ConvertFromScreen(BPoint* point) const
{
    // Because the conversions only translate, subtracting the screen position of the view's (0,0)
    // inverts ConvertToScreen.
    BPoint origin = ConvertToScreen(BPoint(0, 0));
    point->x -= origin.x;
    point->y -= origin.y;
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
    ConvertFromScreen(&point);
    return point;
}

void BView::ConvertFromScreen(BRect* rect) const
{
    BPoint leftTop = ConvertFromScreen(rect->LeftTop());
    rect->OffsetTo(leftTop);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
    ConvertFromScreen(&rect);
    return rect;
}

// Input ------------------------------------------------------------------------------

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
    // An unattached view gets B_ERROR.
    if (fWindow == nullptr)
        return B_ERROR;
    // Only meaningful while a button is down: the view then gets every pointer event
    // until the release.
    if ((mask & B_POINTER_EVENTS) != 0) {
        // The view becomes the window's tracking view. It records the buttons of the current
        // message if that message is a mouse-down, and 0 otherwise. The mask itself is not stored,
        // only the options.
        WindowState* windowState = fWindow->State();
        windowState->tracking = this;
        const BMessage* current = fWindow->CurrentMessage();
        windowState->trackingButtons = current != nullptr && current->what == B_MOUSE_DOWN
            ? static_cast<uint32>(current->FindInt32("buttons"))
            : 0;
    }
    fEventOptions = options;
    return B_OK;
}

status_t BView::SetEventMask(uint32 mask, uint32 options)
{
    fEventMask = mask;
    fEventOptions = options;
    return B_OK;
}

// State ------------------------------------------------------------------------------

void BView::SetViewColor(rgb_color color)
{
    // While a picture is recorded, the view colour is only recorded and the view's own colour
    // stays unchanged. The setters below both record and apply.
    if (fPrivate->Record([color](BView* view) { view->SetViewColor(color); }))
        return;
    fViewColor = color;
}

void BView::SetViewColor(uchar red, uchar green, uchar blue, uchar alpha)
{
    SetViewColor(rgb_color { red, green, blue, alpha });
}

void BView::SetHighColor(rgb_color color)
{
    fPrivate->Record([color](BView* view) { view->SetHighColor(color); });
    fHighColor = color;
}

void BView::SetHighColor(uchar red, uchar green, uchar blue, uchar alpha)
{
    SetHighColor(rgb_color { red, green, blue, alpha });
}

void BView::SetLowColor(rgb_color color)
{
    fPrivate->Record([color](BView* view) { view->SetLowColor(color); });
    fLowColor = color;
}

void BView::SetLowColor(uchar red, uchar green, uchar blue, uchar alpha)
{
    SetLowColor(rgb_color { red, green, blue, alpha });
}

void BView::SetDrawingMode(drawing_mode mode)
{
    fPrivate->Record([mode](BView* view) { view->SetDrawingMode(mode); });
    fDrawingMode = mode;
}

void BView::SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc)
{
    fPrivate->Record(
        [srcAlpha, alphaFunc](BView* view) { view->SetBlendingMode(srcAlpha, alphaFunc); });
    fSourceAlpha = srcAlpha;
    fAlphaFunction = alphaFunc;
}

void BView::GetBlendingMode(source_alpha* srcAlpha, alpha_function* alphaFunc) const
{
    if (srcAlpha != nullptr)
        *srcAlpha = fSourceAlpha;
    if (alphaFunc != nullptr)
        *alphaFunc = fAlphaFunction;
}

void BView::SetPenSize(float size)
{
    fPrivate->Record([size](BView* view) { view->SetPenSize(size); });
    fPenSize = size;
}

void BView::MovePenTo(BPoint point)
{
    fPrivate->Record([point](BView* view) { view->MovePenTo(point); });
    fPenLocation = point;
}

void BView::MovePenTo(float x, float y)
{
    MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float x, float y)
{
    MovePenTo(BPoint(fPenLocation.x + x, fPenLocation.y + y));
}

void BView::SetLineMode(cap_mode lineCap, join_mode lineJoin, float miterLimit)
{
    fPrivate->Record([lineCap, lineJoin, miterLimit](
                         BView* view) { view->SetLineMode(lineCap, lineJoin, miterLimit); });
    fCapMode = lineCap;
    fJoinMode = lineJoin;
    fMiterLimit = miterLimit;
}

void BView::SetOrigin(BPoint origin)
{
    fOrigin = origin;
}

void BView::SetOrigin(float x, float y)
{
    SetOrigin(BPoint(x, y));
}

void BView::PushState()
{
    // The saved state covers colours, modes, pen, origin, font and line style. The view colour is
    // not included. PopState with nothing pushed does nothing.
    fPrivate->states.push_back({ fHighColor, fLowColor, fDrawingMode, fSourceAlpha, fAlphaFunction,
        fPenSize, fPenLocation, fOrigin, fFont, fCapMode, fJoinMode, fMiterLimit });
}

void BView::PopState()
{
    if (fPrivate->states.empty())
        return;
    DrawingState state = fPrivate->states.back();
    fPrivate->states.pop_back();
    fHighColor = state.high;
    fLowColor = state.low;
    fDrawingMode = state.mode;
    fSourceAlpha = state.sourceAlpha;
    fAlphaFunction = state.alphaFunction;
    fPenSize = state.penSize;
    fPenLocation = state.pen;
    fOrigin = state.origin;
    fFont = state.font;
    fCapMode = state.cap;
    fJoinMode = state.join;
    fMiterLimit = state.miter;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
    if (font == nullptr)
        return;
    // The font is copied into the recorded operation, so the caller's font may go away before the
    // picture is replayed. CopyFrom applies only the properties selected by mask.
    BFont copy(*font);
    fPrivate->Record([copy, mask](BView* view) { view->SetFont(&copy, mask); });
    fFont.CopyFrom(*font, mask);
}

void BView::GetFont(BFont* font) const
{
    if (font != nullptr)
        *font = fFont;
}

void BView::SetFontSize(float size)
{
    // Only B_FONT_SIZE is passed, so the family, style and other properties of the current font
    // stay as they are.
    BFont font(fFont);
    font.SetSize(size);
    SetFont(&font, B_FONT_SIZE);
}

void BView::GetFontHeight(font_height* height) const
{
    fFont.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
    return fFont.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
    return fFont.StringWidth(string, length);
}

// Updates ----------------------------------------------------------------------------

void BView::Invalidate()
{
    // The whole bounds, in the view's own coordinates with the scroll offset included, are marked
    // for redrawing.
    Invalidate(Bounds());
}

void BView::Flush() const
{
    // An unattached view has nothing to flush or sync, so these do nothing.
    if (fWindow != nullptr)
        fWindow->Flush();
}

void BView::Sync() const
{
    if (fWindow != nullptr)
        fWindow->Sync();
}
