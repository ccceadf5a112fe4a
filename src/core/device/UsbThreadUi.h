#pragma once

#include <QString>

struct ArchiveRecord;

// What the USB thread asks of the window. The window implements every call as one that runs on
// its own thread and blocks the USB thread until it has run; tests implement it directly.
class UsbThreadUi
{
public:
    virtual ~UsbThreadUi() = default;
    virtual void ShowStatus(const QString &text) = 0; // status line and its history
    virtual void StartProgress() = 0;                 // progress bar at 0 and visible
    virtual void ShowProgress(int percent) = 0;       // 0..100
    virtual void HideProgress() = 0;
    virtual void RequestAutoClock() = 0; // sets SyncDateTime when the automatic clock option is on
    virtual void LinkRed() = 0;
    virtual void LinkYellow() = 0;
    virtual void LinkLime() = 0;
    virtual void LinkGray() = 0;
    virtual void PrintErrorToStatusBar(const QString &text) = 0; // messages of the device search
};

// Where the records read from the instrument go. Called on the USB thread; the project store
// implements it and marshals its own window changes.
class RecordSink
{
public:
    virtual ~RecordSink() = default;
    virtual void ClearReadSummary() = 0;
    virtual void RecordHandOver(const ArchiveRecord &record) = 0;
};
