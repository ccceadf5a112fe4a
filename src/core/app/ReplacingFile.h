#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include <memory>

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

// Any file the program writes, by one rule for what the name stands for:
// - a regular file, or nothing yet, is written through a ReplacingFile and replaced whole or not at
//   all; a symbolic link to one stays a link, and the file it points to is replaced;
// - a device or a pipe is written straight into, every write checked: a write that fails or is cut
//   short (a full device, a pipe whose reader has gone) fails the whole output;
// - a folder is refused.
// Painters and encoders that write to a QIODevice (PDF, SVG, images) write into it directly.
class TargetFile : public QIODevice
{
public:
    explicit TargetFile(const QString &path);
    ~TargetFile() override;
    TargetFile(const TargetFile &) = delete;
    TargetFile &operator=(const TargetFile &) = delete;

    // Opens the target for writing; a pipe waits here for its reader.
    bool Open();
    // Ends the output. True when every byte went through and, for a file that is replaced, the file
    // took the target's place; otherwise Reason() says why.
    bool Commit();
    // Gives up: a file being replaced is left as it was.
    void Cancel();
    // Why the output failed, in the system's words.
    QString Reason() const { return reason_; }
    // True when the target is written straight (a device or a pipe).
    bool Straight() const { return fd_ >= 0; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    void Fail(const QString &reason);
    void CloseStraight();

    QString path_;
    std::unique_ptr<ReplacingFile> replacing_;
    int fd_ = -1;
    bool failed_ = false;
    QString reason_;
};

// Writes data to path through a TargetFile. reason: why it failed, in the system's words.
bool ReplaceFile(const QString &path, const QByteArray &data, QString *reason = nullptr);
