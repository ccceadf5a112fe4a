#pragma once

#include "app/TextPair.h"

#include <QString>

#include <optional>
#include <utility>

// The grid an element was measured on: rows × columns of cells dx apart along x (the map's
// columns, left to right) and dy apart along y (its rows, top to bottom). The readings follow a
// path through the cells: the first lies in the origin corner; "along x" walks a row of the map
// from one side to the other before it steps to the next row ("along y" walks a column); "rows"
// walks every line in the same direction, "serpentine" walks every other line back.
enum class GridOrigin : int { TopLeft = 0, TopRight, BottomLeft, BottomRight };
enum class GridPath : int { Rows = 0, Serpentine };
enum class GridAlong : int { X = 0, Y };

struct ElementGrid {
    int Rows = 1;
    int Cols = 1;
    double Dx = 1000; // mm
    double Dy = 1000; // mm
    GridOrigin Origin = GridOrigin::TopLeft;
    GridPath Path = GridPath::Rows;
    GridAlong Along = GridAlong::X;

    int CellCount() const { return Rows * Cols; }
    friend bool operator==(const ElementGrid &, const ElementGrid &) = default;
};

inline constexpr int GridMaxSide = 1000; // cells along x or y
// The spacing of the cells: from a millimetre (finer than any cover meter's probe resolves) to
// 100 m.
inline constexpr double GridMinSpacing = 1;      // mm
inline constexpr double GridMaxSpacing = 100000; // mm

// The words the grid's choices are stored and named on the command line by: top-left,
// top-right, bottom-left, bottom-right; rows, serpentine; x, y.
QString GridOriginKey(GridOrigin origin);
std::optional<GridOrigin> GridOriginFromKey(const QString &key);
QString GridPathKey(GridPath path);
std::optional<GridPath> GridPathFromKey(const QString &key);
QString GridAlongKey(GridAlong along);
std::optional<GridAlong> GridAlongFromKey(const QString &key);

// The grid as it is stored in one value: "rows,cols,dx,dy,origin,path,along", such as
// "4,6,500,500,top-left,serpentine,x". Nothing for a value that is no grid CheckGrid accepts.
QString GridValueText(const ElementGrid &grid);
std::optional<ElementGrid> GridFromValueText(const QString &text);

namespace GridText
{
inline constexpr TextPair BadSize{"Число рядов и столбцов сетки - от 1 до 1000.",
                                  "The grid's rows and columns must be 1 to 1000."};
inline constexpr TextPair BadSpacing{"Шаг сетки - от 1 до 100000 мм.",
                                     "The grid's spacing must be 1 to 100000 mm."};
} // namespace GridText

// The fault of a grid: its size or its spacing out of range; nothing for a usable grid.
std::optional<TextPair> CheckGrid(const ElementGrid &grid);

// The cell (row from the top, column from the left) of the reading at position k (0-based) of
// the path; k below CellCount().
std::pair<int, int> GridCellOf(const ElementGrid &grid, int k);
