/*
 * Gives each test its own folder of season files and a Main frame built on the fixture's tables,
 * messages and settings, so a test can seed these and read back what the program did. SetUp writes
 * the files, the test calls StartFrame to build and load the frame, and TearDown takes the frame
 * down before the folder. PrintedText stands apart and reads a PDF back through an external
 * program.
 */
#pragma once
// The program on three generated seasons, started as it starts for a user,
// for the tests of this folder's windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

#include "platform/services.h"
#include "platform/settings.h"
#include "shell/main_frame.h"
#include "toolkit/grid.h"
#include "tools/season_gen.h"

namespace kvx::test {

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests running at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() /
                 ("kvx_standings_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(tools::WriteSampleSeasons(folder, 1999, 3));
        std::ofstream(folder / "Korvex.ini") << "[Korvex]\r\nYear to Load=3\r\n";
    }
    void TearDown() override {
        // The frame holds pointers to the members below, so it goes first, and widgets left to
        // deleteLater are destroyed while those members still exist.
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::filesystem::remove_all(folder);
    }
    // Makes and loads the frame; `windows` registers the child windows.
    void StartFrame(const std::function<void(Main&)>& windows) {
        ShellServices s;
        s.tables = &tables;
        s.messages = &messages;
        s.settings = &settings;
        s.programFolder = folder.string();
        s.currentYear = 2001;
        s.today = [] { return 37165.0; };  // 1 Oct 2001
        s.openUrl = [this](const QUrl& u) {
            opened.push_back(u);
            return true;
        };
        frame = std::make_unique<Main>(std::move(s));
        windows(*frame);
        frame->Form_Load();
        QApplication::processEvents();
    }

    static void ClickHeader(Grid& grid, int column) {
        QHeaderView* header = grid.horizontalHeader();
        // Columns count from 1 and header sections from 0, so column 1 is section 0.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column - 1) + 5, header->height() / 2));
    }

    std::filesystem::path folder;
    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    std::vector<QUrl> opened;
    std::unique_ptr<Main> frame;
};

// The current printer writes a PDF; its text through pdftotext.
inline std::string PrintedText(const std::filesystem::path& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    // A program that cannot start, overruns 30 seconds or fails gives an empty string.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput().toStdString();
}

}  // namespace kvx::test
