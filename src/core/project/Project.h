#pragma once

#include "project/ProjectName.h"

#include "project/ArchiveRecord.h"
#include "project/FileIo.h"
#include "project/ProjectLock.h"
#include "project/ProjectTexts.h"
#include "project/ProjectUi.h"
#include "project/RecordSet.h"
#include "project/Recovery.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The 24-byte header of a project file and of every undo snapshot, little-endian.
struct ProjectHeader {
    static constexpr std::size_t Size = 24;
    std::array<std::uint8_t, 4> Version{'1', '.', '0', '0'};
    std::uint32_t CommentSize = 0;
    std::uint32_t CountH = 0;
    std::uint32_t CountD = 0;
    std::uint32_t CountScan = 0;
    std::uint8_t Modified = 0;
    std::array<std::uint8_t, 3> Reserved{};

    void ToBytes(std::uint8_t *out) const;
    static ProjectHeader FromBytes(const std::uint8_t *in);
    // Bytes of comment and records that follow the header in a project file. Computed in 64 bits:
    // no count can make it wrap around.
    std::uint64_t BodyLength() const
    {
        return std::uint64_t(CommentSize) +
               32 * (std::uint64_t(CountH) + std::uint64_t(CountD) + std::uint64_t(CountScan));
    }
    std::uint64_t ProjectFileLength() const { return Size + BodyLength(); }
    friend bool operator==(const ProjectHeader &, const ProjectHeader &) = default;
};

// What the last read from the instrument (or the last open) brought.
struct ReadSummaryCounters {
    std::int32_t ReadH = 0;
    std::int32_t ReadD = 0;
    std::int32_t ReadScans = 0;
    std::int32_t AddedH = 0;
    std::int32_t AddedD = 0;
    std::int32_t AddedScans = 0;
    std::int32_t MatchedH = 0;
    std::int32_t MatchedD = 0;
    std::int32_t MatchedScans = 0;
    // Records of a read dropped because their checksum is wrong (none after an open).
    std::int32_t DroppedBadChecksum = 0;
    friend bool operator==(const ReadSummaryCounters &, const ReadSummaryCounters &) = default;
};

// Told of every change of the open project and of every moment from which its file holds all of it
// (the recovery copy's keeper).
class ProjectChangeListener
{
public:
    virtual ~ProjectChangeListener() = default;
    // Something changed. Called on any thread (a read merges on the USB thread).
    virtual void ProjectChanged() = 0;
    // Nothing is unsaved any more: a project was opened, created, saved or closed.
    virtual void ProjectSettled() = 0;
    // The open project is the state of that recovery copy, which goes on from here.
    virtual void ProjectRecovered(const RecoveryCopy &copy) = 0;
};

// Result codes of the archive rewrites.
enum RewriteResult : int {
    RewriteDone = 0,
    RewriteReadFailed = 1,    // a file could not be opened (and the user gave up), or a read came short
    RewriteWriteFailed = 2,   // the temporary file could not be created (user gave up), or a write came short
    RewriteNotArchive = 3,    // the path names no archive of the project
    RewriteReplaceFailed = 4, // the archive could not be replaced and the user gave up
};

// The open project: its working folder with the unpacked working files, the header with the
// counts, the undo and redo snapshots, the merge of records read from the instrument and the
// rewrites of the archive files. There is one per program.
//
// Everything runs on the window thread, except RecordHandOver: the USB thread calls it for each
// record of a read while the window thread waits for the read to end and runs no other operation
// of the store. Its window calls (AddTableLine, RefreshTitle) go through ProjectUi, which carries
// them over to the window thread.
class ProjectStore
{
public:
    // tempRoot: the folder under which the working folder is made; empty = the system's one.
    explicit ProjectStore(ProjectUi &ui, FileIo &io = DiskFileIo(), QString tempRoot = {});
    ProjectStore(const ProjectStore &) = delete;
    ProjectStore &operator=(const ProjectStore &) = delete;

