/*
 * Writes a grid as one comma-separated text, reads it back, and turns a reading's position on the
 * path into its cell. Three key tables serve both directions of the text, so writing and reading
 * cannot drift apart. Reading ends in the same range check that callers can use directly, so a
 * parsed grid has sides of at least 1, which the division in GridCellOf needs.
 */
#include "ElementGrid.h"

#include "stats/Acceptance.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace
{

template <class E, std::size_t N> QString KeyOf(const std::array<const char *, N> &keys, E value)
{
    return QString::fromLatin1(keys[std::size_t(value)]);
}

template <class E, std::size_t N>
std::optional<E> FromKey(const std::array<const char *, N> &keys, const QString &key)
{
    // Blanks around the key and its case are ignored, so " Top-Left " gives TopLeft.
    for (std::size_t i = 0; i < N; ++i)
        if (key.trimmed().compare(QLatin1String(keys[i]), Qt::CaseInsensitive) == 0)
            return E(i);
    return std::nullopt;
}

// The enum's number is the index into its table, so the words must stay in the order of the
// enumerators.
constexpr std::array<const char *, 4> OriginKeys{"top-left", "top-right", "bottom-left", "bottom-right"};
constexpr std::array<const char *, 2> PathKeys{"rows", "serpentine"};
constexpr std::array<const char *, 2> AlongKeys{"x", "y"};

} // namespace

QString GridOriginKey(GridOrigin origin)
{
    return KeyOf(OriginKeys, origin);
}

std::optional<GridOrigin> GridOriginFromKey(const QString &key)
{
    return FromKey<GridOrigin>(OriginKeys, key);
}

QString GridPathKey(GridPath path)
{
    return KeyOf(PathKeys, path);
}

std::optional<GridPath> GridPathFromKey(const QString &key)
{
    return FromKey<GridPath>(PathKeys, key);
}

QString GridAlongKey(GridAlong along)
{
    return KeyOf(AlongKeys, along);
}

std::optional<GridAlong> GridAlongFromKey(const QString &key)
{
    return FromKey<GridAlong>(AlongKeys, key);
}

QString GridValueText(const ElementGrid &g)
{
    return QStringList{QString::number(g.Rows),    QString::number(g.Cols), AcceptanceNumberText(g.Dx),
                       AcceptanceNumberText(g.Dy), GridOriginKey(g.Origin), GridPathKey(g.Path),
                       GridAlongKey(g.Along)}
        .join(QLatin1Char(','));
}

std::optional<ElementGrid> GridFromValueText(const QString &text)
{
    const QStringList f = text.split(QLatin1Char(','));
    // split keeps empty parts: "4,6,,500,rows" has five and fails here, while an empty field among
    // seven fails in its own conversion.
    if (f.size() != 7)
        return std::nullopt;
    bool ok[4] = {};
    ElementGrid g;
    g.Rows = f[0].trimmed().toInt(&ok[0]);
    g.Cols = f[1].trimmed().toInt(&ok[1]);
    g.Dx = f[2].trimmed().toDouble(&ok[2]); // C locale: a point always
    g.Dy = f[3].trimmed().toDouble(&ok[3]);
    const auto origin = GridOriginFromKey(f[4]);
    const auto path = GridPathFromKey(f[5]);
    const auto along = GridAlongFromKey(f[6]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || !origin || !path || !along)
        return std::nullopt;
    g.Origin = *origin;
    g.Path = *path;
    g.Along = *along;
    if (CheckGrid(g))
        return std::nullopt;
    return g;
}

std::optional<TextPair> CheckGrid(const ElementGrid &g)
{
    if (g.Rows < 1 || g.Rows > GridMaxSide || g.Cols < 1 || g.Cols > GridMaxSide)
        return GridText::BadSize;
    // Written so that NaN fails too.
    if (!(g.Dx >= GridMinSpacing && g.Dx <= GridMaxSpacing && g.Dy >= GridMinSpacing &&
          g.Dy <= GridMaxSpacing))
        return GridText::BadSpacing;
    return std::nullopt;
}

std::pair<int, int> GridCellOf(const ElementGrid &g, int k)
{
    // A line is a row of the map (along x) or a column (along y); the path walks it, then steps.
    const bool alongX = g.Along == GridAlong::X;
    const int lineLength = alongX ? g.Cols : g.Rows;
    const int line = k / lineLength;
    int pos = k % lineLength;
    if (g.Path == GridPath::Serpentine && line % 2 == 1)
        pos = lineLength - 1 - pos;
    int row = alongX ? line : pos;
    int col = alongX ? pos : line;
    if (g.Origin == GridOrigin::BottomLeft || g.Origin == GridOrigin::BottomRight)
        row = g.Rows - 1 - row;
    if (g.Origin == GridOrigin::TopRight || g.Origin == GridOrigin::BottomRight)
        col = g.Cols - 1 - col;
    return {row, col};
}
