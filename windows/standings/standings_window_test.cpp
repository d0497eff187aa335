/*
 * Drives the Standings window inside a started frame on generated season files and compares what
 * its grid shows with what the standings core computes for the same choices. Start has to run
 * before anything uses form, and settings or season files must be put in place before it, since
 * the window takes them as it loads. Expected and the schedule tests fill a second GridModel
 * straight from the core, and Rows turns both grids into text lines that compare as lists. Cell
 * and header clicks are sent as mouse events, while menu actions are triggered directly. What the
 * program says, opens and stores is then read from the fixture's messages, opened and settings.
 */
#include "windows/standings/standings_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <QProcess>
#include <QPrinter>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <sstream>

#include "output/core/rtf.h"
#include "output/viewer.h"
#include "platform/values.h"
#include "toolkit/current_printer.h"
#include "platform/qt/twips.h"
#include "season/teams.h"
#include "shell/help_viewer.h"
#include "shell/main_frame.h"
#include "toolkit/progbar.h"
#include "toolkit/grid_parts.h"
#include "tools/season_gen.h"
#include "shell/program_fixture_test.h"
#include "toolkit/screen_checks_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The program on three generated seasons, started as it starts for a user.
class StandingsWindowTest : public test::ProgramFixture {
protected:
    // Registers the factory for this one window and takes the window the frame has made. A failed
    // ASSERT leaves only this helper, not the test that called it, so form is still null in the
    // test after such a failure.
    void Start() {
        StartFrame([](Main& m) { m.SetChildFactory(ChildId::Form1, [](Main& w) { return new Form1(w); }); });
        form = dynamic_cast<Form1*>(frame->Child(ChildId::Form1));
        ASSERT_NE(form, nullptr);
    }

    // What the grid shows, a row a line, the visible columns.
    static std::vector<std::string> Rows(const GridModel& g) {
        // Grid rows and columns count from 1. Each cell ends with a bar, so neighbouring cells
        // cannot run together: "1" and "12" give "1|12|", while "11" and "2" give "11|2|".
        std::vector<std::string> out;
        for (int r = 1; r <= g.Rows(); ++r) {
            std::string line;
            for (int c = 1; c <= g.Columns(); ++c)
                if (g.ColumnVisible(c)) line += g.CellText(r, c) + "|";
            out.push_back(line);
        }
        return out;
    }
    // The core's standings for the window's chooser and boxes.
    std::vector<std::string> Expected(int sortColumn = 2) {
        // The boxes and the chooser are read at the moment of the call, so Expected has to be
        // called after the clicks whose effect is being checked.
        StandingsFilters f = FiltersFromBoxes(form->allgames->isChecked(), form->Home->isChecked(),
                                              form->Away->isChecked(), form->Fav->isChecked(), form->adog->isChecked());
        f.conference = form->cboConf->currentText().toStdString();
        f.inConf = form->chkInConf->isChecked();
        GridModel g;
        SetupStandingsColumns(g, 500);
        FillStandings(g, tables, CountStandings(tables, f), 0xFFFFFF);
        // Column 2 stands for the order in which FillStandings leaves the rows, so only another
        // column needs a sort on top.
        if (sortColumn != 2) kvx::SortByColumn(g, sortColumn);
        return Rows(g);
    }
    // Turns a 1-based grid cell into the model's 0-based index and gives the centre of its
    // rectangle in viewport coordinates. That is why ClickCell sends its click to the viewport and
    // not to the grid widget.
    QPoint Cell(int row, int column) {
        return form->grdTeam->visualRect(form->grdTeam->itemModel()->index(row - 1, column - 1)).center();
    }
    void ClickCell(int row, int column) { QTest::mouseClick(form->grdTeam->viewport(), Qt::LeftButton, {}, Cell(row, column)); }
    void ClickHeader(int column) { ProgramFixture::ClickHeader(*form->grdTeam, column); }
    // Finds a team by the text of its first column, because filters and sorting move rows about. 0
    // means the team is not listed, which no real row can be, as rows start at 1.
    int RowOf(const std::string& team) {
        for (int r = 1; r <= form->grdTeam->Rows(); ++r)
            if (form->grdTeam->CellText(r, 1) == team) return r;
        return 0;
    }

    Form1* form = nullptr;
};

