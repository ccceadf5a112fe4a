/*
 * Judges cover readings against a project's requirement and keeps that requirement in one section
 * of a comment file. EvaluateAcceptance counts the readings below the minimum and outside the
 * band, then rests its verdict on a fitted quantile from the caller's statistics, or on the
 * readings themselves when there are few. Limits are compared through CoverCompare, so counts,
 * verdict and input check share one resolution. ChangeAcceptance joins ReadAcceptance and
 * WriteAcceptance into one undoable change; CheckAcceptance is a separate step that none of them
 * calls.
 */
#include "Acceptance.h"

#include "app/CodePage.h"
#include "app/Profile.h"
#include "project/Project.h"

#include <QLocale>

#include <cmath>

namespace
{
const QString Section = QString::fromLatin1(AcceptanceKeys::Section);

std::optional<double> ReadNumber(const ProfileFile &file, const char *key)
{
    const QString text = file.Read(Section, QString::fromLatin1(key), {}, 64);
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok); // C locale: a point always
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool Put(ProfileFile &file, const char *key, const std::optional<QString> &value)
{
    const QString k = QString::fromLatin1(key);
    // An unset value removes its key, so the next ReadNumber finds nothing and returns unset
    // again.
    const ProfileResult r = value ? file.Write(Section, k, *value) : file.Delete(Section, k);
    return r != ProfileResult::Failed;
}

std::optional<QString> NumberValue(const std::optional<double> &v)
{
    return v ? std::optional<QString>(AcceptanceNumberText(*v)) : std::nullopt;
}

std::optional<QString> FitValue(FitKind fit)
{
    // Normal is what a file without the key means: the key is only written for the other.
    return fit == FitKind::LogNormal ? std::optional<QString>(QStringLiteral("LogNormal")) : std::nullopt;
}
} // namespace

bool BelowMinimum(double reading, const AcceptanceSettings &settings)
{
    // The first operand tests whether a minimum is present, not its value: a c_min of 0 counts as
    // given.
    return settings.CMin && CoverCompare::Below(reading, *settings.CMin);
}

std::optional<CoverBand> BandOf(const AcceptanceSettings &s)
{
    return CoverBandOf(s.CNom, s.Deviation, s.Deviation);
}

AcceptanceResult EvaluateAcceptance(std::span<const double> readings, const SampleStats &stats,
                                    const AcceptanceSettings &settings)
{
    AcceptanceResult r;
    const std::optional<CoverBand> band = BandOf(settings);
    for (const double x : readings) {
        // Skipped before counting, so the shares refer to judged readings only. ComputeSampleStats
        // leaves out the same values, which keeps Count in step with the statistics.
        if (!std::isfinite(x))
            continue;
        ++r.Count;
        if (BelowMinimum(x, settings))
            ++r.BelowMin;
        if (band && band->Outside(x))
            ++r.OutsideBand;
    }
    if (r.Count > 0) {
        r.BelowMinShare = double(r.BelowMin) / double(r.Count);
        r.OutsideBandShare = double(r.OutsideBand) / double(r.Count);
    }
    if (!settings.CMin) {
        r.Outcome = AcceptanceOutcome::NoRequirement;
        return r;
    }
    if (r.Count < MinReadingsForQuantile) {
        // Too few for the quantile, yet each reading can be judged: one below c_min fails.
        r.Basis = VerdictBasis::Readings;
        // With 5 readings, one below c_min gives NotMet; none below gives TooSmall rather than
        // Met, because so few cannot prove the requirement.
        r.Outcome = r.BelowMin > 0 ? AcceptanceOutcome::NotMet : AcceptanceOutcome::TooSmall;
        return r;
    }
    // The log-normal quantile is NaN as soon as one reading is zero or negative; the outcome is
    // then TooSmall, whatever BelowMin says.
    const double q = settings.Fit == FitKind::LogNormal ? stats.Q05LogNormal : stats.Q05Normal;
    if (!std::isfinite(q)) {
        r.Outcome = AcceptanceOutcome::TooSmall;
        return r;
    }
    r.Quantile05 = q;
    const bool met = !CoverCompare::Below(q, *settings.CMin);
    // Equal to the resolution of the comparison is equal: no margin of −4e-14 mm.
    const bool equal = met && !CoverCompare::Above(q, *settings.CMin);
    // For c_min = 25, q = 24.99997 rounds to the same 250000 units, so it is met with margin 0,
    // while q = 24.1 is not met with margin -0.9.
    r.Margin = equal ? 0.0 : q - *settings.CMin;
    r.Outcome = met ? AcceptanceOutcome::Met : AcceptanceOutcome::NotMet;
    return r;
}

