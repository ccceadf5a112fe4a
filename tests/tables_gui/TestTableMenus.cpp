// The tables' context menus in the main window: sorting, copying and deleting rows, with undo.

#include "CommandsFixture.h"
#include "FaultyFileIo.h"

#include "elements/ElementCommands.h"
#include "tables/CommentBoxes.h"
#include "tables/TableCommands.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>

using namespace commandstest;
using tablestest::Damaged;
using tablestest::MakeRecord;
using tablestest::MakeScan;
using tablestest::RecordFields;

namespace
{

ArchiveRecord Rec(std::uint32_t number, std::uint16_t diameter = 12, std::uint8_t kind = 0)
{
    RecordFields s;
    s.Number = number;
    s.Kind = kind;
    s.Diameter = diameter;
    s.Minute = std::uint8_t(number % 60);
    s.Cover = 10.0f + float(number);
    return MakeRecord(s);
}

std::vector<ArchiveRecord> Numbers(std::initializer_list<std::uint32_t> numbers, std::uint8_t kind = 0)
{
    std::vector<ArchiveRecord> out;
    for (const std::uint32_t n : numbers)
        out.push_back(Rec(n, 12, kind));
    return out;
}

QByteArray Bytes(const std::vector<ArchiveRecord> &records)
{
    return tablestest::ArchiveBytes(records);
}

QStringList Column(const StringGrid *grid, int col)
{
    QStringList out;
    for (int r = 1; r < grid->RowCount(); ++r)
        out << grid->Cell(col, r);
    return out;
}

// Presses the right button over a cell (col -1: beside the last column) of row 1, which stores the
// press point that chooses the sort column.
void RightPress(StringGrid *grid, int col)
{
    QPoint at;
    if (col >= 0) {
        at = grid->visualRect(grid->Model().index(0, col)).center();
    } else {
        int right = 0;
        for (int c = 0; c < grid->ColCount(); ++c)
            right += grid->columnWidth(c);
        at = QPoint(right + 10, grid->visualRect(grid->Model().index(0, 0)).center().y());
    }
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
}

QStringList MenuLayout(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return out;
}

struct Opened {
    Program p;
    TForm1 *f = nullptr;
    QString path;

    // comment: the project's comment part; io: the store's file operations (nullptr: the disk).
    Opened(const std::vector<ArchiveRecord> &h, const std::vector<ArchiveRecord> &d,
           const std::vector<ArchiveRecord> &s, const QByteArray &comment = {}, FileIo *io = nullptr)
    {
        p.io = io;
        f = &p.Start();
        f->resize(1000, 700);
        f->show();
        path = p.ProjectPath(QStringLiteral("t.expl"));
        p.WriteFile(path, ProjectBytes(comment, h, d, s));
        p.Open(path);
    }
    ProjectStore &Store() { return f->Store(); }
    void Tab(QWidget *page) { f->PageControl1->setCurrentWidget(page); }
};

} // namespace

class TestTableMenus : public QObject
{
    Q_OBJECT
private slots:
    void menusItemsCaptionsAndBlockRule();
    void rightClickAndKeyboardOpenTheMenu();
    void sortEachTableWithUndoAndRedo();
    void sortBlockAndCombinedKey();
    void sortOfOneRowRecordsTheStepOnly();
    void copyWholeTableAndSelection();
    void deleteInEachTableWithUndo();
    void deleteAndSortSkipDamagedRecords();
    void deleteThatCannotReadKeepsTheTable();
    void sortThatCannotBeStoredKeepsTheTable_data();
    void sortThatCannotBeStoredKeepsTheTable();
    void withoutSelectionNothingIsCopiedOrDeleted();
    void refillsSelectARowThatTheCommentFollows();
    void editMenuKeysOnTablesAndTextBoxes();
    void elementsFollowTheirRecordsThroughSortDeleteUndoRedo();
};

namespace
{
QString Unmarked(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}
} // namespace

