#include "TableSort.h"

#include "app/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace
{

// Columns of the combined key.
constexpr int ColDate = 0, ColTime = 1, ColNumber = 2;

// The key of one row as the exchange sort compares it.
struct RowKey {
    QByteArray Bytes; // the comparison text
    bool IsNumber = false;
    double Real = 0;      // Real columns
    std::int64_t Int = 0; // Integer columns
};

int CompareBytes(const QByteArray &a, const QByteArray &b)
{
    const int r = a.compare(b); // ordinal over the unsigned bytes, a prefix first
    return r < 0 ? KeyLess : r > 0 ? KeyGreater : KeyEqual;
}

template <class T> int CompareValues(T a, T b)
{
    return a < b ? KeyLess : b < a ? KeyGreater : KeyEqual;
}

int CompareKeys(SortKeyKind kind, const RowKey &a, const RowKey &b)
{
    if (a.IsNumber && b.IsNumber)
        return kind == SortKeyKind::Real ? CompareValues(a.Real, b.Real) : CompareValues(a.Int, b.Int);
    return CompareBytes(a.Bytes, b.Bytes);
}

RowKey MakeKey(SortKeyKind kind, const TableRows &rows, std::size_t i, int c, const QString &decimalPoint)
{
    RowKey key;
    switch (kind) {
    case SortKeyKind::Date:
        key.Bytes = DateKeyBytes(SortBytes(rows.CellText(c, i, decimalPoint)));
        break;
    case SortKeyKind::Text:
        key.Bytes = SortBytes(rows.CellText(c, i, decimalPoint));
        break;
    case SortKeyKind::Integer: {
        const QString text = rows.CellText(c, i, decimalPoint);
        key.Bytes = SortBytes(text);
        key.IsNumber = SortTextToInteger(text, key.Int);
        break;
    }
    case SortKeyKind::Real: {
        const QString text = rows.CellText(c, i, decimalPoint);
        key.Bytes = SortBytes(text);
        key.IsNumber = SortTextToReal(text, decimalPoint, key.Real);
        break;
    }
    case SortKeyKind::Combined:
        key.Bytes = DateKeyBytes(SortBytes(rows.CellText(ColDate, i, decimalPoint))) +
                    SortBytes(rows.CellText(ColTime, i, decimalPoint)) +
                    SortBytes(rows.CellText(ColNumber, i, decimalPoint));
        break;
    }
    return key;
}

// The exchange sequence over positions s to e of keys and order. Exchanges when the key at the outer
// position compares as swapWhen with the one at the inner position. The outer position's key and
// row stay in registers while the inner loop runs; the memory is written once per exchange.
template <class Key, class Compare>
void RunExchange(std::vector<Key> &keys, std::vector<std::int32_t> &order, int s, int e, Compare &&swapWhen,
                 const SortProgress &progress)
{
    for (int i = s; i < e; ++i) {
        if (progress)
            progress(SortPercent(i, s, e));
        Key cur = keys[std::size_t(i)];
        std::int32_t curRow = order[std::size_t(i)];
        for (int m = i + 1; m <= e; ++m) {
            if (swapWhen(cur, keys[std::size_t(m)])) {
                std::swap(cur, keys[std::size_t(m)]);
                std::swap(curRow, order[std::size_t(m)]);
            }
        }
        keys[std::size_t(i)] = std::move(cur);
        order[std::size_t(i)] = curRow;
    }
}

// Presence of the slots 0 to n - 1, with counting and selection in logarithmic time.
class SlotSet
{
public:
    explicit SlotSet(std::size_t n) : tree_(n + 1, 0), n_(n)
    {
        for (std::size_t i = 1; i <= n; ++i) {
            tree_[i] += 1;
            const std::size_t up = i + (i & (~i + 1));
            if (up <= n)
                tree_[up] += tree_[i];
        }
        top_ = 1;
        while (top_ * 2 <= n)
            top_ *= 2;
    }
    // Present slots below slot.
    std::int32_t CountBelow(std::size_t slot) const
    {
        std::int32_t sum = 0;
        for (std::size_t i = slot; i > 0; i -= i & (~i + 1))
            sum += tree_[i];
        return sum;
    }
    // The present slot with k present slots below it.
    std::size_t Select(std::int32_t k) const
    {
        std::size_t pos = 0;
        for (std::size_t step = top_; step > 0; step /= 2)
            if (pos + step <= n_ && tree_[pos + step] <= k) {
                pos += step;
                k -= tree_[pos];
            }
        return pos;
    }
    void Remove(std::size_t slot)
    {
        for (std::size_t i = slot + 1; i <= n_; i += i & (~i + 1))
            tree_[i] -= 1;
    }
    void Add(std::size_t slot)
    {
        for (std::size_t i = slot + 1; i <= n_; i += i & (~i + 1))
            tree_[i] += 1;
    }

private:
    std::vector<std::int32_t> tree_;
    std::size_t n_;
    std::size_t top_ = 1;
};

// The exchange sequence on ranks (ascending: an exchange whenever the outer rank is greater),
// without running it. At every outer step the least rank left comes to the front, so the ranks
// end up ascending; only the order within each group of equal ranks needs working out.
//
// For a rank v, the rows of ranks below and equal to v evolve as if the rest were not there, and
// a row of rank v moves only when it stands at the front: it then jumps to the place of the first
// lesser row. Read in the first order, this is a queue: each row of rank v joins its end, and
// each lesser row met while the queue is not empty sends the queue's front to its end. The queue
// at the end is the final order of the group. The lesser rows between two rows of the group are
// counted with a tree over the places; the queue's final order follows from the rotations worked
// backwards, also with a tree.
std::vector<std::int32_t> ExchangeRankOrder(const std::vector<std::int32_t> &ranks, std::int32_t rankCount,
                                            const SortProgress &progress)
{
    const std::size_t n = ranks.size();
    // Places of each rank, in their first order.
    std::vector<std::int32_t> start(std::size_t(rankCount) + 1, 0);
    for (const std::int32_t r : ranks)
        ++start[std::size_t(r) + 1];
    for (std::size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    std::vector<std::int32_t> places(n);
    {
        std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            places[std::size_t(fill[std::size_t(ranks[i])]++)] = std::int32_t(i);
    }

    SlotSet lesser(n); // places of the rows of lower ranks
    for (std::size_t i = 0; i < n; ++i)
        lesser.Remove(i);
    std::vector<std::int32_t> order;
    order.reserve(n);
    std::vector<std::int32_t> turns;
    std::vector<std::int32_t> groupOrder;
    for (std::int32_t r = 0; r < rankCount; ++r) {
        const std::int32_t *group = places.data() + start[std::size_t(r)];
        const std::size_t c = std::size_t(start[std::size_t(r) + 1] - start[std::size_t(r)]);
        if (c == 0)
            continue;
        if (progress && order.size() + 1 < n)
            progress(SortPercent(int(order.size()), 0, int(n) - 1));
        // turns[k]: rotations of the queue after its (k + 1)th row joined, modulo its length.
        turns.assign(c, 0);
        for (std::size_t k = 0; k < c; ++k) {
            const std::size_t from = std::size_t(group[k]) + 1;
            const std::size_t to = k + 1 < c ? std::size_t(group[k + 1]) : n;
            const std::int32_t between = lesser.CountBelow(to) - lesser.CountBelow(from);
            turns[k] = between % std::int32_t(k + 1);
        }
        // Backwards from the final queue (slots 0 to c - 1 from its front): undo each rotation and
        // take out the row that joined last. The queue's rows keep their cyclic order throughout.
        groupOrder.assign(c, 0);
        SlotSet queue(c);
        std::size_t head = 0;
        for (std::size_t m = c; m >= 1; --m) {
            const std::int32_t len = std::int32_t(m), turn = turns[m - 1];
            const std::int32_t headRank = queue.CountBelow(head);
            const std::size_t joined = queue.Select((headRank + (len - 1 - turn + len) % len) % len);
            const std::size_t newHead = queue.Select((headRank + (len - turn) % len) % len);
            groupOrder[joined] = group[m - 1];
            queue.Remove(joined);
            head = newHead;
        }
        order.insert(order.end(), groupOrder.begin(), groupOrder.end());
        for (std::size_t k = 0; k < c; ++k)
            lesser.Add(std::size_t(group[k]));
    }
    return order;
}

} // namespace

SortKeyKind KeyKindOf(TableKind kind, int c)
{
    const auto columns = TableColumns(kind);
    if (c < 0 || std::size_t(c) >= columns.size())
        return SortKeyKind::Combined;
    switch (columns[std::size_t(c)]) {
    case ColumnField::Date:
        return SortKeyKind::Date;
    case ColumnField::Time:
    case ColumnField::Rebar:
        return SortKeyKind::Text;
    case ColumnField::Number:
    case ColumnField::Diameter:
    case ColumnField::Point:
        return SortKeyKind::Integer;
    case ColumnField::Cover:
        return SortKeyKind::Real;
    }
    return SortKeyKind::Combined;
}

QByteArray SortBytes(const QString &text)
{
    return EncodeWindows1251(text);
}

QByteArray DateKeyBytes(const QByteArray &date)
{
    static constexpr int Order[] = {6, 7, 3, 4, 0, 1};
    QByteArray key(6, '\0');
    for (int k = 0; k < 6; ++k)
        if (Order[k] < date.size())
            key[k] = date[Order[k]];
    return key;
}

bool SortTextToInteger(const QString &text, std::int64_t &value)
{
    QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    if (bytes.isEmpty() || bytes.startsWith('+'))
        return false;
    const char *end = bytes.constData() + bytes.size();
    const auto r = std::from_chars(bytes.constData(), end, value, 10);
    return r.ec == std::errc() && r.ptr == end;
}

bool SortTextToReal(const QString &text, const QString &decimalPoint, double &value)
{
    QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        t.replace(dot, 1, decimalPoint);
    // Converted with the user's separator: that separator is the decimal point, a "." left over is not.
    if (!decimalPoint.isEmpty() && decimalPoint != QStringLiteral(".")) {
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(decimalPoint, QStringLiteral("."));
    }
    QByteArray bytes = t.toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    if (bytes.isEmpty() || bytes.startsWith('+'))
        return false;
    for (const char ch : bytes)
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' ||
              ch == 'e' || ch == 'E'))
            return false; // no "inf", "nan" or hexadecimal
    const char *end = bytes.constData() + bytes.size();
    const auto r = std::from_chars(bytes.constData(), end, value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

int CompareCellTexts(SortKeyKind kind, const QString &a, const QString &b, const QString &decimalPoint)
{
    auto key = [&](const QString &text) {
        RowKey k;
        k.Bytes = SortBytes(text);
        if (kind == SortKeyKind::Date)
            k.Bytes = DateKeyBytes(k.Bytes);
        else if (kind == SortKeyKind::Integer)
            k.IsNumber = SortTextToInteger(text, k.Int);
        else if (kind == SortKeyKind::Real)
            k.IsNumber = SortTextToReal(text, decimalPoint, k.Real);
        return k;
    };
    return CompareKeys(kind, key(a), key(b));
}

int RowComparsion(const GridModel &grid, int c, int rowA, int rowB)
{
    const SortKeyKind kind = KeyKindOf(grid.Kind(), c);
    const TableRows &rows = grid.Rows();
    if (rowA < 1 || rowB < 1 || std::size_t(rowA) > rows.Size() || std::size_t(rowB) > rows.Size())
        return KeyEqual;
    const RowKey a = MakeKey(kind, rows, std::size_t(rowA - 1), c, grid.DecimalPoint());
    const RowKey b = MakeKey(kind, rows, std::size_t(rowB - 1), c, grid.DecimalPoint());
    return CompareKeys(kind, a, b);
}

int SortPercent(int i, int s, int e)
{
    if (e <= s)
        return 100;
    const std::int64_t num = std::int64_t(i - s) * 100, den = e - s;
    return int((2 * num + den) / (2 * den));
}

std::vector<std::int32_t> ExchangeSortOrder(const TableRows &rows, const QString &decimalPoint, int c, int s,
                                            int e, SortDirection direction, const SortProgress &progress)
{
    const int n = int(rows.Size());
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    s = std::max(s, 0);
    e = std::min(e, n - 1);
    if (s >= e)
        return order;

    const SortKeyKind kind = KeyKindOf(rows.Kind(), c);
    const int count = e - s + 1;
    std::vector<RowKey> keys(static_cast<std::size_t>(n));
    bool mixed = false;
    for (int i = s; i <= e; ++i) {
        keys[std::size_t(i)] = MakeKey(kind, rows, std::size_t(i), c, decimalPoint);
        if ((kind == SortKeyKind::Integer || kind == SortKeyKind::Real) && !keys[std::size_t(i)].IsNumber)
            mixed = true;
    }
    // Exchanged when the outer key is greater (ascending) or less (descending) than the inner one.
    const int swapResult = direction == SortDirection::Ascending ? KeyGreater : KeyLess;

    if (mixed) {
        // Some texts are no numbers: the pairs decide one by one (number or text), which need not
        // be a consistent order, so the keys are compared as they are.
        RunExchange(
            keys, order, s, e,
            [kind, swapResult](const RowKey &a, const RowKey &b) {
                return CompareKeys(kind, a, b) == swapResult;
            },
            progress);
        return order;
    }

    // Every pair compares alike: the keys become ranks (equal keys share one), and the order of the
    // sequence follows from the ranks. Descending order is ascending order of reversed ranks.
    std::vector<std::int32_t> byKey(static_cast<std::size_t>(count));
    std::iota(byKey.begin(), byKey.end(), s);
    auto less = [&](std::int32_t a, std::int32_t b) {
        return CompareKeys(kind, keys[std::size_t(a)], keys[std::size_t(b)]) == KeyLess;
    };
    std::sort(byKey.begin(), byKey.end(), less);
    std::vector<std::int32_t> ranks(static_cast<std::size_t>(count), 0);
    std::int32_t rank = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0 && less(byKey[std::size_t(k - 1)], byKey[std::size_t(k)]))
            ++rank;
        ranks[std::size_t(byKey[std::size_t(k)] - s)] = rank;
    }
    if (direction == SortDirection::Descending)
        for (std::int32_t &r : ranks)
            r = rank - r;
    keys.clear();
    keys.shrink_to_fit();
    const std::vector<std::int32_t> local = ExchangeRankOrder(ranks, rank + 1, progress);
    for (std::size_t j = 0; j < local.size(); ++j)
        order[std::size_t(s) + j] = s + local[j];
    return order;
}

