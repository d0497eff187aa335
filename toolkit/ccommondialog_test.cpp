/*
 * Plays the user in modal dialogs and checks what the common dialog object hands back. A test sets
 * properties on a cCommonDialog, registers a handler with WhenShown for the kind of dialog it
 * expects, and then calls a Show operation. The handler runs while that call is still waiting, so
 * it has to end by accepting or rejecting the dialog, or the call would not return. What it sees
 * goes into locals captured by reference, which are checked once Show is back. A box that comes up
 * on top of a dialog needs its own handler, registered before the step that opens it.
 */
#include "toolkit/ccommondialog.h"

#include "common_dialog_driver_test.h"
#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"
#include "platform/qt/colours.h"
#include "toolkit/gcommondialog.h"
#include "toolkit/mcommondialog.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QToolButton>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QRadioButton>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace kvx;
using kvx::testing::WhenShown;

namespace {

// Googletest builds a new fixture object for each test, so files and folders made by one test are
// not there for the next. The folder goes with its QTemporaryDir when the fixture is destroyed.
class CommonDialogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Makes three empty files: one .txt and two .C01, enough to tell two filters apart and to
    // select two files of one type. Each QFile closes as its loop pass ends. A failed ASSERT here
    // makes googletest skip the test body, so no test runs on a half-filled folder.
    void SetUp() override {
        for (const char* name : {"a.txt", "b.C01", "c.C01"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // Builds the absolute path by text alone: the file need not exist, and nothing in the name is
    // resolved. The name is taken as UTF-8 bytes, which is why callers that hold a QString pass
    // toUtf8().constData(); that temporary lives until the end of the full expression, long enough
    // for this call.
    QString Path(const char* name) const { return QDir(dir.path()).absoluteFilePath(name); }
};

// Runs f and returns a copy of the RaisedError it throws, so that a test can check number,
// description and source separately. An exception of another type is not caught here and goes on
// to googletest.
template <class F>
RaisedError Raised(F f) {
    try {
        f();
    } catch (const RaisedError& e) {
        return e;
    }
    // ADD_FAILURE records the failure and carries on, which a function with a return value needs,
    // as FAIL() returns void. The caller then compares against an error numbered 0 with empty
    // texts.
    ADD_FAILURE() << "nothing raised";
    return RaisedError(0, "", "");
}

// Types the name into the dialog's name box, as a user would.
void Type(QFileDialog* d, const QString& text) { d->findChild<QLineEdit*>("fileNameEdit")->setText(text); }

// What the OK button does.
void Accept(QDialog* d) { QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection); }

// The NUL is added as a QChar because a QString made from a C string would end at the first NUL.
// Nul("*.C01", "") is therefore six characters long: the pattern and the separator, with nothing
// after it.
QString Nul(const char* a, const char* b) { return QString::fromLatin1(a) + QChar(0) + QString::fromLatin1(b); }

}  // namespace

TEST_F(CommonDialogTest, OpenReturnsTheChosenFileAndFilterEntry) {
    cCommonDialog cd;
    cd.SetFilter("Text Files|*.txt|Stat Files: weekly|*.C01");
    // The index counts from 1, so 2 picks the second description and pattern pair, the *.C01 one.
    // A colon inside a description does not split it; the bar does.
    cd.SetFilterIndex(2);
    cd.SetInitDir(dir.path());
    cd.SetDialogTitle(" Import A Stat File ");
    cd.SetFlags(0x1000);
    QStringList shownFilters;
    QString shownFilter, shownTitle;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        shownFilters = d->nameFilters();
        shownFilter = d->selectedNameFilter();
        shownTitle = d->windowTitle();
        Type(d, "c.C01");
        Accept(d);
    });
    cd.ShowOpen();
    EXPECT_EQ(shownFilters, (QStringList{"Text Files (*.txt)", "Stat Files: weekly (*.C01)"}));
    EXPECT_EQ(shownFilter, "Stat Files: weekly (*.C01)");
    EXPECT_EQ(shownTitle, " Import A Stat File ");
    EXPECT_EQ(cd.Filename(), Path("c.C01"));
    EXPECT_EQ(cd.FileTitle(), "c.C01");
    EXPECT_EQ(cd.FilterIndex(), 2);
    // The property is used both ways: the list that went in is replaced by the chosen entry alone.
    // A caller that shows the dialog again has to set the whole list again first.
    EXPECT_EQ(cd.Filter(), Nul("Stat Files: weekly", "*.C01"));
    EXPECT_EQ(cd.flags(), 0x1000);
    EXPECT_EQ(cd.APIReturn(), 1);
}

