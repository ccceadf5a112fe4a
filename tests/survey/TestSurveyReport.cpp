// The survey report's layout on fixed text metrics: the header's fields, the summary's verdicts
// with their marks, page breaks that keep every band on its page, a heading with what it heads and
// repeat a table's header under its continued heading, "page N of M" on every page and the
// signatures on the last, the decimal point of the report's language; and the readings it is made
// of, gathered from the tables and the comment file.

#include "CoverReadings.h"
#include "FixedMeasure.h"
#include "ProjectTestKit.h"

#include "app/CodePage.h"
#include "app/Profile.h"
#include "stats/StatsTexts.h"
#include "survey/SurveyReport.h"
#include "tables/TableRows.h"

#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace
{
constexpr double FootTop = 297 - 10 - 8; // where the page footer starts

SurveyElement ElementOf(int id, const QString &name, std::optional<double> cmin,
                        const std::vector<double> &covers)
{
    SurveyElement e;
    e.Id = id;
    e.Name = name;
    e.Requirement.CMin = cmin;
    for (std::size_t i = 0; i < covers.size(); ++i)
        e.Readings.push_back({QStringLiteral("H %1").arg(id * 1000 + int(i)), QStringLiteral("01.06.24"),
                              QStringLiteral("10:00:00"), covers[i], QString(), std::nullopt});
    return e;
}

SurveyReportInput Input(bool withReadings)
{
    SurveyReportInput in;
    in.Details.Client = QStringLiteral("Acme Roads");
    in.Details.Object = QStringLiteral("Bridge 7");
    in.Details.Operator = QStringLiteral("Ivan Petrov");
    in.Details.CheckedBy = QStringLiteral("Anna Sidorova");
    in.Company.Name = QStringLiteral("Cover Surveys Ltd");
    in.Instrument.Version = QStringLiteral("v2.14");
    in.ProjectName = QStringLiteral("bridge");
    in.ReportDate = QDate(2026, 12, 15);
    in.From = QDate(2026, 3, 1);
    in.To = QDate(2026, 3, 4);
    in.HasLogo = true;
    // Met (mean 40, s 0: quantile 40 ≥ 25), not met (quantile of 20/30 far below 28), too few,
    // requirement not set, a log-normal fit that a reading of 0 rules out; the readings without
    // element last.
    in.Elements = {ElementOf(1, QStringLiteral("Deck"), 25, Repeat({{40, 60}})),
                   ElementOf(2, QStringLiteral("Wall"), 28, Repeat({{20, 30}, {30, 30}})),
                   ElementOf(3, QStringLiteral("Pier"), 40, Repeat({{45, 3}})),
                   ElementOf(4, QStringLiteral("Beam"), std::nullopt, Repeat({{33, 25}})),
                   ElementOf(5, QStringLiteral("Tie"), 20, Repeat({{0, 1}, {30, 24}})),
                   ElementOf(0, {}, 25, Repeat({{31, 2}}))};
    in.Elements[4].Requirement.Fit = FitKind::LogNormal;
    in.Elements[1].Readings[0].Excluded = QStringLiteral("tie wire");
    in.Options.WithReadings = withReadings;
    return in;
}

SurveyReportLayout LayOut(const SurveyReportInput &in)
{
    FixedMeasure m;
    return LayOutSurveyReport(in, m);
}

std::vector<const ReportCell *> CellsWith(const ReportPage &page, const QString &text)
{
    std::vector<const ReportCell *> cells;
    for (const ReportBand &b : page.bands)
        for (const ReportCell &c : b.cells)
            if (c.text == text)
                cells.push_back(&c);
    return cells;
}

int CountCells(const ReportLayout &layout, const QString &text)
{
    int n = 0;
    for (const ReportPage &p : layout.pages)
        n += int(CellsWith(p, text).size());
    return n;
}

bool Contains(const ReportLayout &layout, const QString &text)
{
    for (const ReportPage &p : layout.pages)
        for (const ReportBand &b : p.bands)
            for (const ReportCell &c : b.cells)
                if (c.text.contains(text))
                    return true;
    return false;
}
} // namespace

