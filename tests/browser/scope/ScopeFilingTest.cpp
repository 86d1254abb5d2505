// Filing a listing on several threads (how the entries are split and that each range is filed
// once, on the thread it belongs to) and the file-type test of the listed entries.

#include "ScopeTestSupport.h"
#include "browser/scope/ScopeFiling.h"
#include "core/ThreadLib.h"
#include "core/ThreadStore.h"
#include "filemodel/CGroupTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace orquil::test {
namespace {

using namespace orquil::scope;

// The number of ranges is the smaller of the processors and the started chunks of 250 entries, and
// the last range takes the remainder. 251 entries on 8 processors are two started chunks, so 251 /
// 2 = 125 gives 0-125 and 125-251. 751 on 3 would be four chunks but gets three ranges. No entries
// give no range at all.
TEST(ScopeFilingTest, RangesSplitByStartedChunksAndProcessors)
{
    struct Case {
        int entries;
        int processors;
        std::vector<FilingRange> ranges;
    };
    const Case cases[] = {
        {0, 4, {}},
        {1, 8, {{0, 1}}},
        {250, 8, {{0, 250}}},
        {500, 4, {{0, 250}, {250, 500}}},
        {1001, 2, {{0, 500}, {500, 1001}}},
        {1000, 2, {{0, 500}, {500, 1000}}},
        {251, 8, {{0, 125}, {125, 251}}},
        {5000, 1, {{0, 5000}}},
        {751, 3, {{0, 250}, {250, 500}, {500, 751}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries on " << c.processors);
        EXPECT_EQ(SplitFilingRanges(c.entries, c.processors), c.ranges);
    }
}

TEST(ScopeFilingTest, WorkersFileTheirRangesAndTheCallerTheLast)
{
    // Comes before RunFilingRanges, which starts threads. Both tests that file ranges call it
    // themselves, so either can run alone.
    ThreadLib::Initialize();
    struct Case {
        int entries;
        int processors;
    };
    // 100 entries on 4 processors make a single range, the case in which the caller does
    // everything and no worker is needed.
    for (const Case c : {Case{500, 4}, Case{1001, 2}, Case{251, 8}, Case{2000, 4}, Case{100, 4}}) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries on " << c.processors);
        CThreadStore store;
        // Atomics can't be copied or moved, so the vector gets its full size here and never grows.
        // Several threads may then count in it without the lock.
        std::vector<std::atomic<int>> filed(static_cast<std::size_t>(c.entries));
        std::mutex lock;
        std::vector<std::pair<FilingRange, std::thread::id>> seen;
        RunFilingRanges(c.entries, c.processors, store, [&](int first, int end, const std::function<bool()>&) {
            for (int i = first; i < end; ++i)
                filed[static_cast<std::size_t>(i)].fetch_add(1);
            // Guards seen, which every range appends to from its own thread. The order of its
            // elements is the order in which ranges finish, so the checks below must not rely on
            // it.
            std::lock_guard guard(lock);
            seen.push_back({{first, end}, std::this_thread::get_id()});
        });
        // An entry that no range covers would stay at 0, and one covered by two ranges would reach
        // 2, so this catches both gaps and overlaps.
        EXPECT_TRUE(std::all_of(filed.begin(), filed.end(), [](const std::atomic<int>& n) { return n.load() == 1; }));
        const std::vector<FilingRange> expected = SplitFilingRanges(c.entries, c.processors);
        ASSERT_EQ(seen.size(), expected.size());
        // Compares two truths: the calling thread filed this range exactly when it is the last
        // one. That fails both if a worker takes the last range and if the caller takes an earlier
        // one.
        for (const auto& [range, thread] : seen)
            EXPECT_EQ(thread == std::this_thread::get_id(), range == expected.back());
        // Every worker has gone from the store once the call returns.
        EXPECT_EQ(store.GetCount(), 0);
    }
}

TEST(ScopeFilingTest, ARangeOfWorkersFillsOneGroupTable)
{
    ThreadLib::Initialize();
    ScopeEntries entries;
    CDirRefTable listing;
    for (int i = 0; i < 600; ++i)
        listing.Add(entries.File("img" + std::to_string(i) + ".jpg"));
    // One table is shared by all the ranges, so AddEntry is called from several threads at once.
    // 600 entries on 3 processors split into three ranges of 200.
    CGroupTable table;
    CThreadStore store;
    RunFilingRanges(listing.GetCount(), 3, store, [&](int first, int end, const std::function<bool()>& stop) {
        // Asks stop before each entry, so a stopped range ends early and leaves its remaining
        // entries unfiled. The full count below therefore also shows that no range was stopped.
        for (int i = first; i < end && !stop(); ++i)
            table.AddEntry(listing.GetAt(i));
    });
    EXPECT_EQ(table.GetTotalEntryCount(true), 600);
}

class FileTypeFilterTest : public testing::Test {
protected:
    // Keeps the table's order, so comparing the names checks the order of the entries as well as
    // which ones are there.
    std::vector<std::u16string> Names(const CDirRefTable& table)
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < table.GetCount(); ++i)
            names.push_back(table.GetAt(i)->GetName());
        return names;
    }
    ScopeEntries entries;
};

