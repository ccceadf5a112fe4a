#include "FixedMeasure.h"
#include "reports/ReportLayout.h"
#include "stats/StatsReport.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Records as rows of texts, one text per column.
class RowsSource : public ReportSource
{
public:
    RowsSource(const ReportTemplate &tpl, std::vector<QStringList> rows) : tpl_(tpl), rows_(std::move(rows))
    {
    }

    int RecordCount() override { return int(rows_.size()); }
    QString Value(const QString &name, int record) override
    {
        if (name == QStringLiteral("Заголовок"))
            return QStringLiteral("Title. ");
        if (name == QStringLiteral("MainComment"))
            return description;
        for (std::size_t c = 0; c < tpl_.columns.size(); ++c) {
            if (name == tpl_.columns[c].headerVariable)
                return QStringLiteral("Head%1").arg(c);
            if (name == tpl_.columns[c].dataVariable)
                return rows_.at(std::size_t(record)).value(qsizetype(c));
        }
        return {};
    }
    ReportPoints Points(int record) override { return points.value(record); }
    QString description = QStringLiteral("Bridge over the river");
    QMap<int, ReportPoints> points; // by record

private:
    const ReportTemplate &tpl_;
    std::vector<QStringList> rows_;
};

std::vector<QStringList> PlainRows(int count)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("01.02.24"), QStringLiteral("10:00:00"), QString::number(i + 1),
                        QStringLiteral("12"), QStringLiteral("25.5"), QStringLiteral("Rod"), QString()});
    return rows;
}

struct Laid {
    ReportLayout layout;
    std::vector<const ReportBand *> data; // data bands in page order
};

Laid LayOut(const ReportTemplate &tpl, RowsSource &source)
{
    FixedMeasure m;
    Laid out{LayOutReport(tpl, source, m, QStringLiteral("15.12.2026")), {}};
    for (const ReportPage &p : out.layout.pages)
        for (const ReportBand &b : p.bands)
            if (b.kind == BandKind::Data)
                out.data.push_back(&b);
    return out;
}

std::vector<const ReportBand *> BandsOf(const ReportPage &page, BandKind kind)
{
    std::vector<const ReportBand *> out;
    for (const ReportBand &b : page.bands)
        if (b.kind == kind)
            out.push_back(&b);
    return out;
}

double ContentBottom(const ReportTemplate &t)
{
    return t.pageHeight - t.marginBottom - t.footerBandHeight;
}
} // namespace

TEST(ReportLayout, TemplatesFollowTheirTables)
{
    struct Case {
        ReportKind kind;
        double titleWidth;
        std::size_t columns;
        int comment;
        double commentX, commentWidth;
        const char *rebarVariable;
    };
    for (const Case &c : {Case{ReportKind::H, 124, 7, 6, 119, 66, "АрматураH"},
                          Case{ReportKind::D, 125, 7, 6, 119, 66, "АрматураD"},
                          Case{ReportKind::Scan, 171, 6, 5, 100, 85, "АрматураScan"}}) {
        const ReportTemplate &t = TemplateOf(c.kind);
        EXPECT_EQ(t.titleWidth, c.titleWidth);
        ASSERT_EQ(t.columns.size(), c.columns);
        EXPECT_EQ(t.commentColumn, c.comment);
        EXPECT_EQ(t.columns[std::size_t(c.comment)].x, c.commentX);
        EXPECT_EQ(t.columns[std::size_t(c.comment)].width, c.commentWidth);
        EXPECT_EQ(t.columns[std::size_t(c.comment) - 1].dataVariable, QString::fromUtf8(c.rebarVariable));
        // The columns fill the usable width without gaps.
        double x = 0;
        for (const ReportColumn &col : t.columns) {
            EXPECT_EQ(col.x, x);
            x += col.width;
        }
        EXPECT_EQ(x, t.UsableWidth());
        EXPECT_EQ(t.UsableWidth(), 185);
    }
}

