/*
 * Turns a template and a source of values into pages of positioned cells. Builder does the work in
 * small steps, stacking bands down the open page and queueing each page it closes. ReportPager
 * runs just enough steps to have a page to give, then hands out the trailer's pages, which wait
 * until the table's page count is known. LayOutReport collects everything one pager gives, so both
 * ways share one layout. Measured text heights decide the row heights and page breaks, so the
 * measure has to agree with the fonts that paint.
 */
#include "ReportLayout.h"

#include <QStringList>

#include <algorithm>
#include <deque>

namespace
{
// Columns of the H and D reports; suffix names the report in the variables.
std::vector<ReportColumn> ColumnsHD(const QString &suffix)
{
    // TableReportSource registers its answers under the names built here. For "Дата" and the
    // suffix "H" they are "ЗаголДатаH" for the header and "ДатаH" for the cells.
    const auto col = [&](double x, double w, const QString &name) {
        return ReportColumn{x, w, QStringLiteral("Загол") + name + suffix, name + suffix};
    };
    // Each x is the sum of the widths before it, so the frames touch: 0 + 19 = 19, 19 + 18 = 37.
    // The last column ends at 119 + 66 = 185 mm, the usable width with the default margins (210 -
    // 20 - 5), so a changed width moves every column to its right.
    return {col(0, 19, QStringLiteral("Дата")),         col(19, 18, QStringLiteral("Время")),
            col(37, 18, QStringLiteral("Номер")),       col(55, 20, QStringLiteral("D")),
            col(75, 19, QStringLiteral("H")),           col(94, 25, QStringLiteral("Арматура")),
            col(119, 66, QStringLiteral("Комментарий"))};
}

std::vector<ReportColumn> ColumnsScan()
{
    const QString suffix = QStringLiteral("Scan");
    const auto col = [&](double x, double w, const QString &name) {
        return ReportColumn{x, w, QStringLiteral("Загол") + name + suffix, name + suffix};
    };
    // A column's index here is also the table column that TableReportSource reads, so the order
    // cannot be changed on its own. The last column again ends at 185 mm.
    return {col(0, 19, QStringLiteral("Дата")),      col(19, 18, QStringLiteral("Время")),
            col(37, 18, QStringLiteral("Номер")),    col(55, 20, QStringLiteral("D")),
            col(75, 25, QStringLiteral("Арматура")), col(100, 85, QStringLiteral("Комментарий"))};
}

ReportTemplate MakeTemplate(ReportKind kind)
{
    ReportTemplate t;
    t.kind = kind;
    switch (kind) {
    case ReportKind::H:
        t.titleWidth = 124;
        t.columns = ColumnsHD(QStringLiteral("H"));
        break;
    case ReportKind::D:
        t.titleWidth = 125;
        t.columns = ColumnsHD(QStringLiteral("D"));
        break;
    case ReportKind::Scan:
        t.titleWidth = 171;
        t.columns = ColumnsScan();
        // Without an H column the comment sits at index 5. With the default 6 no column would be
        // left-aligned, and TableReportSource would treat the comment as an ordinary table cell.
        t.commentColumn = 5;
        t.pointsBand = true;
        break;
    }
    return t;
}

// The engine's line breaks: CR LF and lone CR become LF.
QString PlainLines(QString text)
{
    // The pair goes first: in the other order "a\r\nb" would become "a\n\nb", with a blank line in
    // between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QString BoundedCellText(const QString &text, int maxLength)
{
    // A limit below 1 has no room even for the "…" and gives the text back uncut, so Data() must
    // not pass 0.
    if (text.size() <= maxLength || maxLength < 1)
        return text;
    // With maxLength 4, "abcdef" keeps 3 characters and becomes "abc…". When a surrogate pair
    // would be split, the result is one shorter than the limit.
    qsizetype keep = maxLength - 1; // and the "…"
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep; // not half a character
    return text.left(keep) + QChar(0x2026);
}

// Keeps one open page and a queue of finished ones. y_ is the top of the next band, measured from
// the top of the sheet; only NewPage() and Place() move it.
class ReportPager::Builder
{
public:
    Builder(const ReportTemplate &tpl, ReportSource &source, TextMeasure &measure, const QString &date,
            bool profiles)
        : t_(tpl), m_(measure), source_(source), date_(date), profiles_(profiles)
    {
    }

    const ReportTemplate &Template() const { return t_; }

    // Lays out the next piece: the title and page header, or a record; the page of the last one is
    // finished with it.
    void Step()
    {
        // The order matters: SetHeaders() fills the texts that PageHeader() reads, and NewPage()
        // leaves the header out on page 1 so that the title can go above it.
        if (!started_) {
            started_ = true;
            SetHeaders();
            NewPage();
            Title();
            PageHeader();
            count_ = source_.RecordCount();
            // Without records a null source gives one row of empty framed cells, and closing the
            // page at once makes Done() true.
            if (count_ <= 0) {
                Data(nullptr, -1);
                ClosePage();
            }
            return;
        }
        if (next_ < count_) {
            Record(next_++);
            // Closing in the same step as the last record, not in a later one, lets Next() see
            // Done() before it hands out the last page.
            if (next_ == count_)
                ClosePage();
        }
    }

    // Every page has been laid out.
    bool Done() const { return started_ && !open_; }
    bool HasPage() const { return !finished_.empty(); }
    // Call only when HasPage() is true; front() on an empty deque is undefined.
    ReportPage Take()
    {
        ReportPage page = std::move(finished_.front());
        finished_.pop_front();
        return page;
    }
    // Counts the pages opened so far, so it is the table's total only once Done() is true.
    int PageCount() const { return pageNumber_; }

    // Height a cell needs for its text: at least its designed height.
    double Needed(const ReportFont &font, const QString &text, double width, bool wrap, double designed)
    {
        if (text.isEmpty())
            return designed;
        // The text loses a gap on both sides: a 66 mm column breaks its lines at 65 mm, and a text
        // 9 mm high needs 9.5 mm.
        return std::max(designed, m_.TextHeight(font, text, width - 2 * CellGapX, wrap) + 2 * CellGapY);
    }

    // With the default sizes this is 297 - 10 - 9 = 278 mm. The footer's room stays free on page 1
    // too, though no footer is put there.
    double Bottom() const { return t_.pageHeight - t_.marginBottom - t_.footerBandHeight; }

    void NewPage()
    {
        // The old page is closed before the number goes up, because its footer prints pageNumber_.
        ClosePage();
        page_ = {};
        open_ = true;
        ++pageNumber_;
        y_ = t_.marginTop;
        if (pageNumber_ > 1)
            PageHeader();
    }

    // The open page gets its footer (all but the first) and is finished.
    void ClosePage()
    {
        if (!open_)
            return;
        open_ = false;
        if (pageNumber_ > 1) {
            // The footer does not go through Place(): it has a fixed position whatever y_ is, and
            // Place() would cut it to nothing, since it starts at Bottom().
            const double top = t_.pageHeight - t_.marginBottom - t_.footerBandHeight;
            ReportBand band;
            band.kind = BandKind::PageFooter;
            band.top = top;
            band.height = t_.footerBandHeight;
            ReportCell cell;
            cell.text = PageNumberText(pageNumber_);
            cell.font = t_.footerFont;
            cell.wrap = false;
            const double w = m_.TextWidth(cell.font, cell.text) + 2 * CellGapX;
            cell.rect =
                QRectF(t_.marginLeft + (t_.UsableWidth() - w) / 2, top + t_.footerTop, w, t_.footerHeight);
            band.cells.push_back(cell);
            page_.bands.push_back(std::move(band));
        }
        finished_.push_back(std::move(page_));
    }

    // Places a band of the given height on the current page; the band is cut at the foot of the
    // page when it is taller than what is left.
    ReportBand &Place(BandKind kind, double height)
    {
        ReportBand band;
        band.kind = kind;
        band.top = y_;
        // With y_ at 270 and Bottom() at 278, a band of 20 mm gets 8. Once y_ reaches Bottom() the
        // height is 0, not negative.
        band.height = std::min(height, std::max(0.0, Bottom() - y_));
        y_ += band.height;
        page_.bands.push_back(std::move(band));
        // The reference points into page_.bands, and the next Place() may move the elements, so a
        // band's cells have to be finished before another band is placed.
        return page_.bands.back();
    }

    void Title()
    {
        const QString title =
            PlainLines(source_.Value(QStringLiteral("Заголовок"), 0) + QLatin1Char(' ') +
                       QString(date_).replace(QLatin1Char(' '), QChar(0x00A0))); // a date wraps whole
        const QString description =
            BoundedCellText(PlainLines(source_.Value(QStringLiteral("MainComment"), 0)));
        const double titleH = Needed(t_.titleFont, title, t_.titleWidth, true, t_.titleHeight);
        const double descH =
            Needed(t_.descriptionFont, description, t_.descriptionWidth, true, t_.descriptionHeight);
        // The band grows by what both cells gain over their design. A title of 14 mm instead of 7
        // makes the 21 mm band 28 mm high and moves the description down by 7.
        const double grow = (titleH - t_.titleHeight) + (descH - t_.descriptionHeight);
        ReportBand &band = Place(BandKind::Title, t_.titleBandHeight + grow);
        const double w = t_.UsableWidth();
        ReportCell tc;
        tc.rect =
            QRectF(t_.marginLeft + (w - t_.titleWidth) / 2, band.top + t_.titleTop, t_.titleWidth, titleH);
        tc.text = title;
        tc.font = t_.titleFont;
        band.cells.push_back(tc);
        ReportCell dc;
        dc.rect =
            QRectF(t_.marginLeft + (w - t_.descriptionWidth) / 2,
                   band.top + t_.descriptionTop + (titleH - t_.titleHeight), t_.descriptionWidth, descH);
        dc.text = description;
        dc.font = t_.descriptionFont;
        band.cells.push_back(dc);
        Clip(band);
    }

    void PageHeader()
    {
        ReportBand &band = Place(BandKind::PageHeader, t_.headerBandHeight);
        for (const ReportColumn &c : t_.columns) {
            ReportCell cell;
            cell.rect = QRectF(t_.marginLeft + c.x, band.top + t_.headerTop, c.width, t_.headerHeight);
            // The address difference is the column's index; SetHeaders() added the texts in the
            // same order.
            cell.text = headers_.value(qsizetype(&c - t_.columns.data()));
            cell.font = t_.headerFont;
            cell.frame = true;
            band.cells.push_back(cell);
        }
    }

    // Points a line of the points band holds.
    int PointsPerLine() const
    {
        // By default (185 - 25) / 10 = 16 points. The 1e-9 keeps a quotient that rounding left
        // just under a whole number from losing a point. The minimum of 1 prevents a division by
        // zero in PointsHeight() and an endless loop in Points().
        return std::max(1, int((t_.UsableWidth() - t_.pointsLabelWidth) / t_.pointsCellWidth + 1e-9));
    }

    // Height of the record's points band; 0 when it has none.
    double PointsHeight(const ReportPoints &points) const
    {
        const int n = int(points.points.size());
        // Rounds up: 20 points at 16 a line give (20 + 15) / 16 = 2 lines, each of two rows of 5
        // mm, so 20 mm. No points give 15 / 16 = 0.
        const int lines = (n + PointsPerLine() - 1) / PointsPerLine();
        return 2 * lines * t_.pointsLineHeight;
    }

    // The record's band, its points band and its profile.
    void Record(int record)
    {
        const ReportPoints points = t_.pointsBand ? source_.Points(record) : ReportPoints{};
        const double pointsHeight = PointsHeight(points);
        const bool chart = profiles_ && pointsHeight > 0;
        // Data() alone decides on the page break; the bands placed after it make no test of their
        // own. Points of 20 mm and a chart of 50 mm therefore have to be announced here as 70 mm.
        Data(&source_, record, pointsHeight + (chart ? t_.profileHeight : 0));
        if (pointsHeight > 0)
            Points(points, record, pointsHeight);
        if (chart) {
            ReportBand &band = Place(BandKind::Profile, t_.profileHeight);
            band.record = record;
            ReportCell picture;
            picture.figure = record;
            picture.rect = QRectF(t_.marginLeft, band.top + 2, t_.UsableWidth(), t_.profileHeight - 4);
            band.cells.push_back(picture);
            Clip(band);
        }
    }

    void Points(const ReportPoints &points, int record, double height)
    {
        ReportBand &band = Place(BandKind::Points, height);
        band.record = record;
        const auto cell = [&](double x, double y, double w, const QString &text, CellAlign align) {
            ReportCell c;
            c.rect = QRectF(t_.marginLeft + x, y, w, t_.pointsLineHeight);
            c.text = text;
            c.font = t_.pointsFont;
            c.frame = true;
            c.wrap = false;
            c.align = align;
            band.cells.push_back(c);
        };
        const int perLine = PointsPerLine();
        double y = band.top;
        // Each pass adds a row of numbers and a row of covers. With 20 points, first is 0 and then
        // 16, and the second pass has 4 cells. In a cut band y runs on past the end, and Clip()
        // trims those cells afterwards.
        for (qsizetype first = 0; first < points.points.size(); first += perLine) {
            cell(0, y, t_.pointsLabelWidth, points.pointLabel, CellAlign::Left);
            cell(0, y + t_.pointsLineHeight, t_.pointsLabelWidth, points.coverLabel, CellAlign::Left);
            for (qsizetype i = first; i < std::min(points.points.size(), first + perLine); ++i) {
                const double x = t_.pointsLabelWidth + double(i - first) * t_.pointsCellWidth;
                cell(x, y, t_.pointsCellWidth, points.points[i], CellAlign::Centre);
                // value(i) gives an empty text when there are fewer covers than points, where
                // covers[i] would be out of range.
                cell(x, y + t_.pointsLineHeight, t_.pointsCellWidth, points.covers.value(i),
                     CellAlign::Centre);
            }
            y += 2 * t_.pointsLineHeight;
        }
        Clip(band);
    }

    // keepWith: the height of the bands that must follow on the same page.
    void Data(ReportSource *source, int record, double keepWith = 0)
    {
        QStringList texts;
        double height = t_.dataBandHeight;
        // The tallest band a page holds under its header, with the bands that go with it.
        const double room = std::max(t_.dataHeight, Bottom() - t_.marginTop - t_.headerBandHeight - keepWith);
        // The first pass settles the texts and finds the tallest cell; the second gives all cells
        // that height, so the frames of a row line up. By default room is 278 - 10 - 8 = 260 mm
        // less keepWith, so 190 mm when 70 mm must follow.
        for (std::size_t i = 0; i < t_.columns.size(); ++i) {
            const ReportColumn &c = t_.columns[i];
            const bool wrap = int(i) != t_.numberColumn;
            QString text =
                source ? BoundedCellText(PlainLines(source->Value(c.dataVariable, record))) : QString();
            double needed = Needed(t_.dataFont, text, c.width, wrap, t_.dataHeight);
            if (needed > room + 1e-9) {
                // More than a page shows: the longest beginning that fits, and "…" (found by halving).
                const QString whole = text;
                // fits is a length known to fit, or 0 while none is, and fails is one known not
                // to: the whole text has just failed. The search counts on a longer text never
                // being lower. 2000 characters take about 11 measurements.
                qsizetype fits = 0, fails = whole.size();
                while (fails - fits > 1) {
                    const qsizetype mid = (fits + fails) / 2;
                    if (Needed(t_.dataFont, BoundedCellText(whole, int(mid)), c.width, wrap, t_.dataHeight) <=
                        room + 1e-9)
                        fits = mid;
                    else
                        fails = mid;
                }
                // When no tried length fits, fits is still 0, and BoundedCellText() would return
                // the whole text for it; hence at least 1. The min below then holds the row to
                // room.
                text = BoundedCellText(whole, int(std::max<qsizetype>(fits, 1)));
                needed = std::min(room, Needed(t_.dataFont, text, c.width, wrap, t_.dataHeight));
            }
            texts << text;
            height = std::max(height, needed);
        }
        // A band that does not fit starts the next page, unless it is the first band under the
        // page header already.
        if (y_ + height + keepWith > Bottom() + 1e-9 && !FirstOnPage())
            NewPage();
        ReportBand &band = Place(BandKind::Data, height);
        band.record = record;
        for (std::size_t i = 0; i < t_.columns.size(); ++i) {
            const ReportColumn &c = t_.columns[i];
            ReportCell cell;
            // Cells get the full height, even when Place() has cut the band; Clip() shortens them
            // at the end.
            cell.rect = QRectF(t_.marginLeft + c.x, band.top, c.width, height);
            cell.text = texts[qsizetype(i)];
            cell.font = t_.dataFont;
            cell.frame = true;
            cell.wrap = int(i) != t_.numberColumn;
            cell.align = int(i) == t_.commentColumn ? CellAlign::Left : CellAlign::Centre;
            band.cells.push_back(cell);
        }
        Clip(band);
    }

    void SetHeaders()
    {
        for (const ReportColumn &c : t_.columns)
            headers_ << PlainLines(source_.Value(c.headerVariable, 0));
    }

private:
    bool FirstOnPage() const
    {
        // Title and header bands do not count. Without this test a record too tall for any page
        // would leave a page with nothing but headers behind it.
        const auto &bands = page_.bands;
        return std::none_of(bands.begin(), bands.end(),
                            [](const ReportBand &b) { return b.kind == BandKind::Data; });
    }

    // Cells of a cut band end with it.
    static void Clip(ReportBand &band)
    {
        // In a band cut at 278 a cell from 275 to 280 ends at 278. One that starts below the cut
        // gets height 0 at its own top instead of a negative height.
        const double bottom = band.top + band.height;
        for (ReportCell &c : band.cells)
            if (c.rect.bottom() > bottom)
                c.rect.setBottom(std::max(c.rect.top(), bottom));
    }

    const ReportTemplate &t_;
    TextMeasure &m_;
    ReportSource &source_;
    QString date_;
    bool profiles_;
    QStringList headers_;
    double y_ = 0;
    bool started_ = false;
    int count_ = 0;
    int next_ = 0; // the record to lay out next
    ReportPage page_;
    // False both before the first step and after the last page, so Done() needs started_ to tell
    // them apart.
    bool open_ = false;
    int pageNumber_ = 0; // of the open page, or of the last one
    // Can hold two pages: when the last record starts a new page, the old page and the new one are
    // closed in one step.
    std::deque<ReportPage> finished_;
};

const ReportTemplate &TemplateOf(ReportKind kind)
{
    // Built on the first call and kept until the program ends, so a pager may hold the reference.
    static const ReportTemplate h = MakeTemplate(ReportKind::H);
    static const ReportTemplate d = MakeTemplate(ReportKind::D);
    static const ReportTemplate scan = MakeTemplate(ReportKind::Scan);
    switch (kind) {
    case ReportKind::H:
        return h;
    case ReportKind::D:
        return d;
    case ReportKind::Scan:
        break;
    }
    return scan;
}

QString PageNumberText(int page)
{
    return QStringLiteral("- %1 -").arg(page);
}

ReportPager::ReportPager(const ReportTemplate &tpl, ReportSource &source, TextMeasure &measure,
                         const QString &date, bool profiles)
    : builder_(std::make_unique<Builder>(tpl, source, measure, date, profiles))
{
}

// Defined here because unique_ptr can delete a Builder only where its type is complete.
ReportPager::~ReportPager() = default;

void ReportPager::SetTrailer(Trailer trailer)
{
    trailer_ = std::move(trailer);
}

bool ReportPager::AtEnd() const
{
    // This lays nothing out. Until Next() has set trailerMade_ it stays false, as more pages may
    // follow.
    return builder_->Done() && !builder_->HasPage() && trailerMade_ && trailerNext_ >= trailerPages_.size();
}

ReportPage ReportPager::Next()
{
    while (!builder_->HasPage() && !builder_->Done())
        builder_->Step();
    // The trailer is made before the table's last page is handed out, so AtEnd() is right as soon
    // as that page is returned. Otherwise a report without trailer pages would end with an extra
    // empty page. After 3 table pages the trailer gets 4 as its first number.
    if (builder_->Done() && !trailerMade_) {
        trailerMade_ = true;
        if (trailer_)
            trailerPages_ = trailer_(builder_->PageCount() + 1);
    }
    if (builder_->HasPage()) {
        ++given_;
        return builder_->Take();
    }
    if (trailerNext_ < trailerPages_.size()) {
        ++given_;
        return std::move(trailerPages_[trailerNext_++]);
    }
    return {};
}

double ReportPager::PageWidth() const
{
    return builder_->Template().pageWidth;
}

double ReportPager::PageHeight() const
{
    return builder_->Template().pageHeight;
}

ReportLayout LayOutReport(const ReportTemplate &tpl, ReportSource &source, TextMeasure &measure,
                          const QString &date, bool profiles)
{
    ReportLayout out;
    out.pageWidth = tpl.pageWidth;
    out.pageHeight = tpl.pageHeight;
    ReportPager pager(tpl, source, measure, date, profiles);
    // Runs at least once, since AtEnd() is false before the first Next(). No trailer is set here,
    // and figures is left empty.
    while (!pager.AtEnd())
        out.pages.push_back(pager.Next());
    return out;
}
