/*
 * Writes measurement tables, and on request a scan point list and a summary by element, into one
 * xlsx workbook. WriteTableXlsx creates the workbook in a temporary file, makes the shared
 * formats, lets one function per kind of sheet fill it, closes it and then copies the finished
 * bytes to the target. The sheet functions send most cells through a SheetWriter, which collects
 * column widths and has to be finished after the last row. All writers share one optional record
 * of cut cells, which is reset at the start of an export.
 */
#include "tables/TableXlsx.h"

#include "app/ReplacingFile.h"
#include "elements/ElementSummary.h"
#include "stats/StatsTexts.h"
#include "tables/Comments.h"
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
    // The record holds the year without its century, so 24 becomes 2024. QDate rejects days that
    // do not exist, such as 31 February, and the callers then write the table's text instead.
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

} // namespace

QString XlsxCellText(const QString &text)
{
    if (text.size() <= XlsxCellMaxLength)
        return text;
    qsizetype keep = XlsxCellMaxLength - 1; // and the "…"
    // A high surrogate as the last kept unit would lose its second half to the cut, so it is
    // dropped as well and the result is one unit shorter than the limit.
    if (text[keep - 1].isHighSurrogate())
        --keep; // not half a character
    return text.left(keep) + QChar(0x2026);
}

namespace
{

// The formats belong to the workbook: they are shared by its sheets, are never freed here and must
// not be used after workbook_close.
struct Formats {
    lxw_format *Header, *Date, *Time, *DateTime, *Cover, *Stat;
};

// Writes texts and numbers into a sheet and keeps the width of each column fit to its texts.
// Empty texts and numbers that are not finite leave their cell empty.
class SheetWriter
{
public:
    // Columns start at a width of 8 and can only grow. The columns argument must cover every
    // column written as text, because Widen indexes the widths without a check.
    SheetWriter(lxw_worksheet *ws, std::size_t columns, const QByteArray &name, XlsxCutCells *cut)
        : ws_(ws), widths_(columns, 8), name_(name), cut_(cut)
    {
    }
    // A text longer than a cell holds is cut, "…" at its end, and counted.
    void Text(int row, int col, const QString &t, lxw_format *f = nullptr)
    {
        if (t.isEmpty())
            return;
        const QString kept = XlsxCellText(t);
        worksheet_write_string(ws_, lxw_row_t(row), lxw_col_t(col), kept.toUtf8().constData(), f);
        // Two characters are added as a margin, so a text of 10 characters asks for a width of 12.
        Widen(col, int(std::min<qsizetype>(kept.size(), 255)) + 2);
        if (kept.size() != t.size() && cut_) {
            // The place of the first cut cell is kept and later ones just raise the count. Row and
            // column are stored counting from 1, as a spreadsheet numbers them.
            if (cut_->Count++ == 0) {
                cut_->Sheet = QString::fromUtf8(name_);
                cut_->Row = row + 1;
                cut_->Column = col + 1;
            }
        }
    }
    void Number(int row, int col, double value, lxw_format *f = nullptr)
    {
        // Numbers do not widen their column; its width comes from the header, the minimum of 8 or
        // an explicit Widen.
        if (std::isfinite(value))
            worksheet_write_number(ws_, lxw_row_t(row), lxw_col_t(col), value, f);
    }
    void Widen(int col, int width) { widths_[std::size_t(col)] = std::max(widths_[std::size_t(col)], width); }
    // Sets the widths and keeps the header line in view.
    void Finish()
    {
        for (std::size_t c = 0; c < widths_.size(); ++c)
            worksheet_set_column(ws_, lxw_col_t(c), lxw_col_t(c), double(widths_[c]), nullptr);
        // Row 1 is the first one that scrolls, which leaves row 0 with the headers fixed.
        worksheet_freeze_panes(ws_, 1, 0);
    }

private:
    lxw_worksheet *ws_;
    std::vector<int> widths_;
    QByteArray name_;
    XlsxCutCells *cut_ = nullptr;
};

// The record's date as a date, or as the table's text when it is no valid date.
void WriteDate(lxw_worksheet *ws, SheetWriter &out, int line, int col, const ArchiveRecord &r, bool dated,
               const lxw_datetime &dt, const Formats &fm)
{
    if (dated) {
        // The time is cleared on a copy, so that the cell holds a whole day. With the time left
        // in, two cells showing the same date would differ when compared or filtered, and dt
        // itself is still needed for the other cells of the line.
        lxw_datetime d = dt;
        d.hour = d.min = 0;
        d.sec = 0;
        worksheet_write_datetime(ws, lxw_row_t(line), lxw_col_t(col), &d, fm.Date);
    } else {
        out.Text(line, col, DateText(r));
    }
}

// The record's time as a time, or as the table's text when its date and time are not valid.
void WriteTime(SheetWriter &out, int line, int col, const ArchiveRecord &r, bool dated,
               const lxw_datetime &dt, const Formats &fm)
{
    if (dated) {
        // A time alone is a fraction of a day.
        const double day = (dt.hour * 3600.0 + dt.min * 60.0 + dt.sec) / 86400.0;
        // 18:00:00 gives 64800 / 86400 = 0.75, which the format shows as a time.
        out.Number(line, col, day, fm.Time);
    } else {
        out.Text(line, col, TimeText(r));
    }
}

// The cover as a number with one decimal shown; a cover that is no number as the table's text.
void WriteCover(SheetWriter &out, int line, int col, const ArchiveRecord &r, const Formats &fm)
{
    // The value itself is rounded, not just its display, so that calculations in the sheet use the
    // number the table shows: 12.25 is stored as 12.3.
    const float cover = r.Cover();
    if (std::isfinite(cover))
        out.Number(line, col, std::round(double(cover) * 10.0) / 10.0, fm.Cover);
    else
        out.Text(line, col, CoverText(cover, QStringLiteral(".")));
}

void WriteSheet(lxw_workbook *book, const Formats &fm, const XlsxSheet &sheet, std::uint8_t lang, int index,
                XlsxCutCells *cut)
{
    const QByteArray name = CleanSheetName(sheet.Name, index).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book, name.constData());
    // The library returns null for a name it does not accept, for example one already used in this
    // workbook; with a null name it chooses a default name itself.
    if (!ws)
        ws = workbook_add_worksheet(book, nullptr);
    const TableRows &rows = *sheet.Rows;
    const auto columns = TableColumns(rows.Kind());
    const auto headers = TableHeaders(rows.Kind());
    const ExportElementColumn element(sheet.Elements, rows.Kind());
    const int isoCol = int(columns.size());
    const int commentCol = isoCol + 1;
    const ExportExclusionColumn exclusion(sheet.Elements, rows.Kind());
    // The optional columns close up without gaps. With six table columns the ISO date stands at 6
    // and comments at 7; elements then take 8, or 7 when there are no comments. An absent column
    // adds nothing, so exclusionCol is also the column count when no exclusion column is present.
    const int elementCol = commentCol + (sheet.Comments ? 1 : 0);
    const int exclusionCol = elementCol + (element.Present() ? 1 : 0);
    SheetWriter out(ws, std::size_t(exclusionCol) + (exclusion.Present() ? 1 : 0), name, cut);

