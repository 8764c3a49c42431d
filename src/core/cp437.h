#pragma once
// Code page 437, the screen alphabet: every byte a screen cell or the printer
// holds is a code page 437 character. Source texts are written in UTF-8 and
// encoded once with fromUtf8.

#include <cstdint>
#include <string>
#include <string_view>

namespace lodewise::cp437 {

// The Unicode character that code page 437 byte b shows.
char32_t toUnicode(std::uint8_t b);

// The byte from 128 to 255 that shows Unicode character c, or 0 when none
// does. (The characters below 128 are bytes of their own.)
std::uint8_t highByteFor(char32_t c);

// Code page 437 bytes of a UTF-8 text; a character the code page lacks becomes '?'.
std::string fromUtf8(std::string_view utf8);

// UTF-8 text of code page 437 bytes (for tests, logs and UTF-8 terminals).
std::string toUtf8(std::string_view bytes);

}  // namespace lodewise::cp437
