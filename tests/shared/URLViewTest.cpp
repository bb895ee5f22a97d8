// URLView: a press on the link's text opens its address only when released on the text;
// hovering changes the cursor alone; a missing program gives the warning alerts. The
// desktop's opener is a stand-in script that records what it was given.
#include "SharedTestSupport.h"

#include <URLView.h>

#include <Alert.h>
#include <Application.h>
#include <Cursor.h>
#include <Message.h>
#include <OS.h>
#include <TextView.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// kBlue is the link's resting colour and kRed its colour while pressed over the text. AddLink
// passes them to URLView in that order, and the tests tell the two states apart by comparing
// HighColor with each.
constexpr rgb_color kBlue = { 0, 0, 255, 0 };
constexpr rgb_color kRed = { 255, 0, 0, 0 };

// Answers the next alert with its only button and notes its title and text.
struct AlertWatch {
    // The title and text are copied out before the alert is answered, so they can still be read
    // after it has gone.
    QByteArray title;
    QByteArray text;
    // Set once any alert has been found. missingProgramWarns checks it first, so a missing alert
    // fails apart from an alert with the wrong words.
    bool seen = false;
};

// Looks for an alert 20 ms after each call and calls itself again until one exists, so watch must
// stay valid until an alert has been found. Only the first BAlert among the application's windows
// is answered on each look.
void AnswerNextAlert(AlertWatch* watch)
{
    QTimer::singleShot(20, [watch] {
        for (int32 index = 0; index < be_app->CountWindows(); index++) {
            auto* alert = dynamic_cast<BAlert*>(be_app->WindowAt(index));
            if (alert == nullptr)
                continue;
            watch->seen = true;
            watch->title = alert->Title();
            watch->text = alert->TextView()->Text();
            // Binding the alert's only button to 'o' lets the key press built below push that
            // button. The message has the same fields as a real B_KEY_DOWN.
            alert->SetShortcut(0, 'o');
            BMessage key(B_KEY_DOWN);
            key.AddInt64("when", system_time());
            key.AddInt32("modifiers", 0);
            key.AddInt32("raw_char", 'o');
            key.AddString("bytes", "o");
            alert->PostMessage(&key, alert);
            return;
        }
        // Reached only when no alert was open yet; the next look follows 20 ms later.
        AnswerNextAlert(watch);
    });
}

} // namespace

class URLViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opensOnlyWhenReleasedOnTheText_data();
    void opensOnlyWhenReleasedOnTheText();
    void hoverChangesNoColour();
    void addressReachesTheOpenerAsOneWord();
    void missingProgramWarns_data();
    void missingProgramWarns();
    void otherAddressesDoNothing();

private:
    void Opener(int status);
    QByteArray Recorded() const;
    URLView* AddLink(const char* url);

    // Made once for the whole run in initTestCase and deleted in cleanupTestCase; every BWindow
    // needs a be_app to exist.
    BApplication* fApplication = nullptr;
    // Holds the xdg-open script and the record file for the whole run.
    QTemporaryDir fDir;
    // A new window is made in init for each test and quit in cleanup, taking its link with it.
    BWindow* fWindow = nullptr;
};

void URLViewTest::initTestCase()
{
    QVERIFY(fDir.isValid());
    // Putting the temporary folder first in PATH means the xdg-open written by Opener is found
    // before any other program of that name.
    qputenv("PATH", QFile::encodeName(fDir.path()) + ":" + qgetenv("PATH"));
    // The script reads this variable, which it inherits, to find the file it appends to.
    qputenv("URLVIEW_TEST_RECORD", QFile::encodeName(fDir.filePath(QStringLiteral("record"))));
    fApplication = new BApplication("application/x-vnd.kit-urlview-test");
}

void URLViewTest::cleanupTestCase()
{
    delete fApplication;
}

