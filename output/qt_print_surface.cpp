#include "output/qt_print_surface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPen>
#include <QPrinter>
#include <cmath>

#include "platform/qt/colours.h"

namespace kvx {

namespace {

constexpr double kTwipsPerInch = 1440;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtPrintSurface::QtPrintSurface(QPaintDevice& device) : device_(device) {}

QtPrintSurface::~QtPrintSurface() {
    if (painter_ && painter_->isActive()) painter_->end();
}

QFont QtPrintSurface::DeviceFont(const GridFont& font) const {
    QFont f(QString::fromStdString(font.Name));
    f.setPointSizeF(font.Size > 0 ? font.Size : 1);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.Strikethrough);
    return f;
}

double QtPrintSurface::UnitsX(double twips) const { return twips * device_.logicalDpiX() / kTwipsPerInch; }
double QtPrintSurface::UnitsY(double twips) const { return twips * device_.logicalDpiY() / kTwipsPerInch; }

double QtPrintSurface::PageWidth() { return device_.width() * kTwipsPerInch / device_.logicalDpiX(); }
double QtPrintSurface::PageHeight() { return device_.height() * kTwipsPerInch / device_.logicalDpiY(); }

double QtPrintSurface::MeasureText(const GridFont& font, std::string_view text) {
    const QFontMetricsF metrics(DeviceFont(font), &device_);
    return metrics.horizontalAdvance(Text(text)) * kTwipsPerInch / device_.logicalDpiX();
}

double QtPrintSurface::MeasureLineHeight(const GridFont& font) {
    const QFontMetricsF metrics(DeviceFont(font), &device_);
    return metrics.lineSpacing() * kTwipsPerInch / device_.logicalDpiY();
}

double QtPrintSurface::MeasureAverageChar(const GridFont& font) {
    const QFontMetricsF metrics(DeviceFont(font), &device_);
    return metrics.averageCharWidth() * kTwipsPerInch / device_.logicalDpiX();
}

QPainter& QtPrintSurface::Painter() {
    if (!painter_) {
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(&device_)) {
            auto* printer = dynamic_cast<QPrinter*>(&device_);
            if (printer && printer->outputFileName().isEmpty() && printer->printerName().isEmpty())
                throw PrintError("No printer is installed.");
            throw PrintError("The printer could not be started.");
        }
        painter_ = std::move(painter);
    }
    return *painter_;
}

void QtPrintSurface::DrawText(double x, double y, const GridFont& font, std::string_view text) {
    if (pastFirstPage_) return;
    QPainter& painter = Painter();
    const QFont f = DeviceFont(font);
    painter.setFont(f);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(f, &device_);
    painter.drawText(QPointF(UnitsX(x), UnitsY(y) + metrics.ascent()), Text(text));
}

void QtPrintSurface::DrawLine(double x1, double y1, double x2, double y2, int64_t colour) {
    if (pastFirstPage_) return;
    QPainter& painter = Painter();
    QColor c = ColorFromWin(colour);
    if (!c.isValid()) c = Qt::black;
    // As wide as a screen pixel, so rules look alike on paper and on screen.
    painter.setPen(QPen(c, std::max(1.0, std::round(UnitsX(15)))));
    painter.drawLine(QPointF(UnitsX(x1), UnitsY(y1)), QPointF(UnitsX(x2), UnitsY(y2)));
}

void QtPrintSurface::StartPage() {
    auto* paged = dynamic_cast<QPagedPaintDevice*>(&device_);
    if (!paged) {
        pastFirstPage_ = true;
        return;
    }
    Painter();
    if (!paged->newPage()) throw PrintError("The printer could not start a new page.");
}

void QtPrintSurface::FinishJob() {
    if (!painter_) Painter();  // an empty job still gives its one page
    painter_->end();
    painter_.reset();
    if (auto* printer = dynamic_cast<QPrinter*>(&device_); printer && printer->printerState() == QPrinter::Error)
        throw PrintError("The printer reported an error.");
}

void QtPrintSurface::AbortJob() {
    if (auto* printer = dynamic_cast<QPrinter*>(&device_); printer && painter_) printer->abort();
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
}

}  // namespace kvx
