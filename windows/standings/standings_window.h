#pragma once
// The Standings window: the won-lost table of a conference, a team's schedule
// or points chart on a click, the outputs of the File menu and the update
// check of the Help menu. It places what windows/standings/core computes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/messages.h"
#include "shell/frame_messages.h"
#include "platform/settings.h"
#include "shell/child_window.h"
#include "toolkit/chart.h"
#include "toolkit/grid.h"
#include "toolkit/resizer.h"
#include "windows/standings/core/standings.h"

namespace kvx {

class Main;
class UpdateChecker;

class Form1 : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    explicit Form1(Main& main, QWidget* parent = nullptr);
    ~Form1() override;

    // Controls.
    QComboBox* cboConf;
    QCheckBox* allgames;
    QCheckBox* Home;
    QCheckBox* Away;
    QCheckBox* Fav;
    QCheckBox* adog;
    QCheckBox* chkInConf;
    QPushButton* cmdUpdate;
    Grid* grdTeam;
    ZozorAzodPro* Graph1;
    UpdateChecker* Update1 = nullptr;

    // Menus.
    QMenu* file;
    QAction* Print;
    QAction* HTMLPrintx;
    QAction* Export;
    QAction* ToolBarText;
    QAction* exit;
    QMenu* help;
    QAction* Hlp;
    QAction* statspage;
    QAction* web;
    QAction* email;
    QAction* About;
    QAction* Update;

    // Window state.
    int HomeFlag = 1, AwayFlag = 1, FavFlag = 0, DogFlag = 0;
    int SelectedTeam = -1;  // the team of the last clicked row; -1 for none

    // ChildWindow.
    QAbstractButton* RefreshButton() override { return cmdUpdate; }
    void SetBackgroundPicture(const std::string& path) override;
    void ApplyThemeColours(const ThemeState& theme, bool themed) override;
    std::vector<QMenu*> ChildMenus() override { return {file, help}; }

    void Form_Load();
    void FillConferenceCombo();
    void ApplyFilters();
    void wl();
    void SortByColumn(int column);

    // Handlers.
    void cboConf_Click();
    void allgames_Click();
    void Home_Click();
    void Away_Click();
    void Fav_Click();
    void adog_Click();
    void chkInConf_Click();
    void cmdUpdate_Click();
    void Form_Resize();
    void grdTeam_ColumnClick(int column);
    void grdTeam_CellClick(int row, int column);
    void Graph1_Click();
    void Print_Click();
    void HTMLPrintx_Click();
    void Export_Click();
    void ToolBarText_Click();
    void exit_Click();
    void Hlp_Click();
    void statspage_Click();
    void web_Click();
    void email_Click();
    void About_Click();
    void Update_Click();
    void Update1_NoConnection();
    void Update1_UpToDate(const QString& customData, const QString& otherData);
    void Update1_UpdateAvailable(const QString& version, const QString& downloadURL, const QString& customData,
                                 const QString& otherData);

    // The print dialog of Print and HTML Print (the program's, over the
    // current printer); tests put their own answer here.
    std::function<bool()> printDialog;

    // The running version, "major.minor.revision".
    static std::string RunningVersion();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MessageService& Messages() { return messages_.Get(); }
    SettingsStore* Settings() const;
    const SharedTables& Tables() const;
    void ShowSchedule();
    void ShowChart();
    void WriteUpdatePage(const std::string& contents);
    // Moves the grid below "All Games" when it reaches into the box's
    // margin; the twips it moved down.
    double PlaceGridClearOfAllGames();
    void StyleFilterBox(QCheckBox* box);
    void ColourFilterCaption(QCheckBox* box);
    // Twips of this window.
    double ScaleHeight() const;
    double ScaleWidth() const;

    Main& main_;
    FrameMessages messages_;
    std::unique_ptr<cResizer> resizer_;
};

}  // namespace kvx
