#include "windows/predictions/predict.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

#include "engine/sample_season_test.h"
#include "engine/windows/scripted_editor_test.h"
#include "output/print_document.h"
#include "platform/pipe_watchdog_test.h"
#include "platform/qt/colours.h"
#include "platform/qt/pictures.h"
#include "platform/values.h"
#include "season/teams.h"
#include "tools/season_gen.h"
#include "windows/predictions/core/formula_sets.h"
#include "windows/predictions/core/picks_texts.h"
#include "toolkit/common_dialog_driver_test.h"
#include "toolkit/current_printer.h"
#include "toolkit/screen_checks_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using namespace predict;

// One HTTP answer per connection; the requests are kept as they came.
struct OneShotServer {
    QTcpServer server;
    QByteArray status = "200 OK", body;
    std::vector<QByteArray> requests;
    OneShotServer() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                if (!buffer->contains("\r\n\r\n")) return;
                requests.push_back(*buffer);
                s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server.serverPort()); }
};

// A generated season, the frame's choosers, a scripted editor and a program
// folder of its own.
struct PredictFixture : ::testing::Test {
    SharedTables t;
    MemoryChooserList confs, weeks;
    test::ScriptedFormulaEditor editor;
    ScriptedMessages messages;
    MemorySettings settings;
    fs::path folder;
    std::unique_ptr<PREDICT> w;
    int runs = 0;
    std::vector<std::string> opened, viewed, printed;
    std::vector<int> helpTopics;
    int busyHeld = 0, busyNow = 0;
    std::vector<std::vector<std::string>> printouts;  // the texts of each report printout
    bool programPrint = false;  // the reports print as the program does, on the current printer
    QPixmap picture;                                   // the frame's background picture

