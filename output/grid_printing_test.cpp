#include "output/grid_printing.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <filesystem>
#include <fstream>

#include "output/core/print_grid.h"
#include "output/qt_print_surface.h"
#include "platform/services.h"
#include "season/temp_folder_test.h"
#include "toolkit/core/grid_model.h"
#include "toolkit/current_printer.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

void Fill(GridModel& grid, int rows) {
    grid.SetFont({.Name = "DejaVu Sans", .Size = 10});
    grid.AddColumn("team", "Team", 0, -1, 120);
    grid.AddColumn("pts", "Points", 0, -1, 60);
    grid.SetWidth(180 * 15);
    for (int r = 1; r <= rows; ++r) {
        char name[16];
        std::snprintf(name, sizeof name, "Row%03d", r);
        grid.CellDetails(r, 1, name);
        grid.CellDetails(r, 2, r * 3);
    }
}

// The pages of a PDF as text, one entry per page.
std::vector<std::string> PdfPages(const fs::path& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    const std::string text = p.readAllStandardOutput().toStdString();
    std::vector<std::string> pages;
    size_t from = 0;
    for (size_t at; (at = text.find('\f', from)) != std::string::npos; from = at + 1)
        pages.push_back(text.substr(from, at - from));
    return pages;
}

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The current printer writes a PDF for the length of a test.
class PdfPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        pdf = dir / "out.pdf";
        CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
        CurrentPrinter().setOutputFileName(QString::fromStdString(pdf.string()));
    }
    void TearDown() override { CurrentPrinter().setOutputFileName(QString()); }

    testing::TempFolder dir;
    fs::path pdf;
    ScriptedMessages messages;
};

TEST_F(PdfPrinter, GridOnSeveralPages) {
    GridModel grid;
    Fill(grid, 150);
    std::optional<GridFont> headingFont;
    bool asked = false;
    // The dialog is answered with the ordinary pointer; the hourglass is
    // gone when printing ends.
    ASSERT_TRUE(PrintGrid(grid, "Korvex Standings\r\nWeek 3", "Footer line", headingFont, true, true, 0.99f, 0,
                          messages, [&] {
                              EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
                              return asked = true;
                          }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.shown.empty());
    const auto pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), 3u);
    std::string all;
    for (const std::string& page : pages) {
        EXPECT_EQ(Occurrences(page, "Korvex Standings"), 1);
        EXPECT_EQ(Occurrences(page, "Footer line"), 1);
        EXPECT_EQ(Occurrences(page, "Team"), 1);
        all += page;
    }
    for (int r = 1; r <= 150; ++r) {
        char name[16];
        std::snprintf(name, sizeof name, "Row%03d", r);
        EXPECT_EQ(Occurrences(all, name), 1) << name;
    }
}

TEST_F(PdfPrinter, CancelPrintsNothing) {
    GridModel grid;
    Fill(grid, 3);
    std::optional<GridFont> headingFont;
    EXPECT_FALSE(PrintGrid(grid, "H", "F", headingFont, true, true, 0, 0, messages, [] { return false; }));
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PdfPrinter, PrinterThatCannotStartIsReported) {
    CurrentPrinter().setOutputFileName(QString::fromStdString((dir / "missing" / "x.pdf").string()));
    GridModel grid;
    Fill(grid, 3);
    std::optional<GridFont> headingFont;
    EXPECT_FALSE(PrintGrid(grid, "H", "F", headingFont, true, true, 0, 0, messages, [] { return true; }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The printer could not be started.");
}

TEST(QtPrintSurface, NoPrinterIsReported) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a real printer is installed";
    QPrinter none;  // not the program's printer, which the other tests share
    QtPrintSurface surface(none);
    GridModel grid;
    Fill(grid, 3);
    ScriptedMessages messages;
    PrintGridContext context;
    context.messages = &messages;
    std::optional<GridFont> headingFont;
    EXPECT_FALSE(PrintGrid(surface, grid, "H", "F", headingFont, false, true, 0, 0, context));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "No printer is installed.");
}

