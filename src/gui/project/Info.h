#pragma once

#include "project/Project.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

// What the last read from the instrument brought: read, added and matched results of the three
// kinds, in a small fixed dialog, and under them how many records were dropped for a wrong
// checksum, if any. After an open it says so and shows only how many results the project holds,
// since nothing was read, added or matched. The counts are taken when it is made.
class TfrmInfo : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Read, Opened };
    explicit TfrmInfo(const ReadSummaryCounters &counts, QWidget *parent = nullptr, Kind kind = Kind::Read);

    // Column heads (read, added, matched), row heads (H, D, Scan), and the nine counts by row and
    // column.
    std::array<QLabel *, 3> ColumnHeads{};
    std::array<QLabel *, 3> RowHeads{};
    std::array<std::array<QLabel *, 3>, 3> Cells{};
    QLabel *PanelBottom = nullptr;
    QPushButton *ButtonClose = nullptr;

    // The text of a cell: row 0 H, 1 D, 2 Scan; column 0 read, 1 added, 2 matched.
    QString CellText(int row, int column) const;
    // A line under the counts (a read that ended early says so), above the dialog's own line on
    // dropped records; the dialog grows to hold them.
    void SetNote(const QString &text);
    // All that is written under the counts.
    QString Note() const;
    QLabel *LabelNote = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowNote(const QString &text);
    QString droppedNote_; // the dialog's own line on dropped records
};
