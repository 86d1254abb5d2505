// The lighting step of a develop render over the bound stages: the local-contrast maps are built
// on the picture and the light curves the settings ask for shape the tone passes, for rendered
// pictures of every depth and for camera data.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Renders small synthetic pictures with and without lighting settings and compares the results by
// mean level or byte for byte, so no stored reference images are needed. LitPicture paints a
// source from LitLevel, SimpleLighting and ToneEQLighting build settings, and Develop and
// DevelopRaw run both through a new processor; LitMean and SameLitPixels then judge the output.
// The tests on region tuning and on reuse of the maps keep one processor across several renders
// instead, and there the order of the renders matters.
constexpr int kLitWidth = 48, kLitHeight = 32;

/// The level (0 .. 1) of a picture at (x, y): a soft ramp from low to high with a brighter patch,
/// so the local levels differ across it.
double LitLevel(int x, int y, double low, double high)
{
    // Dividing by kLitWidth - 1 makes the ramp end on the last column: x = 0 gives low and x = 47
    // gives high.
    double v = low + (high - low) * x / (kLitWidth - 1);
    // The strict bounds give columns 31 to 39 and rows 9 to 19, 99 of the 1536 pixels. The cap
    // matters for bright ramps: 0.65 to 0.95 is about 0.90 at column 39, and 1.05 with the patch
    // would no longer fit the sample types once scaled.
    if (x > 30 && x < 40 && y > 8 && y < 20)
        v = std::min(1.0, v + 0.15);
    return v;
}

// Paints the same levels in the sample layout of the given depth: one sample a pixel for 8 and 16
// bits, three bytes for 24. Any other depth is written as four 16-bit words a pixel, so 64 is the
// only further value that fits. Here y counts scan lines as they are stored.
CDIBPtr LitPicture(int bits, double low, double high)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(kLitWidth, kLitHeight, bits, bits == 8 ? 256 : 0, nullptr, nullptr,
                                                 bits == 16);
    for (int y = 0; y < kLitHeight; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < kLitWidth; ++x) {
            const double v = LitLevel(x, y, low, high);
            // Both scales come from one level, so the depths differ only by rounding: 0.35 becomes
            // 89 of 255 and 22937 of 65535.
            const int v8 = static_cast<int>(std::lround(255 * v));
            const int v16 = static_cast<int>(std::lround(65535 * v));
            switch (bits) {
            case 8: row[x] = static_cast<BYTE>(v8); break;
            case 16: reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(v16); break;
            case 24:
                // A little colour, so the channels are not alike.
                row[3 * x] = static_cast<BYTE>(v8 * 9 / 10);
                row[3 * x + 1] = static_cast<BYTE>(v8);
                // A level of 100 is stored as 90, 100, 106. Without the cap, 250 + 6 would wrap to
                // 0 in a byte.
                row[3 * x + 2] = static_cast<BYTE>(std::min(255, v8 + 6));
                break;
            default: {
                auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                p[0] = p[1] = p[2] = static_cast<std::uint16_t>(v16);
                p[3] = 0;
            }
            }
        }
    }
    // Samples of an 8-bit picture are palette indices; this grey ramp makes index i stand for
    // level i, so the values written above are the levels themselves.
    if (bits == 8) {
        RGBQUAD* palette = dib->GetPalette();
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    return dib;
}

/// Mean level (0 .. 1) of the colour or grey samples of a developed picture.
double LitMean(const CDIBPtr& dib)
{
    const int bits = dib->GetBitCount();
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < dib->GetWidth(); ++x) {
            switch (bits) {
            case 8: sum += row[x] / 255.0, ++count; break;
            case 16: sum += reinterpret_cast<const std::uint16_t*>(row)[x] / 65535.0, ++count; break;
            case 24:
                for (int c = 0; c < 3; ++c)
                    sum += row[3 * x + c] / 255.0, ++count;
                break;
            default:
                // The fourth word is left out of both sum and count; LitPicture sets it to 0, and
                // averaging it in would lower the mean by a quarter.
                for (int c = 0; c < 3; ++c)
                    sum += reinterpret_cast<const std::uint16_t*>(row)[4 * x + c] / 65535.0, ++count;
            }
        }
    }
    return count ? sum / count : 0.0;
}