    for (std::size_t c = 0; c < headers.size(); ++c)
        out.Text(0, int(c), headers[c].Text(lang), fm.Header);
    out.Text(0, isoCol, IsoDateHeader.Text(lang), fm.Header);
    // The date-time is written past the SheetWriter and widens nothing, so room for the 19
    // characters of "yyyy-mm-dd hh:mm:ss" is asked for here.
    out.Widen(isoCol, 20);
    if (sheet.Comments)
        out.Text(0, commentCol, CommentText::ColumnHeader.Text(lang), fm.Header);
    if (element.Present())
        out.Text(0, elementCol, ElementText::ColumnHeader.Text(lang), fm.Header);
    if (exclusion.Present())
        out.Text(0, exclusionCol, ExcludedColumnHeader.Text(lang), fm.Header);

    int line = 1;
    auto write = [&](std::size_t i) {
        // An index beyond the table is skipped before line is raised, so it leaves no empty row in
        // the sheet.
        if (i >= rows.Size())
            return;
        const ArchiveRecord &r = rows.At(i).Record;
        lxw_datetime dt{};
        // Validity is decided once for date and time together: a bad time turns the date cell into
        // text too, and the ISO cell follows the same choice.
        const bool dated = RecordDateTime(r, &dt);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int col = int(c);
            switch (columns[c]) {
            case ColumnField::Date:
                WriteDate(ws, out, line, col, r, dated, dt, fm);
                break;
            case ColumnField::Time:
                WriteTime(out, line, col, r, dated, dt, fm);
                break;
            case ColumnField::Number:
                out.Number(line, col, double(r.Number()));
                break;
            case ColumnField::Diameter:
                out.Number(line, col, double(r.Diameter()));
                break;
            case ColumnField::Point:
                out.Number(line, col, double(r.Point()));
                break;
            case ColumnField::Cover:
                WriteCover(out, line, col, r, fm);
                break;
            case ColumnField::Rebar:
                out.Text(line, col, FieldText(ColumnField::Rebar, r, lang, QStringLiteral(".")));
                break;
            }
        }
        if (dated)
            worksheet_write_datetime(ws, lxw_row_t(line), lxw_col_t(isoCol), &dt, fm.DateTime);
        else
            out.Text(line, isoCol, IsoDateTimeText(r));
        if (sheet.Comments)
            out.Text(line, commentCol, sheet.Comments->Of(r));
        if (element.Present())
            out.Text(line, elementCol, element.NameOf(r));
        if (exclusion.Present())
            out.Text(line, exclusionCol, exclusion.ReasonOf(r));
        ++line;
    };
    // An empty Only stands for the whole table, not for no rows. Otherwise the lines follow the
    // order of Only, and an index given twice is written twice.
    if (sheet.Only.empty()) {
        for (std::size_t i = 0; i < rows.Size(); ++i)
            write(i);
    } else {
        for (const std::size_t i : sheet.Only)
            write(i);
    }
    out.Finish();
}

