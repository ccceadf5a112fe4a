#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Recovery copies: the working state of an open project that its file does not hold yet, kept in
// the per-user data folder so that a crash or a power cut loses nothing. A copy is one file,
// "<key>-<nonce>.zrec": a short text head that says which project it belongs to and what it holds,
// then the project's bytes exactly as a project file has them. Beside it, "<same name>.claim" is
// locked by the running copy of the program that writes it; a copy whose claim nobody holds was left
// by a program that ended without saving.

// Which file a path names, and how it was when looked at.
struct FileIdentity {
    std::int64_t Device = 0;
    std::int64_t Inode = 0;
    std::int64_t Size = -1; // -1: there is no such file
    std::int64_t MTimeNs = 0;

    bool Exists() const { return Size >= 0; }
    // Through a link: of the file it points to.
    static FileIdentity Of(const QString &path);
    QDateTime ModifiedTime() const;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// What has been done to a project since it was opened or last saved.
struct UnsavedChanges {
    std::int32_t ResultsRead = 0; // records of tables H and D and scans added by reads
    std::int32_t Comments = 0;    // comments written
    std::int32_t Other = 0;       // deletions, sorts, element and survey edits, undo and redo steps
    QDateTime Since;              // UTC, the first change; invalid while there is none

    bool Any() const { return Since.isValid(); }
    friend bool operator==(const UnsavedChanges &, const UnsavedChanges &) = default;
};

// What a recovery copy says of itself.
struct RecoveryCopy {
    QString File;        // the recovery file
    QString ProjectPath; // the project file the state belongs to (absolute)
    QString Host;
    QString User;
    std::int64_t Pid = 0;
    QDateTime Written; // UTC
    UnsavedChanges Changes;
    FileIdentity ProjectFile;    // the project file as it was at opening or at the last save
    std::int64_t DataOffset = 0; // the project's bytes: where they start in File
    std::int64_t DataLength = 0; // and how many there are
};

enum class RecoveryState {
    Running,   // a running copy of the program keeps it
    Ended,     // its program ended without saving: the copy may be recovered
    OtherHost, // written on another computer, whose programs this one cannot see
};

// The folder of the recovery copies: "Recovery" in the per-user data folder.
QString DefaultRecoveryFolder(const QString &userDataFolder = {});

// The part of a recovery file's name that stands for the project file.
QString RecoveryKeyOf(const QString &projectPath);

// Reads what a recovery file says of itself and checks that the project's bytes are all there (their
// header declares their length). nullopt for a file that is no whole recovery copy.
std::optional<RecoveryCopy> ReadRecoveryCopy(const QString &file);
// Whether a running program keeps the copy.
RecoveryState StateOf(const RecoveryCopy &copy);
// Whether the project file has changed since the copy's program opened or last saved it: another
// program (or another version of this one) has saved it since, or it was removed.
bool ProjectFileChangedSince(const RecoveryCopy &copy);

struct FoundRecoveryCopy {
    RecoveryCopy Copy;
    RecoveryState State = RecoveryState::Running;
};
// The copies in the folder, the newest first; only those of the project file when one is given.
std::vector<FoundRecoveryCopy> FindRecoveryCopies(const QString &folder, const QString &projectPath = {});

// Writes a recovery file whole or not at all: a temporary file beside it, forced onto the disk, then
// put in its place, so that a crash at any moment leaves the previous copy as it was. reason: why
// it failed, in the system's words.
bool WriteRecoveryFile(const QString &file, const RecoveryCopy &copy, const QByteArray &projectBytes,
                       QString *reason = nullptr);
// Removes a recovery file and its claim file.
void RemoveRecoveryFiles(const QString &file);

// The claim of a running program on a recovery file: a system lock on "<file>.claim", held while
// the object lives and dropped by the system however the process ends.
class RecoveryClaim
{
public:
    RecoveryClaim() = default;
    ~RecoveryClaim();
    RecoveryClaim(const RecoveryClaim &) = delete;
    RecoveryClaim &operator=(const RecoveryClaim &) = delete;

    // False when another running program holds it, or the claim file cannot be made.
    bool Claim(const QString &recoveryFile);
    void Release();
    bool IsClaimed() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// "40 results read, 2 comments" in the language, for the recovery question and the command line.
QString UnsavedChangesText(const UnsavedChanges &changes, std::uint8_t lang);
