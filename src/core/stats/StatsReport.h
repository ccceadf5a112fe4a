#pragma once

#include "reports/ReportLayout.h"
#include "stats/StatsTexts.h"

// The statistics block at the end of a report: on pages of its own after the table, a heading,
// the statistics and acceptance lines in framed cells and the charts below them, each page with
// its number at the foot.

inline constexpr TextPair StatsReportHeading{"Статистика защитного слоя", "Cover statistics"};

// Height of one chart in mm.
inline constexpr double StatsReportFigureHeight = 70;

// The block's pages, the first of them numbered firstPageNumber; the charts are figures
// [firstFigure, firstFigure + figureCount) of the report.
std::vector<ReportPage> StatsBlockPages(const ReportTemplate &tpl, const QString &heading,
                                        const std::vector<StatsLine> &lines, int firstFigure, int figureCount,
                                        int firstPageNumber);

// Appends the block; the charts are layout.figures [firstFigure, firstFigure + figureCount).
void AppendStatsBlock(ReportLayout &layout, const ReportTemplate &tpl, const QString &heading,
                      const std::vector<StatsLine> &lines, int firstFigure, int figureCount);
