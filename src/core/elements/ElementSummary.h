#pragma once

#include "elements/Elements.h"
#include "stats/StatsTexts.h"
#include "tables/TableRows.h"

#include <span>
#include <vector>

// The verdicts of all elements of a table at once: the summary the statistics pane, the workbook
// and the command line show.

struct ElementSummaryRow {
    int Id = 0;   // 0: the readings that belong to no element
    QString Name; // empty for Id 0
    ElementVerdict Verdict;
};

// The verdict of every element on its readings, in the order of the list, and last, when any
// reading belongs to no element, a row of Id 0 for them judged against the project's requirement.
// keys[i] is the record key of readings[i] (for a scan point the key of its scan); excluded
// records are left out. One pass over the readings, whatever the number of elements.
std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 std::span<const QString> keys,
                                                 std::span<const double> readings);
// The same for the records of table H or D, with their cover readings.
std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 std::span<const ArchiveRecord> records);
// The same for the rows of a table: H and D by their cover readings; a scan by its first point.
std::vector<ElementSummaryRow> SummarizeElements(const ProjectElements &elements,
                                                 const AcceptanceSettings &project, CommentBox table,
                                                 const TableRows &rows);

// The acceptance lines of a verdict, as the statistics pane shows them: c_min, c_nom with its
// deviations below and above, the readings below c_min and outside the band, and the evaluation
// with its calculation.
std::vector<StatsLine> VerdictLines(const ElementVerdict &verdict, std::uint8_t lang,
                                    const QString &decimalPoint);
// The requirement as the charts take it (they mark c_min and c_nom).
AcceptanceSettings ChartSettingsOf(const ElementRequirement &requirement);

// The reasons of the excluded rows by the rows' positions, for the report's comment column.
QHash<std::uint32_t, QString> ExclusionsByPosition(const ProjectElements &elements, CommentBox table,
                                                   const TableRows &rows);
// A row's comment as a report lists it: the exclusion and its reason first, when it has one.
QString ReportCommentWithExclusion(const QString &comment, const std::optional<QString> &reason,
                                   std::uint8_t lang);
