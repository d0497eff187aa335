/*
 * Drives the document viewer as a user would, with key presses, mouse clicks and menu actions on
 * live widgets, and compares the text, caption, messages and bytes on disk that result. Most tests
 * share one path: write a file into a temporary folder, open it through the fixture, act, then
 * check. The fixture replaces dialogs, message boxes, settings and the browser with recorded or
 * scripted ones, so an answer has to be queued before the action that asks for it. Downloads run
 * against a web server inside the test process, and the paste tests that need no window use a bare
 * RichEditBox.
 */
#include "output/frm_rich_edit.h"
#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"
#include "platform/pipe_watchdog_test.h"
#include "platform/qt/hostile_pictures_test.h"
#include "platform/qt/pasted_markup_cases_test.h"
#include <QImage>
#include <QMimeData>

#include <QApplication>
#include <QClipboard>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <deque>
#include <fstream>
#include <sys/stat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

#include "output/core/rtf.h"
#include "output/rich_text_document.h"
#include "season/temp_folder_test.h"
#include "toolkit/current_printer.h"
#include "toolkit/screen_checks_test.h"
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <map>

namespace kvx {
namespace {

namespace fs = std::filesystem;

}  // namespace
}  // namespace kvx

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in QString's
// own namespace. These macros open that namespace when Qt was built inside one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kvx {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns and code page bytes as they are on disk. A file that cannot
// be opened gives an empty string, so a save that wrote nothing shows up as a failed comparison.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream closes on return, so the bytes are on disk before a
// viewer opens the path; the folder has to exist already.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// The services hold raw pointers to messages and settings and callbacks that capture the fixture.
// w is declared after those two and the folder, so the viewer is destroyed before they are.
struct Viewer : ::testing::Test {
    testing::TempFolder folder;
    ScriptedMessages messages;
    MemorySettings settings;
    std::vector<std::string> opened;      // what went to the browser
    std::deque<QString> saveAnswers;      // paths the save dialog gives; empty: cancelled
    std::vector<QString> dialogTitles;
    std::unique_ptr<frmRichEdit> w;
    std::string background;  // the theme's picture the viewer is given

    // Builds a fresh set on each call, so a test can replace one callback, as the font and print
    // tests do, and leave the rest alone.
    ViewerServices Services() {
        ViewerServices s;
        s.messages = &messages;
        s.settings = &settings;
        s.programFolder = folder.path().string();
        // Colours passed as numbers keep red in the low byte and blue in the high one: 0x800000 is
        // the QColor(0, 0, 128) that the typing test expects.
        s.themeForeColour = [] { return int64_t{0x800000}; };
        s.backgroundPicture = [this] { return background; };
        s.openInBrowser = [this](const std::string& t, bool) { opened.push_back(t); };
        // Stands for the save dialog. The extension and filter checks run in every test that
        // reaches it, and each queued path serves one call.
        s.showSaveFileDialog = [this](QString& fileName, QString&, bool, QString& filter, int&, const QString&,
                                      const QString& title, const QString& ext, QWidget*, int&) {
            dialogTitles.push_back(title);
            EXPECT_EQ(ext, "RTF");
            EXPECT_TRUE(filter.startsWith("RichText Documents (*.RTF)|*.RTF|"));
            if (saveAnswers.empty()) return false;
            fileName = saveAnswers.front();
            saveAnswers.pop_front();
            return true;
        };
        // Cancels every time and leaves only its title behind, so no test can open a document
        // through this dialog.
        s.showOpenFileDialog = [this](QString&, QString&, bool, bool, bool&, bool, QString&, int&, const QString&,
                                      const QString& title, const QString&, QWidget*, int&) {
            dialogTitles.push_back(title);
            return false;
        };
        return s;
    }

    // Assigning to w destroys the previous viewer, so a reference from an earlier Open is dead
    // once this returns. ViewerFile has to be set before Form_Load, which does the loading; the
    // constructor does not.
    frmRichEdit& Open(const fs::path& path) {
        ViewerFile = path.string();
        w = std::make_unique<frmRichEdit>(Services());
        w->Form_Load();
        w->show();
        return *w;
    }

    // Using a name again overwrites the file, which lets a loop write a new document under the
    // same path for each round.
    fs::path File(const std::string& name, const std::string& bytes) {
        const fs::path p = folder / name;
        WriteBytes(p, bytes);
        return p;
    }

    // Leaves the anchor at `from` and the caret at `to`. It works on the viewer in w, not on one
    // that a test builds for itself.
    void Select(int from, int to) {
        QTextCursor c = w->edtMain->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        w->edtMain->setTextCursor(c);
    }

    // The caption of an unmodified document. A changed one has a suffix after it, so comparing
    // with this also shows that a save cleared the mark.
    QString Caption(const fs::path& p) { return "Editing " + QString::fromStdString(p.string()); }
};

TEST_F(Viewer, OpensByContentNotByName) {
    const fs::path rtfAsTxt = File("notice.txt", "{\\rtf1 {\\b Bold} text\\par second}");
    frmRichEdit& v = Open(rtfAsTxt);
    // Format code 2 is rich text and 1 is plain text, whatever the extension says.
    EXPECT_EQ(v.FileFormatCode(), 2);
    EXPECT_EQ(v.edtMain->toPlainText(), "Bold text\nsecond");
    EXPECT_EQ(v.windowTitle(), Caption(rtfAsTxt));
    EXPECT_EQ(v.lblLoadStatus->text().left(6), "Load: ");

    // The header counts only at the very start of the file. Here the same characters come after
    // "plain ", so the braces stay as text, and the CR LF pair becomes a single line break.
    const fs::path textAsRtf = File("notes.rtf", "plain {\\rtf1 not a header}\r\nline 2");
    frmRichEdit& t = Open(textAsRtf);
    EXPECT_EQ(t.FileFormatCode(), 1);
    EXPECT_EQ(t.edtMain->toPlainText(), "plain {\\rtf1 not a header}\nline 2");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Viewer, MissingFileKeepsCaptionAndSaysWhy) {
    File("keep.txt", "old");
    const fs::path missing = folder / "nowhere.rtf";
    frmRichEdit& v = Open(missing);
    // The caption still names the path that was asked for, while CurrentFile stays empty because
    // nothing was loaded from it.
    EXPECT_EQ(v.windowTitle(), Caption(missing));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.starts_with("Error! ")) << messages.shown[0].text;
    EXPECT_TRUE(messages.shown[0].text.ends_with("]"));
    EXPECT_TRUE(v.edtMain->toPlainText().isEmpty());
    EXPECT_TRUE(v.CurrentFile().isEmpty());
}

