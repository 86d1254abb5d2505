/*
 * Checks the pointer table, its sorted and stack variants and two kinds of shared-reference
 * holder, mostly by watching which objects die and when. A Tracked object appends its id to
 * g_deleted in its destructor, so a test clears that vector, acts, and compares the ids. The
 * vector is global and has no lock, so it must be cleared after the setup and before the measured
 * action. Growth, ranges and shifting are driven by the rows of kTableCases; copying, moving,
 * sorting and reference counting have tests of their own.
 */
#include "core/Table.h"
#include "core/LockedSharedRef.h"
#include <memory>
#include <chrono>
#include "core/RefCountPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the order in which items are destroyed.
std::vector<int> g_deleted;

// Every destruction is recorded, including that of a local variable at the end of its scope, so
// expectations on g_deleted must run while such locals are still alive.
struct Tracked {
    explicit Tracked(int id) : id(id) {}
    virtual ~Tracked() { g_deleted.push_back(id); }
    int id;
};

using PtrTable = Table<Tracked>;

// Lives for the whole program, so tables that do not own it can hold it.
Tracked g_stray(-7);

// One row of the parameterized test: act changes a fresh table, and the other fields give the
// state expected right after it.
struct TableCase {
    const char* name;
    std::function<void(PtrTable&)> act; // runs on a default-constructed table
    int count;
    // Room allocated, not items held: 33 items sit in a capacity of 96.
    int capacity;
    std::vector<int> deleted; // ids deleted by act, in order
    std::vector<int> items;   // ids left, -1 for a null item
};

// Reads through GetAt, so the result keeps the table's index order and a null item still takes its
// place as -1.
std::vector<int> Ids(const PtrTable& table)
{
    std::vector<int> ids;
    for (int i = 0; i < table.GetCount(); ++i)
        ids.push_back(table.GetAt(i) ? table.GetAt(i)->id : -1);
    return ids;
}

// Ids run from 0 to n - 1 in index order, which makes Range(n) the matching expectation. The
// objects belong to nobody until the table is told to own its items.
void AddN(PtrTable& table, int n)
{
    for (int i = 0; i < n; ++i)
        table.Add(new Tracked(i));
}

class TableCases : public testing::TestWithParam<TableCase> {};

TEST_P(TableCases, GrowthOwnershipAndRange)
{
    const TableCase& c = GetParam();
    PtrTable table;
    // Cleared so that ids left by an earlier test do not count as deletions made by act.
    g_deleted.clear();
    c.act(table);
    EXPECT_EQ(table.GetCount(), c.count);
    EXPECT_EQ(table.GetCapacity(), c.capacity);
    // Must be compared before ownership is switched on at the end, because the table's destruction
    // then appends the ids that were left over.
    EXPECT_EQ(g_deleted, c.deleted);
    // A row that expects items but lists none skips the comparison of ids. An empty result is
    // still compared, with the empty list.
    if (!c.items.empty() || c.count == 0) {
        EXPECT_EQ(Ids(table), c.items);
    }
    // Whatever the case left behind is freed by an owning table.
    table.SetOwnsItems(true);
}

std::vector<int> Range(int n)
{
    std::vector<int> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(i);
    return ids;
}

