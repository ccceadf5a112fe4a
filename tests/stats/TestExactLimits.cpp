// Covers and requirements are given to 0.1 mm and must be judged as given: a reading on the end of
// the band is inside it, a requirement at the edge is allowed, a quantile equal to c_min meets it,
// wherever binary arithmetic puts the sums (43.7 − 4.4 = 39.300000000000004). The expected sides
// are worked out in whole tenths, apart from the code's own arithmetic.

#include "CoverReadings.h"

#include "elements/Elements.h"
#include "maps/CoverMap.h"
#include "stats/Acceptance.h"
#include "stats/CoverCompare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A value in tenths as the program holds it: the double nearest to the decimal, which is what a
// reading (rounded to 0.1 mm) and a requirement read from its text both are. Both operands of the
// division are exact, so the quotient is correctly rounded: that nearest double.
double Tenths(int t)
{
    return t / 10.0;
}

ElementRequirement Band(std::optional<double> cmin, double cnom, double minus, double plus)
{
    return ElementRequirement{cmin, cnom, minus, plus, FitKind::Normal};
}

TEST(ExactLimits, CasesFoundInUse)
{
    // c_nom 43.7, Δ 4.4: 43.7 − 4.4 is 39.300000000000004 in binary; 39.3 lies on the band's end.
    {
        const std::vector<double> readings{39.3, 48.1};
        const ElementVerdict v = EvaluateElement(readings, Band({}, 43.7, 4.4, 4.4));
        EXPECT_EQ(v.OutsideBand, 0u);
        const AcceptanceSettings project{{}, 43.7, 4.4, FitKind::Normal};
        EXPECT_EQ(EvaluateAcceptance(readings, ComputeSampleStats(readings), project).OutsideBand, 0u);
        EXPECT_EQ(CoverClassOf(39.3, Band({}, 43.7, 4.4, 4.4)), CoverClass::InBand);
        EXPECT_EQ(CoverClassOf(39.2, Band({}, 43.7, 4.4, 4.4)), CoverClass::BelowBand);
        // The legends print the band's end as entered, not 39.300000000000004.
        EXPECT_EQ(AcceptanceNumberText(BandOf(Band({}, 43.7, 4.4, 4.4))->Low), QStringLiteral("39.3"));
        EXPECT_EQ(AcceptanceNumberText(BandOf(project)->Low), QStringLiteral("39.3"));
    }
    // c_min 20.6 at the band's end 24.9 − 4.3 is a sound requirement, in the element's dialog and
    // the CLI (CheckRequirement) and in the project's Required cover dialog (CheckAcceptance).
    EXPECT_FALSE(CheckRequirement(Band(20.6, 24.9, 4.3, 5)));
    EXPECT_TRUE(CheckAcceptance(AcceptanceSettings{20.6, 24.9, 4.3, FitKind::Normal}).isEmpty());
    EXPECT_TRUE(CheckRequirement(Band(20.7, 24.9, 4.3, 5)));
    EXPECT_FALSE(CheckAcceptance(AcceptanceSettings{20.7, 24.9, 4.3, FitKind::Normal}).isEmpty());

    // 20 readings of 25.0 against c_min 25: s = 0, the quantile is c_min itself, for both fits.
    for (const FitKind fit : {FitKind::Normal, FitKind::LogNormal}) {
        SCOPED_TRACE(int(fit));
        const std::vector<double> readings(20, 25.0);
        ElementRequirement r;
        r.CMin = 25;
        r.Fit = fit;
        const ElementVerdict v = EvaluateElement(readings, r);
        EXPECT_EQ(v.Kind, ElementVerdictKind::Met);
        EXPECT_EQ(v.Acceptance.Margin, 0.0);
        EXPECT_EQ(VerdictText(v, LangEng, QStringLiteral(".")), QStringLiteral("met"));
        const AcceptanceSettings s{25, {}, {}, fit};
        const AcceptanceResult a = EvaluateAcceptance(readings, ComputeSampleStats(readings), s);
        EXPECT_EQ(a.Outcome, AcceptanceOutcome::Met);
        EXPECT_EQ(a.Margin, 0.0);
    }
}

// Every c_nom of 15.0 ... 80.0 mm with every deviation of 0.0 ... 15.0 mm, both by 0.1 mm: the
// readings on the band's ends are inside, those 0.1 mm beyond are outside, and c_min may be the
// lower end but not 0.1 mm above it.
TEST(ExactLimits, SweepOverATenthOfAMillimetre)
{
    int wrong = 0;
    for (int nom = 150; nom <= 800; ++nom) {
        for (int dev = 0; dev <= 150; ++dev) {
            const double cnom = Tenths(nom), d = Tenths(dev);
            const ElementRequirement band = Band({}, cnom, d, d);
            const int low = nom - dev, high = nom + dev;
            const struct {
                int Reading;
                CoverClass Class;
            } readings[] = {{low, CoverClass::InBand},
                            {high, CoverClass::InBand},
                            {low - 1, CoverClass::BelowBand},
                            {high + 1, CoverClass::AboveBand}};
            for (const auto &r : readings)
                if (CoverClassOf(Tenths(r.Reading), band) != r.Class)
                    ++wrong;
            const std::vector<double> ends{Tenths(low), Tenths(high)};
            const std::vector<double> beyond{Tenths(low - 1), Tenths(high + 1)};
            if (EvaluateElement(ends, band).OutsideBand != 0 ||
                EvaluateElement(beyond, band).OutsideBand != 2)
                ++wrong;
            const AcceptanceSettings project{Tenths(low), cnom, d, FitKind::Normal};
            if (EvaluateAcceptance(ends, ComputeSampleStats(ends), project).OutsideBand != 0)
                ++wrong;
            if (!CheckAcceptance(project).isEmpty() || CheckRequirement(Band(Tenths(low), cnom, d, d)))
                ++wrong;
            if (CheckRequirement(Band(Tenths(low + 1), cnom, d, d)).has_value() == false)
                ++wrong;
            if (AcceptanceNumberText(BandOf(band)->Low) != AcceptanceNumberText(Tenths(low)) ||
                AcceptanceNumberText(BandOf(band)->High) != AcceptanceNumberText(Tenths(high)))
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Readings against c_min over 0.1 mm: equal is not below, one tenth less is; and a sample whose
// quantile is c_min itself (s = 0) meets it, whatever c_min.
TEST(ExactLimits, ReadingsAndQuantileAgainstCMin)
{
    int wrong = 0;
    for (int c = 10; c <= 1000; ++c) {
        const double cmin = Tenths(c);
        const AcceptanceSettings s{cmin, {}, {}, FitKind::Normal};
        if (BelowMinimum(Tenths(c), s) || !BelowMinimum(Tenths(c - 1), s))
            ++wrong;
        for (const FitKind fit : {FitKind::Normal, FitKind::LogNormal}) {
            const std::vector<double> readings(20, cmin);
            ElementRequirement r;
            r.CMin = cmin;
            r.Fit = fit;
            const ElementVerdict v = EvaluateElement(readings, r);
            if (v.Kind != ElementVerdictKind::Met || v.Acceptance.Margin != 0.0)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The comparison's resolution is 0.1 µm: a computed figure 0.2 µm short of c_min is short.
    EXPECT_TRUE(CoverCompare::Below(24.9998, 25));
    EXPECT_FALSE(CoverCompare::Below(24.99999999, 25));
    EXPECT_FALSE(CoverCompare::Below(std::nan(""), 25));
    EXPECT_FALSE(CoverCompare::Above(std::nan(""), 25));
}

} // namespace
