// CLVEasyItem: a row with ready-made cells, each empty, a text or a picture, drawn on a
// white background (grey when selected). The row owns its copies of texts and pictures.
// Its texts may be read from another thread while the window's thread draws the row.
#pragma once

#include <CLVListItem.h>
#include <GraphicsDefs.h>

#include <memory>
#include <string>
#include <vector>

class BBitmap;

class CLVEasyItem : public CLVListItem {
public:
    CLVEasyItem(
        uint32 level = 0, bool superItem = false, bool expanded = false, float minHeight = 0);
    ~CLVEasyItem() override;

    void DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete) override;

    // Copies text; "" or null clears the cell. A truncated text ends with an ellipsis
    // when the column is too narrow; otherwise the cell cuts it off.
    virtual void SetColumnContent(
        int column, const char* text, bool truncate = false, bool rightJustify = false);
    // With copy the row keeps its own copy and the caller keeps (and deletes) bitmap;
    // without it the row draws the caller's bitmap, which must outlive the row. The
    // picture is drawn horizontalOffset pixels from the cell's edge.
    void SetColumnContent(int column, const BBitmap* bitmap, float horizontalOffset = 2.0f,
        bool copy = true, bool rightJustify = false);
    // The cell's text, or null when it is empty or holds a picture. A row that keeps its
    // texts its own way answers for them here; every reader of a cell's text asks this.
    virtual const char* GetColumnContentText(int column) const;
    // The cell's picture, or null. A row that keeps its pictures its own way answers here.
    virtual const BBitmap* GetColumnContentBitmap(int column) const;

    // The sort function for easy rows: the texts of column key compared byte by byte
    // without regard to the case of ASCII letters; a row without text there, or that is
    // not an easy row, compares equal.
    static int CompareItems(const CLVListItem* a, const CLVListItem* b, int32 key);

protected:
    // The row's background: white, grey when selected.
    rgb_color Background() const;
    // A cell's content as the row draws it, over the background, for a row that keeps some
    // of its cells itself: a text on one line, cut off or truncated with an ellipsis when
    // it does not fit; a picture offset pixels from the cell's edge.
    void DrawCellText(
        BView* owner, BRect rect, const char* text, bool truncate, bool rightJustify) const;
    void DrawCellPicture(
        BView* owner, BRect rect, const BBitmap* bitmap, float offset, bool rightJustify) const;

private:
    struct Cell {
        enum class Kind : uint8 {
            Empty,
            Text,
            Picture
        };
        Kind kind = Kind::Empty;
        bool truncate = false;
        bool rightJustify = false;
        float offset = 0;
        std::string text;
        std::shared_ptr<const BBitmap> bitmap;
    };

    Cell& CellAt(int column);

    std::vector<Cell> fCells;
};
