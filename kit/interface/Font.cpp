// BFont: font descriptions with pixel sizes, measured through the kit's font glue.

#include <Font.h>

#include "FontGlue.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Family and face are set before the size, and SetFamilyAndFace derives the style name from the
// face, so kBoldFont gets the style "Bold"; a size of zero or less would leave the default 10.
BFont MakeFont(const char* family, uint16 face, float size)
{
    BFont font;
    font.SetFamilyAndFace(family, face);
    font.SetSize(size);
    return font;
}

const BFont kPlainFont = MakeFont("DejaVu Sans", B_REGULAR_FACE, 10.0f);
const BFont kBoldFont = MakeFont("DejaVu Sans", B_BOLD_FACE, 14.0f);
const BFont kFixedFont = MakeFont("DejaVu Sans Mono", B_REGULAR_FACE, 10.0f);

// Only the bold and italic bits choose the name; the other face bits are ignored. For example,
// 0x21 (bold and italic) gives "Bold Oblique", while B_UNDERSCORE_FACE alone (0x02) gives "Book".
const char* StyleForFace(uint16 face)
{
    bool bold = (face & B_BOLD_FACE) != 0;
    bool italic = (face & B_ITALIC_FACE) != 0;
    if (bold && italic)
        return "Bold Oblique";
    if (bold)
        return "Bold";
    if (italic)
        return "Oblique";
    return "Book";
}

} // namespace

const BFont* be_plain_font = &kPlainFont;
const BFont* be_bold_font = &kBoldFont;
const BFont* be_fixed_font = &kFixedFont;

BFont::BFont()
    : fFamily("DejaVu Sans")
    , fStyle("Book")
{
}

// Starts from the default font, so a null pointer leaves DejaVu Sans, Book, 10 px.
BFont::BFont(const BFont* other)
    : BFont()
{
    if (other != nullptr)
        *this = *other;
}

bool BFont::operator==(const BFont& other) const
{
    // The style string is compared as well. SetFamilyAndStyle with "Italic" and SetFace with
    // B_ITALIC_FACE give the same face, but the fonts compare unequal ("Italic" against
    // "Oblique").
    return fFamily == other.fFamily && fStyle == other.fStyle && fSize == other.fSize
        && fShear == other.fShear && fRotation == other.fRotation && fFace == other.fFace
        && fSpacing == other.fSpacing && fFlags == other.fFlags;
}

status_t BFont::SetFamilyAndStyle(const char* family, const char* style)
{
    if (family != nullptr)
        fFamily = family;
    if (style != nullptr) {
        fStyle = style;
        // The style string is kept as given, and the face is guessed from its words. "Bold Italic"
        // gives 0x21, and a style such as "Light" with neither word gives B_REGULAR_FACE.
        uint16 face = 0;
        if (strstr(style, "Bold") != nullptr)
            face |= B_BOLD_FACE;
        if (strstr(style, "Oblique") != nullptr || strstr(style, "Italic") != nullptr)
            face |= B_ITALIC_FACE;
        fFace = face != 0 ? face : static_cast<uint16>(B_REGULAR_FACE);
    }
    return B_OK;
}

void BFont::SetFamilyAndFace(const char* family, uint16 face)
{
    if (family != nullptr)
        fFamily = family;
    SetFace(face);
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
    // Names longer than 63 characters are cut to fit the array, still with a terminator.
    if (family != nullptr)
        snprintf(*family, sizeof(font_family), "%s", fFamily.c_str());
    if (style != nullptr)
        snprintf(*style, sizeof(font_style), "%s", fStyle.c_str());
}

void BFont::SetSize(float size)
{
    fSize = size > 0 ? size : fSize;
}

void BFont::SetShear(float shear)
{
    fShear = shear;
}

void BFont::SetRotation(float rotation)
{
    fRotation = rotation;
}

void BFont::SetFace(uint16 face)
{
    // Face 0 is taken as regular, and the style name is rebuilt from the face, which replaces any
    // name set through SetFamilyAndStyle.
    fFace = face != 0 ? face : static_cast<uint16>(B_REGULAR_FACE);
    fStyle = StyleForFace(fFace);
}

void BFont::GetHeight(font_height* height) const
{
    if (height == nullptr)
        return;
    kit_private::FontHeight(*this, height);
}

float BFont::StringWidth(const char* string) const
{
    if (string == nullptr)
        return 0;
    return StringWidth(string, static_cast<int32>(strlen(string)));
}

float BFont::StringWidth(const char* string, int32 length) const
{
    // length is an upper bound: strnlen stops at the terminator, so "abc" with length 10 measures
    // three bytes.
    if (string == nullptr || length <= 0)
        return 0;
    return kit_private::FontStringWidth(
        *this, string, strnlen(string, static_cast<size_t>(length)));
}

void BFont::GetStringWidths(
    const char* const strings[], const int32 lengths[], int32 count, float widths[]) const
{
    // strings, lengths and widths must each hold count entries; a count of zero or less writes
    // nothing.
    for (int32 index = 0; index < count; index++)
        widths[index] = StringWidth(strings[index], lengths[index]);
}

void BFont::CopyFrom(const BFont& other, uint32 mask)
{
    // Family-and-style also copies the face, and B_FONT_FACE also copies the style name, so name
    // and face stay in step; B_FONT_ENCODING has no field here and copies nothing.
    if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
        fFamily = other.fFamily;
        fStyle = other.fStyle;
        fFace = other.fFace;
    }
    if ((mask & B_FONT_SIZE) != 0)
        fSize = other.fSize;
    if ((mask & B_FONT_SHEAR) != 0)
        fShear = other.fShear;
    if ((mask & B_FONT_ROTATION) != 0)
        fRotation = other.fRotation;
    if ((mask & B_FONT_SPACING) != 0)
        fSpacing = other.fSpacing;
    if ((mask & B_FONT_FACE) != 0) {
        fFace = other.fFace;
        fStyle = other.fStyle;
    }
    if ((mask & B_FONT_FLAGS) != 0)
        fFlags = other.fFlags;
}

void BFont::PrintToStream() const
{
    printf("BFont { \"%s\" \"%s\" %.1f px, face 0x%x }\n", fFamily.c_str(), fStyle.c_str(),
        static_cast<double>(fSize), fFace);
}
