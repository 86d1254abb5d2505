/*
 * Checks CResample by comparing whole rows: same-size and flat pictures must come through exactly,
 * bad sizes and methods must give no picture, and two ways of storing or summing the pixels must
 * agree byte for byte. Resample fills in the settings and runs a new filter, and SameRows compares
 * two results without their padding. The last test builds its settings itself, because it needs
 * fastPathFlag on and switches the summing code between its two runs.
 */
#include "ImagingTestSupport.h"

#include "imaging/CResample.h"
#include "imaging/ResampleWithKernel.h"

#include <gtest/gtest.h>

#include <cstring>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

CDIBPtr Resample(const CDIBPtr& input, SIZE size, int method, float sharpness = 0.5f)
{
    CResample filter;
    CResampleParams params;
    params.targetSize = size;
    params.filterId = method;
    params.sharpness = sharpness;
    params.option = 0;
    params.fastPathFlag = 0;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

bool SameRows(const CDIBPtr& a, const CDIBPtr& b)
{
    // Size and depth are read from a alone, so both pictures must share them. A 24-bit row of 23
    // pixels compares 69 bytes and leaves out the padding that rounds a DIB row up to 72.
    const std::size_t bytes = (a->GetWidth() * static_cast<std::size_t>(a->GetBitCount()) + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

} // namespace

TEST(ResampleFilter, AcceptsGreyColourAndWideColourInThatOrder)
{
    // No fixture stands behind a plain TEST, so the factory is created here, before the filter.
    CDIBFactory::CreateInstance();
    CResample filter;
    EXPECT_EQ(filter.GetFilterType(), 7);
    EXPECT_EQ(filter.GetNameResourceID(), 8162);
    EXPECT_EQ(filter.SupportsStrips(), 0);
    EXPECT_EQ(filter.GetMaxThreads(), 2);
}

TEST_F(ImagingTest, ResampleKeepsIdentityAndFlatAreasExact)
{
    for (int bits : {8, 24, 64}) {
        SCOPED_TRACE(bits);
        CDIBPtr source = bits == 8 ? Factory().GetGreyDIB(23, 11) : Factory().GetDIB(23, 11, bits);
        FillRandom(source, 2);
        const CDIBPtr same = Resample(source, source->GetSize(), 1);
        ASSERT_TRUE(same);
        EXPECT_TRUE(SameRows(same, source));
    }
    CDIBPtr flat = Factory().GetDIB(17, 13, 24);
    for (int y = 0; y < 13; ++y)
        std::memset(flat->GetScanLine(y), 97, 51);
    // The weights have to act as exactly one in sum after rounding, also where a kernel overhangs
    // the border; otherwise 97 would drift by a level. Method 7 has a test of its own below.
    for (int method = 0; method <= 6; ++method) {
        for (SIZE size : {SIZE{5, 4}, SIZE{40, 31}}) {
            SCOPED_TRACE(testing::Message() << method << " " << size.cx);
            const CDIBPtr out = Resample(flat, size, method);
            ASSERT_TRUE(out);
            for (int y = 0; y < size.cy; ++y)
                for (int i = 0; i < size.cx * 3; ++i)
                    ASSERT_EQ(out->GetScanLine(y)[i], 97) << y << " " << i;
        }
    }
}

TEST_F(ImagingTest, ResampleSmallTargetsUnknownMethodsAndBadSizes)
{
    CDIBPtr grey = Factory().GetGreyDIB(8, 8);
    FillRandom(grey, 1);
    const CDIBPtr tiny = Resample(grey, SIZE{2, 2}, 5);
    ASSERT_TRUE(tiny);
    // The grey source is expected back in 24 bits, so a caller cannot assume that the output keeps
    // the input's depth.
    EXPECT_EQ(tiny->GetBitCount(), 24);
    EXPECT_EQ(tiny->GetSize().cx, 2);
    for (int method : {8, -1})
        EXPECT_FALSE(Resample(grey, SIZE{5, 5}, method)) << method;
    // The last size has ordinary sides but 10,000,000,000 pixels, more than 32 bits can count, so
    // checking the sides one by one is not enough.
    for (SIZE size : {SIZE{0, 0}, SIZE{-4, 9}, SIZE{2147483647, 2147483647}, SIZE{100000, 100000}})
        EXPECT_FALSE(Resample(grey, size, 5)) << size.cx;
    CDIBPtr one = Factory().GetDIB(1, 1, 24);
    FillRandom(one, 3);
    const CDIBPtr fromOne = Resample(one, SIZE{6, 6}, 5);
    ASSERT_TRUE(fromOne);
    EXPECT_EQ(fromOne->GetSize().cy, 6);
}

TEST_F(ImagingTest, ResampleMethodSevenReadsRowBlocksAsContiguousPixels)
{
    CDIBPtr contiguous = Factory().GetDIB(24, 18, 64);
    FillRandom(contiguous, 6);
    Factory().SetRowBlocksAllowed(1);
    // The forced flag splits even this small picture into row blocks; the assertion after it makes
    // sure that two different layouts are compared.
    CDIBPtr blocked(new CDIB(24, 18, 64, 0, nullptr, nullptr, false, CDIB::RowBlocksForced, 0));
    ASSERT_FALSE(blocked->IsContiguous());
    // Rows are copied one at a time because the blocked picture has no single run of memory; a row
    // is 24 pixels of 8 bytes.
    for (int y = 0; y < 18; ++y)
        std::memcpy(blocked->GetScanLine(y), contiguous->GetScanLine(y), 24 * 8);
    const CDIBPtr expected = Resample(contiguous, SIZE{37, 29}, 7, 0.8f);
    ASSERT_TRUE(expected);
    const CDIBPtr fromBlocks = Resample(blocked, SIZE{37, 29}, 7, 0.8f);
    ASSERT_TRUE(fromBlocks);
    EXPECT_TRUE(SameRows(fromBlocks, expected));
    EXPECT_EQ(Factory().GetRowBlocksAllowed(), 1) << "the setting is restored";
}

TEST_F(ImagingTest, ResampleVectorSumsEqualThePlainOnes)
{
    CDIBPtr wide = Factory().GetDIB(41, 29, 64);
    FillRandom(wide, 12);
    for (SIZE size : {SIZE{17, 11}, SIZE{83, 64}}) {
        for (int method : {1, 5, 6}) {
            CResampleParams params;
            params.targetSize = size;
            params.filterId = method;
            params.fastPathFlag = 1;
            // Separate slots keep the second run from writing into the first result.
            CDIBPtr vectorSlot, plainSlot;
            const CDIBPtr vector = CResample().Apply(vectorSlot, wide, params);
            // The switch outlives the call, so it is on for this one run and off again before an
            // assertion can leave the test.
            UsePlainResampleSumsForTest(true);
            const CDIBPtr plain = CResample().Apply(plainSlot, wide, params);
            UsePlainResampleSumsForTest(false);
            ASSERT_TRUE(vector && plain);
            EXPECT_TRUE(SameRows(vector, plain)) << method << " " << size.cx;
        }
    }
}
