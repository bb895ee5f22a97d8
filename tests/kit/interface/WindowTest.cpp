// Windows and views: frames with inclusive edges, resizing modes, pulses, mouse delivery
// with buttons and transit codes, and drawing read back from the window's pixels.

#include <Application.h>
#include <Bitmap.h>
#include <Message.h>
#include <Picture.h>
#include <View.h>
#include <Window.h>

#include <WindowProbe.h>

#include "ViewPrivate.h"

#include <QtTest>

#include <vector>

namespace {

// Milliseconds allowed for each waiting check.
constexpr int kTimeout = 5000;

// One recorded hook call. Transit is 0 for down and up, and buttons is -1 when there was no
// current message.
struct MouseEvent {
    uint32 what;
    BPoint where;
    uint32 transit;
    int32 buttons;
};

// Counts pulses and records mouse hooks, with the "buttons" of the current message.
class ProbeView : public BView {
public:
    ProbeView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
        : BView(frame, name, resizingMode, flags)
    {
    }

    void Pulse() override { pulses++; }
    void MouseDown(BPoint where) override { Record(B_MOUSE_DOWN, where, 0); }
    void MouseUp(BPoint where) override { Record(B_MOUSE_UP, where, 0); }
    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
    {
        Record(B_MOUSE_MOVED, where, transit);
    }
    void MessageReceived(BMessage* message) override
    {
        // Dropped messages are kept apart from the mouse events; everything else goes on to BView.
        if (message->WasDropped())
            dropped.push_back(message->what);
        else
            BView::MessageReceived(message);
    }

    // Hooks such as MouseDown do not pass the buttons, so they are read from the message the
    // window is dispatching. This assumes the view is attached to a window.
    void Record(uint32 what, BPoint where, uint32 transit)
    {
        int32 buttons = -1;
        if (BMessage* current = Window()->CurrentMessage())
            buttons = current->FindInt32("buttons");
        events.push_back({ what, where, transit, buttons });
    }

    int pulses = 0;
    std::vector<MouseEvent> events;
    std::vector<uint32> dropped;
};

// Draws whatever the test asks for, over a white background.
class PaintView : public BView {
public:
    explicit PaintView(BRect frame)
        : BView(frame, "paint", B_FOLLOW_ALL, B_WILL_DRAW)
    {
    }
    void Draw(BRect) override
    {
        // With no paint function the view draws nothing of its own.
        if (paint)
            paint(this);
    }
    std::function<void(BView*)> paint;
};

QImage Pixels(BWindow* window)
{
    return test_support::WindowPixels(window);
}

} // namespace

