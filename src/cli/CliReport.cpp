#include "CliReport.h"

#include "CliOutput.h"
#include "CliProject.h"
#include "app/Profile.h"
#include "device/UsbEvents.h"
#include "reports/ReportSource.h"
#include "survey/SurveyReportPaint.h"
#include "tables/TableRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>

#include <cstring>

namespace
{
inline constexpr TextPair ReportNotWritten{"отчёт не удалось записать", "the report could not be written"};

// The program's settings, where the company block is kept: in the program folder, which is the
// executable's own folder where the settings lie beside it, else the per-user data folder.
QString SettingsFile()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ZARNEX.ini");
    if (QFileInfo::exists(beside))
        return beside;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/ZARNEX.ini");
}

TableRows RowsOf(const ProjectFileView &view, TableKind kind, std::uint8_t lang)
{
    std::vector<TableRow> rows;
    TableRowsOf(view, kind, lang, rows);
    TableRows table(kind);
    table.Append(rows);
    return table;
}
// Whether the map command writes a CSV: its --out names one.
bool MapGoesToCsv(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        QString out;
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strncmp(argv[i], "--out=", 6) == 0)
            out = QString::fromLocal8Bit(argv[i] + 6);
        else
            continue;
        return out.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    }
    return false;
}
} // namespace

std::unique_ptr<QCoreApplication> MakeCliApplication(int &argc, char **argv)
{
    // The command is the first argument that is no option.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;
        // The report and the drawn maps paint; the CSV of a map does not.
        const bool map = std::strcmp(argv[i], "map") == 0;
        if (std::strcmp(argv[i], "report") != 0 && !map)
            break;
        if (map && MapGoesToCsv(argc, argv))
            break;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Outside a login session Qt Gui would make a stand-in runtime folder with a warning; the
        // tool's own folder, the user's alone, serves instead.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QString own = UsbEvents::DefaultLockFolder();
            if (own != QDir::tempPath())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
        }
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

int RunReport(const SurveyReportRequest &request)
{
    ProjectFileView view;
    QString error;
    if (!view.Open(request.Path, &error)) {
        PrintError(error);
        return ExitFailed;
    }
    CommentPartFile comments;
    if (!comments.Create(view, &error)) {
        PrintError(QStringLiteral("%1: %2").arg(request.Path, error));
        return ExitFailed;
    }
    const QString dp = QLocale().decimalPoint();
    SurveyReportInput input = SurveyInputOf(comments.Path(), RowsOf(view, TableKind::H, request.Lang),
                                            RowsOf(view, TableKind::D, request.Lang),
                                            ReportProjectName(QFileInfo(request.Path).fileName()), dp);
    input.Company = ReadCompanyBlock(ProfileFile(SettingsFile(), CodePage::System));
    input.Lang = request.Lang;
    input.ReportDate = QDate::currentDate();
    input.Options.Element = request.Element;
    input.Options.WithReadings = request.WithReadings;
    const SurveyReportDocument doc = MakeSurveyReport(input);
    if (!doc.Report.Fault.isEmpty()) {
        PrintError(QStringLiteral("%1: %2").arg(request.Path, doc.Report.Fault));
        return ExitFailed;
    }
    if (!doc.Warning.isEmpty())
        PrintError(doc.Warning);
    QString reason;
    if (!WriteSurveyReportPdf(doc, request.Out, SurveyReportPdfTitle(input), &reason)) {
        PrintError(reason.isEmpty() ? QStringLiteral("%1: %2").arg(request.Out, ReportNotWritten.Text())
                                    : OutputText::CannotWrite.Text().arg(request.Out, reason));
        return ExitFailed;
    }
    return ExitOk;
}
