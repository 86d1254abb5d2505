#pragma once
// A real number as a fraction whose denominator stays within a limit, by the convergents of its
// continued fraction (crop proportions such as 1.5 become 3 / 2).

/// limit >= 1; x non-negative with an integer part that fits in 32 bits.
void ApproximateFraction(double x, int limit, int* numerator, int* denominator);