TEST(ReportLayout, OnePageHasTitleHeaderRowsAndNoPageNumber)
{
    const ReportTemplate &t = TemplateOf(ReportKind::H);
    RowsSource source(t, PlainRows(3));
    const Laid r = LayOut(t, source);
    ASSERT_EQ(r.layout.pages.size(), 1u);
    const ReportPage &page = r.layout.pages[0];
    EXPECT_TRUE(BandsOf(page, BandKind::PageFooter).empty());
    ASSERT_EQ(page.bands.size(), 5u);
    EXPECT_EQ(page.bands[0].kind, BandKind::Title);
    EXPECT_EQ(page.bands[1].kind, BandKind::PageHeader);

    // Title: "[Заголовок] [DATE]" centred on the band, 14 pt bold; the description below it.
    const ReportBand &title = page.bands[0];
    EXPECT_EQ(title.top, t.marginTop);
    EXPECT_EQ(title.height, 21);
    ASSERT_EQ(title.cells.size(), 2u);
    EXPECT_EQ(title.cells[0].text, QStringLiteral("Title.  15.12.2026"));
    EXPECT_EQ(title.cells[0].rect, QRectF(20 + (185 - 124) / 2.0, 10, 124, 7));
    EXPECT_EQ(title.cells[0].font, (ReportFont{14, true}));
    EXPECT_EQ(title.cells[1].text, QStringLiteral("Bridge over the river"));
    EXPECT_EQ(title.cells[1].rect, QRectF(20.5, 19, 184, 5));

    // The header under the title: framed cells at top 3 of its band.
    const ReportBand &header = page.bands[1];
    EXPECT_EQ(header.top, 31);
    ASSERT_EQ(header.cells.size(), 7u);
    EXPECT_EQ(header.cells[0].rect, QRectF(20, 34, 19, 5));
    EXPECT_EQ(header.cells[6].rect, QRectF(139, 34, 66, 5));
    EXPECT_EQ(header.cells[3].text, QStringLiteral("Head3"));
    for (const ReportCell &c : header.cells)
        EXPECT_TRUE(c.frame);

    // Rows one under the other, 5 mm each.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.data[std::size_t(k)]->record, k);
        EXPECT_EQ(r.data[std::size_t(k)]->top, 39 + 5 * k);
        EXPECT_EQ(r.data[std::size_t(k)]->cells[2].text, QString::number(k + 1));
    }
}

TEST(ReportLayout, SeveralPagesRepeatTheHeaderAndNumberPagesFromTwo)
{
    for (ReportKind kind : {ReportKind::H, ReportKind::D, ReportKind::Scan}) {
        const ReportTemplate &t = TemplateOf(kind);
        RowsSource source(t, PlainRows(200));
        const Laid r = LayOut(t, source);
        // Page 1 holds (277 - 9 - 21 - 8) / 5 rows, the others (277 - 9 - 8) / 5.
        const std::size_t first = std::size_t((277 - 9 - 21 - 8) / 5);
        const std::size_t later = std::size_t((277 - 9 - 8) / 5);
        const std::size_t pages = 1 + (200 - first + later - 1) / later;
        ASSERT_EQ(r.layout.pages.size(), pages);
        ASSERT_EQ(r.data.size(), 200u);
        for (std::size_t p = 0; p < pages; ++p) {
            const ReportPage &page = r.layout.pages[p];
            EXPECT_EQ(BandsOf(page, BandKind::Title).size(), p == 0 ? 1u : 0u);
            const auto headers = BandsOf(page, BandKind::PageHeader);
            ASSERT_EQ(headers.size(), 1u);
            EXPECT_EQ(headers[0]->top, p == 0 ? 31 : 10);
            EXPECT_EQ(headers[0]->cells.size(), t.columns.size());
            EXPECT_EQ(headers[0]->cells.back().text, QStringLiteral("Head%1").arg(t.columns.size() - 1));
            const auto footers = BandsOf(page, BandKind::PageFooter);
            if (p == 0) {
                EXPECT_TRUE(footers.empty());
                EXPECT_EQ(BandsOf(page, BandKind::Data).size(), first);
                continue;
            }
            ASSERT_EQ(footers.size(), 1u);
            ASSERT_EQ(footers[0]->cells.size(), 1u);
            const ReportCell &number = footers[0]->cells[0];
            EXPECT_EQ(number.text, QStringLiteral("- %1 -").arg(p + 1));
            EXPECT_EQ(number.font, (ReportFont{10, true}));
            EXPECT_EQ(number.rect.top(), 297 - 10 - 9 + 4);
            // Fitted to its text and centred on the band.
            EXPECT_DOUBLE_EQ(number.rect.width(), 2.0 * number.text.size() + 2 * CellGapX);
            EXPECT_DOUBLE_EQ(number.rect.center().x(), 20 + 185 / 2.0);
            if (p + 1 < pages) {
                EXPECT_EQ(BandsOf(page, BandKind::Data).size(), later);
            }
        }
    }
}

