/*
 * Reads project files and changes them for the commands. For reading, ProjectFileView maps the
 * file and hands out spans of its comment part and archives, from which the facts, the table rows
 * and the description are taken without a ProjectStore. For changing, ProjectForChange takes the
 * lock, opens or creates the project in its store and writes it back in Save; its destructor
 * removes the working folder. What the store reports or asks goes to standard error through
 * TerminalProjectUi, which answers by itself. Open has to succeed before the data of either class
 * is used.
 */
#include "CliProject.h"

#include "CliOutput.h"
#include "app/Profile.h"
#include "elements/ElementRanges.h"
#include "project/ArchiveRecord.h"
#include "project/ProjectLock.h"
#include "tables/Comments.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include <sys/mman.h>
#include <unistd.h>

namespace
{

namespace FileText
{
// In these texts %1 is the path; %2, where there is one, is the system's reason or, in
// OpenElsewhere, the description of the lock's holder.
inline constexpr TextPair NoSuchFile{"%1: нет такого файла", "%1: no such file"};
inline constexpr TextPair NotAFile{"%1: это не файл", "%1: not a file"};
inline constexpr TextPair CannotOpen{"%1: не открывается: %2", "%1: cannot be opened: %2"};
inline constexpr TextPair ShorterThanHeader{"%1: не исправный файл проекта (короче своего заголовка)",
                                            "%1: not a sound project file (shorter than its header)"};
inline constexpr TextPair WrongLength{
    "%1: не исправный файл проекта (его длина не та, что указана в заголовке)",
    "%1: not a sound project file (its length is not the one its header declares)"};
inline constexpr TextPair CannotRead{"%1: не читается: %2", "%1: cannot be read: %2"};
inline constexpr TextPair OpenElsewhere{
    "%1 открыт в другой копии программы (%2); сначала закройте его там",
    "%1 is open in another copy of the program (%2); close it there first"};
inline constexpr TextPair NotCreated{"%1: проект не удалось создать", "%1: the project could not be created"};
inline constexpr TextPair NotOpened{"%1: проект не удалось открыть", "%1: the project could not be opened"};
inline constexpr TextPair NotSaved{"%1: проект не удалось сохранить", "%1: the project could not be saved"};
} // namespace FileText

} // namespace

// Nobody is asked: a yes-or-no question gets No and a box that can be cancelled gets Cancel, so
// nothing is agreed to on the user's behalf. The text is also kept whole in messages_.
MessageAnswer TerminalProjectUi::ShowMessage(const MessageBox &box)
{
    messages_ << box.Text;
    // A message box's text may run over several lines: a line each.
    for (const QString &line : box.Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        PrintError(line);
    switch (box.Buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel:
        break;
    }
    return MessageAnswer::Cancel;
}

void TerminalProjectUi::StatusMessage(const QString &text)
{
    messages_ << text;
    PrintError(text);
}

// The checks go from the path to the header to the length, and a failure at any step sets *error.
// The mapping belongs to file_, so spans handed out later are valid only while this view lives.
bool ProjectFileView::Open(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = FileText::NoSuchFile().arg(path);
        return false;
    }
    if (!info.isFile()) {
        *error = FileText::NotAFile().arg(path);
        return false;
    }
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        *error = FileText::CannotOpen().arg(path, file_.errorString());
        return false;
    }
    // The test the program opens a project by: the length is what the header declares.
    const qint64 length = file_.size();
    std::uint8_t bytes[ProjectHeader::Size];
    // The length is tested before reading; the second condition catches a read that fails or comes
    // back short.
    if (length < qint64(ProjectHeader::Size) ||
        file_.read(reinterpret_cast<char *>(bytes), sizeof bytes) != qint64(sizeof bytes)) {
        *error = FileText::ShorterThanHeader().arg(path);
        return false;
    }
    header_ = ProjectHeader::FromBytes(bytes);
    // CommentPart and Archive take their sizes from the header without checks of their own, so the
    // declared length has to match before the file is mapped.
    if (header_.ProjectFileLength() != std::uint64_t(length)) {
        *error = FileText::WrongLength().arg(path);
        return false;
    }
    data_ = file_.map(0, length);
    if (!data_) {
        *error = FileText::CannotRead().arg(path, file_.errorString());
        return false;
    }
    return true;
}