void URLViewTest::init()
{
    // Every test starts with a script that exits 0, because missingProgramWarns rewrites it to
    // exit 3.
    Opener(0);
    // Removing the record means Recorded sees only this test's launches: an empty result means
    // nothing was opened.
    QFile::remove(fDir.filePath(QStringLiteral("record")));
    fWindow = new BWindow(BRect(100, 100, 399, 199), "Links", B_TITLED_WINDOW, 0);
    fWindow->Show();
    QVERIFY(WaitUntilShown(fWindow));
}

void URLViewTest::cleanup()
{
    // Quit needs the window locked; it is not unlocked afterwards.
    fWindow->Lock();
    fWindow->Quit();
}

// The stand-in opener: records each argument on a line and ends with status.
void URLViewTest::Opener(int status)
{
    QString path = fDir.filePath(QStringLiteral("xdg-open"));
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // printf '%s\n' "$@" writes each argument on its own line. An address with spaces therefore
    // shows as one line only if it was passed as one argument. Truncate replaces the exit status
    // left from the last call.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$URLVIEW_TEST_RECORD\"\nexit "
        + QByteArray::number(status) + "\n");
    script.close();
    // The owner-only execute bit is enough for the test process to run the script.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QByteArray URLViewTest::Recorded() const
{
    QFile record(fDir.filePath(QStringLiteral("record")));
    // A missing record file gives an empty array, matching the QByteArray() the tests expect when
    // nothing launched.
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return record.readAll();
}