void TestTableMenus::menusItemsCaptionsAndBlockRule()
{
    Opened o(Numbers({1, 2, 3}), {}, {});
    TForm1 &f = *o.f;
    QCOMPARE(MenuLayout(f.PopupMenuH()),
             (QStringList{"ActionCopyAllH", "ActionCopySelectH", "-", "ActionSortUp", "ActionSortDn", "-",
                          "ActionSortBlockUp", "ActionSortBlockDn", "-", "ActionDeleteSelectH", "-",
                          "ActionElementH", "ActionExcludeH", "ActionIncludeH"}));
    QCOMPARE(MenuLayout(f.PopupMenuD()).first(), QStringLiteral("ActionCopyAllD"));
    QCOMPARE(MenuLayout(f.PopupMenuScan()).last(), QStringLiteral("ActionIncludeScan"));
    QCOMPARE(f.PopupMenuScan()->objectName(), QStringLiteral("PopupMenuScan"));

    // The captions aside their accelerator marks (checked with the other menus).
    QCOMPARE(Unmarked(f.ActionCopySelectD->text()), QStringLiteral("Copy selected to clipboard"));
    f.ActionLangRusExecute();
    QCOMPARE(Unmarked(f.ActionCopySelectD->text()), QStringLiteral("Копировать выделенное в буфер"));
    QCOMPARE(Unmarked(f.ActionSortBlockUp->text()), QStringLiteral("Сортировка блока в порядке возрастания"));
    QCOMPARE(Unmarked(f.ActionDeleteSelectScan->text()), QStringLiteral("Удалить выделенные строки"));
    f.ActionLangEngExecute();
    QCOMPARE(Unmarked(f.ActionSortDn->text()), QStringLiteral("Sort table descending"));

    f.StringGridH->SelectRow(2);
    f.TableMenus()->PopupMenuHPopup();
    QVERIFY(!f.ActionSortBlockUp->isEnabled());
    QVERIFY(!f.ActionSortBlockDn->isEnabled());
    QVERIFY(f.ActionSortUp->isEnabled() && f.ActionDeleteSelectH->isEnabled() &&
            f.ActionCopyAllH->isEnabled());
    f.StringGridH->SelectRows(2, 3);
    f.TableMenus()->PopupMenuHPopup();
    QVERIFY(f.ActionSortBlockUp->isEnabled());
    QVERIFY(f.ActionSortBlockDn->isEnabled());
}

void TestTableMenus::rightClickAndKeyboardOpenTheMenu()
{
    Opened o(Numbers({1, 2, 3}), {}, {});
    TForm1 &f = *o.f;
    o.Tab(f.TabSheetH);
    StringGrid *grid = f.StringGridH;
    grid->SelectRow(3);
    RightPress(grid, 4);
    QCOMPARE(StringGrid::GridPressTable(), grid);
    QCOMPARE(grid->ColumnAtPoint(StringGrid::GridPressPoint()), 4);
    QCOMPARE(grid->SelectionTop(), 3); // the press does not move the selection
    const QPoint at = grid->visualRect(grid->Model().index(0, 4)).center();
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid->viewport(), &mouse);
    QTRY_VERIFY(f.PopupMenuH()->isVisible());
    f.PopupMenuH()->close();
    QTRY_VERIFY(!f.PopupMenuH()->isVisible());

    // On the header too, the column under the press chooses the sort.
    QWidget *header = grid->horizontalHeader()->viewport();
    const QPoint onHeader(grid->horizontalHeader()->sectionViewportPosition(1) + 5, 5);
    QTest::mousePress(header, Qt::RightButton, {}, onHeader);
    QCOMPARE(grid->ColumnAtPoint(StringGrid::GridPressPoint()), 1);
    QContextMenuEvent headerMenu(QContextMenuEvent::Mouse, onHeader, header->mapToGlobal(onHeader));
    QCoreApplication::sendEvent(header, &headerMenu);
    QTRY_VERIFY(f.PopupMenuH()->isVisible());
    f.PopupMenuH()->close();
    QTRY_VERIFY(!f.PopupMenuH()->isVisible());

    // Shift+F10 over the current cell: the press point moves to it.
    grid->setFocus();
    grid->setCurrentIndex(grid->Model().index(1, 2));
    QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(f.PopupMenuH()->isVisible());
    QCOMPARE(grid->ColumnAtPoint(StringGrid::GridPressPoint()), 2);
    f.PopupMenuH()->close();
    QTest::keyClick(grid, Qt::Key_Menu);
    QTRY_VERIFY(f.PopupMenuH()->isVisible());
    f.PopupMenuH()->close();
}

