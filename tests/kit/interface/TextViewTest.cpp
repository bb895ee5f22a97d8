// BTextView: lines as laid out, the editing hooks for every kind of edit, and the limits
// on what may be typed.
#include "ControlsTestSupport.h"

#include <Application.h>
#include <TextView.h>

#include <WindowProbe.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <string>

namespace {

// Records every call of the two hooks, as "+offset:text" and "-from:to".
class RecordingTextView final : public BTextView {
public:
    // Follows all four sides of its parent, so resizing the window resizes this view.
    // textRectFollowsTheFrame relies on that.
    RecordingTextView(BRect frame, BRect textRect)
        : BTextView(frame, "text", textRect, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE)
    {
    }

    // Entries are kept in call order. Tests clear this list to ignore earlier edits, then compare
    // the whole list or only its last entry.
    std::vector<std::string> calls;

protected:
    // Records the call before passing it on. The string is built from length bytes rather than up
    // to a terminating NUL, so only the inserted bytes appear. For example, "ab" at offset 0 is
    // recorded as "+0:ab".
    void InsertText(
        const char* text, int32 length, int32 offset, const text_run_array* runs) override
    {
        calls.push_back(
            "+" + std::to_string(offset) + ":" + std::string(text, static_cast<size_t>(length)));
        BTextView::InsertText(text, length, offset, runs);
    }

    // The range is in bytes, end excluded: "-3:4" means the one byte at offset 3 was removed.
    void DeleteText(int32 fromOffset, int32 toOffset) override
    {
        calls.push_back("-" + std::to_string(fromOffset) + ":" + std::to_string(toOffset));
        BTextView::DeleteText(fromOffset, toOffset);
    }
};

// Once AddChild has run, the view belongs to the window. Tests never delete either pointer and end
// both through Close.
struct Fixture {
    RecordingWindow* window;
    RecordingTextView* view;
};

// The window is 300 by 100 pixels, since BRect edges are inclusive (100..399, 100..199). The view
// fills its bounds, and the text rect sits 4 pixels inside each edge. Focus is given under the
// window's lock after Show, and the window is returned unlocked so its own thread can handle
// posted keys.
Fixture MakeFixture()
{
    Fixture fixture {};
    fixture.window = new RecordingWindow(BRect(100, 100, 399, 199));
    fixture.view = new RecordingTextView(fixture.window->Bounds(), BRect(4, 4, 295, 95));
    fixture.window->AddChild(fixture.view);
    fixture.window->Show();
    fixture.window->Lock();
    fixture.view->MakeFocus(true);
    fixture.window->Unlock();
    return fixture;
}

// Quit must be called with the window locked and does not hand the lock back, so no Unlock
// follows.
void Close(BWindow* window)
{
    window->Lock();
    window->Quit();
}

// Converting to a QStringList lets QCOMPARE print both lists when they differ.
QStringList Calls(const RecordingTextView* view)
{
    QStringList result;
    for (const std::string& call : view->calls)
        result << QString::fromStdString(call);
    return result;
}

} // namespace

class TextViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void countsLaidOutLines_data();
    void countsLaidOutLines();
    void lineWidthMeasuresEachLine();
    void resizableViewFitsItsText();
    void everyEditPassesThroughTheHooks();
    void pasteCutAndUndo();
    void limitsOnTyping();
    void hiddenTypingKeepsTheText();
    void readOnlyViewIgnoresTyping();
    void textRectFollowsTheFrame_data();
    void textRectFollowsTheFrame();

private:
    // Made in initTestCase and deleted in cleanupTestCase, so it exists for every test function in
    // between.
    BApplication* fApplication = nullptr;
};

void TextViewTest::initTestCase()
{
    fApplication = new BApplication("application/x-vnd.kit-textview-test");
}

void TextViewTest::cleanupTestCase()
{
    delete fApplication;
}

