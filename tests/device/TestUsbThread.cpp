#include "ThreadHarness.h"

#include "device/DeviceState.h"
#include "project/ArchiveRecord.h"

#ifdef ZARNEX_SIM_LIBRARY

using UsbThreadSim = ThreadHarness;

TEST_F(UsbThreadSim, DefaultInstrumentRead)
{
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();
    const auto records = ui.Records();
    EXPECT_FALSE(records.empty());
    for (const auto &r : records)
        EXPECT_TRUE(IsValidRecord(r));
    for (const QString &c : ui.Calls())
        printf("%s\n", qPrintable(c.left(100)));
}

#endif
