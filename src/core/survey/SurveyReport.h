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
// each element with the tables its readings come from, its requirement, statistics, charts,
// acceptance calculation and the readings left out of the evaluation (and, on request, all its
// readings), the readings without element last. Every page names the project, its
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
// The readings of no element, one table at a time.
inline constexpr TextPair WithoutElementOfTable{"Без элемента, таблица %1", "Without element, table %1"};
// The tables whose readings an element's figures are made of.
inline constexpr TextPair ReadingsOfTable{"Показания таблицы %1", "Readings of table %1"};
inline constexpr TextPair ReadingsOfTables{"Показания таблиц %1 и %2", "Readings of tables %1 and %2"};
// The column of the summary with the number of readings left out of the evaluation.
inline constexpr TextPair ExcludedCount{"Искл.", "Excl."};
inline constexpr TextPair Reason{"Причина", "Reason"};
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
inline constexpr TextPair Cover{"Защитный слой, мм", "Cover, mm"};
inline constexpr TextPair Comment{"Комментарий", "Comment"};
inline constexpr TextPair Continued{"%1 (продолжение)", "%1 (continued)"};
inline constexpr TextPair Footer{"%1 — страница %2 из %3 — %4", "%1 — page %2 of %3 — %4"};
inline constexpr TextPair PreparedBy{"Составил", "Prepared by"};
inline constexpr TextPair CheckedBy{"Проверил", "Checked by"};
// Marks of the verdicts that read without colour.
inline constexpr const char16_t *MetMark = u"\u2713 ";
inline constexpr const char16_t *NotMetMark = u"\u2717 ";
inline constexpr const char16_t *OpenMark = u"\u2013 ";   // no c_min: nothing to judge
inline constexpr const char16_t *TooFewMark = u"\u25CB "; // too few readings, none below c_min
} // namespace SurveyReportText

// One reading as the report lists it.
struct SurveyReading {
    QString Number; // the table's letter and the record number: "H 12"
    QString Date, Time;
    double Cover = 0;
    QString Comment;
    std::optional<QString> Excluded; // the reason it is left out of the evaluation
    CommentBox Table = CommentBox::H;
    std::uint32_t Record = 0; // the record's number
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
    // The tables whose readings are pooled: H and D for an element, one of them for the readings
    // without element.
    std::vector<CommentBox> Tables{CommentBox::H, CommentBox::D};
};

// The letter of table H or D: "H", "D".
QString SurveyTableLetter(CommentBox table);
// The tables an element's figures are made of: "Readings of tables H and D".
QString SurveyTablesText(const SurveyElement &element, std::uint8_t lang);
// The element's name, or for the readings of no element "Without element, table D".
QString SurveyElementName(const SurveyElement &element, std::uint8_t lang);
// The readings of the element left out of the evaluation.
std::vector<const SurveyReading *> ExcludedReadings(const SurveyElement &element);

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
    std::vector<SurveyElement> Elements; // Id 0 last (per table), when there are any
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
// stored comments and the exclusions; the readings without element last, one entry per table that
// has any (H, then D), against the project's requirement. This is where every evaluation of an
// element on all its readings gathers them: the report and zarnex-cli stats alike. commentPath: the comment
// file to read the comments from. *dates receives the dates of all readings.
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
