#pragma once
// The Power Ratings / Strength of Schedule window: the ratings and schedule
// strength of a conference's teams, of all teams or of the conferences, for
// the current week. It places what windows/standings/core/power.h computes.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "engine/dezarirar.h"
#include "output/print_document.h"
#include "platform/qt/messages.h"
#include "shell/frame_messages.h"
#include "platform/settings.h"
#include "shell/child_window.h"
#include "toolkit/grid.h"
#include "windows/standings/core/power.h"

namespace kvx {

class Main;

class Power : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    explicit Power(Main& main, QWidget* parent = nullptr);
    ~Power() override;

    // Controls.
    Grid* grid1;
    QComboBox* cboConf;
    QLabel* lblConf;
    QLabel* lblDatabase;
    QPushButton* Command1;
    std::unique_ptr<DEZarirar> DEZarirar1;

    // Menus.
    QMenu* file;
    QAction* print;
    QAction* HTML;
    QAction* HTMLP;
    QAction* exit;
    QMenu* Hlp;

    // ChildWindow.
    QAbstractButton* RefreshButton() override { return Command1; }
    void SetBackgroundPicture(const std::string& path) override;
    void ApplyThemeColours(const ThemeState& theme, bool themed) override;
    std::vector<QMenu*> ChildMenus() override { return {file, Hlp}; }

    void Form_Load();
    void SizeGrid();

    // Handlers.
    void Command1_Click();
    void cboConf_Click();
    void DEZarirar1_PowerRating(const PowerTableArray& table, bool conferenceMode);
    void grid1_ColumnClick(int column);
    void Form_Resize();
    void Print_Click();
    void HTML_Click();
    void HTMLP_Click();
    void Hlp_Click();
    void exit_Click();

    // The formula editor's season-to-date box, which the basis text names;
    // tests put their own answer here.
    std::function<bool()> seasonToDate;
    // The print dialog of Print and HTML Print; tests put their own answer here.
    PrintDialogFunction printDialog;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MessageService& Messages() { return messages_.Get(); }
    SettingsStore* Settings() const;
    std::vector<std::string> FrameCodes() const;
    double ScaleWidth() const;
    double ScaleHeight() const;

    Main& main_;
    FrameMessages messages_;
    std::unique_ptr<PowerLister> lister_;
};

}  // namespace kvx
