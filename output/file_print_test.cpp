#include "output/file_print.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <filesystem>
#include <fstream>

#include "season/temp_folder_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A print that made no pages (its painter never started) has nothing to put
// over the old file: it fails, and the file keeps every byte. The same print
// with a page drawn replaces it, so the refusal is the empty output's alone.
TEST(FilePrint, AnEmptyOutputFailsAndLeavesTheOldFileWhole) {
    testing::TempFolder dir;
    const fs::path pdf = dir / "report.pdf";
    std::ofstream(pdf, std::ios::binary) << "%PDF-1.4 the earlier print's pages";
    const std::string before = Bytes(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(FilePrint::PrintsToFile(printer));

    {
        FilePrint empty(printer);
        EXPECT_EQ(empty.Save(), "Could not write " + pdf.string() + ": Input/output error");
    }
    EXPECT_EQ(Bytes(pdf), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "a temporary file was left beside the print";

    FilePrint drawn(printer);
    QPainter painter(&drawn.Device());
    painter.drawText(100, 100, "a page");
    ASSERT_TRUE(painter.end());
    EXPECT_EQ(drawn.Save(), std::nullopt);
    EXPECT_TRUE(Bytes(pdf).starts_with("%PDF-"));
    EXPECT_NE(Bytes(pdf), before);
}

}  // namespace
}  // namespace kvx
