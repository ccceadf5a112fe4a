#include "TableExport.h"

#include "app/Dialogs.h"
#include "app/ReplacingFile.h"
#include "tables/StringGrid.h"
#include "tables/TableCsv.h"
#include "tables/TableXlsx.h"

#include <QDir>
#include <QLocale>

namespace
{

// The rows of the grid's selection (0-based) when it spans more than one row; empty: every row.
std::vector<std::size_t> SelectedRows(const StringGrid &grid)
{
    std::vector<std::size_t> rows;
    const int top = grid.SelectionTop(),
              bottom = std::min(grid.SelectionBottom(), grid.Model().DataRowCount());
    if (top >= 1 && bottom > top)
        for (int r = top; r <= bottom; ++r)
            rows.push_back(std::size_t(r - 1));
    return rows;
}

} // namespace

bool ExportTables(const ExportRequest &req)
{
    const bool project = req.active == nullptr;
    FileRequest file;
    file.parent = req.parent;
    file.caption = (project ? ExportText::CaptionProject : ExportText::Caption).Text(req.lang);
    file.filter = (project ? ExportText::FilterProject : ExportText::FilterTable).Text(req.lang);
    file.folder = req.folder;
    file.fileName = req.baseName + QStringLiteral(".xlsx");
    const QString path = Dialogs::GetExportFileName(
        file, project ? QStringList{QStringLiteral("xlsx")}
                      : QStringList{QStringLiteral("xlsx"), QStringLiteral("csv")});
    if (path.isEmpty())
        return false;
    const bool csv = !project && path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);

    bool ok = false;
    if (csv) {
        ok = ReplaceFile(path, TableCsv(req.active->Model().Rows(), req.lang, CsvFormatOf(QLocale()),
                                        SelectedRows(*req.active), &req.elements));
    } else {
        std::vector<XlsxSheet> sheets;
        XlsxElementsSheet summary;
        if (project) {
            for (const StringGrid *g : {req.h, req.d, req.scan})
                if (g)
                    sheets.push_back(
                        {XlsxSheetName(g->Model().Kind(), req.lang), &g->Model().Rows(), {}, &req.elements});
            summary.Elements = &req.elements;
            summary.Project = req.acceptance;
            // The verdicts are those of every row, whatever a table's filter shows.
            summary.H = req.h ? &req.h->Model().AllRows() : nullptr;
            summary.D = req.d ? &req.d->Model().AllRows() : nullptr;
            summary.DecimalPoint = QLocale().decimalPoint();
        } else {
            sheets.push_back({XlsxSheetName(req.active->Model().Kind(), req.lang),
                              &req.active->Model().Rows(), SelectedRows(*req.active), &req.elements});
        }
        ok = WriteTableXlsx(path, sheets, req.lang, nullptr, &summary);
    }
    const QString shown = QDir::toNativeSeparators(path);
    if (!ok) {
        Dialogs::Warning(req.parent, ExportText::Failed.Text(req.lang).arg(shown));
        return false;
    }
    if (req.status)
        req.status(ExportText::Done.Text(req.lang).arg(shown));
    return true;
}
