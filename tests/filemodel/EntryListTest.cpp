// Entry lists: growth by 64, empty references ignored, moves counted in the shortened list,
// reordering by a permutation, the walk, and the entries kept alive by their slots.

#include "FakeEntryServices.h"
#include "filemodel/CDirRefTable.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

// Entries are built with a pointer to m_manager, so the manager sits in the fixture, which
// outlives the lists and references local to a test body.
class EntryListTest : public ::testing::Test {
protected:
    // Builds a new asset and a new entry on each call, so two calls with the same name give two
    // different entries. The Find test relies on that.
    DirEntryRefCountPtr Make(const std::u16string& name)
    {
        auto asset = std::make_shared<CAsset>(u"/list/" + name, DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                              &m_manager, false, false);
        return MakeDirEntry(std::move(asset), {}, &m_manager);
    }
    // Joins the names in walk order, so with one-letter names the order of a whole list can be
    // compared as a single string.
    std::u16string Names(CDirRefTable& list)
    {
        std::u16string names;
        for (const DirEntryRefCountPtr& entry : list)
            names += entry->GetName();
        return names;
    }

    FakeDataManager m_manager;
};

TEST_F(EntryListTest, GrowsBy64AndKeepsItsEntriesInOrder)
{
    CDirRefTable list;
    EXPECT_EQ(list.GetCapacity(), 32);
    std::vector<DirEntryRefCountPtr> made;
    // 97 is 32 + 64 + 1. The 33rd entry takes the capacity from 32 to 96, and the 97th takes it
    // from 96 to 160.
    for (int i = 0; i < 97; ++i) {
        made.push_back(Make(u"e"));
        list.Add(made.back());
        if (i == 31) {
            EXPECT_EQ(list.GetCapacity(), 32);
        } else if (i == 32) {
            EXPECT_EQ(list.GetCapacity(), 96);
        }
    }
    EXPECT_EQ(list.GetCapacity(), 160);
    ASSERT_EQ(list.GetCount(), 97);
    for (int i = 0; i < 97; ++i)
        EXPECT_TRUE(list.GetAt(i) == made[static_cast<std::size_t>(i)]);
    // The requested size comes on top of the 32 slots a default list starts with: 10 + 32 = 42.
    EXPECT_EQ(CDirRefTable(10).GetCapacity(), 42);
}

TEST_F(EntryListTest, EmptyReferencesAndOutOfRangeIndexesChangeNothing)
{
    CDirRefTable list;
    list.Add({});
    list.InsertAt(0, {});
    EXPECT_EQ(list.GetCount(), 0);
    list.Add(Make(u"A"));
    list.Add(Make(u"B"));
    // With two entries the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side.
    list.RemoveAt(-1);
    list.RemoveAt(2);
    list.SetAt(2, Make(u"X"));
    list.Move(1, 1);
    // Index 3 would leave a gap after two entries and is ignored. Index 2, used further down,
    // equals the count and appends.
    list.InsertAt(3, Make(u"Y"));
    EXPECT_EQ(Names(list), u"AB");
    EXPECT_TRUE(list.GetAt(5).IsNull());
    list.InsertAt(2, Make(u"C"));
    EXPECT_EQ(Names(list), u"ABC");
}

TEST_F(EntryListTest, MoveCountsTheTargetInTheShortenedList)
{
    struct Case {
        int from, to;
        const char16_t* expected;
    };
    // The entry is taken out first and the target index is read in what remains. For 0 to 2,
    // removing A leaves BCD, and A goes in at index 2 to give BCAD. For 1 to 3, ACD remains and
    // index 3 is its end, so B comes last.
    for (const Case& c : {Case{0, 2, u"BCAD"}, Case{3, 0, u"DABC"}, Case{1, 3, u"ACDB"}}) {
        CDirRefTable list;
        for (const char16_t* name : {u"A", u"B", u"C", u"D"})
            list.Add(Make(name));
        list.Move(c.from, c.to);
        EXPECT_EQ(Names(list), c.expected) << c.from << "->" << c.to;
    }
}