TEST_F(StandingsWindowTest, StartsOnStandingsAndFollowsTheChooserFiltersAndHeaders) {
    Start();
    // The streamed text is evaluated only when the check fails, and then the list has at least one
    // entry to index.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_TRUE(test::ShownAsChild(*frame, form, "Standings", 30));
    EXPECT_TRUE(frame->ToolbarButton(1, 0)->isEnabled());
    // The window's menus in the frame's bar, Help at the right end.
    ASSERT_EQ(frame->menuBar()->actions().size(), 1);
    EXPECT_EQ(frame->menuBar()->actions()[0]->menu(), form->file);
    EXPECT_EQ(test::RightEndMenu(*frame), form->help);
    EXPECT_EQ(form->help->title(), "&Help");

    // "All Conferences", then the frame's codes; the first code is chosen.
    ASSERT_EQ(form->cboConf->count(), frame->cboConf->count() + 1);
    EXPECT_EQ(form->cboConf->itemText(0), "All Conferences");
    EXPECT_EQ(form->cboConf->itemText(1), frame->cboConf->itemText(0));
    EXPECT_EQ(form->cboConf->currentIndex(), 1);
    ASSERT_GT(form->grdTeam->Rows(), 0);
    EXPECT_EQ(Rows(*form->grdTeam), Expected());
    // The grid fits its window, centred.
    const double width = frame->Width();
    // The standings take 0.8 of the frame's width: a frame of 15000 twips gives a grid of 12000
    // with 1500 left on each side. The centre may be off by 30 twips, two pixels at 96 dpi.
    EXPECT_NEAR(form->grdTeam->Width(), 0.8 * width, 1);
    EXPECT_NEAR(form->grdTeam->Left() + form->grdTeam->Width() / 2, width / 2, 30);

    form->cboConf->setCurrentIndex(0);
    // The stored value is the position in the list written as text, not the conference's code, so
    // "0" means "All Conferences".
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Conf"), "0");
    EXPECT_EQ(Rows(*form->grdTeam), Expected());
    const size_t all = Rows(*form->grdTeam).size();
    EXPECT_GT(all, 60u);

    form->Home->click();
    // With neither box ticked both flags are 1. Ticking Home alone narrows the table by clearing
    // AwayFlag and leaves HomeFlag as it was.
    EXPECT_EQ(form->HomeFlag, 1);
    EXPECT_EQ(form->AwayFlag, 0);
    EXPECT_EQ(form->Home->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(Rows(*form->grdTeam), Expected());
    form->adog->click();
    EXPECT_EQ(Rows(*form->grdTeam), Expected());
    form->allgames->click();  // overrides the others, keeping their ticks
    EXPECT_TRUE(form->Home->isChecked());
    EXPECT_EQ(form->DogFlag, 1);
    EXPECT_EQ(Rows(*form->grdTeam), Expected());
    // With "All Games" off again the kept ticks count once more, so Home and the underdog box are
    // cleared one by one. The sort checks below then start from an unfiltered table.
    form->allgames->click();
    form->Home->click();
    EXPECT_EQ(form->Home->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    form->adog->click();
    form->chkInConf->click();
    EXPECT_EQ(Rows(*form->grdTeam), Expected());
    form->chkInConf->click();

    // Header clicks sort as the core does.
    for (int column : {4, 1, 3, 5, 2}) {
        // Expected sorts a freshly filled table for each column, so this holds only while the
        // window's order, ties included, does not depend on the headers clicked before. Column 2
        // comes last and leaves the grid in its default order.
        ClickHeader(column);
        EXPECT_EQ(Rows(*form->grdTeam), Expected(column)) << column;
    }

    // The frame's refresh rebuilds the table for the week chosen there.
    frame->cboWeek->setCurrentIndex(3);
    // The week list counts from 0 and FormulaSettings[13] holds the week itself, so index 3 is
    // stored as 4.
    EXPECT_EQ(tables.FormulaSettings[13], 4.0f);
    EXPECT_EQ(Rows(*form->grdTeam), Expected());
}

TEST_F(StandingsWindowTest, StoredChoicesAreTakenAndBadOnesFallBack) {
    settings.SaveSetting("Korvex", "Preference", "Conf", "0");
    settings.SaveSetting("Korvex", "Preference", "Toolbar Text", "True");
    Start();
    EXPECT_EQ(form->cboConf->currentIndex(), 0);
    EXPECT_TRUE(form->ToolBarText->isChecked());
    EXPECT_EQ(Rows(*form->grdTeam), Expected());
    // The table built at load fits the maximized window, from its top down
    // (below "All Games" when the frame is too narrow to leave the box room).
    const double room = PixelsToTwips(form->height(), form) - form->grdTeam->Top();
    // The tolerance of 16 twips is just over one pixel at 96 dpi, where a pixel is 15 twips, and
    // allows for rounding between the two units.
    EXPECT_NEAR(form->grdTeam->Height(), GridHeightFor(form->grdTeam->Rows(), room), 16);
    // Unchecked shows the captions again, on both toolbars, and is stored.
    form->ToolBarText->trigger();
    // A tick means icons only, the reverse of what the action's name suggests: "True" goes with
    // ToolButtonIconOnly and "False" with ToolButtonTextBesideIcon. The setting was loaded as
    // "True", so the first trigger removes the tick.
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Toolbar Text"), "False");
    EXPECT_EQ(frame->cToolbar1->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(frame->cToolbar2->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    form->ToolBarText->trigger();
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Toolbar Text"), "True");
    EXPECT_EQ(frame->cToolbar1->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(frame->cToolbar2->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // Text that is no number, a position past the end and a negative one must each load as index
    // 1, which then replaces the bad value in the settings. The frame stays up through the loop,
    // so the window is unloaded and made anew to read each value.
    for (const char* stored : {"banana", "99", "-2"}) {
        settings.SaveSetting("Korvex", "Preference", "Conf", stored);
        frame->ToolbarButton(1, 0)->trigger();
        frame->UnloadChild(ChildId::Form1);
        // Deferred deletions wait for the event loop, which does not run here, so they are
        // delivered by hand before the next window is made. The old form pointer is not to be used
        // until it is fetched again below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame->ShowChild(ChildId::Form1);
        form = dynamic_cast<Form1*>(frame->Child(ChildId::Form1));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->cboConf->currentIndex(), 1) << stored;
        EXPECT_GT(form->grdTeam->Rows(), 0) << stored;
        EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Conf"), "1");
    }
}

TEST_F(StandingsWindowTest, NoSeasonGivesTheChooserAloneAndAnEmptyTable) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".kvx") fs::remove(entry.path());
    Start();
    ASSERT_EQ(messages.shown.size(), 1u);  // the frame's own "No season files" notice
    ASSERT_EQ(form->cboConf->count(), 1);
    EXPECT_EQ(form->cboConf->currentText(), "All Conferences");
    EXPECT_EQ(form->grdTeam->Rows(), 0);
    // The standings have 7 columns and a schedule has 9, and the tests tell by this count which of
    // the two the grid is showing.
    EXPECT_EQ(form->grdTeam->Columns(), 7);
    // The usual fallback, index 1, does not exist when the list holds one entry, so position 0 is
    // chosen and stored.
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Conf"), "0");
    form->cmdUpdate->click();
    form->allgames->click();
    EXPECT_EQ(form->grdTeam->Rows(), 0);
    // Still just the notice from the start: neither the refresh nor a filter click on empty tables
    // may add a message.
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(StandingsWindowTest, TeamCellShowsTheScheduleAndPointsCellTheChart) {
    Start();
    form->cboConf->setCurrentIndex(0);
    ASSERT_GE(form->grdTeam->Rows(), 3);
    const std::string team = form->grdTeam->CellText(2, 1);
    // The name is read before the click, because the click refills the same grid with the
    // schedule. A negative index would mean that the tables do not know the name.
    const int number = StandingsTeamIndex(tables, team);
    ASSERT_GE(number, 0);

    // The column decides what opens: across these tests, columns 1 to 3 bring up the schedule, and
    // 4 and 5 the chart.
    ClickCell(2, 2);
    EXPECT_EQ(form->SelectedTeam, number);
    ASSERT_EQ(form->grdTeam->Columns(), 9);
    GridModel expected;
    std::vector<std::string> labels;
    // The schedule names its weeks with the texts of the frame's week list, so the expected grid
    // has to be given the same labels in the same order.
    for (int i = 0; i < frame->cboWeek->count(); ++i) labels.push_back(frame->cboWeek->itemText(i).toStdString());
    FillSchedule(expected, tables, number, BuildSchedule(tables, number, false), labels, 600,
                 frame->Theme().ThemeForeColour);
    EXPECT_EQ(Rows(*form->grdTeam), Rows(expected));
    EXPECT_GT(form->grdTeam->Rows(), 5);
    EXPECT_GE(form->grdTeam->Height(), 0);

    // Any click on the schedule returns to the standings.
    ClickCell(1, 7);
    EXPECT_EQ(form->grdTeam->Columns(), 7);
    EXPECT_EQ(Rows(*form->grdTeam), Expected());

    // The points cell opens the chart over the grid; Print is refused while it shows.
    const int row = RowOf(team);
    ClickCell(row, 4);
    ASSERT_TRUE(form->Graph1->isVisible());
    const auto chart = BuildPointsChart(tables, number);
    ASSERT_TRUE(chart);
    EXPECT_EQ(form->Graph1->Title().toStdString(), chart->title);
    EXPECT_EQ(form->Graph1->Plot().ChartData, chart->data);
    // The chart lies over the grid without replacing its contents, so the standings are still
    // there once a click on the chart hides it.
    EXPECT_EQ(form->grdTeam->Columns(), 7);
    messages.shown.clear();
    form->Print->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Sorry, the graphs aren't printable.");
    EXPECT_EQ(messages.shown[0].title, "No graph printing");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(form->Graph1->isVisible());
    // The program's theme is left alone.
    EXPECT_EQ(frame->Theme().ThemeForeColour, 0x800000);

    QTest::mouseClick(form->Graph1, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(form->Graph1->isVisible());
}

TEST_F(StandingsWindowTest, ScheduleTakesTheWiderGridAndTheIntraConferenceBox) {
    Start();
    EXPECT_EQ(form->chkInConf->text().toStdString(), "Intra- Conference");
    form->cboConf->setCurrentIndex(0);
    const std::string team = form->grdTeam->CellText(1, 1);
    const int number = StandingsTeamIndex(tables, team);
    std::vector<std::string> labels;
    for (int i = 0; i < frame->cboWeek->count(); ++i) labels.push_back(frame->cboWeek->itemText(i).toStdString());
    // Builds the schedule again for either state of the intra-conference box, so both states can
    // be compared with the grid and with each other.
    auto expected = [&](bool inConf) {
        GridModel g;
        FillSchedule(g, tables, number, BuildSchedule(tables, number, inConf), labels, 600,
                     frame->Theme().ThemeForeColour);
        return Rows(g);
    };

    ClickCell(1, 3);  // the ATS record opens the schedule too
    ASSERT_EQ(form->grdTeam->Columns(), 9);
    EXPECT_EQ(Rows(*form->grdTeam), expected(false));
    const double width = frame->Width();
    EXPECT_NEAR(form->grdTeam->Width(), 0.9 * width, 1);
    EXPECT_NEAR(form->grdTeam->Left() + form->grdTeam->Width() / 2, width / 2, 30);
    // Capped a thousand twips short of the window, so the schedule's rows
    // scroll inside the grid.
    const double room = PixelsToTwips(form->height(), form) - 500 - form->grdTeam->Top();
    // Makes sure first that the rows need more than the room, at 300 twips a row plus 380, so 14
    // rows need 4580. With a shorter schedule the next check would not show the cap at work.
    ASSERT_GT(form->grdTeam->Rows() * 300 + 380, room);
    EXPECT_NEAR(form->grdTeam->Height(), room, 16);

    // Goes back to the standings, so that the box is ticked there and the schedule opened next has
    // to take it into account.
    ClickCell(1, 1);
    form->chkInConf->click();
    // The filter can reorder the standings, so the team's row is looked up again.
    ClickCell(RowOf(team), 1);
    ASSERT_EQ(form->grdTeam->Columns(), 9);
    EXPECT_EQ(Rows(*form->grdTeam), expected(true));
    // Without this, a window that ignored the box could pass if both schedules happened to be
    // equal. It needs a team with at least one game outside its conference.
    EXPECT_LT(expected(true).size(), expected(false).size());
}

TEST_F(StandingsWindowTest, TeamZerosRowShowsItsScheduleAndChart) {
    Start();
    form->cboConf->setCurrentIndex(0);
    const std::string team = TeamName(0);
    ASSERT_GT(RowOf(team), 0);
    ClickCell(RowOf(team), 1);
    // Index 0 is a real team and only -1 means none, so a test of SelectedTeam for being nonzero
    // or above 0 would lose this team's schedule and chart.
    EXPECT_EQ(form->SelectedTeam, 0);
    ASSERT_EQ(form->grdTeam->Columns(), 9);
    EXPECT_GT(form->grdTeam->Rows(), 5);
    ClickCell(1, 1);
    ASSERT_EQ(form->grdTeam->Columns(), 7);
    ClickCell(RowOf(team), 5);
    ASSERT_TRUE(form->Graph1->isVisible());
    EXPECT_EQ(form->Graph1->Title().toStdString(), "Points Scored For / Against - " + team);
}

TEST_F(StandingsWindowTest, ExportWritesThePageAndOpensIt) {
    Start();
    // With a schedule showing, the page keeps the standings title.
    ClickCell(1, 1);
    ASSERT_EQ(form->grdTeam->Columns(), 9);
    // The second round exports over the page left by the first, which must work just the same.
    for (int i = 0; i < 2; ++i) {
        opened.clear();
        form->Export->trigger();
        ASSERT_EQ(opened.size(), 1u);
        const fs::path page = folder / "KorvexStandings.htm";
        EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()), page);
        std::stringstream html;
        html << std::ifstream(page).rdbuf();
        EXPECT_NE(html.str().find("Korvex Standings"), std::string::npos);
        EXPECT_NE(html.str().find("These Statistics are being brought to you by: <a href='https://korvex.example.com/'> Korvex </a>"),
                  std::string::npos);
        // The cell comes from the schedule now in the grid: the page carries what the grid shows,
        // and only its title stays that of the standings.
        EXPECT_NE(html.str().find(form->grdTeam->CellText(1, 2)), std::string::npos);
    }
    EXPECT_TRUE(messages.shown.empty());
}

using test::PrintedText;

TEST_F(StandingsWindowTest, PrintsTheStandingsOrTheScheduleWithTheirHeadings) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    qputenv("KORVEX_HOME", QByteArray::fromStdString(folder.string()));
    Start();
    const fs::path pdf = folder / "out.pdf";
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(QString::fromStdString(pdf.string()));
    int dialogs = 0;
    // Counts the call and then answers true, as if the dialog had been accepted. The three print
    // commands below must each ask once, which makes 3 at the end.
    form->printDialog = [&dialogs] { return ++dialogs, true; };
    const std::string today = FormatMmDdYyyy(TodayOleDate());
    const std::string week = frame->cboWeek->currentText().toStdString();

    form->Print->trigger();
    std::string text = PrintedText(pdf);
    EXPECT_NE(text.find("Standings by Korvex for " + week + " - Printed " + today), std::string::npos) << text;
    EXPECT_NE(text.find(form->grdTeam->CellText(1, 1)), std::string::npos);

    ClickCell(1, 1);
    const std::string team = StandingsTeamName(tables, form->SelectedTeam);
    // The old file is removed before each further print, so that a print which writes nothing
    // cannot pass on the text of the one before.
    fs::remove(pdf);
    form->Print->trigger();
    text = PrintedText(pdf);
    EXPECT_NE(text.find(team + "'s Schedule"), std::string::npos) << text;
    EXPECT_NE(text.find("By Korvex - " + today), std::string::npos) << text;

    // HTML Print keeps the standings title while a schedule shows.
    fs::remove(pdf);
    form->HTMLPrintx->trigger();
    text = PrintedText(pdf);
    EXPECT_NE(text.find("Korvex Standings for Week " + FloatText(tables.FormulaSettings[13])), std::string::npos)
        << text;
    EXPECT_TRUE(fs::exists(folder / "~Temp.htm"));
    EXPECT_EQ(dialogs, 3);
    EXPECT_TRUE(messages.shown.empty());
    // The printer settings and the environment variable would outlast this test, so both are reset
    // for those that follow.
    CurrentPrinter().setOutputFileName(QString());
    qunsetenv("KORVEX_HOME");
}

// A notice server on this machine; each connection gets `notice` as the body.
class NoticeServer {
public:
    NoticeServer() {
        // No port is given, so the system picks a free one, and Url can name it only once the
        // server listens.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    // Whatever is asked for, the answer is the notice as it stands at that moment,
                    // so a test can change it between checks. The length sent is that of the UTF-8
                    // bytes, where "é" counts as two.
                    const QByteArray body = notice.toUtf8();
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the bytes still waiting have been written.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString Url() const { return QString("http://127.0.0.1:%1/update.txt").arg(server.serverPort()); }
    QTcpServer server;
    QString notice;
};

TEST_F(StandingsWindowTest, UpdateAnswersWriteThePageAndShowTheViewer) {
    NoticeServer notices;
    ASSERT_TRUE(notices.server.isListening());
    settings.SaveSetting("Korvex", "Internet", "UpdateURL", notices.Url().toStdString());
    Start();
    EXPECT_EQ(Form1::RunningVersion(), "1.0.0");
    const fs::path page = folder / "update.rtf";
    // The viewer is modal: note what it shows and close it.
    std::vector<std::string> viewed;
    // Has to be called before the check is triggered, because a modal viewer keeps control in its
    // own event loop until it is closed. The timer looks for a modal window every 20 ms, notes the
    // file, closes the window and deletes itself, so each expected viewer needs a call of its own.
    auto closeViewer = [&viewed] {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &viewed] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                viewed.push_back(ViewerFile);
                modal->close();
                timer->deleteLater();
            }
        });
        timer->start(20);
    };
    auto read = [&page] {
        // Opened in binary mode, so that the "\r\n" line ends the checks look for arrive unchanged
        // on every platform.
        std::ifstream in(page, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };

    // A notice beyond ASCII, in and out of code page 1252, reads back as sent.
    notices.notice = QString::fromUtf8("Version = 1.0.0\nCustomData = {\\rtf1 Caf\u00e9 \u2192 \u20ac5\\par\n--end--\n"
                                       "OtherData = }\n--end--\n");
    closeViewer();
    form->Update->trigger();
    // The notice server lives in this same thread and can answer only while this wait runs the
    // event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewed.empty(); }, 10000));
    EXPECT_EQ(viewed[0], page.string());
    // CustomData opens the RTF group and OtherData closes it, with the window's own version lines
    // written between them. Each of the two fields runs until its "--end--" line.
    const std::string upToDate = read();
    EXPECT_NE(upToDate.find("Your version - 1.0.0\\par\r\nIs the current version.\\par\r\n"), std::string::npos)
        << upToDate;
    // "é" and "€" exist in code page 1252 and the arrow does not, so both ways of writing a
    // character are covered. CustomData comes first on the page, hence paragraph 0.
    EXPECT_EQ(rich::ReadRtf(upToDate).paragraphs.at(0).Text(), "Caf\u00e9 \u2192 \u20ac5");

    // A version other than the running 1.0.0, with a download address, leads to the other answer.
    // The page is written anew and the viewer opens a second time.
    notices.notice = "Version = 2.0.0\nDownloadURL = http://127.0.0.1/k.exe\nCustomData = {\\rtf1 \n--end--\n"
                     "OtherData = }\n--end--\n";
    closeViewer();
    form->Update->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewed.size() == 2; }, 10000));
    const std::string available = read();
    EXPECT_NE(available.find("New Version available - 2.0.0\\par\r\nYour version - 1.0.0\\par\r\n"
                             "Click to download now http://127.0.0.1/k.exe\\par\\par\r\n"),
              std::string::npos)
        << available;
    EXPECT_EQ(available.find("Is the current version."), std::string::npos);  // only the last answer
    EXPECT_TRUE(messages.shown.empty());

    notices.notice = "Nothing here\n";
    // A reply without the expected fields is treated like a failed connection. No closeViewer call
    // is needed, since no viewer may open.
    form->Update->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 10000));
    EXPECT_EQ(messages.shown[0].text, "Couldn't connect to the internet, please check your connection");
    EXPECT_EQ(messages.shown[0].title, "");
    EXPECT_EQ(read(), available);  // nothing written
    EXPECT_EQ(viewed.size(), 2u);

    // A page that cannot be written is reported, and no viewer opens.
    fs::remove(page);
    // A directory that is not empty now stands in the page's place, so opening it for writing
    // fails whatever rights the test runs with.
    fs::create_directories(page / "in-the-way");
    messages.shown.clear();
    // The handler is called directly, without the server, so the message is there as soon as it
    // returns.
    form->Update1_UpToDate("", "");
    ASSERT_EQ(messages.shown.size(), 1u);
    // Searching back from position 0 tests for a prefix. The reason after the colon comes from the
    // system and is left open.
    EXPECT_EQ(messages.shown[0].text.rfind("Could not write " + page.string() + ": ", 0), 0u) << messages.shown[0].text;
    EXPECT_EQ(viewed.size(), 2u);
}

