// Statistics of cover readings against values computed by hand.

#include "stats/CoverStats.h"
#include "stats/StatsSample.h"
#include "stats/StatsTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Stands in the tables for a figure that does not exist, such as the standard deviation of a
// single value, and in samples for a reading to be left out.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Expected NaN or a value within 1e-6.
void ExpectNear(double actual, double expected, const char *what)
{
    // NaN needs a branch of its own: every comparison with it is false, so EXPECT_NEAR would fail
    // even when both sides are NaN.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
    else
        EXPECT_NEAR(actual, expected, 1e-6) << what;
}

// The rows are filled by position, so the order of the fields here must match every row of the
// table below.
struct StatsCase {
    const char *Name;
    std::vector<double> Values;
    // The number of values actually used, which can be smaller than Values.size(): NaN, 30,
    // infinity, 30 counts as 2.
    std::size_t Count;
    // Variation is the standard deviation divided by the mean, kept as a ratio: 3.1623 / 24 =
    // 0.1318.
    double Min, Max, Mean, StdDev, Variation, Median;
    // The last letter tells the method: E empirical, N normal fit, L log-normal fit.
    double Q05E, Q10E, Q05N, Q10N, Q05L, Q10L;
};

// Worked out on paper: sample standard deviation with n - 1, empirical quantiles at position
// p (n - 1) with linear interpolation, normal fit mean - 1.645 s and mean - 1.2816 s, log-normal
// fit the same on ln x.
const StatsCase Cases[] = {
    {"one value", {25.0}, 1, 25, 25, 25, NaN, NaN, 25, 25, 25, NaN, NaN, NaN, NaN},
    {"equal values", {30, 30, 30}, 3, 30, 30, 30, 0, 0, 30, 30, 30, 30, 30, 30, 30},
    // mean 24, squares 16+4+0+4+16 = 40, s = sqrt(40/4) = 3.16227766; Q05E at 0.2: 20 + 0.2*2.
    {"five spread, unsorted",
     {28, 20, 26, 22, 24},
     5,
     20,
     28,
     24,
     3.1622776601683795,
     0.13176156917368248,
     24,
     20.4,
     20.8,
     18.798053249023017,
     19.947224950728206,
     19.149455033805662, // ln x: computed the same way on the logarithms
     20.097573634132978},
    // Two values far apart: the normal fit goes below zero, the empirical quantiles do not.
    {"two values",
     {10, 40},
     2,
     10,
     40,
     25,
     21.213203435596427,
     0.848528137423857,
     25,
     11.5,
     13,
     -9.89571965155612,
     -2.18684152306038,
     3.9876721019699937,
     5.694116432266704},
    // ln of e, e^2, e^3 is 1, 2, 3: mean 2, s 1, so the fits are exp(2 - 1.645) and exp(2 - 1.2816).
    {"log-normal known sample",
     {std::exp(1.0), std::exp(2.0), std::exp(3.0)},
     3,
     std::exp(1.0),
     std::exp(3.0),
     (std::exp(1.0) + std::exp(2.0) + std::exp(3.0)) / 3,
     8.987382888729833,
     0.8929970663483845,
     std::exp(2.0),
     std::exp(1.0) + 0.1 * (std::exp(2.0) - std::exp(1.0)),
     std::exp(1.0) + 0.2 * (std::exp(2.0) - std::exp(1.0)),
     -4.719953235101457,
     -1.4539382933370355,
     1.42618065428148,
     2.0511487457794346},
    {"zero reading: no log-normal fit",
     {0, 10},
     2,
     0,
     10,
     5,
     7.0710678118654755,
     1.4142135623730951,
     5,
     0.5,
     1,
     5 - 1.645 * 7.0710678118654755,
     5 - 1.2816 * 7.0710678118654755,
     NaN,
     NaN},
    {"not finite values are left out",
     {NaN, 30, std::numeric_limits<double>::infinity(), 30},
     2,
     30,
     30,
     30,
     0,
     0,
     30,
     30,
     30,
     30,
     30,
     30,
     30},
};

