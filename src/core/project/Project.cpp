#include "Project.h"

#include "project/ProjectCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

using namespace ProjectCopy;

namespace
{

// Candidates Zarnex_0, Zarnex_1, ... tried for the working folder before giving up.
constexpr int MaxWorkFolderCandidates = 1000000;

// A size for the user: megabytes with one decimal, rounded up so that "needed" never looks smaller
// than it is.
QString SizeText(std::uint64_t bytes)
{
    const std::uint64_t tenths = (bytes / 1024 * 10 + 1023) / 1024;
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) +
           ProjectText::MegaBytes.Text();
}

// Writes the scan index of Scan records read one after another, without holding the whole
// archive in memory.
class ScanIndexWriter
{
public:
    explicit ScanIndexWriter(FileHandle &out) : out_(out) {}

    // Feeds one record at its byte offset; false when an entry could not be written.
    bool Add(const std::uint8_t *rec, std::uint32_t offset)
    {
        const std::optional<ScanIndexEntry> closed = grouper_.Add(rec, offset);
        return !closed || Emit(*closed);
    }
    bool Finish()
    {
        const std::optional<ScanIndexEntry> closed = grouper_.Finish();
        return (!closed || Emit(*closed)) && Flush();
    }
    // Entries that reached the file whole.
    std::uint32_t Written() const { return written_; }

private:
    bool Emit(const ScanIndexEntry &entry)
    {
        std::uint8_t bytes[ScanIndexEntry::Size];
        entry.ToBytes(bytes);
        pending_.insert(pending_.end(), bytes, bytes + sizeof bytes);
        return pending_.size() < 64 * 1024 || Flush();
    }
    bool Flush()
    {
        if (pending_.empty())
            return true;
        const std::int64_t n = out_.Write(pending_.data(), std::int64_t(pending_.size()));
        if (n > 0)
            written_ += std::uint32_t(n / std::int64_t(ScanIndexEntry::Size));
        const bool ok = n == std::int64_t(pending_.size());
        pending_.clear();
        return ok;
    }

    FileHandle &out_;
    ScanGrouper grouper_;
    std::vector<std::uint8_t> pending_;
    std::uint32_t written_ = 0;
};

} // namespace

void ProjectHeader::ToBytes(std::uint8_t *out) const
{
    std::memcpy(out, Version.data(), 4);
    PutLE32(out + 4, CommentSize);
    PutLE32(out + 8, CountH);
    PutLE32(out + 12, CountD);
    PutLE32(out + 16, CountScan);
    out[20] = Modified;
    std::memcpy(out + 21, Reserved.data(), 3);
}

ProjectHeader ProjectHeader::FromBytes(const std::uint8_t *in)
{
    ProjectHeader h;
    std::memcpy(h.Version.data(), in, 4);
    h.CommentSize = GetLE32(in + 4);
    h.CountH = GetLE32(in + 8);
    h.CountD = GetLE32(in + 12);
    h.CountScan = GetLE32(in + 16);
    h.Modified = in[20];
    std::memcpy(h.Reserved.data(), in + 21, 3);
    return h;
}

ProjectStore::ProjectStore(ProjectUi &ui, FileIo &io, QString tempRoot)
    : ui_(ui), io_(io), tempRoot_(std::move(tempRoot))
{
}

MessageAnswer ProjectStore::Ask(const QString &text, MessageIcon icon, MessageButtons buttons,
                                MessageAnswer def, bool plain)
{
    MessageBox box;
    box.Text = text;
    box.Caption = ApplicationTitle();
    box.Icon = icon;
    box.Buttons = buttons;
    box.Default = def;
    box.Plain = plain;
    return ui_.ShowMessage(box);
}

void ProjectStore::Tell(const QString &text, MessageIcon icon, bool plain)
{
    Ask(text, icon, MessageButtons::Ok, MessageAnswer::Ok, plain);
}

QString ProjectStore::ProjectName() const
{
    return ProjectNameOf(projectFileName_);
}

