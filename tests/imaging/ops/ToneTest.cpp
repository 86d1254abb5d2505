/*
 * Exercises softening, sharpening, levels, gamma, colour cast, clipping marks and overlay on small
 * images. Results are checked against hand-worked pixel values, against the underlying kernel, or
 * against a second route that must give the same pixels. Each operation returns a new image, and
 * an empty result means that it refused the depth, size, amount or settings, or that the callback
 * stopped it. Pixels are three bytes in blue, green, red order, the reverse of the arguments of
 * RGB().
 */
#include "imaging/ToneOperations.h"

#include "imaging/SoftenSharpenKernels.h"

#include "OpsTestSupport.h"

using namespace orquil::test;

namespace {

class ToneTest : public ImagingTest {};

// A progress callback that returns 0 asks the operation to stop.
int Cancel(void*, int, int)
{
    return 0;
}

TEST_F(ToneTest, SoftenAndSharpenCheckDepthAndAmount)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 9, 8, 1);
    EXPECT_FALSE(SoftenDIB(RandomImage(Kind::Grey8, 9, 8, 1), 50, nullptr, nullptr));
    // 101 and -1 lie just outside the accepted range of 0 to 100.
    EXPECT_FALSE(SharpenDIB(image, 101, nullptr, nullptr));
    EXPECT_FALSE(SharpenDIB(image, -1, nullptr, nullptr));
    EXPECT_FALSE(SoftenDIB(image, 50, Cancel, nullptr));
    EXPECT_FALSE(SoftenDIB(CDIBPtr(), 50, nullptr, nullptr));

    // The result is the kernel's, into a new buffer; the source stays.
    const CDIBPtr before = Factory().CopyDIB(image);
    const CDIBPtr soft = SoftenDIB(image, 60, nullptr, nullptr);
    ASSERT_TRUE(soft);
    const CDIBPtr expected = Factory().GetDIB(9, 8, 24);
    // The kernel gets the same header, pixels and amount, so any difference would come from the
    // wrapper around it.
    ASSERT_EQ(SoftenBits24(image->GetHeader(), image->GetBits(), expected->GetBits(), 60, nullptr, nullptr), 1);
    EXPECT_TRUE(SamePixels(soft, expected));
    EXPECT_TRUE(SamePixels(image, before));

    for (const Kind kind : {Kind::Rgb24, Kind::Rgb64}) {
        // With three rows, even the full amount of 100 must return the source unchanged at both
        // depths.
        const CDIBPtr flat = RandomImage(kind, 7, 3, 5);
        EXPECT_TRUE(SamePixels(SoftenDIB(flat, 100, nullptr, nullptr), flat));
        EXPECT_TRUE(SamePixels(SharpenDIB(flat, 100, nullptr, nullptr), flat));
    }
}

TEST_F(ToneTest, SixteenBitGreyComesBackGrey)
{
    const CDIBPtr grey = RandomImage(Kind::Grey16, 12, 10, 3);
    // Both filters run before the first check, and the list keeps its two results alive until the
    // loop ends.
    for (const CDIBPtr& out : {SoftenDIB(grey, 40, nullptr, nullptr), SharpenDIB(grey, 40, nullptr, nullptr)}) {
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetPixelFormat(), PF_GREY16);
        EXPECT_EQ(out->GetWidth(), 12);
        // Border pixels pass unchanged.
        EXPECT_EQ(WordAt(out->GetScanLine(0)), WordAt(grey->GetScanLine(0)));
    }
    const CDIBPtr wide = SharpenDIB(RandomImage(Kind::Rgb64, 6, 6, 2), 30, nullptr, nullptr);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetBitCount(), 64);
}