    void SetUp() override {
        test::GenerateSeasons(t, 2, 12);
        auto& f = t.FormulaSettings;
        f[0] = 6; f[3] = 50; f[4] = 50; f[5] = 50; f[6] = 50; f[7] = 5; f[8] = 1; f[9] = 4;
        f[2] = 9;
        f[13] = static_cast<float>(t.SeasonStart[0] + 8);
        confs.items = t.ConferenceCodes;
        weeks.items = t.WeekLabels;
        weeks.selected = static_cast<int>(f[13]) - 1;
        folder = fs::temp_directory_path() /
                 ("kvx_predict_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        w.reset();
        fs::remove_all(folder);
    }
    PREDICT& Open(bool activate = true) {
        PredictServices s;
        s.tables = &t;
        s.messages = &messages;
        s.settings = &settings;
        s.programFolder = folder;
        s.frameConferences = &confs;
        s.frameWeeks = &weeks;
        s.editor = &editor;
        s.picture = picture;
        s.openInBrowser = [this](const std::string& p, bool) { opened.push_back(p); };
        s.showHelp = [this](int topic) { helpTopics.push_back(topic); };
        s.printGrid = [this](const GridReader&, const std::string& title, const std::string& sub) {
            printed.push_back(title + "|" + sub);
        };
        s.printViaHtml = [this](const GridReader&, const std::string& title) { printed.push_back(title); };
        s.showViewer = [this](const std::string& p) { viewed.push_back(p); };
        s.holdBusy = [this]() -> std::shared_ptr<void> {
            ++busyHeld;
            ++busyNow;
            return std::shared_ptr<void>(nullptr, [this](void*) { --busyNow; });
        };
        if (!programPrint) s.print = [this](const std::function<void(PrintSurface&)>& body) {
            RecordingSurface r;
            body(r);
            r.EndDoc();
            printouts.push_back(r.Texts());
        };
        w = std::make_unique<PREDICT>(std::move(s));
        w->resize(800, 900);
        w->DEZarirar1().Finished = [this] { ++runs; };
        w->show();
        if (activate) w->Form_Activate();
        return *w;
    }
    void Choose(const QString& text) {
        const int i = w->cboConf->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        w->cboConf->setCurrentIndex(i);
        emit w->cboConf->activated(i);
    }
    int WeekBlock() const { return static_cast<int>(t.FormulaSettings[13]) - 1; }
};

TEST_F(PredictFixture, GridShowsTheEnginesWeekRowByRow) {
    PREDICT& p = Open();
    EXPECT_EQ(runs, 1);
    const WeeklyTable& res = p.DEZarirar1().WeeklyResults;
    const int wk = WeekBlock();
    Grid& g = *p.grid;
    ASSERT_GT(g.Rows(), 0);
    EXPECT_EQ(p.lblHeader->text(), "");
    int r = 0;
    bool sawNeutral = false, sawPlayed = false;
    for (int slot = 0; slot < kSlotsPerWeek; ++slot) {
        const int away = t.Game(wk, slot, kAwayTeam), home = t.Game(wk, slot, kHomeTeam);
        if (away + home < 1) break;
        if (res[static_cast<size_t>(slot)].Empty) continue;
        ++r;
        ASSERT_LE(r, g.Rows());
        SCOPED_TRACE(slot);
        const WeeklyRow& e = res[static_cast<size_t>(slot)];
        EXPECT_EQ(g.CellText(r, kColAway), TeamName(away) + "(" + t.TeamConference[away] + ")");
        EXPECT_EQ(g.CellForeColor(r, kColAway), static_cast<int64_t>(ConferenceColour(t.TeamConference[away])));
        EXPECT_EQ(g.CellText(r, kColHome), TeamName(home) + "(" + t.TeamConference[home] + ")");
        EXPECT_EQ(g.CellFormattedText(r, kColHomePoints), FormatNumber(e.Home, "0.0"));
        EXPECT_EQ(g.CellFormattedText(r, kColAwayPoints), FormatNumber(e.Away, "0.0"));
        EXPECT_EQ(g.CellText(r, kColPick), TeamName(e.Pick));
        EXPECT_EQ(g.CellForeColor(r, kColPick), kPickColour);
        EXPECT_EQ(g.CellText(r, kColLine), LineCell(t.Spread(wk, slot), t.Total(wk, slot)).Text());
        EXPECT_EQ(g.CellTextFlags(r, kColAway), 0x40020);
        const bool neutral = t.Game(wk, slot, kHomeField) == 0;
        sawNeutral |= neutral;
        const int64_t shade = neutral ? kNeutralSiteColour : (r % 2 ? kOddRowColour : kEvenRowColour);
        for (int c = 1; c <= 8; ++c) EXPECT_EQ(g.CellBackColor(r, c), shade) << c;
        const int ap = t.Game(wk, slot, kAwayPoints), hp = t.Game(wk, slot, kHomePoints);
        if (ap + hp >= 1) {
            sawPlayed = true;
            EXPECT_EQ(g.CellText(r, kColScore), std::to_string(ap) + " - " + std::to_string(hp));
            EXPECT_EQ(g.CellText(r, kColWinLoss), e.Result);
            EXPECT_EQ(g.CellForeColor(r, kColWinLoss), ResultColour(e.Result));
        } else {
            EXPECT_EQ(g.CellText(r, kColScore), "");
        }
    }
    EXPECT_EQ(r, g.Rows());
    EXPECT_TRUE(sawPlayed);
    (void)sawNeutral;
    EXPECT_FALSE(g.ColumnVisible(kColPool));
    EXPECT_EQ(g.ColumnHeader(kColAwayPoints), "P/S");
}

TEST_F(PredictFixture, NeutralSiteShadeWithAPictureAndAtBothRowParities) {
    const int wk = WeekBlock();
    // Two neutral games next to each other land on an odd and an even row.
    t.Game(wk, 0, kHomeField) = 0;
    t.Game(wk, 1, kHomeField) = 0;
    t.Game(wk, 2, kHomeField) = 1;
    PREDICT& p = Open();
    ASSERT_FALSE(p.DEZarirar1().WeeklyResults[0].Empty);
    ASSERT_FALSE(p.DEZarirar1().WeeklyResults[1].Empty);
    EXPECT_EQ(p.grid->CellBackColor(1, 1), kNeutralSiteColour);
    EXPECT_EQ(p.grid->CellBackColor(2, 1), kNeutralSiteColour);
    ThemeState theme;
    theme.BackgroundPicture = (folder / "bground.bmp").string();
    p.ApplyThemeColours(theme, true);
    p.cmdpred->click();
    EXPECT_EQ(p.grid->CellBackColor(1, 1), kNeutralSiteColour);
    EXPECT_EQ(p.grid->CellBackColor(3, 1), -1);
}

TEST_F(PredictFixture, WeekOrConferenceWithoutGamesShowsTheHeader) {
    t.FormulaSettings[13] = 0;  // names no loaded week
    PREDICT& p = Open();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(p.grid->Rows(), 0);
    EXPECT_EQ(p.lblHeader->text().toStdString(),
              "No Games scheduled in the All Conferences on " + weeks.Text(weeks.selected));
    EXPECT_TRUE(messages.shown.empty());

    // A season without a week of that number.
    t.FormulaSettings[13] = static_cast<float>(t.SeasonStart[0] + 8);
    const int wk = WeekBlock();
    for (int s = 0; s < kSlotsPerWeek; ++s) t.Game(wk, s, kAwayTeam) = t.Game(wk, s, kHomeTeam) = 0;
    p.cmdpred->click();
    EXPECT_EQ(p.grid->Rows(), 0);
    EXPECT_TRUE(p.lblHeader->text().startsWith("No Games scheduled in the All Conferences on "));
}

TEST_F(PredictFixture, ConferenceChoicesRerunOnlyWhenTheFilterChanges) {
    PREDICT& p = Open();
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(p.cboConf->itemText(0), "All Conferences");
    EXPECT_EQ(p.cboConf->findText("1AA"), -1);
    EXPECT_EQ(p.cboConf->count(), static_cast<int>(t.ConferenceCodes.size()));  // less 1AA, plus All

    Choose("SEC");
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(t.FormulaSettings[24], 1 + confs.FindExact("SEC"));
    for (int r = 1; r <= p.grid->Rows(); ++r) {
        const std::string away = p.grid->CellText(r, kColAway), home = p.grid->CellText(r, kColHome);
        EXPECT_TRUE(away.find("(SEC)") != std::string::npos || home.find("(SEC)") != std::string::npos);
    }
    Choose("SEC");
    EXPECT_EQ(runs, 2);
    Choose("All Conferences");
    EXPECT_EQ(runs, 3);
    Choose("All Conferences");
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(confs.items, t.ConferenceCodes);

    // The chooser refills only on activation: a code the frame no longer
    // lists gives the header and no run, and is not added.
    confs.items.erase(confs.items.begin() + confs.FindExact("MAC"));
    const auto before = confs.items;
    Choose("MAC");
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(confs.items, before);
    EXPECT_EQ(p.grid->Rows(), 0);
    EXPECT_TRUE(p.lblHeader->text().startsWith("No Games scheduled in the MAC on "));

    // A new activation starts over with all conferences.
    p.Form_Activate();
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(p.cboConf->currentText(), "All Conferences");
    // The report menu is built afresh each time.
    QStringList captions;
    for (QAction* a : p.cPop->actions()) captions << a->text();
    EXPECT_EQ(captions, QStringList({"View Consensus", "Print Consensus", "View All Consensus", "View Range",
                                     "Print Range"}));
    EXPECT_TRUE(p.CmdConsensus->isEnabled());

    // Other Factors and the totals box each set their own slot and run again.
    p.otherfac->click();
    EXPECT_EQ(t.FormulaSettings[15], 1.0f);
    EXPECT_EQ(runs, 6);
    p.chkOU->click();
    EXPECT_EQ(t.FormulaSettings[14], 1.0f);
    EXPECT_EQ(runs, 7);
}

TEST_F(PredictFixture, PoolPicksPickEveryPredictedGameSortedByPool) {
    PREDICT& p = Open();
    QTest::mouseClick(p.chkPool, Qt::LeftButton, {}, QPoint(8, p.chkPool->height() / 2));
    ASSERT_TRUE(p.chkPool->isChecked());
    EXPECT_EQ(runs, 2);
    Grid& g = *p.grid;
    ASSERT_GT(g.Rows(), 1);
    double previous = 1e9;
    for (int r = 1; r <= g.Rows(); ++r) {
        EXPECT_NE(g.CellText(r, kColPick), "") << r;
        const double pool = g.CellValue(r, kColPool).Number();
        EXPECT_EQ(pool, PoolValue(g.CellValue(r, kColHomePoints), g.CellValue(r, kColAwayPoints),
                                  g.CellValue(r, kColLine)));
        EXPECT_LE(pool, previous);
        previous = pool;
    }
    // The editor's values are back in the formula.
    EXPECT_EQ(t.FormulaSettings[1], 2);
    EXPECT_EQ(t.FormulaSettings[2], 9);
}

TEST_F(PredictFixture, HeaderClicksSortByTheColumnsCodes) {
    PREDICT& p = Open();
    struct Case {
        int column, order, type;
    };
    QHeaderView* header = p.grid->horizontalHeader();
    for (const Case& c : {Case{1, 1, 102}, Case{2, 2, 100}, Case{4, 2, 100}, Case{5, 2, 100}, Case{6, 2, 102},
                          Case{8, 2, 102}, Case{3, 1, 102}, Case{7, 1, 102}}) {
        const int x = header->sectionViewportPosition(c.column - 1) + header->sectionSize(c.column - 1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        ASSERT_EQ(p.grid->SortObject().Count(), 1);
        const GridSortKey k = p.grid->SortObject().Key(1);
        EXPECT_EQ(k.Column, c.column);
        EXPECT_EQ(k.Order, c.order) << c.column;
        EXPECT_EQ(k.Type, c.type) << c.column;
    }
    // "P/S" descending by value.
    const int x = header->sectionViewportPosition(1) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    for (int r = 2; r <= p.grid->Rows(); ++r)
        EXPECT_GE(p.grid->CellValue(r - 1, kColAwayPoints).Number(), p.grid->CellValue(r, kColAwayPoints).Number());
}

TEST_F(PredictFixture, FormulaSetsThereAndBackAndTheirFolders) {
    for (const char* n : {"a.fla", "b.fla", "W712105.FLA"}) std::ofstream(folder / n) << "6,2,9";
    PREDICT& p = Open();
    EXPECT_TRUE(fs::is_directory(folder / "All"));
    EXPECT_EQ(p.SetFolder(), folder / "All");
    p.SUConsensus->trigger();
    EXPECT_TRUE(p.fraFile->isVisible());
    ASSERT_EQ(p.File2->count(), 3);
    p.File2->selectAll();
    p.File1_DragDrop("File1");  // a list dropped on itself does nothing
    EXPECT_EQ(p.File1->count(), 0);
    p.File1_DragDrop("File2");
    EXPECT_EQ(FormulaFiles(folder / "All"), (std::vector<std::string>{"a.fla", "b.fla", "W712105.FLA"}));
    EXPECT_EQ(p.File1->count(), 3);
    p.File1->selectAll();
    p.File2_DragDrop("File1");
    EXPECT_EQ(p.File1->count(), 0);
    EXPECT_EQ(p.File2->count(), 3);  // the library keeps its files

    QTest::mouseClick(p.chkOU, Qt::LeftButton, {}, QPoint(8, p.chkOU->height() / 2));
    EXPECT_EQ(t.FormulaSettings[14], 1);
    EXPECT_EQ(p.SetFolder(), folder / "OUAll");
    Choose("SEC");
    EXPECT_EQ(p.SetFolder(), folder / "OUSEC");

    // A set that cannot take the files: one message naming each.
    std::ofstream(folder / "OUB10") << "in the way";
    Choose("B10");
    p.File2->selectAll();
    p.File1_DragDrop("File2");
    ASSERT_EQ(messages.shown.size(), 1u);
    for (const char* n : {"a.fla", "b.fla", "W712105.FLA"})
        EXPECT_NE(messages.shown[0].text.find(n), std::string::npos) << n;
    EXPECT_EQ(p.File1->count(), 0);

    QTest::mouseClick(p.CmdClose, Qt::LeftButton);
    EXPECT_FALSE(p.fraFile->isVisible());

    // A formula saved while the window was open is in the library when the
    // frame is shown again.
    std::ofstream(folder / "later.fla") << "6,2,9";
    p.SUConsensus->trigger();
    EXPECT_EQ(p.File2->count(), 4);
}

// A default formula of hundreds of megabytes is no formula: it is refused
// unread, said once however often the window opens, and the formula stays.
TEST_F(PredictFixture, ADefaultFormulaTooLargeIsToldOnceAndLeavesTheFormula) {
    t.FormulaSettings[2] = 0;
    t.FormulaSettings[0] = 5;
    std::ofstream(folder / "Default.FLA") << "7,3,11,1.1";
    std::filesystem::resize_file(folder / "Default.FLA", std::uintmax_t{200} << 20);
    for (int k = 0; k < 2; ++k) {
        Open(false);
        EXPECT_EQ(t.FormulaSettings[0], 5);
        EXPECT_EQ(t.FormulaSettings[2], 0);
        w.reset();
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The formula file Default.FLA is larger than 64 KB, far more than a formula takes, and was not read.");
}

// A default formula's name that a folder, a pipe or a device holds is said
// once however often the window opens, never opened, and the formula stays.
TEST_F(PredictFixture, ADefaultFormulaThatIsNoFileIsToldOnceAndLeavesTheFormula) {
    const std::pair<const char*, std::function<void(const fs::path&)>> kinds[] = {
        {"pipe", [](const fs::path& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& name) { fs::create_directory(name); }},
        {"device", [](const fs::path& name) { fs::create_symlink("/dev/zero", name); }},
    };
    for (const auto& [kind, take] : kinds) {
        SCOPED_TRACE(kind);
        // Each kind in a folder of its own: the once is per file.
        fs::remove_all(folder / kind);
        fs::create_directory(folder / kind);
        const fs::path saved = folder;
        folder = folder / kind;
        take(folder / "Default.FLA");
        messages.shown.clear();
        t.FormulaSettings[2] = 0;
        t.FormulaSettings[0] = 5;
        for (int k = 0; k < 2; ++k) {
            testing::PipeWatchdog watchdog(folder / "Default.FLA", std::chrono::seconds(20));
            Open(false);
            EXPECT_FALSE(watchdog.Fired()) << "the window waited on the pipe";
            EXPECT_EQ(t.FormulaSettings[0], 5);
            EXPECT_EQ(t.FormulaSettings[2], 0);
            w.reset();
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text,
                  "The formula file Default.FLA is not a file, so it was not read; the formula keeps the values it "
                  "had.");
        folder = saved;
    }
}

TEST_F(PredictFixture, DefaultFormulaAndSavedPreference) {
    t.FormulaSettings[2] = 0;
    std::ofstream(folder / "Default.FLA") << "7,3,11,1.1";
    settings.SaveSetting("Korvex", "Preference", "PredSaveFormulas", "True");
    PREDICT& p = Open(false);
    EXPECT_EQ(t.CurrentFormulaName, "default.fla");
    EXPECT_EQ(t.FormulaSettings[0], 7);
    EXPECT_EQ(t.FormulaSettings[2], 11);
    EXPECT_EQ(t.FormulaSettings[8], 1.1f);
    EXPECT_EQ(t.FormulaSettings[3], 50);  // not in the short file: kept
    EXPECT_TRUE(p.sFomulas->isChecked());
    p.sFomulas->trigger();
    p.RunUnload();
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "PredSaveFormulas"), "False");
    EXPECT_EQ(p.property("HelpContextID").toInt(), 50);
    p.Hlp->trigger();
    EXPECT_EQ(helpTopics, std::vector<int>{50});

    settings.SaveSetting("Korvex", "Preference", "PredSaveFormulas", "yes please");
    w.reset();
    // Slot 2 is 11 now: the formula in force stays, the file is not read.
    t.CurrentFormulaName = "mine.fla";
    t.FormulaSettings[0] = 6;
    EXPECT_FALSE(Open(false).sFomulas->isChecked());
    EXPECT_EQ(t.CurrentFormulaName, "mine.fla");
    EXPECT_EQ(t.FormulaSettings[0], 6);
}

TEST_F(PredictFixture, PicksPageAndPrintouts) {
    PREDICT& p = Open();
    const std::string week = t.WeekLabels[static_cast<size_t>(WeekBlock())];
    p.HTML->trigger();
    const fs::path page = folder / "KorvexPicks.htm";
    EXPECT_EQ(opened, std::vector<std::string>{page.string()});
    std::ifstream in(page, std::ios::binary);
    const std::string html(std::istreambuf_iterator<char>(in), {});
    for (const std::string& text : {"Korvex Picks for " + week, std::string("Predictions using best.fla"),
                                    std::string("These Picks are being brought to you by: "),
                                    std::string("> Korvex </a>"), p.grid->CellText(1, kColAway)})
        EXPECT_NE(html.find(text), std::string::npos) << text;
    EXPECT_TRUE(messages.shown.empty());

    // A page that cannot be written is reported and not opened.
    fs::remove(page);
    fs::create_directory(page);
    std::ofstream(page / "x") << "x";
    p.HTML->trigger();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(messages.shown.size(), 1u);
    p.pHTML->trigger();
    p.Print->trigger();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], "Predictions for " + week + " using best.fla");
    EXPECT_EQ(printed[1], printed[0] + "|" + FormatMmDdYyyy(TodayOleDate()));
}

