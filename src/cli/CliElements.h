#pragma once

// The commands of the structural elements: element list, add, set, remove and assign, exclude,
// stats, and the grid and cover map of an element. Each returns the exit status and tells what it did, or why
// it failed.

#include "elements/ElementRanges.h"
#include "tables/TableTexts.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

enum class OutputFormat { Text, Json };

// What element add and element set are given; what is not given stays as it is.
struct ElementOptions {
    std::optional<QString> Name; // set only: the new name
    std::optional<ElementKind> Kind;
    std::optional<QString> Location;
    std::optional<double> CMin, CNom, DevMinus, DevPlus;
    std::optional<FitKind> Fit;
    bool ChangesRequirement() const { return CMin || CNom || DevMinus || DevPlus || Fit; }
};

// The rows of a table a command works on: those of the numbers (ParseNumberList), or those of the
// time range (ParseRecordTime), both ends included.
struct RowPick {
    TableKind Table = TableKind::H;
    std::vector<NumberRange> Numbers;
    QDateTime From, To;
};

int RunElementList(const QString &path, OutputFormat format);
int RunElementAdd(const QString &path, const QString &name, const ElementOptions &options);
int RunElementSet(const QString &path, const QString &name, const ElementOptions &options);
int RunElementRemove(const QString &path, const QString &name);
// The rows go into the element of that name, or into none without a name.
int RunElementAssign(const QString &path, const std::optional<QString> &name, const RowPick &rows);
// The rows are left out of the evaluation with the reason, or taken back in without one.
int RunExclude(const QString &path, const RowPick &rows, const std::optional<QString> &reason);

// What stats evaluates: every reading of the table that counts, against the project's requirement;
// those of one element; or those of each element in turn. An element's readings are gathered as
// the survey report gathers them (SurveyElementsOf): those of tables H and D pooled, or with a
// table those of that table only.
struct StatsRequest {
    enum class Scope { Table, Element, Elements };
    QString Path;
    std::optional<TableKind> Table; // always given for Scope::Table
    Scope Of = Scope::Table;
    QString Element;
    OutputFormat Format = OutputFormat::Text;
};
int RunStats(const StatsRequest &request);

// The element is measured on this grid (refused as ChangeElement refuses it).
int RunGrid(const QString &path, const QString &name, const ElementGrid &grid);
// Writes the cover map of the element's grid: the CSV of the covers, or the map drawn as PNG or
// SVG. The PNG and SVG need a QGuiApplication.
enum class MapOutput { Csv, Png, Svg };
int RunMap(const QString &path, const QString &name, const QString &out, MapOutput output);
