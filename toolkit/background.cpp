#include "toolkit/background.h"

#include <QEvent>
#include <QMdiArea>
#include <QPainter>

#include "platform/qt/colours.h"
#include "toolkit/core/background_bands.h"

namespace kvx {

namespace {

// A frame window whose document area sits inside it, at any depth: the main
// frame keeps its toolbars' band and its document area in one central widget.
bool IsMdiFrame(const QWidget* w) {
    if (qobject_cast<const QMdiArea*>(w)) return true;
    return w->isWindow() && w->findChild<QMdiArea*>() != nullptr;
}

}  // namespace

void cBackGround::GradientForm(QWidget* Form, int64_t Colour1, int64_t Colour2, int32_t Style,
                               bool Track) {
    Detach();
    track_ = Track;
    if (!Form || IsMdiFrame(Form)) return;
    colour1_ = Colour1;
    colour2_ = Colour2;
    style_ = Style;
    fixedSize_ = Form->size();
    form_ = Form;
    Form->installEventFilter(this);
    Form->update();
}

void cBackGround::Detach() {
    if (form_) {
        form_->removeEventFilter(this);
        form_->update();
    }
    form_.clear();
}

bool cBackGround::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_) {
        // The bands are painted in the window's own paint pass, over the
        // client area it has now, so they survive every repaint and resize.
        if (event->type() == QEvent::Paint) PaintGradient();
        else if (event->type() == QEvent::Resize && track_) form_->update();
    }
    return QObject::eventFilter(watched, event);
}

void cBackGround::PaintGradient() {
    if (bands_ == 0) bands_ = GradientBandCount(form_->depth());
    const QSize size = track_ ? form_->size() : fixedSize_;
    auto rgb = [](int64_t value) {
        const QColor c = ColorFromWin(value);
        return c.isValid() ? WinFromColor(c) : 0;
    };
    QPainter p(form_);
    for (const GradientFill& f :
         GradientFills(size.width(), size.height(), rgb(colour1_), rgb(colour2_), style_, bands_)) {
        p.fillRect(QRect(f.left, f.top, f.right - f.left, f.bottom - f.top), ColorFromWin(f.colour));
    }
}

}  // namespace kvx
