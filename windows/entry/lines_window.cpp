#include "windows/entry/lines_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <filesystem>

#include "output/core/grid_to_html.h"
#include "output/grid_printing.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "season/procedures.h"
#include "shell/main_frame.h"
#include "shell/shell_rules.h"
#include "toolkit/grid_parts.h"
#include "toolkit/mouse.h"

namespace kvx {

namespace {
constexpr double kGridTop = 375;        // twips
constexpr double kGridShare = 0.6;      // of the frame's width
}  // namespace

lines::lines(Main& main, QWidget* parent) : QWidget(parent), main_(main), messages_(main, this) {
    setObjectName("lines");
    setWindowTitle("Enter Lines");
    setProperty("HelpContextID", kHelpLines);

    grid1 = new Grid(this);
    grid1->setObjectName("grid1");
    txtEdit = new QLineEdit(this);
    txtEdit->setObjectName("txtEdit");
    txtEdit->setFrame(false);
    txtEdit->hide();
    txtEdit->installEventFilter(this);
    Command1 = new QPushButton("Command1", this);
    Command1->setObjectName("Command1");
    Command1->hide();
    printDialog = [this] { return ShowPrintDialog(this); };

    file = new QMenu("&File", this);
    file->setObjectName("file");
    Print = file->addAction("&Print");
    HTMLP = file->addAction("&HTML Print");
    Export = file->addAction("&Export to HTML");
    exit = file->addAction("E&xit");
    week = new QMenu("Week", this);
    week->setObjectName("week");
    for (int i = 1; i <= kLinesWeekItems; ++i) {
        w1[static_cast<size_t>(i)] = week->addAction(QString("Week %1").arg(i, 2, 10, QChar('0')));
        connect(w1[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { w1_Click(i); });
    }
    Hlp = new QMenu("Help", this);
    Hlp->setObjectName("Hlp");
    HlpTopic = Hlp->addAction("&Help");

    connect(Command1, &QPushButton::clicked, this, &lines::Command1_Click);
    connect(grid1, &Grid::ColumnClick, this, &lines::grid1_ColumnClick);
    connect(grid1, &Grid::RequestEdit, this, &lines::grid1_RequestEdit);
    connect(grid1, &Grid::EditCancelled, this, &lines::grid1_CancelEdit);
    connect(grid1, &Grid::SelectionChange, this, &lines::grid1_SelectionChange);
    connect(Print, &QAction::triggered, this, &lines::Print_Click);
    connect(HTMLP, &QAction::triggered, this, &lines::HTMLP_Click);
    connect(Export, &QAction::triggered, this, &lines::Export_Click);
    connect(exit, &QAction::triggered, this, &lines::exit_Click);
    connect(HlpTopic, &QAction::triggered, this, &lines::Hlp_Click);

    Form_Load();
}

lines::~lines() = default;

SharedTables& lines::Tables() { return *main_.Services().tables; }

double lines::ScaleHeight() const { return PixelsToTwips(height(), this); }
double lines::ScaleWidth() const { return PixelsToTwips(width(), this); }

// ---------------------------------------------------------------- load

void lines::Form_Load() {
    resize(TwipsToPixels(9600, this), TwipsToPixels(5400, this));
    const std::string& picture = main_.Theme().BackgroundPicture;
    if (!picture.empty() && FileExists(picture)) grid1->LoadBackgroundPicture(QString::fromStdString(picture));
    // The frame's menu bar shows the Help menu at its right end.
    Hlp->setTitle(QString(QChar(8)) + Hlp->title());
    grid1->SetRedraw(false);
    grid1->SetEditable(true);
    grid1->SetWidth(kGridShare * main_.Width());
    grid1->SetTop(kGridTop);
    AddLinesColumns(*grid1, TwipsPerPixel(this));
    grid1->SetHeight(LinesGridHeight(0, rowHeight_, TwipsPerPixel(this), ScaleHeight()));
    grid1->SetRedraw(true);
    EnableWeekItems();
}

void lines::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame activates its children in its MDI area; the window refreshes
    // when it becomes the active one, not when the focus merely comes back
    // to it from a message box or the viewer.
    if (!sub_) {
        sub_ = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (sub_ && sub_->mdiArea()) {
            connect(sub_->mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
                if (!w) return;
                if (w != sub_) {
                    active_ = false;
                } else if (!active_) {
                    active_ = true;
                    Form_Activate();
                }
            });
        }
    }
    if (!active_ && (!sub_ || !sub_->mdiArea() || sub_->mdiArea()->activeSubWindow() == sub_)) {
        active_ = true;
        Form_Activate();
    }
}

void lines::Form_Activate() { Command1_Click(); }

void lines::Form_Unload() {
    closing_ = true;
    SaveLines();
}

