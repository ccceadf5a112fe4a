#pragma once

#include "app/TextPair.h"
#include "elements/Elements.h"
#include "stats/Acceptance.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
class StringGrid;

namespace ExportText
{
inline constexpr TextPair Action{"Экспорт...", "Export..."};
// With what is written (ExportScopeText): "Export: the whole table H".
inline constexpr TextPair Caption{"Экспорт: %1", "Export: %1"};
inline constexpr TextPair FilterTable{"Книга Excel (*.xlsx)|*.xlsx|Текст CSV (*.csv)|*.csv",
                                      "Excel workbook (*.xlsx)|*.xlsx|CSV text (*.csv)|*.csv"};
inline constexpr TextPair FilterProject{"Книга Excel (*.xlsx)|*.xlsx", "Excel workbook (*.xlsx)|*.xlsx"};
inline constexpr TextPair Done{"Экспортировано в файл \"%1\"", "Exported to the file \"%1\""};
inline constexpr TextPair Failed{"Не удалось записать файл \"%1\"", "Could not write the file \"%1\""};
} // namespace ExportText

// What the export command works on.
struct ExportRequest {
    QWidget *parent = nullptr;
    std::uint8_t lang = LangEng;
    QString folder;   // where the file dialog starts
    QString baseName; // file name offered, without extension
    // The table of the active tab; nullptr on the description tab: the whole project, a sheet per
    // table.
    const StringGrid *active = nullptr;
    const StringGrid *h = nullptr, *d = nullptr, *scan = nullptr;
    // The project's comment file (the comment column) and its Scan archive and scan index (the
    // scan points of the whole project).
    QString commentPath, scanArchivePath, scanIndexPath;
    // The project's elements (the element and exclusion columns; the elements' sheet of the whole project)
    // and its required cover, which elements without one of their own are judged against.
    ProjectElements elements;
    AcceptanceSettings acceptance;
    std::function<void(const QString &)> status;
};

// File > Export...: the active table (its selection when more than one row is selected) as CSV or
// XLSX, or the whole project as XLSX with the scan points' sheet and the elements' sheet when it has
// elements; every row with its stored comment. The file is asked for under a caption that says what
// is written; a failure is told in a message box. False when nothing was written (cancelled or
// failed).
bool ExportTables(const ExportRequest &request);
