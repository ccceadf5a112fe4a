// Undo and redo: snapshots of the whole working data in the working folder.

#include "Project.h"

#include "app/CodePage.h"
#include "project/ProjectCopy.h"

#include <QStringList>

using namespace ProjectCopy;

namespace
{

// Undo01 is the newest state to go back to and Undo10 the oldest. Once a step is undone, Redo00
// holds the state the data went back to and Redo01 the one to go forward to, so the redo side has
// one file more.
constexpr int UndoLevels = 10;
// The project header and, in 4 bytes, the number of scan index entries.
constexpr std::int64_t SnapshotHeadSize = ProjectHeader::Size + 4;
// Left, Top, Right and Bottom of four tables at 4 bytes each, then the tab: 68 bytes.
constexpr std::int64_t ViewSize = 4 * 16 + 4;
constexpr std::uint32_t MaxTextLength = 255;

// Where the selections begin in a snapshot with this header and scan count.
std::uint64_t SnapshotDataEnd(const ProjectHeader &h, std::uint32_t scanCount)
{
    return std::uint64_t(SnapshotHeadSize) + h.BodyLength() + 16 * std::uint64_t(scanCount);
}

const QString NewUndoName = QStringLiteral("Undo.new");
const QString NewRedoName = QStringLiteral("Redo.new");
const QString StagedSuffix = QStringLiteral(".new");

// Never fails: a text that is missing stays empty and a text cut short keeps the part that was
// read, so a damaged tail costs only wording, not the step.
std::array<QString, 4> ReadTexts(FileHandle &in)
{
    std::array<QString, 4> texts;
    for (QString &t : texts) {
        std::uint8_t len[4];
        if (in.Read(len, 4) != 4)
            break;
        const std::uint32_t n = std::min(GetLE32(len), MaxTextLength);
        QByteArray bytes(qsizetype(n), '\0');
        const std::int64_t got = in.Read(bytes.data(), n);
        bytes.truncate(qsizetype(got > 0 ? got : 0));
        t = DecodeWindows1251(bytes);
        if (got != std::int64_t(n))
            break;
    }
    return texts;
}

} // namespace

// What StageSnapshot has read from a snapshot, held apart from the store: CommitStaged takes over
// Header and ScanCount once the files are in place, while View and Texts are for the step's window
// calls.
struct ProjectStore::Staged {
    ProjectHeader Header;
    std::uint32_t ScanCount = 0;
    TablesView View;
    std::array<QString, 4> Texts;
};