// Each test creates its own window and quits it before returning; the BApplication is shared by
// all of them.
class WindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fApp = new BApplication("application/x-vnd.kit-window-test"); }
    void cleanupTestCase() { delete fApp; }

    void framesHaveInclusiveEdges()
    {
        // Frame edges are inclusive: 100 to 399 is 300 pixels wide and 100 to 299 is 200 high, so
        // Bounds ends at 299 by 199.
        auto* window = new BWindow(BRect(100, 100, 399, 299), "frames", B_TITLED_WINDOW, 0);
        window->Lock();
        QCOMPARE(window->Bounds(), BRect(0, 0, 299, 199));
        QCOMPARE(test_support::WindowWidget(window)->size(), QSize(300, 200));
        // ResizeTo(49, 19) gives a widget of 50 by 20 pixels.
        window->ResizeTo(49, 19);
        QCOMPARE(window->Bounds(), BRect(0, 0, 49, 19));
        QCOMPARE(test_support::WindowWidget(window)->size(), QSize(50, 20));
        auto* view = new BView(BRect(10, 10, 19, 14), "box", B_FOLLOW_NONE, 0);
        window->AddChild(view);
        QCOMPARE(window->FindView("box"), view);
        // A frame of 10 to 19 by 10 to 14 is 10 by 5 pixels. Its Bounds therefore end at 9 by 4,
        // and its local origin lies at (10, 10) in the parent.
        QCOMPARE(view->Bounds(), BRect(0, 0, 9, 4));
        QCOMPARE(view->ConvertToParent(BPoint(0, 0)), BPoint(10, 10));
        window->Quit();
    }

    void resizingModesFollowTheParent_data()
    {
        QTest::addColumn<uint32>("mode");
        QTest::addColumn<BRect>("expected");
        // The window grows by 20 right and 10 down; the view starts at (10, 10, 29, 19).
        QTest::newRow("left top") << uint32(B_FOLLOW_LEFT | B_FOLLOW_TOP) << BRect(10, 10, 29, 19);
        // Each edge that follows the right or bottom moves by the growth. The right-bottom view
        // moves by (20, 10); the all view grows from 29 to 49 on the right and 19 to 29 at the
        // bottom.
        QTest::newRow("right bottom")
            << uint32(B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM) << BRect(30, 20, 49, 29);
        QTest::newRow("all") << uint32(B_FOLLOW_ALL) << BRect(10, 10, 49, 29);
        QTest::newRow("left right, top")
            << uint32(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP) << BRect(10, 10, 49, 19);
        // Centred views move by half the growth, 10 right and 5 down, keeping their 20 by 10 size.
        QTest::newRow("h centre, v centre")
            << uint32(B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER) << BRect(20, 15, 39, 24);
    }

    void resizingModesFollowTheParent()
    {
        QFETCH(uint32, mode);
        QFETCH(BRect, expected);
        auto* window = new BWindow(BRect(0, 0, 99, 49), "modes", B_TITLED_WINDOW, 0);
        window->Lock();
        auto* view = new BView(BRect(10, 10, 29, 19), "view", mode, 0);
        window->AddChild(view);
        // Resized under the lock, so the view's frame can be checked straight away.
        window->ResizeBy(20, 10);
        QCOMPARE(view->Frame(), expected);
        window->Quit();
    }

    void pulseReachesOnlyViewsThatAskForIt()
    {
        auto* window = new BWindow(BRect(0, 0, 99, 99), "pulse", B_TITLED_WINDOW, 0);
        auto* pulsed = new ProbeView(BRect(0, 0, 9, 9), "pulsed", B_FOLLOW_NONE, B_PULSE_NEEDED);
        auto* quiet = new ProbeView(BRect(10, 0, 19, 9), "quiet", B_FOLLOW_NONE, 0);
        window->AddChild(pulsed);
        // The child of pulsed also asks for pulses, showing they reach nested views.
        pulsed->AddChild(new ProbeView(BRect(0, 0, 3, 3), "child", B_FOLLOW_NONE, B_PULSE_NEEDED));
        window->AddChild(quiet);
        // The rate is in microseconds: 10000 is a pulse every 10 ms.
        window->SetPulseRate(10000);
        window->Show();
        auto* child = static_cast<ProbeView*>(window->FindView("child"));
        // At least two pulses, so the pulse repeats rather than firing once.
        QTRY_VERIFY_WITH_TIMEOUT(pulsed->pulses >= 2 && child->pulses >= 2, kTimeout);
        window->Lock();
        // Checked only after the others have pulsed several times, so a quiet view's count of 0
        // means it was skipped.
        QCOMPARE(quiet->pulses, 0);
        window->Quit();
    }

    void pulseReachesViewsThatAskLater_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("flag set after attaching") << "flags";
        QTest::newRow("view added after Show") << "added";
        // A window that was shown and hidden at once still runs, and pulses.
        QTest::newRow("window hidden after Show") << "hidden";
    }

    void pulseReachesViewsThatAskLater()
    {
        QFETCH(QString, how);
        auto* window = new BWindow(BRect(0, 0, 99, 99), "late pulse", B_TITLED_WINDOW, 0);
        auto* view = new ProbeView(BRect(0, 0, 9, 9), "late", B_FOLLOW_NONE, 0);
        window->SetPulseRate(10000);
        // For "flags" the view is attached before Show without the flag, which is added after
        // Show. For "hidden" it is flagged and attached first and the window is hidden after Show.
        // For "added" it is attached only after Show, already flagged.
        if (how == QLatin1String("flags"))
            window->AddChild(view);
        if (how == QLatin1String("hidden")) {
            view->SetFlags(B_PULSE_NEEDED);
            window->AddChild(view);
        }
        window->Show();
        window->Lock();
        if (how == QLatin1String("hidden"))
            window->Hide();
        if (how == QLatin1String("flags"))
            view->SetFlags(view->Flags() | B_PULSE_NEEDED);
        if (how == QLatin1String("added")) {
            view->SetFlags(B_PULSE_NEEDED);
            window->AddChild(view);
        }
        window->Unlock();
        QTRY_VERIFY_WITH_TIMEOUT(view->pulses >= 2, kTimeout);
        window->Lock();
        window->Quit();
    }

    void resizeFromOutsideKeepsTheLimits_data()
    {
        QTest::addColumn<uint32>("flags");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("kept");
        // Limits 100 to 200 wide and 50 to 150 high, in the kit's widths: 101 to 201 pixels.
        QTest::newRow("past the maximum") << uint32(0) << QSize(400, 300) << QSize(201, 151);
        QTest::newRow("below the minimum") << uint32(0) << QSize(20, 20) << QSize(101, 51);
        QTest::newRow("within") << uint32(0) << QSize(180, 60) << QSize(180, 60);
        // The frame is 150 by 100 pixels.
        QTest::newRow("not resizable")
            << uint32(B_NOT_RESIZABLE) << QSize(180, 120) << QSize(150, 100);
    }

    void resizeFromOutsideKeepsTheLimits()
    {
        QFETCH(uint32, flags);
        QFETCH(QSize, asked);
        QFETCH(QSize, kept);
        auto* window = new BWindow(BRect(50, 50, 199, 149), "limits", B_TITLED_WINDOW, flags);
        window->SetSizeLimits(100, 200, 50, 150);
        auto* view = new BView(window->Bounds(), "all", B_FOLLOW_ALL, 0);
        window->AddChild(view);
        window->Show();
        QWidget* widget = test_support::WindowWidget(window);
        // The resize is sent only once the widget is visible, so it cannot be lost before the
        // window appears.
        QVERIFY(QTest::qWaitFor([widget] { return widget->isVisible(); }, kTimeout));
        // What a desktop that ignores the size hints does with a user's resize.
        widget->windowHandle()->resize(asked);
        QTRY_COMPARE_WITH_TIMEOUT(widget->size(), kept, kTimeout);
        // The views follow once the window has handled the resize, and no other size
        // comes after.
        BRect bounds(0, 0, kept.width() - 1, kept.height() - 1);
        auto viewBounds = [window, view] {
            window->Lock();
            BRect result = view->Bounds();
            window->Unlock();
            return result;
        };
        QTRY_COMPARE_WITH_TIMEOUT(viewBounds(), bounds, kTimeout);
        // Waits briefly and checks the size again, so a late resize back to the asked size would
        // still fail.
        QTest::qWait(50);
        QCOMPARE(widget->size(), kept);
        window->Lock();
        QCOMPARE(window->Bounds(), bounds);
        QCOMPARE(view->Bounds(), bounds);
        window->Quit();
    }

    void floatingFeelsAskTheDesktop_data()
    {
        QTest::addColumn<int>("feel");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("transient");
        // Above the application's (or the subset's) windows only: a transient window, not
        // one on top of every program.
        QTest::newRow("floating over the application")
            << int(B_FLOATING_APP_WINDOW_FEEL) << false << true;
        QTest::newRow("floating over a subset")
            << int(B_FLOATING_SUBSET_WINDOW_FEEL) << false << true;
        QTest::newRow("floating over everything")
            << int(B_FLOATING_ALL_WINDOW_FEEL) << true << false;
        QTest::newRow("normal") << int(B_NORMAL_WINDOW_FEEL) << false << false;
    }

    void floatingFeelsAskTheDesktop()
    {
        QFETCH(int, feel);
        QFETCH(bool, onTop);
        QFETCH(bool, transient);
        auto* window
            = new BWindow(BRect(0, 0, 99, 99), "feel", B_TITLED_WINDOW_LOOK, window_feel(feel), 0);
        window->Lock();
        // Read without Show, so the flags come from the feel given when the window was made.
        Qt::WindowFlags flags = test_support::WindowWidget(window)->windowFlags();
        QCOMPARE(flags.testFlag(Qt::WindowStaysOnTopHint), onTop);
        QCOMPARE(flags.testFlag(Qt::Tool), transient);
        window->Quit();
    }

    // A window that avoids the front or the focus, shown (and hidden again, as a tool tip
    // does before its time), leaves the activation with the window that had it.
    void windowAvoidingTheFocusLeavesTheActivation_data()
    {
        QTest::addColumn<uint32>("flags");
        QTest::addColumn<bool>("hideAgain");
        QTest::newRow("avoid front") << uint32(B_AVOID_FRONT) << false;
        QTest::newRow("avoid front, hidden again") << uint32(B_AVOID_FRONT) << true;
        QTest::newRow("avoid focus") << uint32(B_AVOID_FOCUS) << false;
    }

    void windowAvoidingTheFocusLeavesTheActivation()
    {
        QFETCH(uint32, flags);
        QFETCH(bool, hideAgain);
        auto* window = new BWindow(BRect(100, 100, 299, 199), "active", B_TITLED_WINDOW, 0);
        window->Show();
        window->Activate();
        // The first window must be active before the aside window appears, or there is no
        // activation to keep.
        QTRY_VERIFY_WITH_TIMEOUT(window->IsActive(), 5000);

        // The aside window floats over a subset but is added to none; its flags come from the row.
        auto* aside = new BWindow(BRect(120, 120, 189, 139), "", B_BORDERED_WINDOW_LOOK,
            B_FLOATING_SUBSET_WINDOW_FEEL, flags);
        aside->Show();
        if (hideAgain)
            aside->Hide();
        // After 100 ms the activation is checked again, so a late change of focus is caught.
        QTest::qWait(100);
        QTRY_VERIFY_WITH_TIMEOUT(window->IsActive(), 5000);
        QVERIFY(!aside->IsActive());
        aside->Lock();
        aside->Quit();
        window->Lock();
        window->Quit();
    }

    // A floating window of a subset outlives the window it floats over.
    void subsetWindowOutlivesItsWindow()
    {
        auto* window = new BWindow(BRect(100, 100, 299, 199), "owner", B_TITLED_WINDOW, 0);
        window->Show();
        auto* floating = new BWindow(BRect(120, 120, 189, 139), "", B_BORDERED_WINDOW_LOOK,
            B_FLOATING_SUBSET_WINDOW_FEEL, B_AVOID_FRONT);
        floating->Show();
        floating->Lock();
        QCOMPARE(floating->AddToSubset(window), B_OK);
        floating->Unlock();
        // Kept as a messenger, since the window pointer is not valid once the window has quit.
        const BMessenger owner(window);
        window->Lock();
        window->Quit();
        QTRY_VERIFY_WITH_TIMEOUT(!owner.IsValid(), 5000);

        floating->Lock();
        // Once the owner is gone the subset is empty, and the floating window keeps its frame.
        QVERIFY(test_support::WindowSubset(floating).empty());
        QCOMPARE(floating->Frame(), BRect(120, 120, 189, 139));
        floating->Hide();
        floating->Quit();
    }

    void mouseEventsReachTheViewWithButtonsAndTransits()
    {
        auto* window = new BWindow(BRect(0, 0, 99, 99), "mouse", B_TITLED_WINDOW, 0);
        auto* view = new ProbeView(BRect(20, 20, 59, 59), "probe", B_FOLLOW_NONE, 0);
        window->AddChild(view);
        window->Show();
        QWidget* widget = test_support::WindowWidget(window);
        // The view spans 20 to 59, so (5, 5) produces no event. The moves at (30, 30) and (31, 32)
        // enter the view and stay inside it, at local (10, 10) and (11, 12); the press and release
        // follow there, and (80, 80) exits. That makes five events.
        QTest::mouseMove(widget, QPoint(5, 5));
        QTest::mouseMove(widget, QPoint(30, 30));
        QTest::mouseMove(widget, QPoint(31, 32));
        QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, QPoint(31, 32));
        QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, QPoint(31, 32));
        QTest::mouseMove(widget, QPoint(80, 80));
        QTRY_COMPARE_WITH_TIMEOUT(view->events.size(), size_t(5), kTimeout);
        window->Lock();
        const auto& events = view->events;
        QCOMPARE(events[0].what, uint32(B_MOUSE_MOVED));
        QCOMPARE(events[0].transit, uint32(B_ENTERED_VIEW));
        QCOMPARE(events[0].where, BPoint(10, 10));
        QCOMPARE(events[1].transit, uint32(B_INSIDE_VIEW));
        QCOMPARE(events[2].what, uint32(B_MOUSE_DOWN));
        QCOMPARE(events[2].where, BPoint(11, 12));
        // The right button is reported as B_SECONDARY_MOUSE_BUTTON in the "buttons" field of the
        // message being handled.
        QCOMPARE(events[2].buttons, int32(B_SECONDARY_MOUSE_BUTTON));
        QCOMPARE(events[3].what, uint32(B_MOUSE_UP));
        QCOMPARE(events[4].transit, uint32(B_EXITED_VIEW));
        window->Quit();
    }

    void pointerTrackingKeepsEventsUntilRelease()
    {
        auto* window = new BWindow(BRect(0, 0, 99, 99), "tracking", B_TITLED_WINDOW, 0);
        auto* view = new ProbeView(BRect(0, 0, 19, 19), "probe", B_FOLLOW_NONE, 0);
        window->AddChild(view);
        window->Show();
        QWidget* widget = test_support::WindowWidget(window);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_COMPARE_WITH_TIMEOUT(view->events.size(), size_t(1), kTimeout);
        window->Lock();
        // With the pointer-event mask set during the press, the view keeps getting events until
        // the release. The release at (70, 70) falls outside its 0 to 19 frame but still arrives,
        // in the view's coordinates, which equal the window's here.
        view->SetMouseEventMask(B_POINTER_EVENTS);
        window->Unlock();
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(70, 70));
        QTRY_COMPARE_WITH_TIMEOUT(view->events.size(), size_t(2), kTimeout);
        window->Lock();
        QCOMPARE(view->events[1].what, uint32(B_MOUSE_UP));
        QCOMPARE(view->events[1].where, BPoint(70, 70));
        window->Quit();
    }

    void dragMessageIsDroppedOnTheViewUnderThePointer()
    {
        auto* window = new BWindow(BRect(0, 0, 99, 99), "drag", B_TITLED_WINDOW, 0);
        auto* source = new ProbeView(BRect(0, 0, 19, 19), "source", B_FOLLOW_NONE, 0);
        auto* target = new ProbeView(BRect(50, 50, 69, 69), "target", B_FOLLOW_NONE, 0);
        window->AddChild(source);
        window->AddChild(target);
        window->Show();
        QWidget* widget = test_support::WindowWidget(window);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_COMPARE_WITH_TIMEOUT(source->events.size(), size_t(1), kTimeout);
        window->Lock();
        BMessage drag('DATA');
        // The drag starts while the button is held, and the release at (55, 55) falls inside the
        // target's 50 to 69 frame.
        source->DragMessage(&drag, BRect(0, 0, 9, 9));
        window->Unlock();
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(55, 55));
        QTRY_COMPARE_WITH_TIMEOUT(target->dropped.size(), size_t(1), kTimeout);
        window->Lock();
        QCOMPARE(target->dropped[0], uint32('DATA'));
        window->Quit();
    }

    void drawingModesCombinePixels_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<QRgb>("expected");
        // Red at the given alpha over white.
        QTest::newRow("copy ignores alpha") << int(B_OP_COPY) << 128 << qRgb(255, 0, 0);
        QTest::newRow("over ignores alpha") << int(B_OP_OVER) << 128 << qRgb(255, 0, 0);
        // Alpha 128 over white leaves the green and blue channels at 255 * 127 / 255 = 127, while
        // red stays 255.
        QTest::newRow("alpha blends") << int(B_OP_ALPHA) << 128 << qRgb(255, 127, 127);
        // Blend averages red with white channel by channel: (0 + 255) / 2 = 127 for green and
        // blue.
        QTest::newRow("blend averages") << int(B_OP_BLEND) << 255 << qRgb(255, 127, 127);
        // Min takes the lower value of each channel, which is red's 0 for green and blue.
        QTest::newRow("min keeps the darker") << int(B_OP_MIN) << 255 << qRgb(255, 0, 0);
    }

    void drawingModesCombinePixels()
    {
        QFETCH(int, mode);
        QFETCH(int, alpha);
        QFETCH(QRgb, expected);
        auto* window = new BWindow(BRect(0, 0, 39, 39), "draw", B_TITLED_WINDOW, 0);
        auto* view = new PaintView(window->Bounds());
        view->paint = [mode, alpha](BView* target) {
            target->SetDrawingMode(static_cast<drawing_mode>(mode));
            // The constant alpha setting only affects the B_OP_ALPHA row.
            target->SetBlendingMode(B_CONSTANT_ALPHA, B_ALPHA_OVERLAY);
            target->SetHighColor(255, 0, 0, static_cast<uchar>(alpha));
            // Edges are inclusive, so (10, 10) and (19, 14) are painted, while (20, 14) and (19,
            // 15) stay white.
            target->FillRect(BRect(10, 10, 19, 14));
        };
        window->AddChild(view);
        window->Show();
        QImage pixels = Pixels(window);
        QCOMPARE(pixels.pixel(10, 10), expected);
        QCOMPARE(pixels.pixel(19, 14), expected);
        QCOMPARE(pixels.pixel(20, 14), qRgb(255, 255, 255));
        QCOMPARE(pixels.pixel(19, 15), qRgb(255, 255, 255));
        window->Lock();
        window->Quit();
    }

    void bitmapTransparencyAndPictures()
    {
        // A 2x1 RGB32 bitmap: one red pixel, one transparent one.
        BBitmap bitmap(BRect(0, 0, 1, 0), B_RGB32);
        auto* bits = static_cast<uint8*>(bitmap.Bits());
        // Bytes are in blue, green, red, alpha order, the same for the red pixel and for
        // B_TRANSPARENT_32_BIT.
        const uint8 red[4] = { 0, 0, 255, 255 };
        const uint8 clear[4] = { B_TRANSPARENT_32_BIT.blue, B_TRANSPARENT_32_BIT.green,
            B_TRANSPARENT_32_BIT.red, B_TRANSPARENT_32_BIT.alpha };
        memcpy(bits, red, 4);
        memcpy(bits + 4, clear, 4);

        BPicture picture;
        auto* window = new BWindow(BRect(0, 0, 39, 39), "bitmap", B_TITLED_WINDOW, 0);
        auto* view = new PaintView(window->Bounds());
        window->AddChild(view);
        // The picture is recorded under the lock, with the view attached.
        window->Lock();
        // Recorded once, replayed at an offset; the bitmap may go after recording.
        view->BeginPicture(&picture);
        // In B_OP_OVER the transparent pixel is skipped when drawn, so the second pixel leaves the
        // background white.
        view->SetDrawingMode(B_OP_OVER);
        view->DrawBitmap(&bitmap, BPoint(0, 0));
        view->EndPicture();
        window->Unlock();
        // The replay at (5, 5) puts the red pixel at (5, 5) and leaves (6, 5) white. The lambda
        // captures picture by reference, and picture lives until the test ends.
        view->paint = [&picture](BView* target) { target->DrawPicture(&picture, BPoint(5, 5)); };
        window->Show();
        QImage pixels = Pixels(window);
        QCOMPARE(pixels.pixel(5, 5), qRgb(255, 0, 0));
        QCOMPARE(pixels.pixel(6, 5), qRgb(255, 255, 255));
        window->Lock();
        window->Quit();
    }

    void nativeWidgetsShowWithTheirWindow()
    {
        // Views attached while the window is hidden: their native widgets come up with the
        // window, except one whose view is hidden itself.
        auto* window = new BWindow(BRect(0, 0, 99, 99), "native", B_TITLED_WINDOW, 0);
        auto* shown = new BView(BRect(10, 10, 29, 29), "shown", B_FOLLOW_NONE, 0);
        auto* hidden = new BView(BRect(40, 10, 59, 29), "hidden", B_FOLLOW_NONE, 0);
        window->Lock();
        window->AddChild(shown);
        window->AddChild(hidden);
        // Hidden before its native widget is set, so the widget must stay hidden when the window
        // shows.
        hidden->Hide();
        shown->Private()->SetNativeWidget(new QWidget);
        hidden->Private()->SetNativeWidget(new QWidget);
        // A widget set while the window is hidden is not visible yet.
        QVERIFY(!shown->Private()->native->isVisible());
        window->Show();
        QTRY_VERIFY_WITH_TIMEOUT(test_support::WindowShown(window), kTimeout);
        QVERIFY(shown->Private()->native->isVisible());
        QVERIFY(!hidden->Private()->native->isVisible());
        hidden->Show();
        // Showing the view afterwards shows its widget at once, with no wait.
        QVERIFY(hidden->Private()->native->isVisible());
        window->Quit();
    }

    void nativeWidgetsOfDescendantsFollowTheirAncestors_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<uint32>("middleMode");
        QTest::addColumn<QPoint>("expected");
        // The innermost view starts at (25, 25) in the window.
        QTest::newRow("outer view moves") << 0 << uint32(B_FOLLOW_NONE) << QPoint(35, 30);
        QTest::newRow("outer view grows, middle follows right")
            << 1 << uint32(B_FOLLOW_RIGHT | B_FOLLOW_TOP) << QPoint(45, 25);
        QTest::newRow("outer view grows, middle stays")
            << 1 << uint32(B_FOLLOW_NONE) << QPoint(25, 25);
        QTest::newRow("outer view scrolls") << 2 << uint32(B_FOLLOW_NONE) << QPoint(25, 21);
    }

    void nativeWidgetsOfDescendantsFollowTheirAncestors()
    {
        QFETCH(int, change);
        QFETCH(uint32, middleMode);
        QFETCH(QPoint, expected);
        auto* window = new BWindow(BRect(0, 0, 199, 199), "nested", B_TITLED_WINDOW, 0);
        auto* outer = new BView(BRect(10, 10, 109, 109), "outer", B_FOLLOW_NONE, 0);
        auto* middle = new BView(BRect(10, 10, 59, 59), "middle", middleMode, 0);
        auto* inner = new BView(BRect(5, 5, 24, 14), "inner", B_FOLLOW_NONE, 0);
        middle->AddChild(inner);
        outer->AddChild(middle);
        window->Lock();
        window->AddChild(outer);
        inner->Private()->SetNativeWidget(new QWidget);
        // An inner frame of 5 to 24 by 5 to 14 is 20 by 10 pixels at (25, 25).
        QCOMPARE(inner->Private()->native->geometry(), QRect(25, 25, 20, 10));
        switch (change) {
        case 0:
            outer->MoveBy(10, 5);
            break;
        case 1:
            outer->ResizeBy(20, 0);
            break;
        default:
            outer->ScrollBy(0, 4);
            break;
        }
        // Compared straight after the change, with no wait, so the widget must follow at once.
        QCOMPARE(inner->Private()->native->geometry(), QRect(expected, QSize(20, 10)));
        window->Quit();
    }

private:
    BApplication* fApp = nullptr;
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
