/*
 * Shows a report's pages in a scrolling view and drives it from a tool bar with printing, zoom and
 * page navigation. Control runs both ways: the page box and the buttons go through GoToPage to the
 * view's scroll bars, and a scroll, zoom or resize calls back into the window, which rewrites the
 * page box and the total. Pages are laid out piecemeal through PreviewPages, when asked for or
 * from a timer. The view makes a picture of a page on first sight and keeps it until the zoom or
 * the pages change, or the pictures take too much memory.
 */
#include "ReportPreviewWindow.h"

#include "PreviewPages.h"
#include "ReportPreview.h"
#include "ReportPrint.h"
#include "app/Dialogs.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
constexpr double MmPerInch = 25.4;
// The zooms of the zoom box, in per cent; its first two entries fit the page instead.
constexpr int ZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
// Item data of the two fitting entries: negative, so that they cannot equal a percentage from
// ZoomSteps.
constexpr int FitWidthItem = -1;
constexpr int WholePageItem = -2;
// Pictures of pages kept for scrolling back, beyond those in sight.
constexpr qint64 CacheBytes = 96ll << 20;
} // namespace

// The pages one under another on a grey ground, centred, each with a frame and a shadow. A page is
// painted into a picture when it first comes into sight at the current zoom.
class ReportPageView : public QAbstractScrollArea
{
public:
    // None keeps the zoom as it was set; Width and Page have it worked out again when the viewport
    // changes size.
    enum class Fit { None, Width, Page };