// The default capacity is 32 and each growth adds 64: item 33 takes it to 32 + 64 = 96, and item
// 97 to 96 + 64 = 160.
const TableCase kTableCases[] = {
    {"DefaultHolds32", [](PtrTable& t) { AddN(t, 32); }, 32, 32, {}, Range(32)},
    {"Item33GrowsTo96", [](PtrTable& t) { AddN(t, 33); }, 33, 96, {}, Range(33)},
    {"Item97GrowsTo160", [](PtrTable& t) { AddN(t, 97); }, 97, 160, {}, Range(97)},
    {"AddNullIgnored", [](PtrTable& t) { t.Add(nullptr); }, 0, 32, {}, {}},
    {"AppendNullStored", [](PtrTable& t) { t.Append(nullptr); }, 1, 32, {}, {-1}},
    {"GetAtOutOfRangeIsNull",
     [](PtrTable& t) {
         AddN(t, 2);
         // With two items the valid indexes are 0 and 1, so -1 and 2 are the nearest invalid ones
         // on either side.
         EXPECT_EQ(t.GetAt(-1), nullptr);
         EXPECT_EQ(t.GetAt(2), nullptr);
     },
     2,
     32,
     {},
     {0, 1}},
    {"RemoveAtOutOfRangeDoesNothing",
     [](PtrTable& t) {
         AddN(t, 2);
         // Ownership is on during both calls so that an item wrongly removed would also be deleted
         // and show up in g_deleted.
         t.SetOwnsItems(true);
         t.RemoveAt(-1);
         t.RemoveAt(2);
         t.SetOwnsItems(false);
     },
     2,
     32,
     {},
     {0, 1}},
    {"OwningRemoveAtDeletesAndShifts",
     [](PtrTable& t) {
         AddN(t, 3);
         t.SetOwnsItems(true);
         // Removes id 1 from index 1; id 2 then moves down from index 2 to 1, which leaves {0, 2}.
         t.RemoveAt(1);
         t.SetOwnsItems(false);
     },
     2,
     32,
     {1},
     {0, 2}},
    {"NonOwningRemoveAtDeletesNothing",
     [](PtrTable& t) {
         // g_stray has static storage and must not be deleted. The table is left empty, so the
         // ownership switched on at the end of the test has nothing to free.
         t.Add(&g_stray);
         t.RemoveAt(0);
     },
     0,
     32,
     {},
     {}},
    {"OwningRemoveAllDeletesInOrderAndReturnsTo32",
     [](PtrTable& t) {
         // Forty items push the capacity to 96, so the expected 32 shows that RemoveAll gives the
         // extra room back.
         AddN(t, 40);
         t.SetOwnsItems(true);
         t.RemoveAll();
         // RemoveAll empties the table but leaves the ownership flag as it was.
         EXPECT_TRUE(t.OwnsItems());
         t.SetOwnsItems(false);
     },
     0,
     32,
     Range(40),
     {}},
    {"InsertAtCountActsAsAdd",
     [](PtrTable& t) {
         AddN(t, 2);
         // An index equal to the count is the last valid one for insertion: 2 in a table of two
         // items appends.
         t.InsertAt(2, new Tracked(9));
     },
     3,
     32,
     {},
     {0, 1, 9}},
    {"InsertAtZeroOnEmpty", [](PtrTable& t) { t.InsertAt(0, new Tracked(5)); }, 1, 32, {}, {5}},
    {"InsertAtMiddleMovesUp",
     [](PtrTable& t) {
         AddN(t, 3);
         t.InsertAt(1, new Tracked(8));
     },
     4,
     32,
     {},
     {0, 8, 1, 2}},
    {"InsertAtBeyondCountDoesNothing",
     [](PtrTable& t) {
         // On an empty table only index 0 can be inserted at. A rejected pointer stays with the
         // caller, so an object that needs no freeing is used here.
         t.InsertAt(1, &g_stray);
         t.InsertAt(-1, &g_stray);
     },
     0,
     32,
     {},
     {}},
    {"InsertAtIntoFullTableGrows",
     [](PtrTable& t) {
         // The table is exactly full, so one insertion has to both grow it to 96 and move all 32
         // items up by one.
         AddN(t, 32);
         t.InsertAt(0, new Tracked(99));
     },
     33,
     96,
     {},
     [] {
         std::vector<int> ids{99};
         for (int i = 0; i < 32; ++i)
             ids.push_back(i);
         return ids;
     }()},
};

