/*
 * Answers the variables of a report from a grid table and writes the same rows as CSV. The
 * constructor maps the template's variable names to a kind of answer and a column; Value() looks a
 * name up and then reads the table, the comment reader or the language texts. The page layout and
 * ReportCsv() both ask through ReportSource, so neither needs to know the table.
 */
#include "ReportSource.h"

#include "tables/Comments.h"
#include "tables/GridModel.h"
#include "tables/TableCsv.h"
#include "tables/TableTexts.h"

#include <QFileInfo>

#include <algorithm>

QString ReportTitle(ReportKind kind, std::uint8_t lang)
{
    switch (kind) {
    case ReportKind::H:
        return ReportText::TitleH.Text(lang);
    case ReportKind::D:
        return ReportText::TitleD.Text(lang);
    case ReportKind::Scan:
        break;
    }
    return ReportText::TitleScan.Text(lang);
}

QString ReportProjectName(const QString &projectFileName)
{
    const QString name = QFileInfo(projectFileName).fileName();
    // "bridge.expl" gives "bridge". The max matters for names under five characters: left() with a
    // negative count would return the whole name instead of nothing.
    return name.left(std::max<qsizetype>(0, name.size() - 5));
}

QString ReportStatusText(const QString &projectName, const QString &tabCaption, std::uint8_t lang)
{
    // The quotes pair up across the parts: the first text opens one, the second closes it and
    // opens another, and the last character closes that.
    return ReportText::Generated.Text(lang) + projectName + ReportText::GeneratedTab.Text(lang) + tabCaption +
           QLatin1Char('"');
}

TableReportSource::TableReportSource(ReportKind kind, const GridModel &table, QString description,
                                     std::uint8_t lang, std::function<QString(std::uint32_t)> comment,
                                     std::function<std::vector<ArchiveRecord>(std::uint32_t)> points)
    : kind_(kind), table_(table), description_(std::move(description)), lang_(lang),
      comment_(std::move(comment)), points_(std::move(points))
{
    variables_.insert(QStringLiteral("Заголовок"), {What::Title, 0});
    variables_.insert(QStringLiteral("MainComment"), {What::Description, 0});
    const ReportTemplate &tpl = TemplateOf(kind);
    for (int i = 0; i < int(tpl.columns.size()); ++i) {
        const ReportColumn &c = tpl.columns[std::size_t(i)];
        // The comment column is answered by the comment reader and its own header text, not by the
        // table's cells.
        const bool comment = i == tpl.commentColumn;
        variables_.insert(c.headerVariable, {comment ? What::CommentHeader : What::Header, i});
        variables_.insert(c.dataVariable, {comment ? What::Comment : What::Cell, i});
    }
    const auto columns = TableColumns(table.Kind());
    const auto cover = std::find(columns.begin(), columns.end(), ColumnField::Cover);
    // Stays -1 for a table without a cover column, which no variable's column equals, so no cell
    // gets the sign.
    if (cover != columns.end())
        coverColumn_ = int(cover - columns.begin());
}

bool TableReportSource::Marked(int row) const
{
    return markBelow_ && table_.BelowLimit(row);
}

int TableReportSource::RecordCount()
{
    // Row 0 holds the headers and is not a record; the max turns a table with no rows into 0
    // records.
    return std::max(0, table_.RowCount() - 1);
}

QString TableReportSource::Value(const QString &name, int record)
{
    const auto it = variables_.constFind(name);
    if (it == variables_.cend())
        return {};
    const int row = record + 1;
    switch (it->what) {
    case What::Title:
        return ReportTitle(kind_, lang_);
    case What::Description:
        return description_;
    case What::Header:
        // Headers come from row 0 whatever record is passed.
        return table_.Cell(it->column, 0);
    case What::Cell: {
        const QString cell = table_.Cell(it->column, row);
        return it->column == coverColumn_ && Marked(row) ? cell + QString::fromUtf16(ReportText::BelowMinSign)
                                                         : cell;
    }
    case What::CommentHeader:
        return CommentText::ColumnHeader.Text(lang_);
    case What::Comment: {
        // A row without a position, or a source without a comment reader, counts as having no
        // comment; a marked row still gets its note.
        const std::optional<std::uint32_t> position = table_.RecordPosition(row);
        const QString comment = position && comment_ ? comment_(*position) : QString();
        if (!Marked(row))
            return comment;
        // Up to six significant digits, with the table's decimal point: a limit of 12.5 reads
        // "12,5" where that is a comma.
        const QString note = ReportText::BelowMinNote.Text(lang_).arg(
            QString::number(table_.LimitOfRow(row).value_or(0), 'g', 6)
                .replace(QLatin1Char('.'), table_.DecimalPoint()));
        return comment.isEmpty() ? note : note + QLatin1Char(' ') + comment;
    }
    }
    return {};
}

ReportPoints TableReportSource::Points(int record)
{
    ReportPoints out;
    const std::optional<std::uint32_t> position = table_.RecordPosition(record + 1);
    // The empty result has no points, so the layout gives the record neither a points band nor a
    // chart.
    if (kind_ != ReportKind::Scan || !points_ || !position)
        return out;
    out.pointLabel = ScanPointText::Point.Text(lang_);
    out.coverLabel = ScanPointHeader(ScanPointColumn::Cover, lang_);
    for (const ArchiveRecord &p : points_(*position)) {
        out.points << PointText(p);
        out.covers << CoverText(p.Cover(), table_.DecimalPoint());
    }
    return out;
}

QByteArray ReportCsv(const ReportTemplate &tpl, ReportSource &source, const QString &decimalPoint)
{
    const CsvFormat format = CsvFormatFor(decimalPoint);
    QString out;
    // value picks the header or the data variable of a column, so both kinds of line get the same
    // quoting and separator.
    const auto line = [&](auto value) {
        QStringList fields;
        for (const ReportColumn &c : tpl.columns)
            fields << CsvField(value(c), format);
        out += fields.join(format.separator) + QStringLiteral("\r\n");
    };
    line([&](const ReportColumn &c) { return source.Value(c.headerVariable, 0); });
    // Without records the CSV has its header line alone, unlike the printed report with its blank
    // row. Texts are not cut to CellTextMaxLength here.
    const int count = source.RecordCount();
    for (int k = 0; k < count; ++k)
        line([&](const ReportColumn &c) { return source.Value(c.dataVariable, k); });
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}
