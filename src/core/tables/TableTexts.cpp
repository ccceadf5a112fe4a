/*
 * Turns archive records into the cell texts of the tables and fixes which fields a table kind
 * shows, in which order and under which headers. A caller takes the columns of a kind from
 * TableColumns and passes them one by one to FieldText, which hands the record to the function for
 * that field. Values with one decimal end in TenthsText, so rounding happens before it and the
 * separator is set inside it. The returned spans view constant arrays and stay valid for the whole
 * run.
 */
#include "TableTexts.h"

#include <array>
#include <cmath>

namespace
{
// Columns and headers are paired by index alone, so a change of order or length here needs the
// same change in HeadersHD; the other two pairs follow the same rule.
constexpr std::array<ColumnField, 6> ColumnsHD{ColumnField::Date,     ColumnField::Time,  ColumnField::Number,
                                               ColumnField::Diameter, ColumnField::Cover, ColumnField::Rebar};
constexpr std::array<ColumnField, 5> ColumnsScan{ColumnField::Date, ColumnField::Time, ColumnField::Number,
                                                 ColumnField::Diameter, ColumnField::Rebar};
constexpr std::array<ColumnField, 2> ColumnsDetail{ColumnField::Point, ColumnField::Cover};

constexpr TextPair HeadDate{"Дата", "Date"};
constexpr TextPair HeadTime{"Время", "Time"};
constexpr TextPair HeadNumber{"Номер", "Number"};
constexpr TextPair HeadD{"D, мм", "D, mm"};
constexpr TextPair HeadH{"H, мм", "H, mm"};
constexpr TextPair HeadRebar{"Арматура", "Rebar"};

constexpr std::array<TextPair, 6> HeadersHD{HeadDate, HeadTime, HeadNumber, HeadD, HeadH, HeadRebar};
constexpr std::array<TextPair, 5> HeadersScan{HeadDate, HeadTime, HeadNumber, HeadD, HeadRebar};
constexpr std::array<TextPair, 2> HeadersDetail{HeadNumber, HeadH};

// value / 10 with one decimal, from an integral number of tenths.
QString TenthsText(double tenths, const QString &decimalPoint)
{
    // -0.0 compares equal to 0, so the assignment drops the sign: a cover of -0.04 arrives as
    // round(-0.4) = -0.0.
    if (tenths == 0) // no "-0.0" for small negative values
        tenths = 0;
    QString s = QString::number(tenths / 10.0, 'f', 1);
    // QString::number writes "." whatever the locale, so the wanted separator is put in
    // afterwards.
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        s.replace(dot, 1, decimalPoint);
    return s;
}
} // namespace

std::span<const ColumnField> TableColumns(TableKind kind)
{
    switch (kind) {
    case TableKind::H:
    case TableKind::D:
        return ColumnsHD;
    case TableKind::Scan:
        return ColumnsScan;
    case TableKind::ScanDetail:
        break;
    }
    return ColumnsDetail;
}

std::span<const TextPair> TableHeaders(TableKind kind)
{
    switch (kind) {
    case TableKind::H:
    case TableKind::D:
        return HeadersHD;
    case TableKind::Scan:
        return HeadersScan;
    case TableKind::ScanDetail:
        break;
    }
    return HeadersDetail;
}

QString TwoDigitText(std::uint32_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString DateText(const ArchiveRecord &r)
{
    return TwoDigitText(r.Day()) + QLatin1Char('.') + TwoDigitText(r.Month()) + QLatin1Char('.') +
           TwoDigitText(r.Year());
}

QString TimeText(const ArchiveRecord &r)
{
    return TwoDigitText(r.Hour()) + QLatin1Char(':') + TwoDigitText(r.Minute()) + QLatin1Char(':') +
           TwoDigitText(r.Second());
}

QString NumberText(const ArchiveRecord &r)
{
    return TwoDigitText(r.Number());
}

QString DiameterText(const ArchiveRecord &r)
{
    return QString::number(r.Diameter());
}

QString PointText(const ArchiveRecord &r)
{
    return QString::number(r.Point());
}

QString CoverText(float cover, const QString &decimalPoint)
{
    // NaN and infinity have no tenths to round and keep the word that QString::number gives. A
    // finite 12.25 becomes 122.5, then 123, and reads 12.3.
    if (!std::isfinite(cover))
        return QString::number(double(cover));
    // A float times ten is exact in a double, so exact halves are seen as such.
    return TenthsText(std::round(double(cover) * 10.0), decimalPoint);
}

QString FieldText(ColumnField field, const ArchiveRecord &r, std::uint8_t lang, const QString &decimalPoint)
{
    switch (field) {
    case ColumnField::Date:
        return DateText(r);
    case ColumnField::Time:
        return TimeText(r);
    case ColumnField::Number:
        return NumberText(r);
    case ColumnField::Diameter:
        return DiameterText(r);
    case ColumnField::Cover:
        return CoverText(r.Cover(), decimalPoint);
    case ColumnField::Rebar:
        return RebarText(r.Rebar(), lang);
    case ColumnField::Point:
        return PointText(r);
    }
    return {};
}

QString SplitterHintText(int firstPane, int secondPane, const QString &decimalPoint)
{
    const double sum = double(firstPane) + double(secondPane);
    // A factor of 1000 gives tenths of a per cent: panes of 300 and 200 make 300000 / 500 = 600,
    // shown as 60.0%. A sum of zero must not reach the division.
    const double tenths = sum > 0 ? std::round(double(firstPane) * 1000.0 / sum) : 0.0;
    return TenthsText(tenths, decimalPoint) + QLatin1Char('%');
}
