#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// A folder whose file system is full but for a little room. Where the test may mount a file system
// (running as root), a small tmpfs is mounted on the folder and filled up; elsewhere a limit on the
// size of the files this process writes (RLIMIT_FSIZE) stands in for the full disk. Either way
// writes past the room fail while Fill() is in force, as on a full disk, and Lift() ends it.
class FullDisk
{
public:
    FullDisk()
    {
        if (dir_.isValid())
            mounted_ = ::mount("tmpfs", Native(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                               "size=64k,mode=0700") == 0;
    }
    ~FullDisk()
    {
        Lift();
        if (mounted_)
            ::umount2(Native(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool Valid() const { return dir_.isValid(); }
    bool Mounted() const { return mounted_; }
    QString Path(const QString &name) const { return dir_.filePath(name); }

    // Leaves room for about room more bytes (whole pages on the tmpfs) in all files together, or,
    // without a mount, lets no file of this process grow beyond room bytes.
    bool Fill(qint64 room)
    {
        if (!mounted_) {
            if (limited_)
                return false;
            // A write past the limit fails with EFBIG instead of ending the process.
            oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
            if (::getrlimit(RLIMIT_FSIZE, &oldLimit_) != 0)
                return false;
            rlimit limit = oldLimit_;
            limit.rlim_cur = rlim_t(room);
            limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            return limited_;
        }
        const int fd = ::open(Native(Path(QString::fromLatin1(Filler))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray page(Page, 'f');
        qint64 size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, page.constData(), std::size_t(page.size()));
            if (n <= 0)
                break;
            size += n;
        }
        const qint64 keep = std::max<qint64>(0, size - (room + Page - 1) / Page * Page);
        const bool ok = ::ftruncate(fd, off_t(keep)) == 0;
        ::close(fd);
        return ok;
    }

    // Gives the room back: the filler goes, or the file size limit is lifted.
    void Lift()
    {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
            std::signal(SIGXFSZ, oldSignal_);
            limited_ = false;
        }
        QFile::remove(Path(QString::fromLatin1(Filler)));
    }

    // The names of the files in the folder, hidden ones too, the filler left out.
    QStringList Files() const
    {
        QStringList names =
            QDir(dir_.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(QString::fromLatin1(Filler));
        return names;
    }

private:
    static constexpr const char *Filler = ".filler";
    static constexpr qint64 Page = 4096;
    static QByteArray Native(const QString &path) { return QFile::encodeName(path); }

    QTemporaryDir dir_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit oldLimit_{};
    void (*oldSignal_)(int) = SIG_DFL;
};
