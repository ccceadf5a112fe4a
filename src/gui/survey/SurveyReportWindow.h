#pragma once

#include "survey/SurveyReport.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// File > Survey report...: the survey report in the print preview of the table reports, with
// print, "Export PDF..." (PDF/A-1b), "Export CSV..." (the summary of the elements), a "Readings"
// switch and the report's language, Russian or English, whatever the program's is.

namespace SurveyReportText
{
inline constexpr TextPair Action{"Отчет об обследовании...", "Survey report..."};
inline constexpr TextPair ReadingsCheck{"Показания", "Readings"};
inline constexpr TextPair Language{"Язык отчета:", "Report language:"};
inline constexpr TextPair Russian{"Русский", "Russian"};
inline constexpr TextPair English{"Английский", "English"};
} // namespace SurveyReportText

struct SurveyReportRequest {
    QWidget *parent = nullptr;
    // What the project and the settings tell the report; the language and the options are the
    // preview's.
    std::function<SurveyReportInput()> input;
    std::uint8_t lang = 0;   // the program's language: the report's at first
    QString projectFileName; // names the exported files
    std::function<void(const QString &)> status;
};

// Shows the report (modal). A logo that cannot be read is told once, and the report is made
// without it.
void ShowSurveyReport(const SurveyReportRequest &request);

// Object names of the preview's own controls.
inline constexpr const char *SurveyReadingsCheckName = "CheckSurveyReadings";
inline constexpr const char *SurveyLanguageName = "ComboSurveyLanguage";
