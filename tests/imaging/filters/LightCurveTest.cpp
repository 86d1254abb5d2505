/*
 * Checks the curves that give a brightening and a darkening factor for each local level from 0 to
 * 255, and the histograms they are fitted to. A histogram is a flat 256 x 256 table whose row is
 * the local level and whose column is the pixel's own level; the white one goes with local maxima
 * and the black one with local minima. SetData comes first for the fitting calls, which otherwise
 * report failure and leave the curves alone, while the simple and tone-band curves need no
 * histogram. The last test passes a filter's histograms to the curves and the finished curves back
 * to the filter.
 */
#include "ImagingTestSupport.h"
#include "LocalContrastTestSupport.h"

#include "imaging/filters/adjust/CLCELightCurve.h"
#include "imaging/filters/adjust/CLocalContrastEnhancement.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using orquil::test::ImagingTest;
using orquil::test::ScopedEnv;
using namespace orquil::test::lce;

namespace {

// Counts the change notifications, so a test can tell a call that altered something from one that
// did nothing.
class CountingCurve : public CLCELightCurve {
public:
    void OnCurvesChanged() override { ++changes; }
    int changes = 0;
};

/// A 256 x 256 histogram with count pixels at (row, column).
std::vector<std::uint32_t> OneBin(int row, int column, std::uint32_t count)
{
    std::vector<std::uint32_t> h(65536, 0);
    h[row * 256 + column] = count;
    return h;
}

// Compares exactly: a factor of 1.0 leaves a level unchanged, and a neutral setting must give just
// that, without rounding residue.
bool AllOnes(const CLCELightCurve::Curve& c)
{
    for (double v : c)
        if (v != 1.0)
            return false;
    return true;
}

} // namespace

TEST(LightCurve, SameHistogramsTwiceNotifyOnce)
{
    CountingCurve curve;
    const auto white = OneBin(100, 206, 50), black = OneBin(20, 3, 50);
    curve.SetData(white.data(), black.data());
    EXPECT_EQ(curve.changes, 1);
    // Equal contents are recognised and do not notify again, which spares listeners a pointless
    // update.
    curve.SetData(white.data(), black.data());
    EXPECT_EQ(curve.changes, 1);
    EXPECT_EQ(curve.Total(), 50u);
    const auto other = OneBin(100, 205, 50);
    // One pixel column of difference is enough to count as new data, and the black histogram may
    // be null.
    curve.SetData(other.data(), nullptr);
    EXPECT_EQ(curve.changes, 2);
}

TEST(LightCurve, ClipMeasuresAndLimits)
{
    CLCELightCurve curve;
    const auto white = OneBin(100, 206, 50), black = OneBin(20, 0, 30);
    curve.SetData(white.data(), black.data());
    // 257.5 / 206 = 1.25: the first clipping column is 206 itself, each pixel weighs 1.
    CLCELightCurve::Curve b{};
    b.fill(1.0);
    b[100] = 1.25;
    EXPECT_EQ(curve.BrighteningClipMeasure(b.data(), 1.0), 50);
    // At half strength the factor for row 100 is too small to bring level 206 to the clipping
    // point, so no pixel is counted.
    EXPECT_EQ(curve.BrighteningClipMeasure(b.data(), 0.5), 0);
    // 257.5 / 2.5 = 103 is now the first clipping level. Level 206 lies 103 above it and weighs
    // 104, so the 50 pixels measure 5200: deeper clipping costs more.
    b[100] = 2.5; // t = 103: weight 206 - 103 + 1
    EXPECT_EQ(curve.BrighteningClipMeasure(b.data(), 1.0), 50 * 104);
    // Darkening at gain 1 still counts the level-0 pixels.
    EXPECT_EQ(curve.DarkeningClipMeasure(nullptr, 1.0), 30);
    // The limit is the largest factor that keeps the row's brightest pixel, 206, from clipping:
    // about 1.24. Row 99 holds no pixels and reports 0.
    EXPECT_DOUBLE_EQ(curve.BrighteningLimit()[100], 255.5 / 206);
    EXPECT_EQ(curve.BrighteningLimit()[99], 0.0);
    EXPECT_DOUBLE_EQ(curve.DarkeningLimit()[20], 256.0 / (256.0 - 0.5));
    // All 30 black pixels sit at level 0, so the whole histogram counts as clipped.
    EXPECT_DOUBLE_EQ(curve.GetClippedDarkeningFraction(), 1.0);
}

