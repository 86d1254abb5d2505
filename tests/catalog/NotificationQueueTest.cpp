// The process-wide notification queue: merging per kind and the 500 ms pacing of delivery.

#include "catalog/requests/CNotification.h"
#include "platform/kernel/Timing.h"

#include <gtest/gtest.h>

namespace {

// Nanoseconds, as Advance shows. It sits at file scope because the hook is installed as a plain
// function address, which cannot carry any state.
LONGLONG g_now = 0;
LONGLONG TestClock()
{
    return g_now;
}

class NotificationQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from the same 10 seconds, whatever an earlier one added.
        g_now = 10'000'000'000LL;
        orquil::SetClockHook(&TestClock);
    }
    // The hook is set for the process, not for the fixture, so it has to be taken out again for
    // later tests.
    void TearDown() override { orquil::SetClockHook(nullptr); }
    // Widened before the multiplication: as a 32-bit int the product would overflow from 2148 ms
    // on.
    static void Advance(int milliseconds) { g_now += LONGLONG(milliseconds) * 1'000'000; }
    static std::uint32_t Bits(const std::unique_ptr<CNotification>& n)
    {
        // All bits set stands for "nothing was taken", which differs from every mask expected
        // here. The cast holds because these tests queue update notices and no other kind.
        return n ? static_cast<const CDBUpdateNotif&>(*n).GetChangeBits() : 0xFFFFFFFFu;
    }

    CNotificationQueue queue;
};

// Different paths do not keep updates apart: 1 and 32 leave together as 33, and the second Take
// finds nothing.
TEST_F(NotificationQueueTest, UpdatesOfOneKindMergeIntoTheWaitingOne)
{
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 1));
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/other/", 32));
    EXPECT_EQ(1, queue.GetCount());
    EXPECT_EQ(33u, Bits(queue.Take()));
    EXPECT_EQ(nullptr, queue.Take());
}

// The limit is tested on both sides. At 499 ms the notice is refused but stays queued; at exactly
// 500 ms it is handed out. Bit 8 then goes at once, although bit 4 has only just been delivered.
TEST_F(NotificationQueueTest, SameBitsAreDeliveredAtMostEvery500Milliseconds)
{
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 4));
    EXPECT_EQ(4u, Bits(queue.Take()));
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 4));
    Advance(499);
    EXPECT_EQ(nullptr, queue.Take());
    EXPECT_EQ(1, queue.GetCount());
    Advance(1);
    EXPECT_EQ(4u, Bits(queue.Take()));
    // Other bits go at once.
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 8));
    EXPECT_EQ(8u, Bits(queue.Take()));
}

} // namespace