// The viewer given a pipe, a folder or a device as its document says it is
// not a file, and opens nothing.
TEST_F(Viewer, WhatIsNotAFileIsSaidSoAndNothingOpens) {
    const fs::path pipe = folder / "pipe.rtf", dir = folder / "dir.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir);
    // Each of these would trouble a plain read in its own way: a pipe without a writer blocks the
    // open, a folder has no bytes to read, and /dev/zero never ends.
    for (const fs::path& p : {pipe, dir, fs::path("/dev/zero")}) {
        SCOPED_TRACE(p.string());
        // The count of one below is per path, so the messages of the round before have to go
        // first.
        messages.shown.clear();
        // Set up before Open, because a viewer that blocked on the pipe would never come back to a
        // check placed after it.
        testing::PipeWatchdog watchdog(pipe, std::chrono::seconds(10));
        frmRichEdit& v = Open(p);
        EXPECT_FALSE(watchdog.Fired()) << "the viewer waited on the pipe";
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.starts_with("Error! File " + p.string() + " is not a file ["))
            << messages.shown[0].text;
        EXPECT_TRUE(v.edtMain->toPlainText().isEmpty());
        EXPECT_TRUE(v.CurrentFile().isEmpty());
    }
}

TEST_F(Viewer, TypingMarksTheCaptionOnce) {
    const fs::path p = File("a.txt", "abc");
    frmRichEdit& v = Open(p);
    v.edtMain->setFocus();
    // The caret is at the start after loading, so the typed text lands before "abc". Three keys
    // make three changes, yet the caption compared below carries its suffix once.
    QTest::keyClicks(v.edtMain, "def");
    EXPECT_EQ(v.edtMain->toPlainText(), "defabc");
    EXPECT_EQ(v.windowTitle(), Caption(p) + " (Modifed) *");
    // New text takes the theme colour.
    QTextCursor c(v.edtMain->document());
    // A cursor's charFormat describes the character before it, so position 2 reads the typed "e".
    // The other format checks in these tests count the same way.
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 128));
}

TEST_F(Viewer, SaveAsPicksTheFormatByTheName) {
    const fs::path p = File("start.rtf", "{\\rtf1 {\\b Head} caf\\'e9}");
    // The extension is matched without regard to case, and a name with no extension is saved as
    // plain text.
    for (const char* name : {"x.rtf", "y.RTF", "x.txt", "x"}) {
        frmRichEdit& v = Open(p);
        QTest::keyClicks(v.edtMain, "!");
        const fs::path target = folder / name;
        // One path per round, taken by the save dialog that the next trigger opens.
        saveAnswers.push_back(QString::fromStdString(target.string()));
        v.mnuFileItem[3]->trigger();
        const std::string bytes = ReadBytes(target);
        const bool rtf = std::string(name).ends_with("rtf") || std::string(name).ends_with("RTF");
        EXPECT_EQ(rich::IsRichText(bytes), rtf) << name;
        EXPECT_EQ(v.windowTitle(), Caption(target)) << name;
        EXPECT_FALSE(v.edtMain->document()->isModified());
        // In the rich text case the first colour switch in the file has to be the one right before
        // the typed "!". An earlier one would mean that loaded text had been given the theme
        // colour too.
        if (!rtf) EXPECT_EQ(bytes, "!Head caf\xE9") << name;  // code page 1252 when everything fits
        else EXPECT_EQ(bytes.find("\\cf"), bytes.find("\\cf1 !")) << bytes;  // only the typed text is coloured

        // This destroys the viewer behind v. The saved file is read back through a new one, so the
        // check covers both writing and loading.
        frmRichEdit& back = Open(target);
        EXPECT_EQ(back.edtMain->toPlainText(), "!Head caf\u00E9") << name;
        QTextCursor c(back.edtMain->document());
        // Reads the "H" of "!Head", which was bold in the source: the weight survives in rich text
        // and is lost in plain text.
        c.setPosition(2);
        EXPECT_EQ(c.charFormat().fontWeight() == QFont::Bold, rtf) << name;
    }
    EXPECT_EQ(dialogTitles.front(), "Choose File To Save As");
}

TEST_F(Viewer, FailedOrCancelledSaveChangesNothing) {
    const fs::path p = File("a.txt", "abc");
    frmRichEdit& v = Open(p);
    QTest::keyClicks(v.edtMain, "x");
    const QString caption = v.windowTitle();
    // A file where a folder should be: the save cannot happen.
    saveAnswers.push_back(QString::fromStdString((folder / "a.txt" / "b.txt").string()));
    v.mnuFileItem[3]->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.starts_with("Error! "));
    // A failed save has to leave the document as unsaved as before: same caption, still modified,
    // same current file, and the old bytes on disk.
    EXPECT_EQ(v.windowTitle(), caption);
    EXPECT_TRUE(v.edtMain->document()->isModified());
    EXPECT_EQ(ReadBytes(p), "abc");
    EXPECT_EQ(v.CurrentFile(), QString::fromStdString(p.string()));

    // The queued path was used up by the failed save, so the dialog now returns false. That must
    // not add a message.
    v.mnuFileItem[3]->trigger();  // the dialog is cancelled
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(v.windowTitle(), caption);
}

