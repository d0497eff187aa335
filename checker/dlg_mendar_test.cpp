/*
 * Drives the main dialog, the About and version dialogs and the Qt prompts as a user would, with
 * simulated clicks and keys. The fixture writes a small list file and a component into a temporary
 * folder and hands the dialog scripted prompts, so questions and warnings are recorded and not
 * shown. Some tests leave those prompts out to get the dialog's own message boxes. A modal window
 * blocks the call that opens it, so its checks are queued with OnNextModal before that call and
 * must close the window for the test to go on.
 */
#include "checker/dlg_mendar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "checker/core/fixtures_test.h"
#include "platform/address_space_bound_test.h"
#include "checker/dlg_about.h"
#include "checker/dlg_version_info.h"
#include "checker/prompts_qt.h"
#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"

namespace {

using mendar::testing::RecordLine;
using mendar::testing::TempDir;
using mendar::testing::WriteFile;

// Runs `check` on the modal window that the next action opens (it must close
// it), or on nullptr when none opens within a few turns of the event loop.
void OnNextModal(std::function<void(QWidget*)> check, int turns = 50) {
    // The timer fires inside the event loop that the modal window itself runs, which is how the
    // check gets its turn while the opening call is blocked. With nothing open it tries again a
    // millisecond later, so 50 turns make 51 looks. Captured variables must live until then.
    QTimer::singleShot(1, [check, turns] {
        QWidget* w = QApplication::activeModalWidget();
        if (w || turns == 0)
            check(w);
        else
            OnNextModal(check, turns - 1);
    });
}

// The three records cover the three outcomes: grid.ocx equals the file on disk, grid points at the
// same file but prefers version 5.0, and absent.dll is nowhere. Their rows begin with 2, 3 and 1
// in that order.
class Mendar : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        mendar::testing::VersionFixture v;
        v.strings = {{"ProductName", "Grid"}, {"ProductVersion", "6.0"}};
        grid = dir / "sys/grid.ocx";
        WriteFile(grid, mendar::testing::PeWithVersion(mendar::testing::VersionResourceBytes(v)));
        // The time is fixed because the disk text built below goes into the records and has to
        // equal what the checker reads from the file.
        mendar::testing::SetModified(grid, 929232000);
        disk = "06/13/1999  " + std::to_string(std::filesystem::file_size(grid));
        machine.searchFolders = {dir / "sys"};
        list = dir / "Korvex Setup.MNX";
        WriteFile(list, "Korvex Mendar File Setup\r\nVERSION 2.0\r\n" +
                            RecordLine({"grid.ocx", disk, "Grid", "6.0", "", "", "", "", "", "", "S"}) + "\r\n" +
                            RecordLine({"grid", disk, "Grid", "5.0", "", "", "", "", "", "", "R" + grid}) + "\r\n" +
                            RecordLine({"absent.dll", "", "", "", "", "", "", "", "", "", "S"}) + "\r\n");
    }
    // Gives back a dialog whose first load has ended. The load waits for a paint, so the dialog
    // has to be shown and the event loop run until startLoadDone is set.
    std::unique_ptr<DLG_MENDAR> Start(const std::string& commandLine) {
        auto dlg = std::make_unique<DLG_MENDAR>(commandLine, machine, &prompts);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->startLoadDone; }));
        return dlg;
    }
    void DoubleClickRow(DLG_MENDAR& dlg, int row) {
        QRect r = dlg.lstComponents->visualItemRect(dlg.lstComponents->topLevelItem(row));
        QPoint inName(40, r.center().y());
        QTest::mouseClick(dlg.lstComponents->viewport(), Qt::LeftButton, {}, inName);
        QTest::mouseDClick(dlg.lstComponents->viewport(), Qt::LeftButton, {}, inName);
    }

    TempDir dir;
    mendar::Machine machine;
    mendar::ScriptedPrompts prompts;
    std::string grid, disk, list;
};

