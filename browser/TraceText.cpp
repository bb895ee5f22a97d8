#include <TraceText.h>

#include <cstdio>

std::string EscapeControlCharacters(const char* text)
{
    std::string escaped;
    if (text == nullptr)
        return escaped;
    for (const char* byte = text; *byte != '\0'; byte++) {
        const auto value = static_cast<unsigned char>(*byte);
        if (value < 0x20 || value == 0x7F) {
            char code[5];
            std::snprintf(code, sizeof(code), "\\x%02X", value);
            escaped += code;
        } else {
            escaped += *byte;
        }
    }
    return escaped;
}