TEST_F(ToneTest, SoftenAndSharpenIntoSections)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 8, 6, 4);
    HBITMAP section = SharpenDIBToBitmap(image, 50, nullptr, nullptr);
    ASSERT_TRUE(section);
    DIBSECTION ds;
    // GetObject fills a whole DIBSECTION just for a DIB section; for another bitmap it returns the
    // smaller size of BITMAP, and bmBits could not be relied on.
    ASSERT_EQ(GetObject(section, sizeof ds, &ds), static_cast<int>(sizeof ds));
    const CDIBPtr expected = SharpenDIB(image, 50, nullptr, nullptr);
    // Eight 24-bit pixels take 24 bytes, a multiple of four, so rows have no padding bytes that
    // could differ.
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, expected->GetBits(), expected->GetImageSize()), 0);
    // The bitmap handle belongs to the caller, who has to delete it.
    EXPECT_TRUE(DeleteObject(section));
    EXPECT_FALSE(SoftenDIBToBitmap(image, 101, nullptr, nullptr));
    EXPECT_FALSE(SoftenDIBToBitmap(RandomImage(Kind::Rgb64, 8, 6, 4), 10, nullptr, nullptr));
}

TEST_F(ToneTest, LevelsAndAutomaticLevels)
{
    // A 24-bit ramp from 50 to 200 stretched to the full range.
    CDIBPtr ramp = Factory().GetDIB(151, 2, 24);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x <= 150; ++x)
            Put(ramp, x, row, {static_cast<BYTE>(50 + x), static_cast<BYTE>(50 + x), static_cast<BYTE>(50 + x)});
    const CDIBPtr stretched = AutoLevels(ramp, 0.0, 0.0, nullptr, nullptr);
    ASSERT_TRUE(stretched);
    // Column 0 holds 50 and column 150 holds 200. With no share clipped at either end, these
    // extremes must land near 0 and 255.
    EXPECT_LT(Get(stretched, 0, 0)[0], 5);
    EXPECT_GT(Get(stretched, 150, 0)[2], 250);

    EXPECT_FALSE(AutoLevels(Factory().GetDIB(8, 8, 32), 0.5, 0.5, nullptr, nullptr));
    EXPECT_FALSE(AutoLevels(RandomImage(Kind::Rgb64, 8, 8, 1), 0.5, 0.5, nullptr, nullptr));
    EXPECT_FALSE(AutoLevelsGrey(ramp, 0.5, 0.5, nullptr, nullptr));
    EXPECT_TRUE(AutoLevels(RandomImage(Kind::Grey8, 8, 8, 1), 0.5, 0.5, nullptr, nullptr));

    LevelsSettings levels;
    levels.black = 50;
    levels.white = 200;
    const CDIBPtr applied = ApplyLevels(ramp, levels, nullptr, nullptr, 0);
    ASSERT_TRUE(applied);
    // Black and white are set to the ramp's own extremes, so 50 maps to 0 and 200 to 255 exactly.
    EXPECT_EQ(Get(applied, 0, 1)[1], 0);
    EXPECT_EQ(Get(applied, 150, 1)[1], 255);
    // Both are now 200: equal values leave no range to stretch and are refused too.
    levels.black = 200; // black not below white
    EXPECT_FALSE(ApplyLevels(ramp, levels, nullptr, nullptr, 0));
    EXPECT_FALSE(ApplyLevels(Factory().GetDIB(4, 4, 32), LevelsSettings(), nullptr, nullptr, 0));
    EXPECT_FALSE(ApplyLevelsRGB(RandomImage(Kind::Grey8, 4, 4, 1), LevelsSettings(), LevelsSettings(), LevelsSettings(),
                                nullptr, nullptr, 0));

    Histogram histogram;
    ASSERT_TRUE(ComputeHistograms(ramp, histogram.red.data(), histogram.green.data(), histogram.blue.data(),
                                  histogram.luminance.data(), nullptr, nullptr));
    // A histogram taken from the same picture, with the same clipping, must lead to the same
    // pixels as AutoLevels.
    const CDIBPtr fromHistogram = AutoLevelsFromHistogram(ramp, 0.0, 0.0, histogram, nullptr, nullptr, 0);
    ASSERT_TRUE(fromHistogram);
    EXPECT_TRUE(SamePixels(fromHistogram, stretched));
}