std::span<const std::uint8_t> ProjectFileView::CommentPart() const
{
    return {data_ + ProjectHeader::Size, header_.CommentSize};
}

// The archives follow the comment part in the order H, D, Scan, in records of 32 bytes. With
// CountH 3 and CountD 2, H takes bytes 0 to 95, D takes 96 to 159 and Scan starts at 160.
std::span<const std::uint8_t> ProjectFileView::Archive(RecordKind kind) const
{
    const std::size_t h = 32 * std::size_t(header_.CountH);
    const std::size_t d = 32 * std::size_t(header_.CountD);
    const std::uint8_t *archives = data_ + ProjectHeader::Size + header_.CommentSize;
    switch (kind) {
    case RecordKind::H:
        return {archives, h};
    case RecordKind::D:
        return {archives + h, d};
    case RecordKind::Scan:
        break;
    }
    return {archives + h + d, 32 * std::size_t(header_.CountScan)};
}

namespace
{

// Counts the records of an archive by what is wrong with them; widens the date range by the
// valid ones.
ArchiveFacts CountArchive(std::span<const std::uint8_t> archive, ProjectFacts &facts)
{
    ArchiveFacts a;
    // Only whole records are read; a remainder shorter than one record is not counted.
    for (std::size_t at = 0; at + ArchiveRecord::Size <= archive.size(); at += ArchiveRecord::Size) {
        const ArchiveRecord record = ArchiveRecord::FromBytes(archive.data() + at);
        ++a.Count;
        // With a wrong checksum no field can be relied on, so the record counts under Count and
        // BadCrc alone and leaves the date range as it is.
        if (!HasValidCrc(record)) {
            ++a.BadCrc;
            continue;
        }
        // Each comparison adds 1 or 0, independently of the others: a record numbered 0 whose
        // cover is not finite adds to both Numbered0 and BadCover.
        a.Numbered0 += record.Number() == 0;
        a.NumberedMax += record.Number() == 0xFFFFFFFF;
        a.BadCover += !std::isfinite(record.Cover());
        const std::optional<QDateTime> t = RecordTime(record);
        if (!t) {
            ++a.BadTime;
            continue;
        }
        // FactsOf passes the same facts for all three archives, so the range spans them together.
        // The first valid time sets both ends; without one, both stay unset.
        if (!facts.First || *t < *facts.First)
            facts.First = t;
        if (!facts.Last || *t > *facts.Last)
            facts.Last = t;
    }
    return a;
}

} // namespace

ProjectFacts FactsOf(const ProjectFileView &view)
{
    ProjectFacts facts;
    const ProjectHeader &h = view.Header();
    // Only printable ASCII goes into the text to show, while KnownVersion compares the raw bytes.
    // Two headers can therefore show the same version and still differ in KnownVersion.
    for (std::uint8_t c : h.Version)
        if (c >= 0x20 && c < 0x7F)
            facts.Version += QLatin1Char(char(c));
    facts.KnownVersion = h.Version == ProjectHeader().Version;
    facts.H = CountArchive(view.Archive(RecordKind::H), facts);
    facts.D = CountArchive(view.Archive(RecordKind::D), facts);
    const std::span<const std::uint8_t> scan = view.Archive(RecordKind::Scan);
    facts.Scan = CountArchive(scan, facts);
    facts.Scans = std::uint32_t(BuildScanIndex(scan.data(), scan.size()).size());
    return facts;
}

CommentPartFile::~CommentPartFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// ProfileFile is given a path, so the comment part is copied into an anonymous file in memory that
// has one under /proc. If the writing fails, the descriptor stays in fd_ and the destructor closes
// it.
bool CommentPartFile::Create(const ProjectFileView &view, QString *error)
{
    fd_ = memfd_create("comments", MFD_CLOEXEC);
    if (fd_ < 0) {
        *error = SystemReason(errno);
        return false;
    }
    const std::span<const std::uint8_t> part = view.CommentPart();
    return WriteAll(fd_, part.data(), part.size(), error);
}

