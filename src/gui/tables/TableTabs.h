#pragma once

#include "tables/StringGrid.h"

#include <QWidget>

class QPlainTextEdit;
class QSplitter;

// Contents of the H or D tab: the table at the top, an 8-pixel splitter, and the comment box below
// taking the rest. Object names: StringGridH, SplitterH, MemoCommentH (D likewise).
class MeasureTab : public QWidget
{
    Q_OBJECT
public:
    // kind: TableKind::H or TableKind::D.
    explicit MeasureTab(TableKind kind, QWidget *parent = nullptr);

    StringGrid *Grid() const { return grid_; }
    QPlainTextEdit *Memo() const { return memo_; }
    QSplitter *Splitter() const { return splitter_; }

    // Height of the table above the comment box (HeightStringGridH / HeightStringGridD).
    int GridHeight() const;
    void SetGridHeight(int height);

    // Header texts, and the rebar texts of rows written from now on.
    void SetLanguage(std::uint8_t lang);
    // Separator of the H column and of the splitter hint.
    void SetDecimalPoint(const QString &decimalPoint);
    // The settings file of the column widths; the widths are read from it at once.
    void LoadColumnWidths(const ProfileFile &profile);

    // The splitter's hint: the table's share of table and comment box, for example "60.0%".
    // A pane beside the tab's contents, at the right (the statistics). A pane with a stretch shares
    // the room beyond the sizes asked for with the contents in that proportion.
    void AddSidePane(QWidget *pane, int stretch = 0);
    // A bar above the table and the comment box (the element filter).
    void AddAboveTable(QWidget *bar);

    QString SplitterHint() const;
    // Runs after the splitter was moved (SplitterHMoved / SplitterDMoved).
    void UpdateSplitterHint();

private:
    StringGrid *grid_;
    QPlainTextEdit *memo_;
    QSplitter *splitter_;
    QString decimalPoint_;
};

// Contents of the Scan tab: the scan table at the left, an 8-pixel splitter (SplitterScan) and the
// scan detail beside it; below them an 8-pixel splitter (Splitter1) and the comment box. Object
// names: StringGridScan, SplitterScan, StringGridScanDetail, Splitter1, MemoCommentScan.
class ScanTab : public QWidget
{
    Q_OBJECT
public:
    explicit ScanTab(QWidget *parent = nullptr);

    StringGrid *Grid() const { return grid_; }
    StringGrid *Detail() const { return detail_; }
    QPlainTextEdit *Memo() const { return memo_; }
    QSplitter *SplitterScan() const { return splitterScan_; }
    QSplitter *Splitter1() const { return splitter1_; }

    // Width of the scan table beside the detail (WidthStringGridScan).
    int ScanWidth() const;
    void SetScanWidth(int width);
    // Height of the comment box (HeightMemoCommentScan).
    int MemoHeight() const;
    void SetMemoHeight(int height);

    void SetLanguage(std::uint8_t lang);
    void SetDecimalPoint(const QString &decimalPoint);
    void LoadColumnWidths(const ProfileFile &profile);

    // A pane beside the tab's contents, at the right (the statistics).
    void AddSidePane(QWidget *pane);
    // A bar above the tables and the comment box (the element filter).
    void AddAboveTable(QWidget *bar);

    QString SplitterScanHint() const;
    QString Splitter1Hint() const;
    void UpdateSplitterScanHint();
    void UpdateSplitter1Hint();

    // Shows the points of the scan in the selected row (StringGridScanClick).
    void ShowSelectedScan(const QString &scanArchivePath, const QString &scanIndexPath);

signals:
    // The scan table was clicked or its selected row changed: time to show that scan's points.
    void ScanRowChosen(int row);

private:
    StringGrid *grid_;
    StringGrid *detail_;
    QPlainTextEdit *memo_;
    QSplitter *splitterScan_;
    QSplitter *splitter1_;
    QString decimalPoint_;
};

// The detail of the scan selected in the scan table: at most 15 points, or the header only when
// the selected row shows no scan.
void StringGridScanClick(const StringGrid &scan, StringGrid &detail, const QString &scanArchivePath,
                         const QString &scanIndexPath);
