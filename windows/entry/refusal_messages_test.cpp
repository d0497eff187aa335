// The whole message each data-entry window gives when the season file refuses
// what the user entered: the file's reason as a sentence of its own, then
// what the window shows now where it could not read the file back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "windows/entry/entry_program_test.h"
#include "windows/entry/input_stats_window.h"
#include "windows/entry/lines_window.h"
#include "windows/entry/other_factors_window.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// Helpers that work the windows as a user would, through the frame's toolbar and the keyboard.
// Each ends in Settle, so the caller reads the state left after the queued events have run.
class RefusalMessagesTest : public testing::EntryProgramTest {
protected:
    // Handling one event can queue another, hence several passes. The count is fixed and nothing
    // is waited for, so a timer due later is not covered.
    static void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Gives null when the frame has no child under `id` or the child is not a W, so callers must
    // check the result before using it.
    template <class W>
    W* Press(ChildId id, int toolbar, int index) {
        frame->ToolbarButton(toolbar, index)->trigger();
        Settle();
        return dynamic_cast<W*>(frame->Child(id));
    }
    // Selecting everything first makes the typed keys overwrite the old text instead of adding to
    // it. The Tab then takes the focus out of the box, and leaving the box is what stores the
    // value.
    static void Replace(QLineEdit* box, const std::string& text) {
        box->selectAll();
        QTest::keyClicks(box, QString::fromStdString(text));
        QTest::keyClick(box, Qt::Key_Tab);
        Settle();
    }
};

// {path} stands for the season file's full name, {name} for its name alone.
std::string Filled(std::string text, const fs::path& file) {
    // Each search starts again at the front of the text, so a mark may occur any number of times,
    // but a value must not contain its own mark or the loop would not end. With the file
    // /t/2001.kvx, "{path} and {name}" becomes "/t/2001.kvx and 2001.kvx".
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{path}", file.string()},
                                      std::pair<std::string, std::string>{"{name}", file.filename().string()}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
    return text;
}

