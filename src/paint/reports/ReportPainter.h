#pragma once

#include "reports/ReportLayout.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QString>

class QPaintDevice;
class QPainter;

// The font of a report cell: Arial, which the Liberation Sans of the same metrics stands in for
// where Arial is not installed, unhinted so that its metrics scale with the device.
QFont ReportQFont(const ReportFont &font);

// Measures with the report fonts at the resolution of the printed page.
class FontMeasure : public TextMeasure
{
public:
    FontMeasure();
    ~FontMeasure() override;
    double TextWidth(const ReportFont &font, const QString &text) override;
    double TextHeight(const ReportFont &font, const QString &text, double width, bool wrap) override;

private:
    struct Device;
    Device *device_;
};

// Paints one page on the painter's device, the sheet's top left corner at the device's origin.
// Pictures of the page come from the layout's figures (none without a layout).
void PaintReportPage(QPainter &painter, const ReportPage &page, const ReportLayout *layout = nullptr);
// The same with the pictures from a list of figures.
void PaintReportPage(QPainter &painter, const ReportPage &page, const std::vector<ReportFigure> &figures);

// Writes the report as a PDF file (A4, searchable text, fonts embedded) of the version: PDF/A-1b
// for archives. False when the file cannot be written whole, with the reason in *reason; an earlier
// file of that name is then left as it was.
bool WriteReportPdf(const ReportLayout &layout, const QString &path, const QString &title,
                    QPagedPaintDevice::PdfVersion version = QPagedPaintDevice::PdfVersion_1_4,
                    QString *reason = nullptr);

// The same, laid out while it is written: each page is painted as the pager gives it and then
// dropped, so that a long report needs no more memory than a short one. Takes every page the pager
// has left.
bool WriteReportPdf(ReportPager &pager, const QString &path, const QString &title,
                    QPagedPaintDevice::PdfVersion version = QPagedPaintDevice::PdfVersion_1_4,
                    QString *reason = nullptr);