TEST_F(Viewer, PlainTextKeepsItsEncoding) {
    // 0xE9 followed by a carriage return is not valid UTF-8, so the file is read as code page
    // 1252, where that byte is é.
    const fs::path cp = File("cp.txt", "caf\xE9\r\nb");
    frmRichEdit& v = Open(cp);
    EXPECT_EQ(v.edtMain->toPlainText(), "caf\u00E9\nb");
    // Save writes straight to the current file. No path is queued, so going through the dialog
    // would count as cancelled and write nothing.
    v.mnuFileItem[2]->trigger();
    EXPECT_EQ(ReadBytes(cp), "caf\xE9\r\nb");

    // These three bytes are valid UTF-8 for one character. Had they been read as code page text,
    // the editor would show three characters.
    const fs::path utf = File("utf.txt", "\xE4\xB8\xAD\r\n");
    frmRichEdit& u = Open(utf);
    u.mnuFileItem[2]->trigger();
    EXPECT_EQ(ReadBytes(utf), "\xE4\xB8\xAD\r\n");

    // A code page file given a character outside the code page is not reduced to "?".
    frmRichEdit& again = Open(cp);
    again.edtMain->moveCursor(QTextCursor::End);
    again.edtMain->insertPlainText(QString::fromUtf8("\xE4\xB8\xAD"));
    again.mnuFileItem[2]->trigger();
    // The whole file moves to UTF-8, not just the new character: é goes from the one byte E9 to C3
    // A9. No byte order mark is added, and the CR LF stays.
    EXPECT_EQ(ReadBytes(cp), "caf\xC3\xA9\r\nb\xE4\xB8\xAD");
}

// The theme's picture under the text: an SVG under its name, naming a pipe or
// a device, is a missing picture (the plain page); the theme's GIF shows.
TEST_F(Viewer, TheBackgroundPictureIsReadOnlyAsOneOfOurPictures) {
    const fs::path p = File("a.txt", "abc");
    const fs::path hostile = folder.path() / "hostile";
    kvx::testing::WriteHostilePictures(hostile);
    // Looks through w at each call, so it reads the current viewer even though every Open replaces
    // it.
    const auto texture = [&] { return w->edtMain->viewport()->palette().brush(QPalette::Base).texture(); };
    {
        kvx::testing::PipeWatchdog watchdog(hostile / "pipe");
        for (const char* name : {"pipe.svg", "zero.svg"}) {
            // The SVG is copied under a .gif name, so a reader that picks its decoder by content
            // would still meet the SVG and follow what it names.
            background = (folder.path() / "Korvex.gif").string();
            fs::copy_file(hostile / name, background, fs::copy_options::overwrite_existing);
            // Declared before Open so that the limit holds while the picture loads, and lifted at
            // the end of each round.
            kvx::testing::AddressSpaceBound bound;
            Open(p);
            // With the background switched off the texture would be null for any picture, and the
            // next check would prove nothing.
            ASSERT_TRUE(w->chkBackground->isChecked());
            EXPECT_TRUE(texture().isNull()) << name;
        }
        EXPECT_FALSE(watchdog.Opened()) << "the viewer's background made the reader open the pipe";
    }
    // Same path, now a real GIF. This shows that a good picture does reach the page, so the null
    // textures above come from refusal and not from a background that never works.
    kvx::testing::WriteFile(background, kvx::testing::PictureBytes("GIF"));
    Open(p);
    EXPECT_EQ(texture().size(), QSize(2, 2));
}