void TextViewTest::countsLaidOutLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("lines");

    // Even an empty view reports one line.
    QTest::newRow("empty") << "" << true << 1;
    QTest::newRow("one line") << "Trackers" << true << 1;
    QTest::newRow("two paragraphs") << "first\nsecond" << true << 2;
    // A text ending in a line break has a second, empty line after it.
    QTest::newRow("trailing line break") << "first\n" << true << 2;
    // Line breaks split lines whether or not wrapping is on.
    QTest::newRow("blank line between") << "a\n\nb" << false << 3;
    // Ten words of about 50 pixels each cannot share a 100 pixel line in pairs of more.
    QTest::newRow("wrapped") << "wwwww wwwww wwwww wwwww wwwww wwwww" << true << 6;
    QTest::newRow("long line unwrapped") << "wwwww wwwww wwwww wwwww wwwww wwwww" << false << 1;
}

void TextViewTest::countsLaidOutLines()
{
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    QFETCH(int, lines);

    // The view is 120 pixels wide, but its text rect is only 80 wide (0..79). That text rect width
    // is what the wrapped row's word check uses.
    BTextView view(BRect(0, 0, 119, 99), "text", BRect(0, 0, 79, 99), B_FOLLOW_NONE, B_WILL_DRAW);
    view.SetWordWrap(wrap);
    view.SetText(text.toUtf8().constData());
    // A word of five w's is wider than half the text rect: one word per line when wrapping.
    QVERIFY(view.StringWidth("wwwww") * 2 > view.TextRect().Width());
    QCOMPARE(view.CountLines(), lines);
    QCOMPARE(view.TextHeight(0, view.CountLines() - 1), view.LineHeight() * lines);
}

void TextViewTest::lineWidthMeasuresEachLine()
{
    // The text rect is 292 pixels wide, enough for either line with wrapping off.
    BTextView view(BRect(0, 0, 299, 99), "text", BRect(4, 4, 295, 95), B_FOLLOW_NONE, B_WILL_DRAW);
    view.SetWordWrap(false);
    view.SetText("Quillmere\nby a maker of small things\n");
    QCOMPARE(view.CountLines(), 3);
    // A tolerance of one pixel allows for rounding between the line layout and StringWidth.
    QVERIFY(qAbs(view.LineWidth(0) - view.StringWidth("Quillmere")) < 1.0f);
    QVERIFY(qAbs(view.LineWidth(1) - view.StringWidth("by a maker of small things")) < 1.0f);
    QCOMPARE(view.LineWidth(2), 0.0f);
    QCOMPARE(view.LineWidth(7), 0.0f);

    // A larger font widens the lines and heightens them.
    float before = view.LineWidth(0);
    float height = view.LineHeight();
    BFont font(be_plain_font);
    font.SetSize(20);
    view.SetFontAndColor(&font);
    QVERIFY(view.LineWidth(0) > before * 1.5f);
    QVERIFY(view.LineHeight() > height * 1.5f);
}

void TextViewTest::resizableViewFitsItsText()
{
    // Made resizable while empty, as a tool tip's label is, and given its text afterwards.
    BTextView view(BRect(0, 0, 69, 19), "text", BRect(3, 3, 66, 16), B_FOLLOW_NONE, B_WILL_DRAW);
    view.MakeResizable(true);
    // The long text comes first, so the second round checks that the view shrinks back around a
    // short one.
    for (const char* text : { "Add New Tracker and some more", "Hi" }) {
        view.SetText(text);
        QCOMPARE(view.CountLines(), 1);
        QCOMPARE(view.TextRect().left, 3.0f);
        // The right margin stays 3 pixels, matching the left inset of the starting text rect
        // (3..66 in a 0..69 view).
        QCOMPARE(view.Bounds().right - view.TextRect().right, 3.0f);
        QVERIFY(view.TextRect().Width() >= view.StringWidth(text));
        QVERIFY(view.TextRect().Width() <= view.StringWidth(text) + 2);
    }

    // Back to a fixed size, it wraps again.
    view.MakeResizable(false);
    view.ResizeTo(119, 19);
    // The new text rect is 80 pixels wide (3..82), too narrow for two five-w words, so they take
    // two lines.
    view.SetTextRect(BRect(3, 3, 82, 16));
    view.SetText("wwwww wwwww");
    QCOMPARE(view.CountLines(), 2);
}

