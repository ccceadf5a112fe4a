// Cover maps of elements measured on a grid: where each reading lands for every origin, path and
// direction, the readings an element gives in the order they were taken, the CSV, the colour
// classes at their limits, the stored grid and the smooth view.

#include "ProjectTestKit.h"

#include "maps/CoverMap.h"

#include <QStringList>

#include <cmath>

using namespace kit;

namespace
{

// The map as text: rows split by "/", cells by ",", a cover as its whole number, "-" for a cell
// not measured and "x" for an excluded one.
QString Matrix(const CoverMap &map)
{
    QStringList rows;
    for (int r = 0; r < map.Grid.Rows; ++r) {
        QStringList cells;
        for (int c = 0; c < map.Grid.Cols; ++c) {
            const MapCell &cell = map.At(r, c);
            cells << (cell.State == CellState::NotMeasured ? QStringLiteral("-")
                      : cell.State == CellState::Excluded  ? QStringLiteral("x")
                                                           : QString::number(cell.Cover));
        }
        rows << cells.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('/'));
}

// Readings 1, 2, 3 ... n (their covers), those of the numbers in excluded left out.
std::vector<MapReading> Numbered(int n, std::initializer_list<int> excluded = {})
{
    std::vector<MapReading> v;
    for (int k = 1; k <= n; ++k)
        v.push_back(
            {double(k), std::find(excluded.begin(), excluded.end(), k) != excluded.end(), std::size_t(k)});
    return v;
}

struct FillCase {
    GridOrigin Origin;
    GridPath Path;
    GridAlong Along;
    int Readings;
    const char *Expected; // 2 rows × 3 columns
    std::size_t Extra = 0;
};

TEST(CoverMap, ReadingsFillTheCellsAlongThePath)
{
    using O = GridOrigin;
    using P = GridPath;
    using A = GridAlong;
    const FillCase cases[] = {
        {O::TopLeft, P::Rows, A::X, 6, "1,2,3/4,5,6"},
        {O::TopLeft, P::Serpentine, A::X, 6, "1,2,3/6,5,4"},
        {O::TopRight, P::Rows, A::X, 6, "3,2,1/6,5,4"},
        {O::TopRight, P::Serpentine, A::X, 6, "3,2,1/4,5,6"},
        {O::BottomLeft, P::Rows, A::X, 6, "4,5,6/1,2,3"},
        {O::BottomRight, P::Serpentine, A::X, 6, "4,5,6/3,2,1"},
        {O::TopLeft, P::Rows, A::Y, 6, "1,3,5/2,4,6"},
        {O::TopLeft, P::Serpentine, A::Y, 6, "1,4,5/2,3,6"},
        {O::TopRight, P::Serpentine, A::Y, 6, "5,4,1/6,3,2"},
        {O::BottomLeft, P::Rows, A::Y, 6, "2,4,6/1,3,5"},
        {O::BottomRight, P::Rows, A::Y, 6, "6,4,2/5,3,1"},
        {O::BottomRight, P::Serpentine, A::Y, 6, "6,3,2/5,4,1"},
        // Fewer readings leave the last cells of the path not measured.
        {O::TopLeft, P::Serpentine, A::X, 4, "1,2,3/-,-,4"},
        {O::BottomLeft, P::Serpentine, A::Y, 3, "2,3,-/1,-,-"},
        {O::TopRight, P::Rows, A::X, 0, "-,-,-/-,-,-"},
        // More readings than cells: the first ones fill the map, the rest are counted.
        {O::TopLeft, P::Rows, A::X, 8, "1,2,3/4,5,6", 2},
        {O::BottomRight, P::Serpentine, A::Y, 7, "6,3,2/5,4,1", 1},
    };
    for (const FillCase &c : cases) {
        const ElementGrid grid{2, 3, 500, 500, c.Origin, c.Path, c.Along};
        SCOPED_TRACE(GridValueText(grid).toStdString() + " readings " + std::to_string(c.Readings));
        const CoverMap map = FillCoverMap(grid, Numbered(c.Readings));
        EXPECT_EQ(Matrix(map), QString::fromLatin1(c.Expected));
        EXPECT_EQ(map.Extra, c.Extra);
        EXPECT_EQ(map.Readings, std::size_t(c.Readings) - c.Extra);
    }
    // A single row and a single column walked serpentine are walked straight.
    EXPECT_EQ(Matrix(FillCoverMap({1, 4, 1, 1, GridOrigin::TopRight, GridPath::Serpentine, GridAlong::Y},
                                  Numbered(4))),
              QStringLiteral("4,3,2,1"));
    EXPECT_EQ(Matrix(FillCoverMap({3, 1, 1, 1, GridOrigin::BottomLeft, GridPath::Serpentine, GridAlong::X},
                                  Numbered(3))),
              QStringLiteral("3/2/1"));
}

// An excluded reading keeps its place on the path: the readings after it stay where they were taken.
TEST(CoverMap, ExcludedReadingsKeepTheirPlaceAndTheCsvShowsWhatTheMapShows)
{
    const ElementGrid grid{2, 3, 500, 500, GridOrigin::TopLeft, GridPath::Serpentine, GridAlong::X};
    std::vector<MapReading> readings = Numbered(5, {2});
    readings[0].Cover = 35.2;
    readings[2].Cover = 7;
    readings[3].Cover = std::nan("");
    const CoverMap map = FillCoverMap(grid, readings);
    EXPECT_EQ(Matrix(map), QStringLiteral("35.2,x,7/-,5,x"));
    EXPECT_EQ(map.Measured(), 3u);
    EXPECT_EQ(map.At(1, 1).Source, 5u);
    EXPECT_EQ(CoverMapCsv(map), QStringLiteral("35.2,,7.0\n,5.0,\n"));
    EXPECT_EQ(CoverRange(map), (std::pair{5.0, 35.2}));
    EXPECT_FALSE(CoverRange(FillCoverMap(grid, {})));
}

// The element's readings come in the order the instrument took them, whatever the archive's order;
// readings of other elements and of none are left out.
TEST(CoverMap, ElementReadingsComeInTheOrderTheyWereTaken)
{
    std::vector<ArchiveRecord> records{
        Record(RecordKind::H, 7, 5),        // 0: 10:05
        Record(RecordKind::H, 3, 0, 10, 2), // 1: a day later
        Record(RecordKind::H, 9, 0),        // 2: 10:00, number 9
        Record(RecordKind::H, 8, 0),        // 3: 10:00, number 8
        Record(RecordKind::H, 1, 1),        // 4: another element
        Record(RecordKind::H, 2, 2),        // 5: no element
        Record(RecordKind::H, 5, 0, 9, 2),  // 6: a day later, an hour earlier than 1
    };
    ProjectElements elements;
    int wall = 0, slab = 0;
    Element w;
    w.Name = QStringLiteral("Wall");
    ASSERT_FALSE(AddElement(elements, w, &wall));
    w.Name = QStringLiteral("Slab");
    ASSERT_FALSE(AddElement(elements, w, &slab));
    std::vector<QString> keys;
    for (const ArchiveRecord &r : records)
        keys.push_back(RecordCommentKeyOf(r));
    ASSERT_TRUE(AssignRecords(elements, CommentBox::H, std::span(keys).first(4), wall));
    ASSERT_TRUE(AssignRecords(elements, CommentBox::H, std::span(keys).subspan(6), wall));
    ASSERT_TRUE(AssignRecords(elements, CommentBox::H, std::span(keys).subspan(4, 1), slab));
    SetExcluded(elements, CommentBox::H, keys[0], QStringLiteral("on a tie wire"));

    const std::vector<MapReading> v = ElementMapReadings(elements, wall, records);
    std::vector<std::size_t> order;
    for (const MapReading &r : v)
        order.push_back(r.Source);
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 2, 0, 6, 1}));
    ASSERT_EQ(v.size(), 5u);
    EXPECT_TRUE(v[2].Excluded);
    EXPECT_FALSE(v[0].Excluded);
    EXPECT_EQ(v[0].Cover, 28.0); // the cover as the tables show it
}

