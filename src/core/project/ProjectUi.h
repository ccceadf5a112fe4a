#pragma once

#include "project/ArchiveRecord.h"

#include <QString>

#include <array>
#include <cstdint>

// What the project store needs from the windows. The main window implements it; the store never
// touches a widget itself.

enum class MessageIcon { None, Question, Warning };
enum class MessageButtons { Ok, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel, Retry };

// One message box. Plain boxes are the platform's simple box (text and OK); all others are
// task-modal, with the icon, buttons and default button given and the application title as caption.
struct MessageBox {
    QString Text;
    QString Caption;
    MessageIcon Icon = MessageIcon::None;
    MessageButtons Buttons = MessageButtons::Ok;
    MessageAnswer Default = MessageAnswer::Ok;
    bool Plain = false;
};

// Selection of a table in grid columns and rows.
struct GridSelection {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const GridSelection &, const GridSelection &) = default;
};

// Open tab: 1 H, 2 D, 3 Scan, 0 anything else.
enum : std::int32_t { TabOther = 0, TabH = 1, TabD = 2, TabScan = 3 };

// The selections of StringGridH, StringGridD, StringGridScan and StringGridScanDetail, in this
// order, and the open tab; kept in every undo snapshot.
struct TablesView {
    std::array<GridSelection, 4> Selections{};
    std::int32_t Tab = TabOther;
    friend bool operator==(const TablesView &, const TablesView &) = default;
};

class ProjectUi
{
public:
    virtual ~ProjectUi() = default;

    // Shows a message box and returns the button pressed (Ok for an OK box).
    virtual MessageAnswer ShowMessage(const MessageBox &box) = 0;
    // The status line and its history.
    virtual void StatusMessage(const QString &text) = 0;

    // Appends a line for a newly stored record to table H, D or Scan (for Scan: the first record
    // of a new scan). Called on the USB thread during a read: the window marshals it onto its own
    // thread and returns when the line is there.
    virtual void AddTableLine(RecordKind kind, const ArchiveRecord &record) = 0;
    // Rebuilds the window title from the store's state. Also called on the USB thread during a read.
    virtual void RefreshTitle() = 0;

    // Empties and fills tables H, D and Scan from the working files, in this order.
    virtual void FillTables() = 0;
    // Selects the first row of each table, which shows the first rows' comments.
    virtual void SelectFirstRows() = 0;
    // Loads the project description from the comment file.
    virtual void FillMemoComment() = 0;
    // Each table's comment box shows the comment of the table's current row.
    virtual void ShowRowComments() = 0;
    // Selections and open tab, saved with an undo snapshot and restored by undo and redo.
    virtual TablesView GetTablesView() = 0;
    virtual void SetTablesView(const TablesView &view) = 0;

    // Enables or disables ActionUndo / ActionRedo; hint is the text its button shows.
    virtual void SetUndoAction(bool enabled, const QString &hint) = 0;
    virtual void SetRedoAction(bool enabled, const QString &hint) = 0;

    // Writes a pending comment edit now, if one is waiting.
    virtual void FlushPendingComment() = 0;
};

// Does nothing, answers Cancel to every question (and OK to OK boxes).
class NullProjectUi : public ProjectUi
{
public:
    MessageAnswer ShowMessage(const MessageBox &box) override
    {
        return box.Buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    void StatusMessage(const QString &) override {}
    void AddTableLine(RecordKind, const ArchiveRecord &) override {}
    void RefreshTitle() override {}
    void FillTables() override {}
    void SelectFirstRows() override {}
    void FillMemoComment() override {}
    void ShowRowComments() override {}
    TablesView GetTablesView() override { return {}; }
    void SetTablesView(const TablesView &) override {}
    void SetUndoAction(bool, const QString &) override {}
    void SetRedoAction(bool, const QString &) override {}
    void FlushPendingComment() override {}
};
