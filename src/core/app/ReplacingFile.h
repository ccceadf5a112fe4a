#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// A file that is written whole or not at all. The bytes go to a temporary file in the target's
// folder, which takes the target's place only when every write went through in full: a write cut
// short (a full disk) leaves an earlier file of that name as it was, and the temporary file is
// removed.
class ReplacingFile : public QSaveFile
{
public:
    explicit ReplacingFile(const QString &path);

    // Opens the temporary file for writing.
    bool Open();
    // Puts the file in the target's place. False when a write failed or was cut short, the last
    // buffered bytes could not be written, or the rename failed; the target is then untouched and
    // Reason() says why.
    bool Commit();
    // Why the file could not be written, in the system's words.
    QString Reason() const { return reason_; }

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    void Fail(const QString &reason);

    bool failed_ = false;
    QString reason_;
};

// True when path names a regular file or nothing yet, which is replaced whole. Anything else (a
// device, a pipe) is written straight into: a rename would put a plain file in its place.
bool IsReplaceableTarget(const QString &path);

// Writes data to path: a regular or new file through a ReplacingFile, a device or a pipe straight,
// a folder not at all. reason: why it failed, in the system's words.
bool ReplaceFile(const QString &path, const QByteArray &data, QString *reason = nullptr);
