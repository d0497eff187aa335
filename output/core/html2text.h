#pragma once
// Plain text from an HTML page, for a text box or a plain-text file. One
// left-to-right pass that knows a handful of tags (title, body, paragraphs,
// line breaks, tables, lists, options, scripts, comments) and the Latin-1
// character references; long lines wrap at column 75. Texts are UTF-8 in
// memory; output lines end with CR LF.
#include <filesystem>
#include <string>
#include <string_view>

namespace kvx {

// The page as plain text. When outputFile is not empty the text is also
// written there (replacing it, in the program's text code page, followed by a
// line end); a failure to write is ignored, as the text is the result.
std::string HTML2Text(std::string_view html, const std::filesystem::path& outputFile = {});

// The text of a character reference's name (what stands between "&" and ";"):
// "amp", "eacute", "#233", "#xE9" ... ; empty for a name it does not know.
std::string HtmlEntityChar(std::string_view name);

// Writes text the way HTML2Text's output file is written (code page 1252, one
// line end after it) through the shared synced write and rename
// ("<file>.~kvx-<pid>.tmp"); false with the reason in *error when it could not be
// written, the old file then as it was.
bool WriteConvertedText(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr);

}  // namespace kvx