QString ProjectStore::ApplicationTitle() const
{
    return ProjectWindowTitle(projectFileName_, Modified(), ReadOnly());
}

const QString &ProjectStore::ArchivePath(RecordKind kind) const
{
    switch (kind) {
    case RecordKind::H:
        return pathH_;
    case RecordKind::D:
        return pathD_;
    case RecordKind::Scan:
        break;
    }
    return pathScan_;
}

void ProjectStore::SetPaths()
{
    pathComment_ = workFolder_ + QStringLiteral("/TmpComment.arch");
    pathH_ = workFolder_ + QStringLiteral("/TmpArchH.arch");
    pathD_ = workFolder_ + QStringLiteral("/TmpArchD.arch");
    pathScan_ = workFolder_ + QStringLiteral("/TmpArchScan.arch");
    pathScanInd_ = workFolder_ + QStringLiteral("/TmpArchScanInd.arch");
}

// Closes the archives kept open by a read; the next merge opens them again.
void ProjectStore::ReleaseArchives()
{
    for (RecordIndex &idx : indexes_) {
        idx.File.reset();
        idx.InRead = false;
    }
}

void ProjectStore::ForgetIndexes()
{
    ReleaseArchives();
    for (RecordIndex &idx : indexes_) {
        idx.Valid = false;
        idx.Bytes = -1;
        idx.Set.Clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Working folder

void ProjectStore::EnsureWorkFolder()
{
    if (!workFolder_.isEmpty())
        return;
    QString base = tempRoot_.isEmpty() ? QDir::tempPath() : tempRoot_;
    while (base.size() > 1 && (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))))
        base.chop(1);

    while (!io_.IsDir(base)) {
        const MakeDirResult r = io_.MakeDir(base, false);
        if (r == MakeDirResult::Created || (r == MakeDirResult::Exists && io_.IsDir(base)))
            break;
        if (Ask(ProjectText::CantCreateFolder.Text() + Quoted(base), MessageIcon::Question,
                MessageButtons::RetryCancel, MessageAnswer::Cancel) != MessageAnswer::Retry)
            return;
    }

    // Every candidate is made by an exclusive call; one that exists in any form belongs to someone
    // else (another copy of the program, another user, or a planted link) and is passed over.
    for (int n = 0; n < MaxWorkFolderCandidates; ++n) {
        const QString candidate = base + QStringLiteral("/Zarnex_") + QString::number(n);
        for (;;) {
            const MakeDirResult r = io_.MakeDir(candidate, true);
            if (r == MakeDirResult::Created) {
                workFolder_ = candidate;
                workClaim_.Claim(candidate); // so that no start of another copy takes it for a leftover
                return;
            }
            if (r == MakeDirResult::Exists)
                break;
            if (Ask(ProjectText::CantCreateFolder.Text() + Quoted(candidate), MessageIcon::Question,
                    MessageButtons::RetryCancel, MessageAnswer::Cancel) != MessageAnswer::Retry)
                return;
        }
    }
}

void ProjectStore::ClearWorkFolder()
{
    ForgetIndexes();
    if (workFolder_.isEmpty() || !io_.IsDir(workFolder_))
        return;
    const QStringList names = io_.FileNames(workFolder_);
    for (const QString &name : names)
        io_.Remove(workFolder_ + QLatin1Char('/') + name);
}

void ProjectStore::RemoveWorkFolder()
{
    if (workFolder_.isEmpty())
        return;
    ClearWorkFolder();
    if (io_.RemoveDir(workFolder_))
        workFolder_.clear();
}

// ---------------------------------------------------------------------------------------------
// Project file

