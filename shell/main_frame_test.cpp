#include "shell/application.h"
#include "shell/main_frame.h"
#include "toolkit/ccommondialog.h"
#include "tools/season_gen.h"
#include "platform/qt/twips.h"
#include "platform/gone_process_test.h"
#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"
#include "platform/qt/hostile_pictures_test.h"
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <optional>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kvx {
namespace {

namespace fs = std::filesystem;

// Qt's event delivery is built without exception support: an exception that a
// test makes unwind through it on purpose leaves Qt's own temporaries (event
// copies, accessibility wrappers) behind. Those are not the program's leaks.
#if defined(__SANITIZE_ADDRESS__)
using QtUnwindLeaks = __lsan::ScopedDisabler;
#else
// Without the address sanitizer the guard is an empty type, so a test can declare it in either
// build; its declarations are marked maybe_unused because nothing reads the object. In a sanitizer
// build it suspends leak recording from its declaration to the end of its scope, which is why
// tests declare it before Start().
struct QtUnwindLeaks {};
#endif

// A child window as the frame sees it: a hidden refresh button, and a record
// of the theme it was given.
class FakeChild : public QWidget, public ChildWindow {
public:
    // The help number is stored as a dynamic property instead of a member. The help test expects
    // the viewer to show this same number, 30 for Standings, when help is asked for in this child.
    explicit FakeChild(int helpContext, bool failOnUnload = false) : failOnUnload_(failOnUnload) {
        setProperty("HelpContextID", helpContext);
        // The button is parented to the child, so Qt deletes it together with the window and the
        // lambda below cannot outlive the object it captures. Being hidden does not matter to a
        // click made by code, which still emits clicked.
        refresh = new QPushButton("refresh", this);
        refresh->hide();
        QObject::connect(refresh, &QPushButton::clicked, [this] { ++refreshes; });
    }
    QAbstractButton* RefreshButton() override { return refresh; }
    // The on/off flag and the colour are kept apart because a fore colour arrives even when the
    // theme is off: choosing "None" is expected to leave themed false and fore at 0x800000.
    void ApplyThemeColours(const ThemeState& theme, bool on) override {
        themed = on;
        fore = theme.ThemeForeColour;
        ++themings;
    }
    void SetBackgroundPicture(const std::string& path) override { picture = path; }
    std::vector<QMenu*> ChildMenus() override { return menus; }
    // The count goes up before the throw, so an unload that fails is still counted as one that was
    // run.
    void Form_Unload() override {
        ++unloads;
        if (failOnUnload_) throw std::runtime_error("could not save the window's settings");
    }
    QPushButton* refresh;
    std::vector<QMenu*> menus;
    int refreshes = 0, themings = 0;
    // Static because it has to outlive the children it counts; a per-object counter would be gone
    // once the unload had led to the deletion. SetUp() puts it back to 0 for the next test.
    inline static int unloads = 0;
    bool themed = false;
    // The start value -1 equals none of the colours the tests compare with, so a child that was
    // never themed cannot pass a colour check by chance.
    int64_t fore = -1;
    std::string picture;

private:
    bool failOnUnload_;
};

// The frame keeps pointers to tables, messages and settings, and its service callbacks capture
// this fixture, so the frame has to be gone before these members are. TearDown() destroys it
// explicitly instead of leaving that to the order of the members.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together make the folder name, for instance
        // kvx_main_4321_EmptyFolderSaysSoOnce, so tests running at the same time in separate
        // processes do not share season files.
        folder = fs::temp_directory_path() /
                 ("kvx_main_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an aborted run may carry the same name; its
        // files would show up as extra seasons.
        fs::remove_all(folder);
        fs::create_directories(folder);
        FakeChild::unloads = 0;
    }
    void TearDown() override {
        // The order matters: the frame goes first, while the tables and settings it points to
        // still exist, then the windows it handed to deferred deletion, and last the folder they
        // may have used.
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fs::remove_all(folder);
    }
    // Replaces the content of an existing file. The stream creates no directories, so a name such
    // as images/6.GIF needs its folder made beforehand; otherwise nothing is written and no error
    // is raised.
    void Touch(const std::string& name, const std::string& text = "x") { std::ofstream(folder / name) << text; }

    // A loader that gives every season 12 weeks, as the season files would.
    void Loader(int16_t& n, ChooserList& weeks, ProgressSink& progress) {
        // Recorded before the possible throw, so a load that fails is counted too. The pair is the
        // number of seasons asked for and the last season year as the frame had set it, such as
        // (2, 2001).
        loads.push_back({n, tables.SeasonYear});
        if (loaderFails) throw std::runtime_error("Disk read error");
        progress.SetProgress(50, "Loading Data for Week 1 of " + std::to_string(tables.SeasonYear) + "...50%");
        // Reaches the splash through the frame, which works because Start() has assigned the frame
        // before Form_Load() begins loading.
        splashSeenDuringLoad = frame->Splash()->isVisible();
        // Counts down so that the oldest season comes first. With n = 2 and SeasonYear 2001, s = 1
        // adds the twelve weeks of 2000 at indexes 0 to 11 and s = 0 those of 2001 at 12 to 23.
        for (int s = n - 1; s >= 0; --s)
            for (int w = 1; w <= 12; ++w)
                weeks.Add("Wk " + std::to_string(w) + " of " + std::to_string(tables.SeasonYear - s));
        // Slot 13 holds the week counted from 1, while the chooser's index counts from 0. A test
        // can set 0 for "no week chosen" or a number past the list to see how the frame settles
        // it.
        tables.FormulaSettings[13] = defaultWeek;
    }

    // Called from the splash's callback, so realLoader is read then and must be set before
    // Start(). The other callbacks read their flags at each call, which lets a test change
    // urlOpens or defaultWeek later on.
    ShellServices Services() {
        ShellServices s;
        s.tables = &tables;
        s.messages = &messages;
        s.settings = &settings;
        s.programFolder = folder.string();
        s.currentYear = 2026;
        // Left empty when the real loader is wanted, because the frame turns to its season loader
        // only when this function is not given.
        if (!realLoader) s.loadSeasons = [this](int16_t& n, ChooserList& w, ProgressSink& p) { Loader(n, w, p); };
        // A fixed day keeps the real loader's default week the same whatever day the tests run.
        s.today = [] { return 37165.0; };  // 1 Oct 2001
        // The address is recorded before the answer is given, so an attempt that is refused is
        // recorded as well.
        s.openUrl = [this](const QUrl& u) {
            opened.push_back(u);
            return urlOpens;
        };
        return s;
    }

    // Gives null both when the window is not loaded and when it is of some other type. The broken
    // and logging children derive from FakeChild and are found as well.
    FakeChild* Fake(ChildId id) { return dynamic_cast<FakeChild*>(frame->Child(id)); }

    // Start as the program does: splash, timer tick, frame load.
    void Start(bool withChildren = true) {
        // Three factories are given; windows without one keep their buttons disabled. Tests that
        // need other children pass false and set their own factories after the start, so that
        // Form_Load() has not already opened a stock one.
        auto* splash = new opening([this, withChildren] {
            frame = std::make_unique<Main>(Services());
            if (withChildren) {
                frame->SetChildFactory(ChildId::Form1, [](Main&) { return new FakeChild(30); });
                frame->SetChildFactory(ChildId::lines, [](Main&) { return new FakeChild(40); });
                frame->SetChildFactory(ChildId::Power, [](Main&) { return new FakeChild(80); });
            }
            frame->AdoptSplash(splashPtr);
            frame->Form_Load();
        });
        // Set before the splash starts its timer, because the callback hands this pointer to the
        // new frame.
        splashPtr = splash;
        splash->Form_Load();
        splashShownAtStart = splash->isVisible();
        // Runs the event loop until the callback has made the frame. The condition is looked at
        // again only after the callback has returned, so by then Form_Load() has finished and
        // tests may read its results at once. It would be met immediately if an older frame were
        // still there.
        ASSERT_TRUE(QTest::qWaitFor([this] { return frame != nullptr; }, 20000));
    }

    fs::path folder;
    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    std::unique_ptr<Main> frame;
    // Turns null by itself when the splash is deleted, which is how tests tell a closed and
    // deleted splash from a hidden one.
    QPointer<opening> splashPtr;
    std::vector<std::pair<int, int>> loads;
    std::vector<QUrl> opened;
    bool urlOpens = true;
    float defaultWeek = 5;
    bool splashSeenDuringLoad = false;
    bool splashShownAtStart = false;
    bool realLoader = false;
    bool loaderFails = false;
};

TEST_F(MainFrameTest, StartUpLoadsTheLatestSeasonAndShowsStandings) {
    // Writes three seasons beginning with 1999, so the latest is 2001. The count of 3 in the
    // settings file then loads all of them, giving the 36 or more weeks expected below at twelve
    // or more a season.
    ASSERT_TRUE(tools::WriteSampleSeasons(folder, 1999, 3));
    Touch("Korvex.ini", "[Korvex]\r\nYear to Load=3\r\n");
    realLoader = true;
    Start();
    EXPECT_TRUE(splashShownAtStart);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    // Seasons oldest first, the latest chosen and loaded with the INI's count.
    ASSERT_EQ(frame->cboYears->count(), 3);
    EXPECT_EQ(frame->cboYears->itemText(0), "1999");
    EXPECT_EQ(frame->cboYears->currentText(), "2001");
    EXPECT_EQ(tables.SeasonYear, 2001);
    // The loaded week labels, one a loaded week; a loaded week is chosen.
    const int weeks = frame->cboWeek->count();
    ASSERT_GE(weeks, 36);
    EXPECT_EQ(frame->cboWeek->itemText(0), "Wk 1 of 1999");
    EXPECT_TRUE(frame->cboWeek->itemText(weeks - 1).endsWith("of 2001"));
    ASSERT_GE(frame->cboWeek->currentIndex(), 0);
    // The chooser and slot 13 must name the same week, with slot = index + 1; index 4 goes with
    // slot value 5.
    EXPECT_EQ(tables.FormulaSettings[13], static_cast<float>(frame->cboWeek->currentIndex() + 1));
    // The season's 13 conference codes.
    ASSERT_EQ(frame->cboConf->count(), 13);
    EXPECT_EQ(frame->cboConf->itemText(9), "SUN");
    EXPECT_EQ(frame->cboConf->itemText(12), "1AA");
    EXPECT_EQ(tables.ConferenceCodes.size(), 13u);
    // The loader's splash is gone; Standings is the active child, computed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splashPtr.isNull());
    ASSERT_NE(Fake(ChildId::Form1), nullptr);
    EXPECT_EQ(frame->ActiveChild(), Fake(ChildId::Form1));
    EXPECT_EQ(frame->ActiveChild()->windowTitle(), "Standings");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->lblBand->text(), "default");
    // Windows not built yet keep their buttons disabled.
    EXPECT_TRUE(frame->ToolbarButton(1, 0)->isEnabled());
    // Button 4 opens PREDICT and button 12 the formula editor, and Start() gives a factory for
    // neither. The theme button, number 8 on the second bar, needs no factory and so is enabled.
    EXPECT_FALSE(frame->ToolbarButton(1, 4)->isEnabled());
    EXPECT_FALSE(frame->ToolbarButton(1, 12)->isEnabled());
    EXPECT_FALSE(frame->ToolbarButton(2, 6)->isEnabled());
    EXPECT_TRUE(frame->ToolbarButton(2, 8)->isEnabled());
    EXPECT_EQ(frame->ToolbarButton(2, 10)->text(), "  Exit  ");
    EXPECT_EQ(frame->ToolbarButton(1, 6)->toolTip(), "View Stats");

    // Another season reloads the tables and the lists.
    frame->cboYears->setCurrentIndex(0);
    EXPECT_EQ(tables.SeasonYear, 1999);
    EXPECT_EQ(frame->cboConf->itemText(4), "BW");
    EXPECT_TRUE(frame->cboWeek->itemText(frame->cboWeek->count() - 1).endsWith("of 1999"));
    EXPECT_EQ(tables.FormulaSettings[13], static_cast<float>(frame->cboWeek->currentIndex() + 1));
}