// A wildcard match on "*.*" would need a dot in the name and so leave out README. The dialog is
// therefore given "*" for that entry, while the caller still gets back the "*.*" it wrote.
TEST_F(CommonDialogTest, AllFilesShowsNamesWithoutADotToo) {
    QFile readme(dir.filePath("README"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();
    cCommonDialog cd;
    cd.SetFilter("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    cd.SetFilterIndex(2);
    cd.SetInitDir(dir.path());
    QStringList shownFilters, listed;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        shownFilters = d->nameFilters();
        auto* view = d->findChild<QListView*>("listView");
        auto rows = [view] { return view->model()->rowCount(view->rootIndex()); };
        // QFileSystemModel reads a folder in the background, so the rows turn up some time after
        // the dialog is shown. Four are expected: the three files of the fixture and README.
        // Reading the list without this wait could find it empty.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows() >= 4; }));
        for (int i = 0; i < rows(); ++i) listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
        Type(d, "README");
        Accept(d);
    });
    cd.ShowOpen();
    // A description that already ends in its pattern in brackets does not get it a second time:
    // "Text Files (*.txt)" stays as it is, whereas the plain "Text Files" of the test before
    // gained " (*.txt)".
    EXPECT_EQ(shownFilters, (QStringList{"Text Files (*.txt)", "All Files (*)"}));
    EXPECT_TRUE(listed.contains("README")) << listed.join(' ').toStdString();
    EXPECT_EQ(cd.Filename(), Path("README"));
    EXPECT_EQ(cd.Filter(), Nul("All Files (*.*)", "*.*"));
}

TEST_F(CommonDialogTest, APatternAsNameAndFilterOnlyNarrowsTheList) {
    // As the statistics download picks a local file.
    cCommonDialog cd;
    // There is no bar here, so the text is a description without a pattern. It is shown as the
    // filter itself, and comes back as the description followed by NUL and an empty pattern.
    cd.SetFilter("*.C01");
    cd.SetFilename("*.C01");
    cd.SetFlags(4096);
    cd.SetInitDir(dir.path());
    QStringList shownFilters;
    // Starts as "?" so that an empty result proves the handler ran and found the name box empty.
    // The wildcard set as Filename is not offered there as a name.
    QString typed = "?";
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        shownFilters = d->nameFilters();
        typed = d->findChild<QLineEdit*>("fileNameEdit")->text();
        Type(d, "b.C01");
        Accept(d);
    });
    cd.ShowOpen();
    EXPECT_EQ(shownFilters, QStringList{"*.C01"});
    EXPECT_EQ(typed, "");
    EXPECT_EQ(cd.Filename(), Path("b.C01"));
    EXPECT_EQ(cd.Filter(), Nul("*.C01", ""));
    EXPECT_EQ(cd.FilterIndex(), 1);
}

TEST_F(CommonDialogTest, CancelledOpenAndSaveEmptyTheResultsAndRaiseOnlyWhenAsked) {
    cCommonDialog cd;
    cd.SetFilter("Formula Templates|*.ftp");
    cd.SetFilename("x.ftp");
    cd.SetFlags(0x1000);
    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    cd.ShowOpen();  // no CancelError: returns quietly
    // A cancelled Open leaves the index at -1, while a cancelled Save, further down, leaves 0.
    // Callers that test the index for a cancel have to know which of the two they called.
    EXPECT_EQ(cd.FilterIndex(), -1);
    EXPECT_EQ(cd.Filter(), "");
    EXPECT_EQ(cd.Filename(), "");
    EXPECT_EQ(cd.flags(), 0);

    cd.SetCancelError(true);
    // The cancel above emptied the filter, so it is set anew before the next dialog.
    cd.SetFilter("Formula Templates|*.ftp");
    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    // The results are emptied before the error is raised: the index was -1 from the cancelled Open
    // and is 0 after this call, although the call ended in an exception. A caller that traps 20001
    // therefore finds cleared properties, not those it set.
    auto e = Raised([&] { cd.ShowSave(); });
    EXPECT_EQ(e.Number(), 20001);
    EXPECT_EQ(e.Description(), "User selected cancel.");
    EXPECT_EQ(e.Source(), "Korvex.cCommonDialog");
    EXPECT_EQ(cd.FilterIndex(), 0);
    EXPECT_EQ(cd.flags(), 0);
}

TEST_F(CommonDialogTest, MultiSelectionComesBackWholeAndParses) {
    cCommonDialog cd;
    cd.SetInitDir(dir.path());
    cd.SetFlags(0x200);
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        // Several names are typed as the file dialog itself writes them, each in double quotes
        // with a space between. Without the quotes the text would be read as a single name.
        Type(d, "\"b.C01\" \"c.C01\"");
        Accept(d);
    });
    cd.ShowOpen();
    QString folder;
    QStringList files;
    int count = 0;
    cd.ParseMultiFileName(folder, files, count);
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(count, 2);
    // The order in which the names come back is not part of what is promised here, so they are
    // sorted before comparing. The count covers the names and not the folder in front of them.
    files.sort();
    EXPECT_EQ(files, (QStringList{"b.C01", "c.C01"}));
}