TEST_F(Mendar, StartedWithAPathItListsThatFileWithoutAsking) {
    auto dlg = Start(list);
    EXPECT_EQ(prompts.fileQuestions, 0);
    EXPECT_TRUE(prompts.warnings.empty());
    EXPECT_EQ(dlg->windowTitle(), "Korvex le Setup");
    QTreeWidget* lst = dlg->lstComponents;
    EXPECT_EQ(lst->headerItem()->text(0), "Component Name");
    EXPECT_EQ(lst->headerItem()->text(1), "Local Version");
    EXPECT_EQ(lst->headerItem()->text(2), "Location");
    EXPECT_EQ(lst->columnWidth(0), 150);
    EXPECT_EQ(lst->columnWidth(1), 100);
    EXPECT_EQ(lst->columnWidth(2), 900);
    ASSERT_EQ(dlg->itemCount, 3);
    ASSERT_EQ(lst->topLevelItemCount(), 3);
    EXPECT_EQ(lst->topLevelItem(0)->text(0), "2grid.ocx");
    EXPECT_EQ(lst->topLevelItem(0)->text(1), "6.0");
    EXPECT_EQ(lst->topLevelItem(0)->text(2), QString::fromStdString(grid));
    EXPECT_EQ(lst->topLevelItem(1)->text(0), "3grid");
    EXPECT_EQ(lst->topLevelItem(2)->text(0), "1absent.dll");
    EXPECT_EQ(lst->topLevelItem(2)->text(2), "This component can not be located");
}

TEST_F(Mendar, StartedWithoutAPathItTakesTheOnlyListFileOrAsks) {
    QString saved = QDir::currentPath();
    // The dialog looks in the current folder, so the test moves there; the folder is shared by the
    // whole process and is put back at the end.
    QDir::setCurrent(QString::fromStdString(dir.path()));
    {
        auto dlg = Start("");
        EXPECT_EQ(prompts.fileQuestions, 0);
        EXPECT_EQ(dlg->itemCount, 3);
        // The name is relative to the folder searched, and its extension matches in upper case as
        // well as in lower, as the second file shows.
        EXPECT_EQ(dlg->currentListFile(), "Korvex Setup.MNX");
    }
    WriteFile(dir / "second.mnx", "");
    {
        auto dlg = Start("");
        EXPECT_EQ(prompts.fileQuestions, 1);  // cancelled: the list stays empty
        EXPECT_EQ(dlg->itemCount, 0);
        EXPECT_TRUE(prompts.warnings.empty());
    }
    QDir::setCurrent(saved);
}

TEST_F(Mendar, LoadReplacesTheRowsAndABadFileEmptiesTheList) {
    auto dlg = Start(list);
    WriteFile(dir / "bad.mnx", "not a list\n");
    // The first answer cancels the question, which leaves the three rows alone; the second names a
    // file that is opened and refused, and by then the old rows are gone.
    prompts.fileAnswers = {std::nullopt, dir / "bad.mnx"};
    QTest::mouseClick(dlg->cmdLoad, Qt::LeftButton);
    EXPECT_EQ(dlg->itemCount, 3);
    QTest::mouseClick(dlg->cmdLoad, Qt::LeftButton);
    EXPECT_EQ(prompts.warnings, std::vector<std::string>{"I do not think that this is a valid Mendar file"});
    EXPECT_EQ(dlg->itemCount, 0);
    EXPECT_EQ(dlg->lstComponents->topLevelItemCount(), 0);
}

TEST_F(Mendar, AFailedLoadEmptiesTheListBeforeItWarnsAndDropsTheOldCaption) {
    // Starts at -1, a count the tree cannot give, so a warning that never opens is not taken for
    // an empty list.
    int rowsAtWarning = -1;
    // The dialog's own boxes, so that the list can be looked at while the warning is up.
    DLG_MENDAR own(list, machine);
    own.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.startLoadDone; }));
    ASSERT_EQ(own.itemCount, 3);
    ASSERT_EQ(own.windowTitle(), "Korvex le Setup");
    OnNextModal([&](QWidget* w) {
        rowsAtWarning = own.lstComponents->topLevelItemCount();
        if (w) w->close();
    });
    own.LoadComponentList(dir.path());  // a folder
    EXPECT_EQ(rowsAtWarning, 0);
    EXPECT_EQ(own.windowTitle(), "Mendar Component List");
}

TEST_F(Mendar, TheLoadAtStartWaitsForTheFirstPaint) {
    DLG_MENDAR dlg(list, machine, &prompts);
    // The event loop gets its turn with the dialog still hidden, so a load queued by the
    // constructor would run here and be caught.
    QApplication::processEvents();
    EXPECT_FALSE(dlg.startLoadDone);  // not shown: nothing painted, nothing loaded
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.startLoadDone; }));
    EXPECT_EQ(dlg.itemCount, 3);
}

