#include "StatsTexts.h"

#include <cmath>

QString StatsNumberText(double value, int decimals, const QString &decimalPoint)
{
    if (!std::isfinite(value))
        return StatsText::Dash.Text(LangEng);
    QString t = QString::number(value, 'f', decimals);
    // "-0.00" for a tiny negative value reads as a fault: it is zero.
    if (t.startsWith(QLatin1Char('-')) && t.count(QLatin1Char('0')) == t.size() - 2)
        t.remove(0, 1);
    t.replace(QLatin1Char('.'), decimalPoint);
    return t;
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
    const QString fit = QStringLiteral(" (") +
                        (settings.Fit == FitKind::LogNormal ? FitLogNormal : FitNormal).Text(lang) +
                        QLatin1Char(')');
    switch (r.Outcome) {
    case AcceptanceOutcome::NoRequirement:
        return NoRequirement.Text(lang);
    case AcceptanceOutcome::TooSmall:
        return TooSmall.Text(lang).arg(r.Count).arg(MinReadingsForQuantile);
    case AcceptanceOutcome::Met:
        return Met.Text(lang).arg(StatsNumberText(r.Quantile05, 2, dp),
                                  StatsNumberText(settings.CMin.value_or(0), 2, dp),
                                  StatsNumberText(r.Margin, 2, dp)) +
               fit;
    case AcceptanceOutcome::NotMet:
        return NotMet.Text(lang).arg(StatsNumberText(r.Quantile05, 2, dp),
                                     StatsNumberText(settings.CMin.value_or(0), 2, dp),
                                     StatsNumberText(-r.Margin, 2, dp)) +
               fit;
    }
    return {};
}

std::vector<StatsLine> AcceptanceLines(const AcceptanceResult &r, const AcceptanceSettings &settings,
                                       std::uint8_t lang, const QString &dp)
{
    using namespace StatsText;
    auto mm = [&](const std::optional<double> &v) {
        return v ? StatsNumberText(*v, 1, dp) : NotSet.Text(lang);
    };
    auto share = [&](std::size_t n, double part) {
        return QStringLiteral("%1 (%2 %)").arg(n).arg(StatsNumberText(part * 100.0, 1, dp));
    };
    const bool band = settings.CNom && settings.Deviation;
    return {
        {CMin.Text(lang), mm(settings.CMin)},
        {CNom.Text(lang),
         band ? mm(settings.CNom) + QStringLiteral(" ± ") + mm(settings.Deviation) : NotSet.Text(lang)},
        {BelowMin.Text(lang), settings.CMin ? share(r.BelowMin, r.BelowMinShare) : Dash.Text(lang)},
        {OutsideBand.Text(lang), band ? share(r.OutsideBand, r.OutsideBandShare) : Dash.Text(lang)},
        {Evaluation.Text(lang), EvaluationText(r, settings, lang, dp)},
    };
}
