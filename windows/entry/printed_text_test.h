#pragma once
// What a test printed on the current printer set to write a PDF: the PDF's
// text through pdftotext, laid out as on the page; empty when it cannot be read.
#include <QProcess>
#include <QString>
#include <filesystem>
#include <string>

namespace kvx::testing {

inline std::string PrintedText(const std::filesystem::path& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput().toStdString();
}

}  // namespace kvx::testing