std::vector<std::int32_t> StoredOrder(std::span<const std::uint32_t> positionsBefore,
                                      std::span<const std::int32_t> rowOrder, std::uint32_t count)
{
    if (positionsBefore.size() != rowOrder.size())
        return {};
    std::vector<std::int32_t> p(count);
    std::iota(p.begin(), p.end(), 0);
    std::vector<bool> taken(count, false);
    for (std::size_t j = 0; j < rowOrder.size(); ++j) {
        const std::uint32_t slot = positionsBefore[j];
        const std::int32_t from = rowOrder[j];
        if (slot >= count || taken[slot] || from < 0 || std::size_t(from) >= positionsBefore.size() ||
            positionsBefore[std::size_t(from)] >= count)
            return {};
        taken[slot] = true;
        p[slot] = std::int32_t(positionsBefore[std::size_t(from)]);
    }
    return p;
}

std::vector<PositionRun> PositionRunsDescending(std::vector<std::uint32_t> positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::vector<PositionRun> runs;
    for (const std::uint32_t pos : positions) {
        if (!runs.empty() && runs.back().First + runs.back().Count == pos)
            ++runs.back().Count;
        else
            runs.push_back({pos, 1});
    }
    std::reverse(runs.begin(), runs.end());
    return runs;
}

QString CopyGridText(const GridModel &grid, int firstRow, int lastRow, int colCount)
{
    QString text;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < colCount; ++col) {
            if (col > 0)
                text += QLatin1Char('\t');
            text += grid.Cell(col, row);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}
