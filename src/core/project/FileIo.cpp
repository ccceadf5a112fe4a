/*
 * Carries out the store's file operations on the real disk, through Qt for file contents and
 * through std::filesystem or system calls where links, permissions or error codes matter. Open
 * hands out a handle that owns its file; the other operations work on paths and keep no state
 * between calls. Failures come back as false, -1, a null handle or a result value, so callers must
 * test each result. Data written through a handle is sure to be on the disk only after Sync
 * succeeds.
 */
#include "FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace
{

// Windows takes the name as wide characters; elsewhere it must be the same bytes QFile uses, or
// the two would address different files.
std::filesystem::path FsPath(const QString &path)
{
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

class DiskHandle final : public FileHandle
{
public:
    explicit DiskHandle(const QString &path) : file_(path) {}

    bool OpenAs(FileMode mode)
    {
        // Without Qt's buffer a failed write shows up in Write itself rather than at a later
        // flush.
        QIODevice::OpenMode m = QIODevice::Unbuffered;
        switch (mode) {
        case FileMode::Read:
            m |= QIODevice::ReadOnly;
            break;
        case FileMode::ReadWrite:
            // ReadWrite alone would create a missing file; ExistingOnly makes the open fail
            // instead.
            m |= QIODevice::ReadWrite | QIODevice::ExistingOnly;
            break;
        case FileMode::Create:
            m |= QIODevice::WriteOnly | QIODevice::Truncate;
            break;
        case FileMode::CreateNew:
            m |= QIODevice::WriteOnly | QIODevice::NewOnly;
            break;
        }
        if (mode == FileMode::Read || mode == FileMode::ReadWrite) {
            // Only plain files are data files; a folder or a device of that name is not.
            const QFileInfo info(file_.fileName());
            // A missing file passes this test and is left to open(), which fails for both modes.
            if (info.exists() && !info.isFile())
                return false;
        }
        return file_.open(m);
    }

    std::int64_t Size() override { return file_.isOpen() ? file_.size() : -1; }
    bool Seek(std::int64_t pos) override { return pos >= 0 && file_.seek(pos); }
    // Repeats short reads until len bytes or the end of the file. If 60 of 100 bytes arrive before
    // an error, the result is 60, not -1, so the caller must compare it with len.
    std::int64_t Read(void *data, std::int64_t len) override
    {
        std::int64_t done = 0;
        while (done < len) {
            const qint64 n = file_.read(static_cast<char *>(data) + done, len - done);
            if (n < 0)
                return done > 0 ? done : -1;
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }
    std::int64_t Write(const void *data, std::int64_t len) override
    {
        std::int64_t done = 0;
        while (done < len) {
            const qint64 n = file_.write(static_cast<const char *>(data) + done, len - done);
            // Zero counts as a failure too; otherwise a device that takes nothing would keep the
            // loop running forever.
            if (n <= 0)
                return done > 0 ? done : -1;
            done += n;
        }
        return done;
    }
    bool Resize(std::int64_t len) override { return file_.resize(len); }
    bool Sync() override
    {
        // Qt's own data must reach the system first, since the call below forces out only what the
        // system already holds.
        if (!file_.flush())
            return false;
#if defined(Q_OS_WIN)
        return _commit(file_.handle()) == 0;
#else
        return ::fsync(file_.handle()) == 0;
#endif
    }
    bool Close() override
    {
        // A second Close is harmless and reports success.
        if (!file_.isOpen())
            return true;
        const bool ok = file_.flush();
        file_.close();
        // The error is read after close(), so a failure of closing itself counts as well.
        return ok && file_.error() == QFileDevice::NoError;
    }

private:
    QFile file_;
};

class DiskFileIoImpl final : public FileIo
{
public:
    std::unique_ptr<FileHandle> Open(const QString &path, FileMode mode) override
    {
        auto h = std::make_unique<DiskHandle>(path);
        if (!h->OpenAs(mode))
            return nullptr;
        return h;
    }
    bool Exists(const QString &path) override
    {
        std::error_code ec;
        // The link itself is looked at, so a dangling link exists here, in line with CreateNew. A
        // status that cannot be read counts as absent.
        return std::filesystem::exists(std::filesystem::symlink_status(FsPath(path), ec));
    }
    std::int64_t FileSize(const QString &path) override
    {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            return -1;
        return info.size();
    }
    bool Remove(const QString &path) override
    {
        std::error_code ec;
        // remove gives false without an error when nothing was there, so removing a missing file
        // is reported as false.
        return std::filesystem::remove(FsPath(path), ec) && !ec;
    }
    bool Replace(const QString &from, const QString &to) override
    {
        std::error_code ec;
        // On POSIX systems a rename does not cross file systems, so the new file has to be written
        // on the same one as its target.
        std::filesystem::rename(FsPath(from), FsPath(to), ec);
        return !ec;
    }
    bool IsReplaceable(const QString &path) override
    {
        const QFileInfo info(path);
        // Nothing stands in the way of a name that is not in use.
        if (!info.exists())
            return true;
        // A write-protected file counts as protected also for the owner and the super-user.
        if ((QFile::permissions(path) & QFileDevice::WriteOwner) == 0)
            return false;
#if defined(Q_OS_WIN)
        return true;
#else
        return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#endif
    }
    bool CopyMode(const QString &from, const QString &to) override
    {
#if defined(Q_OS_WIN)
        return QFile::setPermissions(to, QFile::permissions(from));
#else
        struct stat st;
        if (::stat(QFile::encodeName(from).constData(), &st) != 0)
            return false;
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
        // becomes 0644. Unlike creation, chmod is not cut by the umask.
        return ::chmod(QFile::encodeName(to).constData(), st.st_mode & 07777) == 0;
#endif
    }
    std::int64_t FreeSpace(const QString &dir) override
    {
        const QStorageInfo info(dir);
        if (!info.isValid() || !info.isReady())
            return -1;
        // Space reserved for the super-user is not included.
        return info.bytesAvailable();
    }
    MakeDirResult MakeDir(const QString &path, bool privateDir) override
    {
#if defined(Q_OS_WIN)
        std::error_code ec;
        // Tested first because create_directory reports an existing folder as false with no error,
        // which would come out as Failed below.
        if (std::filesystem::exists(std::filesystem::symlink_status(FsPath(path), ec)))
            return MakeDirResult::Exists;
        if (std::filesystem::create_directory(FsPath(path), ec))
            return MakeDirResult::Created;
        return ec == std::errc::file_exists ? MakeDirResult::Exists : MakeDirResult::Failed;
#else
        // mkdir never follows a link in its last component and fails on any existing entry, so
        // a folder it makes is ours alone.
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), privateDir ? 0700 : 0777) == 0) {
            // The umask can take bits away from the mode given to mkdir; chmod sets exactly 0700.
            // If that fails, the new folder is removed again so that none is left with other
            // permissions.
            if (privateDir && ::chmod(name.constData(), 0700) != 0) {
                ::rmdir(name.constData());
                return MakeDirResult::Failed;
            }
            return MakeDirResult::Created;
        }
        return errno == EEXIST ? MakeDirResult::Exists : MakeDirResult::Failed;
#endif
    }
    bool IsDir(const QString &path) override
    {
        std::error_code ec;
        return std::filesystem::is_directory(FsPath(path), ec);
    }
    bool RemoveDir(const QString &path) override
    {
        std::error_code ec;
        // Only an empty folder can be removed; one that still has entries gives false.
        return std::filesystem::remove(FsPath(path), ec) && !ec;
    }
    QStringList FileNames(const QString &dir) override
    {
        QStringList names;
        std::error_code ec;
        std::filesystem::directory_iterator it(FsPath(dir), ec), end;
        // A folder that cannot be opened gives an empty list, and an error on the way ends the
        // list with the names found so far.
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code sec;
            // The status is that of the link itself, so a link to a folder is listed by name.
            if (std::filesystem::is_directory(it->symlink_status(sec)))
                continue;
#if defined(Q_OS_WIN)
            names << QString::fromStdWString(it->path().filename().wstring());
#else
            names << QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()));
#endif
        }
        return names;
    }
};

} // namespace

FileIo &DiskFileIo()
{
    static DiskFileIoImpl io;
    return io;
}