// The temporary files of writes a kill interrupted go at the next start, and
// nothing else does: not a user's files (among them names earlier versions
// gave their temporary files, with no mark of a writer), not a second
// program's write at work.
TEST_F(MainFrameTest, StartUpRemovesTheTemporaryFilesOfInterruptedWrites) {
    ASSERT_TRUE(tools::WriteSampleSeasons(folder, 2001, 1));
    Touch("Korvex.ini", "[Korvex]\r\nYear to Load=1\r\n");
    // The temporary name carries the id of the process writing it. One id here belongs to a
    // process that has ended and the other to this running test, so the two season files differ
    // only in whether their writer is still alive.
    const long gone = testing::GonePid();
    const std::string season = TemporaryFileFor("2001.kvx", gone).string();
    const std::string formula = TemporaryFileFor("All/a.fla", gone).string();
    const std::string atWork = TemporaryFileFor("2000.kvx", ::getpid()).string();
    Touch(season, "half a season");
    Touch(atWork, "half a season being written");
    Touch("~update.rtf.tmp", "half a page");
    Touch("Consensus.htm.tmp~", "half a report");
    fs::create_directories(folder / "All");
    fs::create_directories(folder / "sub");
    std::ofstream(folder / formula) << "half a formula";
    // None of these names carries a writer's id, though their endings resemble those of temporary
    // files. An ending alone must not be enough for removal.
    for (const char* own : {"notes.tmp", "report.~tmp", "My Notes.txt.~tmp", "sub/keep.~tmp"})
        std::ofstream(folder / own) << "the user's own";
    realLoader = true;
    Start();
    for (const std::string& gone : {season, formula}) EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    for (const std::string& kept :
         {std::string("notes.tmp"), std::string("report.~tmp"), std::string("My Notes.txt.~tmp"),
          std::string("sub/keep.~tmp"), atWork, std::string("~update.rtf.tmp"), std::string("Consensus.htm.tmp~")})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    // The finished season file shares its base name with the temporary file that was removed, and
    // has to survive it.
    EXPECT_TRUE(fs::exists(folder / "2001.kvx"));
}

