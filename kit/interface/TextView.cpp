// BTextView: the text model, its hooks and undo. What works on the native Qt text widget
// that shows it is in kit/qt (TextViewNative.cpp, TextEditWidget.cpp).

#include <TextView.h>

#include <File.h>
#include <Message.h>
#include <Window.h>

#include "LooperPrivate.h"
#include "TextViewGlue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using kit_private::kMsgTakeFocus;

// A continuation byte matches 10xxxxxx in UTF-8. Cutting or stepping never stops on one, so a
// multi-byte character is never split.
bool IsContinuation(char byte)
{
    return (static_cast<uchar>(byte) & 0xc0) == 0x80;
}

} // namespace

// Construction --------------------------------------------------------------------------

BTextView::BTextView(
    BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_FRAME_EVENTS)
{
    // Both constructors share Init, and the text rect is given in the view's own coordinates.
    // B_FRAME_EVENTS is always added to the caller's flags.
    Init(textRect, nullptr, nullptr);
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, const BFont* initialFont,
    const rgb_color* initialColor, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_FRAME_EVENTS)
{
    Init(textRect, initialFont, initialColor);
}

// Hooks --------------------------------------------------------------------------------

void BTextView::MessageReceived(BMessage* message)
{
    // These are the same edit commands that KeyDown maps from Command shortcuts. kMsgTakeFocus
    // acts only on an attached view that is not already the focus, so a repeated message does not
    // run MakeFocus again.
    switch (message->what) {
    case B_CUT:
        Cut();
        break;
    case B_COPY:
        Copy();
        break;
    case B_PASTE:
        Paste();
        break;
    case B_UNDO:
        Undo();
        break;
    case B_SELECT_ALL:
        SelectAll();
        break;
    case kMsgTakeFocus:
        if (Window() != nullptr && !IsFocus())
            MakeFocus(true);
        break;
    default:
        BView::MessageReceived(message);
        break;
    }
}

void BTextView::DetachedFromWindow()
{
    // The selection is read while the view is still attached and kept in fSelectionStart and
    // fSelectionEnd.
    GetSelection(&fSelectionStart, &fSelectionEnd);
    BView::DetachedFromWindow();
}

// Keys are checked in a fixed order. Single-byte Command shortcuts come first, then editing and
// navigation keys, then other control bytes and Command combinations go to BView, then the
// disallowed set is checked, and only then is the text inserted. The modifiers come from the
// window's current message and are 0 if there is none.
void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes <= 0)
        return;
    uint32 modifiers = 0;
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
        modifiers = static_cast<uint32>(Window()->CurrentMessage()->FindInt32("modifiers"));

    if ((modifiers & B_COMMAND_KEY) != 0 && numBytes == 1) {
        switch (bytes[0]) {
        case 'x':
            Cut();
            return;
        case 'c':
            Copy();
            return;
        case 'v':
            Paste();
            return;
        case 'z':
            Undo();
            return;
        case 'Z':
            Redo();
            return;
        case 'a':
            SelectAll();
            return;
        default:
            break;
        }
    }

    int32 start = 0;
    int32 end = 0;
    GetSelection(&start, &end);
    switch (static_cast<uchar>(bytes[0])) {
    // Backspace with no selection removes one whole character. For example, in "aé" (bytes 61 C3
    // A9) with the caret at 3, PreviousCharStart gives 1, so both bytes of é go together.
    case B_BACKSPACE:
        if (fEditable)
            DeleteRange(start != end ? start : PreviousCharStart(start), end);
        return;
    case B_DELETE:
        if (fEditable)
            DeleteRange(start, start != end ? end : NextCharEnd(end));
        return;
    case B_LEFT_ARROW:
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
    case B_DOWN_ARROW:
    case B_HOME:
    case B_END:
    case B_PAGE_UP:
    case B_PAGE_DOWN:
        // A view that can be neither selected nor edited does not move a caret, and passes the key
        // to BView instead.
        if (fSelectable || fEditable)
            MoveCaret(static_cast<uchar>(bytes[0]), modifiers);
        else
            BView::KeyDown(bytes, numBytes);
        return;
    case B_ENTER:
        // Enter and Tab go through ReplaceSelection before the disallowed set is checked.
        // Disallowing them has no effect on these keys here.
        if (fEditable)
            ReplaceSelection("\n", 1, true);
        return;
    case B_TAB:
        if (fEditable)
            ReplaceSelection("\t", 1, true);
        return;
    default:
        break;
    }
    if (static_cast<uchar>(bytes[0]) < 0x20 || (modifiers & B_COMMAND_KEY) != 0) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    if (!fEditable)
        return;
    // Only single-byte input is checked against the disallowed set; multi-byte characters are
    // always inserted.
    if (numBytes == 1 && fDisallowed.count(static_cast<uchar>(bytes[0])) != 0)
        return;
    ReplaceSelection(bytes, numBytes, true);
}

