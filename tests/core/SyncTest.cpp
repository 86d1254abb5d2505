/*
 * Checks the building blocks that threads share: a semaphore, observers, values that raise events,
 * an indexed table of tuples and a queue that owns its tuples. Most of it first fixes return
 * values and state on a single thread, and for several types a further test adds real threads.
 * Those threaded tests order their steps with atomics, events and joins, and end in totals that do
 * not depend on scheduling.
 */
#include "core/IndexedTupleTable.h"
#include "core/InterlockedType.h"
#include "core/Observable.h"
#include "core/Semaphore.h"
#include "core/TupleQueue.h"

#include "platform/kernel/Synch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A zero timeout turns each wait into a probe. The default semaphore begins at 0 with a cap of 1,
// so a second Signal is refused. With (2, 3) two waits pass and the third fails.
TEST(Semaphore, BinarySemaphoreStartsTakenAndCapsAtOne)
{
    Semaphore binary;
    EXPECT_FALSE(binary.WaitFor(0));
    EXPECT_TRUE(binary.Signal());
    EXPECT_FALSE(binary.Signal()); // already free
    EXPECT_TRUE(binary.WaitFor(0));
    EXPECT_FALSE(binary.WaitFor(0));
    Semaphore counting(2, 3);
    EXPECT_TRUE(counting.Wait());
    EXPECT_TRUE(counting.WaitFor(0));
    EXPECT_FALSE(counting.WaitFor(0));
    // With its handle closed the semaphore can no longer be signalled, and Signal reports that by
    // returning false.
    CloseHeldHandle(counting);
    EXPECT_FALSE(counting.Signal());
}

// Logs who was called and with what in one number: observer 2 with hint 7 gives 207. The log
// belongs to the test and is shared by its recorders, so it also shows their order. The hint must
// point to an int.
struct Recorder : Observer {
    explicit Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
    bool Update(Observable* observable, void* hint) override
    {
        seen = observable;
        log.push_back(id * 100 + *static_cast<int*>(hint));
        return true;
    }
    std::vector<int>& log;
    int id;
    Observable* seen = nullptr;
};

TEST(Observable, NotifiesInOrderOfAdding)
{
    Observable observable;
    std::vector<int> log;
    Recorder a(log, 1), b(log, 2);
    int hint = 7;
    EXPECT_EQ(observable.NotifyObservers(&hint), 1); // nobody to call
    EXPECT_EQ(observable.AddObserver(&a), 1);
    EXPECT_EQ(observable.AddObserver(&b), 1);
    // The same observer may be added twice and is then called twice, at both of its places: 107,
    // 207, 107.
    EXPECT_EQ(observable.AddObserver(&a), 1);
    observable.NotifyObservers(&hint);
    EXPECT_EQ(log, (std::vector<int>{107, 207, 107}));
    EXPECT_EQ(a.seen, &observable);
    EXPECT_EQ(observable.RemoveObserver(&a), 1); // the first entry only
    log.clear();
    observable.NotifyObservers(&hint);
    EXPECT_EQ(log, (std::vector<int>{207, 107}));
    Recorder stranger(log, 3);
    // Removing an observer that was not added returns 0 and leaves the two remaining entries
    // alone.
    EXPECT_EQ(observable.RemoveObserver(&stranger), 0);
    EXPECT_EQ(observable.CountObservers(), 2);
    EXPECT_EQ(observable.DeleteObservers(), 1);
    EXPECT_EQ(observable.CountObservers(), 0);
}

TEST(Observable, ChangedFlag)
{
    Observable observable;
    std::vector<int> log;
    Recorder a(log, 1);
    observable.AddObserver(&a);
    int hint = 1;
    // SetChanged and ClearChanged return the flag as it was before the call, hence 0 and then 1.
    EXPECT_EQ(observable.SetChanged(), 0);
    EXPECT_EQ(observable.ClearChanged(), 1);
    // With the flag clear the call still returns 1, so the empty log is the proof that no observer
    // was called.
    EXPECT_EQ(observable.NotifyObserversIfChanged(&hint), 1);
    EXPECT_TRUE(log.empty());
    observable.SetChanged();
    observable.NotifyObserversIfChanged(&hint);
    EXPECT_EQ(log, (std::vector<int>{101}));
    // Notifying consumed the flag, so a further call would not reach the observers until
    // SetChanged is called again.
    EXPECT_EQ(observable.HasChanged(), 0);
}

// The first notification holds the pass open until a second notifier is known to be waiting.
struct Gate : Observer {
    bool Update(Observable*, void* hint) override
    {
        const int value = *static_cast<int*>(hint);
        order.push_back(value);
        if (value == 1) {
            entered = true;
            while (!release.load())
                std::this_thread::yield();
        }
        return true;
    }
    // A plain vector without a lock: it relies on the observable letting in one notification pass
    // at a time, which is the very thing under test.
    std::vector<int> order;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
};