TEST_F(FileTypeFilterTest, DefaultsShowAllButHiddenFilesAndSidecarsInAnyCase)
{
    // Only the last extension counts: f.thm.jpg is an image, and thm has no extension, so both
    // stay. The hidden file is missing from both lists: removed names the sidecars left out, not
    // everything that isn't shown.
    CDirRefTable source = entries.Files({"a.jpg", "b.THM", "c.xmp", "d.XMP", ".hidden.jpg", "e.txt", "thm", "f.thm.jpg"});
    source.Add(entries.Folder("sub"));
    CDirRefTable result;
    CDirRefTable removed;
    ApplyFileTypeFilter(FileTypeOptions{}, source, result, removed, true);
    EXPECT_EQ(Names(result), (std::vector<std::u16string>{u"a.jpg", u"e.txt", u"thm", u"f.thm.jpg", u"sub"}));
    EXPECT_EQ(Names(removed), (std::vector<std::u16string>{u"b.THM", u"c.xmp", u"d.XMP"}));
}

TEST_F(FileTypeFilterTest, OptionsDecideEachKind)
{
    struct Case {
        const char* what;
        FileTypeOptions options;
        std::vector<std::u16string> shown;
    };
    FileTypeOptions imagesOnly;
    imagesOnly.showAll = false;
    imagesOnly.showFolders = false;
    imagesOnly.showArchives = false;
    imagesOnly.showMedia = false;
    // The option sets are built by copying earlier ones, so each must be complete before the next
    // is taken from it. A switch added to imagesOnly further down wouldn't reach the copies.
    FileTypeOptions foldersAndXmp = imagesOnly;
    foldersAndXmp.showImages = false;
    foldersAndXmp.showFolders = true;
    foldersAndXmp.showXmp = true;
    // A folder's listing names the sidecars the type options leave out; a catalogue result does not.
    FileTypeOptions listedImagesAndXmp = imagesOnly;
    listedImagesAndXmp.showXmp = true;
    listedImagesAndXmp.listing = true;
    FileTypeOptions listedFoldersAndXmp = foldersAndXmp;
    listedFoldersAndXmp.listing = true;
    FileTypeOptions listedImagesOnly = imagesOnly;
    listedImagesOnly.listing = true;
    FileTypeOptions withHidden;
    withHidden.showHidden = true;
    withHidden.showThm = true;
    FileTypeOptions calendar;
    // Narrows the result to images although the other options keep their defaults, so the archive,
    // the text file and the folder drop out. Hidden images still need showHidden.
    calendar.calendarOnlyImages = true;
    FileTypeOptions calendarHidden = calendar;
    calendarHidden.showHidden = true;
    const Case cases[] = {
        {"images only", imagesOnly, {u"a.jpg"}},
        {"folders and sidecars", foldersAndXmp, {u"sub"}},
        {"a listing's images and xmp files", listedImagesAndXmp, {u"a.jpg", u"c.xmp"}},
        {"a listing's folders and xmp files", listedFoldersAndXmp, {u"c.xmp", u"sub"}},
        {"a listing without xmp files", listedImagesOnly, {u"a.jpg"}},
        {"everything", withHidden, {u"a.jpg", u"b.thm", u".h.jpg", u"p.zip", u"e.txt", u"sub"}},
        {"calendar", calendar, {u"a.jpg"}},
        {"calendar with hidden files", calendarHidden, {u"a.jpg", u".h.jpg"}},
    };
    CDirRefTable source = entries.Files({"a.jpg", "b.thm", "c.xmp", ".h.jpg", "p.zip", "e.txt"});
    source.Add(entries.Folder("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDirRefTable result;
        CDirRefTable removed;
        ApplyFileTypeFilter(c.options, source, result, removed, true);
        EXPECT_EQ(Names(result), c.shown);
    }
}

TEST_F(FileTypeFilterTest, WithoutClearFirstTheResultIsAppendedTo)
{
    CDirRefTable result = entries.Files({"old.jpg"});
    CDirRefTable removed;
    ApplyFileTypeFilter(FileTypeOptions{}, entries.Files({"new.jpg"}), result, removed, false);
    EXPECT_EQ(Names(result), (std::vector<std::u16string>{u"old.jpg", u"new.jpg"}));
    // The same result table is passed again on purpose: it holds old.jpg and new.jpg from the
    // appending call, and clearing first leaves new.jpg once, not twice.
    ApplyFileTypeFilter(FileTypeOptions{}, entries.Files({"new.jpg"}), result, removed, true);
    EXPECT_EQ(Names(result), (std::vector<std::u16string>{u"new.jpg"}));
}

} // namespace
} // namespace orquil::test
