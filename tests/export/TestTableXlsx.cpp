// The XLSX workbook of table rows: sheets, numbers as numbers, dates as dates, column widths; read
// back with unzip.

#include "TablesTestData.h"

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
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, part});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The cell's XML element, for example <c r="E2" s="4"><v>25.3</v></c>.
QString CellXml(const QString &sheet, const QString &ref)
{
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(ref));
    return re.match(sheet).captured(0);
}

TableRows HRows()
{
    TableRows rows(TableKind::H);
    RecordFields a;
    a.Number = 7;
    a.Day = 15;
    a.Month = 3;
    a.Year = 21;
    a.Hour = 9;
    a.Minute = 5;
    a.Second = 7;
    a.Cover = 25.25f;
    a.Rebar = 1;
    rows.Append(MakeRecord(a), 0, LangEng);
    RecordFields b = a;
    b.Number = 8;
    b.Cover = 31.0f;
    b.Day = 31;
    b.Month = 2; // no such date: written as the table's text
    rows.Append(MakeRecord(b), 1, LangEng);
    RecordFields c = a;
    c.Number = 9;
    c.Cover = 12.5f;
    rows.Append(MakeRecord(c), 2, LangEng);
    return rows;
}

class Xlsx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-v")}) >= 0, true);
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(Xlsx, NumbersDatesAndWidths)
{
    TableRows rows = HRows();
    RecordFields infinite;
    infinite.Cover = -INFINITY;
    rows.Append(MakeRecord(infinite), 3, LangEng);
    const QString path = Path("h.xlsx");
    QString error;
    ASSERT_TRUE(WriteTableXlsx(path, {{XlsxSheetName(TableKind::H, LangEng), &rows, {}}}, LangEng, &error))
        << error.toStdString();
    const QString book = Part(path, "xl/workbook.xml");
    EXPECT_TRUE(book.contains("name=\"Cover\"")) << book.toStdString();
    const QString sheet = Part(path, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.isEmpty());
    // Header texts are strings (shared), the cover a number with its tenth.
    EXPECT_TRUE(CellXml(sheet, "A1").contains("t=\"s\""));
    EXPECT_TRUE(CellXml(sheet, "E2").contains("<v>25.3</v>")) << CellXml(sheet, "E2").toStdString();
    EXPECT_FALSE(CellXml(sheet, "E2").contains("t=\""));
    EXPECT_TRUE(CellXml(sheet, "C2").contains("<v>7</v>"));
    EXPECT_TRUE(CellXml(sheet, "D2").contains("<v>12</v>"));
    // 15.03.2021 is day 44270 of the spreadsheet calendar; 09:05:07 is 32707 s of 86400.
    EXPECT_TRUE(CellXml(sheet, "A2").contains("<v>44270</v>")) << CellXml(sheet, "A2").toStdString();
    EXPECT_TRUE(CellXml(sheet, "A2").contains(" s=\""));
    EXPECT_TRUE(CellXml(sheet, "B2").contains("<v>0.3785532407407"));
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
    EXPECT_TRUE(styles.contains("formatCode=\"0.0\""));
    const QString strings = Part(path, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains(">Date and time (ISO 8601)<"));
    EXPECT_TRUE(strings.contains(">-inf<"));
}

TEST_F(Xlsx, SelectionAndASheetPerTable)
{
    const TableRows h = HRows();
    TableRows d(TableKind::D);
    d.Append(h.At(0).Record, 0, LangRus);
    TableRows scan(TableKind::Scan);
    const QString path = Path("project.xlsx");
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

TEST_F(Xlsx, FailureLeavesAnOlderFileAndNoTemporaryOne)
{
    const TableRows rows = HRows();
    QString error;
    EXPECT_FALSE(WriteTableXlsx(Path("missing/h.xlsx"), {{"H", &rows, {}}}, LangEng, &error));
    EXPECT_FALSE(error.isEmpty());
    // A workbook over an older file replaces it whole, leaving nothing else behind.
    const QString path = Path("old.xlsx");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    ASSERT_TRUE(WriteTableXlsx(path, {{"H", &rows, {}}}, LangEng));
    EXPECT_TRUE(Part(path, "xl/workbook.xml").contains("name=\"H\""));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.xlsx")});
}

} // namespace