void TextViewTest::everyEditPassesThroughTheHooks()
{
    Fixture fixture = MakeFixture();
    fixture.window->Lock();
    // The window is shown and runs its own thread, so the view is only touched under its lock.
    fixture.view->SetText("ab");
    fixture.window->Unlock();
    // Setting text is an edit too: the old text goes, the new one comes.
    QCOMPARE(Calls(fixture.view), QStringList({ QStringLiteral("+0:ab") }));
    fixture.view->calls.clear();

    // Typing at the caret (the end), a backspace, then typing over a selection.
    PostText(fixture.window, "cd");
    PostKey(fixture.window, "\b");
    QVERIFY(Settle(fixture.window));
    fixture.window->Lock();
    fixture.view->Select(0, 2);
    fixture.window->Unlock();
    PostKey(fixture.window, "Z");
    QVERIFY(Settle(fixture.window));

    // Each typed byte is its own insert at the caret, at offsets 2 and 3. The backspace removes
    // byte 3 ("d"). Typing "Z" over the selection "ab" deletes 0..2, then inserts at 0, giving
    // "Zc" with the caret after "Z".
    QCOMPARE(Calls(fixture.view),
        QStringList({ QStringLiteral("+2:c"), QStringLiteral("+3:d"), QStringLiteral("-3:4"),
            QStringLiteral("-0:2"), QStringLiteral("+0:Z") }));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("Zc"));
    int32 start = -1;
    int32 end = -1;
    fixture.view->GetSelection(&start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 1);

    // Composed and non-ASCII text counts in bytes.
    PostKey(fixture.window, "\xc3\xa9");
    PostKey(fixture.window, "\b");
    PostKey(fixture.window, "\b");
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("c"));
    QCOMPARE(fixture.view->calls.back(), std::string("-0:1"));
    Close(fixture.window);
}

void TextViewTest::pasteCutAndUndo()
{
    Fixture fixture = MakeFixture();
    // The clipboard is set through Qt, so the paste has to read the system clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("tracker"));
    PostText(fixture.window, "my ");
    PostKey(fixture.window, "v", B_COMMAND_KEY);
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("my tracker"));
    QCOMPARE(fixture.view->calls.back(), std::string("+3:tracker"));

    // Undo takes back the paste, then the typing as one piece.
    PostKey(fixture.window, "z", B_COMMAND_KEY);
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("my "));
    // Undoing the paste deletes bytes 3..10, the seven bytes of "tracker".
    QCOMPARE(fixture.view->calls.back(), std::string("-3:10"));
    PostKey(fixture.window, "z", B_COMMAND_KEY);
    QVERIFY(Settle(fixture.window));
    // The second undo removes all of "my " at once rather than one character at a time.
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QString());

    // Cut puts the selection on the clipboard and removes it.
    fixture.window->Lock();
    fixture.view->SetText("one two");
    // Bytes 4..7 are "two".
    fixture.view->Select(4, 7);
    fixture.window->Unlock();
    PostKey(fixture.window, "x", B_COMMAND_KEY);
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("one "));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
    Close(fixture.window);
}

void TextViewTest::limitsOnTyping()
{
    Fixture fixture = MakeFixture();
    fixture.window->Lock();
    fixture.view->SetMaxBytes(4);
    fixture.view->DisallowChar('x');
    fixture.window->Unlock();
    // "x" is dropped and "a", "b", "c", "d" fill the four bytes, so "e" is refused.
    PostText(fixture.window, "axbcde");
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("abcd"));

    // With one byte left, a pasted text is cut back to whole characters that fit: none of
    // a two-byte character.
    PostKey(fixture.window, "\b");
    QGuiApplication::clipboard()->setText(QStringLiteral("\u00e9\u00e9"));
    PostKey(fixture.window, "v", B_COMMAND_KEY);
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("abc"));
    Close(fixture.window);
}