TEST_F(CommonDialogTest, HookedFileDialogReportsItsEventsAndHonoursTheOkVeto) {
    cCommonDialog cd;
    cd.SetHookDialog(true);
    cd.SetInitDir(dir.path());
    cd.SetFilter("Text|*.txt|All|*");
    int inits = 0, changes = 0, confirms = 0, types = 0, closes = 0;
    QObject::connect(&cd, &cCommonDialog::InitDialog, [&](QWidget* w) { inits += w != nullptr; });
    QObject::connect(&cd, &cCommonDialog::FileChange, [&](QWidget*) { ++changes; });
    QObject::connect(&cd, &cCommonDialog::TypeChange, [&](QWidget*) { ++types; });
    // Reads as cancel = (++confirms == 1): the first OK is refused, the second is let through, and
    // confirms ends at 2. The handler writes through the reference, which is how its answer gets
    // back to the dialog.
    QObject::connect(&cd, &cCommonDialog::ConfirmOK, [&](bool& cancel) { cancel = ++confirms == 1; });
    QObject::connect(&cd, &cCommonDialog::DialogClose, [&] { ++closes; });
    bool stayedOpen = false;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        // As the user would: pick the other type, then click a file.
        auto* types = d->findChild<QComboBox*>("fileTypeCombo");
        types->setCurrentIndex(1);
        // Changing the index from code does not make a QComboBox emit textActivated, which it
        // keeps for a choice made by the user. The signal is emitted by hand so that the dialog
        // reacts as it would to a real pick.
        emit types->textActivated(types->itemText(1));
        auto* view = d->findChild<QListView*>("listView");
        ASSERT_TRUE(view);
        auto rows = [view] { return view->model()->rowCount(view->rootIndex()); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows() >= 1; }));
        view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
        // Let the dialog finish reacting to the click before typing over it.
        QTest::qWait(50);
        Type(d, "b.C01");
        Accept(d);  // vetoed by the first ConfirmOK
        stayedOpen = d->isVisible();
        Accept(d);
        // If the second OK were refused too, the dialog would stay up and ShowOpen would not
        // return. Closing it here turns that into failed expectations instead of a test that
        // hangs.
        if (d->isVisible()) d->reject();
    });
    cd.ShowOpen();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(inits, 1);
    // At least one, not exactly one: how often the dialog reports a changed file or type for a
    // single click or pick is the toolkit's affair. The events tied to one step of the dialog are
    // counted exactly.
    EXPECT_GE(changes, 1);
    EXPECT_GE(types, 1);
    EXPECT_EQ(confirms, 2);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cd.Filename(), Path("b.C01"));
    EXPECT_EQ(cd.FilterIndex(), 2);
    // The caller set no flags, so both bits, 0x80000 and 0x20, were added by the call. The mask
    // leaves other bits of the word out of the comparison.
    EXPECT_EQ(cd.flags() & 0x80020, 0x80020);
}

TEST_F(CommonDialogTest, QuestionsThatNameAFileShowItAsWrittenAndReadNothingItPointsTo) {
    // A name laid out as markup would load the huge file it points to.
    const QString huge = Path("huge");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(512) << 20));
    }
    // A file name cannot hold a slash, so the path inside the tag is written with &#47; in its
    // place. Rich text would turn that back into "/" and find the file; plain text shows the
    // characters as they stand.
    const QString hostile = "<img src=" + QString(huge).replace('/', "&#47;") + "><font size=7>BIG.pdf";
    {
        QFile f(Path(hostile.toUtf8().constData()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("kept") == 4);
    }
    struct Shown {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        bool noIsDefault = false;
        long growthKb = 0;
    };
    // Answers the next box, noting what it showed.
    auto answer = [](Shown& shown, QMessageBox::StandardButton button) {
        WhenShown<QMessageBox>([&shown, button](QMessageBox* box) {
            // This assigns the whole struct, so growthKb, which is not listed, goes back to 0. The
            // growth must therefore be stored after the box has been answered, as the callers do
            // once Accept has returned.
            shown = {box->text(), box->textFormat(), box->defaultButton() == box->button(QMessageBox::No)};
            box->button(button)->click();
        });
    };
    // Order matters here: measuring starts first, then the limit, then the handler for the box is
    // registered, and the OK comes last. Accept does not return until the box has been answered,
    // so the growth read after it covers the laying out and showing of the question.
    auto asked = [&](QFileDialog* d, Shown& shown, QMessageBox::StandardButton button) {
        kvx::testing::PeakGrowth growth;
        // Well short of the huge file, so that reading it fails at once.
        kvx::testing::AddressSpaceBound bound(256);
        answer(shown, button);
        Type(d, hostile);
        Accept(d);
        shown.growthKb = growth.Kb();
    };

    cCommonDialog save;
    save.SetInitDir(dir.path());
    save.SetFlags(0x2);
    Shown no, yes;
    bool stayedOpen = false;
    // One handler goes through the question twice in the same dialog. No leaves the dialog open
    // with the name still to be chosen; Yes accepts it and closes the dialog, so no reject is
    // needed at the end.
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        asked(d, no, QMessageBox::No);
        stayedOpen = d->isVisible();
        asked(d, yes, QMessageBox::Yes);
    });
    save.ShowSave();
    const QString replace = hostile + " already exists.\nDo you want to replace it?";
    EXPECT_EQ(no.text, replace);
    EXPECT_EQ(no.format, Qt::PlainText);
    EXPECT_TRUE(no.noIsDefault);
    // The bound is 100 * 1024 KB, or 100 MiB. The file the markup points to is 512 MiB long, so
    // reading it whole would go well past this.
    EXPECT_LT(no.growthKb, 100 * 1024);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(yes.text, replace);
    EXPECT_EQ(save.Filename(), Path(hostile.toUtf8().constData()));
    QFile kept(save.Filename());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");  // the dialog only chooses; the caller writes

    // With the file gone, the same name now leads the open dialog to its "File not found." message
    // in place of the replace question.
    ASSERT_TRUE(QFile::remove(Path(hostile.toUtf8().constData())));
    // A name written as an environment variable is no exception: the dialog
    // never expands one typed into its name box.
    for (const QString& name : {hostile, "$" + hostile}) {
        SCOPED_TRACE(name.toStdString());
        cCommonDialog open;
        open.SetInitDir(dir.path());
        open.SetFlags(0x1000);
        Shown missing;
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            kvx::testing::PeakGrowth growth;
            answer(missing, QMessageBox::Ok);
            Type(d, name);
            Accept(d);
            missing.growthKb = growth.Kb();
            stayedOpen = d->isVisible();
            d->reject();
        });
        open.ShowOpen();
        EXPECT_EQ(missing.text, name + "\nFile not found.\nPlease verify the correct file name was given.");
        EXPECT_EQ(missing.format, Qt::PlainText);
        EXPECT_LT(missing.growthKb, 100 * 1024);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(open.Filename(), "");
    }
}

