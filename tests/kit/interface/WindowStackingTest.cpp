// Floating windows over the windows they float above, on a real X display without a window
// manager: the kit restacks them itself, since nothing else does. What lies on top is read
// from the screen's pixels where the windows overlap.

#include <Application.h>
#include <View.h>
#include <Window.h>

#include <WindowProbe.h>

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {

constexpr int kTimeout = 5000;

// A window filled with one colour.
BWindow* ColouredWindow(BRect frame, const char* title, window_look look, window_feel feel,
    uint32 flags, rgb_color colour)
{
    auto* window = new BWindow(frame, title, look, feel, flags);
    auto* view = new BView(window->Bounds(), "fill", B_FOLLOW_ALL, B_WILL_DRAW);
    view->SetViewColor(colour);
    window->AddChild(view);
    return window;
}

QColor ScreenPixel(int x, int y)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, x, y, 1, 1).toImage().pixelColor(0, 0);
}

bool Shown(BWindow* window)
{
    return test_support::WaitUntilShown(window, kTimeout);
}

} // namespace

class WindowStackingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        fApp = new BApplication("application/x-vnd.kit-window-stacking-test");
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display");
    }
    void cleanupTestCase() { delete fApp; }

    void floatingWindowStaysAboveTheWindowBrought_data()
    {
        QTest::addColumn<int>("feel");
        QTest::addColumn<bool>("floats");
        QTest::newRow("floating over the application") << int(B_FLOATING_APP_WINDOW_FEEL) << true;
        QTest::newRow("floating over its subset") << int(B_FLOATING_SUBSET_WINDOW_FEEL) << true;
        QTest::newRow("normal") << int(B_NORMAL_WINDOW_FEEL) << false;
    }

    void floatingWindowStaysAboveTheWindowBrought()
    {
        QFETCH(int, feel);
        QFETCH(bool, floats);
        BWindow* main = ColouredWindow(BRect(100, 100, 299, 299), "main", B_TITLED_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0, { 255, 0, 0, 255 });
        BWindow* floating = ColouredWindow(BRect(200, 200, 349, 349), "floating",
            B_FLOATING_WINDOW_LOOK, window_feel(feel), 0, { 0, 0, 255, 255 });
        main->Show();
        QVERIFY(Shown(main));
        floating->Show();
        QVERIFY(Shown(floating));
        if (feel == B_FLOATING_SUBSET_WINDOW_FEEL) {
            floating->Lock();
            QCOMPARE(floating->AddToSubset(main), B_OK);
            floating->Unlock();
        }
        // Where the two overlap, the one shown last is on top.
        QTRY_COMPARE_WITH_TIMEOUT(ScreenPixel(250, 250), QColor(0, 0, 255), kTimeout);

        // The user brings the main window to the front.
        main->Lock();
        main->Activate();
        main->Unlock();
        QColor expected = floats ? QColor(0, 0, 255) : QColor(255, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ScreenPixel(250, 250), expected, kTimeout);
        QTest::qWait(100);
        QCOMPARE(ScreenPixel(250, 250), expected);

        floating->Lock();
        floating->Quit();
        main->Lock();
        main->Quit();
    }

private:
    BApplication* fApp = nullptr;
};

QTEST_APPLESS_MAIN(WindowStackingTest)

#include "WindowStackingTest.moc"
