/*
 * Stands in for the window and the record sink in tests of the USB thread. Each call adds a text
 * to one list, while records and summary clears are also stored on their own. A mutex guards this
 * state, and the readers return copies, so a test can look at them while the thread goes on.
 */
#pragma once

#include "device/UsbThreadUi.h"
#include "project/ArchiveRecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

// Writes down every window call of the USB thread, in order, as short texts:
// "status:<text>", "error:<text>", "start", "progress:<n>", "hide", "autoclock", "red", "yellow",
// "lime", "gray". Records handed over are kept apart. Safe to read while the thread runs.
class RecordingUi : public UsbThreadUi, public RecordSink
{
public:
    void ShowStatus(const QString &text) override { Add(QStringLiteral("status:") + text); }
    void StartProgress() override { Add(QStringLiteral("start")); }
    void ShowProgress(int percent) override { Add(QStringLiteral("progress:%1").arg(percent)); }
    void HideProgress() override { Add(QStringLiteral("hide")); }
    void RequestAutoClock() override
    {
        Add(QStringLiteral("autoclock"));
        // Runs on the calling thread with the mutex free, so the hook may read the calls made so
        // far.
        if (onAutoClock)
            onAutoClock();
    }
    void LinkRed() override { Add(QStringLiteral("red")); }
    void LinkYellow() override { Add(QStringLiteral("yellow")); }
    void LinkLime() override { Add(QStringLiteral("lime")); }
    void LinkGray() override { Add(QStringLiteral("gray")); }
    void PrintErrorToStatusBar(const QString &text) override { Add(QStringLiteral("error:") + text); }

    void ClearReadSummary() override
    {
        Add(QStringLiteral("clearsummary"));
        // Locked only after Add has returned, because Add takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        ++clears_;
    }
    void RecordHandOver(const ArchiveRecord &record) override
    {
        {
            // The record is stored before its text is added, so a test that sees "record" in the
            // calls also finds the record.
            std::lock_guard<std::mutex> lock(mutex_);
            records_.push_back(record);
        }
        Add(QStringLiteral("record"));
    }

    QStringList Calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // The calls that begin with prefix, with the prefix removed.
    QStringList Calls(const QString &prefix) const
    {
        // For example, the prefix "progress:" turns "progress:40" into "40" and leaves out "hide".
        QStringList out;
        for (const QString &c : Calls())
            if (c.startsWith(prefix))
                out << c.mid(prefix.size());
        return out;
    }
    std::vector<ArchiveRecord> Records() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }
    int Clears() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return clears_;
    }
    void Clear()
    {
        // Empties all three stores in one step; onAutoClock stays set.
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
        records_.clear();
        clears_ = 0;
    }

    // Not guarded by the mutex, so set it before the thread starts.
    std::function<void()> onAutoClock;

private:
    // The caller must not hold the mutex.
    void Add(const QString &call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_ << call;
    }
    mutable std::mutex mutex_;
    QStringList calls_;
    std::vector<ArchiveRecord> records_;
    int clears_ = 0;
};
