/*
 * Checks the texts that fill a printed report and the CSV built from the same data. Apart from the
 * plain title and status functions, each test puts lines into a GridModel, wraps it in a
 * TableReportSource together with a callback that supplies comments, and compares what Value or
 * ReportCsv returns. The number given to AddLine beside a record is the position the callback
 * later receives. Source records count from 0, while the same line is read from the grid at row
 * record + 1.
 */
#include "TablesTestData.h"
#include "elements/Elements.h"
#include "reports/ReportSource.h"
#include "tables/GridModel.h"

#include <gtest/gtest.h>

using namespace tablestest;

namespace
{
// Sets only the three fields the tests vary. The other RecordFields defaults show up in expected
// results, such as the 12 and 25,5 in the CSV rows, so changing those defaults breaks these tests.
ArchiveRecord Record(std::uint32_t number, std::uint8_t rebar, std::uint8_t kind)
{
    RecordFields s;
    s.Number = number;
    s.Rebar = rebar;
    s.Kind = kind;
    return MakeRecord(s);
}
} // namespace

// Runs each report kind over its matching table in both languages. Most variable names carry the
// report's suffix, so one list of base names serves all three reports.
TEST(ReportSource, VariablesAnswerFromTheTableAndTheCommentReader)
{
    struct Case {
        ReportKind report;
        TableKind table;
        const char *suffix;
    };
    for (const Case &c : {Case{ReportKind::H, TableKind::H, "H"}, Case{ReportKind::D, TableKind::D, "D"},
                          Case{ReportKind::Scan, TableKind::Scan, "Scan"}}) {
        for (std::uint8_t lang : {LangRus, LangEng}) {
            GridModel grid(c.table);
            grid.SetLanguage(lang);
            // Positions 3 and 9 differ from the record indexes 0 and 1, so a source that passed
            // the index to the comment reader would be caught.
            grid.AddLine(Record(7, 1, std::uint8_t(c.report)), 3);
            grid.AddLine(Record(8, 0, std::uint8_t(c.report)), 9);
            QList<std::uint32_t> asked;
            TableReportSource source(c.report, grid, QStringLiteral("Site A"), lang,
                                     [&](std::uint32_t position) {
                                         asked << position;
                                         return QStringLiteral("comment of %1").arg(position);
                                     });
            const QString sfx = QString::fromLatin1(c.suffix);
            // Appends the suffix, so "Номер" becomes "НомерScan" for the scan report. The title
            // and MainComment have no suffix and are asked from the source directly.
            const auto v = [&](const QString &name, int record = 0) {
                return source.Value(name + sfx, record);
            };
            EXPECT_EQ(source.RecordCount(), 2);
            EXPECT_EQ(source.Value(QStringLiteral("Заголовок"), 0), ReportTitle(c.report, lang));
            EXPECT_EQ(source.Value(QStringLiteral("MainComment"), 0), QStringLiteral("Site A"));
            EXPECT_EQ(v(QStringLiteral("ЗаголДата")),
                      lang == LangRus ? QStringLiteral("Дата") : QStringLiteral("Date"));
            EXPECT_EQ(v(QStringLiteral("ЗаголАрматура")),
                      lang == LangRus ? QStringLiteral("Арматура") : QStringLiteral("Rebar"));
            EXPECT_EQ(v(QStringLiteral("ЗаголКомментарий")),
                      lang == LangRus ? QStringLiteral("Комментарий") : QStringLiteral("Comment"));
            // Numbers are padded to two digits: 7 gives "07".
            EXPECT_EQ(v(QStringLiteral("Номер"), 0), QStringLiteral("07"));
            EXPECT_EQ(v(QStringLiteral("Номер"), 1), QStringLiteral("08"));
            // The rebar column is 4 in the scan table and 5 in the other two. Row 1 holds record
            // 0.
            EXPECT_EQ(v(QStringLiteral("Арматура"), 0), grid.Cell(c.table == TableKind::Scan ? 4 : 5, 1));
            EXPECT_FALSE(v(QStringLiteral("Арматура"), 0).isEmpty());
            EXPECT_EQ(v(QStringLiteral("Комментарий"), 1), QStringLiteral("comment of 9"));
            // The reader ran once, for record 1 alone: comments are fetched when their variable is
            // asked for, and the other variables above don't trigger a read.
            EXPECT_EQ(asked, QList<std::uint32_t>{9});
            // H exists in the H and D reports only; names of another report give nothing.
            EXPECT_EQ(v(QStringLiteral("H"), 0).isEmpty(), c.report == ReportKind::Scan);
            EXPECT_EQ(source.Value(QStringLiteral("НомерX"), 0), QString());
            // Asks the H report for a D name and the other two for an H name, so the suffix is
            // always a real one that belongs to another report.
            EXPECT_EQ(source.Value(QStringLiteral("Номер") + (c.report == ReportKind::H ? "D" : "H"), 0),
                      QString());
        }
    }
}

