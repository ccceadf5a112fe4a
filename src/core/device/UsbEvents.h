#pragma once

#include "device/AutoResetEvent.h"

#include <QString>

#include <array>
#include <memory>

// The ten events through which the main window and the USB thread meet, in their fixed order.
enum UsbEventId {
    DataRdEvent,
    DataReadedEvent,
    EEPROMRdEvent,
    EEPROMReadedEvent,
    ScreenRdEvent,
    ScrReadedEvent,
    SyncDateTime,
    SyncDateTimeSuccess,
    SyncDateTimeError,
    SyncDateTimeNotSupp,
    UsbEventCount
};

// Base names of the events; a copy of the program uses base name + its number (0 to 99).
extern const char *const UsbEventBaseNames[UsbEventCount];

// A request of the window that the USB thread ended without its completion event (a failed
// transfer, a data error, nothing new, a request dropped in Idle). The waiting side watches these
// beside the completion events so that its wait always ends.
enum UsbRequestId { RequestRead, RequestDump, RequestScreen, RequestClock, UsbRequestCount };

// The events of one running copy of the program. The number is claimed across processes by an
// exclusive lock on a file in the user's runtime folder, held while this object lives, so a second
// copy gets number 1 and a crashed copy frees its number.
class UsbEvents
{
public:
    UsbEvents() = default;
    ~UsbEvents();
    UsbEvents(const UsbEvents &) = delete;
    UsbEvents &operator=(const UsbEvents &) = delete;

    // Claims the first free number 0..99 in lockFolder (empty: the user's runtime folder) and creates
    // the events, non-signalled. False when all 100 numbers are taken or no lock file can be made.
    bool Create(const QString &lockFolder = QString());
    // Releases the number. The events stay usable objects until this one is destroyed.
    void Close();

    bool IsCreated() const { return number_ >= 0; }
    int Number() const { return number_; }
    // The numbered name, e.g. "DataRdEvent0".
    QString Name(UsbEventId id) const;

    AutoResetEvent &operator[](UsbEventId id) { return events_[id]; }
    AutoResetEvent &Failed(UsbRequestId id) { return failed_[id]; }

    // The folder where the numbers are claimed when none is given.
    static QString DefaultLockFolder();

private:
    std::array<AutoResetEvent, UsbEventCount> events_;
    std::array<AutoResetEvent, UsbRequestCount> failed_;
    int number_ = -1;
    int lockFd_ = -1;
};
