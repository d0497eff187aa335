#pragma once
// The program on generated seasons, started as it starts for a user, for the
// tests of the windows that live in its frame. A header of tests only: the
// folders' libraries never see it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <unistd.h>

#include "platform/services.h"
#include "platform/settings.h"
#include "shell/main_frame.h"
#include "shell/worker_job.h"
#include "toolkit/grid.h"
#include "tools/season_gen.h"

namespace kvx::test {

// The frame's services on a test's own tables, scripted messages and
// settings, with the date fixed so the seasons' current week never moves.
inline ShellServices ProgramServices(SharedTables& tables, ScriptedMessages& messages, MemorySettings& settings,
                                     const std::filesystem::path& folder, int currentYear = 2001) {
    ShellServices s;
    s.tables = &tables;
    s.messages = &messages;
    s.settings = &settings;
    s.programFolder = folder.string();
    s.currentYear = currentYear;
    s.today = [] { return 37165.0; };  // 1 Oct 2001
    return s;
}

// A window in the first window's place, for the tests of another one: the
// frame shows it at load, and the user switches from it as from Standings,
// without the test linking that window.
class FirstWindowStandIn : public QWidget, public ChildWindow {
public:
    FirstWindowStandIn() : refresh_(new QPushButton(this)) { refresh_->hide(); }
    QAbstractButton* RefreshButton() override { return refresh_; }
    void ApplyThemeColours(const ThemeState&, bool) override {}
    void SetBackgroundPicture(const std::string&) override {}

private:
    QPushButton* refresh_;
};

// How the frame shows a child window it opened: the active one, its caption
// in the frame's title, and its own help topic.
inline ::testing::AssertionResult ShownAsChild(const Main& frame, const QWidget* window, const std::string& caption,
                                               int helpContext) {
    if (frame.ActiveChild() != window) return ::testing::AssertionFailure() << "not the active child";
    const std::string title = frame.windowTitle().toStdString();
    if (title != "Korvex - [" + caption + "]") return ::testing::AssertionFailure() << "frame title \"" << title << "\"";
    if (const int help = window->property("HelpContextID").toInt(); help != helpContext)
        return ::testing::AssertionFailure() << "help context " << help;
    return ::testing::AssertionSuccess();
}

// The one menu at the right end of the frame's menu bar (a window's Help);
// null when there is not exactly one.
inline const QMenu* RightEndMenu(const Main& frame) {
    auto* right = qobject_cast<const QMenuBar*>(frame.menuBar()->cornerWidget(Qt::TopRightCorner));
    if (!right || right->actions().size() != 1) return nullptr;
    return right->actions()[0]->menu();
}

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override { MakeProgramFolder(1999, 3); }
    void TearDown() override {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::filesystem::remove_all(folder);
    }

    // A fresh folder per test, so tests never see each other's files, holding
    // `count` seasons from `first` and an ini that loads them all.
    void MakeProgramFolder(int first, int count) {
        folder = std::filesystem::temp_directory_path() /
                 ("kvx_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                  "_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(tools::WriteSampleSeasons(folder, first, count));
        WriteIni(count);
    }
    void WriteIni(int seasonsToLoad) {
        std::ofstream(folder / "Korvex.ini") << "[Korvex]\r\nYear to Load=" << seasonsToLoad << "\r\n";
    }

    // Addresses the program opens are kept in `opened`.
    ShellServices Services(int currentYear = 2001) {
        ShellServices s = ProgramServices(tables, messages, settings, folder, currentYear);
        s.openUrl = [this](const QUrl& u) {
            opened.push_back(u);
            return true;
        };
        return s;
    }

    // Makes and loads the frame; `windows` registers the child windows.
    void StartFrame(const std::function<void(Main&)>& windows) {
        frame = std::make_unique<Main>(Services());
        windows(*frame);
        frame->Form_Load();
        QApplication::processEvents();
    }

    // A theme whose background picture the program folder holds (a small
    // green square); true when the frame shows it.
    bool ApplyThemeWithPicture(int theme) {
        std::filesystem::create_directories(folder / "images");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const std::filesystem::path file = folder / "images" / (std::to_string(theme) + ".gif");
        if (!picture.save(QString::fromStdString(file.string()), "PNG")) return false;
        frame->ApplyTheme(theme);
        frame->UpdateBackground();
        return !frame->Theme().BackgroundPicture.empty();
    }

    // The shown texts, a row a line.
    static std::vector<std::string> Rows(const GridModel& g) {
        std::vector<std::string> out;
        for (int r = 1; r <= g.Rows(); ++r) {
            std::string line;
            for (int c = 1; c <= g.Columns(); ++c) line += g.CellFormattedText(r, c) + "|";
            out.push_back(line);
        }
        return out;
    }
    static void ClickHeader(Grid& grid, int column) {
        QHeaderView* header = grid.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column - 1) + 5, header->height() / 2));
    }

    // The frame as the user sees it, as a PNG under the test output folder.
    bool SaveScreenshot(const char* name) {
        const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
        const std::filesystem::path dir =
            out.isEmpty() ? std::filesystem::temp_directory_path() : std::filesystem::path(out.toStdString());
        std::filesystem::create_directories(dir);
        return frame->grab().toImage().save(QString::fromStdString((dir / name).string()));
    }

    std::filesystem::path folder;
    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    std::vector<QUrl> opened;
    std::unique_ptr<Main> frame;
};

// What a worker may throw, and the reason its message gives.
struct WorkerFailure {
    const char* reason;
    void (*raise)();
};
inline const WorkerFailure kWorkerFailures[] = {
    {"there was not enough memory.", [] { throw std::bad_alloc(); }},
    {"the disk is on fire", [] { throw std::runtime_error("the disk is on fire"); }},
};

// Every job started while it lives fails on its worker with `failure`.
class FailingWorkers {
public:
    explicit FailingWorkers(const WorkerFailure& failure) {
        WorkerJob::SetProbe([raise = failure.raise](std::string_view) { raise(); });
    }
    ~FailingWorkers() { WorkerJob::SetProbe(nullptr); }
    FailingWorkers(const FailingWorkers&) = delete;
    FailingWorkers& operator=(const FailingWorkers&) = delete;
};

// The current printer writes a PDF; its text through pdftotext, laid out as
// on the page; empty when it cannot be read.
inline std::string PrintedText(const std::filesystem::path& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput().toStdString();
}

}  // namespace kvx::test
