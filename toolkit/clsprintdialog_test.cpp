#include "toolkit/clsprintdialog.h"

#include "common_dialog_driver_test.h"
#include "toolkit/core/raised_error.h"
#include "toolkit/current_printer.h"

#include <QPrintDialog>
#include <QPrinter>
#include <gtest/gtest.h>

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
