#pragma once
// The program with one data-entry window opened from its toolbar button, for
// the tests of this folder's windows.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "season/season_file.h"
#include "shell/program_fixture_test.h"

namespace kvx::testing {

using test::PrintedText;

class EntryProgramTest : public test::ProgramFixture {
protected:
    // Loads `seasons` seasons, registers the window and presses its button
    // (`index` on toolbar `toolbar`); the window is then the active child.
    QWidget* StartWindow(ChildId id, const Main::ChildFactory& factory, int toolbar, int index, int seasons = 3) {
        WriteIni(seasons);
        StartFrame([&](Main& m) { m.SetChildFactory(id, factory); });
        QAction* button = frame->ToolbarButton(toolbar, index);
        if (!button || !button->isEnabled()) return nullptr;
        button->trigger();
        QApplication::processEvents();
        if (!QTest::qWaitForWindowActive(frame.get())) return nullptr;
        return frame->Child(id);
    }
};

// A way the season file refuses a save while a window shows it, and its
// undoing, which gives the file back as it was.
struct FileRefusal {
    const char* name;
    const char* reason;  // words of the failure a test may pin, or none
    bool unreadable;     // the window cannot read the file back either
    std::function<void()> apply, undo;
};

// Read-only, a full disk, the file gone, a pipe or a folder under its name
// and, with `otherWriter`, another Korvex keeping its turn at the file past
// the writer's wait (seconds).
inline std::vector<FileRefusal> FileRefusals(const std::filesystem::path& file, bool otherWriter) {
    namespace fs = std::filesystem;
    const fs::path aside = file.parent_path() / "aside.kvx";
    auto putBack = [file, aside] {
        fs::remove(file);
        fs::rename(aside, file);
    };
    auto limit = std::make_shared<rlimit>();
    std::vector<FileRefusal> out = {
        {"read-only", "Permission denied", false,
         [file] { fs::permissions(file, fs::perms::owner_read | fs::perms::group_read); },
         [file] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); }},
        // A disk without room for the new file.
        {"full", "File too large", false,
         [limit] {
             ::getrlimit(RLIMIT_FSIZE, limit.get());
             ::signal(SIGXFSZ, SIG_IGN);
             rlimit small = *limit;
             small.rlim_cur = 100;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [limit] {
             ::setrlimit(RLIMIT_FSIZE, limit.get());
             ::signal(SIGXFSZ, SIG_DFL);
         }},
        {"missing", nullptr, true, [file, aside] { fs::rename(file, aside); }, putBack},
        {"pipe", nullptr, true,
         [file, aside] {
             fs::rename(file, aside);
             ::mkfifo(file.c_str(), 0600);
         },
         putBack},
        {"folder", nullptr, true,
         [file, aside] {
             fs::rename(file, aside);
             fs::create_directory(file);
         },
         putBack},
    };
    if (otherWriter) {
        auto turn = std::make_shared<std::unique_ptr<SeasonFileTurn>>();
        out.push_back({"another writer", "another program", false,
                       [file, turn] { *turn = std::make_unique<SeasonFileTurn>(file); },
                       [turn] { turn->reset(); }});
    }
    return out;
}

}  // namespace kvx::testing
