#include "toolkit/clsprintdialog.h"

#include "common_dialog_driver_test.h"
#include "platform/address_space_bound_test.h"
#include "toolkit/core/raised_error.h"
#include "toolkit/current_printer.h"
#include "toolkit/gcommondialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kvx;
using kvx::testing::WhenShown;

TEST(clsPrintDialog, CancelLeavesEverythingAndRaisesOnlyWhenAsked) {
    QPrinter& current = CurrentPrinter();
    current.setCopyCount(1);
    clsPrintDialog pd;
    pd.SetFromPage(2);
    WhenShown<QPrintDialog>([](QPrintDialog* d) {
        d->printer()->setCopyCount(7);
        d->reject();
    });
    EXPECT_FALSE(pd.ShowPrinter());
    EXPECT_EQ(pd.FromPage(), 2);
    EXPECT_EQ(current.copyCount(), 1);

    pd.CancelError = true;
    WhenShown<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
    try {
        pd.ShowPrinter();
        ADD_FAILURE() << "nothing raised";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 32755);
        EXPECT_EQ(e.Source(), "Tavo PrintDialog");
        EXPECT_EQ(e.Description(), "Cancel.");
    }
}

TEST(clsPrintDialog, ConfirmedDialogGivesTheCurrentPrinterItsSettingsAndThePagesBack) {
    QPrinter& current = CurrentPrinter();
    const QString name = current.printerName();
    current.setPageOrientation(QPageLayout::Portrait);
    clsPrintDialog pd;
    int shownMin = -1, shownMax = -1;
    WhenShown<QPrintDialog>([&](QPrintDialog* d) {
        shownMin = d->minPage();
        shownMax = d->maxPage();
        d->done(QDialog::Rejected);
    });
    pd.ShowPrinter();
    EXPECT_EQ(shownMin, 0);  // all page fields 0: no page limits
    EXPECT_EQ(shownMax, 0);

    pd.SetMax(9);
    pd.SetMin(1);
    pd.SetToPage(5);
    pd.SetFromPage(2);
    int shownFrom = 0, shownTo = 0;
    WhenShown<QPrintDialog>([&](QPrintDialog* d) {
        shownFrom = d->fromPage();
        shownTo = d->toPage();
        QPrinter* p = d->printer();
        p->setCopyCount(3);
        p->setPageOrientation(QPageLayout::Landscape);
        p->setPrintRange(QPrinter::PageRange);
        p->setFromTo(3, 4);
        d->done(QDialog::Accepted);
    });
    EXPECT_TRUE(pd.ShowPrinter());
    EXPECT_EQ(shownFrom, 2);
    EXPECT_EQ(shownTo, 5);
    EXPECT_EQ(pd.FromPage(), 3);
    EXPECT_EQ(pd.ToPage(), 4);
    EXPECT_EQ(pd.Flags & 0x2, 0x2);  // page numbers chosen
    EXPECT_EQ(current.printerName(), name);
    EXPECT_EQ(current.copyCount(), 3);
    EXPECT_EQ(current.pageLayout().orientation(), QPageLayout::Landscape);
    current.setCopyCount(1);
    current.setPageOrientation(QPageLayout::Portrait);
}

TEST(clsPrintDialog, AllPagesChosenKeepsThePagesTheDialogWasGiven) {
    clsPrintDialog pd;
    pd.SetMax(9);
    pd.SetMin(1);
    pd.SetToPage(5);
    pd.SetFromPage(2);
    int range = -1;
    WhenShown<QPrintDialog>([&](QPrintDialog* d) {
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);  // OK, with all pages
        range = d->printer()->printRange();
    });
    const QString output = CurrentPrinter().outputFileName();
    EXPECT_TRUE(pd.ShowPrinter());
    CurrentPrinter().setOutputFileName(output);  // a machine without printers prints to a file
    EXPECT_EQ(range, QPrinter::AllPages);
    EXPECT_EQ(pd.Flags & 0x2, 0);
    EXPECT_EQ(pd.FromPage(), 2);
    EXPECT_EQ(pd.ToPage(), 5);
}

TEST(clsPrintDialog, PicksTheInstalledPrinterByItsWholeName) {
    const QString office = "Accounting Department Laser Printer 4th Floor East";
    const QString annex = "Accounting Department Laser Printer 4th Floor West";
    const QStringList installed{office, annex, "PDF"};
    EXPECT_EQ(clsPrintDialog::PrinterToMakeCurrent(annex.toUpper(), office, installed), annex);
    EXPECT_EQ(clsPrintDialog::PrinterToMakeCurrent(office, office.toLower(), installed), "");
    EXPECT_EQ(clsPrintDialog::PrinterToMakeCurrent("Accounting Department Laser Printer", office, installed), "");
}

