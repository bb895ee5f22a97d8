// MAlert and FlashStringView: the alert's geometry against a plain alert, and the title
// that blinks on each pulse.
#include "SharedTestSupport.h"

#include <FlashStringView.h>
#include <MAlert.h>

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <OS.h>
#include <TextView.h>

#include <QTimer>

namespace {

constexpr char kText[] = "The tracker could not be reached. Check the address and try again.";
constexpr rgb_color kRed = { 255, 0, 0, 255 };
// The panel colour that the title's low and flash colours must match; TitleGone compares pixels
// against the same grey.
constexpr rgb_color kGrey = { 216, 216, 216, 255 };

// Whether the title's area shows any clearly red pixel.
bool TitleShown(BWindow* window)
{
    QImage image = WindowGrab(window);
    // Rows 10 to 32 and columns 50 to 500 are the title view's frame checked in
    // growsAroundATitleOverThePlainAlert; x also stops at the image's width.
    for (int y = 10; y <= 32; y++) {
        for (int x = 50; x < image.width() && x <= 500; x++) {
            QColor pixel = image.pixelColor(x, y);
            // Strong red with little green or blue counts as title text; softened edge pixels may
            // not pass, but one solid pixel is enough.
            if (pixel.red() > 200 && pixel.green() < 100 && pixel.blue() < 100)
                return true;
        }
    }
    return false;
}

// Whether the title's area is all panel grey, without even a fringe of the text.
bool TitleGone(BWindow* window)
{
    QImage image = WindowGrab(window);
    for (int y = 10; y <= 32; y++) {
        for (int x = 50; x < image.width() && x <= 500; x++) {
            // Any pixel not near the grey, even an antialiased edge of the text, means the title
            // is still showing.
            if (!Near(image.pixelColor(x, y), QColor(216, 216, 216)))
                return false;
        }
    }
    return true;
}

} // namespace

class MAlertTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void growsAroundATitleOverThePlainAlert_data();
    void growsAroundATitleOverThePlainAlert();
    void titleBlinksOnEachPulse();
    void goAnswersWithTheButtonIndex();

private:
    // One application object for the whole run, made before any alert and deleted after all of
    // them.
    BApplication* fApplication = nullptr;
};

void MAlertTest::initTestCase()
{
    fApplication = new BApplication("application/x-vnd.kit-malert-test");
}

void MAlertTest::cleanupTestCase()
{
    delete fApplication;
}

void MAlertTest::growsAroundATitleOverThePlainAlert_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("type");
    QTest::newRow("one button, information") << 1 << int(B_INFO_ALERT);
    QTest::newRow("two buttons, idea") << 2 << int(B_IDEA_ALERT);
    QTest::newRow("three buttons, stop") << 3 << int(B_STOP_ALERT);
}

void MAlertTest::growsAroundATitleOverThePlainAlert()
{
    QFETCH(int, buttons);
    QFETCH(int, type);
    // Labels past the row's button count are null, so the plain alert and the MAlert get the same
    // one to three buttons.
    const char* labels[3]
        = { "Ok", buttons > 1 ? "Retry" : nullptr, buttons > 2 ? "Delete" : nullptr };
    auto alertType = static_cast<alert_type>(type);

    // The plain BAlert is the reference; MAlert's size and text position are checked as offsets
    // from it.
    auto* plain
        = new BAlert("", kText, labels[0], labels[1], labels[2], B_WIDTH_AS_USUAL, alertType);
    auto* alert = new MAlert("SOCKS5 Error", kText, labels[0], labels[1], labels[2], alertType);
    plain->Lock();
    alert->Lock();

    // The window's own title is empty; the given title appears only in the FlashStringView found
    // below.
    QCOMPARE(alert->Title(), "");
    // With the same text and buttons, the MAlert is 10 wider and 40 taller than the plain alert.
    QCOMPARE(alert->Bounds().Width(), plain->Bounds().Width() + 10);
    QCOMPARE(alert->Bounds().Height(), plain->Bounds().Height() + 40);
    // The message starts 35 lower; it follows the window's edges like any alert's.
    QCOMPARE(
        alert->TextView()->Frame().LeftTop(), plain->TextView()->Frame().LeftTop() + BPoint(0, 35));
    // No button at index buttons but one at buttons - 1, so there are exactly as many buttons as
    // labels given.
    QCOMPARE(alert->ButtonAt(buttons), static_cast<BButton*>(nullptr));
    QVERIFY(alert->ButtonAt(buttons - 1) != nullptr);

    auto* title = dynamic_cast<FlashStringView*>(alert->FindView("TEST"));
    QVERIFY(title != nullptr);
    QCOMPARE(title->Frame(), BRect(50, 10, 500, 32));
    QCOMPARE(title->Text(), "SOCKS5 Error");
    QCOMPARE(title->Flags(), uint32(B_WILL_DRAW | B_PULSE_NEEDED));
    // The last child of the window, so it lies over everything else.
    QCOMPARE(alert->ChildAt(alert->CountChildren() - 1), static_cast<BView*>(title));
    QCOMPARE(title->HighColor(), kRed);
    QCOMPARE(title->LowColor(), kGrey);
    QCOMPARE(title->FlashColor(), kGrey);
    BFont font;
    title->GetFont(&font);
    QCOMPARE(font.Size(), 13.0f);
    QCOMPARE(QByteArray(font.FamilyName()), QByteArray(be_bold_font->FamilyName()));
    QCOMPARE(font.Face(), be_bold_font->Face());

    // Both windows are still locked from above, as Quit requires; Quit also deletes them.
    plain->Quit();
    alert->Quit();
}

