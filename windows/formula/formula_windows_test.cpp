/*
 * Runs a main frame with the formula editor and the single-game window wired in, over a temporary
 * program folder and in-memory services. Each test calls Start first, then works the frame's
 * buttons and reads the results from the windows, the shared tables or the recorded messages. The
 * single-game window holds its caller until it is closed, so the code that inspects and closes it
 * is queued on a zero timer before the button is triggered. The last test checks where the owned
 * windows are placed on the screen.
 */
#include "windows/formula/formula_windows.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/windows/frm_formula.h"
#include "engine/windows/singleg.h"
#include "shell/help_viewer.h"
#include "shell/main_frame.h"
#include "shell/opening.h"
#include "toolkit/screen_checks_test.h"
#include "shell/shell_rules.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The frame is given pointers to `tables`, `messages` and `settings`, so it is declared after them
// and is destroyed before them.
class FormulaWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs side by side out of each other's folder. Anything
        // left there by an earlier run is removed first.
        folder = fs::temp_directory_path() / ("kvx_formula_windows_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "2001.kvx") << "x";
        // Positions in this line are not indexes into FormulaSettings: the tenth value is 1, yet
        // the first test expects FormulaSettings[9] to be 4.
        std::ofstream(folder / "default.fla") << "3,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0\r\n";
    }
    // The frame goes first, then the objects waiting on deleteLater, and the folder last, when no
    // window is left to use it. An editor that outlived its test would be handed to the next one,
    // as the factory reuses an existing instance.
    void TearDown() override {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fs::remove_all(folder);
    }

    void Start() {
        ShellServices s;
        s.tables = &tables;
        s.messages = &messages;
        s.settings = &settings;
        s.programFolder = folder.string();
        s.currentYear = 2001;
        // Replaces the reading of real seasons with twelve weeks and one known setting, which the
        // first test expects to find unchanged after the formula is loaded.
        s.loadSeasons = [this](int16_t&, ChooserList& weeks, ProgressSink&) {
            for (int w = 1; w <= 12; ++w) weeks.Add("Wk " + std::to_string(w) + " of 2001");
            tables.FormulaSettings[13] = 6;
        };
        frame = std::make_unique<Main>(std::move(s));
        // Must come before Form_Load, whose first refresh already asks for the formula settings
        // and so makes the editor.
        WireFormulaWindows(*frame);
        frame->Form_Load();
    }

    fs::path folder;
    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    std::unique_ptr<Main> frame;
};

TEST_F(FormulaWindowsTest, TheFirstRefreshMakesTheEditorHiddenAndLoadsItsFormula) {
    Start();
    frmFormula* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(frame->lblBand->text(), "default");
    EXPECT_EQ(tables.FormulaSettings[0], 3);
    EXPECT_EQ(tables.FormulaSettings[9], 4);
    EXPECT_EQ(tables.FormulaSettings[13], 6);
    EXPECT_EQ(editor->Combo1->count(), 10);  // weeks in the chooser - 2

    // Every refresh reads the editor's boxes again.
    editor->txtFla[0]->setText("5.5");
    frame->RefreshActiveWindow();
    EXPECT_EQ(tables.FormulaSettings[0], 5.5f);
    // Text that is not a number gives one message naming the box, and the setting keeps the 5.5
    // from the refresh before.
    editor->txtFla[0]->setText("x");
    messages.shown.clear();
    frame->RefreshActiveWindow();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("H.F.A."), std::string::npos);
    EXPECT_EQ(tables.FormulaSettings[0], 5.5f);

    // What the editor writes for the next start is what the frame reads.
    editor->txtYears->setText("4");
    // Called directly because the editor is still hidden and cannot lose a focus it never had.
    editor->txtYears_LostFocus();
    EXPECT_EQ(frame->GetYearsToLoad(), 4);

    // The button must show the editor made at start-up, not make a second one.
    frame->ToolbarButton(1, 12)->trigger();
    EXPECT_EQ(frmFormula::Instance(), editor);
    EXPECT_EQ(frame->FormulaEditor(), editor);
    EXPECT_TRUE(editor->isVisible());
}

// Against the frame's windows, whose theme gradient runs from the back colour
// at the top down to the fore colour, the editor's runs the other way.
TEST_F(FormulaWindowsTest, TheEditorsGradientRunsFromTheForeColourDown) {
    Start();
    frame->ApplyTheme(7);  // Blue/White: navy fore, white back
    frame->UpdateBackground();
    frmFormula* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    const QImage e = editor->grab().toImage();
    // Sampled just inside the top and bottom edges. Lightness runs from 0 to 255, so a dark navy
    // falls below 100 and white lies above 200.
    EXPECT_LT(e.pixelColor(e.width() / 2, 2).lightness(), 100);
    EXPECT_GT(e.pixelColor(e.width() / 2, e.height() - 3).lightness(), 200);
}