namespace {

// Answers every message box shown while it lives, noting what each said.
struct BoxAnswerer {
    struct Seen {
        QString text;
        Qt::TextFormat format;
        QMessageBox::StandardButton defaultButton, escapeButton;
    };
    std::vector<Seen> seen;
    QTimer timer;
    explicit BoxAnswerer(QMessageBox::StandardButton answer) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            auto standard = [box](QAbstractButton* b) { return b ? box->standardButton(b) : QMessageBox::NoButton; };
            seen.push_back({box->text(), box->textFormat(), standard(box->defaultButton()),
                            standard(box->escapeButton())});
            if (QAbstractButton* b = box->button(answer)) b->click();
            else box->reject();
        });
        timer.start();
    }
};

// The home folder, where the print dialog puts a relative file name, moved to
// a folder of the test's own while it lives.
struct HomeIn {
    const QByteArray before = qgetenv("HOME");
    explicit HomeIn(const QString& folder) { qputenv("HOME", folder.toUtf8()); }
    ~HomeIn() { qputenv("HOME", before); }
};

}  // namespace

// The dialog's questions about the file to print to are the program's plain
// boxes with the toolkit's words: a name holding markup that would have the
// box read /dev/zero as a picture is shown as written, in bounded memory.
// Print, after Yes, prints to the file; after No (or a name refused) the
// dialog stays open and nothing is chosen. Nothing is opened to ask: a pipe
// is refused as it stands. With the name box off (a printer chosen) the file
// is not the dialog's concern and nothing is asked.
TEST(clsPrintDialog, FileQuestionsShowTheNameAsWrittenAndAnswerAsTheToolkits) {
    QTemporaryDir dir, home;
    HomeIn homeIn(home.path());
    const std::string markup = "<img src=&#47;dev&#47;zero width=3000 height=3000>.pdf";
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / markup;
    const std::filesystem::path folder = file.parent_path() / ("folder " + markup);
    const std::filesystem::path pipe = file.parent_path() / ("pipe " + markup);
    std::ofstream(file) << "an earlier print";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(std::filesystem::path(home.path().toStdString()) / "earlier.pdf") << "an earlier print";
    const QString filePath = QString::fromStdString(file.string());
    const QString folderPath = QString::fromStdString(folder.string());
    const QString pipePath = QString::fromStdString(pipe.string());
    const QString unwritable = QStringLiteral("File %1 is not writable.\nPlease choose a different file name.");
    struct Case {
        QString target;
        QMessageBox::StandardButton answer;
        QString question;  // none: nothing asked
        QMessageBox::StandardButton defaultButton;
        std::optional<QString> printedTo;
        bool nameBoxOn = true;
    } cases[] = {
        {filePath, QMessageBox::Yes, filePath + " already exists.\nDo you want to overwrite it?", QMessageBox::No,
         filePath},
        {filePath, QMessageBox::No, filePath + " already exists.\nDo you want to overwrite it?", QMessageBox::No,
         std::nullopt},
        {"earlier.pdf", QMessageBox::Yes, "earlier.pdf already exists.\nDo you want to overwrite it?",
         QMessageBox::No, home.filePath("earlier.pdf")},
        {folderPath, QMessageBox::Ok, folderPath + " is a directory.\nPlease choose a different file name.",
         QMessageBox::Ok, std::nullopt},
        {pipePath, QMessageBox::Ok, unwritable.arg(pipePath), QMessageBox::Ok, std::nullopt},
        {folderPath + "/gone/new.pdf", QMessageBox::Ok, unwritable.arg(folderPath + "/gone/new.pdf"),
         QMessageBox::Ok, std::nullopt},
        {filePath + "/new.pdf", QMessageBox::Ok, unwritable.arg(filePath + "/new.pdf"), QMessageBox::Ok,
         std::nullopt},
        {"", QMessageBox::Ok, unwritable.arg(""), QMessageBox::Ok, std::nullopt},
        {filePath, QMessageBox::Yes, {}, QMessageBox::NoButton, filePath, false},
    };
    // Both print dialogs: the program's, and the one for the common dialog
    // control. Each gives the file chosen, or nothing when not confirmed.
    QPrinter& current = CurrentPrinter();
    const QString before = current.outputFileName();
    const std::pair<const char*, std::function<std::optional<QString>()>> dialogs[] = {
        {"clsPrintDialog",
         [&]() -> std::optional<QString> {
             clsPrintDialog pd;
             if (!pd.ShowPrinter()) return std::nullopt;
             return current.outputFileName();
         }},
        {"GCommonDialog",
         []() -> std::optional<QString> {
             GCommonDialog g;
             PrintRequest r;
             if (!g.VBPrintDlg(r)) return std::nullopt;
             return r.deviceContext->outputFileName();
         }},
    };
    for (const auto& [dialogName, show] : dialogs)
        for (const Case& c : cases) {
            SCOPED_TRACE(dialogName + (" " + c.target.toStdString() + " " + c.question.toStdString()));
            current.setOutputFileName(before);
            bool leftOpen = false;
            BoxAnswerer boxes(c.answer);
            WhenShown<QPrintDialog>([&](QPrintDialog* d) {
                // The file, not an installed printer: the last entry prints to a file.
                if (auto* printers = d->findChild<QComboBox*>("printers"))
                    printers->setCurrentIndex(printers->count() - 1);
                auto* name = d->findChild<QLineEdit*>("filename");
                if (!name || !name->isEnabled()) {
                    ADD_FAILURE() << "the dialog offers no file to print to";
                    return d->reject();
                }
                name->setText(c.target);
                name->setEnabled(c.nameBoxOn);
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                leftOpen = d->isVisible();
                if (leftOpen) d->reject();
            });
            std::optional<QString> chosen;
            {
                kvx::testing::AddressSpaceBound bound;
                chosen = show();
            }
            EXPECT_EQ(chosen, c.printedTo);
            EXPECT_EQ(leftOpen, !c.printedTo);
            if (c.question.isEmpty()) {
                EXPECT_TRUE(boxes.seen.empty()) << "asked: " << boxes.seen[0].text.toStdString();
            } else {
                ASSERT_EQ(boxes.seen.size(), 1u) << "one question, the program's";
                EXPECT_EQ(boxes.seen[0].text, c.question);
                EXPECT_EQ(boxes.seen[0].format, Qt::PlainText);
                // Enter and Escape both keep the file.
                EXPECT_EQ(boxes.seen[0].defaultButton, c.defaultButton);
                EXPECT_EQ(boxes.seen[0].escapeButton, c.defaultButton);
            }
            current.setOutputFileName(before);
        }
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier print");
}