// The path leads to this process's own descriptor, so it is of use only here and only while this
// object lives. Opening it starts at the beginning, although Create leaves the descriptor's own
// position at the end.
QString CommentPartFile::Path() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd_);
}

// An unset result means that the comment part could not be copied, with the reason in *error; an
// empty description is still a result.
std::optional<QString> DescriptionOf(const ProjectFileView &view, QString *error)
{
    CommentPartFile comments;
    if (!comments.Create(view, error))
        return std::nullopt;
    const ProfileFile file(comments.Path(), CodePage::Windows1251);
    return DecodeCommentText(file.Read(CommentSectionOf(CommentBox::Description), QStringLiteral("Comment"),
                                       {}, CommentEditor::ReadBufferSize));
}

FillResult TableRowsOf(const ProjectFileView &view, TableKind kind, std::uint8_t lang,
                       std::vector<TableRow> &rows)
{
    // Scan rows need the scan index, which is built afresh from the mapped bytes; the H and D rows
    // come from their archive alone.
    if (kind == TableKind::Scan) {
        const std::span<const std::uint8_t> scan = view.Archive(RecordKind::Scan);
        return ScanRows(scan, BuildScanIndex(scan.data(), scan.size()), lang, rows);
    }
    return ArchiveRows(view.Archive(kind == TableKind::H ? RecordKind::H : RecordKind::D), lang, rows);
}

FillResult TableRowsOf(const ProjectStore &store, TableKind kind, std::uint8_t lang,
                       std::vector<TableRow> &rows)
{
    // Works from the paths of the store, for the index too, where the overload above works on the
    // mapped project file.
    if (kind == TableKind::Scan)
        return ReadScanRows(store.ArchScanPath(), store.ArchScanIndPath(), lang, rows);
    return ReadArchiveRows(store.ArchivePath(kind == TableKind::H ? RecordKind::H : RecordKind::D), lang,
                           rows);
}

// The store gets ui_ to report through, so its message boxes are printed and answered without
// waiting for input.
ProjectForChange::ProjectForChange() : store_(ui_) {}

ProjectForChange::~ProjectForChange()
{
    store_.RemoveWorkFolder();
}

bool ProjectForChange::Open(const QString &path, bool mayCreate)
{
    // given_ keeps the path as it was typed, for the message in Save; path_ is absolute, so the
    // later steps do not depend on the current folder.
    given_ = path;
    const QFileInfo info(path);
    path_ = info.absoluteFilePath();
    if (info.exists() && !info.isFile()) {
        PrintError(FileText::NotAFile().arg(path));
        return false;
    }
    if (!info.exists() && !mayCreate) {
        PrintError(FileText::NoSuchFile().arg(path));
        return false;
    }
    // Working folders of commands and programs that were killed go, as at the program's start.
    RemoveOrphanWorkFolders(QDir::tempPath());
    // The project is written at the end: no other copy of the program may have it open.
    ProjectLock lock;
    LockOwner holder;
    // Only HeldByOther stops the command. With any other result the opening goes on, and IsHeld
    // tells below whether there is a lock to hand over.
    if (lock.Take(path_, &holder) == ProjectLock::Result::HeldByOther) {
        PrintError(FileText::OpenElsewhere().arg(path, DescribeOwner(holder, LangIndex.load())));
        return false;
    }
    created_ = !info.exists();
    if (created_ ? !store_.CreateProject(path_) : !store_.OpenProject(path_)) {
        PrintError((created_ ? FileText::NotCreated() : FileText::NotOpened()).arg(path));
        if (created_)
            QFile::remove(path_); // nothing of a failed creation stays behind
        return false;
    }
    // Up to here the lock is local to this call, and the store receives it only once the project
    // is open; from then on RemoveCreated releases it through the store.
    if (lock.IsHeld())
        store_.Lock() = std::move(lock);
    return true;
}

bool ProjectForChange::Save()
{
    if (store_.SaveProject(path_))
        return true;
    PrintError(FileText::NotSaved().arg(given_));
    return false;
}

// Deletes the file at path_ without looking at created_, so call it only for a project that Open
// has just created. The store is closed and the lock released before the file goes.
void ProjectForChange::RemoveCreated()
{
    store_.CloseProject();
    store_.Lock().Release();
    QFile::remove(path_);
}