TEST_F(Mendar, CopyPutsTheWholeReportOnTheClipboard) {
    // Each field has a text of its own, so a value printed beside the wrong label shows up. The
    // file has LF ends while the report uses CRLF throughout.
    WriteFile(dir / "one.mnx", "Korvex Mendar File Setup\nVERSION 2.0\n" +
                                   RecordLine({"absent.dll", "d", "p", "v", "c", "f", "fv", "i", "l", "o", "S"}) +
                                   "\n");
    auto dlg = Start(dir / "one.mnx");
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(dlg->cmdCopy, Qt::LeftButton);
    QString expected = QStringLiteral(
        "\r\nKorvex Mendar File Setup\r\n\r\nComponent: absent.dll\r\n\r\n"
        "       [Preferred Component Data]\r\n"
        "DiskInfo       d\r\nProduct Name   p\r\nProduct Ver.   v\r\nCompany Name   c\r\n"
        "File Desc.     f\r\nFile Version   fv\r\nInternal Name  i\r\nCopyright      l\r\n"
        "Org. Filename  o\r\n\r\n"
        "       [Local Component Data]\r\n"
        "DiskInfo       \r\nProduct Name   \r\nProduct Ver.   \r\nCompany Name   \r\n"
        "File Desc.     \r\nFile Version   \r\nInternal Name  \r\nCopyright      \r\n"
        "Org. Filename  \r\n\r\n") + QString(75, '-') + QStringLiteral("\r\n\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    ASSERT_EQ(prompts.successes.size(), 1u);
    EXPECT_EQ(prompts.successes[0].rfind("The contents of the Mendar window have been copied to clipboard.", 0), 0u);
}

TEST_F(Mendar, CopyOnAnEmptyListOnlyWarns) {
    auto dlg = Start(dir / "missing.mnx");
    // The load at start has already warned about the missing file; that warning is dropped so that
    // the list below holds the one from Copy.
    prompts.warnings.clear();
    QGuiApplication::clipboard()->setText("kept");
    QTest::mouseClick(dlg->cmdCopy, Qt::LeftButton);
    EXPECT_EQ(prompts.warnings, std::vector<std::string>{"There is nothing to copy to the clipboard"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(Mendar, DoubleClickOpensTheVersionDialogFocusedOnTheFirstDifference) {
    auto dlg = Start(list);
    // Preferred boxes count from 9001 and local ones from 9010, nine apart. Row 1 differs first in
    // the product version, the third compared value, so box 9003 has the focus and 9012 is its
    // local partner. Without a difference to show the focus is on the widget named 1.
    struct Case {
        int row;
        QString caption;
        QString focused;
    } cases[] = {
        {0, "Component Version Info for: grid.ocx", "1"},
        {1, "Component Version Info for: grid", "9003"},
        {2, "Component Version Info for: absent.dll", "1"},  // nothing preferred, nothing found
    };
    for (const Case& c : cases) {
        // A failed ASSERT inside the lambda leaves the lambda and not the test, so the flag tells
        // the test whether the check got past it.
        bool seen = false;
        OnNextModal([&](QWidget* w) {
            auto* v = qobject_cast<DLG_VERSION_INFO*>(w);
            ASSERT_TRUE(v);
            seen = true;
            EXPECT_EQ(v->windowTitle(), c.caption);
            ASSERT_TRUE(v->focusWidget());
            EXPECT_EQ(v->focusWidget()->objectName(), c.focused);
            if (c.focused == "9003") {
                EXPECT_EQ(v->Box(9003)->selectedText(), "5.0");
                EXPECT_EQ(v->Box(9012)->text(), "6.0");
                EXPECT_EQ(v->Box(9001)->text(), QString::fromStdString(disk));
                EXPECT_EQ(v->Box(9010)->text(), QString::fromStdString(disk));
            }
            if (c.row == 2) {
                EXPECT_EQ(v->Box(9010)->text(), "");  // not located: no local data
            }
            QTest::mouseClick(v->cmdOK, Qt::LeftButton);
        });
        DoubleClickRow(*dlg, c.row);
        EXPECT_TRUE(seen) << c.row;
    }

    // A double-click below the rows opens nothing.
    QWidget* opened = nullptr;
    bool checked = false;
    // Three rows end well above the bottom of the list, so 5 pixels from it there is no item.
    QPoint empty(20, dlg->lstComponents->viewport()->height() - 5);
    OnNextModal(
        [&](QWidget* w) {
            opened = w;
            checked = true;
            if (w) w->close();
        },
        5);
    QTest::mouseDClick(dlg->lstComponents->viewport(), Qt::LeftButton, {}, empty);
    // With no dialog to run a loop of its own, the queued looks need this wait. checked tells a
    // look that found nothing from one that never came.
    EXPECT_TRUE(QTest::qWaitFor([&] { return checked; }));
    EXPECT_EQ(opened, nullptr);
}

TEST_F(Mendar, ANameFillingItsWholeFieldOpensItsOwnData) {
    // With its status character the row text is 512 long, far over the 255 that are drawn; the
    // lookup has to use the item's text and not the one on screen.
    std::string longest(511, 'n');
    WriteFile(dir / "longest.mnx", "Korvex Mendar File Setup\nVERSION 2.0\n" +
                                       RecordLine({longest, disk, "Grid", "7.0", "", "", "", "", "", "", "R" + grid}) +
                                       "\n");
    auto dlg = Start(dir / "longest.mnx");
    ASSERT_EQ(dlg->itemCount, 1);
    bool seen = false;
    OnNextModal([&](QWidget* w) {
        auto* v = qobject_cast<DLG_VERSION_INFO*>(w);
        ASSERT_TRUE(v);
        seen = true;
        EXPECT_EQ(v->Box(9003)->text(), "7.0");
        EXPECT_EQ(v->Box(9012)->text(), "6.0");
        ASSERT_TRUE(v->focusWidget());
        EXPECT_EQ(v->focusWidget()->objectName(), "9003");
        QTest::mouseClick(v->cmdOK, Qt::LeftButton);
    });
    DoubleClickRow(*dlg, 0);
    EXPECT_TRUE(seen);
}

TEST_F(Mendar, RowsShowTheirStatusIconAndCutTextsThatDoNotFit) {
    std::string longName(120, 'W');
    WriteFile(dir / "long.mnx", "Korvex Mendar File Setup\nVERSION 2.0\n" +
                                    RecordLine({longName, disk, "Grid", "6.0", "", "", "", "", "", "", "S"}) + "\n" +
                                    RecordLine({"grid.ocx", disk, "Grid", "6.0", "", "", "", "", "", "", "S"}) + "\n");
    auto dlg = Start(dir / "long.mnx");
    QTreeWidget* lst = dlg->lstComponents;
    QFontMetrics fm(lst->font());
    QString shown = ComponentListDelegate::ShownText(lst->topLevelItem(0)->text(0), 0, 150, fm);
    EXPECT_TRUE(shown.endsWith("...")) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("WW"));
    // The cell's 150 less 4 and 25 leaves 121; the status character is put back for measuring, as
    // the fit was made with it in front.
    EXPECT_LE(fm.horizontalAdvance("1" + shown.chopped(3)), 150 - 29);
    EXPECT_EQ(ComponentListDelegate::ShownText("2grid.ocx", 0, 150, fm), "grid.ocx");
    // 3 less the margin of 4 leaves no room, so not even the dots are shown.
    EXPECT_EQ(ComponentListDelegate::ShownText("6.0", 1, 3, fm), "");

    // The icon's colour shows in the first pixels of each row: red for not
    // found, green for as preferred, selected or not.
    lst->setCurrentItem(lst->topLevelItem(1));
    QImage image = lst->viewport()->grab().toImage();
    auto iconColour = [&](int row) {
        QRect r = lst->visualItemRect(lst->topLevelItem(row));
        qreal ratio = image.devicePixelRatio();
        // The icon begins 2 pixels into the row and is 16 wide, so this is a point inside it, 12
        // across and 8 down. The grabbed image counts device pixels, hence the ratio.
        return image.pixelColor(QPoint(r.left() + 2 + 12, r.top() + 8) * ratio);
    };
    QColor notFound = iconColour(0), same = iconColour(1);
    EXPECT_GT(notFound.red(), 150);
    EXPECT_LT(notFound.green(), 80);
    EXPECT_GT(same.green(), 100);
    EXPECT_LT(same.red(), 80);
}

TEST_F(Mendar, AboutShowsTheProductAndSystemAndClosesOnAClick) {
    auto dlg = Start(list);
    bool seen = false;
    OnNextModal([&](QWidget* w) {
        auto* about = qobject_cast<DLG_ABOUT*>(w);
        ASSERT_TRUE(about);
        seen = true;
        EXPECT_EQ(about->windowTitle(), "About");
        EXPECT_TRUE(about->lblProduct->text().startsWith("Quelva Mendar 3.0\n\n"));
        EXPECT_TRUE(about->lblSystem->text().startsWith("OS Version:   "));
        EXPECT_TRUE(about->lblSystem->text().contains("\nPlatformID:    "));
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(10, 10));
    });
    QTest::mouseClick(dlg->cmdAbout, Qt::LeftButton);
    EXPECT_TRUE(seen);
}

TEST_F(Mendar, ExitEndsTheDialog) {
    auto dlg = Start(list);
    QTest::mouseClick(dlg->cmdExit, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(Mendar, AWarningDuringALoadShowsTheArrowAndNoBusyPointerIsLeft) {
    QString title, text;
    // Differs from the arrow expected at the end, so the test cannot pass on this value when no
    // box came up.
    Qt::CursorShape pointer = Qt::BlankCursor;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        title = box->windowTitle();
        text = box->text();
        const QCursor* shown = QApplication::overrideCursor();
        pointer = shown ? shown->shape() : Qt::ArrowCursor;
        box->accept();
    });
    DLG_MENDAR dlg(dir / "missing.mnx", machine);  // its own message boxes
    dlg.show();
    // The title is set while the load is still running under this wait. The wait looks again after
    // the box has closed and the load has returned, so the override cursor must be gone by the
    // last line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, "Attention");
    EXPECT_EQ(text.toStdString(), "I can not open the file: '" + (dir / "missing.mnx") + "'");
    EXPECT_EQ(pointer, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A list file's path may hold markup; the box shows it as written and lays
// out nothing it names.
TEST_F(Mendar, AListPathHoldingMarkupIsShownAsWritten) {
    // No file is made at this path; failing to open it is what brings the path into a message.
    const std::string path = dir / "<img src=/dev/zero width=3000 height=3000>.mnx";
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    int height = 0;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        text = box->text();
        format = box->textFormat();
        box->grab();
        height = box->sizeHint().height();
        box->accept();
    });
    {
        // Declared before the dialog and so released after it: the bound holds for the whole life
        // of the box.
        kvx::testing::AddressSpaceBound bound;
        DLG_MENDAR dlg(path, machine);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }));
    }
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(text.toStdString(), "I can not open the file: '" + path + "'");
    // Laid out as markup the image would ask for 3000 pixels of height, so a box under 400 shows
    // that no picture was given a place.
    EXPECT_LT(height, 400);
}