// The figures go through ExpectNear so that a missing one is checked as strictly as a number; a 0
// in place of an expected NaN fails.
TEST(CoverStats, TableOfSmallSamples)
{
    for (const StatsCase &c : Cases) {
        SCOPED_TRACE(c.Name);
        const SampleStats s = ComputeSampleStats(c.Values);
        EXPECT_EQ(s.Count, c.Count);
        ExpectNear(s.Min, c.Min, "min");
        ExpectNear(s.Max, c.Max, "max");
        ExpectNear(s.Mean, c.Mean, "mean");
        ExpectNear(s.Median, c.Median, "median");
        // For the values 10 and 40 the position is 0.05 * (2 - 1) = 0.05, so the result is 10 +
        // 0.05 * 30 = 11.5.
        ExpectNear(s.Q05Empirical, c.Q05E, "q05 empirical");
        ExpectNear(s.Q10Empirical, c.Q10E, "q10 empirical");
        // For 10 and 40 the logarithms have mean 2.9957 and s 0.9803; exp(2.9957 - 1.645 * 0.9803)
        // = 3.988. It stays positive where the normal fit gives -9.90.
        ExpectNear(s.Q05LogNormal, c.Q05L, "q05 log-normal");
        ExpectNear(s.Q10LogNormal, c.Q10L, "q10 log-normal");
        ExpectNear(s.StdDev, c.StdDev, "standard deviation");
        ExpectNear(s.Variation, c.Variation, "variation");
        ExpectNear(s.Q05Normal, c.Q05N, "q05 normal");
        ExpectNear(s.Q10Normal, c.Q10N, "q10 normal");
    }
}

// An empty sample yields NaN, not 0, because 0 would be a valid reading and could not be told from
// a missing figure.
TEST(CoverStats, EmptySampleHasNoNumbers)
{
    const SampleStats s = ComputeSampleStats({});
    EXPECT_EQ(s.Count, 0u);
    for (const double v :
         {s.Min, s.Max, s.Mean, s.StdDev, s.Median, s.Q05Empirical, s.Q05Normal, s.Q05LogNormal})
        EXPECT_TRUE(std::isnan(v));
}

