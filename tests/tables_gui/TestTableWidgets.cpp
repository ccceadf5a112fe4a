/*
 * Drives the table widgets and their tabs with simulated mouse and keyboard input, then reads back
 * selection, cell texts, pane sizes and stored settings. Rows are counted in two ways: the grid's
 * own methods treat row 0 as the header, while the Qt model starts at the first data row, so Qt
 * calls here use the row number less one. Windows are shown and exposed before input is sent,
 * because click positions are worked out from the laid-out view. The width cases pass settings
 * through an ini file in a temporary folder, and the scan case reads small archive and index files
 * written there. The last pressed table and point are read through static functions, so they are
 * shared between grids.
 */
#include "TablesTestData.h"
#include "project/ArchiveRecord.h"
#include "tables/TableOps.h"
#include "tables/TableTabs.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

using namespace tablestest;

namespace
{
// Only the number is set; the other fields keep the defaults of RecordFields. The number is enough
// to recognise a row later, as in the text "02" for record 2.
ArchiveRecord Numbered(std::uint32_t number)
{
    RecordFields s;
    s.Number = number;
    return MakeRecord(s);
}

// Takes a table row counted from 1 and a column counted from 0, and returns a point in viewport
// coordinates, so events using it must go to grid.viewport(). Table row 2 becomes model row 1. The
// row must exist, since visualRect gives an empty rectangle for an invalid index.
QPoint CellCentre(const StringGrid &grid, int row, int col = 0)
{
    return grid.visualRect(grid.Model().index(row - 1, col)).center();
}

// Appends records numbered 1 to rows, with record positions 0 to rows - 1. On an empty grid, table
// row n therefore shows record n, which the selection checks rely on.
void Fill(StringGrid &grid, int rows)
{
    for (int i = 1; i <= rows; ++i)
        grid.AddLine(Numbered(std::uint32_t(i)), std::uint32_t(i - 1));
}
} // namespace

// QtTest runs the private slots as separate cases. A failing QVERIFY or QCOMPARE returns from its
// slot at once, so the later steps of a case may depend on the earlier checks.
class TestTableWidgets : public QObject
{
    Q_OBJECT
private slots:
    void gridSettings();
    void gridRules();
    void columnWidthsWrittenOnMouseRelease();
    void columnWidthsReadAtStart();
    void wholeRowAndRangeSelection();
    void pressPointOfMainTables();
    void tabLayoutAndNames();
    void splitterHints();
    void scanClickShowsDetail();
};

// Checks the fixed look of a grid: column and row sizes, whole-row selection in one unbroken
// range, a visible grid and no row header.
void TestTableWidgets::gridSettings()
{
    StringGrid grid(TableKind::H, QStringLiteral("StringGridH"));
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.ColCount(), 6);
    for (int col = 0; col < grid.ColCount(); ++col)
        QCOMPARE(grid.ColWidth(col), 50);
    Fill(grid, 3);
    QCOMPARE(grid.rowHeight(0), 18);
    QCOMPARE(grid.rowHeight(2), 18);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid.selectionMode(), QAbstractItemView::ContiguousSelection);
    QVERIFY(grid.showGrid());
    QVERIFY(grid.verticalHeader()->isHidden());

    // Cells cannot be edited, whatever the user tries.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 1));
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::keyClicks(&grid, "99");
    // Qt's default editor for text cells is a QLineEdit created inside the view, so finding none
    // among the descendants shows that neither the double click, F2 nor typing opened one.
    QVERIFY(!grid.findChild<QLineEdit *>());
    // Cell takes the column first and then the row: column 2 of row 2 holds the number of the
    // second record, padded to two digits.
    QCOMPARE(grid.Cell(2, 2), QStringLiteral("02"));
}