TEST_F(CommonDialogTest, AFolderGoneWhenChosenInLookInIsToldAsWritten) {
    // Another program removes the folder the dialog shows; the user then picks
    // it in "Look in". Its path, laid out as markup, would read /dev/zero.
    const QString name = "<img src=&#47;dev&#47;zero width=3000 height=3000><font size=7>BIG";
    // The name has no real slash in it, only &#47;, so mkdir makes one folder and not a chain of
    // them.
    ASSERT_TRUE(QDir(dir.path()).mkdir(name));
    cCommonDialog cd;
    cd.SetHookDialog(true);
    cd.SetInitDir(Path(name.toUtf8().constData()));
    cd.SetFlags(0x1000);
    int folderChanges = 0;
    QObject::connect(&cd, &cCommonDialog::FolderChange, [&](QWidget*) { ++folderChanges; });
    QString text, title, movedTo;
    Qt::TextFormat format = Qt::AutoText;
    long growthKb = 0;
    bool stayedOpen = false;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        auto* lookIn = d->findChild<QComboBox*>("lookInCombo");
        ASSERT_TRUE(lookIn) << "the toolkit's Look in list is no longer where the dialog takes it over";
        // A folder still there is entered, and the hook told, as before.
        lookIn->showPopup();
        QTest::keyClick(lookIn->view(), Qt::Key_Down);  // the parent
        QTest::keyClick(lookIn->view(), Qt::Key_Return);
        movedTo = d->directory().absolutePath();
        // Goes back into the folder that is about to vanish, so that it is the current entry when
        // the list is opened again.
        d->setDirectory(Path(name.toUtf8().constData()));
        // The list has to be open before the folder is removed. It is filled while the folder
        // still exists, which leaves an entry that can be picked after the folder has gone.
        lookIn->showPopup();
        ASSERT_TRUE(QDir(dir.path()).rmdir(name));
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            title = box->windowTitle();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        {
            kvx::testing::AddressSpaceBound bound;
            kvx::testing::PeakGrowth growth;
            // Return without an arrow key first picks the entry the list opened on, the folder
            // just removed. The handler for the message is registered already, because this key
            // press does not return until the box is closed.
            QTest::keyClick(lookIn->view(), Qt::Key_Return);
            growthKb = growth.Kb();
        }
        stayedOpen = d->isVisible();
        d->reject();
    });
    cd.ShowOpen();
    EXPECT_EQ(movedTo, QDir(dir.path()).absolutePath());
    // One report in all, for the move to the parent. Neither the starting folder, nor the
    // setDirectory call made from code, nor the refused choice of the missing folder adds another.
    EXPECT_EQ(folderChanges, 1);
    EXPECT_EQ(text, Path(name.toUtf8().constData()) +
                        "\nDirectory not found.\nPlease verify the correct directory name was given.");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(title, "Open");
    EXPECT_LT(growthKb, 100 * 1024);
    EXPECT_TRUE(stayedOpen);
}

TEST_F(CommonDialogTest, ANewFolderIsNamedInAPlainBoxAndMadeAsWritten) {
    // The list is read-only (its own editor and questions would lay a name out
    // as markup), so Create New Folder asks the name in a plain box.
    const QString name = "<img src=&#47;dev&#47;zero width=3000 height=3000><font size=7>BIG";
    ASSERT_TRUE(QDir(dir.path()).mkdir("season"));
    const QString season = Path("season") + "/";
    QString offered, current;
    long growthKb = 0;
    bool enabledInFirstFolder = false, enabledInFolderEntered = false;
    // Names refused, each told why in a plain box and asked again as typed.
    const QString tooLong = "Try using another name, with fewer characters or no punctuation marks.";
    // The first two members are the input; the others are filled in by the handlers while the
    // dialog is up and compared after it has closed.
    struct Refusal {
        QString typed, expectedWhy;
        QString told = {}, offeredAgain = {};
        Qt::TextFormat format = Qt::AutoText;
    };
    // The order relies on the button step, which runs first and makes the folder called name.
    // Thanks to that, the fourth-from-last-but-one case has a real parent to land in and the last
    // one meets a name already taken. The 300 characters are more than common file systems accept
    // in one name.
    std::vector<Refusal> refusals = {
        {"", tooLong},
        {"..", tooLong},
        {name + "/inside", tooLong},  // the folder just made would take it
        {QString(300, 'x'), tooLong},
        {name, "A file or folder of that name is already there. Try using another name."},
    };
    cCommonDialog cd;
    cd.SetInitDir(dir.path());
    cd.SetFlags(0x2);
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        auto* button = d->findChild<QToolButton*>("newFolderButton");
        auto* menuEntry = d->findChild<QAction*>("qt_new_folder_action");
        ASSERT_TRUE(button && menuEntry) << "the toolkit's New Folder is no longer where the dialog takes it over";
        enabledInFirstFolder = button->isEnabled();
        // Into another folder, where the button is to be available too.
        Type(d, "season");
        // Accepting the name of a folder enters it and leaves the dialog open, so the steps below
        // work inside season.
        Accept(d);
        enabledInFolderEntered = QTest::qWaitFor([&] { return button->isEnabled(); }, 2000);
        kvx::testing::AddressSpaceBound bound;
        kvx::testing::PeakGrowth growth;
        // The toolbar's button, answered with a name holding markup.
        WhenShown<QInputDialog>([&](QInputDialog* ask) {
            offered = ask->textValue();
            ask->setTextValue(name);
            Accept(ask);
        });
        // The click does not return until the name box is closed, so the folder has been made by
        // the next line, where it is expected to be the current entry of the list.
        button->click();
        current = d->findChild<QListView*>("listView")->currentIndex().data().toString();
        // The list menu's entry, answered with each refused name, then cancelled.
        for (Refusal& r : refusals) {
            // The handlers are nested in the order the boxes appear: the name box, the message
            // that refuses the name, and the name box again. Each one registers the next before it
            // closes its own box, since the next comes up while that step is still running.
            // Rejecting the last box ends the round and lets trigger() return.
            WhenShown<QInputDialog>([&](QInputDialog* ask) {
                ask->setTextValue(r.typed);
                WhenShown<QMessageBox>([&](QMessageBox* box) {
                    r.told = box->text();
                    r.format = box->textFormat();
                    WhenShown<QInputDialog>([&](QInputDialog* again) {
                        r.offeredAgain = again->textValue();
                        again->reject();
                    });
                    box->button(QMessageBox::Ok)->click();
                });
                Accept(ask);
            });
            menuEntry->trigger();
        }
        growthKb = growth.Kb();
        d->reject();
    });
    cd.ShowSave();
    EXPECT_TRUE(enabledInFirstFolder);
    EXPECT_TRUE(enabledInFolderEntered);
    EXPECT_EQ(offered, "New Folder");
    EXPECT_TRUE(QFileInfo(season + name).isDir());
    EXPECT_EQ(current, name);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.typed.toStdString());
        EXPECT_EQ(r.told, "The name \"" + r.typed + "\" cannot be used.\n\n" + r.expectedWhy);
        EXPECT_EQ(r.format, Qt::PlainText);
        EXPECT_EQ(r.offeredAgain, r.typed);
    }
    // Shows that "/inside" made nothing under the new folder, although its parent existed by then.
    EXPECT_TRUE(QDir(season + name).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(season + "New Folder"));
    EXPECT_LT(growthKb, 100 * 1024);
}