TEST(SurveyReportLayout, PagesBreakBetweenBandsAndEachTellsItsNumberOfAll)
{
    for (const bool withReadings : {false, true}) {
        SCOPED_TRACE(withReadings);
        const SurveyReportInput in = Input(withReadings);
        const SurveyReportLayout out = LayOut(in);
        ASSERT_TRUE(out.Fault.isEmpty());
        const ReportLayout &l = out.Layout;
        const int pages = int(l.pages.size());
        ASSERT_GT(pages, withReadings ? 4 : 2);
        for (int p = 0; p < pages; ++p) {
            const ReportPage &page = l.pages[std::size_t(p)];
            // One footer, the last band, naming the project, the page of all and the date.
            ASSERT_FALSE(page.bands.empty());
            EXPECT_EQ(page.bands.back().kind, BandKind::PageFooter);
            EXPECT_EQ(
                CellsWith(page, QStringLiteral("bridge — page %1 of %2 — 15.12.2026").arg(p + 1).arg(pages))
                    .size(),
                1u)
                << p;
            // Every other band lies above the footer and below the one before it.
            double y = 0;
            for (const ReportBand &b : page.bands) {
                if (b.kind == BandKind::PageFooter)
                    continue;
                EXPECT_GE(b.top, y - 1e-9);
                EXPECT_LE(b.top + b.height, FootTop + 1e-9);
                // Every cell inside the margins of the sheet (20 mm left, 10 mm right).
                for (const ReportCell &c : b.cells) {
                    EXPECT_LE(c.rect.bottom(), FootTop + 1e-9);
                    EXPECT_GE(c.rect.left(), 20 - 1e-9);
                    EXPECT_LE(c.rect.right(), 200 + 1e-9) << c.text.toStdString();
                }
                y = b.top + b.height;
            }
            // The last page only has the signature lines, with the names from the details.
            const bool signs = Contains(ReportLayout{210, 297, {page}, {}}, QStringLiteral("Prepared by:"));
            EXPECT_EQ(signs, p == pages - 1) << p;
        }
        EXPECT_TRUE(Contains(l, QStringLiteral("Ivan Petrov")));
        EXPECT_TRUE(Contains(l, QStringLiteral("Checked by:\n\n________________________\nAnna Sidorova")));

        // Each reading is listed once with the readings, not at all without them; a table that
        // goes on on another page starts it with its continued heading and its header row again.
        const int listed = CountCells(l, QStringLiteral("H 1000")) + CountCells(l, QStringLiteral("H 1059"));
        EXPECT_EQ(listed, withReadings ? 2 : 0);
        int heads = 0, continued = 0;
        for (const ReportPage &page : l.pages) {
            heads += int(CellsWith(page, QStringLiteral("No.")).size());
            const auto first = std::find_if(page.bands.begin(), page.bands.end(),
                                            [](const ReportBand &b) { return b.kind == BandKind::Data; });
            if (first == page.bands.end())
                continue;
            // The first row of a page is a header row.
            EXPECT_TRUE(first->cells.front().text == QStringLiteral("No.") ||
                        first->cells.front().text == QStringLiteral("Element"))
                << first->cells.front().text.toStdString();
            if (page.bands.front().cells.front().text.endsWith(QStringLiteral(" (continued)"))) {
                ++continued;
                EXPECT_EQ(first - page.bands.begin(), 1);
            }
        }
        // One readings table per element with readings (6), the table of Wall's excluded reading,
        // and the continued ones.
        EXPECT_EQ(heads, (withReadings ? 6 : 0) + 1 + continued);
        if (withReadings) {
            EXPECT_GT(continued, 0);
        }

        // The logo once and two charts per element, each drawn in a cell inside the sheet.
        ASSERT_EQ(out.Figures.size(), 1 + 2 * in.Elements.size());
        EXPECT_EQ(l.figures.size(), out.Figures.size());
        std::vector<int> drawn(out.Figures.size());
        for (const ReportPage &page : l.pages)
            for (const ReportBand &b : page.bands)
                for (const ReportCell &c : b.cells)
                    if (c.figure >= 0) {
                        ++drawn[std::size_t(c.figure)];
                        EXPECT_GT(c.rect.height(), 10);
                        EXPECT_LE(c.rect.right(), 200 + 1e-9);
                    }
        EXPECT_EQ(drawn, std::vector<int>(out.Figures.size(), 1));
        EXPECT_EQ(out.Figures[0].Kind, SurveyFigure::What::Logo);
    }
}

