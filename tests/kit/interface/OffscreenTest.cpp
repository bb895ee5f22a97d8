// Drawing off-screen: views added to a bitmap draw into its pixels exactly as they draw on
// screen, and pictures recorded off-screen replay on screen exactly as recorded.

#include <Application.h>
#include <Bitmap.h>
#include <Picture.h>
#include <StringView.h>
#include <SystemPalette.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Milliseconds that each QTRY_VERIFY_WITH_TIMEOUT below keeps polling before the test fails,
// giving the window time to show and draw.
constexpr int kTimeout = 5000;

// A plain view that records whether it was given a window when attached, so a test can check that
// adding it to a bitmap attaches it through the bitmap's window.
class HookView : public BView {
public:
    explicit HookView(BRect frame)
        : BView(frame, "offview", B_FOLLOW_NONE, B_WILL_DRAW)
    {
    }
    // Window() is read at attach time; attached stays false if the view never gets a window.
    void AttachedToWindow() override { attached = Window() != nullptr; }
    bool attached = false;
};

// Draws whatever the test asks for when the window redraws.
class PaintView : public BView {
public:
    explicit PaintView(BRect frame)
        : BView(frame, "paint", B_FOLLOW_NONE, B_WILL_DRAW)
    {
    }
    // Runs the test's drawing callback, if any, and then marks the view as drawn; tests poll drawn
    // to know a real update has happened before they read the screen.
    void Draw(BRect) override
    {
        if (paint)
            paint(this);
        drawn = true;
    }
    std::function<void(BView*)> paint;
    bool drawn = false;
};

// A 16 by 16 picture: a red square with a half transparent blue one in it, on transparent.
BBitmap* SourcePicture()
{
    // B_RGBA32 stores each pixel as four bytes in blue, green, red, alpha order, which is why the
    // colour tables below are named bgra.
    auto* bitmap = new BBitmap(BRect(0, 0, 15, 15), B_RGBA32);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            // Rows are addressed through BytesPerRow rather than 16 * 4, so any row padding is
            // skipped rather than assumed away.
            uint8* pixel = bits + y * bitmap->BytesPerRow() + x * 4;
            static constexpr uint8 kClear[4] = { 0, 0, 0, 0 };
            static constexpr uint8 kRed[4] = { 0, 0, 220, 255 };
            static constexpr uint8 kHalfBlue[4] = { 255, 0, 0, 128 };
            const uint8* bgra = kClear;
            // The red square covers pixels 2 to 13; the blue square inside it (6 to 9) is tested
            // second, so it overwrites red there, and the two-pixel border stays clear.
            if (x >= 2 && x <= 13 && y >= 2 && y <= 13)
                bgra = kRed;
            if (x >= 6 && x <= 9 && y >= 6 && y <= 9)
                bgra = kHalfBlue;
            std::memcpy(pixel, bgra, 4);
        }
    }
    return bitmap;
}

