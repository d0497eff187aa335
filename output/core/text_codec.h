#pragma once
// Code points of UTF-8 text and their code page 1252 bytes, for the rich-text
// reader and writers.
#include <string>
#include <string_view>

namespace kvx::rich {

bool IsValidUtf8(std::string_view bytes);
// Invalid sequences become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t c);
// The code page 1252 byte of a character, -1 when it has none.
int Cp1252Byte(char32_t c);
// The character of a code page 1252 byte.
char32_t Cp1252Char(unsigned char b);

}  // namespace kvx::rich