// Exact comparison with no tolerance. Size and depth are checked first, because the row length is
// taken from the first picture and would overrun a smaller second one.
bool SameLitPixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->GetBitCount() != b->GetBitCount())
        return false;
    // Counts only the bytes that hold pixels, 48 * 3 = 144 for a 24-bit row, so padding at the end
    // of a scan line can't make two equal pictures differ.
    const std::size_t bytes = static_cast<std::size_t>(a->GetWidth()) * static_cast<std::size_t>(a->GetBitCount() / 8);
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

// Settings with only the simple lighting sliders set. The raw argument must match that of the
// baseline settings, so that the two renders differ by the lighting alone. Clearing curvesValid
// marks the curves as not supplied, in contrast to the cases that fill in a curve themselves.
CDevelopParams SimpleLighting(double shadows, double midtones, double highlights, int raw = 0)
{
    CDevelopParams s(raw);
    s.Lighting.Active = 1;
    s.Lighting.Mode = 0;
    s.Lighting.curvesValid = 0;
    s.Lighting.SimpleShadows = shadows;
    s.Lighting.SimpleMidtones = midtones;
    s.Lighting.SimpleHighlights = highlights;
    return s;
}

// Sets all five points to the same value, so the equaliser pushes the whole tone range one way and
// the mean level shows its direction.
CDevelopParams ToneEQLighting(double brightening, double darkening)
{
    CDevelopParams s(0);
    s.Lighting.Active = 1;
    s.Lighting.Mode = 1;
    s.Lighting.curvesValid = 0;
    s.Lighting.ToneEQNumEQPoints = 5;
    for (int i = 0; i < 5; ++i) {
        s.Lighting.ToneEQBrighteningEQPoints[static_cast<std::size_t>(i)] = brightening;
        s.Lighting.ToneEQDarkeningEQPoints[static_cast<std::size_t>(i)] = darkening;
    }
    return s;
}

class LightingStageTest : public ::testing::Test {
protected:
    void SetUp() override { CDIBFactory::CreateInstance(); }
    // A processor keeps its stage caches for the picture it was last given, so every picture here
    // takes a fresh one.
    CDIBPtr Develop(const CDIBPtr& source, const CDevelopParams& settings, int mode = 0)
    {
        CDevelopProcessor processor;
        processor.SetStageOperations(BoundDevelopStageOperations());
        DevelopRequest request;
        request.mode = mode;
        // Mode 1 is also given the picture as its view source; mode 0 leaves that field as
        // constructed.
        if (mode == 1)
            request.viewSource = source;
        processor.SetRequest(request);
        // Apply works on a local copy, so one settings object can serve several renders and be
        // compared across them.
        CDevelopParams s = settings;
        CDIBPtr out;
        return processor.Apply(out, source, s);
    }
    CDIBPtr DevelopRaw(const CDIBPtr& source, const CDevelopParams& settings)
    {
        CDevelopProcessor processor;
        processor.SetStageOperations(BoundDevelopStageOperations());
        DevelopRequest request;
        request.isRaw = 1;
        // The white level equals the full scale LitPicture writes to, so level 1.0 lands exactly
        // on white, and multipliers of 1.0 keep the channels balanced as painted.
        request.rawSettings.whiteLevel = 65535;
        request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
        request.convertTo8Bit = 1;
        processor.SetRequest(request);
        CDevelopParams s = settings;
        CDIBPtr out;
        return processor.Apply(out, source, s);
    }
};

} // namespace

