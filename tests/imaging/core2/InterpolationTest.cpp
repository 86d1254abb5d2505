#include "imaging/InterpolationKernels.h"

#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int W = 9, H = 8;

// A 24-bit picture of random bytes, rows of w pixels without padding.
std::vector<BYTE> RandomPicture24(int w, int h, unsigned seed)
{
    std::vector<BYTE> picture(static_cast<std::size_t>(w) * h * 3);
    std::mt19937 random(seed);
    for (auto& b : picture)
        b = static_cast<BYTE>(random());
    return picture;
}

struct Pixels {
    Pixels()
    {
        std::mt19937 random(5);
        for (auto& b : bgr)
            b = static_cast<BYTE>(random());
        for (auto& g : grey)
            g = static_cast<BYTE>(random());
        for (auto& w : rgba)
            w = static_cast<WORD>(random());
        for (int y = 0; y < H; ++y) {
            rows24[y] = bgr.data() + y * W * 3;
            rows64[y] = reinterpret_cast<BYTE*>(rgba.data() + y * W * 4);
            wordRows[y] = rgba.data() + y * W * 4;
        }
    }
    const BYTE* Bgr(int x, int y) const { return bgr.data() + (y * W + x) * 3; }
    const WORD* Rgba(int x, int y) const { return rgba.data() + (y * W + x) * 4; }

    std::vector<BYTE> bgr = std::vector<BYTE>(W * H * 3);
    std::vector<BYTE> grey = std::vector<BYTE>(W * H);
    std::vector<WORD> rgba = std::vector<WORD>(W * H * 4);
    BYTE* rows24[H];
    BYTE* rows64[H];
    const WORD* wordRows[H];
};

TEST(Interpolation, IntegerPositionsReproduceThePixel)
{
    const Pixels p;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double fx = x, fy = y;
            const BYTE* expected = p.Bgr(x, y);
            BYTE out[3];
            auto check = [&](const char* name) {
                EXPECT_EQ(0, std::memcmp(out, expected, 3)) << name << " at " << x << "," << y;
            };
            InterpolateQuarterBilinear24(p.bgr.data(), W * 3, out, W, H, fx, fy);
            check("quarter");
            InterpolateBilinear24(p.bgr.data(), W * 3, out, W, H, fx, fy);
            check("bilinear");
            InterpolateBilinearSplit24(p.rows24, out, W, H, fx, fy, fx, fy, fx, fy);
            check("bilinear split");
            InterpolateLagrange24(p.bgr.data(), W * 3, out, W, H, fx, fy);
            check("lagrange");
            for (int fill : {0, 1}) {
                InterpolateBicubic24(p.bgr.data(), W * 3, out, W, H, fx, fy, fill, 0);
                // Off the fast path the edge taps are normalised away; the pixel still wins exactly.
                check("bicubic");
                InterpolateBicubicSplit24(p.bgr.data(), W * 3, out, W, H, fx, fy, fx, fy, fx, fy, fill, 0);
                check("bicubic split");
            }
            BYTE g;
            InterpolateQuarterBilinear8(p.grey.data(), W, &g, W, H, fx, fy);
            EXPECT_EQ(g, p.grey[y * W + x]);
            InterpolateBicubic8(p.grey.data(), W, &g, W, H, fx, fy, 0, 0);
            EXPECT_EQ(g, p.grey[y * W + x]);
            WORD w[4];
            InterpolateBilinear64(p.wordRows[y], p.wordRows[std::min(y + 1, H - 1)], W, w, fx, fy, y);
            EXPECT_EQ(0, std::memcmp(w, p.Rgba(x, y), 8));
            InterpolateBilinearSplit64(p.rows64, w, W, H, fx, fy, fx, fy, fx, fy);
            EXPECT_EQ(0, std::memcmp(w, p.Rgba(x, y), 8));
            const WORD* window[4];
            for (int k = 0; k < 4; ++k)
                window[k] = p.wordRows[std::clamp(y - 1 + k, 0, H - 1)];
            InterpolateBicubic64(window, w, W, H, fx, fy, y, 0, 0);
            EXPECT_EQ(0, std::memcmp(w, p.Rgba(x, y), 8));
        }
}

