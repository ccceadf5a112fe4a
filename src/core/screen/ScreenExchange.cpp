#include "screen/ScreenExchange.h"

ScreenExchange::~ScreenExchange()
{
    // The owner has ended the USB thread by now (or keeps this object for ever when it could not).
    if (inFlight_)
        ScreenBuffer = nullptr;
}

bool ScreenExchange::Post(const std::shared_ptr<ScreenRequest> &request)
{
    if (inFlight_ || !request)
        return false;
    inFlight_ = request;
    request->state = ScreenRequest::State::Waiting;
    request->size = 0;
    // Outcomes of earlier requests do not count for this one.
    events_[ScrReadedEvent].Reset();
    events_.Failed(RequestScreen).Reset();
    ScreenSize = 0;
    ScreenBuffer = request->buffer.data();
    events_[ScreenRdEvent].Set();
    return true;
}

bool ScreenExchange::Poll(int waitMs)
{
    if (!inFlight_)
        return false;
    if (events_[ScrReadedEvent].Wait(waitMs)) {
        inFlight_->size = ScreenSize;
        inFlight_->generation = DeviceGeneration.load();
        End(ScreenRequest::State::Completed);
        return true;
    }
    if (events_.Failed(RequestScreen).Wait(0)) {
        End(ScreenRequest::State::Failed);
        return true;
    }
    return false;
}

bool ScreenExchange::DropIfNobodyServes(const std::function<bool()> &threadRunning)
{
    if (!inFlight_)
        return true;
    if (threadRunning && threadRunning())
        return false;
    // A request nobody took stays posted otherwise and would be served into a buffer gone by then.
    events_[ScreenRdEvent].Reset();
    End(ScreenRequest::State::Failed);
    return true;
}

void ScreenExchange::End(ScreenRequest::State state)
{
    ScreenBuffer = nullptr;
    inFlight_->state = state;
    inFlight_.reset();
}