void TestTableMenus::sortEachTableWithUndoAndRedo()
{
    // D = 12, 10, 12, 8 in every table; sorted ascending by D: 8, 10, 12, 12 with p = 3, 1, 2, 0.
    auto withD = [](std::uint8_t kind) {
        std::vector<ArchiveRecord> out;
        const std::uint16_t ds[] = {12, 10, 12, 8};
        for (std::uint32_t i = 0; i < 4; ++i)
            out.push_back(Rec(i + 1, ds[i], kind));
        return out;
    };
    std::vector<ArchiveRecord> scans;
    for (std::uint32_t i = 0; i < 4; ++i) {
        auto scan = MakeScan(i + 1, int(i) + 2, std::uint8_t(10 + i));
        for (ArchiveRecord &r : scan) {
            r.SetDiameter(withD(2)[i].Diameter());
            r.Seal();
        }
        scans.insert(scans.end(), scan.begin(), scan.end());
    }
    Opened o(withD(0), withD(1), scans);
    TForm1 &f = *o.f;
    ProjectStore &store = o.Store();
    struct Table {
        QWidget *page;
        StringGrid *grid;
        QString path;
    };
    const Table tables[] = {{f.TabSheetH, f.StringGridH, store.ArchHPath()},
                            {f.TabSheetD, f.StringGridD, store.ArchDPath()},
                            {f.TabSheetScan, f.StringGridScan, store.ArchScanPath()}};
    for (const Table &t : tables) {
        QTest::qWait(1);
        o.Tab(t.page);
        const QByteArray before = ReadAll(t.path);
        const QStringList rowsBefore = Rows(t.grid);
        RightPress(t.grid, 3);
        f.ActionSortUp->trigger();
        QCOMPARE(Column(t.grid, 3), (QStringList{"8", "10", "12", "12"}));
        QCOMPARE(Column(t.grid, 2), (QStringList{"04", "02", "03", "01"}));
        QCOMPARE(o.p.Status(), QStringLiteral("The table is sorted by the column \"D, mm\""));
        QVERIFY(ReadAll(t.path) != before);
        // The stored order follows the table: a refill from the files shows the same rows.
        const QStringList sorted = Rows(t.grid);
        f.ClearStringGrid(t.grid);
        t.page == f.TabSheetH   ? f.FillStringGridH()
        : t.page == f.TabSheetD ? f.FillStringGridD()
                                : f.FillStringGridScan();
        QCOMPARE(Rows(t.grid), sorted);
        if (t.grid == f.StringGridScan) {
            t.grid->SelectRow(1);
            f.StringGridScanClick();
            QCOMPARE(f.StringGridScanDetail->RowCount(), 1 + 5); // scan 4 has 5 points
        }
        const QByteArray after = ReadAll(t.path);

        QVERIFY(f.ActionUndo->isEnabled());
        f.ActionUndo->trigger();
        QCOMPARE(o.p.Status(), QStringLiteral("Sorting canceled"));
        QCOMPARE(ReadAll(t.path), before);
        QCOMPARE(Rows(t.grid), rowsBefore);
        f.ActionRedo->trigger();
        QCOMPARE(o.p.Status(), QStringLiteral("Sorting restored"));
        QCOMPARE(ReadAll(t.path), after);
        QCOMPARE(Rows(t.grid), sorted);
    }
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

void TestTableMenus::sortBlockAndCombinedKey()
{
    Opened o(Numbers({50, 40, 30, 20, 10, 5, 100, 99}), {}, {});
    TForm1 &f = *o.f;
    o.Tab(f.TabSheetH);
    StringGrid *grid = f.StringGridH;
    const QByteArray before = ReadAll(o.Store().ArchHPath());
    grid->SelectRows(3, 5);
    RightPress(grid, 2);
    f.TableMenus()->PopupMenuHPopup();
    f.ActionSortBlockUp->trigger();
    QCOMPARE(Column(grid, 2), (QStringList{"50", "40", "10", "20", "30", "05", "100", "99"}));
    QCOMPARE(o.p.Status(), QStringLiteral("The block is sorted by the column \"Number\""));
    const QByteArray after = ReadAll(o.Store().ArchHPath());
    QCOMPARE(after.left(64), before.left(64));
    QCOMPARE(after.mid(5 * 32), before.mid(5 * 32));
    QCOMPARE(after.mid(2 * 32, 32), before.mid(4 * 32, 32));
    QCOMPARE(grid->SelectionTop(), 3); // the selection stays
    QCOMPARE(grid->SelectionBottom(), 5);

    // Beside the columns: date, time and number together, the number as text (100 before 99).
    // The minutes are the numbers modulo 60, so 40 and 100 share 10:40:00 and "40" > "100" decides.
    RightPress(grid, -1);
    f.ActionSortDn->trigger();
    QCOMPARE(o.p.Status(), QStringLiteral("The block is sorted by the columns \"Date-Time-Number\""));
    QCOMPARE(Column(grid, 2), (QStringList{"50", "40", "100", "99", "30", "20", "10", "05"}));
}

void TestTableMenus::sortOfOneRowRecordsTheStepOnly()
{
    Opened o(Numbers({7}), {}, {});
    TForm1 &f = *o.f;
    o.Tab(f.TabSheetH);
    QVERIFY(!f.ActionUndo->isEnabled());
    const QByteArray before = ReadAll(o.Store().ArchHPath());
    f.SetStatusBarGeneral(QStringLiteral("marker"));
    RightPress(f.StringGridH, 2);
    f.ActionSortUp->trigger();
    QVERIFY(f.ActionUndo->isEnabled());
    QCOMPARE(o.p.Status(), QStringLiteral("marker"));
    QCOMPARE(ReadAll(o.Store().ArchHPath()), before);
    QVERIFY(!o.Store().Modified());
}

void TestTableMenus::copyWholeTableAndSelection()
{
    Opened o(Numbers({1, 2, 3, 4}), {}, {});
    TForm1 &f = *o.f;
    QClipboard *clip = QGuiApplication::clipboard();
    f.ActionCopyAllH->trigger();
    const QStringList lines = clip->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 5); // four lines, each ended by CR LF
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines[0], QStringList({f.StringGridH->Cell(0, 1), f.StringGridH->Cell(1, 1), "01", "12",
                                    f.StringGridH->Cell(4, 1), "Rod"})
                           .join(QLatin1Char('\t')));
    f.StringGridH->SelectRows(3, 4);
    f.ActionCopySelectH->trigger();
    QVERIFY(clip->text().startsWith(f.StringGridH->Cell(0, 3) + QLatin1Char('\t')));
    QCOMPARE(clip->text().count(QStringLiteral("\r\n")), 2);
    QVERIFY(clip->text().contains(QStringLiteral("\t04\t")));

    // An empty table: the message, the clipboard as it was.
    clip->setText(QStringLiteral("kept"));
    f.ActionCopyAllD->trigger();
    QCOMPARE(clip->text(), QStringLiteral("kept"));
    QCOMPARE(o.p.dialogs.messages.size(), 1);
    QCOMPARE(o.p.dialogs.messages.last().text, QStringLiteral("No data to copy"));
    QCOMPARE(o.p.dialogs.messages.last().caption, f.windowTitle());
    o.p.dialogs.unexpected = 0;
}

