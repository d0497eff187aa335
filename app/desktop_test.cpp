// Korvex on a desktop with a window manager, which puts a title bar and
// borders around every window only after the window is shown: the frame and
// the windows placed on it must lie inside the screen with them, and a dialog
// opened beside the formula editor must leave the editor's title bar free.
// tools/desktop_test.sh runs these on an X server of each screen size with a
// window manager; anywhere else they skip themselves. Every window is also
// shot as the user sees it, title bars and all, under the test output.
#include "app/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/messages.h"
#include "shell/help_viewer.h"
#include "shell/program_fixture_test.h"
#include "shell/program_start.h"
#include "windows/statistics/statistics_window.h"

namespace kvx {
namespace {

// A top-level window as the X server has it: its own area, the window
// manager's frame around it once it has framed the window, and whether it
// is on the screen.
struct XPlace {
    QRect inside;
    QRect outside;
    bool framed = false;
    bool viewable = false;
};

QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000)) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int Field(const QString& text, const char* label) {
    const QRegularExpression re(QString::fromLatin1(label) + R"(:\s*(-?\d+))");
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

XPlace XPlaceOf(const QWidget* w) {
    XPlace p;
    const QString id = QString::number(w->winId());
    const QString info = RunTool("xwininfo", {"-id", id});
    p.inside = QRect(Field(info, "Absolute upper-left X"), Field(info, "Absolute upper-left Y"), Field(info, "Width"),
                     Field(info, "Height"));
    p.viewable = info.contains("IsViewable");
    p.outside = p.inside;
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const auto m = QRegularExpression(R"(= (\d+), (\d+), (\d+), (\d+))")
                       .match(RunTool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
    if (m.hasMatch()) {
        p.framed = true;
        p.outside = p.inside.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                                      m.captured(4).toInt());
    }
    return p;
}

std::string Describe(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

// The strip of a framed window's title bar (and upper border).
QRect TitleBar(const XPlace& p) {
    return QRect(p.outside.left(), p.outside.top(), p.outside.width(), p.inside.top() - p.outside.top());
}

class OnADesktop : public test::ProgramFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb" || qEnvironmentVariableIsEmpty("KVX_DESKTOP_SIZE"))
            GTEST_SKIP() << "needs tools/desktop_test.sh: an X server with a window manager";
        MakeProgramFolder(2000, 1);
        size_ = qEnvironmentVariable("KVX_DESKTOP_SIZE").toStdString();
    }
    void TearDown() override {
        if (start_) {
            QGuiApplication::setQuitOnLastWindowClosed(false);
            start_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QDir::setCurrent(QDir::tempPath());
        if (!folder.empty()) test::ProgramFixture::TearDown();
    }

    // The screen as the window manager leaves it to windows.
    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Waits (10 s at most) until the window manager has framed `w` and the
    // frame lies inside the screen; its place then, or a failure naming it.
    ::testing::AssertionResult FramedInsideScreen(const QWidget* w, const char* name, XPlace* place = nullptr) {
        XPlace p;
        const bool ok = QTest::qWaitFor(
            [&] {
                p = XPlaceOf(w);
                const bool frameless = w->windowFlags() & Qt::FramelessWindowHint;
                return p.viewable && (p.framed || frameless) && Screen().contains(p.outside);
            },
            10000);
        if (place) *place = p;
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << (p.framed ? " framed " : " not framed ") << "at "
                                             << Describe(p.outside) << ", outside the screen " << Describe(Screen());
    }

    // The whole screen, title bars and all, as desktop_<name>_<size>.png.
    void Shoot(const std::string& name) {
        QCoreApplication::processEvents();
        QTest::qWait(150);  // lets the window manager paint the new frame
        const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
        const std::filesystem::path dir =
            out.isEmpty() ? std::filesystem::temp_directory_path() : std::filesystem::path(out.toStdString());
        std::filesystem::create_directories(dir);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(QString::fromStdString((dir / ("desktop_" + name + "_" + size_ + ".png")).string())))
            << name;
    }

    // Runs `check` on the dialog a click opens modally once it is shown, then
    // closes it.
    void OnModal(const std::function<void()>& open, const std::function<void(QWidget&)>& check) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = nullptr;
            if (QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 10000)) {
                seen = true;
                check(*modal);
            }
            if ((modal = QApplication::activeModalWidget()))
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        });
        open();
        EXPECT_TRUE(seen);
    }

    std::string size_;
    std::unique_ptr<ProgramStart> start_;
};

