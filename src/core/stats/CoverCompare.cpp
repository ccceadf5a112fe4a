#include "CoverCompare.h"

#include <cmath>
#include <limits>

namespace CoverCompare
{
namespace
{
constexpr double Limit = 1e9; // mm: far beyond any cover, and well inside an int64 of units

double FromUnits(std::int64_t units)
{
    // A whole number of units over 10⁴, both exact in a double: the quotient is the double
    // nearest to the decimal.
    return double(units) / UnitsPerMm;
}
} // namespace

std::optional<std::int64_t> Units(double mm)
{
    if (!std::isfinite(mm) || std::fabs(mm) > Limit)
        return std::nullopt;
    return std::llround(mm * UnitsPerMm);
}

bool Below(double value, double limit)
{
    const auto v = Units(value), l = Units(limit);
    return v && l && *v < *l;
}

bool Above(double value, double limit)
{
    const auto v = Units(value), l = Units(limit);
    return v && l && *v > *l;
}

double Difference(double a, double b)
{
    const auto x = Units(a), y = Units(b);
    return x && y ? FromUnits(*x - *y) : std::numeric_limits<double>::quiet_NaN();
}

double Sum(double a, double b)
{
    const auto x = Units(a), y = Units(b);
    return x && y ? FromUnits(*x + *y) : std::numeric_limits<double>::quiet_NaN();
}
} // namespace CoverCompare

std::optional<CoverBand> CoverBandOf(const std::optional<double> &nominal, const std::optional<double> &below,
                                     const std::optional<double> &above)
{
    if (!nominal || !below || !above)
        return std::nullopt;
    return CoverBand{CoverCompare::Difference(*nominal, *below), CoverCompare::Sum(*nominal, *above)};
}
