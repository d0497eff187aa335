/*
 * Lets layout rules that know only LayoutItem work on Qt widgets. The Add methods wrap each widget
 * in a WidgetItem and hand it to rules_; the items convert between pixels and twips when the rules
 * read or set them. TargetForm watches one form, whose resize events pass through eventFilter to
 * Resize, which applies the rules with the form's drawing held back. AddCaptions stands apart: it
 * places labels once and registers nothing.
 */
#include "toolkit/resizer.h"

#include <QEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <cmath>

#include "platform/qt/twips.h"

namespace kvx {

// A widget seen by the rules: positions and sizes in twips, fonts in points.
class cResizer::WidgetItem : public LayoutItem {
public:
    WidgetItem(QWidget* w, const cResizer& owner) : w_(w), owner_(owner) {}
    QWidget* widget() const { return w_; }

    // At 15 twips per pixel, a widget at x 20 answers 300. No value comes back once the widget has
    // ended, as w_ is then null.
    std::optional<double> Get(LayoutProp p) const override {
        if (!w_) return std::nullopt;
        const double tpp = TwipsPerPixel(w_);
        switch (p) {
            case LayoutProp::Left: return w_->x() * tpp;
            case LayoutProp::Top: return w_->y() * tpp;
            case LayoutProp::Width: case LayoutProp::ScaleWidth: return w_->width() * tpp;
            case LayoutProp::Height: case LayoutProp::ScaleHeight: return w_->height() * tpp;
            case LayoutProp::FontSize: {
                // Qt answers -1 for a font sized in pixels, so such a widget has no point size to
                // give.
                const double size = w_->font().pointSizeF();
                return size > 0 ? std::optional(size) : std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Each call changes one side and keeps the others as they are now. ScaleWidth and ScaleHeight
    // can be read but not set, and values that are not finite are refused before the conversion to
    // whole pixels.
    bool Set(LayoutProp p, double v) override {
        if (!w_ || !std::isfinite(v)) return false;
        if (p == LayoutProp::FontSize) {
            if (v <= 0) return false;
            QFont f = w_->font();
            f.setPointSizeF(v);
            w_->setFont(f);
            return true;
        }
        const int px = TwipsToPixels(v, w_);
        switch (p) {
            case LayoutProp::Left: w_->move(px, w_->y()); return true;
            case LayoutProp::Top: w_->move(w_->x(), px); return true;
            // A negative size is refused, as an invalid property value.
            case LayoutProp::Width: if (px < 0) return false; w_->resize(px, w_->height()); return true;
            case LayoutProp::Height: if (px < 0) return false; w_->resize(w_->width(), px); return true;
            default: return false;
        }
    }

    // A form inside an MDI area is not a window to Qt, so its subwindow parent is checked too.
    // form_ is read at each call, so a later TargetForm changes the answer.
    bool IsForm() const override {
        return w_ && (w_->isWindow() || w_ == owner_.form_ ||
                      qobject_cast<QMdiSubWindow*>(w_->parentWidget()));
    }

    // Only direct children count; a widget nested deeper belongs to its own parent.
    bool Contains(const LayoutItem& child) const override {
        const auto* c = dynamic_cast<const WidgetItem*>(&child);
        return w_ && c && c->w_ && c->w_->parentWidget() == w_;
    }

private:
    QPointer<QWidget> w_;
    const cResizer& owner_;
};

cResizer::cResizer(QObject* parent) : QObject(parent) {
    // The flag travels by reference, so a directly connected slot can change the value the rules
    // see.
    rules_.BeforeResizing = [this](bool& value) { emit BeforeResizing(value); };
}

cResizer::~cResizer() {
    if (form_) form_->removeEventFilter(this);
}

// A living widget keeps one item however often it is named, so rules can compare pointers. A stale
// item is replaced in lookup_ but stays in items_.
LayoutItem* cResizer::Item(QWidget* widget) {
    if (!widget) return nullptr;
    WidgetItem*& slot = lookup_[widget];
    // A widget that ended may have left its address to a new one.
    if (!slot || slot->widget() != widget) {
        items_.push_back(std::make_unique<WidgetItem>(widget, *this));
        slot = items_.back().get();
    }
    return slot;
}

// A null widget becomes a null entry, so positions in the list still match.
std::vector<LayoutItem*> cResizer::Items(const QList<QWidget*>& widgets) {
    std::vector<LayoutItem*> out;
    out.reserve(widgets.size());
    for (QWidget* w : widgets) out.push_back(Item(w));
    return out;
}

QList<QWidget*> cResizer::FormControls(QWidget* form) {
    QList<QWidget*> out;
    if (!form) return out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Names starting with "qt_" are those Qt gives to inner parts, such as a scroll area's
        // viewport.
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith("qt_")) out.push_back(w);
    }
    return out;
}

void cResizer::TargetForm(QWidget* form) {
    if (form_) form_->removeEventFilter(this);
    form_ = form;
    if (form_) form_->installEventFilter(this);
}

// The form already has its new size when this event arrives. The base filter returns false, so the
// form still handles the event itself.
bool cResizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && event->type() == QEvent::Resize) Resize();
    return QObject::eventFilter(watched, event);
}

