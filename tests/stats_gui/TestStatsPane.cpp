// The statistics panes of the main window: they follow selection, sorting, deletion and undo; the
// required cover is entered per project, marks the rows below c_min and survives undo, save and
// open; the charts draw the c_min line where it belongs and are copied and saved.

#include "CommandsFixture.h"

#include "elements/ElementCommands.h"
#include "maps/CoverMapView.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPreviewWindow.h"
#include "stats/CoverCharts.h"
#include "stats/CoverMark.h"
#include "stats/StatsSide.h"
#include "tables/CommentBoxes.h"
#include "tables/TableCsv.h"
#include "tables/TableExport.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QToolBar>

#include <cmath>

using namespace commandstest;
using tablestest::MakeRecord;
using tablestest::MakeScan;
using tablestest::RecordFields;

namespace
{

std::vector<ArchiveRecord> Covers(std::initializer_list<float> covers)
{
    std::vector<ArchiveRecord> out;
    std::uint32_t n = 0;
    for (const float c : covers) {
        RecordFields s;
        s.Number = ++n;
        s.Minute = std::uint8_t(n);
        s.Cover = c;
        out.push_back(MakeRecord(s));
    }
    return out;
}

// Value of the pane's line with that label.
QString Value(const StatsPane *pane, const QString &label)
{
    for (const StatsLine &l : pane->Lines())
        if (l.Label == label)
            return l.Value;
    return QStringLiteral("<no line %1>").arg(label);
}

QString LastLine(const StatsPane *pane)
{
    return pane->Lines().empty() ? QString() : pane->Lines().back().Label;
}

struct Opened {
    Program p;
    TForm1 *f = nullptr;
    QString path;

    Opened(const std::vector<ArchiveRecord> &h, const std::vector<ArchiveRecord> &s = {},
           const QByteArray &ini = "[Statistics]\nPaneVisible=1\n")
    {
        f = &p.Start(ini);
        f->resize(1280, 900);
        f->show();
        path = p.ProjectPath(QStringLiteral("s.expl"));
        p.WriteFile(path, ProjectBytes("", h, {}, s));
        p.Open(path);
    }
    StatsPane *Pane(int tab) const { return f->Stats().Pane(tab); }
};

// Fills the required-cover dialog when it comes.
void EnterRequired(Program &p, const QString &cmin, const QString &cnom = {}, const QString &dev = {})
{
    p.dialogs.dialogScript.push_back([=](QDialog &d) {
        auto *dialog = qobject_cast<AcceptanceDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->CMinEdit()->setText(cmin);
        dialog->CNomEdit()->setText(cnom);
        dialog->DeviationEdit()->setText(dev);
        dialog->accept();
        return dialog->result();
    });
}

std::vector<int> MarkedRows(const StringGrid *grid)
{
    std::vector<int> rows;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (grid->Model().index(r - 1, 0).data(GridModel::BelowMinRole).toBool())
            rows.push_back(r);
    return rows;
}

} // namespace

class TestStatsPane : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void followsSelectionSortDeleteAndUndo();
    void requiredCoverMarksRowsAndSurvivesUndoSaveOpen();
    void pendingCommentSurvivesUndoOfTheRequiredCover();
    void wrongEntriesAreRefused();
    void paneStateIsKept();
    void scanPaneTakesSelectedOrAllScans();
    void chartsDrawTheCMinLine();
    void histogramCountsTickAtWholeNumbers();
    void chartIsCopiedAndSaved();
    void exportCommand();
    void reportStatisticsBlock();
    void scanReportPointsAndProfiles();
    void elementFilterAndSummary();
    void coverMapOfTheFilteredElement();
};

void TestStatsPane::followsSelectionSortDeleteAndUndo()
{
    Opened o(Covers({30, 20, 25, 35, 10}));
    TForm1 &f = *o.f;
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    StatsPane *pane = o.Pane(0);
    QVERIFY(pane->isVisible());
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("5"));
    QCOMPARE(Value(pane, "Mean, mm"), QStringLiteral("24.00"));
    QCOMPARE(Value(pane, "Minimum, mm"), QStringLiteral("10.00"));
    QCOMPARE(pane->Scope(), QStringLiteral("All rows: 5"));

    // More than one row selected: the selection counts.
    f.StringGridH->SelectRows(2, 3);
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("2"));
    QCOMPARE(Value(pane, "Mean, mm"), QStringLiteral("22.50"));
    QCOMPARE(pane->Scope(), QStringLiteral("Selected rows 2–3"));
    // One row: all rows again.
    f.StringGridH->SelectRow(4);
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("5"));

    // Sorted by H ascending, rows 1 and 2 are the two smallest.
    const QPoint at = f.StringGridH->visualRect(f.StringGridH->Model().index(0, 4)).center();
    QTest::mousePress(f.StringGridH->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(f.StringGridH->viewport(), Qt::RightButton, {}, at);
    f.ActionSortUp->trigger();
    f.StringGridH->SelectRows(1, 2);
    QTRY_COMPARE(Value(pane, "Mean, mm"), QStringLiteral("15.00"));

    // Deleting those two leaves 25, 30 and 35.
    f.ActionDeleteSelectH->trigger();
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("3"));
    QCOMPARE(Value(pane, "Mean, mm"), QStringLiteral("30.00"));
    QCOMPARE(Value(pane, "Median, mm"), QStringLiteral("30.00"));

    // Undo brings the two rows back, selected as they were.
    f.ActionUndo->trigger();
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("2"));
    QCOMPARE(Value(pane, "Mean, mm"), QStringLiteral("15.00"));
    f.StringGridH->SelectRow(1);
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("5"));
    QCOMPARE(Value(pane, "Mean, mm"), QStringLiteral("24.00"));

    // The language switch rewrites the lines, their numbers with the language's decimal point
    // although the locale is C; the table keeps the locale's.
    f.ActionLangRusExecute();
    QTRY_COMPARE(Value(pane, "Количество"), QStringLiteral("5"));
    QCOMPARE(Value(pane, "Среднее, мм"), QStringLiteral("24,00"));
    const QString cell = f.StringGridH->Model().index(0, 4).data().toString();
    QVERIFY2(cell.contains(QLatin1Char('.')) && !cell.contains(QLatin1Char(',')), qPrintable(cell));
}

