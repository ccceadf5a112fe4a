/*
 * Groups the readings of a table by element, has each group judged, and prepares verdicts and
 * exclusions for display. The SummarizeElements overloads differ in where a reading's key and
 * value come from; they hand two accessors to one shared template, which sorts the readings into
 * groups and then calls EvaluateElement once per group. The remaining functions derive text lines,
 * chart settings and report comments from finished verdicts, requirements and exclusions. None of
 * them changes the elements.
 */
#include "elements/ElementSummary.h"

#include "stats/CoverStats.h"

#include <cmath>

namespace
{
// The summary of n readings: keyAt(i) the record key of reading i, readingAt(i) its value.
template <typename KeyAt, typename ReadingAt>
std::vector<ElementSummaryRow> Summarize(const ProjectElements &elements, const AcceptanceSettings &project,
                                         CommentBox table, std::size_t n, KeyAt keyAt, ReadingAt readingAt)
{
    // The arrays are indexed by the table's value less one, so table must name a real table: 0
    // would wrap to a huge index.
    const std::size_t t = std::size_t(int(table) - 1);
    const QHash<QString, int> &assigned = elements.Assigned[t];
    const QHash<QString, QString> &excluded = elements.Excluded[t];
    // The readings of each element, by its place in the list; the last group has no element.
    QHash<int, std::size_t> group;
    group.reserve(qsizetype(elements.List.size()));
    for (std::size_t i = 0; i < elements.List.size(); ++i)
        group.insert(elements.List[i].Id, i);
    const std::size_t none = elements.List.size();
    std::vector<std::vector<double>> values(none + 1);
    // With no assignment and no exclusion in this table, all readings go to the last group and
    // keyAt is not called.
    const bool keyed = !assigned.isEmpty() || !excluded.isEmpty();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = readingAt(i);
        // Dropped before grouping, so a value that is not finite cannot by itself bring up the row
        // of Id 0.
        if (!std::isfinite(x))
            continue;
        std::size_t g = none;
        if (keyed) {
            const QString key = keyAt(i);
            // Tested before the assignment: an excluded record counts for no group, even when it
            // is assigned to an element.
            if (!excluded.isEmpty() && excluded.contains(key))
                continue;
            // An id that is not in the list falls back to the group without an element, so its
            // reading is not lost.
            const auto a = assigned.constFind(key);
            if (a != assigned.cend())
                g = group.value(a.value(), none);
        }
        values[g].push_back(x);
    }
    std::vector<ElementSummaryRow> rows;
    rows.reserve(none + 1);
    // An element without readings still gets its row, judged on an empty list.
    for (std::size_t i = 0; i < none; ++i) {
        const Element &e = elements.List[i];
        rows.push_back({e.Id, e.Name, EvaluateElement(values[i], EffectiveRequirement(e, project))});
    }
    if (!values[none].empty())
        rows.push_back({0, {}, EvaluateElement(values[none], RequirementOf(project))});
    return rows;
}
} // namespace

std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 std::span<const QString> keys,
                                                 std::span<const double> readings)
{
    // The shorter span sets the count, so spans of different length are not read past their end.
    return Summarize(
        elements, project, table, std::min(keys.size(), readings.size()),
        [&](std::size_t i) { return keys[i]; }, [&](std::size_t i) { return readings[i]; });
}

std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 std::span<const ArchiveRecord> records)
{
    return Summarize(
        elements, project, table, records.size(),
        [&](std::size_t i) { return RecordCommentKeyOf(records[i]); },
        [&](std::size_t i) { return CoverReading(records[i]); });
}

std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 const TableRows &rows)
{
    return Summarize(
        elements, project, table, rows.Size(),
        [&](std::size_t i) { return RecordCommentKeyOf(rows.At(i).Record); },
        [&](std::size_t i) { return CoverReading(rows.At(i).Record); });
}

std::vector<StatsLine> VerdictLines(const ElementVerdict &v, std::uint8_t lang, const QString &dp)
{
    using namespace StatsText;
    const ElementRequirement &r = v.Requirement;
    // Limits as the user gave them.
    auto mm = [&](const std::optional<double> &x) { return x ? GivenNumberText(*x, dp) : NotSet.Text(lang); };
    // part is a fraction and is printed as a percentage: 3 with 0.125 gives "3 (12.5 %)".
    auto share = [&](std::size_t n, double part) {
        return QStringLiteral("%1 (%2 %)").arg(n).arg(StatsNumberText(part * 100.0, 1, dp));
    };
    // All three values are needed. A requirement with a nominal but just one deviation shows the
    // nominal as not set and a dash for the readings outside the band.
    const bool band = r.CNom && r.DevMinus && r.DevPlus;
    QString nominal = NotSet.Text(lang);
    // Equal deviations print in the form 25 ± 5, different ones in the form 25 −5 +10.
    if (band)
        nominal = *r.DevMinus == *r.DevPlus ? mm(r.CNom) + QStringLiteral(" ± ") + mm(r.DevMinus)
                                            : mm(r.CNom) + QStringLiteral(" −") + mm(r.DevMinus) +
                                                  QStringLiteral(" +") + mm(r.DevPlus);
    std::vector<StatsLine> lines{
        {CMin.Text(lang), mm(r.CMin)},
        {CNom.Text(lang), nominal},
        {BelowMin.Text(lang),
         r.CMin ? share(v.Acceptance.BelowMin, v.Acceptance.BelowMinShare) : Dash.Text(lang)},
        {OutsideBand.Text(lang), band ? share(v.OutsideBand, v.OutsideBandShare) : Dash.Text(lang)},
    };
    // A requirement from a file that the dialogs would refuse is judged as it stands, and said so.
    if (const auto fault = CheckRequirement(r))
        lines.push_back({RequirementFaulty.Text(lang), fault->Text(lang)});
    lines.push_back({Evaluation.Text(lang), AcceptanceCalculationText(v, lang, dp)});
    return lines;
}

AcceptanceSettings ChartSettingsOf(const ElementRequirement &r)
{
    // AcceptanceSettings holds a single deviation; the one below the nominal is passed, and
    // DevPlus does not reach the charts.
    return AcceptanceSettings{r.CMin, r.CNom, r.DevMinus, r.Fit};
}

QHash<std::uint32_t, QString> ExclusionsByPosition(const ProjectElements &elements, CommentBox table,
                                                   const TableRows &rows)
{
    QHash<std::uint32_t, QString> reasons;
    // Without exclusions the rows are not walked and no record keys are made.
    if (elements.Excluded[std::size_t(table) - 1].isEmpty())
        return reasons;
    // Goes by the rows, not by the exclusions, so an excluded key that has no row here adds
    // nothing.
    for (std::size_t i = 0; i < rows.Size(); ++i)
        if (const auto reason = elements.ExclusionOf(table, RecordCommentKeyOf(rows.At(i).Record)))
            reasons.insert(rows.At(i).Position, *reason);
    return reasons;
}

QString ReportCommentWithExclusion(const QString &comment, const std::optional<QString> &reason,
                                   std::uint8_t lang)
{
    if (!reason)
        return comment;
    // The presence of a reason decides, not its text: an empty reason still gives the bracketed
    // note.
    const QString excluded =
        QLatin1Char('[') + ElementText::ExcludedTip.Text(lang) + *reason + QLatin1Char(']');
    return comment.isEmpty() ? excluded : excluded + QLatin1Char(' ') + comment;
}
