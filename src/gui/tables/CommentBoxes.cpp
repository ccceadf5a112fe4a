#include "CommentBoxes.h"

#include "tables/StringGrid.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

CommentBoxes::CommentBoxes(ProjectStore &store, const std::array<QPlainTextEdit *, 4> &boxes,
                           const std::array<StringGrid *, 3> &grids,
                           std::function<void(const QString &)> status, QObject *parent)
    : QObject(parent), editor_(store, *this), boxes_(boxes), grids_(grids), status_(std::move(status))
{
    timer_.setObjectName(QStringLiteral("TimerWriteComment"));
    connect(&timer_, &QTimer::timeout, this, [this] { editor_.TimerWriteCommentTimer(); });
    for (int i = 0; i < 4; ++i) {
        const CommentBox box = CommentBox(i);
        QPlainTextEdit *edit = boxes_[std::size_t(i)];
        connect(edit->document(), &QTextDocument::contentsChange, this,
                [this, i](int position, int, int added) {
                    lastInsert_[std::size_t(i)] = {position, added};
                });
        connect(edit, &QPlainTextEdit::textChanged, this, [this, box] {
            // A cut changes the text once more, and that change is the one taken.
            if (!editor_.CommentLoading() && FitToLength(box))
                return;
            editor_.BoxChanged(box);
        });
    }
    for (int i = 0; i < 3; ++i) {
        const CommentBox table = CommentBox(i + 1);
        connect(grids_[std::size_t(i)], &StringGrid::RowSelected, this, [this, table](int row) {
            editor_.SelectCell(table, row);
            UpdateReadOnly();
        });
    }
}

void CommentBoxes::SetEditable(bool editable)
{
    editable_ = editable;
    UpdateReadOnly();
}

void CommentBoxes::UpdateReadOnly()
{
    boxes_[std::size_t(CommentBox::Description)]->setReadOnly(!editable_);
    // A table's box takes typing only while a row with a record is selected: the comment has to
    // have a record to go to.
    for (const CommentBox table : {CommentBox::H, CommentBox::D, CommentBox::Scan})
        boxes_[std::size_t(table)]->setReadOnly(!editable_ || Grid(table)->SelectedDataRow() < 1);
}

bool CommentBoxes::FitToLength(CommentBox box)
{
    QPlainTextEdit *edit = boxes_[std::size_t(box)];
    // Counted as stored: a line break is one character.
    const int excess = int(EncodeCommentText(edit->toPlainText()).size()) - MaxCommentLength;
    if (excess <= 0)
        return false;
    // What was just typed or pasted loses its end, as a line edit with a length limit does; text
    // beyond the limit for another reason is cut at the end of the box.
    QTextDocument *doc = edit->document();
    const int last = doc->characterCount() - 1;
    const Insert &insert = lastInsert_[std::size_t(box)];
    const int end = std::clamp(insert.Position + insert.Added, 0, last);
    const int from = std::max({0, insert.Position, end - excess});
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const int rest = excess - (end - from);
    if (rest > 0) {
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, rest);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    StatusMessage(CommentBoxText::TooLong.Text().arg(MaxCommentLength));
    return true;
}

QString CommentBoxes::BoxText(CommentBox box)
{
    return boxes_[std::size_t(box)]->toPlainText();
}

void CommentBoxes::SetBoxText(CommentBox box, const QString &text)
{
    boxes_[std::size_t(box)]->setPlainText(text);
}

int CommentBoxes::CurrentRow(CommentBox table)
{
    return Grid(table)->SelectedDataRow();
}

std::optional<std::uint32_t> CommentBoxes::RecordPosition(CommentBox table, int row)
{
    return Grid(table)->RecordPosition(row);
}

void CommentBoxes::StartTimer(int milliseconds)
{
    timer_.start(milliseconds);
}

void CommentBoxes::StopTimer()
{
    timer_.stop();
}

bool CommentBoxes::TimerRunning()
{
    return timer_.isActive();
}

void CommentBoxes::StatusMessage(const QString &text)
{
    if (status_)
        status_(text);
}