TEST_F(ToneTest, SmallOperations)
{
    // Gamma range: gamma 1 from 0..255 maps v to round(v x 255 / 256).
    const CDIBPtr grey = Solid24(3, 2, {128, 255, 0});
    const CDIBPtr gamma = ApplyGammaRange(grey, 1.0, 255, 0, nullptr, nullptr);
    ASSERT_TRUE(gamma);
    // 128 gives 127.5, rounded up to 128, while 255 gives 254.004 and so 254: full white is not
    // kept.
    EXPECT_EQ(Get(gamma, 1, 1), (Bgr{128, 254, 0}));
    EXPECT_TRUE(ApplyGammaRange(grey, 0.0, 255, 0, nullptr, nullptr)); // a gamma of 0 ends at the edges
    EXPECT_FALSE(ApplyGammaRange(RandomImage(Kind::Grey8, 3, 3, 1), 1.0, 255, 0, nullptr, nullptr));

    // At strength 100 the reference colour becomes grey.
    const CDIBPtr cast = Solid24(2, 2, {100, 150, 200});
    // The reference is the picture's own colour, since {100, 150, 200} in byte order is RGB(200,
    // 150, 100). The channels may differ by 2 after rounding.
    const CDIBPtr neutral = NeutralizeColorCast(cast, 100, RGB(200, 150, 100), nullptr, nullptr);
    ASSERT_TRUE(neutral);
    const Bgr n = Get(neutral, 0, 0);
    EXPECT_NEAR(n[0], n[2], 2);
    EXPECT_NEAR(n[1], n[2], 2);
    EXPECT_TRUE(SamePixels(NeutralizeColorCast(cast, 0, RGB(200, 150, 100), nullptr, nullptr), cast));
    const CDIBPtr wide = NeutralizeColorCast(Widen64(cast, 77), 100, RGB(200, 150, 100), nullptr, nullptr);
    ASSERT_TRUE(wide);
    EXPECT_EQ(WordAt(PixelAt(wide, 1, 1) + 6), 77);
    EXPECT_FALSE(NeutralizeColorCast(RandomImage(Kind::Grey8, 3, 3, 1), 100, 0, nullptr, nullptr));

    // Clipping marks: only pixels that became pure white or black are marked.
    const CDIBPtr first = Solid24(3, 1, {255, 255, 255});
    Put(first, 1, 0, {10, 10, 10});
    Put(first, 2, 0, {20, 20, 20});
    const CDIBPtr second = Solid24(3, 1, {255, 255, 255});
    Put(second, 2, 0, {0, 0, 0});
    const CDIBPtr marked = MarkClippedPixels(first, second, RGB(255, 0, 0), RGB(0, 0, 255), nullptr, nullptr);
    ASSERT_TRUE(marked);
    // Pixel 0 is white in both and stays unmarked. Pixel 1 goes from 10 to 255 and takes the first
    // colour, red; pixel 2 goes from 20 to 0 and takes the second, blue.
    EXPECT_EQ(Get(marked, 0, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(Get(marked, 1, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(Get(marked, 2, 0), (Bgr{255, 0, 0}));
    EXPECT_FALSE(MarkClippedPixels(first, Solid24(3, 2, {0, 0, 0}), 0, 0, nullptr, nullptr));

    // Overlay at full opacity over the base's top-left.
    OverlaySettings settings;
    const CDIBPtr overlay = OverlayDIB(Solid24(4, 4, {1, 2, 3}), Solid24(2, 2, {9, 9, 9}), settings, nullptr, nullptr);
    ASSERT_TRUE(overlay);
    // The 2 x 2 overlay covers (0, 0) but not (3, 3), which keeps the base colour.
    EXPECT_EQ(Get(overlay, 0, 0), (Bgr{9, 9, 9}));
    EXPECT_EQ(Get(overlay, 3, 3), (Bgr{1, 2, 3}));
    const CDIBPtr greyOverlay =
        OverlayDIB(RandomImage(Kind::Grey8, 4, 4, 1), Solid24(2, 2, {9, 9, 9}), settings, nullptr, nullptr);
    ASSERT_TRUE(greyOverlay);
    // The result keeps the depth of the base, even though the overlay is 24-bit.
    EXPECT_EQ(greyOverlay->GetBitCount(), 8);
    EXPECT_FALSE(OverlayDIB(CDIBPtr(), overlay, settings, nullptr, nullptr));
}

} // namespace
