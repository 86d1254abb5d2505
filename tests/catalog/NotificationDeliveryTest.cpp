// Delivery of catalogue notifications: queuing what cannot merge, the timer that flushes what the
// pacing held back, payloads read against their length.

#include "RequestTestSupport.h"

#include "catalog/requests/CNotification.h"
#include "catalog/requests/CNotificationFlusher.h"

using namespace requesttest;

namespace {

// Kind and first value are copied out, so the assertions need nothing from a notification once its
// handler has returned.
struct Delivered {
    int kind;
    std::uint32_t value;
};

// Keeps what the queue hands over in order of delivery, so a test can check sequence as well as
// content.
class NoticeRecorder : public CNotificationHandlers {
public:
    int HandleNotification(CNotification& notification) override
    {
        seen.push_back(Delivered{notification.GetKind(), notification.PrimaryValue()});
        return 1;
    }
    std::vector<Delivered> seen;
};

// Shows who still holds a notice: the counter goes up on construction and down on destruction. It
// refers to the test's own int, which therefore has to outlive the notices.
class CountedNotif : public CDBMaintenanceNotif {
public:
    CountedNotif(int& alive) : CDBMaintenanceNotif(u"m", 1), m_alive(alive) { ++m_alive; }
    ~CountedNotif() override { --m_alive; }

private:
    int& m_alive;
};

} // namespace

// Maintenance notices with different values stay separate entries, while the two updates fold into
// one: four adds leave three entries, delivered in the order they were queued.
TEST(NotificationDeliveryTest, ASecondNoticeThatCannotMergeIsQueuedNotDropped)
{
    TestClock clock;
    CNotificationQueue queue;
    NoticeRecorder handlers;
    queue.Add(std::make_unique<CDBMaintenanceNotif>(u"m", 7, 1));
    queue.Add(std::make_unique<CDBMaintenanceNotif>(u"m", 9, 2));
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 2));
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 1));
    EXPECT_EQ(3, queue.GetCount());
    queue.Deliver(&handlers);
    ASSERT_EQ(3u, handlers.seen.size());
    EXPECT_EQ(7u, handlers.seen[0].value);
    EXPECT_EQ(9u, handlers.seen[1].value);
    EXPECT_EQ(kNotificationUpdate, handlers.seen[2].kind);
    // Bits 2 and 1 are joined into 3.
    EXPECT_EQ(3u, handlers.seen[2].value);
}

TEST(NotificationDeliveryTest, AChangeJustAfterADeliveryArrivesWithoutALaterOperation)
{
    TestClock clock;
    CNotificationQueue queue;
    NoticeRecorder handlers;
    // Declared after the handlers and the queue, so it is destroyed before either of the objects
    // it works on.
    CNotificationFlusher flusher([&] { return &handlers; }, &queue);

    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 4));
    queue.Deliver(&handlers);
    ASSERT_EQ(1u, handlers.seen.size());
    clock.AdvanceMs(10);
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 4));
    queue.Deliver(&handlers); // the end of an operation: held back by the pacing
    EXPECT_EQ(1u, handlers.seen.size());
    // 10 ms of the 500 ms have passed since the first delivery, so 490 remain. The test clock
    // moves by AdvanceMs, which is why an exact figure can be expected.
    EXPECT_EQ(490, queue.GetDelayUntilDue());
    flusher.Tick();
    EXPECT_EQ(1u, handlers.seen.size());
    clock.AdvanceMs(490);
    flusher.Tick();
    ASSERT_EQ(2u, handlers.seen.size());
    // With nothing waiting there is no due time, and the answer is -1.
    EXPECT_EQ(-1, queue.GetDelayUntilDue());

    // The flusher's own thread does the same.
    queue.Add(std::make_unique<CDBUpdateNotif>(u"/cat/", 4));
    // The full pacing interval passes before the thread starts, so the notice is already due when
    // the flusher first looks.
    clock.AdvanceMs(500);
    flusher.Start();
    EXPECT_TRUE(Eventually([&] { return queue.GetCount() == 0; }));
    // An empty queue does not show by itself that the handler has finished, and the recorder has
    // no lock, so its vector is read only after Stop.
    flusher.Stop();
    EXPECT_EQ(3u, handlers.seen.size());
}

TEST(NotificationDeliveryTest, WithoutHandlersNoticesStayQueuedAndDieWithTheQueue)
{
    // Lives outside the block, because the notices still write to it while the queue is being
    // destroyed.
    int alive = 0;
    {
        CNotificationQueue queue;
        // The cast gives the lambda the pointer type as its return type; a bare nullptr would make
        // it std::nullptr_t.
        CNotificationFlusher flusher([] { return static_cast<CNotificationHandlers*>(nullptr); }, &queue);
        queue.Add(std::make_unique<CountedNotif>(alive));
        queue.Add(std::make_unique<CountedNotif>(alive));
        EXPECT_EQ(2, alive);
        // One attempt goes through the flusher's callback and the next straight to the queue; a
        // null handler must cost no notice on either path.
        flusher.Tick();
        queue.Deliver(nullptr);
        EXPECT_EQ(2, queue.GetCount());
    }
    EXPECT_EQ(0, alive);
}

// A maintenance notice needs eight bytes and an update four, low byte first: 5, 0, 0, 0 reads as
// 5. Seven bytes are therefore enough for the update alone.
TEST(NotificationDeliveryTest, PayloadsAreReadAgainstTheirLength)
{
    struct Case {
        std::vector<std::uint8_t> data;
        bool maintenanceReads;
        bool updateReads;
    };
    const Case cases[] = {
        {{}, false, false},
        {{1, 0, 0}, false, false},
        {{5, 0, 0, 0}, false, true},
        {{5, 0, 0, 0, 6, 0, 0}, false, true},
        {{5, 0, 0, 0, 6, 0, 0, 0}, true, true},
    };
    for (const Case& c : cases) {
        // Each row has a different length, so the length is enough to identify a failing row.
        SCOPED_TRACE(c.data.size());
        // The starting values differ from those in the payloads, so a refused read can be seen to
        // leave both fields as they were.
        CDBMaintenanceNotif maintenance(u"m", 11, 12);
        maintenance.SetData(c.data);
        EXPECT_EQ(c.maintenanceReads, maintenance.Deserialize());
        EXPECT_EQ(c.maintenanceReads ? 5u : 11u, maintenance.PrimaryValue());
        EXPECT_EQ(c.maintenanceReads ? 6u : 12u, maintenance.GetValue2());
        CDBUpdateNotif update(u"/cat/", 99);
        update.SetData(c.data);
        EXPECT_EQ(c.updateReads, update.Deserialize());
        EXPECT_EQ(c.updateReads ? 5u : 99u, update.GetChangeBits());
    }
    CDBMaintenanceNotif round(u"m", 3, 4);
    ASSERT_TRUE(round.Serialize());
    // Built without the two values, so the 3 and 4 found below can only have come from the
    // serialized bytes.
    CDBMaintenanceNotif back(u"m");
    back.SetData(round.GetData());
    ASSERT_TRUE(back.Deserialize());
    EXPECT_EQ(3u, back.PrimaryValue());
    EXPECT_EQ(4u, back.GetValue2());
}
