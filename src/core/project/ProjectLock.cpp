/*
 * Keeps two running copies of the program from using one project or one working folder, and clears
 * away what a run that ended early left behind. Both guards rest on flock, which the system drops
 * once the descriptor is closed or the process ends. The project lock adds a text file naming its
 * holder, so Take can tell another copy whom it is waiting for and recognise a dead one.
 * RemoveOrphanWorkFolders uses the same system lock that WorkFolderClaim holds, so failing to get
 * it means the folder is in use. Outside Unix nothing is locked or removed.
 */
#include "ProjectLock.h"

#include "app/TextPair.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <climits>
#include <cstring>
#include <ctime>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

constexpr TextPair OwnerText{"пользователь %1 на компьютере %2, процесс %3",
                             "user %1 on computer %2, process %3"};
constexpr TextPair UnknownOwner{"неизвестно кем", "by someone unknown"};

// A lock file that names nobody is taken for one being written just now for this long.
constexpr int UnreadableLockGraceSecs = 10;
// Longest lock file read; a real one is far shorter.
constexpr qint64 MaxLockFileSize = 4096;

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// The file the project path stands for: through links, in its real folder.
QFileInfo RealFile(const QString &projectPath)
{
    // Two names of one project must lead to one lock file, so an existing path is resolved fully.
    // A file not made yet has no canonical path; then only its folder is resolved and the name
    // appended.
    const QFileInfo info(projectPath);
    if (info.exists())
        return QFileInfo(info.canonicalFilePath());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QFileInfo(folder.isEmpty() ? info.absoluteFilePath()
                                      : folder + QLatin1Char('/') + info.fileName());
}

QByteArray OwnerBytes(const LockOwner &o)
{
    return "ZARNEX project lock\nhost=" + o.Host.toUtf8() + "\nuser=" + o.User.toUtf8() +
           "\npid=" + QByteArray::number(qlonglong(o.Pid)) + "\n";
}

LockOwner ParseOwner(const QByteArray &bytes)
{
    LockOwner o;
    // The title line has no '=' and is skipped. Only the first '=' splits a line, so a value may
    // contain more of them.
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "host")
            o.Host = QString::fromUtf8(value);
        else if (key == "user")
            o.User = QString::fromUtf8(value);
        else if (key == "pid") {
            bool ok = false;
            const qlonglong pid = value.toLongLong(&ok);
            o.Pid = ok && pid > 0 ? pid : 0;
        }
    }
    // A process number means nothing without its host, so the owner then counts as unknown.
    if (o.Host.isEmpty())
        o.Pid = 0;
    return o;
}

QString Clean(const QString &s)
{
    QString out;
    // Keeps at most 64 characters and drops the markup characters, so that a name from the file
    // cannot format the message it is shown in.
    for (const QChar c : s) {
        if (out.size() >= 64)
            break;
        if (c.isPrint() && c != QLatin1Char('<') && c != QLatin1Char('>') && c != QLatin1Char('&'))
            out += c;
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

#ifdef Q_OS_UNIX

// Reads with pread from offset 0, so Take can read the same descriptor twice and see the whole
// file each time. The limit is tested before each block of up to 512 bytes, so the result can pass
// 4096 by at most 511 bytes.
QByteArray ReadFd(int fd)
{
    QByteArray out;
    char buf[512];
    off_t at = 0;
    while (out.size() < MaxLockFileSize) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0)
            break;
        out.append(buf, qsizetype(n));
        at += n;
    }
    return out;
}

// Cuts the file to nothing first, so that a shorter owner text leaves no tail of the old one. True
// only after fsync has succeeded.
bool WriteAll(int fd, const QByteArray &bytes)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

// Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH counts as gone:
// a process of another user gives EPERM and is still running. A number that cannot be a process
// here counts as gone.
bool ProcessGone(std::int64_t pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Tells whether the path still names the open file. The open descriptor keeps its inode in use, so
// a file made later under the same name cannot have the same number.
bool SameFile(int fd, const QByteArray &path)
{
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::lstat(path.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool OlderThan(const struct stat &st, int secs)
{
    // With now at 1000 and secs at 10, a time of 990 is old and 991 is not.
    const std::time_t now = std::time(nullptr);
    return st.st_mtime <= now - secs || st.st_ctime > now + 60; // a clock set back counts as old
}

// Removes everything inside the folder open as dirFd, never following a link. depth guards against
// a pathological tree.
bool EmptyFolderAt(int dirFd, int depth)
{
    // closedir closes the descriptor it was given, so it gets a duplicate; dirFd stays open for
    // the calls below and for the caller.
    DIR *dir = ::fdopendir(::dup(dirFd));
    if (!dir)
        return false;
    bool ok = true;
    while (dirent *e = ::readdir(dir)) {
        const char *name = e->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        struct stat st {
        };
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // At depth 0 a subfolder is not opened and counts as not emptied, so it and the
            // folders above it stay. Starting from 8, eight nested levels are cleared.
            const int sub =
                depth > 0 ? ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            const bool emptied = sub >= 0 && EmptyFolderAt(sub, depth - 1);
            if (sub >= 0)
                ::close(sub);
            // ok stands last so that the removal is still tried after an earlier failure.
            ok = emptied && ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
        } else {
            ok = ::unlinkat(dirFd, name, 0) == 0 && ok;
        }
    }
    ::closedir(dir);
    return ok;
}

#endif

} // namespace

// ---------------------------------------------------------------------------------------------
// Project lock

ProjectLock::~ProjectLock()
{
    Release();
}

ProjectLock::ProjectLock(ProjectLock &&other) noexcept : fd_(other.fd_), lockPath_(std::move(other.lockPath_))
{
    // The moved-from object must forget the descriptor, or its destructor would delete the lock
    // file that now belongs to this one.
    other.fd_ = -1;
    other.lockPath_.clear();
}

ProjectLock &ProjectLock::operator=(ProjectLock &&other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        lockPath_ = std::move(other.lockPath_);
        other.fd_ = -1;
        other.lockPath_.clear();
    }
    return *this;
}

QString ProjectLock::LockPathOf(const QString &projectPath)
{
    return RealFile(projectPath).absoluteFilePath() + QStringLiteral(".lock");
}

LockOwner ProjectLock::Me()
{
    LockOwner me;
    me.Host = QSysInfo::machineHostName();
    // The host must not be empty, because ParseOwner takes an owner without one for unknown.
    if (me.Host.isEmpty())
        me.Host = QStringLiteral("localhost");
#ifdef Q_OS_UNIX
    me.Pid = ::getpid();
    struct passwd pw {
    };
    struct passwd *found = nullptr;
    char buf[1024];
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        me.User = QString::fromLocal8Bit(found->pw_name);
    else
        me.User = QString::number(::geteuid());
#else
    me.Pid = 1;
    me.User = qEnvironmentVariable("USERNAME");
#endif
    return me;
}

LockOwner ProjectLock::ReadOwner(const QString &lockPath)
{
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps the open from hanging when a pipe lies under this name; the check for a
    // regular file then turns it away.
    const int fd = ::open(Native(lockPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st {
    };
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const LockOwner o = plain ? ParseOwner(ReadFd(fd)) : LockOwner{};
    ::close(fd);
    return o;
#else
    QFile f(lockPath);
    return f.open(QIODevice::ReadOnly) ? ParseOwner(f.read(MaxLockFileSize)) : LockOwner{};
#endif
}

bool ProjectLock::Holds(const QString &projectPath) const
{
    return fd_ >= 0 && lockPath_ == LockPathOf(projectPath);
}

// Tries to create the lock file, and if one exists decides whether its holder is gone and takes
// the same file over. Leaving the loop by break, or using up the four attempts, means HeldByOther,
// with the owner last read, possibly unknown.
ProjectLock::Result ProjectLock::Take(const QString &projectPath, LockOwner *holder)
{
    Release();
    const QString lockPath = LockPathOf(projectPath);
    LockOwner other;
#ifdef Q_OS_UNIX
    const QByteArray path = Native(lockPath);
    const LockOwner me = Me();
    for (int attempt = 0; attempt < 4; ++attempt) {
        // O_EXCL lets only one of several copies starting together create the file; the others get
        // EEXIST and go on to examine it.
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, OwnerBytes(me))) {
                ::unlink(path.constData());
                ::close(fd);
                return Result::NotPossible;
            }
            fd_ = fd;
            lockPath_ = lockPath;
            return Result::Taken;
        }
        if (errno != EEXIST)
            return Result::NotPossible;

        // There is a lock file: is its holder still there?
        fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;                // released meanwhile
            other = ReadOwner(lockPath); // another user's file, or something that is no lock file
            break;
        }
        struct stat st {
        };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            break;
        }
        // Read before trying the system lock, so that the holder can be named even when that lock
        // is refused.
        other = ParseOwner(ReadFd(fd));
        // A running holder keeps the system lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            break;
        }
        other = ParseOwner(ReadFd(fd)); // now it cannot change any more
        // A named holder is gone only if it ran on this host and its process no longer exists;
        // from here nothing can be learnt about another host. A file naming nobody may belong to a
        // copy between creating and filling it, so it must be 10 seconds old.
        const bool gone = other.Known() ? other.Host == me.Host && ProcessGone(other.Pid)
                                        : OlderThan(st, UnreadableLockGraceSecs);
        if (!gone) {
            ::close(fd);
            break;
        }
        // The old holder may have deleted the file between our open and our flock. The lock would
        // then be on a file no other copy can find, and two copies could hold the project.
        if (!SameFile(fd, path)) {
            ::close(fd); // removed and made again meanwhile: look again
            continue;
        }
        if (!WriteAll(fd, OwnerBytes(me))) {
            ::close(fd);
            return Result::NotPossible;
        }
        fd_ = fd;
        lockPath_ = lockPath;
        return Result::Taken;
    }
