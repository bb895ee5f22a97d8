// BFont: a font description (family, style, size in pixels, face) and its measures. Fonts
// are plain values; the three system fonts are owned by the kit.
#pragma once

#include <SupportDefs.h>

#include <string>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63
using font_family = char[B_FONT_FAMILY_LENGTH + 1];
using font_style = char[B_FONT_STYLE_LENGTH + 1];

// Which properties SetFont copies.
enum : uint32 {
    B_FONT_FAMILY_AND_STYLE = 0x00000001,
    B_FONT_SIZE = 0x00000002,
    B_FONT_SHEAR = 0x00000004,
    B_FONT_ROTATION = 0x00000008,
    B_FONT_SPACING = 0x00000010,
    B_FONT_ENCODING = 0x00000020,
    B_FONT_FACE = 0x00000040,
    B_FONT_FLAGS = 0x00000080,
    B_FONT_ALL = 0x000000ff
};

enum : uint16 {
    B_ITALIC_FACE = 0x0001,
    B_UNDERSCORE_FACE = 0x0002,
    B_NEGATIVE_FACE = 0x0004,
    B_OUTLINED_FACE = 0x0008,
    B_STRIKEOUT_FACE = 0x0010,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040
};

enum {
    B_CHAR_SPACING = 0,
    B_STRING_SPACING = 1,
    B_BITMAP_SPACING = 2,
    B_FIXED_SPACING = 3
};

struct escapement_delta {
    float nonspace;
    float space;
};

struct font_height {
    float ascent;
    float descent;
    float leading;
};

class BFont {
public:
    BFont();
    BFont(const BFont& other) = default;
    explicit BFont(const BFont* other);
    BFont& operator=(const BFont& other) = default;
    bool operator==(const BFont& other) const;
    bool operator!=(const BFont& other) const { return !(*this == other); }

    status_t SetFamilyAndStyle(const char* family, const char* style);
    void SetFamilyAndFace(const char* family, uint16 face);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;
    // Size in pixels (this desktop's fonts are measured in pixels, as the platform's were).
    void SetSize(float size);
    float Size() const { return fSize; }
    void SetShear(float shear);
    float Shear() const { return fShear; }
    void SetRotation(float rotation);
    float Rotation() const { return fRotation; }
    void SetSpacing(uint8 spacing) { fSpacing = spacing; }
    uint8 Spacing() const { return fSpacing; }
    void SetFace(uint16 face);
    uint16 Face() const { return fFace; }
    void SetFlags(uint32 flags) { fFlags = flags; }
    uint32 Flags() const { return fFlags; }

    const char* FamilyName() const { return fFamily.c_str(); }
    const char* StyleName() const { return fStyle.c_str(); }

    void GetHeight(font_height* height) const;
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetStringWidths(
        const char* const strings[], const int32 lengths[], int32 count, float widths[]) const;

    // Copies the properties named by mask from other.
    void CopyFrom(const BFont& other, uint32 mask);

    void PrintToStream() const;

private:
    std::string fFamily;
    std::string fStyle;
    float fSize = 10.0f;
    float fShear = 90.0f;
    float fRotation = 0.0f;
    uint8 fSpacing = B_CHAR_SPACING;
    uint16 fFace = B_REGULAR_FACE;
    uint32 fFlags = 0;
};

// The system fonts: plain 10 px DejaVu Sans, bold, and fixed-width DejaVu Sans Mono.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;
