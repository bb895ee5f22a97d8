// Text controls, buttons and boxes in a window: what they send, and how the keyboard moves
// between them.
#include "ControlsTestSupport.h"

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <WindowProbe.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {

// Four-character codes that tell apart, in the window's record of received messages, what each
// control sent.
constexpr uint32 kMsgCommit = 'Tcmt';
constexpr uint32 kMsgModified = 'Tmod';
constexpr uint32 kMsgOk = 'Tok_';
constexpr uint32 kMsgCancel = 'Tcan';

// A dialog like the program's small ones: two fields, OK and Cancel.
struct Dialog {
    RecordingWindow* window;
    BTextControl* name;
    BTextControl* address;
    BButton* ok;
    BButton* cancel;
};

Dialog MakeDialog()
{
    Dialog dialog {};
    dialog.window = new RecordingWindow(BRect(100, 100, 349, 199));
    BRect bounds = dialog.window->Bounds();
    auto* background = new BView(bounds, "bgview", B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    dialog.window->AddChild(background);
    // B_NAVIGABLE puts each control in the Tab order, and the controls are added to the background
    // in the order the Tab test walks: name, address, cancel, ok.
    uint32 flags = B_WILL_DRAW | B_NAVIGABLE;
    dialog.name = new BTextControl(BRect(20, 10, bounds.right - 20, 30), "name", "Name:", "",
        new BMessage(kMsgCommit), B_FOLLOW_LEFT | B_FOLLOW_TOP, flags);
    dialog.name->SetDivider(50);
    // The name field sends kMsgModified on each edit and kMsgCommit when committed. The address
    // field is given neither message, so Enter there can only reach the default button.
    dialog.name->SetModificationMessage(new BMessage(kMsgModified));
    dialog.address = new BTextControl(BRect(20, 40, bounds.right - 20, 60), "address",
        "Address:", "", nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP, flags);
    dialog.address->SetDivider(50);
    dialog.cancel = new BButton(BRect(bounds.right - 170, 70, bounds.right - 100, 90), "cancel",
        "Cancel", new BMessage(kMsgCancel), B_FOLLOW_LEFT | B_FOLLOW_TOP, flags);
    dialog.ok = new BButton(BRect(bounds.right - 90, 70, bounds.right - 20, 90), "ok", "OK",
        new BMessage(kMsgOk), B_FOLLOW_LEFT | B_FOLLOW_TOP, flags);
    background->AddChild(dialog.name);
    background->AddChild(dialog.address);
    background->AddChild(dialog.cancel);
    background->AddChild(dialog.ok);
    // Shown last, after every child is attached.
    dialog.window->Show();
    return dialog;
}

// Quit on a BWindow must be called with the window locked and does not return the lock. The window
// deletes itself, so the pointer must not be used afterwards.
void Close(BWindow* window)
{
    window->Lock();
    window->Quit();
}

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void textControlCommits_data();
    void textControlCommits();
    void commitMessageNamesItsSource();
    void defaultButtonTakesEnterAnywhere();
    void focusedButtonTakesSpaceAndEnter();
    void tabWalksTheNavigableControls();
    void typingThroughTheNativeFieldReachesTheControl();
    void rendersLikeThePanel();
    void boxIsAPanelOrTakesItsParentsColour();
    void textControlFollowsItsFrame_data();
    void textControlFollowsItsFrame();

private:
    BApplication* fApplication = nullptr;
};

void ControlsTest::initTestCase()
{
    // A single BApplication serves every test and is created before any window. cleanupTestCase
    // deletes it after the last window has been closed.
    fApplication = new BApplication("application/x-vnd.kit-controls-test");
}

void ControlsTest::cleanupTestCase()
{
    delete fApplication;
}

void ControlsTest::textControlCommits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<int>("commits");
    QTest::addColumn<int>("modifications");

    // Enter commits, edited or not.
    QTest::newRow("edit then Enter") << "abc"
                                     << "enter" << 1 << 3;
    QTest::newRow("Enter without edit") << ""
                                        << "enter" << 1 << 0;
    // Leaving commits only after an edit.
    QTest::newRow("edit then Tab") << "x"
                                   << "tab" << 1 << 1;
    QTest::newRow("Tab without edit") << ""
                                      << "tab" << 0 << 0;
    // Enter commits the edit, so the Tab that follows finds nothing new and does not commit a
    // second time, leaving one commit.
    QTest::newRow("edit, Enter, then Tab") << "x"
                                           << "enter+tab" << 1 << 1;
}

