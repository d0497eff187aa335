#pragma once
// What can be checked of a window as a user sees it on a real screen: every
// caption whole, no control over another, every window on the screen. The
// tests named *AtScreenSize* run once per screen size (the build gives the
// offscreen platform a 1366x768 and a 1920x1080 screen) and skip themselves
// on any other screen. A header of tests only.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/colours.h"
#include "toolkit/fit_captions.h"

namespace kvx::test {

// "1366x768" or "1920x1080"; empty on any other screen.
inline std::string ScreenSizeName() {
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {};
    const QSize size = s->geometry().size();
    if (size == QSize(1366, 768)) return "1366x768";
    if (size == QSize(1920, 1080)) return "1920x1080";
    return {};
}

#define KVX_SKIP_UNLESS_SCREEN_SIZE()                                                   \
    do {                                                                                \
        if (::kvx::test::ScreenSizeName().empty()) GTEST_SKIP() << "not a checked size"; \
    } while (0)

inline std::string Describe(const QWidget* w) {
    std::string name = w->objectName().toStdString();
    if (name.empty()) name = w->metaObject()->className();
    return name;
}

inline bool Shown(const QWidget* w) { return w->isVisible() && w->width() > 0 && w->height() > 0; }

// Controls whose caption is wider than the control, by the toolkit's own
// measure; word-wrapped labels whose text does not fit their box when
// wrapped; buttons whose caption is wider than their face.
inline std::vector<std::string> CutCaptions(const QWidget* root) {
    std::vector<std::string> out;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!Shown(w) || w->isWindow() || w->objectName().startsWith("qt_")) continue;
        if (const int need = CaptionWidth(w); need > w->width()) {
            out.push_back(Describe(w) + " needs " + std::to_string(need) + " of " + std::to_string(w->width()));
            continue;
        }
        if (auto* l = qobject_cast<const QLabel*>(w); l && l->wordWrap() && !l->text().isEmpty() &&
                                                      l->textFormat() != Qt::RichText) {
            const QRect inside = l->contentsRect();
            const QFontMetrics fm(l->font());
            const QRect need = fm.boundingRect(QRect(0, 0, inside.width(), 100000), Qt::TextWordWrap, l->text());
            if (need.width() > inside.width() || need.height() > inside.height())
                out.push_back(Describe(w) + " \"" + l->text().toStdString() + "\" needs " +
                              std::to_string(need.width()) + "x" + std::to_string(need.height()) + " of " +
                              std::to_string(inside.width()) + "x" + std::to_string(inside.height()));
        }
        if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !CaptionWidth(w) && !b->text().isEmpty()) {
            QString text = b->text();
            text.remove('&');
            const int need = b->fontMetrics().horizontalAdvance(text) + 4;
            if (need > b->width())
                out.push_back(Describe(w) + " \"" + text.toStdString() + "\" needs " + std::to_string(need) + " of " +
                              std::to_string(b->width()));
        }
    }
    return out;
}

// Pairs of shown sibling controls that cover each other, under every
// container of the window; `allowed` names pairs laid over each other on
// purpose.
inline std::vector<std::string> OverlappingSiblings(
    const QWidget* root, const std::set<std::pair<std::string, std::string>>& allowed = {}) {
    std::vector<std::string> out;
    std::vector<const QWidget*> parents{root};
    for (const QWidget* w : root->findChildren<QWidget*>()) parents.push_back(w);
    for (const QWidget* p : parents) {
        std::vector<const QWidget*> kids;
        for (const QObject* o : p->children())
            if (auto* c = qobject_cast<const QWidget*>(o);
                c && Shown(c) && !c->isWindow() && !c->objectName().isEmpty() && !c->objectName().startsWith("qt_"))
                kids.push_back(c);
        for (size_t i = 0; i < kids.size(); ++i)
            for (size_t j = i + 1; j < kids.size(); ++j) {
                if (!kids[i]->geometry().intersects(kids[j]->geometry())) continue;
                const std::string a = Describe(kids[i]), b = Describe(kids[j]);
                if (allowed.count({a, b}) || allowed.count({b, a})) continue;
                out.push_back(a + " over " + b);
            }
    }
    return out;
}

// Windows (frame and owned windows) not wholly on the screen's free area.
inline std::vector<std::string> OutsideScreen(const std::vector<const QWidget*>& windows) {
    std::vector<std::string> out;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QWidget* w : windows)
        if (w && w->isVisible() && !area.contains(w->frameGeometry()))
            out.push_back(Describe(w) + " at " + std::to_string(w->frameGeometry().x()) + "," +
                          std::to_string(w->frameGeometry().y()) + " " + std::to_string(w->frameGeometry().width()) +
                          "x" + std::to_string(w->frameGeometry().height()));
    return out;
}

// The contrast ratio the program itself greys its texts by; text reads from
// 3 up.
using kvx::ContrastRatio;

// Captions of a window whose corner, just inside, is not painted `behind` in
// the window's shot: on a theme's gradient, captions in the light colour
// must stand on the dark one.
inline std::vector<std::string> CaptionsNotOn(const QImage& shot, const std::vector<const QWidget*>& captions,
                                              const QColor& behind) {
    std::vector<std::string> out;
    for (const QWidget* c : captions)
        if (const QColor at = shot.pixelColor(c->geometry().topLeft() + QPoint(1, 1)); at != behind)
            out.push_back(Describe(c) + " on " + at.name().toStdString());
    return out;
}

// The window as a PNG under the build's test output, named with the size.
inline bool SaveAtScreenSize(QWidget* w, const std::string& name) {
    const QByteArray env = qgetenv("KVX_TEST_OUTPUT");
    const std::filesystem::path dir =
        env.isEmpty() ? std::filesystem::temp_directory_path() : std::filesystem::path(env.toStdString());
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / (name + "_" + ScreenSizeName() + ".png");
    return w->grab().toImage().save(QString::fromStdString(file.string()));
}

}  // namespace kvx::test
