#pragma once

#include "tables/GridModel.h"
#include "tables/TableFill.h"

// Operations on the tables, given the project's file paths. The fillers append to what the table
// holds; empty it first with ClearStringGrid for a refill. The counts they return are what the
// read summary adds (ReadH with table H, ReadD with table D).

// Puts a table into the empty state: the header and one blank row.
void ClearStringGrid(GridModel &grid);

// Appends one record, already checked by the caller, kept at the given position of its archive (or
// scan index); returns the row it went into.
int StringGridAddLine(GridModel &grid, const ArchiveRecord &record, std::uint32_t position);

// A row for every record of the H (D) archive that passes its checksum, in stored order.
FillResult FillStringGridH(GridModel &grid, const QString &archivePathH);
FillResult FillStringGridD(GridModel &grid, const QString &archivePathD);
// A row for every scan of the scan index whose first record can be read and passes its checksum.
FillResult FillStringGridScan(GridModel &grid, const QString &scanArchivePath, const QString &scanIndexPath);

// Shows in the detail table the points of the scan in the given row of the scan table (the top
// row of its selection). A row without a scan (empty table, no such entry) leaves the header only.
void ShowScanDetail(GridModel &detail, const GridModel &scan, int scanRow, const QString &scanArchivePath,
                    const QString &scanIndexPath);