// The "..." beside the file name opens the program's own save dialog, not the
// toolkit's: its list renames and deletes nothing, so no box lays a listed name
// out as markup. It starts where the name box points, asks nothing about a file
// that exists (Print asks that), and the name chosen goes into the box as
// written, with printing to a file chosen, as the toolkit's button does.
TEST(clsPrintDialog, BrowsingForTheFileOpensTheProgramsOwnSaveDialog) {
    QTemporaryDir dir;
    const QString markup = "<img src=&#47;dev&#47;zero width=3000 height=3000>.pdf";
    const QString file = dir.filePath(markup);
    std::ofstream(file.toStdString()) << "an earlier print";
    QPrinter& current = CurrentPrinter();
    const QString before = current.outputFileName();
    const std::pair<const char*, std::function<void()>> dialogs[] = {
        {"clsPrintDialog", [] { clsPrintDialog().ShowPrinter(); }},
        {"GCommonDialog",
         [] {
             GCommonDialog g;
             PrintRequest r;
             g.VBPrintDlg(r);
         }},
    };
    for (const auto& [dialogName, show] : dialogs) {
        SCOPED_TRACE(dialogName);
        bool fileDialogShown = false, listReadOnly = false;
        QString title, startedIn, inBox;
        int printer = -1, printers = 0;
        BoxAnswerer boxes(QMessageBox::No);
        WhenShown<QPrintDialog>([&](QPrintDialog* d) {
            auto* browse = d->findChild<QAbstractButton*>("fileBrowser");
            auto* name = d->findChild<QLineEdit*>("filename");
            auto* printerBox = d->findChild<QComboBox*>("printers");
            if (!browse || !browse->isVisible() || !browse->isEnabled() || !name || !printerBox) {
                ADD_FAILURE() << "the dialog offers no file to browse for";
                return d->reject();
            }
            printerBox->setCurrentIndex(0);  // a printer, or on a machine without one the file
            name->setText(dir.filePath("start.pdf"));
            WhenShown<QFileDialog>([&](QFileDialog* f) {
                fileDialogShown = true;
                title = f->windowTitle();
                startedIn = f->directory().absolutePath();
                auto* model = f->findChild<QFileSystemModel*>();
                listReadOnly = model && model->isReadOnly();
                // Typed as a user would: the name only, in the folder it started in.
                if (auto* typed = f->findChild<QLineEdit*>("fileNameEdit")) typed->setText(markup);
                QMetaObject::invokeMethod(f, "accept", Qt::DirectConnection);
            });
            browse->click();
            inBox = name->text();
            printer = printerBox->currentIndex();
            printers = printerBox->count();
            d->reject();
        });
        {
            kvx::testing::AddressSpaceBound bound;
            show();
        }
        ASSERT_TRUE(fileDialogShown);
        EXPECT_TRUE(listReadOnly) << "the toolkit's own file dialog";
        EXPECT_EQ(title, "Print To File ...");
        EXPECT_EQ(startedIn, QDir(dir.path()).absolutePath());
        EXPECT_EQ(inBox, file);
        EXPECT_EQ(printer, printers - 1);  // the last entry prints to a file
        EXPECT_TRUE(boxes.seen.empty()) << "asked: " << boxes.seen[0].text.toStdString();
        current.setOutputFileName(before);
    }
}