void TestStatsPane::requiredCoverMarksRowsAndSurvivesUndoSaveOpen()
{
    Opened o(Covers({30, 20, 25, 35, 10}));
    TForm1 &f = *o.f;
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    f.TabSheetH->SetGridHeight(400);
    StatsPane *pane = o.Pane(0);
    QVERIFY(MarkedRows(f.StringGridH).empty());
    QCOMPARE(LastLine(pane), QStringLiteral("Evaluation: c_min not set"));

    // A comma is taken as the decimal separator as well as a point.
    EnterRequired(o.p, QStringLiteral("22,5"), QStringLiteral("28"), QStringLiteral("3"));
    f.Stats().RequiredAction()->trigger();
    QCOMPARE(o.p.dialogs.dialogNames.last(), QStringLiteral("AcceptanceDialog"));
    QCOMPARE(f.Stats().Settings().CMin, std::optional<double>(22.5));
    QVERIFY(o.f->Store().Modified());
    QVERIFY(f.windowTitle().endsWith(QStringLiteral(" *")));
    QCOMPARE(MarkedRows(f.StringGridH), (std::vector<int>{2, 5}));
    QTRY_COMPARE(Value(pane, "Below c_min"), QStringLiteral("2 (40.0 %)"));
    QCOMPARE(Value(pane, "Outside c_nom ± deviation"), QStringLiteral("3 (60.0 %)")); // 20, 35, 10
    // Five readings are too few for the quantile, but two of them lie below c_min: not met.
    QCOMPARE(LastLine(pane), QStringLiteral("Evaluation: Not met: 2 of 5 readings below c_min 22.5 mm"));
    // The mark is more than colour: the cover cell of a marked row carries the red sign, the
    // others do not; the marked row is tinted.
    f.StringGridH->clearSelection();
    QTRY_VERIFY(f.StringGridH->viewport()->width() > 600);
    const QImage shot = f.StringGridH->viewport()->grab().toImage();
    auto redIn = [&](int row, int col) {
        const QRect cell = f.StringGridH->visualRect(f.StringGridH->Model().index(row - 1, col));
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += shot.pixelColor(x, y) == ChartCMinColor ? 1 : 0;
        return n;
    };
    QVERIFY(redIn(2, 4) > 10);
    QCOMPARE(redIn(1, 4), 0);
    const QRect dateCell = f.StringGridH->visualRect(f.StringGridH->Model().index(1, 0));
    QCOMPARE(shot.pixelColor(dateCell.left() + 2, dateCell.center().y()), CoverMarkDelegate::Tint());

    f.ActionUndo->trigger();
    QCOMPARE(f.Stats().Settings().CMin, std::nullopt);
    QVERIFY(MarkedRows(f.StringGridH).empty());
    f.ActionRedo->trigger();
    QCOMPARE(f.Stats().Settings().CMin, std::optional<double>(22.5));
    QCOMPARE(MarkedRows(f.StringGridH), (std::vector<int>{2, 5}));

    f.ActionSaveExecute();
    QVERIFY(!o.f->Store().Modified());
    f.ActionCloseExecute();
    QCOMPARE(f.Stats().Settings(), AcceptanceSettings{});
    QVERIFY(MarkedRows(f.StringGridH).empty());
    o.p.Open(o.path);
    QCOMPARE(f.Stats().Settings(), (AcceptanceSettings{22.5, 28.0, 3.0, FitKind::Normal}));
    QCOMPARE(MarkedRows(f.StringGridH), (std::vector<int>{2, 5}));
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

void TestStatsPane::pendingCommentSurvivesUndoOfTheRequiredCover()
{
    Opened o(Covers({30, 20}));
    TForm1 &f = *o.f;
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    f.StringGridH->SelectRow(1);
    f.MemoCommentH->setPlainText(QStringLiteral("typed just now"));
    QVERIFY(f.Comments().Editor().Pending(CommentBox::H));
    EnterRequired(o.p, QStringLiteral("25"));
    f.Stats().RequiredAction()->trigger();
    // The edit was written before the change, so undoing the change keeps it.
    QVERIFY(!f.Comments().Editor().Pending(CommentBox::H));
    f.ActionUndo->trigger();
    QCOMPARE(f.Stats().Settings().CMin, std::nullopt);
    QCOMPARE(f.Comments().Editor().ReadCommentH(0), QStringLiteral("typed just now"));
    QCOMPARE(f.MemoCommentH->toPlainText(), QStringLiteral("typed just now"));
}

void TestStatsPane::wrongEntriesAreRefused()
{
    Opened o(Covers({30, 20}));
    TForm1 &f = *o.f;
    const struct {
        const char *CMin, *CNom, *Dev;
    } cases[] = {{"abc", "", ""}, {"-1", "", ""}, {"25", "30", ""}, {"26", "30", "5"}};
    for (const auto &c : cases) {
        // The dialog stays open with a warning; the script then cancels it.
        o.p.dialogs.answers.push_back(DialogButton::Ok);
        o.p.dialogs.dialogScript.push_back([&](QDialog &d) {
            auto *dialog = qobject_cast<AcceptanceDialog *>(&d);
            dialog->CMinEdit()->setText(QString::fromUtf8(c.CMin));
            dialog->CNomEdit()->setText(QString::fromUtf8(c.CNom));
            dialog->DeviationEdit()->setText(QString::fromUtf8(c.Dev));
            dialog->accept();
            return dialog->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        const qsizetype before = o.p.dialogs.messages.size();
        f.Stats().RequiredAction()->trigger();
        QCOMPARE(o.p.dialogs.messages.size(), before + 1);
        QCOMPARE(f.Stats().Settings(), AcceptanceSettings{});
        QVERIFY(!o.f->Store().Modified());
    }
}

void TestStatsPane::paneStateIsKept()
{
    Opened o(Covers({30}), {}, QByteArray());
    TForm1 &f = *o.f;
    // Hidden unless asked for: the tabs look as they always did.
    QVERIFY(!o.Pane(0)->isVisible());
    QVERIFY(!f.Stats().PaneAction()->isChecked());
    f.Stats().PaneAction()->trigger();
    f.PageControl1->setCurrentWidget(f.TabSheetD);
    QVERIFY(o.Pane(1)->isVisible());
    QVERIFY(ReadAll(o.p.folder.filePath("ZARNEX.ini")).contains("[Statistics]\r\nPaneVisible=1") ||
            ReadAll(o.p.folder.filePath("ZARNEX.ini")).contains("[Statistics]\nPaneVisible=1"));
    f.Stats().PaneAction()->trigger();
    QVERIFY(!o.Pane(1)->isVisible());
    QVERIFY(ReadAll(o.p.folder.filePath("ZARNEX.ini")).contains("PaneVisible=0"));
}

void TestStatsPane::scanPaneTakesSelectedOrAllScans()
{
    // Scan 1: 10, 11, 12; scan 2: 10, 11, 12, 13.
    std::vector<ArchiveRecord> scans = MakeScan(1, 3, 10);
    const auto second = MakeScan(2, 4, 11);
    scans.insert(scans.end(), second.begin(), second.end());
    Opened o({}, scans);
    TForm1 &f = *o.f;
    f.PageControl1->setCurrentWidget(f.TabSheetScan);
    StatsPane *pane = o.Pane(2);
    f.StringGridScan->SelectRow(1);
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("3"));
    QCOMPARE(Value(pane, "Mean, mm"), QStringLiteral("11.00"));
    f.StringGridScan->SelectRow(2);
    f.StringGridScanClick();
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("4"));
    QCOMPARE(pane->Chart()->Input().Kind, ChartKind::Histogram);
    pane->ChartChoice()->setCurrentIndex(int(ChartKind::AlongScan));
    QCOMPARE(pane->Chart()->Input().Readings, (std::vector<double>{10, 11, 12, 13}));
    pane->ScanChoice()->setCurrentIndex(1);
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("7"));
    QCOMPARE(Value(pane, "Mean, mm"), QStringLiteral("11.29")); // 79 / 7
}

