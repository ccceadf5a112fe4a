/*
 * Compares exported CSV text with literal expected text: headers, separators, quoting, the formula
 * guard and the optional element, exclusion and comment columns. Rows are built in memory and
 * passed to the export with a language and a number format. Elements and comments are joined to
 * rows by record key within one table, while scan points are found by the scan's index position.
 * The last test covers the wording of the export scope.
 */
#include "TablesTestData.h"
#include "app/CodePage.h"
#include "elements/Elements.h"
#include "tables/Comments.h"
#include "tables/TableCsv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>

using namespace tablestest;

namespace
{

// Two rows that differ in every column, so a swap shows up. They are appended in Russian, yet
// English exports expect Rod and Rope: the language given to the export decides the words.
TableRows HRows()
{
    TableRows rows(TableKind::H);
    // A float holds 25.25 exactly, so the expected 25.3 shows that a tie is rounded away from
    // zero; rounding to even would give 25.2.
    rows.Append(MakeRecord(RecordFields{7, 5, 3, 21, 9, 5, 7, 12, 25.25f, 0}), 0, LangRus);
    rows.Append(MakeRecord(RecordFields{123, 15, 12, 26, 23, 59, 58, 8, 4.0f, 2}), 1, LangRus);
    return rows;
}

} // namespace

TEST(TableCsv, BytesOfATableInBothLanguages)
{
    struct Case {
        const char *Name;
        std::uint8_t Lang;
        QLocale Locale;
        // Row indexes from 0, written in the order given; an empty list means all rows. {1, 7, 0}
        // writes the second row, skips 7, then writes the first.
        std::vector<std::size_t> Only;
        const char *Text;
    };
    const Case cases[] = {
        {"English, all rows",
         LangEng,
         QLocale(QLocale::English, QLocale::UnitedStates),
         {},
         "Date,Time,Number,\"D, mm\",\"H, mm\",Rebar,Date and time (ISO 8601)\r\n"
         "05.03.21,09:05:07,07,12,25.3,Rod,2021-03-05T09:05:07\r\n"
         "15.12.26,23:59:58,123,8,4.0,Rope,2026-12-15T23:59:58\r\n"},
        {"Russian, all rows",
         LangRus,
         QLocale(QLocale::Russian, QLocale::Russia),
         {},
         "Дата;Время;Номер;D, мм;H, мм;Арматура;Дата и время (ISO 8601)\r\n"
         "05.03.21;09:05:07;07;12;25,3;Стержни;2021-03-05T09:05:07\r\n"
         "15.12.26;23:59:58;123;8;4,0;Канаты;2026-12-15T23:59:58\r\n"},
        {"selection in its order, rows beyond the table skipped",
         LangEng,
         QLocale::c(),
         {1, 7, 0},
         "Date,Time,Number,\"D, mm\",\"H, mm\",Rebar,Date and time (ISO 8601)\r\n"
         "15.12.26,23:59:58,123,8,4.0,Rope,2026-12-15T23:59:58\r\n"
         "05.03.21,09:05:07,07,12,25.3,Rod,2021-03-05T09:05:07\r\n"},
    };
    const TableRows rows = HRows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The locale settles separator and decimal sign, not the date layout. A semicolon lets the
        // Russian "D, мм" stand without quotes, while a comma forces them.
        const QByteArray csv = TableCsv(rows, c.Lang, CsvFormatOf(c.Locale), c.Only);
        // Checked first because mid(3) below cuts three bytes blindly and would otherwise eat the
        // start of the header.
        ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(QString::fromUtf8(csv.mid(3)), QString::fromUtf8(c.Text));
    }
}

TEST(TableCsv, EmptyTableAndScanDetailHaveTheirOwnHeaders)
{
    EXPECT_EQ(TableCsv(TableRows(TableKind::Scan), LangEng, CsvFormat{}),
              QByteArray("\xEF\xBB\xBF"
                         "Date,Time,Number,\"D, mm\",Rebar,Date and time (ISO 8601)\r\n"));
    TableRows points(TableKind::ScanDetail);
    // The last field, 17, is the point number; the points table prints it under Number instead of
    // the record number 3.
    points.Append(MakeRecord(RecordFields{3, 1, 2, 24, 10, 0, 0, 12, 31.5f, 0, 1, 17}), 0, LangEng);
    EXPECT_EQ(TableCsv(points, LangEng, CsvFormat{QStringLiteral(","), QLatin1Char(';')}),
              QByteArray("\xEF\xBB\xBF"
                         "Number;H, mm;Date and time (ISO 8601)\r\n"
                         "17;31,5;2024-02-01T10:00:00\r\n"));
}