// The names become part of the test names, where gtest accepts only unique names made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TableCases, testing::ValuesIn(kTableCases),
                         [](const testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// The growth step is added to the initial size instead of rounding it: the sixth item takes 5 to 5
// + 64 = 69.
TEST(Table, InitialSizeGrowsBy64)
{
    Table<Tracked> table(5);
    EXPECT_EQ(table.GetCapacity(), 5);
    for (int i = 0; i < 6; ++i)
        table.Add(new Tracked(i));
    EXPECT_EQ(table.GetCapacity(), 69);
    table.SetOwnsItems(true);
}

TEST(Table, OwningDestructionDeletesOncePerItemInIndexOrder)
{
    g_deleted.clear();
    {
        // The inner scope destroys the table before g_deleted is read.
        PtrTable table;
        AddN(table, 3);
        table.SetOwnsItems(true);
    }
    EXPECT_EQ(g_deleted, (std::vector<int>{0, 1, 2}));
    g_deleted.clear();
    // These live on the stack and outlive the table, which does not own them. g_deleted is checked
    // while both are alive, since their own destructors append to it as well.
    Tracked a(1), b(2);
    {
        PtrTable table;
        table.Add(&a);
        table.Add(&b);
    }
    EXPECT_TRUE(g_deleted.empty());
}

TEST(Table, CopyNeverOwnsItems)
{
    PtrTable source;
    AddN(source, 3);
    // The source owns its items, so a copy that took over the flag would delete the same three
    // objects a second time.
    source.SetOwnsItems(true);
    g_deleted.clear();
    {
        PtrTable copy(source);
        EXPECT_FALSE(copy.OwnsItems());
        EXPECT_EQ(Ids(copy), (std::vector<int>{0, 1, 2}));
        PtrTable assigned;
        assigned.SetOwnsItems(true);
        assigned.Add(new Tracked(50));
        // CopyFrom first deletes item 50, which the target owned, and then leaves the target as a
        // non-owner of the source's items.
        assigned.CopyFrom(source);
        EXPECT_EQ(g_deleted, (std::vector<int>{50}));
        EXPECT_FALSE(assigned.OwnsItems());
        EXPECT_EQ(assigned.GetCount(), 3);
    }
    // Both copies are gone by now and deleted none of the shared items; the source still holds
    // them and frees them at the end of the test.
    EXPECT_EQ(g_deleted, (std::vector<int>{50}));
}

TEST(Table, MoveHandsOverItemsAndOwnership)
{
    g_deleted.clear();
    {
        PtrTable source;
        AddN(source, 2);
        source.SetOwnsItems(true);
        PtrTable moved(std::move(source));
        EXPECT_TRUE(moved.OwnsItems());
        EXPECT_EQ(moved.GetCount(), 2);
        EXPECT_EQ(source.GetCount(), 0);
        source.Add(new Tracked(5)); // a moved-from table is still usable
        // Set again so that item 5 is freed whatever flag the move left behind.
        source.SetOwnsItems(true);
    }
    // Locals are destroyed in reverse order of declaration: moved goes first with items 0 and 1,
    // then source with item 5.
    EXPECT_EQ(g_deleted, (std::vector<int>{0, 1, 5}));
}

// An owned string comes from new[] and needs delete[], unlike the single objects of the other
// tests. The count does not show which form was used, so the test has its full value only when run
// with the address sanitizer.
TEST(Table, StringTableFreesWithArrayDelete)
{
    Table<char16_t> strings;
    strings.SetOwnsItems(true);
    char16_t* text = new char16_t[3]{u'a', u'b', 0};
    strings.Add(text);
    strings.RemoveAt(0); // ASan reports a mismatched free otherwise
    EXPECT_EQ(strings.GetCount(), 0);
}

using Holder = RefCountPtr<Tracked>;

// The items are holders here, so lifetime follows reference counts, without any ownership flag.
// The count for object 1 goes from 1 to 2 with the table's item, to 3 with the copied table, and
// back to 2 and 1 as the copy and the item go.
TEST(Table, HolderItemsCountReferences)
{
    g_deleted.clear();
    Holder first(new Tracked(1));
    {
        Table<Tracked, Holder> holders;
        // An empty holder is treated like a null pointer: Add ignores it.
        holders.Add(Holder());
        EXPECT_EQ(holders.GetCount(), 0);
        holders.Add(first);
        EXPECT_EQ(first.GetRefCount(), 2);
        // An index out of range gives an empty holder, as it gives a null pointer in a table of
        // pointers.
        EXPECT_TRUE(holders.GetAt(-1).IsNull());
        EXPECT_TRUE(holders.GetAt(1).IsNull());
        {
            Table<Tracked, Holder> copy(holders);
            EXPECT_EQ(first.GetRefCount(), 3);
        }
        EXPECT_EQ(first.GetRefCount(), 2);
        holders.RemoveAt(0);
        EXPECT_EQ(first.GetRefCount(), 1);
        // The temporary dies at the end of the statement, so the table keeps the only reference
        // and object 2 is deleted together with the table.
        holders.Add(Holder(new Tracked(2)));
    }
    EXPECT_EQ(g_deleted, (std::vector<int>{2}));
    first.Release();
    EXPECT_EQ(g_deleted, (std::vector<int>{2, 1}));
    EXPECT_TRUE(first.IsNull());
}

// Returns a negative, zero or positive number in the usual way. The items are pointers, hence the
// references to pointers. The difference of two ids must fit an int.
int CompareIds(Tracked* const& a, Tracked* const& b)
{
    return a->id - b->id;
}

TEST(STable, SortsAndFinds)
{
    // Items go in unordered, and the test calls Sort itself before it relies on the order.
    STable<Tracked> sorted(&CompareIds);
    for (int id : {5, 1, 9, 3, 7})
        sorted.Add(new Tracked(id));
    sorted.SetOwnsItems(true);
    sorted.Sort();
    std::vector<int> ids;
    for (Tracked* item : sorted)
        ids.push_back(item->id);
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 5, 7, 9}));
    Tracked key(7);
    // The key is a different object with an equal id, so the match comes from CompareIds and not
    // from the address. In 1, 3, 5, 7, 9 the id 7 is at index 3, while 4 is absent and gives -1.
    EXPECT_EQ(sorted.Find(&key), 3);
    key.id = 4;
    EXPECT_EQ(sorted.Find(&key), -1);
    g_deleted.clear();
}