void ControlsTest::textControlCommits()
{
    QFETCH(QString, typed);
    QFETCH(QString, finish);
    QFETCH(int, commits);
    QFETCH(int, modifications);

    Dialog dialog = MakeDialog();
    // MakeFocus is called with the window locked because the window's thread may be handling
    // messages at the same time. The lock is released before posting keys so that thread can
    // process them.
    dialog.window->Lock();
    dialog.name->MakeFocus(true);
    dialog.window->Unlock();
    PostText(dialog.window, typed.toUtf8().constData());
    if (finish.startsWith(QStringLiteral("enter")))
        PostKey(dialog.window, "\n");
    if (finish.endsWith(QStringLiteral("tab")))
        PostKey(dialog.window, "\t");
    // Settle must return true before counting; otherwise the posted keys may not have been handled
    // yet.
    QVERIFY(Settle(dialog.window));

    QCOMPARE(dialog.window->Count(kMsgCommit), commits);
    QCOMPARE(dialog.window->Count(kMsgModified), modifications);
    // The field's text must equal exactly what was typed, so neither Enter nor Tab inserts a
    // character.
    QCOMPARE(QString::fromUtf8(dialog.name->Text()), typed);
    Close(dialog.window);
}

void ControlsTest::commitMessageNamesItsSource()
{
    Dialog dialog = MakeDialog();
    dialog.window->Lock();
    dialog.name->MakeFocus(true);
    dialog.window->Unlock();
    PostText(dialog.window, "Den");
    PostKey(dialog.window, "\n");
    QVERIFY(Settle(dialog.window));

    QCOMPARE(dialog.window->Count(kMsgCommit), 1);
    const BMessage* commit = nullptr;
    // The loop keeps the last kMsgCommit received. The count check above makes sure there is
    // exactly one.
    for (const BMessage& message : dialog.window->received) {
        if (message.what == kMsgCommit)
            commit = &message;
    }
    void* source = nullptr;
    QCOMPARE(commit->FindPointer("source", &source), B_OK);
    // "source" must point at the BTextControl itself, not at its inner text view.
    QCOMPARE(source, static_cast<void*>(dialog.name));
    QVERIFY(commit->HasInt64("when"));
    Close(dialog.window);
}

void ControlsTest::defaultButtonTakesEnterAnywhere()
{
    Dialog dialog = MakeDialog();
    dialog.window->Lock();
    dialog.window->SetDefaultButton(dialog.ok);
    QVERIFY(dialog.ok->IsDefault());
    QVERIFY(!dialog.cancel->IsDefault());
    // The focus sits in a field without a message of its own.
    dialog.address->MakeFocus(true);
    dialog.window->Unlock();
    PostText(dialog.window, "host");
    PostKey(dialog.window, "\n");
    QVERIFY(Settle(dialog.window));

    QCOMPARE(dialog.window->Count(kMsgOk), 1);
    QCOMPARE(dialog.window->Count(kMsgCancel), 0);

    // Moving the default elsewhere takes the heavier frame away from the old one.
    dialog.window->Lock();
    dialog.cancel->MakeDefault(true);
    QCOMPARE(dialog.window->DefaultButton(), dialog.cancel);
    // A window has one default button at a time, so making cancel the default clears the flag on
    // ok.
    QVERIFY(!dialog.ok->IsDefault());
    dialog.window->Unlock();
    Close(dialog.window);
}