// (true, 1) gives Undo01 and (false, 10) gives Redo10, both in the working folder.
QString ProjectStore::SnapshotPath(bool undo, int position) const
{
    if (workFolder_.isEmpty())
        return {};
    return workFolder_ + (undo ? QStringLiteral("/Undo") : QStringLiteral("/Redo")) +
           QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

// Writes head, comment file, H, D and scan archives, scan index, view and four texts, in the order
// in which StageSnapshot reads them back. True means the file is whole and closed; after a failure
// on the way it is removed.
bool ProjectStore::WriteSnapshot(const QString &name, const std::array<QString, 4> &texts)
{
    if (workFolder_.isEmpty())
        return false;
    const QString path = workFolder_ + QLatin1Char('/') + name;
    ReleaseArchives();
    std::unique_ptr<FileHandle> out = io_.Open(path, FileMode::Create);
    if (!out)
        return false;

    const QString *sources[5] = {&pathComment_, &pathH_, &pathD_, &pathScan_, &pathScanInd_};
    const std::int64_t unit[5] = {1, 32, 32, 32, 16};
    std::array<std::unique_ptr<FileHandle>, 5> in;
    std::array<std::uint64_t, 5> count{};
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i) {
        in[i] = io_.Open(*sources[i], FileMode::Read);
        const std::int64_t size = in[i] ? in[i]->Size() : -1;
        // Each count is stored in 32 bits. Bytes behind the last whole unit are left out: an H
        // file of 100 bytes counts 3 records, and 96 bytes are copied.
        ok = size >= 0 && size / unit[i] <= std::int64_t(UINT32_MAX);
        if (ok)
            count[i] = std::uint64_t(size / unit[i]);
    }
    // The header describes the blocks as they are written, so that the snapshot is always whole.
    ProjectHeader h = header_;
    h.CommentSize = std::uint32_t(count[0]);
    h.CountH = std::uint32_t(count[1]);
    h.CountD = std::uint32_t(count[2]);
    h.CountScan = std::uint32_t(count[3]);
    if (ok) {
        header_.CommentSize = h.CommentSize;
        std::uint8_t head[SnapshotHeadSize];
        h.ToBytes(head);
        PutLE32(head + ProjectHeader::Size, std::uint32_t(count[4]));
        ok = out->Write(head, SnapshotHeadSize) == SnapshotHeadSize;
    }
    for (int i = 0; i < 5 && ok; ++i)
        ok = CopyBlock(*in[i], *out, count[i] * std::uint64_t(unit[i]));
    if (ok) {
        const TablesView view = ui_.GetTablesView();
        std::uint8_t bytes[ViewSize];
        for (int t = 0; t < 4; ++t) {
            const GridSelection &s = view.Selections[std::size_t(t)];
            PutLE32(bytes + 16 * t, std::uint32_t(s.Left));
            PutLE32(bytes + 16 * t + 4, std::uint32_t(s.Top));
            PutLE32(bytes + 16 * t + 8, std::uint32_t(s.Right));
            PutLE32(bytes + 16 * t + 12, std::uint32_t(s.Bottom));
        }
        PutLE32(bytes + 64, std::uint32_t(view.Tab));
        ok = out->Write(bytes, ViewSize) == ViewSize;
    }
    for (int t = 0; t < 4 && ok; ++t) {
        QByteArray text = EncodeWindows1251(texts[std::size_t(t)]);
        // Windows-1251 has one byte for each character, so the cut never splits one.
        if (text.size() > qsizetype(MaxTextLength))
            text.truncate(qsizetype(MaxTextLength));
        std::uint8_t len[4];
        PutLE32(len, std::uint32_t(text.size()));
        ok = out->Write(len, 4) == 4 && out->Write(text.constData(), text.size()) == text.size();
    }
    // Close stands first so that it runs even when ok is already false.
    ok = out->Close() && ok;
    out.reset();
    if (!ok)
        io_.Remove(path);
    return ok;
}

// No value means there is no snapshot to open, and the hints fall back to their defaults; four
// empty texts mean a file that is there but too damaged to reach them.
std::optional<std::array<QString, 4>> ProjectStore::SnapshotTexts(const QString &path)
{
    if (path.isEmpty() || !io_.Exists(path))
        return std::nullopt;
    std::unique_ptr<FileHandle> in = io_.Open(path, FileMode::Read);
    if (!in)
        return std::nullopt;
    std::uint8_t head[SnapshotHeadSize];
    if (in->Read(head, SnapshotHeadSize) != SnapshotHeadSize)
        return std::array<QString, 4>{};
    const std::uint64_t pos =
        SnapshotDataEnd(ProjectHeader::FromBytes(head), GetLE32(head + ProjectHeader::Size)) + ViewSize;
    if (pos > std::uint64_t(INT64_MAX) || !in->Seek(std::int64_t(pos)))
        return std::array<QString, 4>{};
    return ReadTexts(*in);
}

QString ProjectStore::UndoHintText()
{
    if (auto texts = SnapshotTexts(SnapshotPath(true, 1)))
        return (*texts)[2];
    return ProjectText::DefaultUndoHint.Text();
}

// The hint comes from Redo00, not Redo01: undo leaves there the snapshot it went back to, whose
// texts name the command that redo would repeat.
QString ProjectStore::RedoHintText()
{
    if (auto texts = SnapshotTexts(SnapshotPath(false, 0)))
        return (*texts)[3];
    return ProjectText::DefaultRedoHint.Text();
}

void ProjectStore::UpdateActions()
{
    const bool undo = !workFolder_.isEmpty() && io_.Exists(SnapshotPath(true, 1));
    const bool redo = !workFolder_.isEmpty() && io_.Exists(SnapshotPath(false, 1));
    ui_.SetUndoAction(undo, UndoHintText());
    ui_.SetRedoAction(redo, RedoHintText());
}

void ProjectStore::ClearUndoRedo()
{
    if (!workFolder_.isEmpty()) {
        for (int n = UndoLevels; n >= 1; --n)
            io_.Remove(SnapshotPath(true, n));
        for (int n = UndoLevels; n >= 0; --n)
            io_.Remove(SnapshotPath(false, n));
        io_.Remove(workFolder_ + QLatin1Char('/') + NewUndoName);
        io_.Remove(workFolder_ + QLatin1Char('/') + NewRedoName);
    }
    ui_.SetUndoAction(false, ProjectText::DefaultUndoHint.Text());
    ui_.SetRedoAction(false, ProjectText::DefaultRedoHint.Text());
}

