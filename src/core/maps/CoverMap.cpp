/*
 * Lays an element's H readings on its grid and turns the result into CSV text, class or scale
 * colours and a smoothed surface. Records are first picked by element, then put in the order they
 * were taken, then placed along the grid's path, so a reading's rank among the picked ones decides
 * its cell. The state given to the cell at that point governs what follows: the CSV, the range and
 * the smoothing take covers from measured cells alone. The colour functions work on plain numbers
 * and a requirement and need no map.
 */
#include "CoverMap.h"

#include "project/ArchiveRecord.h"
#include "stats/CoverCompare.h"
#include "stats/CoverStats.h"
#include "tables/Comments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

std::size_t CoverMap::Measured() const
{
    return std::size_t(std::count_if(Cells.begin(), Cells.end(),
                                     [](const MapCell &c) { return c.State == CellState::Measured; }));
}

// Rank k goes to the k-th cell of the path, whether or not the reading is excluded. With 12 cells,
// 14 readings give Readings 12 and Extra 2, while 5 readings leave 7 cells NotMeasured.
CoverMap FillCoverMap(const ElementGrid &grid, std::span<const MapReading> readings)
{
    CoverMap map;
    map.Grid = grid;
    map.Cells.assign(std::size_t(grid.CellCount()), MapCell{});
    const std::size_t cells = map.Cells.size();
    map.Readings = std::min(readings.size(), cells);
    map.Extra = readings.size() - map.Readings;
    for (std::size_t k = 0; k < map.Readings; ++k) {
        const MapReading &r = readings[k];
        const auto [row, col] = GridCellOf(grid, int(k));
        // The index must match CoverMap::At, which reads row by row: row 1, column 2 of a grid
        // with 4 columns is cell 6.
        MapCell &cell = map.Cells[std::size_t(row) * std::size_t(grid.Cols) + std::size_t(col)];
        // Marking a non-finite cover as excluded keeps NaN and infinity out of the minimum, the
        // maximum and the weighted sums below.
        cell.State = r.Excluded || !std::isfinite(r.Cover) ? CellState::Excluded : CellState::Measured;
        // Stored for excluded cells as well and possibly NaN there, so State has to be tested
        // before Cover is used.
        cell.Cover = r.Cover;
        cell.Source = r.Source;
    }
    return map;
}

namespace
{
// The readings of the records picked (indices into records), in the order they were taken: by the
// stored date and time field by field (an impossible date still has its place), then the number;
// records equal in all of them keep their order in the archive.
std::vector<MapReading> InTakenOrder(const ProjectElements &elements, std::vector<std::size_t> picked,
                                     std::span<const ArchiveRecord> records)
{
    const auto order = [](const ArchiveRecord &r) {
        return std::tuple(r.Year(), r.Month(), r.Day(), r.Hour(), r.Minute(), r.Second(), r.Number());
    };
    // Indices are sorted rather than records, so each one still points into the caller's span and
    // can serve as Source. Both callers pass them ascending; the stable sort therefore leaves ties
    // in archive order.
    std::stable_sort(picked.begin(), picked.end(),
                     [&](std::size_t a, std::size_t b) { return order(records[a]) < order(records[b]); });
    std::vector<MapReading> readings;
    readings.reserve(picked.size());
    // Excluded readings are flagged, not dropped: dropping one would move each later reading a
    // cell forward on the path.
    for (const std::size_t i : picked)
        readings.push_back({CoverReading(records[i]),
                            elements.ExclusionOf(CommentBox::H, RecordCommentKeyOf(records[i])).has_value(),
                            i});
    return readings;
}
} // namespace

std::vector<MapReading> ElementMapReadings(const ProjectElements &elements, int id,
                                           std::span<const ArchiveRecord> records)
{
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Element *e = elements.ElementOf(CommentBox::H, RecordCommentKeyOf(records[i]));
        // Records without an element give a null pointer, so id 0 does not collect the unassigned
        // ones here, unlike in ElementReadings.
        if (e && e->Id == id)
            picked.push_back(i);
    }
    return InTakenOrder(elements, std::move(picked), records);
}

QHash<int, std::vector<MapReading>> GridElementsMapReadings(const ProjectElements &elements,
                                                            std::span<const ArchiveRecord> records)
{
    QHash<int, std::vector<std::size_t>> picked;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Element *e = elements.ElementOf(CommentBox::H, RecordCommentKeyOf(records[i]));
        // The list is created with an element's first reading, which is why elements without
        // readings have no entry.
        if (e && e->Grid)
            picked[e->Id].push_back(i);
    }
    QHash<int, std::vector<MapReading>> readings;
    readings.reserve(picked.size());
    for (auto it = picked.begin(); it != picked.end(); ++it)
        readings.insert(it.key(), InTakenOrder(elements, std::move(it.value()), records));
    return readings;
}

QString CoverMapCsv(const CoverMap &map)
{
    QString csv;
    for (int row = 0; row < map.Grid.Rows; ++row) {
        for (int col = 0; col < map.Grid.Cols; ++col) {
            // The comma depends on the column, not on the cell's state, so empty cells keep their
            // place: 41.2, excluded, 38 becomes "41.2,,38.0".
            if (col > 0)
                csv += QLatin1Char(',');
            const MapCell &c = map.At(row, col);
            if (c.State == CellState::Measured)
                csv += QString::number(c.Cover, 'f', 1);
        }
        csv += QLatin1Char('\n');
    }
    return csv;
}

// ---- Colours

bool HasCoverClasses(const ElementRequirement &r)
{
    // Tests whether c_min is given, not its value: a c_min of 0 counts.
    return r.CMin || BandOf(r).has_value();
}

