#include "ReportPrint.h"

#include "reports/ReportPainter.h"

#include <QPainter>
#include <QPrinter>

bool PrintReport(QPrinter &printer, const ReportLayout &layout)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (std::size_t p = 0; p < layout.pages.size(); ++p) {
        if (p > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        // Whole-sheet coordinates: the printer's own margins are the layout's business.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
        painter.resetTransform();
        painter.translate(paper.topLeft() - pageRect.topLeft());
        PaintReportPage(painter, layout.pages[p], &layout);
    }
    return painter.end();
}