TEST_F(Viewer, ClosingAsksAndCancelKeepsTheWindow) {
    const fs::path p = File("a.txt", "abc");
    frmRichEdit& v = Open(p);
    // Switched off so that the value stored on closing, "0", can be told from the "?" that stands
    // for no value at all.
    v.chkBackground->click();  // unchecked now
    QTest::keyClicks(v.edtMain, "x");
    messages.answers = {MsgAnswer::Cancel};
    // Exit goes through the same question as closing the window, and Cancel has to stop it.
    v.mnuFileItem[7]->trigger();
    EXPECT_TRUE(v.isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Do you want to save changes to this document?");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Question);
    // The "?" is the default passed in, so getting it back means that the cancelled close stored
    // no setting.
    EXPECT_EQ(settings.GetSetting("Korvex2001", "Settings", "EditorBG", "?"), "?");

    messages.answers = {MsgAnswer::Yes};
    // Yes saves to the current file without a dialog, then the window closes and its settings are
    // written.
    v.close();
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(ReadBytes(p), "xabc");
    EXPECT_EQ(settings.GetSetting("Korvex2001", "Settings", "EditorBG", "?"), "0");
}

TEST_F(Viewer, SessionEndClosesWithoutAsking) {
    frmRichEdit& v = Open(File("a.txt", "abc"));
    QTest::keyClicks(v.edtMain, "x");
    // No answer is scripted. A question would be recorded in messages.shown, which has to stay
    // empty even though the text was changed.
    v.SessionEnding();
    EXPECT_FALSE(v.isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Viewer, NewAsksThenEmpties) {
    frmRichEdit& v = Open(File("a.txt", "abc"));
    QTest::keyClicks(v.edtMain, "x");
    // No throws the change away and lets New go on. The current file is cleared with the text, so
    // the new document is not tied to a.txt.
    messages.answers = {MsgAnswer::No};
    v.mnuFileItem[0]->trigger();
    EXPECT_EQ(v.windowTitle(), "New Document");
    EXPECT_TRUE(v.edtMain->toPlainText().isEmpty());
    EXPECT_TRUE(v.CurrentFile().isEmpty());
}

TEST_F(Viewer, YellowTwiceSetsThenRemoves) {
    frmRichEdit& v = Open(File("a.txt", "one two"));
    // Selects "two". The selection stays through all the clicks below, which act on it in turn.
    Select(4, 7);
    QTest::mouseClick(v.picHighlight[0], Qt::LeftButton);
    QTextCursor c(v.edtMain->document());
    c.setPosition(5);
    EXPECT_EQ(c.charFormat().background().color(), QColor(255, 255, 0));
    EXPECT_TRUE(v.imgTick->isVisible());
    // There is one tick for all four boxes. It is moved by making the chosen box its parent, so
    // the parent tells which colour is marked.
    EXPECT_EQ(v.imgTick->parentWidget(), v.picHighlight[0]);

    QTest::mouseClick(v.picHighlight[0], Qt::LeftButton);
    c.setPosition(5);
    // NoBrush means that the background was removed altogether, which is different from painting
    // it white.
    EXPECT_EQ(c.charFormat().background().style(), Qt::NoBrush);
    EXPECT_FALSE(v.imgTick->isVisible());

    QTest::mouseClick(v.picHighlight[2], Qt::LeftButton);  // pink, then the tick stands for its box
    EXPECT_EQ(v.imgTick->parentWidget(), v.picHighlight[2]);
    // The tick lies on top of its box and takes the click itself, so it has to act as that box
    // would: pink again, and so removed.
    QTest::mouseClick(v.imgTick, Qt::LeftButton);
    c.setPosition(5);
    EXPECT_EQ(c.charFormat().background().style(), Qt::NoBrush);
}

TEST_F(Viewer, LayoutFollowsToolbarAndStatusStrip) {
    frmRichEdit& v = Open(File("a.txt", "abc"));
    const int menuH = v.menuBar->height();
    EXPECT_EQ(v.edtMain->x(), 1);
    // One pixel is left free on each side, hence x of 1 and a width two less than the window's.
    EXPECT_EQ(v.edtMain->width(), v.width() - 2);
    EXPECT_EQ(v.edtMain->y(), menuH + v.picToolbar->height());
    v.mnuViewItem[0]->trigger();
    EXPECT_FALSE(v.picToolbar->isVisible());
    // Hiding the toolbar gives its height to the editor, which moves up to the menu bar while its
    // bottom edge stays on the status strip.
    EXPECT_EQ(v.edtMain->y(), menuH);
    EXPECT_EQ(v.edtMain->y() + v.edtMain->height(), v.picStatus->y());
    v.mnuViewItem[1]->trigger();
    EXPECT_EQ(v.edtMain->y() + v.edtMain->height(), v.height());
}

TEST_F(Viewer, StatusLine) {
    frmRichEdit& v = Open(File("a.txt", "ab\r\ncd"));
    QTextCursor c = v.edtMain->textCursor();
    // The line break counts as one position: a, b, break, c, d. Position 4 is between "c" and "d",
    // on the second line.
    c.setPosition(4);
    v.edtMain->setTextCursor(c);
    EXPECT_EQ(v.lblStatus->text(), "Char: 4 Line 2 of 2");
    // The caret ends at position 2, the end of the first line, so the line shown is 1. With a
    // selection the text gives its length instead of the caret's position.
    Select(0, 2);
    EXPECT_EQ(v.lblStatus->text(), "selection: 2 Chars (0) Line 1 of 2");
}

TEST_F(Viewer, ProtectedTextAsksFirst) {
    frmRichEdit& v = Open(File("p.rtf", "{\\rtf1 open {\\protect locked} end}"));
    const QString before = v.edtMain->toPlainText();
    v.edtMain->setFocus();
    QTextCursor c = v.edtMain->textCursor();
    // "open " takes positions 0 to 4 and "locked" 5 to 10, so the caret has protected characters
    // on both sides.
    c.setPosition(8);  // inside "locked"
    v.edtMain->setTextCursor(c);
    // One refusal for each attempt: the typed key, Delete, Clear, and then Cut and Delete from the
    // context menu.
    messages.answers = {MsgAnswer::No, MsgAnswer::No, MsgAnswer::No, MsgAnswer::No, MsgAnswer::No};
    QTest::keyClick(v.edtMain, 'x');
    QTest::keyClick(v.edtMain, Qt::Key_Delete);
    // Covers "ock". The selection is kept by the refusals, so the context menu and the final Clear
    // work on the same three characters.
    Select(6, 9);
    v.mnuEditItem[6]->trigger();  // Clear
    EXPECT_EQ(v.edtMain->toPlainText(), before);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to edit this modified text?");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);

    // The editor's own context menu asks as well.
    std::unique_ptr<QMenu> menu(v.edtMain->ContextMenu());
    for (QAction* a : menu->actions())
        if (a->objectName() == "edit-cut" || a->objectName() == "edit-delete") a->trigger();
    EXPECT_EQ(v.edtMain->toPlainText(), before);
    ASSERT_EQ(messages.shown.size(), 5u);

    messages.answers = {MsgAnswer::Yes};
    v.mnuEditItem[6]->trigger();
    // With Yes the three selected characters go, and "locked" becomes "led".
    EXPECT_EQ(v.edtMain->toPlainText(), "open led end");

    // Unprotected text is edited without a question.
    c.setPosition(1);
    v.edtMain->setTextCursor(c);
    QTest::keyClick(v.edtMain, 'y');
    // Five refusals and one Yes make six. The key typed inside "open" must not add a seventh.
    EXPECT_EQ(messages.shown.size(), 6u);
}

// The word and line deleting keys reach past the character at the caret; what
// they would take is checked, not only that character.
TEST_F(Viewer, WordAndLineDeletesAskForProtectedText) {
    frmRichEdit& v = Open(File("p.rtf", "{\\rtf1 ab{\\protect locked} end\\par two}"));
    const QString before = v.edtMain->toPlainText();
    v.edtMain->setFocus();
    // The text is "ab", then "locked" at 2 to 7, then " end". From 0 the word ahead starts
    // unprotected but runs into "locked"; from 8 the word behind ends in it; from 1 the rest of
    // the line contains it.
    const std::pair<int, QKeySequence::StandardKey> keys[] = {
        {0, QKeySequence::DeleteEndOfWord}, {8, QKeySequence::DeleteStartOfWord}, {1, QKeySequence::DeleteEndOfLine}};
    for (const auto& [at, key] : keys) {
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
        if (bindings.isEmpty()) continue;  // this platform has no such key
        messages.shown.clear();
        messages.answers = {MsgAnswer::No};
        QTextCursor c = v.edtMain->textCursor();
        c.setPosition(at);
        v.edtMain->setTextCursor(c);
        QTest::keySequence(v.edtMain, bindings.front());
        EXPECT_EQ(v.edtMain->toPlainText(), before) << at;
        // One question covers the whole stretch that the key would delete, not one for each
        // character.
        EXPECT_EQ(messages.shown.size(), 1u) << at;
    }
}

TEST_F(Viewer, ProtectMarksTheSelection) {
    frmRichEdit& v = Open(File("a.txt", "abc def"));
    Select(0, 3);
    v.mnuFormatItem[3]->trigger();
    QTextCursor c(v.edtMain->document());
    c.setPosition(2);
    // Protection is a property stored on the characters. The colour checked next is only how it is
    // shown.
    EXPECT_TRUE(c.charFormat().boolProperty(kProtectedTextProperty));
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(153, 153, 102));
}

TEST_F(Viewer, EditMenuNamesTheStep) {
    frmRichEdit& v = Open(File("a.txt", ""));
    v.edtMain->setFocus();
    // mnuEdit_Click is what brings the captions and enabled states up to date, so it has to run
    // before they are read.
    auto captions = [&] {
        v.mnuEdit_Click();
        return std::make_pair(v.mnuEditItem[0]->text(), v.mnuEditItem[1]->text());
    };
    EXPECT_EQ(captions(), std::make_pair(QString("&Undo"), QString("&Redo")));
    EXPECT_FALSE(v.mnuEditItem[0]->isEnabled());
    // Five keys count as one kind of step, and the caption names that kind.
    QTest::keyClicks(v.edtMain, "hello");
    EXPECT_EQ(captions().first, "&Undo Typing");
    EXPECT_FALSE(v.mnuEditItem[3]->isEnabled());  // nothing selected: no Cut, no Clear
    EXPECT_FALSE(v.mnuEditItem[6]->isEnabled());
    Select(0, 2);
    v.mnuEdit_Click();
    EXPECT_TRUE(v.mnuEditItem[3]->isEnabled());
    // Takes "he" and leaves the caret at the start, so the paste below rebuilds "hello".
    QTest::keySequence(v.edtMain, QKeySequence::Cut);
    EXPECT_EQ(v.edtMain->toPlainText(), "llo");
    EXPECT_EQ(captions().first, "&Undo Cut");
    QTest::keySequence(v.edtMain, QKeySequence::Paste);
    EXPECT_EQ(v.edtMain->toPlainText(), "hello");
    EXPECT_EQ(captions().first, "&Undo Paste");
    v.mnuEditItem[0]->trigger();
    // Undoing the paste moves its name over to Redo and uncovers the cut beneath it.
    EXPECT_EQ(captions(), std::make_pair(QString("&Undo Cut"), QString("&Redo Paste")));
    EXPECT_TRUE(v.mnuEditItem[1]->isEnabled());
}

// The Edit menu's keys work wherever the focus is in the window; in the editor
// the editor's own keys (with their protected-text checks) take them first.
TEST_F(Viewer, EditKeysWorkFromTheToolbar) {
    frmRichEdit& v = Open(File("a.txt", ""));
    // Menu shortcuts fire only in the active window, and a shown window need not be active in a
    // test run.
    QApplication::setActiveWindow(&v);
    v.edtMain->setFocus();
    QTest::keyClicks(v.edtMain, "abc");
    v.cboStyle->setFocus();
    QTest::keyClick(v.cboStyle, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(v.edtMain->toPlainText(), QString());
    QTest::keyClick(v.cboStyle, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(v.edtMain->toPlainText(), QString("abc"));
    v.edtMain->setFocus();
    QTest::keyClick(v.edtMain, Qt::Key_Z, Qt::ControlModifier);  // once, not twice
    EXPECT_EQ(v.edtMain->toPlainText(), QString());
}

TEST_F(Viewer, WrapModesAndFont) {
    frmRichEdit& v = Open(File("a.txt", "abc"));
    EXPECT_EQ(v.cboStyle->currentText(), "Wrap to Window");
    // The viewer starts on index 1, so that one is tried last: each entry then really changes the
    // mode.
    const std::pair<int, QTextEdit::LineWrapMode> modes[] = {
        {0, QTextEdit::NoWrap}, {2, QTextEdit::FixedPixelWidth}, {1, QTextEdit::WidgetWidth}};
    for (const auto& [index, mode] : modes) {
        v.cboStyle->setCurrentIndex(index);
        v.cboStyle_Click();
        EXPECT_EQ(v.edtMain->lineWrapMode(), mode) << index;
    }
    EXPECT_EQ(v.cboStyle->count(), 3);
    EXPECT_EQ(v.cboStyle->itemText(0), "Default (no wrap)");
    EXPECT_EQ(v.cboStyle->itemText(2), "WYSIWYG");

    // The font dialog gets the selection's font and colour and its answer is applied.
    QString seenFamily;
    // A second viewer with its own font dialog, built from a changed copy of the services. It is
    // not held in w, so Open and Select cannot be used and their steps are written out below.
    frmRichEdit font([&] {
        ViewerServices s = Services();
        s.showFontDialog = [&](QFont& f, long, QWidget*, long& colour, int, int, int&) {
            seenFamily = f.family();
            f.setFamily("Serif");
            f.setBold(true);
            // Red is in the low byte, so 0x0000FF comes out as QColor(255, 0, 0).
            colour = 0x0000FF;
            return true;
        };
        return s;
    }());
    ViewerFile = File("b.txt", "abc").string();
    font.Form_Load();
    QTextCursor c = font.edtMain->textCursor();
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    font.edtMain->setTextCursor(c);
    font.mnuFormatItem[0]->trigger();
    EXPECT_FALSE(seenFamily.isEmpty());
    QTextCursor at(font.edtMain->document());
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(255, 0, 0));
    // What the dialog chose is what a save writes.
    const rich::Document saved = FromTextDocument(*font.edtMain->document());
    ASSERT_FALSE(saved.paragraphs[0].runs.empty());
    EXPECT_EQ(saved.paragraphs[0].runs[0].format.font, "Serif");
    EXPECT_TRUE(saved.paragraphs[0].runs[0].format.bold);
}

TEST_F(Viewer, BulletsFollowTheSelection) {
    frmRichEdit& v = Open(File("a.txt", "one\r\ntwo"));
    // The check mark is set when the menu is about to open, from the paragraph at the caret.
    // Without this call it would show an older state.
    v.mnuFormat_Click();
    EXPECT_FALSE(v.mnuFormatItem[1]->isChecked());
    v.mnuFormatItem[1]->trigger();
    EXPECT_TRUE(v.edtMain->document()->firstBlock().textList());
    v.mnuFormat_Click();
    EXPECT_TRUE(v.mnuFormatItem[1]->isChecked());
    // The same item takes the list away again when the paragraph already has a bullet.
    v.mnuFormatItem[1]->trigger();
    EXPECT_FALSE(v.edtMain->document()->firstBlock().textList());
}

TEST_F(Viewer, LinksOpenOnlyWhatIsSafe) {
    // Web and mail links go straight to the browser. Other schemes, and a relative path with no
    // scheme at all, are asked about first.
    const struct {
        std::string link;
        bool asked;
    } cases[] = {
        {"http://example.com/a", false}, {"https://example.com/b", false}, {"mailto:me@example.com", false},
        {"file:///etc/hosts", true},     {"ftp://example.com/c.txt", true}, {"docs/readme.txt", true},
    };
    for (const auto& c : cases) {
        const std::string rtf =
            "{\\rtf1 go {\\field{\\*\\fldinst{HYPERLINK \"" + c.link + "\"}}{\\fldrslt here}} now}";
        // Both answers are tried even where no question is due: a web link has to open although No
        // is waiting.
        for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
            frmRichEdit& v = Open(File("l.rtf", rtf));
            opened.clear();
            messages.shown.clear();
            messages.answers = {answer};
            QTextCursor at(v.edtMain->document());
            // The text reads "go here now", and position 5 falls inside "here", the visible part
            // of the field.
            at.setPosition(5);
            // The viewport receives a text editor's mouse events, and cursorRect gives its point
            // in the viewport's coordinates.
            QTest::mouseClick(v.edtMain->viewport(), Qt::LeftButton, {}, v.edtMain->cursorRect(at).center());
            EXPECT_EQ(messages.shown.size(), c.asked ? 1u : 0u) << c.link;
            if (c.asked) { EXPECT_EQ(messages.shown[0].text, "Open " + c.link + "?"); }
            const bool expectOpened = !c.asked || answer == MsgAnswer::Yes;
            // Comparing whole lists also catches a link that was opened twice.
            EXPECT_EQ(opened, expectOpened ? std::vector<std::string>{c.link} : std::vector<std::string>{})
                << c.link;
        }
    }
}

TEST_F(Viewer, DetectedAddressesAreLinks) {
    frmRichEdit& v = Open(File("a.txt", "Get it at www.example.com/new now"));
    QTextCursor at(v.edtMain->document());
    at.setPosition(14);
    QTest::mouseClick(v.edtMain->viewport(), Qt::LeftButton, {}, v.edtMain->cursorRect(at).center());
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.com/new"});
    // Inside "Get", which is no link, so the list of opened addresses must not grow.
    at.setPosition(2);
    QTest::mouseClick(v.edtMain->viewport(), Qt::LeftButton, {}, v.edtMain->cursorRect(at).center());
    EXPECT_EQ(opened.size(), 1u);
}

// A loopback web server with fixed answers by path.
class LoopbackServer {
public:
    // Status and body by path, looked up when a request arrives, so a test can fill this after the
    // server has started. A path not listed gets a 404.
    std::map<QByteArray, std::pair<int, QByteArray>> answers;
    LoopbackServer() {
        // A configured proxy could otherwise take the requests meant for this machine. The setting
        // is for the whole process and stays after the test.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // With no port given the system picks a free one, which Url reads back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // A request may arrive in pieces, so each connection collects its own in a buffer
                // that lives as long as its handler.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    // The blank line ends the request's headers. Until it has come, the path may
                    // be incomplete.
                    if (!buffer->contains("\r\n\r\n")) return;
                    // For "GET /files/Setup21.EXE HTTP/1.1" the second piece between spaces is the
                    // path.
                    const QByteArray path = buffer->split(' ').value(1);
                    const auto it = answers.find(path);
                    const int status = it == answers.end() ? 404 : it->second.first;
                    const QByteArray body = it == answers.end() ? QByteArray("missing") : it->second.second;
                    s->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                             "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // The socket closes only after the pending bytes are written, so the body is
                    // not cut short.
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }

private:
    QTcpServer server_;
};

TEST_F(Viewer, ProgramLinksAreDownloadedNeverStarted) {
    LoopbackServer server;
    server.answers["/files/Setup21.EXE"] = {200, QByteArray(5000, 'M')};
    const std::string url = server.Url("/files/Setup21.EXE");
    const std::string rtf = "{\\rtf1 Click to download now " + url + "\\par}";
    const fs::path saved = folder / "Downloads" / "Setup21.EXE";
    auto click = [&](frmRichEdit& v) {
        QTextCursor at(v.edtMain->document());
        // "Click to download now " is 22 characters long, so position 30 lies inside the address
        // that follows.
        at.setPosition(30);
        QTest::mouseClick(v.edtMain->viewport(), Qt::LeftButton, {}, v.edtMain->cursorRect(at).center());
    };
    // Waiting runs the event loop. The server and the download share this thread, so neither would
    // move on without it.
    auto waitForMessage = [&](size_t n) { return QTest::qWaitFor([&] { return messages.shown.size() >= n; }, 10000); };

    frmRichEdit& v = Open(File("update.rtf", rtf));
    click(v);
    ASSERT_TRUE(waitForMessage(1));
    EXPECT_EQ(ReadBytes(saved), std::string(5000, 'M'));
    EXPECT_NE(messages.shown[0].text.find(saved.string()), std::string::npos) << messages.shown[0].text;
    EXPECT_TRUE(opened.empty());  // nothing was started
    EXPECT_FALSE(v.ProgBar1->isVisible());
    // The bar is hidden again but keeps its last value, which shows that progress reached the end.
    EXPECT_EQ(v.ProgBar1->Value(), 100);

    // The name exists now: No keeps the old file and fetches nothing.
    WriteBytes(saved, "old");
    messages.shown.clear();
    messages.answers = {MsgAnswer::No};
    click(v);
    // The question comes during the click itself, before any fetch, so no waiting is needed here.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_NE(messages.shown[0].text.find("already exists"), std::string::npos);
    // Gives an unwanted download time to finish and report itself before the count is checked
    // again.
    QTest::qWait(200);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(ReadBytes(saved), "old");

    // A missing program: the fetch's message, the bar hidden, no file left.
    messages.shown.clear();
    const std::string missing = "{\\rtf1 Click to download now " + server.Url("/gone/Other.exe") + "\\par}";
    // Replaces the first viewer, so only m may be used from here on.
    frmRichEdit& m = Open(File("update.rtf", missing));
    click(m);
    ASSERT_TRUE(waitForMessage(1));
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OK);
    EXPECT_TRUE(messages.shown[0].title.empty());
    EXPECT_FALSE(m.ProgBar1->isVisible());
    EXPECT_FALSE(fs::exists(folder / "Downloads" / "Other.exe"));
}

