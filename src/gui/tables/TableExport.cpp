/*
 * Writes the active table, or the whole project when no table is active, to a file the user picks.
 * ExportTables settles the scope and the selected rows first, since both the dialog's caption and
 * the written rows depend on them; the extension of the chosen path then decides between CSV and a
 * workbook. The sheets hold pointers into the request, the grids' models and local vectors, so all
 * of these must stay in place until WriteTableXlsx returns.
 */
#include "TableExport.h"

#include "app/Dialogs.h"
#include "app/ReplacingFile.h"
#include "tables/Comments.h"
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
    // Grid rows count from 1 and the result from 0: a selection of rows 2 to 4 gives 1, 2, 3. The
    // bottom is cut to the data rows first, so rows past the data never get in, and a selection
    // with a single data row left counts as none.
    std::vector<std::size_t> rows;
    const int top = grid.SelectionTop(),
              bottom = std::min(grid.SelectionBottom(), grid.Model().DataRowCount());
    if (top >= 1 && bottom > top)
        for (int r = top; r <= bottom; ++r)
            rows.push_back(std::size_t(r - 1));
    return rows;
}

// The comment file's table of a grid's rows.
CommentBox CommentTableOf(TableKind kind)
{
    // Kinds other than H and D share the comments of the scan table.
    return kind == TableKind::H ? CommentBox::H : kind == TableKind::D ? CommentBox::D : CommentBox::Scan;
}

} // namespace

bool ExportTables(const ExportRequest &req)
{
    const bool project = req.active == nullptr;
    const std::vector<std::size_t> selected =
        project ? std::vector<std::size_t>{} : SelectedRows(*req.active);
    FileRequest file;
    file.parent = req.parent;
    file.caption = ExportText::Caption.Text(req.lang).arg(ExportScopeText(
        project ? std::nullopt : std::optional(req.active->Model().Kind()), selected.size(), req.lang));
    file.filter = (project ? ExportText::FilterProject : ExportText::FilterTable).Text(req.lang);
    file.folder = req.folder;
    file.fileName = req.baseName + QStringLiteral(".xlsx");
    const QString path = Dialogs::GetExportFileName(
        file, project ? QStringList{QStringLiteral("xlsx")}
                      : QStringList{QStringLiteral("xlsx"), QStringLiteral("csv")});
    if (path.isEmpty())
        return false;
    // A project needs several sheets, so CSV is possible for a single table only. A path that does
    // not end in .csv, in capitals or not, is written as a workbook.
    const bool csv = !project && path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);

    // The stored comments of each table, read once for the export.
    const auto commentsOf = [&](const StringGrid &g) {
        return StoredComments(req.commentPath, CommentTableOf(g.Model().Kind()));
    };
    bool ok = false;
    if (csv) {
        const StoredComments comments = commentsOf(*req.active);
        ok = ReplaceFile(path, TableCsv(req.active->Model().Rows(), req.lang, CsvFormatOf(QLocale()),
                                        selected, &req.elements, &comments));
    } else {
        std::vector<XlsxSheet> sheets;
        std::vector<StoredComments> comments; // one per sheet, kept while the workbook is written
        // The sheets keep pointers to the elements of this vector, so it must not reallocate while
        // it grows; three is enough for H, D and scan.
        comments.reserve(3);
        XlsxElementsSheet summary;
        std::vector<ScanPoint> points;
        XlsxScanPointsSheet pointsSheet;
        if (project) {
            for (const StringGrid *g : {req.h, req.d, req.scan})
                if (g)
                    sheets.push_back({XlsxSheetName(g->Model().Kind(), req.lang),
                                      &g->Model().Rows(),
                                      {},
                                      &req.elements,
                                      &comments.emplace_back(commentsOf(*g))});
            if (req.scan) {
                // The points of the scans the scan table shows, in its order.
                points = ReadScanPoints(req.scanArchivePath, req.scanIndexPath, req.scan->Model().Rows());
                pointsSheet.Points = &points;
                // The scan table comes last in the loop above, so the last comments read are its
                // own. The order of that loop must keep it so.
                pointsSheet.Comments = &comments.back();
            }
            summary.Elements = &req.elements;
            summary.Project = req.acceptance;
            // The verdicts are those of every row, whatever a table's filter shows.
            summary.H = req.h ? &req.h->Model().AllRows() : nullptr;
            summary.D = req.d ? &req.d->Model().AllRows() : nullptr;
            summary.DecimalPoint = QLocale().decimalPoint();
        } else {
            sheets.push_back({XlsxSheetName(req.active->Model().Kind(), req.lang),
                              &req.active->Model().Rows(), selected, &req.elements,
                              &comments.emplace_back(commentsOf(*req.active))});
        }
        // For a single table the summary and the points sheet are passed with none of their fields
        // filled in.
        ok = WriteTableXlsx(path, sheets, req.lang, nullptr, &summary, &pointsSheet);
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
