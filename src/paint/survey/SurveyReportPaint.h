#pragma once

#include "survey/SurveyReport.h"

#include <QString>

// The survey report made for painting: the layout with its figures (logo, charts) drawn as vector
// graphics on whatever painter pages it, and written as a PDF/A-1b file for archives. The program's
// preview and the command line make it the same way, so the same options give the same file.

namespace SurveyReportText
{
inline constexpr TextPair LogoUnreadable{"Логотип \"%1\" не удалось прочитать; отчет составлен без него.",
                                         "The logo \"%1\" could not be read; the report is made without it."};
} // namespace SurveyReportText

struct SurveyReportDocument {
    SurveyReportLayout Report;
    QString Warning; // told to the user: the logo could not be read
};

// Lays the report out with the report fonts and sets its figures; the company's logo (PNG, JPEG or
// SVG) is left out with a warning when it cannot be read.
SurveyReportDocument MakeSurveyReport(SurveyReportInput input);

// The title of the PDF's metadata.
QString SurveyReportPdfTitle(const SurveyReportInput &input);

// Writes the report as PDF/A-1b; false when the file cannot be written whole, with the reason in
// *reason.
bool WriteSurveyReportPdf(const SurveyReportDocument &document, const QString &path, const QString &title,
                          QString *reason = nullptr);
