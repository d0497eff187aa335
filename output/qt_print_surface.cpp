/*
 * Paints a print job given in twips on a paint device, and gives measurements back in twips.
 * Measuring needs no open job; the first drawing, new page or finish goes through Painter(), which
 * picks a file print or the device itself and begins painting. From then on Device() leads both
 * measuring and drawing to the file print, if there is one. FinishJob ends the painter and saves
 * the file, while AbortJob drops both; failures to start, page or finish are thrown as PrintError.
 */
#include "output/qt_print_surface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPen>
#include <QPrinter>
#include <cmath>

#include "platform/qt/colours.h"
#include "toolkit/current_printer.h"

namespace kvx {

namespace {

constexpr double kTwipsPerInch = 1440;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtPrintSurface::QtPrintSurface(QPaintDevice& device) : device_(device) {}

QtPrintSurface::~QtPrintSurface() {
    // The painter must end while the device it paints on still exists, and that device may belong
    // to file_.
    if (painter_ && painter_->isActive()) painter_->end();
    // A file print not finished writes nothing: the old file stays.
}

QPaintDevice& QtPrintSurface::Device() const {
    if (file_) return file_->Device();
    return device_;
}

QFont QtPrintSurface::DeviceFont(const GridFont& font) const {
    QFont f(QString::fromStdString(font.Name));
    // Qt refuses a point size of zero or less, so such a font is set at 1 point instead of keeping
    // a default size.
    f.setPointSizeF(font.Size > 0 ? font.Size : 1);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.Strikethrough);
    return f;
}

// Each axis uses its own resolution, as the two may differ. At 600 dots per inch, 720 twips give
// 720 * 600 / 1440 = 300 units.
double QtPrintSurface::UnitsX(double twips) const { return twips * Device().logicalDpiX() / kTwipsPerInch; }
double QtPrintSurface::UnitsY(double twips) const { return twips * Device().logicalDpiY() / kTwipsPerInch; }

// The reverse of UnitsX: a page 4800 units wide at 600 dots per inch is 4800 * 1440 / 600 = 11520
// twips, or 8 inches.
double QtPrintSurface::PageWidth() { return Device().width() * kTwipsPerInch / Device().logicalDpiX(); }
double QtPrintSurface::PageHeight() { return Device().height() * kTwipsPerInch / Device().logicalDpiY(); }

double QtPrintSurface::MeasureText(const GridFont& font, std::string_view text) {
    // Metrics made for the device count in its units, so the result needs only the conversion back
    // to twips. Metrics for the screen would give widths that do not match the printed text.
    const QFontMetricsF metrics(DeviceFont(font), &Device());
    return metrics.horizontalAdvance(Text(text)) * kTwipsPerInch / Device().logicalDpiX();
}

double QtPrintSurface::MeasureLineHeight(const GridFont& font) {
    const QFontMetricsF metrics(DeviceFont(font), &Device());
    return metrics.lineSpacing() * kTwipsPerInch / Device().logicalDpiY();
}

double QtPrintSurface::MeasureAverageChar(const GridFont& font) {
    const QFontMetricsF metrics(DeviceFont(font), &Device());
    return metrics.averageCharWidth() * kTwipsPerInch / Device().logicalDpiX();
}

QPainter& QtPrintSurface::Painter() {
    if (!painter_) {
        // The cast gives null for an image or a PDF writer, which then skip both printer checks
        // and go straight to begin.
        auto* printer = dynamic_cast<QPrinter*>(&device_);
        if (printer && FilePrint::PrintsToFile(*printer)) {
            if (!file_) file_ = std::make_unique<FilePrint>(*printer);
        } else if (printer && printer->printerName().isEmpty()) {
            // Started, a printer without a name stays active for good and
            // refuses the file of the next print: it is never started.
            throw PrintError("No printer is installed.");
        }
        // The painter stays local until begin succeeds, because a non-null painter_ means a
        // started job to Started(), FinishJob and AbortJob. After a throw it is still null, so the
        // next drawing tries again from the start.
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(&Device())) {
            file_.reset();
            RenewCurrentPrinterIfStuck();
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
    const QFontMetricsF metrics(f, &Device());
    // Qt places text by its baseline, while y is the top of the line; adding the ascent moves from
    // one to the other.
    painter.drawText(QPointF(UnitsX(x), UnitsY(y) + metrics.ascent()), Text(text));
}

// The pen is 15 twips wide, rounded to whole units and at least one: 1 unit at 96 dots per inch,
// and 6.25 rounded to 6 at 600. A colour that gives no valid QColor is drawn black.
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
    // On a device without pages the later drawings are dropped; otherwise the second page would be
    // painted over the first.
    if (!dynamic_cast<QPagedPaintDevice*>(&device_)) {
        pastFirstPage_ = true;
        return;
    }
    Painter();  // the page goes to the device painted on, a file print's writer
    if (!static_cast<QPagedPaintDevice&>(Device()).newPage()) throw PrintError("The printer could not start a new page.");
}

void QtPrintSurface::FinishJob() {
    if (!painter_) Painter();  // an empty job still gives its one page
    // The pages are complete only once the painter has ended, so this comes before Save. If ending
    // fails, Save is skipped and the target file is not replaced.
    const bool ended = painter_->end();
    painter_.reset();
    if (file_) {
        // Moved into a local, the file print is released on every way out, including the throws,
        // and the surface no longer paints on it.
        const std::unique_ptr<FilePrint> file = std::move(file_);
        if (!ended) throw PrintError("Could not write " + file->Target() + ": the pages could not be finished");
        if (const auto failure = file->Save()) throw PrintError(*failure);
        return;
    }
    if (auto* printer = dynamic_cast<QPrinter*>(&device_); printer && printer->printerState() == QPrinter::Error)
        throw PrintError("The printer reported an error.");
}

void QtPrintSurface::AbortJob() {
    // Only a direct print is aborted on the printer, and before the painter ends, since ending it
    // first would complete the job. A file print is simply dropped without Save.
    if (auto* printer = dynamic_cast<QPrinter*>(&device_); printer && painter_ && !file_) printer->abort();
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    file_.reset();
}

}  // namespace kvx