// Every kind of drawing call the kit's views make, with the state that changes it.
void DrawScene(BView* view, const BBitmap* picture)
{
    // The order matters: each call uses the colour, pen size, drawing mode and line mode left by
    // the calls before it, so the off-screen and on-screen runs must make the same calls in the
    // same sequence.
    view->SetHighColor(40, 120, 200);
    view->FillRect(BRect(1, 1, 10, 6));
    view->SetHighColor(200, 30, 30);
    view->StrokeRect(BRect(0, 0, 38, 38));
    view->StrokeLine(BPoint(2, 30), BPoint(30, 8));
    // Pen size 3 applies only to the next line; it is set back to 1 so the ellipses, arcs and
    // shapes after it are thin.
    view->SetPenSize(3);
    view->StrokeLine(BPoint(4, 34), BPoint(20, 34));
    view->SetPenSize(1);
    view->FillEllipse(BRect(12, 2, 22, 10));
    view->StrokeEllipse(BRect(24, 2, 36, 12));
    view->FillArc(BRect(2, 12, 14, 24), 0, 120);
    view->StrokeArc(BRect(2, 12, 14, 24), 180, 90);
    view->FillRoundRect(BRect(16, 12, 30, 20), 3, 3);
    view->StrokeRoundRect(BRect(16, 22, 30, 30), 3, 3);
    view->FillTriangle(BPoint(32, 14), BPoint(37, 24), BPoint(32, 24));
    BPoint points[] = { BPoint(3, 26), BPoint(9, 27), BPoint(6, 31) };
    view->StrokePolygon(points, 3);
    // The two lines of the array carry their own colours and ignore the high colour set above.
    view->BeginLineArray(2);
    view->AddLine(BPoint(1, 36), BPoint(37, 36), rgb_color { 0, 160, 0, 255 });
    view->AddLine(BPoint(37, 1), BPoint(37, 36), rgb_color { 160, 0, 160, 255 });
    view->EndLineArray();
    view->SetHighColor(0, 0, 0);
    view->DrawString("Qm", BPoint(20, 37));
    // The source picture is drawn twice: once with per-pixel alpha in B_OP_ALPHA, once in
    // B_OP_BLEND, so both compositing paths are compared.
    view->SetDrawingMode(B_OP_ALPHA);
    view->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
    view->DrawBitmap(picture, BPoint(3, 3));
    view->SetDrawingMode(B_OP_BLEND);
    view->DrawBitmap(picture, BPoint(20, 20));
    // B_OP_MIN keeps the darker of grey 90 and whatever is under the rectangle, so its result
    // depends on everything drawn before it.
    view->SetDrawingMode(B_OP_MIN);
    view->SetHighColor(90, 90, 90);
    view->FillRect(BRect(8, 8, 30, 12));
    view->SetDrawingMode(B_OP_INVERT);
    view->FillRect(BRect(30, 28, 36, 34));
    view->SetDrawingMode(B_OP_COPY);
    // B_MIXED_COLORS mixes the high colour left by B_OP_MIN (grey 90) with this low colour, so the
    // low colour must be set first.
    view->SetLowColor(250, 250, 120);
    view->FillRect(BRect(24, 14, 36, 18), B_MIXED_COLORS);
    view->SetDrawingMode(B_OP_OVER);
    view->StrokeLine(BPoint(2, 38), BPoint(36, 38),
        pattern { { 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0 } });
    view->SetDrawingMode(B_OP_COPY);
    // Round caps and joins apply to the 4-wide line and to the open polygon; the false argument
    // leaves the polygon unclosed, so only the corner at (26, 30) is joined.
    view->SetLineMode(B_ROUND_CAP, B_ROUND_JOIN);
    view->SetPenSize(4);
    view->StrokeLine(BPoint(8, 18), BPoint(14, 18));
    BPoint corner[] = { BPoint(20, 24), BPoint(26, 30), BPoint(32, 24) };
    view->StrokePolygon(corner, 3, false);
    // Pen size and line mode end at 1 and butt/miter, so whatever draws after the scene is not
    // thickened or capped by it.
    view->SetPenSize(1);
    view->SetLineMode(B_BUTT_CAP, B_MITER_JOIN);
}

// The bitmap's pixels as an opaque image.
QImage BitmapPixels(const BBitmap* bitmap)
{
    // Converting to RGB32 drops alpha, so a bitmap can be compared pixel for pixel with the
    // screen's opaque backing image.
    return kit_bitmap_to_image(bitmap).convertToFormat(QImage::Format_RGB32);
}

// Shows a window with one view that paints as asked; the view is returned.
PaintView* ShowPainting(BRect viewFrame, std::function<void(BView*)> paint)
{
    // The window is never deleted here; each caller must lock it and call Quit when done.
    auto* window = new BWindow(BRect(100, 100, 199, 199), "screen", B_TITLED_WINDOW, 0);
    auto* view = new PaintView(viewFrame);
    // A white view colour gives every test the same known background wherever the painting leaves
    // pixels alone.
    view->SetViewColor(255, 255, 255);
    view->paint = std::move(paint);
    window->AddChild(view);
    window->Show();
    return view;
}

// What the window shows inside rect (window coordinates).
QImage ScreenPixels(BWindow* window, QRect rect)
{
    // UpdateIfNeeded runs any pending Draw first, and the lock keeps the window from redrawing
    // while its backing image is copied.
    window->Lock();
    window->UpdateIfNeeded();
    // rect is x, y, width and height, so QRect(10, 10, 40, 40) reads the 40 by 40 pixels of a view
    // whose frame starts at (10, 10).
    QImage image = window->Private()->backing.copy(rect).convertToFormat(QImage::Format_RGB32);
    window->Unlock();
    return image;
}

// Whether two ARGB values agree within one step per channel (blending rounds).
bool Near(QRgb a, QRgb b)
{
    // Each channel may differ by at most one, so 0x7f against 0x80 passes while 0x7e against 0x80
    // fails.
    return std::abs(qAlpha(a) - qAlpha(b)) <= 1 && std::abs(qRed(a) - qRed(b)) <= 1
        && std::abs(qGreen(a) - qGreen(b)) <= 1 && std::abs(qBlue(a) - qBlue(b)) <= 1;
}

