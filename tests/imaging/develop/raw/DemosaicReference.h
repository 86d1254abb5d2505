/*
 * Turns a mosaic into full colour in place. Green is filled in at the red and blue sites first;
 * from then on the work is done on two planes of differences, green minus red and green minus
 * blue, and missing colours are green minus the difference. Higher qualities refine green, derive
 * the differences again and smooth them with a median. Each pass reads what earlier ones wrote, so
 * their order is part of the result, as are the floor shifts and clamps.
 */
#pragma once
// A plain single-thread demosaic written from the pass rules, pixel by pixel, for comparing the
// filter's threaded, two-strip and device paths with. Pixels are top-down-agnostic: row y here is
// buffer row y.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orquil::test::demosaic_reference {

// Four channels per pixel. Before the demosaic a pixel's sample sits in the channel that Colour()
// names for its place.
struct Mosaic {
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 4>> pixels; // row-major, buffer rows

    // No range check. The cast comes first so that the product is formed in std::size_t; with
    // width 10, At(1, 2) is element 12.
    std::array<int, 4>& At(int y, int x) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Settings {
    std::uint32_t pattern = 0x94949494u;
    // 0 leaves out the refinement, 1 uses the 3 x 3 median, and other values the 5 x 5 one.
    int quality = 1;
    bool balance = true;
    double multipliers[4] = {1.0, 1.0, 1.0, 1.0};
    // Treats colour index 3 as a second green and selects the in-place median.
    bool twoStrip = false;
    int first = 0;
    int end = -1; // -1: the mosaic's height
};

// Two bits per site, 8 rows by 2 columns, repeating. For 0x94949494, row 0 gives 0, 1 and row 1
// gives 1, 2; the site (1, 1) reads shift (2 + 1) * 2 = 6. Coordinates must not be negative.
inline int Colour(std::uint32_t pattern, int y, int x)
{
    const int shift = (((y * 2) % 16) + (x % 2)) * 2;
    return static_cast<int>((pattern >> shift) & 3u);
}

inline int C16(long value)
{
    return static_cast<int>(std::min<long>(65535, std::max<long>(0, value)));
}

// Halves and quarters like an arithmetic right shift, towards minus infinity: Shift(-3, 1) is -2,
// where -3 / 2 would give -1. The differences are often negative, so this matters.
inline int Shift(int value, int bits)
{
    return static_cast<int>(std::floor(value / std::pow(2.0, bits)));
}

inline int FloatScale(int value, float factor)
{
    const float v = static_cast<float>(value) * factor;
    // Written as a negated comparison so that NaN ends here as well as zero and negative values.
    if (!(v > 0.0f))
        return 0;
    // Capped before the conversion to int. In the default rounding mode halves go to the even
    // number: 2.5 becomes 2.
    return v >= 65535.0f ? 65535 : static_cast<int>(std::nearbyint(v));
}

// Returns the sum, not the mean; callers halve it with Shift.
inline int MiddleTwo(std::array<int, 4> v)
{
    std::sort(v.begin(), v.end());
    return v[1] + v[2];
}

// Sum of two out of two opposite pairs. If one pair lies wholly above the mean and the other
// wholly below, an edge runs through, and the pair with the closer ends is taken. For 10, 12 and
// 40, 50 the mean is 28 and the result 22; the middle two would give 52 and mix both sides.
inline int Pick(int a1, int a2, int b1, int b2)
{
    const int mean = Shift(a1 + a2 + b1 + b2, 2);
    const bool one = a1 > mean && a2 > mean && b1 < mean && b2 < mean;
    const bool other = a1 < mean && a2 < mean && b1 > mean && b2 > mean;
    if (one || other)
        return std::abs(a1 - a2) < std::abs(b1 - b2) ? a1 + a2 : b1 + b2;
    return MiddleTwo({a1, a2, b1, b2});
}

inline void Demosaic(Mosaic& m, const Settings& s)
{
    const int W = m.width;
    const int H = m.height;
    const int first = s.first;
    const int end = s.end < 0 ? H : s.end;
    // D0 holds green minus red, D2 green minus blue. They start at 0, and the passes skip the
    // outer two rows and columns, so neighbours read there count as no difference.
    std::vector<int> D0(static_cast<std::size_t>(W) * H, 0), D2(static_cast<std::size_t>(W) * H, 0);
    auto d0 = [&](int y, int x) -> int& { return D0[static_cast<std::size_t>(y) * W + x]; };
    auto d2 = [&](int y, int x) -> int& { return D2[static_cast<std::size_t>(y) * W + x]; };
    auto plane = [&](int which, int y, int x) -> int& { return which == 0 ? d0(y, x) : d2(y, x); };
    auto idx = [&](int y, int x) { return Colour(s.pattern, y, x); };
    auto raw = [&](int y, int x) { return m.At(y, x)[static_cast<std::size_t>(idx(y, x))]; };
    auto green = [&](int k) { return k == 1 || (k == 3 && s.twoStrip); };

    float mk[4], ik[4];
    {
        // The largest of the first three gains becomes 1, so these channels are never scaled up:
        // 2.05, 1.0, 1.55 become 1, about 0.488 and about 0.756. The gains must be above zero
        // because ik holds their reciprocals.
        const float f = 1.0f / static_cast<float>(std::max({s.multipliers[0], s.multipliers[1], s.multipliers[2]}));
        for (int k = 0; k < 4; ++k) {
            mk[k] = f * static_cast<float>(s.multipliers[k]);
            ik[k] = 1.0f / mk[k];
        }
    }
    auto balance = [&] {
        for (int y = first; y < end; ++y)
            for (int x = 0; x < W; ++x) {
                auto& p = m.At(y, x);
                for (int k = 0; k < 3; ++k)
                    p[k] = FloatScale(p[k], mk[k]);
                p[3] = s.twoStrip ? FloatScale(p[3], mk[3]) : 0;
            }
    };
    // The passes look up to two pixels away, which is why two rows and columns stay out on each
    // side. 24 rows give 2 to 21; fewer than five give none.
    auto interior = [&](auto&& body) {
        for (int y = first + 2; y <= end - 3; ++y)
            for (int x = 2; x <= W - 3; ++x)
                body(y, x);
    };
    auto interpolateGreen = [&] {
        // Later passes read green from channel 1, so the second green is copied there first,
        // across all columns because neighbours of interior pixels are read too.
        for (int y = first + 2; y <= end - 3; ++y)
            for (int x = 0; x < W; ++x)
                if (s.twoStrip && idx(y, x) == 3)
                    m.At(y, x)[1] = m.At(y, x)[3];
        interior([&](int y, int x) {
            const int k = idx(y, x);
            if (k != 0 && k != 2)
                return;
            const int p = raw(y, x);
            const int gl = raw(y, x - 1), gr = raw(y, x + 1), gu = raw(y - 1, x), gd = raw(y + 1, x);
            const int pl = raw(y, x - 2), pr = raw(y, x + 2), pu = raw(y - 2, x), pd = raw(y + 2, x);
            // Change along the row and along the column. The calmer direction supplies green;
            // equal values use all four neighbours. With left and right 100, up 60, down 140 and
            // an even red row, dh is 0 and green becomes 100.
            const int dh = std::abs(gl - gr) + std::abs(2 * p - pl - pr);
            const int dv = std::abs(gu - gd) + std::abs(2 * p - pu - pd);
            int g = Shift(gl + gr + gu + gd, 2) + Shift(4 * p - pl - pr - pu - pd, 3);
            if (dh < dv)
                g = Shift(gl + gr, 1) + Shift(2 * p - pl - pr, 2);
            if (dv < dh)
                g = Shift(gu + gd, 1) + Shift(2 * p - pu - pd, 2);
            m.At(y, x)[1] = C16(g);
            // Uses the clamped green, so the difference agrees with the pixel as stored.
            plane(k, y, x) = C16(g) - p;
        });
    };
    // Serves both directions: blue at red sites and red at blue sites, from the four diagonal
    // neighbours. It writes one plane at a site and reads that plane only at sites of the opposite
    // colour, so the scan order does not matter.
    auto redAtBlue = [&] {
        interior([&](int y, int x) {
            const int k = idx(y, x);
            if (k != 0 && k != 2)
                return;
            const int which = 2 - k;
            const int sum = Pick(plane(which, y - 1, x - 1), plane(which, y + 1, x + 1), plane(which, y - 1, x + 1),
                                 plane(which, y + 1, x - 1));
            plane(which, y, x) = Shift(sum, 1);
            m.At(y, x)[static_cast<std::size_t>(which)] = C16(m.At(y, x)[1] - Shift(sum, 1));
        });
    };
    // Needs both planes at the red and blue sites, so it must follow redAtBlue. The vertical and
    // the horizontal neighbours form the two pairs for Pick.
    auto atGreen = [&] {
        interior([&](int y, int x) {
            if (!green(idx(y, x)))
                return;
            for (int which : {2, 0}) {
                const int sum = Pick(plane(which, y - 1, x), plane(which, y + 1, x), plane(which, y, x - 1),
                                     plane(which, y, x + 1));
                plane(which, y, x) = Shift(sum, 1);
                m.At(y, x)[static_cast<std::size_t>(which)] = C16(m.At(y, x)[1] - Shift(sum, 1));
            }
        });
    };
    // Recomputes green at red and blue sites from four one-sided estimates. It reads colour n at
    // the green neighbours, which atGreen has filled in, so it cannot run earlier.
    auto enhance = [&] {
        interior([&](int y, int x) {
            const int n = idx(y, x);
            if (n != 0 && n != 2)
                return;
            const int p = raw(y, x);
            const int gl = raw(y, x - 1), gr = raw(y, x + 1), gu = raw(y - 1, x), gd = raw(y + 1, x);
            const int pl = raw(y, x - 2), pr = raw(y, x + 2), pu = raw(y - 2, x), pd = raw(y + 2, x);
            const int qu = m.At(y - 1, x)[static_cast<std::size_t>(n)];
            const int qd = m.At(y + 1, x)[static_cast<std::size_t>(n)];
            const int ql = m.At(y, x - 1)[static_cast<std::size_t>(n)];
            const int qr = m.At(y, x + 1)[static_cast<std::size_t>(n)];
            const double e[4] = {static_cast<double>(Shift(p - pu, 1) + gu), static_cast<double>(Shift(p - pd, 1) + gd),
                                 static_cast<double>(Shift(p - pl, 1) + gl),
                                 static_cast<double>(Shift(p - pr, 1) + gr)};
            // The weight falls as the surroundings change: no change gives 1, a total of 9 gives
            // 0.1. The added 1 prevents a division by zero.
            const double w[4] = {1.0 / (std::abs(pu - p) + std::abs(qu - p) + std::abs(gu - gd) + 1),
                                 1.0 / (std::abs(pd - p) + std::abs(qd - p) + std::abs(gu - gd) + 1),
                                 1.0 / (std::abs(pl - p) + std::abs(ql - p) + std::abs(gl - gr) + 1),
                                 1.0 / (std::abs(pr - p) + std::abs(qr - p) + std::abs(gl - gr) + 1)};
            const double g = (e[0] * w[0] + e[1] * w[1] + e[2] * w[2] + e[3] * w[3]) / (w[0] + w[1] + w[2] + w[3]);
            // Truncated, with a quotient a rounding error short of a whole number taken as it.
            const int gi = std::clamp(C16(static_cast<long>(std::trunc(g + std::copysign(1e-7, g)))),
                                      std::min({gl, gr, gu, gd}), std::max({gl, gr, gu, gd}));
            m.At(y, x)[1] = gi;
            plane(n, y, x) = gi - p;
        });
    };
    auto rebuild = [&](int y, int x, int md0, int md2) {
        auto& px = m.At(y, x);
        const int k = idx(y, x);
        if (k == 0 || k == 2) {
            // The mean of the present green and the one the smoothed difference implies, rounded
            // up at halves: green 100, red 60 and difference 50 give 211 / 2, so 105. The opposite
            // colour is then taken from this new green.
            px[1] = C16(Shift(px[1] + px[static_cast<std::size_t>(k)] + (k == 0 ? md0 : md2) + 1, 1));
            px[static_cast<std::size_t>(2 - k)] = C16(px[1] - (k == 0 ? md2 : md0));
            return;
        }
        // Without clamping, the last step gives the old green back. It changes only if red or blue
        // was cut: green 100 with differences 150 and 20 gives red 0, blue 80 and green (0 + 80 +
        // 170) / 2 = 125.
        px[0] = C16(px[1] - md0);
        px[2] = C16(px[1] - md2);
        px[1] = C16(Shift(px[0] + px[2] + md0 + md2, 1));
    };
    auto median = [&](int size) {
        if (s.twoStrip) {
            // Here the medians are written back into the plane while scanning, so later windows
            // already contain smoothed values. Row and column order are therefore part of the
            // result. The rebuild below starts at 4 and also covers a ring whose differences were
            // not smoothed.
            const int margin = size + 2;
            const int half = size / 2;
            for (int y = first + margin; y < end - margin; ++y)
                for (int x = margin; x < W - margin; ++x)
                    for (int which : {0, 2}) {
                        std::vector<int> v;
                        for (int dy = -half; dy <= half; ++dy)
                            for (int dx = -half; dx <= half; ++dx)
                                v.push_back(plane(which, y + dy, x + dx));
                        std::sort(v.begin(), v.end());
                        plane(which, y, x) = v[v.size() / 2];
                    }
            for (int y = first + 4; y <= end - 5; ++y)
                for (int x = 4; x <= W - 5; ++x)
                    rebuild(y, x, d0(y, x), d2(y, x));
            return;
        }
        // This branch leaves the planes as they are, so each window sees unsmoothed differences.
        // The limits differ by size and, for 5 x 5, by direction: 24 x 24 pixels give rows 7 to 16
        // and columns 3 to 16.
        const int lo = size == 3 ? 5 : 7, hiRow = size == 3 ? 6 : 8;
        const int loCol = size == 3 ? 5 : 3, hiCol = size == 3 ? 6 : 8;
        std::vector<std::array<int, 2>> results;
        for (int y = first + lo; y <= end - hiRow; ++y)
            for (int x = loCol; x <= W - hiCol; ++x) {
                int md[2];
                for (int i = 0; i < 2; ++i) {
                    const int which = i * 2;
                    auto v = [&](int dy, int dx) { return plane(which, y + dy, x + dx); };
                    if (size == 3) {
                        auto med = [](int a, int b, int c) {
                            std::array<int, 3> t{a, b, c};
                            std::sort(t.begin(), t.end());
                            return t[1];
                        };
                        // Medians along the four lines through the centre. The centre is only
                        // pulled back into their range: with medians 4, 5, 7, 9 a value of 20
                        // becomes 9, while 6 stays.
                        const int meds[4] = {med(v(-1, 0), v(0, 0), v(1, 0)), med(v(0, -1), v(0, 0), v(0, 1)),
                                             med(v(-1, -1), v(0, 0), v(1, 1)), med(v(-1, 1), v(0, 0), v(1, -1))};
                        md[i] =
                            std::clamp(v(0, 0), *std::min_element(meds, meds + 4), *std::max_element(meds, meds + 4));
                    } else {
                        std::vector<int> all;
                        for (int dy = -2; dy <= 2; ++dy)
                            for (int dx = -2; dx <= 2; ++dx)
                                all.push_back(v(dy, dx));
                        std::sort(all.begin(), all.end());
                        // The middle of 25 sorted values.
                        md[i] = all[12];
                    }
                }
                rebuild(y, x, md[0], md[1]);
            }
    };
    // Fills the three outermost rows and columns with means of the samples in the 3 x 3
    // neighbourhood, cut off at the picture edge. A pixel's own sample is never overwritten, so
    // means taken later still read true samples.
    auto border = [&] {
        for (int y = first; y < end; ++y)
            for (int x = 0; x < W; ++x) {
                if (!(y < 3 || y >= end - 3 || x < 3 || x >= W - 3))
                    continue;
                int sum[4] = {}, count[4] = {};
                for (int yy = y - 1; yy <= y + 1; ++yy)
                    for (int xx = x - 1; xx <= x + 1; ++xx) {
                        if (yy < 0 || yy >= H || xx < 0 || xx >= W)
                            continue;
                        int k = idx(yy, xx);
                        const int v = raw(yy, xx);
                        if (k == 3 && s.twoStrip)
                            k = 1;
                        sum[k] += v;
                        ++count[k];
                    }
                int own = idx(y, x);
                if (own == 3 && s.twoStrip)
                    own = 1;
                for (int n = 0; n < 3; ++n)
                    if (n != own && count[n])
                        m.At(y, x)[static_cast<std::size_t>(n)] = sum[n] / count[n];
            }
    };
    auto undo = [&] {
        for (int y = first; y < end; ++y)
            for (int x = 0; x < W; ++x) {
                auto& p = m.At(y, x);
                // Saved before the loop scales it: the fourth channel receives green as it was
                // with the gains still applied.
                const int g = p[1];
                for (int k = 0; k < 3; ++k)
                    p[k] = FloatScale(p[k], ik[k]);
                p[3] = g;
            }
    };

    if (s.balance)
        balance();
    interpolateGreen();
    redAtBlue();
    atGreen();
    if (s.quality == 0) {
        border();
    } else {
        // The refined green changes the differences at the red and blue sites, so both fill passes
        // run again before the median smooths them.
        enhance();
        redAtBlue();
        atGreen();
        median(s.quality == 1 ? 3 : 5);
        border();
    }
    // Comes last, so the frame is averaged on balanced values and returned to the original scale
    // together with the interior.
    if (s.balance)
        undo();
}

} // namespace orquil::test::demosaic_reference
