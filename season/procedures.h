#pragma once
// Small shared procedures: chooser lists without duplicates, file tests, and the
// season bounds of a week index.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/services.h"
#include "season/tables.h"

namespace kvx {

// Index of `text` in the list (compared ignoring case), appended at the end
// first when missing. A text of blanks only gives 0 and changes nothing.
int ComboFindOrAdd(ChooserList& list, std::string_view text);

// True when the path names an existing file (not a folder); a path with "*" or
// "?" is never a file. The file name is matched ignoring case.
bool FileExists(const std::filesystem::path& path);

// What a name holds, matched ignoring case as FileExists matches it. Other is a
// folder, a pipe or a device: FileExists is true for some of these, and none of
// them may be opened as a data file, since a pipe would block the reader.
enum class NameHolds { File, Nothing, Other };
NameHolds WhatNameHolds(const std::filesystem::path& path);

// First and last week index of the loaded season that holds week index w (w >= 0;
// throws std::out_of_range otherwise). The newest season ends at WeekCount.
int SeasonStartOf(const SharedTables& t, int w);
int SeasonEndOf(const SharedTables& t, int w);

// Games index of field 0 of the last game slot (65) of week block w.
int32_t WeekBlockEnd(int w);

}  // namespace kvx
