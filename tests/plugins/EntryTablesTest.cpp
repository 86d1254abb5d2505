// The counted IDirEntry references and the entry tables handed to components.

#include "plugins/CIDirRefTable.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// The holder never looks inside an entry, so any distinct addresses serve as entries.
std::array<char, 64> g_entryStorage;
IDirEntry* Entry(int i)
{
    return reinterpret_cast<IDirEntry*>(&g_entryStorage[static_cast<std::size_t>(i)]);
}

std::vector<IDirEntry*> g_notices;
void RecordNotice(IDirEntry* entry)
{
    g_notices.push_back(entry);
}

class EntryTablesTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitializeCriticalSection(&m_lock);
        SetIDirEntryLock(&m_lock);
        SetIDirEntryReleaseNotice(&RecordNotice);
        g_notices.clear();
    }
    void TearDown() override
    {
        SetIDirEntryReleaseNotice(nullptr);
        SetIDirEntryLock(nullptr);
        DeleteCriticalSection(&m_lock);
    }

    static CIDirEntryRefCountPtr Ref(int i)
    {
        CIDirEntryRefCountPtr reference;
        reference.AttachNew(Entry(i));
        return reference;
    }

    // The entries of the table as indices into the storage.
    static std::vector<int> Order(CIDirRefTable& table)
    {
        std::vector<int> order;
        for (int i = 0; i < table.GetCount(); ++i)
            order.push_back(
                static_cast<int>(reinterpret_cast<char*>(table.GetAt(i)->GetEntry()) - g_entryStorage.data()));
        return order;
    }

    static CIDirRefTable* TableOf(int count)
    {
        auto* table = new CIDirRefTable;
        for (int i = 0; i < count; ++i)
            table->Add(Ref(i));
        return table;
    }

    CRITICAL_SECTION m_lock;
};

TEST_F(EntryTablesTest, ReferenceCountsAndTheSecondLastReleaseNotice)
{
    CIDirEntryRefCountPtr a;
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(a.GetEntryOrNull(), nullptr);
    EXPECT_TRUE(a.HoldsOther(Entry(1)));
    EXPECT_FALSE(a.HoldsOther(nullptr));

    a.AttachNew(Entry(1));
    EXPECT_EQ(a.GetRefCount(), 1);
    CIDirEntryRefCountPtr b(a);
    CIDirEntryRefCountPtr c;
    c = b;
    EXPECT_EQ(a.GetRefCount(), 3);
    EXPECT_FALSE(c.HoldsOther(Entry(1)));
    c = c; // the same holder: nothing changes
    EXPECT_EQ(a.GetRefCount(), 3);

    c.Release();
    EXPECT_TRUE(c.IsNull());
    EXPECT_TRUE(g_notices.empty());
    b.Release(); // 2 -> 1: the data manager is told, once
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0], Entry(1));
    a.Release(); // 1 -> 0: only the holder goes
    EXPECT_EQ(g_notices.size(), 1u);

    CIDirEntryRefCountPtr d;
    d.AttachNew(nullptr);
    EXPECT_TRUE(d.IsNull());
}

TEST_F(EntryTablesTest, AttachAndAssignReleaseTheOldHolder)
{
    CIDirEntryRefCountPtr a = Ref(1);
    CIDirEntryRefCountPtr keep(a);
    a.AttachNew(Entry(2)); // keep's entry drops to one reference
    EXPECT_EQ(g_notices, std::vector<IDirEntry*>{Entry(1)});
    EXPECT_EQ(a.GetEntry(), Entry(2));
    a = keep;
    EXPECT_EQ(keep.GetRefCount(), 2);
    EXPECT_EQ(a.GetEntry(), Entry(1));
}

TEST_F(EntryTablesTest, WithoutALockReleasesStillFreeTheHolder)
{
    SetIDirEntryLock(nullptr);
    CIDirEntryRefCountPtr a = Ref(1);
    {
        CIDirEntryRefCountPtr b(a);
    }
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_TRUE(g_notices.empty()); // no data manager without its lock
    a.Release();                    // the leak checker sees the holder freed
    EXPECT_TRUE(a.IsNull());
}

TEST_F(EntryTablesTest, AddSkipsNullAndGrowsBySixtyFour)
{
    CIDirRefTable* table = TableOf(0);
    table->Add(CIDirEntryRefCountPtr());
    EXPECT_EQ(table->GetCount(), 0);
    for (int i = 0; i < 32; ++i)
        table->Add(Ref(i));
    EXPECT_EQ(table->GetCapacity(), 32);
    table->Add(Ref(32));
    EXPECT_EQ(table->GetCapacity(), 96);
    EXPECT_EQ(table->GetCount(), 33);
    EXPECT_EQ(table->GetAt(32)->GetEntry(), Entry(32));
    EXPECT_EQ(table->GetAt(0)->GetRefCount(), 1); // growing left no extra reference behind
    EXPECT_EQ(table->GetAt(33), nullptr);
    EXPECT_EQ(table->GetAt(-1), nullptr);
    table->Destroy();
}

