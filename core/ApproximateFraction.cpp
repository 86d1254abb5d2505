/*
 * Builds the convergents of x one after another and hands back the last one within the limit, as 3
 * and 2 for 1.5.
 */
#include "core/ApproximateFraction.h"

#include <cstdint>

void ApproximateFraction(double x, int limit, int* numerator, int* denominator)
{
    std::int64_t p1 = 1, p2 = 0; // p(k-1), p(k-2)
    std::int64_t q1 = 0, q2 = 1;
    double e = x;
    std::int64_t a = static_cast<std::int64_t>(x);
    std::int64_t p = 0, q = 1;
    for (;;) {
        p = a * p1 + p2;
        q = a * q1 + q2;
        p2 = p1;
        p1 = p;
        q2 = q1;
        q1 = q;
        if (e == static_cast<double>(a))
            break;
        e = 1.0 / (e - static_cast<double>(a));
        if (e > 2147483647.0)
            break;
        a = static_cast<std::int64_t>(e);
        // Tested before p and q move on: with limit 1, 1.5 would need denominator 2, so 1 / 1
        // stays the answer.
        if (a * q1 + q2 > limit)
            break;
    }
    if (numerator)
        *numerator = static_cast<int>(p);
    if (denominator)
        *denominator = static_cast<int>(q);
}