// Follows the row count through filling and clearing. An empty grid still counts two rows, the
// header and one blank line, so RowCount alone cannot tell it from a grid with one record; IsEmpty
// can.
void TestTableWidgets::gridRules()
{
    StringGrid grid(TableKind::D, QStringLiteral("StringGridD"));
    grid.SetLanguage(LangEng);
    QCOMPARE(grid.RowCount(), 2);
    QVERIFY(grid.IsEmpty());
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Time"));
    QCOMPARE(grid.Cell(1, 0), QStringLiteral("Time"));
    // The first record takes over the blank line: AddLine returns row 1 and the count stays at 2.
    // The second one adds a row, returning 2 with a count of 3.
    QCOMPARE(grid.AddLine(Numbered(4), 7), 1);
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(grid.AddLine(Numbered(5), 9), 2);
    QCOMPARE(grid.RowCount(), 3);
    QCOMPARE(grid.Cell(2, 2), QStringLiteral("05"));
    // The position is the value given to AddLine, not the row number: row 2 keeps 9.
    QCOMPARE(grid.RecordPosition(2), std::optional<std::uint32_t>(9));
    // Changing the language renames the headers of a grid that already holds rows, and the later
    // Clear keeps the new header texts.
    grid.SetLanguage(LangRus);
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Время"));
    grid.Clear();
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(grid.Cell(2, 1), QString());
    QCOMPARE(grid.Cell(1, 0), QStringLiteral("Время"));
}

// Widths are set in code or by dragging, and a mouse release stores them. The file is opened anew
// for the checks, so they compare what was stored and not the grid's own state.
void TestTableWidgets::columnWidthsWrittenOnMouseRelease()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath("ZARNEX.ini");
    MeasureTab tab(TableKind::H);
    tab.resize(500, 300);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    StringGrid *grid = tab.Grid();
    grid->SetProfile(ProfileFile(ini));
    // A width different from the other columns' 50 shows that a value lands under the key of its
    // own column.
    grid->SetColWidth(3, 71);

    // Releasing over the table writes one key per column, and nothing else.
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    const auto keys = ProfileFile(ini).ReadSection(QStringLiteral("FormMain"));
    QCOMPARE(keys.size(), 6);
    for (int col = 0; col < 6; ++col) {
        QCOMPARE(keys[col].first, QStringLiteral("WidthStringGridH_%1").arg(col));
        QCOMPARE(keys[col].second, col == 3 ? QStringLiteral("71") : QStringLiteral("50"));
    }

    // A column border dragged in the header row: the new width is stored when the button is let go.
    QHeaderView *header = grid->horizontalHeader();
    // The last pixel of column 1, close enough to the border for the header to start a resize
    // instead of a click. With columns of 50 this is 50 + 50 - 1 = 99.
    const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    QTest::mouseMove(header->viewport(), QPoint(border + 30, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 30, y));
    const int width1 = grid->ColWidth(1);
    QVERIFY2(width1 > 50, qPrintable(QString::number(width1)));
    QCOMPARE(
        ProfileFile(ini).ReadInteger(QStringLiteral("FormMain"), QStringLiteral("WidthStringGridH_1"), 0),
        width1);

    // The scan detail has its own two keys.
    ScanTab scan;
    scan.resize(500, 300);
    scan.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scan));
    scan.Detail()->SetProfile(ProfileFile(ini));
    scan.Detail()->SetColWidth(1, 64);
    QTest::mouseRelease(scan.Detail()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(ProfileFile(ini).ReadInteger(QStringLiteral("FormMain"),
                                          QStringLiteral("WidthStringGridScanDetail_1"), 0),
             64);
    // Six keys of the first table plus two of the detail: both tables share one section, and the
    // table name inside the key keeps them apart.
    QCOMPARE(ProfileFile(ini).ReadSection(QStringLiteral("FormMain")).size(), 8);
}

// The keys are written before the tab loads them, and they cover a good value, text, a negative
// number and a missing key for column 3.
void TestTableWidgets::columnWidthsReadAtStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProfileFile profile(dir.filePath("ZARNEX.ini"));
    QVERIFY(profile.Write("FormMain", "WidthStringGridScan_0", "77") != ProfileResult::Failed);
    QVERIFY(profile.Write("FormMain", "WidthStringGridScan_1", "wide") != ProfileResult::Failed);
    QVERIFY(profile.Write("FormMain", "WidthStringGridScan_2", "-4") != ProfileResult::Failed);
    QVERIFY(profile.Write("FormMain", "WidthStringGridScan_4", "120") != ProfileResult::Failed);
    ScanTab tab;
    tab.LoadColumnWidths(profile);
    // Stored widths win; those that are no number or not positive give 50; a missing key (column
    // 3, and the detail table) gives a width that fits the column's texts.
    const int expected[] = {77, 50, 50, tab.Grid()->FittingWidth(3), 120};
    for (int col = 0; col < 5; ++col)
        QCOMPARE(tab.Grid()->ColWidth(col), expected[col]);
    QCOMPARE(tab.Detail()->ColWidth(0), tab.Detail()->FittingWidth(0));
    const QFontMetrics metrics(tab.Grid()->font());
    QVERIFY(tab.Grid()->FittingWidth(3) >= 50);
    // The fitting width must exceed the bare text width, so the longest check text is not cut off
    // at the cell edge.
    QVERIFY(tab.Grid()->FittingWidth(4) > metrics.horizontalAdvance(RebarText(0, LangRus)));
}