TEST(ReportLayout, LongCommentGrowsItsBandAndMovesTheRowsBelow)
{
    const ReportTemplate &t = TemplateOf(ReportKind::H);
    auto rows = PlainRows(4);
    // 66 mm less the gaps hold 32 characters of 2 mm: 100 characters make 4 lines of 3.5 mm.
    rows[1][6] = QString(100, QLatin1Char('x'));
    rows[2][6] = QStringLiteral("one\r\ntwo");
    RowsSource source(t, rows);
    const Laid r = LayOut(t, source);
    const double grown = 4 * 3.5 + 2 * CellGapY;
    const double twoLines = 2 * 3.5 + 2 * CellGapY;
    EXPECT_EQ(r.data[0]->height, 5);
    EXPECT_DOUBLE_EQ(r.data[1]->height, grown);
    EXPECT_DOUBLE_EQ(r.data[2]->top, r.data[1]->top + grown);
    EXPECT_DOUBLE_EQ(r.data[2]->height, twoLines);
    EXPECT_DOUBLE_EQ(r.data[3]->top, r.data[2]->top + twoLines);
    // Every cell of a band takes its height; the comment is left-aligned, the others centred.
    for (const ReportBand *b : r.data) {
        for (std::size_t c = 0; c < b->cells.size(); ++c) {
            EXPECT_DOUBLE_EQ(b->cells[c].rect.height(), b->height);
            EXPECT_EQ(b->cells[c].align, c == 6 ? CellAlign::Left : CellAlign::Centre);
            EXPECT_TRUE(b->cells[c].frame);
            EXPECT_EQ(b->cells[c].wrap, c != 2);
        }
    }
    // Line breaks of a stored comment reach the page as plain line feeds.
    EXPECT_EQ(r.data[2]->cells[6].text, QStringLiteral("one\ntwo"));
}

TEST(ReportLayout, NumberColumnDoesNotWrapButOtherColumnsDo)
{
    const ReportTemplate &t = TemplateOf(ReportKind::D);
    auto rows = PlainRows(2);
    rows[0][2] = QString(30, QLatin1Char('9')); // far wider than 18 mm: still one line
    rows[1][5] = QString(30, QLatin1Char('r')); // rebar, 25 mm: 12 per line, 3 lines
    RowsSource source(t, rows);
    const Laid r = LayOut(t, source);
    EXPECT_EQ(r.data[0]->height, 5);
    EXPECT_DOUBLE_EQ(r.data[1]->height, 3 * 3.5 + 2 * CellGapY);
}

TEST(ReportLayout, NoBandIsSplitAcrossPages)
{
    const ReportTemplate &t = TemplateOf(ReportKind::Scan);
    auto rows = PlainRows(120);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i][5] = QString(int(i % 7) * 45, QLatin1Char('c')); // 0 to 6 lines of comment
    RowsSource source(t, rows);
    const Laid r = LayOut(t, source);
    ASSERT_EQ(r.data.size(), 120u);
    ASSERT_GT(r.layout.pages.size(), 2u);
    FixedMeasure m;
    for (std::size_t k = 0; k < r.data.size(); ++k) {
        const ReportBand &b = *r.data[k];
        EXPECT_EQ(b.record, int(k)); // in order, none left out
        const double needed =
            std::max(5.0, m.TextHeight(t.dataFont, rows[k][5], 85 - 2 * CellGapX, true) + 2 * CellGapY);
        EXPECT_DOUBLE_EQ(b.height, needed) << k; // whole, never cut
        EXPECT_LE(b.top + b.height, ContentBottom(t) + 1e-9) << k;
    }
    // Each page is filled as far as the next band allows.
    for (std::size_t p = 0; p + 1 < r.layout.pages.size(); ++p) {
        const auto data = BandsOf(r.layout.pages[p], BandKind::Data);
        const auto next = BandsOf(r.layout.pages[p + 1], BandKind::Data);
        ASSERT_FALSE(data.empty());
        ASSERT_FALSE(next.empty());
        EXPECT_GT(data.back()->top + data.back()->height + next.front()->height, ContentBottom(t));
        EXPECT_EQ(next.front()->top, 10 + 8);
    }
}

