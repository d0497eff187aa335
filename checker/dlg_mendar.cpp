/*
 * Shows the components of a list file as rows with status icons and lets the user copy a report or
 * look at one component. The core does the loading and calls back through ListPrompts, which turns
 * its row events into changes of the tree and passes questions and warnings on to the prompts in
 * use. The load at start is queued by the first paint. state_ then holds the list file that the
 * copy and the double-click work from. A delegate draws the cells, because the first character of
 * column 0 is a status and not part of the name.
 */
#include "checker/dlg_mendar.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <functional>

#include "checker/dialog_units.h"
#include "checker/dlg_about.h"
#include "checker/dlg_version_info.h"
#include "checker/prompts_qt.h"
#include "checker/status_icons.h"

namespace {

constexpr int kMaxRowText = 255;

// The dialog's prompts, with the list's changes shown in the list itself.
class ListPrompts : public mendar::Prompts {
public:
    ListPrompts(mendar::Prompts& inner, std::function<void()> cleared,
                std::function<void(const mendar::ListRow&)> added)
        : inner_(inner), cleared_(std::move(cleared)), added_(std::move(added)) {}
    void Warn(const std::string& text) override { inner_.Warn(text); }
    void Success(const std::string& text) override { inner_.Success(text); }
    std::optional<std::string> AskListFile() override { return inner_.AskListFile(); }
    void SetBusy(bool busy) override { inner_.SetBusy(busy); }
    void RowsCleared() override {
        // The tree changes first, so that whatever the inner prompts do with the event happens
        // over a list that is up to date.
        cleared_();
        inner_.RowsCleared();
    }
    void RowAdded(const mendar::ListRow& row) override {
        added_(row);
        inner_.RowAdded(row);
    }

private:
    mendar::Prompts& inner_;
    std::function<void()> cleared_;
    std::function<void(const mendar::ListRow&)> added_;
};

}  // namespace

QString ComponentListDelegate::ShownText(const QString& text, int column, int width, const QFontMetrics& metrics) {
    if (text.isEmpty()) return text;
    // The room is the cell less a margin of 4, and less 25 more for the icon in column 0: a cell
    // 150 wide leaves 121 pixels there, and one 3 wide leaves -1 in the other columns.
    int room = width - 4 - (column == 0 ? 25 : 0);
    std::string fitted = mendar::FitText(text.left(kMaxRowText).toStdString(), room, [&](const std::string& s) {
        return metrics.horizontalAdvance(QString::fromStdString(s));
    });
    QString shown = QString::fromStdString(fitted);
    // Column 0 was measured with its status character, which the icon replaces.
    return column == 0 ? shown.mid(1) : shown;
}

QSize ComponentListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Rows are as high as the status icon, or the text when that is higher.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The icon is 16 pixels high, so 17 leaves a pixel between the icons of neighbouring rows.
    return QSize(size.width(), std::max(size.height(), 17));
}

void ComponentListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    DrawComponentItem(painter, option, index);
}