#else
    // Elsewhere no lock is kept.
    (void)projectPath;
    return Result::NotPossible;
#endif
    if (holder)
        *holder = other;
    return Result::HeldByOther;
}

void ProjectLock::Release()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0) {
        // The file is deleted before the descriptor is closed. A copy already waiting with the old
        // file open gets the system lock only afterwards, and SameFile then sends it round again.
        const QByteArray path = Native(lockPath_);
        // Only our own file goes, never one that somebody put there after it.
        if (SameFile(fd_, path))
            ::unlink(path.constData());
        ::close(fd_);
    }
#endif
    fd_ = -1;
    lockPath_.clear();
}

QString DescribeOwner(const LockOwner &owner, std::uint8_t lang)
{
    if (!owner.Known())
        return UnknownOwner.Text(lang);
    // One arg call with three values fills the places in a single pass, so a "%2" inside a user
    // name is not replaced.
    return OwnerText.Text(lang).arg(Clean(owner.User), Clean(owner.Host), QString::number(owner.Pid));
}

// ---------------------------------------------------------------------------------------------
// Leftovers

int RemoveStaleSaveFiles(const QString &projectPath)
{
    int removed = 0;
#ifdef Q_OS_UNIX
    const QFileInfo real = RealFile(projectPath);
    const QString prefix = real.fileName() + QLatin1Char('.');
    const QString suffix = QStringLiteral(".tmp");
    QDir dir(real.absolutePath());
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        // For project "a.expl", the name "a.expl.1f3.tmp" gives 14 - 7 - 4 = 3 characters, "1f3".
        // For "a.expl.tmp" the length is -1 and mid returns the rest, "tmp", which the digit test
        // refuses.
        const QString hex = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (hex.isEmpty() || hex.size() > 8)
            continue;
        bool digits = true;
        for (const QChar c : hex)
            digits = digits && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
        if (!digits)
            continue;
        const QByteArray path = Native(dir.filePath(name));
        struct stat st {
        };
        // lstat looks at the entry itself, so a link is skipped instead of being judged by its
        // target.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
#else
    (void)projectPath;
#endif
    return removed;
}

WorkFolderClaim::~WorkFolderClaim()
{
    Release();
}

WorkFolderClaim::WorkFolderClaim(WorkFolderClaim &&other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

WorkFolderClaim &WorkFolderClaim::operator=(WorkFolderClaim &&other) noexcept
{
    // Without this test, assigning an object to itself would give up its own claim.
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool WorkFolderClaim::Claim(const QString &folder)
{
    Release();
#ifdef Q_OS_UNIX
    // O_CLOEXEC matters for the claim: a started program that inherited the descriptor would keep
    // the folder locked after this process ends.
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
#else
    (void)folder;
    return false;
#endif
}

void WorkFolderClaim::Release()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_);
#endif
    fd_ = -1;
}

int RemoveOrphanWorkFolders(const QString &base, int minAgeSecs)
{
    int removed = 0;
#ifdef Q_OS_UNIX
    const int baseFd = ::open(Native(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return 0;
    const QStringList names = QDir(base).entryList(
        {QStringLiteral("Zarnex_*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::NoSort);
    for (const QString &name : names) {
        // Only the names this program makes: Zarnex_ and a number without leading zeros.
        const QString number = name.mid(7);
        bool ok = false;
        number.toUInt(&ok, 10);
        // "Zarnex_0" and "Zarnex_12" pass; "Zarnex_012" and "Zarnex_+5" do not.
        if (!ok || number.isEmpty() || (number.size() > 1 && number.startsWith(QLatin1Char('0'))) ||
            !number.front().isDigit())
            continue;
        const QByteArray entry = Native(name);
        struct stat st {
        };
        if (::fstatat(baseFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(baseFd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {
        };
        // The entry could be swapped between the check and the open, so the opened folder must be
        // the one whose owner was checked.
        const bool same =
            ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
        // A running copy holds its folder; a young folder may not be claimed yet.
        if (!same || !OlderThan(opened, minAgeSecs) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // The system lock is held until the folder is gone, so no starting copy can claim it half
        // emptied. A folder that could not be emptied stays and is not counted.
        if (EmptyFolderAt(fd, 8) && ::unlinkat(baseFd, entry.constData(), AT_REMOVEDIR) == 0)
            ++removed;
        ::close(fd);
    }
    ::close(baseFd);
#else
    (void)base;
    (void)minAgeSecs;
#endif
    return removed;
}