// With no lines the source still reports one record, whose values are empty. The comment reader
// must not be called, as there is no position to give it.
TEST(ReportSource, EmptyTableIsOneBlankRecordWithoutComment)
{
    GridModel grid(TableKind::D);
    int asked = 0;
    TableReportSource source(ReportKind::D, grid, {}, LangEng, [&](std::uint32_t) {
        ++asked;
        return QStringLiteral("x");
    });
    EXPECT_EQ(source.RecordCount(), 1);
    EXPECT_EQ(source.Value(QStringLiteral("ДатаD"), 0), QString());
    EXPECT_EQ(source.Value(QStringLiteral("КомментарийD"), 0), QString());
    EXPECT_EQ(asked, 0);
}

TEST(ReportSource, TitlesAndStatusTexts)
{
    EXPECT_EQ(ReportTitle(ReportKind::Scan, LangEng),
              QStringLiteral("ZARNEX. Report on recorded measurements in scan mode. "));
    // The blank at the end is part of the title.
    EXPECT_EQ(ReportTitle(ReportKind::D, LangRus),
              QStringLiteral("ZARNEX. Отчет о записанных измерениях диаметра арматуры. "));
    struct Case {
        const char *file, *name;
    };
    // The folder and the last extension are cut off, so "a.b.expl" keeps its inner dot and gives
    // "a.b". A file name without an extension gives an empty name.
    for (const Case &c : {Case{"/home/u/Project/Bridge 7.expl", "Bridge 7"},
                          Case{"Bridge 7.expl", "Bridge 7"}, Case{"/p/a.b.expl", "a.b"}, Case{"/p/abc", ""}})
        EXPECT_EQ(ReportProjectName(QString::fromUtf8(c.file)), QString::fromUtf8(c.name)) << c.file;
    EXPECT_EQ(ReportStatusText(QStringLiteral("Bridge 7"), QStringLiteral("Scanning"), LangEng),
              QStringLiteral("Generated a report on the project \"Bridge 7\". Tab \"Scanning\""));
    EXPECT_EQ(ReportStatusText(QStringLiteral("Мост"), QStringLiteral("Сканирование"), LangRus),
              QStringLiteral("Сформирован отчет по проекту \"Мост\". Вкладка \"Сканирование\""));
}

TEST(ReportSource, CsvHasHeaderLineAndQuotesWhatNeedsIt)
{
    GridModel grid(TableKind::H);
    grid.SetLanguage(LangEng);
    // The grid formats 25.5 as "25,5". ReportCsv gets the same decimal sign below and then
    // separates fields with semicolons, so the number needs no quotes.
    grid.SetDecimalPoint(QStringLiteral(","));
    grid.AddLine(Record(5, 0, 0), 0);
    grid.AddLine(Record(6, 0, 0), 1);
    const QStringList comments{QStringLiteral("say \"hi\"; twice"), QStringLiteral("line\r\nnext")};
    TableReportSource source(ReportKind::H, grid, {}, LangEng,
                             [&](std::uint32_t position) { return comments.value(qsizetype(position)); });
    const QByteArray csv = ReportCsv(TemplateOf(ReportKind::H), source, QStringLiteral(","));
    // The output starts with the three bytes of the UTF-8 byte order mark, which mid(3) skips
    // before the text is compared.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    QString row1 = grid.Cell(0, 1) + ';' + grid.Cell(1, 1) + ";05;12;25,5;" + grid.Cell(5, 1);
    // A field holding a quote or the separator is quoted and its inner quotes are doubled. The
    // line break inside the second comment shrinks from CR LF to LF, while CR LF ends each row.
    // QString(row1) makes a copy because replace changes the string in place.
    EXPECT_EQ(text, QStringLiteral("Date;Time;Number;D, mm;H, mm;Rebar;Comment\r\n") + row1 +
                        QStringLiteral(";\"say \"\"hi\"\"; twice\"\r\n") +
                        QString(row1).replace(";05;", ";06;") + QStringLiteral(";\"line\nnext\"\r\n"));

    // With a decimal point the separator is a comma, and "D, mm" needs quotes.
    const QString dotted =
        QString::fromUtf8(ReportCsv(TemplateOf(ReportKind::H), source, QStringLiteral(".")));
    // The grid still writes decimal commas here; only the header line is compared.
    EXPECT_TRUE(dotted.contains(QStringLiteral("Date,Time,Number,\"D, mm\",\"H, mm\",Rebar,Comment\r\n")));
}

