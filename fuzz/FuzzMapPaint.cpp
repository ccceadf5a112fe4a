// libFuzzer target: the cover map drawn from a grid and readings given in the input, into an
// image or SVG in memory. The input: a byte of options (bit 0 the smooth view, bit 1 Russian,
// bit 2 SVG, bit 3 the size the program gives the map's image), two
// bytes of the picture's size, then lines of text: the grid as it is stored
// ("rows,cols,dx,dy,origin,path,along"), the requirement (c_min;c_nom;Δc_minus;Δc_plus, each may be empty),
// the element's name, and the readings: covers apart by blanks, "x" before one that is excluded, "*n" for n
// readings of covers 20 to 69 mm. Where the picture is large enough for it, a cell's centre lies in that cell
// and a cell not measured is painted in the mask's grey.

#include "FuzzGui.h"
#include "FuzzKit.h"
#include "maps/MapPaint.h"

#include <QBuffer>
#include <QPainter>
#include <QStringList>
#include <QSvgGenerator>

#include <cmath>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzMapPaint";
// The largest picture asked for, along a side.
constexpr int LargestSide = 1600;
// The most readings taken from one "*n".
constexpr std::size_t MostReadings = 1'200'000;
// The longest name of an element in the title: longer words take the text layout seconds.
constexpr qsizetype LongestName = 4000;

std::optional<double> Number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

ElementRequirement RequirementFrom(const QString &line)
{
    const QStringList f = line.split(QLatin1Char(';'));
    ElementRequirement r;
    std::optional<double> *const values[] = {&r.CMin, &r.CNom, &r.DevMinus, &r.DevPlus};
    for (qsizetype i = 0; i < f.size() && i < 4; ++i)
        *values[i] = Number(f[i]);
    return r;
}

std::vector<MapReading> ReadingsFrom(const QStringList &lines)
{
    std::vector<MapReading> readings;
    for (const QString &line : lines)
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (word.startsWith(QLatin1Char('*'))) {
                const std::size_t n = std::min(std::size_t(word.mid(1).toUInt()), MostReadings);
                for (std::size_t k = 0; k < n && readings.size() < MostReadings; ++k)
                    readings.push_back({20.0 + double(k % 50), false, readings.size()});
                continue;
            }
            const bool excluded = word.startsWith(QLatin1Char('x'));
            if (const auto v = Number(excluded ? word.mid(1) : word); v && readings.size() < MostReadings)
                readings.push_back({*v, excluded, readings.size()});
        }
    return readings;
}

// The program's size for the map's image, or the size given; capped.
QSize ImageSize(const CoverMap &map, std::uint8_t w, std::uint8_t h, bool programs)
{
    const QSize size = programs ? CoverMapImageSize(map) : QSize(16 + 6 * w, 16 + 6 * h);
    if (size.width() < 1 || size.height() < 1)
        Fail(Target, "the map's image size is empty");
    return size.boundedTo(QSize(LargestSide, LargestSide));
}

void CheckImage(const QImage &image, const MapFigureInput &input)
{
    const MapFrame frame = MapFrameOf(input, QRectF(QPointF(0, 0), QSizeF(image.size())), QFont());
    if (frame.Plot.isEmpty())
        return;
    const QRectF cell = frame.Cell(0, 0);
    if (cell.width() < 6 || cell.height() < 6)
        return;
    const ElementGrid &g = input.Map.Grid;
    for (const auto &[row, col] : {std::pair{0, 0}, {g.Rows - 1, g.Cols - 1}, {g.Rows / 2, g.Cols / 3}}) {
        const QPointF centre = frame.Cell(row, col).center();
        if (frame.CellAt(centre) != std::pair{row, col})
            Fail(Target, "a cell's centre does not lie in that cell");
        if (input.Map.At(row, col).State != CellState::NotMeasured || input.Smooth)
            continue;
        if (image.pixel(centre.toPoint()) != qRgb(228, 228, 228))
            Fail(Target, "a cell not measured is not masked");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureGuiApplication();
    if (size < 3)
        return 0;
    const std::uint8_t options = data[0];
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3))
                                  .split(QLatin1Char('\n'));
    const std::optional<ElementGrid> grid = GridFromValueText(lines.value(0));
    if (!grid)
        return 0;
    MapFigureInput input;
    input.Smooth = options & 1;
    input.Lang = options & 2 ? LangRus : LangEng;
    input.Requirement = RequirementFrom(lines.value(1));
    input.Element = lines.value(2).left(LongestName);
    input.Map = FillCoverMap(*grid, ReadingsFrom(lines.mid(3)));
    (void)MapCaption(input);
    const QSize picture = ImageSize(input.Map, data[1], data[2], options & 8);

    if (options & 4) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(picture);
        svg.setViewBox(QRect(QPoint(0, 0), picture));
        QPainter p;
        if (!p.begin(&svg))
            Fail(Target, "cannot paint into SVG");
        PaintCoverMap(p, QRectF(QPointF(0, 0), QSizeF(picture)), input);
        if (!p.end() || buffer.data().isEmpty())
            Fail(Target, "the SVG is not written");
        return 0;
    }
    const QImage image = RenderCoverMap(input, picture);
    if (image.size() != picture)
        Fail(Target, "the map's image is not of the size asked for");
    CheckImage(image, input);
    return 0;
}
