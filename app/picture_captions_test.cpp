// With an images/bground.bmp in the program folder, every control the
// program draws on that picture (the frame's bars, the windows' buttons and
// boxes) shows its caption readable on it, on a dark and on a light picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/windows.h"
#include "shell/program_fixture_test.h"
#include "toolkit/screen_checks_test.h"
#include "windows/entry/input_stats_window.h"
#include "windows/entry/other_factors_window.h"
#include "windows/predictions/predict.h"
#include "windows/standings/standings_window.h"
#include "windows/tester/tstform.h"

namespace kvx {
namespace {

class CaptionsOnTheBackgroundPicture : public test::ProgramFixture {
protected:
    void SetUp() override { MakeProgramFolder(2000, 1); }
    void TearDown() override {
        QDir::setCurrent(QDir::tempPath());
        test::ProgramFixture::TearDown();
    }
};

// Where a control writes its caption: inside its edge, right of a box's
// indicator or a tool button's icon.
QRect CaptionArea(const QWidget* w) {
    QRect r = w->rect().adjusted(3, 3, -3, -3);
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        r.setLeft(w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                  w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) + 1);
    else if (auto* t = qobject_cast<const QToolButton*>(w); t && !t->icon().isNull())
        r.setLeft(t->iconSize().width() + 6);
    return r;
}

// A tool button goes by its action's name.
QString Name(const QWidget* w) {
    if (auto* t = qobject_cast<const QToolButton*>(w); t && t->defaultAction()) return t->defaultAction()->objectName();
    return w->objectName();
}

struct Reading {
    QColor ground;  // the colour most of the caption area shows
    int caption;    // pixels standing out from it by 3:1
};

Reading Read(const QImage& shot, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
    QRgb mode = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) most = n, mode = rgb;
    Reading r{QColor(mode), 0};
    for (const auto& [rgb, n] : counts)
        if (test::ContrastRatio(QColor(rgb), r.ground) >= 3.0) r.caption += n;
    return r;
}

// On each screen size, with a navy, a cream and a green picture: each control
// that stands on the picture has the picture behind its caption and the
// caption standing out from it. Navy is also the default theme's colour,
// which the windows paint behind their controls; on green a control that
// lets the window show through instead of the picture fails.
TEST_F(CaptionsOnTheBackgroundPicture, ReadOnADarkAndALightPictureAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    const std::pair<QColor, std::string> tones[] = {
        {QColor(0, 0, 128), "navy"}, {QColor(255, 255, 192), "cream"}, {QColor(0, 160, 0), "green"}};
    for (const auto& [colour, tone] : tones) {
        SCOPED_TRACE(tone);
        std::filesystem::create_directories(folder / "images");
        QImage bmp(64, 64, QImage::Format_RGB32);
        bmp.fill(colour);
        for (int y = 0; y < 64; y += 8) bmp.setPixelColor(y, y, colour.lighter(150));
        ASSERT_TRUE(bmp.save(QString::fromStdString((folder / "images" / "bground.bmp").string()), "BMP"));
        StartFrame(RegisterWindows);
        ASSERT_FALSE(frame->Picture().isNull());
        auto child = [this]<class W>(ChildId id, W*) {
            frame->ShowChild(id);
            QApplication::processEvents();
            return dynamic_cast<W*>(frame->Child(id));
        };
        struct Case {
            const char* window;
            std::function<std::vector<QWidget*>()> controls;
        };
        const Case cases[] = {
            {"frame",
             [&] {
                 std::vector<QWidget*> c{frame->lblBand};
                 for (QToolBar* bar : {frame->cToolbar1, frame->cToolbar2})
                     for (QAction* a : bar->actions())
                         if (!a->isSeparator()) c.push_back(bar->widgetForAction(a));
                 return c;
             }},
            {"Standings",
             [&] {
                 auto* w = child(ChildId::Form1, (Form1*)nullptr);
                 w->Home->click();  // a ticked filter's caption is red
                 QApplication::processEvents();
                 EXPECT_TRUE(w->Home->isChecked());
                 return std::vector<QWidget*>{w->allgames, w->Home, w->Away, w->Fav, w->adog};
             }},
            {"Test Formula",
             [&] {
                 auto* w = child(ChildId::TSTFORM, (TSTFORM*)nullptr);
                 return std::vector<QWidget*>{w->cmdStart, w->cmdStop, w->chkOU, w->chkOtherFactors, w->cmdAllForm};
             }},
            {"Predictions",
             [&] {
                 auto* w = child(ChildId::PREDICT, (PREDICT*)nullptr);
                 return std::vector<QWidget*>{w->cmdSmartPred, w->chkPool, w->chkOU, w->otherfac, w->CmdWeb, w->CmdConsensus};
             }},
            {"Input Stats",
             [&] {
                 auto* w = child(ChildId::FORM2, (FORM2*)nullptr);
                 return std::vector<QWidget*>{w->cmdFirst, w->cmdPrev,  w->cmdNext,
                                              w->cmdLast,  w->cmdAddGame, w->cmdDeleteGame};
             }},
            {"Other Factors",
             [&] {
                 auto* w = child(ChildId::INJURIES, (INJURIES*)nullptr);
                 return std::vector<QWidget*>{w->cmdFirst, w->cmdPrev, w->cmdNext, w->cmdLast, w->HomeRow(0)[2]};
             }},
        };
        QString dir = qEnvironmentVariable("KVX_TEST_OUTPUT");
        if (dir.isEmpty()) dir = QStringLiteral(KVX_TEST_OUTPUT_DIR);
        QDir().mkpath(dir);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.window);
            const std::vector<QWidget*> controls = c.controls();
            ASSERT_FALSE(controls.empty());
            for (QWidget* w : controls) {
                ASSERT_NE(w, nullptr);
                ASSERT_TRUE(w->isVisible()) << test::Describe(w);
                // Taken from the window, as the screen shows it: the control's
                // own grab paints its background even where it paints none.
                const QImage shot = w->window()
                                        ->grab(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()))
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
                shot.save(dir + QString("/picture_caption_%1_%2_%3_%4.png")
                                    .arg(QString::fromStdString(tone), QString(c.window).remove(' '),
                                         Name(w),
                                         QString::fromStdString(test::ScreenSizeName())));
                const Reading r = Read(shot, CaptionArea(w));
                EXPECT_LT(test::ContrastRatio(r.ground, colour), 1.6)
                    << Name(w).toStdString() << " stands on " << r.ground.name().toStdString();
                EXPECT_GE(r.caption, 25) << Name(w).toStdString() << " \"" << w->property("text").toString().toStdString()
                                         << "\": " << r.caption << " caption pixels";
            }
        }
        EXPECT_TRUE(test::SaveAtScreenSize(frame.get(), "picture_captions_" + tone));
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace kvx
