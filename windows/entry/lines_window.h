#pragma once
// The Enter Lines window: the current week's games, one row each, where the
// user types each game's line and total. Every accepted entry goes to the
// game's record in its season file and to GameLines at once.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/messages.h"
#include "shell/frame_messages.h"
#include "shell/child_window.h"
#include "toolkit/grid.h"
#include "windows/entry/core/lines.h"

class QMdiSubWindow;

namespace kvx {

class Main;

class lines : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    explicit lines(Main& main, QWidget* parent = nullptr);
    ~lines() override;

    // Controls.
    Grid* grid1;
    QLineEdit* txtEdit;
    QPushButton* Command1;

    // Menus.
    QMenu* file;
    QAction* Print;
    QAction* HTMLP;
    QAction* Export;
    QAction* exit;
    QMenu* week;
    std::array<QAction*, kLinesWeekItems + 1> w1{};  // indexes 1 to 22
    QMenu* Hlp;
    QAction* HlpTopic;

    // The week on screen: its file, records and block, as the last refresh
    // found them.
    const WeekRecords& Shown() const { return shown_; }

    // ChildWindow.
    QAbstractButton* RefreshButton() override { return Command1; }
    void SetBackgroundPicture(const std::string& path) override;
    void ApplyThemeColours(const ThemeState& theme, bool themed) override;
    std::vector<QMenu*> ChildMenus() override { return {file, week, Hlp}; }

    void Form_Load();
    void Form_Activate();
    void LocateWeek();
    void SaveLines();

    // The number rule of an entry, with the user's decimal separator.
    static std::optional<Currency> EntryValue(const QString& text);

    // Handlers.
    void Command1_Click();
    void grid1_ColumnClick(int column);
    void grid1_RequestEdit(int row, int column, int keyCode);
    void grid1_CancelEdit();
    void grid1_SelectionChange(int row, int column);
    void txtEdit_KeyPress(int keyCode);
    void txtEdit_LostFocus();
    void w1_Click(int index);
    void Print_Click();
    void HTMLP_Click();
    void Export_Click();
    void Hlp_Click();
    void exit_Click();

    // The print dialog of Print and HTML Print; tests put their own answer here.
    std::function<bool()> printDialog;

protected:
    void Form_Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    MessageService& Messages() { return messages_.Get(); }
    SharedTables& Tables();
    void QueueTab();
    void PlaceGrid();
    bool ShowStored();
    void EnableWeekItems();
    std::string Title() const;
    double ScaleHeight() const;
    double ScaleWidth() const;

    Main& main_;
    FrameMessages messages_;
    WeekRecords shown_;
    int rowHeight_ = 20;
    QPointer<QMdiSubWindow> sub_;
    bool active_ = false;
    bool closing_ = false;
};

}  // namespace kvx