TEST_F(OnADesktop, FrameAndWindowsLieInsideTheScreenWithTheirTitleBars) {
    start_ = std::make_unique<ProgramStart>(Services(), RegisterWindows);
    start_->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return start_->Frame() && start_->Frame()->isVisible(); }, 30000));
    Main& frame = *start_->Frame();
    XPlace framePlace;
    ASSERT_TRUE(FramedInsideScreen(&frame, "the frame", &framePlace));
    // The frame still spans the screen's width (the 4:3 height is taller than
    // either screen).
    EXPECT_EQ(framePlace.outside.width(), Screen().width());
    EXPECT_EQ(framePlace.outside.height(), Screen().height());
    Shoot("standings");

    // Every child window in the frame.
    const struct {
        int toolbar, button;
        const char* name;
    } children[] = {{1, 2, "lines"},        {1, 4, "predictions"}, {1, 6, "statistics"}, {1, 8, "tester"},
                    {1, 10, "power"},       {2, 2, "input_stats"}, {2, 4, "other_factors"}};
    for (const auto& c : children) {
        if (c.toolbar == 1) frame.cToolbar1_ButtonClick(c.button);
        else frame.cToolbar2_ButtonClick(c.button);
        QCoreApplication::processEvents();
        Shoot(c.name);
        if (auto* stats = dynamic_cast<FORM6*>(frame.ActiveChild())) {
            stats->BuildBoxScores(1, -1);
            QCoreApplication::processEvents();
            Shoot("box_scores");
        }
    }
    frame.cToolbar1_ButtonClick(0);

    // The formula editor, and beside it Single Game and About.
    frame.cToolbar1_ButtonClick(12);
    QWidget* editor = frame.FormulaEditor();
    ASSERT_NE(editor, nullptr);
    XPlace editorPlace;
    ASSERT_TRUE(FramedInsideScreen(editor, "the formula editor", &editorPlace));
    EXPECT_GT(TitleBar(editorPlace).height(), 0);
    Shoot("formula_editor");

    OnModal([&] { frame.cToolbar2_ButtonClick(6); },
            [&](QWidget& single) {
                XPlace p;
                EXPECT_TRUE(FramedInsideScreen(&single, "Single Game", &p));
                EXPECT_FALSE(p.outside.intersects(TitleBar(editorPlace)))
                    << "Single Game " << Describe(p.outside) << " over the editor's title bar "
                    << Describe(TitleBar(editorPlace));
                Shoot("single_game");
            });

    frame.About_Click();
    QPointer<opening> about = frame.Splash();
    XPlace aboutPlace;
    ASSERT_TRUE(FramedInsideScreen(about, "About", &aboutPlace));
    EXPECT_FALSE(aboutPlace.outside.intersects(TitleBar(editorPlace)))
        << "About " << Describe(aboutPlace.outside) << " over the editor's title bar "
        << Describe(TitleBar(editorPlace));
    Shoot("about");
    // It has the keyboard: Escape, typed as the user types it, closes it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return about && about->isActiveWindow(); }, 5000));
    RunTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !about || !about->isVisible(); }, 5000)) << "About still open";
    editor->hide();

    // The dialogs the frame opens, and a message box with a short text.
    OnModal([&] { frame.cToolbar2_ButtonClick(0); },
            [&](QWidget& import) {
                EXPECT_TRUE(FramedInsideScreen(&import, "Import Stats"));
                Shoot("import_stats");
            });
    auto box = QtMessageService::Build("Saved.", "File saved", MsgButtons::OK, MsgIcon::None, &frame);
    box->setWindowModality(Qt::NonModal);
    box->show();
    XPlace boxPlace;
    EXPECT_TRUE(FramedInsideScreen(box.get(), "a message box", &boxPlace));
    // As wide on the screen as the box means to be, and wide enough for its
    // title in the window manager's title bar.
    EXPECT_EQ(boxPlace.inside.size(), box->size());
    EXPECT_GE(boxPlace.inside.width(), MessageBoxWidthForTitle("File saved", box->font()));
    Shoot("message_box");
    box.reset();
    // The tester's and the editor's filename prompt: of a fixed size, so no
    // resize bar under its buttons.
    OnModal([&] { AskText(&frame, "Filename", "Please enter a filename", "File1"); },
            [&](QWidget& prompt) {
                XPlace p;
                EXPECT_TRUE(FramedInsideScreen(&prompt, "the Filename prompt", &p));
                EXPECT_EQ(p.inside.size(), prompt.size());
                EXPECT_EQ(prompt.minimumSize(), prompt.maximumSize());
                Shoot("filename_prompt");
            });
}