TEST_F(CommonDialogTest, ANewFolderIsOfferedANameNotYetTaken) {
    // As the toolkit would: "New Folder", then "New Folder2", "New Folder3" ...
    ASSERT_TRUE(QDir(dir.path()).mkdir("New Folder"));
    QStringList offered;
    cCommonDialog cd;
    cd.SetInitDir(dir.path());
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        auto* button = d->findChild<QToolButton*>("newFolderButton");
        ASSERT_TRUE(button);
        // The offered name is accepted unchanged each time. "New Folder" exists, so the first
        // round offers and makes "New Folder2"; the second finds both taken and goes on to "New
        // Folder3".
        for (int i = 0; i < 2; ++i) {
            WhenShown<QInputDialog>([&](QInputDialog* ask) {
                offered << ask->textValue();
                Accept(ask);
            });
            button->click();
        }
        d->reject();
    });
    cd.ShowOpen();
    EXPECT_EQ(offered, (QStringList{"New Folder2", "New Folder3"}));
    EXPECT_TRUE(QFileInfo(Path("New Folder3")).isDir());
}

TEST_F(CommonDialogTest, TheNewFolderButtonFollowsTheFoldersPermission) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    const QString locked = Path("locked");
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // A user such as root can write despite the mode bits, and for that user the button would
    // rightly stay enabled. The test then has nothing to compare and is skipped.
    if (QFileInfo(locked).isWritable()) GTEST_SKIP() << "permissions do not bind this user";
    // Both start as the opposite of what is expected, so the test fails if the handler does not
    // get as far as setting them.
    bool enabledInLocked = true, enabledInWritable = false;
    cCommonDialog cd;
    cd.SetInitDir(locked);
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        auto* button = d->findChild<QToolButton*>("newFolderButton");
        ASSERT_TRUE(button);
        enabledInLocked = button->isEnabled();
        d->setDirectory(dir.path());
        // The button may follow the change of folder with a delay, so this waits up to 2000 ms for
        // it. The state on opening, read above, is expected to be right at once.
        enabledInWritable = QTest::qWaitFor([&] { return button->isEnabled(); }, 2000);
        d->reject();
    });
    cd.ShowOpen();
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(enabledInLocked);
    EXPECT_TRUE(enabledInWritable);
}

TEST_F(CommonDialogTest, TheListNeitherRenamesNorDeletes) {
    // Both would be the toolkit's own questions, naming the file as markup.
    const QString name = "<img src=&#47;dev&#47;zero width=3000 height=3000><font size=7>BIG.txt";
    {
        QFile f(Path(name.toUtf8().constData()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList asked;
    bool editing = true;
    for (const bool save : {false, true}) {
        cCommonDialog cd;
        cd.SetInitDir(dir.path());
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            auto* list = d->findChild<QListView*>("listView");
            auto* model = d->findChild<QFileSystemModel*>();
            ASSERT_TRUE(list && model);
            const QModelIndex file = model->index(Path(name.toUtf8().constData()));
            ASSERT_TRUE(file.isValid());
            list->setCurrentIndex(file);
            // Any box the keys bring up is noted and closed.
            QTimer closer;
            // WhenShown suits a box that is expected; here none should come. The timer looks every
            // 20 ms and also ticks inside the event loop of a box, so a question that did appear
            // would be noted and closed instead of blocking the key press that raised it.
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked << box->text();
                    box->reject();
                }
            });
            closer.start(20);
            QTest::keyClick(list, Qt::Key_Delete);
            QTest::keyClick(list, Qt::Key_F2);
            // An item view puts its name editor into the viewport as a child QLineEdit, so an
            // empty list of them means F2 opened none.
            editing = !list->viewport()->findChildren<QLineEdit*>().isEmpty();  // the name editor
            d->reject();
        });
        save ? cd.ShowSave() : cd.ShowOpen();
        EXPECT_FALSE(editing);
    }
    EXPECT_EQ(asked, QStringList{});
    EXPECT_TRUE(QFileInfo::exists(Path(name.toUtf8().constData())));
}

