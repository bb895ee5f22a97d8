// BTextView's calls that work on its native Qt text widget: editing, selection, the
// clipboard, caret moves, fonts and line layout. The text model and undo are in
// kit/interface/TextView.cpp.

#include <TextView.h>

#include <File.h>
#include <Message.h>
#include <Window.h>

#include "LooperPrivate.h"
#include "TextEditWidget.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using kit_private::kBullet;
using kit_private::kMsgTakeFocus;

// A UTF-8 continuation byte has its top two bits set to 10: 0xA9 & 0xC0 gives 0x80 and counts,
// while 'A' (0x41) gives 0x40 and does not. Select uses this to keep the ends of a selection off
// the middle of a character.
bool IsContinuation(char byte)
{
    return (static_cast<uchar>(byte) & 0xc0) == 0x80;
}

} // namespace

BTextView::~BTextView()
{
    // The native widget can outlive the view for a moment, so detaching it stops its event
    // handlers from reaching back through the view pointer.
    if (auto* native = static_cast<KitTextEdit*>(Private()->native.data()))
        native->Detach();
}

void BTextView::Init(BRect textRect, const BFont* font, const rgb_color* color)
{
    fTextRect = textRect;
    RememberTextInsets();
    if (font != nullptr)
        SetFont(font);
    if (color != nullptr)
        fTextColor = *color;
    SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    SetLowColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    // Init only stores the hook. RealizeNative runs when the private side invokes it, not here.
    Private()->realize = [this] { RealizeNative(); };
}

void BTextView::AttachedToWindow()
{
    BView::AttachedToWindow();
    // Resizes while detached sent no frame events.
    TextRectFollowsFrame();
    // The text rect follows the frame before the widget is created. SyncNative then parents the
    // widget to the window's widget and places it over the view.
    CreateNative();
    SyncNative();
}

void BTextView::Draw(BRect)
{
    // The view paints nothing itself. DrawNativeOffscreen returns early unless the window draws
    // into an offscreen bitmap, so on screen the Qt widget shows the text.
    Private()->DrawNativeOffscreen();
}

void BTextView::FrameResized(float newWidth, float newHeight)
{
    // The text rect and the widget's geometry are updated before the base class hears of the
    // resize.
    TextRectFollowsFrame();
    SyncNative();
    BView::FrameResized(newWidth, newHeight);
}

void BTextView::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    KitTextEdit* native = Native();
    if (native == nullptr)
        return;
    // BView::MakeFocus can leave the view unfocused, so Qt focus moves only when IsFocus agrees
    // and the widget accepts focus at all.
    if (focus && IsFocus()) {
        if (!native->hasFocus() && native->focusPolicy() != Qt::NoFocus)
            native->setFocus(Qt::OtherFocusReason);
    } else if (!focus && native->hasFocus() && Window() != nullptr) {
        // Losing focus gives Qt focus to the window's widget, which is where KitTextEdit sends its
        // keys.
        Window()->Private()->widget->setFocus(Qt::OtherFocusReason);
    }
}

void BTextView::InsertText(const char* text, int32 length, int32 offset, const text_run_array*)
{
    if (text == nullptr || length <= 0)
        return;
    offset = std::clamp(offset, 0, TextLength());
    std::string piece(text, static_cast<size_t>(length));
    // With a widget, inserting through a QTextCursor moves the widget's selection along with the
    // text. ToDisplay maps the offset against fText before it changes.
    if (KitTextEdit* native = Native()) {
        QTextCursor cursor(native->document());
        cursor.setPosition(ToDisplay(offset));
        QString display = QString::fromUtf8(piece.c_str(), static_cast<int>(piece.size()));
        // Hidden typing shows one bullet per code point: "é" is two bytes but one bullet.
        if (fTypingHidden)
            display = QString(display.toUcs4().size(), kBullet);
        cursor.insertText(display);
    } else {
        // Without a widget, the stored selection shifts by hand. A caret at 5, after inserting 3
        // bytes at 5, moves to 8, past the new text.
        if (fSelectionStart >= offset)
            fSelectionStart += length;
        if (fSelectionEnd >= offset)
            fSelectionEnd += length;
    }
    // fText changes only after the widget, because ToDisplay above converted against the old text.
    fText.insert(static_cast<size_t>(offset), piece);
    TextChanged();
}

