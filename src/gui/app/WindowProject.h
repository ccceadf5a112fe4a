#pragma once

#include "ShellProject.h"

#include "device/UsbThreadUi.h"
#include "project/Project.h"
#include "project/RecoveryKeeper.h"

class TForm1;

// The open project as the main window sees it: owns the project store, answers the store's window
// calls (tables, title, messages, undo buttons) and takes the records that the USB thread reads.
// Calls that arrive on the USB thread are carried over to the window's thread, and the USB thread
// waits until they have run.
class WindowProject : public ShellProject, public RecordSink, public ProjectUi
{
public:
    // io: the store's file operations; tempRoot: where the working folder is made (empty: the
    // system's temporary folder); recoveryFolder: where the recovery copy is kept.
    WindowProject(TForm1 &form, FileIo &io, const QString &tempRoot, const QString &recoveryFolder);
    ~WindowProject() override;

    ProjectStore &Store() { return store_; }
    const ProjectStore &Store() const { return store_; }
    RecoveryKeeper &Recovery() { return recovery_; }

    // ShellProject
    DialogButton AskSaveProject(QWidget *parent) override;
    void RemoveWorkFolder() override;
    QString ProjectFileName() const override { return store_.ProjectFileName(); }
    bool Modified() const override { return store_.Modified(); }
    bool ReadOnly() const override { return store_.ReadOnly(); }
    RecordSink *Sink() override { return this; }

    // RecordSink (USB thread)
    void ClearReadSummary() override;
    void RecordHandOver(const ArchiveRecord &record) override;

    // ProjectUi
    MessageAnswer ShowMessage(const MessageBox &box) override;
    void StatusMessage(const QString &text) override;
    void AddTableLine(RecordKind kind, const ArchiveRecord &record) override;
    void RefreshTitle() override;
    void FillTables() override;
    void SelectFirstRows() override;
    void FillMemoComment() override;
    void ShowRowComments() override;
    TablesView GetTablesView() override;
    void SetTablesView(const TablesView &view) override;
    void SetUndoAction(bool enabled, const QString &hint) override;
    void SetRedoAction(bool enabled, const QString &hint) override;
    void FlushPendingComment() override;

private:
    TForm1 &form_;
    ProjectStore store_;
    RecoveryKeeper recovery_;
};
