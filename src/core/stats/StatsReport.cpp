/*
 * Stacks the statistics lines and the places for charts as bands down new pages, then adds those
 * pages to the end of a report. A running y position decides where a band goes: one that would
 * cross the top of the footer opens a new page first. A page gets its footer band as soon as it is
 * made, and later bands are slipped in ahead of it. Charts are carried as figure numbers alone, so
 * those numbers must match the report's own list of figures.
 */
#include "StatsReport.h"

namespace
{
constexpr double LineHeight = 5;
constexpr double LabelWidth = 110;
} // namespace

std::vector<ReportPage> StatsBlockPages(const ReportTemplate &tpl, const QString &heading,
                                        const std::vector<StatsLine> &lines, int firstFigure, int figureCount,
                                        int firstPageNumber)
{
    std::vector<ReportPage> pages;
    const double left = tpl.marginLeft;
    const double width = tpl.UsableWidth();
    const double bottom = tpl.pageHeight - tpl.marginBottom - tpl.footerBandHeight;
    double y = 0;
    ReportPage *page = nullptr;

    auto newPage = [&] {
        pages.emplace_back();
        // Set again for each page, since emplace_back may move the earlier pages in memory.
        page = &pages.back();
        ReportBand footer;
        footer.kind = BandKind::PageFooter;
        footer.top = bottom;
        footer.height = tpl.footerBandHeight;
        ReportCell number;
        // pages already holds the new page, hence the - 1: with firstPageNumber 4 the first page
        // is 4 and the second 5.
        number.text = PageNumberText(firstPageNumber + int(pages.size()) - 1);
        number.font = tpl.footerFont;
        number.rect = QRectF(left, bottom + tpl.footerTop, width, tpl.footerHeight);
        footer.cells.push_back(number);
        page->bands.push_back(footer);
        y = tpl.marginTop;
    };
    auto band = [&](double height) -> ReportBand & {
        // page is null on the first call, so the title opens the first page and an empty vector is
        // never touched.
        if (!page || y + height > bottom)
            newPage();
        ReportBand b;
        b.kind = BandKind::Statistics;
        b.top = y;
        b.height = height;
        y += height;
        // Before the footer, so that bands stay in order down the page.
        page->bands.insert(page->bands.end() - 1, b);
        // The footer is last again after the insert, so the new band stands just before it. The
        // reference holds only until the next call of band, whose insert may move the bands: fill
        // the cells first.
        return *(page->bands.end() - 2);
    };

    ReportBand &title = band(10);
    ReportCell head;
    head.text = heading;
    head.font = ReportFont{12, true};
    head.rect = QRectF(left, title.top + 2, width, 6);
    title.cells.push_back(head);

    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The evaluation is a sentence: it spans both cells, on two lines.
        const bool last = i + 1 == lines.size();
        ReportBand &b = band(last ? 2 * LineHeight : LineHeight);
        ReportCell label;
        label.text = lines[i].Label;
        label.font = tpl.dataFont;
        label.align = CellAlign::Left;
        label.frame = true;
        label.rect = QRectF(left, b.top, last ? width : LabelWidth, b.height);
        if (last && !lines[i].Value.isEmpty())
            label.text += QStringLiteral(": ") + lines[i].Value;
        b.cells.push_back(label);
        if (!last) {
            ReportCell value = label;
            value.text = lines[i].Value;
            value.align = CellAlign::Centre;
            value.rect = QRectF(left + LabelWidth, b.top, width - LabelWidth, b.height);
            b.cells.push_back(value);
        }
    }
    for (int f = 0; f < figureCount; ++f) {
        ReportBand &b = band(StatsReportFigureHeight + 4);
        ReportCell picture;
        picture.figure = firstFigure + f;
        picture.rect = QRectF(left, b.top + 4, width, StatsReportFigureHeight);
        b.cells.push_back(picture);
    }
    return pages;
}

void AppendStatsBlock(ReportLayout &layout, const ReportTemplate &tpl, const QString &heading,
                      const std::vector<StatsLine> &lines, int firstFigure, int figureCount)
{
    // The range is evaluated once, before a page is added: a layout of 3 pages continues with
    // number 4.
    for (ReportPage &page :
         StatsBlockPages(tpl, heading, lines, firstFigure, figureCount, int(layout.pages.size()) + 1))
        layout.pages.push_back(std::move(page));
}