TEST(LightCurve, FindCompressionOfACurveThatNeverClips)
{
    CLCELightCurve curve;
    // White pixels at level 0 stay 0 under any factor, so no strength ever reaches the target
    // share. The search then ends at its ceiling, 1.5 to the power 20 or about 3325.
    const auto white = OneBin(0, 0, 1000), black = OneBin(255, 255, 1000);
    curve.SetData(white.data(), black.data());
    EXPECT_DOUBLE_EQ(curve.FindCompression(nullptr, 0.01, 0), std::pow(1.5, 20));
    // A curve that clips a known share settles where the measure meets the target.
    const auto spread = [] {
        std::vector<std::uint32_t> h(65536, 0);
        // Ten pixels at each of the 256 levels make 2560, so a target of 0.05 means a measure of
        // 128.
        for (int v = 0; v < 256; ++v)
            h[200 * 256 + v] = 10;
        return h;
    }();
    curve.SetData(spread.data(), nullptr);
    CLCELightCurve::Curve b{};
    b.fill(2.0);
    const double s = curve.FindCompression(b.data(), 0.05, 0);
    EXPECT_GT(s, 0.0);
    EXPECT_LT(s, 1.0);
    // The tolerance is as large as the target: a measure from 0 to 256 passes.
    EXPECT_NEAR(static_cast<double>(curve.BrighteningClipMeasure(b.data(), s)), 0.05 * 2560, 0.05 * 2560);
}

TEST(LightCurve, WithoutHistogramsNothingIsFitted)
{
    CountingCurve curve;
    // Gives the curve a shape that is not flat, so the comparison below would notice a fitting
    // call that reset it.
    curve.SetSimpleCurves(1, 0, 0);
    const CLCELightCurve::Curve before = curve.Brightening();
    const int changes = curve.changes;
    EXPECT_EQ(curve.FindCompression(nullptr, 0.01, 0), 0.0);
    EXPECT_EQ(curve.GetClippedBrighteningFraction(), -1.0);
    EXPECT_EQ(curve.GetClippedDarkeningFraction(), -1.0);
    EXPECT_EQ(curve.GetBrighteningHeadroom(0.01), 0.0);
    // Here -1 means no answer, since 0 is a valid offset.
    EXPECT_EQ(curve.FindBrighteningOffset(100, 0.005, 1), -1.0);
    EXPECT_EQ(curve.FindDarkeningOffset(100, 0.02, 1), -1.0);
    EXPECT_EQ(curve.GetAutomaticBrighteningCompression(0), 0.0);
    EXPECT_EQ(curve.SetAdvancedBrightening(0.5, 0.001, 1), 0);
    EXPECT_EQ(curve.ComputeStatistics(), 0);
    curve.CompressBrighteningCurve(1, 1, 0.01, 1);
    curve.AddBrighteningBump(100, 0.005);
    EXPECT_EQ(curve.Brightening(), before);
    EXPECT_EQ(curve.changes, changes);
    // Marker values: a call that fails must not write to its outputs.
    double s = 7, m = 8, h = 9;
    EXPECT_EQ(curve.GetAutoSimpleSettings(&s, &m, &h), 0);
    EXPECT_EQ(s, 7);
}