// The preferred width is the widest laid-out line, plus the left inset and the right margin. The
// preferred height is the line count times the line height, plus the top inset and the bottom
// margin. Margins are measured from the bounds and clamped at 0. For example, 3 lines at 15 with
// 2-pixel top and bottom insets give 49.
void BTextView::GetPreferredSize(float* width, float* height)
{
    BRect bounds = Bounds();
    float widest = 0;
    for (const LineInfo& line : Lines())
        widest = std::max(widest, line.width);
    float count = static_cast<float>(Lines().size());
    if (width != nullptr)
        *width = std::ceil(widest) + (fTextRect.left - bounds.left)
            + std::max(0.0f, bounds.right - fTextRect.right);
    if (height != nullptr)
        *height = count * LineHeight() + (fTextRect.top - bounds.top)
            + std::max(0.0f, bounds.bottom - fTextRect.bottom);
}

// Text ---------------------------------------------------------------------------------

void BTextView::SetText(const char* text, const text_run_array* runs)
{
    // A null text becomes length 0, which replaces the current text with nothing.
    SetText(text, text != nullptr ? static_cast<int32>(strlen(text)) : 0, runs);
}

// At most length bytes are read from offset. A short read keeps what arrived, and an error, a zero
// read or bad arguments all leave the text empty.
void BTextView::SetText(BFile* file, int32 offset, int32 length, const text_run_array* runs)
{
    std::string buffer;
    if (file != nullptr && offset >= 0 && length > 0) {
        buffer.resize(static_cast<size_t>(length));
        ssize_t read = file->ReadAt(offset, buffer.data(), buffer.size());
        buffer.resize(read > 0 ? static_cast<size_t>(read) : 0);
    }
    SetText(buffer.data(), static_cast<int32>(buffer.size()), runs);
}

void BTextView::Insert(const char* text, const text_run_array* runs)
{
    Insert(text, text != nullptr ? static_cast<int32>(strlen(text)) : 0, runs);
}

void BTextView::Insert(const char* text, int32 length, const text_run_array* runs)
{
    int32 start = 0;
    int32 end = 0;
    GetSelection(&start, &end);
    Insert(start, text, length, runs);
}

// strnlen stops at an embedded NUL, so only the bytes before it are inserted. Null or non-positive
// input does nothing. The insertion goes through the InsertText hook, so subclasses see it.
void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array* runs)
{
    if (text == nullptr || length <= 0)
        return;
    InsertText(text, static_cast<int32>(strnlen(text, static_cast<size_t>(length))), offset, runs);
}

void BTextView::Delete()
{
    int32 start = 0;
    int32 end = 0;
    GetSelection(&start, &end);
    Delete(start, end);
}

void BTextView::Delete(int32 start, int32 finish)
{
    DeleteText(start, finish);
}

// buffer must hold length + 1 bytes and always ends with NUL. Both offset and length are clamped
// to the text: with 5 bytes of text, offset 3 and length 10 copy 2 bytes.
void BTextView::GetText(int32 offset, int32 length, char* buffer) const
{
    if (buffer == nullptr)
        return;
    offset = std::clamp(offset, 0, TextLength());
    length = std::clamp(length, 0, TextLength() - offset);
    memcpy(buffer, fText.data() + offset, static_cast<size_t>(length));
    buffer[length] = '\0';
}

// Any offset outside the text, including one at the end, returns 0.
uchar BTextView::ByteAt(int32 offset) const
{
    if (offset < 0 || offset >= TextLength())
        return 0;
    return static_cast<uchar>(fText[static_cast<size_t>(offset)]);
}

// The line cache is rebuilt lazily by Lines() on the next use. A change made off the GUI thread
// only marks the native widget stale, and a resizable view resizes to fit the new text.
void BTextView::TextChanged()
{
    fLinesValid = false;
    if (kit_private::OffGuiThread())
        MarkNativeStale();
    if (fResizable)
        ResizeToText();
}

