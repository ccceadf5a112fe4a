#include "TablesTestData.h"
#include "reports/ReportSource.h"
#include "tables/GridModel.h"

#include <gtest/gtest.h>

using namespace tablestest;

namespace
{
ArchiveRecord Record(std::uint32_t number, std::uint8_t rebar, std::uint8_t kind)
{
    RecordFields s;
    s.Number = number;
    s.Rebar = rebar;
    s.Kind = kind;
    return MakeRecord(s);
}
} // namespace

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
            grid.AddLine(Record(7, 1, std::uint8_t(c.report)), 3);
            grid.AddLine(Record(8, 0, std::uint8_t(c.report)), 9);
            QList<std::uint32_t> asked;
            TableReportSource source(c.report, grid, QStringLiteral("Site A"), lang,
                                     [&](std::uint32_t position) {
                                         asked << position;
                                         return QStringLiteral("comment of %1").arg(position);
                                     });
            const QString sfx = QString::fromLatin1(c.suffix);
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
            EXPECT_EQ(v(QStringLiteral("Номер"), 0), QStringLiteral("07"));
            EXPECT_EQ(v(QStringLiteral("Номер"), 1), QStringLiteral("08"));
            EXPECT_EQ(v(QStringLiteral("Арматура"), 0), grid.Cell(c.table == TableKind::Scan ? 4 : 5, 1));
            EXPECT_FALSE(v(QStringLiteral("Арматура"), 0).isEmpty());
            EXPECT_EQ(v(QStringLiteral("Комментарий"), 1), QStringLiteral("comment of 9"));
            EXPECT_EQ(asked, QList<std::uint32_t>{9});
            // H exists in the H and D reports only; names of another report give nothing.
            EXPECT_EQ(v(QStringLiteral("H"), 0).isEmpty(), c.report == ReportKind::Scan);
            EXPECT_EQ(source.Value(QStringLiteral("НомерX"), 0), QString());
            EXPECT_EQ(source.Value(QStringLiteral("Номер") + (c.report == ReportKind::H ? "D" : "H"), 0),
                      QString());
        }
    }
}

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
    EXPECT_EQ(ReportTitle(ReportKind::D, LangRus),
              QStringLiteral("ZARNEX. Отчет о записанных измерениях диаметра арматуры. "));
    struct Case {
        const char *file, *name;
    };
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
    grid.SetDecimalPoint(QStringLiteral(","));
    grid.AddLine(Record(5, 0, 0), 0);
    grid.AddLine(Record(6, 0, 0), 1);
    const QStringList comments{QStringLiteral("say \"hi\"; twice"), QStringLiteral("line\r\nnext")};
    TableReportSource source(ReportKind::H, grid, {}, LangEng,
                             [&](std::uint32_t position) { return comments.value(qsizetype(position)); });
    const QByteArray csv = ReportCsv(TemplateOf(ReportKind::H), source, QStringLiteral(","));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    QString row1 = grid.Cell(0, 1) + ';' + grid.Cell(1, 1) + ";05;12;25,5;" + grid.Cell(5, 1);
    EXPECT_EQ(text, QStringLiteral("Date;Time;Number;D, mm;H, mm;Rebar;Comment\r\n") + row1 +
                        QStringLiteral(";\"say \"\"hi\"\"; twice\"\r\n") +
                        QString(row1).replace(";05;", ";06;") + QStringLiteral(";\"line\nnext\"\r\n"));

    // With a decimal point the separator is a comma, and "D, mm" needs quotes.
    const QString dotted =
        QString::fromUtf8(ReportCsv(TemplateOf(ReportKind::H), source, QStringLiteral(".")));
    EXPECT_TRUE(dotted.contains(QStringLiteral("Date,Time,Number,\"D, mm\",\"H, mm\",Rebar,Comment\r\n")));
}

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
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",'+1+1"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(",\"'@SUM(1,2)\""))) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral(",-2"))) << lines[4].toStdString();
}