TEST(LightCurve, SimpleZonesAndToneBands)
{
    CLCELightCurve curve;
    curve.SetSimpleCurves(0, 0, 0);
    EXPECT_TRUE(AllOnes(curve.Brightening()));
    EXPECT_TRUE(AllOnes(curve.Darkening()));
    curve.SetSimpleCurves(1, 0, 0);
    EXPECT_DOUBLE_EQ(curve.Brightening()[0], 6.0);
    // The shadow zone holds its full factor over a plateau from level 0 to at least 29 before it
    // falls towards 1.
    EXPECT_DOUBLE_EQ(curve.Brightening()[29], 6.0);
    EXPECT_LT(curve.Brightening()[255], 1.001);
    EXPECT_TRUE(AllOnes(curve.Darkening()));
    curve.SetSimpleCurves(0, 0, -1); // darkens the highlights, brightens them a little
    EXPECT_DOUBLE_EQ(curve.Darkening()[255], 2.0);
    EXPECT_DOUBLE_EQ(curve.Brightening()[255], 1.25);

    curve.ResetBrighteningCurve();
    curve.ResetDarkeningCurve();
    const double zero[1] = {0}, one[1] = {1};
    curve.SetToneEQCurves(1, zero, zero, 0, 3.5, 1.5);
    EXPECT_TRUE(AllOnes(curve.Brightening()));
    // A single band has its centre in the middle of 0 to 255, at 127.5, so levels 127 and 128 are
    // equally far from it and must match.
    curve.SetToneEQCurves(1, one, one, 0, 3.5, 1.5);
    EXPECT_DOUBLE_EQ(curve.Brightening()[127], curve.Brightening()[128]); // centred at 127.5
    EXPECT_GT(curve.Brightening()[127], curve.Brightening()[60]);
    EXPECT_EQ(curve.Darkening()[0], curve.Darkening()[255]);

    // A snapshot makes each step of a drag start from the same curves.
    curve.ResetBrighteningCurve();
    curve.ResetDarkeningCurve();
    // While a snapshot is held, AddBandBump starts from it and not from the current curve.
    // Repeating the call therefore gives the same curve; once the snapshot is cleared, the bumps
    // add up.
    curve.SnapshotCurves();
    curve.AddBandBump(100, 400, 0, 0, 30);
    const CLCELightCurve::Curve first = curve.Brightening();
    curve.AddBandBump(100, 400, 0, 0, 30);
    EXPECT_EQ(curve.Brightening(), first);
    EXPECT_GT(first[100], 1.0);
    curve.ClearSnapshot();
    curve.AddBandBump(100, 400, 0, 0, 30);
    EXPECT_GT(curve.Brightening()[100], first[100]);
}

