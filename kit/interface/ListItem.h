// BListItem: one row of a BListView. The item knows its height and width, whether it is
// selected and enabled, and, for outline lists, its level and whether its sub-rows show.
// The list that shows an item does not own it unless the list's owner says so.
#pragma once

#include <Rect.h>
#include <SupportDefs.h>

class BFont;
class BView;

class BListItem {
public:
    explicit BListItem(uint32 outlineLevel = 0, bool expanded = true);
    virtual ~BListItem();

    BListItem(const BListItem&) = delete;
    BListItem& operator=(const BListItem&) = delete;

    // Draws the row into owner within frame; complete asks for the background too.
    virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
    // Called by the list when the item joins it and when its font changes: the default
    // takes the owner's width and the font's line height.
    virtual void Update(BView* owner, const BFont* font);

    float Height() const { return fHeight; }
    float Width() const { return fWidth; }
    void SetHeight(float height) { fHeight = height; }
    void SetWidth(float width) { fWidth = width; }

    bool IsSelected() const { return fSelected; }
    void Select() { fSelected = true; }
    void Deselect() { fSelected = false; }

    virtual void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }

    bool IsExpanded() const { return fExpanded; }
    void SetExpanded(bool expanded) { fExpanded = expanded; }
    uint32 OutlineLevel() const { return fLevel; }
    // Kit-private for the outline lists: the level follows where the row is added.
    void SetOutlineLevel(uint32 level) { fLevel = level; }

private:
    friend class BListView;

    float fHeight = 0;
    float fWidth = 0;
    uint32 fLevel;
    bool fSelected = false;
    bool fEnabled = true;
    bool fExpanded;
    // Where the list last saw the item, so IndexOf needs no search when nothing moved.
    mutable int32 fIndexHint = -1;
};
