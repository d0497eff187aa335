#include "toolkit/gcommondialog.h"

#include "platform/qt/colours.h"
#include "platform/qt/messages.h"
#include "toolkit/ccommondialog.h"
#include "toolkit/core/dialog_filter.h"
#include "toolkit/current_printer.h"
#include "toolkit/mdialoghook.h"
#include "toolkit/print_file_questions.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QListView>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QUrl>
#include <cmath>
#include <optional>

namespace kvx {
namespace {

// A file dialog that asks its hooked object before it closes with OK, so the
// object can keep it open (a directory typed in is entered, not confirmed).
//
// The toolkit's own questions about a file put its name into a box that reads
// markup, and a name can hold markup that makes the box read a file from the
// disk; the questions that name a file or folder are asked here, as plain
// text. The same goes for naming a new folder: the list is read-only (its
// rename and delete questions would be the toolkit's), so the name is asked
// in a plain box instead of the list's editor.
class ConfirmingFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QPointer<cCommonDialog> confirm;
    bool askBeforeReplacing = false;

    void accept() override {
        const QStringList files = selectedFiles();
        const bool enteringFolder = files.size() == 1 && QFileInfo(files.first()).isDir();
        if (enteringFolder) return QFileDialog::accept();
        if (confirm && !confirm->OnConfirmOK()) return;
        if (!ChosenFilesExist(files) || !MayReplace(files)) return;
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override {
        if (!questionsTaken_) TakeOverQuestions();
        QFileDialog::showEvent(event);
    }

private:
    bool questionsTaken_ = false;

    // The "Look in" list and "Create New Folder" (its button and the list's
    // menu entry) answer through this dialog instead of the toolkit's own
    // handlers. Done once the widgets exist, i.e. when first shown.
    void TakeOverQuestions() {
        questionsTaken_ = true;
        if (auto* lookIn = findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
            QObject::disconnect(lookIn, &QComboBox::textActivated, nullptr, nullptr);
            connect(lookIn, &QComboBox::textActivated, this,
                    [this, lookIn] { GoToFolder(lookIn); });
        } else {
            // Not where it was: the toolkit's own question would stay, so the
            // list goes unused instead.
            for (auto* combo : findChildren<QComboBox*>())
                if (combo->objectName() != QStringLiteral("fileTypeCombo")) combo->setEnabled(false);
        }
        if (auto* button = findChild<QToolButton*>(QStringLiteral("newFolderButton"))) {
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
            connect(button, &QAbstractButton::clicked, this, [this] { MakeNewFolder(); });
            // The toolkit greys the button in each folder entered, the list
            // being read-only; it follows the folder's own permission instead
            // (queued: the toolkit sets it just after the folder changes).
            const auto followPermission = [button](const QString& path) {
                button->setEnabled(QFileInfo(path).isWritable());
            };
            auto* model = findChild<QFileSystemModel*>();
            followPermission(model ? model->rootPath() : QString());
            if (model)
                connect(model, &QFileSystemModel::rootPathChanged, button, followPermission, Qt::QueuedConnection);
        }
        if (auto* action = findChild<QAction*>(QStringLiteral("qt_new_folder_action"))) {
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { MakeNewFolder(); });
        }
    }

    // A folder chosen in "Look in" (its path, or a recent place) may be gone
    // by the time it is chosen. The list cannot be typed into: what is chosen
    // is one of its entries, the computer's being the empty path.
    void GoToFolder(QComboBox* lookIn) {
        constexpr int kUrlRole = Qt::UserRole + 1;  // where the list keeps each entry's folder
        const QModelIndex entry =
            lookIn->model()->index(lookIn->currentIndex(), lookIn->modelColumn(), lookIn->rootModelIndex());
        const QString path = entry.data(kUrlRole).toUrl().toLocalFile();
        if (!path.isEmpty() && !QDir(path).exists()) {
            Ask(path + QStringLiteral("\nDirectory not found.\nPlease verify the correct directory name was given."),
                MsgButtons::OK);
            return;
        }
        setDirectory(path);
        emit directoryEntered(path);
    }