void MAlertTest::titleBlinksOnEachPulse()
{
    auto* alert = new MAlert("Caution", kText, "Ok", nullptr, nullptr, B_WARNING_ALERT);
    alert->Lock();
    // The test gives the pulses itself.
    alert->SetPulseRate(0);
    auto* title = dynamic_cast<FlashStringView*>(alert->FindView("TEST"));
    QVERIFY(title != nullptr);
    // Unlocking after Show lets the window's thread draw; the two waits below last until the title
    // first appears in red.
    alert->Show();
    alert->Unlock();
    QVERIFY(WaitUntilShown(alert));
    QVERIFY(QTest::qWaitFor([alert] { return TitleShown(alert); }, 5000));

    // One pulse's expectation: a label for failures, whether the title is drawn afterwards, and
    // the Phase it should then report.
    struct Step {
        const char* what;
        bool shownAfter;
        bool phaseAfter;
    };
    // Pulse is called directly and the window grabbed right after, so each step checks the effect
    // of a single pulse.
    auto pulse = [&](const Step& step) {
        title->Pulse();
        QVERIFY2(step.shownAfter ? TitleShown(alert) : TitleGone(alert), step.what);
        QVERIFY2(title->Phase() == step.phaseAfter, step.what);
        // The colour the text is shown in survives a hiding pulse.
        QCOMPARE(title->HighColor(), kRed);
    };
    // Phase alternates with each pulse: false leaves the title hidden, true shows it.
    pulse({ "first pulse hides", false, false });
    pulse({ "second pulse shows", true, true });
    pulse({ "third pulse hides again", false, false });

    // Stopped while hidden, the title stays hidden; started again, the next pulse hides it
    // (it already is) and the one after shows it.
    title->stopFlash();
    pulse({ "stopped: nothing drawn", false, false });
    title->startFlash();
    // startFlash sets Phase to true, so the next pulse flips it to false and hides the title.
    QVERIFY(title->Phase());
    pulse({ "restarted: hides", false, false });
    pulse({ "restarted: shows", true, true });

    // Locked again before Quit, which requires the lock.
    alert->Lock();
    alert->Quit();
}

void MAlertTest::goAnswersWithTheButtonIndex()
{
    auto* alert = new MAlert("Error", kText, "Cancel", "Retry", nullptr, B_STOP_ALERT);
    // Pressing 'r' chooses button 1, "Retry".
    alert->SetShortcut(1, 'r');
    // Go does not return until a button is chosen, so the key press is posted from a single-shot
    // timer 50 ms later.
    QTimer::singleShot(50, [alert] {
        BMessage key(B_KEY_DOWN);
        key.AddInt64("when", system_time());
        key.AddInt32("modifiers", 0);
        key.AddInt32("raw_char", 'r');
        key.AddString("bytes", "r");
        alert->PostMessage(&key, alert);
    });
    // Go answers with the chosen button's index: 1 for Retry, reached by its shortcut.
    QCOMPARE(alert->Go(), 1);
}

QTEST_APPLESS_MAIN(MAlertTest)

#include "MAlertTest.moc"
