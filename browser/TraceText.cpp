#include <TraceText.h>

#include <cstdio>

namespace {

void AppendCode(std::string* escaped, unsigned char value)
{
    char code[5];
    std::snprintf(code, sizeof(code), "\\x%02X", value);
    *escaped += code;
}

// The length of the well-formed UTF-8 sequence at text, or 0 when there is none.
size_t SequenceLength(const unsigned char* text)
{
    const unsigned char first = text[0];
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // No overlong forms, no surrogates.
        if (first == 0xE0)
            low = 0xA0;
        else if (first == 0xED)
            high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0)
            low = 0x90;
        else if (first == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++) {
        if (text[i] < 0x80 || text[i] > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

std::string EscapeControlCharacters(const char* text)
{
    std::string escaped;
    AppendEscapedText(&escaped, text);
    return escaped;
}

void AppendEscapedText(std::string* out, const char* text)
{
    if (text == nullptr)
        return;
    std::string& escaped = *out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; bytes[i] != '\0';) {
        // Printable ASCII, the usual case, goes in runs.
        size_t run = i;
        while (bytes[run] >= 0x20 && bytes[run] < 0x7F)
            run++;
        if (run > i) {
            escaped.append(text + i, run - i);
            i = run;
            continue;
        }
        const unsigned char value = bytes[i];
        if (value < 0x80) {
            // A C0 control or DEL: every other ASCII byte went with the run.
            AppendCode(&escaped, value);
            i++;
            continue;
        }
        const size_t length = SequenceLength(bytes + i);
        if (length == 0) {
            // A byte outside any character: one of 0x80 to 0x9F is a C1 control to a
            // terminal that reads bytes as they come.
            if (value <= 0x9F)
                AppendCode(&escaped, value);
            else
                escaped += static_cast<char>(value);
            i++;
            continue;
        }
        // U+0080 to U+009F, the C1 controls, are the two bytes C2 80 to C2 9F.
        const bool control = value == 0xC2 && bytes[i + 1] <= 0x9F;
        for (size_t k = 0; k < length; k++) {
            if (control)
                AppendCode(&escaped, bytes[i + k]);
            else
                escaped += static_cast<char>(bytes[i + k]);
        }
        i += length;
    }
}