// A comment starting with =, + or @ gets an apostrophe in front, which makes a spreadsheet take it
// as text. The plain number -2 stays as it is.
TEST(ReportSource, CsvCommentsAreNeverRunAsFormulas)
{
    GridModel grid(TableKind::H);
    grid.SetLanguage(LangEng);
    grid.SetDecimalPoint(QStringLiteral("."));
    const QStringList comments{QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), QStringLiteral("+1+1"),
                               QStringLiteral("@SUM(1,2)"), QStringLiteral("-2")};
    for (int i = 0; i < comments.size(); ++i)
        grid.AddLine(Record(std::uint32_t(5 + i), 0, 0), std::uint32_t(i));
    TableReportSource source(ReportKind::H, grid, {}, LangEng,
                             [&](std::uint32_t position) { return comments.value(qsizetype(position)); });
    const QStringList lines =
        QString::fromUtf8(ReportCsv(TemplateOf(ReportKind::H), source, QStringLiteral(".")).mid(3))
            .split(QStringLiteral("\r\n"));
    // One header, four rows and the empty piece after the last CR LF make six.
    ASSERT_EQ(lines.size(), 6);
    // The apostrophe goes in before quoting, so it stands inside the outer quotes.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",'+1+1"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(",\"'@SUM(1,2)\""))) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral(",-2"))) << lines[4].toStdString();
}

// The printed table marks readings below c_min with a sign and a note, by the row's element's own
// c_min where it has one; the CSV of the rows stays plain numbers.
TEST(ReportSource, ReadingsBelowTheirLimitAreMarkedInPrintOnly)
{
    GridModel grid(TableKind::H);
    grid.SetLanguage(LangEng);
    grid.SetDecimalPoint(QStringLiteral("."));
    const float covers[] = {20.0f, 30.0f, 18.0f, 12.0f};
    // The records are kept because the keys that assign them to the wall are computed from them,
    // not from grid rows.
    std::vector<ArchiveRecord> records;
    for (std::uint32_t i = 0; i < 4; ++i) {
        RecordFields s;
        s.Number = i + 1;
        s.Cover = covers[i];
        records.push_back(MakeRecord(s));
        grid.AddLine(records.back(), i);
    }
    // Rows 3 and 4 lie on a wall with c_min 15 mm of its own; the project asks 25 mm.
    auto elements = std::make_shared<ProjectElements>();
    Element wall;
    wall.Name = QStringLiteral("Wall");
    // The requirement has to exist before CMin can be set through it.
    wall.Requirement = ElementRequirement{};
    wall.Requirement->CMin = 15.0;
    int id = 0;
    ASSERT_FALSE(AddElement(*elements, wall, &id));
    const QString keys[] = {RecordCommentKeyOf(records[2]), RecordCommentKeyOf(records[3])};
    ASSERT_TRUE(AssignRecords(*elements, CommentBox::H, keys, id));
    grid.SetElements(elements, CommentBox::H);
    grid.SetCoverLimit(25.0);

    TableReportSource source(ReportKind::H, grid, {}, LangEng, [](std::uint32_t position) {
        return position == 3 ? QStringLiteral("spall") : QString();
    });
    const ReportTemplate &tpl = TemplateOf(ReportKind::H);
    const QString cover = tpl.columns[4].dataVariable,
                  comment = tpl.columns[std::size_t(tpl.commentColumn)].dataVariable;
    source.MarkBelowLimit(true);
    const QString sign = QString::fromUtf16(ReportText::BelowMinSign);
    // 20 is below the project's 25 and is marked. 18 is also below 25 but meets the wall's own 15,
    // so it stays plain, while 12 fails even that.
    const QStringList covered{"20.0" + sign, "30.0", "18.0", "12.0" + sign};
    // The note names the limit that applied to the row and comes before the user's comment, parted
    // by a blank.
    const QStringList noted{"[Below c_min 25 mm]", "", "", "[Below c_min 15 mm] spall"};
    for (int record = 0; record < 4; ++record) {
        EXPECT_EQ(source.Value(cover, record), covered[record]) << record;
        EXPECT_EQ(source.Value(comment, record), noted[record]) << record;
    }
    // Marking is a switch on the source: the same record now reads plain again, and the CSV below
    // is written in this state.
    source.MarkBelowLimit(false);
    EXPECT_EQ(source.Value(cover, 0), QStringLiteral("20.0"));
    const QString csv = QString::fromUtf8(ReportCsv(tpl, source, QStringLiteral(".")));
    EXPECT_FALSE(csv.contains(sign) || csv.contains(QStringLiteral("c_min"))) << csv.toStdString();
}