TEST(SurveyReportLayout, HeaderAndSummaryTellTheSurveyAndTheVerdictsWithMarks)
{
    const SurveyReportLayout out = LayOut(Input(false));
    const ReportPage &first = out.Layout.pages.front();
    for (const char *text : {"Cover Surveys Ltd", "Report on the survey of the concrete cover", "Bridge 7",
                             "Acme Roads", "01.03.2026 – 04.03.2026", "v2.14", "Ivan Petrov", "15.12.2026"})
        EXPECT_EQ(CellsWith(first, QString::fromUtf8(text)).size(), 1u) << text;
    // The summary row of each element: name, n, and the verdict with a mark that reads in grey.
    const struct {
        const char *name;
        const char *n;
        const char *excluded;
        const char *verdict;
    } rows[] = {{"Deck", "60", "0", "✓ met"},
                {"Wall", "59", "1", "✗ not met ("},
                {"Pier", "3", "0", "○ too few readings (3 of 20)"},
                {"Beam", "25", "0", "– c_min not set"},
                {"Tie", "25", "0", "✗ no log-normal fit"},
                {"Without element", "2", "0", "○ too few readings (2 of 20)"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const auto names = CellsWith(first, QString::fromUtf8(r.name));
        ASSERT_FALSE(names.empty());
        // The first cell of that text on page 1 is the summary's; its row follows it.
        const ReportBand *row = nullptr;
        for (const ReportBand &b : first.bands)
            if (b.kind == BandKind::Data && b.cells.front().text == QString::fromUtf8(r.name))
                row = &b;
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->cells.size(), 12u);
        EXPECT_EQ(row->cells[1].text, QString::fromUtf8(r.n));
        EXPECT_EQ(row->cells[2].text, QString::fromUtf8(r.excluded));
        EXPECT_TRUE(row->cells[11].text.startsWith(QString::fromUtf8(r.verdict)))
            << row->cells[11].text.toStdString();
    }
    // The summary's CSV has the same rows.
    const QByteArray bytes = SurveySummaryCsv(Input(false));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString csv = QString::fromUtf8(bytes);
    EXPECT_TRUE(csv.startsWith(QStringLiteral("Element,n,Excl.,Mean,"))) << csv.toStdString();
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 7);
    EXPECT_TRUE(csv.contains(QStringLiteral("Deck,60,0,40.0,40.0,40.0,0.00,40.0,25,—,0.0,✓ met\r\n")))
        << csv.toStdString();
}

TEST(SurveyReportLayout, OneElementOnlyOrAFaultForAnUnknownOne)
{
    SurveyReportInput in = Input(true);
    in.Options.Element = QStringLiteral("wall");
    const SurveyReportLayout one = LayOut(in);
    ASSERT_TRUE(one.Fault.isEmpty());
    EXPECT_TRUE(Contains(one.Layout, QStringLiteral("Wall")));
    EXPECT_TRUE(Contains(one.Layout, QStringLiteral("[Excluded from the evaluation: tie wire]")));
    EXPECT_TRUE(Contains(one.Layout, QStringLiteral("20.0 \u25BC")));
    for (const char *other : {"Deck", "Pier", "Beam", "Tie", "Without element"})
        EXPECT_FALSE(Contains(one.Layout, QString::fromUtf8(other))) << other;
    EXPECT_EQ(one.Figures.size(), 3u);

    in.Options.Element = QStringLiteral("Roof");
    const SurveyReportLayout none = LayOut(in);
    EXPECT_TRUE(none.Layout.pages.empty());
    EXPECT_TRUE(none.Fault.contains(QStringLiteral("Roof"))) << none.Fault.toStdString();
}