TEST_F(MainFrameTest, ImportMergesAndRefreshesTheActiveWindow) {
    ASSERT_TRUE(tools::WriteSampleSeasons(folder, 2000, 2));
    realLoader = true;
    Start();
    const auto season = tools::GenerateSeason(2001);
    // Takes the first game of the generated 2001 season and raises one value by 1, so the line
    // describes a game the loaded season already has and the import merges it into that record
    // instead of adding a new one.
    GameRecord game = season.front();
    game.HRY = static_cast<int16_t>(game.HRY + 1);
    Touch("wk1.C01", tools::ImportLineOf(game) + "\r\n");
    FakeChild* child = Fake(ChildId::Form1);
    const int before = child->refreshes;
    // Queued before the call because Import() asks its question and receives the answer before it
    // returns.
    messages.answers.push_back(MsgAnswer::Yes);  // data present: import anyway
    const ImportResult result = frame->Import((folder / "wk1.C01").string());
    EXPECT_EQ(result.outcome, ImportResult::Completed);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().title, "Import Complete!");
    EXPECT_GT(child->refreshes, before);
}

TEST_F(MainFrameTest, AnImportThatReloadsKeepsTheWeekShowsNoSplashAndRefreshesOnce) {
    ASSERT_TRUE(tools::WriteSampleSeasons(folder, 2000, 2));
    Touch("Korvex.ini", "[Korvex]\r\nYear to Load=2\r\n");
    realLoader = true;
    Start();
    // Looked up by its label, because the index depends on how many weeks of 2000 stand before it.
    // After the reload the label is compared again for the same reason.
    const int chosen = frame->cboWeek->findText("Wk 3 of 2001");
    ASSERT_GE(chosen, 0);
    frame->cboWeek->setCurrentIndex(chosen);
    ASSERT_EQ(tables.FormulaSettings[13], static_cast<float>(chosen + 1));
    // Precondition of the test: had week 19 been in the list already, the import could merge in
    // place and there would be no reload to observe.
    ASSERT_LT(frame->cboWeek->findText("Wk 19 of 2001"), 0);
    // A bowl game in a week the tables do not hold: the seasons are reloaded.
    GameRecord bowl = tools::GenerateSeason(2001).front();
    bowl.Week = 19;
    bowl.Date += 120;
    Touch("bowl.C01", tools::ImportLineOf(bowl, 1) + "\r\n");
    FakeChild* child = Fake(ChildId::Form1);
    const int before = child->refreshes;
    bool splashDuringImport = false;
    // A timer of interval 0 fires whenever the event loop is idle, so it catches a splash that is
    // up while Import() handles events. It goes through all top-level windows, not just splashPtr,
    // since a reload could bring up a new splash.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<opening*>(w) && w->isVisible()) splashDuringImport = true;
    });
    poll.start(0);
    const ImportResult result = frame->Import((folder / "bowl.C01").string());
    poll.stop();
    EXPECT_EQ(result.outcome, ImportResult::Completed);
    EXPECT_TRUE(result.reloaded);
    EXPECT_GE(frame->cboWeek->findText("Wk 19 of 2001"), 0);
    EXPECT_EQ(frame->cboWeek->currentText(), "Wk 3 of 2001");
    EXPECT_EQ(tables.FormulaSettings[13], static_cast<float>(frame->cboWeek->currentIndex() + 1));
    EXPECT_EQ(tables.SeasonYear, 2001);
    EXPECT_FALSE(splashDuringImport);
    EXPECT_TRUE(splashPtr.isNull() || !splashPtr->isVisible());
    // Exactly one more: the reload and the import both give reason to refresh, but the window may
    // be recomputed just once, at the end.
    EXPECT_EQ(child->refreshes, before + 1);
    EXPECT_EQ(messages.shown.back().text.substr(0, 26), "Import of Week 19 Complete");
}

TEST(Splash, TheBarIsPaintedAsOftenAsTheEyeFollowsAndAlwaysAtTheEnd) {
    opening splash;
    splash.show();
    // Counts paint events and returns false, so the bar still receives them and is painted. It is
    // declared after the splash and so destroyed first; Qt drops an event filter when its object
    // is destroyed.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    splash.ProgBar->installEventFilter(&counter);
    // As many reports as 19 seasons give.
    QElapsedTimer clock;
    clock.start();
    // Integer division keeps the value between 0 and 98: the last report, i = 1249, gives 123651 /
    // 1250 = 98. The loop therefore never reaches 100, which has a rule of its own, checked last.
    for (int i = 0; i < 1250; ++i) splash.SetProgress(i * 99 / 1250, "Loading Data for Week 1 of 2001...");
    const qint64 ms = clock.elapsed();
    EXPECT_GE(counter.paints, 1);
    // One paint for each full interval that passed, one for the first report and one for an
    // interval cut off at the edge. The limit is worked out from the measured time, so a slow
    // machine raises it.
    EXPECT_LE(counter.paints, ms / opening::kProgressPaintMs + 2);
    // And no less often: reports 15 ms apart are each painted.
    for (int i = 0; i < 5; ++i) {
        const int painted = counter.paints;
        // Sleeping handles no events, so a paint counted after it must have been made inside
        // SetProgress() itself. The value stays at 99, which shows that elapsed time decides, not
        // a change of percentage.
        QThread::msleep(16);
        splash.SetProgress(99, "Loading Data for Week 1 of 2001...");
        EXPECT_EQ(counter.paints, painted + 1) << "report " << i;
    }
    const int before = counter.paints;
    // Follows the last painted report at once, within the interval in which an ordinary report
    // would be skipped; the final 100 must be painted all the same, or the bar would stop short of
    // its end.
    splash.SetProgress(100, "Loading Data for Week 1 of 2001...100%");
    EXPECT_EQ(counter.paints, before + 1);
}