TEST(ReportLayout, EmptyTableGivesOneEmptyFramedRow)
{
    const ReportTemplate &t = TemplateOf(ReportKind::H);
    RowsSource source(t, {QStringList{}});
    const Laid r = LayOut(t, source);
    ASSERT_EQ(r.layout.pages.size(), 1u);
    ASSERT_EQ(r.data.size(), 1u);
    EXPECT_EQ(r.data[0]->height, 5);
    ASSERT_EQ(r.data[0]->cells.size(), 7u);
    for (const ReportCell &c : r.data[0]->cells) {
        EXPECT_TRUE(c.text.isEmpty());
        EXPECT_TRUE(c.frame);
        EXPECT_EQ(c.rect.height(), 5);
    }

    // A source without records still shows the one empty row.
    RowsSource none(t, {});
    const Laid n = LayOut(t, none);
    ASSERT_EQ(n.data.size(), 1u);
    EXPECT_EQ(n.data[0]->record, -1);
}

TEST(ReportLayout, TitleAndDescriptionGrowWithTheirText)
{
    const ReportTemplate &t = TemplateOf(ReportKind::H);
    RowsSource source(t, PlainRows(1));
    source.description = QStringLiteral("line one\nline two\nline three");
    const Laid r = LayOut(t, source);
    const ReportBand &title = r.layout.pages[0].bands[0];
    const double descH = 3 * 4.2 + 2 * CellGapY;
    EXPECT_DOUBLE_EQ(title.cells[1].rect.height(), descH);
    EXPECT_DOUBLE_EQ(title.height, 21 + descH - 5);
    EXPECT_DOUBLE_EQ(r.layout.pages[0].bands[1].top, 10 + title.height);
}

TEST(ReportLayout, BandTallerThanAPageIsCutAndTheReportGoesOn)
{
    const ReportTemplate &t = TemplateOf(ReportKind::H);
    auto rows = PlainRows(3);
    rows[1][6] = QStringLiteral("x\n").repeated(100); // 101 lines of 3.5 mm
    RowsSource source(t, rows);
    const Laid r = LayOut(t, source);
    ASSERT_EQ(r.data.size(), 3u);
    ASSERT_EQ(r.layout.pages.size(), 3u);
    EXPECT_EQ(r.data[1]->top, 18);
    // Its text is cut to the lines the page holds, marked with "…": the band ends within a line of
    // the page's foot.
    EXPECT_LE(r.data[1]->top + r.data[1]->height, ContentBottom(t) + 1e-9);
    EXPECT_GT(r.data[1]->top + r.data[1]->height, ContentBottom(t) - FixedMeasure::LineHeight(t.dataFont));
    EXPECT_TRUE(r.data[1]->cells[6].text.endsWith(QChar(0x2026))) << r.data[1]->cells[6].text.toStdString();
    EXPECT_LT(r.data[1]->cells[6].text.size(), rows[1][6].size());
    for (const ReportCell &c : r.data[1]->cells)
        EXPECT_LE(c.rect.bottom(), ContentBottom(t) + 1e-9);
    EXPECT_EQ(r.data[2]->top, 18);
}