void BTextView::DeleteText(int32 fromOffset, int32 toOffset)
{
    fromOffset = std::clamp(fromOffset, 0, TextLength());
    // The end is clamped to at least the start, so a reversed range becomes empty and returns
    // below.
    toOffset = std::clamp(toOffset, fromOffset, TextLength());
    if (fromOffset == toOffset)
        return;
    if (KitTextEdit* native = Native()) {
        QTextCursor cursor(native->document());
        cursor.setPosition(ToDisplay(fromOffset));
        cursor.setPosition(ToDisplay(toOffset), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        // Offsets at or past the deleted range move back by its length, and offsets inside it
        // collapse to its start. Deleting 2..5 turns 7 into 4, 3 into 2, and leaves 1 as 1.
        auto shift = [&](int32 value) {
            if (value >= toOffset)
                return value - (toOffset - fromOffset);
            return std::min(value, fromOffset);
        };
        fSelectionStart = shift(fSelectionStart);
        fSelectionEnd = shift(fSelectionEnd);
    }
    fText.erase(static_cast<size_t>(fromOffset), static_cast<size_t>(toOffset - fromOffset));
    TextChanged();
}

void BTextView::SetText(const char* text, int32 length, const text_run_array* runs)
{
    if (TextLength() > 0)
        DeleteText(0, TextLength());
    if (text != nullptr && length > 0)
        InsertText(text, static_cast<int32>(strnlen(text, static_cast<size_t>(length))), 0, runs);
    // Undo and redo are cleared after the delete and insert, so setting text cannot be undone.
    fUndo.clear();
    fRedo.clear();
    fLastWasTyping = false;
    Select(TextLength(), TextLength());
    // The caret waits at the end, but the text shows from its start.
    if (KitTextEdit* native = Native()) {
        native->horizontalScrollBar()->setValue(0);
        native->verticalScrollBar()->setValue(0);
    }
}

void BTextView::Copy(BClipboard*)
{
    // Hidden text (a password) never leaves the view.
    if (fTypingHidden)
        return;
    int32 start = 0;
    int32 end = 0;
    GetSelection(&start, &end);
    if (start == end)
        return;
    std::string selected
        = fText.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // The text goes to the system clipboard through Qt. The BClipboard argument is not used.
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(selected.c_str(), static_cast<int>(selected.size())));
}

void BTextView::Paste(BClipboard*)
{
    if (!fEditable)
        return;
    QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    // CRLF pairs become single newlines before filtering.
    text.replace("\r\n", "\n");
    std::string filtered;
    // Each byte is checked against fDisallowed on its own.
    for (char byte : text) {
        if (fDisallowed.count(static_cast<uchar>(byte)) == 0)
            filtered += byte;
    }
    ReplaceSelection(filtered.c_str(), static_cast<int32>(filtered.size()), false);
}

void BTextView::Select(int32 startOffset, int32 endOffset)
{
    startOffset = std::clamp(startOffset, 0, TextLength());
    endOffset = std::clamp(endOffset, startOffset, TextLength());
    // The ends widen outward: the start steps back and the end steps forward until each sits on a
    // character start. With "é" at bytes 0..1, Select(1, 1) becomes 0..2, the whole character.
    while (startOffset > 0 && IsContinuation(fText[static_cast<size_t>(startOffset)]))
        startOffset--;
    while (endOffset < TextLength() && IsContinuation(fText[static_cast<size_t>(endOffset)]))
        endOffset++;
    fSelectionStart = startOffset;
    fSelectionEnd = endOffset;
    if (kit_private::OffGuiThread())
        MarkNativeStale();
    if (KitTextEdit* native = Native()) {
        QTextCursor cursor = native->textCursor();
        cursor.setPosition(ToDisplay(startOffset));
        cursor.setPosition(ToDisplay(endOffset), QTextCursor::KeepAnchor);
        native->setTextCursor(cursor);
    }
}

void BTextView::GetSelection(int32* startOffset, int32* endOffset) const
{
    int32 start = fSelectionStart;
    int32 end = fSelectionEnd;
    // When a widget exists, its cursor wins over the stored fields, since clicks and cursor keys
    // move it directly. Qt's selectionStart is never past selectionEnd.
    if (KitTextEdit* native = Native()) {
        QTextCursor cursor = native->textCursor();
        start = FromDisplay(cursor.selectionStart());
        end = FromDisplay(cursor.selectionEnd());
    }
    if (startOffset != nullptr)
        *startOffset = start;
    if (endOffset != nullptr)
        *endOffset = end;
}