TEST_F(PredictFixture, DownloadUsesTheStoredServerAndShowsTheDocument) {
    OneShotServer server;
    ASSERT_TRUE(server.server.isListening());
    PREDICT& p = Open();
    QTest::mouseClick(p.CmdWeb, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1u);  // no server set: nothing fetched
    EXPECT_TRUE(p.CmdWeb->isEnabled());

    settings.SaveSetting("Korvex", "Web", "PredictionsServer", server.Address());
    settings.SaveSetting("Korvex", "Web", "PredictionsUser", "fan");
    settings.SaveSetting("Korvex", "Web", "PredictionsPassword", "s3cret");
    server.body = "{\\rtf1 picks}";
    QTest::mouseClick(p.CmdWeb, Qt::LeftButton);
    EXPECT_FALSE(p.CmdWeb->isEnabled());  // one read at a time
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewed.empty() || messages.shown.size() > 1; }, 10000));
    ASSERT_EQ(server.requests.size(), 1u);
    const QByteArray& request = server.requests[0];
    EXPECT_TRUE(request.startsWith("GET /predictions/korvex.rtf HTTP/1.1")) << request.toStdString();
    EXPECT_TRUE(request.contains("Authorization: Basic " + QByteArray("fan:s3cret").toBase64()));
    EXPECT_FALSE(request.contains("s3cret"));
    ASSERT_EQ(viewed, std::vector<std::string>{(folder / "webpred.txt").string()});
    std::ifstream in(folder / "webpred.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\\rtf1 picks}\r\n");
    EXPECT_TRUE(p.CmdWeb->isEnabled());
    for (const auto& m : messages.shown) EXPECT_EQ(m.text.find("s3cret"), std::string::npos);

    server.status = "401 Unauthorized";
    QTest::mouseClick(p.CmdWeb, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() > 1; }, 10000));
    EXPECT_FALSE(messages.shown[1].text.empty());
    EXPECT_EQ(messages.shown[1].title, "");
    EXPECT_EQ(viewed.size(), 1u);
    EXPECT_TRUE(p.CmdWeb->isEnabled());

    // A file that cannot be written: the message, and last time's file is
    // not shown.
    server.status = "200 OK";
    fs::remove(folder / "webpred.txt");
    fs::create_directory(folder / "webpred.txt");
    std::ofstream(folder / "webpred.txt" / "x") << "x";
    QTest::mouseClick(p.CmdWeb, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() > 2; }, 10000));
    EXPECT_EQ(viewed.size(), 1u);
    EXPECT_EQ(messages.shown[2].text,
              "File " + (folder / "webpred.txt").string() + " doesn't exist, or is currently open.");
}

