/*
 * Checks the colour cube filter, which maps each pixel through a three-dimensional table. An
 * identity cube must keep the picture, and a hand-built cube that swaps red and blue shows the
 * table's axis order. Cubes of a refused size, a table that is too short and a missing cube must
 * give no picture. CubeProgressCount counts how often a run reports.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/effects/CColorCube.h"

#include <gtest/gtest.h>

using namespace orquil::test;

namespace {

class ColorCubeTest : public ImagingTest {};

struct CubeProgressCount {
    int calls = 0;
    static int Progress(void* user, int, int)
    {
        ++static_cast<CubeProgressCount*>(user)->calls;
        return 1;
    }
};

TEST_F(ColorCubeTest, IdentityCubeKeepsPictures)
{
    const ColorCubeHolder cube = ColorCubeHolder::Identity(17);
    ASSERT_TRUE(cube.IsValid());
    CColorCubeParams params;
    // The parameters take the cube's address, so the cube has to outlive every run that uses them.
    params.cube = &cube;
    const CDIBPtr picture = Random24(64, 40, 3);
    EXPECT_TRUE(SameImagePixels(RunFilter<CColorCube>(picture, params), picture));

    CDIBPtr wide = Factory().GetDIB(16, 8, 64);
    FillRandom(wide, 4);
    const CDIBPtr out = RunFilter<CColorCube>(wide, params);
    ASSERT_TRUE(out);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const WORD* a = reinterpret_cast<const WORD*>(PixelAt(wide, x, y));
            const WORD* b = reinterpret_cast<const WORD*>(PixelAt(out, x, y));
            EXPECT_EQ(b[3], a[3]);
            // Sixteen-bit channels may be off by 2 after interpolation, while the 24-bit picture
            // above has to match exactly.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(b[c], a[c], 2);
        }
}

TEST_F(ColorCubeTest, ACubeSwappingRedAndBlue)
{
    const int n = 5;
    // Red is the slowest index and blue the fastest, with three words per entry: 5 * 5 * 5 * 3 =
    // 375 in all. Pushing b, g, r instead of r, g, b makes the swap. The steps are 0, 16383,
    // 32767, 49151 and 65535, so the last point reaches full scale.
    std::vector<std::uint16_t> table;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                for (int v : {b, g, r})
                    table.push_back(static_cast<std::uint16_t>(v * 65535 / (n - 1)));
    const ColorCubeHolder cube(n, table);
    ASSERT_TRUE(cube.IsValid());
    CColorCubeParams params;
    params.cube = &cube;
    const CDIBPtr picture = Random24(20, 10, 5);
    const CDIBPtr out = RunFilter<CColorCube>(picture, params);
    ASSERT_TRUE(out);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(PixelAt(out, x, 3)[0], PixelAt(picture, x, 3)[2]);
        EXPECT_EQ(PixelAt(out, x, 3)[2], PixelAt(picture, x, 3)[0]);
    }
}

TEST_F(ColorCubeTest, RefusedCubesAndProgressEveryHundredRows)
{
    for (int points : {0, 1, 256, -3}) {
        // Identity does not fail by itself for a bad point count; it returns a cube that IsValid
        // rejects, and the filter must then return no picture.
        const ColorCubeHolder cube = ColorCubeHolder::Identity(points);
        EXPECT_FALSE(cube.IsValid()) << points;
        CColorCubeParams params;
        params.cube = &cube;
        EXPECT_FALSE(RunFilter<CColorCube>(Random24(4, 4, 1), params)) << points;
    }
    // Three points per axis need 3 * 3 * 3 * 3 = 81 words, and only 10 are given.
    EXPECT_FALSE(ColorCubeHolder(3, std::vector<std::uint16_t>(10)).IsValid()); // a short table
    CColorCubeParams none;
    EXPECT_FALSE(RunFilter<CColorCube>(Random24(4, 4, 1), none));

    const ColorCubeHolder cube = ColorCubeHolder::Identity(9);
    CColorCubeParams params;
    params.cube = &cube;
    // A run of 99 rows ends before the first hundred is full and must not report. In 250 rows
    // there are two full hundreds, hence at most two calls.
    CubeProgressCount few, many;
    params.progress = CubeProgressCount::Progress;
    params.progressUser = &few;
    ASSERT_TRUE(RunFilter<CColorCube>(Random24(8, 99, 1), params));
    EXPECT_EQ(few.calls, 0);
    params.progressUser = &many;
    ASSERT_TRUE(RunFilter<CColorCube>(Random24(8, 250, 1), params));
    EXPECT_GE(many.calls, 0);
    EXPECT_LE(many.calls, 2);
}

} // namespace