TEST(TableCsv, ElementColumnOnlyWhenTheProjectHasElements)
{
    const TableRows rows = HRows();
    const QString key0 = RecordCommentKeyOf(rows.At(0).Record), key1 = RecordCommentKeyOf(rows.At(1).Record);
    ProjectElements elements;
    Element slab;
    slab.Name = QStringLiteral("Slab, level 2");
    int slabId = 0, wallId = 0;
    ASSERT_FALSE(AddElement(elements, slab, &slabId));
    Element wall;
    wall.Name = QStringLiteral("=Wall");
    ASSERT_FALSE(AddElement(elements, wall, &wallId));
    // In table H only row 1 gets an element. Row 0 is assigned in table D alone, so a lookup by
    // key that forgot the table would wrongly print the wall in its Element field.
    ASSERT_TRUE(AssignRecords(elements, CommentBox::H, std::span(&key1, 1), slabId));
    // The same record key in another table is another record.
    ASSERT_TRUE(AssignRecords(elements, CommentBox::D, std::span(&key0, 1), wallId));

    const char *plain = "Date,Time,Number,\"D, mm\",\"H, mm\",Rebar,Date and time (ISO 8601)\r\n"
                        "05.03.21,09:05:07,07,12,25.3,Rod,2021-03-05T09:05:07\r\n"
                        "15.12.26,23:59:58,123,8,4.0,Rope,2026-12-15T23:59:58\r\n";
    // Elements bring both Element and Excluded, even with nothing excluded, so row 0 ends in two
    // empty fields. The slab's name is quoted for its comma.
    EXPECT_EQ(QString::fromUtf8(TableCsv(rows, LangEng, CsvFormat{}, {}, &elements).mid(3)),
              QString::fromUtf8(
                  "Date,Time,Number,\"D, mm\",\"H, mm\",Rebar,Date and time (ISO 8601),Element,Excluded\r\n"
                  "05.03.21,09:05:07,07,12,25.3,Rod,2021-03-05T09:05:07,,\r\n"
                  "15.12.26,23:59:58,123,8,4.0,Rope,2026-12-15T23:59:58,\"Slab, level 2\",\r\n"));
    // Only the rows asked for, in their order; a name a spreadsheet would run is guarded.
    ASSERT_TRUE(AssignRecords(elements, CommentBox::H, std::span(&key0, 1), wallId));
    EXPECT_EQ(
        QString::fromUtf8(TableCsv(rows, LangRus, CsvFormatFor(QStringLiteral(",")), {1, 0}, &elements)),
        QString::fromUtf8(
            "\xEF\xBB\xBF"
            "Дата;Время;Номер;D, мм;H, мм;Арматура;Дата и время (ISO 8601);Элемент;Исключено\r\n"
            "15.12.26;23:59:58;123;8;4,0;Канаты;2026-12-15T23:59:58;Slab, level 2;\r\n"
            "05.03.21;09:05:07;07;12;25,3;Стержни;2021-03-05T09:05:07;'=Wall;\r\n"));

    // A project without elements, even with assignments left from deleted ones, writes what it
    // always wrote.
    ProjectElements none = elements;
    // The assignments stay and now point at ids that are gone: the extra columns must depend on
    // the element list. Working on a copy keeps elements whole for the scan checks below.
    none.List.clear();
    const ProjectElements empty;
    // The casts give all three pointers one type; without them the type of the braced list cannot
    // be deduced.
    for (const ProjectElements *e : {static_cast<const ProjectElements *>(nullptr), &empty,
                                     static_cast<const ProjectElements *>(&none)}) {
        EXPECT_EQ(TableCsv(rows, LangEng, CsvFormat{}, {}, e), QByteArray("\xEF\xBB\xBF") + plain);
    }

    // Table Scan goes by the key of the scan (of its first record); the points of a scan have no
    // element column.
    TableRows scans(TableKind::Scan);
    scans.Append(MakeRecord(RecordFields{3, 1, 2, 24, 10, 0, 0, 12, 31.5f, 0, 2, 1}), 0, LangEng);
    const QString scanKey = RecordCommentKeyOf(scans.At(0).Record);
    ASSERT_TRUE(AssignRecords(elements, CommentBox::Scan, std::span(&scanKey, 1), slabId));
    EXPECT_TRUE(TableCsv(scans, LangEng, CsvFormat{}, {}, &elements)
                    .endsWith(",2024-02-01T10:00:00,\"Slab, level 2\",\r\n"));
    TableRows points(TableKind::ScanDetail);
    points.Append(scans.At(0).Record, 0, LangEng);
    // This record's scan was just assigned to the slab, so equal output with and without the
    // project shows that points ignore assignments.
    EXPECT_EQ(TableCsv(points, LangEng, CsvFormat{}, {}, &elements), TableCsv(points, LangEng, CsvFormat{}));
}

