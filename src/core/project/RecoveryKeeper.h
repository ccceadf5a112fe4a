#pragma once

#include "project/Project.h"
#include "project/Recovery.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Keeps the recovery copy of the open project: shortly after every change that its file does not
// hold yet, the working state is packed on the window thread (a copy of the working files, a few
// milliseconds for 100,000 records) and written by a thread of its own, so that the window never
// waits for the disk. A copy is removed once the project file holds everything again (saved, or
// the changes discarded by the user) and when the program ends normally; it stays behind only when
// the program ends without saving: a crash, a kill, a power cut.
class RecoveryKeeper : public ProjectChangeListener
{
public:
    // Lives on the window thread, as the store does.
    RecoveryKeeper(ProjectStore &store, QString folder, int delayMs = 200);
    ~RecoveryKeeper() override;
    RecoveryKeeper(const RecoveryKeeper &) = delete;
    RecoveryKeeper &operator=(const RecoveryKeeper &) = delete;

    void ProjectChanged() override;
    void ProjectSettled() override;
    void ProjectRecovered(const RecoveryCopy &copy) override;

    // While a read runs, the USB thread appends to the working files: the copy waits for its end
    // and is written at once after it.
    void SetPaused(bool paused);
    // Packs the state now and waits until its copy is on the disk (or has failed). False when
    // nothing was written because nothing is unsaved, or the write failed.
    bool WriteNow();
    // Waits until the writing thread has nothing left to do.
    void WaitIdle();

    const QString &Folder() const { return folder_; }
    // The copy this program keeps, empty while there is none.
    QString CopyFile() const;
    // Told, on the window thread, when a copy could not be written (once until one succeeds again).
    void SetFailureSink(std::function<void(const QString &)> sink) { failureSink_ = std::move(sink); }

private:
    struct Job {
        QString File;
        RecoveryCopy Copy;
        QByteArray Bytes;
    };
    void Due();
    bool Submit();
    void DropOwn();
    void WriterLoop();
    void Report(const QString &reason);

    ProjectStore &store_;
    QString folder_;
    int delayMs_;
    QObject context_; // the window thread's events of the keeper
    std::atomic<bool> scheduled_{false};
    bool paused_ = false;
    bool pendingAfterPause_ = false;
    QString copyFile_;
    RecoveryClaim claim_;
    std::function<void(const QString &)> failureSink_;
    bool failureTold_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Job> job_;
    bool busy_ = false;
    bool stop_ = false;
    bool lastOk_ = true;
    QString lastReason_;
    std::thread writer_;
};