    // ---- Working folder and project file
    void EnsureWorkFolder();
    // Writes an empty project under path and opens it. A file that holds something is replaced
    // only after the question, unless the user has agreed to replace it already (replaceAgreed).
    bool CreateProject(const QString &path, bool replaceAgreed = false);
    bool OpenProject(const QString &path);
    // Opens the state that a recovery copy holds as the project of its file, changed and unsaved;
    // the project file is not touched. The caller holds the project's lock.
    bool RecoverProject(const RecoveryCopy &copy);
    // Packs the working files into the project file under path, which becomes the project's file.
    bool SaveProject(const QString &path);
    MessageAnswer AskSaveProject();
    void CloseProject();
    void EraseProject();
    void ClearWorkFolder();
    void RemoveWorkFolder();
    void RebuildScanIndex();
    void SetModified();
    // The whole working state as a project file would hold it (its header says it is changed).
    // Empty when a working file cannot be read.
    QByteArray PackState();

    // ---- What the project file does not hold yet
    const UnsavedChanges &Unsaved() const { return unsaved_; }
    // A comment was written into the comment file.
    void NoteCommentWritten();
    // The project file as it was when opened or last saved: a save over a file that has changed
    // since (written by another program behind this one's back) asks first.
    const FileIdentity &FileAtOpening() const { return fileAtOpening_; }
    void SetChangeListener(ProjectChangeListener *listener) { listener_ = listener; }

    // ---- Merging records read from the instrument (RecordHandOver runs on the USB thread)
    void RecordHandOver(const ArchiveRecord &record);
    void MergeH(const ArchiveRecord &record);
    void MergeD(const ArchiveRecord &record);
    void MergeScan(const ArchiveRecord &record);
    // The counts of the last read or open; the table fillers add the H and D records they show.
    ReadSummaryCounters &ReadSummary() { return summary_; }
    const ReadSummaryCounters &ReadSummary() const { return summary_; }
    // All nine counts become 0, and the next Scan record read starts a scan.
    void ClearReadSummary();
    std::uint32_t LastScanNumber() const { return lastScanNumber_; }

    // ---- Undo and redo. Each of the three writes a pending comment edit first, so that the
    // snapshots hold what the user typed before the step.
    void PushUndo(const UndoTexts &texts);
    void UndoStep();
    void RedoStep();
    QString UndoHintText();
    QString RedoHintText();
    void ClearUndoRedo();
    void MarkSnapshotsForSave();
    // Writes a snapshot of the current state under the name (for example "Undo01") in the working
    // folder. A snapshot that cannot be written whole is not left behind.
    bool WriteSnapshot(const QString &name, const std::array<QString, 4> &texts);
    // Path of a snapshot: SnapshotPath(true, 1) is Undo01, SnapshotPath(false, 0) is Redo00.
    QString SnapshotPath(bool undo, int position) const;

    // ---- Archive rewrites (rows counted from 1)
    int DeleteRecords(const QString &archivePath, int firstRow, int lastRow);
    int DeleteScans(int firstRow, int lastRow);
    int ReorderRecords(const QString &archivePath, std::span<const std::int32_t> order);
    int ReorderScans(std::span<const std::int32_t> order);

    // ---- Read access
    const QString &ProjectFileName() const { return projectFileName_; }
    bool IsOpen() const { return !projectFileName_.isEmpty(); }
    const QString &WorkFolder() const { return workFolder_; }
    const QString &CommentPath() const { return pathComment_; }
    const QString &ArchHPath() const { return pathH_; }
    const QString &ArchDPath() const { return pathD_; }
    const QString &ArchScanPath() const { return pathScan_; }
    const QString &ArchScanIndPath() const { return pathScanInd_; }
    const QString &ArchivePath(RecordKind kind) const;
    const ProjectHeader &Header() const { return header_; }
    std::uint32_t CountH() const { return header_.CountH; }
    std::uint32_t CountD() const { return header_.CountD; }
    std::uint32_t CountScan() const { return header_.CountScan; }
    std::uint32_t ScanCount() const { return scanCount_; }
    bool Modified() const { return header_.Modified != 0; }
    // File name of the project without its folder and without the first ".expl".
    QString ProjectName() const;
    // "ZARNEX - name *": the caption of the window and of the message boxes (ProjectWindowTitle).
    QString ApplicationTitle() const;

