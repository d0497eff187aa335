#pragma once
// What the machine holds for a located file: its date and size, and the
// strings of its version resource (Windows PE files) or of its version note
// (native libraries, which carry no version resource).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/core/list_file.h"

namespace mendar {

// The raw version resource (VS_VERSIONINFO) of a PE file; nothing when the
// file is no PE file or has no version resource.
std::optional<std::string> ReadVersionResource(const std::string& path);

// Queries into a version resource, like the system's version query: block keys
// match without regard to case.
class VersionResource {
public:
    explicit VersionResource(std::string data) : data_(std::move(data)) {}
    // The language and code page pairs of "\VarFileInfo\Translation".
    std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> Translations() const;
    // A text value such as "\StringFileInfo\040904B0\ProductName".
    std::optional<std::string> QueryString(std::string_view subBlock) const;

private:
    struct Block {
        std::size_t begin = 0, end = 0;  // the whole block
        std::string key;
        std::size_t valueBegin = 0, valueBytes = 0;
        std::uint16_t type = 0;
        std::size_t childrenBegin = 0;
    };
    std::optional<Block> ParseBlock(std::size_t at, std::size_t limit) const;
    std::optional<Block> Find(std::string_view subBlock) const;
    std::string data_;
};

// The note beside a native library: "<file>.version", lines "Name=Value" for
// the eight version strings (names without regard to case; "#" or ";" starts
// a comment line). Nothing when there is no note.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadVersionNote(const std::string& path);

// "MM/DD/YYYY  size" in local time; false, with the question-mark text, when
// the file's data cannot be read.
bool FormatDiskInfo(const std::string& path, std::string& out);
// Fills DiskInfo and the eight strings of `local`, whose name holds the path.
// 0 when the file's data cannot be read.
int ReadLocalVersionInfo(ComponentRecord& local);
// 0 when all nine compared values are equal, else the number of the first difference.
int CompareComponentRecords(const ComponentRecord& preferred, const ComponentRecord& local);

}  // namespace mendar
