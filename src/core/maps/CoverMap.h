#pragma once

#include "elements/Elements.h"
#include "maps/ElementGrid.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct ArchiveRecord;

// The cover map of an element measured on a grid: its H readings, in the order they were taken,
// fill the cells in the order of the grid's path. A reading left out of the evaluation keeps its
// place on the path (it was taken at that spot) but its cell shows no cover: it is marked as
// excluded, and the CSV leaves it empty like a cell not measured. A reading that is no number is
// shown as such a cell too.

enum class CellState : std::uint8_t { NotMeasured, Measured, Excluded };

struct MapCell {
    CellState State = CellState::NotMeasured;
    double Cover = 0;       // mm; for a measured or excluded cell
    std::size_t Source = 0; // the reading's index in what the map was filled from
};

// One reading to be placed: its cover, whether it is excluded, and where it came from.
struct MapReading {
    double Cover = 0;
    bool Excluded = false;
    std::size_t Source = 0;
};

struct CoverMap {
    ElementGrid Grid;
    std::vector<MapCell> Cells; // rows from the top of the map down, cells from left to right
    std::size_t Readings = 0;   // readings placed
    std::size_t Extra = 0;      // readings beyond the last cell, left out of the map

    const MapCell &At(int row, int col) const
    {
        return Cells[std::size_t(row) * std::size_t(Grid.Cols) + std::size_t(col)];
    }
    std::size_t Measured() const; // cells measured, excluded ones not counted
};

// The readings, in path order, fill the cells of the grid.
CoverMap FillCoverMap(const ElementGrid &grid, std::span<const MapReading> readings);

// The H readings of the element id in the order they were taken: by the date and time the
// instrument stored, then by number (never by the table's sort); Source is the index in records.
std::vector<MapReading> ElementMapReadings(const ProjectElements &elements, int id,
                                           std::span<const ArchiveRecord> records);
// The same for every element measured on a grid at once, by id (an element without readings has
// none): one pass over the records, whatever the number of elements.
QHash<int, std::vector<MapReading>> GridElementsMapReadings(const ProjectElements &elements,
                                                            std::span<const ArchiveRecord> records);

// The map as CSV: a line per row of the map from the top down, cells from left to right,
// separated by commas, covers with a decimal point and one decimal, an empty field for a cell
// that shows no cover. Lines end in "\n".
QString CoverMapCsv(const CoverMap &map);

// ---- Colours

// The classes of a cover against a requirement: below c_min; from c_min up to c_nom − Δc_minus;
// within c_nom − Δc_minus … c_nom + Δc_plus (both ends included), or at least c_min when there is
// no band; above c_nom + Δc_plus.
enum class CoverClass : std::uint8_t { BelowMin, BelowBand, InBand, AboveBand };

// Whether the requirement gives classes at all: a c_min or a complete band.
bool HasCoverClasses(const ElementRequirement &requirement);
CoverClass CoverClassOf(double cover, const ElementRequirement &requirement);

namespace MapText
{
inline constexpr TextPair BelowMin{"ниже c_min", "below c_min"};
inline constexpr TextPair BelowBand{"от c_min до c_nom − Δc_minus", "c_min to c_nom − Δc_minus"};
inline constexpr TextPair InBand{"в допуске", "within tolerance"};
inline constexpr TextPair AtLeastMin{"не ниже c_min", "at least c_min"};
inline constexpr TextPair AboveBand{"выше c_nom + Δc_plus", "above c_nom + Δc_plus"};
inline constexpr TextPair NotMeasured{"не измерено", "not measured"};
inline constexpr TextPair Excluded{"исключено", "excluded"};
inline constexpr TextPair ExtraReadings{"показаний больше, чем ячеек: %1 не вошли в карту",
                                        "more readings than cells: %1 left out of the map"};
inline constexpr TextPair NoGrid{"у элемента нет сетки", "the element has no grid"};
} // namespace MapText

// The name of a class in a legend (InBand without a band: "at least c_min").
TextPair CoverClassName(CoverClass c, const ElementRequirement &requirement);

struct MapRgb {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const MapRgb &, const MapRgb &) = default;
};

// The colour of a class, told apart by colour-blind readers too (warm and cool hues of
// different lightness); print tells the classes by a pattern as well.
MapRgb CoverClassColour(CoverClass c);
// The continuous scale for maps without a requirement: perceptually uniform and readable without
// colour vision (dark blue through grey to yellow); t is clamped to 0 … 1.
MapRgb ContinuousColour(double t);

// The lowest and highest cover shown in the map (of its measured cells); nothing without any.
std::optional<std::pair<double, double>> CoverRange(const CoverMap &map);

// ---- Smooth view

// The cover at a point of the map, x and y in cells from its top-left corner (the centre of the
// cell row r, column c lies at c + 0.5, r + 0.5): bilinear between the centres of the measured
// cells around it, those not measured left out of the weights. Nothing in a cell not measured
// (or excluded): the smooth view masks it.
std::optional<double> SmoothCover(const CoverMap &map, double x, double y);
