#pragma once

#include <QString>

#include <cstdint>

// Who holds a project file open.
struct LockOwner {
    QString Host;
    QString User;
    std::int64_t Pid = 0; // 0: the lock file could not be read
    bool Known() const { return Pid > 0; }
    friend bool operator==(const LockOwner &, const LockOwner &) = default;
};

// The lock on an open project file: a small text file beside it, "<file name>.lock", that names
// the host, the user and the process holding it. The holder also keeps an exclusive system lock on
// that file for as long as it holds the project, so a lock whose process has died is recognised
// on the same host and taken over. A lock from another host is never taken over.
class ProjectLock
{
public:
    enum class Result {
        Taken,       // this object holds the project now
        HeldByOther, // another copy of the program has it open (see holder)
        NotPossible, // no lock file can be made beside the project (a read-only folder)
    };

    ProjectLock() = default;
    ~ProjectLock();
    ProjectLock(ProjectLock &&other) noexcept;
    ProjectLock &operator=(ProjectLock &&other) noexcept;
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    // The lock file of a project file (through a link: of the file the link points to).
    static QString LockPathOf(const QString &projectPath);
    // This process as it writes itself into a lock file.
    static LockOwner Me();
    // What a lock file says; an owner with Pid 0 when it cannot be read or makes no sense.
    static LockOwner ReadOwner(const QString &lockPath);

    // Takes the lock of the project file. Any lock held before is released first. When another
    // copy holds it, *holder (if given) says who.
    Result Take(const QString &projectPath, LockOwner *holder = nullptr);
    // Removes the lock file and gives the lock up. Nothing happens when none is held.
    void Release();

    bool IsHeld() const { return fd_ >= 0; }
    // Whether this object holds the lock of that project file.
    bool Holds(const QString &projectPath) const;

private:
    int fd_ = -1;
    QString lockPath_;
};

// "user on host, process pid" for messages; the parts come from a file anybody may have written,
// so they are cut short and cleaned of anything but plain printable characters.
QString DescribeOwner(const LockOwner &owner, std::uint8_t lang);

// ---- Leftovers of a run that ended without cleaning up

// Removes the temporary files that an interrupted save of the project left beside it: regular
// files of this user named "<file name>.<hex digits>.tmp", nothing else. Call only while holding
// the project's lock, so that no save of another copy is running. Returns how many went.
int RemoveStaleSaveFiles(const QString &projectPath);

// The claim of a running copy on its working folder: a system lock on the folder itself, held
// while the object lives. The system drops it when the process ends in any way, so a folder
// without it belongs to no running copy.
class WorkFolderClaim
{
public:
    WorkFolderClaim() = default;
    ~WorkFolderClaim();
    WorkFolderClaim(WorkFolderClaim &&other) noexcept;
    WorkFolderClaim &operator=(WorkFolderClaim &&other) noexcept;
    WorkFolderClaim(const WorkFolderClaim &) = delete;
    WorkFolderClaim &operator=(const WorkFolderClaim &) = delete;

    // Claims the folder (not through a link); any claim held before is given up. False when it
    // cannot be opened or a running copy holds it.
    bool Claim(const QString &folder);
    void Release();
    bool IsClaimed() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes the working folders "Zarnex_<n>" directly under base that belong to this user and that no
// running copy claims: their content and the folder itself. A folder changed less than minAgeSecs
// ago is left for a later start (a copy that has just made it may not have claimed it yet). A
// link is never followed, and a folder of another user is left alone. Returns how many went.
int RemoveOrphanWorkFolders(const QString &base, int minAgeSecs = 60);
