// The emboss filter: light, background, borders, formats and strips.

#include "ImagingTestSupport.h"

#include "imaging/filters/blur/CEmboss.h"

#include <gtest/gtest.h>

#include <cstring>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

CDIBPtr FlatEmboss24(int w, int h, BYTE value)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        std::memset(dib->GetScanLine(y), value, dib->GetStride());
    return dib;
}

CDIBPtr RunEmboss(const CDIBPtr& input, CEmbossParams params)
{
    CEmboss filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

} // namespace

TEST(Emboss, LightOfTheDefaults)
{
    const EmbossLight light = GetEmbossLight(CEmbossParams{});
    EXPECT_EQ(std::make_tuple(light.x, light.y, light.z, light.normalZ), std::make_tuple(247, 0, 66, 102));
    CEmbossParams overhead;
    overhead.Azimuth = 90;
    overhead.Elevation = 90;
    overhead.Depth = 0;
    const EmbossLight other = GetEmbossLight(overhead);
    EXPECT_EQ(std::make_tuple(other.x, other.y, other.z, other.normalZ), std::make_tuple(0, 0, 255, 1530))
        << "Depth 0 acts as 1";
}

TEST_F(ImagingTest, EmbossRelief)
{
    // A flat picture is background everywhere, borders included; so are the two rows of a 2-row one.
    for (const auto& [w, h] : {std::pair{12, 10}, std::pair{7, 2}, std::pair{1, 1}}) {
        const CDIBPtr result = RunEmboss(FlatEmboss24(w, h, 140), CEmbossParams{});
        ASSERT_TRUE(result) << w << "x" << h;
        EXPECT_EQ(result->GetBitCount(), 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x)
                ASSERT_EQ(result->GetScanLine(y)[x], 66) << x << "," << y;
    }
    // Dark left, bright right, lit from azimuth 0: Nx = -3 x 200 on the edge, darker than B.
    CDIBPtr edge = FlatEmboss24(8, 6, 0);
    for (int y = 0; y < 6; ++y)
        std::memset(edge->GetScanLine(y) + 12, 200, 12);
    CEmbossParams grey;
    grey.RestoreFormat = 0;
    const CDIBPtr relief = RunEmboss(edge, grey);
    ASSERT_TRUE(relief);
    EXPECT_EQ(relief->GetPixelFormat(), 72) << "RestoreFormat 0 keeps the 8-bit grey";
    EXPECT_EQ(relief->GetScanLine(3)[3], 0) << "N.L = -600 x 247 + 102 x 66 is negative";
    EXPECT_EQ(relief->GetScanLine(3)[1], 66);
    EXPECT_EQ(relief->GetPalette()[200].rgbGreen, 200);
    // The bright side of a bright-left edge: trunc((600 x 247 + 6732) / sqrt(600^2 + 102^2)).
    CDIBPtr mirrored = FlatEmboss24(8, 6, 200);
    for (int y = 0; y < 6; ++y)
        std::memset(mirrored->GetScanLine(y) + 12, 0, 12);
    const CDIBPtr lit = RunEmboss(mirrored, grey);
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->GetScanLine(2)[3], 254);

    CEmbossParams zero;
    zero.Depth = 0;
    CEmbossParams one;
    one.Depth = 1;
    CDIBPtr noisy = CDIBFactory::Acquire()->GetDIB(16, 16, 24);
    FillRandom(noisy, 3);
    const CDIBPtr a = RunEmboss(noisy, zero), b = RunEmboss(noisy, one);
    ASSERT_TRUE(a && b);
    for (int y = 0; y < 16; ++y)
        ASSERT_EQ(std::memcmp(a->GetScanLine(y), b->GetScanLine(y), 48), 0);
}

TEST_F(ImagingTest, EmbossInStripsMatchesOneRun)
{
    CDIBPtr noisy = Factory().GetDIB(40, 64, 24);
    FillRandom(noisy, 11);
    CEmbossParams whole;
    whole.multiThread = 0;
    const CDIBPtr one = RunEmboss(noisy, whole);
    SetFilterProcessorCountForTest(4);
    const CDIBPtr strips = RunEmboss(noisy, CEmbossParams{});
    SetFilterProcessorCountForTest(0);
    ASSERT_TRUE(one && strips);
    for (int y = 0; y < 64; ++y)
        ASSERT_EQ(std::memcmp(one->GetScanLine(y), strips->GetScanLine(y), 120), 0) << y;
}

TEST_F(ImagingTest, EmbossFailuresLeaveTheInput)
{
    CDIBPtr input = FlatEmboss24(10, 10, 90);
    Factory().FailAllocationForTest(1);
    EXPECT_FALSE(RunEmboss(input, CEmbossParams{}));
    Factory().FailAllocationForTest(0);
    EXPECT_EQ(input->GetScanLine(5)[5], 90);

    CEmbossParams stop;
    stop.multiThread = 0;
    stop.progress = [](void*, int, int) { return 0; };
    EXPECT_FALSE(RunEmboss(input, stop));

    CEmboss filter;
    CDIBPtr output;
    CEmbossParams params;
    EXPECT_FALSE(filter.Apply(output, CDIBPtr(), params));
}
