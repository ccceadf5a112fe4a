#pragma once

#include "tables/TableRows.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows of tables as an XLSX workbook, one sheet per table: a header line in the given
// language, then one line per row in display order. Numbers are stored as numbers (the cover with
// one decimal shown), the date and the time as a date and a time, and the date and time together
// as one date-and-time column at the end; rebar names as text. Column widths fit the texts.

struct XlsxSheet {
    QString Name; // at most 31 characters, none of []:*?/\ (they are replaced)
    const TableRows *Rows = nullptr;
    // Rows to write (0-based, in the order given); empty means every row.
    std::vector<std::size_t> Only;
};

namespace XlsxText
{
inline constexpr TextPair SheetH{"Толщина слоя", "Cover"};
inline constexpr TextPair SheetD{"Диаметр", "Diameter"};
inline constexpr TextPair SheetScan{"Сканирование", "Scanning"};
} // namespace XlsxText

// The sheet name of a table in a language.
QString XlsxSheetName(TableKind kind, std::uint8_t lang);

// Writes the workbook to path; false, with the library's reason in *error, when it cannot.
bool WriteTableXlsx(const QString &path, const std::vector<XlsxSheet> &sheets, std::uint8_t lang,
                    QString *error = nullptr);
