#pragma once
// How the windows of the formula read the numbers typed into their boxes. One
// reader serves showing, saving and refreshing, so a value never means one
// thing on screen and another in a file.
#include <optional>
#include <string>
#include <string_view>

namespace kvx {

// Blanks around the number are allowed; a sign, digits and one decimal point,
// written "." or, as many users type it, ","; an optional exponent. Nothing
// for an empty text, a thousands separator or anything else.
std::optional<double> ParseNumberBox(std::string_view text);

// The text a box shows for a value: plain decimal with ".", as formula files
// hold it.
std::string NumberBoxText(float value);

// A file name as the user typed it for a formula file in the program folder:
// true when it names no other folder (no separator, not "." or "..").
bool IsPlainFileName(std::string_view name);

// A formula file the engine's search wrote: "good" or "bad", digits, ".fla",
// in any case.
bool IsSearchResultName(std::string_view name);

// The editor's list hides every name that begins "good" or "bad" (any case)
// while "Exclude Good/Bad" is set.
bool LooksLikeGoodBad(std::string_view name);

}  // namespace kvx
