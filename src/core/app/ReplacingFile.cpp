#include "ReplacingFile.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>

#include <sys/stat.h>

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

// Writes into a device or a pipe as it is, every byte checked.
bool WriteStraight(const QString &path, const QByteArray &data, QString *reason)
{
    QFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qint64 done = 0; ok && done < data.size();) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n > 0)
            done += n;
        else
            ok = false;
    }
    if (!ok && reason)
        *reason = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(EIO);
    return ok;
}

} // namespace

bool IsReplaceableTarget(const QString &path)
{
    const mode_t kind = TargetKind(path);
    return kind == 0 || kind == S_IFREG;
}

bool ReplaceFile(const QString &path, const QByteArray &data, QString *reason)
{
    const mode_t kind = TargetKind(path);
    if (kind == S_IFDIR) {
        if (reason)
            *reason = qt_error_string(EISDIR);
        return false;
    }
    if (kind != 0 && kind != S_IFREG)
        return WriteStraight(path, data, reason);
    ReplacingFile file(path);
    const bool ok = file.Open() && file.write(data) == data.size() && file.Commit();
    if (!ok && reason)
        *reason = file.Reason();
    return ok;
}