TEST(Stack, PopHandsOverTheTopItem)
{
    Stack<Tracked> stack;
    stack.SetOwnsItems(true);
    EXPECT_EQ(stack.Pop(), nullptr);
    stack.Push(new Tracked(1));
    stack.Push(new Tracked(2));
    EXPECT_EQ(stack.Top()->id, 2);
    g_deleted.clear();
    // Pop passes the item to the caller even though the stack owns its items, so nothing is
    // deleted here and the test has to delete the item itself. Item 1 stays with the stack.
    Tracked* top = stack.Pop();
    EXPECT_TRUE(g_deleted.empty());
    EXPECT_EQ(top->id, 2);
    EXPECT_EQ(stack.GetCount(), 1);
    delete top;
}

TEST(RefCountPtr, LastReleaseDeletesAndAssignShares)
{
    g_deleted.clear();
    Holder a(new Tracked(1));
    Holder b(new Tracked(2));
    Holder c(a);
    // Assigning a holder to itself must not drop the reference it holds; the count stays at 2 for
    // a and c.
    c.Assign(c);
    EXPECT_EQ(a.GetRefCount(), 2);
    c.Assign(b); // a keeps object 1
    EXPECT_TRUE(g_deleted.empty());
    // The assignment above left a as the last holder of object 1, so this release deletes it.
    // Releasing a again below finds an empty holder and does nothing.
    a.Release();
    EXPECT_EQ(g_deleted, (std::vector<int>{1}));
    EXPECT_TRUE(a.IsNull());
    a.Release();
    EXPECT_EQ(Holder(nullptr).GetRefCount(), 0);
    // Object 2 is shared by b and c, so only the release of c deletes it.
    b.Release();
    c.Release();
    EXPECT_EQ(g_deleted, (std::vector<int>{1, 2}));
}

