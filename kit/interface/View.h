// BView: a rectangle of a window that draws itself and takes input. Views form a tree:
// each owns its children (deleting a view deletes them) and has its frame in its parent's
// coordinates, with the platform's inclusive edges (a frame (0, 0, 9, 9) is 10 pixels
// square). A window owns the views added to it.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>

#include <memory>
#include <vector>

class BBitmap;
class BCursor;
class BMessage;
class BPicture;
class BWindow;
struct ViewPrivate;
struct ViewState;

// The colour that tells the kit a view paints all its pixels itself.
extern const rgb_color B_TRANSPARENT_VIEW_COLOR;

// Linux: what screen readers are told of a view. The kit knows its own views; a program's
// own view (a button it draws itself) says what it is through GetAccessibleInfo.
enum accessible_role : uint32 {
    B_ACCESSIBLE_DEFAULT = 0, // what the kit makes of the view's class
    B_ACCESSIBLE_HIDDEN, // shown to nobody, nor its children
    B_ACCESSIBLE_PANEL,
    B_ACCESSIBLE_BUTTON, // pressed through a click at its middle
    B_ACCESSIBLE_CHECK_BOX,
    B_ACCESSIBLE_RADIO_BUTTON,
    B_ACCESSIBLE_LABEL,
    B_ACCESSIBLE_STATUS,
    B_ACCESSIBLE_TOOL_BAR,
    B_ACCESSIBLE_SEPARATOR,
};