// Writes one line per scan point: number, date, time and comment come from the scan's record,
// point and cover from the point's own. Points must not be null, which WriteTableXlsx checks
// before the call.
void WriteScanPointsSheet(lxw_workbook *book, const Formats &fm, const XlsxScanPointsSheet &in,
                          std::uint8_t lang, XlsxCutCells *cut)
{
    const QByteArray name = XlsxText::SheetScanPoints.Text(lang).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book, name.constData());
    if (!ws)
        ws = workbook_add_worksheet(book, nullptr);
    SheetWriter out(ws, std::size(ScanPointColumns), name, cut);
    for (std::size_t c = 0; c < std::size(ScanPointColumns); ++c)
        out.Text(0, int(c), ScanPointHeader(ScanPointColumns[c], lang), fm.Header);
    int line = 1;
    for (const ScanPoint &p : *in.Points) {
        lxw_datetime dt{};
        const bool dated = RecordDateTime(p.Scan, &dt);
        for (std::size_t c = 0; c < std::size(ScanPointColumns); ++c) {
            const int col = int(c);
            switch (ScanPointColumns[c]) {
            case ScanPointColumn::Scan:
                out.Number(line, col, double(p.Scan.Number()));
                break;
            case ScanPointColumn::Date:
                WriteDate(ws, out, line, col, p.Scan, dated, dt, fm);
                break;
            case ScanPointColumn::Time:
                WriteTime(out, line, col, p.Scan, dated, dt, fm);
                break;
            case ScanPointColumn::Point:
                out.Number(line, col, double(p.Point.Point()));
                break;
            case ScanPointColumn::Cover:
                WriteCover(out, line, col, p.Point, fm);
                break;
            case ScanPointColumn::Comment:
                // Without comments the cells stay empty but the column keeps its place, whereas
                // WriteSheet leaves its comment column out.
                if (in.Comments)
                    out.Text(line, col, in.Comments->Of(p.Scan));
                break;
            }
        }
        ++line;
    }
    out.Finish();
}

