// Deleted entries against the scope (same entry) and changed entries against the selection
// (same asset).

#include "manage/ChangedEntryMatching.h"
#include "FrameTestEntries.h"

#include <gtest/gtest.h>

namespace {

using orquil::browser::AnySameAsset;
using orquil::browser::AnySameEntry;
using orquil::test::MakeNamedEntry;

// Builds a table by adding the entries in the order given. A null entry is passed on to Add like
// the others, which the last row of the scope cases relies on.
CDirRefTable TableOf(std::initializer_list<DirEntryRefCountPtr> entries)
{
    CDirRefTable table;
    for (const DirEntryRefCountPtr& entry : entries)
        table.Add(entry);
    return table;
}

// The table of cases covers a match anywhere in the lists, an empty list on either side, and a
// null on both sides, which must not count as a common entry.
TEST(ChangedEntryMatchingTest, DeletedEntryShownInScope)
{
    const DirEntryRefCountPtr a = MakeNamedEntry("a"), b = MakeNamedEntry("b"), c = MakeNamedEntry("c");
    const DirEntryRefCountPtr elsewhere = MakeNamedEntry("d");
    // Another entry of the same file is not the same entry.
    const DirEntryRefCountPtr otherOfA = MakeDirEntry(a->GetAsset(), DirEntryRefCountPtr(), nullptr);
    // In the second row b is the second of two deleted entries, and in the third row a is the last
    // of four, so a search that stops early fails here.
    const struct {
        CDirRefTable scope;
        CDirRefTable deleted;
        bool shown;
    } cases[] = {
        {TableOf({a, b, c}), TableOf({elsewhere}), false},
        {TableOf({a, b, c}), TableOf({elsewhere, b}), true},
        {TableOf({a}), TableOf({elsewhere, c, b, a}), true},
        {TableOf({a, b}), TableOf({otherOfA}), false},
        {TableOf({}), TableOf({a}), false},
        {TableOf({a}), TableOf({}), false},
        {TableOf({DirEntryRefCountPtr(), a}), TableOf({DirEntryRefCountPtr()}), false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(AnySameEntry(test.scope, test.deleted), test.shown)
            << orquil::test::NamesOf(test.scope) << " / " << orquil::test::NamesOf(test.deleted);
}

TEST(ChangedEntryMatchingTest, ChangedAssetSelected)
{
    const DirEntryRefCountPtr a = MakeNamedEntry("a"), b = MakeNamedEntry("b"), c = MakeNamedEntry("c");
    const DirEntryRefCountPtr otherOfA = MakeDirEntry(a->GetAsset(), DirEntryRefCountPtr(), nullptr);
    // Two entries without an asset. Their asset pointers are equal because both are null, and that
    // must not pass for the same asset.
    const DirEntryRefCountPtr noAsset1 = MakeDirEntry(nullptr, DirEntryRefCountPtr(), nullptr);
    const DirEntryRefCountPtr noAsset2 = MakeDirEntry(nullptr, DirEntryRefCountPtr(), nullptr);
    // The entries differ but share a's asset, so this is a match here, while the same pair fails
    // by entry in the test above.
    EXPECT_TRUE(AnySameAsset(TableOf({b, a}), TableOf({otherOfA})));
    EXPECT_TRUE(AnySameAsset(TableOf({c}), TableOf({a, b, c})));
    EXPECT_FALSE(AnySameAsset(TableOf({a, b}), TableOf({c})));
    // noAsset1 stands in both tables and still gives no match, since the comparison goes by asset
    // and there is none.
    EXPECT_FALSE(AnySameAsset(TableOf({noAsset1}), TableOf({noAsset2, noAsset1})));
    EXPECT_FALSE(AnySameAsset(TableOf({}), TableOf({a})));
}

} // namespace