// The tests run from the lowest limit up, and the first that applies wins. With c_min 25 and a
// band of 30 to 50, 24 is BelowMin, 27 BelowBand, 30 InBand and 51 AboveBand. Without any limits
// the result is InBand, so HasCoverClasses has to be asked first.
CoverClass CoverClassOf(double cover, const ElementRequirement &r)
{
    if (r.CMin && CoverCompare::Below(cover, *r.CMin))
        return CoverClass::BelowMin;
    if (const std::optional<CoverBand> band = BandOf(r)) {
        if (CoverCompare::Below(cover, band->Low))
            return CoverClass::BelowBand;
        if (CoverCompare::Above(cover, band->High))
            return CoverClass::AboveBand;
    }
    return CoverClass::InBand;
}

TextPair CoverClassName(CoverClass c, const ElementRequirement &r)
{
    switch (c) {
    case CoverClass::BelowMin:
        return MapText::BelowMin;
    case CoverClass::BelowBand:
        return MapText::BelowBand;
    case CoverClass::InBand:
        return BandOf(r).has_value() ? MapText::InBand : MapText::AtLeastMin;
    case CoverClass::AboveBand:
        return MapText::AboveBand;
    }
    return MapText::InBand;
}

MapRgb CoverClassColour(CoverClass c)
{
    // Vermillion, yellow, sky blue and blue of a palette made for colour-blind readers: warm for
    // too little cover, cool for enough; their lightness differs as well, so that a grey print
    // keeps them apart.
    switch (c) {
    case CoverClass::BelowMin:
        return {213, 94, 0};
    case CoverClass::BelowBand:
        return {240, 228, 66};
    case CoverClass::InBand:
        return {86, 180, 233};
    case CoverClass::AboveBand:
        return {0, 114, 178};
    }
    return {};
}

MapRgb ContinuousColour(double t)
{
    // Anchors of a perceptually uniform scale from dark blue to yellow, readable without colour
    // vision (its lightness rises steadily); linear between them.
    static constexpr std::array<MapRgb, 9> anchors{{{0, 34, 78},
                                                    {35, 62, 108},
                                                    {72, 87, 109},
                                                    {102, 105, 112},
                                                    {125, 124, 120},
                                                    {152, 145, 117},
                                                    {184, 169, 107},
                                                    {218, 195, 86},
                                                    {254, 232, 56}}};
    // Written as a negation so that NaN becomes 0 too; "t < 0" would let it through to the integer
    // conversion below.
    if (!(t > 0))
        t = 0;
    if (t > 1)
        t = 1;
    const double p = t * double(anchors.size() - 1);
    // The cap keeps i + 1 inside the table: t = 1 gives p = 8, i = 7 and f = 1, exactly the last
    // anchor. For t = 0.3, p is 2.4, and 0.4 of the way from anchor 2 to 3 gives 84, 94, 110.
    const std::size_t i = std::min(std::size_t(p), anchors.size() - 2);
    const double f = p - double(i);
    const auto mix = [f](std::uint8_t a, std::uint8_t b) {
        return std::uint8_t(std::lround(double(a) + (double(b) - double(a)) * f));
    };
    const MapRgb &a = anchors[i];
    const MapRgb &b = anchors[i + 1];
    return {mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B)};
}

std::optional<std::pair<double, double>> CoverRange(const CoverMap &map)
{
    std::optional<std::pair<double, double>> range;
    for (const MapCell &c : map.Cells) {
        if (c.State != CellState::Measured)
            continue;
        // A single measured cell gives two equal ends, so a caller dividing by their difference
        // must handle zero.
        if (!range)
            range = std::pair{c.Cover, c.Cover};
        range->first = std::min(range->first, c.Cover);
        range->second = std::max(range->second, c.Cover);
    }
    return range;
}

// ---- Smooth view

std::optional<double> SmoothCover(const CoverMap &map, double x, double y)
{
    const ElementGrid &g = map.Grid;
    // Clamping gives points on the right or bottom edge to the last cell; the grid must have at
    // least one row and column.
    const int col = std::clamp(int(std::floor(x)), 0, g.Cols - 1);
    const int row = std::clamp(int(std::floor(y)), 0, g.Rows - 1);
    if (map.At(row, col).State != CellState::Measured)
        return std::nullopt;
    // The four cell centres around the point; at the edges of the map the nearest ones.
    const double u = std::clamp(x - 0.5, 0.0, double(g.Cols - 1));
    const double v = std::clamp(y - 0.5, 0.0, double(g.Rows - 1));
    const int c0 = std::min(int(u), g.Cols - 1);
    const int r0 = std::min(int(v), g.Rows - 1);
    // In the last column c1 equals c0 and fu is 0, so the repeated corner carries no weight; rows
    // behave alike.
    const int c1 = std::min(c0 + 1, g.Cols - 1);
    const int r1 = std::min(r0 + 1, g.Rows - 1);
    const double fu = u - double(c0);
    const double fv = v - double(r0);
    const std::array<std::tuple<int, int, double>, 4> corners{
        {{r0, c0, (1 - fu) * (1 - fv)}, {r0, c1, fu * (1 - fv)}, {r1, c0, (1 - fu) * fv}, {r1, c1, fu * fv}}};
    // Dividing by the weight actually used makes up for skipped corners. At x = 1.25, y = 0.5 the
    // first two cells weigh 0.25 and 0.75: covers 40 and 44 give 43, or 44 if the first is not
    // measured. The point's own centre is at most half a cell away each way, so its weight is at
    // least 0.25.
    double sum = 0, weight = 0;
    for (const auto &[r, c, w] : corners) {
        const MapCell &cell = map.At(r, c);
        if (cell.State != CellState::Measured || w <= 0)
            continue;
        sum += w * cell.Cover;
        weight += w;
    }
    // The point's own cell is one of the corners, measured and of a weight above zero.
    return sum / weight;
}