// Once fitted, the frame is the user's: a place and size the user gives it
// through the window manager stay (no fit pulls it back, also while the
// frame still looks for its decorations), and a maximised frame stays
// maximised and comes back to the user's place.
TEST_F(OnADesktop, TheUsersPlaceAndMaximisedFrameAreKept) {
    start_ = std::make_unique<ProgramStart>(Services(), RegisterWindows);
    start_->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return start_->Frame() && start_->Frame()->isVisible(); }, 30000));
    Main& frame = *start_->Frame();
    XPlace fitted;
    ASSERT_TRUE(FramedInsideScreen(&frame, "the frame", &fitted));

    // As the user drags its corner and its title bar.
    const QString id = QString::number(frame.winId());
    const QSize size(Screen().width() * 2 / 3, Screen().height() * 2 / 3);
    RunTool("xdotool", {"windowsize", id, QString::number(size.width()), QString::number(size.height())});
    RunTool("xdotool", {"windowmove", id, "60", "50"});
    XPlace moved;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            moved = XPlaceOf(&frame);
            return moved.inside.size() == size && moved.outside.topLeft() != fitted.outside.topLeft();
        },
        5000))
        << "the frame " << Describe(moved.inside) << " did not take the user's size and place";
    QTest::qWait(1500);
    EXPECT_EQ(XPlaceOf(&frame).inside, moved.inside) << "the user's place was taken back";

    frame.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isMaximized() && XPlaceOf(&frame).inside.width() > size.width(); },
                                5000));
    QTest::qWait(1000);
    const XPlace maximised = XPlaceOf(&frame);
    EXPECT_TRUE(frame.isMaximized());
    EXPECT_TRUE(Screen().contains(maximised.outside)) << Describe(maximised.outside);
    EXPECT_GE(maximised.outside.width(), Screen().width() - 2) << Describe(maximised.outside);

    frame.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return XPlaceOf(&frame).inside == moved.inside; }, 5000))
        << "restored to " << Describe(XPlaceOf(&frame).inside) << ", not the user's " << Describe(moved.inside);
}

// The window manager's order of the program's windows, bottom first, and the
// one it gave the keyboard.
std::vector<QString> StackingOrder() {
    const QString list = RunTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<QString> ids;
    for (const auto& m : QRegularExpression(R"(0x[0-9a-f]+)").globalMatch(list)) ids.push_back(m.captured(0));
    return ids;
}
QString ActiveWindow() {
    const auto m = QRegularExpression(R"(0x[0-9a-f]+)").match(RunTool("xprop", {"-root", "_NET_ACTIVE_WINDOW"}));
    return m.hasMatch() ? m.captured(0) : QString();
}
QString XId(const QWidget* w) { return "0x" + QString::number(w->winId(), 16); }

// Help opened from Power Ratings' menu, clicked as the user clicks it, comes
// to the front over the frame with the keyboard, as the other windows' Help
// does.
TEST_F(OnADesktop, PowerRatingsHelpOpensInFrontOfTheFrame) {
    start_ = std::make_unique<ProgramStart>(Services(), RegisterWindows);
    start_->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return start_->Frame() && start_->Frame()->isVisible(); }, 30000));
    Main& frame = *start_->Frame();
    ASSERT_TRUE(FramedInsideScreen(&frame, "the frame"));
    frame.ShowChild(ChildId::Power);
    QMenuBar* right = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            right = qobject_cast<QMenuBar*>(frame.menuBar()->cornerWidget(Qt::TopRightCorner));
            return right && right->isVisible() && !right->actions().isEmpty();
        },
        10000));
    const QPoint at = right->mapToGlobal(right->actionGeometry(right->actions()[0]).center());
    RunTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.Viewer() && frame.Viewer()->isVisible(); }, 10000));
    const HelpViewer* help = frame.Viewer();
    EXPECT_EQ(help->Context(), 80);
    ASSERT_TRUE(FramedInsideScreen(help, "Help"));
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000))
        << "the menu stays open";
    // A menu left open is closed as the user would close it.
    if (QApplication::activePopupWidget()) RunTool("xdotool", {"key", "Escape"});
    // The order is settled once the window manager has given the keyboard to
    // one of the two and the program has heard of it: until then Help may
    // stand in front for a moment and still end behind the frame.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QWidget* active = QApplication::activeWindow();
            return !QApplication::activePopupWidget() && (active == help || active == &frame) &&
                   ActiveWindow() == XId(active);
        },
        10000))
        << "the keyboard went to neither window";
    const std::vector<QString> order = StackingOrder();
    const auto helpAt = std::find(order.begin(), order.end(), XId(help));
    const auto frameAt = std::find(order.begin(), order.end(), XId(&frame));
    ASSERT_NE(helpAt, order.end());
    ASSERT_NE(frameAt, order.end());
    EXPECT_TRUE(helpAt > frameAt) << "Help lies behind the frame";
    EXPECT_EQ(ActiveWindow().toStdString(), XId(help).toStdString()) << "the keyboard is not with Help";
    Shoot("power_help");
    QuitHelp();
}

}  // namespace
}  // namespace kvx
