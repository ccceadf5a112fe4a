#include "screen/ScreenExchange.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{

struct ExchangeTest : ::testing::Test {
    QTemporaryDir locks;
    UsbEvents events;
    void SetUp() override { ASSERT_TRUE(events.Create(locks.path())); }
    void TearDown() override { ScreenBuffer = nullptr; }
};

} // namespace

TEST_F(ExchangeTest, OneRequestAtATimeCompletedWithSizeAndGeneration)
{
    ScreenExchange exchange(events);
    auto first = std::make_shared<ScreenRequest>();
    auto second = std::make_shared<ScreenRequest>();
    // What an earlier request left behind does not end this one.
    events[ScrReadedEvent].Set();
    events.Failed(RequestScreen).Set();
    ScreenSize = 77;

    ASSERT_TRUE(exchange.Post(first));
    EXPECT_EQ(ScreenBuffer, first->buffer.data());
    EXPECT_EQ(ScreenSize, 0u);
    EXPECT_EQ(first->state, ScreenRequest::State::Waiting);
    EXPECT_FALSE(exchange.Post(second)) << "ScreenBuffer exists once";
    EXPECT_EQ(ScreenBuffer, first->buffer.data());
    EXPECT_FALSE(exchange.Poll(0));

    // The USB thread's side: takes the request, fills the buffer, sets the size and the event.
    std::thread usb([&] {
        ASSERT_TRUE(events[ScreenRdEvent].Wait(10000));
        std::fill(ScreenBuffer, ScreenBuffer + 1024, std::uint8_t(0x5A));
        DeviceGeneration.store(0);
        ScreenSize = 1024;
        events[ScrReadedEvent].Set();
    });
    while (!exchange.Poll(10)) {
    }
    usb.join();
    EXPECT_EQ(first->state, ScreenRequest::State::Completed);
    EXPECT_EQ(first->size, 1024u);
    EXPECT_EQ(first->generation, 0);
    EXPECT_EQ(first->buffer[1023], 0x5A);
    EXPECT_EQ(ScreenBuffer, nullptr);
    EXPECT_FALSE(exchange.Busy());

    // The next one may go now; its failure ends it without a size.
    ASSERT_TRUE(exchange.Post(second));
    ASSERT_TRUE(events[ScreenRdEvent].Wait(0));
    events.Failed(RequestScreen).Set();
    EXPECT_TRUE(exchange.Poll(0));
    EXPECT_EQ(second->state, ScreenRequest::State::Failed);
    EXPECT_EQ(second->size, 0u);
    EXPECT_EQ(ScreenBuffer, nullptr);
}

TEST_F(ExchangeTest, BufferOutlivesTheViewerThatAsked)
{
    ScreenExchange exchange(events);
    std::weak_ptr<ScreenRequest> watch;
    {
        auto request = std::make_shared<ScreenRequest>();
        watch = request;
        ASSERT_TRUE(exchange.Post(request));
    } // the viewer is gone
    ASSERT_FALSE(watch.expired());
    // The thread still writes the whole buffer (a sanitizer build sees any write after free).
    std::fill(ScreenBuffer, ScreenBuffer + ScreenBufferSize, std::uint8_t(1));
    ScreenSize = ScreenBufferSize;
    events[ScrReadedEvent].Set();
    EXPECT_TRUE(exchange.Poll(0));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(ScreenBuffer, nullptr);
}

TEST_F(ExchangeTest, DroppedOnlyWhenNoThreadServes)
{
    ScreenExchange exchange(events);
    auto request = std::make_shared<ScreenRequest>();
    ASSERT_TRUE(exchange.Post(request));
    EXPECT_FALSE(exchange.DropIfNobodyServes([] { return true; }));
    EXPECT_EQ(request->state, ScreenRequest::State::Waiting);
    EXPECT_EQ(ScreenBuffer, request->buffer.data());

    EXPECT_TRUE(exchange.DropIfNobodyServes([] { return false; }));
    EXPECT_EQ(request->state, ScreenRequest::State::Failed);
    EXPECT_EQ(ScreenBuffer, nullptr);
    // The request is withdrawn: a thread started later does not serve it into a buffer gone by then.
    EXPECT_FALSE(events[ScreenRdEvent].Wait(0));
    EXPECT_FALSE(exchange.Busy());
}