// Rows given to and returned by the grid count from 1, whereas isRowSelected takes model rows
// counted from 0.
void TestTableWidgets::wholeRowAndRangeSelection()
{
    StringGrid grid(TableKind::H, QStringLiteral("StringGridH"));
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    Fill(grid, 6);
    QSignalSpy selected(&grid, &StringGrid::RowSelected);

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 3));
    QCOMPARE(grid.SelectionTop(), 2);
    QCOMPARE(grid.SelectionBottom(), 2);
    QVERIFY(grid.selectionModel()->isRowSelected(1, QModelIndex())); // every column of the row
    // One click reports one selection, not one signal for each cell of the row.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.last().at(0).toInt(), 2);

    // The plain click on row 2 set the anchor, so a shift click on row 4 selects 2 to 4. Model row
    // 4, which is table row 5, must stay out.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(grid, 4, 0));
    QCOMPARE(grid.SelectionTop(), 2);
    QCOMPARE(grid.SelectionBottom(), 4);
    for (int row = 2; row <= 4; ++row)
        QVERIFY(grid.selectionModel()->isRowSelected(row - 1, QModelIndex()));
    QVERIFY(!grid.selectionModel()->isRowSelected(4, QModelIndex()));

    // The keyboard moves the selection too, and says so.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 5, 0));
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.SelectionTop(), 6);
    QCOMPARE(selected.last().at(0).toInt(), 6);
    // Row 6 stays the anchor while the current row moves up, which gives the range 5 to 6.
    QTest::keyClick(&grid, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(grid.SelectionTop(), 5);
    QCOMPARE(grid.SelectionBottom(), 6);

    // The ends may come in either order. The current row becomes the second argument: table row 3,
    // model row 2.
    grid.SelectRows(5, 3);
    QCOMPARE(grid.SelectionTop(), 3);
    QCOMPARE(grid.SelectionBottom(), 5);
    QCOMPARE(grid.currentIndex().row(), 2);
    grid.SelectRow(99); // beyond the table: nothing changes
    QCOMPARE(grid.SelectionTop(), 3);
}

// The press point is kept in the coordinates of the grid widget, not of its viewport, so one point
// can describe a press on a cell or on the header.
void TestTableWidgets::pressPointOfMainTables()
{
    MeasureTab tabH(TableKind::H);
    ScanTab tabScan;
    for (QWidget *w : {static_cast<QWidget *>(&tabH), static_cast<QWidget *>(&tabScan)}) {
        w->resize(600, 400);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    StringGrid *h = tabH.Grid();
    StringGrid *scan = tabScan.Grid();
    // Makes the scan table wide enough to leave free space to the right of its columns, which the
    // press beside them needs.
    tabScan.SetScanWidth(300);
    Fill(*h, 3);
    Fill(*scan, 3);

    const QPoint inCell = CellCentre(*h, 2, 1);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, inCell);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, inCell);
    QCOMPARE(StringGrid::GridPressTable(), h);
    // Mapping from the viewport to the grid adds the header height and the frame, so the raw event
    // position would not match.
    QCOMPARE(StringGrid::GridPressPoint(), h->viewport()->mapTo(h, inCell));
    QCOMPARE(h->ColumnAtPoint(StringGrid::GridPressPoint()), 1);

    // A right press counts too and leaves the selection alone.
    scan->SelectRow(1);
    const QPoint besideColumns(scan->viewport()->width() - 3, CellCentre(*scan, 3).y());
    QTest::mousePress(scan->viewport(), Qt::RightButton, {}, besideColumns);
    QTest::mouseRelease(scan->viewport(), Qt::RightButton, {}, besideColumns);
    QCOMPARE(StringGrid::GridPressTable(), scan);
    QCOMPARE(scan->SelectionTop(), 1);
    // A point on a row but past the last column gives -1, so callers must handle that before using
    // the result as a column index.
    QCOMPARE(scan->ColumnAtPoint(StringGrid::GridPressPoint()), -1);

    // In the header row.
    QHeaderView *header = scan->horizontalHeader();
    const QPoint onHeader(header->sectionViewportPosition(4) + 5, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::RightButton, {}, onHeader);
    QCOMPARE(scan->ColumnAtPoint(StringGrid::GridPressPoint()), 4);
    // A header press lies within the frame and header height, which tells it apart from a press on
    // a data row.
    QVERIFY(StringGrid::GridPressPoint().y() < header->height() + scan->frameWidth() + 1);

    // The detail table does not take part.
    const QPoint before = StringGrid::GridPressPoint();
    QTest::mousePress(tabScan.Detail()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(StringGrid::GridPressTable(), scan);
    QCOMPARE(StringGrid::GridPressPoint(), before);
}