struct ClassCase {
    double Cover;
    CoverClass Expected;
};

TEST(CoverMap, ClassesAtTheirLimits)
{
    // c_min 25, band 35 − 5 … 35 + 10 = 30 … 45.
    const ElementRequirement full{25, 35, 5, 10, FitKind::Normal};
    const ClassCase fullCases[] = {{24.9, CoverClass::BelowMin},  {25, CoverClass::BelowBand},
                                   {29.9, CoverClass::BelowBand}, {30, CoverClass::InBand},
                                   {45, CoverClass::InBand},      {45.1, CoverClass::AboveBand}};
    for (const ClassCase &c : fullCases) {
        SCOPED_TRACE(c.Cover);
        EXPECT_EQ(CoverClassOf(c.Cover, full), c.Expected);
    }
    // c_min alone: below it, or at least it.
    const ElementRequirement minOnly{25, {}, {}, {}, FitKind::Normal};
    EXPECT_EQ(CoverClassOf(24.9, minOnly), CoverClass::BelowMin);
    EXPECT_EQ(CoverClassOf(25, minOnly), CoverClass::InBand);
    EXPECT_EQ(CoverClassOf(200, minOnly), CoverClass::InBand);
    EXPECT_EQ(CoverClassName(CoverClass::InBand, minOnly).Eng, MapText::AtLeastMin.Eng);
    EXPECT_EQ(CoverClassName(CoverClass::InBand, full).Eng, MapText::InBand.Eng);
    // A band alone.
    const ElementRequirement bandOnly{{}, 35, 5, 10, FitKind::Normal};
    EXPECT_EQ(CoverClassOf(29.9, bandOnly), CoverClass::BelowBand);
    EXPECT_EQ(CoverClassOf(0, bandOnly), CoverClass::BelowBand);
    EXPECT_TRUE(HasCoverClasses(minOnly));
    EXPECT_TRUE(HasCoverClasses(bandOnly));
    // Without c_min and without a complete band: the continuous scale.
    EXPECT_FALSE(HasCoverClasses(ElementRequirement{{}, 35, 5, {}, FitKind::Normal}));

    // The four class colours differ, and so does their lightness (a grey print keeps them apart).
    const CoverClass all[] = {CoverClass::BelowMin, CoverClass::BelowBand, CoverClass::InBand,
                              CoverClass::AboveBand};
    std::vector<int> lightness;
    for (const CoverClass c : all) {
        const MapRgb rgb = CoverClassColour(c);
        lightness.push_back(int(std::lround(0.299 * rgb.R + 0.587 * rgb.G + 0.114 * rgb.B)));
    }
    std::sort(lightness.begin(), lightness.end());
    EXPECT_EQ(std::adjacent_find(lightness.begin(), lightness.end(), [](int a, int b) { return b - a < 15; }),
              lightness.end());
}

