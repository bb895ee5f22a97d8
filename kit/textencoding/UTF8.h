// Conversion between the platform's text encodings and UTF-8.
#pragma once

#include <SupportDefs.h>

// The character written for one that has no form in the target encoding (ASCII SUB).
#define B_SUBSTITUTE 0x1A

// The source and target encodings, by number; the numbers are stored in files and
// preferences, so they never change.
enum {
    B_ISO1_CONVERSION = 0, // ISO 8859-1, Latin 1
    B_ISO2_CONVERSION,
    B_ISO3_CONVERSION,
    B_ISO4_CONVERSION,
    B_ISO5_CONVERSION,
    B_ISO6_CONVERSION,
    B_ISO7_CONVERSION,
    B_ISO8_CONVERSION,
    B_ISO9_CONVERSION,
    B_ISO10_CONVERSION, // ISO 8859-10
    B_MAC_ROMAN_CONVERSION,
    B_SJIS_CONVERSION, // Shift-JIS
    B_EUC_CONVERSION, // EUC packed Japanese
    B_JIS_CONVERSION, // JIS X 0208 with escape sequences; stateful
    B_MS_WINDOWS_CONVERSION, // Windows code page 1252
    B_UNICODE_CONVERSION, // UCS-2, big-endian
    B_KOI8R_CONVERSION,
    B_MS_WINDOWS_1251_CONVERSION,
    B_MS_DOS_866_CONVERSION,
    B_MS_DOS_CONVERSION, // MS-DOS code page 437
    B_EUC_KR_CONVERSION,
    B_ISO13_CONVERSION,
    B_ISO14_CONVERSION,
    B_ISO15_CONVERSION
};

// Converts *sourceLength bytes of source in the given encoding into at most
// *destinationLength bytes of UTF-8. On return the two lengths hold the bytes consumed and
// the bytes written. A full destination is not an error: the conversion stops after the last
// whole character that fits and returns B_OK. So does an incomplete multi-byte character at
// the end of the source, which stays unconsumed. Characters without a UTF-8 form become
// substitute. state carries the shift state of stateful encodings (JIS) from one call to the
// next; start with 0. Returns B_OK, B_BAD_VALUE for an unknown encoding or missing argument,
// or another error code when the system cannot convert at all.
status_t convert_to_utf8(uint32 sourceEncoding, const char* source, int32* sourceLength,
    char* destination, int32* destinationLength, int32* state, char substitute = B_SUBSTITUTE);

// The reverse of convert_to_utf8, with the same rules; characters the target encoding cannot
// hold become substitute.
status_t convert_from_utf8(uint32 destinationEncoding, const char* source, int32* sourceLength,
    char* destination, int32* destinationLength, int32* state, char substitute = B_SUBSTITUTE);