void TestTableMenus::deleteInEachTableWithUndo()
{
    std::vector<ArchiveRecord> scans;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto scan = MakeScan(i + 1, int(i) + 2, std::uint8_t(10 + i));
        scans.insert(scans.end(), scan.begin(), scan.end());
    }
    Opened o(Numbers({1, 2, 3, 4, 5}), Numbers({1, 2, 3, 4, 5}, 1), scans);
    TForm1 &f = *o.f;
    ProjectStore &store = o.Store();

    // Table H: rows 2 to 3 of five; row 2 selected after; one undo brings all five back.
    const QByteArray h = ReadAll(store.ArchHPath());
    f.StringGridH->SelectRows(2, 3);
    f.ActionDeleteSelectH->trigger();
    QCOMPARE(Column(f.StringGridH, 2), (QStringList{"01", "04", "05"}));
    QCOMPARE(f.StringGridH->SelectionTop(), 2);
    QCOMPARE(store.CountH(), 3u);
    QCOMPARE(o.p.Status(), QStringLiteral("The selected results deleted"));
    QVERIFY(store.Modified());
    f.ActionUndo->trigger();
    QCOMPARE(o.p.Status(), QStringLiteral("Deletion of rows undone"));
    QCOMPARE(ReadAll(store.ArchHPath()), h);
    QCOMPARE(Column(f.StringGridH, 2), (QStringList{"01", "02", "03", "04", "05"}));
    f.ActionRedo->trigger();
    QCOMPARE(o.p.Status(), QStringLiteral("Deletion of rows restored"));
    QCOMPARE(Column(f.StringGridH, 2), (QStringList{"01", "04", "05"}));

    // Table D: the last two rows; the new last row is selected; the deletion can be undone too.
    const QByteArray d = ReadAll(store.ArchDPath());
    f.StringGridD->SelectRows(4, 5);
    f.ActionDeleteSelectD->trigger();
    QCOMPARE(Column(f.StringGridD, 2), (QStringList{"01", "02", "03"}));
    QCOMPARE(f.StringGridD->SelectionTop(), 3);
    QCOMPARE(f.ActionUndo->toolTip(), QStringLiteral("Undo deleting rows"));
    f.ActionUndo->trigger();
    QCOMPARE(ReadAll(store.ArchDPath()), d);
    QCOMPARE(Column(f.StringGridD, 2), (QStringList{"01", "02", "03", "04", "05"}));

    // Table Scan: the second of three scans of 2, 3 and 4 points.
    const QByteArray s = ReadAll(store.ArchScanPath());
    f.StringGridScan->SelectRow(2);
    f.ActionDeleteSelectScan->trigger();
    QCOMPARE(Column(f.StringGridScan, 2), (QStringList{"01", "03"}));
    QCOMPARE(store.CountScan(), 6u);
    QCOMPARE(f.StringGridScan->SelectionTop(), 2);
    QCOMPARE(f.StringGridScanDetail->RowCount(), 1 + 4); // the scan now in row 2
    f.ActionUndo->trigger();
    QCOMPARE(ReadAll(store.ArchScanPath()), s);
    QCOMPARE(Column(f.StringGridScan, 2), (QStringList{"01", "02", "03"}));

    // An empty table: no undo step, no store call, no message.
    Opened empty(Numbers({1}), {}, {});
    QVERIFY(!empty.f->ActionUndo->isEnabled());
    empty.f->ActionDeleteSelectD->trigger();
    QVERIFY(!empty.f->ActionUndo->isEnabled());
    QVERIFY(!empty.Store().Modified());
    QCOMPARE(empty.p.dialogs.messages.size(), 0);
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

