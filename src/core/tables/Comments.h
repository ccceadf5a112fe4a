#pragma once

#include "app/TextPair.h"
#include "project/ArchiveRecord.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class FileHandle;
class ProjectStore;

// The project's description and the comments of its records, kept in the comment file of the
// working folder (a profile file in Windows-1251). A record's comment is stored under a key made
// of its number, date and time, so that it follows the record through sorting and deletion.

// The four comment boxes; the last three are also the tables whose rows have comments.
enum class CommentBox : int { Description = 0, H = 1, D = 2, Scan = 3 };

namespace CommentText
{
inline constexpr TextPair NotStored{
    "Комментарий не удалось сохранить в файл комментариев проекта; новая попытка будет сделана позже.",
    "The comment could not be written to the project's comment file; it will be tried again."};
inline constexpr TextPair CharsLeftOut{
    "В комментарии не сохранены символы, которых нет в кодировке файла: ",
    "Characters the comment file cannot hold were left out of the comment: "};
inline constexpr TextPair ColumnHeader{"Комментарий", "Comment"};
} // namespace CommentText

// The comment file's section of a box: Note, CommentH, CommentD, CommentScan.
const QString &CommentSectionOf(CommentBox box);
// "N" + year, month, day, hour, minute, second (two digits each) + number (at least six digits).
QString RecordCommentKeyOf(const ArchiveRecord &record);
// Memo text to a stored single-line value: line feeds become byte 1, carriage returns go.
QString EncodeCommentText(const QString &memo);
// A stored value back to memo text: byte 1 becomes CR LF.
QString DecodeCommentText(const QString &value);

// The stored comments of one table, read from the comment file once: the texts
// CommentEditor::ReadComment gives, found by the record instead of by its position.
class StoredComments
{
public:
    StoredComments() = default;
    // table: CommentBox::H, D or Scan. commentPath: the project's comment file.
    StoredComments(const QString &commentPath, CommentBox table);

    // The comment stored under a record key (RecordCommentKeyOf); empty when there is none.
    QString OfKey(const QString &key) const;
    // The comment of a record (for table Scan: of the scan's first record).
    QString Of(const ArchiveRecord &record) const { return OfKey(RecordCommentKeyOf(record)); }
    bool Empty() const { return comments_.isEmpty(); }

private:
    QHash<QString, QString> comments_; // upper-case key -> stored text
};

// The comment keys of one table's records, read from the project's archive (and for table Scan its
// scan index), which stay open for the reader's life: for reading the keys of many records.
class RecordKeyReader
{
public:
    // table: CommentBox::H, D or Scan.
    RecordKeyReader(const ProjectStore &store, CommentBox table);
    ~RecordKeyReader();
    RecordKeyReader(RecordKeyReader &&) noexcept;

    // The key of the record (for Scan: the scan's first record) at that position; empty when the
    // record cannot be read.
    QString Key(std::uint32_t position) const;

private:
    CommentBox table_;
    std::unique_ptr<FileHandle> archive_;
    std::unique_ptr<FileHandle> index_; // table Scan
};

// What the comment editing needs from the window.
class CommentView
{
public:
    virtual ~CommentView() = default;
    virtual QString BoxText(CommentBox box) = 0;
    // Puts text into a box as the program's own (the box's change event must not count it).
    virtual void SetBoxText(CommentBox box, const QString &text) = 0;
    // Top row of the table's selection (grid rows, 1 = first data row), 0 when there is none.
    virtual int CurrentRow(CommentBox table) = 0;
    // The record (for Scan: the scan) that a data row of the table shows.
    virtual std::optional<std::uint32_t> RecordPosition(CommentBox table, int row) = 0;
    // The write timer (TimerWriteComment).
    virtual void StartTimer(int milliseconds) = 0;
    virtual void StopTimer() = 0;
    virtual bool TimerRunning() = 0;
    virtual void StatusMessage(const QString &text) = 0;
};

class CommentEditor
{
public:
    static constexpr int WriteDelayMs = 5000;
    static constexpr int ReadBufferSize = 511; // 510 characters
    // The longest text a box holds, counted as stored (a line break is one character).
    static constexpr int MaxTextLength = ReadBufferSize - 1;

    CommentEditor(ProjectStore &store, CommentView &view) : store_(store), view_(view) {}

    // Change event of a box (MemoCommentChange and its twins).
    void BoxChanged(CommentBox box);
    // Writes every pending edit (the timer's handler).
    void TimerWriteCommentTimer();
    // Writes pending edits when there are any: before sorting, deleting, reporting, saving, the
    // save question, undo and redo.
    void FlushPending();
    // Row selection of a table (StringGridHSelectCell and its twins).
    void SelectCell(CommentBox table, int row);
    // The box shows the stored comment of the table's current row.
    void ShowRowComment(CommentBox table);
    // The description box shows the stored description.
    void FillMemoComment();
    // A project was opened or closed: the boxes are emptied and show no row.
    void ClearBoxes();

    // The comment of the record (scan) at that position; empty when there is none.
    QString ReadComment(CommentBox table, std::uint32_t position) const;
    QString ReadCommentH(std::uint32_t position) const { return ReadComment(CommentBox::H, position); }
    QString ReadCommentD(std::uint32_t position) const { return ReadComment(CommentBox::D, position); }
    QString ReadCommentScan(std::uint32_t position) const { return ReadComment(CommentBox::Scan, position); }
    // The key of the record (for Scan: the scan's first record) at that position; empty when the
    // record cannot be read.
    QString RecordCommentKey(CommentBox table, std::uint32_t position) const;
    // The same for many records of a table.
    RecordKeyReader KeyReader(CommentBox table) const { return RecordKeyReader(store_, table); }

    int CommentRow(CommentBox table) const { return commentRow_[std::size_t(table)]; }
    bool Pending(CommentBox box) const { return pending_[std::size_t(box)]; }
    bool CommentLoading() const { return loading_; }

private:
    void Load(CommentBox box, const QString &text);
    // The box shows the stored comment of the row, which becomes its CommentRow.
    void ShowCommentOfRow(CommentBox table, int row);
    // Writes one box's text; false when the file could not be written.
    bool Store(CommentBox box);
    QString KeyOfRow(CommentBox table, int row) const;

    ProjectStore &store_;
    CommentView &view_;
    std::array<bool, 4> pending_{};
    std::array<int, 4> commentRow_{}; // index 0 unused
    bool loading_ = false;
    bool failureReported_ = false;
};
