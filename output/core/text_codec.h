#pragma once
// Single characters in code page 1252, for the rich-text reader and writers
// (whole texts and UTF-8 convert with platform/values.h).
#include <string>

namespace kvx::rich {

// The code page 1252 byte of a character, -1 when it has none.
int Cp1252Byte(char32_t c);
// The character of a code page 1252 byte.
char32_t Cp1252Char(unsigned char b);

}  // namespace kvx::rich
