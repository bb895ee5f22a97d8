// CTextView: the modified flag counts the user's edits only, and a change is handed to
// StoreChange when the view loses the focus or leaves the window.
#include "SharedTestSupport.h"

#include <CTextView.h>

#include <Application.h>
#include <Message.h>
#include <OS.h>

namespace {

// Counts what the view hands over.
class CountingTextView : public CTextView {
public:
    // The frame is 200 by 50 pixels; B_FRAME_EVENTS lets the view learn of the resize that
    // textRectIsInsetByFour makes.
    CountingTextView()
        : CTextView(BRect(10, 10, 209, 59), "comment", B_FOLLOW_LEFT | B_FOLLOW_TOP,
            B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS)
    {
    }

    // Counts each hand-over and keeps the text as it stood at that moment.
    void StoreChange() override
    {
        stored++;
        storedText = Text();
    }

    int stored = 0;
    std::string storedText;
};

void Type(BWindow* window, const char* bytes)
{
    BMessage key(B_KEY_DOWN);
    key.AddInt64("when", system_time());
    key.AddInt32("modifiers", 0);
    // The first byte is cast through uchar, so a byte above 127 does not become a negative
    // raw_char.
    key.AddInt32("raw_char", static_cast<uchar>(bytes[0]));
    key.AddString("bytes", bytes);
    window->PostMessage(&key, window);
}

} // namespace

class CTextViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void textSetByTheProgramIsNoChange();
    void typingCountsUntilTheFocusGoes();
    void leavingTheWindowStoresAChange();
    void textRectIsInsetByFour();

private:
    BApplication* fApplication = nullptr;
    BWindow* fWindow = nullptr;
    CountingTextView* fView = nullptr;
};

void CTextViewTest::initTestCase()
{
    fApplication = new BApplication("application/x-vnd.kit-ctextview-test");
}

void CTextViewTest::cleanupTestCase()
{
    delete fApplication;
}

void CTextViewTest::init()
{
    fWindow = new BWindow(BRect(100, 100, 399, 199), "Text", B_TITLED_WINDOW, 0);
    fView = new CountingTextView();
    fWindow->Lock();
    fWindow->AddChild(fView);
    fWindow->Show();
    fWindow->Unlock();
    // Each test gets a new window with the view in it, shown before the test starts.
    QVERIFY(WaitUntilShown(fWindow));
}

void CTextViewTest::cleanup()
{
    if (fWindow != nullptr) {
        fWindow->Lock();
        fWindow->Quit();
    }
    fWindow = nullptr;
    fView = nullptr;
}

void CTextViewTest::textSetByTheProgramIsNoChange()
{
    fWindow->Lock();
    fView->SetText("Quillmere");
    QVERIFY(!fView->HasBeenModified());
    // The length 9 keeps only the first nine bytes, "Quillmere", and this is still not counted as
    // an edit.
    fView->SetText("Quillmere 1.2.5", 9);
    QCOMPARE(fView->Text(), "Quillmere");
    QVERIFY(!fView->HasBeenModified());
    // Any other insertion is an edit, whoever makes it.
    fView->Insert(" 1.2.5");
    QVERIFY(fView->HasBeenModified());
    fWindow->Unlock();
}

void CTextViewTest::typingCountsUntilTheFocusGoes()
{
    fWindow->Lock();
    fView->SetText("Den");
    fView->Select(3, 3);
    fView->MakeFocus(true);
    fWindow->Unlock();

    Type(fWindow, "s");
    // The key is handled in the window's own thread, so the test polls for up to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(fView->HasBeenModified(), 5000);

    fWindow->Lock();
    QCOMPARE(fView->Text(), "Dens");
    // Losing the focus hands the edit to StoreChange once and clears the flag.
    fView->MakeFocus(false);
    QVERIFY(!fView->HasBeenModified());
    QCOMPARE(fView->stored, 1);
    QCOMPARE(fView->storedText, std::string("Dens"));
    // Nothing changed since: losing the focus again stores nothing.
    fView->MakeFocus(true);
    fView->MakeFocus(false);
    QCOMPARE(fView->stored, 1);
    fWindow->Unlock();
}

void CTextViewTest::leavingTheWindowStoresAChange()
{
    fWindow->Lock();
    fView->Insert("changed");
    QVERIFY(fView->HasBeenModified());
    // Removing the view from its window stores the edit. The window no longer owns the view
    // afterwards, so the test deletes it, and cleanup quits the window without it.
    QVERIFY(fView->RemoveSelf());
    QCOMPARE(fView->stored, 1);
    QVERIFY(!fView->HasBeenModified());
    fWindow->Unlock();
    delete fView;
}

void CTextViewTest::textRectIsInsetByFour()
{
    fWindow->Lock();
    // The view's bounds run from 0 to 199 by 0 to 49; an inset of 4 on each side gives 4 to 195 by
    // 4 to 45, and after growing by 20 and 10 it gives 4 to 215 by 4 to 55.
    QCOMPARE(fView->TextRect(), BRect(4, 4, 195, 45));
    fView->ResizeBy(20, 10);
    QCOMPARE(fView->TextRect(), BRect(4, 4, 215, 55));
    fWindow->Unlock();
}

QTEST_APPLESS_MAIN(CTextViewTest)

#include "CTextViewTest.moc"