TEST_F(PdfPrinter, HtmlPrintWritesTheTemporaryPageAndPrintsIt) {
    qputenv("KORVEX_HOME", QByteArray::fromStdString(dir.path().string()));
    std::ofstream(dir / "~Temp.htm") << "an old page";
    GridModel grid;
    Fill(grid, 4);
    ASSERT_TRUE(PrintGridViaHtml(grid, "Korvex Lines for Week 3", {}, {}, {}, messages, [] { return true; }));
    qunsetenv("KORVEX_HOME");
    const auto pages = PdfPages(pdf);
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages[0].find("Korvex Lines for Week 3"), std::string::npos);
    EXPECT_NE(pages[0].find("Row004"), std::string::npos);
    std::ifstream page(dir / "~Temp.htm");
    std::string first;
    std::getline(page, first);
    EXPECT_EQ(first, "<HTML>\r");
}

// The theme's picture in the program folder's images is the page's own and
// is printed behind the grid.
TEST_F(PdfPrinter, HtmlPrintShowsTheBackgroundPictureBesideThePage) {
    const auto printedPictures = [&](const std::string& picture) {
        qputenv("KORVEX_HOME", QByteArray::fromStdString(dir.path().string()));
        GridModel grid;
        Fill(grid, 2);
        EXPECT_TRUE(PrintGridViaHtml(grid, "T", {}, {}, picture, messages, [] { return true; }));
        qunsetenv("KORVEX_HOME");
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Occurrences(bytes, "/Width 40");
    };
    fs::create_directories(dir / "images");
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "images" / "1.png").string()), "PNG"));
    EXPECT_EQ(printedPictures({}), 0);
    EXPECT_GT(printedPictures((dir / "images" / "1.png").string()), 0);
}

TEST_F(PdfPrinter, HtmlPrintFailuresAreReported) {
    GridModel grid;
    Fill(grid, 1);
    // The page cannot be written: a folder stands where it goes.
    qputenv("KORVEX_HOME", QByteArray::fromStdString(dir.path().string()));
    fs::create_directories(dir / "~Temp.htm" / "x");
    EXPECT_FALSE(PrintGridViaHtml(grid, "T", {}, {}, {}, messages, [] { return true; }));
    fs::remove_all(dir / "~Temp.htm");
    // The printer cannot print it.
    CurrentPrinter().setOutputFileName(QString::fromStdString((dir / "missing" / "x.pdf").string()));
    EXPECT_FALSE(PrintGridViaHtml(grid, "T", {}, {}, {}, messages, [] { return true; }));
    qunsetenv("KORVEX_HOME");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text.rfind("Could not write " + (dir / "~Temp.htm").string() + ": ", 0), 0u);
    EXPECT_EQ(messages.shown[1].text, "The document could not be printed: the printer reported an error.");
    EXPECT_FALSE(fs::exists(pdf));
}

TEST(QtPrintSurface, FirstPageOnAnImage) {
    QImage image(850, 1100, QImage::Format_RGB32);  // letter at 100 dpi
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    image.fill(Qt::white);
    GridModel grid;
    Fill(grid, 80);
    grid.SetCellFont(2, 1, {.Name = "DejaVu Sans", .Size = 14, .Bold = true});
    ScriptedMessages messages;
    QtPrintSurface surface(image);
    EXPECT_NEAR(surface.ScaleWidth(), 850 * 14.4, 1);
    PrintGridContext context;
    context.screenWidth = 1600 * 15;
    context.messages = &messages;
    std::optional<GridFont> headingFont = GridFont{.Name = "DejaVu Sans", .Size = 12, .Bold = true};
    ASSERT_TRUE(PrintGrid(surface, grid, "Korvex Standings\r\nfor Week 3", "Printed by Korvex", headingFont, false,
                          true, 0, 0, context));
    // Lines come from the font: a 10-point line is a little over 10 points.
    surface.SetFontName("DejaVu Sans");
    surface.SetFontSize(10);
    EXPECT_GT(surface.LineHeight(), 200);
    EXPECT_LT(surface.LineHeight(), 320);
    // Something was drawn near the top and the table's rules reach the left.
    EXPECT_NE(image.pixelColor(image.width() / 2, 30), QColor(Qt::white));
    const QString dir = qEnvironmentVariable("KVX_TEST_OUTPUT");
    if (!dir.isEmpty()) {
        fs::create_directories(dir.toStdString());
        EXPECT_TRUE(image.save(dir + "/print_grid_page1.png"));
    }
}

}  // namespace
}  // namespace kvx
