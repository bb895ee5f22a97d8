// What tests see of the kit beyond its public classes: a window's pixels and its widget on
// screen (to grab it or send it Qt input as the desktop would), a window's subset, the font
// text is drawn with, a cursor's hot spot, the drag in progress and the registrar's records.
// The kit's private glue is reached in WindowProbe.cpp only: tests never include its headers.
#pragma once

#include <OS.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

class BCursor;
class BFont;
class BWindow;
class QWidget;

namespace test_support {

// The window's widget on the desktop: null until the kit has made it. Tests send it the
// mouse and keys through QTest, as the desktop delivers them.
QWidget* WindowWidget(BWindow* window);
// Whether the window's widget is made and shown on screen.
bool WindowShown(BWindow* window);
// Waits until the window's widget is on screen; false after timeoutMs.
bool WaitUntilShown(BWindow* window, int timeoutMs = 5000);
// What the window shows now, native widgets included, in its own coordinates. Call with the
// window unlocked.
QImage WindowGrab(BWindow* window);
// The pixels the window's views drew, brought up to date first: the backing store, at the
// screen's resolution. Takes the window's lock for the length of the copy.
QImage WindowPixels(BWindow* window);
// One pixel of WindowPixels at a point of the window.
QColor WindowPixel(BWindow* window, BPoint point);
// The kit rectangle (inclusive edges) as the rectangle of pixels it covers.
QRect PixelRect(BRect rect);
// The windows the window was added to the subset of; read with the window locked or on
// the GUI thread.
std::vector<BWindow*> WindowSubset(BWindow* window);

// The font the kit draws text of font with, sized in pixels.
QFont DrawingFont(const BFont& font);

// Where a cursor's click lands within its 16 by 16 image.
QPoint CursorHotSpot(const BCursor* cursor);

// Whether a drag to the desktop is in progress.
bool DragRunning();
// How long the folder of a drag to a file manager stays after the drag, and removing those
// still there.
void SetDragFolderGrace(bigtime_t grace);
void RemoveDragFolders();

// Records the executable that launches a program by signature, as its first run would.
status_t RecordExecutable(const char* signature, const char* path);
// The teams running a program of that signature, as the registrar lists them.
std::vector<team_id> RunningTeams(const char* signature);

} // namespace test_support