// Writes a project file: a new file is written beside the old one and put in its place only when
// it is complete, so that a failure at any point leaves the old file as it was. fromWorkFiles:
// header and the four working files; otherwise the header alone (a new project).
ProjectStore::WriteResult ProjectStore::WriteProjectFile(const QString &path, bool fromWorkFiles)
{
    // A link is kept, and the file it points to is replaced.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();

    std::unique_ptr<FileHandle> out;
    QString tmp;
    for (;;) {
        // The file is replaced by a rename, which asks only the folder: a file that may not be
        // written is refused here, as writing over it in place would be.
        const bool writable = io_.IsReplaceable(target);
        // Another name is tried only when the one chosen is taken.
        for (int attempt = 0; writable && attempt < 8 && !out; ++attempt) {
            tmp = target + QStringLiteral(".") + QString::number(QRandomGenerator::global()->generate(), 16) +
                  QStringLiteral(".tmp");
            out = io_.Open(tmp, FileMode::CreateNew);
            if (!out && !io_.Exists(tmp))
                break;
        }
        if (out)
            break;
        const QString text = ProjectText::CantSaveFile.Text() + Quoted(path) + ProjectText::RetryWrite.Text();
        if (Ask(text, MessageIcon::Question, MessageButtons::RetryCancel, MessageAnswer::Cancel) !=
            MessageAnswer::Retry)
            return WriteResult::Cancelled;
    }
    // The new file keeps the old one's permissions exactly. A file system without them (a memory
    // stick, say) refuses the change; the save goes on.
    if (io_.Exists(target))
        io_.CopyMode(target, tmp);

    // A new project (not fromWorkFiles) is the header alone.
    ProjectHeader h;
    WorkFiles files;
    bool ok = !fromWorkFiles || OpenWorkFiles(files, h, 0);
    if (ok) {
        std::uint8_t bytes[ProjectHeader::Size];
        h.ToBytes(bytes);
        ok = out->Write(bytes, sizeof bytes) == std::int64_t(sizeof bytes);
    }
    for (int i = 0; i < 4 && ok && fromWorkFiles; ++i)
        ok = CopyBlock(*files.In[i], *out, files.Length[i]);
    ok = ok && out->Sync();
    ok = out->Close() && ok;
    out.reset();
    ok = ok && io_.Replace(tmp, target);
    if (!ok) {
        io_.Remove(tmp);
        return WriteResult::Failed;
    }
    if (fromWorkFiles) {
        header_.CommentSize = h.CommentSize;
        header_.CountH = h.CountH;
        header_.CountD = h.CountD;
        header_.CountScan = h.CountScan;
    }
    return WriteResult::Written;
}

bool ProjectStore::CreateProject(const QString &path, bool replaceAgreed)
{
    EnsureWorkFolder();
    if (workFolder_.isEmpty()) {
        Tell(ProjectText::NoWorkFolder.Text(), MessageIcon::None, true);
        return false;
    }
    if (!replaceAgreed && io_.Exists(path) && io_.FileSize(path) != 0) {
        if (Ask(ProjectText::FileExistsOverwrite.Text(), MessageIcon::Question, MessageButtons::YesNo,
                MessageAnswer::No) != MessageAnswer::Yes)
            return false;
    }
    // The history belongs to the project open until now; it goes only once that one is replaced.
    ClearUndoRedo();

    header_ = ProjectHeader{};
    scanCount_ = 0;
    ClearReadSummary();
    // From here a failure leaves no project open, so that nothing can be saved over a project file
    // from a mixture of two projects.
    projectFileName_.clear();
    ForgetIndexes();

    const WriteResult written = WriteProjectFile(path, false);
    if (written != WriteResult::Written) {
        if (written == WriteResult::Failed)
            Tell(ProjectText::CantSaveFile.Text() + Quoted(path), MessageIcon::Warning);
        return false;
    }
    SetPaths();
    for (const QString *p : {&pathComment_, &pathH_, &pathD_, &pathScan_, &pathScanInd_}) {
        std::unique_ptr<FileHandle> f = io_.Open(*p, FileMode::Create);
        if (!f || !f->Close()) {
            Tell(ProjectText::CantCreateTempFile.Text(), MessageIcon::Question);
            return false;
        }
    }
    header_.Modified = 0;
    projectFileName_ = path;
    unsaved_ = {};
    fileAtOpening_ = FileIdentity::Of(path);
    Settled();
    return true;
}

