// BMenuItem: one entry of a menu: a label, an optional keyboard shortcut, and either a
// message it sends when chosen or a submenu it opens. The item owns its message and its
// submenu; the menu it is added to owns the item.
#pragma once

#include <Invoker.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <string>

class BMenu;
class BMessage;

class BMenuItem : public BInvoker {
public:
    // shortcut 0 means none; the Command key (Ctrl here) is always part of a shortcut,
    // modifiers adds Shift, Option or Control to it.
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // An item that opens submenu (owned by the item from here on); its label is the
    // submenu's name.
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    ~BMenuItem() override;

    // Sends a copy of the message with "when", "source" (this item) and "index" added, to
    // the item's target or, without one, to the window of the menu bar it belongs to.
    // A disabled item sends nothing.
    status_t Invoke(BMessage* message = nullptr) override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }
    virtual void SetEnabled(bool enabled);
    // False also when a menu above the item is disabled.
    bool IsEnabled() const;
    virtual void SetMarked(bool marked);
    bool IsMarked() const { return fMarked; }
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = nullptr) const;

    BMenu* Submenu() const { return fSubmenu; }
    BMenu* Menu() const { return fMenu; }
    // In the menu's coordinates; valid once the menu has laid its items out.
    BRect Frame() const { return fFrame; }

protected:
    // The size of the item's content (its label), which the menu adds its margins to.
    virtual void GetContentSize(float* width, float* height);
    // Draws the content with the menu's drawing state, from the menu's pen, which the menu
    // has moved to ContentLocation(): the label in the high colour, hanging below the pen.
    // The shortcut is drawn on the label's baseline.
    virtual void DrawContent();
    // Draws the whole item: background, mark, content, shortcut and submenu arrow.
    virtual void Draw();
    virtual void Highlight(bool highlight);
    bool IsSelected() const { return fSelected; }
    // The top-left point of the content, in the menu's coordinates.
    BPoint ContentLocation() const;

private:
    friend class BMenu;
    friend class BMenuBar;
    friend struct MenuSession;

    void Install(BMenu* menu);
    // The shortcut as shown at the item's right, e.g. "Ctrl+Q"; empty without one.
    std::string ShortcutText() const;

    std::string fLabel;
    BMenu* fSubmenu = nullptr;
    BMenu* fMenu = nullptr;
    BRect fFrame;
    uint32 fModifiers = 0;
    char fShortcut = 0;
    bool fEnabled = true;
    bool fMarked = false;
    bool fSelected = false;
    // The baseline the label was drawn on, for the shortcut to share; set while drawing.
    float fLabelBaseline = 0;
};
