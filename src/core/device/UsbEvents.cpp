#include "UsbEvents.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const char *const UsbEventBaseNames[UsbEventCount] = {
    "DataRdEvent",    "DataReadedEvent", "EEPROMRdEvent",       "EEPROMReadedEvent", "ScreenRdEvent",
    "ScrReadedEvent", "SyncDateTime",    "SyncDateTimeSuccess", "SyncDateTimeError", "SyncDateTimeNotSupp",
};

UsbEvents::~UsbEvents()
{
    Close();
}

QString UsbEvents::DefaultLockFolder()
{
#ifdef Q_OS_UNIX
    // Outside a login session (a cron job, a shell over su) there is no runtime folder; the
    // session's stand-in would be made with a warning on standard error. The user's own folder in
    // the temporary folder takes its place: made by this user, for this user alone.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir(QDir::tempPath()).filePath(QStringLiteral("zarnex-%1").arg(::getuid()));
        const QByteArray path = QFile::encodeName(dir);
        ::mkdir(path.constData(), 0700);
        struct stat st = {};
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 077) == 0)
            return dir;
        return QDir::tempPath(); // someone else's or open to others: the lock files go beside it
    }
#endif
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString UsbEvents::Name(UsbEventId id) const
{
    return QString::fromLatin1(UsbEventBaseNames[id]) + QString::number(number_ < 0 ? 0 : number_);
}

bool UsbEvents::Create(const QString &lockFolder)
{
    Close();
    const QString folder = lockFolder.isEmpty() ? DefaultLockFolder() : lockFolder;
#ifdef Q_OS_UNIX
    for (int n = 0; n < 100; ++n) {
        const QByteArray path =
            QFile::encodeName(QDir(folder).filePath(QStringLiteral("zarnex-events-%1.lock").arg(n)));
        // Never through a link; the file is ours alone.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockFd_ = fd;
            number_ = n;
            break;
        }
        ::close(fd);
    }
#else
    // Elsewhere the numbered objects are the system's own named events; this build keeps number 0.
    number_ = 0;
#endif
    if (number_ < 0)
        return false;
    for (auto &e : events_)
        e.Reset();
    for (auto &e : failed_)
        e.Reset();
    return true;
}

void UsbEvents::Close()
{
#ifdef Q_OS_UNIX
    if (lockFd_ >= 0) {
        ::close(lockFd_); // releases the lock; the file may stay for the next copy
        lockFd_ = -1;
    }
#endif
    number_ = -1;
}