// Without an update address the check says that none is set up, at once, and
// reads nothing: no message about the connection, which is not at fault.
TEST_F(StandingsWindowTest, UpdateWithoutAnAddressSaysNoneIsSetUp) {
    // The case with nothing stored has to come first, because the later ones save a value. Empty
    // text and blanks count as no address too.
    for (const char* stored : {static_cast<const char*>(nullptr), "", "  "}) {
        if (stored) settings.SaveSetting("Korvex", "Internet", "UpdateURL", stored);
        Start();
        messages.shown.clear();
        form->Update->trigger();
        ASSERT_EQ(messages.shown.size(), 1u) << (stored ? stored : "(none)");
        EXPECT_EQ(messages.shown[0].text, "No update address is set up, so there is nothing to check.");
        EXPECT_EQ(messages.shown[0].title, "");
        // Gives a check that was started all the same time to report, so that the unchanged count
        // means something.
        QTest::qWait(100);
        EXPECT_EQ(messages.shown.size(), 1u) << "no check ran";
        EXPECT_FALSE(fs::exists(folder / "update.rtf"));
        // Ends this round's frame, and its window with it, so that the next Start loads the
        // changed setting. form is stale until then.
        frame.reset();
    }
}

TEST_F(StandingsWindowTest, HelpLinksAndAbout) {
    Start();
    form->statspage->trigger();
    form->web->trigger();
    form->email->trigger();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].toString(), "https://korvex.example.com/stats/");
    EXPECT_EQ(opened[1].toString(), "https://korvex.example.com/");
    EXPECT_EQ(opened[2].toString(), "mailto:support@korvex.example.com");
    // Help opens the window's topic, whichever topic was shown before.
    frame->ShowHelp(190);
    form->Hlp->trigger();
    ASSERT_NE(frame->Viewer(), nullptr);
    EXPECT_EQ(frame->Viewer()->Context(), 30);
    form->About->trigger();
    // The click on "OK" may destroy the splash window. A QPointer then turns null, and the last
    // check accepts either a destroyed window or a hidden one.
    QPointer<opening> about = frame->Splash();
    ASSERT_TRUE(about->isVisible());
    EXPECT_EQ(about->ProgBar->Caption(), "OK");
    QTest::mouseClick(about->ProgBar, Qt::LeftButton);
    EXPECT_FALSE(about && about->isVisible());
}