// The reports run off the window's thread: the window is busy meanwhile, the
// results are those of the core over the same set, and the shared formula is
// left as it was.
TEST_F(PredictFixture, ConsensusReportsRunOnAWorkerAndLeaveTheFormulaAlone) {
    std::ofstream(folder / "a.fla") << "6,2,9,1,50,50,4,50,50,0,5,0,0,0,0,0,0,0,0,0";
    std::ofstream(folder / "b.fla") << "3,1,12,1,60,40,3,70,30,0,4,0,0,1,0,0,0,0,0,0";
    PREDICT& p = Open();
    fs::copy_file(folder / "a.fla", folder / "All" / "a.fla");
    fs::copy_file(folder / "b.fla", folder / "All" / "b.fla");
    std::ofstream(folder / "All" / "gone.fla") << "1";
    fs::remove(folder / "gone.fla");
    const FormulaVector before = t.FormulaSettings;
    const int rows = p.grid->Rows();

    p.RunConsensusItem(1);
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(busyNow, 1);
    EXPECT_FALSE(p.CmdConsensus->isEnabled());
    EXPECT_TRUE(p.cmdStop->isVisible());
    p.RunConsensusItem(3);  // refused while the first runs
    QTRY_VERIFY(!p.Running());
    EXPECT_EQ(busyNow, 0);
    EXPECT_EQ(busyHeld, 1);
    EXPECT_TRUE(p.CmdConsensus->isEnabled());
    EXPECT_FALSE(p.cmdStop->isVisible());
    ASSERT_EQ(opened, (std::vector<std::string>{(folder / "Consensus.htm").string()}));
    EXPECT_EQ(editor.hidden, 1);
    EXPECT_EQ(t.FormulaSettings, before);
    EXPECT_EQ(p.grid->Rows(), rows);

    // The page is the core's page of the same set.
    ReportInputs in;
    in.programFolder = folder;
    in.week = static_cast<int>(t.FormulaSettings[13]);
    in.limits = t.SaveLimits;
    std::vector<FormulaResult> results;
    for (const char* e : {"a.fla", "b.fla", "gone.fla"})
        results.push_back(RunReportFormula(t, in, ReportKind::ConsensusPage, e, nullptr));
    ReportContext c;
    c.tables = &t;
    c.week = in.week;
    c.weekLabel = weeks.items[static_cast<size_t>(in.week - 1)];
    c.date = FormatMmDdYyyy(TodayOleDate());
    clsHTML h;
    WriteConsensusPage(h, c, results, (folder / "expected.htm").string());
    auto read = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(folder / "Consensus.htm"), read(folder / "expected.htm"));

    // The printout, the all-formulas page and the range reports.
    p.RunConsensusItem(2);
    QTRY_VERIFY(!p.Running());
    ASSERT_EQ(printouts.size(), 1u);
    EXPECT_EQ(printouts[0][0].rfind("Korvex Sides Consensus Report (All Conferences) for ", 0), 0u);
    p.RunConsensusItem(3);
    QTRY_VERIFY(!p.Running());
    p.RunConsensusItem(4);  // no "Consensus" folder: the chosen set
    QTRY_VERIFY(!p.Running());
    p.RunConsensusItem(5);
    QTRY_VERIFY(!p.Running());
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened.back(), (folder / "RangeReport.htm").string());
    ASSERT_EQ(printouts.size(), 2u);
    EXPECT_EQ(printouts[1][0].rfind("Korvex Range Report for ", 0), 0u);
    EXPECT_NE(read(folder / "RangeReport.htm").find("gone.fla (formula file not found)"), std::string::npos);
    EXPECT_EQ(t.FormulaSettings, before);
    EXPECT_TRUE(messages.shown.empty());

    // At a season's first week the all-formulas report searches that week
    // alone, never the weeks of the season before.
    t.FormulaSettings[13] = static_cast<float>(t.SeasonStart[0] + 1);
    p.RunConsensusItem(3);
    QTRY_VERIFY(!p.Running());
    const std::string all = read(folder / "AllConsensus.htm");
    const std::string first = t.WeekLabels[static_cast<size_t>(t.SeasonStart[0])];
    const std::string last = t.WeekLabels[static_cast<size_t>(t.SeasonStart[0] - 1)];
    EXPECT_NE(all.find("\n" + first.substr(first.find(' ') + 1) + "\r\n"), std::string::npos) << first;
    EXPECT_EQ(all.find(last.substr(last.find(" of "))), std::string::npos) << last;

    // Totals: the range page takes the formulas of the "ConsensusOU" folder.
    fs::create_directories(folder / "ConsensusOU");
    fs::copy_file(folder / "b.fla", folder / "ConsensusOU" / "b.fla");
    p.chkOU->setChecked(true);
    p.RunConsensusItem(4);
    QTRY_VERIFY(!p.Running());
    EXPECT_EQ(opened.back(), (folder / "OURangeReport.htm").string());
    const std::string totals = read(folder / "OURangeReport.htm");
    EXPECT_NE(totals.find("b.fla"), std::string::npos);
    EXPECT_EQ(totals.find("a.fla"), std::string::npos) << "the chosen set instead";

    // The conference's totals set is still empty: the page names it.
    p.chkOU->setChecked(false);
    p.chkOU->click();
    p.RunConsensusItem(1);
    QTRY_VERIFY(!p.Running());
    EXPECT_EQ(opened.back(), (folder / "OUConsensus.htm").string());
    EXPECT_NE(read(folder / "OUConsensus.htm").find(NoFormulasText("OUAll")), std::string::npos);
}