void TestStatsPane::chartsDrawTheCMinLine()
{
    const QSize size(400, 300);
    const QColor cmin = ChartCMinColor;
    ChartInput in;
    in.Readings = {20, 21, 22, 22, 23, 24, 25, 25, 26, 30};
    in.Settings.CMin = 23.5;
    in.Settings.CNom = 27;
    for (const ChartKind kind : {ChartKind::Histogram, ChartKind::Cumulative}) {
        in.Kind = kind;
        const QImage image = RenderChart(in, size);
        const ChartFrame frame = ChartFrameOf(in, QRectF(0, 0, size.width(), size.height()));
        const int x = int(std::floor(frame.X(23.5)));
        int hits = 0;
        for (int y = int(frame.Plot.top()) + 20; y < int(frame.Plot.bottom()) - 2; ++y)
            hits += image.pixelColor(x, y) == cmin || image.pixelColor(x + 1, y) == cmin ? 1 : 0;
        const int height = int(frame.Plot.bottom()) - 2 - int(frame.Plot.top()) - 20;
        QVERIFY2(hits > height * 9 / 10,
                 qPrintable(QStringLiteral("kind %1: %2 of %3").arg(int(kind)).arg(hits).arg(height)));
        // Nowhere else is the line's colour, except near its label.
        int elsewhere = 0;
        for (int y = int(frame.Plot.top()) + 20; y < int(frame.Plot.bottom()); ++y)
            for (int xx = int(frame.Plot.left()) + 1; xx < int(frame.Plot.right()); ++xx)
                if (std::abs(xx - x) > 3 && image.pixelColor(xx, y) == cmin)
                    ++elsewhere;
        QCOMPARE(elsewhere, 0);
        // Without c_min there is no such line.
        ChartInput none = in;
        none.Settings.CMin.reset();
        const QImage plain = RenderChart(none, size);
        QVERIFY(plain.pixelColor(x, int(frame.Plot.center().y())) != cmin);
    }
    // Along a scan the line is horizontal, at the height of c_min.
    in.Kind = ChartKind::AlongScan;
    in.Readings = {25, 24, 22, 23, 26};
    in.Settings.CMin = 23.5;
    const QImage image = RenderChart(in, size);
    const ChartFrame frame = ChartFrameOf(in, QRectF(0, 0, size.width(), size.height()));
    const int y = int(std::floor(frame.Y(23.5)));
    int hits = 0;
    for (int x = int(frame.Plot.left()) + 60; x < int(frame.Plot.right()) - 2; ++x)
        hits += image.pixelColor(x, y) == cmin || image.pixelColor(x, y + 1) == cmin ? 1 : 0;
    QVERIFY(hits > (int(frame.Plot.width()) - 62) * 8 / 10);
}

