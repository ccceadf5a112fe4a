/*
 * Turns edits of the comment boxes into values of the project's comment file and back, and builds
 * the keys that tie a comment to its record. A change marks its box as pending and starts a timer
 * if none is running; the timer or a flush then encodes the text, drops what Windows-1251 cannot
 * hold and writes it under the key of the row it was typed for. In the other direction a grid row
 * gives a record position, the position a key read from the archive, and the key the stored text.
 * Row changes must flush first, because the box and its remembered row are then overwritten.
 */
#include "Comments.h"

#include "app/CodePage.h"
#include "app/Profile.h"
#include "project/Project.h"
#include "project/ProjectCopy.h"

namespace
{

// Splits the text into what Windows-1251 can hold and the distinct characters it cannot.
QString Storable(const QString &text, QString *leftOut)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A character beyond U+FFFF takes two UTF-16 units. The pair is tested and dropped as one,
        // so the message shows the whole character and not two halves.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        bool lossy = false;
        EncodeWindows1251(ch, &lossy);
        if (lossy) {
            if (!leftOut->contains(ch))
                *leftOut += ch;
        } else {
            kept += ch;
        }
        i += len;
    }
    return kept;
}

} // namespace

const QString &CommentSectionOf(CommentBox box)
{
    // Indexed by the enum's value, so the order must match CommentBox. The strings are static
    // because a reference to one is returned.
    static const QString names[4] = {QStringLiteral("Note"), QStringLiteral("CommentH"),
                                     QStringLiteral("CommentD"), QStringLiteral("CommentScan")};
    return names[int(box)];
}

QString RecordCommentKeyOf(const ArchiveRecord &r)
{
    // Made by hand: tables, filters and summaries make the key of every row, many thousand times.
    char key[40];
    char *at = key;
    *at++ = 'N';
    // Writes v in decimal with leading zeros up to width, never cutting a longer number: 12 with
    // width 6 gives "000012", 1234567 keeps its seven digits. The digits come out lowest first and
    // are copied in reverse.
    const auto put = [&at](std::uint32_t v, int width) {
        char digits[10];
        int n = 0;
        // The body runs at least once, so that 0 yields a digit.
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = n; i < width; ++i)
            *at++ = '0';
        while (n > 0)
            *at++ = digits[--n];
    };
    put(r.Year(), 2);
    put(r.Month(), 2);
    put(r.Day(), 2);
    put(r.Hour(), 2);
    put(r.Minute(), 2);
    put(r.Second(), 2);
    put(r.Number(), 6);
    return QString::fromLatin1(key, at - key);
}

StoredComments::StoredComments(const QString &commentPath, CommentBox table)
{
    if (commentPath.isEmpty() || table == CommentBox::Description)
        return;
    const ProfileFile file(commentPath, CodePage::Windows1251);
    const auto section = file.ReadSection(CommentSectionOf(table));
    comments_.reserve(section.size());
    for (const auto &[key, value] : section) {
        const QString k = key.toUpper();
        if (!comments_.contains(k)) // the first of duplicate keys counts
            comments_.insert(k, value);
    }
}

QString StoredComments::OfKey(const QString &key) const
{
    // The cut comes before decoding, while a line break is still one character; afterwards it
    // would count as two and the limit would fall elsewhere.
    if (comments_.isEmpty() || key.isEmpty())
        return {};
    // Cut as a single read of the key would cut it.
    return DecodeCommentText(comments_.value(key.toUpper()).left(CommentEditor::ReadBufferSize - 1));
}

QString EncodeCommentText(const QString &memo)
{
    QString v = memo;
    v.replace(QLatin1Char('\n'), QChar(1));
    v.remove(QLatin1Char('\r'));
    return v;
}

QString DecodeCommentText(const QString &value)
{
    QString t = value;
    // Each break becomes CR LF whatever the memo held, since encoding dropped the carriage
    // returns: "a\nb" comes back as "a\r\nb".
    t.replace(QChar(1), QStringLiteral("\r\n"));
    return t;
}

RecordKeyReader::RecordKeyReader(const ProjectStore &store, CommentBox table) : table_(table)
{
    if (table == CommentBox::Description)
        return;
    const QString archive = store.ArchivePath(table == CommentBox::H   ? RecordKind::H
                                              : table == CommentBox::D ? RecordKind::D
                                                                       : RecordKind::Scan);
    FileIo &io = DiskFileIo();
    if (!archive.isEmpty())
        archive_ = io.Open(archive, FileMode::Read);
    if (table == CommentBox::Scan)
        index_ = io.Open(store.ArchScanIndPath(), FileMode::Read);
}

// Defined here because the header only declares FileHandle, and destroying a unique_ptr needs the
// complete type.
RecordKeyReader::~RecordKeyReader() = default;
RecordKeyReader::RecordKeyReader(RecordKeyReader &&) noexcept = default;

QString RecordKeyReader::Key(std::uint32_t position) const
{
    if (!archive_)
        return {};
    // Records are 32 bytes long and positions count from 0: position 3 starts at byte 96. Widening
    // before the multiplication keeps large positions from wrapping at 32 bits.
    std::int64_t offset = 32 * std::int64_t(position);
    if (table_ == CommentBox::Scan) {
        std::uint8_t entry[ScanIndexEntry::Size];
        // For scans the position counts 16-byte index entries, so position 3 is read at byte 48;
        // the entry's offset then says where the scan's record lies in the archive.
        if (!index_ || !ProjectCopy::ReadAt(*index_, 16 * std::int64_t(position), entry, sizeof entry))
            return {};
        offset = ScanIndexEntry::FromBytes(entry).Offset;
    }
    ArchiveRecord record;
    if (!ProjectCopy::ReadAt(*archive_, offset, record.Bytes.data(), 32))
        return {};
    return RecordCommentKeyOf(record);
}

