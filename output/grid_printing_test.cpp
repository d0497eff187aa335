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
#include <QPainter>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>

#include "output/core/print_grid.h"
#include "output/qt_print_surface.h"
#include "platform/full_disk_test.h"
#include "platform/replace_file.h"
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

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A whole PDF: its header, and its end mark as the last thing in the file.
bool WholePdf(const fs::path& file) {
    const std::string b = Bytes(file);
    return b.starts_with("%PDF-") && b.find("%%EOF", b.size() > 16 ? b.size() - 16 : 0) != std::string::npos;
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

TEST_F(PdfPrinter, AFileThatCannotBeWrittenIsReportedWithTheReason) {
    const fs::path missing = dir / "missing" / "x.pdf";
    CurrentPrinter().setOutputFileName(QString::fromStdString(missing.string()));
    GridModel grid;
    Fill(grid, 3);
    std::optional<GridFont> headingFont;
    EXPECT_FALSE(PrintGrid(grid, "H", "F", headingFont, true, true, 0, 0, messages, [] { return true; }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Could not write " + missing.string() + ": No such file or directory");
}

// A report drawn line by line on the surface and ended, as the consensus and
// range printouts and the tester's page end theirs; a failure is told.
bool PrintReport(const std::vector<std::string>& lines, MessageService& messages) {
    QtPrintSurface printer(CurrentPrinter());
    try {
        for (const std::string& line : lines) printer.Print(line, true);
        printer.EndDoc();
        return true;
    } catch (const PrintError& e) {
        printer.KillDoc();
        messages.Show(e.what(), {}, MsgButtons::OK, MsgIcon::None);
        return false;
    }
}

// Every way a window prints to a file: a grid's Print, an HTML Print (the
// page through the document printer), and a report drawn on the surface and
// ended (the consensus and range printouts, the tester's page). On a full
// disk each says why and leaves the old file whole; the next print, with
// room again, writes a whole file.
TEST_F(PdfPrinter, AFullDiskLeavesTheOldFileAndSaysWhyAndTheNextPrintWorks) {
    qputenv("KORVEX_HOME", QByteArray::fromStdString(dir.path().string()));
    GridModel grid;
    Fill(grid, 40);
    bool fill = false;
    std::optional<testing::FullDisk> full;
    // The dialog is the last step before the pages: the HTML page is
    // written by then.
    auto dialog = [&] {
        if (fill) full.emplace(1000);
        return true;
    };
    struct Path {
        const char* name;
        std::function<bool()> print;
    };
    const Path paths[] = {
        {"Print",
         [&] {
             std::optional<GridFont> headingFont;
             return PrintGrid(grid, "Korvex Standings", "Footer line", headingFont, true, true, 0.99f, 0, messages,
                              dialog);
         }},
        {"HTML Print", [&] { return PrintGridViaHtml(grid, "Korvex Standings", {}, {}, {}, messages, dialog); }},
        {"report",
         [&] {
             dialog();
             std::vector<std::string> lines{"Korvex Standings"};
             for (int r = 1; r <= 40; ++r) lines.push_back("Row" + std::to_string(r));
             return PrintReport(lines, messages);
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        messages.shown.clear();
        std::ofstream(pdf, std::ios::binary) << "the pages printed before";
        fill = true;
        EXPECT_FALSE(path.print());
        full.reset();
        fill = false;
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Could not write " + pdf.string() + ": File too large");
        EXPECT_EQ(Bytes(pdf), "the pages printed before");
        EXPECT_FALSE(fs::exists(TemporaryFileFor(pdf)));

        messages.shown.clear();
        EXPECT_TRUE(path.print());
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(WholePdf(pdf));
        const auto pages = PdfPages(pdf);
        ASSERT_FALSE(pages.empty());
        EXPECT_NE(pages[0].find("Korvex Standings"), std::string::npos);
    }
    qunsetenv("KORVEX_HOME");
}

// A print to a file has the page the print dialog set on the printer: paper
// and orientation, on the grid's Print as on the HTML Print.
TEST_F(PdfPrinter, AFileGetsThePrintersPage) {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    qputenv("KORVEX_HOME", QByteArray::fromStdString(dir.path().string()));
    CurrentPrinter().setPageSize(QPageSize(QPageSize::Letter));
    CurrentPrinter().setPageOrientation(QPageLayout::Landscape);
    GridModel grid;
    Fill(grid, 3);
    const std::pair<const char*, std::function<bool()>> paths[] = {
        {"Print",
         [&] {
             std::optional<GridFont> headingFont;
             return PrintGrid(grid, "H", "F", headingFont, true, true, 0, 0, messages, [] { return true; });
         }},
        {"HTML Print", [&] { return PrintGridViaHtml(grid, "H", {}, {}, {}, messages, [] { return true; }); }},
    };
    for (const auto& [name, print] : paths) {
        SCOPED_TRACE(name);
        fs::remove(pdf);
        ASSERT_TRUE(print());
        QProcess info;
        info.start("pdfinfo", {QString::fromStdString(pdf.string())});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_NE(info.readAllStandardOutput().indexOf("792 x 612 pts (letter)"), -1);
    }
    CurrentPrinter().setPageOrientation(QPageLayout::Portrait);
    CurrentPrinter().setPageSize(QPageSize(QPageSize::A4));
    qunsetenv("KORVEX_HOME");
}

// A print stopped halfway (a failed step, a grid that cannot be read) writes
// nothing: the old file stays whole and the next print is whole.
TEST_F(PdfPrinter, AKilledPrintLeavesTheOldFile) {
    std::ofstream(pdf, std::ios::binary) << "the pages printed before";
    {
        QtPrintSurface printer(CurrentPrinter());
        printer.Print("Korvex Range Report", true);
        printer.NewPage();
        printer.Print("half", true);
        printer.KillDoc();
    }
    EXPECT_EQ(Bytes(pdf), "the pages printed before");
    EXPECT_FALSE(fs::exists(TemporaryFileFor(pdf)));
    QtPrintSurface printer(CurrentPrinter());
    printer.Print("Korvex Range Report", true);
    printer.EndDoc();
    EXPECT_TRUE(WholePdf(pdf));
}

// With no printer installed a print says so; the printer it refused is not
// left started, so the file the next print dialog chooses is taken and the
// next print goes there.
TEST(CurrentPrinter, AfterNoPrinterIsInstalledAPrintToAFileWorks) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a real printer is installed";
    testing::TempFolder dir;
    const fs::path pdf = dir / "after.pdf";
    GridModel grid;
    Fill(grid, 3);
    struct Path {
        const char* name;
        std::function<bool(MessageService&)> print;
    };
    const Path paths[] = {
        {"Print",
         [&](MessageService& messages) {
             std::optional<GridFont> headingFont;
             return PrintGrid(grid, "H", "F", headingFont, true, true, 0, 0, messages, [] { return true; });
         }},
        {"report",
         [&](MessageService& messages) { return PrintReport({"Korvex Range Report"}, messages); }},
        {"document",
         [&](MessageService& messages) {
             QTextDocument document;
             document.setPlainText("Korvex page");
             return PrintDocument(document, messages, [] { return true; });
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        fs::remove(pdf);
        CurrentPrinter().setOutputFileName(QString());
        ASSERT_TRUE(CurrentPrinter().printerName().isEmpty());
        ScriptedMessages messages;
        EXPECT_FALSE(path.print(messages));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "No printer is installed.");
        // What the print dialog does with a file chosen.
        CurrentPrinter().setOutputFileName(QString::fromStdString(pdf.string()));
        EXPECT_EQ(CurrentPrinter().outputFileName().toStdString(), pdf.string());
        EXPECT_TRUE(path.print(messages));
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(WholePdf(pdf));
    }
    CurrentPrinter().setOutputFileName(QString());
}

// A printer a failed start left active refuses a new file name; the program
// goes on with a fresh printer of the same settings.
TEST(CurrentPrinter, AStuckPrinterIsRenewedWithItsSettings) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a real printer is installed";
    CurrentPrinter().setOutputFileName(QString());
    CurrentPrinter().setPageOrientation(QPageLayout::Landscape);
    CurrentPrinter().setCopyCount(3);
    QPainter painter;
    ASSERT_FALSE(painter.begin(&CurrentPrinter()));  // no printer, no file
    ASSERT_EQ(CurrentPrinter().printerState(), QPrinter::Active);
    RenewCurrentPrinterIfStuck();
    EXPECT_EQ(CurrentPrinter().printerState(), QPrinter::Idle);
    testing::TempFolder dir;
    const QString file = QString::fromStdString((dir / "x.pdf").string());
    CurrentPrinter().setOutputFileName(file);
    EXPECT_EQ(CurrentPrinter().outputFileName(), file);
    EXPECT_EQ(CurrentPrinter().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(CurrentPrinter().copyCount(), 3);
    // An idle printer stays the one it was, and so does one printing.
    QPrinter* idle = &CurrentPrinter();
    RenewCurrentPrinterIfStuck();
    EXPECT_EQ(&CurrentPrinter(), idle);
    ASSERT_TRUE(painter.begin(&CurrentPrinter()));
    RenewCurrentPrinterIfStuck();
    EXPECT_EQ(&CurrentPrinter(), idle);
    painter.end();
    CurrentPrinter().setOutputFileName(QString());
    CurrentPrinter().setPageOrientation(QPageLayout::Portrait);
    CurrentPrinter().setCopyCount(1);
}

// A print with no dialog of its own asks first unless it goes to a printer:
// a file kept from an earlier print asks even beside a printer's name (no
// printer is installed here, so the current printer cannot be given one).
TEST(CurrentPrinter, OnlyAPrinterWithoutAFilePrintsWithoutAsking) {
    const struct {
        const char* printer;
        const char* file;
        bool atOnce;
    } cases[] = {
        {"Office", "", true},
        {"Office", "/tmp/earlier.pdf", false},
        {"", "/tmp/earlier.pdf", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintsWithoutAsking(c.printer, c.file), c.atOnce) << c.printer << " " << c.file;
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
    EXPECT_EQ(messages.shown[1].text,
              "Could not write " + (dir / "missing" / "x.pdf").string() + ": No such file or directory");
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