TEST_F(MainFrameTest, TheFrameFitsTheScreenAndOwnedWindowsAreCentredOnIt) {
    Touch("2001.kvx");
    Start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frameArea = frame->frameGeometry();
    EXPECT_LE(frameArea.bottom(), screen.bottom());
    // The width of the frame without its borders is the screen's less those borders: on a screen
    // 1280 wide with borders of 2 in all, 1278.
    EXPECT_EQ(frame->width(), screen.width() - (frameArea.width() - frame->geometry().width()));
    // The 4:3 height where it fits, else the screen's.
    const int wanted = static_cast<int>(frame->width() / 1.33);
    EXPECT_EQ(frame->height(), std::min(wanted, screen.height() - (frameArea.height() - frame->geometry().height())));

    QDialog dialog(frame.get());
    dialog.resize(300, 120);
    frame->CentreOnVisibleFrame(&dialog);
    const QRect visible = frame->VisibleFrameArea();
    EXPECT_TRUE(screen.contains(visible));
    // Centred with the title bar and borders it will have once shown.
    EXPECT_NEAR(frame->OuterRect(&dialog).center().x(), visible.center().x(), 2);
    EXPECT_NEAR(frame->OuterRect(&dialog).center().y(), visible.center().y(), 2);
    // Up to here the dialog's borders were assumed from those of the frame. Once it is shown the
    // window manager reports the real ones, and the dialog has to be centred by these too.
    dialog.show();
    EXPECT_NEAR(dialog.frameGeometry().center().x(), visible.center().x(), 2);
    EXPECT_NEAR(dialog.frameGeometry().center().y(), visible.center().y(), 2);
}

// Korvex.ini holds a few lines: one of hundreds of megabytes is not read,
// the seasons to load are 2 as without it, and it is said once though each
// change of season reads it again.
TEST_F(MainFrameTest, AnIniFileTooLargeIsToldOnceAndLoadsTwoSeasons) {
    for (const char* season : {"1999.kvx", "2000.kvx", "2001.kvx"}) Touch(season);
    Touch("Korvex.ini", "[Korvex]\r\nYear to Load=3\r\n");
    // Grows the file to 209,715,200 bytes by adding zeros after the text. The valid line asking
    // for 3 seasons stays at the front, so a load of 3 would show that the file had been read
    // after all.
    fs::resize_file(folder / "Korvex.ini", std::uintmax_t{200} << 20);
    Start();
    // Causes a second load, and with it a second look at the settings file; the message count must
    // still be 1 afterwards.
    frame->cboYears->setCurrentIndex(0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Korvex.ini is larger than 64 KB, far more than its few settings take, and was "
                                      "not read: the number of seasons to load is 2, as when it is missing.");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], std::make_pair(2, 2001));
    EXPECT_EQ(loads[1], std::make_pair(2, 1999));
}

TEST_F(MainFrameTest, NoWeekFromTheLoaderTakesWeekElevenOrTheLast) {
    Touch("2000.kvx");
    Touch("Korvex.ini", "[Korvex]\nYear to Load=1\n");
    // Stands for a loader that picked no week. The frame then falls back to week 11, which is
    // index 10 and slot value 11.
    defaultWeek = 0;
    Start();
    // One season of 12 weeks: week 11.
    EXPECT_EQ(frame->cboWeek->currentIndex(), 10);
    EXPECT_EQ(tables.FormulaSettings[13], 11.0f);
    EXPECT_EQ(frame->cboConf->itemText(4), "BW");

    defaultWeek = 25;  // past the end: the last loaded week
    // The folder holds a single season, so index 0 is already current, and setting a combo box to
    // its current index emits no signal. Going through -1 first makes the second call a real
    // change that reloads.
    frame->cboYears->setCurrentIndex(-1);
    frame->cboYears->setCurrentIndex(0);
    // Week 25 is more than the 12 loaded, so the last one is taken: index 11, slot value 12.
    EXPECT_EQ(frame->cboWeek->currentIndex(), 11);
    EXPECT_EQ(tables.FormulaSettings[13], 12.0f);
}

TEST_F(MainFrameTest, AFailedLoadStillBringsTheFrameUp) {
    Touch("2001.kvx");
    loaderFails = true;
    Start();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Disk read error");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splashPtr.isNull());
    EXPECT_TRUE(frame->isVisible());
    // The busy count must come down on the exception's path as well. If it stayed up, switching
    // windows, changing season and Exit would be refused for the rest of the run.
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_NE(Fake(ChildId::Form1), nullptr);
}

TEST_F(MainFrameTest, EmptyFolderSaysSoOnce) {
    Start();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("No season files"), std::string::npos);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(frame->cboYears->count(), 0);
    EXPECT_EQ(frame->cboWeek->count(), 0);
    EXPECT_EQ(tables.WeekCount, 0);
    // With no weeks the game table still keeps one stride of entries, so it is never empty.
    EXPECT_EQ(tables.Games.size(), static_cast<size_t>(kWeekStride));
    EXPECT_EQ(tables.FormulaSettings[13], 0.0f);
    ASSERT_NE(Fake(ChildId::Form1), nullptr);  // shown in its empty state
    // Refreshing without data must add no second message to the one given at the start.
    frame->RefreshActiveWindow();
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(MainFrameTest, ToolbarShowsOneChildAtATime) {
    Touch("2001.kvx");
    Start();
    QPointer<FakeChild> standings = Fake(ChildId::Form1);
    frame->ToolbarButton(1, 2)->trigger();  // Lines
    // The old window is handed to deferred deletion, and no event loop runs between these lines.
    // Without sending these events the pointer would still be set and the check below would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(standings.isNull());
    ASSERT_NE(Fake(ChildId::lines), nullptr);
    EXPECT_EQ(frame->ActiveChild(), Fake(ChildId::lines));

    frame->ToolbarButton(1, 10)->trigger();  // Power Rating
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->Child(ChildId::lines), nullptr);
    EXPECT_EQ(frame->ActiveChild(), Fake(ChildId::Power));
    EXPECT_EQ(frame->mdiArea->subWindowList().size(), 1);
    // Standings and Lines have each been unloaded once; Power is still open. Closing it below
    // makes the count 3.
    EXPECT_EQ(FakeChild::unloads, 2);

    // A child closed by the user runs its unload steps as well.
    QPointer<FakeChild> closing = Fake(ChildId::Power);
    // Goes through the window's own close, not through a toolbar button, so the unload steps must
    // hang on the closing and not on the switching code.
    frame->mdiArea->currentSubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(FakeChild::unloads, 3);
    EXPECT_EQ(frame->ActiveChild(), nullptr);
    // Opens Power again, because the next check needs a window that is already shown when its
    // button is pressed.
    frame->ToolbarButton(1, 10)->trigger();

    // Pressing the button of the window shown keeps that window as it is.
    QPointer<FakeChild> power = Fake(ChildId::Power);
    frame->ToolbarButton(1, 10)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Fake(ChildId::Power), power.data());
    EXPECT_EQ(frame->mdiArea->subWindowList().size(), 1);
}

