#pragma once
// Errors that the toolkit's classes raise to their callers, carrying the
// number, source and description the callers test and show ("Korvex.cRegistry",
// 26001, "Failed to create registry Key: '...").
#include <stdexcept>
#include <string>

namespace kvx {

// The program's executable name, which starts every class error's source.
inline constexpr const char* kProgramExeName = "Korvex";

class RaisedError : public std::runtime_error {
public:
    RaisedError(long number, std::string source, std::string description)
        : std::runtime_error(description.empty() ? source + " error " + std::to_string(number) : description),
          number_(number), source_(std::move(source)), description_(std::move(description)) {}
    long Number() const { return number_; }
    const std::string& Source() const { return source_; }
    const std::string& Description() const { return description_; }

private:
    long number_;
    std::string source_, description_;
};

}  // namespace kvx