    void MakeNewFolder() {
        auto* model = findChild<QFileSystemModel*>();
        if (!model) return;
        const QString folder = directory().absolutePath();
        const QString newFolder = QFileDialog::tr("New Folder");
        QString name = newFolder;
        for (qlonglong n = 2; QFileInfo::exists(folder + QLatin1Char('/') + name); ++n)
            name = newFolder + QString::number(n);
        for (;;) {
            const std::optional<QString> typed =
                AskText(this, newFolder, QStringLiteral("Name of the new folder:"), name);
            if (!typed) return;
            name = *typed;
            const bool usable = !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
                                !name.contains(QLatin1Char('/'));
            const QModelIndex made = usable ? model->mkdir(model->index(folder), name) : QModelIndex();
            if (made.isValid()) {
                Select(made);
                return;
            }
            // A name already taken is told as such: the toolkit's hint about
            // length and punctuation would not say why.
            const bool taken = usable && QFileInfo(folder + QLatin1Char('/') + name).exists();
            Ask(QStringLiteral("The name \"") + name + QStringLiteral("\" cannot be used.\n\n") +
                    (taken ? QStringLiteral("A file or folder of that name is already there. Try using another name.")
                           : QStringLiteral("Try using another name, with fewer characters or no punctuation marks.")),
                MsgButtons::OK);
        }
    }