// Has to run before the command changes the files, as it saves them as they are now.
void ProjectStore::PushUndo(const UndoTexts &texts)
{
    // A comment typed just before the command belongs to the state before it: it goes into the
    // snapshot, not into the command's changes.
    ui_.FlushPendingComment();
    if (workFolder_.isEmpty())
        return;
    // A new command starts another line of states, so every redo state goes, Redo00 included.
    for (int n = 0; n <= UndoLevels; ++n)
        if (io_.Exists(SnapshotPath(false, n)))
            io_.Remove(SnapshotPath(false, n));

    // The snapshot is written under a name of its own first: if it cannot be written whole, the
    // undo stack stays as it was and the command that follows simply cannot be undone by itself.
    const std::array<QString, 4> t = {texts.Undone.Text(), texts.Redone.Text(), texts.UndoHint.Text(),
                                      texts.RedoHint.Text()};
    // A read counts its results as they come.
    if (&texts != &UndoTextsRead)
        NoteChange(&UnsavedChanges::Other);
    if (WriteSnapshot(NewUndoName, t)) {
        if (io_.Exists(SnapshotPath(true, UndoLevels)))
            io_.Remove(SnapshotPath(true, UndoLevels));
        // Moves from the top down so that no file lands on one still needed: Undo09 to Undo10
        // first, Undo01 to Undo02 last, which frees Undo01.
        for (int n = UndoLevels - 1; n >= 1; --n)
            if (io_.Exists(SnapshotPath(true, n)))
                io_.Replace(SnapshotPath(true, n), SnapshotPath(true, n + 1));
        const QString fresh = workFolder_ + QLatin1Char('/') + NewUndoName;
        if (!io_.Replace(fresh, SnapshotPath(true, 1))) {
            io_.Remove(fresh);
            // The shift is taken back from the bottom up, Undo02 to Undo01 first.
            for (int n = 2; n <= UndoLevels; ++n)
                if (io_.Exists(SnapshotPath(true, n)))
                    io_.Replace(SnapshotPath(true, n), SnapshotPath(true, n - 1));
        }
    }
    UpdateActions();
}

// CommitStaged takes the header from the snapshot, flag included. Beside a freshly saved file the
// other states differ from it and get 1, while Redo00, the present state, gets 0.
void ProjectStore::MarkSnapshotsForSave()
{
    if (workFolder_.isEmpty())
        return;
    auto mark = [this](const QString &path, std::uint8_t modified) {
        if (!io_.Exists(path))
            return;
        std::unique_ptr<FileHandle> f = io_.Open(path, FileMode::ReadWrite);
        std::uint8_t head[ProjectHeader::Size];
        if (!f || f->Read(head, sizeof head) != std::int64_t(sizeof head))
            return;
        head[20] = modified;
        if (f->Seek(0))
            f->Write(head, sizeof head);
        f->Close();
    };
    for (int n = 1; n <= UndoLevels; ++n) {
        mark(SnapshotPath(true, n), 1);
        mark(SnapshotPath(false, n), 1);
    }
    mark(SnapshotPath(false, 0), 0);
}

