#include "tables/TableXlsx.h"

#include "tables/TableCsv.h"

#include <QDate>
#include <QFile>
#include <QTemporaryFile>
#include <QTime>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// A record's date and time, when they make a valid date and time.
bool RecordDateTime(const ArchiveRecord &r, lxw_datetime *out)
{
    const QDate date(2000 + int(r.Year()), int(r.Month()), int(r.Day()));
    const bool timeOk = QTime::isValid(int(r.Hour()), int(r.Minute()), int(r.Second()));
    if (!date.isValid() || !timeOk)
        return false;
    *out = lxw_datetime{date.year(),   date.month(),    date.day(),
                        int(r.Hour()), int(r.Minute()), double(r.Second())};
    return true;
}

QString CleanSheetName(QString name, int index)
{
    for (const QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(c, QLatin1Char('_'));
    name = name.left(31);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Sheet%1").arg(index + 1);
    return name;
}

struct Formats {
    lxw_format *Header, *Date, *Time, *DateTime, *Cover;
};

void WriteSheet(lxw_workbook *book, const Formats &fm, const XlsxSheet &sheet, std::uint8_t lang, int index)
{
    const QByteArray name = CleanSheetName(sheet.Name, index).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book, name.constData());
    if (!ws)
        ws = workbook_add_worksheet(book, nullptr);
    const TableRows &rows = *sheet.Rows;
    const auto columns = TableColumns(rows.Kind());
    const auto headers = TableHeaders(rows.Kind());
    const int isoCol = int(columns.size());
    std::vector<int> widths(columns.size() + 1, 8);

    auto text = [&](int row, int col, const QString &t, lxw_format *f = nullptr) {
        worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), t.toUtf8().constData(), f);
        widths[std::size_t(col)] = std::max(widths[std::size_t(col)], int(t.size()) + 2);
    };
    for (std::size_t c = 0; c < headers.size(); ++c)
        text(0, int(c), headers[c].Text(lang), fm.Header);
    text(0, isoCol, IsoDateHeader.Text(lang), fm.Header);
    widths[std::size_t(isoCol)] = std::max(widths[std::size_t(isoCol)], 20);

    int line = 1;
    auto write = [&](std::size_t i) {
        if (i >= rows.Size())
            return;
        const ArchiveRecord &r = rows.At(i).Record;
        lxw_datetime dt{};
        const bool dated = RecordDateTime(r, &dt);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int col = int(c);
            switch (columns[c]) {
            case ColumnField::Date:
                if (dated) {
                    lxw_datetime d = dt;
                    d.hour = d.min = 0;
                    d.sec = 0;
                    worksheet_write_datetime(ws, lxw_row_t(line), lxw_col_t(col), &d, fm.Date);
                } else {
                    text(line, col, DateText(r));
                }
                break;
            case ColumnField::Time:
                if (dated) {
                    // A time alone is a fraction of a day.
                    const double day = (dt.hour * 3600.0 + dt.min * 60.0 + dt.sec) / 86400.0;
                    worksheet_write_number(ws, lxw_row_t(line), lxw_col_t(col), day, fm.Time);
                } else {
                    text(line, col, TimeText(r));
                }
                break;
            case ColumnField::Number:
                worksheet_write_number(ws, lxw_row_t(line), lxw_col_t(col), double(r.Number()), nullptr);
                break;
            case ColumnField::Diameter:
                worksheet_write_number(ws, lxw_row_t(line), lxw_col_t(col), double(r.Diameter()), nullptr);
                break;
            case ColumnField::Point:
                worksheet_write_number(ws, lxw_row_t(line), lxw_col_t(col), double(r.Point()), nullptr);
                break;
            case ColumnField::Cover: {
                const float cover = r.Cover();
                if (std::isfinite(cover))
                    worksheet_write_number(ws, lxw_row_t(line), lxw_col_t(col),
                                           std::round(double(cover) * 10.0) / 10.0, fm.Cover);
                else
                    text(line, col, CoverText(cover, QStringLiteral(".")));
                break;
            }
            case ColumnField::Rebar:
                text(line, col, FieldText(ColumnField::Rebar, r, lang, QStringLiteral(".")));
                break;
            }
        }
        if (dated)
            worksheet_write_datetime(ws, lxw_row_t(line), lxw_col_t(isoCol), &dt, fm.DateTime);
        else
            text(line, isoCol, IsoDateTimeText(r));
        ++line;
    };
    if (sheet.Only.empty()) {
        for (std::size_t i = 0; i < rows.Size(); ++i)
            write(i);
    } else {
        for (const std::size_t i : sheet.Only)
            write(i);
    }
    for (std::size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), double(widths[c]), nullptr);
    worksheet_freeze_panes(ws, 1, 0);
}

} // namespace

QString XlsxSheetName(TableKind kind, std::uint8_t lang)
{
    switch (kind) {
    case TableKind::H:
        return XlsxText::SheetH.Text(lang);
    case TableKind::D:
        return XlsxText::SheetD.Text(lang);
    default:
        return XlsxText::SheetScan.Text(lang);
    }
}

bool WriteTableXlsx(const QString &path, const std::vector<XlsxSheet> &sheets, std::uint8_t lang,
                    QString *error)
{
    // Written beside the target under a fresh name and then put in its place: a workbook that
    // cannot be written whole leaves an older file of that name as it was.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(true);
    if (!temp.open()) {
        if (error)
            *error = temp.errorString();
        return false;
    }
    temp.close();
    const QByteArray file = QFile::encodeName(temp.fileName());
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(file.constData(), &options);
    if (!book) {
        if (error)
            *error = QStringLiteral("cannot create the workbook");
        return false;
    }
    Formats fm{};
    fm.Header = workbook_add_format(book);
    format_set_bold(fm.Header);
    fm.Date = workbook_add_format(book);
    format_set_num_format(fm.Date, "dd.mm.yy");
    fm.Time = workbook_add_format(book);
    format_set_num_format(fm.Time, "hh:mm:ss");
    fm.DateTime = workbook_add_format(book);
    format_set_num_format(fm.DateTime, "yyyy-mm-dd hh:mm:ss");
    fm.Cover = workbook_add_format(book);
    format_set_num_format(fm.Cover, "0.0");
    int index = 0;
    for (const XlsxSheet &sheet : sheets)
        if (sheet.Rows)
            WriteSheet(book, fm, sheet, lang, index++);
    if (index == 0)
        workbook_add_worksheet(book, nullptr);
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    // The temporary file is private to its owner; the workbook gets the usual rights of a new file.
    QFile::setPermissions(temp.fileName(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(file.constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    temp.setAutoRemove(false);
    return true;
}