TEST_F(CommonDialogTest, WithoutTheLookInListWhereExpectedItGoesUnused) {
    // Should the toolkit's inner names change, its own "Directory not found"
    // must not come back: the list is greyed instead.
    cCommonDialog cd;
    cd.SetHookDialog(true);
    cd.SetInitDir(dir.path());
    QObject::connect(&cd, &cCommonDialog::InitDialog, [](QWidget* w) {  // before the dialog takes anything over
        // The dialog finds the list by its object name, so renaming it has the same effect as a
        // toolkit that no longer uses that name.
        if (auto* lookIn = w->findChild<QComboBox*>("lookInCombo")) lookIn->setObjectName("renamed");
    });
    bool lookInEnabled = true, typesEnabled = false;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        auto* lookIn = d->findChild<QComboBox*>("renamed");
        ASSERT_TRUE(lookIn);
        lookInEnabled = lookIn->isEnabled();
        // The file type list is looked at as well, to show that the greying stops at the one
        // control that could not be found.
        typesEnabled = d->findChild<QComboBox*>("fileTypeCombo")->isEnabled();
        d->reject();
    });
    cd.ShowOpen();
    EXPECT_FALSE(lookInEnabled);
    EXPECT_TRUE(typesEnabled);
}

TEST_F(CommonDialogTest, NestedHookedDialogsEachReachTheirOwnObject) {
    // A dialog opened from inside another's event, by an object that is gone
    // before the outer dialog closes: the outer dialog's events still reach
    // the outer object, and nothing reaches the dead one.
    cCommonDialog outer;
    outer.SetHookDialog(true);
    outer.SetInitDir(dir.path());
    int outerConfirms = 0, innerInits = 0, outerCloses = 0;
    QObject::connect(&outer, &cCommonDialog::ConfirmOK, [&](bool&) { ++outerConfirms; });
    QObject::connect(&outer, &cCommonDialog::DialogClose, [&] { ++outerCloses; });
    // The inner object is local to this handler: it shows its dialog, gets its own InitDialog and
    // is destroyed before the outer dialog has been used. The outer confirm and close that follow
    // must find their way back to the outer object.
    QObject::connect(&outer, &cCommonDialog::InitDialog, [&](QWidget*) {
        cCommonDialog inner;
        inner.SetHookDialog(true);
        QObject::connect(&inner, &cCommonDialog::InitDialog, [&](QWidget*) { ++innerInits; });
        WhenShown<QColorDialog>([](QColorDialog* d) { d->reject(); });
        inner.ShowColor();
        // Registered after ShowColor has returned, when the colour dialog is gone and the outer
        // file dialog is the next to be answered.
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            Type(d, "a.txt");
            Accept(d);
        });
    });
    outer.ShowOpen();
    EXPECT_EQ(innerInits, 1);
    EXPECT_EQ(outerConfirms, 1);
    EXPECT_EQ(outerCloses, 1);
    EXPECT_EQ(outer.Filename(), Path("a.txt"));
}

TEST(CommonDialog, ColourDialogReturnsTheChosenColourAndKeepsCustomColours) {
    cCommonDialog cd;
    // The custom colours are numbered 0 to 15; asking for one past the end gives -1 and raises
    // nothing.
    EXPECT_EQ(cd.CustomColor(16), -1);
    // A custom colour that has not been set starts as the system colour of the same number, so
    // index 3 stands for 0x80000003.
    EXPECT_EQ(cd.CustomColor(3), WinFromColor(ColorFromWin(0x80000003LL)));
    cd.SetCustomColor(-1, 5);
    cd.SetCustomColor(0, 0x123456);
    cd.SetColor(0x0000FF);
    QColor shown, custom0;
    WhenShown<QColorDialog>([&](QColorDialog* d) {
        shown = d->currentColor();
        custom0 = QColorDialog::customColor(0);
        d->setCurrentColor(QColor(0x10, 0x20, 0x30));
        Accept(d);
    });
    cd.ShowColor();
    EXPECT_EQ(shown, QColor(255, 0, 0));
    EXPECT_EQ(custom0, ColorFromWin(0x123456));
    // Red is in the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x10 + 0x2000 + 0x300000
    // = 0x302010. In the same way the 0x0000FF set above is shown as pure red.
    EXPECT_EQ(cd.Color(), 0x302010);
    EXPECT_EQ(cd.CustomColor(0), 0x123456);

    cd.SetCancelError(true);
    WhenShown<QColorDialog>([](QColorDialog* d) { d->reject(); });
    EXPECT_EQ(Raised([&] { cd.ShowColor(); }).Number(), 20001);
    // Unlike the file dialogs, a cancelled colour dialog leaves the property as it was, even when
    // it raises the error.
    EXPECT_EQ(cd.Color(), 0x302010);

    // Every system colour is a starting colour; beyond the last there is none.
    for (long sys : {0x80000000L, 0x80000018L, 0x8000001AL, 0x8000001EL})
        EXPECT_EQ(cCommonDialog::TranslateColor(sys), WinFromColor(ColorFromWin(sys))) << std::hex << sys;
    // The last system colour is number 0x1E, so 0x1F already gives -1.
    EXPECT_EQ(cCommonDialog::TranslateColor(0x8000001FL), -1);
    EXPECT_EQ(cCommonDialog::TranslateColor(0x03000000L), -1);
    // A top byte of 2 is accepted and dropped, leaving 0x123456, while the top byte of 3 above
    // makes the value no colour at all.
    EXPECT_EQ(cCommonDialog::TranslateColor(0x02123456L), 0x123456);
}