    // The new folder becomes the current entry of the list, as the toolkit's
    // own new folder does.
    void Select(const QModelIndex& made) {
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        if (!list || list->model() != made.model() || !list->selectionModel()) return;
        list->selectionModel()->setCurrentIndex(made, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->scrollTo(made);
    }

    MsgAnswer Ask(const QString& text, MsgButtons buttons) {
        auto box = QtMessageService::Build(text.toStdString(), windowTitle().toStdString(), buttons,
                                           MsgIcon::Exclamation, this);
        // Replacing a file cannot be undone: a reflexive Enter or Escape keeps it.
        if (buttons == MsgButtons::YesNo) {
            box->setDefaultButton(QMessageBox::No);
            box->setEscapeButton(QMessageBox::No);
        }
        return QtMessageService::AnswerFor(box->exec());
    }

    bool ChosenFilesExist(const QStringList& files) {
        if (acceptMode() != AcceptOpen || (fileMode() != ExistingFile && fileMode() != ExistingFiles)) return true;
        for (const QString& f : files) {
            const QFileInfo info(f);
            if (info.exists()) continue;
            Ask(info.fileName() + QStringLiteral("\nFile not found.\nPlease verify the correct file name was given."),
                MsgButtons::OK);
            return false;
        }
        return true;
    }

    bool MayReplace(const QStringList& files) {
        if (!askBeforeReplacing || acceptMode() != AcceptSave || files.size() != 1) return true;
        const QFileInfo info(files.first());
        if (!info.exists()) return true;
        return Ask(info.fileName() + QStringLiteral(" already exists.\nDo you want to replace it?"),
                   MsgButtons::YesNo) == MsgAnswer::Yes;
    }
};

QString QtNameFilter(const DialogFilterEntry& e) {
    const QString description = QString::fromStdString(e.description);
    if (e.pattern.empty()) return description;
    QStringList given, patterns;
    for (const QString& p : QString::fromStdString(e.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        given << p.trimmed();
        // "*.*" means every file, a name without a dot too; here it would not.
        patterns << (p.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : p.trimmed());
    }
    const QString list = patterns.join(QLatin1Char(' '));
    // "Text Files (*.txt)" already shows its patterns: show them once, as matched.
    for (const QString& shown : {given.join(QLatin1Char(' ')), QString::fromStdString(e.pattern)}) {
        const QString suffix = QStringLiteral("(") + shown + QStringLiteral(")");
        if (description.endsWith(suffix))
            return description.chopped(suffix.size()) + QStringLiteral("(") + list + QStringLiteral(")");
    }
    return description + QStringLiteral(" (") + list + QStringLiteral(")");
}

double PointsPer(QPageLayout::Unit u) {
    switch (u) {
        case QPageLayout::Millimeter: return 72.0 / 25.4;
        case QPageLayout::Inch: return 72.0;
        case QPageLayout::Pica: return 12.0;
        case QPageLayout::Didot: return 1.0658;
        case QPageLayout::Cicero: return 12.7896;
        case QPageLayout::Point: default: return 1.0;
    }
}

bool HasWildcard(const QString& s) { return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')); }

}  // namespace

QString GCommonDialog::VBGetFileTitle(const QString& path) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return {};
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

bool GCommonDialog::RunFileDialog(FileDialogRequest& r, bool save) {
    apiReturn_ = 0;
    extendedError_ = 0;
    ConfirmingFileDialog dlg(r.owner, r.title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        dlg.askBeforeReplacing = (r.flags & ofn::OverwritePrompt) != 0;
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(r.multiSelect     ? QFileDialog::ExistingFiles
                        : r.fileMustExist ? QFileDialog::ExistingFile
                                          : QFileDialog::AnyFile);
    }
    const std::string filter = r.filter.toStdString();
    QStringList nameFilters;
    for (const auto& e : ParseDialogFilter(filter)) nameFilters << QtNameFilter(e);
    if (!nameFilters.isEmpty()) {
        dlg.setNameFilters(nameFilters);
        const bool inRange = r.filterIndex >= 1 && r.filterIndex <= nameFilters.size();
        dlg.selectNameFilter(nameFilters[inRange ? r.filterIndex - 1 : 0]);
    }
    if (!r.initDir.isEmpty()) dlg.setDirectory(r.initDir);
    if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
    // A pattern given as the name ("*.C01") only narrows the list, as the
    // filter does; a real name is offered for the user to take.
    if (!r.fileName.isEmpty() && !HasWildcard(r.fileName)) dlg.selectFile(r.fileName);
    // Renaming and deleting in the list would also name the file in such a
    // box; a read-only list offers neither (new folders are named in a plain
    // box).
    dlg.setOption(QFileDialog::ReadOnly);
    if (r.hook) {
        mDialogHook::AttachDialogHook(&dlg, r.hook);
        dlg.confirm = r.hook;
    }

    if (dlg.exec() != QDialog::Accepted) return false;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return false;
    apiReturn_ = 1;

    if (r.multiSelect) {
        std::vector<std::string> names;
        for (const QString& f : files) names.push_back(QFileInfo(f).fileName().toStdString());
        const QString folder = QFileInfo(files.first()).absolutePath();
        r.fileName = QString::fromStdString(PackMultiFileName(folder.toStdString(), names));
    } else {
        r.fileName = files.first();
        r.fileTitle = VBGetFileTitle(r.fileName);
    }
    if (!nameFilters.isEmpty()) {
        const qsizetype chosen = nameFilters.indexOf(dlg.selectedNameFilter());
        if (chosen >= 0) r.filterIndex = static_cast<int>(chosen) + 1;
    }
    r.filter = QString::fromStdString(DialogFilterEntryText(filter, r.filterIndex));
    if (!r.defaultExt.isEmpty() &&
        QFileInfo(files.first()).suffix().compare(r.defaultExt, Qt::CaseInsensitive) != 0)
        r.flags |= ofn::ExtensionDifferent;
    return true;
}

bool GCommonDialog::VBGetOpenFileName(FileDialogRequest& r) { return RunFileDialog(r, false); }
bool GCommonDialog::VBGetSaveFileName(FileDialogRequest& r) { return RunFileDialog(r, true); }

void GCommonDialog::InitCustomColours() {
    if (customSet_) return;
    for (int i = 0; i < 16; ++i) custom_[i] = static_cast<long>(WinFromColor(ColorFromWin(0x80000000LL | i)));
    customSet_ = true;
}

long GCommonDialog::CustomColor(int index) {
    InitCustomColours();
    return index >= 0 && index < 16 ? custom_[index] : -1;
}

void GCommonDialog::SetCustomColor(int index, long colour) {
    InitCustomColours();
    if (index >= 0 && index < 16) custom_[index] = colour;
}

bool GCommonDialog::VBChooseColor(ColorRequest& r) {
    apiReturn_ = 0;
    extendedError_ = 0;
    InitCustomColours();
    // Qt keeps one set of custom colours for the whole program; each object
    // lends its own sixteen to the dialog and takes back what the user made.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ColorFromWin(custom_[i]));
    QColorDialog dlg(r.owner);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    dlg.setCurrentColor(r.colour >= 0 ? ColorFromWin(r.colour) : QColor(Qt::black));
    if (r.hook) mDialogHook::AttachDialogHook(&dlg, r.hook);
    const int result = dlg.exec();
    for (int i = 0; i < 16; ++i) custom_[i] = static_cast<long>(WinFromColor(QColorDialog::customColor(i)));
    if (result != QDialog::Accepted) return false;
    apiReturn_ = 1;
    r.colour = static_cast<long>(WinFromColor(dlg.selectedColor()));
    return true;
}

bool GCommonDialog::VBChooseFont(FontRequest& r) {
    apiReturn_ = 0;
    extendedError_ = 0;
    r.flags = FontDialogFlags(r.flags, r.printerContext != -1, r.colour, r.minSize, r.maxSize);
    QFont initial = r.font ? *r.font : QFont();
    QFontDialog dlg(initial, r.owner);
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    if (r.hook) mDialogHook::AttachDialogHook(&dlg, r.hook);
    if (dlg.exec() != QDialog::Accepted) return false;
    apiReturn_ = 1;
    // A hooked dialog ran with the hook bit on, and hands its flag word back so.
    if (r.hook) r.flags |= cf::EnableHook;
    QFont f = dlg.selectedFont();
    double size = std::round(f.pointSizeF() * 10.0) / 10.0;
    if (r.flags & cf::LimitSize) {
        if (r.minSize > 0 && size < r.minSize) size = r.minSize;
        if (r.maxSize > 0 && size > r.maxSize) size = r.maxSize;
    }
    if (size > 0) f.setPointSizeF(size);
    if (r.font) *r.font = f;
    return true;
}

void GCommonDialog::ApplyPrintFlags(QPrintDialog& dialog, QPrinter& printer, int flags) {
    QAbstractPrintDialog::PrintDialogOptions o =
        QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
    if (!(flags & pd::NoPageNums)) o |= QAbstractPrintDialog::PrintPageRange;
    if (!(flags & pd::NoSelection)) o |= QAbstractPrintDialog::PrintSelection;
    if (!(flags & (pd::HidePrintToFile | pd::DisablePrintToFile))) o |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(o);
    printer.setCollateCopies((flags & pd::Collate) != 0);
    dialog.setPrintRange((flags & pd::PageNums)    ? QAbstractPrintDialog::PageRange
                         : (flags & pd::Selection) ? QAbstractPrintDialog::Selection
                                                   : QAbstractPrintDialog::AllPages);
}

int GCommonDialog::ReturnedPrintFlags(int flags, const QPrinter& printer) {
    int f = flags & ~(pd::Selection | pd::PageNums | pd::Collate | pd::PrintToFile);
    if (printer.printRange() == QPrinter::PageRange) f |= pd::PageNums;
    if (printer.printRange() == QPrinter::Selection) f |= pd::Selection;
    if (printer.collateCopies()) f |= pd::Collate;
    if (!printer.outputFileName().isEmpty()) f |= pd::PrintToFile;
    return f;
}

bool GCommonDialog::VBPrintDlg(PrintRequest& r) {
    apiReturn_ = 0;
    extendedError_ = 0;
    PrintDialogSwitches s;
    s.disablePageNumbers = r.disablePageNumbers;
    s.disableSelection = r.disableSelection;
    s.showPrintToFile = r.showPrintToFile;
    s.disablePrintToFile = r.disablePrintToFile;
    s.printToFile = r.printToFile;
    s.collate = r.collate;
    s.noWarning = r.noWarning;
    s.printRange = r.printRange;
    const int flags = PrintDialogFlags(r.flags, s);

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    const QPrinter& current = CurrentPrinter();
    if (!current.printerName().isEmpty()) printer->setPrinterName(current.printerName());
    printer->setCopyCount(std::max(1, r.copies));
    QPrintDialog dlg(printer.get(), r.owner);
    AskPrintFileQuestionsPlainly(dlg);
    ApplyPrintFlags(dlg, *printer, flags);
    dlg.setMinMax(1, 65535);
    if (r.fromPage >= 1 && r.toPage >= r.fromPage) dlg.setFromTo(r.fromPage, r.toPage);
    if (r.hook) mDialogHook::AttachDialogHook(&dlg, r.hook);
    if (dlg.exec() != QDialog::Accepted) return false;
    apiReturn_ = 1;

    r.deviceContext = printer;
    // Without a page range the dialog reports no pages; those it showed stand.
    if (printer->printRange() == QPrinter::PageRange) {
        r.fromPage = printer->fromPage();
        r.toPage = printer->toPage();
    }
    r.printRange = printer->printRange() == QPrinter::PageRange   ? 1
                   : printer->printRange() == QPrinter::Selection ? 2
                                                                  : 0;
    r.printToFile = !printer->outputFileName().isEmpty();
    r.collate = printer->collateCopies();
    r.copies = printer->copyCount();
    devMode_.copies = r.copies;
    devMode_.collate = r.collate;
    devMode_.orientation = printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    devMode_.paperSize = printer->pageLayout().pageSize().windowsId();
    devMode_.printQuality = printer->resolution();
    if (QPrinter* obj = r.printerObject) {
        obj->setCopyCount(r.copies);
        obj->setPageOrientation(printer->pageLayout().orientation());
        obj->setPageSize(printer->pageLayout().pageSize());
        if (obj->resolution() != printer->resolution()) obj->setResolution(printer->resolution());
    }
    return true;
}

bool GCommonDialog::VBPageSetupDlg2(PageSetupRequest& r) {
    QPrinter local(QPrinter::HighResolution);
    QPrinter* p = r.printerObject;
    if (!p) {
        p = &local;
        if (!CurrentPrinter().printerName().isEmpty()) p->setPrinterName(CurrentPrinter().printerName());
    }
    const QPageLayout::Unit unit = r.millimetres ? QPageLayout::Millimeter : QPageLayout::Inch;
    // The dialog shows the margins asked for on the caller's own printer; a
    // cancelled dialog must hand that printer back as it came.
    const QPageLayout before = p->pageLayout();
    p->setPageMargins(QMarginsF(r.leftMargin, r.topMargin, r.rightMargin, r.bottomMargin), unit);
    QPageSetupDialog dlg(p, r.owner);
    if (r.hook) mDialogHook::AttachDialogHook(&dlg, r.hook);
    if (dlg.exec() != QDialog::Accepted) {
        p->setPageLayout(before);
        return false;
    }
    const QPageLayout layout = p->pageLayout();
    const QMarginsF m = layout.margins(unit);
    r.leftMargin = static_cast<float>(m.left());
    r.topMargin = static_cast<float>(m.top());
    r.rightMargin = static_cast<float>(m.right());
    r.bottomMargin = static_cast<float>(m.bottom());
    const double toUnit = PointsPer(layout.units()) / PointsPer(unit);
    const QMarginsF min = layout.minimumMargins();  // in the layout's own unit
    r.minLeft = static_cast<float>(min.left() * toUnit);
    r.minTop = static_cast<float>(min.top() * toUnit);
    r.minRight = static_cast<float>(min.right() * toUnit);
    r.minBottom = static_cast<float>(min.bottom() * toUnit);
    r.paperSize = layout.pageSize().windowsId();
    r.orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    r.printQuality = p->resolution();
    return true;
}

bool GCommonDialog::VBPageSetupDlg(PageSetupRequest& r) {
    for (float* m : {&r.leftMargin, &r.rightMargin, &r.topMargin, &r.bottomMargin, &r.minLeft, &r.minRight,
                     &r.minTop, &r.minBottom})
        *m = std::nearbyint(*m);
    if (!VBPageSetupDlg2(r)) return false;
    for (float* m : {&r.leftMargin, &r.rightMargin, &r.topMargin, &r.bottomMargin, &r.minLeft, &r.minRight,
                     &r.minTop, &r.minBottom})
        *m = std::nearbyint(*m);
    return true;
}

}  // namespace kvx