void TestStatsPane::histogramCountsTickAtWholeNumbers()
{
    // The largest bin holds `largest` readings of 30, with a few others beside it; the sizes are
    // those of the survey report's chart frame, the saved charts and a small pane. Steps rounded
    // as the cover axis rounds them gave 2.5 for some of these.
    const QSize sizes[] = {{480, 322}, {400, 300}, {800, 500}, {300, 140}};
    for (const int largest : {1, 3, 7, 12, 20, 23, 45, 230, 1700}) {
        ChartInput in;
        in.Kind = ChartKind::Histogram;
        in.Readings.assign(std::size_t(largest), 30.0);
        for (const double x : {20.0, 24.0, 36.0, 41.0})
            in.Readings.push_back(x);
        for (const QSize size : sizes) {
            const QString where =
                QStringLiteral("largest %1, %2x%3").arg(largest).arg(size.width()).arg(size.height());
            const ChartFrame frame = ChartFrameOf(in, QRectF(QPointF(0, 0), size));
            QVERIFY2(frame.YMax >= largest, qPrintable(where));
            const ChartTicks ticks = ChartTicksOf(in, frame);
            // A step of 1, 2 or 5 times a power of ten, at least 1.
            const double power = std::pow(10.0, std::floor(std::log10(ticks.YStep) + 1e-9));
            const double mantissa = ticks.YStep / power;
            QVERIFY2(ticks.YStep >= 1 && (mantissa == 1 || mantissa == 2 || mantissa == 5),
                     qPrintable(where + QStringLiteral(": step %1").arg(ticks.YStep)));
            // Whole numbers from 0 up to the top of the axis, a step apart.
            QVERIFY2(ticks.Y.size() >= 2, qPrintable(where));
            for (std::size_t i = 0; i < ticks.Y.size(); ++i) {
                QCOMPARE(ticks.Y[i], std::round(ticks.Y[i]));
                QCOMPARE(ticks.Y[i], double(i) * ticks.YStep);
            }
            QVERIFY2(ticks.Y.back() <= frame.YMax && ticks.Y.back() + ticks.YStep > frame.YMax,
                     qPrintable(where));
        }
    }
}

void TestStatsPane::chartIsCopiedAndSaved()
{
    Opened o(Covers({30, 20, 25, 35, 10}));
    TForm1 &f = *o.f;
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    StatsPane *pane = o.Pane(0);
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("5"));
    QGuiApplication::clipboard()->clear();
    pane->CopyChart();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(800, 500));

    const QString png = o.p.folder.filePath("chart.png");
    const QString svg = o.p.folder.filePath("chart.svg");
    o.p.dialogs.files = {png, svg};
    pane->SaveChart();
    pane->SaveChart();
    QCOMPARE(QImage(png).size(), QSize(800, 500));
    // Offered beside the project, under its name and the chart's.
    QCOMPARE(Dialogs::StartPath(o.p.dialogs.fileRequests.last()),
             o.p.ProjectPath(QStringLiteral("s - Histogram of cover.png")));
    const QByteArray text = ReadAll(svg);
    QVERIFY(text.contains("<svg"));
    QVERIFY(text.contains("Histogram of cover"));
    QCOMPARE(o.p.dialogs.fileRequests.last().filter,
             QStringLiteral("PNG image (*.png)|*.png|SVG image (*.svg)|*.svg"));
    // A folder that does not exist: the failure is told, not passed over.
    o.p.dialogs.files = {o.p.folder.filePath("missing/chart.png")};
    o.p.dialogs.answers.push_back(DialogButton::Ok);
    pane->SaveChart();
    QVERIFY(o.p.dialogs.messages.last().text.startsWith(QStringLiteral("Could not save the chart to ")));
}

