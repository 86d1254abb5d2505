// The develop render tables: closed-form entries of each table, what a settings change rebuilds,
// the cross-process and tone-curve bodies, and the colour space matrices.

#include "imaging/develop/tune/DevelopColorSpaces.h"
#include "imaging/develop/tune/DevelopRenderTables.h"

#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using orquil::test::ImagingTest;

namespace {

constexpr int kMax = 65535;

// Starting settings for the tests that call Prepare: the exposure group is active, and each test
// then changes only the fields it checks.
CDevelopParams Defaults()
{
    CDevelopParams s;
    s.Exposure.Active = 1;
    return s;
}

// Computes one transfer table entry apart from the tables under test. The input is divided by
// 65536, not 65535, and the result is cut off rather than rounded; both matter, as the tests
// compare exactly. Types come in pairs of encode and decode: 0 and 1 for sRGB, 2 and 3 for gamma
// 1.8, 4 and 5 for gamma 2.2.
int TransferValue(int type, int i)
{
    const double x = i / 65536.0;
    double f = 0;
    switch (type) {
    case 0: f = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; break;
    case 1: f = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); break;
    case 2: f = std::pow(x, 1 / 1.8); break;
    case 3: f = std::pow(x, 1.8); break;
    case 4: f = std::pow(x, 1 / 2.2); break;
    default: f = std::pow(x, 2.2); break;
    }
    return static_cast<int>(65536 * f);
}

} // namespace

// An entry is input * 2^(exposure + baseline) * 65535 / white level * channel multiplier, rounded
// and held at 65535. For example, 1001 at -1 EV is 500.5 and becomes 501, while 40000 at +1 EV
// would be 80000 and is clipped.
TEST(DevelopRenderTables, ExposureTablesInClosedForm)
{
    struct Case {
        double ev, white, baseline;
        std::array<double, 4> asShot;
        int channel, input, expected;
    };
    const Case cases[] = {
        {1.0, 65535, 0, {1, 1, 1, 1}, 0, 1000, 2000},   // +1 EV doubles
        {1.0, 65535, 0, {1, 1, 1, 1}, 1, 40000, 65535}, // and clips at the top
        {0.0, 16383, 0, {1, 1, 1, 1}, 0, 16383, 65535}, // the white level reaches the top
        {0.0, 16383, 0, {1, 1, 1, 1}, 0, 20000, 65535}, // inputs above it stay there
        {0.0, 65535, 1, {1, 1, 1, 1}, 2, 3000, 6000},   // baseline exposure of one stop
        {0.0, 65535, 0, {2, 1, 1.5, 9}, 0, 1000, 2000}, // as-shot multipliers per channel
        {0.0, 65535, 0, {2, 1, 1.5, 9}, 2, 1000, 1500},
        {0.0, 65535, 0, {2, 1, 1.5, 9}, 3, 1000, 1000}, // three channels: the fourth is the second's
        {-1.0, 65535, 0, {1, 1, 1, 1}, 0, 1001, 501},   // halves round up
    };
    for (const Case& t : cases) {
        CDevelopParams s = Defaults();
        s.Exposure.Exposure = t.ev;
        RenderTableInputs in;
        in.whiteLevel = t.white;
        in.baselineExposure = t.baseline;
        in.asShotMultipliers = t.asShot;
        auto tables = std::make_unique<DevelopRenderTables>();
        tables->Prepare(s, in, nullptr, nullptr);
        EXPECT_EQ(tables->valid, 1);
        EXPECT_EQ(tables->exposureLut[t.channel][t.input], t.expected) << t.ev << ' ' << t.channel << ' ' << t.input;
        // No recovery: no highlight table, no compression.
        EXPECT_TRUE(tables->highlightLut.empty());
        EXPECT_EQ(tables->highlightCompression, 1.0);
    }
}

