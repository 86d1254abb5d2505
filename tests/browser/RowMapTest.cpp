// The rows of each entry in the grouped list: kept sorted and unique, looked up by entry ID.

#include "browser/CAFLDirEntryMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Every case feeds one entry's rows to a map in the listed order and reads them back through
// Lookup, so sorting and dropping of doubles are checked on the stored result, not on the return
// value of AddRow.
TEST(RowMapTest, RowsOfAnEntryStaySortedAndUnique)
{
    struct Case {
        std::vector<int> added;
        std::vector<int> kept;
    };
    // The orders are chosen for where a new row lands: in the descending case each insert goes to
    // the front, and in the last one every row after 100 lands between two stored ones (50 between
    // 0 and 100, then 75 between 50 and 100).
    const Case cases[] = {
        {{7, 3, 7, 5}, {3, 5, 7}},
        {{1}, {1}},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{10, 30, 20, 25, 15, 30, 10}, {10, 15, 20, 25, 30}},
        {{0, 100, 50, 75, 60, 55, 52}, {0, 50, 52, 55, 60, 75, 100}},
    };
    for (const Case& c : cases) {
        // The cases share ID 42, so each needs its own map; otherwise the rows of the case before
        // would still be found under that ID.
        CAFLDirEntryMap map;
        for (int row : c.added)
            map.AddRow(42, row);
        CSortedIntArray rows;
        ASSERT_TRUE(map.Lookup(42, rows));
        EXPECT_EQ(rows.Values(), c.kept);
    }
}

TEST(RowMapTest, AMissingEntryLeavesTheOutputAsItWas)
{
    CAFLDirEntryMap map;
    map.AddRow(1, 4);
    CSortedIntArray rows;
    // 99 is a marker: a Lookup that cleared or filled its output on a miss would lose it.
    rows.InsertUnique(99);
    EXPECT_FALSE(map.Lookup(2, rows));
    EXPECT_EQ(rows.Values(), std::vector<int>{99});

    map.RemoveAll();
    EXPECT_FALSE(map.Lookup(1, rows));
    EXPECT_EQ(rows.Values(), std::vector<int>{99});
    EXPECT_EQ(map.GetCount(), 0);
}

// The map against a plain map of sets over fills that grow it, repeat rows, give an entry several
// rows out of order, use any ID (zero, negative, colliding low bits) and empty it between fills.
TEST(RowMapTest, EveryEntryKeepsItsRowsAcrossFillsAndEmptying)
{
    struct Fill {
        const char* what;
        std::vector<std::pair<std::int32_t, int>> rows;
    };
    std::vector<Fill> fills = {
        {"one row each", {{1, 1}, {2, 2}, {3, 3}}},
        {"a repeated row", {{7, 4}, {7, 4}, {8, 5}}},
        {"several rows out of order", {{5, 9}, {5, 2}, {5, 6}, {5, 2}, {6, 1}}},
        {"any ID", {{0, 3}, {-1, 4}, {INT32_MIN, 5}, {INT32_MAX, 6}, {1 << 16, 7}, {2 << 16, 8}}},
        {"empty", {}},
    };
    Fill big{"growing past its room", {}};
    // The IDs are multiples of 64, so their low six bits are all zero, which makes them collide in
    // a table that picks its slot by those bits.
    for (int i = 0; i < 5000; ++i)
        big.rows.push_back({i * 64, i});
    // Every 97th ID gets a second, larger row long after its first: i = 97 ends with rows 97 and
    // 9903.
    for (int i = 0; i < 5000; i += 97)
        big.rows.push_back({i * 64, 10000 - i});
    fills.push_back(big);

    CAFLDirEntryMap map;
    // The second round repeats the small fills in a map that has already grown to 5000 entries and
    // been emptied.
    for (int round = 0; round < 2; ++round) {
        for (const Fill& fill : fills) {
            SCOPED_TRACE(fill.what);
            map.RemoveAll();
            std::map<std::int32_t, std::set<int>> expected;
            for (const auto& [id, row] : fill.rows) {
                map.AddRow(id, row);
                expected[id].insert(row);
            }
            // GetCount counts entries, not rows: the three adds of the repeated row fill give 2.
            EXPECT_EQ(map.GetCount(), static_cast<int>(expected.size()));
            for (const auto& [id, rows] : expected) {
                CSortedIntArray got;
                ASSERT_TRUE(map.Lookup(id, got)) << id;
                EXPECT_EQ(got.Values(), std::vector<int>(rows.begin(), rows.end())) << id;
            }
            // The entries of the fill before are gone, and a miss leaves the caller's rows alone.
            CSortedIntArray untouched;
            untouched.InsertUnique(42);
            for (std::int32_t absent : {11, 12, -7, 5000 * 64})
                if (!expected.count(absent)) {
                    EXPECT_FALSE(map.Lookup(absent, untouched)) << absent;
                    EXPECT_EQ(untouched.Values(), std::vector<int>{42});
                }
        }
    }
}

TEST(RowMapTest, InsertPositionsAndInvalidIndices)
{
    CSortedIntArray rows;
    for (int value : {10, 20, 30, 40})
        rows.InsertUnique(value);
    struct Case {
        int value;
        int lo;
        int hi;
        int expected;
    };
    // The bounds are inclusive indices, and the result is the place of the first larger value, or
    // -1 if the value is present. 25 within 2..3 gives 2, in front of 30, while 45 gives 4, one
    // past the end.
    const Case cases[] = {
        {5, 0, 3, 0}, {10, 0, 3, -1}, {15, 0, 3, 1}, {25, 0, 3, 2}, {35, 0, 3, 3},
        {40, 0, 3, -1}, {45, 0, 3, 4}, {30, 1, 3, -1}, {25, 2, 3, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows.FindInsertPos(c.value, c.lo, c.hi), c.expected) << c.value;
    // Four values have indices 0 to 3, so an upper bound of 4 is as invalid as a lower bound of
    // -1.
    EXPECT_THROW(rows.FindInsertPos(1, 0, 4), std::invalid_argument);
    EXPECT_THROW(rows.FindInsertPos(1, -1, 2), std::invalid_argument);
    EXPECT_FALSE(rows.InsertUnique(20));
    EXPECT_EQ(rows.GetSize(), 4);
}

} // namespace
