#pragma once

// The survey report command: the report of a project as a PDF/A file, made without a display.

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <memory>

// The application object of the tool: a Qt Gui one for the commands that paint, the report and a
// map drawn as PNG or SVG (on the offscreen platform unless another is chosen), a Qt Core one for
// every other command.
std::unique_ptr<QCoreApplication> MakeCliApplication(int &argc, char **argv);

struct SurveyReportRequest {
    QString Path;
    QString Out;
    std::uint8_t Lang = 0;
    QString Element; // empty: every element
    bool WithReadings = false;
};

// Writes the report; tells a logo that cannot be read and goes on without it.
int RunReport(const SurveyReportRequest &request);
