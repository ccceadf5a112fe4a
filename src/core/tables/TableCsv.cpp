/*
 * Turns table rows and scan points into CSV text, and words the description of what an export
 * covers. A CsvFormat chosen from the decimal point runs through the writing: numbers take its
 * decimal point, and CsvField escapes and quotes texts by its separator. TableCsv and
 * ScanPointsCsv build a header line and then one line per entry, join the fields and return UTF-8
 * bytes. The two column helpers look at the project once, when they are made, and then answer for
 * each record by its comment key.
 */
#include "tables/TableCsv.h"

#include "elements/ElementSummary.h"
#include "tables/Comments.h"

#include <QStringList>

#include <algorithm>

CsvFormat CsvFormatFor(const QString &decimalPoint)
{
    CsvFormat format;
    // An empty decimal point keeps the default ".", which leads to "," between fields.
    if (!decimalPoint.isEmpty())
        format.decimalPoint = decimalPoint;
    format.separator = format.decimalPoint == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
    return format;
}

CsvFormat CsvFormatOf(const QLocale &locale)
{
    return CsvFormatFor(locale.decimalPoint());
}

namespace
{

// "-12" or "-1.5" with the given decimal point: a minus, digits, and a decimal part of digits.
bool IsNegativeNumber(const QString &text, const QString &decimalPoint)
{
    // Starts past the minus. In "-1.5" digits moves i to 2, the point to 3 and digits to 4, the
    // length, so it is a number. "-1-2" stops at 2 of 4, and "-1." has no digit after the point,
    // so neither is one.
    qsizetype i = 1;
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i > start;
    };
    if (!text.startsWith(QLatin1Char('-')) || !digits())
        return false;
    if (i < text.size() && !decimalPoint.isEmpty() && QStringView(text).mid(i).startsWith(decimalPoint)) {
        i += decimalPoint.size();
        if (!digits())
            return false;
    }
    return i == text.size();
}

// The text with a leading apostrophe where a spreadsheet would take it for a formula.
QString FormulaSafe(const QString &text, const QString &decimalPoint)
{
    // Tested before the switch, which would otherwise put an apostrophe in front of negative
    // numbers too.
    if (text.isEmpty() || IsNegativeNumber(text, decimalPoint))
        return text;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return QLatin1Char('\'') + text;
    default:
        return text;
    }
}

} // namespace

