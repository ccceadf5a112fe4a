#pragma once

#include "app/TextPair.h"
#include "project/ArchiveRecord.h"

#include <QString>

#include <cstdint>
#include <span>

// The four tables of the main window.
enum class TableKind : std::uint8_t { H, D, Scan, ScanDetail };

// What a column of a table shows.
enum class ColumnField : std::uint8_t { Date, Time, Number, Diameter, Cover, Rebar, Point };

// The columns of a table, left to right.
std::span<const ColumnField> TableColumns(TableKind kind);
// The header texts of a table, one per column.
std::span<const TextPair> TableHeaders(TableKind kind);

// A value of 0 to 99 as two digits with a leading zero; larger values in full.
QString TwoDigitText(std::uint32_t value);

// Cell texts of one record.
QString DateText(const ArchiveRecord &r);     // dd.mm.yy
QString TimeText(const ArchiveRecord &r);     // hh:mm:ss
QString NumberText(const ArchiveRecord &r);   // at least two digits
QString DiameterText(const ArchiveRecord &r); // whole millimetres
QString PointText(const ArchiveRecord &r);    // point of a scan, no leading zeros
// A cover value with one decimal, exact halves rounded away from zero, and the given separator.
QString CoverText(float cover, const QString &decimalPoint);

// The text of one field; the rebar text in the given language.
QString FieldText(ColumnField field, const ArchiveRecord &r, std::uint8_t lang, const QString &decimalPoint);

// The hint of a splitter: the first pane's share of both panes in per cent, one decimal, for
// example "60.0%". Two empty panes give "0.0%".
QString SplitterHintText(int firstPane, int secondPane, const QString &decimalPoint);
