// The items of one delete: entries kept alive by their table, file records shared and never
// owned, null items ignored, a table never adding from itself, out-of-range answers null.

#include "FakeFolderServices.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/folders/BrowseJobList.h"
#include "filemodel/folders/DeleteOperationTables.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

// Two tests drive containers that differ in who owns their items. The first builds file operation
// groups over real files in a temporary folder, adds them by address to a table of records, copies
// entries from there into a table of entries, and watches a reference count rise and fall. The
// second puts heap-allocated jobs into a list and lets each job count its own deletion, which
// shows whether the list or the test still owned it.
TEST(DeleteOperationTableTest, EntriesAndFileRecords)
{
    ScopedTempDir dir;
    for (const char* name : {"a.jpg", "a.xmp", "b.jpg"})
        WriteFile(dir.path() / name, "x");
    FakeFolderDataManager manager(U16(dir.path()));
    DirEntryRefCountPtr a = manager.Entry(u"a.jpg");
    DirEntryRefCountPtr sidecar = manager.Entry(u"a.xmp");
    DirEntryRefCountPtr b = manager.Entry(u"b.jpg");

    // The first group carries two entries, its main file and a sidecar, and the second only one.
    // So AddAllFrom on record 0 fills positions 0 and 1 of the entry table, and record 1 lands at
    // position 2.
    FileOperationGroup first{MakeSaverEntry(a, nullptr), {MakeSaverEntry(sidecar, nullptr)}};
    FileOperationGroup second{MakeSaverEntry(b, nullptr), {}};
    CFileOpFileDeleteOperationTable records;
    EXPECT_EQ(records.GetKind(), 0);
    records.Add(&first);
    records.Add(nullptr);
    records.Add(&second);
    ASSERT_EQ(records.GetCount(), 2);
    EXPECT_TRUE(records.GetEntry(1) == b);
    EXPECT_TRUE(records.GetEntry(2).IsNull());
    EXPECT_EQ(records.GetRecord(-1), nullptr);
    // Adding from itself still answers true; only the unchanged count shows that nothing was
    // added.
    EXPECT_TRUE(records.AddFrom(records, 0));
    EXPECT_EQ(records.GetCount(), 2);

    CDirEntryDeleteOperationTable entries;
    EXPECT_EQ(entries.GetKind(), 1);
    EXPECT_FALSE(entries.AddAllFrom(nullptr));
    EXPECT_TRUE(entries.AddAllFrom(records.GetRecord(0)));
    entries.Add({});
    EXPECT_TRUE(entries.AddFrom(records, 1));
    EXPECT_TRUE(entries.AddFrom(entries, 0));
    ASSERT_EQ(entries.GetCount(), 3);
    EXPECT_TRUE(entries.GetEntry(0) == a);
    EXPECT_TRUE(entries.GetEntry(1) == sidecar);
    EXPECT_TRUE(entries.GetEntry(2) == b);
    EXPECT_TRUE(entries.GetEntry(3).IsNull());
    // A table of entries has no file records to give.
    EXPECT_FALSE(records.AddFrom(entries, 0));

    // The table keeps its entries alive.
    const int count = b.UseCount();
    {
        // The extra reference lives exactly as long as this table, so the closing brace must give
        // it back.
        CDirEntryDeleteOperationTable copy;
        copy.AddFrom(entries, 2);
        EXPECT_EQ(b.UseCount(), count + 1);
    }
    EXPECT_EQ(b.UseCount(), count);
}

TEST(BrowseJobListTest, JobsComeAndGoAndTheRestAreDeletedWithTheList)
{
    struct CountedJob final : BrowseJob {
        explicit CountedJob(int& deleted) : m_deleted(deleted) {}
        ~CountedJob() override { ++m_deleted; }
        int& m_deleted;
    };
    int deleted = 0;
    auto* first = new CountedJob(deleted);
    auto* second = new CountedJob(deleted);
    {
        BrowseJobList list;
        list.AddJob(first);
        list.AddJob(nullptr);
        list.AddJob(second);
        EXPECT_EQ(list.GetCount(), 2);
        // RemoveJob takes the job out without deleting it, so the test has to delete it at the
        // end. Removing it a second time changes nothing.
        list.RemoveJob(first);
        list.RemoveJob(first);
        EXPECT_EQ(list.GetCount(), 1);
        list.Lock();
        EXPECT_EQ(list.GetAt(0), second);
        EXPECT_EQ(list.GetAt(1), nullptr);
        list.Unlock();
    }
    EXPECT_EQ(deleted, 1); // the job still listed
    delete first;
    EXPECT_EQ(deleted, 2);
}

} // namespace
} // namespace orquil::test
