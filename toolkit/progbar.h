#pragma once
// The program's progress bar: a value between Min and Max shown as a filled
// bar (from the left, or from the bottom when Vertical), a centred caption that
// can carry the percentage, and a three-dimensional border. Border style 5
// behaves like a flat toolbar button: raised under the pointer, sunken while
// pressed.
#include <QFont>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

namespace kvx {

class ProgBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgBar(QWidget* parent = nullptr);

    // Stored and saved only; it has no effect on the drawing.
    int16_t Align() const { return align_; }
    void SetAlign(int16_t align);
    // Colours are window colour values (0x00BBGGRR or a system colour).
    int64_t BackColor() const { return backColor_; }
    void SetBackColor(int64_t colour);
    int64_t BarColor() const { return barColor_; }
    void SetBarColor(int64_t colour);
    bool Vertical() const { return vertical_; }
    void SetVertical(bool vertical);
    bool AddPercent() const { return addPercent_; }
    void SetAddPercent(bool add);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QFont Font() const { return font_; }
    void SetFont(const QFont& font);
    // In pixel pairs: each unit is two one-pixel rings.
    int16_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int16_t width);
    int64_t CaptionColor() const { return captionColor_; }
    void SetCaptionColor(int64_t colour);
    // 0 <= Min < Max, 1 <= Max, Min <= Value <= Max: the setters clamp.
    int32_t Max() const { return max_; }
    void SetMax(int32_t v);
    int32_t Min() const { return min_; }
    void SetMin(int32_t v);
    int32_t Value() const { return value_; }
    void SetValue(int32_t v);
    // 0 none, 1 sunken, 2 raised, 3 etched, 4 bump, 5 flat with hover and
    // press, 6 raised with press.
    int32_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int32_t style);

    // The text drawn on the bar.
    QString CaptionText() const;

    // The host's property store: keys read in the stored order through the
    // setters, absent keys at their stored defaults.
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

signals:
    void Click();
    void MouseEnter();
    void MouseLeave();
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Relayout();                       // caption position, then paint
    void Paint();                          // the bar with its own border style
    void DrawBarBorder(int16_t width, int32_t style);  // a transient look
    void Changed(const char* name);
    void PointerOutside();

    int16_t align_ = 0;
    int64_t backColor_ = 0x8000000F, barColor_ = 0x8000000D;
    bool vertical_ = false, addPercent_ = false;
    QString caption_;
    QFont font_;
    int16_t borderWidth_ = 1;
    int64_t captionColor_ = 0;
    int32_t max_ = 100, min_ = 0, value_ = 50, borderStyle_ = 1;

    QPointF captionPos_;
    QSize laidOutSize_;  // the size the caption was placed for, also the mouse test's area
    int drawnStyle_ = 1;  // the border shown now: the style's own or a press/hover look
    bool hover_ = false;
    bool afterDblClick_ = false;  // the release ending a double click raises no Click
};

}  // namespace kvx
