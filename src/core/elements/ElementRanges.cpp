/*
 * Turns typed record numbers and times into ranges and instants, and picks the keys of the table
 * rows that match them. ParseNumberList makes the ranges that KeysOfNumbers takes, while
 * ParseRecordTime and RecordTime make times that can serve as the bounds of KeysOfTimeRange.
 * Nothing is kept between calls: the rows are read and the result is a list of keys in row order.
 * Times are compared as plain calendar figures, so a time zone does not move a row in or out of a
 * span.
 */
#include "ElementRanges.h"

#include "tables/TableRows.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace
{

// A record number written with digits alone.
std::optional<std::uint32_t> NumberOf(const QString &text)
{
    const QString t = text.trimmed();
    // Ten characters are the most a 32-bit number needs (4294967295), so the conversion below
    // cannot overflow. The digit test refuses signs and inner blanks.
    if (t.isEmpty() || t.size() > 10 ||
        !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qulonglong v = t.toULongLong();
    // Ten digits can still be too much: 4294967296 is refused here instead of wrapping to 0 in the
    // cast.
    if (v > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return std::uint32_t(v);
}

// A date and time as one number, yyyymmddhhmmss, that orders them as they follow each other.
std::int64_t TimeKey(int year, int month, int day, int hour, int minute, int second)
{
    // Each field below the year takes two decimal places: 5 March 2024, 07:08:09 becomes
    // 20240305070809. The year is widened first because such a number does not fit 32 bits.
    return ((((std::int64_t(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

std::int64_t TimeKey(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return TimeKey(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
}

bool ExistingTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second);
}

} // namespace

std::optional<ElementRefusal> ParseNumberList(const QString &text, std::vector<NumberRange> &ranges)
{
    if (text.trimmed().isEmpty())
        return ElementRefusal{ElementText::NumbersEmpty, {}};
    // Filled aside and moved out after the last item, so a bad item halfway through leaves the
    // caller's ranges alone.
    std::vector<NumberRange> parsed;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        if (t.isEmpty())
            return ElementRefusal{ElementText::NumbersEmptyItem, {}};
        const QStringList ends = t.split(QLatin1Char('-'));
        if (ends.size() > 2)
            return ElementRefusal{ElementText::NumbersBad, t};
        // A single number gives one piece, so front and back are the same and "7" becomes 7 to 7.
        // In "3-" or "-5" one piece is empty, and NumberOf refuses it.
        const std::optional<std::uint32_t> first = NumberOf(ends.front());
        const std::optional<std::uint32_t> last = NumberOf(ends.back());
        if (!first || !last)
            return ElementRefusal{ElementText::NumbersBad, t};
        if (*first > *last)
            return ElementRefusal{ElementText::NumbersReversed, t};
        parsed.push_back({*first, *last});
    }
    ranges = std::move(parsed);
    return std::nullopt;
}

std::optional<QDateTime> RecordTime(const ArchiveRecord &r)
{
    const int year = 2000 + int(r.Year());
    if (!ExistingTime(year, r.Month(), r.Day(), r.Hour(), r.Minute(), r.Second()))
        return std::nullopt;
    return QDateTime(QDate(year, r.Month(), r.Day()), QTime(r.Hour(), r.Minute(), r.Second()),
                     QTimeZone::utc());
}

std::optional<QDateTime> ParseRecordTime(const QString &text)
{
    // The year takes exactly two digits: "5.3.24 7:08:09" matches, "05.03.2024 7:08:09" does not.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const auto field = [&m](int i) { return m.captured(i).toInt(); };
    // The groups follow the typed order, day then month, while the Qt calls take year, month, day;
    // hence field(2) before field(1) below.
    const int year = 2000 + field(3);
    if (!ExistingTime(year, field(2), field(1), field(4), field(5), field(6)))
        return std::nullopt;
    return QDateTime(QDate(year, field(2), field(1)), QTime(field(4), field(5), field(6)), QTimeZone::utc());
}

std::vector<QString> KeysOfNumbers(const TableRows &rows, std::span<const NumberRange> ranges,
                                   std::vector<NumberRange> *unmatched)
{
    // The ranges sorted and joined where they overlap or touch, to be searched by halving.
    std::vector<NumberRange> joined(ranges.begin(), ranges.end());
    // Sorting by First is enough, because joining takes the greater Last. n counts the joined
    // ranges, written over the front of the same vector; it does not pass the range being read.
    // 10-20, 15-18, 21-30 becomes 10-30.
    std::sort(joined.begin(), joined.end(),
              [](const NumberRange &a, const NumberRange &b) { return a.First < b.First; });
    std::size_t n = 0;
    for (const NumberRange &r : joined) {
        // Compared in 64 bits: with Last at 4294967295 the + 1 would wrap to 0, overlapping ranges
        // would stay apart, and the search below would miss rows.
        if (n > 0 && std::uint64_t(r.First) <= std::uint64_t(joined[n - 1].Last) + 1)
            joined[n - 1].Last = std::max(joined[n - 1].Last, r.Last);
        else
            joined[n++] = r;
    }
    joined.resize(n);

    std::vector<QString> keys;
    std::vector<std::uint32_t> found; // the numbers of the rows taken, for the unmatched ranges
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        const ArchiveRecord &record = rows.At(i).Record;
        const std::uint32_t number = record.Number();
        // Finds the first range that begins beyond the number. As the joined ranges are disjoint,
        // the one before it is the sole candidate; begin() means the number lies below them all.
        const auto after =
            std::upper_bound(joined.begin(), joined.end(), number,
                             [](std::uint32_t v, const NumberRange &r) { return v < r.First; });
        if (after != joined.begin() && number <= std::prev(after)->Last) {
            keys.push_back(RecordCommentKeyOf(record));
            if (unmatched)
                found.push_back(number);
        }
    }
    if (unmatched) {
        std::sort(found.begin(), found.end());
        unmatched->clear();
        // The ranges are tested as given, not joined, so each is reported on its own: with rows 3
        // and 12, the ranges 1-5, 6-9, 10-20 leave 6-9.
        for (const NumberRange &r : ranges) {
            const auto first = std::lower_bound(found.begin(), found.end(), r.First);
            if (first == found.end() || *first > r.Last)
                unmatched->push_back(r);
        }
    }
    return keys;
}

std::vector<QString> KeysOfTimeRange(const TableRows &rows, const QDateTime &from, const QDateTime &to)
{
    std::vector<QString> keys;
    if (!from.isValid() || !to.isValid())
        return keys;
    const std::int64_t low = TimeKey(from), high = TimeKey(to);
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        const ArchiveRecord &r = rows.At(i).Record;
        const int year = 2000 + int(r.Year());
        // A date that does not exist would still give a key that could fall inside the span: 31
        // February sorts between 28 February and 1 March.
        if (!ExistingTime(year, r.Month(), r.Day(), r.Hour(), r.Minute(), r.Second()))
            continue;
        const std::int64_t key = TimeKey(year, r.Month(), r.Day(), r.Hour(), r.Minute(), r.Second());
        if (key >= low && key <= high)
            keys.push_back(RecordCommentKeyOf(r));
    }
    return keys;
}
