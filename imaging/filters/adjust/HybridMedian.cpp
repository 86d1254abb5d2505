/*
 * Removes isolated outliers while thin lines survive, using nothing but medians of three and five
 * samples. Blend shares the rows over threads for both sample sizes; away from the sides it takes
 * the medians in a vectorised loop, and within two columns of a side it calls Pixel, which holds
 * the coordinates inside the picture. Both paths must combine the lines in the same way, or the
 * side columns would be filtered differently from the rest. The threads have a row counter and a
 * stop flag in common.
 */
#include "imaging/filters/adjust/HybridMedian.h"

#include "imaging/filters/adjust/TeamSize.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Minimum and maximum written as selects, which the vectoriser takes.
template <class T> T Low(T a, T b)
{
    return b < a ? b : a;
}
template <class T> T High(T a, T b)
{
    return a < b ? b : a;
}

// Holds c between the smaller and the larger of a and b: for 9, 2, 5 the bounds are 2 and 9, and 5
// comes back.
template <class T> T Median3(T a, T b, T c)
{
    return High(Low(a, b), Low(High(a, b), c));
}

// Seven exchanges as minimum and maximum pairs leave the middle value in the middle, without a
// branch or a call.
template <class T> T Median5(T a, T b, T c, T d, T e)
{
    const auto order = [](T& x, T& y) {
        const T low = Low(x, y);
        y = High(x, y);
        x = low;
    };
    // The first four exchanges leave the least of a, b, d, e in a and the greatest in e; neither
    // is needed for the median, so the last three sort b, c, d. For 9, 1, 5, 3, 7 that leaves 7,
    // 5, 3 to sort, and c ends as 5.
    order(a, b);
    order(d, e);
    order(a, d);
    order(b, e);
    order(b, c);
    order(c, d);
    order(b, c);
    return c;
}

template <class T> T Pixel(const T* const* rows, int x, int y, SIZE size)
{
    const int w = size.cx, h = size.cy;
    // The clamped row is turned back into an offset from y, so at y = 0 both rows above resolve to
    // rows[0].
    const auto row = [&](int k) { return rows[std::clamp(y + k, 0, h - 1) - y]; };
    const auto col = [&](int k) { return std::clamp(x + k, 0, w - 1); };
    T v[5], hz[5], d1[5], d2[5];
    for (int k = -2; k <= 2; ++k) {
        v[k + 2] = row(k)[x];
        hz[k + 2] = rows[0][col(k)];
        d1[k + 2] = row(k)[col(k)];
        d2[k + 2] = row(k)[col(-k)];
    }
    const T c = rows[0][x];
    const T mV = Median5(v[0], v[1], v[2], v[3], v[4]);
    const T mH = Median5(hz[0], hz[1], hz[2], hz[3], hz[4]);
    const T mD1 = Median5(d1[0], d1[1], d1[2], d1[3], d1[4]);
    const T mD2 = Median5(d2[0], d2[1], d2[2], d2[3], d2[4]);
    // The centre takes part in each group. A lone 255 among tens has four line medians of 10 and
    // becomes 10. On a one-pixel vertical line of 200 over 10, mV is 200, so the first group gives
    // 200, the second 10, and the result stays 200.
    return Median3(c, Median3(c, mV, mD1), Median3(c, mH, mD2));
}