// The right and bottom insets are stored as distances from the frame's far edges.
// TextRectFollowsFrame can then rebuild the rect for any size.
void BTextView::RememberTextInsets()
{
    // Measured from the view's own size, so scrolling does not count.
    BRect frame = Frame();
    fTextInsets = BRect(fTextRect.left, fTextRect.top, frame.Width() - fTextRect.right,
        frame.Height() - fTextRect.bottom);
}

// For example, a frame 100 wide with left and right insets of 3 gives a text rect from 3 to 97.
// Lines are re-laid because the wrap width may have changed.
void BTextView::TextRectFollowsFrame()
{
    // From the insets rather than by the change in size, so a view squeezed to nothing and
    // grown again gets its whole text rect back.
    BRect frame = Frame();
    fTextRect = BRect(fTextInsets.left, fTextInsets.top, frame.Width() - fTextInsets.right,
        frame.Height() - fTextInsets.bottom);
    fLinesValid = false;
}

// The target width is the widest line rounded up, plus the text rect's left edge, plus 1, plus the
// kept right margin. For example, a widest line of 80.3, left 2 and right margin 2 give 86, and
// bounds 70 wide give a delta of 16. The view, its text rect and fResizeView all move by the same
// delta, so the view can shrink as well as grow.
void BTextView::ResizeToText()
{
    float widest = 0;
    for (const LineInfo& line : Lines())
        widest = std::max(widest, line.width);
    // The margin right of the text rect is kept, as the one left of it is.
    float rightMargin = std::max(0.0f, Bounds().right - fTextRect.right);
    float width = std::ceil(widest) + fTextRect.left + 1 + rightMargin;
    float delta = width - Bounds().Width();
    if (delta == 0)
        return;
    fTextRect.right += delta;
    ResizeBy(delta, 0);
    if (fResizeView != nullptr)
        fResizeView->ResizeBy(delta, 0);
}

// Editing by the user --------------------------------------------------------------------

void BTextView::ReplaceSelection(const char* text, int32 length, bool typed)
{
    // The replacement is cut to fit fMaxBytes after counting the bytes the selection frees. For
    // example, a maximum of 10, 8 bytes of text and a 2-byte selection leave room for 4. If the
    // cut falls inside a character, it moves back to that character's start: "aé" with room 2
    // keeps only "a".
    if (!fEditable)
        return;
    int32 start = 0;
    int32 end = 0;
    GetSelection(&start, &end);
    std::string piece(text, static_cast<size_t>(std::max(0, length)));
    // Room left under the byte limit, cut back to a whole character.
    int64 room = static_cast<int64>(fMaxBytes) - (TextLength() - (end - start));
    if (room < static_cast<int64>(piece.size())) {
        size_t keep = static_cast<size_t>(std::max<int64>(0, room));
        while (keep > 0 && keep < piece.size() && IsContinuation(piece[keep]))
            keep--;
        piece.resize(keep);
    }
    // With nothing left to insert and no selection there is no edit. This is the case for Clear
    // with an empty selection, or typing at the byte limit.
    if (piece.empty() && start == end)
        return;
    // The deletion is recorded before the insertion, because undo applies a group's edits in
    // reverse order.
    std::vector<Edit> group;
    if (start != end) {
        group.push_back({ false, start,
            fText.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)) });
        DeleteText(start, end);
    }
    if (!piece.empty()) {
        int32 before = TextLength();
        InsertText(piece.c_str(), static_cast<int32>(piece.size()), start, nullptr);
        // The inserted size is read back from the text length rather than taken from the piece, so
        // the undo record matches whatever a subclass's InsertText actually stored.
        int32 inserted = TextLength() - before;
        group.push_back({ true, start,
            fText.substr(static_cast<size_t>(start), static_cast<size_t>(std::max(0, inserted))) });
        start += inserted;
    }
    Select(start, start);
    ScrollToSelection();
    PushUndo(std::move(group), typed);
}

// The range is clamped to the text, and an empty range does nothing. The deletion is recorded as
// not typed, so it ends any run of typing that undo would merge.
void BTextView::DeleteRange(int32 start, int32 end)
{
    start = std::clamp(start, 0, TextLength());
    end = std::clamp(end, start, TextLength());
    if (start == end)
        return;
    std::vector<Edit> group { { false, start,
        fText.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)) } };
    DeleteText(start, end);
    Select(start, start);
    ScrollToSelection();
    PushUndo(std::move(group), false);
}