TEST_F(MainFrameTest, ChildrenAreMaximizedAndBringTheirMenusAndTitle) {
    Touch("2001.kvx");
    Start();
    // Replaces the factory given at the start. Lines has not been opened yet, so its first opening
    // already uses this one.
    frame->SetChildFactory(ChildId::lines, [](Main&) {
        auto* child = new FakeChild(40);
        // The menus belong to the child and are deleted with it. The frame must therefore have put
        // its own menus back by the time the child is gone, as the end of the test checks.
        auto* file = new QMenu("&File", child);
        file->addAction("&Print");
        auto* help = new QMenu(QString(QChar(8)) + "&Help", child);
        help->addAction("&About");
        child->menus = {file, help};
        return child;
    });
    frame->resize(1000, 700);
    // A child without menus leaves the frame's own.
    auto titles = [](QMenuBar* bar) {
        QStringList out;
        for (QAction* a : bar->actions()) out << a->text();
        return out;
    };
    QMenuBar* right = frame->findChild<QMenuBar*>("rightBar");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(titles(frame->menuBar()), QStringList{"&File"});
    EXPECT_EQ(frame->menuBar()->actions()[0]->menu(), frame->file);
    EXPECT_EQ(titles(right), QStringList{"Help"});
    EXPECT_EQ(frame->windowTitle(), "Korvex - [Standings]");

    frame->ToolbarButton(1, 2)->trigger();  // Lines, with menus of its own
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FakeChild* lines = Fake(ChildId::lines);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Korvex - [Enter Lines]");
    EXPECT_EQ(titles(frame->menuBar()), QStringList{"&File"});
    EXPECT_EQ(frame->menuBar()->actions()[0]->menu(), lines->menus[0]);
    EXPECT_EQ(titles(right), QStringList{"&Help"});  // the backspace placed it, and went
    EXPECT_EQ(frame->menuBar()->cornerWidget(Qt::TopRightCorner), right);

    // Maximized: the child fills the area whose width the frame reports.
    QMdiSubWindow* sub = frame->mdiArea->currentSubWindow();
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->width(), frame->mdiArea->viewport()->width());
    // A twip is 1/1440 inch, so at 96 dots an inch each pixel counts 15. The width is taken from
    // the area's viewport, which the maximized child fills, and not from the outer frame.
    EXPECT_DOUBLE_EQ(frame->Width(), PixelsToTwips(frame->mdiArea->viewport()->width(), frame->mdiArea));
    EXPECT_GT(frame->Width(), 0);

    // No child: the frame's own menus and title return.
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->ActiveChild(), nullptr);
    EXPECT_EQ(frame->windowTitle(), "Korvex");
    EXPECT_EQ(frame->menuBar()->actions()[0]->menu(), frame->file);
    EXPECT_EQ(titles(right), QStringList{"Help"});
}

TEST_F(MainFrameTest, WeekChangeWritesSlot13AndRefreshesOnce) {
    Touch("2001.kvx");
    Start();
    FakeChild* child = Fake(ChildId::Form1);
    const int before = child->refreshes;
    // Start() left week 5 chosen, index 4, so 7 is a real change. It must reach slot 13 as 8 and
    // refresh the child once.
    frame->cboWeek->setCurrentIndex(7);
    EXPECT_EQ(tables.FormulaSettings[13], 8.0f);
    EXPECT_EQ(child->refreshes, before + 1);
    // The week already current: nothing happens.
    frame->cboWeek->setCurrentIndex(7);
    EXPECT_EQ(child->refreshes, before + 1);
    // A stray value put in by hand; a refresh has to clear the conference ratings, so that nothing
    // is left over from an earlier computation.
    tables.ConfRatings[3][2] = 5;
    frame->RefreshActiveWindow();
    EXPECT_EQ(tables.ConfRatings[3][2], 0.0f);
    EXPECT_EQ(child->refreshes, before + 2);
}

// A child whose refresh button is missing, or whose refresh fails.
class BrokenChild : public FakeChild {
public:
    // The base class connected its counter first, and Qt calls slots in the order they were
    // connected, so a failing refresh is still counted before this one throws.
    explicit BrokenChild(bool noButton) : FakeChild(30), noButton_(noButton) {
        QObject::connect(refresh, &QPushButton::clicked, [] { throw std::runtime_error("Type mismatch"); });
    }
    // Null makes the frame meet a child without a refresh button, which has to be reported as a
    // message instead of being followed as a pointer.
    QAbstractButton* RefreshButton() override { return noButton_ ? nullptr : refresh; }

private:
    bool noButton_;
};

TEST_F(MainFrameTest, RefreshFailuresAreReportedOnceAndNothingLoops) {
    [[maybe_unused]] QtUnwindLeaks qtOwn;
    Touch("2001.kvx");
    // Started without children, so the windows opened below come from the broken factories and not
    // from a stock child already loaded.
    Start(false);
    frame->SetChildFactory(ChildId::Form1, [](Main&) { return new BrokenChild(true); });
    frame->SetChildFactory(ChildId::lines, [](Main&) { return new BrokenChild(false); });
    frame->ShowChild(ChildId::Form1);
    messages.shown.clear();
    frame->RefreshActiveWindow();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Object variable or With block variable not set");

    frame->ToolbarButton(1, 2)->trigger();
    // Opening the window may report something of its own. Clearing here leaves just what the
    // explicit refresh says.
    messages.shown.clear();
    frame->RefreshActiveWindow();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Type mismatch");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OK);
}

TEST_F(MainFrameTest, ThemeChoiceReachesTheActiveChild) {
    Touch("2001.kvx");
    fs::create_directories(folder / "images");
    Touch("images/6.GIF");
    Start();
    frame->Form_Activate();
    ASSERT_EQ(frame->cPop->actions().size(), 17);
    FakeChild* child = Fake(ChildId::Form1);
    EXPECT_FALSE(child->themed);

    // The popup runs its own event loop; answer it once it is up, however long
    // a slow (sanitizer) build takes to show it.
    auto choose = [this](const QString& text) {
        auto* poll = new QTimer(frame.get());
        poll->setInterval(20);
        // The timer is also the context object, so the connection ends with it. It is stopped
        // before the click, so that it cannot fire again, and deleted later because this code runs
        // inside its own signal.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup || !popup->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            // An empty text stands for dismissing the popup: it is closed without a choice.
            if (text.isEmpty()) {
                popup->close();
                return;
            }
            for (QAction* a : popup->actions())
                if (a->text() == text) {
                    popup->setActiveAction(a);
                    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
                }
        });
        poll->start();
    };
    choose("Black/Red");
    frame->ToolbarButton(2, 8)->trigger();
    // "Black/Red" is stored as theme 6, and the picture handed to the child is the file with that
    // number in the images folder.
    EXPECT_EQ(settings.GetSetting("Korvex", "Settings", "Theme"), "6");
    EXPECT_EQ(frame->Theme().ThemeOn, "Yes");
    EXPECT_TRUE(child->themed);
    EXPECT_EQ(child->fore, 0x0);
    EXPECT_EQ(child->picture, (folder / "images/6.GIF").string());

    // Dismissing the popup changes nothing.
    choose("");
    frame->ToolbarButton(2, 8)->trigger();
    EXPECT_EQ(settings.GetSetting("Korvex", "Settings", "Theme"), "6");
    EXPECT_EQ(frame->Theme().ThemeForeColour, 0x0);

    choose("None");
    frame->ToolbarButton(2, 8)->trigger();
    EXPECT_EQ(settings.GetSetting("Korvex", "Settings", "Theme"), "1");
    EXPECT_FALSE(child->themed);
    EXPECT_EQ(child->fore, 0x800000);
}