TEST_F(StandingsWindowTest, Screenshot) {
    Start();
    form->cboConf->setCurrentIndex(0);
    // Lets pending layout and paint events run, so that the picture shows the finished window.
    QApplication::processEvents();
    const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
    const fs::path dir = out.isEmpty() ? fs::temp_directory_path() : fs::path(out.toStdString());
    fs::create_directories(dir);
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "standings_window.png").string())));
    ClickCell(1, 1);
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "standings_schedule.png").string())));
    // A click on a schedule only leads back to the standings, so the chart needs this click first
    // and then one on a points cell.
    ClickCell(1, 1);
    ClickCell(1, 5);
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "standings_chart.png").string())));
}

// Draws the chart's plot again on a canvas that keeps what is drawn, in the
// chart's own font and scale.
struct KeptDrawing : ChartCanvas {
    // Sizes are kept in twips, as the plot expects: a chart 600 pixels wide at 15 twips a pixel is
    // 9000 wide.
    explicit KeptDrawing(const ZozorAzodPro& chart)
        : tpp(TwipsPerPixel(&chart)), w(chart.width() * tpp), h(chart.height() * tpp), font(chart.Font()),
          titleFont(chart.TitleFont()) {}
    double ScaleWidth() const override { return w; }
    double ScaleHeight() const override { return h; }
    double TextWidth(const std::string& t) const override {
        // Font metrics come in pixels and are scaled to twips. The title flag picks the font in
        // use at that moment, so a width is right only for text printed under the same setting.
        return QFontMetricsF(title ? titleFont : font).horizontalAdvance(QString::fromStdString(t)) * tpp;
    }
    double TextHeight(const std::string&) const override { return QFontMetricsF(title ? titleFont : font).height() * tpp; }
    void UseTitleFont(bool t) override { title = t; }
    void Clear() override {}
    void Line(double x1, double y1, double x2, double y2, std::optional<int64_t>) override {
        // Recognises an axis tick by its shape alone, level and exactly 60 twips long from left to
        // right. If the chart draws its ticks at another length, this number has to follow, or
        // tickYs stays empty and the test stops at its assertion.
        if (y1 == y2 && x2 - x1 == 60) tickYs.push_back(y1);
    }
    void Box(double, double y1, double, double, std::optional<int64_t>, bool filled) override {
        // Only filled boxes are taken as bars. An outline says nothing about a bar's height.
        if (filled) barTops.push_back(y1);
    }
    void Print(double x, double, const std::string& t) override { prints.push_back({x, TextWidth(t)}); }
    // tpp has to stay declared before w and h: members are initialised in the order of
    // declaration, and both sizes are computed from it.
    double tpp, w, h;
    QFont font, titleFont;
    bool title = false;
    std::vector<double> tickYs, barTops;
    std::vector<std::pair<double, double>> prints;  // left, width
};

