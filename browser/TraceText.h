// TraceText: makes text from outside safe to write to a terminal. Holds no state.
#pragma once

#include <string>

// text with every control character written as \xHH, byte by byte, so that a name a remote
// tracker sent cannot drive the user's terminal: the C0 controls (bytes below 0x20, and
// 0x7F), the C1 controls U+0080 to U+009F (the two bytes of each), and the bytes 0x80 to
// 0x9F that are not part of a UTF-8 character (C1 controls to a terminal that reads bytes).
// Every other byte, the rest of UTF-8 included, passes unchanged. A null text gives "".
[[nodiscard]] std::string EscapeControlCharacters(const char* text);
// The same, appended to out.
void AppendEscapedText(std::string* out, const char* text);