void ControlsTest::focusedButtonTakesSpaceAndEnter()
{
    Dialog dialog = MakeDialog();
    dialog.window->Lock();
    dialog.cancel->MakeFocus(true);
    dialog.window->Unlock();
    // Space and Enter each press the focused button, so two kMsgCancel arrive.
    PostKey(dialog.window, " ");
    PostKey(dialog.window, "\n");
    QVERIFY(Settle(dialog.window));
    QCOMPARE(dialog.window->Count(kMsgCancel), 2);

    // A disabled button sends nothing.
    dialog.window->Lock();
    dialog.cancel->SetEnabled(false);
    dialog.window->Unlock();
    PostKey(dialog.window, " ");
    QVERIFY(Settle(dialog.window));
    // The count stays at 2 from before, so nothing more was sent after the button was disabled.
    QCOMPARE(dialog.window->Count(kMsgCancel), 2);
    Close(dialog.window);
}

void ControlsTest::tabWalksTheNavigableControls()
{
    Dialog dialog = MakeDialog();
    dialog.window->Lock();
    dialog.name->MakeFocus(true);
    // Focus goes to the text control's inner BTextView, not the control itself, so each comparison
    // uses TextView().
    QCOMPARE(dialog.window->CurrentFocus(), static_cast<BView*>(dialog.name->TextView()));
    dialog.window->Unlock();

    // Tab follows the order the controls were added and wraps from ok back to the name field.
    BView* expected[]
        = { dialog.address->TextView(), dialog.cancel, dialog.ok, dialog.name->TextView() };
    for (BView* next : expected) {
        PostKey(dialog.window, "\t");
        QVERIFY(Settle(dialog.window));
        QCOMPARE(dialog.window->CurrentFocus(), next);
    }
    // Shift+Tab from the name field goes back to ok, the last control.
    PostKey(dialog.window, "\t", B_SHIFT_KEY);
    QVERIFY(Settle(dialog.window));
    QCOMPARE(dialog.window->CurrentFocus(), static_cast<BView*>(dialog.ok));

    // Arriving in a field by Tab selects its text, so typing replaces it.
    dialog.window->Lock();
    dialog.address->SetText("old");
    // Starting from ok, two Tabs go through name to address. Arriving by Tab selects "old", so the
    // typed "new" replaces it.
    dialog.ok->MakeFocus(true);
    dialog.window->Unlock();
    PostKey(dialog.window, "\t");
    PostKey(dialog.window, "\t");
    PostText(dialog.window, "new");
    QVERIFY(Settle(dialog.window));
    QCOMPARE(QString::fromUtf8(dialog.address->Text()), QStringLiteral("new"));
    Close(dialog.window);
}