void TestStatsPane::exportCommand()
{
    Opened o(Covers({30, 20, 25}), MakeScan(1, 3, 10));
    TForm1 &f = *o.f;
    QVERIFY(f.ActionExport->isEnabled());
    QCOMPARE(f.ActionExport->text().remove(QLatin1Char('&')), QStringLiteral("Export..."));

    // The selection of table H as CSV: header and the two selected rows, the ISO date and the
    // comment typed a moment ago (not yet written by the box's timer) at the end, the formula
    // guarded; the dialog says what is written.
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    f.StringGridH->SelectRow(3);
    f.MemoCommentH->setPlainText(QStringLiteral("=1+2"));
    f.StringGridH->SelectRows(2, 3);
    const QString csv = o.p.folder.filePath("h.csv");
    o.p.dialogs.files = {csv};
    f.ActionExport->trigger();
    QCOMPARE(o.p.dialogs.fileRequests.last().caption, QStringLiteral("Export: 2 selected rows of table H"));
    QCOMPARE(o.p.dialogs.fileRequests.last().fileName, QStringLiteral("s.xlsx"));
    QCOMPARE(Dialogs::StartPath(o.p.dialogs.fileRequests.last()), o.p.ProjectPath(QStringLiteral("s.xlsx")));
    const QList<QByteArray> lines = ReadAll(csv).split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, and the empty text after the last line end
    QVERIFY(lines[0].startsWith(QByteArray("\xEF\xBB\xBF") + "Date,Time,Number,\"D, mm\",\"H, mm\",Rebar,"));
    QVERIFY(lines[1].contains(",02,") && lines[1].contains("20.0"));
    QVERIFY(lines[2].contains(",03,") && lines[2].contains("25.0"));
    QVERIFY2(lines[0].endsWith(",Comment\r") && lines[1].endsWith(":00,\r") && lines[2].endsWith(",'=1+2\r"),
             lines[2].constData());
    QCOMPARE(o.p.Status(), QStringLiteral("Exported to the file \"%1\"").arg(QDir::toNativeSeparators(csv)));

    // Cancelled: nothing written, nothing said.
    const qsizetype messages = o.p.dialogs.messages.size();
    o.p.dialogs.files = {QString()};
    f.ActionExport->trigger();
    QCOMPARE(o.p.dialogs.messages.size(), messages);

    // Onto the file again: replaced only after the question; No brings the dialog back.
    f.StringGridH->SelectRows(1, 2);
    o.p.dialogs.files = {csv, QString(), csv};
    o.p.dialogs.answers = {DialogButton::No, DialogButton::Yes};
    f.ActionExport->trigger();
    QCOMPARE(o.p.dialogs.fileRequests.last().fileName, csv);
    QCOMPARE(o.p.dialogs.messages.last().text,
             QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?")
                 .arg(QDir::toNativeSeparators(csv)));
    QVERIFY(ReadAll(csv).split('\n')[2].contains(",03,"));
    f.ActionExport->trigger();
    QVERIFY(ReadAll(csv).split('\n')[2].contains(",02,"));

    // The description tab: the whole project, XLSX only, a sheet per table; a name without an
    // extension gets ".xlsx".
    f.PageControl1->setCurrentWidget(f.TabSheetComment);
    o.p.dialogs.files = {o.p.folder.filePath("all")};
    f.ActionExport->trigger();
    QCOMPARE(o.p.dialogs.fileRequests.last().caption, QStringLiteral("Export: the whole project"));
    QCOMPARE(o.p.dialogs.fileRequests.last().filter, QStringLiteral("Excel workbook (*.xlsx)|*.xlsx"));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), o.p.folder.filePath("all.xlsx"), "xl/workbook.xml"});
    QVERIFY(unzip.waitForFinished(60000));
    const QByteArray book = unzip.readAllStandardOutput();
    QVERIFY2(book.contains("name=\"Cover\"") && book.contains("name=\"Diameter\"") &&
                 book.contains("name=\"Scanning\"") && book.contains("name=\"Scan points\""),
             book.constData());
    // The scan points: a line per point of the scan, after the header.
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), o.p.folder.filePath("all.xlsx"), "xl/worksheets/sheet4.xml"});
    QVERIFY(unzip.waitForFinished(60000));
    const QByteArray points = unzip.readAllStandardOutput();
    QVERIFY2(points.contains("<c r=\"D4\"") && !points.contains("<c r=\"A5\""), points.constData());

    // A file that cannot be written is told.
    f.PageControl1->setCurrentWidget(f.TabSheetD);
    o.p.dialogs.files = {o.p.folder.filePath("missing/d.csv")};
    o.p.dialogs.answers.push_back(DialogButton::Ok);
    f.ActionExport->trigger();
    QCOMPARE(o.p.dialogs.fileRequests.last().caption, QStringLiteral("Export: the whole table D"));
    QVERIFY(o.p.dialogs.messages.last().text.startsWith(QStringLiteral("Could not write the file")));

    // A project with elements: the element column, and the elements' sheet judged against the
    // project's required cover.
    ProjectElements elements;
    Element wall;
    wall.Name = QStringLiteral("Wall");
    int id = 0;
    QVERIFY(!AddElement(elements, wall, &id));
    const QString key = RecordCommentKeyOf(f.StringGridH->Model().Rows().At(1).Record);
    QVERIFY(AssignRecords(elements, CommentBox::H, std::span(&key, 1), id));
    QVERIFY(f.Elements().Apply(elements, UndoTextsElementAssign));
    EnterRequired(o.p, QStringLiteral("22"));
    f.Stats().RequiredAction()->trigger();
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    f.StringGridH->SelectRows(1, 2);
    const QString withElements = o.p.folder.filePath("elements.csv");
    o.p.dialogs.files = {withElements};
    f.ActionExport->trigger();
    const QList<QByteArray> elementLines = ReadAll(withElements).split('\n');
    // The element and, last, the reason a row is left out of the evaluation (none here).
    QVERIFY2(elementLines[0].endsWith(",Element,Excluded\r"), elementLines[0].constData());
    QVERIFY(elementLines[1].endsWith(",,\r") && elementLines[2].endsWith(",Wall,\r"));
    f.PageControl1->setCurrentWidget(f.TabSheetComment);
    const QString workbook = o.p.folder.filePath("elements.xlsx");
    o.p.dialogs.files = {workbook};
    f.ActionExport->trigger();
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, "xl/workbook.xml"});
    QVERIFY(unzip.waitForFinished(60000));
    QVERIFY(unzip.readAllStandardOutput().contains("name=\"Elements\""));
    // After the tables' sheets and the scan points'.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, "xl/worksheets/sheet5.xml"});
    QVERIFY(unzip.waitForFinished(60000));
    const QByteArray summary = unzip.readAllStandardOutput();
    QVERIFY2(summary.contains("<c r=\"J2\"><v>22</v></c>"), summary.constData()); // the project's c_min
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