// The object names are checked because findChild looks widgets up by them.
void TestTableWidgets::tabLayoutAndNames()
{
    MeasureTab d(TableKind::D);
    QCOMPARE(d.findChild<StringGrid *>("StringGridD"), d.Grid());
    QCOMPARE(d.Grid()->Model().Kind(), TableKind::D);
    QCOMPARE(d.findChild<QSplitter *>("SplitterD"), d.Splitter());
    QCOMPARE(d.findChild<QPlainTextEdit *>("MemoCommentD"), d.Memo());
    QCOMPARE(d.Splitter()->orientation(), Qt::Vertical);
    QCOMPARE(d.Splitter()->handleWidth(), 8);
    QCOMPARE(d.Splitter()->widget(0), d.Grid());

    ScanTab s;
    QCOMPARE(s.findChild<StringGrid *>("StringGridScan"), s.Grid());
    QCOMPARE(s.findChild<StringGrid *>("StringGridScanDetail"), s.Detail());
    QCOMPARE(s.findChild<QSplitter *>("SplitterScan"), s.SplitterScan());
    QCOMPARE(s.findChild<QSplitter *>("Splitter1"), s.Splitter1());
    QCOMPARE(s.findChild<QPlainTextEdit *>("MemoCommentScan"), s.Memo());
    QCOMPARE(s.SplitterScan()->orientation(), Qt::Horizontal);
    QCOMPARE(s.Splitter1()->handleWidth(), 8);
    QCOMPARE(s.SplitterScan()->handleWidth(), 8);
    QCOMPARE(s.Detail()->ColCount(), 2);
    s.SetLanguage(LangEng);
    QCOMPARE(s.Detail()->Cell(0, 0), QStringLiteral("Number"));
    QCOMPARE(s.Grid()->Cell(4, 0), QStringLiteral("Rebar"));

    // Pane limits: 30 pixels around SplitterD, 1 pixel around Splitter1.
    d.resize(400, 300);
    d.show();
    s.resize(400, 300);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // Asks for far less than the pane may have; the splitter raises the 1 to the minimum size,
    // here 30.
    d.Splitter()->setSizes({1, 1000});
    QCOMPARE(d.Grid()->height(), 30);
    s.Splitter1()->setSizes({1000, 1});
    QCOMPARE(s.Memo()->height(), 1);
    QCOMPARE(s.MemoHeight(), 1);
    s.SplitterScan()->setSizes({1, 1000});
    QCOMPARE(s.Grid()->width(), 30);
    s.SetScanWidth(140);
    QCOMPARE(s.ScanWidth(), 140);
    d.SetGridHeight(90);
    QCOMPARE(d.GridHeight(), 90);
    // The comment box takes what the window grows by; the table keeps its height.
    d.resize(400, 500);
    // Lets pending resize and layout events run before the height is read. The table stays at 90,
    // and the comment box gets 500 - 90 - 8 = 402.
    QCoreApplication::processEvents();
    QCOMPARE(d.GridHeight(), 90);
}