QString AcceptanceNumberText(double value)
{
    // The fewest digits that give the same value back when read.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

AcceptanceSettings ReadAcceptance(const QString &commentPath)
{
    AcceptanceSettings s;
    if (commentPath.isEmpty())
        return s;
    const ProfileFile file(commentPath, CodePage::Windows1251);
    s.CMin = ReadNumber(file, AcceptanceKeys::CMin);
    s.CNom = ReadNumber(file, AcceptanceKeys::CNom);
    s.Deviation = ReadNumber(file, AcceptanceKeys::Deviation);
    const QString fit = file.Read(Section, QString::fromLatin1(AcceptanceKeys::Fit), {}, 32);
    // Anything but this word, including an absent key, means Normal.
    s.Fit = fit.compare(QLatin1String("LogNormal"), Qt::CaseInsensitive) == 0 ? FitKind::LogNormal
                                                                              : FitKind::Normal;
    return s;
}

bool WriteAcceptance(const QString &commentPath, const AcceptanceSettings &settings)
{
    if (commentPath.isEmpty())
        return false;
    // The file is read afresh to find the differing keys. A key whose text is no number reads as
    // unset, so it stays in the file when the new value is unset too.
    const AcceptanceSettings now = ReadAcceptance(commentPath);
    ProfileFile file(commentPath, CodePage::Windows1251);
    // Put stands before "&& ok" in each line below, so one failed key does not keep the others
    // from being written, yet the failure is still reported.
    bool ok = true;
    if (now.CMin != settings.CMin)
        ok = Put(file, AcceptanceKeys::CMin, NumberValue(settings.CMin)) && ok;
    if (now.CNom != settings.CNom)
        ok = Put(file, AcceptanceKeys::CNom, NumberValue(settings.CNom)) && ok;
    if (now.Deviation != settings.Deviation)
        ok = Put(file, AcceptanceKeys::Deviation, NumberValue(settings.Deviation)) && ok;
    if (now.Fit != settings.Fit)
        ok = Put(file, AcceptanceKeys::Fit, FitValue(settings.Fit)) && ok;
    return ok;
}

QString CheckAcceptance(const AcceptanceSettings &s)
{
    return CheckAcceptance(s, LangIndex.load(std::memory_order_relaxed));
}

QString CheckAcceptance(const AcceptanceSettings &s, std::uint8_t lang)
{
    static constexpr TextPair Negative{"Значения не могут быть отрицательными.",
                                       "Values cannot be negative."};
    static constexpr TextPair NeedsBoth{"Для допуска укажите и номинальный слой, и отклонение.",
                                        "For the tolerance give both the nominal cover and the deviation."};
    // NaN is not less than 0, so it needs the finite test; both cases get the same message.
    for (const auto &v : {s.CMin, s.CNom, s.Deviation})
        if (v && (!std::isfinite(*v) || *v < 0))
            return Negative.Text(lang);
    if (s.CNom.has_value() != s.Deviation.has_value())
        return NeedsBoth.Text(lang);
    static constexpr TextPair MinAboveBand{"c_min должен быть не больше c_nom − отклонение: ",
                                           "c_min must not exceed c_nom − deviation: "};
    // The check before this leaves both values or neither, so a given c_nom guarantees that BandOf
    // returns a band. With 43.7 and 4.4 its low end is 39.3: a c_min of 39.3 passes, 39.4 is
    // refused.
    if (s.CMin && s.CNom && CoverCompare::Above(*s.CMin, BandOf(s)->Low))
        return MinAboveBand.Text(lang) + AcceptanceNumberText(*s.CMin) + QStringLiteral(" > ") +
               AcceptanceNumberText(*s.CNom) + QStringLiteral(" − ") + AcceptanceNumberText(*s.Deviation);
    return {};
}

AcceptanceChange ChangeAcceptance(ProjectStore &store, const AcceptanceSettings &settings)
{
    // Fetched once, so the comparison and the write address the same file.
    const QString path = store.CommentPath();
    return ChangeCommentPart(
        store, UndoTextsAcceptance, [&] { return ReadAcceptance(path) == settings; },
        [&] { return WriteAcceptance(path, settings); });
}