// A comment longer than a page shows (200 KB to 20 MB, a file edited by hand) is cut before it is
// measured: the cell shows the longest beginning that fits in a page, ending in "…", and what is
// measured stays bounded whatever the comment's length.
TEST(ReportLayout, CommentLongerThanAPageShowsIsCutToWhatFitsAndMarked)
{
    struct CountingMeasure : FixedMeasure {
        qsizetype measured = 0; // characters
        double TextHeight(const ReportFont &font, const QString &text, double width, bool wrap) override
        {
            measured += text.size();
            return FixedMeasure::TextHeight(font, text, width, wrap);
        }
    };
    const ReportTemplate &t = TemplateOf(ReportKind::H);
    for (const qsizetype size : {qsizetype(200) << 10, qsizetype(1) << 20, qsizetype(20) << 20}) {
        SCOPED_TRACE(size);
        QString comment(size, QLatin1Char('w'));
        for (qsizetype i = 0; i < size; i += 9)
            comment[i] = QLatin1Char(' ');
        auto rows = PlainRows(2);
        rows[0][6] = comment;
        RowsSource source(t, rows);
        CountingMeasure m;
        const ReportLayout layout = LayOutReport(t, source, m, QStringLiteral("15.12.2026"));
        EXPECT_LT(m.measured, 40 * CellTextMaxLength);
        std::vector<const ReportBand *> data;
        for (const ReportPage &p : layout.pages)
            for (const ReportBand &b : p.bands)
                if (b.kind == BandKind::Data)
                    data.push_back(&b);
        ASSERT_EQ(data.size(), 2u);
        const ReportCell &cell = data[0]->cells[6];
        ASSERT_LE(cell.text.size(), CellTextMaxLength);
        ASSERT_TRUE(cell.text.endsWith(QChar(0x2026)));
        EXPECT_TRUE(comment.startsWith(cell.text.chopped(1)));
        // All of it within the cell, and a character more would not be.
        const double inner = cell.rect.width() - 2 * CellGapX;
        EXPECT_LE(FixedMeasure().TextHeight(t.dataFont, cell.text, inner, true) + 2 * CellGapY,
                  cell.rect.height() + 1e-9);
        // Cut at the most a cell shows, or at what a page holds.
        const QString more = comment.left(cell.text.size()) + QChar(0x2026);
        if (cell.text.size() < CellTextMaxLength) {
            EXPECT_GT(FixedMeasure().TextHeight(t.dataFont, more, inner, true) + 2 * CellGapY,
                      ContentBottom(t) - t.marginTop - t.headerBandHeight);
        }
        EXPECT_LE(data[0]->top + data[0]->height, ContentBottom(t) + 1e-9);
    }
    EXPECT_EQ(BoundedCellText(QStringLiteral("short")), QStringLiteral("short"));
    EXPECT_EQ(BoundedCellText(QString(CellTextMaxLength, QLatin1Char('a'))),
              QString(CellTextMaxLength, QLatin1Char('a')));
    EXPECT_EQ(BoundedCellText(QString(CellTextMaxLength + 1, QLatin1Char('a'))),
              QString(CellTextMaxLength - 1, QLatin1Char('a')) + QChar(0x2026));
}

namespace
{
// n points numbered from 1, covers 10.0, 11.0 ...
ReportPoints PointsOf(int n)
{
    ReportPoints p{QStringLiteral("Point"), QStringLiteral("H, mm"), {}, {}};
    for (int i = 0; i < n; ++i) {
        p.points << QString::number(i + 1);
        p.covers << QStringLiteral("%1.0").arg(10 + i);
    }
    return p;
}
} // namespace