// A hint gives the first pane's share of both panes, leaving out the 8 pixel handle. Window sizes
// are written as pane + handle + pane to keep the sums easy to follow.
void TestTableWidgets::splitterHints()
{
    MeasureTab h(TableKind::H);
    h.resize(300, 120 + 8 + 80);
    h.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h));
    h.SetGridHeight(120);
    QCOMPARE(h.Grid()->height(), 120);
    QCOMPARE(h.Memo()->height(), 80);
    h.SetDecimalPoint(QStringLiteral(","));
    h.UpdateSplitterHint();
    // 120 of 120 + 80 is 60 percent, shown with one decimal and the chosen decimal sign.
    QCOMPARE(h.SplitterHint(), QStringLiteral("60,0%"));
    QCOMPARE(h.Splitter()->handle(1)->toolTip(), QStringLiteral("60,0%"));

    // Dragging the splitter updates the hint.
    h.SetDecimalPoint(QStringLiteral("."));
    // Handle 1 lies between the first two panes; Qt keeps handle 0 hidden.
    QSplitterHandle *handle = h.Splitter()->handle(1);
    const QPoint grip = handle->rect().center();
    QSignalSpy moved(h.Splitter(), &QSplitter::splitterMoved);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, -30));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, -30));
    QVERIFY(moved.count() > 0);
    QCOMPARE(h.Grid()->height(), 90);
    // No update is called here, so the new text must come from the drag itself.
    QCOMPARE(h.SplitterHint(), QStringLiteral("45.0%")); // 90 over 110

    ScanTab s;
    // Across: 150 + 8 + 50 = 208. Down: 200 + 8 + 50 = 258. The two splitters of this tab thus
    // have their own sums.
    s.resize(208, 200 + 8 + 50);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    s.SetScanWidth(150);
    s.SetDecimalPoint(QStringLiteral("."));
    s.UpdateSplitterScanHint();
    QCOMPARE(s.SplitterScanHint(), QStringLiteral("75.0%")); // 150 of 200
    s.SetMemoHeight(50);
    s.UpdateSplitter1Hint();
    QCOMPARE(s.Splitter1Hint(), QStringLiteral("80.0%")); // 200 of 250
}

// Selecting a scan by mouse or keyboard emits ScanRowChosen, and the connected slot reloads the
// detail from the two files.
void TestTableWidgets::scanClickShowsDetail()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString archive = dir.filePath("TmpArchScan.arch"), index = dir.filePath("TmpArchScanInd.arch");
    std::vector<ArchiveRecord> records = MakeScan(4, 2);
    const std::vector<ArchiveRecord> five = MakeScan(5, 20);
    records.insert(records.end(), five.begin(), five.end());
    QVERIFY(WriteBytes(archive, ArchiveBytes(records)));
    // The first and last values of an entry match the arguments of MakeScan: scan 4 with 2
    // records, scan 5 with 20. The records must be written in the same order as the entries.
    QVERIFY(WriteBytes(index, IndexBytes({ScanIndexEntry{4, 0, 2}, ScanIndexEntry{5, 64, 20}})));

    ScanTab tab;
    tab.resize(600, 400);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    tab.SetScanWidth(300);
    // The lambda holds the paths by reference. They are declared before the tab, so they are
    // destroyed after it and remain valid while it can emit.
    connect(&tab, &ScanTab::ScanRowChosen, &tab, [&] { tab.ShowSelectedScan(archive, index); });
    QCOMPARE(FillStringGridScan(tab.Grid()->Model(), archive, index).Shown, 2u);
    QCOMPARE(tab.Grid()->RowCount(), 3);

    QTest::mouseClick(tab.Grid()->viewport(), Qt::LeftButton, {}, CellCentre(*tab.Grid(), 2));
    // Scan 5 has 20 records, yet the detail holds 16 rows with its header, so 15 are shown. Scan 4
    // gives 2 + 1 = 3 rows.
    QCOMPARE(tab.Detail()->RowCount(), 16);
    QTest::keyClick(tab.Grid(), Qt::Key_Up);
    QCOMPARE(tab.Detail()->RowCount(), 3);
    QCOMPARE(tab.Detail()->Cell(0, 2), QStringLiteral("2"));

    // Emptied scan table: the detail keeps its header only.
    ClearStringGrid(tab.Grid()->Model());
    StringGridScanClick(*tab.Grid(), *tab.Detail(), archive, index);
    // Unlike the main tables, an empty detail has no blank line, so its count is 1 and not 2.
    QCOMPARE(tab.Detail()->RowCount(), 1);
}

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTableWidgets)
#include "TestTableWidgets.moc"