void ControlsTest::typingThroughTheNativeFieldReachesTheControl()
{
    Dialog dialog = MakeDialog();
    dialog.window->Lock();
    dialog.name->MakeFocus(true);
    dialog.window->Unlock();
    QWidget* host = test_support::WindowWidget(dialog.window);
    QPlainTextEdit* field = nullptr;
    for (QPlainTextEdit* edit : host->findChildren<QPlainTextEdit*>()) {
        // The name field lies at y 10 to 30 and the address field starts at 40, so a widget whose
        // top is above 35 must belong to the name control.
        if (edit->geometry().top() < 35)
            field = edit;
    }
    QVERIFY(field != nullptr);
    QTest::keyClicks(field, QStringLiteral("Retro"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(Settle(dialog.window));
    QCOMPARE(QString::fromUtf8(dialog.name->Text()), QStringLiteral("Retr"));
    QCOMPARE(field->toPlainText(), QStringLiteral("Retr"));
    QCOMPARE(dialog.window->Count(kMsgCommit), 1);
    // Five typed letters and one Backspace give six modifications. The final Return adds one
    // commit and no character.
    QCOMPARE(dialog.window->Count(kMsgModified), 6);
    Close(dialog.window);
}

void ControlsTest::rendersLikeThePanel()
{
    // Every control once, as a user would see them; the picture is kept for looking at.
    auto* window = new RecordingWindow(BRect(100, 100, 419, 279));
    BRect bounds = window->Bounds();
    auto* background = new BView(bounds, "bgview", B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    window->AddChild(background);
    auto* field = new BTextControl(
        BRect(10, 10, 300, 30), "filter", "Filter:", "retro", new BMessage(kMsgCommit));
    field->SetDivider(40);
    background->AddChild(field);
    auto* password = new BTextControl(BRect(10, 36, 300, 56), "password", "Password:", "", nullptr);
    password->SetDivider(60);
    password->TextView()->HideTyping(true);
    password->SetText("secret");
    background->AddChild(password);
    auto* box = new BBox(BRect(10, 64, 150, 130), "box");
    box->SetLabel("Sound");
    background->AddChild(box);
    auto* plain = new BBox(BRect(160, 64, 300, 130), "plain", B_FOLLOW_LEFT | B_FOLLOW_TOP,
        B_WILL_DRAW, B_PLAIN_BORDER);
    background->AddChild(plain);
    plain->AddChild(new BStringView(BRect(8, 20, 130, 34), "status", "0 servers  ( idle )"));
    auto* cancel = new BButton(BRect(150, 145, 220, 168), "cancel", "Cancel", nullptr);
    auto* ok = new BButton(BRect(230, 145, 300, 168), "ok", "OK", nullptr);
    background->AddChild(cancel);
    background->AddChild(ok);
    auto* disabled = new BButton(BRect(10, 145, 80, 168), "off", "Stop", nullptr);
    disabled->SetEnabled(false);
    background->AddChild(disabled);
    window->SetDefaultButton(ok);
    window->Show();
    QVERIFY(Settle(window));

    // The image is saved beside the test binary so it can be looked at, and is not compared with a
    // stored picture.
    QImage image = test_support::WindowGrab(window);
    image.save(QStringLiteral(KIT_TEST_BINARY_DIR "/controls.png"));
    // The panel's grey between controls, the field's white inside its frame, and the
    // masked password.
    QVERIFY(SameColor(image.pixelColor(5, 5), QColor(216, 216, 216)));
    QVERIFY(SameColor(image.pixelColor(295, 20), QColor(255, 255, 255)));
    // HideTyping changes only how the text is drawn; Text still returns the real characters.
    QCOMPARE(QString::fromUtf8(password->Text()), QStringLiteral("secret"));
    Close(window);
}

void ControlsTest::boxIsAPanelOrTakesItsParentsColour()
{
    // Straight on a (white) window a box is panel grey; inside a view it takes that view's
    // colour.
    auto* window = new RecordingWindow(BRect(100, 100, 299, 199));
    auto* onWindow = new BBox(BRect(0, 0, 99, 49), "toolbar");
    window->AddChild(onWindow);
    auto* tinted = new BView(BRect(0, 50, 199, 99), "tinted", B_FOLLOW_NONE, B_WILL_DRAW);
    tinted->SetViewColor(200, 220, 255);
    window->AddChild(tinted);
    auto* inside = new BBox(BRect(10, 10, 60, 40), "inside");
    tinted->AddChild(inside);
    window->Show();
    QVERIFY(Settle(window));

    QCOMPARE(onWindow->ViewColor(), ui_color(B_PANEL_BACKGROUND_COLOR));
    QCOMPARE(inside->ViewColor(), (rgb_color { 200, 220, 255, 255 }));
    QImage image = test_support::WindowGrab(window);
    // (50, 25) lies inside the box attached straight to the window. (35, 75) lies inside the box
    // in the tinted view, which sits at window y 50, so the box covers window y 60 to 90.
    QVERIFY(SameColor(image.pixelColor(50, 25), QColor(216, 216, 216)));
    QVERIFY(SameColor(image.pixelColor(35, 75), QColor(200, 220, 255)));
    Close(window);
}

// Builds main without a Qt application object. BApplication is created in initTestCase, and the
// slots below are declared in the class, so they run like the others.
QTEST_APPLESS_MAIN(ControlsTest)
void ControlsTest::textControlFollowsItsFrame_data()
{
    // Window widths in turn; the control keeps 10 pixels to either side and its field
    // starts at the divider (60), so below 81 the field has no room at all.
    QTest::addColumn<QList<int>>("widths");

    QTest::newRow("to the minimum and back") << QList<int> { 100, 299 };
    QTest::newRow("squeezed to nothing and back") << QList<int> { 60, 20, 299 };
    QTest::newRow("in small steps") << QList<int> { 250, 200, 150, 100, 80, 60, 40, 80, 150, 299 };
    QTest::newRow("nothing, then wider than before") << QList<int> { 20, 500 };
}

void ControlsTest::textControlFollowsItsFrame()
{
    QFETCH(QList<int>, widths);

    // SetSizeLimits allows the window to shrink to 10 pixels, below the width where the field has
    // any room. Without it the 20-pixel steps would be clamped before reaching that width.
    auto* window = new RecordingWindow(BRect(100, 100, 399, 159));
    window->SetSizeLimits(10, 2000, 10, 2000);
    BRect bounds = window->Bounds();
    auto* background = new BView(bounds, "bg", B_FOLLOW_ALL, B_WILL_DRAW);
    window->AddChild(background);
    auto* control = new BTextControl(BRect(10, 10, bounds.right - 10, 30), "filter", "Filter:", "",
        nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    control->SetDivider(60);
    background->AddChild(control);
    window->Show();
    window->Lock();
    control->MakeFocus(true);
    window->Unlock();

    // Each resize is settled before the next, so every intermediate width is laid out, not just
    // the last one.
    for (int width : widths) {
        window->Lock();
        window->ResizeTo(width, bounds.Height());
        window->Unlock();
        QVERIFY(Settle(window));
    }

    window->Lock();
    BTextView* field = control->TextView();
    BRect frame = field->Frame();
    float right = control->Bounds().right;
    // The field runs from the divider to the control's right edge, inside its sunken frame,
    // and its text rect fills it but for the margins.
    QCOMPARE(frame.left, 62.0f);
    QCOMPARE(frame.right, right - 2);
    BRect textRect = field->TextRect();
    QCOMPARE(textRect, BRect(2, 1, frame.Width() - 2, frame.Height() - 1));
    window->Unlock();

    QPlainTextEdit* native = test_support::WindowWidget(window)->findChild<QPlainTextEdit*>();
    QVERIFY(native != nullptr);
    // Frame coordinates are inclusive, so a width of W covers W + 1 pixels. The native widget's x
    // adds the control's 10-pixel left offset to the field's 62. QTRY_COMPARE retries because the
    // native widget may be moved after Settle returns.
    QTRY_COMPARE(native->geometry(),
        QRect(10 + 62, 10 + static_cast<int>(frame.top), static_cast<int>(frame.Width()) + 1,
            static_cast<int>(frame.Height()) + 1));
    QVERIFY(native->isVisible());
    // Unwrapped text runs to the field's right edge: the editing area is the field's width
    // less the left margin.
    QCOMPARE(native->viewport()->width(), static_cast<int>(frame.Width()) + 1 - 2);

    // Typing shows in full in the field.
    QTest::keyClicks(native, QStringLiteral("hotline"));
    QVERIFY(Settle(window));
    QCOMPARE(QString::fromUtf8(control->Text()), QStringLiteral("hotline"));
    QCOMPARE(native->toPlainText(), QStringLiteral("hotline"));
    // A horizontal scroll value of 0 means the whole word fits, and the field did not scroll to
    // show its end.
    QCOMPARE(native->horizontalScrollBar()->value(), 0);
    Close(window);
}

#include "ControlsTest.moc"