TEST(CoverMap, ContinuousScaleRunsFromDarkToLight)
{
    EXPECT_EQ(ContinuousColour(-1), ContinuousColour(0));
    EXPECT_EQ(ContinuousColour(2), ContinuousColour(1));
    EXPECT_EQ(ContinuousColour(std::nan("")), ContinuousColour(0));
    double previous = -1;
    for (int i = 0; i <= 20; ++i) {
        const MapRgb c = ContinuousColour(i / 20.0);
        const double lightness = 0.299 * c.R + 0.587 * c.G + 0.114 * c.B;
        EXPECT_GT(lightness, previous) << i;
        previous = lightness;
    }
}

TEST(CoverMap, GridsAreStoredInOneValueAndCheckedWhenRead)
{
    const ElementGrid grid{4, 6, 500, 250.5, GridOrigin::BottomRight, GridPath::Serpentine, GridAlong::Y};
    EXPECT_EQ(GridValueText(grid), QStringLiteral("4,6,500,250.5,bottom-right,serpentine,y"));
    EXPECT_EQ(GridFromValueText(GridValueText(grid)), grid);
    // Written by hand: blanks and another case are read.
    EXPECT_EQ(GridFromValueText(QStringLiteral(" 4, 6 ,500,250.5, Bottom-Right,SERPENTINE, Y")), grid);
    const char *const bad[] = {
        "", "4,6,500,500,top-left,rows", "4,6,500,500,top-left,rows,x,1", "0,6,500,500,top-left,rows,x",
        "1001,6,500,500,top-left,rows,x", "4,6,0,500,top-left,rows,x", "4,6,500,100001,top-left,rows,x",
        "4,6,500,nan,top-left,rows,x",
        // Below a millimetre: the scale of the map would have no bound.
        "4,6,1e-320,500,top-left,rows,x", "4,6,500,0.999,top-left,rows,x", "4,6,inf,500,top-left,rows,x",
        "4,6,500,500,middle,rows,x", "4,6,500,500,top-left,spiral,x", "4,6,500,500,top-left,rows,z",
        "4.5,6,500,500,top-left,rows,x"};
    for (const char *text : bad)
        EXPECT_FALSE(GridFromValueText(QString::fromLatin1(text))) << text;
    // The bounds themselves are spacings in use.
    EXPECT_EQ(GridFromValueText(QStringLiteral("4,6,1,100000,top-left,rows,x")),
              (ElementGrid{4, 6, 1, 100000, GridOrigin::TopLeft, GridPath::Rows, GridAlong::X}));

    // An element with a grid out of range is refused; without a grid it is as before.
    ProjectElements elements;
    Element e;
    e.Name = QStringLiteral("Slab");
    e.Grid = ElementGrid{0, 3, 500, 500};
    const auto refusal = AddElement(elements, e);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Message.Eng, GridText::BadSize.Eng);
    e.Grid->Rows = 2;
    e.Grid->Dy = -1;
    EXPECT_EQ(AddElement(elements, e)->Message.Eng, GridText::BadSpacing.Eng);
    e.Grid->Dy = 1000;
    int id = 0;
    ASSERT_FALSE(AddElement(elements, e, &id));
    e.Id = id;
    e.Grid->Cols = 2000;
    EXPECT_EQ(ChangeElement(elements, e)->Message.Eng, GridText::BadSize.Eng);
    EXPECT_EQ(elements.Find(id)->Grid->Cols, 3);
}

