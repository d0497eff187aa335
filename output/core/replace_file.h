#pragma once
// Whole-file reads and writes for the document files: a write goes to a
// temporary file beside the target and is renamed over it, so a failed write
// leaves the old file as it was.
#include <cstddef>
#include <string>

namespace kvx::rich {

struct FileError {
    int number = 0;           // the system's error number
    std::string description;  // readable, naming the file
};

// A document the viewer opens is held whole in memory, several times over
// once laid out: a file beyond this is refused before it is read.
inline constexpr size_t kMaxDocumentBytes = size_t{64} << 20;

// Fails with EFBIG for a file beyond kMaxDocumentBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes, FileError& error);
// Up to n bytes from the start of the file.
bool ReadFileStart(const std::string& path, size_t n, std::string& bytes, FileError& error);
bool ReplaceFile(const std::string& path, const std::string& bytes, FileError& error);

}  // namespace kvx::rich