TEST(CoverStats, EmpiricalQuantileEnds)
{
    // The values are given in ascending order, as interpolation between neighbours needs. For p =
    // 0.5 the position is 0.5 * 3 = 1.5, halfway between 2 and 3. For p = 1 it is the last index,
    // where there is no following value to interpolate with.
    const std::vector<double> v{1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(EmpiricalQuantile(v, 0.0), 1);
    EXPECT_DOUBLE_EQ(EmpiricalQuantile(v, 1.0), 4);
    EXPECT_DOUBLE_EQ(EmpiricalQuantile(v, 0.5), 2.5);
    EXPECT_TRUE(std::isnan(EmpiricalQuantile({}, 0.5)));
}

TEST(CoverStats, ReadingIsTheCoverAsTheTableShowsIt)
{
    struct {
        float Cover;
        double Reading;
    } cases[] = {{25.25f, 25.3}, {25.24f, 25.2}, {-0.05f, -0.1}, {0.0f, 0.0}, {12.0f, 12.0}};
    for (const auto &c : cases) {
        ArchiveRecord r;
        r.SetCover(c.Cover);
        EXPECT_DOUBLE_EQ(CoverReading(r), c.Reading) << c.Cover;
    }
    ArchiveRecord bad;
    bad.SetCover(std::numeric_limits<float>::quiet_NaN());
    // A single reading passes NaN through, while the list below drops it, so the list can be
    // shorter than the records and its indexes need not match theirs.
    EXPECT_TRUE(std::isnan(CoverReading(bad)));
    ArchiveRecord good;
    good.SetCover(20.0f);
    const ArchiveRecord both[] = {bad, good};
    EXPECT_EQ(CoverReadings(both), std::vector<double>{20.0});
}

// The width chosen is a round one not above the width asked, but at least 0.1, which also catches
// zero or negative requests. 0.37 gives 0.2 and not 0.25, which is no whole number of tenths and
// would spread readings on tenths unevenly over the bins.
TEST(Histogram, RoundWidthsAndEveryReadingInABin)
{
    const struct {
        double Asked, Width;
    } widths[] = {{2.8, 2.5}, {0.05, 0.1}, {0.37, 0.2}, {3.7, 2.5}, {7, 5}, {1, 1}, {19, 10}, {-1, 0.1}};
    for (const auto &w : widths)
        EXPECT_DOUBLE_EQ(RoundBinWidth(w.Asked), w.Width) << w.Asked;

    // 1 + log2(8) = 4 bins asked, at least 5 made: (27.4 - 20) / 5 = 1.48 gives width 1 from 20.
    const std::vector<double> v{20.0, 20.9, 21.0, 22.5, 23.0, 25.0, 27.4, NaN};
    const Histogram h = MakeHistogram(v);
    EXPECT_DOUBLE_EQ(h.Width, 1.0);
    EXPECT_DOUBLE_EQ(h.Start, 20.0);
    // A reading on an edge belongs to the bin that starts there: 20.0 and 20.9 share the first
    // bin, 21.0 opens the second. Empty bins between readings are kept, so a bin's index still
    // gives its position, and NaN is counted nowhere.
    EXPECT_EQ(h.Counts, (std::vector<std::size_t>{2, 1, 1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(h.Largest, 2u);
    // Readings on tenths fall into the bin they belong to, also with bins of 0.1.
    const Histogram fine = MakeHistogram(std::vector<double>{0.1, 0.2, 0.3, 0.3, 0.4, 0.5});
    EXPECT_DOUBLE_EQ(fine.Width, 0.1);
    // In doubles (0.3 - 0.1) / 0.1 comes out just under 2, so plain truncation would put both
    // readings of 0.3 one bin too low. The largest reading, 0.5, gets the fifth bin.
    EXPECT_EQ(fine.Counts, (std::vector<std::size_t>{1, 1, 2, 1, 1}));
    EXPECT_TRUE(MakeHistogram({}).Counts.empty());
}

// Rows count from 1 and both ends are inclusive. A range of a single row, or none, is not taken as
// a selection and means the whole table. A bottom past the end is cut to the last row, so 4 to 9
// of 5 gives 4 to 5. Without rows the last lies before the first, so a loop over the range does
// nothing.
TEST(StatsRows, AllRowsOrTheSelection)
{
    const struct {
        int Rows, Top, Bottom;
        RowRange Expected;
    } cases[] = {{5, 2, 4, {2, 4, true}},
                 {5, 3, 3, {1, 5, false}},
                 {5, 0, 0, {1, 5, false}},
                 {5, 4, 9, {4, 5, true}},
                 {0, 1, 1, {0, -1, false}}};
    for (const auto &c : cases) {
        const RowRange r = StatsRowRange(c.Rows, c.Top, c.Bottom);
        EXPECT_EQ(r.First, c.Expected.First);
        EXPECT_EQ(r.Last, c.Expected.Last);
        EXPECT_EQ(r.Selection, c.Expected.Selection);
    }
}

TEST(StatsTexts, LocaleSeparatorAndDashes)
{
    EXPECT_EQ(StatsNumberText(25.25, 1, QStringLiteral(",")), QStringLiteral("25,3"));
    // A negative value that rounds to zero must lose its minus sign.
    EXPECT_EQ(StatsNumberText(-0.001, 2, QStringLiteral(".")), QStringLiteral("0.00"));
    EXPECT_EQ(StatsNumberText(NaN, 2, QStringLiteral(".")), QStringLiteral("—"));

    const SampleStats s = ComputeSampleStats(std::vector<double>{20, 22, 24, 26, 28});
    const auto ru = SampleStatsLines(s, LangRus, QStringLiteral(","));
    const auto en = SampleStatsLines(s, LangEng, QStringLiteral("."));
    // Both languages must give the same lines in the same order; the assertion also protects the
    // indexing that follows.
    ASSERT_EQ(ru.size(), en.size());
    EXPECT_EQ(en[0], (StatsLine{"Count", "5"}));
    EXPECT_EQ(en[4], (StatsLine{"Standard deviation, mm", "3.16"}));
    EXPECT_EQ(ru[4].Value, QStringLiteral("3,16"));
    // The ratio 0.13176 is shown multiplied by 100 with one decimal.
    EXPECT_EQ(en[5].Value, QStringLiteral("13.2")); // per cent
    EXPECT_EQ(ru[9], (StatsLine{"5 %-квантиль нормальный, мм", "18,80"}));
}

} // namespace

#include "stats/StatsReport.h"

namespace
{

// Appends the block to a layout that already has two pages and checks the new pages only. The
// expected page counts fit two figures to a page, the first page holding the lines as well: 3
// figures need 2 pages, 6 need 3.
TEST(StatsReport, BlockOnPagesOfItsOwnWithNumbersAndCharts)
{
    const ReportTemplate &tpl = TemplateOf(ReportKind::H);
    const std::vector<StatsLine> lines(18, StatsLine{"label", "value"});
    struct Case {
        int Figures;
        std::size_t PagesAdded;
    } cases[] = {{0, 1}, {2, 1}, {3, 2}, {6, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Figures);
        ReportLayout layout;
        layout.pages.resize(2); // the table's pages
        // The figures are numbered from 5 here, so a start at 0 built into the block would show up
        // in the list compared below.
        AppendStatsBlock(layout, tpl, "Cover statistics", lines, 5, c.Figures);
        // Stops the case if the count is wrong, since layout.pages[2] is read later.
        ASSERT_EQ(layout.pages.size(), 2 + c.PagesAdded);
        std::vector<int> figures;
        for (std::size_t p = 2; p < layout.pages.size(); ++p) {
            const ReportPage &page = layout.pages[p];
            ASSERT_FALSE(page.bands.empty());
            // Each page ends with its number; the bands go down the page and stay above the foot.
            EXPECT_EQ(page.bands.back().kind, BandKind::PageFooter);
            // Numbering continues after the existing pages: index 2 is page 3.
            EXPECT_EQ(page.bands.back().cells.at(0).text, PageNumberText(int(p) + 1));
            double y = 0;
            // Leaves out the last band, which is the footer. Each band must start at or below the
            // end of the one before, so overlaps are found as well as a wrong order.
            for (std::size_t b = 0; b + 1 < page.bands.size(); ++b) {
                EXPECT_GE(page.bands[b].top, y);
                y = page.bands[b].top + page.bands[b].height;
                EXPECT_LE(y, page.bands.back().top + 1e-9);
                // A negative figure number marks a cell without a figure.
                for (const ReportCell &cell : page.bands[b].cells)
                    if (cell.figure >= 0)
                        figures.push_back(cell.figure);
            }
        }
        std::vector<int> expected;
        for (int f = 0; f < c.Figures; ++f)
            expected.push_back(5 + f);
        // Compares the order as well as the numbers, so a figure lost, repeated or moved at a page
        // break is noticed: 3 figures must give 5, 6, 7.
        EXPECT_EQ(figures, expected);
        // The heading first, then the lines: label and value side by side, the last one alone.
        const ReportPage &first = layout.pages[2];
        EXPECT_EQ(first.bands[0].cells.at(0).text, QStringLiteral("Cover statistics"));
        EXPECT_EQ(first.bands[1].cells.size(), 2u);
        // Band 0 is the heading, so band 18 holds the last of the 18 lines, with label and value
        // joined in one cell.
        EXPECT_EQ(first.bands[18].cells.size(), 1u);
        EXPECT_EQ(first.bands[18].cells[0].text, QStringLiteral("label: value"));
    }
}

} // namespace
