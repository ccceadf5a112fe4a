#include "elements/ElementSummary.h"

#include "stats/CoverStats.h"

#include <cmath>

std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 std::span<const QString> keys,
                                                 std::span<const double> readings)
{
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
    const std::size_t n = std::min(keys.size(), readings.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(readings[i]) || (!excluded.isEmpty() && excluded.contains(keys[i])))
            continue;
        std::size_t g = none;
        if (!assigned.isEmpty()) {
            const auto a = assigned.constFind(keys[i]);
            if (a != assigned.cend())
                g = group.value(a.value(), none);
        }
        values[g].push_back(readings[i]);
    }
    std::vector<ElementSummaryRow> rows;
    rows.reserve(none + 1);
    for (std::size_t i = 0; i < none; ++i) {
        const Element &e = elements.List[i];
        rows.push_back({e.Id, e.Name, EvaluateElement(values[i], EffectiveRequirement(e, project))});
    }
    if (!values[none].empty())
        rows.push_back({0, {}, EvaluateElement(values[none], RequirementOf(project))});
    return rows;
}

std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 std::span<const ArchiveRecord> records)
{
    std::vector<QString> keys;
    std::vector<double> readings;
    keys.reserve(records.size());
    readings.reserve(records.size());
    for (const ArchiveRecord &r : records) {
        keys.push_back(RecordCommentKeyOf(r));
        readings.push_back(CoverReading(r));
    }
    return SummarizeElements(elements, project, table, keys, readings);
}

std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 const TableRows &rows)
{
    std::vector<QString> keys;
    std::vector<double> readings;
    keys.reserve(rows.Size());
    readings.reserve(rows.Size());
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        keys.push_back(RecordCommentKeyOf(rows.At(i).Record));
        readings.push_back(CoverReading(rows.At(i).Record));
    }
    return SummarizeElements(elements, project, table, keys, readings);
}

std::vector<StatsLine> VerdictLines(const ElementVerdict &v, std::uint8_t lang, const QString &dp)
{
    using namespace StatsText;
    const ElementRequirement &r = v.Requirement;
    auto mm = [&](const std::optional<double> &x) {
        return x ? StatsNumberText(*x, 1, dp) : NotSet.Text(lang);
    };
    auto share = [&](std::size_t n, double part) {
        return QStringLiteral("%1 (%2 %)").arg(n).arg(StatsNumberText(part * 100.0, 1, dp));
    };
    const bool band = r.CNom && r.DevMinus && r.DevPlus;
    QString nominal = NotSet.Text(lang);
    if (band)
        nominal = *r.DevMinus == *r.DevPlus ? mm(r.CNom) + QStringLiteral(" ± ") + mm(r.DevMinus)
                                            : mm(r.CNom) + QStringLiteral(" −") + mm(r.DevMinus) +
                                                  QStringLiteral(" +") + mm(r.DevPlus);
    return {
        {CMin.Text(lang), mm(r.CMin)},
        {CNom.Text(lang), nominal},
        {BelowMin.Text(lang),
         r.CMin ? share(v.Acceptance.BelowMin, v.Acceptance.BelowMinShare) : Dash.Text(lang)},
        {OutsideBand.Text(lang), band ? share(v.OutsideBand, v.OutsideBandShare) : Dash.Text(lang)},
        {Evaluation.Text(lang), AcceptanceCalculationText(v, lang, dp)},
    };
}

AcceptanceSettings ChartSettingsOf(const ElementRequirement &r)
{
    return AcceptanceSettings{r.CMin, r.CNom, r.DevMinus, r.Fit};
}

QHash<std::uint32_t, QString> ExclusionsByPosition(const ProjectElements &elements, CommentBox table,
                                                   const TableRows &rows)
{
    QHash<std::uint32_t, QString> reasons;
    if (elements.Excluded[std::size_t(table) - 1].isEmpty())
        return reasons;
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
    const QString excluded =
        QLatin1Char('[') + ElementText::ExcludedTip.Text(lang) + *reason + QLatin1Char(']');
    return comment.isEmpty() ? excluded : excluded + QLatin1Char(' ') + comment;
}