bool ProjectStore::OpenProject(const QString &path)
{
    if (!OpenFrom(path, 0, path))
        return false;
    unsaved_ = {};
    fileAtOpening_ = FileIdentity::Of(path);
    Settled();
    return true;
}

bool ProjectStore::RecoverProject(const RecoveryCopy &copy)
{
    if (!OpenFrom(copy.File, copy.DataOffset, copy.ProjectPath))
        return false;
    unsaved_ = copy.Changes;
    if (!unsaved_.Since.isValid())
        unsaved_.Since = copy.Written.isValid() ? copy.Written : QDateTime::currentDateTimeUtc();
    // A save asks first when the file has changed since the ended program knew it.
    fileAtOpening_ = copy.ProjectFile;
    header_.Modified = 1;
    ui_.RefreshTitle();
    if (listener_)
        listener_->ProjectRecovered(copy);
    return true;
}

bool ProjectStore::OpenFrom(const QString &source, std::int64_t offset, const QString &path)
{
    EnsureWorkFolder();
    if (workFolder_.isEmpty()) {
        Tell(ProjectText::NoWorkFolder.Text(), MessageIcon::None, true);
        return false;
    }

    std::unique_ptr<FileHandle> in = io_.Open(source, FileMode::Read);
    if (!in || (offset > 0 && !in->Seek(offset))) {
        Tell(ProjectText::CantOpenProject.Text(), MessageIcon::Question);
        return false;
    }
    const std::int64_t length = in->Size() - offset;
    std::uint8_t bytes[ProjectHeader::Size];
    ProjectHeader h;
    bool intact = length >= std::int64_t(ProjectHeader::Size) &&
                  in->Read(bytes, sizeof bytes) == std::int64_t(sizeof bytes);
    if (intact) {
        h = ProjectHeader::FromBytes(bytes);
        intact = h.ProjectFileLength() == std::uint64_t(length);
    }
    if (!intact) {
        // Nothing of the store has been touched yet: a project open before stays open.
        Tell(ProjectText::ProjectDamaged.Text(), MessageIcon::Question);
        return false;
    }
    // A short file may declare far more data than it holds (a sparse file): the copy must not
    // fill the file system of the working folder. The working files now there make room.
    const std::int64_t free = io_.FreeSpace(workFolder_);
    if (free >= 0) {
        std::uint64_t room = std::uint64_t(free);
        for (const QString &file : {pathComment_, pathH_, pathD_, pathScan_})
            if (!file.isEmpty())
                room += std::uint64_t(std::max<std::int64_t>(0, io_.FileSize(file)));
        if (h.BodyLength() > room) {
            Tell(ProjectText::NoSpaceForProject.Text().arg(SizeText(h.BodyLength()),
                                                           SizeText(std::uint64_t(free)), workFolder_),
                 MessageIcon::Warning);
            return false;
        }
    }
    // From here the project open until now is replaced, and its history with it.
    ClearUndoRedo();

    header_ = h;
    header_.Modified = 0;
    scanCount_ = 0;
    projectFileName_.clear();
    ForgetIndexes();
    SetPaths();
    const std::pair<const QString *, std::uint64_t> blocks[4] = {
        {&pathComment_, h.CommentSize},
        {&pathH_, 32 * std::uint64_t(h.CountH)},
        {&pathD_, 32 * std::uint64_t(h.CountD)},
        {&pathScan_, 32 * std::uint64_t(h.CountScan)},
    };
    // After a failure no project is open, and no partial copy is left to take up the space.
    auto fail = [&](const TextPair &text) {
        for (const auto &block : blocks)
            io_.Remove(*block.first);
        Tell(text.Text(), MessageIcon::Question);
        return false;
    };
    for (const auto &[file, len] : blocks) {
        std::unique_ptr<FileHandle> out = io_.Open(*file, FileMode::Create);
        if (!out)
            return fail(ProjectText::CantCreateTempFile);
        if (!CopyBlock(*in, *out, len) || !out->Close())
            return fail(ProjectText::CantCopyProjectData);
    }
    in.reset();

    projectFileName_ = path;
    RebuildScanIndex();
    summary_.ReadScans = std::int32_t(scanCount_);
    ui_.FillMemoComment();
    ui_.FillTables();
    ui_.SelectFirstRows();
    header_.Modified = 0;
    return true;
}

