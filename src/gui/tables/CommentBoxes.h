#pragma once

#include "tables/Comments.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>

class QPlainTextEdit;
class StringGrid;

namespace CommentBoxText
{
inline constexpr TextPair TooLong{
    "Комментарий не может быть длиннее %1 символов (перевод строки считается за один); лишнее не вошло.",
    "A comment holds at most %1 characters (a line break counts as one); the rest was left out."};
} // namespace CommentBoxText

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

    // The longest text a box takes: what the comment file gives back whole.
    static constexpr int MaxCommentLength = CommentEditor::MaxTextLength;

    CommentEditor &Editor() { return editor_; }
    QTimer *TimerWriteComment() { return &timer_; }

    // The boxes take typing only while a project is open that may be changed and no command waits;
    // a table's box only while a row with a record is selected in the table.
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
    void UpdateReadOnly();
    // Cuts a box's text that has grown beyond MaxCommentLength and says so; false when it fits.
    bool FitToLength(CommentBox box);

    // Where the last change of each box inserted its text, in characters.
    struct Insert {
        int Position = 0;
        int Added = 0;
    };

    CommentEditor editor_;
    std::array<QPlainTextEdit *, 4> boxes_;
    std::array<StringGrid *, 3> grids_;
    std::function<void(const QString &)> status_;
    QTimer timer_;
    std::array<Insert, 4> lastInsert_{};
    bool editable_ = false;
};
