/*
 * Runs a table of values through ApproximateFraction and compares the numerator and denominator it
 * writes through its two pointers with the expected pair.
 */
#include "core/ApproximateFraction.h"

#include <gtest/gtest.h>

namespace {

TEST(ApproximateFraction, ConvergentsWithinTheLimit)
{
    struct Case {
        double x;
        int limit;
        int numerator, denominator;
    };
    // The limit bounds the denominator alone: 355/113 passes under 200, while 112 rules out 113
    // and gives 333/106.
    const Case cases[] = {
        {1.5, 200, 3, 2},        {0.75, 200, 3, 4},       {4.0, 200, 4, 1},      {1.3333333, 200, 4, 3},
        {16.0 / 9.0, 200, 16, 9}, {0.6667, 200, 2, 3},     {3.14159265, 200, 355, 113},
        {3.14159265, 112, 333, 106}, {1.5, 1, 1, 1},      {0.75, 1, 1, 1},       {0.1, 1, 0, 1},
        {0.0, 200, 0, 1},
    };
    for (const Case& c : cases) {
        int numerator = -1, denominator = -1;
        ApproximateFraction(c.x, c.limit, &numerator, &denominator);
        EXPECT_EQ(numerator, c.numerator) << c.x << " limit " << c.limit;
        EXPECT_EQ(denominator, c.denominator) << c.x << " limit " << c.limit;
    }
}

} // namespace
