/*
 * Checks how a set of options creates, shares, loads and saves its groups. A getter makes its
 * group on first use and loads it from the set's registry key; the set then keeps it, so later
 * calls and dependent groups get the same object. Values reach the store through SaveAll or when
 * the set is destroyed, though some groups are left out of the second way. The tests change values
 * through a guard's Lock and read the result from the store with ReadStored, past the groups
 * themselves.
 */
#include "options/COptions.h"

#include "core/RegistrySettings.h"
#include "tests/options/EveryOptionGroup.h"
#include "tests/options/OptionsTestSupport.h"
#include "tests/support/RegistryKeyTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using options_test::AskEveryGroup;
using orquil::test::KeyLastWrite;

namespace option_set_test {

// Shared by the tests here, so a check that a value is absent holds only if the key starts without
// it.
constexpr char16_t kSetKey[] = u"Software\\ZEL Systems\\Orquil Vantor 7 Test";

TEST(OptionSet, OneGetterTwiceHandsOutOneGroupAndTwoSetsTwo)
{
    COptions first(kSetKey);
    COptions second(kSetKey);
    // The handle and the guard are temporaries that end with this statement. The pointer stays
    // usable because the set itself keeps the group.
    CFileListOptions* a = first.GetFileListOptions().GetGuard().Lock();
    CFileListOptions* b = first.GetFileListOptions().GetGuard().Lock();
    CFileListOptions* c = second.GetFileListOptions().GetGuard().Lock();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The main and the RAW-processing file lists are two groups of one set.
    EXPECT_NE(a, first.GetRawProcessFileListOptions().GetGuard().Lock());
}

TEST(OptionSet, DeletingASetWritesWhatItMadeButTheExplicitlySavedGroups)
{
    struct WrittenCase {
        const char16_t* value;
        bool written;
    };
    // The getters below do not ask for the thumbnail group, yet ThumbWidth is expected: the online
    // thumbnail group depends on that group and causes it to be made.
    const WrittenCase cases[] = {
        {u"FLStyle", true},
        {u"ThumbWidth", true},
        {u"PreviewMode", true},
        {u"Dither8", true},
        {u"ConfirmDelete", true},
        {u"MoveCopyTab", true},
        {u"FolderTreeMode", true},
        {u"SearchType", true},
        {u"OflSortField", true},
        {u"OnlineThumbWidth", true},
        {u"OpenMediaWithDefaultPlayer", true},
        // Reached only through SaveAll or an explicit Save.
        {u"AutoSaveDevelopSettings", false},
        {u"ShowEditModeIcons", false},
        {u"ViewerZoomMode", false},
    };
    {
        // The returned handles are dropped at once. Calling the getter is enough to create the
        // group, and the end of this block destroys the set and triggers the writing.
        COptions set(kSetKey);
        set.GetViewerOptions();
        set.GetEditModeOptions();
        set.GetDevelopModeOptions();
        set.GetDisplayOptions();
        set.GetFolderTreeOptions();
        set.GetMoveCopyOptions();
        set.GetFileOperationOptions();
        set.GetBrowserOptions();
        set.GetSearchOptions();
        set.GetOnlineFileListOptions();
        set.GetOnlineThumbnailOptions();
        set.GetOnlineOptions();
        set.GetMediaOptions();
    }
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
        EXPECT_EQ(options_test::ReadStored(kSetKey, c.value).has_value(), c.written);
    }
}

TEST(OptionSet, UnaskedGroupIsNeitherReadNorWritten)
{
    // Planted before the set exists, so a set that loaded its groups on construction would show 7
    // below and not 9.
    ASSERT_TRUE(options_test::WriteStoredDword(kSetKey, u"PreviewMode", 7));
    {
        COptions set(kSetKey);
        set.GetThumbnailOptions();
        // Read only when first asked: a value changed after the set was made is what loads.
        ASSERT_TRUE(options_test::WriteStoredDword(kSetKey, u"PreviewMode", 9));
        EXPECT_EQ(set.GetBrowserOptions().GetGuard().Lock()->PreviewMode, 9u);
    }
    {
        COptions set(kSetKey);
        set.GetThumbnailOptions();
    }
    // Neither set asked for the groups behind these values, so destroying the sets must not have
    // put defaults into the store.
    EXPECT_FALSE(options_test::ReadStored(kSetKey, u"FLStyle").has_value());
    EXPECT_FALSE(options_test::ReadStored(kSetKey, u"ConfirmDelete").has_value());
    EXPECT_FALSE(options_test::ReadStored(kSetKey, u"Dither8").has_value());
}