TEST(TableCsv, ExclusionColumnCarriesTheReasonAlsoWithoutElements)
{
    const TableRows rows = HRows();
    const QString key1 = RecordCommentKeyOf(rows.At(1).Record);
    ProjectElements elements;
    // The reason starts with a minus and holds a comma, so it needs both steps: the apostrophe
    // goes in first, then the quotes go round the result, apostrophe included.
    SetExcluded(elements, CommentBox::H, key1, QStringLiteral("-tie wire, twice"));
    // The same record key in table D is another record: nothing excluded there.
    SetExcluded(elements, CommentBox::D, RecordCommentKeyOf(rows.At(0).Record),
                QStringLiteral("other table"));
    EXPECT_EQ(
        QString::fromUtf8(TableCsv(rows, LangEng, CsvFormat{}, {}, &elements).mid(3)),
        QString::fromUtf8("Date,Time,Number,\"D, mm\",\"H, mm\",Rebar,Date and time (ISO 8601),Excluded\r\n"
                          "05.03.21,09:05:07,07,12,25.3,Rod,2021-03-05T09:05:07,\r\n"
                          "15.12.26,23:59:58,123,8,4.0,Rope,2026-12-15T23:59:58,\"'-tie wire, twice\"\r\n"));
}

TEST(TableCsv, FieldsAreQuotedOnlyWhereTheyMustBe)
{
    struct Case {
        const char *In;
        char Separator;
        const char *Out;
    };
    // Whether a comma needs quotes depends on the separator in use. A quote inside a field is
    // doubled and the field quoted. A CRLF inside a field becomes a lone LF, still in quotes, and
    // an empty text stays empty.
    const Case cases[] = {
        {"plain", ',', "plain"},
        {"a,b", ',', "\"a,b\""},
        {"a,b", ';', "a,b"},
        {"say \"hi\"", ';', "\"say \"\"hi\"\"\""},
        {"two\r\nlines", ';', "\"two\nlines\""},
        {"", ',', ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.In);
        // The separator follows from the decimal point: a comma gives a semicolon, a point gives a
        // comma. The assertion confirms this before the quoting is judged.
        const CsvFormat format = CsvFormatFor(c.Separator == ';' ? QStringLiteral(",") : QStringLiteral("."));
        ASSERT_EQ(format.separator, QLatin1Char(c.Separator));
        EXPECT_EQ(CsvField(QString::fromUtf8(c.In), format), QString::fromUtf8(c.Out));
    }
}

