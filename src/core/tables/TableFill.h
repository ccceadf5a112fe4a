#pragma once

#include "tables/TableRows.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Outcome of reading the rows of a table from the project's files.
struct FillResult {
    bool Opened = false;     // false: a file could not be opened and nothing was read
    std::uint32_t Shown = 0; // rows produced (records, or scans, that passed the checksum)
    std::uint32_t Skipped = 0;
};

// The rows of table H or D from its archive file: one row per record whose checksum matches (the
// record number is not tested), with the record's index in the file as its position. Reading ends
// at the first incomplete record.
FillResult ReadArchiveRows(const QString &archivePath, std::uint8_t lang, std::vector<TableRow> &out);

// The rows of table Scan: for each entry of the scan index, the scan's first record from the Scan
// archive, when it can be read whole and its checksum matches; its position is the entry's index.
FillResult ReadScanRows(const QString &scanArchivePath, const QString &scanIndexPath, std::uint8_t lang,
                        std::vector<TableRow> &out);

// The same two from archive images in memory (record i at byte 32 * i, a trailing partial record
// ignored), as a project file holds them; the scan index is the one BuildScanIndex gives.
FillResult ArchiveRows(std::span<const std::uint8_t> archive, std::uint8_t lang, std::vector<TableRow> &out);
FillResult ScanRows(std::span<const std::uint8_t> scanArchive, const std::vector<ScanIndexEntry> &index,
                    std::uint8_t lang, std::vector<TableRow> &out);

inline constexpr std::uint32_t MaxDetailPoints = 15;

// The points of one scan for the detail table.
struct ScanDetail {
    bool Found = false;           // false: no index entry at that position; the detail shows its header only
    std::uint32_t RowCount = 0;   // data rows to show: the scan's point count, at most MaxDetailPoints
    std::vector<TableRow> Points; // the points that could be read (up to RowCount), position = point index
};

// Reads the points of the scan at the given entry of the scan index. The points are shown as they
// are stored, without a checksum test.
ScanDetail ReadScanDetail(const QString &scanArchivePath, const QString &scanIndexPath, std::uint32_t entry,
                          std::uint8_t lang);

// One point of a scan with the scan it belongs to, for the exports and reports of scan points.
struct ScanPoint {
    ArchiveRecord Scan;  // the scan's first record: its number, date and time, and its comment's key
    ArchiveRecord Point; // the point: its number and cover
};

// The points of the scans that the rows of table Scan show, scan after scan in the rows' order and
// each scan's points as the detail shows them. Scans whose index entry is missing give no points.
std::vector<ScanPoint> ReadScanPoints(const QString &scanArchivePath, const QString &scanIndexPath,
                                      const TableRows &scans);
// The same from a Scan archive image in memory and its scan index (BuildScanIndex).
std::vector<ScanPoint> ScanPointsOf(std::span<const std::uint8_t> scanArchive,
                                    const std::vector<ScanIndexEntry> &index, const TableRows &scans);
