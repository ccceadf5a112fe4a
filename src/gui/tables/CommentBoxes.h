#pragma once

#include "tables/Comments.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>

class QPlainTextEdit;
class StringGrid;

// The four comment boxes of the main window and their write timer (TimerWriteComment), driving
// the comment editing of the open project: typing marks edits, row changes show the row's comment.
class CommentBoxes : public QObject, public CommentView
{
    Q_OBJECT
public:
    // boxes: MemoComment, MemoCommentH, MemoCommentD, MemoCommentScan; grids: StringGridH,
    // StringGridD, StringGridScan. status: the status line with its history.
    CommentBoxes(ProjectStore &store, const std::array<QPlainTextEdit *, 4> &boxes,
                 const std::array<StringGrid *, 3> &grids, std::function<void(const QString &)> status,
                 QObject *parent = nullptr);

    CommentEditor &Editor() { return editor_; }
    QTimer *TimerWriteComment() { return &timer_; }

    // The boxes take typing only while a project is open that may be changed and no command waits.
    void SetEditable(bool editable);

    // CommentView
    QString BoxText(CommentBox box) override;
    void SetBoxText(CommentBox box, const QString &text) override;
    int CurrentRow(CommentBox table) override;
    std::optional<std::uint32_t> RecordPosition(CommentBox table, int row) override;
    void StartTimer(int milliseconds) override;
    void StopTimer() override;
    bool TimerRunning() override;
    void StatusMessage(const QString &text) override;

private:
    StringGrid *Grid(CommentBox table) const { return grids_[std::size_t(table) - 1]; }

    CommentEditor editor_;
    std::array<QPlainTextEdit *, 4> boxes_;
    std::array<StringGrid *, 3> grids_;
    std::function<void(const QString &)> status_;
    QTimer timer_;
};
