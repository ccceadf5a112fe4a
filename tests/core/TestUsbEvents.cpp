/*
 * Tests the auto-reset event on one and two threads, then the way several copies sharing a folder
 * claim different numbers. The lock files in that folder decide who owns a number, so each test
 * uses its own temporary folder.
 */
#include "device/UsbEvents.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(AutoResetEvent, OneWaitConsumesOneSet)
{
    AutoResetEvent e;
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    e.Set(); // not counted: still one signal
    EXPECT_TRUE(e.Wait(0));
    // The wait above took the signal, so this one has to run out its 5 ms.
    EXPECT_FALSE(e.Wait(5));
    e.Set();
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread)
{
    AutoResetEvent e;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.Set();
    });
    // Returns as soon as the other thread sets the event, after about 20 ms; 5000 is just the
    // upper limit.
    EXPECT_TRUE(e.Wait(5000));
    t.join();
}

TEST(UsbEvents, NumbersAreClaimedOncePerCopy)
{
    QTemporaryDir dir;
    UsbEvents first, second;
    ASSERT_TRUE(first.Create(dir.path()));
    ASSERT_TRUE(second.Create(dir.path()));
    EXPECT_EQ(first.Number(), 0);
    EXPECT_EQ(second.Number(), 1);
    EXPECT_EQ(first.Name(DataRdEvent), QStringLiteral("DataRdEvent0"));
    EXPECT_EQ(second.Name(SyncDateTimeNotSupp), QStringLiteral("SyncDateTimeNotSupp1"));

    // A closed copy frees its number for the next one.
    first.Close();
    // Takes the lowest free number, 0, although 1 is still held.
    UsbEvents third;
    ASSERT_TRUE(third.Create(dir.path()));
    EXPECT_EQ(third.Number(), 0);
}

TEST(UsbEvents, AllHundredTaken)
{
    QTemporaryDir dir;
    // Keeps the copies alive, so numbers 0 to 99 stay claimed when the extra one tries.
    std::vector<std::unique_ptr<UsbEvents>> copies;
    for (int i = 0; i < 100; ++i) {
        copies.push_back(std::make_unique<UsbEvents>());
        ASSERT_TRUE(copies.back()->Create(dir.path()));
    }
    UsbEvents extra;
    EXPECT_FALSE(extra.Create(dir.path()));
    EXPECT_FALSE(extra.IsCreated());
}

TEST(UsbEvents, ALinkInPlaceOfALockFileIsNotFollowed)
{
    QTemporaryDir dir;
    QFile target(dir.filePath(QStringLiteral("victim")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    // The link occupies the name of number 0's lock file, so the claim moves on to 1.
    ASSERT_TRUE(QFile::link(target.fileName(), dir.filePath(QStringLiteral("zarnex-events-0.lock"))));
    UsbEvents events;
    ASSERT_TRUE(events.Create(dir.path()));
    EXPECT_EQ(events.Number(), 1);
}
