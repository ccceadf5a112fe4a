// The XLSX workbook of table rows: sheets, numbers as numbers, dates as dates, column widths, the
// element column and the elements' sheet; read back with unzip.

#include "TablesTestData.h"

#include "app/CodePage.h"
#include "elements/Elements.h"
#include "tables/Comments.h"
#include "tables/TableXlsx.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using tablestest::MakeRecord;
using tablestest::RecordFields;

namespace
{

// One part of the workbook, or an empty text when unzip cannot give it.
QString Part(const QString &xlsx, const QString &part)
{
    // The -p switch makes unzip write the part's bytes to its standard output, so nothing is
    // unpacked to disk.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, part});
    // waitForFinished returns false both when unzip cannot start and when it takes longer than 60
    // s. A part missing from the archive shows up as a nonzero exit code. All of these end in the
    // same empty text.
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The cell's XML element, for example <c r="E2" s="4"><v>25.3</v></c>.
QString CellXml(const QString &sheet, const QString &ref)
{
    // The quote right after the reference ends it, so a search for A1 does not stop at A10.
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(ref));
    // With no match captured(0) is an empty string, which is why the tests can use isEmpty() to
    // say that a cell is absent.
    return re.match(sheet).captured(0);
}

// The workbook's shared strings, in their order.
QStringList SharedStrings(const QString &xlsx)
{
    // A cell refers to a shared string by its position, so the order here must be that of the
    // part. An entry the pattern skipped would shift the index of all entries after it.
    QStringList strings;
    const QString part = Part(xlsx, QStringLiteral("xl/sharedStrings.xml"));
    auto it = QRegularExpression(QStringLiteral("<si><t[^>]*>(.*?)</t></si>")).globalMatch(part);
    // The captured text is still XML. Turning &amp; back is what lets a test compare with a plain
    // "Deck & slab".
    while (it.hasNext())
        strings << it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return strings;
}

// What a cell holds: its text, the number as written, or nothing for no cell.
QString CellValue(const QStringList &strings, const QString &sheet, const QString &ref)
{
    // A cell marked t="s" holds an index: <v>12</v> there means strings[12], while without the
    // mark 12 is the number itself. An absent cell has neither mark nor value and gives an empty
    // text, and so does an index outside the list.
    const QString cell = CellXml(sheet, ref);
    const QString v = QRegularExpression(QStringLiteral("<v>(.*?)</v>")).match(cell).captured(1);
    return cell.contains(QStringLiteral("t=\"s\"")) ? strings.value(v.toInt()) : v;
}

// Three records numbered 7, 8 and 9, which land in sheet rows 2, 3 and 4 because row 1 is the
// header. The tests address them by index 0 to 2, so a change of order or count here moves the
// cells they expect.
TableRows HRows()
{
    TableRows rows(TableKind::H);
    RecordFields a;
    a.Number = 7;
    a.Day = 15;
    a.Month = 3;
    // Two digits stand for 2021, as the day number 44270 expected in A2 shows.
    a.Year = 21;
    a.Hour = 9;
    a.Minute = 5;
    a.Second = 7;
    // 25.25 is exact in binary, a true tie between 25.2 and 25.3. It therefore fixes the rounding
    // direction: the sheet must hold 25.3.
    a.Cover = 25.25f;
    a.Rebar = 1;
    rows.Append(MakeRecord(a), 0, LangEng);
    RecordFields b = a;
    b.Number = 8;
    b.Cover = 31.0f;
    b.Day = 31;
    b.Month = 2; // no such date: written as the table's text
    rows.Append(MakeRecord(b), 1, LangEng);
    // Copied from a and not from b, so this record has the valid date 15.03.21 again.
    RecordFields c = a;
    c.Number = 9;
    c.Cover = 12.5f;
    rows.Append(MakeRecord(c), 2, LangEng);
    return rows;
}

// The test framework builds a new fixture for each test, so each one writes into its own
// directory, which QTemporaryDir deletes together with its files when the fixture is destroyed.
class Xlsx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        // QProcess::execute gives a negative number when the program cannot be started or crashes,
        // and its exit code otherwise. Without unzip each Part call would return an empty text and
        // the tests would fail with misleading messages.
        ASSERT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-v")}) >= 0, true);
    }
    // This builds a name and creates nothing, so a subdirectory named here does not exist unless a
    // test makes it.
    QString Path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(Xlsx, NumbersDatesAndWidths)
{
    TableRows rows = HRows();
    RecordFields infinite;
    // Appended as the fourth record, so its cover is looked for in E5.
    infinite.Cover = -INFINITY;
    rows.Append(MakeRecord(infinite), 3, LangEng);
    const QString path = Path("h.xlsx");
    QString error;
    // The empty braces are the row selection, and an empty selection means all rows: the checks
    // below reach the fourth record. The sheet refers to the rows by pointer, so they must live
    // through the call.
    ASSERT_TRUE(WriteTableXlsx(path, {{XlsxSheetName(TableKind::H, LangEng), &rows, {}}}, LangEng, &error))
        << error.toStdString();
    const QString book = Part(path, "xl/workbook.xml");
    EXPECT_TRUE(book.contains("name=\"Cover\"")) << book.toStdString();
    const QString sheet = Part(path, "xl/worksheets/sheet1.xml");
    // Checks that something is absent would also hold for an empty text, so the test stops here if
    // the sheet could not be read.
    ASSERT_FALSE(sheet.isEmpty());
    // Header texts are strings (shared), the cover a number with its tenth.
    EXPECT_TRUE(CellXml(sheet, "A1").contains("t=\"s\""));
    EXPECT_TRUE(CellXml(sheet, "E2").contains("<v>25.3</v>")) << CellXml(sheet, "E2").toStdString();
    // In a sheet's XML a cell without a t attribute is a number.
    EXPECT_FALSE(CellXml(sheet, "E2").contains("t=\""));
    EXPECT_TRUE(CellXml(sheet, "C2").contains("<v>7</v>"));
    EXPECT_TRUE(CellXml(sheet, "D2").contains("<v>12</v>"));
    // 15.03.2021 is day 44270 of the spreadsheet calendar; 09:05:07 is 32707 s of 86400.
    EXPECT_TRUE(CellXml(sheet, "A2").contains("<v>44270</v>")) << CellXml(sheet, "A2").toStdString();
    // The s attribute picks a style. Without a date format behind it, a reader would see the bare
    // number 44270.
    EXPECT_TRUE(CellXml(sheet, "A2").contains(" s=\""));
    // 9 h 5 min 7 s is 32400 + 300 + 7 = 32707 s, and 32707 / 86400 = 0.37855324074... The closing
    // tag is left out of the comparison, so the number of digits written after this prefix is
    // free.
    EXPECT_TRUE(CellXml(sheet, "B2").contains("<v>0.3785532407407"));
    // Date and time in one cell are the sum of the day number in A2 and the fraction in B2.
    EXPECT_TRUE(CellXml(sheet, "G2").contains("<v>44270.378553240"));
    // The impossible date stays the table's text.
    EXPECT_TRUE(CellXml(sheet, "A3").contains("t=\"s\""));
    EXPECT_TRUE(CellXml(sheet, "E3").contains("<v>31</v>"));
    // A cover that is no number is a text cell as it stands: a workbook's strings are never formulas.
    EXPECT_TRUE(CellXml(sheet, "E5").contains("t=\"s\"")) << CellXml(sheet, "E5").toStdString();
    EXPECT_FALSE(sheet.contains(QStringLiteral("<f>")));
    // Every column has a width.
    EXPECT_EQ(sheet.count(QStringLiteral("<col ")), 7);
    const QString styles = Part(path, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("formatCode=\"dd.mm.yy\""));
    // This format brings back the decimal that the stored value drops: the 31 in E3 is shown as
    // 31.0.
    EXPECT_TRUE(styles.contains("formatCode=\"0.0\""));
    const QString strings = Part(path, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(">Date and time (ISO 8601)<"));
    // The angle brackets on both sides make this a match of the whole string, not of a part of a
    // longer one.
    EXPECT_TRUE(strings.contains(">-inf<"));
}