TEST(SurveyReportInput, ReadingsGoToTheirElementsWithCommentsAndExclusions)
{
    QTemporaryDir dir;
    const QString comments = dir.filePath(QStringLiteral("comments.ini"));
    const auto record = [](RecordKind kind, std::uint32_t number, float cover, std::uint8_t day) {
        ArchiveRecord r = kit::Record(kind, number, 0, 10);
        r.Bytes[7] = day;
        r.SetCover(cover);
        r.Seal();
        return r;
    };
    TableRows h(TableKind::H), d(TableKind::D);
    h.Append(record(RecordKind::H, 1, 30, 3), 0, LangEng);
    h.Append(record(RecordKind::H, 2, 20, 5), 1, LangEng);
    h.Append(record(RecordKind::H, 3, 41, 4), 2, LangEng);
    d.Append(record(RecordKind::D, 7, 35, 2), 0, LangEng);
    d.Append(record(RecordKind::D, 8, 28, 2), 1, LangEng);
    ProjectElements elements;
    // Measured on a grid of three cells.
    ASSERT_FALSE(AddElement(
        elements,
        {0, QStringLiteral("Deck"), ElementKind::Slab, {}, std::nullopt, ElementGrid{1, 3, 500, 500}}));
    const int deck = elements.List.front().Id;
    const QString k1 = RecordCommentKeyOf(h.At(0).Record), k2 = RecordCommentKeyOf(h.At(1).Record);
    const QString k7 = RecordCommentKeyOf(d.At(0).Record);
    AssignRecords(elements, CommentBox::H, std::vector<QString>{k1, k2}, deck);
    AssignRecords(elements, CommentBox::D, std::vector<QString>{k7}, deck);
    SetExcluded(elements, CommentBox::H, k2, QStringLiteral("tie wire"));
    ASSERT_TRUE(WriteElements(comments, elements));
    ProfileFile file(comments, CodePage::Windows1251);
    ASSERT_NE(file.Write(QStringLiteral("CommentH"), k1, EncodeCommentText(QStringLiteral("at the joint"))),
              ProfileResult::Failed);
    ASSERT_TRUE(WriteAcceptance(comments, AcceptanceSettings{25, {}, {}, FitKind::Normal}));

    SurveyReportInput in = SurveyInputOf(comments, h, d, QStringLiteral("bridge"), QStringLiteral("."));
    ASSERT_EQ(in.Elements.size(), 3u);
    const SurveyElement &e = in.Elements[0];
    EXPECT_EQ(e.Name, QStringLiteral("Deck"));
    ASSERT_EQ(e.Readings.size(), 3u);
    EXPECT_EQ(e.Readings[0].Comment, QStringLiteral("at the joint"));
    EXPECT_EQ(e.Readings[1].Excluded, QStringLiteral("tie wire"));
    EXPECT_EQ(e.Readings[2].Number.left(2), QStringLiteral("D "));
    EXPECT_EQ(e.Readings[2].Cover, 35);
    EXPECT_EQ(SurveyVerdict(e).Stats.Count, 2u); // the excluded reading does not count
    // The readings without element, table by table.
    const SurveyElement &rest = in.Elements[1];
    EXPECT_EQ(rest.Id, 0);
    ASSERT_EQ(rest.Readings.size(), 1u);
    EXPECT_EQ(rest.Readings[0].Cover, 41);
    EXPECT_EQ(rest.Tables, std::vector<CommentBox>{CommentBox::H});
    ASSERT_EQ(in.Elements[2].Readings.size(), 1u);
    EXPECT_EQ(in.Elements[2].Readings[0].Cover, 28);
    EXPECT_EQ(in.Elements[2].Tables, std::vector<CommentBox>{CommentBox::D});
    // The survey dates default to the readings' range.
    EXPECT_EQ(in.From.day(), 2);
    EXPECT_EQ(in.To.day(), 5);
    // The map of the grid holds the H readings in the order taken, the excluded one without cover.
    ASSERT_TRUE(e.Map);
    EXPECT_EQ(CoverMapCsv(*e.Map), QStringLiteral("30.0,,\n"));
    EXPECT_EQ(e.Map->At(0, 1).State, CellState::Excluded);
    EXPECT_FALSE(rest.Map);

    // The report, without --readings, judges Deck on H 1 and D 7 (30 and 35: n 2, mean 32.5), says
    // so, and lists H 2 left out with its reason; the readings without element get a row per table.
    const struct {
        std::uint8_t lang;
        const char *pooled, *excluded, *none, *withoutH, *withoutD, *reason;
    } cases[] = {{LangEng, "Readings of tables H and D", "Excluded from the evaluation: 1",
                  "Excluded from the evaluation: 0", "Without element, table H", "Without element, table D",
                  "Reason"},
                 {LangRus, "Показания таблиц H и D", "Исключено из оценки: 1", "Исключено из оценки: 0",
                  "Без элемента, таблица H", "Без элемента, таблица D", "Причина"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.lang));
        in.Lang = c.lang;
        const SurveyReportLayout out = LayOut(in);
        ASSERT_TRUE(out.Fault.isEmpty());
        const ReportLayout &l = out.Layout;
        EXPECT_EQ(CountCells(l, QString::fromUtf8(c.pooled)), 1);
        EXPECT_EQ(CountCells(l, QString::fromUtf8(c.excluded)), 1);
        EXPECT_EQ(CountCells(l, QString::fromUtf8(c.none)), 2);
        EXPECT_EQ(CountCells(l, QString::fromUtf8(c.reason)), 1);
        // The excluded reading's row: number, date, cover, reason.
        const ReportBand *excludedRow = nullptr;
        std::map<QString, QStringList> summary;
        for (const ReportPage &page : l.pages)
            for (const ReportBand &b : page.bands) {
                if (b.kind != BandKind::Data)
                    continue;
                QStringList texts;
                for (const ReportCell &cell : b.cells)
                    texts << cell.text;
                if (texts.front() == QStringLiteral("H 02"))
                    excludedRow = &b;
                else if (texts.size() == 12)
                    summary.emplace(texts.front(), texts);
            }
        ASSERT_NE(excludedRow, nullptr);
        ASSERT_EQ(excludedRow->cells.size(), 4u);
        // Numbers with the decimal point of the report's language.
        const auto number = [&](const char *text) {
            return QString::fromLatin1(text).replace(QLatin1Char('.'), LangDecimalPoint(c.lang));
        };
        EXPECT_EQ(excludedRow->cells[2].text, number("20.0"));
        EXPECT_EQ(excludedRow->cells[3].text, QStringLiteral("tie wire"));
        // Summary: name, n, excluded, mean.
        const std::pair<const char *, QStringList> rows[] = {{"Deck", {"2", "1", number("32.5")}},
                                                             {c.withoutH, {"1", "0", number("41.0")}},
                                                             {c.withoutD, {"1", "0", number("28.0")}}};
        for (const auto &[name, figures] : rows) {
            ASSERT_TRUE(summary.count(QString::fromUtf8(name))) << name;
            EXPECT_EQ(summary[QString::fromUtf8(name)].mid(1, 3), figures) << name;
        }
    }
}

