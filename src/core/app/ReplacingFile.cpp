#include "ReplacingFile.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

ReplacingFile::ReplacingFile(const QString &path) : QSaveFile(path) {}

bool ReplacingFile::Open()
{
    failed_ = false;
    reason_.clear();
    if (!open(QIODevice::WriteOnly)) {
        reason_ = errorString();
        return false;
    }
    return true;
}

void ReplacingFile::Fail(const QString &reason)
{
    if (failed_)
        return;
    failed_ = true;
    reason_ = reason;
    cancelWriting();
}

qint64 ReplacingFile::writeData(const char *data, qint64 length)
{
    if (failed_)
        return -1;
    // A large block goes to the file in one call, and a call that wrote part of it is not an error
    // to the file layer: it is one here.
    const qint64 written = QSaveFile::writeData(data, length);
    if (written != length)
        Fail(error() != QFileDevice::NoError ? errorString() : qt_error_string());
    return written;
}

bool ReplacingFile::Commit()
{
    if (!isOpen())
        return false;
    // The last buffered bytes are written by the commit, which would not notice their failure.
    if (!failed_ && !flush())
        Fail(errorString());
    if (failed_) {
        commit(); // removes the temporary file
        return false;
    }
    if (!commit()) {
        reason_ = errorString();
        return false;
    }
    return true;
}

namespace
{

// The kind of file that path names; 0 when there is none.
mode_t TargetKind(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Writes all the bytes to the descriptor; 0, or the errno value of the write that failed. A pipe
// whose reader has gone gives EPIPE here instead of ending the program with SIGPIPE.
int WriteAllTo(int fd, const char *data, qint64 size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    int error = 0;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        size -= n;
    }
    // The signal this write raised is taken away before it is let through.
    if (error == EPIPE && !pendingBefore) {
        const timespec none = {};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return error;
}

} // namespace

bool IsReplaceableTarget(const QString &path)
{
    const mode_t kind = TargetKind(path);
    return kind == 0 || kind == S_IFREG;
}

TargetFile::TargetFile(const QString &path) : path_(path) {}

TargetFile::~TargetFile()
{
    Cancel();
}

bool TargetFile::Open()
{
    failed_ = false;
    reason_.clear();
    const mode_t kind = TargetKind(path_);
    if (kind == S_IFDIR) {
        Fail(qt_error_string(EISDIR));
        return false;
    }
    if (kind == 0 || kind == S_IFREG) {
        replacing_ = std::make_unique<ReplacingFile>(path_);
        if (!replacing_->Open()) {
            Fail(replacing_->Reason());
            replacing_.reset();
            return false;
        }
    } else {
        const QByteArray native = QFile::encodeName(path_);
        do
            fd_ = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            Fail(qt_error_string(errno));
            return false;
        }
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TargetFile::Fail(const QString &reason)
{
    if (failed_)
        return;
    failed_ = true;
    reason_ = reason;
    if (replacing_)
        replacing_->cancelWriting();
}

void TargetFile::CloseStraight()
{
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && errno != EINTR)
            Fail(qt_error_string(errno));
        fd_ = -1;
    }
}

qint64 TargetFile::readData(char *, qint64)
{
    return -1;
}

qint64 TargetFile::writeData(const char *data, qint64 length)
{
    if (failed_)
        return -1;
    if (replacing_) {
        const qint64 written = replacing_->write(data, length);
        if (written != length)
            Fail(replacing_->Reason().isEmpty() ? replacing_->errorString() : replacing_->Reason());
        return written;
    }
    if (fd_ < 0)
        return -1;
    if (const int error = WriteAllTo(fd_, data, length)) {
        Fail(qt_error_string(error));
        return -1;
    }
    return length;
}

bool TargetFile::Commit()
{
    if (!isOpen())
        return false;
    QIODevice::close();
    if (replacing_) {
        const bool ok = !failed_ && replacing_->Commit();
        if (!ok && !failed_)
            Fail(replacing_->Reason());
        if (failed_)
            replacing_->Commit(); // removes the temporary file
        replacing_.reset();
        return !failed_;
    }
    CloseStraight();
    return !failed_;
}

void TargetFile::Cancel()
{
    if (isOpen())
        QIODevice::close();
    if (replacing_) {
        replacing_->cancelWriting();
        replacing_->Commit();
        replacing_.reset();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool ReplaceFile(const QString &path, const QByteArray &data, QString *reason)
{
    TargetFile file(path);
    const bool ok = file.Open() && file.write(data) == data.size() && file.Commit();
    if (!ok && reason)
        *reason = file.Reason();
    return ok;
}
