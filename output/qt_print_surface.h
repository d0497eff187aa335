#pragma once
// The print surface on any paint device: the current printer, a PDF writer,
// an image. Twips become device units by the device's resolution; a line is
// the font's line spacing. Painting starts at the first drawing, so a printer
// is measured and opened only after its dialog chose it. A printer that
// prints to a file paints on a file print of its own (file_print.h), chosen
// at the first drawing, so the file is replaced only by a whole job.
#include <QFont>
#include <QPainter>
#include <memory>

#include "output/core/print_surface.h"
#include "output/file_print.h"

class QPaintDevice;

namespace kvx {

class QtPrintSurface : public PrintSurface {
public:
    explicit QtPrintSurface(QPaintDevice& device);
    ~QtPrintSurface() override;

    // The font of the device for a grid font, sized for the device.
    QFont DeviceFont(const GridFont& font) const;
    // Whether a page was started (anything drawn).
    bool Started() const { return painter_ != nullptr; }

protected:
    double PageWidth() override;
    double PageHeight() override;
    double MeasureText(const GridFont& font, std::string_view text) override;
    double MeasureLineHeight(const GridFont& font) override;
    double MeasureAverageChar(const GridFont& font) override;
    void DrawText(double x, double y, const GridFont& font, std::string_view text) override;
    void DrawLine(double x1, double y1, double x2, double y2, int64_t colour) override;
    void StartPage() override;
    void FinishJob() override;
    void AbortJob() override;

private:
    QPainter& Painter();
    // The device painted on: the file print once started, else the device.
    QPaintDevice& Device() const;
    double UnitsX(double twips) const;
    double UnitsY(double twips) const;

    QPaintDevice& device_;
    std::unique_ptr<FilePrint> file_;
    std::unique_ptr<QPainter> painter_;
    // Devices without pages (an image) keep only the first page.
    bool pastFirstPage_ = false;
};

}  // namespace kvx