// Copies the snapshot's blocks into new files beside the working files. The working files
// themselves are not touched; a snapshot shorter than its header says is refused before anything
// is written.
ProjectStore::StageResult ProjectStore::StageSnapshot(const QString &path, Staged &staged)
{
    ReleaseArchives();
    std::unique_ptr<FileHandle> in = io_.Open(path, FileMode::Read);
    if (!in)
        return StageResult::Unreadable;
    const std::int64_t size = in->Size();
    std::uint8_t head[SnapshotHeadSize];
    if (size < SnapshotHeadSize || in->Read(head, SnapshotHeadSize) != SnapshotHeadSize)
        return StageResult::Unreadable;
    staged.Header = ProjectHeader::FromBytes(head);
    staged.ScanCount = GetLE32(head + ProjectHeader::Size);
    // The four texts are not counted in, so a snapshot that lacks them can still be restored.
    if (SnapshotDataEnd(staged.Header, staged.ScanCount) + ViewSize > std::uint64_t(size))
        return StageResult::Unreadable;

    const QString *targets[5] = {&pathComment_, &pathH_, &pathD_, &pathScan_, &pathScanInd_};
    const std::uint64_t lengths[5] = {staged.Header.CommentSize, 32 * std::uint64_t(staged.Header.CountH),
                                      32 * std::uint64_t(staged.Header.CountD),
                                      32 * std::uint64_t(staged.Header.CountScan),
                                      16 * std::uint64_t(staged.ScanCount)};
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<FileHandle> out = io_.Open(*targets[i] + StagedSuffix, FileMode::Create);
        if (!out)
            return StageResult::CreateFailed;
        if (!CopyBlock(*in, *out, lengths[i]) || !out->Close())
            return StageResult::CopyFailed;
    }
    std::uint8_t view[ViewSize];
    if (in->Read(view, ViewSize) != ViewSize)
        return StageResult::CopyFailed;
    for (int t = 0; t < 4; ++t) {
        GridSelection &s = staged.View.Selections[std::size_t(t)];
        s.Left = std::int32_t(GetLE32(view + 16 * t));
        s.Top = std::int32_t(GetLE32(view + 16 * t + 4));
        s.Right = std::int32_t(GetLE32(view + 16 * t + 8));
        s.Bottom = std::int32_t(GetLE32(view + 16 * t + 12));
    }
    staged.View.Tab = std::int32_t(GetLE32(view + 64));
    staged.Texts = ReadTexts(*in);
    return StageResult::Staged;
}

// Works for any part of the set, as staging may have stopped after the first file or a commit may
// have moved some away.
void ProjectStore::DiscardStaged()
{
    for (const QString *p : {&pathComment_, &pathH_, &pathD_, &pathScan_, &pathScanInd_})
        if (io_.Exists(*p + StagedSuffix))
            io_.Remove(*p + StagedSuffix);
}

void ProjectStore::RestoreFailed()
{
    Tell(ProjectText::CantCreateTempFile.Text() + QStringLiteral("\n\n") +
             ProjectText::SaveUnderNewName.Text(),
         MessageIcon::Warning);
}

// After a restore that stopped half-way the counts are taken from the files, so that the working
// data can still be saved as a consistent project.
void ProjectStore::ResyncFromFiles()
{
    // A size of zero or below counts as no records, and a partial record at the end is not
    // counted: 100 bytes give 3.
    auto records = [this](const QString &p) {
        const std::int64_t s = io_.FileSize(p);
        return std::uint32_t(s > 0 ? std::min<std::int64_t>(s / 32, UINT32_MAX) : 0);
    };
    const std::int64_t c = io_.FileSize(pathComment_);
    header_.CommentSize = std::uint32_t(c > 0 ? std::min<std::int64_t>(c, UINT32_MAX) : 0);
    header_.CountH = records(pathH_);
    header_.CountD = records(pathD_);
    header_.CountScan = records(pathScan_);
    header_.Modified = 1;
    ForgetIndexes();
    // The index file may belong to another state than the scan archive, as the two are replaced
    // one after the other.
    RebuildScanIndex();
}

// Puts the five staged files in place one by one and only then takes over the header and scan
// count. A failure at the first leaves the old data whole. At the third (i = 2), comment and H are
// already new and the rest still old, so ResyncFromFiles counts again from the files.
bool ProjectStore::CommitStaged(const Staged &staged)
{
    const QString *targets[5] = {&pathComment_, &pathH_, &pathD_, &pathScan_, &pathScanInd_};
    for (int i = 0; i < 5; ++i) {
        if (!io_.Replace(*targets[i] + StagedSuffix, *targets[i])) {
            DiscardStaged();
            if (i > 0)
                ResyncFromFiles();
            RestoreFailed();
            return false;
        }
    }
    header_ = staged.Header;
    scanCount_ = staged.ScanCount;
    ForgetIndexes();
    return true;
}

// Brings Redo00 in step with the current state (edits made since the last step included), keeping
// its texts.
bool ProjectStore::RefreshCurrentSnapshot()
{
    const QString current = SnapshotPath(false, 0);
    std::array<QString, 4> texts;
    // The first undo after a command finds no Redo00, since PushUndo removed it, and the texts
    // stay empty.
    if (io_.Exists(current)) {
        if (auto t = SnapshotTexts(current))
            texts = *t;
    }
    // Written under another name first, so the old Redo00 lasts until the new one is whole.
    if (!WriteSnapshot(NewRedoName, texts))
        return false;
    const QString fresh = workFolder_ + QLatin1Char('/') + NewRedoName;
    if (!io_.Replace(fresh, current)) {
        io_.Remove(fresh);
        return false;
    }
    return true;
}

