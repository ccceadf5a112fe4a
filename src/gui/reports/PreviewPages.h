#pragma once

#include "reports/ReportLayout.h"

#include <QSizeF>

class QPainter;

// The pages a preview shows and prints, laid out all at once or a few at a time: the preview asks
// for more in idle time and when a page not laid out yet is wanted.
class PreviewPages
{
public:
    virtual ~PreviewPages() = default;
    // The sheet's size in mm.
    virtual QSizeF PageSize() const = 0;
    // The pages laid out so far, and whether they are all.
    virtual int PageCount() const = 0;
    virtual bool Complete() const = 0;
    // Lays out a little more, about a page; nothing once complete.
    virtual void LayOutMore() = 0;
    // Paints a page laid out (from 0), the sheet's top left corner at the painter's origin, in the
    // units of the painter's device.
    virtual void PaintPage(QPainter &painter, int page) = 0;
};

// Lays out until the page (from 0) is there or the pages are complete; true when it is there.
bool LayOutUpTo(PreviewPages &pages, int page);
// Lays out the rest.
void LayOutAll(PreviewPages &pages);

// The pages of a layout made whole beforehand. The layout is referred to, not copied: one laid
// out again in its place is shown after the preview is told (ReportPreviewWindow::PagesChanged).
class LayoutPages : public PreviewPages
{
public:
    explicit LayoutPages(const ReportLayout &layout) : layout_(layout) {}
    QSizeF PageSize() const override;
    int PageCount() const override;
    bool Complete() const override { return true; }
    void LayOutMore() override {}
    void PaintPage(QPainter &painter, int page) override;

private:
    const ReportLayout &layout_;
};

// The pages of a pager, laid out as they are asked for and kept for showing again.
class PagerPages : public PreviewPages
{
public:
    explicit PagerPages(ReportPager &pager) : pager_(pager) {}
    QSizeF PageSize() const override;
    int PageCount() const override { return int(pages_.size()); }
    bool Complete() const override { return pager_.AtEnd(); }
    void LayOutMore() override;
    void PaintPage(QPainter &painter, int page) override;

private:
    ReportPager &pager_;
    std::vector<ReportPage> pages_;
};