void TestTableMenus::deleteAndSortSkipDamagedRecords()
{
    // Records 1 to 5 stored, the second damaged: the table shows 01, 03, 04, 05.
    std::vector<ArchiveRecord> h = Numbers({5, 2, 4, 3, 1});
    h[1] = Damaged(h[1]);
    Opened o(h, {}, {});
    TForm1 &f = *o.f;
    ProjectStore &store = o.Store();
    o.Tab(f.TabSheetH);
    QCOMPARE(Column(f.StringGridH, 2), (QStringList{"05", "04", "03", "01"}));

    // Sorting moves the shown records among their places; the damaged one keeps its place.
    RightPress(f.StringGridH, 2);
    f.ActionSortUp->trigger();
    QCOMPARE(Column(f.StringGridH, 2), (QStringList{"01", "03", "04", "05"}));
    QCOMPARE(ReadAll(store.ArchHPath()), Bytes({h[4], h[1], h[3], h[2], h[0]}));

    // Deleting rows 1 to 2 (records at places 0 and 2) keeps the damaged record between them.
    f.StringGridH->SelectRows(1, 2);
    f.ActionDeleteSelectH->trigger();
    QCOMPARE(Column(f.StringGridH, 2), (QStringList{"04", "05"}));
    QCOMPARE(ReadAll(store.ArchHPath()), Bytes({h[1], h[2], h[0]}));
    QCOMPARE(store.CountH(), 3u);
    QCOMPARE(f.StringGridH->SelectionTop(), 1);
    QCOMPARE(o.p.Status(), QStringLiteral("The selected results deleted"));
}

