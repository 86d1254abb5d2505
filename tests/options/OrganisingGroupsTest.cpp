/*
 * Checks the burn basket, calendar and category tree groups: their defaults, what SetDefaults
 * resets or keeps, and how they treat odd stored data. The tables feed the shared row checks, and
 * the other tests plant raw values, construct a group to load them and look at its fields. A group
 * writes itself back when it goes out of scope, so the inner blocks matter: the store is read
 * after they close. The basket has a sub-key of its own, while the calendar and category groups
 * share the main key.
 */
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

#include <atomic>

namespace organising_groups_test {

using namespace options_test;

const std::u16string kBasketKey = std::u16string(kOptionKey) + u"\\BurnBasket";

// A row holds the value's name, its default on a fresh store and what SetDefaults puts there. With
// std::nullopt in the last place, as for CalendarViewMode, SetDefaults leaves the value as it is.
const DwordCase kBasketValues[] = {
    {u"VaultrineIdMode", 1, 1},
    {u"BurnBasketShowWelcomePage", 1, 1},
    {u"ViewerWarning", 1, 1},
    {u"ShowOptions", 0, 0},
    {u"IncludeCatalog", 1, 1},
    {u"ShowMultiSessionWarning", 1, 1},
    {u"ShowAssociatedFilesWarning", 1, 1},
};

const DwordCase kCalendarValues[] = {
    {u"CalendarViewMode", 0, std::nullopt}, {u"CalendarUse24HourClock", 0, 0}, {u"CalendarStartOfWeek", 0, 0},
    {u"CalendarUseFileListFilters", 0, 0},  {u"CalendarGroupName", 8, 8},      {u"CalendarTagName", 83, 83},
};

const DwordCase kCategoryValues[] = {
    {u"ShowCategoryTreeEasySelect", 1, 1},
    {u"EnableCategoryTreeEasySelectTooltip", 1, 1},
    {u"CategoryTreeMatchAll", 0, std::nullopt},
    {u"KeywordTreeMatchAll", 0, std::nullopt},
    {u"CategoryTreeSavedSearchesMatchAll", 0, std::nullopt},
    {u"CategoryTreeIncludeSubCategories", 0, std::nullopt},
    {u"CategoryConfirmDelWithAssigned", 1, 1},
    {u"CategoryConfirmDelWithSubDirs", 1, 1},
    {u"CategoryConfirmFileRemoval", 1, 1},
    {u"CategoryExpandedStates", 127, 127},
    {u"CategoryShowIcons", 1, 1},
    {u"CategoryShowAssignButtons", 0, 0},
    {u"ShowImageWellDlg", 1, 1},
    {u"ShowUncategorizedDlg", 1, 1},
    {u"ShowUnratedDlg", 1, 1},
    {u"ShowUnlabeledDlg", 1, 1},
};

// Starts at a number that is none of the modes used below, so a sink that was not called is
// noticed.
std::atomic<std::int32_t> g_modeSeen{-100};

class OrganisingGroups : public testing::Test {
protected:
    // The sink belongs to the class and not to one basket. Left in place, it would also be called
    // for baskets made by later tests.
    void TearDown() override { CBurnBasketOptions::SetIdModeSink(nullptr); }
};

TEST_F(OrganisingGroups, EveryValueWithItsDefaultsAndResets)
{
    CheckFreshDefaults<CBurnBasketOptions>(kBasketKey, kBasketValues);
    CheckSetDefaults<CBurnBasketOptions>(kBasketKey, kBasketValues);
    CheckFreshDefaults<CCalendarViewOptions>(kOptionKey, kCalendarValues);
    CheckSetDefaults<CCalendarViewOptions>(kOptionKey, kCalendarValues);
    CheckFreshDefaults<CCategoryTreeOptions>(kOptionKey, kCategoryValues);
    CheckSetDefaults<CCategoryTreeOptions>(kOptionKey, kCategoryValues);
    ExpectStoredDword(kOptionKey, u"CommonlyUsedSize", 0);
    // An empty block is not stored at all, in contrast to the empty calendar text below, which is
    // stored as an empty string.
    EXPECT_FALSE(ReadStored(kOptionKey, u"CommonlyUsedSizeBytes"));
    ExpectStoredText(kOptionKey, u"CalendarYearTime", u"");
}

TEST_F(OrganisingGroups, DefaultFoldersAndPaneRatio)
{
    {
        CBurnBasketOptions basket(kBasketKey);
        EXPECT_NE(basket.BurnBasketTempFolder.find(u"/ZEL Systems/Burn Basket/70Vantor"), std::u16string::npos);
        EXPECT_FALSE(basket.BurnBasketLoadSaveFolder.empty());
        // Changed first, so that SetDefaults has something to put back.
        basket.BurnBasketTempFolder = u"/tmp/mine";
        basket.SetDefaults();
        EXPECT_EQ(basket.BurnBasketTempFolder, CBurnBasketOptions::DefaultTempFolder());
    }
    const std::optional<RawValue> ratio = ReadStored(kBasketKey, u"PaneSizeRatio");
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->type, DWORD(REG_BINARY));
    // Two 32-bit numbers, low byte first: 2 and 8.
    EXPECT_EQ(ratio->bytes, (std::vector<BYTE>{2, 0, 0, 0, 8, 0, 0, 0}));
    // The basket group lives in its own sub-key only.
    EXPECT_FALSE(ReadStored(kOptionKey, u"PaneSizeRatio"));