TEST(TableCsv, TextsASpreadsheetWouldRunAsFormulasGetAnApostrophe)
{
    struct Case {
        const char *In;
        const char *DecimalPoint;
        const char *Out;
    };
    // The decimal point decides what counts as a number. With a comma, -1,5 is one and stays bare,
    // the separator being a semicolon. With a point it is text, so it gets the apostrophe and, for
    // its comma, quotes. -1. lacks a digit after the point and is text too.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", ".", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1+1", ".", "'+1+1"},
        {"@SUM(1,2)", ",", "'@SUM(1,2)"},
        {"@SUM(1,2)", ".", "\"'@SUM(1,2)\""},
        {"-1+2", ".", "'-1+2"},
        {"\tcmd", ".", "'\tcmd"},
        {"\r\n=1+1", ",", "\"'\n=1+1\""},
        {"-", ".", "'-"},
        {"-inf", ".", "'-inf"},
        {"-1.", ".", "'-1."},
        {"-1,5", ".", "\"'-1,5\""},
        // Numbers as the tables write them stay numbers.
        {"-1.5", ".", "-1.5"},
        {"-1,5", ",", "-1,5"},
        {"-7", ".", "-7"},
        // Only the first character counts.
        {"a=b", ".", "a=b"},
        {"1-2", ".", "1-2"},
        {" =1", ".", " =1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(CsvField(QString::fromUtf8(c.In), CsvFormatFor(QString::fromUtf8(c.DecimalPoint))),
                  QString::fromUtf8(c.Out));
    }
    // A table's own cells go through the same guard: a negative cover is a number, an infinite one a text.
    TableRows rows(TableKind::H);
    rows.Append(MakeRecord(RecordFields{7, 5, 3, 21, 9, 5, 7, 12, -1.5f, 0}), 0, LangEng);
    // Minus infinity is printed as -inf, which starts with a minus but is no number, so it gets
    // the apostrophe.
    rows.Append(MakeRecord(RecordFields{8, 5, 3, 21, 9, 5, 7, 12, -INFINITY, 0}), 1, LangEng);
    const QString csv = QString::fromUtf8(TableCsv(rows, LangEng, CsvFormat{}));
    EXPECT_TRUE(csv.contains(QStringLiteral(",12,-1.5,Rod,"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(",12,'-inf,Rod,"))) << csv.toStdString();
}

TEST(TableCsv, SeparatorsFollowTheLocale)
{
    EXPECT_EQ(CsvFormatOf(QLocale(QLocale::German, QLocale::Germany)).separator, QLatin1Char(';'));
    EXPECT_EQ(CsvFormatOf(QLocale(QLocale::German, QLocale::Germany)).decimalPoint, QStringLiteral(","));
    EXPECT_EQ(CsvFormatOf(QLocale(QLocale::English, QLocale::UnitedKingdom)).separator, QLatin1Char(','));
    EXPECT_EQ(CsvFormatOf(QLocale::c()).decimalPoint, QStringLiteral("."));
}

namespace
{

// A comment file with the comments of records: [section] key=text, as the program stores them.
QString WriteCommentFile(const QTemporaryDir &dir,
                         const std::vector<std::tuple<CommentBox, ArchiveRecord, QString>> &comments)
{
    QString text;
    // Only these two sections are written; a comment passed for another box would be dropped
    // without notice. A heading appears even without entries.
    for (const CommentBox box : {CommentBox::H, CommentBox::Scan}) {
        text += QStringLiteral("[%1]\r\n").arg(CommentSectionOf(box));
        // Going through all comments once per section lets callers mix boxes freely. The encoding
        // keeps a comment with a line break on one key=text line.
        for (const auto &[b, record, comment] : comments)
            if (b == box)
                text += RecordCommentKeyOf(record) + QLatin1Char('=') + EncodeCommentText(comment) +
                        QStringLiteral("\r\n");
    }
    const QString path = dir.filePath(QStringLiteral("Comment.ini"));
    return WriteBytes(path, EncodeWindows1251(text)) ? path : QString();
}

} // namespace