    // ---- Lock on the open project's file, held while it is open. Read-only: another copy of the
    // program has the file open; the project is shown but never saved.
    ProjectLock &Lock() { return lock_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

private:
    // The records of one archive file, kept for the duplicate test of the merge. Valid while the
    // file has the length it had when the set was last brought in step. During a read the archive
    // stays open for appending (File; null when it could not be opened for writing).
    struct RecordIndex {
        bool Valid = false;
        std::int64_t Bytes = -1;
        RecordSet Set;
        bool InRead = false;
        std::unique_ptr<FileHandle> File;
        std::int64_t Pos = -1; // position of File, when known
    };
    struct Staged;
    enum class Found { NotOpened, Yes, No };

    MessageAnswer Ask(const QString &text, MessageIcon icon, MessageButtons buttons, MessageAnswer def,
                      bool plain = false);
    void Tell(const QString &text, MessageIcon icon, bool plain = false);
    void SetPaths();
    void ForgetIndexes();
    void ReleaseArchives();
    static void LoadIndex(RecordIndex &idx, FileHandle &file);
    enum class WriteResult { Written, Cancelled, Failed };
    WriteResult WriteProjectFile(const QString &path, bool fromWorkFiles);
    // The four working files open for reading, with the lengths a project file takes of them.
    struct WorkFiles {
        std::array<std::unique_ptr<FileHandle>, 4> In;
        std::array<std::uint64_t, 4> Length{};
    };
    // Opens them and makes the header that describes them; false when one cannot be read or is too
    // long for a project file.
    bool OpenWorkFiles(WorkFiles &files, ProjectHeader &header, std::uint8_t modified);
    // Opens the project bytes that start at offset in source as the project of the file path.
    bool OpenFrom(const QString &source, std::int64_t offset, const QString &path);
    WriteResult Save(const QString &path);
    Found FindRecord(RecordKind kind, const ArchiveRecord &record);
    bool AppendRecord(RecordKind kind, const ArchiveRecord &record, std::int64_t *position);
    void MergeRecord(RecordKind kind, const ArchiveRecord &record);
    void MergeByKind(const ArchiveRecord &record);
    void OutOfMemoryInMerge(const ArchiveRecord &record);
    void ReportNotStored(const TextPair &text);

    enum class StageResult { Staged, Unreadable, CreateFailed, CopyFailed };
    StageResult StageSnapshot(const QString &path, Staged &staged);
    void DiscardStaged();
    bool CommitStaged(const Staged &staged);
    // Stages, keeps the current state in Redo00 and commits one snapshot; false when any step failed.
    bool LoadSnapshot(const QString &path, Staged &staged);
    void RestoreFailed();
    std::optional<std::array<QString, 4>> SnapshotTexts(const QString &path);
    void ResyncFromFiles();
    bool RefreshCurrentSnapshot();
    void RotateAfterUndo();
    void RotateForRedo();
    void UpdateActions();

    template <class Copy> int RewriteArchive(const QString &path, Copy &&copy);
    bool OpenScanIndexAsking(std::unique_ptr<FileHandle> &index);

    void NoteChange(std::int32_t UnsavedChanges::*counter);
    void Settled();

    ProjectUi &ui_;
    FileIo &io_;
    QString tempRoot_;

    ProjectHeader header_;
    std::uint32_t scanCount_ = 0;
    QString projectFileName_;
    QString workFolder_;
    QString pathComment_, pathH_, pathD_, pathScan_, pathScanInd_;
    ReadSummaryCounters summary_;
    std::uint32_t lastScanNumber_ = 0;
    bool scanRowPending_ = false;    // the scan being read has no row yet
    bool notStoredReported_ = false; // this read has said that records could not be stored
    std::array<RecordIndex, 3> indexes_;
    ProjectLock lock_;
    bool readOnly_ = false;
    WorkFolderClaim workClaim_; // this run's claim on its working folder
    UnsavedChanges unsaved_;
    FileIdentity fileAtOpening_;
    ProjectChangeListener *listener_ = nullptr;
};