// Without an installed printer the viewer's Print goes through the print
// dialog every time: when nothing was chosen yet, and when an earlier print
// went to a file, whose pages a later print must not silently replace.
TEST_F(Viewer, WithNoPrinterPrintOffersTheDialogEveryTime) {
    // The program's shared printer. Its output file and name are noted here and put back at the
    // end, so that later tests find it unchanged.
    QPrinter& printer = CurrentPrinter();
    const QString oldOutput = printer.outputFileName(), oldName = printer.printerName();
    const fs::path earlier = folder / "earlier.pdf", chosen = folder / "chosen.pdf";
    WriteBytes(earlier, "earlier pages");
    frmRichEdit& v = Open(File("a.txt", "page text"));
    // The dialog: cancelled, or confirmed with printing to `chosen`.
    int offered = 0;
    auto print = [&](bool confirm) {
        // The print dialog runs its own loop inside trigger, so the answer has to be scheduled
        // beforehand and fires once that loop is running. If no dialog came up, `offered` stays as
        // it was.
        QTimer::singleShot(0, [&, confirm] {
            auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            ++offered;
            if (!confirm) return d->reject();
            // Looks for the file name field by its object name inside Qt's own dialog.
            if (auto* file = d->findChild<QLineEdit*>("filename")) file->setText(QString::fromStdString(chosen.string()));
            d->accept();
        });
        v.mnuFileItem[5]->trigger();
    };
    for (const QString& before : {QString(), QString::fromStdString(earlier.string())}) {
        SCOPED_TRACE(before.toStdString());
        printer.setOutputFileName(before);
        offered = 0;
        print(false);
        EXPECT_EQ(offered, 1);
        EXPECT_TRUE(messages.shown.empty());  // no "No printer is installed."
        // The status line would read this after printing one page, so a cancelled dialog has to
        // leave something else there.
        EXPECT_NE(v.lblLoadStatus->text(), "Print: 1 of 1");
        EXPECT_TRUE(ReadBytes(earlier) == "earlier pages") << "the earlier file was printed over";
    }
    // Confirmed, the pages go where the dialog said, and the next Print asks again.
    offered = 0;
    print(true);
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(fs::exists(chosen) && fs::file_size(chosen) > 0);
    EXPECT_EQ(v.lblLoadStatus->text(), "Print: 1 of 1");
    EXPECT_EQ(printer.docName(), "Test");
    // The confirmed print left the printer set to a file. Even so, the next Print has to offer the
    // dialog and not reuse that file.
    print(false);
    EXPECT_EQ(offered, 2);
    // The checks above are EXPECTs, so these lines are reached even when one fails. An ASSERT
    // would leave the test before them.
    printer.setOutputFileName(oldOutput);
    printer.setPrinterName(oldName);
    EXPECT_TRUE(ReadBytes(earlier) == "earlier pages") << "the earlier file was printed over";
}

