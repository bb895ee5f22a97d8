// BTextView: a view of editable, selectable text. The view owns its text (UTF-8; offsets
// are byte offsets, as on the platform). A native Qt text widget shows it and gives the
// desktop's selection, clipboard and input methods, but every change of the text passes
// through the InsertText and DeleteText hooks, typed and pasted text included, so
// subclasses see all edits.
#pragma once

#include <View.h>

#include <set>
#include <string>
#include <vector>

class BClipboard;
class BFile;
class KitTextEdit;

struct text_run {
    int32 offset;
    BFont font;
    rgb_color color;
};

struct text_run_array {
    int32 count;
    text_run runs[1];
};

class BTextView : public BView {
public:
    BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
    BTextView(BRect frame, const char* name, BRect textRect, const BFont* initialFont,
        const rgb_color* initialColor, uint32 resizingMode, uint32 flags);
    ~BTextView() override;

    void MessageReceived(BMessage* message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    // On screen the native widget draws the text; in a bitmap, this draws it into the
    // bitmap's pixels.
    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float newWidth, float newHeight) override;
    void MakeFocus(bool focus = true) override;
    // The width of the widest line and the height of all lines, plus the text rect's
    // margins.
    void GetPreferredSize(float* width, float* height) override;

    // Replace the whole text. They call DeleteText and InsertText, like any edit, but
    // clear the undo history.
    void SetText(const char* text, const text_run_array* runs = nullptr);
    void SetText(const char* text, int32 length, const text_run_array* runs = nullptr);
    // Reads length bytes of file from offset.
    void SetText(BFile* file, int32 offset, int32 length, const text_run_array* runs = nullptr);

    // Insert at the caret (replacing nothing), or at offset.
    void Insert(const char* text, const text_run_array* runs = nullptr);
    void Insert(const char* text, int32 length, const text_run_array* runs = nullptr);
    void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
    // Delete the selection, or the bytes from start to finish.
    void Delete();
    void Delete(int32 start, int32 finish);

    const char* Text() const { return fText.c_str(); }
    int32 TextLength() const { return static_cast<int32>(fText.size()); }
    void GetText(int32 offset, int32 length, char* buffer) const;
    uchar ByteAt(int32 offset) const;

    // Lines as laid out in the text rect (wrapped lines count separately).
    int32 CountLines() const;
    int32 CurrentLine() const;
    int32 LineAt(int32 offset) const;
    float LineWidth(int32 lineNumber = 0) const;
    float LineHeight(int32 lineNumber = 0) const;
    float TextHeight(int32 startLine, int32 endLine) const;

    // The desktop clipboard; the argument is accepted for the platform's signature.
    virtual void Cut(BClipboard* clipboard = nullptr);
    virtual void Copy(BClipboard* clipboard = nullptr);
    virtual void Paste(BClipboard* clipboard = nullptr);
    void Clear();
    // Undoes the user's last edit (typing, pasting, cutting); repeated, the ones before.
    virtual void Undo(BClipboard* clipboard = nullptr);
    void SetDoesUndo(bool undo);
    bool DoesUndo() const { return fDoesUndo; }

    virtual void Select(int32 startOffset, int32 endOffset);
    void SelectAll();
    void GetSelection(int32* startOffset, int32* endOffset) const;
    void ScrollToOffset(int32 offset);
    void ScrollToSelection();

    void SetFontAndColor(
        const BFont* font, uint32 mode = B_FONT_ALL, const rgb_color* color = nullptr);
    void SetFontAndColor(int32 startOffset, int32 endOffset, const BFont* font,
        uint32 mode = B_FONT_ALL, const rgb_color* color = nullptr);
    void GetFontAndColor(int32 offset, BFont* font, rgb_color* color = nullptr) const;
    void GetFontAndColor(BFont* font, uint32* sameProperties, rgb_color* color = nullptr,
        bool* sameColor = nullptr) const;