namespace
{
QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("%1 failed").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

void TestStatsPane::reportStatisticsBlock()
{
    Opened o(Covers({30, 20, 25, 35, 10, 28, 31, 27}));
    TForm1 &f = *o.f;
    EnterRequired(o.p, QStringLiteral("22"));
    f.Stats().RequiredAction()->trigger();
    f.PageControl1->setCurrentWidget(f.TabSheetH);

    // The preview offers the block, off at first; switched on it adds a page.
    const QString plain = o.p.folder.filePath("plain.pdf");
    const QString withStats = o.p.folder.filePath("stats.pdf");
    o.p.dialogs.files = {plain, withStats};
    int pagesBefore = 0, pagesAfter = 0;
    bool offAtFirst = false;
    o.p.dialogs.dialogScript.push_back([&](QDialog &d) {
        auto *check = d.findChild<QCheckBox *>(QString::fromLatin1(StatisticsCheckName));
        auto *preview = qobject_cast<ReportPreviewWindow *>(&d);
        auto *pdf = d.findChild<QAction *>(QString::fromLatin1(ExportPdfActionName));
        if (!check || !preview || !pdf)
            return int(QDialog::Rejected);
        offAtFirst = !check->isChecked();
        if (!QTest::qWaitFor([preview] { return preview->PagesComplete(); }, 60000))
            return int(QDialog::Rejected);
        pagesBefore = preview->PageCount();
        pdf->trigger();
        check->setChecked(true);
        if (!QTest::qWaitFor([preview] { return preview->PagesComplete(); }, 60000))
            return int(QDialog::Rejected);
        pagesAfter = preview->PageCount();
        pdf->trigger();
        return int(QDialog::Rejected);
    });
    f.ActionReport->trigger();
    QVERIFY(offAtFirst);
    QCOMPARE(pagesAfter, pagesBefore + 1);
    const QString before = Run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", plain, "-"});
    const QString after = Run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", withStats, "-"});
    QVERIFY(!before.contains(QStringLiteral("Cover statistics")));
    QVERIFY2(after.contains(QStringLiteral("Cover statistics")), qPrintable(after));
    QVERIFY(after.contains(QStringLiteral("Below c_min")));
    QVERIFY(after.contains(QStringLiteral("2 (25.0 %)"))); // 20 and 10 of eight readings
    QVERIFY(after.contains(QStringLiteral("-2-")));        // "- 2 -" as pdftotext gives it
    // Readings below c_min are marked in the printed table, for black-and-white print too.
    QVERIFY2(before.contains(QStringLiteral("20.0 \u25BC")) &&
                 before.contains(QStringLiteral("[Below c_min 22 mm]")),
             qPrintable(before));
    // The charts are on the page: the c_min line's red shows in the rendered page.
    const QString png = o.p.folder.filePath("page");
    Run(QStringLiteral("pdftoppm"), {"-f", "2", "-l", "2", "-r", "60", "-png", withStats, png});
    QImage page(png + QStringLiteral("-2.png"));
    if (page.isNull())
        page = QImage(png + QStringLiteral("-02.png"));
    QVERIFY(!page.isNull());
    if (!qEnvironmentVariableIsEmpty("ZARNEX_KEEP_REPORT"))
        page.save(qEnvironmentVariable("ZARNEX_KEEP_REPORT"));
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 150 && c.red() - c.green() > 60 && c.red() - c.blue() > 60 ? 1 : 0;
        }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));

    // The next report starts as this one was left; its exports and the switch stay in sight on a
    // narrow screen, in a row of their own.
    QCOMPARE(f.Settings().ReadInteger(QStringLiteral("Report"), QStringLiteral("Statistics"), 0), 1);
    bool keptOn = false, inSight = false;
    o.p.dialogs.dialogScript.push_back([&](QDialog &d) {
        auto *check = d.findChild<QCheckBox *>(QString::fromLatin1(StatisticsCheckName));
        auto *bar = d.findChild<QToolBar *>(QString::fromLatin1(ExportBarName));
        keptOn = check && check->isChecked();
        d.setWindowState(Qt::WindowNoState);
        d.resize(800, 600);
        d.show();
        QList<QWidget *> items{check};
        for (const char *name : {ExportPdfActionName, ExportCsvActionName})
            items << (bar ? bar->widgetForAction(d.findChild<QAction *>(QString::fromLatin1(name)))
                          : nullptr);
        inSight = QTest::qWaitFor([&] {
            return std::all_of(items.begin(), items.end(), [&](QWidget *w) {
                return w && w->isVisible() && d.rect().contains(QRect(w->mapTo(&d, QPoint(0, 0)), w->size()));
            });
        });
        d.hide();
        return int(QDialog::Rejected);
    });
    f.ActionReport->trigger();
    QVERIFY(keptOn);
    QVERIFY(inSight);

    // The D report has no block to offer.
    f.PageControl1->setCurrentWidget(f.TabSheetD);
    bool offered = true;
    o.p.dialogs.dialogScript.push_back([&](QDialog &d) {
        offered = d.findChild<QCheckBox *>(QString::fromLatin1(StatisticsCheckName)) != nullptr;
        return int(QDialog::Rejected);
    });
    f.ActionReport->trigger();
    QVERIFY(!offered);
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

