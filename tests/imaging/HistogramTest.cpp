/*
 * Checks ComputeHistograms against a plain count made pixel by pixel, and the Histogram record
 * against small worked cases. The reference count reads colours through GetPixel up to 24 bits,
 * but takes the words of 64-bit pixels directly, since GetPixel would cut them to 8 bits. Both
 * sides must use the same luminance weights and rounding, because the bins are compared for
 * equality.
 */
#include "ImagingTestSupport.h"

#include "imaging/Histogram.h"

#include <gtest/gtest.h>

#include <vector>

using orquil::test::ImagingTest;

TEST_F(ImagingTest, HistogramsEqualAPlainCountForEveryDepth)
{
    const auto palette = orquil::test::ColourPalette(256);
    for (int bits : {1, 4, 8, 24, 64}) {
        SCOPED_TRACE(bits);
        const int colours = bits <= 8 ? 1 << bits : 0;
        CDIBPtr dib = Factory().GetDIB(33, 21, bits, colours, bits <= 8 ? palette.data() : nullptr);
        orquil::test::FillRandom(dib, static_cast<unsigned>(bits) + 100);
        const std::size_t bins = bits == 64 ? 65536 : 256;
        // Starting at -1 shows whether the function sets every bin itself; a bin that was skipped
        // or only added to would not match the reference.
        std::vector<std::int32_t> red(bins, -1), green(bins, -1), blue(bins, -1), lum(bins, -1);
        ASSERT_TRUE(ComputeHistograms(dib, red.data(), green.data(), blue.data(), lum.data(), nullptr, nullptr));
        std::vector<std::int32_t> r2(bins), g2(bins), b2(bins), l2(bins);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 33; ++x) {
                int r, g, b, l;
                if (bits == 64) {
                    const WORD* p = reinterpret_cast<const WORD*>(dib->GetScanLine(y)) + 4 * x;
                    r = p[0], g = p[1], b = p[2];
                    // The wide weights add up to 1000, so white stays 65535, and the largest sum,
                    // 65535000, still fits an int.
                    l = (587 * g + 299 * r + 114 * b) / 1000;
                } else {
                    BYTE bgr[3];
                    dib->GetPixel(bgr, x, dib->GetHeight() - 1 - y);
                    b = bgr[0], g = bgr[1], r = bgr[2];
                    // Here the weights add up to 1024, which the shift by 10 divides out again, so
                    // white stays 255.
                    l = (306 * r + 601 * g + 117 * b) >> 10;
                }
                ++r2[r], ++g2[g], ++b2[b], ++l2[l];
            }
        EXPECT_EQ(red, r2);
        EXPECT_EQ(green, g2);
        EXPECT_EQ(blue, b2);
        EXPECT_EQ(lum, l2);
    }
}

TEST_F(ImagingTest, HistogramRecordAndRefusals)
{
    EXPECT_FALSE(ComputeHistograms(Factory().GetDIB(4, 4, 32), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    Histogram wide(65536);
    wide.red[65280] = 2;
    wide.red[65535] = 3;
    // Bins 65280 and 65535 both fold into bin 255, since each divided by 256 gives 255, and their
    // counts add up to 5.
    wide.ReduceTo256();
    EXPECT_EQ(wide.GetBins(), 256);
    EXPECT_EQ(wide.red[255], 5);
    Histogram a, b;
    EXPECT_TRUE(a.IsEqual(b));
    // Clearing the valid flag leaves the number of bins as it was.
    a.SetValid(0);
    EXPECT_EQ(a.IsValid(), 0);
    EXPECT_EQ(a.GetBins(), 256);

    CDIBPtr grey16 = Factory().GetDIB(3, 2, 16, 0, nullptr, nullptr, true, 0);
    for (int y = 0; y < 2; ++y) {
        WORD* p = reinterpret_cast<WORD*>(grey16->GetScanLine(y));
        p[0] = 0x0100, p[1] = 0x0200, p[2] = 0x0300, p[3] = 0xFFFF; // p[3] is row padding
    }
    std::vector<std::int32_t> bins(256);
    ASSERT_TRUE(ComputeHistogram16(grey16, bins.data(), nullptr, nullptr));
    // The three values 0x0100 to 0x0300 land in bins 1 to 3, twice each for the two rows. A count
    // in bin 255 would mean that the padding had been read as a pixel.
    EXPECT_EQ(bins[1] + bins[2] + bins[3], 6);
    EXPECT_EQ(bins[255], 0);
}