template <class T>
int Blend(SIZE size, const T* source, T* destination, float o, ImagingProgress progress, void* user, double start,
          double end)
{
    const int w = size.cx, h = size.cy;
    if (w <= 0 || h <= 0 || !source || !destination)
        return 0;
    const std::size_t stride = (static_cast<std::size_t>(w) * sizeof(T) * 8 + 31) / 32 * 4;
    // One buffer for both: the medians read a copy of the picture as it was.
    std::vector<std::uint8_t> copy;
    const auto* base = reinterpret_cast<const std::uint8_t*>(source);
    // Without the copy, rows already written would feed the medians of the rows below them.
    if (source == destination) {
        copy.assign(base, base + stride * h);
        base = copy.data();
    }
    const auto rowAt = [&](int y) { return reinterpret_cast<const T*>(base + stride * static_cast<std::size_t>(y)); };
    // The weight in 1/65536 steps: 0.25 becomes 16384, and a sample of 100 with a median of 60
    // gives 90. At weight 0 the sample comes back unchanged.
    const std::int64_t e = static_cast<std::int64_t>(std::clamp(o, 0.0f, 1.0f) * 65536.0f + 0.5f);
    std::atomic<int> done{0};
    std::atomic<int> carryOn{1};
    const int team = orquil::imaging::TeamForSamples(static_cast<std::size_t>(w) * h);
#pragma omp parallel for schedule(static) num_threads(team)
    for (int y = 0; y < h; ++y) {
        // An OpenMP loop cannot be left early, so after a stop the remaining rows are skipped one
        // by one and keep what the destination held.
        if (!carryOn.load())
            continue;
        const T* five[5];
        for (int k = -2; k <= 2; ++k)
            five[k + 2] = rowAt(std::clamp(y + k, 0, h - 1));
        const T* const* rows = five + 2;
        const T* in = rowAt(y);
        T* out = reinterpret_cast<T*>(reinterpret_cast<std::uint8_t*>(destination) + stride * static_cast<std::size_t>(y));
        const auto blend = [&](int x, std::uint32_t median) {
            // Weights summing to 65536 over samples below 65536: the sum fits 32 bits.
            const auto keep = static_cast<std::uint32_t>(65536 - e), take = static_cast<std::uint32_t>(e);
            return static_cast<T>((keep * in[x] + take * median + 32768u) >> 16);
        };
        // Columns need holding only within two of a side; the five row addresses are held already.
        const int innerEnd = std::max(2, w - 2);
        // The three column loops meet without overlap at any width: with three columns this one
        // does 0 and 1, the middle one nothing and the last one column 2.
        for (int x = 0; x < std::min(2, w); ++x)
            out[x] = blend(x, Pixel(rows, x, y, size));
#pragma omp simd
        for (int x = 2; x < innerEnd; ++x) {
            const T c = in[x];
            const T mV = Median5(five[0][x], five[1][x], five[2][x], five[3][x], five[4][x]);
            const T mH = Median5(in[x - 2], in[x - 1], c, in[x + 1], in[x + 2]);
            const T mD1 = Median5(five[0][x - 2], five[1][x - 1], c, five[3][x + 1], five[4][x + 2]);
            const T mD2 = Median5(five[0][x + 2], five[1][x + 1], c, five[3][x - 1], five[4][x - 2]);
            out[x] = blend(x, Median3(c, Median3(c, mV, mD1), Median3(c, mH, mD2)));
        }
        for (int x = innerEnd; x < w; ++x)
            out[x] = blend(x, Pixel(rows, x, y, size));
        const int rowsDone = done.fetch_add(1) + 1;
        // Thread 0 is the thread that called, so the callback stays on it. The count covers the
        // rows of the whole team, and the last report can fall short of end because other threads
        // may finish later.
        if (omp_get_thread_num() == 0 && progress &&
            progress(user, static_cast<int>(100 * (start + static_cast<double>(rowsDone) / h * (end - start))), 100) == 0)
            carryOn.store(0);
    }
    return carryOn.load();
}

} // namespace

std::uint8_t HybridMedianPixel(const std::uint8_t* const* rows, int x, int y, SIZE size) { return Pixel(rows, x, y, size); }
std::uint16_t HybridMedianPixel(const std::uint16_t* const* rows, int x, int y, SIZE size)
{
    return Pixel(rows, x, y, size);
}

// The pointer type selects the sample size, and with it the row length: five 8-bit samples take 8
// bytes a row, five 16-bit ones 12.
int HybridMedianBlend(SIZE size, const std::uint8_t* source, std::uint8_t* destination, float o,
                      ImagingProgress progress, void* user, double start, double end)
{
    return Blend(size, source, destination, o, progress, user, start, end);
}

int HybridMedianBlend(SIZE size, const std::uint16_t* source, std::uint16_t* destination, float o,
                      ImagingProgress progress, void* user, double start, double end)
{
    return Blend(size, source, destination, o, progress, user, start, end);
}