// ---------------------------------------------------------------- refresh

void lines::LocateWeek() {
    SharedTables& t = Tables();
    t.WeekFirstRecord = 0;
    t.WeekEndRecord = 0;
    const FileStatus st =
        kvx::LocateWeek(t, main_.Services().programFolder, t.FormulaSettings[13], shown_);
    t.WeekFirstRecord = static_cast<int16_t>(shown_.first);
    t.WeekEndRecord = static_cast<int16_t>(shown_.end);
    if (!st) {
        // Nothing of a week that could not be read is ever saved back.
        shown_ = WeekRecords{};
        throw std::runtime_error(st.message);
    }
}

void lines::Command1_Click() {
    CMouse mouse;
    mouse.SetPointer(11);
    txtEdit->hide();
    grid1->EndEdit();
    grid1->SetRedraw(false);
    grid1->Clear();
    grid1->SetEditable(true);
    EnableWeekItems();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    rowHeight_ = LinesRowHeight(screen ? screen->geometry().height() * TwipsPerPixel(this) : 9000);
    try {
        LocateWeek();
        const std::string& picture = main_.Theme().BackgroundPicture;
        FillLinesRows(*grid1, Tables(), shown_, rowHeight_, !picture.empty());
    } catch (const std::exception& e) {
        Messages().Show(e.what(), "", MsgButtons::OK, MsgIcon::None);
    }
    PlaceGrid();
    grid1->SetRedraw(true);
}

void lines::PlaceGrid() {
    grid1->SetHeight(LinesGridHeight(grid1->Rows(), rowHeight_, TwipsPerPixel(this), ScaleHeight()));
    grid1->SetLeft(ScaleWidth() / 2 - grid1->Width() / 2);
}

void lines::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (grid1) PlaceGrid();
}

void lines::EnableWeekItems() {
    // A week the frame has not loaded has no block in the tables.
    const int loaded = main_.cboWeek->count();
    for (int i = 1; i <= kLinesWeekItems; ++i) w1[static_cast<size_t>(i)]->setEnabled(i <= loaded);
}

// ---------------------------------------------------------------- save

void lines::SaveLines() {
    if (main_.cboWeek->currentIndex() < 0) return;
    const FileStatus st = kvx::SaveLines(*grid1, Tables(), shown_);
    if (st) return;
    // The rows show what the file holds while the message says why; a save
    // only fails on a row the user changed, so a file that cannot be read
    // now always costs the user what was typed, as does any refusal while
    // the window closes.
    const ShownAfterRefusal shown = closing_      ? ShownAfterRefusal::Closed
                                    : ShowStored() ? ShownAfterRefusal::FileNow
                                                   : ShownAfterRefusal::LastReadDropped;
    Messages().Show(RefusalMessage(st.message, shown, "The grid now shows", shown_.file.string(), "the lines and totals"),
                    "", MsgButtons::OK, MsgIcon::None);
}

bool lines::ShowStored() {
    // A refused value, or one another Korvex wrote over meanwhile, is not in
    // the file: the rows show what is, so that nobody reads, prints or saves
    // a line that was never stored. Where the file cannot be read now, the
    // rows go back to what it held when last read or saved: kept as typed,
    // the next save would write them, refused or not, along with whatever
    // row that save was for.
    WeekRecords week;
    const FileStatus st = kvx::LocateWeek(Tables(), main_.Services().programFolder, shown_.block + 1, week);
    const bool read = st && !week.file.empty();
    if (read) shown_ = std::move(week);
    SharedTables& t = Tables();
    t.WeekFirstRecord = static_cast<int16_t>(shown_.first);
    t.WeekEndRecord = static_cast<int16_t>(shown_.end);
    grid1->SetRedraw(false);
    FillLinesRows(*grid1, t, shown_, rowHeight_, !main_.Theme().BackgroundPicture.empty());
    PlaceGrid();
    grid1->SetRedraw(true);
    return read;
}

// ---------------------------------------------------------------- grid

void lines::grid1_ColumnClick(int column) {
    // The box would stay where its cell was before the rows moved.
    grid1->CancelEdit();
    CMouse mouse;
    mouse.SetPointer(11);
    SortLinesByColumn(*grid1, column);
}