void ComponentListDelegate::DrawComponentItem(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) {
    // Pen, font and clip are changed below; restore at the end gives the view its painter back as
    // it was, or the clip of one cell would cut off the next.
    painter->save();
    bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.rect = option.rect;
        focus.state = option.state;
        focus.backgroundColor = selected ? pal.highlight().color() : pal.base().color();
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    if (index.isValid()) {
        painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        painter->setFont(option.font);
        QString text = index.data(Qt::DisplayRole).toString().left(kMaxRowText);
        int left = option.rect.left();
        int right = option.rect.left() + option.rect.width();
        if (!text.isEmpty()) {
            QString shown = ShownText(text, index.column(), option.rect.width(), QFontMetrics(option.font));
            if (index.column() == 0) {
                QPixmap icon = StatusIcon(text.at(0));
                // The clip keeps the icon out of the next column when this one is narrower than
                // the 18 pixels the icon reaches.
                painter->setClipRect(option.rect);
                if (!icon.isNull()) painter->drawPixmap(QRect(left + 2, option.rect.top(), 16, 16), icon);
                left += 30;
            }
            // In a cell 20 pixels wide the text of column 0 would start 10 pixels past the right
            // edge; the width is then held at 0 and not negative.
            QRect textRect(left, option.rect.top(), std::max(0, right - left), option.rect.height());
            painter->setClipRect(textRect);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
    }
    painter->restore();
}

DLG_MENDAR::DLG_MENDAR(std::string commandLine, mendar::Machine machine, mendar::Prompts* prompts, QWidget* parent)
    : QDialog(parent), commandLine_(std::move(commandLine)), machine_(std::move(machine)), prompts_(prompts) {
    // The caller keeps ownership of prompts it passes, and they must live as long as the dialog.
    // The wrapper made next binds to *prompts_, so the choice has to be settled first.
    if (!prompts_) {
        ownPrompts_ = std::make_unique<QtPrompts>(this);
        prompts_ = ownPrompts_.get();
    }
    listPrompts_ = std::make_unique<ListPrompts>(
        *prompts_, [this] { RowsCleared(); }, [this](const mendar::ListRow& row) { RowAdded(row); });
    setObjectName(QStringLiteral("AS_MENDAR"));
    setWindowTitle(QStringLiteral("Mendar Component List"));
    setWindowIcon(ProgramIcon());
    DialogUnits du(font());
    setFixedSize(du(0, 0, 341, 209).size());

    lstComponents = new QTreeWidget(this);
    lstComponents->setObjectName(QStringLiteral("1052"));
    lstComponents->setGeometry(du(7, 4, 327, 180));
    lstComponents->setRootIsDecorated(false);
    lstComponents->setIndentation(0);
    lstComponents->setUniformRowHeights(true);
    lstComponents->setAllColumnsShowFocus(true);
    lstComponents->setSelectionMode(QAbstractItemView::SingleSelection);
    lstComponents->setSelectionBehavior(QAbstractItemView::SelectRows);
    // setItemDelegate takes no ownership; the tree as its parent deletes the delegate.
    lstComponents->setItemDelegate(new ComponentListDelegate(lstComponents));
    lstComponents->setHeaderLabels({QStringLiteral("Component Name"), QStringLiteral("Local Version"),
                                    QStringLiteral("Location")});
    lstComponents->header()->setStretchLastSection(false);
    lstComponents->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lstComponents->setColumnWidth(0, 150);
    lstComponents->setColumnWidth(1, 100);
    lstComponents->setColumnWidth(2, 900);
    columnCount = 3;

    auto button = [this, &du](const char* text, int x, const char* id) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(id));
        b->setGeometry(du(x, 190, 50, 14));
        return b;
    };
    cmdLoad = button("&Load", 69, "3");
    cmdCopy = button("&Copy", 120, "4");
    cmdAbout = button("&About", 172, "1000");
    cmdExit = button("&Exit", 223, "2");
    cmdLoad->setDefault(true);

    connect(cmdLoad, &QPushButton::clicked, this, &DLG_MENDAR::cmdLoad_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &DLG_MENDAR::cmdCopy_Click);
    connect(cmdAbout, &QPushButton::clicked, this, &DLG_MENDAR::cmdAbout_Click);
    connect(cmdExit, &QPushButton::clicked, this, &DLG_MENDAR::cmdExit_Click);
    connect(lstComponents, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { lstComponents_DblClick(item); });

    itemCount = 0;
}

DLG_MENDAR::~DLG_MENDAR() = default;

void DLG_MENDAR::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The window system shows the dialog only once it has been exposed and
    // painted; the load waits for that instead of for the first turn of the
    // event loop, which on a real display comes before the window is up.
    if (!posted_) {
        // Set before the call is queued, so that later paints do not start another load. Queued,
        // the load begins after this paint event has ended, where it is free to repaint.
        posted_ = true;
        QMetaObject::invokeMethod(this, &DLG_MENDAR::Form_Posted, Qt::QueuedConnection);
    }
}