TEST(SurveyReportLayout, AnElementOnAGridGetsItsMapInItsSection)
{
    SurveyReportInput in = Input(false);
    in.Elements[1].Map = FillCoverMap({2, 2, 500, 500}, {});
    const SurveyReportLayout out = LayOut(in);
    std::vector<int> maps;
    for (const SurveyFigure &f : out.Figures)
        if (f.Kind == SurveyFigure::What::Map)
            maps.push_back(f.Element);
    EXPECT_EQ(maps, std::vector<int>{1});
    // After the element's charts, before the next element's.
    const auto at = [&](SurveyFigure::What what, int element) {
        return std::find_if(out.Figures.begin(), out.Figures.end(),
                            [&](const SurveyFigure &f) { return f.Kind == what && f.Element == element; }) -
               out.Figures.begin();
    };
    EXPECT_LT(at(SurveyFigure::What::Cumulative, 1), at(SurveyFigure::What::Map, 1));
    EXPECT_LT(at(SurveyFigure::What::Map, 1), at(SurveyFigure::What::Histogram, 2));
}

namespace
{
QString FirstText(const ReportBand &b)
{
    return b.cells.empty() ? QString() : b.cells.front().text;
}

// The bands of a page above its footer.
std::vector<const ReportBand *> Body(const ReportPage &page)
{
    std::vector<const ReportBand *> bands;
    for (const ReportBand &b : page.bands)
        if (b.kind != BandKind::PageFooter)
            bands.push_back(&b);
    return bands;
}

// The page that draws the figure.
int PageOfFigure(const ReportLayout &l, int figure)
{
    for (std::size_t p = 0; p < l.pages.size(); ++p)
        for (const ReportBand &b : l.pages[p].bands)
            for (const ReportCell &c : b.cells)
                if (c.figure == figure)
                    return int(p);
    return -1;
}
} // namespace

