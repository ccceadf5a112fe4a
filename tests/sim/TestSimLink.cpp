// The library side: the bus list, handles, transfer faults, unplugging and the default instrument.
#include "SimHost.h"

#include "project/ArchiveRecord.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

using SimLink = SimHost;

TEST_F(SimLink, BusListShowsTheInstrumentWithItsEndpoints)
{
    setenv("ZARNEX_SIM_SCENARIO", "", 1); // empty: the built-in instrument
    Sim().init();
    // The list stays empty after init until the first search. The find calls return the number of
    // changes since the previous search, which is why repeating them gives 0.
    EXPECT_EQ(Sim().getBusses(), nullptr);
    EXPECT_EQ(Sim().findBusses(), 1);
    EXPECT_EQ(Sim().findDevices(), 2); // root hub and instrument
    EXPECT_EQ(Sim().findBusses(), 0);
    EXPECT_EQ(Sim().findDevices(), 0);
    int devices = 0;
    for (struct usb_device *d = Sim().getBusses()->devices; d != nullptr; d = d->next)
        ++devices;
    EXPECT_EQ(devices, 2);
    struct usb_device *dev = FindInstrument();
    ASSERT_NE(dev, nullptr);
    ASSERT_NE(dev->config, nullptr);
    EXPECT_EQ(dev->config->bConfigurationValue, 1);
    const usb_interface_descriptor &alt = dev->config->interface[0].altsetting[0];
    EXPECT_EQ(alt.bInterfaceNumber, 0);
    // Fatal on a mismatch, because the next lines index both endpoints.
    ASSERT_EQ(alt.bNumEndpoints, 2);
    EXPECT_EQ(alt.endpoint[0].bEndpointAddress, 0x01);
    EXPECT_EQ(alt.endpoint[1].bEndpointAddress, 0x82);
    EXPECT_EQ(dev->bus, Sim().getBusses());
}

