#pragma once
// A print on the current printer that goes to a file. The file is written as
// every other file the program writes: the pages are made in memory on a PDF
// writer of their own with the printer's page, resolution and title, and only
// whole pages replace the file, through its temporary file. A full disk or a
// missing folder leaves the old file as it was and says why. The shared
// printer is never started for a file, so a failed print cannot leave it
// active and refusing the next print's file name.
#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>
#include <memory>
#include <optional>
#include <string>

class QPrinter;

namespace kvx {

class FilePrint {
public:
    // The printer's output file, with its settings. Only for a printer that
    // prints to a file (PrintsToFile).
    explicit FilePrint(const QPrinter& printer);
    ~FilePrint();
    FilePrint(const FilePrint&) = delete;
    FilePrint& operator=(const FilePrint&) = delete;

    static bool PrintsToFile(const QPrinter& printer);

    // The device to paint the pages on.
    QPdfWriter& Device() { return *writer_; }
    const std::string& Target() const { return target_; }

    // Puts the pages, painted and ended, over the file. On failure the file
    // keeps its old bytes, no temporary file is left, and the result is the
    // message: "Could not write <file>: <the system's reason>".
    std::optional<std::string> Save();

private:
    std::string target_;
    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
};

}  // namespace kvx