// Print Consensus and Print Range have no dialog of their own. Once a print
// of the session went to a file the current printer keeps its name; they ask
// where to print instead of putting their report over that file.
TEST_F(PredictFixture, DialogLessReportPrintsAskBeforePrintingOverAnEarlierFile) {
    std::ofstream(folder / "a.fla") << "6,2,9,1,50,50,4,50,50,0,5,0,0,0,0,0,0,0,0,0";
    programPrint = true;
    PREDICT& p = Open();
    QPrinter& printer = CurrentPrinter();
    const QString oldOutput = printer.outputFileName();
    const fs::path earlier = folder / "earlier.pdf", chosen = folder / "chosen.pdf";
    printer.setOutputFileName(QString::fromStdString(earlier.string()));
    {
        QTextDocument page("an earlier print");
        ASSERT_TRUE(PrintDocument(page, messages, {}));
    }
    auto read = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = read(earlier);
    ASSERT_TRUE(before.starts_with("%PDF-"));

    // Each report, the dialog cancelled: nothing printed, nothing said.
    for (const int item : {2, 5}) {
        SCOPED_TRACE(item);
        int asked = 0;
        testing::WhenShown<QPrintDialog>([&](QPrintDialog* d) {
            ++asked;
            d->reject();
        });
        p.RunConsensusItem(item);
        QTRY_VERIFY(!p.Running());
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(read(earlier) == before) << "the earlier print's file was printed over";
    }
    // Another file chosen: the report goes there, and the next print asks again.
    int asked = 0;
    testing::WhenShown<QPrintDialog>([&](QPrintDialog* d) {
        ++asked;
        d->findChild<QLineEdit*>("filename")->setText(QString::fromStdString(chosen.string()));
        d->accept();
    });
    p.RunConsensusItem(5);
    QTRY_VERIFY(!p.Running());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(read(chosen).starts_with("%PDF-"));
    EXPECT_TRUE(read(earlier) == before) << "the earlier print's file was printed over";
    testing::WhenShown<QPrintDialog>([&](QPrintDialog* d) {
        ++asked;
        d->reject();
    });
    p.RunConsensusItem(2);
    QTRY_VERIFY(!p.Running());
    EXPECT_EQ(asked, 2);
    printer.setOutputFileName(oldOutput);
}