TEST_F(SimLink, HandleChecksAndSetupErrors)
{
    Connect("generation = 2\n");
    // A refused configuration or interface does not spoil the handle: the transfers below still
    // work on it.
    EXPECT_EQ(Sim().setConfiguration(handle_, 2), -22);
    EXPECT_EQ(Sim().claimInterface(handle_, 1), -22);
    EXPECT_EQ(Sim().bulkWrite(handle_, 0x02, "\x01\xFE", 2, 1000), -2); // no such endpoint
    EXPECT_EQ(Sim().bulkWrite(handle_, 0x81, "\x01\xFE", 2, 1000), 2);  // the library clears the IN bit
    char buf[4];
    // The four bytes are the length that opens the answer to the version command written just
    // above.
    EXPECT_EQ(Sim().bulkRead(handle_, 0x02, buf, 4, 1000), 4); // and sets it for reads
    EXPECT_STRNE(Sim().strerror(), "");                        // tells the endpoint error above
    EXPECT_EQ(Sim().close(handle_), 0);
    // Cleared by hand, since Load and TearDown close whatever handle_ still holds.
    handle_ = nullptr;

    // A failed configuration leaves transfers working, while a failed claim makes them return the
    // claim's own error.
    struct Case {
        std::string scenario;
        int config, claim, transfer;
    } cases[] = {
        {"config_error = -16\n", -16, 0, 2},
        {"claim_error = -16\n", 0, -16, -16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        // Load is used instead of Connect, which would itself fail the test on the errors expected
        // here.
        Load(c.scenario);
        handle_ = Sim().open(FindInstrument());
        ASSERT_NE(handle_, nullptr);
        EXPECT_EQ(Sim().setConfiguration(handle_, 1), c.config);
        EXPECT_EQ(Sim().claimInterface(handle_, 0), c.claim);
        EXPECT_EQ(Command(0x01), c.transfer);
    }
}

// Faults can be limited to a number of calls. The order of the two values differs: open_fail takes
// the count first and then an optional code, with -13 as the default, while config_error and
// claim_error take the code first and then an optional count.
TEST_F(SimLink, SetupFaultsForTheFirstCallsOnly)
{
    // No permission for the first two opens, then for one configuration and one claim.
    Load("generation = 2\nopen_fail = 2\nconfig_error = -1:1\nclaim_error = -13:1\n");
    struct usb_device *dev = FindInstrument();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(Sim().open(dev), nullptr);
    EXPECT_NE(std::string(Sim().strerror()).find("Permission denied"), std::string::npos) << Sim().strerror();
    EXPECT_EQ(Sim().open(dev), nullptr);
    handle_ = Sim().open(dev);
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(Sim().setConfiguration(handle_, 1), -1);
    EXPECT_EQ(Sim().setConfiguration(handle_, 1), 0);
    EXPECT_EQ(Sim().claimInterface(handle_, 0), -13);
    EXPECT_EQ(Command(0x01), -13); // the handle whose claim failed stays unusable
    EXPECT_EQ(Sim().close(handle_), 0);
    // The one claim error is used up by now, so a fresh handle can be claimed. It also works
    // without setConfiguration being called on it.
    handle_ = Sim().open(dev);
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(Sim().claimInterface(handle_, 0), 0);
    EXPECT_EQ(Command(0x01), 2);
    // Failed and successful opens are both traced with their result, so the four calls up to here
    // give four lines.
    EXPECT_EQ(TraceLines("OPEN"), (std::vector<std::string>{"OPEN -13", "OPEN -13", "OPEN 0", "OPEN 0"}));

    // usb_init starts the counts again; an explicit code is told by usb_strerror.
    Load("open_fail = 1:-1\nclaim_error = -16\n");
    EXPECT_EQ(Sim().open(FindInstrument()), nullptr);
    EXPECT_NE(std::string(Sim().strerror()).find("Operation not permitted"), std::string::npos);
    handle_ = Sim().open(FindInstrument());
    ASSERT_NE(handle_, nullptr);
    // Three calls in a row show that the error does not wear off.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sim().claimInterface(handle_, 0), -16); // without a count: every call
}

// The babble value is the number of the first transfer that is affected: the command is transfer
// 1, the length is transfer 2, and the single bytes begin with transfer 3.
TEST_F(SimLink, BabblingInstrumentAnswersEveryReadWithOneByte)
{
    Connect("generation = 2\nbabble = 3\n");
    EXPECT_EQ(Command(0x01), 2);
    EXPECT_EQ(Le32(Read(4)), 24u); // transfer 2 is still the real answer
    for (int i = 0; i < 1000; ++i) {
        int rc = 0;
        const Bytes got = Read(64, &rc);
        // Fatal, because got would be empty after a failed read and the next line looks at its
        // first byte.
        ASSERT_EQ(rc, 1) << i;
        ASSERT_EQ(got[0], 0xA5);
    }
    EXPECT_EQ(Command(0x0A), 2); // a new command does not stop it
    EXPECT_EQ(ReadResult(4), 1);
}

using SimLinkDeathTest = SimHost;

// The real library dereferences whatever handle it is given; the simulated one must not let a
// host get away with a null or closed handle either.
TEST_F(SimLinkDeathTest, NullOrClosedHandleEndsTheProcess)
{
    // In this style the child process runs the test again from its start up to the death
    // statement, so it loads the library and opens handles of its own instead of inheriting them
    // from a fork in mid-test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Connect("generation = 2\n");
    // A second handle is opened for closing, so that handle_ stays usable for the last check.
    usb_dev_handle *closed = Sim().open(FindInstrument());
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(Sim().close(closed), 0);
    char buf[4] = {};
    // Each entry takes the handle as a parameter, so the same call can be tried with a null and
    // with a closed one. The name is the start of the message expected on stderr.
    const struct {
        const char *name;
        std::function<void(usb_dev_handle *)> call;
    } calls[] = {
        {"usb_bulk_read", [&](usb_dev_handle *h) { Sim().bulkRead(h, 0x82, buf, 4, 1000); }},
        {"usb_bulk_write", [&](usb_dev_handle *h) { Sim().bulkWrite(h, 0x01, "\x01\xFE", 2, 1000); }},
        {"usb_set_configuration", [&](usb_dev_handle *h) { Sim().setConfiguration(h, 1); }},
        {"usb_claim_interface", [&](usb_dev_handle *h) { Sim().claimInterface(h, 0); }},
        {"usb_close", [&](usb_dev_handle *h) { Sim().close(h); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.call(nullptr), std::string(c.name) + " called with a null handle");
        EXPECT_DEATH(c.call(closed), std::string(c.name) + " called with a closed handle");
    }
    EXPECT_DEATH(Sim().open(nullptr), "usb_open called with a null device");
    // This process goes on: its open handle still works.
    EXPECT_EQ(Command(0x01), 2);
}

TEST_F(SimLink, TransferFaultsByNumber)
{
    // What a fault leaves behind matters as much as its code. If transfer 2 fails, the length
    // stays unread, so transfer 3 gets those 4 bytes despite asking for 99, and the command in
    // transfer 4 discards the text. If the command itself fails, no answer exists and both reads
    // time out. Without a code the fault is -110.
    struct Case {
        std::string scenario;
        std::map<int, int> results; // transfer number -> expected result
    } cases[] = {
        // 1 write version, 2 read length, 3 read text, 4 write, 5 read length, 6 read text
        {"", {{1, 2}, {2, 4}, {3, 24}, {4, 2}, {5, 4}, {6, 24}}},
        {"fail_transfer = 2\n", {{1, 2}, {2, -110}, {3, 4}, {4, 2}, {5, 4}, {6, 24}}},
        {"fail_transfer = 1:-5\nfail_transfer = 6:-32\n",
         {{1, -5}, {2, -110}, {3, -110}, {4, 2}, {5, 4}, {6, -32}}},
        {"unplug_after = 3\n", {{1, 2}, {2, 4}, {3, 24}, {4, -19}, {5, -19}, {6, -19}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        Connect("generation = 2\n" + c.scenario);
        std::map<int, int> got;
        int n = 0;
        for (int round = 0; round < 2; ++round) {
            got[++n] = Command(0x01);
            got[++n] = ReadResult(4);
            // Asks for more than the 24 bytes of text, so the result shows how much the instrument
            // really had ready.
            got[++n] = ReadResult(99);
        }
        EXPECT_EQ(got, c.results);
        // Failed transfers are traced and numbered too, and connecting makes none, so two rounds
        // of three give six lines.
        EXPECT_EQ(TraceLines("W ").size() + TraceLines("R ").size(), 6u);
    }
}

TEST_F(SimLink, UnpluggedDeviceLeavesTheBusAndOldHandlesStayDead)
{
    const std::string plug = Path("unplugged");
    Connect("generation = 2\nunplug_file = " + plug + "\n");
    struct usb_device *dev = FindInstrument();
    // Copied now, because dev must not be used once a search has dropped the instrument from the
    // list.
    const int devnum = dev->devnum;

    // The mere existence of this file unplugs the instrument. Transfers and opens fail at once,
    // but the list changes only with the next findDevices.
    std::ofstream(plug).put('x');
    EXPECT_EQ(Command(0x01), -19);
    EXPECT_EQ(Sim().open(dev), nullptr);
    EXPECT_EQ(Sim().findBusses(), 0);
    EXPECT_EQ(Sim().findDevices(), 1);
    EXPECT_EQ(FindInstrument(), nullptr);

    std::filesystem::remove(plug);
    EXPECT_EQ(Sim().findDevices(), 1);
    ASSERT_NE(FindInstrument(), nullptr);
    // A new device number marks a new connection, by which a host can tell that its old handle is
    // worthless.
    EXPECT_NE(FindInstrument()->devnum, devnum);
    EXPECT_EQ(Command(0x01), -19); // the handle of the old connection
    Sim().close(handle_);
    handle_ = Sim().open(FindInstrument());
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(Command(0x01), 2);

    // Gone and back between two searches counts as two changes.
    std::ofstream(plug).put('x');
    // This transfer lets the library see the file while it exists; without a search in between,
    // both changes are left for the next one to count.
    EXPECT_EQ(Command(0x01), -19);
    std::filesystem::remove(plug);
    EXPECT_EQ(Sim().findDevices(), 2);
    EXPECT_EQ(Sim().findDevices(), 0);
}

TEST_F(SimLink, UnplugAfterATransferRemovesTheInstrumentFromTheNextSearch)
{
    Connect("generation = 2\nunplug_after = 1\n");
    EXPECT_EQ(Command(0x01), 2);
    // The first transfer is completed in full and the one after it already fails, although no
    // search has been made yet.
    EXPECT_EQ(ReadResult(4), -19);
    EXPECT_EQ(Sim().findDevices(), 1);
    EXPECT_EQ(FindInstrument(), nullptr);
}

TEST_F(SimLink, ReplugAfterBringsTheInstrumentBackAsANewConnection)
{
    // replug_after counts searches since the unplugging. With 1 the first search already lists the
    // instrument again; with 3 two searches miss it and the third finds it.
    struct Case {
        int replugAfter;
        std::vector<bool> listed; // instrument in the list after each search since the unplug
    } cases[] = {{1, {true, true, true}}, {3, {false, false, true}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replugAfter);
        Connect("generation = 2\nunplug_after = 1\nreplug_after = " + std::to_string(c.replugAfter) + "\n");
        const int devnum = FindInstrument()->devnum;
        EXPECT_EQ(Command(0x01), 2);
        EXPECT_EQ(ReadResult(4), -19);
        std::vector<bool> listed;
        for (std::size_t i = 0; i < c.listed.size(); ++i) {
            Sim().findDevices();
            listed.push_back(FindInstrument() != nullptr);
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_NE(FindInstrument()->devnum, devnum);
        EXPECT_EQ(Command(0x01), -19) << "the handle of the old connection stays dead";
        Sim().close(handle_);
        handle_ = Sim().open(FindInstrument());
        ASSERT_NE(handle_, nullptr);
        // The unplugging does not strike again on the new connection, although unplug_after is 1
        // and two more transfers follow.
        EXPECT_EQ(Command(0x01), 2);
        EXPECT_EQ(ReadResult(4), 4);
    }
}

TEST_F(SimLink, UnreadableOrFaultyScenario)
{
    // A scenario that cannot be read gives a bus without an instrument, not the built-in one.
    setenv("ZARNEX_SIM_SCENARIO", Path("missing.txt").c_str(), 1);
    Sim().init();
    Sim().findBusses();
    EXPECT_EQ(Sim().findDevices(), 1); // the hub alone
    EXPECT_EQ(FindInstrument(), nullptr);

    Connect("generation = 7\nnonsense\nrecord = H 1 15.03.21 12:34:56\nrecord = Q 1 1.1.21 1:1:1\n");
    // Three of the four lines are faulty: the generation, the word without a value and the record
    // of kind Q. Each is traced as an error and skipped.
    EXPECT_EQ(TraceLines("ERROR").size(), 3u);
    const std::vector<Bytes> payloads = NewPayloads(); // the good lines still count
    EXPECT_EQ(payloads.size(), 1u);
}

TEST_F(SimLink, TimeOutWaitsAsConfigured)
{
    Connect("timeout_wait = 60\n");
    const auto start = std::chrono::steady_clock::now();
    // No command was sent, so there is nothing to read. Only a lower bound is checked, since a
    // busy machine may take longer.
    EXPECT_EQ(ReadResult(4), -110);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

TEST_F(SimLink, TransfersFromSeveralThreadsAreNumberedOnce)
{
    Connect("generation = 2\n");
    constexpr int Threads = 4, Each = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([this] {
            // The searches run alongside the transfers of the other threads, so the bus list and
            // the transfer counter are both used concurrently.
            for (int i = 0; i < Each; ++i) {
                Command(0x01);
                Sim().findDevices();
            }
        });
    for (std::thread &t : threads)
        t.join();
    std::set<std::string> numbers;
    for (const std::string &line : TraceLines("W "))
        numbers.insert(line.substr(2, line.find(' ', 2) - 2));
    // A number given out twice would make the set smaller than the 400 writes, and the presence of
    // 400 itself shows that none was skipped.
    EXPECT_EQ(numbers.size(), std::size_t(Threads * Each));
    EXPECT_EQ(numbers.count(std::to_string(Threads * Each)), 1u);
}

TEST_F(SimLink, DefaultInstrumentHasARealisticArchive)
{
    setenv("ZARNEX_SIM_SCENARIO", "", 1);
    Sim().init();
    Sim().findBusses();
    Sim().findDevices();
    // Opened by hand, because Connect would write a scenario file and so replace the built-in
    // instrument.
    handle_ = Sim().open(FindInstrument());
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(Command(0x01), 2);
    EXPECT_EQ(LengthPrefixed(99).at(11), 'M');

    std::map<int, int> kinds;
    std::set<int> rebars;
    std::vector<std::uint8_t> scans;
    std::set<std::uint32_t> numbers;
    for (const Bytes &p : NewPayloads()) {
        const ArchiveRecord r = AssembleRecord(p.data());
        ASSERT_TRUE(IsValidRecord(r));
        ++kinds[r.Kind()];
        rebars.insert(r.Rebar());
        EXPECT_TRUE(r.Day() >= 1 && r.Day() <= 31 && r.Month() >= 1 && r.Month() <= 12 && r.Year() >= 21 &&
                    r.Year() <= 30);
        EXPECT_TRUE(r.Hour() < 24 && r.Minute() < 60 && r.Second() < 60);
        EXPECT_TRUE(r.Diameter() >= 6 && r.Diameter() <= 40);
        EXPECT_TRUE(r.Cover() >= 10.0f && r.Cover() <= 80.0f);
        // The points of one scan share its number, so they are collected as raw records for the
        // index, while the number of any other record must be new.
        if (r.Kind() == 2)
            scans.insert(scans.end(), r.Bytes.begin(), r.Bytes.end());
        else
            EXPECT_TRUE(numbers.insert(r.Number()).second) << "numbers of results are unique";
    }
    EXPECT_GE(kinds[0], 20);
    EXPECT_GE(kinds[1], 20);
    EXPECT_EQ(rebars, (std::set<int>{0, 1, 2, 3}));
    const std::vector<ScanIndexEntry> index = BuildScanIndex(scans.data(), scans.size());
    EXPECT_GE(index.size(), 3u);
    for (const ScanIndexEntry &e : index) {
        EXPECT_GE(e.Count, 8u);
        EXPECT_LE(e.Count, 12u);
        // A scan must not reuse the number of a single result either.
        EXPECT_EQ(numbers.count(e.Number), 0u);
    }
    EXPECT_EQ(std::size_t(kinds[2]), scans.size() / 32);
}