// Any new edit clears the redo stack. A typed single insertion that starts where the previous
// typed insertion ended is appended to it. For example, "a" at 5 followed by "b" at 6 becomes one
// undo step "ab" at 5. A merge leaves fLastWasTyping unchanged.
void BTextView::PushUndo(std::vector<Edit> group, bool typed)
{
    if (!fDoesUndo || group.empty())
        return;
    fRedo.clear();
    // Typing in a row is undone as one piece.
    if (typed && fLastWasTyping && !fUndo.empty() && group.size() == 1 && group[0].insert) {
        Edit& last = fUndo.back().back();
        if (last.insert && last.offset + static_cast<int32>(last.text.size()) == group[0].offset) {
            last.text += group[0].text;
            return;
        }
    }
    fUndo.push_back(std::move(group));
    fLastWasTyping = typed;
}

// Pops the latest group and applies each edit's opposite, last edit first. The opposite edits are
// kept in that same order, so applying the result again restores the original group: undo of
// [delete old, insert new] deletes new, reinserts old and pushes [delete new, insert old] for
// redo. The caret ends after the last text restored, or where the last removed text began.
void BTextView::ApplyInverse(
    std::vector<std::vector<Edit>>& from, std::vector<std::vector<Edit>>& to)
{
    if (from.empty() || !fEditable)
        return;
    std::vector<Edit> group = std::move(from.back());
    from.pop_back();
    std::vector<Edit> inverse;
    int32 caret = 0;
    for (auto edit = group.rbegin(); edit != group.rend(); ++edit) {
        int32 length = static_cast<int32>(edit->text.size());
        if (edit->insert) {
            DeleteText(edit->offset, edit->offset + length);
            caret = edit->offset;
        } else {
            InsertText(edit->text.c_str(), length, edit->offset, nullptr);
            caret = edit->offset + length;
        }
        inverse.push_back({ !edit->insert, edit->offset, edit->text });
    }
    to.push_back(std::move(inverse));
    fLastWasTyping = false;
    Select(caret, caret);
    ScrollToSelection();
}

// The clipboard argument is not used; undo works only from the view's own history.
void BTextView::Undo(BClipboard*)
{
    ApplyInverse(fUndo, fRedo);
}

void BTextView::Redo()
{
    ApplyInverse(fRedo, fUndo);
}

// Turning undo off also discards both histories, so turning it back on starts empty.
void BTextView::SetDoesUndo(bool undo)
{
    fDoesUndo = undo;
    if (!undo) {
        fUndo.clear();
        fRedo.clear();
    }
}

void BTextView::Cut(BClipboard* clipboard)
{
    // Hidden text, such as a password, is never cut. Copy runs first and the deletion is then
    // recorded as an untyped edit.
    if (!fEditable || fTypingHidden)
        return;
    Copy(clipboard);
    ReplaceSelection("", 0, false);
}

void BTextView::Clear()
{
    ReplaceSelection("", 0, false);
}

// Selection ------------------------------------------------------------------------------

void BTextView::SelectAll()
{
    Select(0, TextLength());
}

// Appearance -----------------------------------------------------------------------------

void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
    int32 start = 0;
    int32 end = 0;
    GetSelection(&start, &end);
    SetFontAndColor(start, end, font, mode, color);
}

// The offset is ignored. The whole text shares the view's one font and fTextColor, so every offset
// reports the same style.
void BTextView::GetFontAndColor(int32, BFont* font, rgb_color* color) const
{
    if (font != nullptr)
        GetFont(font);
    if (color != nullptr)
        *color = fTextColor;
}

void BTextView::GetFontAndColor(
    BFont* font, uint32* sameProperties, rgb_color* color, bool* sameColor) const
{
    GetFontAndColor(0, font, color);
    if (sameProperties != nullptr)
        *sameProperties = B_FONT_ALL;
    if (sameColor != nullptr)
        *sameColor = true;
}

void BTextView::SetStylable(bool stylable)
{
    fStylable = stylable;
}

void BTextView::SetMaxBytes(int32 max)
{
    // A negative maximum becomes 0. Existing text over the limit is cut back to a character
    // boundary: a maximum of 2 on "aé" keeps just "a". The cut goes straight to DeleteText, so it
    // adds no undo step.
    fMaxBytes = std::max(0, max);
    if (TextLength() > fMaxBytes) {
        int32 cut = fMaxBytes;
        while (cut > 0 && IsContinuation(fText[static_cast<size_t>(cut)]))
            cut--;
        DeleteText(cut, TextLength());
    }
}

