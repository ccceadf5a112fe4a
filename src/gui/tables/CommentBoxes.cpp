#include "CommentBoxes.h"

#include "tables/StringGrid.h"

#include <QPlainTextEdit>

CommentBoxes::CommentBoxes(ProjectStore &store, const std::array<QPlainTextEdit *, 4> &boxes,
                           const std::array<StringGrid *, 3> &grids,
                           std::function<void(const QString &)> status, QObject *parent)
    : QObject(parent), editor_(store, *this), boxes_(boxes), grids_(grids), status_(std::move(status))
{
    timer_.setObjectName(QStringLiteral("TimerWriteComment"));
    connect(&timer_, &QTimer::timeout, this, [this] { editor_.TimerWriteCommentTimer(); });
    for (int i = 0; i < 4; ++i) {
        const CommentBox box = CommentBox(i);
        connect(boxes_[std::size_t(i)], &QPlainTextEdit::textChanged, this,
                [this, box] { editor_.BoxChanged(box); });
    }
    for (int i = 0; i < 3; ++i) {
        const CommentBox table = CommentBox(i + 1);
        connect(grids_[std::size_t(i)], &StringGrid::RowSelected, this,
                [this, table](int row) { editor_.SelectCell(table, row); });
    }
}

void CommentBoxes::SetEditable(bool editable)
{
    for (QPlainTextEdit *box : boxes_)
        box->setReadOnly(!editable);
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
    StringGrid *grid = Grid(table);
    return grid->IsEmpty() ? 0 : grid->SelectionTop();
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