bool ProjectStore::SaveProject(const QString &path)
{
    return Save(path) == WriteResult::Written;
}

ProjectStore::WriteResult ProjectStore::Save(const QString &path)
{
    if (workFolder_.isEmpty() || projectFileName_.isEmpty() || path.isEmpty() || readOnly_)
        return WriteResult::Failed;
    // What an interrupted save of ours left beside the file goes, but only while no other copy
    // can be saving it.
    if (lock_.Holds(path))
        RemoveStaleSaveFiles(path);
    // A file that another program has written since it was opened here is not replaced unasked.
    if (path == projectFileName_ && fileAtOpening_.Exists()) {
        const FileIdentity now = FileIdentity::Of(path);
        if (now != fileAtOpening_) {
            const QString when =
                now.Exists()
                    ? now.ModifiedTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                    : QString();
            const QString text =
                (now.Exists()
                     ? ProjectText::FileChangedBehind.Text().arg(QDir::toNativeSeparators(path), when)
                     : ProjectText::FileRemovedBehind.Text().arg(QDir::toNativeSeparators(path)));
            if (Ask(text, MessageIcon::Warning, MessageButtons::YesNo, MessageAnswer::No) !=
                MessageAnswer::Yes)
                return WriteResult::Cancelled;
        }
    }
    // The file saved into is the project's file from now on (Save as).
    projectFileName_ = path;
    ReleaseArchives();
    const WriteResult r = WriteProjectFile(path, true);
    if (r == WriteResult::Failed)
        Tell(ProjectText::CantSaveFile.Text() + Quoted(path), MessageIcon::Warning);
    if (r != WriteResult::Written)
        return r;
    header_.Modified = 0;
    // Only now that the file holds the current state may the snapshots say which of them it is.
    MarkSnapshotsForSave();
    unsaved_ = {};
    fileAtOpening_ = FileIdentity::Of(path);
    Settled();
    return r;
}

MessageAnswer ProjectStore::AskSaveProject()
{
    if (projectFileName_.isEmpty() || header_.Modified == 0)
        return MessageAnswer::No;
    ui_.FlushPendingComment();
    const MessageAnswer a = Ask(ProjectText::DataChanged.Text(), MessageIcon::Question,
                                MessageButtons::YesNoCancel, MessageAnswer::Yes);
    if (a == MessageAnswer::Cancel)
        return MessageAnswer::Cancel;
    if (a != MessageAnswer::Yes)
        return MessageAnswer::No;
    const WriteResult r = Save(projectFileName_);
    if (r == WriteResult::Written)
        return MessageAnswer::Yes;
    // The changes are not in the file: whatever was about to discard them must not go on.
    return MessageAnswer::Cancel;
}

void ProjectStore::CloseProject()
{
    ReleaseArchives();
    projectFileName_.clear();
    unsaved_ = {};
    fileAtOpening_ = {};
    Settled();
    ClearUndoRedo();
    lock_.Release();
    readOnly_ = false;
}

void ProjectStore::EraseProject()
{
    ClearWorkFolder();
    if (!projectFileName_.isEmpty())
        io_.Remove(projectFileName_);
    projectFileName_.clear();
    unsaved_ = {};
    fileAtOpening_ = {};
    Settled();
    ClearUndoRedo();
    lock_.Release();
    readOnly_ = false;
}