    struct Case {
        std::vector<BYTE> stored;
        std::int32_t first, second;
    };
    // The stored block counts only if it has exactly 8 bytes. With 4, 9 or no bytes the group
    // falls back to 2 and 8 and uses no part of the block.
    const Case cases[] = {
        {{5, 0, 0, 0, 6, 0, 0, 0}, 5, 6},
        {{5, 0, 0, 0}, 2, 8},
        {{5, 0, 0, 0, 6, 0, 0, 0, 7}, 2, 8},
        {{}, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.size());
        ASSERT_TRUE(WriteStored(kBasketKey, u"PaneSizeRatio", REG_BINARY, c.stored));
        CBurnBasketOptions basket(kBasketKey);
        EXPECT_EQ(basket.PaneSizeRatio[0], c.first);
        EXPECT_EQ(basket.PaneSizeRatio[1], c.second);
        // The first case is the one that proves this: 5 and 6 must stay, whereas the others
        // already hold the default 2 and 8.
        basket.SetDefaults();
        EXPECT_EQ(basket.PaneSizeRatio[0], c.first) << "SetDefaults keeps the ratio";
    }

    CCategoryTreeOptions category(kOptionKey);
    EXPECT_NE(category.CategoryBurnImageLocation.find(u"/ZEL Systems/Orquil"), std::u16string::npos);
}

TEST_F(OrganisingGroups, TheLoadedModeGoesToTheFolderModel)
{
    CBurnBasketOptions::SetIdModeSink([](std::int32_t mode) { g_modeSeen = mode; });
    // Each mode differs from the one before, so a missed call would leave the old number behind
    // and fail the check. The mode is passed on during construction, with no further call needed.
    for (std::int32_t mode : {0, 2, 1}) {
        ASSERT_TRUE(WriteStoredDword(kBasketKey, u"VaultrineIdMode", DWORD(mode)));
        CBurnBasketOptions basket(kBasketKey);
        EXPECT_EQ(g_modeSeen.load(), mode);
    }
}