TEST_F(PredictFixture, EngineRefusalsAreShownOnceAtTheEndNamingTheFormula) {
    PREDICT& p = Open();
    for (const char* n : {"huge.fla", "huge2.fla"}) std::ofstream(folder / n) << "1e9,2,9,1,50,50,4,50,50";
    std::ofstream(folder / "ok.fla") << "6,2,9,1,50,50,4,50,50";
    for (const char* n : {"huge.fla", "huge2.fla", "ok.fla"}) fs::copy_file(folder / n, folder / "All" / n);
    p.RunConsensusItem(1);
    EXPECT_TRUE(messages.shown.empty());  // nothing from the worker meanwhile
    QTRY_VERIFY(!p.Running());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("huge.fla: ", 0), 0u);
    EXPECT_NE(messages.shown[0].text.find("huge2.fla: "), std::string::npos);
    EXPECT_EQ(opened.size(), 1u);

    // A page that cannot be written: one message, nothing opened.
    messages.shown.clear();
    fs::create_directories(folder / "AllConsensus.htm" / "in the way");
    p.RunConsensusItem(3);
    QTRY_VERIFY(!p.Running());
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "Could not write " + (folder / "AllConsensus.htm").string() + ": Is a directory");
    EXPECT_EQ(messages.shown[1].title, "Korvex");
    EXPECT_EQ(opened.size(), 1u);
}

// On a full disk the report pages say why, and the page an earlier run left
// stays as it was and is not opened as this run's.
TEST_F(PredictFixture, AReportPageOnAFullDiskSaysWhyAndOpensNoEarlierPage) {
    PREDICT& p = Open();
    std::ofstream(folder / "All" / "a.fla") << "6,2,9,1,50,50,4,50,50,0,5,0,0,0,0,0,0,0,0,0";
    std::ofstream(folder / "a.fla") << "6,2,9,1,50,50,4,50,50,0,5,0,0,0,0,0,0,0,0,0";
    const std::pair<int, const char*> reports[] = {{1, "Consensus.htm"}, {3, "AllConsensus.htm"}, {4, "RangeReport.htm"}};
    for (const auto& [item, name] : reports) {
        SCOPED_TRACE(name);
        messages.shown.clear();
        const fs::path page = folder / name;
        std::ofstream(page, std::ios::binary) << "an earlier run's page";
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = limit;
        small.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &small);
        p.RunConsensusItem(item);
        QTRY_VERIFY(!p.Running());
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Could not write " + page.string() + ": File too large");
        EXPECT_TRUE(opened.empty());
        std::ifstream in(page, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier run's page");
    }
}