// Fills a 32-bit bitmap with alpha with one ARGB value.
void FillRGBA32(BBitmap* bitmap, QRgb color)
{
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    // The offset + 3 test stops before a partial pixel at the end; the whole buffer, row padding
    // included, gets the colour.
    for (int32 offset = 0; offset + 3 < bitmap->BitsLength(); offset += 4) {
        // Bytes go in blue, green, red, alpha order, the same layout SourcePicture writes.
        bits[offset] = static_cast<uint8>(qBlue(color));
        bits[offset + 1] = static_cast<uint8>(qGreen(color));
        bits[offset + 2] = static_cast<uint8>(qRed(color));
        bits[offset + 3] = static_cast<uint8>(qAlpha(color));
    }
}

// One row of the alpha test: the pixel value the bitmap starts with, the mode and colour the
// rectangle is filled with, and the ARGB value expected inside it.
struct AlphaCase {
    const char* name;
    color_space space;
    QRgb before;
    drawing_mode mode;
    rgb_color color;
    QRgb expected;
};

// In "alpha onto opaque", blue at alpha 128 over opaque red gives red 255 * 127 / 255 = 127 (0x7f)
// and blue 128 (0x80); in "alpha onto half clear", alpha becomes 128 + 128 * 127 / 255 ≈ 192
// (0xc0) and the colour is divided by it, giving red ≈ 85 (0x55) and blue ≈ 170 (0xaa). In the
// last row, alpha 100 becomes 0 while the blue is kept.
constexpr AlphaCase kAlphaCases[] = {
    // Modes that copy carry the colour's alpha, also to clear a pixel.
    { "copy, opaque", B_RGBA32, 0x00000000, B_OP_COPY, { 255, 0, 0, 255 }, 0xffff0000 },
    { "copy, translucent", B_RGBA32, 0x00000000, B_OP_COPY, { 0, 0, 255, 100 }, 0x640000ff },
    { "copy, transparent clears", B_RGBA32, 0xffffffff, B_OP_COPY, { 119, 116, 119, 0 },
        0x00777477 },
    { "over", B_RGBA32, 0x00000000, B_OP_OVER, { 0, 255, 0, 255 }, 0xff00ff00 },
    // B_OP_ALPHA lays the colour over what is there, alpha included.
    { "alpha onto clear", B_RGBA32, 0x00000000, B_OP_ALPHA, { 0, 0, 255, 128 }, 0x800000ff },
    { "alpha onto opaque", B_RGBA32, 0xffff0000, B_OP_ALPHA, { 0, 0, 255, 128 }, 0xff7f0080 },
    { "alpha onto half clear", B_RGBA32, 0x80ff0000, B_OP_ALPHA, { 0, 0, 255, 128 }, 0xc05500aa },
    // Arithmetic modes change the colour only.
    { "min keeps alpha", B_RGBA32, 0x80ffffff, B_OP_MIN, { 0, 0, 0, 255 }, 0x80000000 },
    // 15-bit pixels keep one bit of alpha.
    { "15-bit, opaque", B_RGBA15, 0x00000000, B_OP_COPY, { 255, 0, 0, 255 }, 0xffff0000 },
    { "15-bit, mostly clear", B_RGBA15, 0x00000000, B_OP_COPY, { 0, 0, 255, 100 }, 0x000000ff },
};

// Returns an empty string when both images have the same size and exactly equal pixels; otherwise
// it describes the first mismatch in row-major order, so a failure points at one pixel instead of
// just saying the images differ.
QString FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); y++) {
        for (int x = 0; x < a.width(); x++) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixelColor(x, y).name(), b.pixelColor(x, y).name());
        }
    }
    // The empty string is what the callers check with isEmpty.
    return QString();
}

} // namespace

