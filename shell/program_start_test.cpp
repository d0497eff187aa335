#include "shell/program_start.h"

#include "platform/qt/messages.h"
#include "platform/settings.h"
#include "tools/season_gen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <unistd.h>

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The program's own start (splash, frame, load) with its real message boxes,
// on folders whose seasons hold what real ones do. Each box is answered with
// Return as a user would; the application's own event loop must still run
// once the frame is up.
struct StartCase {
    const char* name;
    tools::SeasonGenOptions options;
    int seasons;  // 0: an empty folder
    const char* told;  // the first message's words; null: no message at all
    // A Korvex.ini of noise, the stored theme's picture damaged, and the
    // background picture damaged: each falls back without a word.
    bool damagedSettings = false;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

tools::SeasonGenOptions WithFirstWeek(int games) {
    tools::SeasonGenOptions o;
    o.firstWeekGames = games;
    return o;
}
tools::SeasonGenOptions WithBadTeam() {
    tools::SeasonGenOptions o;
    o.badTeamNumber = true;
    return o;
}
tools::SeasonGenOptions WithHugeLine() {
    tools::SeasonGenOptions o;
    o.hugeLine = true;
    return o;
}

// A program folder of its own under the system's temporary folder, holding
// `seasons` generated seasons from 2000 (none: an empty folder).
fs::path MakeProgramFolder(const std::string& name, const tools::SeasonGenOptions& options, int seasons) {
    const fs::path folder = fs::temp_directory_path() / ("kvx_start_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (seasons > 0) {
        EXPECT_TRUE(tools::WriteSampleSeasons(folder, 2000, seasons, options));
        std::ofstream(folder / "Korvex.ini") << "[Korvex]\r\nYear to Load=" << seasons << "\r\n";
    }
    return folder;
}

class ProgramStartTest : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override {
        folder = MakeProgramFolder(GetParam().name, GetParam().options, GetParam().seasons);
        if (GetParam().damagedSettings) {
            fs::create_directories(folder / "images");
            for (const fs::path& f : {folder / "Korvex.ini", folder / "images" / "Korvex.gif", folder / "bground.bmp"})
                std::ofstream(f, std::ios::binary) << std::string("\0\xff[Korvex\0Year to Load=\xfe\r\n", 27);
        }
    }
    void TearDown() override {
        QGuiApplication::setQuitOnLastWindowClosed(true);
        QDir::setCurrent(QDir::tempPath());
        fs::remove_all(folder);
    }
    fs::path folder;
};

constexpr int kStillRunning = 42;

TEST_P(ProgramStartTest, MessagesBeforeTheFrameLeaveTheProgramRunning) {
    SharedTables tables;
    QtMessageService messages;
    MemorySettings settings;
    if (GetParam().damagedSettings) settings.SaveSetting("Korvex", "Settings", "Theme", "2");
    ShellServices services;
    services.tables = &tables;
    services.messages = &messages;
    services.settings = &settings;
    services.programFolder = folder.string();
    services.currentYear = 2001;
    services.today = [] { return 37165.0; };  // 1 Oct 2001
    auto start = std::make_unique<ProgramStart>(std::move(services), nullptr);

    std::vector<std::string> told;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told.push_back(box->text().toStdString());
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answer.start(20);
    // Once the frame is up and no box is open, the loop is left from inside:
    // only a loop that still runs gets there.
    bool frameSeen = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        Main* frame = start->Frame();
        if (!frame || !frame->isVisible() || QApplication::activeModalWidget()) return;
        if (frameSeen) QCoreApplication::exit(kStillRunning);
        frameSeen = true;  // and one more round, for anything queued after the load
    });
    check.start(200);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(-1); });

    start->Start();
    const int rc = QApplication::exec();
    answer.stop();
    check.stop();

    EXPECT_EQ(rc, kStillRunning) << "the program ended after " << told.size() << " messages";
    ASSERT_NE(start->Frame(), nullptr);
    EXPECT_TRUE(start->Frame()->isVisible());
    EXPECT_FALSE(start->Frame()->IsBusy());
    EXPECT_TRUE(start->Splash() == nullptr || !start->Splash()->isVisible());
    // The stored theme is in force, its damaged picture left aside.
    if (GetParam().damagedSettings) {
        EXPECT_EQ(start->Frame()->Theme().ThemeName, "Korvex");
    }
    if (GetParam().told) {
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told.front().find(GetParam().told), std::string::npos) << told.front();
    } else {
        EXPECT_TRUE(told.empty()) << told.front();
    }
    if (GetParam().seasons > 0) {
        EXPECT_EQ(static_cast<size_t>(start->Frame()->cboWeek->count()), tables.WeekLabels.size());
    }
    start.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(
    RealSeasons, ProgramStartTest,
    ::testing::Values(StartCase{"CrowdedFirstWeek", WithFirstWeek(67), 2, "has more than 66 games"},
                      StartCase{"BadTeamNumber", WithBadTeam(), 2, "team number outside 0 to 277"},
                      StartCase{"HugeLine", WithHugeLine(), 1, "beyond 1000 points"},
                      StartCase{"NoSeasons", {}, 0, "No season files"},
                      StartCase{"DamagedSettingsAndPictures", {}, 1, nullptr, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A settings store that tells something while the program runs.
class TellingSettings : public MemorySettings {
public:
    void SetNoticeListener(NoticeListener listener) override { listener_ = std::move(listener); }
    void Tell(const std::string& text) {
        if (listener_) listener_(text);
    }

private:
    NoticeListener listener_;
};

// Records on which thread each box would have been shown.
class ThreadNotingMessages : public ScriptedMessages {
public:
    std::vector<bool> onGuiThread;
    MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons buttons, MsgIcon icon) override {
        onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return ScriptedMessages::Show(text, title, buttons, icon);
    }
};

// What the settings store tells once the frame is up reaches the user too, each
// text once: not inside the read that raised it, which may be in the middle of
// a handler, but as soon as the event loop runs; and on the GUI thread when a
// worker's read raised it.
TEST(ProgramStartNotices, ASettingsNoticeWhileRunningIsShownOnceFromTheEventLoop) {
    const fs::path folder = MakeProgramFolder("Notices", {}, 1);
    SharedTables tables;
    ThreadNotingMessages messages;
    TellingSettings settings;
    ShellServices services;
    services.tables = &tables;
    services.messages = &messages;
    services.settings = &settings;
    services.programFolder = folder.string();
    services.currentYear = 2000;
    services.today = [] { return 36800.0; };
    auto start = std::make_unique<ProgramStart>(std::move(services), nullptr);
    start->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->Frame() && start->Frame()->isVisible(); }, 60000));
    QTest::qWait(50);
    const size_t before = messages.shown.size();

    settings.Tell("The settings file K.ini is not a plain file.");
    EXPECT_EQ(messages.shown.size(), before);
    QTest::qWait(50);
    ASSERT_EQ(messages.shown.size(), before + 1);
    EXPECT_EQ(messages.shown.back().text, "The settings file K.ini is not a plain file.");
    EXPECT_EQ(messages.shown.back().icon, MsgIcon::Exclamation);

    std::thread worker([&] { settings.Tell("The settings file K.ini is larger than 1 MB."); });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() == before + 2; }, 2000));
    EXPECT_EQ(messages.shown.back().text, "The settings file K.ini is larger than 1 MB.");
    EXPECT_EQ(messages.onGuiThread, std::vector<bool>(messages.onGuiThread.size(), true));

    start.reset();
    settings.Tell("told after the frame is gone");
    QTest::qWait(20);
    EXPECT_EQ(messages.shown.size(), before + 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kvx
