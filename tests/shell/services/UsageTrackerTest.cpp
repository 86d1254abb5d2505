// The table of fixed command names: built by the first executed command, released at exit.
#include "shell/services/COrquilUsageTracker.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class UsageTrackerTest : public testing::Test {
protected:
    // The table is shared by the whole process, so it is released before and after each test.
    // Otherwise the tests that expect no table would depend on the order in which they run.
    void SetUp() override { ReleaseUsageTracker(); }
    void TearDown() override { ReleaseUsageTracker(); }
};

TEST_F(UsageTrackerTest, OnlyAnExecutedCommandBuildsTheTable)
{
    // A command-state update and a handler query leave it absent.
    OnFrameCommandRouted(1, false);
    // Only a first argument of 0 together with false counts as an executed command; each of these
    // two calls breaks one half of that.
    OnFrameCommandRouted(0, true);
    EXPECT_EQ(GetUsageTracker(), nullptr);

    OnFrameCommandRouted(0, false);
    const COrquilUsageTracker* first = GetUsageTracker();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCount(), 536u);

    OnFrameCommandRouted(0, false);
    EnsureUsageTracker();
    // The same address after another command and an explicit ensure: the table is built once and
    // then kept.
    EXPECT_EQ(GetUsageTracker(), first);
}

// The answer tells whether there was a table to release, so a second release in a row is harmless
// and gives 0.
TEST_F(UsageTrackerTest, ReleaseAnswersOneThenZero)
{
    EXPECT_EQ(ReleaseUsageTracker(), 0);
    EnsureUsageTracker();
    EXPECT_EQ(ReleaseUsageTracker(), 1);
    EXPECT_EQ(GetUsageTracker(), nullptr);
    EXPECT_EQ(ReleaseUsageTracker(), 0);
}

TEST_F(UsageTrackerTest, NamesByCommandId)
{
    EnsureUsageTracker();
    const COrquilUsageTracker& table = *GetUsageTracker();
    struct Case {
        std::uint32_t id;
        const char16_t* name; // null: no row
    };
    // The rows sit at the edges of the id ranges, with their neighbours that have none: 2016 has a
    // name and 2017 has not, 22214 is found and 22215 is not.
    const Case cases[] = {
        {159, u"TOOLS_BATCH"},
        {1992, u"NEXTIMAGE"},
        {1993, u"PREVIMAGE"},
        {2000, u"VIEW_BURNBASKETBAR"},
        {2001, u"VIEW_FOLDERTREE"},
        {2016, u"VIEW_CUSTOMIZE"},
        {2017, nullptr},
        {2102, u"FILE_OPEN1"},
        {2109, u"TRAY_SCREENCAPTURE"},
        {2113, u"TRAY_ABOUT"},
        {2115, u"RATING_ONE"},
        {2429, u"ACCELERATOR2970"},
        {2548, u"CMDEXT_START"},
        {2549, nullptr},
        {2599, nullptr},
        {2600, u"CMDEXT_END"},
        {2679, u"IMAGE_DECODER_HELP_FIRST"},
        {2700, nullptr},
        {2710, u"IMAGE_DECODER_HELP_LAST"},
        {2850, u"ARCHIVE_HELP_LAST"},
        {2851, nullptr},
        {22152, u"VIEW_MAP"},
        {22214, u"FILE_SHAREONLINE"},
        {0, nullptr},
        {158, nullptr},
        {22215, nullptr},
    };
    for (const Case& c : cases) {
        const std::u16string* name = table.FindName(c.id);
        if (!c.name) {
            EXPECT_EQ(name, nullptr) << c.id;
            continue;
        }
        // Stops before the null pointer would be dereferenced in the next line.
        ASSERT_NE(name, nullptr) << c.id;
        EXPECT_EQ(*name, c.name) << c.id;
    }
}

TEST_F(UsageTrackerTest, EveryNameOnceAndInItsForm)
{
    EnsureUsageTracker();
    const COrquilUsageTracker& table = *GetUsageTracker();
    std::set<std::u16string> names;
    std::size_t found = 0;
    // 22214 is the highest id with a row, so the scan meets the whole table, and the number found
    // must equal the 536 that GetCount() reports.
    for (std::uint32_t id = 0; id <= 22214; ++id) {
        const std::u16string* name = table.FindName(id);
        if (!name)
            continue;
        ++found;
        // insert() reports false for a name already in the set, which exposes two ids that share
        // one name.
        EXPECT_TRUE(names.insert(*name).second) << id;
        for (char16_t c : *name)
            EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') << id;
    }
    EXPECT_EQ(found, 536u);
    // Between each pair of block bounds no id has a row.
    const std::pair<std::uint32_t, std::uint32_t> blocks[] = {{2548, 2600}, {2601, 2620}, {2621, 2671},
                                                              {2679, 2710}, {2711, 2740}, {2741, 2760},
                                                              {2761, 2790}, {2791, 2820}, {2821, 2850}};
    // Both bounds have a row and everything strictly between has none: for {2548, 2600} the ids
    // 2549 to 2599 must give null.
    for (const auto& [first, last] : blocks) {
        EXPECT_NE(table.FindName(first), nullptr) << first;
        EXPECT_NE(table.FindName(last), nullptr) << last;
        for (std::uint32_t id = first + 1; id < last; ++id)
            EXPECT_EQ(table.FindName(id), nullptr) << id;
    }
}

} // namespace