TEST_F(OrganisingGroups, BasketFileListValuesAppearOnlyAfterTheyWereAskedFor)
{
    {
        COptions set(kOptionKey);
        set.GetBurnBasketOptions();
    }
    // The set was given the main key, yet the basket's value is found in the sub-key, so the set
    // adds that part of the path.
    ASSERT_TRUE(ReadStored(kBasketKey, u"VaultrineIdMode"));
    {
        COptions set(kOptionKey);
        auto basketRef = set.GetBurnBasketOptions();
        auto guard = basketRef.GetGuard();
        CBurnBasketOptions* basket = guard.Lock();
        auto first = basket->GetFileListOptions();
        auto second = basket->GetFileListOptions();
        // Two requests give one file list group, and it uses the basket's sub-key, apart from the
        // main file list's values.
        EXPECT_EQ(first.GetGuard().Lock(), second.GetGuard().Lock());
        EXPECT_EQ(first.GetGuard().Lock()->GetKeyPath(), kBasketKey);
    }
}

TEST_F(OrganisingGroups, CommonlyUsedBlockFollowsItsSize)
{
    const std::vector<BYTE> block{1, 2, 3, 4, 5};
    {
        CCategoryTreeOptions category(kOptionKey);
        // The pointer and the count describe the block; the group stores both the bytes and a
        // separate size of 5.
        category.SetCommonlyUsed(block.data(), DWORD(block.size()));
    }
    ExpectStoredDword(kOptionKey, u"CommonlyUsedSize", 5);
    {
        CCategoryTreeOptions category(kOptionKey);
        EXPECT_EQ(category.CommonlyUsedSizeBytes, block);
        // Size 0 with the block still there: the block is not read, and Save leaves it in place.
        category.SetCommonlyUsed(nullptr, 0);
    }
    ASSERT_TRUE(ReadStored(kOptionKey, u"CommonlyUsedSizeBytes"));
    {
        CCategoryTreeOptions category(kOptionKey);
        EXPECT_TRUE(category.CommonlyUsedSizeBytes.empty());
    }
    // The block has now outlasted two groups that were destroyed with size 0.
    EXPECT_EQ(ReadStored(kOptionKey, u"CommonlyUsedSizeBytes")->bytes, block);

    // A hand-edited size larger than the block never sizes anything: the block's own size wins.
    ASSERT_TRUE(WriteStoredDword(kOptionKey, u"CommonlyUsedSize", 0x7FFFFFFF));
    {
        CCategoryTreeOptions category(kOptionKey);
        EXPECT_EQ(category.CommonlyUsedSizeBytes, block);
        EXPECT_EQ(category.CommonlyUsedSize, 5u);
    }
    // A size without a block reads as none.
    ASSERT_TRUE(WriteStoredDword(kOptionKey, u"CommonlyUsedSize", 12));
    // The block is deleted through the registry calls themselves, since the group leaves it in
    // place even when its size is 0. What remains is the size 12 with nothing behind it.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kOptionKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegDeleteValueW(key, u"CommonlyUsedSizeBytes");
    RegCloseKey(key);
    CCategoryTreeOptions category(kOptionKey);
    EXPECT_EQ(category.CommonlyUsedSize, 0u);
}

TEST_F(OrganisingGroups, CalendarTextsRoundTripAndSetDefaultsKeepsViewMode)
{
    {
        CCalendarViewOptions calendar(kOptionKey);
        // All three fields are changed before SetDefaults, which makes the difference visible: the
        // tag name goes from 90 back to 83, while the view mode and the time text keep their new
        // values.
        calendar.CalendarViewMode = 3;
        calendar.CalendarDayTime = u"HH:mm";
        calendar.CalendarTagName = 90;
        calendar.SetDefaults();
        EXPECT_EQ(calendar.CalendarViewMode, 3u);
        EXPECT_EQ(calendar.CalendarTagName, 83u);
        EXPECT_EQ(calendar.CalendarDayTime, u"HH:mm");
    }
    // A second group reads what the first stored on leaving its block, so the kept values are
    // shown to reach the store as well.
    CCalendarViewOptions calendar(kOptionKey);
    EXPECT_EQ(calendar.CalendarDayTime, u"HH:mm");
    EXPECT_EQ(calendar.CalendarViewMode, 3u);
}

} // namespace organising_groups_test
