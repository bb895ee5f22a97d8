// HAboutWindow: the programs' About window: icon, name, version, build date and a comment,
// optionally two links. It sizes itself to its texts, centres itself on the screen and
// deletes itself when closed; its views belong to its view hierarchy.
#pragma once

#include <String.h>
#include <Window.h>

class BStringView;
class CTextView;
class HAboutView;

class HAboutWindow : public BWindow {
public:
    HAboutWindow(const char* name, const char* builtDate, const char* comment);
    // The same with a link to a web page and one to an e-mail address under the comment.
    HAboutWindow(const char* name, const char* builtDate, const char* comment, const char* url,
        const char* email);
    ~HAboutWindow() override;

    void MessageReceived(BMessage* message) override;

    void InitGUI();
    void LoadIcon();
    void LoadVersion();
    void CalcFontHeights();
    void SetAppName(const char* name);
    void SetBuiltDate(const char* date);
    void SetVersion(const char* version);
    void SetComment(const char* comment);

    // The version line's text (without "Version ") from a version record: major, middle,
    // minor, variety and internal as 32-bit numbers at its start. Empty for a record of
    // 20 bytes or less.
    [[nodiscard]] static BString VersionText(const void* record, size_t size);
    // What the links open: the web text from "http:" on, or all of it without one; the
    // e-mail text after its last space, else after its first colon, else all of it, after
    // "mailto:".
    [[nodiscard]] static BString WebAddress(const char* url);
    [[nodiscard]] static BString MailAddress(const char* email);

private:
    void Build(const char* name, const char* builtDate, const char* comment, const char* url,
        const char* email);
    void AddLinks(const char* url, const char* email);

    BStringView* fNameView = nullptr;
    BStringView* fVersionView = nullptr;
    BStringView* fDateView = nullptr;
    HAboutView* fAboutView = nullptr;
    CTextView* fCommentView = nullptr;
    float fTitleHeight = 0;
    float fLineHeight = 0;
};