// Print works on a copy of the document; a picture a paste named, which the
// page never had to show, is read for the copy no more than for the page.
TEST_F(Viewer, PrintReadsNoPictureAPasteNamed) {
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QUrl elsewhere = QUrl::fromLocalFile(QString::fromStdString((folder / "elsewhere.png").string()));
    ASSERT_TRUE(picture.save(elsewhere.toLocalFile()));
    ViewerFile = File("a.txt", "").string();
    ViewerServices s = Services();
    QSize printed;
    // Takes the place of the printer: it receives the copy made for printing and notes the size of
    // the picture found there.
    s.printDocument = [&](QTextDocument& doc) {
        printed = doc.resource(QTextDocument::ImageResource, elsewhere).value<QImage>().size();
        return true;
    };
    // Built by hand because Open would use the unchanged services. The load steps follow in the
    // same order.
    w = std::make_unique<frmRichEdit>(std::move(s));
    w->Form_Load();
    w->show();
    auto* mime = new QMimeData;
    // Given its size and far down the page, the picture is neither measured
    // nor painted before the Print.
    mime->setHtml("top" + QString("<p>line</p>").repeated(300) + "<img src=\"" + elsewhere.toString() +
                  "\" width=7 height=5>");
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(mime);
    w->edtMain->DoPaste();
    w->mnuFileItem[5]->trigger();
    // A one-pixel picture is what an unread one resolves to. The file's own 7 by 5 would mean that
    // it had been read.
    EXPECT_EQ(printed, QSize(1, 1));
}