TEST_F(RefusalMessagesTest, EachWindowSaysWhyAndWhatItShowsInWholeSentences) {
    // `window` must be a key of both `open` and `enter` below, since indexing with another name
    // would give an empty function whose call throws. `refusal` must match the name of an entry in
    // FileRefusals.
    struct Row {
        const char* window;
        const char* refusal;
        bool changed;  // the user entered a value, or only passed the focus through
        const char* said;
    };
    // Rows for one window stand together so that it is opened once for all of them. Read-only and
    // full files can still be read back, so their messages stop after the reason. The others add
    // what is shown now, and the clause about dropped values appears only where `changed` is true.
    const Row rows[] = {
        {"lines", "read-only", true, "Cannot write {path}: Permission denied."},
        {"lines", "full", true, "Cannot write {path}: File too large."},
        {"lines", "missing", true,
         "File {path} not found. The grid now shows what {path} held when last read or saved; the lines and totals "
         "it refused were dropped."},
        {"lines", "pipe", true,
         "File {path} is not a file. The grid now shows what {path} held when last read or saved; the lines and "
         "totals it refused were dropped."},
        {"lines", "folder", true,
         "File {path} is not a file. The grid now shows what {path} held when last read or saved; the lines and "
         "totals it refused were dropped."},

        {"input stats", "read-only", true, "Cannot write {path}: Permission denied."},
        {"input stats", "full", true, "Cannot write {path}: File too large."},
        {"input stats", "missing", true,
         "File {path} not found. The boxes now show what {name} held when last read or saved; the values it refused "
         "were dropped."},
        {"input stats", "pipe", true,
         "File {path} is not a file. The boxes now show what {name} held when last read or saved; the values it "
         "refused were dropped."},
        {"input stats", "folder", true,
         "File {path} is not a file. The boxes now show what {name} held when last read or saved; the values it "
         "refused were dropped."},
        {"input stats", "pipe", false,
         "File {path} is not a file. The boxes now show what {name} held when last read or saved."},

        {"other factors", "read-only", true, "Cannot write {path}: Permission denied."},
        {"other factors", "full", true, "Cannot write {path}: File too large."},
        {"other factors", "missing", true,
         "File {path} not found. The window now shows what {path} held when last read or saved; the values it "
         "refused were dropped."},
        {"other factors", "pipe", true,
         "File {path} is not a file. The window now shows what {path} held when last read or saved; the values it "
         "refused were dropped."},
        {"other factors", "folder", true,
         "File {path} is not a file. The window now shows what {path} held when last read or saved; the values it "
         "refused were dropped."},
        // Focus passing through a factor stores it unchanged: nothing the
        // user entered is lost, and the message says only what is shown.
        {"other factors", "folder", false,
         "File {path} is not a file. The window now shows what {path} held when last read or saved."},
        {"other factors", "pipe", false,
         "File {path} is not a file. The window now shows what {path} held when last read or saved."},
    };

    // Opened from the same toolbar position that Press uses for this window further down. The
    // other two windows only get their factories here and are made when their buttons are pressed.
    auto* linesWindow =
        dynamic_cast<lines*>(StartWindow(ChildId::lines, [](Main& m) { return new lines(m); }, 1, 2));
    ASSERT_NE(linesWindow, nullptr);
    frame->SetChildFactory(ChildId::FORM2, [](Main& m) { return new FORM2(m); });
    frame->SetChildFactory(ChildId::INJURIES, [](Main& m) { return new INJURIES(m); });

    // Each window's entry of a value the file refuses, or its passing of the
    // focus through a control without a change, with `refusal` in force
    // while the control is left; gives the season file the window shows.
    using Entry = std::function<void(bool changed, const std::function<void()>& refusal)>;
    // The entries capture the window pointers by reference, so `enter` works on whatever window
    // `open` last stored. For a given name, `open` must therefore run first.
    std::map<std::string, std::function<fs::path()>> open;
    std::map<std::string, Entry> enter;
    open["lines"] = [&] {
        // The pointer is taken afresh, as the child the frame now holds need not be the one from
        // the start. An empty path reports a missing window, and the loop below stops on it.
        linesWindow = Press<lines>(ChildId::lines, 1, 2);
        return linesWindow ? linesWindow->Shown().file : fs::path();
    };
    // The flag is ignored because this entry makes a change each time, so the table can hold no
    // unchanged row for "lines".
    enter["lines"] = [&](bool, const std::function<void()>& refusal) {
        lines& w = *linesWindow;
        w.grid1->setFocus();
        w.grid1->SetSelectedRow(1);
        w.grid1->SetSelectedCol(kLinesTotal);
        QTest::keyClick(w.grid1, Qt::Key_F2);
        const double total = w.grid1->CellValue(1, kLinesTotal).Number();
        // Picks a number other than the one in the cell, so that Return has a real change to
        // store: 71.5 becomes 72.5, and any other total becomes 71.5.
        w.txtEdit->setText(total == 71.5 ? "72.5" : "71.5");
        // Applied once the cell editor is open and filled, so the refusal meets the storing of the
        // value and not the opening of the editor.
        refusal();
        QTest::keyClick(w.txtEdit, Qt::Key_Return);
        Settle();
    };
    FORM2* stats = nullptr;
    open["input stats"] = [&] {
        stats = Press<FORM2>(ChildId::FORM2, 2, 2);
        return stats && stats->Shown() ? stats->Shown()->file : fs::path();
    };
    enter["input stats"] = [&](bool changed, const std::function<void()>& refusal) {
        QLineEdit* score = stats->txtData[3];
        score->setFocus();
        Settle();
        refusal();
        // As with the lines, the new value must differ from the old: 99 becomes 98, anything else
        // becomes 99.
        if (changed) Replace(score, score->text() == "99" ? "98" : "99");
        else QTest::keyClick(score, Qt::Key_Tab);
        Settle();
    };
    INJURIES* factors = nullptr;
    open["other factors"] = [&] {
        factors = Press<INJURIES>(ChildId::INJURIES, 2, 4);
        return factors && factors->Shown() ? factors->Shown()->file : fs::path();
    };
    enter["other factors"] = [&](bool changed, const std::function<void()>& refusal) {
        // Home box 1 of the first factor, then the box that changes it: a
        // click on the selected one clears it.
        QPushButton* first = factors->HomeRow(0)[0];
        first->setFocus();
        Settle();
        refusal();
        if (changed) QTest::mouseClick(first, Qt::LeftButton);
        // Sent to whichever control has the focus after the click, so that it is the focused
        // control that is left.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Settle();
    };

    std::string shownWindow;
    fs::path file;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.window) + ", " + row.refusal + (row.changed ? "" : ", unchanged"));
        // Reopens only when the name changes, so the 18 rows need three openings and each row
        // starts from the state the previous one left.
        if (shownWindow != row.window) {
            file = open[row.window]();
            ASSERT_FALSE(file.empty());
            shownWindow = row.window;
        }
        const std::vector<testing::FileRefusal> refusals = testing::FileRefusals(file, false);
        const auto r = std::find_if(refusals.begin(), refusals.end(),
                                    [&](const testing::FileRefusal& k) { return k.name == std::string(row.refusal); });
        ASSERT_NE(r, refusals.end());
        // Cleared after the window is open, so that only messages caused by the entry are counted.
        messages.shown.clear();
        enter[row.window](row.changed, r->apply);
        // Undone before any check, because a failing ASSERT leaves the test at once and would
        // otherwise leave the refusal in force.
        r->undo();
        // The condition keeps back() from being called on an empty list when no message was shown
        // at all.
        ASSERT_EQ(messages.shown.size(), 1u) << (messages.shown.empty() ? "" : messages.shown.back().text);
        EXPECT_EQ(messages.shown[0].text, Filled(row.said, file));
    }
}

}  // namespace
}  // namespace kvx