void ProjectStore::SetModified()
{
    if (!unsaved_.Since.isValid())
        unsaved_.Since = QDateTime::currentDateTimeUtc();
    if (listener_)
        listener_->ProjectChanged();
    if (header_.Modified == 1)
        return;
    header_.Modified = 1;
    ui_.RefreshTitle();
}

void ProjectStore::NoteChange(std::int32_t UnsavedChanges::*counter)
{
    unsaved_.*counter += 1;
    if (!unsaved_.Since.isValid())
        unsaved_.Since = QDateTime::currentDateTimeUtc();
    if (listener_)
        listener_->ProjectChanged();
}

void ProjectStore::NoteCommentWritten()
{
    NoteChange(&UnsavedChanges::Comments);
}

void ProjectStore::Settled()
{
    if (listener_)
        listener_->ProjectSettled();
}

bool ProjectStore::OpenWorkFiles(WorkFiles &files, ProjectHeader &header, std::uint8_t modified)
{
    const QString *paths[4] = {&pathComment_, &pathH_, &pathD_, &pathScan_};
    for (int i = 0; i < 4; ++i) {
        files.In[i] = io_.Open(*paths[i], FileMode::Read);
        const std::int64_t size = files.In[i] ? files.In[i]->Size() : -1;
        if (size < 0 || (i == 0 && size > std::int64_t(UINT32_MAX)) || size / 32 > std::int64_t(UINT32_MAX))
            return false;
        files.Length[i] = i == 0 ? std::uint64_t(size) : std::uint64_t(size) / 32 * 32;
    }
    // The header describes what is written, so the file always passes its length test.
    header = header_;
    header.Version = {'1', '.', '0', '0'};
    header.Modified = modified;
    header.CommentSize = std::uint32_t(files.Length[0]);
    header.CountH = std::uint32_t(files.Length[1] / 32);
    header.CountD = std::uint32_t(files.Length[2] / 32);
    header.CountScan = std::uint32_t(files.Length[3] / 32);
    return true;
}

QByteArray ProjectStore::PackState()
{
    ProjectHeader h;
    WorkFiles files;
    if (workFolder_.isEmpty() || projectFileName_.isEmpty() || !OpenWorkFiles(files, h, 1))
        return {};
    const std::uint64_t total = h.ProjectFileLength();
    if (total > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2))
        return {};
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(total));
    } catch (const std::bad_alloc &) {
        return {};
    }
    auto *out = reinterpret_cast<std::uint8_t *>(bytes.data());
    h.ToBytes(out);
    std::int64_t at = std::int64_t(ProjectHeader::Size);
    for (int i = 0; i < 4; ++i) {
        const std::int64_t n = std::int64_t(files.Length[i]);
        if (n > 0 && (!files.In[i]->Seek(0) || files.In[i]->Read(out + at, n) != n))
            return {};
        at += n;
    }
    return bytes;
}

void ProjectStore::RebuildScanIndex()
{
    ReleaseArchives();
    std::unique_ptr<FileHandle> out = io_.Open(pathScanInd_, FileMode::Create);
    if (!out) {
        Tell(ProjectText::CantCreateTempFile.Text(), MessageIcon::Question);
        return;
    }
    scanCount_ = 0;
    if (header_.CountScan == 0)
        return;
    std::unique_ptr<FileHandle> in = io_.Open(pathScan_, FileMode::Read);
    if (!in) {
        Tell(ProjectText::CantOpenFile.Text() + Quoted(pathScan_), MessageIcon::None, true);
        return;
    }
    ScanIndexWriter writer(*out);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(BlockSize));
    std::uint64_t offset = 0;
    bool ok = true;
    for (;;) {
        const std::int64_t n = in->Read(buf.data(), BlockSize);
        const std::int64_t whole = n > 0 ? n / 32 * 32 : 0;
        for (std::int64_t i = 0; i < whole && ok; i += 32, offset += 32)
            ok = writer.Add(&buf[std::size_t(i)], std::uint32_t(offset));
        if (!ok || n < BlockSize)
            break;
    }
    ok = ok && writer.Finish();
    scanCount_ = writer.Written();
    if (!ok || !out->Close())
        Tell(ProjectText::CantSaveFile.Text() + Quoted(pathScanInd_), MessageIcon::None, true);
}