TEST(OptionSet, SaveAllWritesEveryCreatedGroupAndTheLastSaveWins)
{
    COptions first(kSetKey);
    COptions second(kSetKey);
    first.GetDevelopModeOptions().GetGuard().Lock()->AutoSaveDevelopSettings = 1;
    // Both groups are loaded before either set saves. The second save must therefore replace the 1
    // that the first one stored in the meantime.
    second.GetDevelopModeOptions().GetGuard().Lock()->AutoSaveDevelopSettings = 0;
    first.GetThumbnailOptions().GetGuard().Lock()->ThumbWidth = 200;
    first.SaveAll();
    EXPECT_EQ(options_test::ReadStored(kSetKey, u"AutoSaveDevelopSettings")->Dword(), 1u);
    EXPECT_EQ(options_test::ReadStored(kSetKey, u"ThumbWidth")->Dword(), 200u);
    second.SaveAll();
    EXPECT_EQ(options_test::ReadStored(kSetKey, u"AutoSaveDevelopSettings")->Dword(), 0u);
    // Only groups this set made are saved.
    EXPECT_EQ(options_test::ReadStored(kSetKey, u"ThumbWidth")->Dword(), 200u);
}

TEST(OptionSet, GroupOutlivesItsLastOutsideReference)
{
    COptions set(kSetKey);
    CBrowserOptions* first = nullptr;
    {
        auto browser = set.GetBrowserOptions();
        auto guard = browser.GetGuard();
        first = guard.Lock();
        first->PreviewDelay = 42;
    }
    auto again = set.GetBrowserOptions();
    EXPECT_EQ(again.GetGuard().Lock(), first);
    EXPECT_EQ(again.GetGuard().Lock()->PreviewDelay, 42u);
    // One reference belongs to the set and one to this handle.
    EXPECT_GE(again.GetRefCount(), 2);
}

TEST(OptionSet, EightThreadsAskingOneGroupOfAFreshSetGetOneObject)
{
    // Creation can race only on the first request, so each round needs a new set.
    for (int round = 0; round < 4; ++round) {
        COptions set(kSetKey);
        std::atomic<int> ready{0};
        std::vector<CFileOperationOptions*> seen(8, nullptr);
        std::vector<std::thread> threads;
        // The vector has its full size before the threads start, and each thread writes its own
        // element, so the results need no lock.
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                // Holds the threads back until the last one has arrived, so that they call the
                // getter at nearly the same time. The 8 must equal the size of the vector: with
                // fewer threads the loop would not end.
                while (ready.load() < 8) {
                }
                auto group = set.GetFileOperationOptions();
                auto guard = group.GetGuard();
                seen[i] = guard.Lock();
                guard.Lock()->SaveOriginals = DWORD(i);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (CFileOperationOptions* group : seen)
            EXPECT_EQ(group, seen[0]);
        // Eight null pointers would also be equal to one another.
        EXPECT_NE(seen[0], nullptr);
    }
}

TEST(OptionSet, DependentGroupsShareTheSetsGroups)
{
    COptions set(kSetKey);
    auto online = set.GetOnlineThumbnailOptions();
    auto thumbnails = set.GetThumbnailOptions();
    thumbnails.GetGuard().Lock()->ThumbAspect = 1.25f;
    // Asks the online group after the change to the thumbnail group.
    EXPECT_EQ(online.GetGuard().Lock()->GetThumbnailBoxSize(), (ThumbnailBoxSize{75, 100}));
    // The dependent group's getter made the thumbnail group once, not a second copy.
    EXPECT_EQ(thumbnails.GetRefCount(), 3);
}

TEST(OptionSet, ASaveStoresWhatChangedAndLeavesUnchangedKeysUntouched)
{
    // A sub-key of its own, deleted first, so that leftovers from an earlier run cannot affect the
    // times compared below.
    const std::u16string key = std::u16string(kSetKey) + u"\\Unchanged";
    RegDeleteKeyTree(HKEY_CURRENT_USER, key.c_str());
    {
        COptions set(key);
        // SaveAll covers just the groups that were created, so they have to be asked for first.
        AskEveryGroup(set);
        set.SaveAll();
    }
    const std::uint64_t saved = KeyLastWrite(key);
    // The burn basket has a sub-key with values of its own, so its time is compared separately.
    const std::uint64_t savedBasket = KeyLastWrite(key + u"\\BurnBasket");
    // Two zero times would make the comparisons below pass without a key having been written.
    ASSERT_NE(saved, 0u);
    ASSERT_NE(savedBasket, 0u);
    {
        // Loaded and saved again (SaveAll, then each group on its way out) without a change.
        COptions set(key);
        AskEveryGroup(set);
        set.SaveAll();
    }
    EXPECT_EQ(KeyLastWrite(key), saved);
    EXPECT_EQ(KeyLastWrite(key + u"\\BurnBasket"), savedBasket);
    {
        COptions set(key);
        AskEveryGroup(set);
        // Adding 1 to the loaded value guarantees a real change, whatever the default is.
        const DWORD width = set.GetThumbnailOptions().GetGuard().Lock()->ThumbWidth;
        set.GetThumbnailOptions().GetGuard().Lock()->ThumbWidth = width + 1;
        set.SaveAll();
        EXPECT_EQ(options_test::ReadStored(key, u"ThumbWidth")->Dword(), width + 1);
    }
    EXPECT_NE(KeyLastWrite(key), saved);
}

} // namespace option_set_test
