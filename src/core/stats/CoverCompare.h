#pragma once

#include <cstdint>
#include <optional>

// How covers are compared with their limits. Readings are kept to 0.1 mm and requirements are
// entered to 0.1 mm, but their sums and differences in binary arithmetic are not: 43.7 − 4.4 gives
// 39.300000000000004, and a reading of 39.3 would lie "below" it. Every comparison of a cover, or of
// a figure computed from covers (a quantile), with a limit goes through here: both are taken to
// the nearest 0.1 µm and compared as whole numbers. A value given in tenths is so compared exactly
// as given, and a computed figure is judged to a resolution far below anything printed.

namespace CoverCompare
{
// Units per millimetre: 0.1 µm.
inline constexpr double UnitsPerMm = 10000.0;

// The value in units; none for a value that is no finite number or beyond ±10⁹ mm.
std::optional<std::int64_t> Units(double mm);

// value < limit and value > limit, as given; false when either is no finite number.
bool Below(double value, double limit);
bool Above(double value, double limit);

// a − b and a + b as decimals: exact for values given to 0.1 µm (43.7 − 4.4 is 39.3, the double
// nearest to it). NaN when either is no finite number.
double Difference(double a, double b);
double Sum(double a, double b);
} // namespace CoverCompare

// The band nominal − below ... nominal + above, both ends included, its ends formed as decimals.
struct CoverBand {
    double Low = 0, High = 0;
    bool Outside(double cover) const
    {
        return CoverCompare::Below(cover, Low) || CoverCompare::Above(cover, High);
    }
};
// None unless all three are given.
std::optional<CoverBand> CoverBandOf(const std::optional<double> &nominal, const std::optional<double> &below,
                                     const std::optional<double> &above);