void cResizer::Resize() {
    // A rule that sizes the form can send a resize event back through eventFilter; this check ends
    // such a nested call.
    if (rules_.Busy()) return;
    // Nothing is drawn while the controls move, so the window shows only the
    // finished layout.
    // Only the form's own setting is put back: one inherited from a container
    // that froze its drawing for a moment (a window area maximizing its
    // window) must not stay on the form after the container thaws.
    QPointer<QWidget> frozen = form_;
    const bool frozenBefore = frozen && frozen->testAttribute(Qt::WA_ForceUpdatesDisabled);
    if (frozen && !frozenBefore) frozen->setUpdatesEnabled(false);
    rules_.Apply();
    // The local pointer thaws the same form that was frozen, even if a slot has changed the
    // target, and is null if that form has ended.
    if (frozen && !frozenBefore) frozen->setUpdatesEnabled(true);
    emit AfterResizing();
}

void cResizer::AddRule(int32_t type, QWidget* reference, int32_t offset, const QList<QWidget*>& controls) {
    rules_.AddRule(type, Item(reference), offset, Items(controls));
}

void cResizer::AddMaxHeight(int32_t height, const QList<QWidget*>& controls) {
    rules_.AddMaxHeight(height, Items(controls));
}

void cResizer::AddMaxWidth(int32_t width, const QList<QWidget*>& controls) {
    rules_.AddMaxWidth(width, Items(controls));
}

void cResizer::AddPropotional(QWidget* form, const QList<QWidget*>& controls) {
    if (!form) return;
    // An empty list is filled in now, so controls created later are not covered by the rule.
    rules_.AddPropotional(*Item(form), Items(controls.isEmpty() ? FormControls(form) : controls));
}

void cResizer::KeepFormProportional(QWidget* form) {
    if (!form) return;
    rules_.KeepFormProportional(*Item(form));
}

void cResizer::AddFontResizing(QWidget* form, const QList<QWidget*>& controls) {
    if (!form) return;
    rules_.AddFontResizing(*Item(form), Items(controls.isEmpty() ? FormControls(form) : controls));
}

// The label sits in the container's coordinates but is placed by the control's geometry, which is
// relative to the control's own parent, so the two fit when the control is a direct child of the
// container.
void cResizer::AddCaptions(QWidget* form, QWidget* container, int16_t gap, int32_t position,
                           const QList<QWidget*>& controls) {
    if (!form) return;
    QWidget* parent = container ? container : form;
    const double gapPx = gap / TwipsPerPixel(parent);
    // The list is taken before the first label exists, so the new labels do not join this loop.
    for (QWidget* control : controls.isEmpty() ? FormControls(form) : controls) {
        if (!control) continue;
        const QString tag = control->property("Tag").toString();
        if (tag.isEmpty()) continue;
        ++labelCounter_;
        auto* label = new QLabel(parent);
        label->setObjectName(QStringLiteral("ctlLabel%1").arg(labelCounter_));
        label->setText(" " + tag);
        label->setAutoFillBackground(false);  // transparent over the container
        label->setFont(parent->font());
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, parent->palette().color(QPalette::WindowText));
        label->setPalette(pal);
        // Must follow the text and font, since the size read below depends on both.
        label->adjustSize();
        const QRect c = control->geometry();
        const double lw = label->width(), lh = label->height();
        double x = label->x(), y = label->y();
        // With a gap of 4 pixels, a 40 by 16 label above a control at (100, 50) and 80 wide goes
        // to x = 100 + 40 - 20 = 120 and y = 50 - 16 - 4 = 30. An unknown position leaves the
        // label where it was created.
        switch (position) {
            case 0: x = c.x() + c.width() / 2.0 - lw / 2; y = c.y() - lh - gapPx; break;
            case 1: x = c.x() + c.width() / 2.0 - lw / 2; y = c.y() + c.height() + gapPx; break;
            case 2: x = c.x() - lw - gapPx; y = c.y() + c.height() / 2.0 - lh / 2; break;
            case 3: x = c.x() + c.width() + gapPx; y = c.y() + c.height() / 2.0 - lh / 2; break;
            default: break;
        }
        label->move(static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y)));
        // A child added to a parent already on screen stays hidden until it is shown.
        label->setVisible(true);
    }
}

}  // namespace kvx