// The formula editor's gradient, the other way, is checked with the editor
// (windows/formula/).
TEST_F(MainFrameTest, TheChildsGradientRunsFromTheBackColourDown) {
    Touch("2001.kvx");
    Start();
    frame->ApplyTheme(7);  // Blue/White: navy fore, white back
    frame->UpdateBackground();
    QWidget* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    const QImage image = child->grab().toImage();
    // Takes one pixel near each edge in the middle column. White has a lightness of 255 and navy,
    // with 128 of blue alone, 64, so the limits of 200 and 100 leave room for the gradient having
    // already moved a little at these points.
    const QColor top = image.pixelColor(image.width() / 2, 2), bottom = image.pixelColor(image.width() / 2, image.height() - 3);
    EXPECT_GT(top.lightness(), 200) << top.name().toStdString();
    EXPECT_LT(bottom.lightness(), 100) << bottom.name().toStdString();
}

TEST_F(MainFrameTest, AnActivationAsThePopupClosesKeepsTheChoice) {
    Touch("2001.kvx");
    Start();
    auto* poll = new QTimer(frame.get());
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup || !popup->isVisible()) return;
        poll->stop();
        for (QAction* a : popup->actions())
            if (a->text() == "Black/Yellow") {
                popup->setActiveAction(a);
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
            }
        // The window system gives the frame back its activation before the
        // popup's loop has returned the choice.
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers at once, so the frame handles the activation before trigger() below
        // has returned with the choice. The chosen theme must still be stored and applied
        // afterwards.
        QCoreApplication::sendEvent(frame.get(), &activate);
    });
    poll->start();
    frame->ToolbarButton(2, 8)->trigger();
    EXPECT_EQ(settings.GetSetting("Korvex", "Settings", "Theme"), "4");
    // Colours keep red in the lowest byte, so 0xFFFF is red plus green, the yellow of this theme.
    EXPECT_EQ(frame->Theme().ThemeBackColour, 0xFFFF);
}

TEST_F(MainFrameTest, StoredThemeIsAppliedAtStartUp) {
    Touch("2001.kvx");
    // Stored before Start(), because the frame reads the theme while it loads and the first child
    // must already receive it.
    settings.SaveSetting("Korvex", "Settings", "Theme", "14");
    Start();
    EXPECT_EQ(frame->Theme().ThemeForeColour, 0xFF);
    EXPECT_TRUE(Fake(ChildId::Form1)->themed);
}

// images/bground.bmp, the picture the frame's bars and the windows' buttons
// wear: an SVG naming a pipe or a device is a missing picture, and the start
// goes on; a real BMP shows.
TEST_F(MainFrameTest, TheBackgroundPictureIsReadOnlyAsOneOfOurPictures) {
    Touch("2001.kvx");
    testing::WriteHostilePictures(folder / "hostile");
    fs::create_directories(folder / "images");
    testing::PipeWatchdog watchdog(folder / "hostile" / "pipe");
    for (const char* name : {"pipe.svg", "zero.svg"}) {
        // Vector text is stored under a .bmp name, so the name alone cannot tell what the file
        // holds. The second round overwrites the file of the first.
        fs::copy_file(folder / "hostile" / name, folder / "images" / "bground.bmp", fs::copy_options::overwrite_existing);
        testing::AddressSpaceBound bound;
        Start();
        EXPECT_TRUE(frame->Picture().isNull()) << name;
        EXPECT_TRUE(frame->isVisible()) << name;
        // The next Start() waits until there is a frame, so an old one left here would end that
        // wait before the new frame had loaded.
        frame.reset();
    }
    EXPECT_FALSE(watchdog.Opened()) << "the background picture made the frame open the pipe";
    testing::WriteFile(folder / "images" / "bground.bmp", testing::PictureBytes("BMP", Qt::darkGreen));
    Start();
    EXPECT_EQ(frame->Picture().size(), QSize(4, 4));
}

