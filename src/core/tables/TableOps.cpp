/*
 * Connects the grids to the archive readers. A fill collects rows in a local vector, in the grid's
 * own language, then appends them in one call and returns the reader's counts. The detail table
 * instead goes from a scan row to its index entry and on to the points.
 */
#include "TableOps.h"

namespace
{
FillResult FillFromArchive(GridModel &grid, const QString &archivePath)
{
    std::vector<TableRow> rows;
    const FillResult result = ReadArchiveRows(archivePath, grid.Language(), rows);
    grid.AddLines(rows);
    return result;
}
} // namespace

void ClearStringGrid(GridModel &grid)
{
    grid.Clear();
}

int StringGridAddLine(GridModel &grid, const ArchiveRecord &record, std::uint32_t position)
{
    return grid.AddLine(record, position);
}

FillResult FillStringGridH(GridModel &grid, const QString &archivePathH)
{
    return FillFromArchive(grid, archivePathH);
}

FillResult FillStringGridD(GridModel &grid, const QString &archivePathD)
{
    return FillFromArchive(grid, archivePathD);
}

FillResult FillStringGridScan(GridModel &grid, const QString &scanArchivePath, const QString &scanIndexPath)
{
    std::vector<TableRow> rows;
    const FillResult result = ReadScanRows(scanArchivePath, scanIndexPath, grid.Language(), rows);
    grid.AddLines(rows);
    return result;
}

void ShowScanDetail(GridModel &detail, const GridModel &scan, int scanRow, const QString &scanArchivePath,
                    const QString &scanIndexPath)
{
    // The row knows which index entry it shows; rows and entries differ once a scan was skipped.
    const std::optional<std::uint32_t> entry = scan.RecordPosition(scanRow);
    // Tests whether there is an entry, not its value, since entry 0 is a valid scan.
    if (!entry) {
        detail.SetHeaderOnly();
        return;
    }
    const ScanDetail points = ReadScanDetail(scanArchivePath, scanIndexPath, *entry, detail.Language());
    if (!points.Found) {
        detail.SetHeaderOnly();
        return;
    }
    // RowCount can exceed the points passed: 7 stored with 5 readable gives 7 and 5.
    detail.SetRows(points.RowCount, points.Points);
}