TEST_F(Viewer, Screenshot) {
    const fs::path p = File("update.rtf",
                            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red0\\green0\\blue128;\\red255\\green255\\blue0;}\\f0\\fs20 "
                            "{\\b\\ul\\cf1 New Version available - 2.1.0}\\par Your version - 2.0.3\\par "
                            "Click to download now http://example.com/kvx21.exe\\par\\par "
                            "{\\highlight2 highlighted} and {\\protect protected} text\\par}");
    frmRichEdit& v = Open(p);
    v.resize(640, 360);
    Select(0, 5);
    // Lets pending layout and painting finish before the window is grabbed.
    QApplication::processEvents();
    // The picture goes to this folder when the variable is set and to the system's temporary
    // folder otherwise. The test checks that it was saved, not how it looks.
    const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
    const fs::path dir = out.isEmpty() ? fs::temp_directory_path() : fs::path(out.toStdString());
    fs::create_directories(dir);
    EXPECT_TRUE(v.grab().toImage().save(QString::fromStdString((dir / "output_document_viewer.png").string())));
}

// On each screen size: the viewer whole, on the screen, its captions whole.
TEST_F(Viewer, WholeAndInPlaceAtScreenSize) {
    // Leaves the test here unless the run is one that sets a screen size.
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    frmRichEdit& v = Open(File("update.rtf", "{\\rtf1\\ansi New Version available\\par}"));
    v.show();
    QApplication::processEvents();
    // Each helper returns a list of offenders, so a failure names the widgets concerned.
    EXPECT_THAT(test::CutCaptions(&v), ::testing::IsEmpty());
    EXPECT_THAT(test::OverlappingSiblings(&v), ::testing::IsEmpty());
    EXPECT_THAT(test::OutsideScreen({&v}), ::testing::IsEmpty());
    EXPECT_TRUE(test::SaveAtScreenSize(&v, "document_viewer"));
}

