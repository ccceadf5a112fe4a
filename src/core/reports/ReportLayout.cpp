#include "ReportLayout.h"

#include <QStringList>

#include <algorithm>

namespace
{
// Columns of the H and D reports; suffix names the report in the variables.
std::vector<ReportColumn> ColumnsHD(const QString &suffix)
{
    const auto col = [&](double x, double w, const QString &name) {
        return ReportColumn{x, w, QStringLiteral("Загол") + name + suffix, name + suffix};
    };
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
        t.commentColumn = 5;
        t.pointsBand = true;
        break;
    }
    return t;
}

// The engine's line breaks: CR LF and lone CR become LF.
QString PlainLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

class Builder
{
public:
    Builder(const ReportTemplate &tpl, TextMeasure &measure) : t_(tpl), m_(measure) {}

    // Height a cell needs for its text: at least its designed height.
    double Needed(const ReportFont &font, const QString &text, double width, bool wrap, double designed)
    {
        if (text.isEmpty())
            return designed;
        return std::max(designed, m_.TextHeight(font, text, width - 2 * CellGapX, wrap) + 2 * CellGapY);
    }

    double Bottom() const { return t_.pageHeight - t_.marginBottom - t_.footerBandHeight; }

    void NewPage(ReportLayout &out)
    {
        out.pages.emplace_back();
        y_ = t_.marginTop;
        if (out.pages.size() > 1)
            PageHeader(out);
    }

    // Places a band of the given height on the current page; the band is cut at the foot of the
    // page when it is taller than what is left.
    ReportBand &Place(ReportLayout &out, BandKind kind, double height)
    {
        ReportBand band;
        band.kind = kind;
        band.top = y_;
        band.height = std::min(height, std::max(0.0, Bottom() - y_));
        y_ += band.height;
        out.pages.back().bands.push_back(std::move(band));
        return out.pages.back().bands.back();
    }

