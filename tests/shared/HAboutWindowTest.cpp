// HAboutWindow and HAboutView: the window sized to its texts and centred, the version line
// from a version record, the link addresses, and the stripe and icon.
#include "SharedTestSupport.h"

#include <HAboutView.h>
#include <HAboutWindow.h>
#include <URLView.h>

#include <Application.h>
#include <Bitmap.h>
#include <Font.h>
#include <Screen.h>
#include <StringView.h>
#include <TextView.h>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Ascent and descent are rounded up separately; for example, 9.2 and 2.1 give 10 + 3 = 13.
float LineHeight(const BFont& font)
{
    font_height height;
    font.GetHeight(&height);
    return std::ceil(height.ascent) + std::ceil(height.descent);
}

BFont SizedFont(const BFont* base, float size)
{
    // Returns a copy of the base font at the new size, so the shared font is left unchanged.
    BFont font(base);
    font.SetSize(size);
    return font;
}

// The widest text the window shows, and the window height that its lines call for.
struct Measures {
    float textWidth;
    float windowHeight;
};

// What the window's own texts ask for, measured independently of the window.
Measures Expected(
    HAboutWindow* window, const char* name, const char* date, const char* url, int extraLines)
{
    // The name is measured in bold at 14 points and every other text in plain at 10.
    BFont title = SizedFont(be_bold_font, 14);
    BFont text = SizedFont(be_plain_font, 10);
    float width = std::max(
        text.StringWidth((std::string("Built date: ") + date).c_str()), title.StringWidth(name));
    // The line widths come from the window's own comment view, so the lines are broken as the
    // window laid them out.
    auto* comment = dynamic_cast<BTextView*>(window->FindView("comment"));
    int32 lines = comment->CountLines();
    for (int32 line = 0; line < lines; line++)
        width = std::max(width, comment->LineWidth(line));
    if (url != nullptr)
        width = std::max(width, text.StringWidth(url));
    // The height is one plain line for each comment line plus extraLines, then one title line,
    // then 35. For example, a plain line of 13, a title line of 17, two comment lines and 2 extra
    // lines give 13 * 4 + 17 + 35 = 104.
    float height = LineHeight(text) * float(lines + extraLines) + LineHeight(title) + 35;
    return { width, height };
}

// The first and last columns of image inside area that differ clearly from background.
std::pair<int, int> InkColumns(const QImage& image, QRect area, QColor background)
{
    // Both values stay -1 when no column has ink.
    int first = -1;
    int last = -1;
    // The area is scanned column by column, and the inner loop stops at a column's first inked
    // pixel. Only red and green are compared, and only a difference above 60 counts as ink.
    for (int x = area.left(); x <= area.right(); x++) {
        for (int y = area.top(); y <= area.bottom(); y++) {
            QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) > 60
                || std::abs(pixel.green() - background.green()) > 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return { first, last };
}

} // namespace

class HAboutWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sizesToItsTextsAndCentres_data();
    void sizesToItsTextsAndCentres();
    void linksSitUnderTheComment();
    void versionLineFromTheRecord_data();
    void versionLineFromTheRecord();
    void linkAddresses_data();
    void linkAddresses();
    void stripeAndIcon();
    void commentShowsFromItsFirstLetter_data();
    void commentShowsFromItsFirstLetter();

private:
    BApplication* fApplication = nullptr;
};

void HAboutWindowTest::initTestCase()
{
    fApplication = new BApplication("application/x-vnd.kit-about-window-test");
}

void HAboutWindowTest::cleanupTestCase()
{
    delete fApplication;
}

void HAboutWindowTest::sizesToItsTextsAndCentres_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<int>("lines");

    QTest::newRow("one comment line") << QByteArray("Quillmere") << QByteArray("by the maker") << 1;
    QTest::newRow("two comment lines")
        << QByteArray("Quillmere") << QByteArray("by the maker\nand friends") << 2;
    // The widest text decides the width: here the comment's second line.
    QTest::newRow("long comment line")
        << QByteArray("Q") << QByteArray("short\nA rather longer line of credits than the rest")
        << 2;
}