// Every test draws through the kit's views; the BApplication made once in initTestCase is shared
// by all of them.
class OffscreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The application object must exist before any window or bitmap with views is made; it is
    // deleted only after the last test.
    void initTestCase() { fApp = new BApplication("application/x-vnd.kit-offscreen-test"); }
    void cleanupTestCase() { delete fApp; }

    // Each row gives a colour space as an int; it is cast back to color_space in the test.
    void viewsDrawIntoTheBitmapsPixels_data()
    {
        QTest::addColumn<int>("space");
        QTest::newRow("32-bit") << int(B_RGB32);
        QTest::newRow("32-bit with alpha") << int(B_RGBA32);
        QTest::newRow("8-bit palette") << int(B_CMAP8);
    }

    void viewsDrawIntoTheBitmapsPixels()
    {
        QFETCH(int, space);
        // The third argument lets the bitmap accept child views, which every AddChild below relies
        // on.
        BBitmap bitmap(BRect(0, 0, 15, 15), color_space(space), true);
        // A pixel the drawing leaves alone keeps its exact value, here the transparent one.
        if (space == B_CMAP8)
            std::memset(bitmap.Bits(), B_TRANSPARENT_MAGIC_CMAP8, size_t(bitmap.BitsLength()));
        // A copy of the first row before any drawing; nothing drawn touches row 0, so it must
        // still match byte for byte afterwards.
        std::vector<uint8> untouched(static_cast<uint8*>(bitmap.Bits()),
            static_cast<uint8*>(bitmap.Bits()) + bitmap.BytesPerRow());

        // The view is 23 by 23, larger than the 16 by 16 bitmap, so drawing past the bitmap tests
        // that it is clipped to the bitmap's edge.
        auto* view = new HookView(BRect(0, 0, 22, 22));
        // The bitmap takes ownership of the view; it is never deleted separately.
        bitmap.AddChild(view);
        QCOMPARE(bitmap.CountChildren(), 1);
        QCOMPARE(bitmap.FindView("offview"), static_cast<BView*>(view));
        QVERIFY(view->attached);
        // Drawing is done with the bitmap locked, and Sync waits for it to finish before the
        // pixels are read.
        QVERIFY(bitmap.Lock());
        view->SetHighColor(255, 0, 0);
        view->FillRect(BRect(2, 2, 5, 5));
        view->SetHighColor(0, 0, 255);
        // The line runs to x = 30 but the bitmap ends at 15, so (15, 10) is the last pixel that
        // can show blue.
        view->StrokeLine(BPoint(0, 10), BPoint(30, 10));
        view->Sync();
        bitmap.Unlock();

        QImage pixels = kit_bitmap_to_image(&bitmap);
        QCOMPARE(pixels.pixelColor(3, 3), QColor(255, 0, 0));
        QCOMPARE(pixels.pixelColor(15, 10), QColor(0, 0, 255));
        // The line stops at the bitmap's edge; the first row was not drawn on.
        QVERIFY(std::memcmp(bitmap.Bits(), untouched.data(), untouched.size()) == 0);
        // Nothing of the bitmap's window shows among the application's windows.
        QCOMPARE(fApp->CountWindows(), 0);
    }

    void drawingOffScreenMatchesTheScreen()
    {
        // The source picture is heap-made and deleted at the end; the lambda below captures only
        // the pointer, so the picture must outlive the window's drawing.
        BBitmap* picture = SourcePicture();
        // The 40 by 40 bitmap matches the 40 by 40 view frame (10, 10, 49, 49) shown on screen, so
        // both images have the same size.
        BBitmap bitmap(BRect(0, 0, 39, 39), B_RGB32, true);
        auto* offscreen = new BView(bitmap.Bounds(), "offview", B_FOLLOW_NONE, B_WILL_DRAW);
        bitmap.AddChild(offscreen);
        bitmap.Lock();
        DrawScene(offscreen, picture);
        offscreen->Sync();
        bitmap.Unlock();

        PaintView* view = ShowPainting(
            BRect(10, 10, 49, 49), [picture](BView* target) { DrawScene(target, picture); });
        // The screen is read only after Draw has run at least once.
        QTRY_VERIFY_WITH_TIMEOUT(view->drawn, kTimeout);
        QImage screen = ScreenPixels(view->Window(), QRect(10, 10, 40, 40));
        QString difference = FirstDifference(BitmapPixels(&bitmap), screen);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Quit needs the window locked and is not followed by an unlock.
        view->Window()->Lock();
        view->Window()->Quit();
        delete picture;
    }

    void pictureRecordedOffScreenDrawsAsRecorded()
    {
        // As a toolbar button makes its looks: an off-screen view larger than its bitmap
        // records, the bitmap goes, and the picture is drawn one pixel in.
        BBitmap* source = SourcePicture();
        // The picture is made outside the block so it survives the bitmap and view that recorded
        // it.
        auto* picture = new BPicture;
        {
            BBitmap bitmap(BRect(0, 0, 15, 15), B_RGB32, true);
            // The view is 40 by 40 while the bitmap is 16 by 16, and it has no B_WILL_DRAW;
            // recording must still keep the parts of the scene outside the bitmap.
            auto* offscreen = new BView(BRect(0, 0, 39, 39), "offview", B_FOLLOW_NONE, 0);
            bitmap.AddChild(offscreen);
            bitmap.Lock();
            offscreen->BeginPicture(picture);
            DrawScene(offscreen, source);
            // EndPicture hands back the same picture object that BeginPicture was given.
            QCOMPARE(offscreen->EndPicture(), picture);
            bitmap.Unlock();
            // Recording drew nothing into the bitmap.
            QImage pixels = BitmapPixels(&bitmap);
            // (3, 3) lies in the blue rectangle the scene fills first, so a white pixel there
            // shows that recording did not paint the bitmap.
            QCOMPARE(pixels.pixelColor(3, 3), QColor(255, 255, 255));
        }

        // Both views are 41 by 41, one larger than the scene, so the one-pixel shift of the
        // picture, and of the origin below, still fits inside.
        PaintView* replayed = ShowPainting(BRect(10, 10, 50, 50),
            [picture](BView* target) { target->DrawPicture(picture, BPoint(1, 1)); });
        PaintView* direct = ShowPainting(BRect(10, 10, 50, 50), [source](BView* target) {
            // Moving the origin by (1, 1) matches drawing the picture at (1, 1), so the two
            // windows should show identical pixels.
            target->SetOrigin(1, 1);
            DrawScene(target, source);
        });
        QTRY_VERIFY_WITH_TIMEOUT(replayed->drawn && direct->drawn, kTimeout);
        QImage fromPicture = ScreenPixels(replayed->Window(), QRect(10, 10, 41, 41));
        QImage fromCalls = ScreenPixels(direct->Window(), QRect(10, 10, 41, 41));
        QString difference = FirstDifference(fromPicture, fromCalls);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The drawing state after the picture is the view's own again.
        replayed->Window()->Lock();
        // The scene ends in B_OP_COPY either way, but it leaves high colour (90, 90, 90); reading
        // black shows the view's own state was restored after the picture.
        QCOMPARE(replayed->DrawingMode(), B_OP_COPY);
        QCOMPARE(replayed->HighColor(), (rgb_color { 0, 0, 0, 255 }));
        replayed->Window()->Quit();
        direct->Window()->Lock();
        direct->Window()->Quit();
        delete picture;
        delete source;
    }

    void patternsPickHighOrLowPixels_data()
    {
        // The eight bytes are copied as they are into the pattern, so their order is the pattern's
        // row order.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        // A set bit is the high colour (H), a clear one the low colour (L) or, in modes that
        // draw only the high colour, the white that was there (W). The first two rows of
        // the first four pixels.
        QTest::newRow("mixed colours, copy")
            << QByteArray("\xaa\x55\xaa\x55\xaa\x55\xaa\x55", 8) << int(B_OP_COPY) << "HLHL LHLH";
        // Same bits as the first row, but in B_OP_OVER the clear bits leave the white that was
        // there.
        QTest::newRow("mixed colours, over")
            << QByteArray("\xaa\x55\xaa\x55\xaa\x55\xaa\x55", 8) << int(B_OP_OVER) << "HWHW WHWH";
        QTest::newRow("solid low, copy") << QByteArray(8, '\0') << int(B_OP_COPY) << "LLLL LLLL";
        QTest::newRow("solid low, over") << QByteArray(8, '\0') << int(B_OP_OVER) << "WWWW WWWW";
        QTest::newRow("stripes, copy")
            << QByteArray("\xff\x00\xff\x00\xff\x00\xff\x00", 8) << int(B_OP_COPY) << "HHHH LLLL";
    }

    void patternsPickHighOrLowPixels()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        // The whole bitmap is filled, so every pixel takes the pattern; only the first four pixels
        // of the first two rows are checked.
        pattern fill;
        std::memcpy(fill.data, rows.constData(), 8);
        BBitmap bitmap(BRect(0, 0, 7, 7), B_RGB32, true);
        auto* view = new BView(bitmap.Bounds(), "offview", B_FOLLOW_NONE, 0);
        bitmap.AddChild(view);
        bitmap.Lock();
        view->SetHighColor(255, 0, 0);
        view->SetLowColor(0, 255, 0);
        view->SetDrawingMode(drawing_mode(mode));
        view->FillRect(bitmap.Bounds(), fill);
        bitmap.Unlock();

        QImage pixels = BitmapPixels(&bitmap);
        QString shown;
        // Builds a string like "HLHL LHLH": one letter per pixel, a space between the two rows,
        // and '?' for any colour that is none of the three.
        for (int y = 0; y < 2; y++) {
            if (y > 0)
                shown += QLatin1Char(' ');
            for (int x = 0; x < 4; x++) {
                QColor pixel = pixels.pixelColor(x, y);
                shown += pixel == QColor(255, 0, 0)  ? QLatin1Char('H')
                    : pixel == QColor(0, 255, 0)     ? QLatin1Char('L')
                    : pixel == QColor(255, 255, 255) ? QLatin1Char('W')
                                                     : QLatin1Char('?');
            }
        }
        QCOMPARE(shown, expected);
    }

    void thickLinesEndAsTheCapModeSays_data()
    {
        // Each row says whether a thick line covers a pixel 3 past its end, and one 3 past its end
        // and 3 off its middle.
        QTest::addColumn<int>("cap");
        QTest::addColumn<bool>("pastTheEnd");
        QTest::addColumn<bool>("pastTheCorner");
        QTest::newRow("butt") << int(B_BUTT_CAP) << false << false;
        QTest::newRow("square") << int(B_SQUARE_CAP) << true << true;
        QTest::newRow("round") << int(B_ROUND_CAP) << true << false;
    }

    void thickLinesEndAsTheCapModeSays()
    {
        QFETCH(int, cap);
        QFETCH(bool, pastTheEnd);
        QFETCH(bool, pastTheCorner);
        BBitmap bitmap(BRect(0, 0, 39, 19), B_RGB32, true);
        auto* view = new BView(bitmap.Bounds(), "offview", B_FOLLOW_NONE, 0);
        bitmap.AddChild(view);
        bitmap.Lock();
        view->SetHighColor(0, 0, 0);
        view->SetLineMode(cap_mode(cap), B_MITER_JOIN);
        view->SetPenSize(8);
        // The line runs from x = 10 to x = 30 at y = 10, with the pen 8 wide.
        view->StrokeLine(BPoint(10, 10), BPoint(30, 10));
        bitmap.Unlock();

        QImage pixels = BitmapPixels(&bitmap);
        // The pen is 8 wide: 4 on each side of the line, and as far past each end for the
        // square and round caps; a round cap leaves the corners of that square out.
        QCOMPARE(pixels.pixelColor(20, 10), QColor(0, 0, 0));
        // (33, 10) and (7, 10) are 3 past each end, inside the 4 that square and round caps add,
        // and outside a butt cap.
        QCOMPARE(pixels.pixelColor(33, 10) == QColor(0, 0, 0), pastTheEnd);
        QCOMPARE(pixels.pixelColor(7, 10) == QColor(0, 0, 0), pastTheEnd);
        // (33, 13) is 3 past the end and 3 off the line, about 4.24 from the end point: inside a
        // square cap's corner, outside a round cap of radius 4.
        QCOMPARE(pixels.pixelColor(33, 13) == QColor(0, 0, 0), pastTheCorner);
    }

    void bitmapsWithAlphaKeepTheAlphaDrawn_data()
    {
        QTest::addColumn<int>("row");
        // The test data is only an index into kAlphaCases, with each row named after its case.
        for (size_t row = 0; row < std::size(kAlphaCases); row++)
            QTest::newRow(kAlphaCases[row].name) << int(row);
    }

    void bitmapsWithAlphaKeepTheAlphaDrawn()
    {
        QFETCH(int, row);
        const AlphaCase& test = kAlphaCases[row];
        BBitmap bitmap(BRect(0, 0, 15, 15), test.space, true);
        // 32-bit bitmaps start at the case's before value; the 15-bit ones start at all-zero
        // bytes, which the table writes as 0x00000000.
        if (test.space == B_RGBA32)
            FillRGBA32(&bitmap, test.before);
        else
            std::memset(bitmap.Bits(), 0, size_t(bitmap.BitsLength()));
        // Pixel (0, 0) is outside the filled rectangle (2 to 9), so its converted value must not
        // change.
        QRgb untouched = kit_bitmap_to_image(&bitmap).pixel(0, 0);
        auto* view = new BView(bitmap.Bounds(), "offview", B_FOLLOW_NONE, 0);
        bitmap.AddChild(view);
        bitmap.Lock();
        view->SetDrawingMode(test.mode);
        // B_PIXEL_ALPHA with B_ALPHA_COMPOSITE makes B_OP_ALPHA use the colour's alpha and combine
        // it with the alpha already there.
        view->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_COMPOSITE);
        view->SetHighColor(test.color);
        view->FillRect(BRect(2, 2, 9, 9));
        view->Sync();
        bitmap.Unlock();

        QImage pixels = kit_bitmap_to_image(&bitmap);
        // (5, 5) lies inside the filled rectangle.
        QRgb drawn = pixels.pixel(5, 5);
        QVERIFY2(Near(drawn, test.expected),
            qPrintable(QString::number(drawn, 16) + QStringLiteral(" against ")
                + QString::number(test.expected, 16)));
        QCOMPARE(pixels.pixel(0, 0), untouched);
    }

    // Text on a clear bitmap: its anti-aliased edges are partly there, in the text's colour,
    // not darkened by the clear pixels' colour.
    void textOnAClearBitmapKeepsItsColour()
    {
        // Every pixel starts fully clear, so any pixel with alpha came from the text.
        BBitmap bitmap(BRect(0, 0, 39, 19), B_RGBA32, true);
        FillRGBA32(&bitmap, 0x00000000);
        auto* view = new BView(bitmap.Bounds(), "offview", B_FOLLOW_NONE, 0);
        bitmap.AddChild(view);
        bitmap.Lock();
        view->SetHighColor(255, 0, 0);
        view->DrawString("Qm", BPoint(4, 14));
        bitmap.Unlock();

        QImage pixels = kit_bitmap_to_image(&bitmap);
        int opaque = 0;
        int edges = 0;
        for (int y = 0; y < pixels.height(); y++) {
            for (int x = 0; x < pixels.width(); x++) {
                QRgb pixel = pixels.pixel(x, y);
                // Clear pixels are skipped; every other one must be red within one step, whether
                // fully or partly covered.
                if (qAlpha(pixel) == 0)
                    continue;
                (qAlpha(pixel) == 255 ? opaque : edges)++;
                QVERIFY2(qRed(pixel) >= 254 && qGreen(pixel) <= 1 && qBlue(pixel) <= 1,
                    qPrintable(QString::number(pixel, 16)));
            }
        }
        QVERIFY(opaque > 0);
        QVERIFY(edges > 0);
    }

    void bitmapsWithAlphaTakeImagesWithTheirAlpha_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("before");
        // The picture's clear corner, its red square and its half transparent blue middle.
        QTest::addColumn<uint>("corner");
        QTest::addColumn<uint>("middle");
        // The red square at (3, 3) is checked as 0xffdc0000 in every row, since SourcePicture
        // stores red 220 fully opaque.
        QTest::newRow("copy") << int(B_OP_COPY) << 0xffffffffu << 0x00000000u << 0x800000ffu;
        // B_OP_OVER leaves a clear source pixel alone, so the white corner stays white.
        QTest::newRow("over") << int(B_OP_OVER) << 0xffffffffu << 0xffffffffu << 0x800000ffu;
        QTest::newRow("alpha onto clear")
            << int(B_OP_ALPHA) << 0x00000000u << 0x00000000u << 0x800000ffu;
        // Half-transparent blue over opaque white gives red and green 255 * 127 / 255 = 127
        // (0x7f), blue 255 and full alpha.
        QTest::newRow("alpha onto white")
            << int(B_OP_ALPHA) << 0xffffffffu << 0xffffffffu << 0xff7f7fffu;
    }

    void bitmapsWithAlphaTakeImagesWithTheirAlpha()
    {
        QFETCH(int, mode);
        QFETCH(uint, before);
        QFETCH(uint, corner);
        QFETCH(uint, middle);
        BBitmap* picture = SourcePicture();
        // The bitmap is the same 16 by 16 size as the source picture, drawn at (0, 0), so pixel
        // positions match one to one.
        BBitmap bitmap(BRect(0, 0, 15, 15), B_RGBA32, true);
        FillRGBA32(&bitmap, before);
        auto* view = new BView(bitmap.Bounds(), "offview", B_FOLLOW_NONE, 0);
        bitmap.AddChild(view);
        bitmap.Lock();
        view->SetDrawingMode(drawing_mode(mode));
        view->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_COMPOSITE);
        view->DrawBitmap(picture, BPoint(0, 0));
        bitmap.Unlock();
        delete picture;

        QImage pixels = kit_bitmap_to_image(&bitmap);
        QVERIFY2(
            Near(pixels.pixel(0, 0), corner), qPrintable(QString::number(pixels.pixel(0, 0), 16)));
        QVERIFY2(Near(pixels.pixel(3, 3), 0xffdc0000u),
            qPrintable(QString::number(pixels.pixel(3, 3), 16)));
        QVERIFY2(
            Near(pixels.pixel(7, 7), middle), qPrintable(QString::number(pixels.pixel(7, 7), 16)));
    }

    void shallowBitmapsTakeDrawing_data()
    {
        QTest::addColumn<int>("space");
        QTest::addColumn<bool>("bigEndian");
        // The stored word of a red pixel.
        QTest::addColumn<uint>("redWord");
        // 16-bit red is five bits at the top of the word, 0xf800; in the 15-bit spaces the top bit
        // is set as well as the five red bits, giving 0xfc00.
        QTest::newRow("16-bit") << int(B_RGB16) << false << 0xf800u;
        QTest::newRow("16-bit, big-endian") << int(B_RGB16_BIG) << true << 0xf800u;
        QTest::newRow("15-bit") << int(B_RGB15) << false << 0xfc00u;
        QTest::newRow("15-bit with alpha") << int(B_RGBA15) << false << 0xfc00u;
    }

    void shallowBitmapsTakeDrawing()
    {
        QFETCH(int, space);
        QFETCH(bool, bigEndian);
        QFETCH(uint, redWord);
        BBitmap bitmap(BRect(0, 0, 15, 15), color_space(space), true);
        // Sixteen 2-byte pixels need at least 32 bytes a row.
        QCOMPARE(bitmap.BytesPerRow() >= 32, true);
        // 0x5a fills every byte before drawing, so row 0, which nothing draws on, can be checked
        // for exactly that content afterwards.
        std::memset(bitmap.Bits(), 0x5a, size_t(bitmap.BitsLength()));
        std::vector<uint8> untouched(static_cast<uint8*>(bitmap.Bits()),
            static_cast<uint8*>(bitmap.Bits()) + bitmap.BytesPerRow());
        auto* view = new BView(bitmap.Bounds(), "offview", B_FOLLOW_NONE, 0);
        bitmap.AddChild(view);
        bitmap.Lock();
        view->SetHighColor(255, 0, 0);
        view->FillRect(BRect(2, 2, 5, 5));
        view->SetHighColor(0, 0, 255);
        view->StrokeLine(BPoint(0, 10), BPoint(15, 10));
        view->SetHighColor(255, 255, 255);
        // Tests that full white fits the shallow format without becoming any other colour.
        view->FillRect(BRect(8, 2, 9, 3));
        bitmap.Unlock();

        // Row 3 is inside the red square; bytes 6 and 7 are the pixel at x = 3.
        const auto* row = static_cast<const uint8*>(bitmap.Bits()) + 3 * bitmap.BytesPerRow();
        // Little-endian spaces store the low byte first, the big-endian one the high byte first.
        uint word = bigEndian ? uint(row[6] << 8 | row[7]) : uint(row[7] << 8 | row[6]);
        QCOMPARE(word, redWord);
        QImage pixels = kit_bitmap_to_image(&bitmap);
        QCOMPARE(pixels.pixelColor(3, 3), QColor(255, 0, 0));
        QCOMPARE(pixels.pixelColor(12, 10), QColor(0, 0, 255));
        QCOMPARE(pixels.pixelColor(8, 2), QColor(255, 255, 255));
        QVERIFY(std::memcmp(bitmap.Bits(), untouched.data(), untouched.size()) == 0);
    }

    // A string view draws into a bitmap as it draws on screen; a text view draws its text.
    void textViewsDrawIntoBitmaps()
    {
        BBitmap bitmap(BRect(0, 0, 79, 39), B_RGB32, true);
        // 0xff in every byte makes the bitmap white, the same as the window's background.
        std::memset(bitmap.Bits(), 0xff, size_t(bitmap.BitsLength()));
        auto* label = new BStringView(BRect(0, 0, 79, 15), "label", "Quill");
        label->SetLowColor(255, 255, 255);
        auto* text = new BTextView(
            BRect(0, 20, 79, 39), "text", BRect(2, 2, 77, 17), B_FOLLOW_NONE, B_WILL_DRAW);
        bitmap.AddChild(label);
        bitmap.AddChild(text);
        bitmap.Lock();
        // Views in a bitmap get no update calls, so each Draw is called by hand while the bitmap
        // is locked.
        text->SetText("Quill");
        label->Draw(label->Bounds());
        text->Draw(text->Bounds());
        // One Sync is enough because both views draw into the same bitmap.
        label->Sync();
        bitmap.Unlock();
        QImage pixels = BitmapPixels(&bitmap);

        auto* window = new BWindow(BRect(100, 100, 199, 199), "screen", B_TITLED_WINDOW, 0);
        // The on-screen label is 80 by 16, the same size as the off-screen one, only placed at
        // (10, 10).
        auto* shown = new BStringView(BRect(10, 10, 89, 25), "label", "Quill");
        shown->SetLowColor(255, 255, 255);
        shown->SetViewColor(255, 255, 255);
        window->AddChild(shown);
        window->Show();
        QImage screen;
        // The window may not have painted yet; the read is repeated until the label's top-left
        // pixel is white.
        QTRY_VERIFY_WITH_TIMEOUT(
            (screen = ScreenPixels(window, QRect(10, 10, 80, 16))).pixelColor(0, 0) == Qt::white,
            kTimeout);
        // Only the label's area of the bitmap, its top 80 by 16 pixels, is compared with the
        // screen.
        QString difference = FirstDifference(pixels.copy(0, 0, 80, 16), screen);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        window->Lock();
        window->Quit();

        // The text view's text: dark pixels where its text is, white around it.
        int dark = 0;
        // Rows 20 to 39 are the text view's area; a grey level below 100 counts as text.
        for (int y = 20; y < 40; y++) {
            for (int x = 0; x < 80; x++) {
                if (qGray(pixels.pixel(x, y)) < 100)
                    dark++;
            }
        }
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
        // (75, 36) lies right of the short text "Quill", so it stays white.
        QCOMPARE(pixels.pixelColor(75, 36), QColor(255, 255, 255));
    }

private:
    // Owned by the test object and deleted in cleanupTestCase.
    BApplication* fApp = nullptr;
};

// Creates no Qt application object; the BApplication made in initTestCase is the only application
// this test creates.
QTEST_APPLESS_MAIN(OffscreenTest)

#include "OffscreenTest.moc"