// The Scan report lists each scan's points; with the statistics each scan's cover profile follows
// them, drawn as vectors (its texts are in the PDF).
void TestStatsPane::scanReportPointsAndProfiles()
{
    std::vector<ArchiveRecord> scans = MakeScan(1, 3, 10);
    const std::vector<ArchiveRecord> second = MakeScan(2, 2, 11);
    scans.insert(scans.end(), second.begin(), second.end());
    Opened o(Covers({30}), scans);
    TForm1 &f = *o.f;
    f.PageControl1->setCurrentWidget(f.TabSheetScan);
    const QString plain = o.p.folder.filePath("scan.pdf");
    const QString withStats = o.p.folder.filePath("scan-stats.pdf");
    o.p.dialogs.files = {plain, withStats};
    o.p.dialogs.dialogScript.push_back([&](QDialog &d) {
        auto *check = d.findChild<QCheckBox *>(QString::fromLatin1(StatisticsCheckName));
        auto *pdf = d.findChild<QAction *>(QString::fromLatin1(ExportPdfActionName));
        if (!check || !pdf)
            return int(QDialog::Rejected);
        pdf->trigger();
        check->setChecked(true);
        pdf->trigger();
        return int(QDialog::Rejected);
    });
    f.ActionReport->trigger();
    const QString before = Run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", plain, "-"});
    const QString after = Run(QStringLiteral("pdftotext"), {"-enc", "UTF-8", withStats, "-"});
    for (const char *t : {"Point", "H, mm", "10.0", "11.0", "12.0"})
        QVERIFY2(before.contains(QString::fromUtf8(t)), qPrintable(before));
    QVERIFY(!before.contains(QStringLiteral("Cover along the scan")));
    QCOMPARE(after.count(QStringLiteral("Cover along the scan")), 2);
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

// The pane follows the element filter, judges by the element's own requirement, leaves excluded rows
// out and, with all rows shown, gives each element's verdict.
void TestStatsPane::elementFilterAndSummary()
{
    Opened o(Covers({30, 20, 25, 35, 10, 40}));
    TForm1 &f = *o.f;
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    StatsPane *pane = o.Pane(0);
    QTRY_COMPARE(Value(pane, "Count"), QStringLiteral("6"));
    QVERIFY(!pane->Summary()->isVisible());

    ProjectElements list = f.Elements().Elements();
    Element slab;
    slab.Name = QStringLiteral("Slab");
    slab.Requirement = ElementRequirement{22, {}, {}, {}, FitKind::Normal};
    QVERIFY(!AddElement(list, slab, &slab.Id));
    QVERIFY(f.Elements().Apply(list, UndoTextsElementEdit));
    f.StringGridH->SelectRows(1, 3); // 30, 20, 25
    f.Elements().AssignSelected(f.StringGridH, slab.Id);
    f.StringGridH->SelectRow(2);
    f.Elements().ExcludeSelected(f.StringGridH, QStringLiteral("tie wire"));

    f.StringGridH->Model().SetFilter({RowFilter::OfElement, slab.Id});
    QTRY_COMPARE(pane->Scope(), QStringLiteral("Element \"Slab\": 3 rows (1 excluded)"));
    QCOMPARE(Value(pane, "Count"), QStringLiteral("2"));
    QCOMPARE(Value(pane, "c_min, mm"), QStringLiteral("22")); // as entered
    QCOMPARE(LastLine(pane),
             QStringLiteral(
                 "Evaluation: too few readings for the quantile test (2 of 20); no reading below c_min"));

    f.StringGridH->Model().SetFilter({});
    QTRY_VERIFY(pane->Summary()->isVisible());
    QCOMPARE(pane->Summary()->rowCount(), 2); // the slab, and the rows without element
    QCOMPARE(pane->Summary()->item(0, 0)->text(), QStringLiteral("Slab"));
    QCOMPARE(pane->Summary()->item(0, 2)->text(), QStringLiteral("2"));
    QCOMPARE(pane->Summary()->item(1, 0)->text(), QStringLiteral("without element"));
    QCOMPARE(pane->Summary()->item(1, 2)->text(), QStringLiteral("3"));
    // The verdicts in short beside the names; the project's requirement is not set.
    QCOMPARE(pane->Summary()->item(0, 1)->text(), QStringLiteral("too few readings (2 of 20)"));
    QCOMPARE(pane->Summary()->item(1, 1)->text(), QStringLiteral("c_min not set"));
    QCOMPARE(Value(pane, "Count"), QStringLiteral("5"));

    // The verdict stands above the figures, which scroll rather than make the window taller than a
    // small screen.
    const auto *figures = pane->findChild<QTableWidget *>(QStringLiteral("StatsTable"));
    QCOMPARE(pane->Evaluation()->text(), LastLine(pane));
    QVERIFY(pane->Evaluation()->mapTo(pane, QPoint(0, pane->Evaluation()->height())).y() <=
            figures->mapTo(pane, QPoint(0, 0)).y());
    QVERIFY2(pane->minimumSizeHint().height() < 300,
             qPrintable(QString::number(pane->minimumSizeHint().height())));
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

// Beside table H, the map of the element the filter shows when it has a grid, with the statistics
// panes hidden too. Its cells are filled in the order the readings were taken while the table is
// sorted otherwise: a click must still select the reading's own row.
void TestStatsPane::coverMapOfTheFilteredElement()
{
    Opened o(Covers({30, 20, 25, 35, 10, 40}), {}, "");
    TForm1 &f = *o.f;
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    ProjectElements list = f.Elements().Elements();
    Element wall, beam;
    wall.Name = QStringLiteral("Wall 1");
    ElementGrid grid;
    grid.Rows = 2;
    grid.Cols = 3;
    wall.Grid = grid;
    beam.Name = QStringLiteral("Beam");
    QVERIFY(!AddElement(list, wall, &wall.Id));
    QVERIFY(!AddElement(list, beam, &beam.Id));
    QVERIFY(f.Elements().Apply(list, UndoTextsElementEdit));
    f.StringGridH->SelectRows(1, 5);
    f.Elements().AssignSelected(f.StringGridH, wall.Id);
    f.StringGridH->SelectRow(6);
    f.Elements().AssignSelected(f.StringGridH, beam.Id);
    f.StringGridH->SelectRow(2);
    f.MemoCommentH->setPlainText(QStringLiteral("near the joint"));
    f.Comments().Editor().FlushPending();
    // Sorted by cover: 10 20 25 30 35 are readings 5 2 3 1 4.
    const QPoint at = f.StringGridH->visualRect(f.StringGridH->Model().index(0, 4)).center();
    QTest::mousePress(f.StringGridH->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(f.StringGridH->viewport(), Qt::RightButton, {}, at);
    f.ActionSortUp->trigger();

    CoverMapView *map = f.Stats().Map();
    QVERIFY(!map->isVisible());
    f.StringGridH->Model().SetFilter({RowFilter::OfElement, beam.Id});
    f.Stats().RefreshNow();
    QVERIFY(!map->isVisible()); // no grid
    f.StringGridH->Model().SetFilter({RowFilter::OfElement, wall.Id});
    QTRY_VERIFY(map->isVisible());
    QCOMPARE(map->Input().Map.Measured(), std::size_t(5));

    struct Case {
        int row, col;
        int tableRow; // 0: not measured
        QStringList tip;
    };
    const Case cases[] = {
        {0, 0, 4, {"Reading No. 1", "Cover: 30.0 mm"}},
        {0, 1, 2, {"Reading No. 2", "Cover: 20.0 mm", "Comment: near the joint"}},
        {1, 1, 1, {"Reading No. 5", "Cover: 10.0 mm"}},
        {1, 2, 0, {"not measured"}},
    };
    for (const Case &c : cases) {
        const QString tip = map->CellTip(c.row, c.col);
        for (const QString &part : c.tip)
            QVERIFY2(tip.contains(part), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Comment")) == (c.tableRow == 2), qPrintable(tip));
        f.StringGridH->SelectRow(3);
        QTest::mouseClick(map, Qt::LeftButton, {}, map->Frame().Cell(c.row, c.col).center().toPoint());
        QCOMPARE(f.StringGridH->SelectedDataRow(), c.tableRow == 0 ? 3 : c.tableRow);
    }

    // The map follows a deletion and its undo.
    f.StringGridH->SelectRow(1);
    f.ActionDeleteSelectH->trigger();
    QTRY_COMPARE(map->Input().Map.Measured(), std::size_t(4));
    f.ActionUndo->trigger();
    QTRY_COMPARE(map->Input().Map.Measured(), std::size_t(5));

    // It follows an edit of the grid and the language switch.
    list = f.Elements().Elements();
    grid.Rows = 1;
    grid.Cols = 5;
    for (Element &e : list.List)
        if (e.Id == wall.Id)
            e.Grid = grid;
    QVERIFY(f.Elements().Apply(list, UndoTextsElementEdit));
    QTRY_COMPARE(map->Input().Map.Grid, grid);
    f.ActionLangRusExecute();
    QTRY_VERIFY(map->CellTip(0, 1).startsWith(QStringLiteral("Показание № 2")));
    f.ActionLangEngExecute();
    QTRY_VERIFY(map->CellTip(0, 1).startsWith(QStringLiteral("Reading No. 2")));

    // Saved as SVG beside the project under its name and the element's; the save is told.
    const QString svg = o.p.folder.filePath("map.svg");
    o.p.dialogs.files = {svg};
    map->Save(true);
    QCOMPARE(Dialogs::StartPath(o.p.dialogs.fileRequests.last()),
             o.p.ProjectPath(QStringLiteral("s - Wall 1.svg")));
    QVERIFY(QSvgRenderer(svg).isValid());
    QCOMPARE(f.StatusBar1->PanelText(0), QStringLiteral("Map saved to ") + svg);

    f.StringGridH->Model().SetFilter({});
    QTRY_VERIFY(!map->isVisible());
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

QTEST_MAIN(TestStatsPane)
#include "TestStatsPane.moc"
