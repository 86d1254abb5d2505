#include "options/COptions.h"

#include "tests/options/OptionRowCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace online_file_list_options_test {

using options_test::kProgramKey;
using options_test::ReadStored;
using options_test::WriteStoredDword;

std::u16string OflName(const char* pattern, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return std::u16string(name, name + std::strlen(name));
}

void PlantOnlineColumn(int n, std::int32_t tag, std::int32_t width)
{
    ASSERT_TRUE(WriteStoredDword(kProgramKey, OflName("OflColumn%02d_Tag", n), DWORD(tag)));
    ASSERT_TRUE(WriteStoredDword(kProgramKey, OflName("OflColumn%02d_Group", n), 1));
    ASSERT_TRUE(WriteStoredDword(kProgramKey, OflName("OflColumn%02d_Width", n), DWORD(width)));
}

struct OnlineValueRow {
    const char16_t* name;
    DWORD loadDefault;
    DWORD planted;
    DWORD written; // after loading the planted value
    DWORD reset;
};

TEST(OnlineFileListGroup, PlainValuesDefaultsFlagsAndReset)
{
    const OnlineValueRow rows[] = {
        {u"OflSortField", 4, 9, 9, 4},
        {u"OflSortOrder", 1, 5, 1, 1}, // any non-zero number is on, written back as 1
        {u"OflViewMode", 0, 3, 3, 0},
        {u"OflShowDataTransferWarning", 1, 0, 0, 1},
        {u"OflImageHighlighting", 0, 2, 2, 0},
    };
    {
        COptions set(kProgramKey);
        set.GetOnlineFileListOptions();
    }
    for (const OnlineValueRow& row : rows) {
        SCOPED_TRACE(options_test::RowName({row.name, 0, {}}));
        EXPECT_EQ(ReadStored(kProgramKey, row.name)->Dword(), row.loadDefault);
        ASSERT_TRUE(WriteStoredDword(kProgramKey, row.name, row.planted));
    }
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"OflColumnCount", 1));
    PlantOnlineColumn(0, 18, 70);
    {
        COptions set(kProgramKey);
        set.GetOnlineFileListOptions();
    }
    for (const OnlineValueRow& row : rows) {
        SCOPED_TRACE(options_test::RowName({row.name, 0, {}}));
        EXPECT_EQ(ReadStored(kProgramKey, row.name)->Dword(), row.written);
    }
    {
        COptions set(kProgramKey);
        auto online = set.GetOnlineFileListOptions();
        online.GetGuard().Lock()->SetDefaults();
    }
    for (const OnlineValueRow& row : rows) {
        SCOPED_TRACE(options_test::RowName({row.name, 0, {}}));
        EXPECT_EQ(ReadStored(kProgramKey, row.name)->Dword(), row.reset);
    }
    // SetDefaults keeps the columns.
    EXPECT_EQ(ReadStored(kProgramKey, u"OflColumnCount")->Dword(), 1u);
    EXPECT_EQ(ReadStored(kProgramKey, u"OflColumn00_Width")->Dword(), 70u);
}

TEST(OnlineFileListGroup, NoColumnsGiveTheFourDefaults)
{
    // A zero count with stray column values stored: the strays are ignored.
    ASSERT_TRUE(WriteStoredDword(kProgramKey, u"OflColumnCount", 0));
    PlantOnlineColumn(0, 99, 5);
    {
        COptions set(kProgramKey);
        auto online = set.GetOnlineFileListOptions();
        auto guard = online.GetGuard();
        COnlineFileListOptions* group = guard.Lock();
        ASSERT_EQ(group->GetColumnCount(), 4);
        EXPECT_EQ(group->GetColumn(0), (OnlineColumnInfo{4, 1, 100}));
        EXPECT_EQ(group->GetColumn(3), (OnlineColumnInfo{47, 3, 100}));
        EXPECT_EQ(group->GetColumnOrder(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    }
    EXPECT_EQ(ReadStored(kProgramKey, u"OflColumnCount")->Dword(), 4u);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(ReadStored(kProgramKey, OflName("OflColumnOrder_%02d", n))->Dword(), DWORD(n));
    EXPECT_EQ(ReadStored(kProgramKey, u"OflColumn01_Tag")->Dword(), 9u);
}

TEST(OnlineFileListGroup, HandEditedCountsAndOrdersStayInBounds)
{
    struct Case {
        const char* what;
        DWORD count;
        int planted;
        std::vector<DWORD> order;
        int loaded;
        std::vector<std::int32_t> loadedOrder;
    };
    const Case cases[] = {
        {"as stored", 3, 3, {2, 0, 1}, 3, {2, 0, 1}},
        {"huge count", 0xFFFFFF, 2, {1, 0}, 2, {1, 0}},
        {"repeats", 3, 3, {1, 1, 0}, 3, {0, 1, 2}},
        {"out of range", 2, 2, {0, 2}, 2, {0, 1}},
        {"missing order entries read 0", 3, 3, {2}, 3, {0, 1, 2}},
        {"negative count", DWORD(-1), 2, {0, 1}, 4, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
        ASSERT_TRUE(WriteStoredDword(kProgramKey, u"OflColumnCount", c.count));
        for (int n = 0; n < c.planted; ++n)
            PlantOnlineColumn(n, 200 + n, 60);
        for (std::size_t n = 0; n < c.order.size(); ++n)
            ASSERT_TRUE(WriteStoredDword(kProgramKey, OflName("OflColumnOrder_%02d", int(n)), c.order[n]));
        COptions set(kProgramKey);
        auto online = set.GetOnlineFileListOptions();
        auto guard = online.GetGuard();
        EXPECT_EQ(guard.Lock()->GetColumnCount(), c.loaded);
        EXPECT_EQ(guard.Lock()->GetColumnOrder(), c.loadedOrder);
    }
}

TEST(OnlineFileListGroup, FollowsTheFramesFileListGroup)
{
    COptions set(kProgramKey);
    auto fileList = set.GetFileListOptions();
    auto online = set.GetOnlineFileListOptions();
    {
        auto guard = fileList.GetGuard();
        guard.Lock()->ShowGrid = 1;
        guard.Lock()->FullRowSelect = 0;
    }
    auto guard = online.GetGuard();
    EXPECT_EQ(guard.Lock()->GetShowGrid(), 1u);
    EXPECT_EQ(guard.Lock()->GetFullRowSelect(), 0u);
    EXPECT_EQ(guard.Lock()->GetHighlightSortColumn(), 1u);
}

} // namespace online_file_list_options_test