// ---------------------------------------------------------------------------------------------
// Merge of records read from the instrument

void ProjectStore::ClearReadSummary()
{
    ReleaseArchives();
    summary_ = {};
    lastScanNumber_ = 0;
    scanRowPending_ = false;
    notStoredReported_ = false;
}

// Records that could not be stored are said once per read, not once per record.
void ProjectStore::ReportNotStored(const TextPair &text)
{
    if (notStoredReported_)
        return;
    notStoredReported_ = true;
    ui_.StatusMessage(text.Text());
}

void ProjectStore::RecordHandOver(const ArchiveRecord &record)
{
    // Records numbered 0 or 0xFFFFFFFF are slots without a result (erased memory reads as all
    // 0xFF): dropped without a word. A result whose checksum is wrong is counted, so that the
    // summary can say that it was dropped.
    if (!IsValidRecord(record)) {
        const std::uint32_t n = record.Number();
        if (n != 0 && n != 0xFFFFFFFFu)
            ++summary_.DroppedBadChecksum;
        return;
    }
    try {
        MergeByKind(record);
    } catch (const std::bad_alloc &) {
        OutOfMemoryInMerge(record);
    } catch (const std::length_error &) {
        OutOfMemoryInMerge(record);
    }
}

// The duplicate index of a huge archive may not fit in memory. The record is not stored (it could
// not be told from a duplicate), the index is given up, and the read goes on.
void ProjectStore::OutOfMemoryInMerge(const ArchiveRecord &record)
{
    if (record.Kind() < indexes_.size()) {
        RecordIndex &idx = indexes_[record.Kind()];
        idx.Set.Clear();
        idx.Valid = false;
    }
    ReportNotStored(ProjectText::OutOfMemory);
}

void ProjectStore::MergeByKind(const ArchiveRecord &record)
{
    switch (record.Kind()) {
    case std::uint8_t(RecordKind::H):
        MergeH(record);
        break;
    case std::uint8_t(RecordKind::D):
        MergeD(record);
        break;
    case std::uint8_t(RecordKind::Scan):
        MergeScan(record);
        break;
    default:
        break;
    }
}

// The duplicate test: is a record equal in all 32 bytes in the archive? The archive's records are
// kept in a set that is read from the file once and then follows the appends; it is read again
// whenever the file's length is not the one it knows. The first record of a kind in a read opens
// the archive for reading (when that fails, nothing is counted) and then for appending; both
// stay as they are until the read ends.
void ProjectStore::LoadIndex(RecordIndex &idx, FileHandle &file)
{
    const std::int64_t size = file.Size();
    idx.Set.Clear();
    idx.Valid = size >= 0 && file.Seek(0);
    idx.Bytes = size;
    if (!idx.Valid)
        return;
    if (size >= 32)
        idx.Set.Reserve(std::size_t(size / 32) + 2048);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(BlockSize));
    for (;;) {
        const std::int64_t n = file.Read(buf.data(), BlockSize);
        for (std::int64_t i = 0; i + 32 <= n; i += 32)
            idx.Set.Insert(&buf[std::size_t(i)]);
        if (n < 0) // the records up to here are searched; the set is read again next time
            idx.Valid = false;
        if (n < BlockSize)
            break;
    }
    idx.Pos = idx.Valid ? size : -1;
}