void BTextView::MoveCaret(uint32 key, uint32 modifiers)
{
    KitTextEdit* native = Native();
    // Without a widget there is only a rough fallback. Left and Right collapse to one character
    // before the start or after the end. Home, Up and Page Up go to 0. Every other key, unknown
    // keys included, goes to the end.
    if (native == nullptr) {
        int32 start = 0;
        int32 end = 0;
        GetSelection(&start, &end);
        if (key == B_LEFT_ARROW)
            Select(PreviousCharStart(start), PreviousCharStart(start));
        else if (key == B_RIGHT_ARROW)
            Select(NextCharEnd(end), NextCharEnd(end));
        else if (key == B_HOME || key == B_UP_ARROW || key == B_PAGE_UP)
            Select(0, 0);
        else
            Select(TextLength(), TextLength());
        return;
    }
    int qtKey = Qt::Key_unknown;
    switch (key) {
    case B_LEFT_ARROW:
        qtKey = Qt::Key_Left;
        break;
    case B_RIGHT_ARROW:
        qtKey = Qt::Key_Right;
        break;
    case B_UP_ARROW:
        qtKey = Qt::Key_Up;
        break;
    case B_DOWN_ARROW:
        qtKey = Qt::Key_Down;
        break;
    case B_HOME:
        qtKey = Qt::Key_Home;
        break;
    case B_END:
        qtKey = Qt::Key_End;
        break;
    case B_PAGE_UP:
        qtKey = Qt::Key_PageUp;
        break;
    case B_PAGE_DOWN:
        qtKey = Qt::Key_PageDown;
        break;
    // With a widget, keys other than these are ignored.
    default:
        return;
    }
    Qt::KeyboardModifiers qtModifiers;
    // Shift extends the selection only in a selectable view. Command becomes Control, which Qt's
    // key handling uses for word and document moves.
    if ((modifiers & B_SHIFT_KEY) != 0 && fSelectable)
        qtModifiers |= Qt::ShiftModifier;
    if ((modifiers & B_COMMAND_KEY) != 0)
        qtModifiers |= Qt::ControlModifier;
    QKeyEvent event(QEvent::KeyPress, qtKey, qtModifiers);
    // PassKey calls QPlainTextEdit's handler directly, skipping KitTextEdit's override, which
    // would send the key back to the window.
    native->PassKey(&event);
}

void BTextView::ScrollToOffset(int32 offset)
{
    KitTextEdit* native = Native();
    if (native == nullptr)
        return;
    // The cursor moves to the offset only long enough for ensureCursorVisible to scroll there,
    // then the saved selection is put back.
    QTextCursor saved = native->textCursor();
    QTextCursor cursor(native->document());
    cursor.setPosition(ToDisplay(std::clamp(offset, 0, TextLength())));
    native->setTextCursor(cursor);
    native->ensureCursorVisible();
    native->setTextCursor(saved);
}

void BTextView::ScrollToSelection()
{
    // This scrolls to the cursor's position, which is the moving end of the selection.
    if (KitTextEdit* native = Native())
        native->ensureCursorVisible();
}

