#pragma once

#include "project/ArchiveRecord.h"

#include <cstddef>
#include <span>
#include <vector>

// Statistics of a sample of cover readings (millimetres). A value that a sample cannot give (the
// spread of one reading, a log-normal fit with a reading at or below zero) is NaN.

// The standard normal quantiles of 5 % and 10 %, as used for characteristic values of cover.
inline constexpr double NormalZ05 = 1.645;
inline constexpr double NormalZ10 = 1.2816;

struct SampleStats {
    std::size_t Count = 0;
    double Min = 0, Max = 0, Mean = 0;
    double StdDev = 0;    // sample standard deviation (n - 1)
    double Variation = 0; // coefficient of variation: StdDev / Mean
    double Median = 0;
    // 5 % and 10 % quantiles: empirical (linear between order statistics), normal fit
    // (Mean - z StdDev) and log-normal fit (exp of the same on the logarithms).
    double Q05Empirical = 0, Q10Empirical = 0;
    double Q05Normal = 0, Q10Normal = 0;
    double Q05LogNormal = 0, Q10LogNormal = 0;
};

// The statistics of the values. Non-finite values are left out; an empty sample gives Count 0 and
// NaN everywhere else.
SampleStats ComputeSampleStats(std::span<const double> values);

// The empirical p-quantile of sorted values: position p (n - 1) between the order statistics,
// linear in between (the median for p = 0.5). NaN for no values.
double EmpiricalQuantile(std::span<const double> sorted, double p);

// The reading of a record as the tables show it: the cover rounded to one decimal, exact halves
// away from zero. NaN for a cover that is no finite number.
double CoverReading(const ArchiveRecord &record);

// Readings of records; records whose cover is no finite number are left out.
std::vector<double> CoverReadings(std::span<const ArchiveRecord> records);
