// The one-step exposure correction: the levels its own clip points give, in place; other depths
// and flat pictures are left as they were.
#include "imaging/AutoExposureCorrection.h"

#include "imaging/Levels.h"

#include "OpsTestSupport.h"

using namespace orquil::test;

namespace {

class AutoExposureTest : public ImagingTest {};

TEST_F(AutoExposureTest, AppliesTheClipPointsOfItsOwnHistogram)
{
    for (const Kind kind : {Kind::Rgb24, Kind::Grey8}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const CDIBPtr image = RandomImage(kind, 31, 17, 7);
        // Squeeze the values into the middle so that the correction has something to stretch.
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth() * image->GetBitCount() / 8; ++x)
                image->GetScanLine(y)[x] = static_cast<BYTE>(60 + image->GetScanLine(y)[x] / 3);
        // After the squeeze the samples lie between 60 + 0 / 3 = 60 and 60 + 255 / 3 = 145.
        int black = 0;
        int white = 0;
        ASSERT_TRUE(ComputeLevelsClipPoints(image, &black, &white, kAutoExposureDarkPercent,
                                            kAutoExposureLightPercent, nullptr, nullptr));
        ASSERT_LT(black, white);
        // With clip points 0 and 255 there would be nothing to stretch, and the comparison at the
        // end could pass without any correction.
        ASSERT_TRUE(black > 0 || white < 255);
        LevelsSettings settings;
        settings.black = black;
        settings.white = white;
        // The clip points and this copy are taken before the correction runs, because it
        // overwrites image; afterwards the source of the expected pixels would be gone.
        const CDIBPtr expected = Factory().CopyDIB(image);
        ASSERT_TRUE(ApplyLevelsToDIB(image, expected, settings, nullptr, nullptr, 0));

        ASSERT_EQ(AutoExposureCorrection(image, kAutoExposureDarkPercent, kAutoExposureLightPercent), 1);
        EXPECT_TRUE(SamePixels(image, expected));
    }
}

TEST_F(AutoExposureTest, OtherDepthsFlatPicturesAndCancelsLeaveThePixels)
{
    const CDIBPtr deep = RandomImage(Kind::Rgb64, 5, 4, 3);
    const CDIBPtr deepBefore = Factory().CopyDIB(deep);
    // A 64-bit picture and an empty pointer both answer 0.
    EXPECT_EQ(AutoExposureCorrection(deep, 0.0, 0.5), 0);
    EXPECT_TRUE(SamePixels(deep, deepBefore));
    EXPECT_EQ(AutoExposureCorrection(CDIBPtr(), 0.0, 0.5), 0);

    const CDIBPtr flat = RandomImage(Kind::Rgb24, 6, 6, 1);
    for (int y = 0; y < flat->GetHeight(); ++y)
        std::memset(flat->GetScanLine(y), 128, static_cast<std::size_t>(flat->GetWidth()) * 3);
    const CDIBPtr flatBefore = Factory().CopyDIB(flat);
    // A flat picture counts as handled: the answer is 1 although no pixel changes, unlike the 0
    // for a depth that is not taken.
    EXPECT_EQ(AutoExposureCorrection(flat, 0.0, 0.5), 1);
    EXPECT_TRUE(SamePixels(flat, flatBefore));

    const CDIBPtr image = RandomImage(Kind::Rgb24, 9, 9, 2);
    const CDIBPtr before = Factory().CopyDIB(image);
    // The plus turns the captureless lambda into a plain function pointer.
    const auto cancel = +[](void*, int, int) { return 0; };
    // The callback's 0 stops the run, and since the correction works in place, the pixels must not
    // be half corrected by then.
    EXPECT_EQ(AutoExposureCorrection(image, 0.0, 0.5, cancel, nullptr), 0);
    EXPECT_TRUE(SamePixels(image, before));
}

} // namespace