void DLG_MENDAR::Form_Posted() {
    repaint();
    if (!commandLine_.empty()) {
        LoadComponentList(commandLine_);
    } else {
        LoadComponentList(mendar::OpenDefaultList("."));
    }
    // Set last, so whoever waits for it finds the rows and the title in place.
    startLoadDone = true;
}

void DLG_MENDAR::LoadComponentList(const std::string& path) {
    // The load gets the wrapper and not prompts_ itself, since the rows arrive through it. The
    // report and the record lookup get prompts_, so they leave the tree alone.
    mendar::LoadComponentList(path, machine_, *listPrompts_, state_);
    setWindowTitle(state_.caption.empty() ? QStringLiteral("Mendar Component List")
                                          : QString::fromStdString(state_.caption));
}

void DLG_MENDAR::RowsCleared() {
    lstComponents->clear();
    itemCount = 0;
    // With 0 here the first row of the next load is painted at once, as far more than 100 ms have
    // passed since the epoch.
    lastRowPaint_ = 0;
}

void DLG_MENDAR::RowAdded(const mendar::ListRow& row) {
    // An item made with the tree as its parent is appended to it and owned by it, so clear()
    // deletes it.
    auto* item = new QTreeWidgetItem(lstComponents);
    item->setText(0, QString::fromStdString(row.column0));
    item->setText(1, QString::fromStdString(row.localVersion));
    item->setText(2, QString::fromStdString(row.location));
    ++itemCount;
    // The load runs without the event loop; the rows read so far are painted
    // now and then so that a long list visibly fills.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastRowPaint_ >= 100 && lstComponents->isVisible()) {
        lastRowPaint_ = now;
        lstComponents->viewport()->repaint();
    }
}

// The empty path makes the load ask for the list file. When the question is cancelled the rows
// stay.
void DLG_MENDAR::cmdLoad_Click() { LoadComponentList(std::string()); }

void DLG_MENDAR::cmdCopy_Click() {
    if (itemCount != 0)
        CopyReportToClipboard();
    else
        prompts_->Warn(mendar::kNothingToCopy);
}

void DLG_MENDAR::cmdAbout_Click() {
    DLG_ABOUT about(this);
    about.exec();
}

void DLG_MENDAR::cmdExit_Click() { reject(); }

// The status character is dropped to get the name: 3grid gives grid. Without an item the selected
// row is used, and without either nothing opens.
void DLG_MENDAR::lstComponents_DblClick(QTreeWidgetItem* item) {
    QList<QTreeWidgetItem*> selected = lstComponents->selectedItems();
    if (!item && selected.isEmpty()) return;
    if (!item) item = selected.front();
    // The whole row text: a name that fills its field must still find its record.
    QString name = item->text(0).mid(1);
    mendar::FoundComponent found =
        mendar::FindComponentRecord(name.toStdString(), state_.currentListFile, machine_, *prompts_);
    DLG_VERSION_INFO dialog(name, found, this);
    dialog.exec();
}

void DLG_MENDAR::CopyReportToClipboard() {
    std::optional<std::string> report;
    // The report is one string for the whole list, so running out of memory is told to the user
    // here and the clipboard keeps what it had.
    try {
        report = mendar::BuildReport(state_.currentListFile, machine_, *prompts_);
    } catch (const std::bad_alloc&) {
        prompts_->Warn(mendar::kExportFailed);
        return;
    }
    if (!report) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        prompts_->Warn(mendar::kClipboardLocked);
        return;
    }
    QString text = QString::fromStdString(*report);
    clipboard->setText(text);
    // setText reports no failure, so the text is read back and compared before the copy is called
    // done.
    if (clipboard->text() == text)
        prompts_->Success(mendar::kCopied);
    else
        prompts_->Warn(mendar::kExportFailed);
}