void TestTableMenus::deleteThatCannotReadKeepsTheTable()
{
    Opened o({}, Numbers({1, 2, 3}, 1), {});
    TForm1 &f = *o.f;
    const QString path = o.Store().ArchDPath();
    QVERIFY(QFile::remove(path));
    f.StringGridD->SelectRow(2);
    o.p.dialogs.messages.clear();
    o.p.dialogs.answers = {DialogButton::Cancel, DialogButton::Ok};
    f.SetStatusBarGeneral(QStringLiteral("marker"));
    f.ActionDeleteSelectD->trigger();
    QCOMPARE(o.p.dialogs.messages.size(), 2);
    QVERIFY(o.p.dialogs.messages[0].text.startsWith(QStringLiteral("Can not open file \"")));
    QCOMPARE(o.p.dialogs.messages[1].text, QStringLiteral("Read error"));
    QCOMPARE(o.p.dialogs.messages[1].icon, DialogIcon::Warning);
    QCOMPARE(Column(f.StringGridD, 2), (QStringList{"01", "02", "03"}));
    QCOMPARE(f.StringGridD->SelectionTop(), 2);
    QCOMPARE(o.p.Status(), QStringLiteral("marker"));
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

void TestTableMenus::sortThatCannotBeStoredKeepsTheTable_data()
{
    QTest::addColumn<int>("tab"); // 0 H, 1 D, 2 Scan
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("suffix"); // of the path whose operation fails
    QTest::addColumn<QStringList>("messages");
    const QString notSorted = TableCommandText::NotSorted.Text(LangEng);
    // Silent failures of the store: a short write of the new order (a full disk).
    QTest::newRow("H, short write") << 0 << int(kit::Op::Write) << QStringLiteral(".tmp")
                                    << QStringList{notSorted};
    QTest::newRow("Scan, short write")
        << 2 << int(kit::Op::Write) << QStringLiteral(".tmp") << QStringList{notSorted};
    // A failure the store asks about, given up by the user.
    QTest::newRow("D, archive not replaceable")
        << 1 << int(kit::Op::IsReplaceable) << QStringLiteral(".arch")
        << QStringList{QStringLiteral("Can not delete file \""), notSorted};
}

// The new order could not be stored: the table shows the stored order, and the user is told.
void TestTableMenus::sortThatCannotBeStoredKeepsTheTable()
{
    QFETCH(int, tab);
    QFETCH(int, op);
    QFETCH(QString, suffix);
    QFETCH(QStringList, messages);
    kit::FaultyFileIo io;
    std::vector<ArchiveRecord> scans;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto scan = MakeScan(i + 1, 2, std::uint8_t(10 + i));
        scans.insert(scans.end(), scan.begin(), scan.end());
    }
    Opened o(Numbers({1, 2, 3}), Numbers({1, 2, 3}, 1), scans, {}, &io);
    TForm1 &f = *o.f;
    QWidget *pages[] = {f.TabSheetH, f.TabSheetD, f.TabSheetScan};
    StringGrid *grids[] = {f.StringGridH, f.StringGridD, f.StringGridScan};
    const QString paths[] = {o.Store().ArchHPath(), o.Store().ArchDPath(), o.Store().ArchScanPath()};
    StringGrid *grid = grids[tab];
    o.Tab(pages[tab]);
    const QStringList rows = Rows(grid);
    const QByteArray archive = ReadAll(paths[tab]);

    io.Broken = [&](kit::Op which, const QString &path) { return int(which) == op && path.endsWith(suffix); };
    o.p.dialogs.messages.clear();
    // A question about the file is given up; the warning is read.
    o.p.dialogs.answers.assign(std::size_t(messages.size() - 1), DialogButton::Cancel);
    o.p.dialogs.answers.push_back(DialogButton::Ok);
    RightPress(grid, 2);
    f.ActionSortDn->trigger();
    io.Broken = nullptr;

    QStringList shown;
    for (const MessageRequest &m : o.p.dialogs.messages)
        shown << m.text;
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(shown[i].startsWith(messages[i]), qPrintable(shown[i]));
    QCOMPARE(o.p.dialogs.messages.last().icon, DialogIcon::Warning);
    QCOMPARE(o.p.Status(), TableCommandText::NotSorted.Text(LangEng));
    QCOMPARE(Rows(grid), rows);
    QCOMPARE(ReadAll(paths[tab]), archive);
    // The rows still address their own records: the next sort is stored.
    f.ActionSortDn->trigger();
    QCOMPARE(Column(grid, 2), (QStringList{"03", "02", "01"}));
    QCOMPARE(o.p.Status(), QStringLiteral("The table is sorted by the column \"Number\""));
    f.ClearStringGrid(grid);
    tab == 0 ? f.FillStringGridH() : tab == 1 ? f.FillStringGridD() : f.FillStringGridScan();
    QCOMPARE(Column(grid, 2), (QStringList{"03", "02", "01"}));
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

void TestTableMenus::withoutSelectionNothingIsCopiedOrDeleted()
{
    Opened o(Numbers({1, 2, 3}), {}, {});
    TForm1 &f = *o.f;
    o.Tab(f.TabSheetH);
    StringGrid *grid = f.StringGridH;
    QCOMPARE(grid->SelectionTop(), 1);

    // A press below the last row keeps the selection.
    grid->SelectRow(2);
    const QRect last = grid->visualRect(grid->Model().index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    QCOMPARE(grid->SelectionTop(), 2);
    QVERIFY(grid->selectionModel()->isRowSelected(1, QModelIndex()));

    grid->selectionModel()->clear();
    QCOMPARE(grid->SelectionTop(), 0);
    QClipboard *clip = QGuiApplication::clipboard();
    clip->setText(QStringLiteral("kept"));
    o.p.dialogs.messages.clear();
    o.p.dialogs.answers = {DialogButton::Ok};
    f.ActionCopySelectH->trigger();
    QCOMPARE(clip->text(), QStringLiteral("kept"));
    QCOMPARE(o.p.dialogs.messages.size(), 1);
    QCOMPARE(o.p.dialogs.messages[0].text, QStringLiteral("No data to copy"));

    const QByteArray archive = ReadAll(o.Store().ArchHPath());
    f.ActionDeleteSelectH->trigger();
    QCOMPARE(ReadAll(o.Store().ArchHPath()), archive);
    QCOMPARE(Column(grid, 2), (QStringList{"01", "02", "03"}));
    QVERIFY(!f.ActionUndo->isEnabled());
    QVERIFY(!o.Store().Modified());
    QCOMPARE(o.p.dialogs.messages.size(), 1);
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

// After every refill a row is selected and current, and the comment box shows and takes that
// row's comment.
void TestTableMenus::refillsSelectARowThatTheCommentFollows()
{
    const std::vector<ArchiveRecord> h = Numbers({1, 2, 3});
    const QByteArray comments = "[CommentH]\r\n" + RecordCommentKeyOf(h[2]).toLatin1() + "=third\r\n";
    Opened o(h, {}, {}, comments);
    TForm1 &f = *o.f;
    o.Tab(f.TabSheetH);
    StringGrid *grid = f.StringGridH;
    grid->SelectRow(2);
    RightPress(grid, 2);
    f.ActionSortDn->trigger(); // 03, 02, 01
    QCOMPARE(f.MemoCommentH->toPlainText(), QString());

    // Undo restores the selection of its snapshot: row 2.
    f.ActionUndo->trigger();
    QCOMPARE(grid->SelectionTop(), 2);
    QCOMPARE(grid->currentIndex().row(), 1);

    // Redo fills the table after the selection was set: row 1, which shows number 03.
    f.ActionRedo->trigger();
    QCOMPARE(Column(grid, 2), (QStringList{"03", "02", "01"}));
    QCOMPARE(grid->SelectionTop(), 1);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(f.MemoCommentH->toPlainText(), QStringLiteral("third"));
    QVERIFY(!f.MemoCommentH->isReadOnly());
    f.MemoCommentH->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.MemoCommentH, QStringLiteral(" row"));
    f.ActionSave->trigger();
    QCOMPARE(f.Comments().Editor().ReadCommentH(0), QStringLiteral("third row")); // stored first now

    // A deletion of every row empties the table: the box takes no typing then.
    grid->SelectRows(1, 3);
    f.ActionDeleteSelectH->trigger();
    QVERIFY(grid->IsEmpty());
    QCOMPARE(f.MemoCommentH->toPlainText(), QString());
    QVERIFY(f.MemoCommentH->isReadOnly());
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

// The Edit menu's keys: on a table they select, copy and delete its rows (the rows, not a cell)
// and take the step back; in a comment box they stay the box's own.
void TestTableMenus::editMenuKeysOnTablesAndTextBoxes()
{
    Opened o(Numbers({1, 2, 3, 4}), {}, {});
    TForm1 &f = *o.f;
    QVERIFY(QTest::qWaitForWindowActive(f.windowHandle()));
    QClipboard *clip = QGuiApplication::clipboard();
    StringGrid *grid = f.StringGridH;
    o.Tab(f.TabSheetH);
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());

    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid->SelectionTop(), 1);
    QCOMPARE(grid->SelectionBottom(), 4);
    grid->SelectRows(2, 3);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clip->text().count(QStringLiteral("\r\n")), 2);
    QVERIFY(clip->text().startsWith(grid->Cell(0, 2) + QLatin1Char('\t')));
    QVERIFY(clip->text().contains(QStringLiteral("\t03\t")));
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(Column(grid, 2), (QStringList{"01", "04"}));
    QCOMPARE(o.p.Status(), QStringLiteral("The selected results deleted"));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Column(grid, 2), (QStringList{"01", "02", "03", "04"}));
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Column(grid, 2), (QStringList{"01", "04"}));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Column(grid, 2), (QStringList{"01", "04"}));
    f.ActionUndo->trigger();

    // The menu's table commands act on the open tab's table, whatever has the focus.
    f.MemoCommentH->setFocus();
    clip->clear();
    f.ActionEditCopyAll->trigger();
    QCOMPARE(clip->text().count(QStringLiteral("\r\n")), 4);

    // In a comment box the keys edit the text: the table and the project stay as they are.
    QVERIFY(!f.MemoCommentH->isReadOnly());
    QTRY_VERIFY(f.MemoCommentH->hasFocus());
    grid->SelectRow(1);
    QTest::keyClicks(f.MemoCommentH, QStringLiteral("rust"));
    QTest::keyClick(f.MemoCommentH, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.MemoCommentH->textCursor().selectedText(), QStringLiteral("rust"));
    QTest::keyClick(f.MemoCommentH, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clip->text(), QStringLiteral("rust"));
    QTest::keyClick(f.MemoCommentH, Qt::Key_Delete);
    QCOMPARE(f.MemoCommentH->toPlainText(), QString());
    QTest::keyClick(f.MemoCommentH, Qt::Key_Z, Qt::ControlModifier); // the box's own undo
    QCOMPARE(f.MemoCommentH->toPlainText(), QStringLiteral("rust"));
    QCOMPARE(Column(grid, 2), (QStringList{"01", "02", "03", "04"}));
    QCOMPARE(grid->SelectionBottom(), 1);

    // Delete where no table has the focus deletes nothing.
    f.PageControl1->tabBar()->setFocus();
    QTRY_VERIFY(f.PageControl1->tabBar()->hasFocus());
    QTest::keyClick(f.PageControl1->tabBar(), Qt::Key_Delete);
    QCOMPARE(o.Store().CountH(), 4u);

    // On the description tab the table commands are off; its box keeps Ctrl+A and Ctrl+C.
    o.Tab(f.TabSheetComment);
    for (QAction *a :
         {f.ActionEditCopySelect, f.ActionEditCopyAll, f.ActionEditSelectAll, f.ActionEditDelete})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QTRY_VERIFY(f.MemoComment->hasFocus());
    QTest::keyClicks(f.MemoComment, QStringLiteral("bridge"));
    QTest::keyClick(f.MemoComment, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.MemoComment, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clip->text(), QStringLiteral("bridge"));
    o.Tab(f.TabSheetH);
    QVERIFY(f.ActionEditDelete->isEnabled());
    QCOMPARE(o.p.dialogs.unexpected, 0);
}

