#pragma once
// The program's chart control: a title, an optional legend, a framed plot with
// a value axis and labelled points, and the data as grouped bars, lines,
// stacked bars or points. It draws only when the host calls Refresh; the
// picture stays until the next Refresh.
#include <QFont>
#include <QImage>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/services.h"
#include "toolkit/core/chart_plot.h"

namespace kvx {

class ZozorAzodPro : public QWidget {
    Q_OBJECT
public:
    explicit ZozorAzodPro(QWidget* parent = nullptr);
    ~ZozorAzodPro() override;

    // Colours are window colour values (0x00BBGGRR or a system colour).
    int64_t BackColor() const { return backColor_; }
    void SetBackColor(int64_t colour);
    int64_t ForeColor() const { return foreColor_; }
    void SetForeColor(int64_t colour);
    double HighScale() const { return plot_.HighScale; }
    void SetHighScale(double value);
    double LowScale() const { return plot_.LowScale; }
    void SetLowScale(double value);
    // The chart's own setting: a disabled host window does not change it.
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool enabled);
    QFont Font() const { return font_; }
    void SetFont(const QFont& font);
    int32_t ChartType() const { return plot_.ChartType; }
    void SetChartType(int32_t type);
    void SetSeriesOptions(int Series, std::optional<int64_t> Colour = std::nullopt,
                          const QString& Name = {});
    void Refresh();
    bool DisplayLegend() const { return plot_.DisplayLegend; }
    void SetDisplayLegend(bool show);
    // Row 0 holds the point labels, rows 1.. the series. Throws
    // std::out_of_range past 16 series (the rows before it are kept).
    void RegisterData(const ChartTable& Data);
    bool PlotPoints() const { return plot_.PlotPoints; }
    void SetPlotPoints(bool show);
    QString Title() const { return QString::fromStdString(plot_.Title); }
    void SetTitle(const QString& title);
    double VerticalTickInterval() const { return plot_.VerticalTickInterval; }
    void SetVerticalTickInterval(double step);
    double HorizontalTickFrequency() const { return plot_.HorizontalTickFrequency; }
    void SetHorizontalTickFrequency(double every);
    QFont TitleFont() const { return titleFont_; }
    void SetTitleFont(const QFont& font);

    // The host's property store: loading takes absent keys at their defaults
    // and starts every series black; saving writes all thirteen keys.
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // Where the control's messages go (a Qt message box unless set).
    void SetMessageService(MessageService* messages) { messages_ = messages; }
    const ChartPlot& Plot() const { return plot_; }
    // What the control shows.
    QImage Surface() const;

signals:
    void Click();
    void DblClick();
    void KeyDown(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void KeyUp(int& KeyCode, int& Shift);
    void MouseDown(int& Button, int& Shift, float& X, float& Y);
    void MouseMove(int& Button, int& Shift, float& X, float& Y);
    void MouseUp(int& Button, int& Shift, float& X, float& Y);
    // A saved property was set.
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    class Canvas;
    void ClearSurface();
    // Brings the picture to the control's size (a hidden control gets its
    // resize events only when shown).
    void FitSurface() const;
    void RaiseMouse(QMouseEvent* event, int which);

    ChartPlot plot_;
    int64_t backColor_, foreColor_;
    QFont font_, titleFont_;
    int backStyle_ = 1, borderStyle_ = 0;
    bool afterDblClick_ = false;  // the release ending a double click raises no Click
    mutable QImage surface_;
    std::unique_ptr<MessageService> ownMessages_;
    MessageService* messages_;
};

}  // namespace kvx
