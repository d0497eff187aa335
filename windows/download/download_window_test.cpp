/*
 * Drives the download window through the real frame, as a user would, by triggering its toolbar
 * button. One test fetches a file from a local FTP server and looks for the imported game in the
 * season file, the other measures the window's layout on the screen. In both, a timer queued
 * before the trigger does the work on the open window and then closes it. Flags set in the timer's
 * code prove afterwards that it found a window at all.
 */
#include "windows/download/download_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "output/core/ftp_test_server_test.h"
#include "season/season_file.h"
#include "shell/program_fixture_test.h"
#include "toolkit/screen_checks_test.h"
#include "tools/season_gen.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The whole road from the frame's Import Stats button against a loopback
// server, into a generated season.
TEST(DownloadWindowLoopback, ImportStatsFetchesAndImportsIntoTheSeason) {
    const fs::path cwd = fs::current_path();  // the frame moves into its program folder
    // The process number keeps test programs running side by side out of each other's folders, and
    // the removal clears what an earlier run may have left there.
    const fs::path folder = fs::temp_directory_path() / ("kvx_dl_loop_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const fs::path home = folder / "home";
    fs::create_directories(home);
    ASSERT_TRUE(tools::WriteSampleSeasons(home, 2000, 2));
    std::vector<GameRecord> before;
    ASSERT_TRUE(ReadAllRecords(SeasonFilePath(home, 2001), before));
    GameRecord game = before.front();
    // Seven more rushing yards make the served game differ from the stored one, so the search at
    // the end can succeed only if the import really replaced it.
    game.HRY = static_cast<int16_t>(game.HRY + 7);
    const std::string line = tools::ImportLineOf(game) + "\r\n";
    // Both paths hold the same files, so the test does not depend on which of them is asked for.
    // The text file is there to be left out of the list.
    for (const char* dir : {"root/pub/stats", "root/ftp/pub/stats"}) {
        fs::create_directories(folder / dir);
        std::ofstream(folder / dir / "week1.C01", std::ios::binary) << line;
        std::ofstream(folder / dir / "notes.txt") << "x";
    }
    testing::FtpTestServer server(folder / "root");
    ASSERT_GT(server.Port(), 0);

    SharedTables tables;
    ScriptedMessages messages;  // "Data present": yes, import anyway
    MemorySettings settings;
    settings.SaveSetting("Korvex", "Download", "Server1", server.Host());
    settings.SaveSetting("Korvex", "Download", "Server2", "second");
    settings.SaveSetting("Korvex", "Download", "Server2Address", server.Host());
    auto frame = std::make_unique<Main>(test::ProgramServices(tables, messages, settings, home, 2026));
    frame->Form_Load();
    // Without a dialog factory the button has nothing to open and stays disabled, so the factory
    // must be set before the trigger.
    EXPECT_FALSE(frame->ToolbarButton(2, 0)->isEnabled());
    frame->SetImportDialogFactory(NewDownloadWindow);
    ASSERT_TRUE(frame->ToolbarButton(2, 0)->isEnabled());

    bool opened = false;
    std::string finalStatus, listed;
    // Queued before the trigger, because the code must run while the trigger has not yet returned.
    // It works on this function's locals by reference, and the check right after the trigger reads
    // what it set.
    QTimer::singleShot(0, [&] {
        // The window is made with the frame as its parent, which is why it can be found among the
        // frame's children.
        auto* w = frame->findChild<frmDownload*>();
        if (!w) return;
        opened = true;
        QTest::mouseClick(w->cmdConnect, Qt::LeftButton);
        // The wait keeps handling events, so the transfer goes on meanwhile. It gives up after 20
        // seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->lblStatus->text() == "File list received!"; }, 20000));
        for (int i = 0; i < w->List1->count(); ++i) listed += w->List1->item(i)->text().toStdString() + ";";
        if (w->List1->count() > 0) {
            // An item view takes its mouse events on the viewport, and the item's rectangle is
            // given in the viewport's coordinates.
            QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                              w->List1->visualItemRect(w->List1->item(0)).center());
            QTest::mouseClick(w->cmdGetFile, Qt::LeftButton);
            // The beginning of the text is enough to end the wait. The full wording is compared
            // once the window has closed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->lblStatus->text().startsWith("File imported"); }, 20000));
        }
        finalStatus = w->lblStatus->text().toStdString();
        const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
        const fs::path dir = out.isEmpty() ? fs::temp_directory_path() : fs::path(out.toStdString());
        fs::create_directories(dir);
        w->grab().save(QString::fromStdString((dir / "output_download.png").string()));
        w->close();
    });
    frame->ToolbarButton(2, 0)->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(listed, "week1.C01;");
    EXPECT_EQ(finalStatus, "File imported successfully!");
    std::vector<GameRecord> after;
    ASSERT_TRUE(ReadAllRecords(SeasonFilePath(home, 2001), after));
    ASSERT_FALSE(after.empty());
    bool found = false;
    for (const GameRecord& r : after)
        found |= r.HomeTeam == game.HomeTeam && r.AwayTeam == game.AwayTeam && r.Week == game.Week && r.HRY == game.HRY;
    EXPECT_TRUE(found);
    EXPECT_TRUE(fs::exists(home / "week1.C01"));
    frame.reset();
    // No event loop runs from here on, so objects waiting for their deferred deletion are
    // destroyed now, before their folder goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Leaves the program folder before removing it, so that later tests do not start in a working
    // folder that is gone.
    fs::current_path(cwd);
    fs::remove_all(folder);
}

// On each screen size the window opens whole over the frame: its captions
// whole, nothing over anything else, on the screen.
TEST(DownloadWindowScreen, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    const fs::path cwd = fs::current_path();  // the frame moves into its program folder
    const fs::path home = fs::temp_directory_path() / ("kvx_dl_screen_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    ASSERT_TRUE(tools::WriteSampleSeasons(home, 2000, 2));
    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    auto frame = std::make_unique<Main>(test::ProgramServices(tables, messages, settings, home, 2026));
    frame->Form_Load();
    frame->SetImportDialogFactory(NewDownloadWindow);
    frame->show();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* w = frame->findChild<frmDownload*>();
        if (!w) return;
        // Handles the events still pending from the opening, so that the checks measure the window
        // after its layout has settled.
        QApplication::processEvents();
        checked = true;
        // These checks hand back the offending widgets as a list, so a failure shows what is wrong
        // and not just that something is.
        EXPECT_THAT(test::CutCaptions(w), ::testing::IsEmpty());
        EXPECT_THAT(test::OverlappingSiblings(w), ::testing::IsEmpty());
        EXPECT_THAT(test::OutsideScreen({frame.get(), w}), ::testing::IsEmpty());
        EXPECT_TRUE(test::SaveAtScreenSize(w, "download_window"));
        w->close();
    });
    frame->ToolbarButton(2, 0)->trigger();
    EXPECT_TRUE(checked);
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fs::current_path(cwd);
    fs::remove_all(home);
}

}  // namespace
}  // namespace kvx
