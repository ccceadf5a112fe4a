/*
 * Lays report pages out on demand and paints them by index, either from a finished layout or from
 * a pager whose pages are kept once made.
 */
#include "PreviewPages.h"

#include "reports/ReportPainter.h"

bool LayOutUpTo(PreviewPages &pages, int page)
{
    // Page 2 needs three pages, hence the "<="; a shorter report ends the loop by being complete.
    while (pages.PageCount() <= page && !pages.Complete())
        pages.LayOutMore();
    return page < pages.PageCount();
}

void LayOutAll(PreviewPages &pages)
{
    while (!pages.Complete())
        pages.LayOutMore();
}

QSizeF LayoutPages::PageSize() const
{
    return {layout_.pageWidth, layout_.pageHeight};
}

int LayoutPages::PageCount() const
{
    return int(layout_.pages.size());
}

void LayoutPages::PaintPage(QPainter &painter, int page)
{
    // An index outside the pages paints nothing.
    if (page >= 0 && page < PageCount())
        PaintReportPage(painter, layout_.pages[std::size_t(page)], &layout_);
}

QSizeF PagerPages::PageSize() const
{
    return {pager_.PageWidth(), pager_.PageHeight()};
}

void PagerPages::LayOutMore()
{
    if (!pager_.AtEnd())
        pages_.push_back(pager_.Next());
}

void PagerPages::PaintPage(QPainter &painter, int page)
{
    if (page >= 0 && page < PageCount())
        PaintReportPage(painter, pages_[std::size_t(page)], pager_.Figures());
}
