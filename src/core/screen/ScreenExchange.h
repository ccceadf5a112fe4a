#pragma once

#include "device/DeviceState.h"
#include "device/UsbEvents.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// One request for the instrument's screen image: the buffer the USB thread fills and what came
// of it.
struct ScreenRequest {
    enum class State { Idle, Waiting, Completed, Failed };

    std::array<std::uint8_t, ScreenBufferSize> buffer{};
    State state = State::Idle;
    std::uint32_t size = 0;      // ScreenSize when completed
    std::uint8_t generation = 0; // DeviceGeneration when completed
};

// The screen requests of all viewers go through here, one at a time: ScreenBuffer and ScreenSize
// exist once. The request in flight is held here until the USB thread has ended it, so its buffer
// stays alive even when the viewer that asked is gone.
class ScreenExchange
{
public:
    explicit ScreenExchange(UsbEvents &events) : events_(events) {}
    ~ScreenExchange();
    ScreenExchange(const ScreenExchange &) = delete;
    ScreenExchange &operator=(const ScreenExchange &) = delete;

    // A request is in flight.
    bool Busy() const { return inFlight_ != nullptr; }
    // Hands the buffer to the USB thread and posts the request; false (and nothing posted) while
    // another request is in flight.
    bool Post(const std::shared_ptr<ScreenRequest> &request);
    // Waits at most waitMs for the end of the request in flight; ends it (completed or failed)
    // when the USB thread has. True when a request ended.
    bool Poll(int waitMs);
    // Ends the request in flight as failed when nobody can still write into its buffer (the USB
    // thread is not running). False when one may.
    bool DropIfNobodyServes(const std::function<bool()> &threadRunning);

private:
    void End(ScreenRequest::State state);

    UsbEvents &events_;
    std::shared_ptr<ScreenRequest> inFlight_;
};
