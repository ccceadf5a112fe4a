/*
 * Builds the survey report from the caller's input and shows it in a modal preview with controls
 * for export, readings and language. ShowSurveyReport keeps one input and one document as locals
 * that all the handlers share. The two switches change the input, remake the report from it and
 * tell the preview that its pages changed. The exports ask for a file name, write the file and
 * report the outcome through Tell.
 */
#include "SurveyReportWindow.h"

#include "app/Dialogs.h"
#include "app/ReplacingFile.h"
#include "reports/PreviewPages.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPreviewWindow.h"
#include "reports/ReportSource.h"
#include "survey/SurveyReportPaint.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QToolBar>

namespace
{
// Proposes a file in the project's folder, named after the project with the suffix added, such as
// ".pdf" for "pdf". The callers take an empty result as no file chosen and write nothing.
QString AskFile(QWidget *parent, const SurveyReportRequest &r, std::uint8_t lang, const TextPair &caption,
                const TextPair &filter, const QString &suffix)
{
    FileRequest request;
    request.parent = parent;
    request.caption = caption.Text(lang);
    request.folder = QFileInfo(r.projectFileName).absolutePath();
    request.fileName = ReportProjectName(r.projectFileName) + QLatin1Char('.') + suffix;
    request.filter = filter.Text(lang);
    return Dialogs::GetExportFileName(request, {suffix});
}

// A failure is told in a warning box over the preview, a success only through the status callback,
// if one is set.
void Tell(const SurveyReportRequest &r, std::uint8_t lang, bool ok, const QString &file, QWidget *parent)
{
    if (!ok)
        Dialogs::Warning(parent, ReportText::ExportFailed.Text(lang).arg(file));
    else if (r.status)
        r.status(ReportText::Exported.Text(lang).arg(file));
}
} // namespace

void ShowSurveyReport(const SurveyReportRequest &request)
{
    if (!request.input)
        return;
    SurveyReportInput input = request.input();
    input.Lang = request.lang;
    SurveyReportDocument doc = MakeSurveyReport(input);
    // The warning is shown only here: remake takes just the Report out of the new document, so
    // switching language or readings does not repeat it.
    if (!doc.Warning.isEmpty())
        Dialogs::Warning(request.parent, doc.Warning);
    // The report again in another language or with or without the readings.
    const auto remake = [&] { doc.Report = MakeSurveyReport(input).Report; };

    // The pages are built on the layout inside doc. remake assigns to doc.Report in place, so this
    // remains the same Layout object after each change.
    LayoutPages pages(doc.Report.Layout);
    ReportPreviewWindow dialog(pages, request.lang, SurveyReportPdfTitle(input), request.parent);
    dialog.setWindowTitle(SurveyReportPdfTitle(input));
    // The report has to be remade first, as PagesChanged is there to show the new pages.
    const auto refresh = [&] {
        remake();
        dialog.PagesChanged();
    };

    QToolBar *bar = dialog.ExportBar();
    QAction *pdf = bar->addAction(ReportText::ExportPdf.Text(request.lang));
    pdf->setObjectName(QString::fromLatin1(ExportPdfActionName));
    // The handlers capture locals of this function by reference; that works because Exec at the
    // end returns only once the dialog is closed.
    QObject::connect(pdf, &QAction::triggered, &dialog, [&] {
        const QString file = AskFile(&dialog, request, request.lang, ReportText::ExportPdf,
                                     ReportText::PdfFilter, QStringLiteral("pdf"));
        if (!file.isEmpty())
            Tell(request, request.lang, WriteSurveyReportPdf(doc, file, SurveyReportPdfTitle(input)), file,
                 &dialog);
    });
    QAction *csv = bar->addAction(ReportText::ExportCsv.Text(request.lang));
    csv->setObjectName(QString::fromLatin1(ExportCsvActionName));
    QObject::connect(csv, &QAction::triggered, &dialog, [&] {
        const QString file = AskFile(&dialog, request, request.lang, ReportText::ExportCsv,
                                     ReportText::CsvFilter, QStringLiteral("csv"));
        // The summary is made from input at the moment of export, so it follows the language and
        // readings chosen by then.
        if (!file.isEmpty())
            Tell(request, request.lang, ReplaceFile(file, SurveySummaryCsv(input)), file, &dialog);
    });
    bar->addSeparator();
    auto *readings = new QCheckBox(SurveyReportText::ReadingsCheck.Text(request.lang), bar);
    readings->setObjectName(QString::fromLatin1(SurveyReadingsCheckName));
    bar->addWidget(readings);
    QObject::connect(readings, &QCheckBox::toggled, &dialog, [&](bool on) {
        input.Options.WithReadings = on;
        refresh();
    });
    bar->addSeparator();
    bar->addWidget(new QLabel(SurveyReportText::Language.Text(request.lang), bar));
    auto *language = new QComboBox(bar);
    language->setObjectName(QString::fromLatin1(SurveyLanguageName));
    language->addItem(SurveyReportText::Russian.Text(request.lang), int(LangRus));
    language->addItem(SurveyReportText::English.Text(request.lang), int(LangEng));
    // Selected before the signal is connected, so filling the box does not remake the report. The
    // indexes follow the order of the two addItem calls.
    language->setCurrentIndex(request.lang == LangRus ? 0 : 1);
    bar->addWidget(language);
    QObject::connect(language, &QComboBox::currentIndexChanged, &dialog, [&, language](int) {
        // The code comes from the item's data, not its index. Only the report changes language;
        // the controls keep request.lang.
        input.Lang = std::uint8_t(language->currentData().toInt());
        refresh();
    });

    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    Dialogs::Exec(dialog);
}