void BTextView::SetFontAndColor(
    int32 startOffset, int32 endOffset, const BFont* font, uint32 mode, const rgb_color* color)
{
    KitTextEdit* native = Native();
    // The styled path needs a stylable view, a non-empty range and a widget. Anything else changes
    // the whole view.
    if (fStylable && startOffset != endOffset && native != nullptr) {
        // Styled text: the range alone changes, as the user sees it.
        QTextCursor cursor(native->document());
        cursor.setPosition(ToDisplay(startOffset));
        cursor.setPosition(ToDisplay(endOffset), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        if (font != nullptr) {
            BFont current;
            GetFont(&current);
            // mode picks which parts of font replace the current font.
            current.CopyFrom(*font, mode);
            format.setFont(kit_qfont(current));
        }
        if (color != nullptr)
            format.setForeground(QColor(color->red, color->green, color->blue));
        // Merging keeps any character properties this format leaves unset.
        cursor.mergeCharFormat(format);
        return;
    }
    // Plain text has one font and one colour throughout.
    if (font != nullptr) {
        BFont current;
        GetFont(&current);
        current.CopyFrom(*font, mode);
        SetFont(&current);
        // A new font changes the line breaks, so the layout cached by Lines is dropped.
        fLinesValid = false;
    }
    if (color != nullptr)
        fTextColor = *color;
    SyncNative();
    if (fResizable)
        ResizeToText();
}

void BTextView::SetTextRect(BRect rect)
{
    fTextRect = rect;
    RememberTextInsets();
    // The text rect bounds the lines, so the cached layout is rebuilt on next use.
    fLinesValid = false;
    SyncNative();
}

void BTextView::SetTabWidth(float width)
{
    fTabWidth = width;
    fLinesValid = false;
    SyncNative();
}

void BTextView::MakeSelectable(bool selectable)
{
    fSelectable = selectable;
    // Turning selection off collapses any selection to its end.
    if (!selectable)
        Select(fSelectionEnd, fSelectionEnd);
    SyncNative();
}

void BTextView::MakeEditable(bool editable)
{
    fEditable = editable;
    SyncNative();
}

void BTextView::SetWordWrap(bool wrap)
{
    fWordWrap = wrap;
    fLinesValid = false;
    SyncNative();
}

void BTextView::SetAlignment(alignment flag)
{
    fAlignment = flag;
    SyncNative();
}

void BTextView::MakeResizable(bool resize, BView* resizeView)
{
    fResizable = resize;
    // The resize view is kept only while resizing is on.
    fResizeView = resize ? resizeView : nullptr;
    fLinesValid = false;
    SyncNative();
    if (resize)
        ResizeToText();
}

void BTextView::HideTyping(bool enabled)
{
    if (enabled == fTypingHidden)
        return;
    int32 start = 0;
    int32 end = 0;
    // The selection is read in byte offsets before setPlainText replaces the widget's text and
    // resets its cursor. Select restores it afterwards.
    GetSelection(&start, &end);
    fTypingHidden = enabled;
    if (KitTextEdit* native = Native()) {
        QString display = QString::fromUtf8(fText.c_str());
        if (enabled)
            display = QString(display.toUcs4().size(), kBullet);
        native->setPlainText(display);
    }
    fLinesValid = false;
    Select(start, end);
}

const std::vector<BTextView::LineInfo>& BTextView::Lines() const
{
    BFont font;
    GetFont(&font);
    // The cache is reused only while it is valid and the wrap width and font match those it was
    // built with.
    if (fLinesValid && fLinesWrapWidth == WrapWidth() && fLinesFont == font)
        return fLines;
    fLines.clear();
    fLinesWrapWidth = WrapWidth();
    fLinesFont = font;
    QFont qtFont = kit_qfont(font);
    QTextOption option;
    // Lines break at word boundaries first. A word wider than the line breaks anywhere.
    option.setWrapMode(Wraps() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTabStopDistance(fTabWidth);

    size_t paragraphStart = 0;
    // The text gets one QTextLayout per paragraph split at '\n'. "ab\n\ncd" gives "ab", "" and
    // "cd", with the empty one at bytes 3..3. A trailing newline adds a final empty paragraph.
    while (true) {
        size_t paragraphEnd = fText.find('\n', paragraphStart);
        size_t stop = paragraphEnd == std::string::npos ? fText.size() : paragraphEnd;
        std::string paragraph = fText.substr(paragraphStart, stop - paragraphStart);
        QString text = QString::fromUtf8(paragraph.c_str(), static_cast<int>(paragraph.size()));
        if (fTypingHidden)
            text = QString(text.toUcs4().size(), kBullet);
        // QTextLayout counts positions from the paragraph's display start. Adding displayStart and
        // mapping with FromDisplay gives byte offsets into fText.
        int32 displayStart = ToDisplay(static_cast<int32>(paragraphStart));
        QTextLayout layout(text, qtFont);
        layout.setTextOption(option);
        layout.beginLayout();
        size_t before = fLines.size();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(fLinesWrapWidth);
            int32 lineStart = FromDisplay(displayStart + line.textStart());
            int32 lineEnd = FromDisplay(displayStart + line.textStart() + line.textLength());
            fLines.push_back({ lineStart, lineEnd, static_cast<float>(line.naturalTextWidth()) });
        }
        layout.endLayout();
        // A paragraph whose layout produced no lines still gets one entry spanning its bytes with
        // zero width, so empty lines are counted.
        if (fLines.size() == before)
            fLines.push_back({ static_cast<int32>(paragraphStart), static_cast<int32>(stop), 0 });
        if (paragraphEnd == std::string::npos)
            break;
        paragraphStart = paragraphEnd + 1;
    }
    fLinesValid = true;
    return fLines;
}