TEST(QtPrompts, WarningsAreAttentionBoxes) {
    QWidget owner;
    QtPrompts prompts(&owner);
    QString title, text;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        title = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        box->accept();
    });
    // Warn returns once the box is closed, so title and text are filled when they are compared;
    // the two prompts after it work the same way.
    prompts.Warn("There is nothing to copy to the clipboard");
    EXPECT_EQ(title, "Attention");
    EXPECT_EQ(text, "There is nothing to copy to the clipboard");

    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        title = box->windowTitle();
        box->accept();
    });
    prompts.Success(mendar::kCopied);
    EXPECT_EQ(title, "Success");

    QStringList filters;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->reject();
    });
    EXPECT_EQ(prompts.AskListFile(), std::nullopt);
    EXPECT_EQ(title, "Find Mendar File (*.MNX)");
    EXPECT_EQ(filters, QStringList{"Mendar (*.MNX)"});
}

// The list file's dialog tells a name typed that is not there, and a folder
// gone by the time it is picked in "Look in", in the dialog's words and as
// written: laid out as markup, either would read /dev/zero.
TEST(QtPrompts, TheListFileDialogTellsWhatIsNotFoundAsWritten) {
    TempDir dir;
    // A file name cannot hold a slash, so the markup writes it as an entity. The message must show
    // that entity undecoded.
    const std::string markup = "<img src=&#47;dev&#47;zero width=3000 height=3000><font size=7 color=red>BIG";
    const std::string folder = dir / markup;
    std::filesystem::create_directory(folder);
    QWidget owner;
    QtPrompts prompts(&owner);
    struct Told {
        QString title, text;
        Qt::TextFormat format = Qt::AutoText;
    } missing, gone;
    // Queues a look at the next box and files what it says. The format starts as AutoText, so
    // PlainText in the end can come from the box alone.
    auto tell = [](Told& told) {
        OnNextModal([&told](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            told = {box->windowTitle(), box->text(), box->textFormat()};
            box->grab();  // laid out and drawn, as a user sees it
            box->accept();
        });
    };
    bool stayedOpen = false;
    long growthKb = 0;
    QString movedTo;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        dialog->setDirectory(QString::fromStdString(folder));
        kvx::testing::AddressSpaceBound bound;
        kvx::testing::PeakGrowth growth;
        tell(missing);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(markup + ".MNX"));
        // accept() is protected in QFileDialog, so it is called through the meta-object. The
        // direct call returns after the box about the missing file has been closed.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        auto* lookIn = dialog->findChild<QComboBox*>("lookInCombo");
        ASSERT_TRUE(lookIn) << "the dialog's Look in list is no longer where the checker takes it over";
        // A folder still there is entered, as before.
        lookIn->showPopup();
        QTest::keyClick(lookIn->view(), Qt::Key_Down);  // the parent
        QTest::keyClick(lookIn->view(), Qt::Key_Return);
        movedTo = dialog->directory().absolutePath();
        dialog->setDirectory(QString::fromStdString(folder));
        // The popup is opened while the folder still exists, so the list goes on offering it after
        // it is removed; the return key then picks an entry that leads nowhere.
        lookIn->showPopup();
        std::filesystem::remove(folder);
        tell(gone);
        QTest::keyClick(lookIn->view(), Qt::Key_Return);
        // Read after both boxes were laid out, so the growth covers the two; the limit of 100 *
        // 1024 KB is 100 MB.
        growthKb = growth.Kb();
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    EXPECT_EQ(prompts.AskListFile(), std::nullopt);
    EXPECT_EQ(movedTo, QDir(QString::fromStdString(dir.path())).absolutePath());
    EXPECT_EQ(missing.title, "Find Mendar File (*.MNX)");
    EXPECT_EQ(missing.text.toStdString(),
              markup + ".MNX\nFile not found.\nPlease verify the correct file name was given.");
    EXPECT_EQ(missing.format, Qt::PlainText);
    EXPECT_EQ(gone.text.toStdString(),
              folder + "\nDirectory not found.\nPlease verify the correct directory name was given.");
    EXPECT_EQ(gone.format, Qt::PlainText);
    EXPECT_LT(growthKb, 100 * 1024);
    EXPECT_TRUE(stayedOpen);
}

