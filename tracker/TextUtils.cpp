/*
 * Converts text from one of the table's encodings to UTF-8 by replacing the caller's heap buffer,
 * and turns CR and CRLF line endings into LF in place. ConvertToUTF8 maps an encoding index to the
 * system conversion constant, and p_ConvertToUTF8 does the conversion.
 */
#include <TextUtils.h>

#include <UTF8.h>

#include <cstring>
#include <iterator>
#include <new>

const int32 coding_translation_table[24] = {
    B_ISO1_CONVERSION,
    B_ISO2_CONVERSION,
    B_ISO3_CONVERSION,
    B_ISO4_CONVERSION,
    B_ISO5_CONVERSION,
    B_ISO6_CONVERSION,
    B_ISO7_CONVERSION,
    B_ISO8_CONVERSION,
    B_ISO9_CONVERSION,
    B_ISO10_CONVERSION,
    B_MAC_ROMAN_CONVERSION,
    B_SJIS_CONVERSION,
    B_EUC_CONVERSION,
    B_JIS_CONVERSION,
    B_MS_WINDOWS_CONVERSION,
    B_UNICODE_CONVERSION,
    B_KOI8R_CONVERSION,
    B_MS_WINDOWS_1251_CONVERSION,
    B_MS_DOS_866_CONVERSION,
    B_MS_DOS_CONVERSION,
    B_EUC_KR_CONVERSION,
    B_ISO13_CONVERSION,
    B_ISO14_CONVERSION,
    B_ISO15_CONVERSION,
};

int32 TextUtils::ConvertToUTF8(char** text, int32 index)
{
    // A negative index is returned unchanged, and no conversion is done.
    if (index < 0)
        return index;
    // The table holds 24 entries, so only indices 0 to 23 convert.
    if (index >= static_cast<int32>(std::size(coding_translation_table)))
        return B_BAD_INDEX;
    return p_ConvertToUTF8(static_cast<uint32>(coding_translation_table[index]), text);
}

int32 TextUtils::p_ConvertToUTF8(uint32 conversion, char** text)
{
    if (text == nullptr || *text == nullptr)
        return B_BAD_VALUE;

    const size_t length = std::strlen(*text);
    // No encoding needs more than four UTF-8 bytes for one source byte.
    if (length > static_cast<size_t>(INT32_MAX / 4))
        return B_BAD_VALUE;
    int32 sourceLength = static_cast<int32>(length);
    int32 destinationLength = 4 * sourceLength;
    // The extra byte holds the closing NUL written after the converted bytes.
    char* converted = new (std::nothrow) char[static_cast<size_t>(destinationLength) + 1];
    if (converted == nullptr)
        return B_NO_MEMORY;

    int32 state = 0;
    const status_t status = convert_to_utf8(
        conversion, *text, &sourceLength, converted, &destinationLength, &state, B_SUBSTITUTE);
    // On any failure *text is left as it was and still belongs to the caller.
    if (status != B_OK) {
        delete[] converted;
        return status;
    }

    // A NUL in the output would cut the text short wherever it is read as a C string.
    for (int32 i = 0; i < destinationLength; ++i) {
        if (converted[i] == '\0')
            converted[i] = ' ';
    }
    converted[destinationLength] = '\0';

    // *text must have come from new[], because it is freed with delete[] and replaced by the
    // converted buffer.
    delete[] * text;
    *text = converted;
    return B_OK;
}

void TextUtils::ConvertReturnsToLF(char* text)
{
    if (text == nullptr)
        return;
    size_t read = 0;
    size_t write = 0;
    for (;;) {
        const char byte = text[read];
        if (byte == '\r') {
            text[write] = '\n';
            // A CR followed by LF becomes one LF, so "a\r\nb" becomes "a\nb"; write never gets
            // ahead of read, so the text can only shrink in place.
            read += text[read + 1] == '\n' ? 2 : 1;
        } else {
            text[write] = byte;
            if (byte == '\0')
                return;
            ++read;
        }
        ++write;
    }
}