URLView* URLViewTest::AddLink(const char* url)
{
    // The view is 280 by 14 pixels at (10, 10), with blue as the normal colour and red as the
    // pressed one.
    auto* link = new URLView(BRect(10, 10, 289, 23), "url", "Web: the maker's page", url, kBlue,
        kRed, 1, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    // The window is already shown, so it must be locked to take a child.
    fWindow->Lock();
    fWindow->AddChild(link);
    fWindow->Unlock();
    return link;
}

void URLViewTest::opensOnlyWhenReleasedOnTheText_data()
{
    QTest::addColumn<bool>("pressOnText");
    QTest::addColumn<bool>("releaseOnText");
    QTest::newRow("press and release on the text") << true << true;
    QTest::newRow("released beside the text") << true << false;
    QTest::newRow("pressed beside the text") << false << true;
}

void URLViewTest::opensOnlyWhenReleasedOnTheText()
{
    QFETCH(bool, pressOnText);
    QFETCH(bool, releaseOnText);
    URLView* link = AddLink("http://example.org/");
    fWindow->Lock();
    // onText is 5 pixels in from the label's left edge, at its vertical middle; beside is 20
    // pixels right of the label at the same height.
    BRect text = link->GetTextRect();
    QCOMPARE(link->HighColor(), kBlue);
    BPoint onText(text.left + 5, (text.top + text.bottom) / 2);
    // Right of the label, still inside the view.
    BPoint beside(text.right + 20, onText.y);
    // The miss must still land inside the view. Otherwise the test would show a press outside the
    // view rather than one beside the text.
    QVERIFY(link->Bounds().Contains(beside));

    // The hooks are called directly, with the window locked, rather than through posted messages.
    link->MouseDown(pressOnText ? onText : beside);
    QCOMPARE(link->IsPressed(), pressOnText);
    QCOMPARE(link->HighColor(), pressOnText ? kRed : kBlue);
    if (pressOnText) {
        // Dragged off the text and back: the colour follows.
        link->MouseMoved(beside, B_INSIDE_VIEW, nullptr);
        QCOMPARE(link->HighColor(), kBlue);
        link->MouseMoved(onText, B_INSIDE_VIEW, nullptr);
        QCOMPARE(link->HighColor(), kRed);
    }
    link->MouseUp(releaseOnText ? onText : beside);
    // Whatever the rows, a release leaves the link unpressed and blue.
    QVERIFY(!link->IsPressed());
    QCOMPARE(link->HighColor(), kBlue);
    fWindow->Unlock();
    // Only the row that presses and releases on the text may record the address, ending in one
    // newline from the script.
    QCOMPARE(Recorded(),
        pressOnText && releaseOnText ? QByteArray("http://example.org/\n") : QByteArray());
}

void URLViewTest::hoverChangesNoColour()
{
    URLView* link = AddLink("http://example.org/");
    // The Qt widget behind the window is the one whose cursor the moves change.
    QWidget* widget = test_support::WindowWidget(fWindow);
    fWindow->Lock();
    BRect text = link->GetTextRect();
    BPoint onText(text.left + 5, (text.top + text.bottom) / 2);
    BPoint beside(text.right + 20, onText.y);

    struct Move {
        const char* what;
        BPoint where;
        uint32 transit;
        bool handCursor;
    };
    // The last move stays over the text but exits the view: leaving must drop the hand even from
    // over the label.
    const Move moves[] = {
        { "entering over the text", onText, B_ENTERED_VIEW, true },
        { "off the text", beside, B_INSIDE_VIEW, false },
        { "back over the text", onText, B_INSIDE_VIEW, true },
        { "leaving", onText, B_EXITED_VIEW, false },
    };
    for (const Move& move : moves) {
        link->MouseMoved(move.where, move.transit, nullptr);
        QVERIFY2(link->HighColor() == kBlue, move.what);
        QVERIFY2(!link->IsPressed(), move.what);
        // The link's cursor is a bitmap, so a bitmap shape counts as the hand and any standard
        // shape as no hand.
        QVERIFY2((widget->cursor().shape() == Qt::BitmapCursor) == move.handCursor, move.what);
    }
    fWindow->Unlock();
    // Hovering alone never runs the opener.
    QCOMPARE(Recorded(), QByteArray());

    // The hand points with its finger's tip.
    BCursor hand(URLView::kLinkCursorData);
    // The hot spot of the link cursor's data must be at (2, 1).
    QCOMPARE(test_support::CursorHotSpot(&hand), QPoint(2, 1));
}

void URLViewTest::addressReachesTheOpenerAsOneWord()
{
    // Outside text, so nothing in it may be read by a shell.
    const char* address = "http://example.org/?q=a b;touch pwned $(id) `id`";
    URLView* link = AddLink(address);
    fWindow->Lock();
    link->LaunchURL();
    fWindow->Unlock();
    // One line holding the whole address shows it arrived as a single argument, not split at the
    // space or the semicolon.
    QCOMPARE(Recorded(), QByteArray(address) + '\n');
    // No file named pwned in the working folder shows that the touch in the address was never run.
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

void URLViewTest::missingProgramWarns_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("text");

    // The scheme picks the warning: mailto gives the e-mail one and http the web browser one, each
    // with this exact title and text.
    QTest::newRow("mail") << QByteArray("mailto:a@example.org") << QByteArray("E-mail Warning")
                          << QByteArray("There is no e-mail program on your machine that is "
                                        "configured to be your default e-mail program.");
    QTest::newRow("web") << QByteArray("http://example.org/") << QByteArray("Web Browser Warning")
                         << QByteArray("There is no web browser on your machine that is "
                                       "configured to be your default web browser.");
}

void URLViewTest::missingProgramWarns()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, text);
    // The opener's "no program for this" status.
    Opener(3);
    URLView* link = AddLink(address.constData());
    AlertWatch watch;
    // The polling starts before LaunchURL. seen is checked right after that call with no wait, so
    // the alert must have been shown and answered within it.
    AnswerNextAlert(&watch);
    fWindow->Lock();
    link->LaunchURL();
    fWindow->Unlock();
    QVERIFY(watch.seen);
    QCOMPARE(watch.title, title);
    QCOMPARE(watch.text, text);
    // The opener still got the address before its status led to the warning.
    QCOMPARE(Recorded(), address + '\n');
}

void URLViewTest::otherAddressesDoNothing()
{
    // An ftp address neither runs the opener nor raises an alert that anything answers.
    URLView* link = AddLink("ftp://example.org/");
    fWindow->Lock();
    link->LaunchURL();
    fWindow->Unlock();
    QCOMPARE(Recorded(), QByteArray());
}

// The appless main creates no QApplication of its own; the BApplication from initTestCase takes
// its place.
QTEST_APPLESS_MAIN(URLViewTest)

#include "URLViewTest.moc"
