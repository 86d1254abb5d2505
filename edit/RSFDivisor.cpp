/*
 * Sets the divisor after one render: up by one when a slow render failed, otherwise from a table
 * of bounds.
 */
#include "edit/RSFDivisor.h"

#include <algorithm>

void RSFDivisor::Update(int milliseconds, bool increment, int n, int d)
{
    if (increment && milliseconds > 30) {
        ++divisor;
    } else if (milliseconds > 0) {
        const double r = 30.0 / milliseconds;
        struct Step {
            double below;
            int divisor;
        };
        // Each bound is about 1 / D², the share of pixels left: 300 ms give r = 0.1, below 0.111,
        // so 3.
        static constexpr Step steps[] = {{0.01, 10}, {0.01234, 9}, {0.015625, 8}, {0.0204, 7}, {0.0277, 6},
                                         {0.04, 5},  {0.0625, 4},  {0.111, 3},    {0.25, 2}};
        for (const Step& step : steps) {
            if (r < step.below) {
                divisor = step.divisor;
                break;
            }
        }
    }
    divisor = std::clamp(divisor, 1, 10);
    lastMilliseconds = milliseconds;
    numerator = n;
    denominator = d;
}