TEST(SurveyReportLayout, HeadingsStayWithTheirTablesAndChartsAndContinuedTablesSayWhose)
{
    // Two elements with their readings; as the first one grows by a reading at a time, the second
    // one's heading and its readings' title come to stand at every height of a page, its table
    // going on over a page break. Its first reading has a comment of three lines.
    const struct {
        std::uint8_t lang;
        const char *readings, *number, *titles[2], *continued;
    } languages[] = {
        {LangEng, "Readings", "No.", {"Deck (other)", "Wall (wall, axis 3)"}, "%1 (continued)"},
        {LangRus, "Показания", "№", {"Deck (другое)", "Wall (стена, axis 3)"}, "%1 (продолжение)"},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(int(language.lang));
        const QString readings = QString::fromUtf8(language.readings);
        const QString number = QString::fromUtf8(language.number);
        int movedTitles = 0, movedBlocks = 0, continuedTables = 0;
        for (int n = 1; n <= 70; ++n) {
            SCOPED_TRACE(n);
            SurveyReportInput in;
            in.Lang = language.lang;
            in.ProjectName = QStringLiteral("p");
            in.Elements = {ElementOf(1, QStringLiteral("Deck"), 25, Repeat({{30, n}})),
                           ElementOf(2, QStringLiteral("Wall"), 25, Repeat({{35, 40}}))};
            in.Elements[1].Kind = ElementKind::Wall;
            in.Elements[1].Location = QStringLiteral("axis 3");
            in.Elements[1].Readings[0].Comment = QString(150, QLatin1Char('x'));
            in.Options.WithReadings = true;
            const SurveyReportLayout out = LayOut(in);
            const ReportLayout &l = out.Layout;
            double freeBefore = 0; // below the last band of the page before
            for (std::size_t p = 0; p < l.pages.size(); ++p) {
                const std::vector<const ReportBand *> body = Body(l.pages[p]);
                ASSERT_FALSE(body.empty());
                for (std::size_t i = 0; i < body.size(); ++i) {
                    const QString text = FirstText(*body[i]);
                    // A readings title has the header row and the first reading under it.
                    if (text == readings) {
                        ASSERT_LT(i + 2, body.size()) << "title at the foot of page " << p;
                        EXPECT_EQ(FirstText(*body[i + 1]), number);
                        EXPECT_TRUE(FirstText(*body[i + 2]).startsWith(QStringLiteral("H ")));
                        if (i == 0 && freeBefore >= body[i]->height)
                            ++movedTitles;
                    }
                    // The element's heading stands on the page of its charts.
                    for (int k = 0; k < 2; ++k)
                        if (text == QString::fromUtf8(language.titles[k])) {
                            EXPECT_EQ(PageOfFigure(l, 2 * k), int(p)) << "element " << k;
                            if (i == 0 && p > 0 && freeBefore >= 10 + 6 * 5)
                                ++movedBlocks;
                        }
                }
                // A page whose first reading follows no readings title goes on with a table: it
                // opens with the continued heading of the element the reading is of, then the
                // header row.
                const auto reading = std::find_if(body.begin(), body.end(), [](const ReportBand *b) {
                    return b->kind == BandKind::Data && FirstText(*b).startsWith(QStringLiteral("H "));
                });
                const bool titled = std::any_of(
                    body.begin(), reading, [&](const ReportBand *b) { return FirstText(*b) == readings; });
                if (reading != body.end() && !titled) {
                    ++continuedTables;
                    const int k = FirstText(**reading).startsWith(QStringLiteral("H 1")) ? 0 : 1;
                    ASSERT_GE(body.size(), 3u);
                    EXPECT_EQ(
                        FirstText(*body[0]),
                        QString::fromUtf8(language.continued).arg(QString::fromUtf8(language.titles[k])));
                    EXPECT_EQ(FirstText(*body[1]), number);
                    EXPECT_EQ(body[2], *reading);
                }
                freeBefore = FootTop - (body.back()->top + body.back()->height);
            }
        }
        // The sweep put a title and an element's block where they would have fitted alone but not
        // with what follows them, and made tables go on over a page.
        EXPECT_GT(movedTitles, 0);
        EXPECT_GT(movedBlocks, 0);
        EXPECT_GT(continuedTables, 0);
    }
}