QString CommentEditor::RecordCommentKey(CommentBox table, std::uint32_t position) const
{
    return KeyReader(table).Key(position);
}

QString CommentEditor::KeyOfRow(CommentBox table, int row) const
{
    if (row < 1)
        return {};
    const std::optional<std::uint32_t> position = view_.RecordPosition(table, row);
    return position ? RecordCommentKey(table, *position) : QString();
}

QString CommentEditor::ReadComment(CommentBox table, std::uint32_t position) const
{
    if (!store_.IsOpen())
        return {};
    const QString key = RecordCommentKey(table, position);
    if (key.isEmpty())
        return {};
    const ProfileFile file(store_.CommentPath(), CodePage::Windows1251);
    return DecodeCommentText(file.Read(CommentSectionOf(table), key, {}, ReadBufferSize));
}

void CommentEditor::Load(CommentBox box, const QString &text)
{
    // A change event raised while the text is being set returns early in BoxChanged; otherwise
    // merely showing a comment would mark it as edited and the project as modified.
    loading_ = true;
    view_.SetBoxText(box, text);
    loading_ = false;
}

void CommentEditor::BoxChanged(CommentBox box)
{
    if (loading_)
        return;
    pending_[std::size_t(box)] = true;
    if (box != CommentBox::Description)
        commentRow_[std::size_t(box)] = view_.CurrentRow(box);
    // The write comes 5 s after the first change since the last write; later changes do not
    // put it off.
    if (!view_.TimerRunning())
        view_.StartTimer(WriteDelayMs);
    if (store_.IsOpen())
        store_.SetModified();
}

bool CommentEditor::Store(CommentBox box)
{
    // The key comes from the row noted when the text was changed, not from the current selection,
    // which may have moved on.
    const QString key = box == CommentBox::Description ? QStringLiteral("Comment")
                                                       : KeyOfRow(box, commentRow_[std::size_t(box)]);
    if (key.isEmpty())
        return true; // the row has no record: nothing to write
    QString leftOut;
    const QString value = Storable(EncodeCommentText(view_.BoxText(box)), &leftOut);
    ProfileFile file(store_.CommentPath(), CodePage::Windows1251);
    // An emptied box removes its key. So does a text of which no character could be stored.
    const ProfileResult r = value.isEmpty() ? file.Delete(CommentSectionOf(box), key)
                                            : file.Write(CommentSectionOf(box), key, value);
    if (r == ProfileResult::Failed)
        return false;
    store_.NoteCommentWritten();
    if (!leftOut.isEmpty())
        view_.StatusMessage(CommentText::CharsLeftOut.Text() + leftOut);
    return true;
}

void CommentEditor::TimerWriteCommentTimer()
{
    view_.StopTimer();
    if (!store_.IsOpen())
        return;
    bool failed = false;
    for (const CommentBox box : {CommentBox::Description, CommentBox::H, CommentBox::D, CommentBox::Scan}) {
        if (!pending_[std::size_t(box)])
            continue;
        pending_[std::size_t(box)] = false;
        if (!Store(box)) {
            // The edit stays pending and is tried again: with the next flush, or when the timer
            // fires once more.
            pending_[std::size_t(box)] = true;
            failed = true;
        }
    }
    if (failed) {
        // Reported once per run of failures; the retries stay silent until a write has succeeded.
        if (!failureReported_)
            view_.StatusMessage(CommentText::NotStored.Text());
        failureReported_ = true;
        view_.StartTimer(WriteDelayMs);
    } else {
        failureReported_ = false;
    }
}

void CommentEditor::FlushPending()
{
    // The running timer stands for unwritten edits: a change starts it, and a failed write starts
    // it again.
    if (view_.TimerRunning())
        TimerWriteCommentTimer();
}

void CommentEditor::SelectCell(CommentBox table, int row)
{
    if (table == CommentBox::Description || row == commentRow_[std::size_t(table)] || !store_.IsOpen())
        return;
    // A pending edit belongs to the row it was typed for: it is written before the row changes.
    FlushPending();
    ShowCommentOfRow(table, row);
}

void CommentEditor::ShowRowComment(CommentBox table)
{
    ShowCommentOfRow(table, view_.CurrentRow(table));
}

void CommentEditor::ShowCommentOfRow(CommentBox table, int row)
{
    commentRow_[std::size_t(table)] = row;
    const std::optional<std::uint32_t> position = row >= 1 ? view_.RecordPosition(table, row) : std::nullopt;
    Load(table, position ? ReadComment(table, *position) : QString());
}

void CommentEditor::FillMemoComment()
{
    QString text;
    if (store_.IsOpen()) {
        const ProfileFile file(store_.CommentPath(), CodePage::Windows1251);
        text = DecodeCommentText(file.Read(CommentSectionOf(CommentBox::Description),
                                           QStringLiteral("Comment"), {}, ReadBufferSize));
    }
    Load(CommentBox::Description, text);
}

void CommentEditor::ClearBoxes()
{
    for (const CommentBox box : {CommentBox::Description, CommentBox::H, CommentBox::D, CommentBox::Scan})
        Load(box, {});
    // Back to row 0, which is no data row, so that selecting the same row number in the next
    // project loads its comment instead of being skipped as already shown.
    commentRow_ = {};
}