TEST(CommonDialog, FontDialogSetsTheFontAndKeepsTheAddedFlags) {
    cCommonDialog cd;
    cd.SetMin(8);
    cd.SetFontBold(true);
    WhenShown<QFontDialog>([](QFontDialog* d) { d->reject(); });
    cd.ShowFont();
    // The bits added for the call stay in the property even after a cancel: 0x1 + 0x40 + 0x2000 =
    // 0x2041.
    EXPECT_EQ(cd.flags(), 0x1 | 0x40 | 0x2000);

    cd.SetFontName(QFont().family());
    cd.SetFontSize(12.5);
    // 12.5 lies halfway and goes to the even 12; ordinary rounding up would give 13.
    EXPECT_EQ(cd.FontSize(), 12);  // halves to even
    cd.SetFontSize(10);
    QFont initial, chosen;
    WhenShown<QFontDialog>([&](QFontDialog* d) {
        initial = d->currentFont();
        QFont f = d->currentFont();
        f.setPointSize(16);
        f.setUnderline(true);
        d->setCurrentFont(f);
        // Read back from the dialog because it may settle on a family or weight other than the one
        // asked for. The results are compared with what it really held when it was accepted.
        chosen = d->currentFont();
        Accept(d);
    });
    cd.ShowFont();
    EXPECT_EQ(initial.pointSize(), 10);
    EXPECT_TRUE(cd.FontUnderline());
    EXPECT_FALSE(cd.FontStrikethru());
    EXPECT_EQ(cd.FontSize(), 16);
    EXPECT_EQ(cd.FontName(), chosen.family());
    EXPECT_EQ(cd.FontBold(), chosen.bold());

    // Hooked: the returned word carries the hook bit; a cancelled one has none.
    cd.SetHookDialog(true);
    cd.SetFlags(0);
    WhenShown<QFontDialog>([](QFontDialog* d) { Accept(d); });
    cd.ShowFont();
    EXPECT_EQ(cd.flags(), 0x1 | 0x8 | 0x40 | 0x2000);
    WhenShown<QFontDialog>([](QFontDialog* d) { d->reject(); });
    cd.ShowFont();
    // The word still held 0x8 from the accepted call before this one, and the cancelled call takes
    // it out again: 0x2049 becomes 0x2041.
    EXPECT_EQ(cd.flags(), 0x1 | 0x40 | 0x2000);
}

TEST(CommonDialog, PrintDialogSetsCopiesAndPagesAndNeverRaisesOnCancel) {
    cCommonDialog cd;
    cd.SetCancelError(true);
    cd.SetCopies(2);
    cd.SetFromPage(3);
    cd.SetToPage(4);
    WhenShown<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
    // CancelError is set, yet this returns normally. Code that waits for error 20001 to notice a
    // cancelled print dialog would not get it; APIReturn tells the two outcomes apart.
    cd.ShowPrinter();
    EXPECT_EQ(cd.Copies(), 2);
    EXPECT_EQ(cd.FromPage(), 3);

    int shownCopies = 0;
    WhenShown<QPrintDialog>([&](QPrintDialog* d) {
        shownCopies = d->printer()->copyCount();
        d->printer()->setCopyCount(5);
        // Closes the dialog with the accepted result directly, without going through accept(), so
        // the 5 copies just set on its printer are what the call reads back.
        d->done(QDialog::Accepted);
    });
    cd.ShowPrinter();
    EXPECT_EQ(shownCopies, 2);
    EXPECT_EQ(cd.Copies(), 5);
    EXPECT_NE(cd.PrinterContext(), nullptr);

    // OK with all pages: the pages the dialog was given stand.
    WhenShown<QPrintDialog>([](QPrintDialog* d) { Accept(d); });
    cd.ShowPrinter();
    EXPECT_EQ(cd.APIReturn(), 1);
    EXPECT_EQ(cd.FromPage(), 3);
    EXPECT_EQ(cd.ToPage(), 4);
}

