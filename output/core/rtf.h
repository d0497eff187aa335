#pragma once
// The rich-text file format, read and written. The reader never fails: unknown
// control words are skipped and malformed input ends the read with what was
// understood so far.
#include <string>
#include <string_view>

#include "output/core/rich_text.h"

namespace kvx::rich {

Document ReadRtf(std::string_view bytes);
// ANSI code page 1252 with font and colour tables; characters outside the code
// page as \uN.
std::string WriteRtf(const Document& doc);

// Rich-text markup written elsewhere in UTF-8 (a fetched notice), made what a
// code page 1252 page holds: ASCII, the markup, unchanged; every other
// character as WriteRtf writes it.
std::string MarkupInCodePage(std::string_view markup);

}  // namespace kvx::rich