TEST_F(PredictFixture, StoppedReportWritesNothingAndTheWindowWaitsToClose) {
    std::ofstream(folder / "a.fla") << "6,2,9,1,50,50,4,50,50,0,5,0,0,0,0,0,0,0,0,0";
    PREDICT& p = Open();
    for (int i = 0; i < 40; ++i) fs::copy_file(folder / "a.fla", folder / "All" / ("f" + std::to_string(i) + ".fla"));
    p.RunConsensusItem(3);
    EXPECT_FALSE(p.close());
    ASSERT_EQ(messages.shown.size(), 1u);
    QString out = qEnvironmentVariable("KVX_TEST_OUTPUT");
    if (out.isEmpty()) out = QStringLiteral(KVX_TEST_OUTPUT_DIR);
    QDir().mkpath(out);
    EXPECT_TRUE(p.grab().toImage().save(out + "/predictions_window_running.png"));
    p.cmdStop->click();
    QTRY_VERIFY(!p.Running());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(folder / "AllConsensus.htm"));
    EXPECT_EQ(busyNow, 0);
}

TEST_F(PredictFixture, SmartPredictFillsOneRowPerGameInOrderAndKeepsTheFormula) {
    // The season files the tables were loaded from.
    tools::SeasonGenOptions o;
    o.seed = 7;
    o.minWeeks = o.maxWeeks = 12;
    tools::WriteSampleSeasons(folder, 2000, 2, o);
    PREDICT& p = Open();
    Choose("SEC");
    const FormulaVector before = t.FormulaSettings;
    p.sFomulas->setChecked(true);
    p.cmdSmartPred->click();
    EXPECT_EQ(p.cboConf->currentText(), "All Conferences");
    EXPECT_TRUE(p.SmartRunning);
    EXPECT_TRUE(p.ProgBar->isVisible());
    EXPECT_TRUE(p.ProgBar->Caption().startsWith("Calculating Smart Predictions....Please be patient "));
    QTRY_VERIFY_WITH_TIMEOUT(!p.Running(), 60000);
    EXPECT_FALSE(p.SmartRunning);
    EXPECT_FALSE(p.ProgBar->isVisible());
    EXPECT_EQ(p.ProgBar->Value(), 100);
    // Beyond the opening ordinary run, no slot of the formula changed.
    FormulaVector expected = before;
    expected[24] = 0;
    EXPECT_EQ(t.FormulaSettings, expected);
    std::string error;
    const auto games = SmartWeekGames(t, folder, weeks.items[static_cast<size_t>(WeekBlock())],
                                      t.FormulaSettings[13], error);
    ASSERT_EQ(p.grid->Rows(), static_cast<int>(games.size()));
    int files = 0;
    for (const auto& e : fs::directory_iterator(folder)) files += e.path().extension() == ".FLA";
    EXPECT_GE(files, 1);
    // Each row shows its own game, in the week's order.
    const int wk = WeekBlock();
    for (size_t i = 0; i < games.size(); ++i) {
        const int away = t.Game(wk, games[i].slot, kAwayTeam);
        EXPECT_EQ(p.grid->CellText(static_cast<int>(i) + 1, kColAway),
                  TeamName(away) + "(" + t.TeamConference[away] + ")");
    }

    // Stopped: the run ends after the game it is on (the core's tests show
    // where), and every game it finished keeps its row.
    p.sFomulas->setChecked(false);
    p.cmdSmartPred_Click();
    p.cmdStop->click();
    QTRY_VERIFY_WITH_TIMEOUT(!p.Running(), 60000);
    EXPECT_LE(p.grid->Rows(), static_cast<int>(games.size()));
    EXPECT_EQ(p.ProgBar->Value(), static_cast<int>(RoundHalfEven(100.0 * p.grid->Rows() / games.size())));
    EXPECT_TRUE(p.cmdSmartPred->isEnabled());
}

TEST_F(PredictFixture, Screenshot) {
    PREDICT& p = Open();
    p.resize(840, 640);
    p.Form_Activate();
    QString dir = qEnvironmentVariable("KVX_TEST_OUTPUT");
    if (dir.isEmpty()) dir = QStringLiteral(KVX_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    const QImage img = p.grab().toImage();
    EXPECT_TRUE(img.save(dir + "/predictions_window.png"));
    // Under a dark theme the captions on the window stay readable.
    ThemeState theme;
    theme.ThemeForeColour = 0x800000;
    QPalette dark = p.palette();
    dark.setColor(QPalette::Window, ColorFromWin(theme.ThemeForeColour));
    p.setPalette(dark);
    p.setAutoFillBackground(true);
    p.ApplyThemeColours(theme, true);
    p.SUConsensus->trigger();
    const QImage themed = p.grab().toImage();
    EXPECT_TRUE(themed.save(dir + "/predictions_window_sets.png"));
    const QImage box = p.chkPool->grab().toImage();
    EXPECT_EQ(box.pixelColor(box.width() - 3, box.height() / 2), ColorFromWin(theme.ThemeForeColour));
    // The heading, white, stands on its own ground of the theme colour, also
    // where the window behind it is painted as light as the theme's other
    // colour (the frame's gradient).
    QPalette light = p.palette();
    light.setColor(QPalette::Window, ColorFromWin(0xFFFFC0));
    p.setPalette(light);
    p.lblHeader->setText("No Games scheduled in the MAC");
    p.lblHeader->adjustSize();
    const QImage heading = p.grab(p.lblHeader->geometry()).toImage();
    EXPECT_GE(test::ContrastRatio(p.lblHeader->palette().color(QPalette::WindowText), heading.pixelColor(1, 1)), 4.5)
        << heading.pixelColor(1, 1).name().toStdString();
}

// With the frame's picture, the three check boxes wear it as the buttons do,
// and a theme chosen afterwards leaves them on it with a caption that reads.
TEST_F(PredictFixture, CheckBoxesKeepThePictureUnderATheme) {
    const QColor navy(0, 0, 128);
    QPixmap navyPicture(64, 64);
    navyPicture.fill(navy);
    picture = navyPicture;
    PREDICT& p = Open();
    ThemeState theme;
    theme.ThemeForeColour = 0x80FFFF;  // a light yellow, on which white would not read
    p.ApplyThemeColours(theme, true);
    for (QCheckBox* b : {p.chkPool, p.chkOU, p.otherfac}) {
        const QImage shot = b->grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() / 2), navy) << b->text().toStdString();
        EXPECT_GE(test::ContrastRatio(b->palette().color(QPalette::WindowText), navy), 4.5)
            << b->text().toStdString();
    }
    // The window's labels still take the theme.
    EXPECT_EQ(p.lblHeader->palette().color(QPalette::Window), ColorFromWin(theme.ThemeForeColour));
}