TEST_F(EntryListTest, PermuteMovesTheReferencesAndRefusesAnOrderThatIsNoPermutation)
{
    CDirRefTable list;
    const DirEntryRefCountPtr a = Make(u"a"), b = Make(u"b"), c = Make(u"c");
    for (const DirEntryRefCountPtr& entry : {a, b, c})
        list.Add(entry);
    // Each number names the old slot that supplies the new position: old slot 2 (c) comes first,
    // then 0 (a), then 1 (b). Reading the order the other way round would give bca.
    list.Permute({2, 0, 1});
    EXPECT_EQ(Names(list), u"cab");
    // One reference is the local variable and the other is the list slot. The copies in the loop's
    // braced list are gone by now.
    EXPECT_EQ(a.UseCount(), 2) << "moved, not copied";
    // A slot named twice, one left out, an index outside the list, a short order: nothing changes.
    for (const std::vector<std::uint32_t>& order :
         std::vector<std::vector<std::uint32_t>>{{0, 0, 1}, {0, 1, 3}, {0, 1}, {}}) {
        list.Permute(order);
        EXPECT_EQ(Names(list), u"cab");
    }
    EXPECT_EQ(b.UseCount(), 2);
    EXPECT_EQ(c.UseCount(), 2);
}

TEST_F(EntryListTest, WalkFindAndCopies)
{
    CDirRefTable list;
    DirEntryRefCountPtr a = Make(u"A"), b = Make(u"B"), c = Make(u"C");
    for (const auto& entry : {a, b, c})
        list.Add(entry);
    EXPECT_TRUE(list.GetFirst() == a);
    EXPECT_TRUE(list.GetNext() == b);
    EXPECT_TRUE(list.GetNext() == c);
    // Walking past the end stays at the end: a further GetNext neither wraps round to the first
    // entry nor fails.
    EXPECT_TRUE(list.GetNext().IsNull());
    EXPECT_TRUE(list.GetNext().IsNull());
    EXPECT_EQ(list.Find(b), 1);
    // Find goes by the identity of the entry, so a new entry that is also named B is not found.
    EXPECT_EQ(list.Find(Make(u"B")), -1);

    CDirRefTable copy(list);
    EXPECT_FALSE(copy.OwnsItems());
    copy.RemoveAt(0);
    EXPECT_EQ(list.GetCount(), 3) << "copies share entries, not slots";
    // The same entry may fill two slots; SetAt does not look for duplicates.
    list.SetAt(0, c);
    EXPECT_EQ(Names(list), u"CBC");
}

TEST_F(EntryListTest, DestroyingTheListReleasesItsEntries)
{
    // The test keeps its own share of the asset, so that the last check can tell whether the entry
    // has let go of its share.
    auto asset = std::make_shared<CAsset>(u"/list/kept.jpg", DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                          &m_manager, false, false);
    DirEntryRefCountPtr kept = MakeDirEntry(asset, {}, &m_manager);
    {
        CDirRefTable list;
        list.Add(kept);
        // No variable refers to this second entry, so the list holds its one lasting reference
        // until DeleteAt.
        list.Add(MakeDirEntry(std::make_shared<CAsset>(u"/list/only.jpg", DirEntryRefCountPtr(),
                                                       DirEntryRefCountPtr(), &m_manager, false, false),
                              {}, &m_manager));
        EXPECT_EQ(kept.UseCount(), 2);
        list.DeleteAt(1);
        EXPECT_EQ(list.GetCount(), 1);
    }
    EXPECT_EQ(kept.UseCount(), 1);
    // This gives up the last reference to the entry. Its destruction drops its share of the asset,
    // which leaves the one held by the test.
    kept.Release();
    EXPECT_EQ(asset.use_count(), 1);
}

} // namespace
} // namespace orquil::test
