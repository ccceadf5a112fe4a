/*
 * Turns change notices into recovery files in two steps. On the window thread, ProjectChanged
 * leads through a timer to Due and Submit, which packs the state into job_; WriterLoop takes it
 * from there on its own thread and posts the outcome back through context_. mutex_ guards job_,
 * busy_, stop_ and the last result, while the file name, the claim and the failure flag belong to
 * the window thread. A non-empty copyFile_ means that its claim is held.
 */
#include "project/RecoveryKeeper.h"

#include "project/ProjectLock.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <sys/stat.h>

RecoveryKeeper::RecoveryKeeper(ProjectStore &store, QString folder, int delayMs)
    : store_(store), folder_(std::move(folder)), delayMs_(delayMs)
{
    writer_ = std::thread([this] { WriterLoop(); });
}

RecoveryKeeper::~RecoveryKeeper()
{
    {
        std::lock_guard lock(mutex_);
        // A waiting job is dropped, as its file would be removed anyway. A write under way is
        // finished, and join waits for it, so it cannot put the file back after the removal below.
        job_.reset();
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
    // A normal end: the user has been asked about the changes, and the copy has done its work.
    if (!copyFile_.isEmpty())
        RemoveRecoveryFiles(copyFile_);
}

void RecoveryKeeper::ProjectChanged()
{
    // Any thread: one timer on the window thread, however many changes come.
    if (scheduled_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        &context_, [this] { QTimer::singleShot(delayMs_, &context_, [this] { Due(); }); },
        Qt::QueuedConnection);
}

void RecoveryKeeper::ProjectSettled()
{
    DropOwn();
}

void RecoveryKeeper::ProjectRecovered(const RecoveryCopy &copy)
{
    DropOwn();
    // The recovered copy goes on as this program's own: a crash now still leaves it.
    if (claim_.Claim(copy.File))
        copyFile_ = copy.File;
    ProjectChanged();
}

void RecoveryKeeper::SetPaused(bool paused)
{
    paused_ = paused;
    if (!paused && pendingAfterPause_) {
        pendingAfterPause_ = false;
        Submit();
    }
}

void RecoveryKeeper::Due()
{
    // Cleared before packing, so that a change arriving meanwhile starts a new timer.
    scheduled_ = false;
    if (paused_) {
        pendingAfterPause_ = true;
        return;
    }
    Submit();
}

bool RecoveryKeeper::Submit()
{
    if (!store_.IsOpen() || store_.ReadOnly())
        return false;
    if (!store_.Modified()) {
        DropOwn();
        return false;
    }
    if (copyFile_.isEmpty()) {
        if (!QDir().mkpath(folder_)) {
            Report(QDir::toNativeSeparators(folder_));
            return false;
        }
        ::chmod(QFile::encodeName(folder_).constData(), 0700);
        // The random part keeps two programs with the same project from choosing one name.
        const QString name = RecoveryKeyOf(store_.ProjectFileName()) + QLatin1Char('-') +
                             QString::number(QRandomGenerator::system()->generate64(), 16) +
                             QStringLiteral(".zrec");
        const QString file = QDir(folder_).filePath(name);
        if (!claim_.Claim(file)) {
            Report(QDir::toNativeSeparators(file));
            return false;
        }
        copyFile_ = file;
    }
    Job job;
    job.File = copyFile_;
    job.Bytes = store_.PackState();
    if (job.Bytes.isEmpty()) {
        Report(QDir::toNativeSeparators(store_.WorkFolder()));
        return false;
    }
    const LockOwner me = ProjectLock::Me();
    job.Copy.ProjectPath = QFileInfo(store_.ProjectFileName()).absoluteFilePath();
    job.Copy.Host = me.Host;
    job.Copy.User = me.User;
    job.Copy.Pid = me.Pid;
    job.Copy.Written = QDateTime::currentDateTimeUtc();
    job.Copy.Changes = store_.Unsaved();
    job.Copy.ProjectFile = store_.FileAtOpening();
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job); // a newer state replaces one not written yet
    }
    wake_.notify_all();
    return true;
}

bool RecoveryKeeper::WriteNow()
{
    scheduled_ = false;
    if (!Submit())
        return false;
    WaitIdle();
    std::lock_guard lock(mutex_);
    return lastOk_;
}

void RecoveryKeeper::WaitIdle()
{
    std::unique_lock lock(mutex_);
    // Both are tested because the writer empties job_ before it begins to write.
    idle_.wait(lock, [this] { return !job_ && !busy_; });
    const bool ok = lastOk_;
    const QString reason = lastReason_;
    // Unlocked before Report, since the sink is outside code and may call back into the keeper.
    lock.unlock();
    if (ok)
        failureTold_ = false;
    else
        Report(reason);
}

QString RecoveryKeeper::CopyFile() const
{
    return copyFile_;
}

void RecoveryKeeper::DropOwn()
{
    {
        std::unique_lock lock(mutex_);
        job_.reset();
        // Without this wait, a write under way could put the file back after its removal.
        idle_.wait(lock, [this] { return !busy_; });
    }
    if (copyFile_.isEmpty())
        return;
    // Removed while the claim is still held, so that no other program takes the copy for an
    // abandoned one.
    RemoveRecoveryFiles(copyFile_);
    claim_.Release();
    copyFile_.clear();
}

void RecoveryKeeper::Report(const QString &reason)
{
    if (failureTold_)
        return;
    failureTold_ = true;
    if (failureSink_)
        failureSink_(reason);
}

void RecoveryKeeper::WriterLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || job_.has_value(); });
        if (stop_)
            break;
        Job job = std::move(*job_);
        // A moved-from optional still has a value, so without the reset the same job would be
        // taken again.
        job_.reset();
        busy_ = true;
        lock.unlock();
        QString reason;
        const bool ok = WriteRecoveryFile(job.File, job.Copy, job.Bytes, &reason);
        lock.lock();
        busy_ = false;
        lastOk_ = ok;
        lastReason_ = ok ? QString() : QDir::toNativeSeparators(job.File) + QStringLiteral(": ") + reason;
        if (ok) {
            QMetaObject::invokeMethod(
                &context_, [this] { failureTold_ = false; }, Qt::QueuedConnection);
        } else {
            // Copied for the event, which runs later and without mutex_, when lastReason_ may have
            // changed.
            const QString told = lastReason_;
            QMetaObject::invokeMethod(
                &context_, [this, told] { Report(told); }, Qt::QueuedConnection);
        }
        idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}
