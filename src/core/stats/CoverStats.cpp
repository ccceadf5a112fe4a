/*
 * Computes statistics of cover readings and extracts such readings from archive records.
 * CoverReadings rounds covers to tenths and drops those that are not finite. ComputeSampleStats
 * sorts a filtered copy, interpolates the empirical quantiles in it and derives the fitted ones
 * from mean and standard deviation. NaN marks a figure that cannot be computed.
 */
#include "CoverStats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct MeanSd {
    double Mean = NaN, Sd = NaN;
};

// Mean and sample standard deviation in two passes (no cancellation for readings far from zero).
template <class F> MeanSd MeanAndSd(std::span<const double> v, F &&f)
{
    MeanSd r;
    if (v.empty())
        return r;
    double sum = 0;
    for (const double x : v)
        sum += f(x);
    r.Mean = sum / double(v.size());
    // A single reading has a mean but no deviation, as the divisor would be 0. The NaN left in Sd
    // carries over into Variation and the fitted quantiles.
    if (v.size() < 2)
        return r;
    double sq = 0;
    for (const double x : v) {
        const double d = f(x) - r.Mean;
        sq += d * d;
    }
    r.Sd = std::sqrt(sq / double(v.size() - 1));
    return r;
}
} // namespace

double EmpiricalQuantile(std::span<const double> sorted, double p)
{
    if (sorted.empty())
        return NaN;
    // p must lie in 0 to 1. Four values and p = 0.5 give h = 1.5, halfway between the second and
    // third; at p = 1 the min below keeps hi on the last element.
    const double h = p * double(sorted.size() - 1);
    const std::size_t lo = std::size_t(std::floor(h));
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - double(lo)) * (sorted[hi] - sorted[lo]);
}

SampleStats ComputeSampleStats(std::span<const double> values)
{
    std::vector<double> v;
    v.reserve(values.size());
    for (const double x : values)
        if (std::isfinite(x))
            v.push_back(x);
    // Min, Max and EmpiricalQuantile all rely on this order.
    std::sort(v.begin(), v.end());

    SampleStats s;
    s.Count = v.size();
    if (v.empty()) {
        s.Min = s.Max = s.Mean = s.StdDev = s.Variation = s.Median = NaN;
        s.Q05Empirical = s.Q10Empirical = s.Q05Normal = s.Q10Normal = s.Q05LogNormal = s.Q10LogNormal = NaN;
        return s;
    }
    s.Min = v.front();
    s.Max = v.back();
    const MeanSd plain = MeanAndSd(v, [](double x) { return x; });
    s.Mean = plain.Mean;
    s.StdDev = plain.Sd;
    s.Variation = s.Mean != 0 ? s.StdDev / s.Mean : NaN;
    s.Median = EmpiricalQuantile(v, 0.5);
    s.Q05Empirical = EmpiricalQuantile(v, 0.05);
    s.Q10Empirical = EmpiricalQuantile(v, 0.10);
    s.Q05Normal = s.Mean - NormalZ05 * s.StdDev;
    s.Q10Normal = s.Mean - NormalZ10 * s.StdDev;
    // The smallest value being positive means all are, so every logarithm is defined.
    if (s.Min > 0) {
        const MeanSd logs = MeanAndSd(v, [](double x) { return std::log(x); });
        s.Q05LogNormal = std::exp(logs.Mean - NormalZ05 * logs.Sd);
        s.Q10LogNormal = std::exp(logs.Mean - NormalZ10 * logs.Sd);
    } else {
        s.Q05LogNormal = s.Q10LogNormal = NaN;
    }
    return s;
}

double CoverReading(const ArchiveRecord &record)
{
    const float cover = record.Cover();
    if (!std::isfinite(cover))
        return NaN;
    // A float times ten is exact in a double: exact halves are seen as such.
    return std::round(double(cover) * 10.0) / 10.0;
}

std::vector<double> CoverReadings(std::span<const ArchiveRecord> records)
{
    std::vector<double> v;
    v.reserve(records.size());
    // Records without a finite cover are dropped, so positions in the result need not match those
    // in records.
    for (const ArchiveRecord &r : records)
        if (const double x = CoverReading(r); std::isfinite(x))
            v.push_back(x);
    return v;
}