TEST_F(Xlsx, SelectionAndASheetPerTable)
{
    const TableRows h = HRows();
    TableRows d(TableKind::D);
    // The diameter table borrows the first cover record, as this test looks at the sheet names and
    // not at the values in this sheet.
    d.Append(h.At(0).Record, 0, LangRus);
    TableRows scan(TableKind::Scan);
    const QString path = Path("project.xlsx");
    // The selection {2, 0} holds zero-based row indexes, in the order in which they are to be
    // written: index 2 is number 9 and index 0 is number 7, and number 8 is left out. The parts
    // sheet1.xml to sheet3.xml follow the order of this list.
    ASSERT_TRUE(WriteTableXlsx(path,
                               {{XlsxSheetName(TableKind::H, LangRus), &h, {2, 0}},
                                {XlsxSheetName(TableKind::D, LangRus), &d, {}},
                                {XlsxSheetName(TableKind::Scan, LangRus), &scan, {}}},
                               LangRus));
    const QString book = Part(path, "xl/workbook.xml");
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"Толщина слоя\"")));
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"Диаметр\"")));
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"Сканирование\"")));
    const QString sheet = Part(path, "xl/worksheets/sheet1.xml");
    // The rows in the order asked: number 9 first, then 7; nothing more.
    EXPECT_TRUE(CellXml(sheet, "C2").contains("<v>9</v>"));
    EXPECT_TRUE(CellXml(sheet, "C3").contains("<v>7</v>"));
    EXPECT_TRUE(CellXml(sheet, "C4").isEmpty());
    EXPECT_TRUE(Part(path, "xl/sharedStrings.xml").contains(QStringLiteral(">Дата<")));
    // An empty table gives its header line alone.
    const QString third = Part(path, "xl/worksheets/sheet3.xml");
    EXPECT_FALSE(CellXml(third, "A1").isEmpty());
    EXPECT_TRUE(CellXml(third, "A2").isEmpty());
}