// On each screen size, at the size the frame gives its child window there:
// every caption whole and no control over another, in both views.
TEST_F(PredictFixture, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    PREDICT& p = Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    p.resize(screen.width() - 4, screen.height() - 100);
    p.Form_Activate();
    QApplication::processEvents();
    EXPECT_THAT(test::CutCaptions(&p), ::testing::IsEmpty());
    EXPECT_THAT(test::OverlappingSiblings(&p), ::testing::IsEmpty());
    EXPECT_TRUE(test::SaveAtScreenSize(&p, "predictions_window"));
    p.SUConsensus->trigger();
    QApplication::processEvents();
    EXPECT_THAT(test::CutCaptions(&p), ::testing::IsEmpty());
    // The consensus set-up is laid over the grid until it is closed.
    EXPECT_THAT(test::OverlappingSiblings(&p, {{"grid", "fraFile"}}), ::testing::IsEmpty());
    EXPECT_TRUE(test::SaveAtScreenSize(&p, "predictions_window_sets"));
}

// With a bground.bmp in the program folder, the buttons wearing it show their
// captions on it on each screen size, whatever the picture's colour.
TEST_F(PredictFixture, ButtonsOnTheBackgroundPictureStayReadableAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    for (const QColor colour : {QColor(0, 0, 128), QColor(255, 255, 192), QColor(0, 128, 128)}) {
        QImage bmp(64, 64, QImage::Format_RGB32);
        bmp.fill(colour);
        for (int y = 0; y < 64; y += 8) bmp.setPixelColor(y, y, colour.lighter(150));
        ASSERT_TRUE(bmp.save(QString::fromStdString((folder / "bground.bmp").string()), "BMP"));
        picture = QPixmap::fromImage(ReadPictureFile(folder / "bground.bmp"));
        ASSERT_FALSE(picture.isNull());
        PREDICT& p = Open();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        p.resize(screen.width() - 4, screen.height() - 100);
        QApplication::processEvents();
        for (QPushButton* b : {p.cmdSmartPred, p.CmdWeb, p.CmdConsensus}) {
            const QImage shot = b->grab().toImage();
            int caption = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 4; x < shot.width() - 4; ++x)
                    if (test::ContrastRatio(shot.pixelColor(x, y), colour) >= 3.0) ++caption;
            EXPECT_GT(caption, 40) << b->text().toStdString() << " on " << colour.name().toStdString();
            EXPECT_LT(test::ContrastRatio(shot.pixelColor(5, shot.height() / 2), colour), 1.6)
                << b->text().toStdString() << " is not faced with the picture";
        }
        EXPECT_TRUE(test::SaveAtScreenSize(&p, "predictions_window_picture_" + colour.name().mid(1).toStdString()));
        w.reset();
    }
}

// A formula the engine refuses leaves an empty grid that claims nothing
// about the week's games; the next run that goes through fills it again.
TEST_F(PredictFixture, RefusedFormulaLeavesNoClaimOfAWeekWithoutGames) {
    PREDICT& p = Open();
    const int rows = p.grid->Rows();
    ASSERT_GT(rows, 0);
    editor.boxes[2] = "9999999";  // the maximum point difference
    p.cmdpred->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The formula range holds a value that cannot be searched.");
    EXPECT_EQ(p.grid->Rows(), 0);
    EXPECT_EQ(p.lblHeader->text(), "");

    editor.boxes[2] = "9";
    p.cmdpred->click();
    EXPECT_EQ(p.grid->Rows(), rows);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// Smart Predict on a week without games tells so as Predict does; only a
// run that failed leaves the empty grid claiming nothing.
TEST_F(PredictFixture, SmartPredictOnAWeekWithoutGamesSaysSo) {
    // The season files end before week 10, and the tables hold no game then.
    tools::SeasonGenOptions o;
    o.seed = 7;
    o.minWeeks = o.maxWeeks = 8;
    tools::WriteSampleSeasons(folder, 2000, 2, o);
    t.FormulaSettings[13] = static_cast<float>(t.SeasonStart[0] + 10);
    const int wk = WeekBlock();
    weeks.selected = wk;
    for (int s = 0; s < kSlotsPerWeek; ++s) t.Game(wk, s, kAwayTeam) = t.Game(wk, s, kHomeTeam) = 0;
    std::string error;
    ASSERT_TRUE(SmartWeekGames(t, folder, weeks.Text(wk), t.FormulaSettings[13], error).empty());
    ASSERT_EQ(error, "");
    const QString noGames = QString::fromStdString("No Games scheduled in the All Conferences on " + weeks.Text(wk));

    PREDICT& p = Open();
    ASSERT_EQ(p.lblHeader->text(), noGames);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "ran");
        if (fails) WorkerJob::SetProbe([](std::string_view) { throw std::runtime_error("the disk is on fire"); });
        p.cmdSmartPred->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p.Running(), 60000);
        WorkerJob::SetProbe(nullptr);
        EXPECT_EQ(p.grid->Rows(), 0);
        EXPECT_EQ(p.lblHeader->text(), fails ? QString() : noGames);
        EXPECT_EQ(messages.shown.size(), fails ? 1u : 0u);
    }
}

}  // namespace
}  // namespace kvx