QString CsvField(QString text, const CsvFormat &format)
{
    const QChar separator = format.separator;
    // The apostrophe goes in before the quotes, because the test looks at the first character of
    // the text itself. The text =a"b becomes '=a"b and then "'=a""b".
    text = FormulaSafe(text, format.decimalPoint);
    // A CR without LF is kept, and makes the field quoted below.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString IsoDateTimeText(const ArchiveRecord &r)
{
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(2000 + int(r.Year()))
        .arg(int(r.Month()), 2, 10, QLatin1Char('0'))
        .arg(int(r.Day()), 2, 10, QLatin1Char('0'))
        .arg(int(r.Hour()), 2, 10, QLatin1Char('0'))
        .arg(int(r.Minute()), 2, 10, QLatin1Char('0'))
        .arg(int(r.Second()), 2, 10, QLatin1Char('0'));
}

ExportElementColumn::ExportElementColumn(const ProjectElements *elements, TableKind kind)
{
    // Returning here leaves assigned_ null, and NameOf then gives an empty text. Otherwise
    // assigned_ points into elements, which must outlive this object, while the names are copied.
    if (!elements || elements->List.empty() || kind == TableKind::ScanDetail)
        return;
    present_ = true;
    // ScanDetail has returned already, so the last case stands for Scan alone.
    const CommentBox table = kind == TableKind::H   ? CommentBox::H
                             : kind == TableKind::D ? CommentBox::D
                                                    : CommentBox::Scan;
    assigned_ = &elements->Assigned[std::size_t(table) - 1];
    names_.reserve(qsizetype(elements->List.size()));
    for (const Element &e : elements->List)
        names_.insert(e.Id, e.Name);
}

QString ExportElementColumn::NameOf(const ArchiveRecord &record) const
{
    if (!assigned_ || assigned_->isEmpty())
        return {};
    // A record without an assignment yields 0, the id for no element, and so an empty name.
    return names_.value(assigned_->value(RecordCommentKeyOf(record)));
}

ExportExclusionColumn::ExportExclusionColumn(const ProjectElements *elements, TableKind kind)
{
    // Exclusions in one table are enough to give H, D and Scan the column: with no elements and
    // one excluded row in D, an export of H still has it, with empty fields.
    if (!elements || kind == TableKind::ScanDetail ||
        (elements->List.empty() && std::all_of(elements->Excluded.begin(), elements->Excluded.end(),
                                               [](const auto &x) { return x.isEmpty(); })))
        return;
    present_ = true;
    const CommentBox table = kind == TableKind::H   ? CommentBox::H
                             : kind == TableKind::D ? CommentBox::D
                                                    : CommentBox::Scan;
    excluded_ = &elements->Excluded[std::size_t(table) - 1];
}

QString ExportExclusionColumn::ReasonOf(const ArchiveRecord &record) const
{
    if (!excluded_ || excluded_->isEmpty())
        return {};
    return excluded_->value(RecordCommentKeyOf(record));
}

QByteArray TableCsv(const TableRows &rows, std::uint8_t lang, const CsvFormat &format,
                    const std::vector<std::size_t> &only, const ProjectElements *elements,
                    const StoredComments *comments)
{
    const auto columns = TableColumns(rows.Kind());
    const auto headers = TableHeaders(rows.Kind());
    const QChar sep = format.separator;
    const ExportElementColumn element(elements, rows.Kind());
    const ExportExclusionColumn exclusion(elements, rows.Kind());
    QString out;
    QStringList fields;
    for (const TextPair &h : headers)
        fields << CsvField(h.Text(lang), format);
    // From here on the header fields must keep the order and the conditions by which line appends
    // the values, or the columns no longer match their headers.
    fields << CsvField(IsoDateHeader.Text(lang), format);
    if (comments)
        fields << CsvField(CommentText::ColumnHeader.Text(lang), format);
    if (element.Present())
        fields << CsvField(ElementText::ColumnHeader.Text(lang), format);
    if (exclusion.Present())
        fields << CsvField(ExcludedColumnHeader.Text(lang), format);
    out += fields.join(sep) + QStringLiteral("\r\n");

    const auto line = [&](std::size_t i) {
        if (i >= rows.Size())
            return;
        const ArchiveRecord &r = rows.At(i).Record;
        fields.clear();
        for (const ColumnField f : columns)
            fields << CsvField(FieldText(f, r, lang, format.decimalPoint), format);
        // Needs no CsvField: the text is digits, hyphens, colons and a T, none of them a separator
        // that CsvFormatFor chooses.
        fields << IsoDateTimeText(r);
        if (comments)
            fields << CsvField(comments->Of(r), format);
        if (element.Present())
            fields << CsvField(element.NameOf(r), format);
        if (exclusion.Present())
            fields << CsvField(exclusion.ReasonOf(r), format);
        out += fields.join(sep) + QStringLiteral("\r\n");
    };
    if (only.empty()) {
        for (std::size_t i = 0; i < rows.Size(); ++i)
            line(i);
    } else {
        for (const std::size_t i : only)
            line(i);
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QString ExportScopeText(std::optional<TableKind> kind, std::size_t selectedRows, std::uint8_t lang)
{
    if (!kind)
        return ExportScope::Project.Text(lang);
    const QString name = *kind == TableKind::H   ? QStringLiteral("H")
                         : *kind == TableKind::D ? QStringLiteral("D")
                                                 : ExportScope::ScanTable.Text(lang);
    if (selectedRows == 0)
        return ExportScope::WholeTable.Text(lang).arg(name);
    // Russian: 1, 21, 31 ... one; 2 to 4, 22 to 24 ... few; the rest (11 to 14 among them) many.
    // English: 1 one, the rest many.
    const std::size_t tens = selectedRows % 100, ones = selectedRows % 10;
    const bool rus = lang == LangRus;
    // In Russian 21 has ones 1 and takes the first form; 11 has ones 1 too, but its tens value of
    // 11 sends it to the last. 22 takes the middle form, and 112, with tens 12, the last.
    const TextPair &form = (rus ? ones == 1 && tens != 11 : selectedRows == 1) ? ExportScope::RowsOne
                           : rus && ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)
                               ? ExportScope::RowsFew
                               : ExportScope::RowsMany;
    return form.Text(lang).arg(selectedRows).arg(name);
}

QString ScanPointHeader(ScanPointColumn column, std::uint8_t lang)
{
    // Headers shared with the tables are taken by index, so a change to the column order of Scan
    // or ScanDetail must be followed here.
    switch (column) {
    case ScanPointColumn::Scan:
        return ScanPointText::Scan.Text(lang);
    case ScanPointColumn::Date:
        return TableHeaders(TableKind::Scan)[0].Text(lang);
    case ScanPointColumn::Time:
        return TableHeaders(TableKind::Scan)[1].Text(lang);
    case ScanPointColumn::Point:
        return ScanPointText::Point.Text(lang);
    case ScanPointColumn::Cover:
        return TableHeaders(TableKind::ScanDetail)[1].Text(lang);
    case ScanPointColumn::Comment:
        break;
    }
    return CommentText::ColumnHeader.Text(lang);
}

QByteArray ScanPointsCsv(const std::vector<ScanPoint> &points, std::uint8_t lang, const CsvFormat &format,
                         const StoredComments *comments)
{
    const QChar sep = format.separator;
    QString out;
    QStringList fields;
    for (const ScanPointColumn c : ScanPointColumns)
        fields << CsvField(ScanPointHeader(c, lang), format);
    out += fields.join(sep) + QStringLiteral("\r\n");
    for (const ScanPoint &p : points) {
        fields.clear();
        // The values are listed by hand and must follow ScanPointColumns, from which the header is
        // built. Without stored comments the comment field stays, but empty, whereas TableCsv
        // leaves that column out.
        fields << NumberText(p.Scan) << DateText(p.Scan) << TimeText(p.Scan) << PointText(p.Point)
               << CsvField(CoverText(p.Point.Cover(), format.decimalPoint), format)
               << CsvField(comments ? comments->Of(p.Scan) : QString(), format);
        out += fields.join(sep) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}