TEST(Observable, SecondNotifierWaitsForThePass)
{
    Observable observable;
    Gate gate;
    observable.AddObserver(&gate);
    int first = 1, second = 2;
    std::thread notifier1([&] { observable.NotifyObservers(&first); });
    // The second thread may start only when the first is inside Update. Otherwise it could run its
    // pass first and the order 1, 2 would not be certain.
    while (!gate.entered.load())
        std::this_thread::yield();
    std::atomic<bool> secondDone{false};
    std::thread notifier2([&] {
        observable.NotifyObservers(&second);
        secondDone = true;
    });
    // Whatever the second notifier does meanwhile, it cannot enter the pass.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(secondDone.load());
    // Must come before the joins, because the first notifier spins in Update until it sees this.
    gate.release = true;
    notifier1.join();
    notifier2.join();
    EXPECT_EQ(gate.order, (std::vector<int>{1, 2}));
}

struct CountingScalar : CInterlockedScalar<int> {
    int calls = 0;
    void OnValueChanged(const int*, const int*) override { ++calls; }
};

TEST(InterlockedType, SetCallsTheHookOnlyOnChange)
{
    CountingScalar value;
    EXPECT_EQ(value.Set(0), 0);
    EXPECT_EQ(value.calls, 0);
    EXPECT_EQ(value.Set(3), 3);
    EXPECT_EQ(value.calls, 1);
    // Increment returns the value before the change, 3, and the prefix operator the value after
    // it, 5. Together with Set(3) that makes three calls of the hook.
    EXPECT_EQ(value.Increment(), 3);
    EXPECT_EQ(++value, 5);
    EXPECT_EQ(value.calls, 3);
}