void BTextView::DisallowChar(uint32 character)
{
    // Characters are compared as single bytes in KeyDown, so only values below 256 can ever match.
    fDisallowed.insert(character);
}

void BTextView::AllowChar(uint32 character)
{
    fDisallowed.erase(character);
}

// Lines --------------------------------------------------------------------------------

bool BTextView::Wraps() const
{
    // A view that resizes to its text widens instead of wrapping.
    return fWordWrap && !fResizable;
}

// A view that does not wrap lays out against an effectively unlimited width. A wrapping view with
// a zero-width rect still gets a width of 1.
float BTextView::WrapWidth() const
{
    return Wraps() ? std::max(1.0f, fTextRect.Width()) : 1.0e7f;
}

int32 BTextView::CountLines() const
{
    return static_cast<int32>(Lines().size());
}

// Returns the last line that starts at or before offset, scanning every line. A negative offset,
// or one before the first line, gives 0.
int32 BTextView::LineAt(int32 offset) const
{
    const std::vector<LineInfo>& lines = Lines();
    int32 result = 0;
    for (size_t index = 0; index < lines.size(); index++) {
        if (lines[index].start <= offset)
            result = static_cast<int32>(index);
    }
    return result;
}

int32 BTextView::CurrentLine() const
{
    int32 start = 0;
    GetSelection(&start, nullptr);
    return LineAt(start);
}

float BTextView::LineWidth(int32 lineNumber) const
{
    const std::vector<LineInfo>& lines = Lines();
    if (lineNumber < 0 || lineNumber >= static_cast<int32>(lines.size()))
        return 0;
    return lines[static_cast<size_t>(lineNumber)].width;
}

// Every line has the same height, taken from the view's font; the line number is ignored.
float BTextView::LineHeight(int32) const
{
    font_height height;
    GetFontHeight(&height);
    return std::ceil(height.ascent + height.descent + height.leading);
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
    int32 count = CountLines();
    startLine = std::clamp(startLine, 0, count - 1);
    endLine = std::clamp(endLine, startLine, count - 1);
    return static_cast<float>(endLine - startLine + 1) * LineHeight();
}

// Offsets --------------------------------------------------------------------------------

int32 BTextView::ToDisplay(int32 byteOffset) const
{
    int32 units = 0;
    size_t index = 0;
    size_t stop = static_cast<size_t>(std::clamp(byteOffset, 0, TextLength()));
    while (index < stop) {
        uchar lead = static_cast<uchar>(fText[index]);
        size_t length = lead < 0x80 ? 1
            : lead >= 0xf0          ? 4
            : lead >= 0xe0          ? 3
            : lead >= 0xc0          ? 2
                                    : 1;
        units += (!fTypingHidden && length == 4) ? 2 : 1;
        index += length;
    }
    return units;
}

// This is the inverse of ToDisplay. A position inside a surrogate pair rounds up to the end of its
// character. The result is capped at the text size in case a trailing sequence is cut short.
int32 BTextView::FromDisplay(int32 position) const
{
    int32 units = 0;
    size_t index = 0;
    while (index < fText.size() && units < position) {
        uchar lead = static_cast<uchar>(fText[index]);
        size_t length = lead < 0x80 ? 1
            : lead >= 0xf0          ? 4
            : lead >= 0xe0          ? 3
            : lead >= 0xc0          ? 2
                                    : 1;
        units += (!fTypingHidden && length == 4) ? 2 : 1;
        index += length;
    }
    return static_cast<int32>(std::min(index, fText.size()));
}

// Steps back to the lead byte of the character before offset; offset 0 or less gives 0.
int32 BTextView::PreviousCharStart(int32 offset) const
{
    if (offset <= 0)
        return 0;
    offset--;
    while (offset > 0 && IsContinuation(fText[static_cast<size_t>(offset)]))
        offset--;
    return offset;
}

// Steps forward past the character at offset to the next lead byte or the end of the text.
int32 BTextView::NextCharEnd(int32 offset) const
{
    if (offset >= TextLength())
        return TextLength();
    offset++;
    while (offset < TextLength() && IsContinuation(fText[static_cast<size_t>(offset)]))
        offset++;
    return offset;
}
