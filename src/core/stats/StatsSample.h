#pragma once

#include "tables/TableRows.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Which readings the statistics take from a table: every data row, or the selection when it
// spans more than one row.
struct RowRange {
    int First = 0; // grid rows, 1 = first data row; First > Last: no rows
    int Last = -1;
    bool Selection = false;
};
RowRange StatsRowRange(int dataRows, int selectionTop, int selectionBottom);

// The cover readings of the data rows in the range (tables H, D and the scan detail).
std::vector<double> RowReadings(const TableRows &rows, const RowRange &range);

// The cover readings of the points of the scans at these entries of the scan index, as the scan
// detail shows them (at most its number of points per scan).
std::vector<double> ScanPointReadings(const QString &scanArchivePath, const QString &scanIndexPath,
                                      std::span<const std::uint32_t> entries);

// A histogram of readings with bins of a round width (1, 2, 2.5 or 5 times a power of ten, at
// least 0.1 mm, the resolution of a reading).
struct Histogram {
    double Start = 0; // lower edge of the first bin
    double Width = 1;
    std::vector<std::size_t> Counts;
    std::size_t Largest = 0;
};
// About log2(n) + 1 bins, from 5 to 30; no bins for no readings.
Histogram MakeHistogram(std::span<const double> readings);
// The widest round width that is not wider than the given one (at least 0.1).
double RoundBinWidth(double width);