    ReportPageView(PreviewPages &pages, QWidget *parent) : QAbstractScrollArea(parent), pages_(pages)
    {
        // The viewport fills itself with the dark ground before a paint event, so paintEvent draws
        // nothing but the pages.
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
        verticalScrollBar()->setSingleStep(40);
        horizontalScrollBar()->setSingleStep(40);
        // Setting a bar to the value it already has emits nothing, which is why ShowPage and
        // UpdateBars call scrolled themselves as well.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (scrolled)
                scrolled();
        });
    }

    std::function<void(int)> painted; // a page was painted
    std::function<void()> scrolled;   // the page in sight may have changed

    double Zoom() const { return zoom_; }
    Fit FitMode() const { return fit_; }

    // A page in viewport pixels at the current zoom. A4 at 96 dpi and zoom 1 gives 210 / 25.4 * 96
    // = 794 by 1123. The rounding is done here alone, so that positions, scroll ranges and
    // pictures agree on one size.
    QSize PageSize() const
    {
        const QSizeF mm = pages_.PageSize();
        const double scale = Dpi() / MmPerInch * zoom_;
        return {int(std::lround(mm.width() * scale)), int(std::lround(mm.height() * scale))};
    }

    // Changes the zoom and keeps the same spot of the same page at the top of the viewport. The
    // zoom argument counts only with Fit::None; the fitting modes work it out from the viewport.
    void SetZoom(double zoom, Fit fit)
    {
        // Taken before zoom_ changes, since PageTop and Pitch depend on it. The offset is kept as
        // a share of the pitch: 300 pixels at a pitch of 1139 is 0.263, which at double zoom, with
        // a pitch of 2261, becomes 596 pixels. It is negative when the current page still begins
        // below the viewport's top.
        const int page = CurrentPage();
        const double within =
            Pitch() > 0 ? double(verticalScrollBar()->value() - PageTop(page)) / Pitch() : 0;
        // fit_ has to be set first, because FittingZoom reads it.
        fit_ = fit;
        zoom_ = fit == Fit::None ? zoom : FittingZoom();
        cache_.clear();
        // The range must suit the new page size before the value is set, or the bar would clamp
        // the value to the old range.
        UpdateBars();
        verticalScrollBar()->setValue(PageTop(page) + int(std::lround(within * Pitch())));
        viewport()->update();
    }

    // The pages changed: their pictures are remade, the count read again.
    void Reset()
    {
        cache_.clear();
        UpdateBars();
        viewport()->update();
    }
    // More pages were laid out: the same pictures, a longer scroll.
    void Grown() { UpdateBars(); }

    // The page at a point a quarter of the way down the viewport, so that a page becomes current a
    // little before its top edge reaches the top. With a pitch of 1139 and a viewport 800 high,
    // page 1 takes over at scroll value 939, as 939 + 200 = 1139.
    int CurrentPage() const
    {
        const int count = pages_.PageCount();
        if (count <= 1)
            return 0;
        const QScrollBar *bar = verticalScrollBar();
        // When several pages fit in sight, the last one may never reach that point, so the end of
        // the scroll stands for it. This holds only once the layout is complete; before that the
        // end still moves.
        if (bar->maximum() > 0 && bar->value() == bar->maximum() && pages_.Complete())
            return count - 1;
        return std::clamp((bar->value() + viewport()->height() / 4) / Pitch(), 0, count - 1);
    }

    // Leaves the gap above the page in sight: page 2 at a pitch of 1139 scrolls to 2278. The bar
    // clamps a value beyond its range. scrolled is called even if the bar did not move, so that
    // the page box goes back to the page really in sight.
    void ShowPage(int page)
    {
        verticalScrollBar()->setValue(PageTop(page) - Gap);
        if (scrolled)
            scrolled();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        const QSize size = PageSize();
        const int count = pages_.PageCount();
        const int top = verticalScrollBar()->value();
        const int x = Left();
        // Only the pages near the viewport are drawn. With a pitch of 1139, a scroll value of 1500
        // and a viewport 800 high, first is 1484 / 1139 = 1 and last is 2300 / 1139 = 2. Without
        // pages last is -1 and the loop does not run.
        const int first = std::max(0, (top - Gap) / Pitch());
        const int last = std::min(count - 1, (top + viewport()->height()) / Pitch());
        for (int page = first; page <= last; ++page) {
            const QRect rect(QPoint(x, PageTop(page) - top), size);
            painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 90));
            painter.drawImage(rect.topLeft(), Picture(page));
            painter.setPen(palette().color(QPalette::Shadow));
            painter.drawRect(rect.adjusted(-1, -1, 0, 0));
        }
        // Comes after the drawing, when the pictures just made are counted too and no reference
        // returned by Picture is still in use.
        Forget(first, last);
    }

    // In a fitting mode the zoom follows the viewport. The tolerance spares the pictures when the
    // zoom would hardly change, because SetZoom throws them all away.
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        if (fit_ != Fit::None && std::abs(FittingZoom() - zoom_) > 1e-3)
            SetZoom(zoom_, fit_);
        else
            UpdateBars();
    }

    // Nothing is shifted on the screen: paintEvent places the pages from the values of the bars,
    // so a repaint is enough.
    void scrollContentsBy(int, int) override { viewport()->update(); }

    void wheelEvent(QWheelEvent *event) override
    {
        // Ctrl with the wheel zooms, as in most viewers.
        if (event->modifiers().testFlag(Qt::ControlModifier) && zoomed) {
            zoomed(event->angleDelta().y() > 0 ? 1 : -1);
            event->accept();
            return;
        }
        QAbstractScrollArea::wheelEvent(event);
    }

public:
    std::function<void(int)> zoomed; // Ctrl+wheel: one step in (1) or out (-1)