TEST(CoverMap, SmoothViewInterpolatesBetweenMeasuredCellsAndMasksTheOthers)
{
    // 10 20
    // 30 --
    std::vector<MapReading> readings{{10, false, 0}, {20, false, 1}, {30, false, 2}};
    const CoverMap map = FillCoverMap({2, 2, 1000, 1000}, readings);
    const auto at = [&](double x, double y) { return SmoothCover(map, x, y); };
    EXPECT_EQ(at(0.5, 0.5), 10.0); // a cell's centre: its cover
    EXPECT_EQ(at(0.2, 0.1), 10.0); // outside the centres at the edge: the nearest
    EXPECT_EQ(at(1.0, 0.5), 15.0); // halfway between two centres
    EXPECT_EQ(at(1.5, 0.5), 20.0);
    EXPECT_EQ(at(0.5, 1.0), 20.0);
    // Near the cell not measured its weight is left out: between 10, 20 and 30 only.
    EXPECT_NEAR(*at(0.9, 0.9), (0.6 * 0.6 * 10 + 0.4 * 0.6 * 20 + 0.6 * 0.4 * 30) / (1 - 0.4 * 0.4), 1e-12);
    EXPECT_FALSE(at(1.5, 1.5));
    EXPECT_FALSE(at(1.01, 1.01));
}

} // namespace