void TextViewTest::hiddenTypingKeepsTheText()
{
    Fixture fixture = MakeFixture();
    fixture.window->Lock();
    fixture.view->HideTyping(true);
    fixture.window->Unlock();
    PostText(fixture.window, "pw");
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("pw"));
    // The native editor shows one bullet per typed character, while Text() keeps the real bytes.
    auto* native = test_support::WindowWidget(fixture.window)->findChild<QPlainTextEdit*>();
    QVERIFY(native != nullptr);
    QCOMPARE(native->toPlainText(), QStringLiteral("\u2022\u2022"));

    // The hidden text never reaches the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Select all, then copy. The clipboard must keep its earlier text.
    PostKey(fixture.window, "a", B_COMMAND_KEY);
    PostKey(fixture.window, "c", B_COMMAND_KEY);
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    Close(fixture.window);
}

void TextViewTest::readOnlyViewIgnoresTyping()
{
    Fixture fixture = MakeFixture();
    fixture.window->Lock();
    fixture.view->SetText("fixed");
    fixture.view->MakeEditable(false);
    // Cleared after SetText and MakeEditable, so only the typing, backspace and paste attempts
    // could add entries.
    fixture.view->calls.clear();
    fixture.window->Unlock();
    PostText(fixture.window, "more");
    PostKey(fixture.window, "\b");
    PostKey(fixture.window, "v", B_COMMAND_KEY);
    QVERIFY(Settle(fixture.window));
    QCOMPARE(QString::fromUtf8(fixture.view->Text()), QStringLiteral("fixed"));
    // Not even a hook call that is then refused is allowed: neither hook runs at all.
    QVERIFY(fixture.view->calls.empty());
    Close(fixture.window);
}

void TextViewTest::textRectFollowsTheFrame_data()
{
    // Window sizes in turn (the view fills the window, its text rect 4 pixels inside it).
    QTest::addColumn<QList<QSize>>("sizes");

    QTest::newRow("smaller, then back") << QList<QSize> { { 150, 60 }, { 300, 100 } };
    QTest::newRow("squeezed to nothing, then back")
        << QList<QSize> { { 6, 6 }, { 1, 1 }, { 300, 100 } };
    QTest::newRow("wider than before") << QList<QSize> { { 40, 20 }, { 500, 160 } };
}

void TextViewTest::textRectFollowsTheFrame()
{
    QFETCH(QList<QSize>, sizes);

    Fixture fixture = MakeFixture();
    fixture.window->Lock();
    // Lowering the minimum to 0 lets the rows shrink the window down to 1 by 1.
    fixture.window->SetSizeLimits(0, 2000, 0, 2000);
    fixture.view->SetText("wwwww wwwww wwwww wwwww wwwww wwwww");
    fixture.window->Unlock();
    for (QSize size : sizes) {
        fixture.window->Lock();
        // BRect edges are inclusive, so a 150 by 60 window takes ResizeTo(149, 59).
        fixture.window->ResizeTo(size.width() - 1, size.height() - 1);
        fixture.window->Unlock();
        QVERIFY(Settle(fixture.window));
    }

    QSize last = sizes.back();
    fixture.window->Lock();
    BRect textRect = fixture.view->TextRect();
    int32 lines = fixture.view->CountLines();
    fixture.window->Unlock();
    // For the last size 300 by 100, this is BRect(4, 4, 295, 95).
    QCOMPARE(textRect, BRect(4, 4, last.width() - 1 - 4, last.height() - 1 - 4));
    // Lines wrap at the text rect's new right edge, as in a view made at that size.
    BRect frame(0, 0, last.width() - 1, last.height() - 1);
    // A view built directly at the final size gives the line count the resized view should match.
    BTextView fresh(frame, "fresh", frame.InsetByCopy(4, 4), B_FOLLOW_NONE, B_WILL_DRAW);
    fresh.SetText("wwwww wwwww wwwww wwwww wwwww wwwww");
    QCOMPARE(lines, fresh.CountLines());
    auto* native = test_support::WindowWidget(fixture.window)->findChild<QPlainTextEdit*>();
    QVERIFY(native != nullptr);
    // QTRY_COMPARE retries until the native geometry matches or a timeout passes, since the widget
    // may apply its geometry after Settle returns.
    QTRY_COMPARE(native->viewport()->geometry(), QRect(4, 4, last.width() - 8, last.height() - 4));
    Close(fixture.window);
}

// The macro creates no Qt application object of its own.
QTEST_APPLESS_MAIN(TextViewTest)
#include "TextViewTest.moc"
