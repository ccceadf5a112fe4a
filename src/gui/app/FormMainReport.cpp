#include "FormMain.h"
#include "ShellTexts.h"
#include "app/TextPair.h"
#include "elements/ElementCommands.h"
#include "elements/ElementSummary.h"
#include "project/Project.h"
#include "reports/ReportComments.h"
#include "reports/ReportPreview.h"
#include "reports/ReportSource.h"
#include "stats/StatsSide.h"
#include "survey/SurveyReportWindow.h"
#include "tables/CommentBoxes.h"
#include "tables/TableExport.h"
#include "tables/TableFill.h"
#include "tables/TableTabs.h"

#include <QDate>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTabWidget>

// The report of the active tab's table (the description tab gives the H report), shown in the
// preview; afterwards the status line names the project and the tab.
void TForm1::ActionReportExecute()
{
    const QString projectFile = project_->ProjectFileName();
    if (projectFile.isEmpty())
        return;
    // The report's comments are those of the boxes.
    TimerWriteCommentTimer();

    ReportRequest request;
    request.parent = this;
    request.lang = LangIndex.load(std::memory_order_relaxed);
    request.description = MemoComment->toPlainText();
    request.projectFileName = projectFile;
    request.status = [this](const QString &text) { SetStatusBarGeneral(text); };
    CommentBox box = CommentBox::H;
    QString tab = ShellText::TabH.Text(request.lang);
    const StringGrid *grid = StringGridH;
    if (PageControl1->currentWidget() == TabSheetD) {
        request.kind = ReportKind::D;
        box = CommentBox::D;
        tab = ShellText::TabD.Text(request.lang);
        grid = StringGridD;
    } else if (PageControl1->currentWidget() == TabSheetScan) {
        request.kind = ReportKind::Scan;
        box = CommentBox::Scan;
        tab = ShellText::TabScan.Text(request.lang);
        grid = StringGridScan;
    }
    request.table = &grid->Model();
    // The comment file is read once for the report, not once per row.
    const ReportCommentReader comments(comments_->Editor(), Store().CommentPath(), box);
    // Rows left out of the evaluation are listed with their reasons.
    const QHash<std::uint32_t, QString> excluded =
        grid->Model().Elements() ? ExclusionsByPosition(*grid->Model().Elements(), box, grid->Model().Rows())
                                 : QHash<std::uint32_t, QString>{};
    request.comment = [&comments, &excluded, lang = request.lang](std::uint32_t position) {
        const auto reason = excluded.constFind(position);
        return ReportCommentWithExclusion(
            comments(position), reason == excluded.cend() ? std::nullopt : std::optional(*reason), lang);
    };

    const bool scanReport = request.kind == ReportKind::Scan;
    if (scanReport)
        request.points = [this, lang = request.lang](std::uint32_t position) {
            std::vector<ArchiveRecord> points;
            for (const TableRow &p :
                 ReadScanDetail(Store().ArchScanPath(), Store().ArchScanIndPath(), position, lang).Points)
                points.push_back(p.Record);
            return points;
        };
    request.statistics = [this, scanReport] { return stats_->ReportBlock(scanReport); };
    request.settings = &ini_;
    ShowReport(request);
    SetStatusBarGeneral(ReportStatusText(ReportProjectName(projectFile), tab, request.lang));
}

// The survey report of the whole project, on the readings of tables H and D and the company block
// of the settings.
void TForm1::ActionSurveyReportExecute()
{
    const QString projectFile = project_->ProjectFileName();
    if (projectFile.isEmpty())
        return;
    // The report's comments are those of the boxes.
    TimerWriteCommentTimer();
    SurveyReportRequest request;
    request.parent = this;
    request.lang = LangIndex.load(std::memory_order_relaxed);
    request.projectFileName = projectFile;
    request.status = [this](const QString &text) { SetStatusBarGeneral(text); };
    request.input = [this, projectFile] {
        SurveyReportInput input = SurveyInputOf(
            Store().CommentPath(), StringGridH->Model().AllRows(), StringGridD->Model().AllRows(),
            ReportProjectName(projectFile), StringGridH->Model().DecimalPoint());
        input.Company = ReadCompanyBlock(ini_);
        input.ReportDate = QDate::currentDate();
        return input;
    };
    ShowSurveyReport(request);
}

// The active tab's table (or its selection) to CSV or XLSX; on the description tab the whole
// project to XLSX, a sheet per table.
void TForm1::ActionExportExecute()
{
    const QString projectFile = project_->ProjectFileName();
    if (projectFile.isEmpty())
        return;
    ExportRequest request;
    request.parent = this;
    request.lang = LangIndex.load(std::memory_order_relaxed);
    request.folder = QFileInfo(projectFile).absolutePath();
    request.baseName = ReportProjectName(projectFile);
    request.h = StringGridH;
    request.d = StringGridD;
    request.scan = StringGridScan;
    // The comments are those of the boxes.
    TimerWriteCommentTimer();
    request.commentPath = Store().CommentPath();
    request.scanArchivePath = Store().ArchScanPath();
    request.scanIndexPath = Store().ArchScanIndPath();
    request.elements = Elements().Elements();
    request.acceptance = Elements().ProjectRequirement();
    QWidget *page = PageControl1->currentWidget();
    request.active = page == TabSheetH      ? StringGridH
                     : page == TabSheetD    ? StringGridD
                     : page == TabSheetScan ? StringGridScan
                                            : nullptr;
    request.status = [this](const QString &text) { SetStatusBarGeneral(text); };
    ExportTables(request);
}
