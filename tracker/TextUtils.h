// The text helpers of the tracker client: conversion of server texts to UTF-8 and of their
// line ends to line feeds. Holds no state; callers keep one on the stack.
#pragma once

#include <SupportDefs.h>

// Maps a conversion index (the client's "encoding" preference minus one) to the text
// encoding kit's conversion constant; the two are the same numbers.
extern const int32 coding_translation_table[24];

class TextUtils {
public:
    TextUtils() = default;

    // Converts the NUL-terminated heap text *text (allocated with new[]) from the encoding
    // at index in coding_translation_table to UTF-8. On success *text is replaced by a new
    // new[] array and the old one is deleted; the caller owns whichever it holds afterwards.
    // A negative index asks for no conversion and is returned as is; an index past the table
    // fails with B_BAD_INDEX. Any failure leaves *text untouched.
    int32 ConvertToUTF8(char** text, int32 index);
    // The conversion step itself, taking the encoding kit's constant.
    int32 p_ConvertToUTF8(uint32 conversion, char** text);

    // Rewrites CR LF and lone CR as LF, in place (the text only shrinks).
    void ConvertReturnsToLF(char* text);
};
