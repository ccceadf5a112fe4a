/*
 * Turns sample statistics and an acceptance result into label and value lines in the chosen
 * language. Computed figures get fixed decimals from StatsNumberText, while limits go through
 * GivenNumberText. EvaluationText words the verdict and takes extra decimals where rounding would
 * make the printed quantile contradict it. AcceptanceLines puts that sentence last, which the page
 * layout relies on when it lets the last line span both cells.
 */
#include "StatsTexts.h"

#include "stats/CoverCompare.h"

#include <cmath>

QString StatsNumberText(double value, int decimals, const QString &decimalPoint)
{
    // The dash is the same in both languages, so the language asked for here makes no difference.
    if (!std::isfinite(value))
        return StatsText::Dash.Text(LangEng);
    // QString::number writes a point whatever the locale, so the caller's separator can be put in
    // at the end. "-0.00" has 5 characters and 3 zeros, which is how the check below knows it from
    // "-0.01".
    QString t = QString::number(value, 'f', decimals);
    // "-0.00" for a tiny negative value reads as a fault: it is zero.
    if (t.startsWith(QLatin1Char('-')) && t.count(QLatin1Char('0')) == t.size() - 2)
        t.remove(0, 1);
    t.replace(QLatin1Char('.'), decimalPoint);
    return t;
}

QString GivenNumberText(double value, const QString &decimalPoint)
{
    QString t = AcceptanceNumberText(value);
    t.replace(QLatin1Char('.'), decimalPoint);
    return t;
}

// Tries one more decimal at a time until the printed figure, read back, falls on the verdict's
// side of the limit. For 24.996 against 25, not met, two decimals give 25.00 and fail the test,
// three give 24.996 and end the loop.
int QuantileDecimals(double quantile, double cMin, bool met, int fewest)
{
    // Without a value here the loop does not run and the result is fewest.
    const auto limit = CoverCompare::Units(cMin);
    int decimals = fewest;
    for (; decimals < 6 && limit; ++decimals) {
        // The printed figure, to 0.1 µm: it has at most 4 decimals here (6 only when nothing less
        // tells the sides apart, which a verdict to 0.1 µm never needs).
        const auto printed =
            CoverCompare::Units(StatsNumberText(quantile, decimals, QStringLiteral(".")).toDouble());
        if (!printed || (met ? *printed >= *limit : *printed < *limit))
            break;
    }
    return decimals;
}

// A shortfall of 0.003 with fewest 2 rounds to 0 at two decimals and to 3 thousandths at three, so
// the result is 3. Exact zero and NaN fail the > 0 test and keep fewest, as no number of decimals
// would help them.
int ShortfallDecimals(double shortfall, int fewest)
{
    int decimals = fewest;
    while (decimals < 6 && std::fabs(shortfall) > 0 &&
           std::round(std::fabs(shortfall) * std::pow(10.0, decimals)) == 0)
        ++decimals;
    return decimals;
}

QString LangDecimalPoint(std::uint8_t lang)
{
    return lang == LangRus ? QStringLiteral(",") : QStringLiteral(".");
}

std::vector<StatsLine> SampleStatsLines(const SampleStats &s, std::uint8_t lang, const QString &dp)
{
    using namespace StatsText;
    auto mm = [&](double v) { return StatsNumberText(v, 2, dp); };
    return {
        {Count.Text(lang), QString::number(s.Count)},
        {Min.Text(lang), mm(s.Min)},
        {Max.Text(lang), mm(s.Max)},
        {Mean.Text(lang), mm(s.Mean)},
        {StdDev.Text(lang), mm(s.StdDev)},
        {Variation.Text(lang), StatsNumberText(s.Variation * 100.0, 1, dp)},
        {Median.Text(lang), mm(s.Median)},
        {Q05Empirical.Text(lang), mm(s.Q05Empirical)},
        {Q10Empirical.Text(lang), mm(s.Q10Empirical)},
        {Q05Normal.Text(lang), mm(s.Q05Normal)},
        {Q10Normal.Text(lang), mm(s.Q10Normal)},
        {Q05LogNormal.Text(lang), mm(s.Q05LogNormal)},
        {Q10LogNormal.Text(lang), mm(s.Q10LogNormal)},
    };
}

