// Kit fonts as Qt fonts, sized in pixels, and measured through Qt.

#include "FontGlue.h"

#include "ViewPrivate.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

// The ascent, descent and leading come from Qt's metrics of the very font that kit_qfont builds,
// so the kit's heights agree with what Qt draws; Qt's fractional pixels are narrowed to float.
void kit_private::FontHeight(const BFont& font, font_height* height)
{
    QFontMetricsF metrics(kit_qfont(font));
    height->ascent = static_cast<float>(metrics.ascent());
    height->descent = static_cast<float>(metrics.descent());
    height->leading = static_cast<float>(metrics.leading());
}

// length counts bytes, not characters: the UTF-8 is decoded first. horizontalAdvance is how far
// the pen moves, which can differ from the width of the drawn ink.
float kit_private::FontStringWidth(const BFont& font, const char* text, size_t length)
{
    QFontMetricsF metrics(kit_qfont(font));
    QString string = QString::fromUtf8(text, static_cast<int>(length));
    return static_cast<float>(metrics.horizontalAdvance(string));
}

QFont kit_qfont(const BFont& font)
{
    QFont result(QString::fromUtf8(font.FamilyName()));
    // Qt takes whole pixel sizes: the kit's size is rounded, halves away from zero, and held at
    // least 1, so 11.5 gives 12 and 0.4 gives 1.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.Size()))));
    result.setBold((font.Face() & B_BOLD_FACE) != 0);
    result.setItalic((font.Face() & B_ITALIC_FACE) != 0);
    result.setUnderline((font.Face() & B_UNDERSCORE_FACE) != 0);
    result.setStrikeOut((font.Face() & B_STRIKEOUT_FACE) != 0);
    result.setHintingPreference(QFont::PreferFullHinting);
    return result;
}