TEST_F(Xlsx, ElementColumnOnlyWhenTheProjectHasElements)
{
    const TableRows rows = HRows();
    ProjectElements elements;
    Element deck;
    // The ampersand has to be escaped in the workbook's XML, so this name also checks that it
    // survives the way there and back.
    deck.Name = QStringLiteral("Deck & slab");
    int id = 0;
    // AddElement's result is false on success, the reverse of AssignRecords below. The new
    // element's id comes back through the last argument.
    ASSERT_FALSE(AddElement(elements, deck, &id));
    // Elements refer to a record by a key computed from it and not by its row. Index 1 is the
    // record in sheet row 3, hence the name expected in H3.
    const QString key = RecordCommentKeyOf(rows.At(1).Record);
    ASSERT_TRUE(AssignRecords(elements, CommentBox::H, std::span(&key, 1), id));
    // The copy must be taken before SetExcluded, so that it has no exclusion either and its sheet
    // can be compared with the plain one.
    ProjectElements none = elements; // assignments left, no element
    none.List.clear();
    SetExcluded(elements, CommentBox::H, key, QStringLiteral("=tie wire"));

    const QString path = Path("elements.xlsx");
    // Four sheets over the same rows: with elements, with elements and a selection, with an empty
    // element list, and with no elements at all. Differences between them come from the selection
    // and the elements alone.
    ASSERT_TRUE(WriteTableXlsx(path,
                               {{"All", &rows, {}, &elements},
                                {"Some", &rows, {2, 1}, &elements},
                                {"None", &rows, {}, &none},
                                {"Plain", &rows, {}, nullptr}},
                               LangEng));
    const QStringList strings = SharedStrings(path);
    const QString all = Part(path, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(CellValue(strings, all, "H1"), QStringLiteral("Element"));
    EXPECT_EQ(CellValue(strings, all, "H2"), QString());
    EXPECT_EQ(CellValue(strings, all, "H3"), QStringLiteral("Deck & slab"));
    EXPECT_EQ(CellValue(strings, all, "H4"), QString());
    EXPECT_EQ(CellValue(strings, all, "I1"), QStringLiteral("Excluded"));
    EXPECT_EQ(CellValue(strings, all, "I3"), QStringLiteral("=tie wire"));
    EXPECT_TRUE(CellXml(all, "I3").contains("t=\"s\""));
    EXPECT_EQ(CellValue(strings, all, "I2"), QString());
    // The seven columns of the table plus Element and Excluded.
    EXPECT_EQ(all.count(QStringLiteral("<col ")), 9);
    // The selection {2, 1} puts number 9 in row 2 and number 8 in row 3. The element name has to
    // follow its record, not the row's position in the table.
    const QString some = Part(path, "xl/worksheets/sheet2.xml");
    EXPECT_EQ(CellValue(strings, some, "C2"), QStringLiteral("9"));
    EXPECT_EQ(CellValue(strings, some, "H2"), QString());
    EXPECT_EQ(CellValue(strings, some, "H3"), QStringLiteral("Deck & slab"));
    // Without elements the sheet is the one written before elements existed.
    const QString plain = Part(path, "xl/worksheets/sheet4.xml");
    EXPECT_EQ(plain.count(QStringLiteral("<col ")), 7);
    // The whole XML is compared: an empty element list must give exactly what a null pointer
    // gives, even with assignments left over.
    EXPECT_EQ(Part(path, "xl/worksheets/sheet3.xml"), plain);
}

TEST_F(Xlsx, ElementsSheetHasALinePerElementWithItsVerdict)
{
    ProjectElements elements;
    int slab = 0, wall = 0, beam = 0;
    Element e;
    e.Name = QStringLiteral("Slab S1");
    e.Kind = ElementKind::Slab;
    e.Location = QStringLiteral("Level 2");
    e.Requirement = ElementRequirement{25.0, {}, {}, {}, FitKind::Normal};
    ASSERT_FALSE(AddElement(elements, e, &slab));
    // The same variable is reused, so the wall keeps the slab's requirement of 25 mm. What should
    // differ has to be set or cleared before each AddElement.
    e.Name = QStringLiteral("Wall W1");
    e.Kind = ElementKind::Wall;
    e.Location.clear();
    ASSERT_FALSE(AddElement(elements, e, &wall));
    e.Name = QStringLiteral("Beam");
    e.Kind = ElementKind::Beam;
    e.Requirement.reset(); // the project's, which is not set
    ASSERT_FALSE(AddElement(elements, e, &beam));

    // The slab: ten readings of 30 and ten of 40, and one of 1 mm excluded; the wall: 20, 22, 24;
    // two readings of 50 without element.
    TableRows h(TableKind::H);
    // Counted on across both tables, so that each record gets a number of its own although the
    // covers repeat.
    std::uint32_t number = 0;
    // Appends one reading and returns its key, which the caller needs to exclude it. An element of
    // 0 leaves the reading unassigned.
    const auto add = [&](TableRows &rows, CommentBox table, float cover, int element) {
        RecordFields f;
        f.Number = ++number;
        f.Cover = cover;
        rows.Append(MakeRecord(f), number, LangEng);
        const QString key = RecordCommentKeyOf(rows.At(rows.Size() - 1).Record);
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a key.
        EXPECT_TRUE(element == 0 || AssignRecords(elements, table, std::span(&key, 1), element));
        return key;
    };
    for (int i = 0; i < 20; ++i)
        add(h, CommentBox::H, i % 2 ? 30.0f : 40.0f, slab);
    // The argument is evaluated first, so the reading is added and assigned to the slab before it
    // is excluded. If it still counted, the slab would show n = 21 and a minimum of 1 instead of
    // 20 and 30.
    SetExcluded(elements, CommentBox::H, add(h, CommentBox::H, 1.0f, slab), QStringLiteral("tie wire"));
    for (const float c : {20.0f, 22.0f, 24.0f})
        add(h, CommentBox::H, c, wall);
    add(h, CommentBox::H, 50.0f, 0);
    add(h, CommentBox::H, 50.0f, 0);
    TableRows d(TableKind::D);
    add(d, CommentBox::D, 33.0f, 0);

    // The summary holds pointers to the elements and both tables, so later changes to them show in
    // the next write without filling it again.
    XlsxElementsSheet summary;
    summary.Elements = &elements;
    summary.H = &h;
    summary.D = &d;
    const QString path = Path("summary.xlsx");
    ASSERT_TRUE(WriteTableXlsx(path, {{"H", &h, {}, &elements}}, LangEng, nullptr, &summary));
    EXPECT_TRUE(Part(path, "xl/workbook.xml").contains("name=\"Elements\""));
    const QStringList strings = SharedStrings(path);
    const QString sheet = Part(path, "xl/worksheets/sheet2.xml");
    const char *const headers[] = {
        "Table",       "Element",          "Kind",      "Location",       "n",      "Mean, mm", "s, mm",
        "Minimum, mm", "5 % quantile, mm", "c_min, mm", "Below c_min, %", "Verdict"};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(CellValue(strings, sheet, QChar(u'A' + c) + QStringLiteral("1")),
                  QString::fromUtf8(headers[c]));

    // Marks a cell that is expected to be empty, as opposed to one that holds 0.
    const double none = NAN;
    // Each of the 20 readings lies 5 mm from the mean of 35, so the squares add up to 20 * 25 =
    // 500. Divided by n - 1 = 19 and rooted this gives about 5.13.
    const double sd = std::sqrt(20 * 25.0 / 19); // of ten 30s and ten 40s
    struct Line {
        const char *Texts[4]; // table, element, kind, location
        double Numbers[7];    // n, mean, s, minimum, quantile, c_min, share below c_min
        const char *Verdict;
    };
    // The expected quantile is the mean less 1.645 s. For the slab that is 35 - 8.44 = 26.56,
    // above the 25 mm required; for the wall it is 22 - 3.29 = 18.71. The two unassigned readings
    // are equal, so s is 0 and the quantile is the mean, 50. The beam has no readings, so its
    // statistics stay empty and n is 0.
    const Line lines[] = {
        {{"Cover", "Slab S1", "slab", "Level 2"}, {20, 35, sd, 30, 35 - 1.645 * sd, 25, 0}, "met"},
        {{"Cover", "Wall W1", "wall", ""},
         {3, 22, 2, 20, 22 - 1.645 * 2, 25, 100},
         "not met: 3 of 3 readings below c_min 25 mm"}, // too few for the quantile, all below c_min
        {{"Cover", "Beam", "beam", ""}, {0, none, none, none, none, none, none}, "requirement not set"},
        {{"Cover", "without element", "", ""}, {2, 50, 0, 50, 50, none, none}, "requirement not set"},
    };
    for (int i = 0; i < int(std::size(lines)); ++i) {
        const Line &l = lines[i];
        const QString row = QString::number(i + 2);
        SCOPED_TRACE(row.toStdString());
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(CellValue(strings, sheet, QChar(u'A' + c) + row), QString::fromUtf8(l.Texts[c]));
        for (int c = 0; c < 7; ++c) {
            const QString value = CellValue(strings, sheet, QChar(u'E' + c) + row);
            // NaN compares unequal to everything, itself included, so it needs its own branch;
            // EXPECT_NEAR could not succeed with it.
            if (std::isnan(l.Numbers[c]))
                EXPECT_TRUE(value.isEmpty()) << c << ": " << value.toStdString();
            else
                EXPECT_NEAR(value.toDouble(), l.Numbers[c], 0.01) << c << ": " << value.toStdString();
        }
        EXPECT_EQ(CellValue(strings, sheet, QStringLiteral("L") + row), QString::fromUtf8(l.Verdict));
    }
    // Table D has no lines while none of its readings belongs to an element.
    EXPECT_TRUE(CellXml(sheet, "A6").isEmpty());

    // Once one does, its lines follow; in Russian.
    add(d, CommentBox::D, 31.0f, wall);
    // With two tables in the list the elements' sheet moves from sheet2.xml to sheet3.xml.
    ASSERT_TRUE(WriteTableXlsx(path, {{"H", &h, {}, &elements}, {"D", &d, {}, &elements}}, LangRus, nullptr,
                               &summary));
    EXPECT_TRUE(Part(path, "xl/workbook.xml").contains(QStringLiteral("name=\"Элементы\"")));
    const QStringList ru = SharedStrings(path);
    const QString sheetRu = Part(path, "xl/worksheets/sheet3.xml");
    EXPECT_EQ(CellValue(ru, sheetRu, "A2"), QStringLiteral("Толщина слоя"));
    EXPECT_EQ(CellValue(ru, sheetRu, "C2"), QStringLiteral("плита"));
    EXPECT_EQ(CellValue(ru, sheetRu, "L2"), QStringLiteral("выполнено"));
    // Each table takes four lines: slab, wall, beam and the readings without element. The cover
    // has rows 2 to 5 and the diameter rows 6 to 9, so row 7 is the wall with its one reading of
    // 31 and row 9 the unassigned 33.
    EXPECT_EQ(CellValue(ru, sheetRu, "A6"), QStringLiteral("Диаметр"));
    EXPECT_EQ(CellValue(ru, sheetRu, "B7"), QStringLiteral("Wall W1"));
    EXPECT_EQ(CellValue(ru, sheetRu, "E7"), QStringLiteral("1"));
    EXPECT_EQ(CellValue(ru, sheetRu, "B9"), QStringLiteral("без элемента"));
    EXPECT_EQ(CellValue(ru, sheetRu, "E9"), QStringLiteral("1"));
    EXPECT_TRUE(CellXml(sheetRu, "A10").isEmpty());

    // A project without elements gets no such sheet.
    const ProjectElements empty;
    summary.Elements = &empty;
    ASSERT_TRUE(WriteTableXlsx(path, {{"H", &h, {}, &empty}}, LangEng, nullptr, &summary));
    // The space after "<sheet" leaves the enclosing <sheets> element uncounted, so the 1 is the
    // table's own sheet.
    EXPECT_EQ(Part(path, "xl/workbook.xml").count(QStringLiteral("<sheet ")), 1);
}

TEST_F(Xlsx, CommentColumnAndScanPointsSheetKeepFormulasAsTexts)
{
    const TableRows rows = HRows();
    const std::vector<ArchiveRecord> scan = tablestest::MakeScan(9, 2, 11);
    // Both points name scan[0] first and differ in the second record. The comment is stored under
    // the key of scan[0] and is expected at the second point too, so it is looked up by the first
    // record of the pair.
    const std::vector<ScanPoint> points{{scan[0], scan[0]}, {scan[0], scan[1]}};
    ProjectElements elements;
    Element deck;
    deck.Name = QStringLiteral("Deck");
    int id = 0;
    ASSERT_FALSE(AddElement(elements, deck, &id));
    const QString key = RecordCommentKeyOf(rows.At(0).Record);
    ASSERT_TRUE(AssignRecords(elements, CommentBox::H, std::span(&key, 1), id));

    QString text = QStringLiteral("[CommentH]\r\n%1=1+2\r\n%2=Трещина\r\n[CommentScan]\r\n%3=@SUM(A1)\r\n")
                       .arg(RecordCommentKeyOf(rows.At(0).Record), RecordCommentKeyOf(rows.At(2).Record),
                            RecordCommentKeyOf(scan[0]));
    // The line becomes the key followed by "==1+2": the first equals sign ends the key and the
    // second belongs to the comment, which must come back as "=1+2".
    text.replace(QStringLiteral("1+2"), QStringLiteral("=1+2"));
    const QString commentPath = Path("Comment.ini");
    // The comment file is read as Windows-1251, so the Cyrillic comment has to be encoded that way
    // to come back whole.
    ASSERT_TRUE(tablestest::WriteBytes(commentPath, EncodeWindows1251(text)));
    // Two readers of one file, each for its own section: [CommentH] and [CommentScan].
    const StoredComments h(commentPath, CommentBox::H), scans(commentPath, CommentBox::Scan);

    const QString path = Path("comments.xlsx");
    XlsxElementsSheet summary;
    summary.Elements = &elements;
    summary.H = &rows;
    const XlsxScanPointsSheet pointSheet{&points, &scans};
    ASSERT_TRUE(
        WriteTableXlsx(path, {{"H", &rows, {}, &elements, &h}}, LangEng, nullptr, &summary, &pointSheet));
    // The tables, then the scan points, then the elements.
    const QString book = Part(path, "xl/workbook.xml");
    EXPECT_LT(book.indexOf(QStringLiteral("name=\"H\"")),
              book.indexOf(QStringLiteral("name=\"Scan points\"")));
    EXPECT_LT(book.indexOf(QStringLiteral("name=\"Scan points\"")),
              book.indexOf(QStringLiteral("name=\"Elements\"")));

    const QStringList strings = SharedStrings(path);
    const QString table = Part(path, "xl/worksheets/sheet1.xml");
    // The comment after the date and time, the element last.
    EXPECT_EQ(CellValue(strings, table, "H1"), QStringLiteral("Comment"));
    // The comment column takes H, so the element, which stands in H when a sheet has no comments,
    // moves on to I.
    EXPECT_EQ(CellValue(strings, table, "I1"), QStringLiteral("Element"));
    EXPECT_EQ(CellValue(strings, table, "H2"), QStringLiteral("=1+2"));
    EXPECT_TRUE(CellXml(table, "H2").contains("t=\"s\""));
    EXPECT_EQ(CellValue(strings, table, "I2"), QStringLiteral("Deck"));
    EXPECT_EQ(CellValue(strings, table, "H3"), QString());
    EXPECT_EQ(CellValue(strings, table, "H4"), QStringLiteral("Трещина"));

    const QString sheet = Part(path, "xl/worksheets/sheet2.xml");
    const char *header[] = {"Scan number", "Date", "Time", "Point", "H, mm", "Comment"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(CellValue(strings, sheet, QChar(u'A' + c) + QStringLiteral("1")),
                  QString::fromUtf8(header[c]));
    // Numbers as numbers, the date as a date (1 January 2024 is day 45292), the comment a text.
    EXPECT_EQ(CellValue(strings, sheet, "A3"), QStringLiteral("9"));
    EXPECT_EQ(CellValue(strings, sheet, "B3"), QStringLiteral("45292"));
    EXPECT_EQ(CellValue(strings, sheet, "D3"), QStringLiteral("2"));
    EXPECT_EQ(CellValue(strings, sheet, "E3"), QStringLiteral("11"));
    // Spreadsheet programs can take a typed text that begins with @ for a formula, just as with an
    // equals sign, so both beginnings are tried.
    EXPECT_EQ(CellValue(strings, sheet, "F3"), QStringLiteral("@SUM(A1)"));
    EXPECT_TRUE(CellXml(sheet, "F3").contains("t=\"s\""));
    EXPECT_TRUE(CellXml(sheet, "A4").isEmpty());
    EXPECT_FALSE(table.contains(QStringLiteral("<f>")) || sheet.contains(QStringLiteral("<f>")));
}

TEST_F(Xlsx, FailureLeavesAnOlderFileAndNoTemporaryOne)
{
    const TableRows rows = HRows();
    QString error;
    // The directory "missing" was not created, so the file cannot be opened for writing; the call
    // must return false and fill in the error text.
    EXPECT_FALSE(WriteTableXlsx(Path("missing/h.xlsx"), {{"H", &rows, {}}}, LangEng, &error));
    EXPECT_FALSE(error.isEmpty());
    // A workbook over an older file replaces it whole, leaving nothing else behind.
    const QString path = Path("old.xlsx");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older");
    // Closing flushes the old content to disk and releases the file before the workbook takes its
    // place.
    old.close();
    ASSERT_TRUE(WriteTableXlsx(path, {{"H", &rows, {}}}, LangEng));
    EXPECT_TRUE(Part(path, "xl/workbook.xml").contains("name=\"H\""));
    // Comparing the whole listing also shows a temporary file left beside the workbook, as it
    // would be a second name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.xlsx")});
}

// A text longer than a cell of a workbook holds is cut to 32,767 characters, the last of them "…",
// and told; texts up to that length stay whole, and a character of two units is never split.
TEST_F(Xlsx, TextsLongerThanACellHoldsAreCutMarkedAndTold)
{
    const QString exact(XlsxCellMaxLength, QLatin1Char('e'));
    // Lengths are counted in UTF-16 units, and the emoji takes two. After 32765 letters its first
    // half would be unit 32766, the last place before the mark, so the whole emoji goes and the
    // result is 32766 units long, one below the limit.
    const struct {
        QString Text;
        QString Kept;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("short"), QStringLiteral("short")},
        {exact, exact},
        {exact + QLatin1Char('x'), exact.left(32766) + QChar(0x2026)},
        {QString(32765, QLatin1Char('a')) + QStringLiteral("😀tail"),
         QString(32765, QLatin1Char('a')) + QChar(0x2026)},
        {QString(1 << 20, QLatin1Char('m')), QString(32766, QLatin1Char('m')) + QChar(0x2026)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.size());
        const QString kept = XlsxCellText(c.Text);
        EXPECT_EQ(kept, c.Kept);
        EXPECT_LE(kept.size(), XlsxCellMaxLength);
    }

    // In a workbook: the locations of two elements.
    const TableRows rows = HRows();
    ProjectElements elements;
    const QString longLocation = QString(40000, QLatin1Char('c'));
    // The order of adding is the order of the lines: Deck in row 2, Pier in row 3, Wall in row 4.
    // The short location in the middle shows that a cut does not affect its neighbours.
    for (const char *name : {"Deck", "Pier", "Wall"}) {
        Element e;
        e.Name = QString::fromLatin1(name);
        e.Location = e.Name == QStringLiteral("Pier") ? QStringLiteral("north") : longLocation;
        ASSERT_FALSE(AddElement(elements, e));
    }
    const QString path = Path("long.xlsx");
    XlsxElementsSheet summary;
    summary.Elements = &elements;
    summary.H = &rows;
    XlsxCutCells cut;
    // A value the write cannot produce here, so a count added to the old one would be seen.
    cut.Count = 99; // reset by the write
    ASSERT_TRUE(WriteTableXlsx(path, {{"H", &rows, {}, &elements, nullptr}}, LangEng, nullptr, &summary,
                               nullptr, &cut));
    // Deck and Wall are both cut and counted, but sheet, row and column name the first of them,
    // D2. Rows and columns count from 1, so column 4 is D.
    EXPECT_EQ(cut.Count, 2u);
    EXPECT_EQ(cut.Sheet, QStringLiteral("Elements"));
    EXPECT_EQ(cut.Row, 2); // the header is row 1
    EXPECT_EQ(cut.Column, 4);
    const QStringList strings = SharedStrings(path);
    const QString sheet = Part(path, "xl/worksheets/sheet2.xml");
    EXPECT_EQ(CellValue(strings, sheet, "D2"), longLocation.left(32766) + QChar(0x2026));
    EXPECT_EQ(CellValue(strings, sheet, "D3"), QStringLiteral("north"));
    EXPECT_EQ(CellValue(strings, sheet, "D4"), longLocation.left(32766) + QChar(0x2026));
}

} // namespace