void HAboutWindowTest::sizesToItsTextsAndCentres()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, comment);
    QFETCH(int, lines);
    const char* date = "Dec 16 2026";
    // The window is made without the web and mail lines, so two extra lines follow the comment in
    // Expected.
    auto* window = new HAboutWindow(name.constData(), date, comment.constData());
    window->Lock();

    QCOMPARE(window->Title(), (QByteArray("About ") + name).constData());
    QCOMPARE(window->Look(), B_FLOATING_WINDOW_LOOK);
    QCOMPARE(window->Feel(), B_MODAL_APP_WINDOW_FEEL);
    auto* commentView = dynamic_cast<BTextView*>(window->FindView("comment"));
    QVERIFY(commentView != nullptr);
    QCOMPARE(commentView->CountLines(), lines);
    QVERIFY(!commentView->IsEditable());

    Measures expected = Expected(window, name.constData(), date, nullptr, 2);
    BRect frame = window->Frame();
    // The frame is the widest text plus 80 wide.
    QCOMPARE(frame.Width(), expected.textWidth + 80);
    QCOMPARE(frame.Height(), expected.windowHeight);

    // Centred at whole pixels: the floor of half the free space.
    BRect screen = BScreen().Frame();
    // The window is centred at whole pixels. For example, if screen.right - screen.left is 1023
    // and the frame width is 301, then floor(722 * 0.5) = 361 is added to screen.left.
    QCOMPARE(
        frame.left, std::floor((screen.right - screen.left - frame.Width()) * 0.5f) + screen.left);
    QCOMPARE(
        frame.top, std::floor((screen.bottom - screen.top - frame.Height()) * 0.5f) + screen.top);

    // The texts one below the other, from the top of the stripe's right.
    auto* nameView = dynamic_cast<BStringView*>(window->FindView("name"));
    auto* dateView = dynamic_cast<BStringView*>(window->FindView("build"));
    QVERIFY(nameView != nullptr && dateView != nullptr);
    QCOMPARE(nameView->Text(), name.constData());
    QCOMPARE(nameView->Frame().LeftTop(), BPoint(60, 15));
    QCOMPARE(dateView->Text(), "Built date: Dec 16 2026");
    // The comment begins at the bottom edge of the date line, with no gap.
    QCOMPARE(commentView->Frame().top, dateView->Frame().bottom);
    window->Quit();
}

void HAboutWindowTest::linksSitUnderTheComment()
{
    const char* url = "Web: http://example.org/chimeleaf";
    auto* window = new HAboutWindow(
        "Chimeleaf", "Dec 16 2026", "by the maker", url, "E-Mail: someone@example.org");
    window->Lock();
    // The two link lines bring the extra lines to 4.
    Measures expected = Expected(window, "Chimeleaf", "Dec 16 2026", url, 4);
    QCOMPARE(window->Bounds().Height(), expected.windowHeight);
    QCOMPARE(window->Bounds().Width(), expected.textWidth + 80);

    auto* web = dynamic_cast<URLView*>(window->FindView("url"));
    auto* mail = dynamic_cast<URLView*>(window->FindView("email"));
    QVERIFY(web != nullptr && mail != nullptr);
    BRect comment = window->FindView("comment")->Frame();
    float line = LineHeight(SizedFont(be_plain_font, 10));
    // The web link runs from x 60 to the text width plus 80, one plain line high, right under the
    // comment; the mail link is one line plus 3 pixels lower.
    BRect webFrame(60, comment.bottom, expected.textWidth + 80, comment.bottom + line);
    QCOMPARE(web->Frame(), webFrame);
    QCOMPARE(mail->Frame(), webFrame.OffsetByCopy(0, line + 3));
    QCOMPARE(web->Text(), url);
    // The link's address drops the words before the last space.
    QCOMPARE(web->URL(), "http://example.org/chimeleaf");
    QCOMPARE(mail->URL(), "mailto:someone@example.org");
    window->Quit();
}