void lines::grid1_RequestEdit(int row, int column, int keyCode) {
    if (column == kLinesHome || column == kLinesAway || column == kLinesCount) {
        grid1->EndEdit();
        return;
    }
    const GridCellBoundary b = grid1->CellBoundary(row, column);
    const QString s =
        grid1->CellValue(row, column).IsEmpty() ? QString() : QString::fromStdString(grid1->CellFormattedText(row, column));
    if (keyCode == 0 || keyCode == 9 || keyCode == 13) {
        txtEdit->setText(s);
        txtEdit->setSelection(0, static_cast<int>(s.size()));
    } else {
        // The typed character stays; the old value after it is selected, so
        // that further typing replaces it.
        const QString text = QString(QChar(keyCode)) + s;
        txtEdit->setText(text);
        txtEdit->setSelection(1, static_cast<int>(text.size()) - 1);
    }
    txtEdit->setFont(QFontFromGrid(grid1->CellFont(row, column)));
    const int align = grid1->CellAlignment(row, column);
    txtEdit->setAlignment((align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignVCenter);
    const int64_t back = grid1->CellBackColor(row, column);
    QPalette pal = txtEdit->palette();
    pal.setColor(QPalette::Base, ColorFromWin(back == -1 ? grid1->BackColor() : back));
    pal.setColor(QPalette::Text, Qt::black);
    txtEdit->setPalette(pal);
    txtEdit->setGeometry(TwipsToPixels(b.Left, this), TwipsToPixels(b.Top, this), TwipsToPixels(b.Width, this),
                         TwipsToPixels(b.Height, this));
    txtEdit->show();
    txtEdit->raise();
    txtEdit->setFocus();
}

void lines::grid1_CancelEdit() {
    txtEdit->hide();
    grid1->SetRedraw(true);
}

void lines::grid1_SelectionChange(int row, int column) {
    if (column == kLinesHome) {
        grid1->EndEdit();
        QueueTab();
        grid1->SetSelectedRow(row);
    } else if (column == kLinesAway) {
        grid1->EndEdit();
        QueueTab();
        grid1->SetSelectedRow(grid1->Rows() > row ? row + 1 : 1);
    }
}

void lines::QueueTab() {
    QCoreApplication::postEvent(grid1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

// ---------------------------------------------------------------- edit box

std::optional<Currency> lines::EntryValue(const QString& text) {
    return ParseLineEntry(text.toStdString(), QLocale().decimalPoint().toStdString());
}

void lines::txtEdit_KeyPress(int keyCode) {
    if (keyCode != 13) return;
    const std::optional<Currency> value = EntryValue(txtEdit->text());
    // The box goes before anything else can take the focus from it.
    txtEdit->hide();
    grid1->EndEdit();
    if (value) {
        const int row = grid1->SelectedRow(), column = grid1->SelectedCol();
        if (row >= 1 && column >= 1) grid1->SetCellText(row, column, value->ToDouble());
        SaveLines();
    } else {
        Messages().Show(kNotANumberText, kNotANumberTitle, MsgButtons::OK, MsgIcon::Critical);
    }
    grid1->SetRedraw(false);
    grid1->SetFocus();
    QueueTab();
    grid1->SetRedraw(true);
}

void lines::txtEdit_LostFocus() {
    // A value left without Enter is dropped, as a cancelled edit.
    grid1->EndEdit();
    txtEdit->hide();
    grid1->SetRedraw(true);
}

bool lines::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                txtEdit_KeyPress(13);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && txtEdit->isVisible()) {
            txtEdit_LostFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- menus

void lines::w1_Click(int index) {
    Tables().FormulaSettings[13] = static_cast<float>(index);
    Form_Activate();
}

std::string lines::Title() const {
    const int index = shown_.block >= 0 ? shown_.block : static_cast<int>(main_.Services().tables->FormulaSettings[13]) - 1;
    return LinesTitle(main_.cboWeek->itemText(index).toStdString());
}

void lines::Export_Click() {
    const std::filesystem::path path = std::filesystem::path(main_.Services().programFolder) / kLinesPage;
    if (ExportGridPage(Messages(), *grid1, path, Title(), "", CreditLine(kStatisticsCredit),
                       main_.Theme().BackgroundPicture))
        OpenInBrowser(path.string(), false);
}

void lines::HTMLP_Click() {
    PrintGridViaHtml(*grid1, Title(), "", "", main_.Theme().BackgroundPicture, Messages(), printDialog);
}

void lines::Print_Click() {
    std::optional<GridFont> font;
    PrintGrid(*grid1, Title(), "", font, true, true, 75, 0, Messages(), printDialog);
}

void lines::Hlp_Click() {
    // As a press of F1 in the window: the frame opens the window's topic.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(this, &press);
}

void lines::exit_Click() { ExitProgram(); }

// ---------------------------------------------------------------- theme

void lines::ApplyThemeColours(const ThemeState& /*theme*/, bool /*themed*/) {}

void lines::SetBackgroundPicture(const std::string& path) {
    if (path.empty()) grid1->SetBackgroundPicture(QPixmap());
    else grid1->LoadBackgroundPicture(QString::fromStdString(path));
}

}  // namespace kvx