TEST_F(EntryTablesTest, MoveEraseAndRemove)
{
    struct Case {
        const char* name;
        void (*change)(IDirRefTable&);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"last to 0", [](IDirRefTable& t) { t.Move(3, 0); }, {3, 0, 1, 2}},
        {"0 to 2", [](IDirRefTable& t) { t.Move(0, 2); }, {1, 2, 0, 3}},
        {"equal", [](IDirRefTable& t) { t.Move(1, 1); }, {0, 1, 2, 3}},
        {"from out of range", [](IDirRefTable& t) { t.Move(4, 0); }, {0, 1, 2, 3}},
        {"to out of range", [](IDirRefTable& t) { t.Move(0, -1); }, {0, 1, 2, 3}},
        {"erase middle", [](IDirRefTable& t) { t.Erase(1); }, {0, 2, 3}},
        {"erase last", [](IDirRefTable& t) { t.Erase(3); }, {0, 1, 2}},
        {"erase out of range", [](IDirRefTable& t) { t.Erase(4); }, {0, 1, 2, 3}},
        {"remove first", [](IDirRefTable& t) { t.RemoveAt(0); }, {1, 2, 3}},
        {"remove last", [](IDirRefTable& t) { t.RemoveAt(3); }, {0, 1, 2}},
        {"remove out of range", [](IDirRefTable& t) { t.RemoveAt(-1); }, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIDirRefTable* table = TableOf(4);
        c.change(*table);
        EXPECT_EQ(Order(*table), c.expected);
        for (int i = 0; i < table->GetCount(); ++i)
            EXPECT_EQ(table->GetAt(i)->GetRefCount(), 1);
        // The freed last place holds no reference.
        const CIDirEntryRefCountPtr* places = table->begin();
        if (table->GetCount() < 4) {
            EXPECT_TRUE(places[table->GetCount()].IsNull());
        }
        table->Destroy();
    }
}

TEST_F(EntryTablesTest, TableReleasesItsReferencesWhenDestroyed)
{
    CIDirEntryRefCountPtr outside = Ref(5);
    CIDirRefTable* table = TableOf(0);
    table->Add(outside);
    EXPECT_EQ(outside.GetRefCount(), 2);
    table->Destroy(); // 2 -> 1
    EXPECT_EQ(outside.GetRefCount(), 1);
    EXPECT_EQ(g_notices, std::vector<IDirEntry*>{Entry(5)});
}

TEST_F(EntryTablesTest, CopiesOnEightThreads)
{
    CIDirEntryRefCountPtr shared = Ref(7);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                CIDirEntryRefCountPtr copy(shared);
                CIDirEntryRefCountPtr other;
                other = copy;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.GetRefCount(), 1);
    // Every pass through 2 -> 1 is told; the exact number depends on interleaving.
    EXPECT_GE(g_notices.size(), 1u);
}

// The data manager's side of the references, kept as the directory-entry model keeps it: one
// reference per entry under the entry lock, copied for every component that asks, and dropped with
// the entry it keeps alive when a notice finds that reference the last. A notice may come late, or
// for an address already given to a new entry, so it is matched by address and checked by count.
class ReferenceKeeper {
public:
    static constexpr int kSlots = 3;

    explicit ReferenceKeeper(CRITICAL_SECTION* lock) : m_lock(lock) { s_current = this; }
    ~ReferenceKeeper() { s_current = nullptr; }

    static void Notice(IDirEntry* entry) { s_current->Released(entry); }

    /// A component's reference to the slot's entry, and the stamp the entry holds.
    std::pair<CIDirEntryRefCountPtr, long> Get(int slot)
    {
        EnterCriticalSection(m_lock);
        Kept& kept = m_kept[static_cast<std::size_t>(slot)];
        if (kept.item == nullptr) {
            kept.item = new long(++m_stamps);
            kept.reference.AttachNew(reinterpret_cast<IDirEntry*>(kept.item));
        }
        std::pair<CIDirEntryRefCountPtr, long> handed{kept.reference, *kept.item};
        LeaveCriticalSection(m_lock);
        return handed;
    }

    bool AllDropped()
    {
        EnterCriticalSection(m_lock);
        bool dropped = true;
        for (const Kept& kept : m_kept)
            dropped = dropped && kept.item == nullptr && kept.reference.IsNull();
        LeaveCriticalSection(m_lock);
        return dropped;
    }

private:
    struct Kept {
        CIDirEntryRefCountPtr reference;
        long* item = nullptr;
    };

    void Released(IDirEntry* entry)
    {
        for (Kept& kept : m_kept) {
            if (reinterpret_cast<IDirEntry*>(kept.item) != entry || kept.reference.GetRefCount() != 1)
                continue;
            Kept doomed = std::move(kept);
            kept.item = nullptr;
            doomed.reference.Release();
            delete doomed.item;
        }
    }

    static inline ReferenceKeeper* s_current = nullptr;
    CRITICAL_SECTION* m_lock;
    std::array<Kept, kSlots> m_kept;
    long m_stamps = 0;
};

TEST_F(EntryTablesTest, EntriesHandedOutCopiedReleasedAndDroppedOnEightThreadsStayAliveWhileHeld)
{
    ReferenceKeeper keeper(&m_lock);
    SetIDirEntryReleaseNotice(&ReferenceKeeper::Notice);
    std::atomic<int> wrongStamps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                auto [reference, stamp] = keeper.Get((t + i) % ReferenceKeeper::kSlots);
                CIDirEntryRefCountPtr copy(reference);
                CIDirEntryRefCountPtr other;
                other = copy;
                reference.Release();
                // Still held: the entry is the one handed out, not freed and made again.
                if (*reinterpret_cast<const long*>(other.GetEntry()) != stamp)
                    ++wrongStamps;
                copy.Release();
                if (*reinterpret_cast<const long*>(other.GetEntry()) != stamp)
                    ++wrongStamps;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrongStamps.load());
    // Every entry left once its last component let go: no notice was lost.
    EXPECT_TRUE(keeper.AllDropped());
}

} // namespace
