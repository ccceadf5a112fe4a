/*
 * Prints a report sheet by sheet; the layout is finished first, so that the loop runs over the
 * final page count.
 */
#include "ReportPrint.h"

#include "PreviewPages.h"

#include <QPainter>
#include <QPrinter>

bool PrintReport(QPrinter &printer, PreviewPages &pages)
{
    LayOutAll(pages);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int p = 0; p < pages.PageCount(); ++p) {
        if (p > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        // Whole-sheet coordinates: the printer's own margins are the layout's business.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
        painter.resetTransform();
        // If painting starts at a printable area 5 mm inside the paper, this moves the origin back
        // by 5 mm.
        painter.translate(paper.topLeft() - pageRect.topLeft());
        pages.PaintPage(painter, p);
    }
    return painter.end();
}