void WriteElementsSheet(lxw_workbook *book, const Formats &fm, const XlsxElementsSheet &in, std::uint8_t lang,
                        XlsxCutCells *cut)
{
    const ProjectElements &elements = *in.Elements;
    const QByteArray name = XlsxText::SheetElements.Text(lang).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book, name.constData());
    if (!ws)
        ws = workbook_add_worksheet(book, nullptr);
    // The order of this list sets the columns 0 to 11 that the lambda below addresses by plain
    // numbers; moving an entry means changing those numbers too.
    const TextPair headers[] = {
        XlsxText::Table,    ElementText::ColumnHeader, XlsxText::Kind,          XlsxText::Location,
        XlsxText::Count,    StatsText::Mean,           XlsxText::StdDev,        StatsText::Min,
        XlsxText::Quantile, StatsText::CMin,           XlsxText::BelowMinShare, XlsxText::Verdict};
    SheetWriter out(ws, std::size(headers), name, cut);
    for (std::size_t c = 0; c < std::size(headers); ++c)
        out.Text(0, int(c), headers[c].Text(lang), fm.Header);

    // The line counter lives outside the lambda, so the lines of table D continue below those of
    // table H.
    int line = 1;
    const auto lines = [&](TableKind kind, const std::vector<ElementSummaryRow> &rows) {
        for (const ElementSummaryRow &row : rows) {
            const ElementVerdict &v = row.Verdict;
            const SampleStats &s = v.Stats;
            out.Text(line, 0, XlsxSheetName(kind, lang));
            // A row whose element is not found gets the text for readings without an element, and
            // its kind and location stay empty.
            if (const Element *e = elements.Find(row.Id)) {
                out.Text(line, 1, e->Name);
                out.Text(line, 2, ElementKindName(e->Kind).Text(lang));
                out.Text(line, 3, e->Location);
            } else {
                out.Text(line, 1, ElementText::WithoutElement.Text(lang));
            }
            out.Number(line, 4, double(s.Count));
            out.Number(line, 5, s.Mean, fm.Stat);
            out.Number(line, 6, s.StdDev, fm.Stat);
            out.Number(line, 7, s.Min, fm.Cover);
            // The quantile shown is the one of the distribution that the requirement selects, so
            // it belongs to the same fit as the requirement.
            out.Number(line, 8, v.Requirement.Fit == FitKind::LogNormal ? s.Q05LogNormal : s.Q05Normal,
                       fm.Stat);
            // Without a required minimum both cells stay empty. The share also needs at least one
            // reading; it is a fraction, so 0.05 is written as 5.0.
            if (v.Requirement.CMin) {
                out.Number(line, 9, *v.Requirement.CMin);
                if (s.Count > 0)
                    out.Number(line, 10, 100.0 * v.Acceptance.BelowMinShare, fm.Cover);
            }
            out.Text(line, 11, VerdictText(v, lang, in.DecimalPoint));
            ++line;
        }
    };
    if (in.H)
        lines(TableKind::H, SummarizeElements(elements, in.Project, CommentBox::H, *in.H));
    if (in.D) {
        // Table D has lines of its own only when its readings are grouped by element at all.
        const auto d = SummarizeElements(elements, in.Project, CommentBox::D, *in.D);
        // One element with a reading is enough to write all rows of D. If the readings all fall
        // under Id 0, the table adds nothing.
        if (std::any_of(d.begin(), d.end(),
                        [](const ElementSummaryRow &r) { return r.Id != 0 && r.Verdict.Stats.Count > 0; }))
            lines(TableKind::D, d);
    }
    out.Finish();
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
                    QString *error, const XlsxElementsSheet *elements, const XlsxScanPointsSheet *scanPoints,
                    XlsxCutCells *cut)
{
    if (cut)
        *cut = XlsxCutCells{};
    // The library writes to a file of its own: a private temporary one, which then goes to the
    // target as any output does (a file replaced whole or not at all, a device or a pipe written
    // straight into, a folder refused).
    QTemporaryFile temp;
    temp.setAutoRemove(true);
    if (!temp.open()) {
        if (error)
            *error = temp.errorString();
        return false;
    }
    // Opening created the file and fixed its name; closing it lets the library write to that name,
    // while temp still removes the file on every return.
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
    fm.Stat = workbook_add_format(book);
    format_set_num_format(fm.Stat, "0.00");
    // Counts the sheets written, so an entry without Rows uses up no number in the fallback names,
    // and zero at the end means that the workbook is still empty.
    int index = 0;
    for (const XlsxSheet &sheet : sheets)
        if (sheet.Rows)
            WriteSheet(book, fm, sheet, lang, index++, cut);
    if (scanPoints && scanPoints->Points) {
        WriteScanPointsSheet(book, fm, *scanPoints, lang, cut);
        ++index;
    }
    if (elements && elements->Elements && !elements->Elements->List.empty()) {
        WriteElementsSheet(book, fm, *elements, lang, cut);
        ++index;
    }
    if (index == 0)
        workbook_add_worksheet(book, nullptr);
    // This call writes the file and frees the workbook with its sheets and formats, on failure
    // too, so neither book nor fm may be used from here on.
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    // Opening again returns to the same file at its start, now holding the finished workbook.
    if (!temp.open()) {
        if (error)
            *error = temp.errorString();
        return false;
    }
    TargetFile target(path);
    bool ok = target.Open();
    while (ok && !temp.atEnd()) {
        const QByteArray block = temp.read(1 << 20);
        // An empty block before the end means that reading failed; stopping on it keeps the loop
        // from running forever. A write that takes fewer bytes than the block also counts as
        // failed.
        ok = !block.isEmpty() && target.write(block) == block.size();
    }
    QString reason = target.Reason();
    // A read error can also end the loop through atEnd, with ok still true, so it is tested
    // separately; otherwise a truncated workbook would be committed.
    if (ok && temp.error() != QFileDevice::NoError) {
        ok = false;
        reason = temp.errorString();
    }
    if (!ok)
        target.Cancel();
    // Commit runs only after a complete copy. Its own failure comes after reason was taken, which
    // is why an empty reason asks the target again.
    if (!ok || !target.Commit()) {
        if (error)
            *error = reason.isEmpty() ? target.Reason() : reason;
        return false;
    }
    return true;
}