QTEST_MAIN(TestTableMenus)
#include "TestTableMenus.moc"

void TestTableMenus::elementsFollowTheirRecordsThroughSortDeleteUndoRedo()
{
    Opened o(Numbers({1, 2, 3, 4, 5}), {}, {});
    TForm1 &f = *o.f;
    StringGrid *g = f.StringGridH;
    o.Tab(f.TabSheetH);
    ElementCommands &e = f.Elements();
    const int plain = g->ColCount();
    ProjectElements list = e.Elements();
    Element slab;
    slab.Name = QStringLiteral("Slab");
    QVERIFY(!AddElement(list, slab, &slab.Id));
    QVERIFY(e.Apply(list, UndoTextsElementEdit));
    // The first element brings the column.
    QCOMPARE(g->ColCount(), plain + 1);
    const int col = plain;

    g->SelectRows(2, 3);
    e.AssignSelected(g, slab.Id);
    QCOMPARE(Column(g, col), (QStringList{"", "Slab", "Slab", "", ""}));
    QCOMPARE(o.p.Status(), QStringLiteral("Rows assigned to \"Slab\": 2"));
    f.ActionUndo->trigger();
    QCOMPARE(Column(g, col), (QStringList{"", "", "", "", ""}));
    f.ActionRedo->trigger();
    QCOMPARE(Column(g, col), (QStringList{"", "Slab", "Slab", "", ""}));

    // A sort moves the assignments with their records.
    RightPress(g, 2);
    f.ActionSortDn->trigger();
    QCOMPARE(Column(g, 2), (QStringList{"05", "04", "03", "02", "01"}));
    QCOMPARE(Column(g, col), (QStringList{"", "", "Slab", "Slab", ""}));

    // Filtered, the table shows the slab's rows; a sort orders the whole table and the filter stays.
    g->Model().SetFilter({RowFilter::OfElement, slab.Id});
    QCOMPARE(Column(g, 2), (QStringList{"03", "02"}));
    RightPress(g, 2);
    f.ActionSortUp->trigger();
    QCOMPARE(Column(g, 2), (QStringList{"02", "03"}));
    QCOMPARE(g->Model().Filter().Kind, RowFilter::OfElement);
    g->Model().SetFilter({});
    QCOMPARE(Column(g, 2), (QStringList{"01", "02", "03", "04", "05"}));

    // An excluded row keeps its mark through a deletion of another row and its undo and redo.
    g->SelectRow(3);
    e.ExcludeSelected(g, QStringLiteral("tie wire"));
    g->SelectRow(2);
    f.ActionDeleteSelectH->trigger();
    QCOMPARE(Column(g, 2), (QStringList{"01", "03", "04", "05"}));
    QCOMPARE(Column(g, col), (QStringList{"", "Slab", "", ""}));
    QVERIFY(g->Model().ExclusionOfRow(2).has_value());
    f.ActionUndo->trigger();
    QCOMPARE(Column(g, col), (QStringList{"", "Slab", "Slab", "", ""}));
    QCOMPARE(g->Model().ExclusionOfRow(3), std::optional<QString>(QStringLiteral("tie wire")));
    f.ActionRedo->trigger();
    QCOMPARE(Column(g, col), (QStringList{"", "Slab", "", ""}));

    // Stored with the project: a save and a new opening show the same.
    QVERIFY(o.Store().SaveProject(o.path));
    f.ActionCloseExecute();
    o.p.Open(o.path);
    QCOMPARE(Column(f.StringGridH, col), (QStringList{"", "Slab", "", ""}));
    QVERIFY(f.StringGridH->Model().ExclusionOfRow(2).has_value());
    QCOMPARE(o.p.dialogs.unexpected, 0);
}