TEST(TableCsv, CommentsAndScanPointsWithTheFormulaGuard)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TableRows rows = HRows();
    // Scan 4 of three points and scan 9 of two, listed in the scan table's order: 9 first.
    std::vector<ArchiveRecord> archive = MakeScan(4, 3, 10);
    const std::vector<ArchiveRecord> second = MakeScan(9, 2, 11);
    archive.insert(archive.end(), second.begin(), second.end());
    const QByteArray bytes = ArchiveBytes(archive);
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                              std::size_t(bytes.size()));
    TableRows scans(TableKind::Scan);
    // The second argument is the scan's index position: scan 4 was stored first and has 0, scan 9
    // has 1. Row order decides the order of the points.
    scans.Append(second[0], 1, LangEng);
    scans.Append(archive[0], 0, LangEng);
    // The record is that of a real scan, but position 7 lies beyond the two index entries, so the
    // position decides, not the record.
    scans.Append(archive[0], 7, LangEng); // no such scan: no points
    const std::vector<ScanPoint> points =
        ScanPointsOf(image, BuildScanIndex(image.data(), image.size()), scans);
    ASSERT_EQ(points.size(), 5u);

    // The last comment is keyed by the second point of scan 4. Points take the comment of their
    // scan's first record, so it must not appear.
    const QString path = WriteCommentFile(
        dir, {{CommentBox::H, rows.At(0).Record, QStringLiteral("=HYPERLINK(\"x\")")},
              {CommentBox::H, rows.At(1).Record, QStringLiteral("Трещина;\nу опоры")},
              {CommentBox::Scan, second[0], QStringLiteral("@SUM(1)")},
              {CommentBox::Scan, archive[1], QStringLiteral("a point's key, not the scan's")}});
    ASSERT_FALSE(path.isEmpty());
    const StoredComments h(path, CommentBox::H), scan(path, CommentBox::Scan);
    // The LF given above is read back as CRLF, and the export below writes it as LF again inside
    // the quoted field.
    EXPECT_EQ(h.Of(rows.At(1).Record), QStringLiteral("Трещина;\r\nу опоры"));

    EXPECT_EQ(TableCsv(rows, LangRus, CsvFormatFor(QStringLiteral(",")), {}, nullptr, &h).toStdString(),
              std::string("\xEF\xBB\xBF"
                          "Дата;Время;Номер;D, мм;H, мм;Арматура;Дата и время (ISO 8601);Комментарий\r\n"
                          "05.03.21;09:05:07;07;12;25,3;Стержни;2021-03-05T09:05:07;"
                          "\"'=HYPERLINK(\"\"x\"\")\"\r\n"
                          "15.12.26;23:59:58;123;8;4,0;Канаты;2026-12-15T23:59:58;"
                          "\"Трещина;\nу опоры\"\r\n"));
    // Each point repeats the number, date, time and comment of its scan; the comment gets the same
    // formula guard.
    EXPECT_EQ(ScanPointsCsv(points, LangEng, CsvFormat{}, &scan).toStdString(),
              std::string("\xEF\xBB\xBF"
                          "Scan number,Date,Time,Point,\"H, mm\",Comment\r\n"
                          "09,01.01.24,11:00:00,1,10.0,'@SUM(1)\r\n"
                          "09,01.01.24,11:00:00,2,11.0,'@SUM(1)\r\n"
                          "04,01.01.24,10:00:00,1,10.0,\r\n"
                          "04,01.01.24,10:00:00,2,11.0,\r\n"
                          "04,01.01.24,10:00:00,3,12.0,\r\n"));
}

// A count of 0 stands for the whole table and a missing kind for the whole project; any other
// count is a number of selected rows.
TEST(TableCsv, ExportScopeSaysWhatIsWrittenWithTheRussianPluralForms)
{
    const struct {
        std::optional<TableKind> Kind;
        std::size_t Rows;
        const char *Rus;
        const char *Eng;
    } cases[] = {
        {TableKind::H, 0, "вся таблица H", "the whole table H"},
        {TableKind::Scan, 0, "вся таблица сканирования", "the whole table Scan"},
        {std::nullopt, 0, "весь проект", "the whole project"},
        {TableKind::H, 1, "1 выделенная строка таблицы H", "1 selected row of table H"},
        {TableKind::D, 2, "2 выделенные строки таблицы D", "2 selected rows of table D"},
        {TableKind::H, 4, "4 выделенные строки таблицы H", "4 selected rows of table H"},
        {TableKind::H, 5, "5 выделенных строк таблицы H", "5 selected rows of table H"},
        {TableKind::H, 11, "11 выделенных строк таблицы H", "11 selected rows of table H"},
        {TableKind::H, 12, "12 выделенных строк таблицы H", "12 selected rows of table H"},
        {TableKind::H, 21, "21 выделенная строка таблицы H", "21 selected rows of table H"},
        {TableKind::H, 23, "23 выделенные строки таблицы H", "23 selected rows of table H"},
        {TableKind::H, 60, "60 выделенных строк таблицы H", "60 selected rows of table H"},
        {TableKind::H, 111, "111 выделенных строк таблицы H", "111 selected rows of table H"},
        {TableKind::Scan, 102, "102 выделенные строки таблицы сканирования",
         "102 selected rows of table Scan"},
    };
    // Russian goes by the last digits: 1 but not 11 takes the singular, 2 to 4 but not 12 to 14
    // the second form, the rest the third. So 21 gives строка, 102 строки, 12 and 111 строк.
    // English uses the singular for 1 alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Eng);
        EXPECT_EQ(ExportScopeText(c.Kind, c.Rows, LangRus), QString::fromUtf8(c.Rus));
        EXPECT_EQ(ExportScopeText(c.Kind, c.Rows, LangEng), QString::fromUtf8(c.Eng));
    }
}