// A timeout of zero only asks for the present state and does not block.
bool Signalled(HANDLE event)
{
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

TEST(CWhenZero, EventsFollowTheValue)
{
    CWhenZero<unsigned char> jobs;
    EXPECT_TRUE(Signalled(jobs.GetZeroEvent()));
    EXPECT_FALSE(Signalled(jobs.GetNonZeroEvent()));
    EXPECT_EQ(jobs.Increment(), 0);
    EXPECT_FALSE(Signalled(jobs.GetZeroEvent()));
    EXPECT_TRUE(Signalled(jobs.GetNonZeroEvent()));
    EXPECT_EQ(jobs.Decrement(), 1);
    EXPECT_TRUE(Signalled(jobs.GetZeroEvent()));
    EXPECT_FALSE(Signalled(jobs.GetNonZeroEvent()));
    // Decrement returns the old value 0, while the unsigned char becomes 255. That is a change
    // away from zero, so the non-zero event is set.
    EXPECT_EQ(jobs.Decrement(), 0); // wraps to 255
    EXPECT_EQ(jobs.Get(), 255);
    EXPECT_TRUE(Signalled(jobs.GetNonZeroEvent()));

    CWhenZero<int> counter;
    counter.Set(3);
    counter.Set(5); // between two non-zero values: neither event changes
    EXPECT_TRUE(Signalled(counter.GetNonZeroEvent()));
    EXPECT_FALSE(Signalled(counter.GetZeroEvent()));
}

TEST(CWhenZero, OwnerWaitsUntilWorkersAreDone)
{
    CWhenZero<int> running;
    std::vector<std::thread> workers;
    std::atomic<int> finished{0};
    // Counted up before any worker starts. The zero event is signalled from the beginning, so
    // counting inside the workers could let the owner pass before they had run.
    for (int i = 0; i < 4; ++i)
        running.Increment();
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            // Done before the decrement, so a count of zero implies that all four have finished
            // their work. The threads themselves may still be ending, which is why they are joined
            // afterwards.
            finished.fetch_add(1);
            running.Decrement();
        });
    }
    EXPECT_EQ(WaitForSingleObject(running.GetZeroEvent(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(finished.load(), 4);
    for (auto& worker : workers)
        worker.join();
}

// Sets two of the four fields, a number in column 0 and a name in column 1; columns 2 and 3 stay
// unset.
CTuple Row(std::uint32_t id, const char16_t* name)
{
    CTuple row(4);
    row.SetField(0, CByteBuffer::Of(id));
    row.SetField(1, CByteBuffer(name));
    return row;
}

// Four columns with seven buckets each. Removal finds the row through column 0 but has to take it
// out of the other columns' indexes as well, so all 28 buckets are checked. A row that is not
// found comes back as a tuple without fields.
TEST(CIndexedTupleTable, RemoveByIdLeavesEveryBucketEmpty)
{
    CIndexedTupleTable table(4, 7);
    ASSERT_EQ(table.Insert(Row(4242, u"worker")), 1);
    EXPECT_EQ(table.GetRowCount(), 1u);
    const CTuple removed = table.Remove(0, CByteBuffer::Of(std::uint32_t(4242)));
    EXPECT_EQ(removed, Row(4242, u"worker"));
    EXPECT_EQ(table.GetRowCount(), 0u);
    for (std::uint32_t c = 0; c < 4; ++c)
        for (std::uint32_t b = 0; b < 7; ++b)
            EXPECT_EQ(table.GetBucketSize(c, b), 0u);
    EXPECT_EQ(table.Remove(0, CByteBuffer::Of(std::uint32_t(4242))).GetFieldCount(), 0u);
}

TEST(CIndexedTupleTable, KeyedOperations)
{
    CIndexedTupleTable table(4, 7);
    table.Insert(Row(1, u"a"));
    table.Insert(Row(2, u"b"));
    bool found = false;
    // Returns 1 although nothing was inserted: the return value says that the operation was valid,
    // and found says whether a row was there already.
    EXPECT_EQ(table.InsertIfAbsent(0, CByteBuffer::Of(std::uint32_t(1)), Row(1, u"x"), found), 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(table.GetRowCount(), 2u);
    CTuple existing;
    EXPECT_EQ(table.FindOrInsert(1, CByteBuffer(u"c"), existing, Row(3, u"c"), found), 1);
    EXPECT_FALSE(found);
    EXPECT_EQ(table.GetRowCount(), 3u);

    const CTuple updated = table.UpdateField(0, CByteBuffer::Of(std::uint32_t(2)), 1, CByteBuffer(u"bee"));
    EXPECT_EQ(updated.GetField(1), CByteBuffer(u"bee"));
    // Changing a field has to move the row in that column's index: the old name must stop matching
    // and the new one must find the row.
    EXPECT_EQ(table.Find(1, CByteBuffer(u"b")).GetFieldCount(), 0u);
    EXPECT_EQ(table.Find(1, CByteBuffer(u"bee")), updated);

    // A key that is a prefix of a stored value is not a match.
    EXPECT_EQ(table.Find(1, CByteBuffer(u"be")).GetFieldCount(), 0u);
    EXPECT_EQ(table.Find(4, CByteBuffer(u"a")).GetFieldCount(), 0u); // no such column
    EXPECT_EQ(table.InsertIfAbsent(9, CByteBuffer(), Row(9, u"z"), found), 0);

    std::vector<CTuple> rows;
    EXPECT_EQ(table.GetAllRows(rows), 3u);
    EXPECT_EQ(rows[2], Row(3, u"c")); // insertion order
    EXPECT_EQ(table.TakeAllRows(rows), 3u);
    EXPECT_EQ(table.GetRowCount(), 0u);
}

TEST(CIndexedTupleTable, ReadersAndWritersShareTheTable)
{
    CIndexedTupleTable table(4, 31);
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&table, t] {
            for (std::uint32_t i = 0; i < 200; ++i) {
                // Ids of different threads cannot meet, since i stays below 200 and the threads
                // are 1000 apart. Each thread removes its odd ones and keeps 100, so 400 rows
                // remain. The shared name puts all the rows under one key in column 1.
                const std::uint32_t id = t * 1000 + i;
                table.Insert(Row(id, u"w"));
                EXPECT_EQ(table.Find(0, CByteBuffer::Of(id)).GetField(0), CByteBuffer::Of(id));
                if (i % 2)
                    table.Remove(0, CByteBuffer::Of(id));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(table.GetRowCount(), 400u);
}

// A successful Put hands the tuple to the queue, and taking it out hands it to the caller, who
// must delete it. The two tuples differ in field count, so the 1 read below shows that the first
// one in came out first.
TEST(CTupleQueue, OpenCloseAndOwnership)
{
    CTupleQueue queue;
    CTuple* tuple = new CTuple(1);
    EXPECT_EQ(queue.Put(tuple), 0); // closed: the caller keeps it
    delete tuple;
    EXPECT_EQ(queue.Get(), nullptr); // closed: at once
    EXPECT_EQ(queue.Open(), 1);
    EXPECT_EQ(queue.Open(), 0);
    EXPECT_EQ(queue.Put(new CTuple(1)), 1);
    EXPECT_EQ(queue.Put(new CTuple(2)), 1);
    std::unique_ptr<CTuple> first(queue.TryGet());
    EXPECT_EQ(first->GetFieldCount(), 1u);
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.Close(), 1); // frees the second
    EXPECT_EQ(queue.Close(), 0);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(CTupleQueue, BlockedReadersGetEveryTupleAndAreReleasedByClose)
{
    CTupleQueue queue;
    // Opened before the readers start, because Get on a closed queue returns null at once and
    // would end their loops.
    queue.Open();
    std::atomic<int> received{0};
    std::atomic<int> nulls{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (CTuple* tuple = queue.Get()) {
                received.fetch_add(1);
                delete tuple;
            }
            nulls.fetch_add(1);
        });
    }
    for (int i = 0; i < 50; ++i)
        queue.Put(new CTuple(1));
    // Close frees the tuples still queued, so all 50 must have been taken before it is called. The
    // readers then block on the empty queue until Close gives each of them a null.
    while (received.load() < 50)
        std::this_thread::yield();
    queue.Close();
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(received.load(), 50);
    EXPECT_EQ(nulls.load(), 3);
}

} // namespace
