/*
 * A flag under a mutex, with a condition variable to wake the waiter; several Set calls before a
 * Wait merge into one signal.
 */
#include "AutoResetEvent.h"

#include <chrono>

void AutoResetEvent::Set()
{
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    cond_.notify_one();
}

void AutoResetEvent::Reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool AutoResetEvent::Wait(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // The predicate catches a signal set before the wait began and ignores spurious wakeups.
    if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                        [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}
