/*
 * Widens labels, check boxes and radio buttons whose captions need more room than they have.
 * GrowToCaptions visits the form's descendants and passes each one's shortfall, found with
 * CaptionWidth, to Widen. Widen moves neighbours in the same row aside, then calls itself on the
 * parent, up to the window or until there is room enough.
 */
#include "toolkit/fit_captions.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>

namespace kvx {

int CaptionWidth(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        // A result of 0 asks for nothing, since Widen returns when the shortfall is not positive.
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText) return 0;
        return l->sizeHint().width();
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) return w->sizeHint().width();
    return 0;
}

namespace {

int ChildrenReach(const QWidget* parent) {
    // QRect::right() is the last column inside the rectangle, hence the + 1 below.
    int reach = 0;
    for (const QObject* o : parent->children())
        if (auto* c = qobject_cast<const QWidget*>(o); c && !c->isWindow() && !c->isHidden())
            reach = std::max(reach, c->geometry().right() + 1);
    return reach;
}

void Widen(QWidget* w, int by) {
    if (by <= 0) return;
    const QRect r = w->geometry();
    QWidget* parent = w->parentWidget();
    if (w->isWindow() || !parent) {
        w->resize(std::min(r.width() + by, w->maximumWidth()), r.height());
        return;
    }
    // Must be measured before the resize, which may use up this free space.
    const int slack = std::max(0, parent->width() - ChildrenReach(parent));
    w->resize(r.width() + by, r.height());
    for (QObject* o : parent->children()) {
        auto* s = qobject_cast<QWidget*>(o);
        if (!s || s == w || s->isWindow()) continue;
        const QRect g = s->geometry();
        const bool sameRow = g.top() <= r.bottom() && g.bottom() >= r.top();
        // For a widget 100 wide at x 0 growing by 20, right() is 99, so row neighbours starting at
        // 79 or beyond shift by 20.
        if (sameRow && g.left() > r.left() && g.left() >= r.right() - by) s->move(g.x() + by, g.y());
    }
    // The frame keeps the room it had at its right edge, at most a few pixels.
    const int wanted = ChildrenReach(parent) + std::min(slack, 6);
    Widen(parent, wanted - parent->width());
}

}  // namespace

void GrowToCaptions(QWidget* form) {
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->isHidden() && !w->isVisibleTo(form) && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        Widen(w, CaptionWidth(w) - w->width());
    }
}

}  // namespace kvx
