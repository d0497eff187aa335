/*
 * Maps single characters to and from code page 1252, answering directly where byte and code point
 * agree and using the string converters for the rest.
 */
#include "output/core/text_codec.h"

#include "platform/values.h"

namespace kvx::rich {

int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    std::string one;
    Utf8Append(one, c);
    const std::string b = Utf8ToCp1252(one);
    // A real '?' has already returned above, so here it means no match.
    return b.size() == 1 && b[0] != '?' ? static_cast<unsigned char>(b[0]) : -1;
}

char32_t Cp1252Char(unsigned char b) {
    if (b < 0x80) return b;
    const std::string u = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
    size_t i = 0;
    return Utf8Next(u, i);
}

}  // namespace kvx::rich
