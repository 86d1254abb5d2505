/*
 * Checks MulDiv, which multiplies two ints, divides by a third and rounds to the nearest int, with
 * halves going away from zero.
 */
#include "platform/base/WinMath.h"

#include <gtest/gtest.h>

#include <climits>

static_assert(MulDiv(3, 1, 2) == 2, "usable in constant expressions");

TEST(WinMath, MulDivRoundsHalvesAwayFromZero)
{
    // The product must be held in more than 32 bits: 100000 * 100000 / 7 is 1428571428.57, which
    // rounds to a result that fits. A zero divisor or a result outside int gives -1, which is also
    // an ordinary result, as -1 * 1 / 1 would be.
    struct Case {
        int number, numerator, denominator, expected;
    } cases[] = {
        {10, 3, 4, 8},   // 7.5
        {10, 3, -4, -8}, // -7.5
        {-10, 3, 4, -8},
        {-10, -3, 4, 8},
        {-5, 1, 2, -3}, // -2.5: away from zero, not towards +infinity
        {5, 1, 2, 3},
        {7, 1, 3, 2}, // 2.33
        {-7, 1, 3, -2},
        {8, 1, 3, 3}, // 2.67
        {1, 1, 3, 0},
        {-1, 1, 3, 0},
        {0, 5, -7, 0},
        {96, 72, 96, 72},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product needs 62 bits
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1}, // 2^31 does not fit
        {INT_MIN, 1, -1, -1},
        {100000, 100000, 3, -1},         // 3.3e9 does not fit
        {100000, 100000, 7, 1428571429}, // fits only after dividing
        {5, 7, 0, -1},                   // zero divisor
        {0, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}