ProjectStore::Found ProjectStore::FindRecord(RecordKind kind, const ArchiveRecord &record)
{
    RecordIndex &idx = indexes_[std::size_t(kind)];
    if (!idx.InRead) {
        std::unique_ptr<FileHandle> in = io_.Open(ArchivePath(kind), FileMode::Read);
        if (!in)
            return Found::NotOpened;
        if (!idx.Valid || idx.Bytes != in->Size())
            LoadIndex(idx, *in);
        in.reset();
        idx.File = io_.Open(ArchivePath(kind), FileMode::ReadWrite);
        idx.InRead = true;
        if (idx.File && (!idx.Valid || idx.Bytes != idx.File->Size()))
            LoadIndex(idx, *idx.File);
        else
            idx.Pos = -1;
    } else if (idx.File && !idx.Valid) {
        // Within a read nothing but the merge changes the archive, so the set's length is the file's.
        LoadIndex(idx, *idx.File);
    }
    return idx.Set.Contains(record.Bytes.data()) ? Found::Yes : Found::No;
}

// Appends the record at the end of its archive (a torn record left by an earlier failure is
// overwritten). On a short write the file is cut back to where it was.
bool ProjectStore::AppendRecord(RecordKind kind, const ArchiveRecord &record, std::int64_t *position)
{
    RecordIndex &idx = indexes_[std::size_t(kind)];
    if (!idx.File)
        return false;
    std::int64_t p = idx.Valid ? idx.Bytes : idx.File->Size();
    if (p < 0)
        return false;
    p -= p % 32;
    if (idx.Pos != p && !idx.File->Seek(p)) {
        idx.Pos = -1;
        return false;
    }
    idx.Pos = -1;
    if (idx.File->Write(record.Bytes.data(), 32) != 32) {
        if (!idx.File->Resize(p))
            idx.Valid = false;
        return false;
    }
    idx.Pos = p + 32;
    idx.Set.Insert(record.Bytes.data());
    idx.Bytes = p + 32;
    *position = p;
    return true;
}

void ProjectStore::MergeRecord(RecordKind kind, const ArchiveRecord &record)
{
    const Found found = FindRecord(kind, record);
    if (found == Found::NotOpened) {
        ReportNotStored(ProjectText::RecordsNotStored);
        return;
    }
    const bool isH = kind == RecordKind::H;
    (isH ? summary_.ReadH : summary_.ReadD) += 1;
    if (found == Found::Yes) {
        (isH ? summary_.MatchedH : summary_.MatchedD) += 1;
        return;
    }
    std::int64_t p = 0;
    if (!AppendRecord(kind, record, &p)) {
        ReportNotStored(ProjectText::RecordsNotStored);
        return;
    }
    ui_.AddTableLine(kind, record);
    (isH ? header_.CountH : header_.CountD) = std::uint32_t(p / 32 + 1);
    (isH ? summary_.AddedH : summary_.AddedD) += 1;
    unsaved_.ResultsRead += 1;
    SetModified();
}

void ProjectStore::MergeH(const ArchiveRecord &record)
{
    MergeRecord(RecordKind::H, record);
}

void ProjectStore::MergeD(const ArchiveRecord &record)
{
    MergeRecord(RecordKind::D, record);
}

void ProjectStore::MergeScan(const ArchiveRecord &record)
{
    const Found found = FindRecord(RecordKind::Scan, record);
    if (found == Found::NotOpened) {
        ReportNotStored(ProjectText::RecordsNotStored);
        return;
    }
    // A scan is counted once, by its first point, whether or not its points can be stored.
    if (record.Number() != lastScanNumber_) {
        summary_.ReadScans += 1;
        if (found == Found::Yes)
            summary_.MatchedScans += 1;
        // A new scan gets its row with the first of its points that is stored.
        scanRowPending_ = found == Found::No;
        lastScanNumber_ = record.Number();
    }
    if (found == Found::Yes)
        return;
    std::int64_t p = 0;
    if (!AppendRecord(RecordKind::Scan, record, &p)) {
        ReportNotStored(ProjectText::RecordsNotStored);
        return;
    }
    if (scanRowPending_) {
        ui_.AddTableLine(RecordKind::Scan, record);
        summary_.AddedScans += 1;
        unsaved_.ResultsRead += 1;
        scanRowPending_ = false;
    }
    header_.CountScan = std::uint32_t(p / 32 + 1);
    SetModified();
}
