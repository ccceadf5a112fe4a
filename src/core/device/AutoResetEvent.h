#pragma once

#include <condition_variable>
#include <mutex>

// An auto-reset event: Set leaves it signalled until one Wait consumes the signal.
// Safe to use from any thread.
class AutoResetEvent
{
public:
    void Set();
    void Reset();
    // Waits at most timeoutMs milliseconds (0 = just test). True when the signal was consumed.
    bool Wait(int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool signalled_ = false;
};