TEST_F(FormulaWindowsTest, TheSingleGameButtonOpensTheWindowModally) {
    Start();
    bool seen = false;
    // Queued before the trigger, which does not return while the dialog is open; the timer fires
    // inside the dialog's own event loop. Any other modal window is closed too, so that the test
    // fails instead of hanging.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<Singleg*>(QApplication::activeModalWidget());
        seen = w != nullptr;
        if (w) w->Command3d2->click();
        else if (QWidget* other = QApplication::activeModalWidget()) other->close();
    });
    frame->ToolbarButton(2, 6)->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(FormulaWindowsTest, F1InTheSingleGameWindowOpensItsTopic) {
    Start();
    // Stays -1 if no help viewer appears and becomes -2 if one exists but is hidden, so a failure
    // tells the two apart.
    int context = -1;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<Singleg*>(QApplication::activeModalWidget());
        if (!w) return;
        w->activateWindow();
        // A window's shortcut fires only while that window is active, so the key is held back
        // until it is.
        if (QTest::qWaitForWindowActive(w)) QTest::keyClick(w->Text1, Qt::Key_F1);
        if (HelpViewer* v = CurrentHelpViewer()) context = v->isVisible() ? v->Context() : -2;
        w->Command3d2->click();
    });
    frame->ToolbarButton(2, 6)->trigger();
    EXPECT_EQ(context, 120);
}

// The windows the frame owns, on each screen size: the About box and the help
// centred on the frame, the formula editor and the Single Game window apart
// when both are open, each whole, on the screen and with its captions whole.
TEST_F(FormulaWindowsTest, OwnedWindowsCentredApartAndWholeAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    Start();
    frame->show();
    QApplication::processEvents();
    const QPoint centre = frame->VisibleFrameArea().center();
    // The ASSERT ends only this lambda, skipping the remaining checks on that window.
    const auto whole = [&](QWidget* w, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(w && w->isVisible());
        EXPECT_THAT(test::CutCaptions(w), ::testing::IsEmpty());
        EXPECT_THAT(test::OverlappingSiblings(w), ::testing::IsEmpty());
        EXPECT_THAT(test::OutsideScreen({frame.get(), w}), ::testing::IsEmpty());
        EXPECT_TRUE(test::SaveAtScreenSize(w, name));
    };

    frame->About->trigger();
    QApplication::processEvents();
    opening* about = frame->Splash();
    whole(about, "about_box");
    EXPECT_NEAR(about->frameGeometry().center().x(), centre.x(), 2);
    EXPECT_NEAR(about->frameGeometry().center().y(), centre.y(), 2);
    about->close();

    // Quitting and then running the deferred deletes makes ShowHelp build and place a new viewer
    // instead of raising an old one.
    QuitHelp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame->ShowHelp(kHelpMain);
    QApplication::processEvents();
    HelpViewer* help = CurrentHelpViewer();
    whole(help, "help_window");
    EXPECT_NEAR(help->geometry().center().x(), centre.x(), 2);
    EXPECT_NEAR(help->geometry().center().y(), centre.y(), 2);
    QuitHelp();

    frame->ToolbarButton(1, 12)->trigger();
    QApplication::processEvents();
    QWidget* editor = frame->FormulaEditor();
    whole(editor, "formula_editor");
    QRect single;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<Singleg*>(QApplication::activeModalWidget());
        if (!w) return;
        whole(w, "single_game");
        single = w->frameGeometry();
        w->Command3d2->click();
    });
    frame->ToolbarButton(2, 6)->trigger();
    // A null rectangle means the dialog was never measured. It intersects nothing, so without this
    // check the next one would pass for no reason.
    ASSERT_FALSE(single.isNull());
    EXPECT_FALSE(single.intersects(editor->frameGeometry()));

    // With the editor still showing, the About box and the help open beside
    // it, not over it.
    frame->About->trigger();
    QApplication::processEvents();
    about = frame->Splash();
    whole(about, "about_box_beside_editor");
    EXPECT_FALSE(about->frameGeometry().intersects(editor->frameGeometry()));
    about->close();
    QuitHelp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame->ShowHelp(kHelpMain);
    QApplication::processEvents();
    help = CurrentHelpViewer();
    whole(help, "help_window_beside_editor");
    EXPECT_FALSE(help->frameGeometry().intersects(editor->frameGeometry()));
    // Keeping clear of the editor must not squeeze the help into a sliver.
    EXPECT_GE(help->width(), 320);
    QuitHelp();
}

}  // namespace
}  // namespace kvx