// Should the dialog's inner names change, its own "Directory not found" must
// not come back: the list is greyed instead.
TEST(QtPrompts, WithoutTheLookInListWhereExpectedItGoesUnused) {
    // Renames the list as the dialog is about to show, before the checker
    // looks for it.
    struct Renamer : QObject {
        // Installed on the application, the filter sees the Show event before the dialog does. It
        // returns false so that the event still arrives.
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show && qobject_cast<QFileDialog*>(o))
                if (auto* lookIn = o->findChild<QComboBox*>("lookInCombo")) lookIn->setObjectName("renamed");
            return false;
        }
    } renamer;
    qApp->installEventFilter(&renamer);
    QWidget owner;
    QtPrompts prompts(&owner);
    // Each starts as the opposite of what is expected, so a check that does not run cannot pass.
    bool lookInEnabled = true, typesEnabled = false, found = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        auto* lookIn = dialog->findChild<QComboBox*>("renamed");
        found = lookIn != nullptr;
        if (lookIn) lookInEnabled = lookIn->isEnabled();
        typesEnabled = dialog->findChild<QComboBox*>("fileTypeCombo")->isEnabled();
        dialog->reject();
    });
    EXPECT_EQ(prompts.AskListFile(), std::nullopt);
    qApp->removeEventFilter(&renamer);
    ASSERT_TRUE(found);
    EXPECT_FALSE(lookInEnabled);
    EXPECT_TRUE(typesEnabled);
}

}  // namespace