TEST(LightCurve, LevelPicksAndAutomaticSettings)
{
    CLCELightCurve curve;
    std::vector<std::uint32_t> white(65536, 0), black(65536, 0);
    std::mt19937 random(4);
    // The local minimum is 0 to 199 and the maximum at most 55 above it. White pixels lie up to 29
    // levels below the maximum and black ones up to 29 above the minimum. The fixed seed repeats
    // the same data in each run.
    for (int i = 0; i < 20000; ++i) {
        const int m = static_cast<int>(random() % 200), M = m + static_cast<int>(random() % 56);
        ++white[M * 256 + std::clamp(M - static_cast<int>(random() % 30), 0, 255)];
        ++black[m * 256 + std::min(255, m + static_cast<int>(random() % 30))];
    }
    curve.SetData(white.data(), black.data());
    double s = 7, m = 8, h = 9;
    // A level of -1 means not picked; with both unpicked the outputs keep their old values.
    curve.GetSimpleSettingsForLevels(-1, -1, &s, &m, &h);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(m, 8);
    EXPECT_EQ(h, 9);
    curve.GetSimpleSettingsForLevels(-1, 300, &s, &m, &h); // a level past 255 writes 0
    EXPECT_EQ(s, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(h, 0);
    curve.GetSimpleSettingsForLevels(120, 60, &s, &m, &h);
    EXPECT_GE(s, 0);
    EXPECT_GT(m, 0);
    EXPECT_EQ(curve.GetAutoSimpleSettings(&s, &m, &h), 1);
    EXPECT_GT(s, 0);
    EXPECT_GT(h, 0);

    // Automatic equalisers stay within their caps and never rise toward the light bands.
    std::array<double, 7> w{};
    ASSERT_EQ(curve.SetAutoBrighteningEQ(1, 0.01, 1, 7, w.data()), 1);
    for (int i = 1; i < 7; ++i)
        EXPECT_LE(w[i], w[i - 1]);
    for (double v : curve.Brightening())
        EXPECT_TRUE(std::isfinite(v) && v >= 1.0);
    ASSERT_EQ(curve.SetAutoDarkeningEQ(1, 0.02, 1, 5, nullptr), 1);
    // There are 256 levels, and a request for 257 bands is refused.
    EXPECT_EQ(curve.SetAutoBrighteningEQ(1, 0.01, 1, 257, nullptr), 0);
    EXPECT_EQ(curve.SetAdvancedBrightening(0.5, 0.001, 1), 1);
    EXPECT_EQ(curve.SetAdvancedDarkening(0.5, 0.01, 1), 1);
    for (double v : curve.Darkening())
        EXPECT_TRUE(std::isfinite(v) && v >= 1.0 && v <= curve.MaxDarkeningFactor());
    const double offset = curve.FindBrighteningOffset(128, 0.005, 1);
    EXPECT_GE(offset, 0.0);
    EXPECT_LE(offset, 1.0);
    EXPECT_EQ(curve.ComputeStatistics(), 1);
    EXPECT_GT(curve.Statistics().meanMaximumLevel, curve.Statistics().meanMinimumLevel);
}

TEST(LightCurve, AutomaticCompressionAtThePercentileLevel)
{
    // Local levels all 0 and 255 in equal numbers: the budget runs out at level 255.
    std::vector<std::uint32_t> white(65536, 0), black(65536, 0);
    white[0 * 256 + 0] = 500;
    white[255 * 256 + 255] = 500;
    black[0 * 256 + 0] = 500;
    black[255 * 256 + 255] = 500;
    CLCELightCurve curve;
    curve.SetData(white.data(), black.data());
    // The automatic value must equal the one computed directly for the level where the pixel
    // budget ends: 255 for brightening and 0 for darkening.
    EXPECT_DOUBLE_EQ(curve.GetAutomaticBrighteningCompression(0), curve.GetAutoBrighteningAtLevel(7, 255));
    EXPECT_DOUBLE_EQ(curve.GetAutomaticDarkeningCompression(0), curve.GetAutoDarkeningAtLevel(7, 0));
}

TEST(LightCurve, GaussianBuilders)
{
    std::array<double, 256> bump{};
    BuildGaussianBump(100, 1, 2, 10, bump.data());
    EXPECT_DOUBLE_EQ(bump[100], 3.0);
    // One width from the centre, the added height of 2 shrinks by exp(-0.5), giving about 2.21.
    EXPECT_DOUBLE_EQ(bump[110], 1 + 2 * std::exp(-0.5));
    // The two flags hold the peak value on one side of the centre: the first below it, as here,
    // the second above it.
    BuildOneSidedGaussian(100, 1, 2, 10, 1, 0, bump.data());
    EXPECT_DOUBLE_EQ(bump[0], 3.0);
    EXPECT_DOUBLE_EQ(bump[110], 1 + 2 * std::exp(-0.5));
    BuildOneSidedGaussian(100, 1, 2, 10, 0, 1, bump.data());
    EXPECT_DOUBLE_EQ(bump[255], 3.0);
    EXPECT_DOUBLE_EQ(bump[90], 1 + 2 * std::exp(-0.5));

    std::array<double, 11> curve{};
    // Eleven samples span 0 to 1 in steps of 0.1, so index 5 is the centre. Index 10 is 0.5 away,
    // and 0.25 / 0.02 is the squared distance over twice the squared width of 0.1.
    BuildGaussianCurve(0.5, 1, 1, 0.1, 1, 0, curve.data(), 11);
    for (int i = 0; i <= 5; ++i)
        EXPECT_DOUBLE_EQ(curve[i], 2.0) << i;
    EXPECT_NEAR(curve[10], 1 + std::exp(-0.25 / 0.02), 1e-12);
    BuildGaussianCurve(0.5, 1, 1, 0.1, 0, 1, curve.data(), 11);
    EXPECT_DOUBLE_EQ(curve[10], 2.0);
    EXPECT_NEAR(curve[0], 1 + std::exp(-0.25 / 0.02), 1e-12);
    // Spacing the samples by 1 / (count - 1) would divide by zero for a single one.
    BuildGaussianCurve(0.5, 1, 1, 0.1, 0, 0, curve.data(), 1); // one sample sits at 0
    EXPECT_NEAR(curve[0], 1 + std::exp(-0.25 / 0.02), 1e-12);
}

TEST_F(ImagingTest, LightCurveTuningIsClamped)
{
    // A count of 0 is raised to 2, a factor below 1 becomes 1.0, and text that is no number gives
    // 3.0.
    WriteTuning("[LCE]\r\nMOGNumCurves=0\r\nMaxBrighteningFac=-2\r\nMaxDarkeningFac=junk\r\n");
    ScopedEnv on("ORQUIL_DEBUG", std::string("1"));
    CLCELightCurve curve;
    EXPECT_EQ(curve.CurveCount(), 2);
    EXPECT_EQ(curve.MaxBrighteningFactor(), 1.0);
    EXPECT_EQ(curve.MaxDarkeningFactor(), 3.0);
    const auto white = OneBin(128, 255, 100), black = OneBin(128, 255, 100);
    curve.SetData(white.data(), black.data());
    EXPECT_EQ(curve.SetAdvancedBrightening(0.5, 0.001, 1), 1);
    EXPECT_EQ(curve.SetAdvancedDarkening(0.5, 0.01, 1), 1);
    // A cap of 1.0 leaves no room to brighten, so the fit must cope with an empty range without
    // producing NaN or infinity.
    for (double v : curve.Brightening())
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ImagingTest, LightCurveShapesTheFilterCurves)
{
    // The usual sequence: maps and histograms, the curves fitted to them, the filter run.
    CDIBPtr input = CDIBFactory::Acquire()->GetDIB(32, 32, 24, 0, nullptr, nullptr, false, 0);
    orquil::test::FillRandom(input, 12);
    CLocalContrastEnhancement filter;
    // Requested before the maps are prepared, because the curve reads the histograms right after
    // that step.
    filter.SetBuildHistograms(1);
    ASSERT_TRUE(filter.PrepareMinMaxDIBs(input, 8, 8, 1, 2, 0, nullptr, nullptr, 0, 1, nullptr));
    CLCELightCurve curve;
    curve.SetPerceptual(1);
    curve.SetData(filter.GetWhiteHistogram(), filter.GetBlackHistogram());
    curve.SetSimpleCurves(0.5, 0.2, -0.3);
    curve.CompressBrighteningCurve(0, 1, 0.005, 1);
    std::array<double, 256> b{}, d{};
    // The parameters take plain pointers to these arrays, so both must stay alive until Apply has
    // returned.
    curve.CopyFirstCurveTable(b.data());
    curve.CopySecondCurveTable(d.data());
    EXPECT_EQ(b, curve.Brightening());
    CLCEParams params;
    params.MaxMapRadius = 8;
    params.MinMapRadius = 8;
    params.BrighteningCurve = b.data();
    params.DarkeningCurve = d.data();
    CDIBPtr output;
    EXPECT_TRUE(filter.Apply(output, input, params).IsValid());
}