TEST(RefCountPtr, CopiesReleasedOnManyThreadsDeleteOnce)
{
    g_deleted.clear();
    Holder shared(new Tracked(3));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each closure owns a copy, and its thread then takes and drops 1000 more references. With
        // four threads doing so at once, a count that is not updated atomically could end up
        // wrong.
        threads.emplace_back([copy = shared]() mutable {
            for (int i = 0; i < 1000; ++i) {
                Holder again(copy);
                again.Release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared.GetRefCount(), 1);
    // Only this release, on the test's own thread, reaches zero, so the destructor writes to
    // g_deleted without competing threads.
    shared.Release();
    EXPECT_EQ(g_deleted, (std::vector<int>{3}));
}

TEST(LockedSharedRef, BorrowedLastReleaseLeavesObjectAlive)
{
    g_deleted.clear();
    // A local object that the holders only borrow: the last release must let go of it without
    // deleting it.
    Tracked group(1);
    LockedSharedRef<Tracked> holder;
    holder.Reset(&group);
    LockedSharedRef<Tracked> copy(holder);
    holder.Release();
    copy.Release();
    EXPECT_TRUE(g_deleted.empty());
    EXPECT_TRUE(copy.IsNull());
}

TEST(LockedSharedRef, OwnedLastReleaseDeletesObject)
{
    g_deleted.clear();
    OwningLockedSharedRef<Tracked> holder(new Tracked(2));
    OwningLockedSharedRef<Tracked> copy;
    copy.Assign(holder);
    holder.Release();
    EXPECT_TRUE(g_deleted.empty());
    // Resetting to null gives up the reference just as Release does, and as it is the last one the
    // object is deleted.
    copy.Reset(nullptr);
    EXPECT_EQ(g_deleted, (std::vector<int>{2}));
    EXPECT_TRUE(copy.IsNull());
}

// Two polymorphic bases are needed so that the second one does not share its address with the
// derived object.
struct LockedBaseFirst {
    virtual ~LockedBaseFirst() = default;
    int first = 1;
};
struct LockedBaseSecond {
    virtual ~LockedBaseSecond() = default;
    virtual int Value() const { return second; }
    int second = 2;
};
// Answers 7 where the base's own method would answer 2, so the result tells which one was reached.
struct LockedDerived : LockedBaseFirst, LockedBaseSecond {
    int Value() const override { return 7; }
};

TEST(LockedSharedRef, BaseHolderSharesTheRepAndSeesTheSubobject)
{
    LockedDerived object;
    LockedSharedRef<LockedDerived> holder(&object);
    // The second base sits at an offset: the converted holder must answer that subobject.
    LockedSharedRef<LockedBaseSecond> base = holder;
    EXPECT_TRUE(base.SharesWith(holder));
    EXPECT_EQ(holder.GetRefCount(), 2);
    // The cast shifts the pointer to the second base, and the guard must return that shifted
    // address. The guard is a temporary, so its lock is gone when the statement ends.
    EXPECT_EQ(base.GetGuard().Lock(), static_cast<LockedBaseSecond*>(&object));
    EXPECT_EQ(base.GetGuard().Lock()->Value(), 7);

    // One lock: while the derived holder's guard is held, another thread cannot enter through the base.
    auto guard = holder.GetGuard();
    guard.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        auto otherGuard = base.GetGuard();
        otherGuard.Lock();
        entered = true;
    });
    // Gives the other thread time to reach the lock. A slow start cannot make the check fail,
    // because entered stays false until the guard is unlocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    // Has to come before the join, since the other thread cannot finish until it gets the lock.
    guard.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(LockedSharedRef, DetachedObjectIsNullForEveryCopy)
{
    auto object = std::make_unique<LockedDerived>();
    LockedSharedRef<LockedDerived> holder(object.get());
    LockedSharedRef<LockedBaseSecond> kept = holder;
    LockedSharedRef<LockedDerived> copy = holder;
    // Detaching comes before the object is destroyed, so that no other holder can still hand out
    // its address. The holders share one state, so a single call serves them all.
    holder.DetachObject();
    object.reset();
    EXPECT_EQ(kept.GetGuard().Lock(), nullptr);
    EXPECT_EQ(copy.GetGuard().Lock(), nullptr);
    EXPECT_FALSE(kept.IsNull()) << "the holder stays; only its object is gone";
}

// Destructors are noexcept by default, and a throw would then end the process; noexcept(false)
// lets the exception reach the caller.
struct Throwing {
    ~Throwing() noexcept(false) { throw std::runtime_error("destructor"); }
};

TEST(LockedSharedRef, OwnedRepFreedWhenDestructorThrows)
{
    OwningLockedSharedRef<Throwing> holder(new Throwing);
    // The exception must pass through Release, yet the holder has to be empty afterwards and its
    // shared state freed.
    EXPECT_THROW(holder.Release(), std::runtime_error); // ASan would report a leaked rep
    EXPECT_TRUE(holder.IsNull());
}

TEST(LockedSharedRef, GuardLocksOnceRecursivelyAndUnlocksAtEnd)
{
    Tracked object(3);
    LockedSharedRef<Tracked> holder(&object);
    // The probe needs a thread of its own: the lock is recursive, so the thread that holds it
    // would get in again and prove nothing.
    auto tryFromOtherThread = [&holder] {
        return std::async(std::launch::async, [&holder] {
                   // A guard that never locks leaves nothing behind; this one probes the lock.
                   auto probe = holder.GetGuard();
                   auto idle = holder.GetGuard();
                   (void)idle;
                   return probe.Lock() != nullptr;
               }).wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    {
        auto guard = holder.GetGuard();
        EXPECT_EQ(guard.Lock(), &object);
        // If a guard entered the lock on each call, the single unlock at its end would leave it
        // held and the probe below would time out.
        EXPECT_EQ(guard.Lock(), &object); // entered once
        auto inner = holder.GetGuard();
        EXPECT_EQ(inner.Lock(), &object); // same thread enters again
    }
    EXPECT_TRUE(tryFromOtherThread());
    LockedSharedRef<Tracked> empty;
    EXPECT_EQ(empty.GetGuard().Lock(), nullptr);
}

} // namespace
