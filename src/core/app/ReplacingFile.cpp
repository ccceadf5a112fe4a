#include "ReplacingFile.h"

#include <QtGlobal>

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

bool ReplaceFile(const QString &path, const QByteArray &data, QString *reason)
{
    ReplacingFile file(path);
    const bool ok = file.Open() && file.write(data) == data.size() && file.Commit();
    if (!ok && reason)
        *reason = file.Reason();
    return ok;
}