TEST(ReportLayout, ScanRowsAreFollowedByTheirPointsAndProfiles)
{
    const ReportTemplate &t = TemplateOf(ReportKind::Scan);
    ASSERT_TRUE(t.pointsBand);
    EXPECT_FALSE(TemplateOf(ReportKind::H).pointsBand);
    RowsSource source(t, PlainRows(3));
    source.points = {{0, PointsOf(3)}, {2, PointsOf(20)}}; // record 1 has none
    FixedMeasure m;
    for (const bool profiles : {false, true}) {
        SCOPED_TRACE(profiles);
        const ReportLayout layout = LayOutReport(t, source, m, QStringLiteral("15.12.2026"), profiles);
        ASSERT_EQ(layout.pages.size(), 1u);
        std::vector<const ReportBand *> bands;
        for (const ReportBand &b : layout.pages[0].bands)
            if (b.kind == BandKind::Data || b.kind == BandKind::Points || b.kind == BandKind::Profile)
                bands.push_back(&b);
        const std::vector<std::pair<BandKind, int>> expected =
            profiles ? std::vector<std::pair<BandKind, int>>{{BandKind::Data, 0},    {BandKind::Points, 0},
                                                             {BandKind::Profile, 0}, {BandKind::Data, 1},
                                                             {BandKind::Data, 2},    {BandKind::Points, 2},
                                                             {BandKind::Profile, 2}}
                     : std::vector<std::pair<BandKind, int>>{{BandKind::Data, 0},
                                                             {BandKind::Points, 0},
                                                             {BandKind::Data, 1},
                                                             {BandKind::Data, 2},
                                                             {BandKind::Points, 2}};
        ASSERT_EQ(bands.size(), expected.size());
        for (std::size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i]->kind, expected[i].first) << i;
            EXPECT_EQ(bands[i]->record, expected[i].second) << i;
            if (i > 0) { // one under the other, without gaps
                EXPECT_DOUBLE_EQ(bands[i]->top, bands[i - 1]->top + bands[i - 1]->height) << i;
            }
        }
        // Three points: a line of numbers over a line of covers, each headed by its label, 10 mm a
        // point after a 25 mm label.
        const ReportBand &three = *bands[1];
        EXPECT_DOUBLE_EQ(three.height, 10);
        ASSERT_EQ(three.cells.size(), 8u);
        EXPECT_EQ(three.cells[0].text, QStringLiteral("Point"));
        EXPECT_EQ(three.cells[0].rect, QRectF(20, three.top, 25, 5));
        EXPECT_EQ(three.cells[1].text, QStringLiteral("H, mm"));
        EXPECT_EQ(three.cells[1].rect, QRectF(20, three.top + 5, 25, 5));
        EXPECT_EQ(three.cells[6].text, QStringLiteral("3"));
        EXPECT_EQ(three.cells[6].rect, QRectF(20 + 25 + 20, three.top, 10, 5));
        EXPECT_EQ(three.cells[7].text, QStringLiteral("12.0"));
        EXPECT_EQ(three.cells[7].rect, QRectF(20 + 25 + 20, three.top + 5, 10, 5));
        EXPECT_TRUE(three.cells[7].frame);
        // Twenty points: 16 to a line, then a second pair of lines from point 17.
        const ReportBand &twenty = *bands[profiles ? 5 : 4];
        EXPECT_DOUBLE_EQ(twenty.height, 20);
        ASSERT_EQ(twenty.cells.size(), 2u * (16 + 1) + 2u * (4 + 1));
        const ReportCell &p17 = twenty.cells[2 * 17 + 2];
        EXPECT_EQ(p17.text, QStringLiteral("17"));
        EXPECT_EQ(p17.rect, QRectF(45, twenty.top + 10, 10, 5));
        if (profiles) {
            // The profile: the record's figure across the usable width.
            const ReportBand &chart = *bands[2];
            EXPECT_DOUBLE_EQ(chart.height, t.profileHeight);
            ASSERT_EQ(chart.cells.size(), 1u);
            EXPECT_EQ(chart.cells[0].figure, 0);
            EXPECT_EQ(chart.cells[0].rect, QRectF(20, chart.top + 2, 185, t.profileHeight - 4));
            EXPECT_EQ(bands[6]->cells[0].figure, 2);
        }
    }
}

TEST(ReportLayout, AScanStaysOnOnePageWithItsPointsAndProfile)
{
    const ReportTemplate &t = TemplateOf(ReportKind::Scan);
    RowsSource source(t, PlainRows(12));
    for (int k = 0; k < 12; ++k)
        source.points.insert(k, PointsOf(15));
    FixedMeasure m;
    const ReportLayout layout = LayOutReport(t, source, m, QStringLiteral("15.12.2026"), true);
    ASSERT_GT(layout.pages.size(), 2u);
    int records = 0;
    for (const ReportPage &page : layout.pages) {
        const auto data = BandsOf(page, BandKind::Data);
        const auto points = BandsOf(page, BandKind::Points);
        const auto profiles = BandsOf(page, BandKind::Profile);
        ASSERT_EQ(points.size(), data.size());
        ASSERT_EQ(profiles.size(), data.size());
        for (std::size_t i = 0; i < data.size(); ++i) {
            EXPECT_EQ(points[i]->record, data[i]->record);
            EXPECT_EQ(profiles[i]->record, data[i]->record);
            EXPECT_DOUBLE_EQ(profiles[i]->height, t.profileHeight); // whole, never cut
            EXPECT_LE(profiles[i]->top + profiles[i]->height, ContentBottom(t) + 1e-9);
        }
        records += int(data.size());
    }
    EXPECT_EQ(records, 12);
}