// With one channel the as-shot multipliers are not taken over and there is no camera matrix, so
// with no exposure change an input of 1234 comes out as 1234.
TEST(DevelopRenderTables, OneChannelKeepsMultipliersOfOne)
{
    RenderTableInputs in;
    in.channels = 1;
    in.asShotMultipliers = {2, 1, 1.5, 1};
    DevelopRenderTables tables;
    tables.Prepare(Defaults(), in, nullptr, nullptr);
    EXPECT_EQ(tables.multipliers, (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_TRUE(tables.cameraToWorking.IsEmpty());
    EXPECT_EQ(tables.exposureLut[0][1234], 1234);
}

// Recovery works through two tables in turn: the exposure table scales its input by k, and the
// highlight table divides its index by k before it applies the curve. Changing the factor in one
// table alone would shift all tones.
TEST(DevelopRenderTables, HighlightRecoveryCompressesAndTheCurveExpands)
{
    CDevelopParams s = Defaults();
    s.Exposure.HighlightRecovery = 0.5;
    DevelopRenderTables tables;
    tables.Prepare(s, RenderTableInputs{}, nullptr, nullptr);
    const double g2 = 0.35;
    const double k = ((1 - g2) + g2 * HighlightLambda(1.0));
    EXPECT_NEAR(tables.highlightCompression, k, 1e-12);
    ASSERT_EQ(tables.highlightLut.size(), 65536u);
    EXPECT_EQ(tables.exposureLut[0][30000], static_cast<int>(30000 * k + 0.5));
    for (int i : {0, 1000, 30000, 50000, 65535})
        EXPECT_EQ(tables.highlightLut[i], static_cast<int>(tables.HighlightCurve(i / k, 0.5) + 0.5)) << i;
    // The compressed top is where the curve holds still.
    EXPECT_NEAR(tables.highlightLut[tables.exposureLut[0][65535]], tables.exposureLut[0][65535], 1);
    EXPECT_EQ(tables.highlightLut[0], 0);
}

// Both tables are compared exactly, so the expected values repeat the rounding of each: the fill
// table adds 0.5 before the cut, the contrast table does not.
TEST(DevelopRenderTables, FillAndContrastInClosedForm)
{
    CDevelopParams s = Defaults();
    s.Exposure.FillLight = 0.5;
    s.Exposure.Contrast = 50;
    DevelopRenderTables tables;
    tables.Prepare(s, RenderTableInputs{}, nullptr, nullptr);
    // The base e is 6 here. The curve log(x * 5 + 1) / log(6) keeps 0 and full scale in place and
    // lifts what lies between: input 32768 goes to about 45821.
    const double e = 20 * 0.25 + 1;
    for (int i : {0, 1000, 32768, 65535})
        EXPECT_EQ(tables.fillLut[i], static_cast<int>(std::log(i / 65535.0 * (e - 1) + 1) / std::log(e) * kMax + 0.5))
            << i;
    // Pi is first rounded to float. With the cut to int afterwards, a more exact pi could move an
    // entry by one.
    const double piF = static_cast<float>(M_PI);
    for (int i : {0, 10000, 32767, 50000, 65535}) {
        // The sine curve leaves the middle alone: at 32767 the sine is 0 and the result is 32767
        // again. Below it tones get darker, so 10000 goes to about 3690. The factor 1.0 is the
        // weight of the curve at contrast 50.
        const int expected = static_cast<int>(((std::sin((i - 32767) * piF / kMax) + 1) * 32767 - i) * 1.0 + i);
        EXPECT_EQ(tables.contrastLut[i], std::clamp(expected, 0, kMax)) << i;
    }
    EXPECT_TRUE(tables.localContrastLut.empty());
}

// The local tables have two dimensions, but not in the same order. Exposure is indexed by step *
// 256 + level, while fill and contrast are indexed by level * 256 + amount.
TEST_F(ImagingTest, LocalRenderTablesWhenBrushesAdjust)
{
    CDevelopParams s = Defaults();
    s.TuningBrushes.Active = 1;
    AdjustmentLayer& e = s.TuningBrushes.entries[0];
    e.Active = e.Enabled = 1;
    e.Exposure = 1.0;
    e.FillLight = 0.3;
    e.Contrast = 20;
    // An entry counts only with a mask.
    DevelopRenderTables plain;
    plain.Prepare(s, RenderTableInputs{}, nullptr, nullptr);
    EXPECT_FALSE(plain.HasLocalExposure());

    e.mask = Factory().GetDIB(4, 4, 8);
    auto tables = std::make_unique<DevelopRenderTables>();
    tables->Prepare(s, RenderTableInputs{}, nullptr, nullptr);
    ASSERT_TRUE(tables->HasLocalExposure());
    // 700 steps of 256 levels. Seventy steps make one EV, so step 420 is (420 - 350) / 70 = +1 EV,
    // and the last step, 699, stays just below +5 EV.
    ASSERT_EQ(tables->localExposureLut[0].size(), 700u * 256);
    // An 8-bit level is widened by 256: level 100 at 0 EV gives 25600, and +1 EV doubles that to
    // 51200.
    EXPECT_EQ(tables->localExposureLut[0][350 * 256 + 100], 25600); // step 350 is 0 EV
    EXPECT_EQ(tables->localExposureLut[1][420 * 256 + 100], 51200); // +1 EV
    EXPECT_EQ(tables->localExposureLut[2][699 * 256 + 255], 65535);
    // There is one row more than there are levels. Row 256 repeats row 255, so a read of the row
    // after the top level finds the same values instead of the end of the table.
    ASSERT_EQ(tables->localFillLut.size(), 257u * 256);
    EXPECT_TRUE(std::equal(tables->localFillLut.begin() + 255 * 256, tables->localFillLut.begin() + 256 * 256,
                           tables->localFillLut.begin() + 256 * 256));
    // Column 128 of the fill table stands for an h of 0.25, which gives the same base of 6 as in
    // the test of the global fill table.
    const double h = 0.25, h2 = 20 * h + 1;
    EXPECT_EQ(tables->localFillLut[100 * 256 + 128],
              static_cast<int>(std::log(25600.0 / kMax * (h2 - 1) + 1) / std::log(h2) * kMax + 0.5));
    ASSERT_EQ(tables->localContrastLut.size(), 256u * 256);
    EXPECT_EQ(tables->localContrastLut[200 * 256 + 128], 51200); // column 128 is contrast 0
    EXPECT_TRUE(tables->contrastLut.empty());
    EXPECT_TRUE(tables->fillLut.empty());
}

// The profile name picks the output type, and a name that is not matched gets type 0. The legacy
// flag picks the working pair instead: gamma 1.8 (2 and 3) without it, sRGB (0 and 1) with it.
TEST(DevelopRenderTables, TransferTypesOfTheWorkingAndOutputTables)
{
    struct Case {
        const char16_t* profile;
        int legacy, outputType, workingEncode, workingDecode;
    };
    const Case cases[] = {
        {u"sRGB Color Space Profile.icm", 0, 0, 2, 3},
        {u"ProPhoto.icm", 0, 2, 2, 3},
        {u"ColorMatchRGB.icc", 0, 2, 2, 3},
        {u"AdobeRGB1998.icc", 0, 4, 2, 3},
        {u"adobergb1998.icc", 0, 0, 2, 3}, // names compare with their case
        {u"AdobeRGB1998.icc", 1, 4, 0, 1},
    };
    for (const Case& t : cases) {
        CDevelopParams s = Defaults();
        s.ColorProfile.Active = 1;
        s.ColorProfile.ProfileName = t.profile;
        s.BrightnessContrastCurves.UseLegacyCameraCurve = t.legacy;
        DevelopRenderTables tables;
        tables.Prepare(s, RenderTableInputs{}, nullptr, nullptr);
        EXPECT_EQ(tables.outputEncodeType, t.outputType);
        EXPECT_EQ(tables.workingDecodeType, t.workingDecode);
        // Index 204 lies just inside the straight part of the sRGB encode, as 204 / 65536 =
        // 0.00311 is below 0.0031308; 5000 and above lie on the power part.
        for (int i : {0, 100, 204, 5000, 40000, 65535}) {
            EXPECT_EQ(tables.outputEncodeLut[i], TransferValue(t.outputType, i)) << i;
            EXPECT_EQ(tables.workingEncodeLut[i], TransferValue(t.workingEncode, i)) << i;
            EXPECT_EQ(tables.workingDecodeLut[i], TransferValue(t.workingDecode, i)) << i;
        }
    }
    // The gamma 2.2 decode the tuning filter may be handed.
    EXPECT_EQ(TransferValue(5, 32768), static_cast<int>(65536 * std::pow(0.5, 2.2)));
}

// Prepare is called again on the same object, and entries overwritten by hand show which tables it
// rebuilt: a mark that is gone means a rebuild, a mark still there means the table was kept.
TEST(DevelopRenderTables, ASettingsChangeRebuildsOnlyWhatItMakesStale)
{
    CDevelopParams s = Defaults();
    DevelopCurveGroup& bc = s.BrightnessContrastCurves;
    bc.Active = 1;
    // Each channel gets two nodes, the last one at (1, 1). The master curve then starts at 0.1, so
    // its first entry should be near 0.1 * 65535 = 6553, well above that of a straight line.
    for (DevelopChannelCurve* c : {&bc.RGB, &bc.R, &bc.G, &bc.B})
        c->NodeCount = 2, c->NodesX[1] = c->NodesY[1] = 1.0;
    bc.RGB.NodesY[0] = 0.1;
    DevelopRenderTables tables;
    tables.Prepare(s, RenderTableInputs{}, nullptr, nullptr);
    EXPECT_GT(tables.curveLut[0][0], 6000);
    // Marks that survive only where a table is not rebuilt.
    tables.workingEncodeLut[7] = -7;
    tables.workingDecodeLut[7] = -7;
    tables.outputEncodeLut[7] = -7;
    tables.curveLut[0][7] = 1;

    // A new profile changes the output type from 0 to 4 and makes only the output table stale.
    s.ColorProfile.Active = 1;
    s.ColorProfile.ProfileName = u"AdobeRGB1998.icc";
    tables.Prepare(s, RenderTableInputs{}, nullptr, nullptr);
    EXPECT_EQ(tables.outputEncodeType, 4);
    EXPECT_NE(tables.outputEncodeLut[7], -7);
    EXPECT_EQ(tables.workingEncodeLut[7], -7);
    EXPECT_EQ(tables.workingDecodeLut[7], -7);
    EXPECT_EQ(tables.curveLut[0][7], 1);

    // The last Prepare removed this mark, so it has to be set again before the next change is
    // tested.
    tables.outputEncodeLut[7] = -7;
    // The legacy flag makes all three transfer tables stale, the output table included, although
    // its profile is still the same.
    s.BrightnessContrastCurves.UseLegacyCameraCurve = 1;
    tables.Prepare(s, RenderTableInputs{}, nullptr, nullptr);
    EXPECT_NE(tables.outputEncodeLut[7], -7);
    EXPECT_NE(tables.workingEncodeLut[7], -7);
    EXPECT_NE(tables.workingDecodeLut[7], -7);
    EXPECT_EQ(tables.workingDecodeType, 1);
    EXPECT_EQ(tables.curveLut[0][7], 1); // the curve comparison leaves the legacy flag out
}

// Gains are stored as integers with 4096 for 1.0. The gain curve holds 1 + 128 / 256 = 1.5 at 128,
// which is stored as 6144. A curve of ones gives 4096 with offset 0 and is reported as not used.
TEST(DevelopRenderTables, LightingGainsFromTheLightCurves)
{
    CDevelopParams s = Defaults();
    s.Lighting.Active = 1;
    double gain[256], blend[256];
    for (int i = 0; i < 256; ++i)
        gain[i] = 1.0 + i / 256.0, blend[i] = 1.0;
    DevelopRenderTables tables;
    tables.Prepare(s, RenderTableInputs{}, gain, blend);
    EXPECT_EQ(tables.gainA[128], 6144);
    EXPECT_EQ(tables.gainB[128], 4096);
    EXPECT_EQ(tables.offsetB[128], 0);
    EXPECT_EQ(tables.gainCurveUsed, 1);
    EXPECT_EQ(tables.blendCurveUsed, 0);
}

TEST(DevelopRenderTables, RecoveryWhitePointIsWhereTheMaximumGoes)
{
    EXPECT_EQ(RecoveryWhitePoint(65535, 0.0), 65535.0);
    DevelopRenderTables tables;
    // The curve is called on tables that were never prepared, so it has to work from its arguments
    // alone.
    EXPECT_DOUBLE_EQ(RecoveryWhitePoint(65535, 0.5), tables.HighlightCurve(65535, 0.5));
    EXPECT_LT(RecoveryWhitePoint(65535, 1.0), RecoveryWhitePoint(65535, 0.5));
    EXPECT_EQ(BuildCrossProcessCurves(255, false).narrow.size(), 256u);
    EXPECT_TRUE(BuildCrossProcessCurves(255, false).wide.empty());
}

TEST(DevelopRenderTables, CrossProcessTablesInClosedForm)
{
    const auto t = BuildCrossProcessTable16(kMax);
    ASSERT_EQ(t.size(), 65536u);
    EXPECT_EQ(t[0].red, 0);
    EXPECT_EQ(t[0].green, 0);
    // The product is formed in float and nearbyint sends halves to the even number: 0.1f * 65535
    // is 6553.5 and becomes 6554.
    EXPECT_EQ(t[0].blue, static_cast<int>(std::nearbyint(0.1f * kMax)));
    EXPECT_EQ(t[kMax].red, kMax); // 1.1 x count clamps
    EXPECT_EQ(t[kMax].green, kMax);
    EXPECT_EQ(t[kMax].blue, static_cast<int>(std::nearbyint(static_cast<float>(0.9 * kMax))));
    const double half = 32768.0 / kMax;
    // With x close to one half this comes to about 29277, far enough from the clamp to test the
    // power itself.
    EXPECT_EQ(t[32768].red, static_cast<int>(std::nearbyint(static_cast<float>(1.1 * std::pow(half, 1.3) * kMax))));
    const auto b = BuildCrossProcessTable8(255);
    ASSERT_EQ(b.size(), 256u);
    EXPECT_EQ(b[255].red, 255);
    EXPECT_EQ(b[0].blue, static_cast<int>(std::nearbyint(0.1f * 255)));
}

// The output holds three blocks of 256 entries, one for each channel in turn. Each channel value
// goes through its own gamma and then through the master curve.
TEST(DevelopRenderTables, ToneCurveBodyAppliesMasterAndGamma)
{
    std::vector<double> identity(256), master(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = i, master[i] = 255 - i;
    const double* channels[3] = {identity.data(), identity.data(), identity.data()};
    std::vector<std::uint16_t> out(3 * 256);
    const double gammas[3] = {1.0, 2.0, 1.0};
    BuildToneCurveTableBody(channels, identity.data(), gammas, 1.0, 256, out.data());
    EXPECT_EQ(out[100], 100);
    // Gamma 2 takes the square root of the scaled value: 255 * sqrt(64 / 255) is 127.75, which
    // rounds to 128.
    EXPECT_EQ(out[256 + 64], static_cast<int>(255 * std::sqrt(64 / 255.0) + 0.5));
    // A falling master curve turns the result around, so 0 gives 255 and 255 gives 0. Had it been
    // left out, the ends would stay as they were.
    BuildToneCurveTableBody(channels, master.data(), gammas, 1.0, 256, out.data());
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[2 * 256 + 255], 0);
}

// Each matrix row must add up to one component of the white, since equal channels of 1 multiply
// every column by 1.
TEST(DevelopColorSpaces, WhiteGoesToTheD50WhiteAndBack)
{
    for (DevelopColorSpace space : {DevelopColorSpace::sRGB, DevelopColorSpace::AdobeRGB,
                                    DevelopColorSpace::ColorMatchRGB, DevelopColorSpace::ProPhotoRGB}) {
        const dng_matrix to = ColorSpaceToPCS(space);
        // D50 from its chromaticity (0.3457, 0.3585).
        const double white[3] = {0.3457 / 0.3585, 1.0, (1 - 0.3457 - 0.3585) / 0.3585};
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(to(r, 0) + to(r, 1) + to(r, 2), white[r], 2e-4);
        // Going to the connection space and back must give the identity, so the two functions have
        // to stay inverses of each other for each space.
        const dng_matrix round = MatrixProduct(ColorSpaceFromPCS(space), to);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(round(r, c), r == c ? 1.0 : 0.0, 1e-9);
    }
    // Failure is reported by an empty matrix: a matrix of zeros has no inverse, and four columns
    // cannot be multiplied by three rows.
    EXPECT_TRUE(Invert3x3(dng_matrix(3, 3)).IsEmpty());
    EXPECT_TRUE(MatrixProduct(dng_matrix(3, 4), dng_matrix(3, 3)).IsEmpty());
}
