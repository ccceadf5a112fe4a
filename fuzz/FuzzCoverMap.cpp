// libFuzzer target: the cover maps of a project's comment file. Arbitrary bytes are the comment
// file; each element read with a grid gets its map filled from the H records assigned to it (of a
// set of records a minute apart) and written as CSV. The readings land on distinct cells of the
// grid in the order taken, the CSV holds a field per cell with each measured cover, and the smooth
// view gives a measured cell's own cover at its centre.

#include "FuzzKit.h"
#include "elements/Elements.h"
#include "maps/CoverMap.h"

#include <QTemporaryDir>

#include <cmath>
#include <unordered_set>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzCoverMap";
// The maps filled per input: enough for the paths of a few grids, few enough for grids of a
// million cells.
constexpr int MapsPerInput = 4;

void CheckGridRead(const ElementGrid &g)
{
    if (CheckGrid(g))
        Fail(Target, "a grid read is one the check refuses:", GridValueText(g));
    const std::optional<ElementGrid> again = GridFromValueText(GridValueText(g));
    if (!again || *again != g)
        Fail(Target, "a grid read does not read again from its text:", GridValueText(g));
}

void CheckFill(const CoverMap &map, std::span<const MapReading> readings)
{
    const ElementGrid &g = map.Grid;
    if (map.Cells.size() != std::size_t(g.Rows) * std::size_t(g.Cols))
        Fail(Target, "the map has not a cell per cell of the grid");
    if (map.Readings + map.Extra != readings.size() || map.Readings > map.Cells.size())
        Fail(Target, "the map does not account for every reading");
    // Each reading placed in a cell of its own, which holds it as it was read.
    std::unordered_set<std::size_t> sources;
    std::size_t measured = 0;
    for (const MapCell &c : map.Cells) {
        if (c.State == CellState::NotMeasured)
            continue;
        if (!sources.insert(c.Source).second)
            Fail(Target, "two cells hold the same reading");
        const auto it = std::find_if(readings.begin(), readings.begin() + std::ptrdiff_t(map.Readings),
                                     [&](const MapReading &r) { return r.Source == c.Source; });
        if (it == readings.begin() + std::ptrdiff_t(map.Readings))
            Fail(Target, "a cell holds a reading that is not placed");
        const bool shown = !it->Excluded && std::isfinite(it->Cover);
        if ((c.State == CellState::Measured) != shown || (shown && c.Cover != it->Cover))
            Fail(Target, "a cell does not show its reading as it was read");
        measured += shown;
    }
    if (sources.size() != map.Readings || measured != map.Measured())
        Fail(Target, "the cells do not hold the readings placed");
    // The k-th reading lies at the path's k-th cell.
    for (std::size_t k = 0; k < map.Readings; ++k) {
        const auto [row, col] = GridCellOf(g, int(k));
        if (row < 0 || row >= g.Rows || col < 0 || col >= g.Cols ||
            map.At(row, col).Source != readings[k].Source)
            Fail(Target, "a reading is not at its place on the path");
    }
}

void CheckCsv(const CoverMap &map)
{
    // Read field by field: the CSV of a grid of a million cells is mostly commas.
    const QString csv = CoverMapCsv(map);
    qsizetype at = 0;
    for (int row = 0; row < map.Grid.Rows; ++row) {
        for (int col = 0; col < map.Grid.Cols; ++col) {
            const QChar end = col + 1 < map.Grid.Cols ? QLatin1Char(',') : QLatin1Char('\n');
            qsizetype next = at;
            while (next < csv.size() && csv[next] != QLatin1Char(',') && csv[next] != QLatin1Char('\n'))
                ++next;
            if (next == csv.size() || csv[next] != end)
                Fail(Target, "the CSV has not a line per row and a field per cell");
            const QStringView field = QStringView(csv).sliced(at, next - at);
            at = next + 1;
            const MapCell &c = map.At(row, col);
            if (c.State != CellState::Measured) {
                if (!field.isEmpty())
                    Fail(Target, "a cell without cover has a field in the CSV:", field.toString());
                continue;
            }
            bool ok = false;
            const double v = field.toDouble(&ok);
            if (!ok || std::abs(v - c.Cover) > 0.05 + 1e-9 * std::abs(c.Cover))
                Fail(Target, "a cover in the CSV is not the cell's:", field.toString());
        }
    }
    if (at != csv.size())
        Fail(Target, "the CSV goes on after its last row");
}

void CheckViews(const CoverMap &map, const ElementRequirement &requirement)
{
    const std::optional<std::pair<double, double>> range = CoverRange(map);
    if (range.has_value() != (map.Measured() > 0) || (range && range->first > range->second))
        Fail(Target, "the range of the covers is not that of the measured cells");
    const ElementGrid &g = map.Grid;
    for (int row = 0; row < g.Rows; ++row)
        for (int col = 0; col < g.Cols; ++col) {
            const MapCell &c = map.At(row, col);
            if (c.State == CellState::NotMeasured)
                continue;
            const std::optional<double> centre = SmoothCover(map, col + 0.5, row + 0.5);
            if (c.State == CellState::Excluded ? centre.has_value() : (!centre || *centre != c.Cover))
                Fail(Target, "the smooth view at a cell's centre is not its cover");
            if (c.State == CellState::Measured) {
                if (c.Cover < range->first || c.Cover > range->second)
                    Fail(Target, "a measured cover lies outside the map's range");
                // Within the cell the view lies between the covers of the measured cells.
                if (const auto corner = SmoothCover(map, col + 0.01, row + 0.99);
                    !corner || *corner < range->first - 1e-9 || *corner > range->second + 1e-9)
                    Fail(Target, "the smooth view leaves the range of the covers");
                (void)CoverClassName(CoverClassOf(c.Cover, requirement), requirement).Text(LangRus);
            }
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    static const std::vector<ArchiveRecord> records = GridRecordsH();
    const QString path = dir.filePath(QStringLiteral("comment.ini"));
    WriteFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    const ProjectElements elements = ReadElements(path);
    const ElementRequirement project = RequirementOf(ReadAcceptance(path));
    int maps = 0;
    for (const Element &e : elements.List) {
        if (!e.Grid)
            continue;
        if (++maps > MapsPerInput)
            break;
        CheckGridRead(*e.Grid);
        const std::vector<MapReading> readings = ElementMapReadings(elements, e.Id, records);
        for (std::size_t k = 1; k < readings.size(); ++k)
            if (readings[k - 1].Source >= readings[k].Source)
                Fail(Target, "the readings of a map are not in the order they were taken");
        const CoverMap map = FillCoverMap(*e.Grid, readings);
        CheckFill(map, readings);
        CheckCsv(map);
        CheckViews(map, e.Requirement.value_or(project));
    }
    return 0;
}