namespace
{
void ExpectSamePage(const ReportPage &a, const ReportPage &b)
{
    ASSERT_EQ(a.bands.size(), b.bands.size());
    for (std::size_t i = 0; i < a.bands.size(); ++i) {
        const ReportBand &x = a.bands[i], &y = b.bands[i];
        EXPECT_EQ(x.kind, y.kind) << i;
        EXPECT_EQ(x.record, y.record) << i;
        EXPECT_DOUBLE_EQ(x.top, y.top) << i;
        EXPECT_DOUBLE_EQ(x.height, y.height) << i;
        ASSERT_EQ(x.cells.size(), y.cells.size()) << i;
        for (std::size_t c = 0; c < x.cells.size(); ++c) {
            EXPECT_EQ(x.cells[c].rect, y.cells[c].rect) << i << ' ' << c;
            EXPECT_EQ(x.cells[c].text, y.cells[c].text) << i << ' ' << c;
            EXPECT_EQ(x.cells[c].figure, y.cells[c].figure) << i << ' ' << c;
        }
    }
}

// Remembers the last record the layout asked about.
class CountingSource : public RowsSource
{
public:
    using RowsSource::RowsSource;
    QString Value(const QString &name, int record) override
    {
        lastRecord = std::max(lastRecord, record);
        return RowsSource::Value(name, record);
    }
    int lastRecord = -1;
};
} // namespace

// The pager gives the pages of the whole layout one at a time, asking the source only for the records
// up to the page it gives, and then the trailer's pages numbered on from the table's.
TEST(ReportPager, GivesTheLayoutsPagesOneAtATimeThenTheTrailer)
{
    struct Case {
        const char *name;
        ReportKind kind;
        int rows;
        bool points, profiles, trailer;
    };
    const std::vector<StatsLine> lines{{QStringLiteral("n"), QStringLiteral("3")},
                                       {QStringLiteral("Mean"), QStringLiteral("24.0")},
                                       {QStringLiteral("Verdict"), QStringLiteral("good")}};
    for (const Case &c : {Case{"empty", ReportKind::H, 0, false, false, false},
                          Case{"one page", ReportKind::H, 3, false, false, false},
                          Case{"several pages", ReportKind::D, 150, false, false, false},
                          Case{"points and profiles", ReportKind::Scan, 12, true, true, false},
                          Case{"statistics", ReportKind::H, 150, false, false, true}}) {
        SCOPED_TRACE(c.name);
        const ReportTemplate &t = TemplateOf(c.kind);
        CountingSource source(t, PlainRows(c.rows));
        if (c.points)
            for (int k = 0; k < c.rows; ++k)
                source.points.insert(k, PointsOf(15));
        FixedMeasure m;
        ReportLayout whole = LayOutReport(t, source, m, QStringLiteral("15.12.2026"), c.profiles);
        if (c.trailer)
            AppendStatsBlock(whole, t, QStringLiteral("Statistics"), lines, 0, 4);

        source.lastRecord = -1;
        ReportPager pager(t, source, m, QStringLiteral("15.12.2026"), c.profiles);
        if (c.trailer)
            pager.SetTrailer([&](int first) {
                return StatsBlockPages(t, QStringLiteral("Statistics"), lines, 0, 4, first);
            });
        std::size_t p = 0;
        for (; !pager.AtEnd(); ++p) {
            ASSERT_LT(p, whole.pages.size());
            const ReportPage page = pager.Next();
            EXPECT_EQ(pager.PagesGiven(), int(p) + 1);
            ExpectSamePage(page, whole.pages[p]);
            // Nothing beyond the first record of the next page was asked for.
            int last = -1;
            for (const ReportBand &b : page.bands)
                if (b.kind == BandKind::Data)
                    last = std::max(last, b.record);
            if (last >= 0 && last + 1 < c.rows) {
                EXPECT_EQ(source.lastRecord, last + 1) << p;
            }
        }
        EXPECT_EQ(p, whole.pages.size());
        EXPECT_TRUE(pager.Next().bands.empty());
        if (c.trailer) {
            ASSERT_GT(whole.pages.size(), 3u);
            EXPECT_FALSE(BandsOf(whole.pages.back(), BandKind::Statistics).empty());
            EXPECT_EQ(BandsOf(whole.pages.back(), BandKind::PageFooter).front()->cells.front().text,
                      PageNumberText(int(whole.pages.size())));
        }
    }
}
