#pragma once

#include "stats/Acceptance.h"

#include <QString>

#include <cstdint>
#include <vector>

// The statistics and the acceptance evaluation as lines of text (label, value) in a language, as
// the statistics pane and the reports show them.

namespace StatsText
{
inline constexpr TextPair Title{"Статистика", "Statistics"};
inline constexpr TextPair Count{"Количество", "Count"};
inline constexpr TextPair Min{"Минимум, мм", "Minimum, mm"};
inline constexpr TextPair Max{"Максимум, мм", "Maximum, mm"};
inline constexpr TextPair Mean{"Среднее, мм", "Mean, mm"};
inline constexpr TextPair StdDev{"Стандартное отклонение, мм", "Standard deviation, mm"};
inline constexpr TextPair Variation{"Коэффициент вариации, %", "Coefficient of variation, %"};
inline constexpr TextPair Median{"Медиана, мм", "Median, mm"};
inline constexpr TextPair Q05Empirical{"5 %-квантиль эмпирический, мм", "5 % quantile, empirical, mm"};
inline constexpr TextPair Q10Empirical{"10 %-квантиль эмпирический, мм", "10 % quantile, empirical, mm"};
inline constexpr TextPair Q05Normal{"5 %-квантиль нормальный, мм", "5 % quantile, normal fit, mm"};
inline constexpr TextPair Q10Normal{"10 %-квантиль нормальный, мм", "10 % quantile, normal fit, mm"};
inline constexpr TextPair Q05LogNormal{"5 %-квантиль логнормальный, мм", "5 % quantile, log-normal fit, mm"};
inline constexpr TextPair Q10LogNormal{"10 %-квантиль логнормальный, мм",
                                       "10 % quantile, log-normal fit, mm"};
inline constexpr TextPair Acceptance{"Приёмка", "Acceptance"};
inline constexpr TextPair CMin{"c_min, мм", "c_min, mm"};
inline constexpr TextPair CNom{"c_nom ± отклонение, мм", "c_nom ± deviation, mm"};
inline constexpr TextPair BelowMin{"Ниже c_min", "Below c_min"};
inline constexpr TextPair OutsideBand{"Вне c_nom ± отклонение", "Outside c_nom ± deviation"};
inline constexpr TextPair Evaluation{"Оценка", "Evaluation"};
inline constexpr TextPair RequirementFaulty{"Требование противоречиво", "Requirement inconsistent"};
inline constexpr TextPair NotSet{"не задано", "not set"};
inline constexpr TextPair NoRequirement{"c_min не задан", "c_min not set"};
inline constexpr TextPair TooSmall{"Выборка слишком мала для оценки по квантилю (n = %1, нужно не менее %2)",
                                   "Sample too small for a quantile evaluation (n = %1, at least %2 needed)"};
// %1 readings, %2 MinReadingsForQuantile.
inline constexpr TextPair TooFewNoneBelow{
    "Мало показаний для оценки по квантилю (%1 из %2); ни одного ниже c_min",
    "Too few readings for the quantile test (%1 of %2); no reading below c_min"};
// %1 readings below c_min, %2 readings, %3 c_min.
inline constexpr TextPair NotMetReadings{"Не выполнено: %1 из %2 показаний ниже c_min %3 мм",
                                         "Not met: %1 of %2 readings below c_min %3 mm"};
inline constexpr TextPair Met{"Выполнено: 5 %-квантиль %1 мм ≥ c_min %2 мм, запас %3 мм",
                              "Met: 5 % quantile %1 mm ≥ c_min %2 mm, margin %3 mm"};
inline constexpr TextPair NotMet{"Не выполнено: 5 %-квантиль %1 мм < c_min %2 мм, недостаёт %3 мм",
                                 "Not met: 5 % quantile %1 mm < c_min %2 mm, short by %3 mm"};
inline constexpr TextPair FitNormal{"нормальное распределение", "normal distribution"};
inline constexpr TextPair FitLogNormal{"логнормальное распределение", "log-normal distribution"};
inline constexpr TextPair Dash{"—", "—"};
} // namespace StatsText

struct StatsLine {
    QString Label;
    QString Value;
    friend bool operator==(const StatsLine &, const StatsLine &) = default;
};

// A number with the given decimals and separator; a dash for NaN.
QString StatsNumberText(double value, int decimals, const QString &decimalPoint);
// A value as the user gave it (a limit, a requirement): no more digits than needed.
QString GivenNumberText(double value, const QString &decimalPoint);
// The decimals (fewest to 6) a quantile is printed with so that the printed figure stands on the
// side of c_min the verdict says: 24.996 against c_min 25 is not printed as 25.00.
int QuantileDecimals(double quantile, double cMin, bool met, int fewest = 2);
// The decimals (fewest to 6) a shortfall is printed with so that it does not read as zero: short by
// 0.03 mm is not "short by 0.0 mm".
int ShortfallDecimals(double shortfall, int fewest);

// The decimal point of the numbers a language writes: a comma in Russian, a point in English. The
// documents, statistics, charts, maps and messages take it from their language, never from the
// machine's locale, so that a report reads the same wherever it is made. (The tables, their
// clipboard and CSV keep the user's locale; JSON has a point always.)
QString LangDecimalPoint(std::uint8_t lang);

// The statistics lines: count, minimum, maximum, mean, standard deviation, coefficient of
// variation, median and the six quantiles.
std::vector<StatsLine> SampleStatsLines(const SampleStats &stats, std::uint8_t lang,
                                        const QString &decimalPoint);
// The acceptance lines: c_min, c_nom ± deviation, the counts below c_min and outside the band with
// their shares, and the evaluation.
std::vector<StatsLine> AcceptanceLines(const AcceptanceResult &result, const AcceptanceSettings &settings,
                                       std::uint8_t lang, const QString &decimalPoint);
// The evaluation alone, as one sentence.
QString EvaluationText(const AcceptanceResult &result, const AcceptanceSettings &settings, std::uint8_t lang,
                       const QString &decimalPoint);