TEST_F(MainFrameTest, ToolbarTextPreferenceAndRefreshSuppressionAtStartUp) {
    Touch("2001.kvx");
    // "True" gives icons without text, the reverse of what the setting's name suggests. The tool
    // tips then carry the button names, as checked below.
    settings.SaveSetting("Korvex", "Preference", "Toolbar Text", "True");
    Start();
    EXPECT_EQ(frame->cToolbar1->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(frame->cToolbar2->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(frame->ToolbarButton(2, 0)->toolTip(), "Import Stats");
    // The formula editor's changes stay quiet until the frame is first activated.
    EXPECT_TRUE(tables.SuppressRefresh);
    frame->Form_Activate();
    EXPECT_FALSE(tables.SuppressRefresh);
}

TEST_F(MainFrameTest, ExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    [[maybe_unused]] QtUnwindLeaks qtOwn;
    QPushButton button("throws");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        // Only the first click throws. The second must reach the button as usual, which gives
        // clicks = 2 and still one message.
        if (++clicks == 1) throw std::runtime_error("Subscript out of range");
    });
    button.show();
    auto click = [&] {
        const QPoint at = button.rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // A click is emitted on release, after a press on the same button, so both are sent. Each
        // goes through DeliverGuarded(), which has to catch what the handler throws and turn it
        // into a message.
        for (QEvent* e : {static_cast<QEvent*>(&press), static_cast<QEvent*>(&release)})
            DeliverGuarded([&] { return QCoreApplication::instance()->notify(&button, e); }, &messages);
    };
    click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Subscript out of range");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OK);
    click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// A child that writes its loads and unloads into one log.
class LoggingChild : public FakeChild {
public:
    // Keeps a reference to the test's log, so the log must outlive the window. The closing Exit of
    // the test that uses it unloads the windows while the log still exists.
    LoggingChild(std::string name, std::vector<std::string>& log) : FakeChild(30), name_(std::move(name)), log_(log) {
        log_.push_back("load " + name_);
    }
    // Does not call the base version, so these unloads appear in the log and not in the shared
    // counter.
    void Form_Unload() override { log_.push_back("unload " + name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST_F(MainFrameTest, EachButtonAndExitUnloadTheOtherWindowsInTheirOrder) {
    Touch("2001.kvx");
    Start(false);
    std::vector<std::string> log;
    const ChildId all[] = {ChildId::Form1, ChildId::lines,   ChildId::FORM6,    ChildId::FORM2,
                           ChildId::PREDICT, ChildId::Power, ChildId::INJURIES, ChildId::TSTFORM};
    for (ChildId id : all)
        frame->SetChildFactory(id, [&log, id](Main&) { return new LoggingChild(ChildName(id), log); });
    struct Case {
        int bar, button;
        ChildId shown;
        std::vector<std::string> expected;
    } cases[] = {
        {1, 0, ChildId::Form1, {"unload FORM2", "unload PREDICT", "unload TSTFORM", "unload FORM6", "unload INJURIES", "unload Power", "unload lines", "load Form1"}},
        {1, 2, ChildId::lines, {"unload FORM2", "unload PREDICT", "unload TSTFORM", "unload FORM6", "unload INJURIES", "unload Power", "unload Form1", "load lines"}},
        {1, 4, ChildId::PREDICT, {"unload FORM2", "unload FORM6", "unload TSTFORM", "unload lines", "unload INJURIES", "unload Power", "unload Form1", "load PREDICT"}},
        // These three show their window before the others go.
        {1, 6, ChildId::FORM6, {"load FORM6", "unload Power", "unload FORM2", "unload PREDICT", "unload TSTFORM", "unload INJURIES", "unload lines", "unload Form1"}},
        {1, 8, ChildId::TSTFORM, {"load TSTFORM", "unload FORM2", "unload PREDICT", "unload lines", "unload FORM6", "unload INJURIES", "unload Power", "unload Form1"}},
        {1, 10, ChildId::Power, {"load Power", "unload FORM2", "unload PREDICT", "unload lines", "unload FORM6", "unload INJURIES", "unload TSTFORM", "unload Form1"}},
        {2, 2, ChildId::FORM2, {"unload lines", "unload PREDICT", "unload TSTFORM", "unload FORM6", "unload INJURIES", "unload Power", "unload Form1", "load FORM2"}},
        {2, 4, ChildId::INJURIES, {"unload FORM2", "unload PREDICT", "unload TSTFORM", "unload FORM6", "unload lines", "unload Power", "unload Form1", "load INJURIES"}},
    };
    // ShowChild() leaves the other windows loaded, unlike the toolbar buttons, so seven can be
    // open at once. Each row relies on the one before having left just its own window: the window
    // about to be shown was unloaded there, so its load appears in the log again.
    auto loadAllBut = [&](std::optional<ChildId> except) {
        for (ChildId id : all)
            if (id != except) frame->ShowChild(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        log.clear();
    };
    for (const Case& c : cases) {
        loadAllBut(c.shown);
        frame->ToolbarButton(c.bar, c.button)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(log, c.expected) << ChildName(c.shown);
        EXPECT_EQ(frame->ActiveChild(), frame->Child(c.shown));
    }
    loadAllBut(std::nullopt);
    frame->ToolbarButton(2, 10)->trigger();  // Exit
    // All eight windows were open, and Exit unloads them in an order of its own, FORM2 last. No
    // events are sent before this check, since the unload steps run inside trigger() and only the
    // deletion is deferred.
    EXPECT_EQ(log, (std::vector<std::string>{"unload lines", "unload PREDICT", "unload TSTFORM", "unload FORM6",
                                             "unload INJURIES", "unload Power", "unload Form1", "unload FORM2"}));
}

TEST_F(MainFrameTest, ExitSavesThePreferenceAndClosesEveryWindow) {
    Touch("2001.kvx");
    Start();
    QPointer<QWidget> editor;
    frame->SetFormulaEditorFactory([&editor](Main&) {
        editor = new QWidget;
        return editor.data();
    });
    frame->ToolbarButton(1, 12)->trigger();  // Formula
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(editor->isVisible());
    // The editor is a window of its own outside the child area, so opening it neither unloads nor
    // deactivates Standings.
    EXPECT_TRUE(frame->ActiveChild() == Fake(ChildId::Form1));  // kept while the editor has the focus
    frame->About_Click();
    QPointer<opening> about = frame->Splash();
    EXPECT_TRUE(about->isVisible());
    QPointer<FakeChild> child = Fake(ChildId::Form1);

    frame->ToolbarButton(2, 10)->trigger();  // Exit
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Names"), "False");
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(about.isNull());
    EXPECT_FALSE(frame->isVisible());
    // Exit unloads the child and also closes the frame around it; the two together must not run
    // the unload steps twice.
    EXPECT_EQ(FakeChild::unloads, 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainFrameTest, ExitGoesOnWhenAWindowFailsAndReportsOnce) {
    Touch("2001.kvx");
    Start(false);
    // Both windows throw while unloading. Exit must destroy them all the same and gather the two
    // failures into one message that names each window.
    frame->SetChildFactory(ChildId::Form1, [](Main&) { return new FakeChild(30, true); });
    frame->SetChildFactory(ChildId::INJURIES, [](Main&) { return new FakeChild(90, true); });
    frame->ShowChild(ChildId::Form1);
    frame->ShowChild(ChildId::INJURIES);
    QPointer<QWidget> a = frame->Child(ChildId::Form1), b = frame->Child(ChildId::INJURIES);
    frame->exit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("INJURIES"), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find("Form1"), std::string::npos);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MainFrameTest, BusyFrameRefusesSwitchSeasonAndExit) {
    Touch("2000.kvx");
    Touch("2001.kvx");
    Start();
    {
        // The three requests below are each refused with a message, which gives the count of 3.
        // The inner block ends the busy state before the checks, so they see what is left once the
        // work is over.
        Main::BusyScope busy(*frame);
        frame->ToolbarButton(1, 2)->trigger();
        frame->cboYears->setCurrentIndex(0);
        frame->ExitProgram();
    }
    EXPECT_EQ(messages.shown.size(), 3u);
    // Choosing index 0 would have meant 2000. The refusal has to put the chooser back, or it would
    // show a season other than the one in the tables.
    EXPECT_EQ(frame->cboYears->currentText(), "2001");
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_EQ(frame->Child(ChildId::lines), nullptr);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(MainFrameTest, BusyFrameRefusesAWeekChangeAndRefreshesOnceAfterwards) {
    Touch("2001.kvx");
    Start();
    FakeChild* child = Fake(ChildId::Form1);
    frame->cboWeek->setCurrentIndex(7);
    const int before = child->refreshes;
    messages.shown.clear();
    {
        Main::BusyScope busy(*frame);
        frame->cboWeek->setCurrentIndex(3);
        // The chooser is put back to index 7 and slot 13 keeps 8. Putting it back is itself a
        // change of index, yet it must not lead to a second message.
        EXPECT_EQ(frame->cboWeek->currentIndex(), 7);
        EXPECT_EQ(tables.FormulaSettings[13], 8.0f);
        EXPECT_EQ(messages.shown.size(), 1u);
        frame->RefreshActiveWindow();
        frame->RefreshActiveWindow();
        EXPECT_EQ(child->refreshes, before);
    }
    // The two requests made while busy were held back and run as one when the scope ended.
    EXPECT_EQ(child->refreshes, before + 1);
    frame->cboWeek->setCurrentIndex(3);
    EXPECT_EQ(tables.FormulaSettings[13], 4.0f);
}

// Formula file names may hold anything; the band shows them as they are,
// without laying out (or reading) what markup in them names.
TEST_F(MainFrameTest, TheBandShowsAFormulaNameAsWritten) {
    Start(false);
    kvx::testing::PeakGrowth growth;
    // In markup &#47; means a slash, so a label that took the name as rich text would change what
    // is shown or look for a picture. As plain text the characters stay exactly as given.
    for (const QString name : {"<font size=7 color=red>BIG", "<img src=&#47;dev&#47;zero>", "<img src=zero>"}) {
        kvx::testing::AddressSpaceBound bound;
        frame->SetFormulaName(name.toStdString());
        EXPECT_EQ(frame->lblBand->textFormat(), Qt::PlainText);
        EXPECT_EQ(frame->lblBand->text(), name);
        // One line of text plus 10 pixels of room. Markup taken as formatting would make the first
        // name much taller than this.
        EXPECT_LE(frame->lblBand->sizeHint().height(), frame->lblBand->fontMetrics().height() + 10);
        // Makes the label paint itself, so the memory limit checked at the end, 102,400 KB, covers
        // drawing as well as setting the text.
        frame->lblBand->grab();
    }
    EXPECT_LT(growth.Kb(), 100 * 1024);
}

TEST_F(MainFrameTest, BrowserFailureIsReported) {
    Start(false);
    messages.shown.clear();
    frame->OpenInBrowser("https://example.com/", false);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(opened.size(), 1u);
    urlOpens = false;
    frame->OpenInBrowser("nothing-opens-this", true);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Error launching browser");
    EXPECT_EQ(messages.shown[0].text, "An error occured trying to launch your application");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
}

TEST_F(MainFrameTest, HelpOpensTheActiveWindowsTopic) {
    Touch("2001.kvx");
    Start();
    frame->Hlp->trigger();
    ASSERT_NE(frame->Viewer(), nullptr);
    EXPECT_TRUE(frame->Viewer()->isVisible());
    // The number given to the Standings child at the start; the topic comes from the active child,
    // not from the frame.
    EXPECT_EQ(frame->Viewer()->Context(), 30);
    EXPECT_TRUE(frame->Viewer()->browser->toPlainText().contains("Standings"));
    frame->ShowHelp(999);
    EXPECT_EQ(frame->Viewer()->Context(), 999);

    // A toolkit dialog's help request reaches the same viewer.
    cCommonDialog cd;
    cd.SetHelpCommand(1);
    cd.ShowHelp();
    EXPECT_EQ(frame->Viewer()->Context(), 190);
    // Positioning the help shows nothing; the viewer opens there afterwards.
    QuitHelp();
    // Places and sizes are counted in 1024ths of the screen: on one 1280 wide, 512 gives a width
    // of 640 and the 256 used further down gives 320. The viewer was closed just before, so this
    // place has to be remembered until the next request opens it.
    cd.SetHelpPosition(0, 0, 512, 512, 1);
    EXPECT_EQ(frame->Viewer(), nullptr);
    cd.SetHelpCommand(0x101);  // a key: its data is a pointer, never a topic
    cd.ShowHelp();
    ASSERT_NE(frame->Viewer(), nullptr);
    EXPECT_EQ(frame->Viewer()->Context(), 190);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(frame->Viewer()->width(), screen.width() / 2, 2);
    // The viewer is open this time, so it has to move and shrink at once while keeping its topic.
    cd.SetHelpPosition(512, 0, 256, 256, 1);
    EXPECT_NEAR(frame->Viewer()->width(), screen.width() / 4, 2);
    EXPECT_EQ(frame->Viewer()->Context(), 190);

    // F1 in a window modal to the frame opens that window's topic.
    QDialog dialog(frame.get());
    dialog.setProperty("HelpContextID", 120);
    dialog.setWindowModality(Qt::WindowModal);
    auto* field = new QPushButton("field", &dialog);
    dialog.show();
    // The field has no help number of its own, so the topic has to be found on the window that
    // holds it. The dialog is hidden afterwards because a window-modal one blocks input to the
    // frame.
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(frame->Viewer()->Context(), 120);
    dialog.hide();
    // F1 in the active child.
    QTest::keyClick(Fake(ChildId::Form1)->refresh, Qt::Key_F1);
    EXPECT_EQ(frame->Viewer()->Context(), 30);

    // The About box closes with a click on its bar.
    frame->About->trigger();
    QPointer<opening> about = frame->Splash();
    ASSERT_TRUE(about->isVisible());
    EXPECT_EQ(about->ProgBar->Caption(), "OK");
    EXPECT_EQ(about->ProgBar->BorderStyle(), 6);
    QTest::mouseClick(about->ProgBar, Qt::LeftButton);
    // A closed box may already be deleted or just hidden, and either counts as closed; the pointer
    // is tested first so that a deleted one is not followed.
    EXPECT_FALSE(about && about->isVisible());
    // Owned by the frame, it also closes on the keys an About box answers.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed box goes
        frame->About->trigger();
        about = frame->Splash();
        ASSERT_TRUE(about->isVisible());
        EXPECT_EQ(about->parentWidget(), frame.get());
        // The box has the frame as its parent and is still a window of its own, not a part drawn
        // inside the frame.
        EXPECT_TRUE(about->isWindow());
        QTest::keyClick(about.data(), key);
        EXPECT_FALSE(about && about->isVisible()) << key;
    }
}

TEST_F(MainFrameTest, ScreenshotOfTheMainFrame) {
    ASSERT_TRUE(tools::WriteSampleSeasons(folder, 1999, 3));
    settings.SaveSetting("Korvex", "Settings", "Theme", "7");
    realLoader = true;
    Start();
    frame->resize(1000, 700);
    // The child's parent is its window inside the child area, so that is what has to be resized;
    // the child follows it.
    frame->ActiveChild()->parentWidget()->resize(520, 320);
    frame->UpdateBackground();
    QCoreApplication::processEvents();
    const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
    // The pictures go to the folder named by the environment variable, or else to the general
    // temporary folder. Neither is the test's own folder, which TearDown() deletes, so they are
    // still there after the run.
    const fs::path dir = out.isEmpty() ? fs::temp_directory_path() : fs::path(out.toStdString());
    fs::create_directories(dir);
    const QImage image = frame->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString::fromStdString((dir / "shell_main_frame.png").string())));
    frame->About_Click();
    EXPECT_TRUE(frame->Splash()->grab().toImage().save(QString::fromStdString((dir / "shell_about.png").string())));
}

}  // namespace
}  // namespace kvx
