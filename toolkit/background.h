#pragma once
// Paints a colour gradient of bands over a window's client area and keeps it
// painted until the object ends or is given another window.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <cstdint>

namespace kvx {

class cBackGround : public QObject {
    Q_OBJECT
public:
    explicit cBackGround(QObject* parent = nullptr) : QObject(parent) {}
    ~cBackGround() override { Detach(); }

    // Paints the window's gradient from Colour2 to Colour1 (window colour
    // values) now and on every repaint. Style 0 diagonal, 2 vertical, other
    // values horizontal. With Track the bands follow the window's size;
    // without it they keep the size the window had here. A multiple-document
    // frame is refused and leaves the object detached.
    void GradientForm(QWidget* Form, int64_t Colour1, int64_t Colour2, int32_t Style, bool Track);

    bool Attached() const { return !form_.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Detach();
    void PaintGradient();

    QPointer<QWidget> form_;
    int64_t colour1_ = 0, colour2_ = 0;
    int32_t style_ = 0;
    bool track_ = false;
    int bands_ = 0;  // chosen on the first paint and kept
    QSize fixedSize_;
};

}  // namespace kvx