    void SetTextRect(BRect rect);
    BRect TextRect() const { return fTextRect; }
    void SetStylable(bool stylable);
    bool IsStylable() const { return fStylable; }
    void SetTabWidth(float width);
    float TabWidth() const { return fTabWidth; }
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const { return fSelectable; }
    void MakeEditable(bool editable = true);
    bool IsEditable() const { return fEditable; }
    void SetWordWrap(bool wrap);
    bool DoesWordWrap() const { return fWordWrap; }
    void SetMaxBytes(int32 max);
    int32 MaxBytes() const { return fMaxBytes; }
    void DisallowChar(uint32 character);
    void AllowChar(uint32 character);
    void SetAlignment(alignment flag);
    alignment Alignment() const { return fAlignment; }
    void SetAutoindent(bool state) { fAutoindent = state; }
    bool DoesAutoindent() const { return fAutoindent; }
    // A resizable view grows and shrinks to fit its text, keeping the margins around its
    // text rect, and lays its lines out without wrapping (resizeView, when given, grows
    // with it).
    void MakeResizable(bool resize, BView* resizeView = nullptr);
    bool IsResizable() const { return fResizable; }
    // Shows a bullet for every character; the text itself is kept and returned by Text().
    void HideTyping(bool enabled);
    bool IsTypingHidden() const { return fTypingHidden; }

protected:
    // The hooks every change passes through. The base versions change the text.
    virtual void InsertText(
        const char* text, int32 length, int32 offset, const text_run_array* runs);
    virtual void DeleteText(int32 fromOffset, int32 toOffset);

private:
    friend class KitTextEdit;

    struct Edit {
        bool insert;
        int32 offset;
        std::string text;
    };
    struct LineInfo {
        int32 start;
        int32 end;
        float width;
    };

    void Init(BRect textRect, const BFont* font, const rgb_color* color);
    void CreateNative();
    // Brings the native widget in line with the view's font, colours, flags and text rect.
    void SyncNative();
    void ReplaceSelection(const char* text, int32 length, bool typed);
    void DeleteRange(int32 start, int32 end);
    void PushUndo(std::vector<Edit> group, bool typed);
    void ApplyInverse(std::vector<std::vector<Edit>>& from, std::vector<std::vector<Edit>>& to);
    void Redo();
    // The native widget, on the GUI thread; null elsewhere, where the view's own record of
    // its text and selection is used and the widget catches up at the window's next sync.
    KitTextEdit* Native() const;
    // Off the GUI thread: the native widget no longer shows the view's record.
    void MarkNativeStale();
    // On the GUI thread, at the window's sync: makes the native widget of a view attached
    // by a worker, or reloads one that a worker's changes left behind.
    void RealizeNative();
    bool fNativeStale = false;
    void MoveCaret(uint32 key, uint32 modifiers);
    void TextChanged();
    void ResizeToText();
    const std::vector<LineInfo>& Lines() const;
    int32 ToDisplay(int32 byteOffset) const;
    int32 FromDisplay(int32 position) const;
    int32 PreviousCharStart(int32 offset) const;
    int32 NextCharEnd(int32 offset) const;
    bool Wraps() const;
    float WrapWidth() const;
    // Keeps the text rect's distances to the view's edges, however the view is resized.
    void RememberTextInsets();
    void TextRectFollowsFrame();

    std::string fText;
    BRect fTextRect;
    // The text rect's distances to the left, top, right and bottom edges of the view.
    BRect fTextInsets;
    rgb_color fTextColor = { 0, 0, 0, 255 };
    int32 fSelectionStart = 0;
    int32 fSelectionEnd = 0;
    bool fStylable = false;
    bool fSelectable = true;
    bool fEditable = true;
    bool fWordWrap = true;
    bool fTypingHidden = false;
    bool fAutoindent = false;
    bool fResizable = false;
    bool fDoesUndo = true;
    BView* fResizeView = nullptr;
    float fTabWidth = 28.0f;
    int32 fMaxBytes = 0x7fffffff;
    alignment fAlignment = B_ALIGN_LEFT;
    std::set<uint32> fDisallowed;
    // Undo history of the user's edits: each group is undone as a whole.
    std::vector<std::vector<Edit>> fUndo;
    std::vector<std::vector<Edit>> fRedo;
    bool fLastWasTyping = false;
    // Layout cache for the line queries, rebuilt after changes.
    mutable std::vector<LineInfo> fLines;
    mutable bool fLinesValid = false;
    mutable float fLinesWrapWidth = -1;
    mutable BFont fLinesFont;
};
