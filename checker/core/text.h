#pragma once
// Text helpers of the checker. List files and registry exports come from
// Windows machines as often as from here, so they may arrive as UTF-8, as
// UTF-16 with a byte-order mark, or in the Windows Western code page; every
// text is held as UTF-8 inside the checker, and lengths that the file formats
// give in characters are counted in code points.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mendar {

bool IsValidUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf16LeToUtf8(std::string_view bytes);  // stops at an odd trailing byte
std::string Utf16BeToUtf8(std::string_view bytes);
// Byte-order mark first, then UTF-8 when the bytes are valid UTF-8, else code page 1252.
std::string DecodeText(std::string_view bytes);

std::size_t Utf8Length(std::string_view s);
// Bytes taken by the first `chars` code points (all of s when it has fewer).
std::size_t Utf8PrefixBytes(std::string_view s, std::size_t chars);
std::string Utf8Left(std::string_view s, std::size_t chars);
std::string Utf8From(std::string_view s, std::size_t fromChar);
void Utf8PopBack(std::string& s);  // removes the last code point

std::string ToLowerAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view s, std::string_view suffix);

// The whole content of a regular file of at most `limit` bytes; nothing for a
// folder, a device, a larger file or a read error. Every whole-file read of the
// checker goes through here, so no path a user or a registry names can end it.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit);

}  // namespace mendar
