// The histogram set the displays draw, and the border filter's build and release order.
#include "imaging/HistogramSet.h"
#include "imaging/CBorder.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <cstring>

namespace {

using orquil::test::ImagingTest;

class HistogramSetTest : public ImagingTest {};

CDIBPtr HistogramSetSolidRgb24(CDIBFactory& factory, int width, int height, BYTE r, BYTE g, BYTE b)
{
    CDIBPtr dib = factory.GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return dib;
}

TEST_F(HistogramSetTest, NewSetHasNoDataAndEmptyBins)
{
    HistogramSet set;
    EXPECT_FALSE(set.HasData());
    EXPECT_EQ(set.GetMaxCount(true, true, true, true), 0);
    EXPECT_EQ(set.GetActiveIndex(), 0);
    ASSERT_NE(set.GetRecord(-1), nullptr);
    EXPECT_EQ(set.GetRecord(-1)->GetBins(), 256);
    EXPECT_EQ(set.GetRecord(3), nullptr);
    EXPECT_EQ(set.GetRecord(-2), nullptr);
}

TEST_F(HistogramSetTest, ColourImageFillsAllFourArraysAndMaxima)
{
    HistogramSet set;
    CDIBPtr dib = HistogramSetSolidRgb24(Factory(), 4, 3, 200, 100, 50);
    ASSERT_TRUE(set.Compute(dib));
    EXPECT_TRUE(set.HasData());
    EXPECT_FALSE(set.IsGrey());
    EXPECT_EQ(set.GetPixelCount(), 12);
    EXPECT_EQ(set.GetRedCounts()[200], 12);
    EXPECT_EQ(set.GetGreenCounts()[100], 12);
    EXPECT_EQ(set.GetBlueCounts()[50], 12);
    EXPECT_EQ(set.GetMaxCount(true, false, false, false), 12);
    EXPECT_EQ(set.GetMaxCount(false, false, false, false), 0);
}

TEST_F(HistogramSetTest, GreyImageCountsOnlyLuminance)
{
    HistogramSet set;
    CDIBPtr grey = Factory().GetGreyDIB(5, 2);
    for (int y = 0; y < 2; ++y)
        std::memset(grey->GetScanLine(y), 77, 5);
    ASSERT_TRUE(set.Compute(grey));
    EXPECT_TRUE(set.IsGrey());
    EXPECT_EQ(set.GetLumaCounts()[77], 10);
    EXPECT_EQ(set.GetMaxCount(true, true, true, false), 0);
}

TEST_F(HistogramSetTest, SixteenBitChannelsReduceTo256Bins)
{
    HistogramSet set;
    CDIBPtr dib = Factory().GetDIB(2, 2, 64);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(dib->GetScanLine(y));
        for (int x = 0; x < 2; ++x) {
            row[4 * x] = 0x1234;     // red: bin 0x12
            row[4 * x + 1] = 0xFF00; // green: bin 0xFF
            row[4 * x + 2] = 0x00FF; // blue: bin 0
            row[4 * x + 3] = 0xFFFF;
        }
    }
    ASSERT_TRUE(set.Compute(dib));
    EXPECT_EQ(set.GetRecord(-1)->GetBins(), 256);
    EXPECT_EQ(set.GetRedCounts()[0x12], 4);
    EXPECT_EQ(set.GetGreenCounts()[0xFF], 4);
    EXPECT_EQ(set.GetBlueCounts()[0], 4);
}

TEST_F(HistogramSetTest, UnreadableBufferEmptiesTheRecords)
{
    HistogramSet set;
    ASSERT_TRUE(set.Compute(HistogramSetSolidRgb24(Factory(), 2, 2, 1, 2, 3)));
    EXPECT_FALSE(set.Compute(CDIBPtr()));
    EXPECT_FALSE(set.HasData());
    EXPECT_EQ(set.GetRedCounts()[1], 0);
    EXPECT_FALSE(set.Compute(Factory().GetDIB(3, 3, 32))); // unsupported depth
    EXPECT_FALSE(set.HasData());
}

TEST_F(HistogramSetTest, AssignCopiesAndResetKeepsValid)
{
    HistogramSet source, copy;
    ASSERT_TRUE(source.Compute(HistogramSetSolidRgb24(Factory(), 2, 1, 9, 9, 9)));
    copy.Assign(source);
    EXPECT_TRUE(copy.HasData());
    EXPECT_EQ(copy.GetLumaCounts()[9], 2);
    EXPECT_EQ(copy.GetPixelCount(), 2);
    copy.GetRecord(-1)->Reset(256);
    EXPECT_TRUE(copy.HasData());
    EXPECT_EQ(copy.GetMaxCount(true, true, true, true), 0);
    EXPECT_EQ(source.GetLumaCounts()[9], 2);
}

class BorderStandInTest : public ImagingTest {};

TEST_F(BorderStandInTest, BuildsAndReleasesInTheFixedOrder)
{
    orquil::imaging::ResetBorderActivity();
    {
        std::unique_ptr<CImageFilter> filter = std::make_unique<CBorder>();
        filter.reset(); // through the base pointer: the whole object goes
    }
    const auto activity = orquil::imaging::GetBorderActivity();
    EXPECT_EQ(activity.constructed, 1);
    EXPECT_EQ(activity.destroyed, 1);
    const std::vector<std::string> expected = {
        "+CDropShadowCache",
        "+CEdgeCache",
        "+CBevelBlurredEdgeCache",
        "+CBevelBlurredEdgeCache",
        "+CDIBFactory reference",
        "+SmallFontDC",
        "~CBorder",
        "-SmallFontDC",
        "-CDIBFactory reference",
        "-CBevelBlurredEdgeCache key",
        "-CBevelBlurredEdgeCache image",
        "-CBevelBlurredEdgeCache key",
        "-CBevelBlurredEdgeCache image",
        "-CEdgeCache key",
        "-CEdgeCache image",
        "-CDropShadowCache key",
        "-CDropShadowCache image",
    };
    EXPECT_EQ(activity.steps, expected);
}

TEST_F(BorderStandInTest, ParamsStartWithColouredBevelAndEmptyReferences)
{
    CBorderParams params;
    EXPECT_EQ(params.coloredBevel, 1);
    EXPECT_TRUE(params.text.empty());
    EXPECT_FALSE(params.frameImage.IsValid());
    EXPECT_FALSE(params.textureImage.IsValid());
}

TEST_F(BorderStandInTest, ApplyCountsARunAndKeepsTheSize)
{
    orquil::imaging::ResetBorderActivity();
    CDIBPtr input = HistogramSetSolidRgb24(Factory(), 30, 12, 100, 100, 100);
    CDIBPtr output;
    CBorderParams params;
    params.bevelSize = 180;
    params.bevelStrength = 20;
    {
        CBorder border;
        border.Apply(output, input, params);
    }
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(output->GetWidth(), 30);
    EXPECT_EQ(output->GetHeight(), 12);
    EXPECT_GE(orquil::imaging::GetBorderActivity().runs, 1);
    const BYTE* top = output->GetScanLine(11);
    const BYTE* bottom = output->GetScanLine(0);
    EXPECT_GT(top[3 * 10], 100);    // lit edge
    EXPECT_LT(bottom[3 * 10], 100); // shaded edge
    EXPECT_EQ(output->GetScanLine(6)[3 * 15], 100);
}

} // namespace