// The table, a team's schedule and its points chart on each screen size:
// every caption whole, no control over another, the frame on the screen,
// the chart's top tick at or above its tallest bar and no label cut.
TEST_F(StandingsWindowTest, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    Start();
    frame->show();
    form->cboConf->setCurrentIndex(0);
    QApplication::processEvents();
    // Runs the same checks on each view. The pairs in allowed name controls that may overlap, by
    // default none, and the trace puts the view's name into a failure's report.
    const auto check = [&](const char* name, std::set<std::pair<std::string, std::string>> allowed = {}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(test::CutCaptions(form), ::testing::IsEmpty());
        EXPECT_THAT(test::OverlappingSiblings(form, allowed), ::testing::IsEmpty());
        EXPECT_THAT(test::OutsideScreen({frame.get()}), ::testing::IsEmpty());
        EXPECT_TRUE(test::SaveAtScreenSize(frame.get(), name));
    };
    check("standings_window");
    // Another theme repaints the whole window, the header row's end too.
    frame->ApplyTheme(4);  // Black/Yellow
    frame->UpdateBackground();
    QApplication::processEvents();
    check("standings_black_yellow");
    {
        const QHeaderView* header = form->grdTeam->horizontalHeader();
        const QImage shown = frame->grab().toImage();
        const QPoint end = header->mapTo(frame.get(), QPoint(header->length() + 4, header->height() / 2));
        // length() is the width of all columns together, so 4 pixels further lies the bare strip
        // after the last one. The strip has to exist, or the colour would be taken from outside
        // the header.
        ASSERT_LT(header->length() + 4, header->width());
        EXPECT_NE(shown.pixelColor(end), QColor(0, 0, 128)) << "the old theme's colour";
    }
    ClickCell(1, 1);
    QApplication::processEvents();
    check("standings_schedule");
    ClickCell(1, 1);
    ClickCell(1, 5);
    QApplication::processEvents();
    ASSERT_TRUE(form->Graph1->isVisible());
    // The chart is meant to lie over the grid and may reach "All Games", so these two pairs are
    // let through.
    check("standings_chart", {{"Graph1", "grdTeam"}, {"Graph1", "allgames"}});
    ChartPlot plot = form->Graph1->Plot();
    // Works on a copy, so the chart in the window keeps its scale. Zeroing both limits keeps those
    // of the earlier drawing from being carried into this one.
    plot.HighScale = plot.LowScale = 0;
    KeptDrawing drawn(*form->Graph1);
    ScriptedMessages quiet;
    plot.Refresh(drawn, quiet);
    ASSERT_FALSE(drawn.tickYs.empty());
    ASSERT_FALSE(drawn.barTops.empty());
    // y grows downwards, so the smallest value is the highest point. With the tallest bar's top at
    // 415, a top tick at 430 still passes and one at 431 does not.
    EXPECT_LE(*std::min_element(drawn.tickYs.begin(), drawn.tickYs.end()),
              *std::min_element(drawn.barTops.begin(), drawn.barTops.end()) + 15);  // bars stand 15 twips up
    for (const auto& [left, width] : drawn.prints) {
        // Each label must start inside the canvas and end inside it, with one twip for rounding:
        // on a width of 9000, a label may end at 9001.
        EXPECT_GE(left, 0);
        EXPECT_LE(left + width, drawn.w + 1);
    }
}

}  // namespace
}  // namespace kvx