TEST(CommonDialog, PageSetupHandsBackMarginsPaperAndOrientation) {
    GCommonDialog g;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    PageSetupRequest r;
    // The request holds a plain pointer, so the printer has to outlive both calls that use r. It
    // is also the object that the cancelled call further down must leave alone.
    r.printerObject = &printer;
    r.leftMargin = r.rightMargin = 1.0f;
    r.topMargin = r.bottomMargin = 0.5f;
    WhenShown<QPageSetupDialog>([](QPageSetupDialog* d) {
        auto* landscape = d->findChild<QRadioButton*>("landscape");
        ASSERT_TRUE(landscape);
        landscape->click();
        Accept(d);
    });
    ASSERT_TRUE(g.VBPageSetupDlg2(r));
    // Compared with a tolerance because the margins pass through the printer's page layout and may
    // be rounded on the way. Turning the page to landscape leaves left at 1 and top at 0.5.
    EXPECT_NEAR(r.leftMargin, 1.0, 1e-3);
    EXPECT_NEAR(r.topMargin, 0.5, 1e-3);
    EXPECT_EQ(r.orientation, 2);
    EXPECT_EQ(r.paperSize, 1);  // letter
    // A cancelled dialog leaves the caller's printer as it was.
    const QMarginsF kept = printer.pageLayout().margins(QPageLayout::Inch);
    // Asks for 2 inches all round, different from what the printer has, so that a margin left
    // behind by the cancelled dialog would show. Landscape stays, as it comes from the confirmed
    // call before.
    r.leftMargin = r.rightMargin = r.topMargin = r.bottomMargin = 2;
    WhenShown<QPageSetupDialog>([](QPageSetupDialog* d) { d->reject(); });
    EXPECT_FALSE(g.VBPageSetupDlg(r));
    EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Inch), kept);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST(CommonDialog, HelpGoesToTheProgramsHelpOrSaysItIsUnavailable) {
    cCommonDialog cd;
    cd.SetHelpFile("Korvex.HLP");
    int calls = 0;
    SetHelpEngine([&](QWidget*, const QString& file, int command, quintptr) {
        ++calls;
        return file == "Korvex.HLP" && command == 3;
    });
    // These two commands, kHelpMultiKey and kHelpSetWinPos, are refused before the help engine is
    // asked, which is why calls is still 0 after the loop.
    for (int bad : {0x201, 0x203}) {
        cd.SetHelpCommand(bad);
        auto e = Raised([&] { cd.ShowHelp(); });
        EXPECT_EQ(e.Number(), 13705);
        EXPECT_EQ(e.Description(), "Invalid WinHelp Command Passed to ShowHelp function.");
    }
    EXPECT_EQ(calls, 0);
    cd.SetHelpCommand(3);
    cd.ShowHelp();
    EXPECT_EQ(calls, 1);
    cd.SetHelpPosition(1, 2, 3, 4, 5);  // the answer is not needed
    EXPECT_EQ(calls, 2);
    // The engine is shared by the whole program and the lambda refers to the local calls. Taking
    // it out before the test ends keeps later tests from calling into a variable that no longer
    // exists, and also sets up the case without help.
    SetHelpEngine(nullptr);
    auto e = Raised([&] { cd.ShowHelp(); });
    EXPECT_EQ(e.Description(), "Help is unavailable.");
    EXPECT_EQ(e.Source(), "Korvex.cCommonDialog");
}

TEST(CommonDialog, CentresADialogOverItsOwner) {
    cCommonDialog cd;
    QWidget owner;
    owner.setGeometry(100, 100, 400, 300);
    QWidget dialog;
    dialog.setGeometry(0, 0, 200, 100);
    owner.show();
    dialog.show();
    // Taken after both windows are shown, since the frame drawn around a window counts here and is
    // not known earlier. With no frames the sums below give left 100 + (400 - 200) / 2 = 200 and
    // top 100 + (300 - 100) / 2 = 200.
    const QRect o = owner.frameGeometry(), d = dialog.frameGeometry();
    cd.CentreDialog(&dialog, &owner);
    int l = 0, t = 0, w = 0, h = 0;
    cd.GetDialogSize(&dialog, l, t, w, h);
    EXPECT_EQ(l, o.left() + (o.width() - d.width()) / 2);
    EXPECT_EQ(t, o.top() + (o.height() - d.height()) / 2);
    EXPECT_EQ(w, d.width());
}

TEST_F(CommonDialogTest, DialogProceduresReturnWhatTheUserChose) {
    QString name, title, filter = "RTF documents|*.rtf|Text documents|*.txt|All files|*.*";
    int index = 2, flags = 0x20;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        Type(d, "new");
        Accept(d);
    });
    EXPECT_TRUE(mCommonDialog::ShowSaveFileDialog(name, title, true, filter, index, dir.path(),
                                                  "Choose File To Save As", "RTF", nullptr, flags));
    // The default extension is added to a name typed without one, in the case it was given. It
    // wins over the chosen type: entry 2 is *.txt, yet "new" becomes "new.RTF".
    EXPECT_EQ(name, Path("new.RTF"));
    EXPECT_EQ(title, "new.RTF");
    EXPECT_EQ(filter, Nul("Text documents", "*.txt"));
    // The flags argument is overwritten with the word the call ended with, so the 0x20 passed in
    // is gone and 0x2 + 0x4 = 6 comes back.
    EXPECT_EQ(flags, 0x2 | 0x4);

    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(mCommonDialog::ShowSaveFileDialog(name, title, true, filter, index, dir.path(), "", "", nullptr,
                                                   flags));
    // The same difference as with the object itself: a cancelled save gives index 0, and the
    // cancelled open at the end gives -1.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(name, "");

    bool readOnly = false;
    filter = "Stat files|*.C01";
    index = 1;
    flags = 0;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        Type(d, "\"b.C01\" \"c.C01\"");
        Accept(d);
    });
    EXPECT_TRUE(mCommonDialog::ShowOpenFileDialog(name, title, true, true, readOnly, true, filter, index, dir.path(),
                                                  "", "", nullptr, flags));
    EXPECT_TRUE(name.startsWith(QDir(dir.path()).absolutePath() + QChar(0)));
    // The two NULs are the one that ends the last name and the one that closes the list.
    EXPECT_TRUE(name.endsWith(QString(2, QChar(0))));

    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(mCommonDialog::ShowOpenFileDialog(name, title, true, false, readOnly, true, filter, index,
                                                   dir.path(), "", "", nullptr, flags));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(filter, "");
}


