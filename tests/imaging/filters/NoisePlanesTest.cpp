#include "imaging/ClassicRandom.h"
#include "imaging/filters/adjust/DenoiseColorSpace.h"
#include "imaging/filters/adjust/HybridMedian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

/// A 9 x 9 grey picture of 8-bit samples (rows padded to 12 bytes) with the marked cells set.
struct Plane8 {
    static constexpr int kSize = 9, kStride = 12;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kStride * kSize, 40);
    std::uint8_t& at(int x, int y) { return bytes[y * kStride + x]; }
};

int StopNow(void*, int, int) { return 0; }

} // namespace

TEST(HybridMedian, BlendWeightsAndWhatSurvives)
{
    const SIZE size{Plane8::kSize, Plane8::kSize};
    struct Case {
        const char* what;
        void (*draw)(Plane8&);
        bool survives; // the marked pixels keep 250 at o = 1
    };
    const Case cases[] = {
        {"isolated pixel", [](Plane8& p) { p.at(4, 4) = 250; }, false},
        {"row line", [](Plane8& p) { for (int x = 0; x < 9; ++x) p.at(x, 4) = 250; }, true},
        {"column line", [](Plane8& p) { for (int y = 0; y < 9; ++y) p.at(4, y) = 250; }, true},
        {"diagonal line", [](Plane8& p) { for (int i = 0; i < 9; ++i) p.at(i, i) = 250; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plane8 source;
        c.draw(source);
        Plane8 copy, median;
        ASSERT_EQ(HybridMedianBlend(size, source.bytes.data(), copy.bytes.data(), 0.0f, nullptr, nullptr, 0, 1), 1);
        EXPECT_EQ(copy.bytes, source.bytes);
        ASSERT_EQ(HybridMedianBlend(size, source.bytes.data(), median.bytes.data(), 1.0f, nullptr, nullptr, 0, 1), 1);
        for (int y = 1; y < 8; ++y)
            for (int x = 1; x < 8; ++x) {
                const bool marked = source.at(x, y) == 250;
                EXPECT_EQ(median.at(x, y), marked && c.survives ? 250 : 40) << x << "," << y;
            }
        // In place, the medians still read the picture as it was.
        Plane8 inPlace = source;
        ASSERT_EQ(HybridMedianBlend(size, inPlace.bytes.data(), inPlace.bytes.data(), 1.0f, nullptr, nullptr, 0, 1), 1);
        EXPECT_EQ(inPlace.bytes, median.bytes);
        // Half way: the average of picture and median, rounded.
        Plane8 half;
        ASSERT_EQ(HybridMedianBlend(size, source.bytes.data(), half.bytes.data(), 0.5f, nullptr, nullptr, 0, 1), 1);
        EXPECT_EQ(half.at(4, 4), (source.at(4, 4) + median.at(4, 4) + 1) / 2);
    }
    std::vector<std::uint16_t> wide(4 * 4, 1000);
    wide[1 * 4 + 1] = 60000;
    std::vector<std::uint16_t> out(wide.size());
    ASSERT_EQ(HybridMedianBlend(SIZE{4, 4}, wide.data(), out.data(), 1.0f, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(out[1 * 4 + 1], 1000);
    Plane8 any;
    EXPECT_EQ(HybridMedianBlend(size, any.bytes.data(), any.bytes.data(), 1.0f, &StopNow, nullptr, 0, 1), 0);
    EXPECT_EQ(HybridMedianBlend(SIZE{0, 0}, any.bytes.data(), any.bytes.data(), 1.0f, nullptr, nullptr, 0, 1), 0);
}

// Every pixel written out: the middle of the sorted five along each line through it (rows and
// columns held inside the picture), then the middle of the pixel and those medians in pairs, on
// random samples with many equal ones.
TEST(HybridMedian, PixelIsTheMiddleOfItsSortedLines)
{
    const int w = 11, h = 8;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(w) * h);
    orquil::imaging::SeedRandom(5);
    for (auto& v : samples)
        v = static_cast<std::uint8_t>(orquil::imaging::Random() % 6 * 40);
    const auto at = [&](int x, int y) {
        return samples[static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    };
    const auto middle = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* five[5];
        for (int k = -2; k <= 2; ++k)
            five[k + 2] = samples.data() + static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w;
        for (int x = 0; x < w; ++x) {
            std::vector<int> v, hz, d1, d2;
            for (int k = -2; k <= 2; ++k) {
                v.push_back(at(x, y + k));
                hz.push_back(at(x + k, y));
                d1.push_back(at(x + k, y + k));
                d2.push_back(at(x - k, y + k));
            }
            const int c = at(x, y);
            const int expected = middle({c, middle({c, middle(v), middle(d1)}), middle({c, middle(hz), middle(d2)})});
            EXPECT_EQ(HybridMedianPixel(five + 2, x, y, SIZE{w, h}), expected) << x << ", " << y;
        }
    }
}

// The blend of each pixel with its hybrid median, on pictures from one pixel to past the vector
// loop's width, in 8 and 16 bits: every sample as the pixel routine and the rounded weighting give.
TEST(HybridMedian, BlendAgreesWithThePixelRoutineEverywhere)
{
    const auto check = [](auto zero, int w, int h, float o) {
        using T = decltype(zero);
        const std::size_t stride = (static_cast<std::size_t>(w) * sizeof(T) * 8 + 31) / 32 * 4 / sizeof(T);
        std::vector<T> source(stride * h), out(stride * h);
        orquil::imaging::SeedRandom(static_cast<unsigned>(w * 31 + h));
        for (auto& v : source)
            v = static_cast<T>(orquil::imaging::Random() % 5 * (sizeof(T) == 1 ? 60 : 16000));
        ASSERT_EQ(HybridMedianBlend(SIZE{w, h}, source.data(), out.data(), o, nullptr, nullptr, 0, 1), 1);
        const std::int64_t e = static_cast<std::int64_t>(o * 65536.0f + 0.5f);
        for (int y = 0; y < h; ++y) {
            const T* five[5];
            for (int k = -2; k <= 2; ++k)
                five[k + 2] = source.data() + static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * stride;
            for (int x = 0; x < w; ++x) {
                const std::int64_t in = source[y * stride + x];
                const std::int64_t expected =
                    ((65536 - e) * in + e * HybridMedianPixel(five + 2, x, y, SIZE{w, h}) + 32768) >> 16;
                ASSERT_EQ(out[y * stride + x], expected)
                    << sizeof(T) * 8 << " bits " << w << "x" << h << " at " << x << ", " << y;
            }
        }
    };
    for (const auto& [w, h] :
         {std::pair{1, 1}, std::pair{3, 2}, std::pair{4, 5}, std::pair{5, 3}, std::pair{21, 7}, std::pair{40, 9}})
        for (float o : {1.0f, 0.3f}) {
            check(std::uint8_t{}, w, h, o);
            check(std::uint16_t{}, w, h, o);
        }
}

TEST(DenoiseColorSpace, SplitAndJoinKeepTheColours)
{
    DenoiseColorSpace space;
    space.SetLumaWeights(0.2126f, 0.0722f);
    space.BuildTables();
    // Greys of every level, a few colours, white and black.
    std::vector<std::uint8_t> row;
    for (int v = 0; v < 256; ++v)
        row.insert(row.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)});
    row.insert(row.end(), {10, 200, 90, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    const int width = static_cast<int>(row.size() / 3);
    std::vector<std::uint16_t> luma(width), blue(width), red(width);
    space.SplitRow8(row.data(), luma.data(), blue.data(), red.data(), width);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(blue[v], 32768) << v;
        EXPECT_EQ(red[v], 32768) << v;
        EXPECT_NEAR(luma[v], 256 * v + 127, 2) << v;
    }
    std::vector<std::uint8_t> back(row.size()), again(row.size());
    orquil::imaging::SeedRandom(7);
    space.JoinRow8(luma.data(), blue.data(), red.data(), back.data(), width);
    orquil::imaging::SeedRandom(7);
    space.JoinRow8(luma.data(), blue.data(), red.data(), again.data(), width);
    EXPECT_EQ(back, again);
    // A row joined on its own, from its place in the sequence, matches the same row joined after
    // the ones above it straight after the tables were built.
    {
        DenoiseColorSpace fresh;
        fresh.BuildTables();
        std::vector<std::uint8_t> sequential(row.size()), alone(row.size());
        for (int y = 0; y < 3; ++y)
            fresh.JoinRow8(luma.data(), blue.data(), red.data(), sequential.data(), width);
        orquil::imaging::SeedRandom(99);
        DenoiseColorSpace::StartJoinRow(2);
        fresh.JoinRow8(luma.data(), blue.data(), red.data(), alone.data(), width);
        EXPECT_EQ(alone, sequential);
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int d = back[i] - row[i];
        EXPECT_TRUE(d == 0 || (d == 1 && row[i] < 255)) << i << ": " << int(row[i]) << " -> " << int(back[i]);
    }

    // 16 bits: no dither, the fourth word is 65535.
    std::vector<std::uint16_t> wide = {0, 0, 0, 7, 65535, 65535, 65535, 7, 30000, 1000, 50000, 7};
    std::vector<std::uint16_t> l(3), b(3), r(3), out(12);
    space.SplitRow16(wide.data(), l.data(), b.data(), r.data(), 3);
    space.JoinRow16(l.data(), b.data(), r.data(), out.data(), 3);
    for (int p = 0; p < 3; ++p) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[4 * p + c], wide[4 * p + c], 3) << p << " channel " << c;
        EXPECT_EQ(out[4 * p + 3], 65535);
    }
    // Planes far outside the colour range: red falls far below black and must stay black, not wrap
    // into a bright value through the curve's first step.
    std::vector<std::uint16_t> dark = {0}, pull = {65535}, push = {0};
    std::uint8_t pixel[3] = {};
    space.JoinRow8(dark.data(), pull.data(), push.data(), pixel, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_GT(pixel[0], 200); // blue is bright
}