void HAboutWindowTest::versionLineFromTheRecord_data()
{
    QTest::addColumn<QList<uint>>("fields");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    // Each list holds the first five 32-bit words of the record. The fourth word picks the suffix:
    // 5 or 9 add none, 2 adds Beta, with " Release n" when the fifth word n is above 0, 0 adds
    // Development, and 4 adds Golden master.
    QTest::newRow("final") << QList<uint> { 1, 2, 5, 5, 0 } << 340 << QByteArray("1.2.5");
    QTest::newRow("beta release") << QList<uint> { 2, 0, 1, 2, 3 } << 340
                                  << QByteArray("2.0.1 Beta Release 3");
    QTest::newRow("beta") << QList<uint> { 1, 0, 0, 2, 0 } << 340 << QByteArray("1.0.0 Beta");
    QTest::newRow("development") << QList<uint> { 0, 9, 12, 0, 0 } << 340
                                 << QByteArray("0.9.12 Development");
    QTest::newRow("golden master")
        << QList<uint> { 3, 1, 0, 4, 0 } << 340 << QByteArray("3.1.0 Golden master");
    QTest::newRow("unknown variety") << QList<uint> { 1, 0, 0, 9, 0 } << 340 << QByteArray("1.0.0");
    // A size of 21 is read in full, while 20 yields an empty line: the size must exceed 20 bytes.
    QTest::newRow("just over 20 bytes")
        << QList<uint> { 1, 0, 0, 5, 0 } << 21 << QByteArray("1.0.0");
    QTest::newRow("20 bytes is too short") << QList<uint> { 1, 0, 0, 5, 0 } << 20 << QByteArray();
}

void HAboutWindowTest::versionLineFromTheRecord()
{
    QFETCH(QList<uint>, fields);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);
    // The buffer is always 340 bytes, so size changes only what VersionText is told it may read.
    std::vector<uint8> record(340, 0);
    for (int index = 0; index < fields.size(); index++) {
        uint32 value = fields[index];
        // The words are copied in the machine's own byte order.
        memcpy(record.data() + index * 4, &value, 4);
    }
    QCOMPARE(HAboutWindow::VersionText(record.data(), size_t(size)).String(), expected.constData());
}

void HAboutWindowTest::linkAddresses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("web");
    QTest::addColumn<QByteArray>("mail");

    // MailAddress keeps what follows the last space, or the last colon when there is no space, and
    // adds "mailto:"; it does so even for a web address. WebAddress drops the leading words only
    // when an http address follows them.
    QTest::newRow("words before the address")
        << QByteArray("E-Mail: a@example.org") << QByteArray("E-Mail: a@example.org")
        << QByteArray("mailto:a@example.org");
    QTest::newRow("the last space decides")
        << QByteArray("Write to: the maker a@example.org")
        << QByteArray("Write to: the maker a@example.org") << QByteArray("mailto:a@example.org");
    QTest::newRow("colon without space")
        << QByteArray("E-Mail:a@example.org") << QByteArray("E-Mail:a@example.org")
        << QByteArray("mailto:a@example.org");
    QTest::newRow("plain address") << QByteArray("a@example.org") << QByteArray("a@example.org")
                                   << QByteArray("mailto:a@example.org");
    QTest::newRow("web page after words")
        << QByteArray("Home page: http://example.org/") << QByteArray("http://example.org/")
        << QByteArray("mailto:http://example.org/");
}

void HAboutWindowTest::linkAddresses()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, web);
    QFETCH(QByteArray, mail);
    QCOMPARE(HAboutWindow::WebAddress(text.constData()).String(), web.constData());
    QCOMPARE(HAboutWindow::MailAddress(text.constData()).String(), mail.constData());
}