TEST(SurveyReportLayout, TheLanguageDecidesTheDecimalPointWhateverTheLocale)
{
    // A Russian report made under the C locale writes commas, an English one under a Russian
    // locale points; the summary's CSV keeps the locale's, as the tables' CSV does.
    const QLocale before;
    const struct {
        std::uint8_t lang;
        QLocale locale;
        const char *wallMean, *meanLine, *csvDeck;
    } cases[] = {
        {LangRus, QLocale::c(), "25,1", "40,00", "Deck,60,0,40.0,40.0,40.0,0.00,40.0,25,—,0.0,✓ "},
        {LangEng, QLocale(QLocale::Russian, QLocale::Russia), "25.1", "40.00",
         "Deck;60;0;40,0;40,0;40,0;0,00;40,0;25;—;0,0;✓ met"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.lang));
        QLocale::setDefault(c.locale);
        SurveyReportInput in = Input(false);
        in.Lang = c.lang;
        in.DecimalPoint = QLocale().decimalPoint();
        const ReportLayout l = LayOut(in).Layout;
        // The summary's mean of Wall: 29 readings of 20 (one left out) and 30 of 30, 1480 / 59.
        bool found = false;
        for (const ReportBand &b : l.pages.front().bands)
            if (b.kind == BandKind::Data && FirstText(b) == QStringLiteral("Wall")) {
                found = true;
                EXPECT_EQ(b.cells[3].text, QString::fromLatin1(c.wallMean)); // after n and excluded
            }
        EXPECT_TRUE(found);
        // The statistics of Deck: mean 40 to two decimals.
        const QString meanLabel = StatsText::Mean.Text(c.lang);
        found = false;
        for (const ReportPage &p : l.pages)
            for (const ReportBand &b : p.bands)
                if (b.cells.size() == 2 && b.cells[0].text == meanLabel && !found) {
                    found = true;
                    EXPECT_EQ(b.cells[1].text, QString::fromLatin1(c.meanLine));
                }
        EXPECT_TRUE(found);
        const QString csv = QString::fromUtf8(SurveySummaryCsv(in));
        EXPECT_TRUE(csv.contains(QString::fromUtf8(c.csvDeck))) << csv.toStdString();
    }
    QLocale::setDefault(before);
}

// Below 20 readings the readings decide: the summary shows no quantile, and says how many lie below.
TEST(SurveyReportLayout, BelowTwentyReadingsTheSummaryShowsTheReadingsNotAQuantile)
{
    SurveyReportInput in = Input(false);
    in.Elements = {ElementOf(1, QStringLiteral("Column"), 45, Repeat({{44.9, 8}, {50, 7}}))};
    const ReportLayout l = LayOut(in).Layout;
    const ReportBand *row = nullptr;
    for (const ReportBand &b : l.pages.front().bands)
        if (b.kind == BandKind::Data && b.cells.size() == 12 && FirstText(b) == QStringLiteral("Column"))
            row = &b;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cells[1].text, QStringLiteral("15"));
    EXPECT_EQ(row->cells[7].text, QStringLiteral("—")); // the 5 % quantile
    EXPECT_EQ(row->cells[11].text, QStringLiteral("✗ not met (8 of 15 below c_min)"));
}

// The summary's quantile has one decimal, or as many as put it on the side of c_min its verdict
// says: 24.96 against c_min 25 is not printed 25.0 beside "not met". The limits are printed as given.
TEST(SurveyReportLayout, TheSummaryQuantileStandsOnTheSideOfItsVerdict)
{
    SurveyReportInput in = Input(false);
    in.Elements = {ElementOf(1, QStringLiteral("Column"), 25, std::vector<double>(20, 24.96)),
                   ElementOf(2, QStringLiteral("Beam"), 20.25, std::vector<double>(20, 30))};
    const ReportLayout l = LayOut(in).Layout;
    std::map<QString, const ReportBand *> rows;
    for (const ReportBand &b : l.pages.front().bands)
        if (b.kind == BandKind::Data && b.cells.size() == 12)
            rows[FirstText(b)] = &b;
    ASSERT_TRUE(rows.count(QStringLiteral("Column")) && rows.count(QStringLiteral("Beam")));
    EXPECT_EQ(rows[QStringLiteral("Column")]->cells[7].text, QStringLiteral("24.96"));
    EXPECT_EQ(rows[QStringLiteral("Column")]->cells[8].text, QStringLiteral("25"));
    EXPECT_EQ(rows[QStringLiteral("Column")]->cells[11].text, QStringLiteral("✗ not met (−0.04 mm)"));
    EXPECT_EQ(rows[QStringLiteral("Beam")]->cells[7].text, QStringLiteral("30.0"));
    EXPECT_EQ(rows[QStringLiteral("Beam")]->cells[8].text, QStringLiteral("20.25"));
}
