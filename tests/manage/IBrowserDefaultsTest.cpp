// What a frame that keeps the interface's base bodies answers, and that those bodies let go of
// the entries and tables they were given by value.

#include "browser/IBrowser.h"
#include "filemodel/CDirEntry.h"
#include "tests/support/FakeBrowserFrame.h"

#include <gtest/gtest.h>

namespace {

// Live CountedEntry objects: the constructor adds one and the destructor takes one away, so zero
// means that every reference to them was let go.
int g_liveCountedEntries = 0;

class CountedEntry final : public CDirEntry {
public:
    CountedEntry() : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, nullptr) { ++g_liveCountedEntries; }
    ~CountedEntry() override { --g_liveCountedEntries; }
};

// The calls go through an IBrowser reference, as the program makes them. The inner scope ends both
// entry pointers before the last count, so a count above zero there can only come from a body that
// kept or leaked a reference.
TEST(IBrowserDefaultsTest, ByValueArgumentsAreReleased)
{
    orquil::test::FakeBrowserFrame frame;
    IBrowser& browser = frame;
    {
        const DirEntryRefCountPtr entry(new CountedEntry);
        ASSERT_EQ(g_liveCountedEntries, 1);
        EXPECT_EQ(browser.OnOverlayIconClicked(entry, POINT{1, 2}, 3, 1), 0);
        EXPECT_EQ(browser.OnOverlayIconRightClicked(entry, POINT{1, 2}, 0, 0), 0);
        EXPECT_EQ(browser.ShowPlugInView(entry), 0);
        browser.SetCurrentFolder(entry);
        EXPECT_FALSE(browser.ExcludeFolder(nullptr, 1, entry, 0, 0));
        // Starts out non-null, so that a null result shows that the base body clears the parameter
        // and does not just leave it alone.
        DirEntryRefCountPtr current(new CountedEntry);
        browser.GetCurrentFolder(current);
        EXPECT_TRUE(current.IsNull());
    }
    EXPECT_EQ(g_liveCountedEntries, 0);
}

// Every out parameter and return value must be a definite "nothing", because a caller may use a
// frame that overrides none of these methods. The observable is the exception: it must be the very
// frame object.
TEST(IBrowserDefaultsTest, BaseBodiesAnswerNothing)
{
    orquil::test::FakeBrowserFrame frame;
    IBrowser& browser = frame;
    const GUID guid{};
    EXPECT_EQ(browser.GetInterface(guid), nullptr);
    EXPECT_EQ(browser.GetCustomValue(), 0);
    EXPECT_EQ(browser.BeginSearch(nullptr), 0);
    EXPECT_EQ(browser.SuspendFolderWatching(), 0);
    EXPECT_EQ(browser.GetPlayingAudioItemID(), 0);
    EXPECT_FALSE(browser.IsUserSortOrderActive());
    DirEntryRefCountPtr folder;
    EXPECT_FALSE(browser.GetSingleScopeFolder(folder));
    EXPECT_EQ(browser.BrowseFolderPath(u"/x", 0), 0);
    EXPECT_EQ(browser.IsComparatorActive(), 0);
    EXPECT_TRUE(browser.GetAccelerators().empty());
    EXPECT_EQ(browser.GetFileListController(), nullptr);
    EXPECT_EQ(browser.GetComponentManager(), nullptr);
    EXPECT_EQ(browser.IsHostedView(), 0);
    EXPECT_EQ(browser.GetHostFrame(), nullptr);
    ScopeSortField sort;
    browser.GetSortField(sort);
    EXPECT_EQ(sort.field, -1);
    // The frame is its own notification hub.
    EXPECT_EQ(browser.GetObservable(), static_cast<Observable*>(&browser));
}

} // namespace