void HAboutWindowTest::stripeAndIcon()
{
    auto* window = new HAboutWindow("Quillmere", "Dec 16 2026", "by the maker");
    window->Lock();
    // The program's own version record, compiled into this test as into Quillmere.
    QCOMPARE(dynamic_cast<BStringView*>(window->FindView("ver"))->Text(), "Version 1.2.5");
    auto* about = dynamic_cast<HAboutView*>(window->FindView("aboutview"));
    QVERIFY(about != nullptr);
    QVERIFY(about->Bitmap() != nullptr);
    QCOMPARE(about->Bitmap()->Bounds(), BRect(0, 0, 31, 31));
    window->Show();
    window->Unlock();
    QVERIFY(WaitUntilShown(window));

    QImage image = WindowGrab(window);
    int bottom = int(window->Bounds().bottom);
    // Near the bottom of the window, x 5 must show the stripe's darker grey and x 40 the panel's
    // lighter grey.
    QVERIFY(Near(image.pixelColor(5, bottom - 5), QColor(184, 184, 184)));
    QVERIFY(Near(image.pixelColor(40, bottom - 5), QColor(216, 216, 216)));
    // The icon covers (20, 5) to (51, 36): somewhere in it is neither grey.
    bool iconShown = false;
    // The search stops at the first pixel inside the icon's square that is neither grey.
    for (int y = 5; y <= 36 && !iconShown; y++) {
        for (int x = 20; x <= 51 && !iconShown; x++) {
            QColor pixel = image.pixelColor(x, y);
            iconShown = !Near(pixel, QColor(184, 184, 184)) && !Near(pixel, QColor(216, 216, 216));
        }
    }
    QVERIFY(iconShown);
    window->Lock();
    window->Quit();
}

void HAboutWindowTest::commentShowsFromItsFirstLetter_data()
{
    QTest::addColumn<QByteArray>("comment");
    // The comment's view is as wide as its text; its text rect is a little narrower, and
    // the caret that setting the text leaves at the end lies past it.
    QTest::newRow("one line") << QByteArray("Written by the Quenvale team.");
    QTest::newRow("widest line last") << QByteArray("A browser.\nWritten by the Quenvale team.");
}

void HAboutWindowTest::commentShowsFromItsFirstLetter()
{
    QFETCH(QByteArray, comment);
    auto* window = new HAboutWindow("Q", "Dec 16 2026", comment.constData());
    window->Lock();
    auto* view = dynamic_cast<BTextView*>(window->FindView("comment"));
    QVERIFY(view != nullptr);
    // The view's bounds are taken through screen coordinates into the window's coordinates, to
    // match the grabbed image.
    BRect frame = view->ConvertToScreen(view->Bounds());
    window->ConvertFromScreen(&frame);
    BRect textRect = view->TextRect();
    BFont font;
    view->GetFont(&font);
    window->Show();
    window->Unlock();
    QVERIFY(WaitUntilShown(window));

    // The same lines drawn plainly from the text rect's left edge.
    QRect area = test_support::PixelRect(frame) & test_support::PixelRect(window->Bounds());
    QColor panel(216, 216, 216);
    // The reference has the area's size, and its x positions count from the area's left edge, as
    // shown.first - area.left() does below.
    QImage reference(area.size(), QImage::Format_RGB32);
    reference.fill(panel);
    {
        QPainter painter(&reference);
        painter.setFont(test_support::DrawingFont(font));
        painter.setPen(Qt::black);
        QFontMetrics metrics(painter.font());
        // Each line's baseline is one ascent below the text rect's top, and each following line is
        // one font height lower.
        int y = int(textRect.top) + metrics.ascent();
        for (const QByteArray& line : comment.split('\n')) {
            painter.drawText(QPoint(int(textRect.left), y), QString::fromUtf8(line));
            y += metrics.height();
        }
    }
    auto expected = InkColumns(reference, reference.rect(), panel);
    QVERIFY(expected.first >= 0);

    QImage image;
    std::pair<int, int> shown;
    // Wait for the comment's text to be painted.
    QTRY_VERIFY_WITH_TIMEOUT(
        (image = WindowGrab(window), shown = InkColumns(image, area, panel), shown.first >= 0),
        5000);
    // One pixel either way is allowed between the window's text and the plain drawing.
    QVERIFY2(std::abs(shown.first - area.left() - expected.first) <= 1,
        qPrintable(QStringLiteral("first ink at %1, expected %2")
                       .arg(shown.first - area.left())
                       .arg(expected.first)));
    QVERIFY2(std::abs(shown.second - area.left() - expected.second) <= 1,
        qPrintable(QStringLiteral("last ink at %1, expected %2")
                       .arg(shown.second - area.left())
                       .arg(expected.second)));
    window->Lock();
    window->Quit();
}

QTEST_APPLESS_MAIN(HAboutWindowTest)

#include "HAboutWindowTest.moc"
