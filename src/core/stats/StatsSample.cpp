/*
 * Chooses the rows the statistics cover, collects their finite cover readings from table rows or
 * from stored scans, and sorts readings into a histogram. Both collectors go through CoverReading,
 * so they yield the rounded figures that the tables show. MakeHistogram gets a raw bin width from
 * the spread, has RoundBinWidth round it, and then lays its edges on multiples of the result.
 */
#include "StatsSample.h"

#include "stats/CoverStats.h"
#include "tables/TableFill.h"

#include <algorithm>
#include <cmath>

RowRange StatsRowRange(int dataRows, int top, int bottom)
{
    if (dataRows <= 0)
        return {};
    // A selection of one row falls through to the whole table. A top beyond the data leaves First
    // > Last once bottom is clipped, which RowReadings takes as no rows.
    if (top >= 1 && bottom > top)
        return {top, std::min(bottom, dataRows), true};
    return {1, dataRows, false};
}

std::vector<double> RowReadings(const TableRows &rows, const RowRange &range)
{
    std::vector<double> v;
    if (range.First > range.Last)
        return v;
    v.reserve(std::size_t(range.Last - range.First + 1));
    for (int r = std::max(range.First, 1); r <= range.Last && std::size_t(r) <= rows.Size(); ++r)
        if (const double x = CoverReading(rows.At(std::size_t(r - 1)).Record); std::isfinite(x))
            v.push_back(x);
    return v;
}

std::vector<double> ScanPointReadings(const QString &scanArchivePath, const QString &scanIndexPath,
                                      std::span<const std::uint32_t> entries)
{
    std::vector<double> v;
    for (const std::uint32_t entry : entries) {
        const ScanDetail detail = ReadScanDetail(scanArchivePath, scanIndexPath, entry, LangEng);
        for (const TableRow &p : detail.Points)
            if (const double x = CoverReading(p.Record); std::isfinite(x))
                v.push_back(x);
    }
    return v;
}

double RoundBinWidth(double width)
{
    // Written as a negation so that NaN, which fails every comparison, also ends here.
    if (!(width > 0.1) || !std::isfinite(width))
        return 0.1;
    // The largest of 1, 2, 2.5 and 5 times a power of ten that is not wider than asked.
    const double power = std::pow(10.0, std::floor(std::log10(width)));
    // f lies from 1 up to 10. A width of 3 has power 1 and f 3, giving 2.5; a width of 0.3 has
    // power 0.1 and f 3, giving 0.2.
    const double f = width / power;
    // 0.25 and less would split tenths unevenly between bins: no 2.5 below a millimetre.
    const double step = f >= 5.0 ? 5.0 : f >= 2.5 && power >= 1.0 ? 2.5 : f >= 2.0 ? 2.0 : 1.0;
    return std::max(0.1, step * power);
}

Histogram MakeHistogram(std::span<const double> readings)
{
    Histogram h;
    double lo = INFINITY, hi = -INFINITY;
    std::size_t n = 0;
    for (const double x : readings)
        if (std::isfinite(x)) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            ++n;
        }
    if (n == 0)
        return h;
    // 100 readings give ceil(6.64) + 1 = 8 bins. This only steers the width; the final number of
    // bins follows from the rounded width.
    const int bins = std::clamp(int(std::ceil(std::log2(double(n)))) + 1, 5, 30);
    h.Width = RoundBinWidth((hi - lo) / bins);
    // Readings lie on tenths: a reading on a bin edge must count in the bin above it, whatever
    // the rounding of the division says.
    constexpr double Slack = 1e-7;
    h.Start = std::floor(lo / h.Width + Slack) * h.Width;
    if (h.Start > lo + Slack)
        h.Start -= h.Width;
    // The + 1 gives a largest reading that lies on an edge a bin of its own: from 20 to 30 with
    // width 1 there are 11 bins. Equal readings give one bin.
    const std::size_t count = std::size_t(std::floor((hi - h.Start) / h.Width + Slack)) + 1;
    h.Counts.assign(count, 0);
    for (const double x : readings)
        if (std::isfinite(x)) {
            const double at = std::max(0.0, std::floor((x - h.Start) / h.Width + Slack));
            const std::size_t i = std::min(count - 1, std::size_t(at));
            h.Largest = std::max(h.Largest, ++h.Counts[i]);
        }
    return h;
}
