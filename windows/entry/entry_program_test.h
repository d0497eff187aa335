#pragma once
// The program on three generated seasons, started as it starts for a user and
// with one data-entry window opened from its toolbar button, for the tests of
// this folder's windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/services.h"
#include "platform/settings.h"
#include "shell/main_frame.h"
#include "tools/season_gen.h"

namespace kvx::testing {

class EntryProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("kvx_entry_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(tools::WriteSampleSeasons(folder, 1999, 3));
    }
    void TearDown() override {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::filesystem::remove_all(folder);
    }
    // Loads `seasons` seasons, registers the window and presses its button
    // (`index` on toolbar `toolbar`); the window is then the active child.
    QWidget* StartWindow(ChildId id, const Main::ChildFactory& factory, int toolbar, int index, int seasons = 3) {
        std::ofstream(folder / "Korvex.ini") << "[Korvex]\r\nYear to Load=" << seasons << "\r\n";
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
        frame->SetChildFactory(id, factory);
        frame->Form_Load();
        QApplication::processEvents();
        QAction* button = frame->ToolbarButton(toolbar, index);
        if (!button || !button->isEnabled()) return nullptr;
        button->trigger();
        QApplication::processEvents();
        if (!QTest::qWaitForWindowActive(frame.get())) return nullptr;
        return frame->Child(id);
    }

    std::filesystem::path folder;
    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    std::vector<QUrl> opened;
    std::unique_ptr<Main> frame;
};

// The current printer writes a PDF; its text through pdftotext, laid out as
// on the page; empty when it cannot be read.
inline std::string PrintedText(const std::filesystem::path& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput().toStdString();
}

}  // namespace kvx::testing