    void Title(ReportLayout &out, ReportSource &source, const QString &date)
    {
        const QString title =
            PlainLines(source.Value(QStringLiteral("Заголовок"), 0) + QLatin1Char(' ') +
                       QString(date).replace(QLatin1Char(' '), QChar(0x00A0))); // a date wraps whole
        const QString description = PlainLines(source.Value(QStringLiteral("MainComment"), 0));
        const double titleH = Needed(t_.titleFont, title, t_.titleWidth, true, t_.titleHeight);
        const double descH =
            Needed(t_.descriptionFont, description, t_.descriptionWidth, true, t_.descriptionHeight);
        const double grow = (titleH - t_.titleHeight) + (descH - t_.descriptionHeight);
        ReportBand &band = Place(out, BandKind::Title, t_.titleBandHeight + grow);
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

    void PageHeader(ReportLayout &out)
    {
        ReportBand &band = Place(out, BandKind::PageHeader, t_.headerBandHeight);
        for (const ReportColumn &c : t_.columns) {
            ReportCell cell;
            cell.rect = QRectF(t_.marginLeft + c.x, band.top + t_.headerTop, c.width, t_.headerHeight);
            cell.text = headers_.value(qsizetype(&c - t_.columns.data()));
            cell.font = t_.headerFont;
            cell.frame = true;
            band.cells.push_back(cell);
        }
    }

    // Points a line of the points band holds.
    int PointsPerLine() const
    {
        return std::max(1, int((t_.UsableWidth() - t_.pointsLabelWidth) / t_.pointsCellWidth + 1e-9));
    }

    // Height of the record's points band; 0 when it has none.
    double PointsHeight(const ReportPoints &points) const
    {
        const int n = int(points.points.size());
        const int lines = (n + PointsPerLine() - 1) / PointsPerLine();
        return 2 * lines * t_.pointsLineHeight;
    }

    // The record's band, its points band and its profile.
    void Record(ReportLayout &out, ReportSource &source, int record, bool profile)
    {
        const ReportPoints points = t_.pointsBand ? source.Points(record) : ReportPoints{};
        const double pointsHeight = PointsHeight(points);
        const bool chart = profile && pointsHeight > 0;
        Data(out, &source, record, pointsHeight + (chart ? t_.profileHeight : 0));
        if (pointsHeight > 0)
            Points(out, points, record, pointsHeight);
        if (chart) {
            ReportBand &band = Place(out, BandKind::Profile, t_.profileHeight);
            band.record = record;
            ReportCell picture;
            picture.figure = record;
            picture.rect = QRectF(t_.marginLeft, band.top + 2, t_.UsableWidth(), t_.profileHeight - 4);
            band.cells.push_back(picture);
            Clip(band);
        }
    }

    void Points(ReportLayout &out, const ReportPoints &points, int record, double height)
    {
        ReportBand &band = Place(out, BandKind::Points, height);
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
        for (qsizetype first = 0; first < points.points.size(); first += perLine) {
            cell(0, y, t_.pointsLabelWidth, points.pointLabel, CellAlign::Left);
            cell(0, y + t_.pointsLineHeight, t_.pointsLabelWidth, points.coverLabel, CellAlign::Left);
            for (qsizetype i = first; i < std::min(points.points.size(), first + perLine); ++i) {
                const double x = t_.pointsLabelWidth + double(i - first) * t_.pointsCellWidth;
                cell(x, y, t_.pointsCellWidth, points.points[i], CellAlign::Centre);
                cell(x, y + t_.pointsLineHeight, t_.pointsCellWidth, points.covers.value(i),
                     CellAlign::Centre);
            }
            y += 2 * t_.pointsLineHeight;
        }
        Clip(band);
    }

    // keepWith: the height of the bands that must follow on the same page.
    void Data(ReportLayout &out, ReportSource *source, int record, double keepWith = 0)
    {
        QStringList texts;
        double height = t_.dataBandHeight;
        for (std::size_t i = 0; i < t_.columns.size(); ++i) {
            const ReportColumn &c = t_.columns[i];
            const QString text = source ? PlainLines(source->Value(c.dataVariable, record)) : QString();
            texts << text;
            height = std::max(height,
                              Needed(t_.dataFont, text, c.width, int(i) != t_.numberColumn, t_.dataHeight));
        }
        // A band that does not fit starts the next page, unless it is the first band under the
        // page header already.
        if (y_ + height + keepWith > Bottom() + 1e-9 && !FirstOnPage(out))
            NewPage(out);
        ReportBand &band = Place(out, BandKind::Data, height);
        band.record = record;
        for (std::size_t i = 0; i < t_.columns.size(); ++i) {
            const ReportColumn &c = t_.columns[i];
            ReportCell cell;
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

    void Footers(ReportLayout &out)
    {
        const double top = t_.pageHeight - t_.marginBottom - t_.footerBandHeight;
        for (std::size_t p = 1; p < out.pages.size(); ++p) {
            ReportBand band;
            band.kind = BandKind::PageFooter;
            band.top = top;
            band.height = t_.footerBandHeight;
            ReportCell cell;
            cell.text = PageNumberText(int(p) + 1);
            cell.font = t_.footerFont;
            cell.wrap = false;
            const double w = m_.TextWidth(cell.font, cell.text) + 2 * CellGapX;
            cell.rect =
                QRectF(t_.marginLeft + (t_.UsableWidth() - w) / 2, top + t_.footerTop, w, t_.footerHeight);
            band.cells.push_back(cell);
            out.pages[p].bands.push_back(std::move(band));
        }
    }

    void SetHeaders(ReportSource &source)
    {
        for (const ReportColumn &c : t_.columns)
            headers_ << PlainLines(source.Value(c.headerVariable, 0));
    }

private:
    bool FirstOnPage(const ReportLayout &out) const
    {
        const auto &bands = out.pages.back().bands;
        return std::none_of(bands.begin(), bands.end(),
                            [](const ReportBand &b) { return b.kind == BandKind::Data; });
    }

    // Cells of a cut band end with it.
    static void Clip(ReportBand &band)
    {
        const double bottom = band.top + band.height;
        for (ReportCell &c : band.cells)
            if (c.rect.bottom() > bottom)
                c.rect.setBottom(std::max(c.rect.top(), bottom));
    }

    const ReportTemplate &t_;
    TextMeasure &m_;
    QStringList headers_;
    double y_ = 0;
};
} // namespace

const ReportTemplate &TemplateOf(ReportKind kind)
{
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

ReportLayout LayOutReport(const ReportTemplate &tpl, ReportSource &source, TextMeasure &measure,
                          const QString &date, bool profiles)
{
    ReportLayout out;
    out.pageWidth = tpl.pageWidth;
    out.pageHeight = tpl.pageHeight;
    Builder b(tpl, measure);
    b.SetHeaders(source);
    b.NewPage(out);
    b.Title(out, source, date);
    b.PageHeader(out);
    const int count = source.RecordCount();
    if (count <= 0)
        b.Data(out, nullptr, -1);
    for (int k = 0; k < count; ++k)
        b.Record(out, source, k, profiles);
    b.Footers(out);
    return out;
}
