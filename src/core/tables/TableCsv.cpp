#include "tables/TableCsv.h"

#include <QStringList>

CsvFormat CsvFormatOf(const QLocale &locale)
{
    CsvFormat format;
    format.decimalPoint = locale.decimalPoint();
    if (format.decimalPoint.isEmpty())
        format.decimalPoint = QStringLiteral(".");
    format.separator = format.decimalPoint == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
    return format;
}

QString CsvField(QString text, QChar separator)
{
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

QByteArray TableCsv(const TableRows &rows, std::uint8_t lang, const CsvFormat &format,
                    const std::vector<std::size_t> &only)
{
    const auto columns = TableColumns(rows.Kind());
    const auto headers = TableHeaders(rows.Kind());
    const QChar sep = format.separator;
    QString out;
    QStringList fields;
    for (const TextPair &h : headers)
        fields << CsvField(h.Text(lang), sep);
    fields << CsvField(IsoDateHeader.Text(lang), sep);
    out += fields.join(sep) + QStringLiteral("\r\n");

    const auto line = [&](std::size_t i) {
        if (i >= rows.Size())
            return;
        const ArchiveRecord &r = rows.At(i).Record;
        fields.clear();
        for (const ColumnField f : columns)
            fields << CsvField(FieldText(f, r, lang, format.decimalPoint), sep);
        fields << IsoDateTimeText(r);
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
