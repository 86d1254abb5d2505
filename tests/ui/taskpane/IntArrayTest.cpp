#include "ui/taskpane/CIntArray.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <stdexcept>

namespace {

TEST(IntArray, StartsEmptyWithRoomForSixteen)
{
    CIntArray a;
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 16);
}

TEST(IntArray, ElementAtGrowsCountAndCapacity)
{
    struct Case {
        int index;
        int capacity;
        int count;
    };
    // From an empty array: inside the capacity only the count moves; beyond it the capacity becomes
    // the larger of one and a half times itself and index + 1.
    const Case cases[] = {{0, 16, 1}, {10, 16, 11}, {15, 16, 16}, {16, 24, 17}, {100, 101, 101}};
    for (const Case& c : cases) {
        CIntArray a;
        a.ElementAt(c.index) = 7;
        EXPECT_EQ(a.GetCapacity(), c.capacity) << c.index;
        EXPECT_EQ(a.GetCount(), c.count) << c.index;
        EXPECT_EQ(a.ElementAt(c.index), 7) << c.index;
    }
}

TEST(IntArray, KeepsValuesAcrossGrowthAndCopies)
{
    CIntArray a;
    for (int i = 0; i < 40; ++i)
        a.ElementAt(i) = i * 3;
    CIntArray copy(a);
    CIntArray assigned;
    assigned = a;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(copy.ElementAt(i), i * 3);
        EXPECT_EQ(assigned.ElementAt(i), i * 3);
    }
    EXPECT_EQ(copy.GetCapacity(), a.GetCapacity());
    a.ElementAt(0) = -1;
    EXPECT_EQ(copy.ElementAt(0), 0);
}

TEST(IntArray, ClearAndReserve)
{
    CIntArray a;
    a.ElementAt(50) = 1;
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 16);
    a.ElementAt(9) = 2;
    a.Reserve(4);
    EXPECT_EQ(a.GetCapacity(), 4);
    EXPECT_EQ(a.GetCount(), 4);
    a.Reserve(200);
    EXPECT_EQ(a.GetCapacity(), 200);
}

TEST(IntArray, RefusesNegativeIndexesAndImpossibleSizes)
{
    CIntArray a;
    a.ElementAt(3) = 5;
    EXPECT_THROW(a.ElementAt(-1), std::out_of_range);
    EXPECT_THROW(a.ElementAt(std::numeric_limits<int>::min()), std::out_of_range);
    EXPECT_THROW(a.ElementAt(std::numeric_limits<int>::max()), std::bad_alloc);
    // The array is untouched by the refused calls.
    EXPECT_EQ(a.GetCount(), 4);
    EXPECT_EQ(a.GetCapacity(), 16);
    EXPECT_EQ(a.ElementAt(3), 5);
}

} // namespace