struct accessible_info {
    accessible_role role = B_ACCESSIBLE_DEFAULT;
    BString name;
    BString description;
    bool enabled = true;
    bool pressed = false;
    bool checked = false;
};

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~BView() override;

    void MessageReceived(BMessage* message) override;

    // Hooks, called on the window's looper with the window locked.
    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void AllDetached();
    // updateRect is in the view's coordinates; the view colour is already painted.
    virtual void Draw(BRect updateRect);
    virtual void DrawAfterChildren(BRect updateRect);
    // where is in the view's coordinates; the window's current message holds "buttons",
    // "modifiers" and "clicks".
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void Pulse();
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    virtual void MakeFocus(bool focus = true);
    virtual void SetFlags(uint32 flags);
    virtual void SetResizingMode(uint32 mode);
    virtual void Show();
    virtual void Hide();
    virtual void GetPreferredSize(float* width, float* height);
    virtual void ResizeToPreferred();
    virtual void TargetedByScrollView(class BScrollView* scrollView);
    virtual void ScrollTo(BPoint where);
    // Linux: fills in what screen readers are told of the view; nothing by default. Called
    // with the window's kit lock held, from the GUI thread: read the view's own state only.
    virtual void GetAccessibleInfo(accessible_info* info) const;

    // The tree. Adding passes ownership of child to this view.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* Parent() const { return fParent; }
    BView* FindView(const char* name) const;
    BWindow* Window() const { return fWindow; }

    BRect Bounds() const;
    BRect Frame() const;
    uint32 Flags() const { return fFlags; }
    uint32 ResizingMode() const { return fResizingMode; }
    bool IsHidden() const;
    bool IsFocus() const;

    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dx, float dy);
    void ScrollTo(float x, float y);
    void ScrollBy(float dx, float dy);

    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;
    void ConvertToParent(BPoint* point) const;
    BPoint ConvertToParent(BPoint point) const;
    void ConvertToParent(BRect* rect) const;
    BRect ConvertToParent(BRect rect) const;
    void ConvertFromParent(BPoint* point) const;
    BPoint ConvertFromParent(BPoint point) const;
    void ConvertFromParent(BRect* rect) const;
    BRect ConvertFromParent(BRect rect) const;

    // Where the pointer is (view coordinates) and which buttons are down.
    void GetMouse(BPoint* location, uint32* buttons, bool checkQueue = true);
    // With B_POINTER_EVENTS the view gets every mouse event until the buttons are released.
    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
    status_t SetEventMask(uint32 mask, uint32 options = 0);
    uint32 EventMask() const { return fEventMask; }
    void SetViewCursor(const BCursor* cursor, bool sync = true);

    // Starts a drag of a copy of message; the call returns at once. The rect's outline (view
    // coordinates) or the bitmap (the kit's from here on, offset being its point under the
    // pointer) moves with the pointer. Released over a view of the program's windows, the
    // message reaches that view with WasDropped() true and DropPoint() set. Released over
    // the dragging window, or over a folder of the desktop's file manager, it brings replyTo
    // (the window when null) the drop notice, 'MNOT' with "_old_drop_point_" (screen
    // coordinates): answered with B_GET_PROPERTY for "Path", the reply's "result" is the
    // folder dropped on, where the window may write files.
    void DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo = nullptr);
    void DragMessage(
        BMessage* message, BBitmap* bitmap, BPoint offset, BHandler* replyTo = nullptr);
    void DragMessage(BMessage* message, BBitmap* bitmap, drawing_mode mode, BPoint offset,
        BHandler* replyTo = nullptr);

    // Drawing state.
    void SetViewColor(rgb_color color);
    void SetViewColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color ViewColor() const { return fViewColor; }
    void SetHighColor(rgb_color color);
    void SetHighColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color HighColor() const { return fHighColor; }
    void SetLowColor(rgb_color color);
    void SetLowColor(uchar red, uchar green, uchar blue, uchar alpha = 255);
    rgb_color LowColor() const { return fLowColor; }
    void SetDrawingMode(drawing_mode mode);
    drawing_mode DrawingMode() const { return fDrawingMode; }
    void SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc);
    void GetBlendingMode(source_alpha* srcAlpha, alpha_function* alphaFunc) const;
    void SetPenSize(float size);
    float PenSize() const { return fPenSize; }
    void MovePenTo(BPoint point);
    void MovePenTo(float x, float y);
    void MovePenBy(float x, float y);
    BPoint PenLocation() const { return fPenLocation; }
    void SetLineMode(
        cap_mode lineCap, join_mode lineJoin, float miterLimit = B_DEFAULT_MITER_LIMIT);
    cap_mode LineCapMode() const { return fCapMode; }
    join_mode LineJoinMode() const { return fJoinMode; }
    void SetOrigin(BPoint origin);
    void SetOrigin(float x, float y);
    BPoint Origin() const { return fOrigin; }
    void PushState();
    void PopState();

    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    void GetFontHeight(font_height* height) const;
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;

    // Strokes and fills. Rectangles include both edges; a pen of size 1 strokes the
    // rectangle's outermost pixels.
    void StrokeLine(BPoint toPoint, pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
    void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
    void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
    void StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BRect rect, pattern p = B_SOLID_HIGH);
    void FillEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void FillEllipse(BRect rect, pattern p = B_SOLID_HIGH);
    // Angles in degrees, counter-clockwise from three o'clock.
    void StrokeArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
        pattern p = B_SOLID_HIGH);
    void StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p = B_SOLID_HIGH);
    void FillArc(BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle,
        pattern p = B_SOLID_HIGH);
    void FillArc(BRect rect, float startAngle, float arcAngle, pattern p = B_SOLID_HIGH);
    void StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p = B_SOLID_HIGH);
    void FillTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p = B_SOLID_HIGH);
    void StrokePolygon(
        const BPoint* points, int32 count, bool closed = true, pattern p = B_SOLID_HIGH);
    void FillPolygon(const BPoint* points, int32 count, pattern p = B_SOLID_HIGH);

    // A batch of lines, each with its own colour, drawn at EndLineArray.
    void BeginLineArray(int32 count);
    void AddLine(BPoint start, BPoint end, rgb_color color);
    void EndLineArray();

    // Text is drawn with its baseline at the pen (or at where), which then moves to the end
    // of the text.
    void DrawString(const char* string, escapement_delta* delta = nullptr);
    void DrawString(const char* string, BPoint where, escapement_delta* delta = nullptr);
    void DrawString(const char* string, int32 length, escapement_delta* delta = nullptr);
    void DrawString(
        const char* string, int32 length, BPoint where, escapement_delta* delta = nullptr);
    void DrawChar(char c);
    void DrawChar(char c, BPoint where);

    // The bitmap's source rectangle is scaled into the destination; B_CMAP8 bitmaps go
    // through the system palette, index 255 being transparent in B_OP_OVER and B_OP_ALPHA.
    void DrawBitmap(const BBitmap* bitmap);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap, BRect destination);
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    void DrawBitmapAsync(const BBitmap* bitmap);
    void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect destination);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination);

    // Recording: between BeginPicture and EndPicture drawing goes into the picture instead
    // of the screen. EndPicture hands back the picture given to BeginPicture.
    void BeginPicture(BPicture* picture);
    void AppendToPicture(BPicture* picture);
    BPicture* EndPicture();
    void DrawPicture(const BPicture* picture);
    void DrawPicture(const BPicture* picture, BPoint where);
    void DrawPictureAsync(const BPicture* picture);
    void DrawPictureAsync(const BPicture* picture, BPoint where);

    // Asks for a redraw of the rect (view coordinates) or the whole view.
    void Invalidate(BRect rect);
    void Invalidate();
    // Flush sends drawing to the screen; Sync also waits until it is there.
    void Flush() const;
    void Sync() const;

    // Kit-private: the view's private state with its Qt parts (kit/qt only).
    ViewPrivate* Private() const;

private:
    friend class BWindow;
    friend struct ViewPrivate;

    // The destructor's work, on the GUI thread.
    void Destroy();
    void AttachTo(BWindow* window);
    void DetachFrom();
    void ParentResized(float dx, float dy);

    BWindow* fWindow = nullptr;
    BView* fParent = nullptr;
    std::vector<BView*> fChildren;
    BRect fFrame;
    BPoint fOrigin;
    uint32 fResizingMode = 0;
    uint32 fFlags = 0;
    uint32 fEventMask = 0;
    uint32 fEventOptions = 0;
    int32 fHideLevel = 0;
    rgb_color fViewColor = { 255, 255, 255, 255 };
    rgb_color fHighColor = { 0, 0, 0, 255 };
    rgb_color fLowColor = { 255, 255, 255, 255 };
    drawing_mode fDrawingMode = B_OP_COPY;
    source_alpha fSourceAlpha = B_PIXEL_ALPHA;
    alpha_function fAlphaFunction = B_ALPHA_OVERLAY;
    float fPenSize = 1.0f;
    BPoint fPenLocation;
    cap_mode fCapMode = B_BUTT_CAP;
    join_mode fJoinMode = B_MITER_JOIN;
    float fMiterLimit = B_DEFAULT_MITER_LIMIT;
    BFont fFont;
    // A ViewPrivate; the platform side sees its Qt-free part.
    std::unique_ptr<ViewState> fPrivate;
};