TEST(Interpolation, CubicWeightsAndQuarterCases)
{
    EXPECT_FLOAT_EQ(CubicWeight(0), 1);
    EXPECT_FLOAT_EQ(CubicWeight(1), 0);
    EXPECT_FLOAT_EQ(CubicWeight(-2), 0);
    EXPECT_FLOAT_EQ(CubicWeight(1.5f), -0.125f);
    for (float t : {0.1f, 0.37f, 0.5f, 0.9f})
        EXPECT_NEAR(CubicWeight(t + 1) + CubicWeight(t) + CubicWeight(1 - t) + CubicWeight(2 - t), 1.0f, 1e-6f);
    // TL 255, the rest 0, case (2, 1): (3 TL + 3 TR + BL + BR) / 8 = 95.
    const BYTE grey[4] = {0, 0, 255, 0}; // memory rows: row 0 = BL BR, row 1 = TL TR (caller's order)
    BYTE out;
    InterpolateQuarterBilinear8(grey + 2, -2, &out, 2, 2, 0.74, 0.3);
    EXPECT_EQ(out, 95);
}

TEST(Interpolation, EdgesFillClampAndOvershoot)
{
    // A 6 x 6 grey image of 100 with a 0 fill on the left edge.
    std::vector<BYTE> flat(36, 100);
    BYTE out;
    InterpolateBicubic8(flat.data(), 6, &out, 6, 6, 0.5, 2.0, 1, 0);
    // Weights at 1.5, 0.5, 0.5, 1.5: -0.125, 0.625, 0.625, -0.125; the fill tap adds -0.125 * 0.
    EXPECT_EQ(out, static_cast<BYTE>(std::lrint(100 * (0.625 + 0.625 - 0.125) / 1.0)));
    InterpolateBicubic8(flat.data(), 6, &out, 6, 6, 0.5, 2.0, 0, 0);
    EXPECT_EQ(out, 100);
    // Clamp mode near the right edge: the tap beyond is column ix at distance 0.5.
    std::vector<BYTE> ramp(36);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ramp[y * 6 + x] = static_cast<BYTE>(x * 40);
    InterpolateBicubic8(ramp.data(), 6, &out, 6, 6, 4.5, 2.0, 0, 0);
    const float w[4] = {CubicWeight(1.5f), CubicWeight(0.5f), CubicWeight(0.5f), CubicWeight(0.5f)};
    const float expected = (w[0] * 120 + w[1] * 160 + w[2] * 200 + w[3] * 160) / (w[0] + w[1] + w[2] + w[3]);
    EXPECT_EQ(out, static_cast<BYTE>(std::lrint(expected)));
    // A sharp step rings past 255 and is clamped.
    std::vector<BYTE> step(64, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            step[y * 8 + x] = 255;
    InterpolateBicubic8(step.data(), 8, &out, 8, 8, 2.5, 3.0, 0, 0);
    EXPECT_LE(out, 255);
    InterpolateBicubic8(step.data(), 8, &out, 8, 8, 4.5, 3.0, 0, 0);
    EXPECT_EQ(out, 255);
    // RGBA 64 fully outside with the fill on: the fourth channel is red x 256.
    std::vector<WORD> words(16 * 4, 1);
    const WORD* rows[4] = {words.data(), words.data(), words.data(), words.data()};
    WORD px[4];
    InterpolateBicubic64(rows, px, 4, 4, -5.0, -5.0, -5, 1, RGB(10, 20, 30));
    EXPECT_EQ(px[0], 2560);
    EXPECT_EQ(px[1], 5120);
    EXPECT_EQ(px[2], 7680);
    EXPECT_EQ(px[3], 2560);
}

TEST(Interpolation, SplitRoutinesFollowTheThreadsRoundingMode)
{
    // Row of columns 0, 10, 20, ...: bilinear at 3.7 gives 37 under round-down (column 3, fraction 0.7)
    // and 37 by extrapolation from column 4 under round-to-nearest; the integer part differs.
    std::vector<BYTE> row(10 * 3 * 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                row[(y * 10 + x) * 3 + c] = static_cast<BYTE>(x * 10);
    BYTE* rows[2] = {row.data(), row.data() + 30};
    BYTE out[3];
    const int saved = std::fegetround();
    std::fesetround(FE_DOWNWARD);
    InterpolateBilinearSplit24(rows, out, 10, 2, 3.7, 0, 3.7, 0, 3.7, 0);
    EXPECT_EQ(out[0], 37); // 30 * 0.3 + 40 * 0.7, rounded down
    std::fesetround(FE_TONEAREST);
    InterpolateBilinearSplit24(rows, out, 10, 2, 3.7, 0, 3.7, 0, 3.7, 0);
    EXPECT_EQ(out[0], 37); // 40 * 1.3 + 50 * -0.3
    std::fesetround(saved);
}

// The bicubic samples of a 24-bit picture, whole and split, pinned by hash at many positions, inside and at the
// edges, both fill modes, rounding to nearest and downward (the geometric filters' rows), so a
// faster inner loop keeps every byte.
TEST(InterpolationPins, Bicubic24SamplesAreUnchanged)
{
    constexpr int w = 41, h = 29;
    const std::vector<BYTE> picture = RandomPicture24(w, h, 17);
    struct Mode {
        int rounding, fill;
        std::uint64_t hash;
    };
    const Mode modes[] = {{FE_TONEAREST, 0, 0x8fdf829f5efe471e},
                          {FE_TONEAREST, 1, 0x9465239b1cf4372a},
                          {FE_DOWNWARD, 0, 0x54620ec41b360fdf},
                          {FE_DOWNWARD, 1, 0x7e17fd1610d2246d}};
    for (const Mode& m : modes) {
        std::uint64_t hash = 14695981039346656037ULL;
        const int previous = std::fegetround();
        std::fesetround(m.rounding);
        for (double y = -2.3; y < h + 2; y += 0.37)
            for (double x = -2.1; x < w + 2; x += 0.29) {
                BYTE out[6];
                InterpolateBicubic24(picture.data(), w * 3, out, w, h, x, y, m.fill, RGB(10, 200, 90));
                // The split form with each channel at its own position, as a lens's colour fringes.
                InterpolateBicubicSplit24(picture.data(), w * 3, out + 3, w, h, x, y, x * 1.01 + 0.2, y * 0.99,
                                          x * 0.98 - 0.1, y * 1.02 + 0.3, m.fill, RGB(10, 200, 90));
                for (BYTE b : out)
                    hash = (hash ^ b) * 1099511628211ULL;
            }
        std::fesetround(previous);
        EXPECT_EQ(hash, m.hash) << m.rounding << " " << m.fill << " 0x" << std::hex << hash;
    }
}

// The row form against the single samples it stands for, byte for byte: positions inside and
// across the edges, in runs of every length, both fill modes, both rounding modes, and both the
// SSE2 and, where the processor has it, the AVX2 form.
TEST(InterpolationPins, Bicubic24RowsEqualTheirSingleSamples)
{
    constexpr int w = 53, h = 37;
    const std::vector<BYTE> picture = RandomPicture24(w, h, 29);
    std::mt19937 random(29);
    std::uniform_real_distribution<double> across(-3.0, w + 3.0), down(-3.0, h + 3.0), inside(1.0, 40.0);
    constexpr int count = 301;
    std::vector<double> xs(count), ys(count);
    for (int i = 0; i < count; ++i) {
        // Mostly inside, with stretches across the edges, so groups of four break up.
        const bool edge = (i / 7) % 5 == 0;
        xs[i] = edge ? across(random) : inside(random);
        ys[i] = edge ? down(random) : inside(random) * h / w;
    }
    for (bool sse2 : {false, true}) {
        UseSse2BicubicRowsForTest(sse2);
        for (int rounding : {FE_TONEAREST, FE_DOWNWARD})
            for (int fill : {0, 1})
                for (int length : {count, 1, 3, 4, 5, 9}) {
                    const int previous = std::fegetround();
                    std::fesetround(rounding);
                    std::vector<BYTE> row(static_cast<std::size_t>(count) * 3), single(row.size());
                    for (int start = 0; start < count; start += length) {
                        const int n = std::min(length, count - start);
                        InterpolateBicubicRow24(picture.data(), w * 3, row.data() + 3 * start, w, h, xs.data() + start,
                                                ys.data() + start, n, fill, RGB(10, 200, 90));
                    }
                    for (int i = 0; i < count; ++i)
                        InterpolateBicubic24(picture.data(), w * 3, single.data() + 3 * i, w, h, xs[i], ys[i], fill,
                                             RGB(10, 200, 90));
                    std::fesetround(previous);
                    EXPECT_EQ(row, single)
                        << "sse2 " << sse2 << " rounding " << rounding << " fill " << fill << " runs of " << length;
                }
    }
    UseSse2BicubicRowsForTest(false);
}

} // namespace
