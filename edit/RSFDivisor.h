#pragma once
// The reduced-size divisor of the fast preview pass: the fast pass renders at 1/D of the preview
// scale so that it takes about 30 ms. Measured at divisor 1, raised after a slow failed render,
// reset when the zoom changes.

struct RSFDivisor {
    int divisor = 1;
    int lastMilliseconds = 0;
    int numerator = 1;
    int denominator = 1;

    void Reset()
    {
        divisor = 1;
        numerator = 1;
        denominator = 1;
    }
    /// Feeds the time of one render at zoom n/d; increment is for a render that failed or was cut.
    void Update(int milliseconds, bool increment, int n, int d);
};
