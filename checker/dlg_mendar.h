#pragma once
// The checker's main dialog: the list of components with a status icon each,
// and Load, Copy, About and Exit.
#include <QDialog>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "checker/core/checker.h"

// Draws the rows of the list itself: the status icon in place of the status
// character, and every text that is too wide cut and ended in "...".
class ComponentListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // One cell of a row: the status icon in place of column 0's status
    // character, and the text cut to its column.
    static void DrawComponentItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text a cell of `width` pixels shows for its row text.
    static QString ShownText(const QString& text, int column, int width, const QFontMetrics& metrics);
};

class DLG_MENDAR : public QDialog {
    Q_OBJECT
public:
    // `commandLine` is the list file to load at start, or empty to look for one
    // in the current folder. Without `prompts` the dialog asks with message boxes.
    DLG_MENDAR(std::string commandLine, mendar::Machine machine, mendar::Prompts* prompts = nullptr,
               QWidget* parent = nullptr);
    ~DLG_MENDAR() override;

    QTreeWidget* lstComponents;
    QPushButton* cmdLoad;
    QPushButton* cmdCopy;
    QPushButton* cmdAbout;
    QPushButton* cmdExit;

    int itemCount = 0;
    int columnCount = 0;
    bool startLoadDone = false;  // the load at start has run (after the first paint)
    const std::string& currentListFile() const { return state_.currentListFile; }

    void LoadComponentList(const std::string& path);
    void CopyReportToClipboard();

    void cmdLoad_Click();
    void cmdCopy_Click();
    void cmdAbout_Click();
    void cmdExit_Click();
    void lstComponents_DblClick(QTreeWidgetItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs once the dialog has been painted, so that a slow load starts over a
    // visible window rather than a black one.
    void Form_Posted();
    void RowsCleared();
    void RowAdded(const mendar::ListRow& row);

    std::string commandLine_;
    mendar::Machine machine_;
    std::unique_ptr<mendar::Prompts> ownPrompts_;
    mendar::Prompts* prompts_;
    std::unique_ptr<mendar::Prompts> listPrompts_;  // prompts_, with the rows shown as they arrive
    mendar::CheckerState state_;
    bool posted_ = false;
    qint64 lastRowPaint_ = 0;
};
