// A RAW render tunes in two passes, exposure and the camera-space steps first and the adjustments
// on that result: a neutral grey of linear camera data comes out as its sRGB value once, with its
// exposure applied once.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// A 16 x 8 camera picture of one grey level in every channel, as the decoder hands it over.
CDIBPtr FlatRawGrey(std::uint16_t level)
{
    CDIBPtr source = CDIBFactory::Acquire()->GetDIB(16, 8, 64);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(source->GetScanLine(y));
        for (int x = 0; x < 16; ++x) {
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = level;
            row[4 * x + 3] = 0;
        }
    }
    source->AddFlags(32);
    return source;
}

double Encoded(double v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

TEST(RawTonePasses, AGreyOfCameraDataTakesItsExposureOnceAndStaysGrey)
{
    CDIBFactory::CreateInstance();
    constexpr int kWhite = 16383;
    constexpr int kGrey = 3000;
    const struct {
        double exposure;
    } cases[] = {{0.0}, {1.0}, {-1.0}, {0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exposure);
        // Linear camera data, already demosaiced: every site holds all three colours.
        CDIBPtr source = CDIBFactory::Acquire()->GetDIB(32, 24, 64);
        for (int y = 0; y < 24; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(source->GetScanLine(y));
            for (int x = 0; x < 32; ++x) {
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = kGrey;
                row[4 * x + 3] = 0;
            }
        }
        source->AddFlags(32);
        DevelopRequest request;
        request.isRaw = 1;
        request.rawSettings.whiteLevel = kWhite;
        request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
        request.convertTo8Bit = 1;
        CDevelopProcessor processor;
        processor.SetRequest(request);
        CDevelopParams settings(0);
        settings.Exposure.Active = c.exposure != 0.0 ? 1 : 0;
        settings.Exposure.Exposure = c.exposure;
        CDIBPtr out;
        const CDIBPtr developed = processor.Apply(out, source, settings);
        ASSERT_TRUE(developed.IsValid());
        ASSERT_EQ(developed->GetBitCount(), 24);
        const double linear = std::min(1.0, kGrey / static_cast<double>(kWhite) * std::pow(2.0, c.exposure));
        const int expected = static_cast<int>(std::lround(255 * Encoded(linear)));
        const BYTE* pixel = static_cast<const BYTE*>(developed->GetScanLine(12)) + 3 * 16;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixel[k], expected, 4) << "channel " << k;
        EXPECT_LE(std::abs(pixel[0] - pixel[2]), 2);
    }
}

TEST(RawTonePasses, TheDecodersCameraCurvesShapeTheToneUnlessTheSettingsBringActiveOnes)
{
    CDIBFactory::CreateInstance();
    constexpr int kWhite = 16383;
    const CDIBPtr source = FlatRawGrey(2000);
    auto develop = [&](double middle, bool activeGroup) {
        const bool cameraCurves = middle > 0.0;
        DevelopRequest request;
        request.isRaw = 1;
        request.rawSettings.whiteLevel = kWhite;
        request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
        request.convertTo8Bit = 1;
        if (cameraCurves) {
            // A master curve through (0.5, middle); straight colour curves.
            request.useCameraCurves = 1;
            request.cameraCurves[0].count = 3;
            request.cameraCurves[0].x = {0.0, 0.5, 1.0};
            request.cameraCurves[0].y = {0.0, middle, 1.0};
        }
        CDevelopProcessor processor;
        processor.SetRequest(request);
        CDevelopParams settings(0);
        if (activeGroup) {
            // Straight curves of their own take the camera's place.
            settings.BrightnessContrastCurves.Active = 1;
            for (DevelopChannelCurve* c : {&settings.BrightnessContrastCurves.RGB, &settings.BrightnessContrastCurves.R,
                                           &settings.BrightnessContrastCurves.G, &settings.BrightnessContrastCurves.B}) {
                c->NodeCount = 2;
                c->NodesX[0] = c->NodesY[0] = 0.0;
                c->NodesX[1] = c->NodesY[1] = 1.0;
            }
        }
        CDIBPtr out;
        const CDIBPtr developed = processor.Apply(out, source, settings);
        EXPECT_TRUE(developed.IsValid());
        return developed.IsValid() ? static_cast<const BYTE*>(developed->GetScanLine(4))[3 * 8 + 1] : 0;
    };
    // The camera's curve is the rendering's whole tone: a lifted one gives a brighter grey than a
    // lowered one; active curves of the settings take its place.
    const int plain = develop(0.0, false);
    const int lifted = develop(0.8, false);
    const int lowered = develop(0.2, false);
    EXPECT_GT(lifted, lowered + 20);
    EXPECT_NE(lifted, plain);
    EXPECT_NEAR(develop(0.8, true), plain, 2);
    EXPECT_NEAR(develop(0.2, true), plain, 2);
}

TEST(RawTonePasses, TheLegacyCameraCurveTakesTheDecodersWhiteLevel)
{
    CDIBFactory::CreateInstance();
    constexpr int kWhite = 16383;
    const CDIBPtr source = FlatRawGrey(3000);
    auto develop = [&](bool legacy, int legacyWhite, double zoom = 1.0) {
        DevelopRequest request;
        request.isRaw = 1;
        request.zoom = zoom;
        request.rawSettings.whiteLevel = kWhite;
        request.rawSettings.renderParams.SetLegacyWhiteLevel(legacyWhite);
        request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
        request.convertTo8Bit = 1;
        CDevelopProcessor processor;
        processor.SetRequest(request);
        CDevelopParams settings(0);
        settings.BrightnessContrastCurves.UseLegacyCameraCurve = legacy ? 1 : 0;
        CDIBPtr out;
        const CDIBPtr developed = processor.Apply(out, source, settings);
        EXPECT_TRUE(developed.IsValid());
        return developed.IsValid() ? static_cast<const BYTE*>(developed->GetScanLine(4))[3 * 8 + 1] : 0;
    };
    // A lower white level of the legacy curve brings the same camera values up; without the legacy
    // curve, or with none given, the RAW settings' white level holds.
    EXPECT_GT(develop(true, kWhite / 2), develop(true, 0) + 20);
    EXPECT_EQ(develop(false, kWhite / 2), develop(false, 0));
    // A preview made at a share of the full size shows the tones of the saved picture.
    EXPECT_EQ(develop(true, kWhite / 2, 0.5), develop(true, kWhite / 2));
}

} // namespace