// Pasted markup keeps its text and formats, but a picture it names is never
// read: not a device, not a pipe, not a file anywhere on the disk.
TEST(ViewerPaste, MarkupNamingADeviceIsPastedWithoutReadingIt) {
    RichEditBox box;
    box.resize(300, 200);
    box.show();
    // Created before the paste, because growth is counted from this point.
    testing::PeakGrowth growth;
    auto* mime = new QMimeData;
    // Names the device in three ways: quoted, unquoted with a size, and as a file URL. Reading it
    // would never end.
    mime->setHtml("<b>before</b><img src=\"/dev/zero\"><img src=/dev/zero width=3000 height=3000>"
                  "<img src=\"file:///dev/zero\">after");
    mime->setText("before after");
    QApplication::clipboard()->setMimeData(mime);
    {
        testing::AddressSpaceBound bound;
        box.DoPaste();
        // A picture may be looked up only when the text is laid out or painted, so both happen
        // inside the limit and not just the paste.
        box.grab();
        box.document()->size();
    }
    EXPECT_TRUE(box.toPlainText().startsWith("before"));
    EXPECT_TRUE(box.toPlainText().endsWith("after"));
    // The data also carries plain text. Bold in the result proves that the markup was used and not
    // that fallback.
    EXPECT_TRUE(box.toHtml().contains("font-weight")) << "the paste kept its formats";
    EXPECT_EQ(box.document()->resource(QTextDocument::ImageResource, QUrl("/dev/zero")).value<QImage>().size(),
              QSize(1, 1));
    // About 150 MB of growth is allowed, less than the limitless read of the device would soon
    // take.
    EXPECT_LT(growth.Kb(), 150 * 1024);
}

TEST(ViewerPaste, FormattedTextBeyondItsBoundsIsTakenAsPlainText) {
    // The helper supplies the oversized pastes; the first function says how this box pastes and
    // the second what to check after each. Taken as plain text or not, the step has to be named
    // Paste in the undo list.
    testing::ExpectPastesBounded<RichEditBox>([](RichEditBox& box) { box.DoPaste(); },
                                              [](RichEditBox& box, const char* what) {
                                                  EXPECT_EQ(box.UndoType(), RichEditBox::Paste) << what;
                                              });
}

// A document whose plain text too is past its bound is neither pasted nor
// dropped, and the viewer says why.
TEST_F(Viewer, APasteTooLongEvenAsPlainTextIsRefusedSayingWhy) {
    frmRichEdit& v = Open(File("a.txt", "kept"));
    v.show();
    // One paste and one drop of the same text, so two messages are expected and they have to be
    // the same.
    testing::PasteAndDropTooLong(*v.edtMain, [&] { v.edtMain->DoPaste(); });
    EXPECT_EQ(v.edtMain->toPlainText(), "kept");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, testing::TooLongToPaste());
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.shown[1].text, messages.shown[0].text);
}

TEST(ViewerPaste, ItsOwnSelectionKeepsItsFormattingPastTheBounds) {
    // Here the source is text copied from the box itself, so the bounds that turn other markup
    // into plain text must not apply.
    testing::ExpectOwnSelectionKeepsItsFormatting<RichEditBox>([](RichEditBox& box) { box.DoPaste(); });
}

}  // namespace
}  // namespace kvx