// Runs after Undo01 has been restored: the state left behind moves from Redo00 to Redo01, Undo01
// becomes Redo00 as the present state, and Undo02 moves up to Undo01.
void ProjectStore::RotateAfterUndo()
{
    if (io_.Exists(SnapshotPath(false, UndoLevels)))
        io_.Remove(SnapshotPath(false, UndoLevels));
    // Downwards, so that each target has been moved away already.
    for (int n = UndoLevels - 1; n >= 0; --n)
        if (io_.Exists(SnapshotPath(false, n)))
            io_.Replace(SnapshotPath(false, n), SnapshotPath(false, n + 1));
    io_.Replace(SnapshotPath(true, 1), SnapshotPath(false, 0));
    for (int n = 2; n <= UndoLevels; ++n)
        if (io_.Exists(SnapshotPath(true, n)))
            io_.Replace(SnapshotPath(true, n), SnapshotPath(true, n - 1));
}

// The mirror of RotateAfterUndo: Redo00, the state left, becomes Undo01 and keeps its texts, then
// Redo01 becomes Redo00.
void ProjectStore::RotateForRedo()
{
    if (io_.Exists(SnapshotPath(true, UndoLevels)))
        io_.Remove(SnapshotPath(true, UndoLevels));
    for (int n = UndoLevels - 1; n >= 1; --n)
        if (io_.Exists(SnapshotPath(true, n)))
            io_.Replace(SnapshotPath(true, n), SnapshotPath(true, n + 1));
    io_.Replace(SnapshotPath(false, 0), SnapshotPath(true, 1));
    for (int n = 1; n <= UndoLevels; ++n)
        if (io_.Exists(SnapshotPath(false, n)))
            io_.Replace(SnapshotPath(false, n), SnapshotPath(false, n - 1));
}

// Three stages in a fixed order: the target is unpacked beside the working files, the present
// state is saved to Redo00, and only then are the working files replaced. False means the step is
// not complete and the callers must not rotate.
bool ProjectStore::LoadSnapshot(const QString &path, Staged &staged)
{
    // An edit still waiting must reach the files before Redo00 is written from them.
    ui_.FlushPendingComment();
    const StageResult r = StageSnapshot(path, staged);
    if (r != StageResult::Staged) {
        DiscardStaged();
        if (r == StageResult::CreateFailed)
            RestoreFailed();
        return false;
    }
    // The current state goes to Redo00 before it is replaced; without it the step is not taken.
    if (!RefreshCurrentSnapshot()) {
        DiscardStaged();
        return false;
    }
    return CommitStaged(staged);
}

void ProjectStore::UndoStep()
{
    if (workFolder_.isEmpty())
        return;
    if (!io_.Exists(SnapshotPath(true, 1))) {
        UpdateActions();
        return;
    }
    Staged staged;
    if (!LoadSnapshot(SnapshotPath(true, 1), staged))
        return;
    // Texts[0] is Undone, the message for the command being taken back.
    ui_.StatusMessage(staged.Texts[0]);
    // Only after a successful load, and before UpdateActions, which looks at which files exist.
    RotateAfterUndo();
    NoteChange(&UnsavedChanges::Other);
    UpdateActions();
    ui_.FillMemoComment();
    ui_.FillTables();
    ui_.SetTablesView(staged.View);
    // Comes last, as it shows the comments of the rows that are current now.
    ui_.ShowRowComments();
}

void ProjectStore::RedoStep()
{
    if (workFolder_.isEmpty())
        return;
    if (!io_.Exists(SnapshotPath(false, 1))) {
        UpdateActions();
        return;
    }
    Staged staged;
    if (!LoadSnapshot(SnapshotPath(false, 1), staged))
        return;
    RotateForRedo();
    NoteChange(&UnsavedChanges::Other);
    ui_.SetTablesView(staged.View);
    // After the rotation Undo01 is the former Redo00, whose texts name the command just redone;
    // staged.Texts belong to the command after it, or are empty.
    if (auto texts = SnapshotTexts(SnapshotPath(true, 1)))
        ui_.StatusMessage((*texts)[1]);
    UpdateActions();
    ui_.FillMemoComment();
    ui_.FillTables();
    ui_.ShowRowComments();
}