QString EvaluationText(const AcceptanceResult &r, const AcceptanceSettings &settings, std::uint8_t lang,
                       const QString &dp)
{
    using namespace StatsText;
    // Names the fitted distribution; it is added only to verdicts that rest on the quantile, since
    // the others use no fit.
    const QString fit = QStringLiteral(" (") +
                        (settings.Fit == FitKind::LogNormal ? FitLogNormal : FitNormal).Text(lang) +
                        QLatin1Char(')');
    switch (r.Outcome) {
    case AcceptanceOutcome::NoRequirement:
        return NoRequirement.Text(lang);
    case AcceptanceOutcome::TooSmall:
        if (r.Basis == VerdictBasis::Readings)
            return TooFewNoneBelow.Text(lang).arg(r.Count).arg(MinReadingsForQuantile);
        return TooSmall.Text(lang).arg(r.Count).arg(MinReadingsForQuantile);
    case AcceptanceOutcome::Met:
    case AcceptanceOutcome::NotMet: {
        const double cMin = settings.CMin.value_or(0);
        const bool met = r.Outcome == AcceptanceOutcome::Met;
        // Decided by counting readings below the limit, so the sentence gives the counts and no
        // quantile.
        if (r.Basis == VerdictBasis::Readings)
            return NotMetReadings.Text(lang).arg(r.BelowMin).arg(r.Count).arg(GivenNumberText(cMin, dp));
        // The quantile and a margin share these decimals. A shortfall is printed with its sign
        // turned round, because the sentence already says "short by", and may take more decimals
        // so that it does not show as zero.
        const int decimals = QuantileDecimals(r.Quantile05, cMin, met);
        return (met ? Met : NotMet)
                   .Text(lang)
                   .arg(StatsNumberText(r.Quantile05, decimals, dp), GivenNumberText(cMin, dp),
                        met ? StatsNumberText(r.Margin, decimals, dp)
                            : StatsNumberText(-r.Margin, ShortfallDecimals(r.Margin, decimals), dp)) +
               fit;
    }
    }
    return {};
}

std::vector<StatsLine> AcceptanceLines(const AcceptanceResult &r, const AcceptanceSettings &settings,
                                       std::uint8_t lang, const QString &dp)
{
    using namespace StatsText;
    // Limits as the user gave them.
    auto mm = [&](const std::optional<double> &v) { return v ? GivenNumberText(*v, dp) : NotSet.Text(lang); };
    // part is a fraction: 0.125 is printed as 12.5 %.
    auto share = [&](std::size_t n, double part) {
        return QStringLiteral("%1 (%2 %)").arg(n).arg(StatsNumberText(part * 100.0, 1, dp));
    };
    // The band needs both the nominal cover and the deviation; with one of them missing its limits
    // read as not set and its count as a dash.
    const bool band = settings.CNom && settings.Deviation;
    std::vector<StatsLine> lines{
        {CMin.Text(lang), mm(settings.CMin)},
        {CNom.Text(lang),
         band ? mm(settings.CNom) + QStringLiteral(" ± ") + mm(settings.Deviation) : NotSet.Text(lang)},
        {BelowMin.Text(lang), settings.CMin ? share(r.BelowMin, r.BelowMinShare) : Dash.Text(lang)},
        {OutsideBand.Text(lang), band ? share(r.OutsideBand, r.OutsideBandShare) : Dash.Text(lang)},
    };
    // A requirement from a file that the dialog would refuse is judged as it stands, and said so.
    if (const QString fault = CheckAcceptance(settings, lang); !fault.isEmpty())
        lines.push_back({RequirementFaulty.Text(lang), fault});
    // Must stay the last line: StatsBlockPages joins label and value of the last line into one
    // wide cell.
    lines.push_back({Evaluation.Text(lang), EvaluationText(r, settings, lang, dp)});
    return lines;
}
