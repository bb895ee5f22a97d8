// TraceText: makes text from outside safe to write to a terminal. Holds no state.
#pragma once

#include <string>

// text with every control character (bytes below 0x20, and 0x7F) written as \xHH, so that a
// name a remote tracker sent cannot drive the user's terminal. Every other byte, UTF-8
// included, passes unchanged. A null text gives "".
[[nodiscard]] std::string EscapeControlCharacters(const char* text);
