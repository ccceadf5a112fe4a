#pragma once

#include "maps/CoverMap.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

class QPainter;

// The cover map of an element drawn with QPainter: on the screen, into an image (PNG, clipboard),
// into SVG and into the PDF of the survey report alike. Cells are coloured by class against the
// requirement, each class also told by a pattern of its own for print and colour-blind readers,
// or, without a requirement, on a continuous scale; axes in metres, the cover printed in the cells
// large enough to hold it, cells not measured masked. The smooth view fills the measured cells
// with the bilinear cover between their centres.

namespace MapPaintText
{
inline constexpr TextPair XAxis{"x, м", "x, m"};
inline constexpr TextPair YAxis{"y, м", "y, m"};
inline constexpr TextPair Title{"Карта защитного слоя: %1", "Cover map: %1"};
} // namespace MapPaintText

struct MapFigureInput {
    CoverMap Map;
    ElementRequirement Requirement; // the one that applies to the element
    QString Element;                // its name, for the title
    bool Smooth = false;
    std::uint8_t Lang = LangEng; // its numbers too: the language's decimal point
};

// Where the cells land in a map drawn into an area.
struct MapFrame {
    QRectF Plot; // the whole grid
    int Rows = 1, Cols = 1;
    QRectF Cell(int row, int col) const;
    // The cell (row, column) under a point; nothing outside the grid.
    std::optional<std::pair<int, int>> CellAt(const QPointF &point) const;
};
MapFrame MapFrameOf(const MapFigureInput &input, const QRectF &area, const QFont &font);

// The caption above the map: its title, and how many readings were left out for want of cells.
QStringList MapCaption(const MapFigureInput &input);

void PaintCoverMap(QPainter &painter, const QRectF &area, const MapFigureInput &input);

// A size that shows the grid at its proportions with room for axes and legend.
QSize CoverMapImageSize(const CoverMap &map);
QImage RenderCoverMap(const MapFigureInput &input, const QSize &size);
// False when the file could not be written whole; an earlier file of that name is then left as it was.
bool SaveCoverMapPng(const MapFigureInput &input, const QSize &size, const QString &path,
                     QString *reason = nullptr);
bool SaveCoverMapSvg(const MapFigureInput &input, const QSize &size, const QString &path,
                     QString *reason = nullptr);
