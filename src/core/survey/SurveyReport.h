#pragma once

#include "elements/Elements.h"
#include "maps/CoverMap.h"
#include "reports/ReportLayout.h"
#include "survey/SurveyDetails.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class TableRows;

// The survey report: the document handed to a client. Page 1 opens with the company block, the
// title and the survey's details; the summary of the elements with their verdicts follows, then
// each element with its requirement, statistics, charts and acceptance calculation (and, on
// request, its readings), the readings without element last. Every page names the project, its
// number of all and the report's date; the last one ends with the signature lines.

namespace SurveyReportText
{
inline constexpr TextPair Title{"Отчет об обследовании защитного слоя бетона",
                                "Report on the survey of the concrete cover"};
inline constexpr TextPair SurveyDates{"Даты обследования", "Survey dates"};
inline constexpr TextPair Instrument{"Прибор", "Instrument"};
inline constexpr TextPair InstrumentRead{"%1, считан %2", "%1, read %2"};
inline constexpr TextPair ReportDate{"Дата отчета", "Date of the report"};
inline constexpr TextPair Summary{"Сводка по элементам", "Summary of the elements"};
inline constexpr TextPair ElementHeader{"Элемент", "Element"};
inline constexpr TextPair WithoutElement{"Без элемента", "Without element"};
inline constexpr TextPair Mean{"Среднее", "Mean"};
inline constexpr TextPair Min{"Мин.", "Min"};
inline constexpr TextPair Max{"Макс.", "Max"};
inline constexpr TextPair Q05{"5 %-квантиль", "5 % quantile"};
inline constexpr TextPair BelowMin{"< c_min", "< c_min"};
inline constexpr TextPair Verdict{"Заключение", "Verdict"};
inline constexpr TextPair RequirementOfElement{"Требование", "Requirement"};
inline constexpr TextPair Readings{"Показания", "Readings"};
inline constexpr TextPair Number{"№", "No."};
inline constexpr TextPair Date{"Дата", "Date"};
inline constexpr TextPair Time{"Время", "Time"};
inline constexpr TextPair Cover{"H, мм", "H, mm"};
inline constexpr TextPair Comment{"Комментарий", "Comment"};
inline constexpr TextPair Continued{"%1 (продолжение)", "%1 (continued)"};
inline constexpr TextPair Footer{"%1 — страница %2 из %3 — %4", "%1 — page %2 of %3 — %4"};
inline constexpr TextPair PreparedBy{"Составил", "Prepared by"};
inline constexpr TextPair CheckedBy{"Проверил", "Checked by"};
// Marks of the verdicts that read without colour.
inline constexpr const char16_t *MetMark = u"\u2713 ";
inline constexpr const char16_t *NotMetMark = u"\u2717 ";
inline constexpr const char16_t *OpenMark = u"\u2013 ";
} // namespace SurveyReportText

// One reading as the report lists it.
struct SurveyReading {
    QString Number; // the table's letter and the record number: "H 12"
    QString Date, Time;
    double Cover = 0;
    QString Comment;
    std::optional<QString> Excluded; // the reason it is left out of the evaluation
};

// The readings of an element, or (Id 0) those of no element.
struct SurveyElement {
    int Id = 0;
    QString Name;
    ElementKind Kind = ElementKind::Other;
    QString Location;
    ElementRequirement Requirement; // the one that applies
    std::vector<SurveyReading> Readings;
    std::optional<CoverMap> Map; // for an element measured on a grid
};

struct SurveyReportOptions {
    bool WithReadings = false;
    QString Element; // the name of the one element to report; empty: all
};

struct SurveyReportInput {
    SurveyDetails Details;
    CompanyBlock Company;
    InstrumentIdentity Instrument;
    QString ProjectName;
    QDate ReportDate;
    QDate From, To;              // the survey dates to show (SurveyDates)
    std::uint8_t Lang = LangEng; // its numbers too: their decimal point is the language's
    // The decimal point of the user's locale, for the summary's CSV, which writes its numbers as
    // the tables do; the pages never take it.
    QString DecimalPoint = QStringLiteral(".");
    std::vector<SurveyElement> Elements; // Id 0 last, when there is one
    SurveyReportOptions Options;
    bool HasLogo = false; // a figure is set aside for the logo
};

// What a figure of the laid-out report shows.
struct SurveyFigure {
    enum class What { Logo, Histogram, Cumulative, Map } Kind = What::Logo;
    int Element = -1; // the index into the input's elements, for the charts and the map
};

struct SurveyReportLayout {
    ReportLayout Layout; // its figures empty: the painter fills them in (Figures tells what)
    std::vector<SurveyFigure> Figures;
    QString Fault; // the element asked for is not in the project
};

// The elements of a project with their readings of tables H and D (in the tables' order), the
// stored comments and the exclusions; the readings without element last, against the project's
// requirement, when there are any. commentPath: the comment file to read the comments from.
// *dates receives the dates of all readings.
std::vector<SurveyElement> SurveyElementsOf(const ProjectElements &elements,
                                            const AcceptanceSettings &project, const TableRows &h,
                                            const TableRows &d, const QString &commentPath,
                                            const QString &decimalPoint, std::vector<QDate> *dates);
// What a project tells the report: its survey details, instrument, elements with their readings
// and survey dates, read from its comment file and its tables H and D. The company block, the
// language, the report's date and the options are the caller's.
SurveyReportInput SurveyInputOf(const QString &commentPath, const TableRows &h, const TableRows &d,
                                const QString &projectName, const QString &decimalPoint);

// The verdict of an element on its readings that count.
ElementVerdict SurveyVerdict(const SurveyElement &element);
// The verdict with a mark that reads in black-and-white print: "✓ met", "✗ not met (−1.2 mm)".
QString MarkedVerdictText(const ElementVerdict &verdict, std::uint8_t lang, const QString &decimalPoint);
QString SurveyFooterText(const QString &project, int page, int pages, const QString &date, std::uint8_t lang);

SurveyReportLayout LayOutSurveyReport(const SurveyReportInput &input, TextMeasure &measure);

// The summary of the elements as CSV text (as the table reports' CSV: UTF-8 with a byte order mark,
// CR LF, the input's decimal point, ";" where it is a comma).
QByteArray SurveySummaryCsv(const SurveyReportInput &input);