private:
    static constexpr int Gap = 16;

    int Dpi() const { return viewport()->logicalDpiX(); }
    int Pitch() const { return std::max(1, PageSize().height() + Gap); }
    int PageTop(int page) const { return Gap + page * Pitch(); }
    // Centres the page while a gap fits on both sides: 794 in a viewport of 1000 leaves 206, so it
    // starts at 103. Otherwise it starts one gap in and follows the horizontal bar, whose range
    // UpdateBars opens under the same condition.
    int Left() const
    {
        const int width = PageSize().width();
        const int free = viewport()->width() - width;
        return free >= 2 * Gap ? free / 2 : Gap - horizontalScrollBar()->value();
    }

    // The zoom at which the page and a gap on either side just fill the viewport: 1000 pixels at
    // 96 dpi give A4 a width zoom of 968 / 793.7 = 1.22. The floor of 0.05 keeps the zoom positive
    // when the viewport is smaller than the gaps.
    double FittingZoom() const
    {
        const QSizeF mm = pages_.PageSize();
        const double unit = Dpi() / MmPerInch;
        const double width = (viewport()->width() - 2.0 * Gap) / (mm.width() * unit);
        if (fit_ == Fit::Width)
            return std::max(0.05, width);
        const double height = (viewport()->height() - 2.0 * Gap) / (mm.height() * unit);
        return std::max(0.05, std::min(width, height));
    }

    // Three pages at a pitch of 1139 take 16 + 3417 = 3433 pixels, so a viewport 800 high scrolls
    // up to 2633. scrolled is called at the end because the page count may have changed although
    // the bar did not move.
    void UpdateBars()
    {
        const QSize size = PageSize();
        const int height = Gap + pages_.PageCount() * Pitch();
        verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        horizontalScrollBar()->setRange(0, std::max(0, size.width() + 2 * Gap - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        if (scrolled)
            scrolled();
    }

    // Returns the page's picture, painting it on the first request. The reference points into the
    // cache and holds until the entry is dropped. The picture has the screen's physical pixels, so
    // at a device pixel ratio of 2 it is twice as wide and high as PageSize.
    const QImage &Picture(int page)
    {
        auto found = cache_.find(page);
        if (found != cache_.end())
            return found->second;
        const qreal ratio = viewport()->devicePixelRatioF();
        QImage image(PageSize() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        // The page scales itself from mm by its device's resolution: the screen's, zoomed below.
        const int dotsPerMeter = int(std::lround(Dpi() / MmPerInch * 1000));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is moved into the cache.
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
            painter.scale(zoom_, zoom_);
            pages_.PaintPage(painter, page);
        }
        if (painted)
            painted(page);
        return cache_.emplace(page, std::move(image)).first->second;
    }

    // Drops the pictures farthest from those in sight while they take too much memory.
    void Forget(int first, int last)
    {
        qint64 bytes = 0;
        for (const auto &[page, image] : cache_)
            bytes += image.sizeInBytes();
        // The map is ordered by page, so the farthest picture is at one of its ends: with pages 10
        // to 11 in sight and 2 to 14 kept, page 2 is 8 away and page 14 only 3, so page 2 goes.
        // Once the farthest one is itself in sight, all the rest are too, and the loop stops even
        // above the limit.
        while (bytes > CacheBytes && !cache_.empty()) {
            const auto front = cache_.begin();
            const auto back = std::prev(cache_.end());
            const bool dropFront = first - front->first >= back->first - last;
            const auto drop = dropFront ? front : back;
            if (drop->first >= first && drop->first <= last)
                break;
            bytes -= drop->second.sizeInBytes();
            cache_.erase(drop);
        }
    }

    PreviewPages &pages_;
    double zoom_ = 1;
    Fit fit_ = Fit::None;
    std::map<int, QImage> cache_;
};

ReportPreviewWindow::ReportPreviewWindow(PreviewPages &pages, std::uint8_t lang, const QString &documentName,
                                         QWidget *parent)
    : QDialog(parent), pages_(pages), lang_(lang)
{
    setObjectName(QString::fromLatin1(ReportPreviewName));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Zero margins and full page open the whole sheet to the painter. These are only the starting
    // values, since the print dialog works on the same printer_.
    printer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                       QPageLayout::Millimeter));
    printer_.setFullPage(true);
    printer_.setDocName(documentName);

    auto *tools = new QToolBar(this);
    tools->setMovable(false);
    tools->setFloatable(false);
    QAction *print = tools->addAction(PreviewText::Print.Text(lang));
    print->setObjectName(QString::fromLatin1(PrintActionName));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &ReportPreviewWindow::Print);
    tools->addSeparator();

    QAction *zoomOut = tools->addAction(PreviewText::ZoomOut.Text(lang));
    zoomOut->setIconText(QStringLiteral("\u2212"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { StepZoom(-1); });
    zoomBox_ = new QComboBox(tools);
    zoomBox_->setToolTip(PreviewText::Zoom.Text(lang));
    zoomBox_->addItem(PreviewText::FitWidth.Text(lang), FitWidthItem);
    zoomBox_->addItem(PreviewText::WholePage.Text(lang), WholePageItem);
    for (const int percent : ZoomSteps)
        zoomBox_->addItem(QStringLiteral("%1 %").arg(percent), percent);
    tools->addWidget(zoomBox_);
    QAction *zoomIn = tools->addAction(PreviewText::ZoomIn.Text(lang));
    zoomIn->setIconText(QStringLiteral("+"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, this, [this] { StepZoom(1); });
    tools->addSeparator();

    const auto navigation = [&](const TextPair &text, QStyle::StandardPixmap icon, auto go) {
        QAction *a = tools->addAction(style()->standardIcon(icon), text.Text(lang));
        connect(a, &QAction::triggered, this, go);
        return a;
    };
    navigation(PreviewText::FirstPage, QStyle::SP_MediaSkipBackward, [this] { GoToPage(0); });
    navigation(PreviewText::PreviousPage, QStyle::SP_MediaSeekBackward,
               [this] { GoToPage(CurrentPage() - 1); });
    pageBox_ = new QSpinBox(tools);
    pageBox_->setToolTip(PreviewText::PageNumber.Text(lang));
    // Without keyboard tracking a typed 12 is reported once, when the entry is finished, and does
    // not lead to page 1 on the way.
    pageBox_->setKeyboardTracking(false);
    pageBox_->setAlignment(Qt::AlignRight);
    tools->addWidget(pageBox_);
    pageTotal_ = new QLabel(tools);
    pageTotal_->setContentsMargins(4, 0, 4, 0);
    tools->addWidget(pageTotal_);
    navigation(PreviewText::NextPage, QStyle::SP_MediaSeekForward, [this] { GoToPage(CurrentPage() + 1); });
    navigation(PreviewText::LastPage, QStyle::SP_MediaSkipForward, [this] {
        LayOutAll(pages_);
        GoToPage(pages_.PageCount() - 1);
    });
    tools->addSeparator();
    QAction *close = tools->addAction(PreviewText::Close.Text(lang));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    // The exports in a row of their own, so that a narrow screen does not push them behind the
    // tool bar's overflow button.
    exportBar_ = new QToolBar(this);
    exportBar_->setObjectName(QString::fromLatin1(ExportBarName));
    exportBar_->setMovable(false);
    exportBar_->setFloatable(false);

    view_ = new ReportPageView(pages_, this);
    view_->painted = [this](int page) { emit PagePainted(page); };
    view_->scrolled = [this] { UpdateNavigation(); };
    view_->zoomed = [this](int direction) { StepZoom(direction); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(exportBar_);
    layout->addWidget(view_, 1);

    // valueChanged also fires when code sets the box, so UpdateNavigation has to block it.
    // activated fires for the user's choice alone, so setting the index below starts no zoom.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) { GoToPage(page - 1); });
    connect(zoomBox_, &QComboBox::activated, this, &ReportPreviewWindow::ChooseZoom);
    zoomBox_->setCurrentIndex(zoomBox_->findData(100));

    idle_ = new QTimer(this);
    // An interval of 0 fires whenever the event loop has nothing else to do.
    idle_->setInterval(0);
    connect(idle_, &QTimer::timeout, this, &ReportPreviewWindow::LayOutInIdleTime);
    // Has to come after the view, the page box, its label and the timer are made: it resets the
    // view, which calls UpdateNavigation through scrolled.
    PagesChanged();
    view_->setFocus();
}

ReportPreviewWindow::~ReportPreviewWindow() = default;

// The first page is laid out at once, so that there is something to show; the others are left to
// the idle timer.
void ReportPreviewWindow::PagesChanged()
{
    LayOutUpTo(pages_, 0);
    view_->Reset();
    if (!pages_.Complete())
        idle_->start();
}

int ReportPreviewWindow::PageCount() const
{
    return pages_.PageCount();
}

bool ReportPreviewWindow::PagesComplete() const
{
    return pages_.Complete();
}

int ReportPreviewWindow::CurrentPage() const
{
    return view_->CurrentPage();
}

double ReportPreviewWindow::Zoom() const
{
    return view_->Zoom();
}

QSize ReportPreviewWindow::PageSizeOnScreen() const
{
    return view_->PageSize();
}

// A page past the end becomes the last one: index 9 in a report of 5 pages goes to index 4. A
// negative index is ignored, so Previous does nothing on the first page. In an empty report the
// last index is -1, which is raised to 0.
void ReportPreviewWindow::GoToPage(int page)
{
    if (page < 0)
        return;
    const int before = pages_.PageCount();
    if (!LayOutUpTo(pages_, page))
        page = pages_.PageCount() - 1;
    // The scroll range has to take in the new pages before ShowPage sets a value inside it.
    if (pages_.PageCount() != before)
        view_->Grown();
    view_->ShowPage(std::max(0, page));
}

// Does one step of layout per timer tick, so that input and painting are served between the steps.
void ReportPreviewWindow::LayOutInIdleTime()
{
    if (pages_.Complete()) {
        idle_->stop();
        return;
    }
    pages_.LayOutMore();
    view_->Grown();
    if (pages_.Complete())
        idle_->stop();
}

// Called through the view's scrolled. The blocker is needed because a changed value would
// otherwise go to GoToPage and pull the scroll position to the top of that page. An empty report
// still shows 1 of 1, as the box needs a valid range.
void ReportPreviewWindow::UpdateNavigation()
{
    const QSignalBlocker block(pageBox_);
    const int count = std::max(1, pages_.PageCount());
    pageBox_->setRange(1, count);
    pageBox_->setValue(view_->CurrentPage() + 1);
    pageTotal_->setText(pages_.Complete() ? QStringLiteral("/ %1").arg(count)
                                          : QStringLiteral("/ %1+").arg(count));
}

void ReportPreviewWindow::UpdateZoomBox()
{
    const QSignalBlocker block(zoomBox_);
    switch (view_->FitMode()) {
    case ReportPageView::Fit::Width:
        zoomBox_->setCurrentIndex(zoomBox_->findData(FitWidthItem));
        return;
    case ReportPageView::Fit::Page:
        zoomBox_->setCurrentIndex(zoomBox_->findData(WholePageItem));
        return;
    case ReportPageView::Fit::None:
        break;
    }
    // Rounded, since a zoom stored as a fraction need not give back a whole number when multiplied
    // by 100, and findData looks for the exact integer.
    const int percent = int(std::lround(view_->Zoom() * 100));
    const int index = zoomBox_->findData(percent);
    if (index >= 0) {
        zoomBox_->setCurrentIndex(index);
        return;
    }
    zoomBox_->setCurrentIndex(-1);
}

// The 1 passed with the fitting modes is a filler: SetZoom ignores it there.
void ReportPreviewWindow::ChooseZoom(int index)
{
    const int item = zoomBox_->itemData(index).toInt();
    if (item == FitWidthItem)
        view_->SetZoom(1, ReportPageView::Fit::Width);
    else if (item == WholePageItem)
        view_->SetZoom(1, ReportPageView::Fit::Page);
    else
        view_->SetZoom(item / 100.0, ReportPageView::Fit::None);
    UpdateZoomBox();
}

// Goes to the next entry of ZoomSteps and leaves any fitting mode: from a fitted 122 % one step in
// gives 125 and one step out gives 100. The half per cent keeps a zoom that is practically on an
// entry from stepping to that same entry. From 400 a step in gives 400 again.
void ReportPreviewWindow::StepZoom(int direction)
{
    const double percent = view_->Zoom() * 100;
    int next = 0;
    if (direction > 0) {
        const auto *step = std::find_if(std::begin(ZoomSteps), std::end(ZoomSteps),
                                        [&](int p) { return p > percent + 0.5; });
        next = step == std::end(ZoomSteps) ? ZoomSteps[std::size(ZoomSteps) - 1] : *step;
    } else {
        const auto step = std::find_if(std::rbegin(ZoomSteps), std::rend(ZoomSteps),
                                       [&](int p) { return p < percent - 0.5; });
        next = step == std::rend(ZoomSteps) ? ZoomSteps[0] : *step;
    }
    view_->SetZoom(next / 100.0, ReportPageView::Fit::None);
    UpdateZoomBox();
}

// The dialog's choices stay in printer_, so a second attempt starts from them.
void ReportPreviewWindow::Print()
{
    QPrintDialog setup(&printer_, this);
    setup.setObjectName(QString::fromLatin1(PrintDialogName));
    if (Dialogs::Exec(setup) != QDialog::Accepted)
        return;
    const bool printed = PrintReport(printer_, pages_);
    // Printing lays out the pages still open, so the scroll range and the page total are brought
    // up to date whether or not it succeeded.
    view_->Grown();
    if (!printed) {
        Dialogs::Warning(this, ReportPrintFailed.Text(lang_));
        return;
    }
    accept();
}