TEST_F(LightingStageTest, ShadowsBrightenADarkPictureAndHighlightsDarkenABrightOneAtEveryDepth)
{
    // The baselines go through the same processor path with default settings, so whatever else the
    // render does cancels out. The margin of 0.03 is about 8 steps of 255, well beyond rounding.
    for (int bits : {8, 16, 24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBPtr dark = LitPicture(bits, 0.05, 0.35);
        const CDIBPtr bright = LitPicture(bits, 0.65, 0.95);
        const CDIBPtr darkBefore = Develop(dark, CDevelopParams(0));
        const CDIBPtr brightBefore = Develop(bright, CDevelopParams(0));
        const CDIBPtr lifted = Develop(dark, SimpleLighting(0.8, 0.0, 0.0));
        const CDIBPtr lowered = Develop(bright, SimpleLighting(0.0, 0.0, -0.8));
        ASSERT_TRUE(lifted.IsValid());
        ASSERT_TRUE(lowered.IsValid());
        EXPECT_EQ(lifted->GetBitCount(), bits);
        EXPECT_EQ(lifted->GetWidth(), kLitWidth);
        EXPECT_EQ(lifted->GetHeight(), kLitHeight);
        EXPECT_GT(LitMean(lifted), LitMean(darkBefore) + 0.03);
        EXPECT_LT(LitMean(lowered), LitMean(brightBefore) - 0.03);
    }
}

TEST_F(LightingStageTest, TheOtherLightingWaysRenderAndNeutralOnesLeaveThePictureAsItWas)
{
    const CDIBPtr dark = LitPicture(24, 0.05, 0.35);
    const CDIBPtr before = Develop(dark, CDevelopParams(0));
    ASSERT_TRUE(before.IsValid());
    struct Case {
        const char* name;
        CDevelopParams settings;
        // The value 2 is for settings whose direction isn't asserted; such a case passes if a
        // valid picture comes out.
        int change; ///< 1 brighter, 0 as before, 2 any picture at all
    };
    CDevelopParams advanced(0);
    advanced.Lighting.Active = 1;
    advanced.Lighting.Mode = 2;
    advanced.Lighting.curvesValid = 0;
    advanced.Lighting.AdvancedBrighteningComp = 0.25;
    advanced.Lighting.AdvancedBrighteningAmp = 2.0;
    // Unlike the settings above, these two leave curvesValid as the constructor set it, so the
    // curves in the settings are the ones under test: untouched here, filled with 2.0 in the next.
    CDevelopParams flatCurves(0);
    flatCurves.Lighting.Active = 1;
    flatCurves.Lighting.Mode = 2;
    CDevelopParams liftedCurve(0);
    liftedCurve.Lighting.Active = 1;
    liftedCurve.Lighting.Mode = 2;
    liftedCurve.Lighting.BrighteningCurve.fill(2.0);
    const Case cases[] = {
        {"simple at zero", SimpleLighting(0.0, 0.0, 0.0), 0},
        {"off with values", [] {
             CDevelopParams s = SimpleLighting(0.8, 0.0, 0.0);
             s.Lighting.Active = 0;
             return s;
         }(), 0},
        {"tone EQ at zero", ToneEQLighting(0.0, 0.0), 0},
        {"tone EQ brightening", ToneEQLighting(0.8, 0.0), 1},
        {"curves carried in the settings", liftedCurve, 1},
        {"advanced, flat curves", flatCurves, 2},
        {"advanced from the analysis", advanced, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDIBPtr out = Develop(dark, c.settings);
        ASSERT_TRUE(out.IsValid());
        if (c.change == 0) {
            // Neutral settings have to give identical bytes; a mean close to the baseline would
            // not be enough.
            EXPECT_TRUE(SameLitPixels(out, before));
        } else if (c.change == 1) {
            EXPECT_GT(LitMean(out), LitMean(before) + 0.03);
        }
    }
}

TEST_F(LightingStageTest, ATuneRegionReadsTheMapsWhereItLies)
{
    // A region of the picture tuned alone, with the maps of the whole, matches that part of the
    // whole picture's render.
    const CDIBPtr source = LitPicture(24, 0.05, 0.5);
    CDevelopProcessor processor;
    processor.SetStageOperations(BoundDevelopStageOperations());
    DevelopRequest request;
    processor.SetRequest(request);
    CDevelopParams settings = SimpleLighting(0.8, 0.3, -0.4);
    RECT whole{0, 0, kLitWidth, kLitHeight};
    CDIBPtr fullOut;
    const CDIBPtr full = processor.Tune(fullOut, source, whole, settings, DevelopTonePass{});
    ASSERT_TRUE(full.IsValid());
    // The region is 31 by 15 pixels and cuts through the brighter patch, which lies at columns 31
    // to 39 and, counted from the top, rows 12 to 22. Maps read at the wrong offset would
    // therefore show up as differing pixels.
    const RECT region{10, 6, 41, 21};
    CDIBPtr partOut;
    // Tune gets its own copy of the rectangle, so the checks below measure against the region as
    // it was asked for.
    RECT asked = region;
    const CDIBPtr part = processor.Tune(partOut, source, asked, settings, DevelopTonePass{});
    ASSERT_TRUE(part.IsValid());
    ASSERT_EQ(part->GetWidth(), region.right - region.left);
    ASSERT_EQ(part->GetHeight(), region.bottom - region.top);
    int differing = 0;
    for (int y = region.top; y < region.bottom; ++y) {
        // Rows are bottom-up in both.
        const BYTE* a = full->GetScanLine(kLitHeight - 1 - y) + 3 * region.left;
        const BYTE* b = part->GetScanLine(region.bottom - 1 - y);
        differing += std::memcmp(a, b, static_cast<std::size_t>(3 * (region.right - region.left))) != 0;
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(LightingStageTest, TheTuneTabAndTheFullRenderBothTakeTheLighting)
{
    const CDIBPtr dark = LitPicture(24, 0.05, 0.35);
    const CDIBPtr before = Develop(dark, CDevelopParams(0));
    // Both modes are held against the one baseline rendered in mode 0.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const CDIBPtr lifted = Develop(dark, SimpleLighting(0.8, 0.0, 0.0), mode);
        ASSERT_TRUE(lifted.IsValid());
        EXPECT_GT(LitMean(lifted), LitMean(before) + 0.03);
    }
}

TEST_F(LightingStageTest, CameraDataTakesTheLightingAfterItsToning)
{
    // Linear camera data, already demosaiced.
    auto camera = [](double low, double high) {
        CDIBPtr dib = LitPicture(64, low, high);
        // The flag marks the data as already demosaiced. It has to be set on the picture before it
        // is developed, since LitPicture alone yields plain 64-bit samples.
        dib->AddFlags(32);
        return dib;
    };
    const CDIBPtr dark = camera(0.005, 0.08);
    const CDIBPtr bright = camera(0.4, 0.9);
    const CDIBPtr darkBefore = DevelopRaw(dark, CDevelopParams(1));
    const CDIBPtr brightBefore = DevelopRaw(bright, CDevelopParams(1));
    const CDIBPtr lifted = DevelopRaw(dark, SimpleLighting(0.8, 0.0, 0.0, 1));
    const CDIBPtr lowered = DevelopRaw(bright, SimpleLighting(0.0, 0.0, -0.8, 1));
    const CDIBPtr neutral = DevelopRaw(dark, SimpleLighting(0.0, 0.0, 0.0, 1));
    for (const CDIBPtr* dib : {&darkBefore, &brightBefore, &lifted, &lowered, &neutral})
        ASSERT_TRUE(dib->IsValid());
    // The source has 64 bits; the 24 come from convertTo8Bit in the request.
    EXPECT_EQ(lifted->GetBitCount(), 24);
    EXPECT_GT(LitMean(lifted), LitMean(darkBefore) + 0.03);
    EXPECT_LT(LitMean(lowered), LitMean(brightBefore) - 0.03);
    EXPECT_TRUE(SameLitPixels(neutral, darkBefore));
}

TEST_F(LightingStageTest, TheMapsAreReusedForTheSamePictureAndRebuiltForAnother)
{
    // One processor serves the whole test, and its build counter only adds up: 1, 1, 2, 3, 4 at
    // the checks below. A render added in between can shift the later numbers. The comparisons
    // through Develop use processors of their own and leave this counter alone.
    CDevelopProcessor processor;
    processor.SetStageOperations(BoundDevelopStageOperations());
    processor.SetRequest(DevelopRequest{});
    auto render = [&](const CDIBPtr& source, const CDevelopParams& settings) {
        CDevelopParams s = settings;
        CDIBPtr out;
        return processor.Apply(out, source, s);
    };
    const CDIBPtr dark = LitPicture(24, 0.05, 0.35);
    const CDevelopParams lifted = SimpleLighting(0.8, 0.0, 0.0);
    const CDIBPtr first = render(dark, lifted);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(processor.GetLightingMapBuilds(), 1);

    // A second render of the same picture, and one with a tone slider moved, keep the maps.
    const CDIBPtr second = render(dark, lifted);
    ASSERT_TRUE(second.IsValid());
    EXPECT_TRUE(SameLitPixels(first, second));
    // Exposure changes the output but not the picture the maps are built on, so the image must get
    // brighter while the counter stays at 1.
    CDevelopParams brighter = lifted;
    brighter.Exposure.Active = 1;
    brighter.Exposure.Exposure = 0.5;
    const CDIBPtr third = render(dark, brighter);
    ASSERT_TRUE(third.IsValid());
    EXPECT_GT(LitMean(third), LitMean(first));
    EXPECT_EQ(processor.GetLightingMapBuilds(), 1);
    const std::uint32_t* white = nullptr;
    EXPECT_TRUE(processor.GetLightStatistics(&white, nullptr));

    // Another picture of the same size, and the same picture changed in place, are developed as
    // a fresh processor develops them, not with the old picture's maps.
    const CDIBPtr bright = LitPicture(24, 0.45, 0.75);
    const CDIBPtr other = render(bright, lifted);
    ASSERT_TRUE(other.IsValid());
    EXPECT_EQ(processor.GetLightingMapBuilds(), 2);
    EXPECT_TRUE(SameLitPixels(other, Develop(bright, lifted)));
    // Overwrites the lower half in place, 144 bytes a row. The picture object and its size stay
    // the same, so neither is enough to tell that the maps are stale; the pixel content has to
    // count.
    for (int y = 0; y < kLitHeight / 2; ++y)
        std::memset(bright->GetScanLine(y), 20, 3 * kLitWidth);
    const CDIBPtr changed = render(bright, lifted);
    ASSERT_TRUE(changed.IsValid());
    EXPECT_EQ(processor.GetLightingMapBuilds(), 3);
    EXPECT_TRUE(SameLitPixels(changed, Develop(bright, lifted)));

    // Dropping the cached data forgets the maps.
    processor.ClearCachedDIB();
    EXPECT_EQ(processor.GetLightingKey(), nullptr);
    // The picture is unchanged since the last render, so the fourth build can only come from the
    // cleared cache.
    ASSERT_TRUE(render(bright, lifted).IsValid());
    EXPECT_EQ(processor.GetLightingMapBuilds(), 4);
}

TEST_F(LightingStageTest, CameraDataMapsFollowTheValuesItsToningReads)
{
    CDIBPtr dark = LitPicture(64, 0.005, 0.08);
    dark->AddFlags(32);
    CDevelopProcessor processor;
    processor.SetStageOperations(BoundDevelopStageOperations());
    DevelopRequest request;
    request.isRaw = 1;
    request.rawSettings.whiteLevel = 65535;
    request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
    request.convertTo8Bit = 1;
    processor.SetRequest(request);
    const CDevelopParams lifted = SimpleLighting(0.8, 0.0, 0.0, 1);
    auto render = [&] {
        CDevelopParams s = lifted;
        CDIBPtr out;
        return processor.Apply(out, dark, s);
    };
    // Two renders under the same request share one build, which sets the count the multiplier
    // change is measured against.
    const CDIBPtr first = render();
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(render().IsValid());
    EXPECT_EQ(processor.GetLightingMapBuilds(), 1);
    // Other white balance multipliers tone the camera data otherwise before the maps are made.
    request.channelMultipliers = {1.5, 1.0, 1.2, 1.0};
    processor.SetRequest(request);
    ASSERT_TRUE(render().IsValid());
    EXPECT_EQ(processor.GetLightingMapBuilds(), 2);
}
