// The RGB histogram, exposure, saturation, curves, channel mixer and colorize filters over small
// pictures of every depth they read.

#include "ImagingTestSupport.h"
#include "ToneTestPictures.h"

#include "imaging/GammaCurve.h"
#include "imaging/Levels.h"
#include "imaging/ToneOperations.h"
#include "imaging/filters/adjust/CChannelMixer.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/adjust/CCurves.h"
#include "imaging/filters/adjust/CSaturation.h"
#include "imaging/filters/adjust/RGBHistogram.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using namespace orquil::test::tone;

namespace {

// Filter has to be named by the caller, while Params is deduced, so the concrete params type
// reaches Apply instead of a sliced base. It is taken by value: a test can pass a temporary such
// as CCurvesParams{} or go on changing its own copy between runs. Refused and cancelled runs come
// back as a null picture, which the tests check with EXPECT_FALSE.
template <class Filter, class Params> CDIBPtr RunTone(const CDIBPtr& input, Params params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Shared between a test and LogToneRow through the callback's user pointer, so it must outlive the
// run it is given to. A negative stopAfter lets the run finish; a value n of 1 or more makes the
// n-th call answer 0.
struct ToneRowLog {
    std::vector<int> rows;
    int stopAfter = -1;
};

// The row is appended before the limit is compared, so the call that stops the run is logged too:
// with stopAfter 1 the first call leaves one row and 1 < 1 answers 0. Nothing guards the vector,
// so the callback must not be entered by two threads at once.
int LogToneRow(void* user, int done, int)
{
    auto* log = static_cast<ToneRowLog*>(user);
    log->rows.push_back(done);
    return log->stopAfter < 0 || static_cast<int>(log->rows.size()) < log->stopAfter;
}

} // namespace

TEST_F(ImagingTest, RgbHistogramCountsByPixelFormat)
{
    RGBHistogram histogram;
    CDIBPtr wide = MakePicture(64, 8, 4);
    // Eight by four pixels of one colour, so a single bin per channel must hold all 32. The values
    // 40000 and 300 lie beyond 255 and prove that 64-bit pictures are counted at full 16-bit
    // precision.
    FillRGB(wide, 40000, 300, 7);
    ASSERT_EQ(histogram.Compute(wide, nullptr, nullptr), 1);
    EXPECT_EQ(histogram.GetBinCount(), 65536);
    EXPECT_EQ(histogram.Red()[40000], 32);
    EXPECT_EQ(histogram.Green()[300], 32);

    // A 256-bin record given a 64-bit picture counts into arrays of 65536 bins, and back.
    CDIBPtr white = MakePicture(24, 5, 3);
    FillRGB(white, 255, 255, 255);
    RGBHistogram reused;
    ASSERT_EQ(reused.Compute(white, nullptr, nullptr), 1);
    for (const std::int32_t* bins : {reused.Red(), reused.Green(), reused.Blue(), reused.Luminance()})
        EXPECT_EQ(bins[255], 15);
    // The same object now goes from 256 bins to 65536 and then back. Keeping the smaller arrays
    // here would put the count for level 40000 outside them.
    ASSERT_EQ(reused.Compute(wide, nullptr, nullptr), 1);
    EXPECT_EQ(reused.GetBinCount(), 65536);
    EXPECT_EQ(reused.Red()[40000], 32);
    ASSERT_EQ(reused.Compute(white, nullptr, nullptr), 1);
    EXPECT_EQ(reused.GetBinCount(), 256);
    EXPECT_EQ(reused.Blue()[255], 15);

    // An 8-bit picture is counted as luminance alone. The object still held colour counts from the
    // 64-bit picture, among them 32 pixels of blue at level 7, so the zero sums below also show
    // that old counts do not survive a new one.
    CDIBPtr grey = MakePicture(8, 4, 4);
    FillRGB(grey, 77, 0, 0);
    ASSERT_EQ(histogram.Compute(grey, nullptr, nullptr), 1);
    EXPECT_EQ(histogram.Luminance()[77], 16);
    for (const std::int32_t* bins : {histogram.Red(), histogram.Green(), histogram.Blue()})
        EXPECT_EQ(std::accumulate(bins, bins + histogram.GetBinCount(), 0), 0);

    // 16-bit grey gets 256 bins, unlike the 64-bit format, and is binned by its high byte: 0x1234
    // falls into bin 0x12.
    CDIBPtr grey16 = MakePicture(16, 4, 2);
    FillRGB(grey16, 0x1234, 0, 0);
    ASSERT_EQ(histogram.Compute(grey16, nullptr, nullptr), 1);
    EXPECT_EQ(histogram.GetBinCount(), 256);
    EXPECT_EQ(histogram.Luminance()[0x12], 8);

    // Unsupported depths and a null picture are both answered with 0.
    CDIBPtr oneBit = CDIBFactory::Acquire()->GetDIB(8, 8, 1);
    EXPECT_EQ(histogram.Compute(oneBit, nullptr, nullptr), 0);
    EXPECT_EQ(histogram.Compute(CDIBPtr(), nullptr, nullptr), 0);
}

TEST_F(ImagingTest, RgbHistogramValidityFollowsSizeAndFree)
{
    RGBHistogram histogram;
    // A histogram that has counted nothing is not valid even for a size of 0 by 0, which a plain
    // comparison with zeroed fields would accept.
    EXPECT_EQ(histogram.IsValidFor(0, 0, 1), 0);
    ASSERT_EQ(histogram.Compute(MakePicture(24, 6, 4), nullptr, nullptr), 1);
    EXPECT_NE(histogram.IsValidFor(6, 4, 0), 0);
    EXPECT_EQ(histogram.IsValidFor(4, 6, 0), 0);
    // A non-zero third argument also accepts the size with its sides exchanged: counts taken from
    // 6 x 4 pixels serve for 4 x 6, which the same call with 0 has just refused.
    EXPECT_NE(histogram.IsValidFor(4, 6, 1), 0);
    // Free drops the arrays as well as the validity, so pointers fetched from Red() and its
    // companions must not be used past this point.
    histogram.Free();
    EXPECT_EQ(histogram.IsValidFor(6, 4, 0), 0);
    EXPECT_EQ(histogram.Red(), nullptr);

    // The first progress call answers 0 and the count is abandoned, reported with the same 0 as a
    // refused picture.
    ToneRowLog stop{{}, 1};
    EXPECT_EQ(histogram.Compute(MakePicture(24, 6, 300), LogToneRow, &stop), 0);
}

// Large pictures are counted in strips on the thread team, each into its own arrays, then summed:
// the same counts as one thread, in 24 and 64 bits (a 64-bit picture splits only past a million
// pixels, where its 65536-bin arrays pay for themselves).
TEST_F(ImagingTest, RgbHistogramInStripsCountsAsOneThread)
{
    struct Case {
        int bits, width, height;
    };
    // Strips need 65536 pixels each: 24-bit 701 x 400 splits in four, 64-bit 1030 x 1024 too.
    const Case cases[] = {{24, 701, 400}, {24, 301, 200}, {24, 64, 40}, {64, 1030, 1024}, {64, 300, 200}};
    // omp_set_num_threads outlasts the call and would affect later tests, so the former maximum is
    // kept and put back once both histograms are filled.
    const int saved = omp_get_max_threads();
    // The remaining sizes cover the unsplit path even with four threads allowed: 301 x 200 is
    // 60200 pixels, less than one strip of 65536, while 1030 x 1024 is 1054720 and just passes the
    // million that 64-bit pictures need.
    for (const Case& c : cases) {
        CDIBPtr picture = MakePicture(c.bits, c.width, c.height);
        FillRandom(picture, static_cast<unsigned>(c.width));
        RGBHistogram single, split;
        omp_set_num_threads(1);
        ASSERT_EQ(single.Compute(picture, nullptr, nullptr), 1);
        omp_set_num_threads(4);
        // Twice: the second count reuses the arrays and must not add to the first.
        ASSERT_EQ(split.Compute(picture, nullptr, nullptr), 1);
        ASSERT_EQ(split.Compute(picture, nullptr, nullptr), 1);
        omp_set_num_threads(saved);
        const int bins = single.GetBinCount();
        ASSERT_EQ(split.GetBinCount(), bins);
        const std::int32_t* expected[4] = {single.Red(), single.Green(), single.Blue(), single.Luminance()};
        const std::int32_t* counted[4] = {split.Red(), split.Green(), split.Blue(), split.Luminance()};
        for (int a = 0; a < 4; ++a) {
            EXPECT_TRUE(std::equal(expected[a], expected[a] + bins, counted[a])) << c.bits << " bits, array " << a;
            // Equality alone would miss a pixel skipped by both runs, so each array must also add
            // up to the pixel count.
            EXPECT_EQ(std::accumulate(counted[a], counted[a] + bins, 0LL), 1LL * c.width * c.height);
        }
    }
}

TEST(ExposureCurve, MultiplierOneIsTheIdentityAndMoreBrightens)
{
    for (double x : {0.0, 0.1, 0.5, 0.9, 1.0})
        EXPECT_NEAR(ExposureCurve(x, 1), x, 1e-12) << x;
    EXPECT_GT(ExposureCurve(0.5, 2), 0.5);
    EXPECT_LT(ExposureCurve(0.5, 0.5), 0.5);
    // The general form must be the identity at multiplier 1 as well, whatever its two further
    // arguments do to the shape of the curve.
    EXPECT_NEAR(ExposureCurveGeneral(0.3, 1, 10, 2), 0.3, 1e-12);
}

TEST_F(ImagingTest, AutoExposureAnswersOnlyFiniteStops)
{
    // Here expected is the return value, and foundLevel feeds the formula that recomputes the
    // stops. It is one below the picture's level: a flat 128 is expected to be found at 127.
    struct Case {
        int bits, level;
        int expected;
        int foundLevel; // the level just below the percentile
    };
    const Case cases[] = {
        {24, 128, 1, 127}, {8, 128, 1, 127}, {64, 128 * 256, 1, 128 * 256 - 1},
        {24, 255, 1, 254}, // white: its level lies above every level below it
        {24, 0, 0, 0},     // black: nothing above the percentile
        {24, 1, 0, 0},     // only level 0 lies above: no finite exposure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits at " << c.level);
        CDIBPtr picture = MakePicture(c.bits, 8, 8);
        FillRGB(picture, c.level, c.level, c.level);
        // Both start at values a successful run would not leave: stops must still be -99 after a
        // failure, and status must have been written as 0 after a success.
        double stops = -99;
        std::int32_t status = -1;
        ASSERT_EQ(ComputeAutoExposure(picture, &stops, &status, 0.1, nullptr, nullptr), c.expected);
        if (!c.expected) {
            EXPECT_EQ(stops, -99);
            continue;
        }
        const double levels = c.bits == 64 ? 65536 : 256;
        // This is the upper branch of the sRGB decoding curve, turning the level into linear
        // light; the stops are what lifts that light to 1. For level 127 of 256, e is about 0.21,
        // which gives about 2.25 stops.
        const double e = std::pow((c.foundLevel / levels + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(stops, std::log2(1 / e), 1e-9);
        EXPECT_TRUE(std::isfinite(stops));
        EXPECT_EQ(status, 0);
    }
}

TEST_F(ImagingTest, ShadowAndHighlightColoursAreBinMeans)
{
    CDIBPtr picture = MakePicture(24, 4, 1);
    SetRGB(picture, 0, 0, 10, 20, 30);
    SetRGB(picture, 1, 0, 30, 20, 10);
    SetRGB(picture, 2, 0, 100, 100, 100);
    SetRGB(picture, 3, 0, 200, 210, 221);
    int c[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(FindShadowHighlightColors(picture->GetHeader(), picture->GetBits(), &c[0], &c[1], &c[2], &c[3], &c[4],
                                        &c[5], 0, 0),
              1);
    // The results alternate shadow and highlight for red, green and blue. The first two pixels
    // both have a channel sum of 60 and are averaged as one shadow: red (10 + 30) / 2 = 20, green
    // 20, blue (30 + 10) / 2 = 20. The highlight is the fourth pixel by itself.
    EXPECT_EQ((std::vector<int>(c, c + 6)), (std::vector<int>{20, 200, 20, 210, 20, 221}));
    // 25 percent of four pixels leaves one below and one above.
    ASSERT_EQ(FindShadowHighlightColors(picture->GetHeader(), picture->GetBits(), &c[0], &c[1], &c[2], &c[3], &c[4],
                                        &c[5], 50, 25),
              1);
    // The shadow side skips 50 percent, which is both dark pixels, and the highlight side skips 25
    // percent, the single brightest one. Both searches therefore meet at the third pixel.
    EXPECT_EQ(c[0], 100);
    EXPECT_EQ(c[1], 100);

    // No bin leaves 200 percent of the pixels below it: the search ends inside the table.
    int untouched = -7;
    EXPECT_EQ(FindShadowHighlightColors(picture->GetHeader(), picture->GetBits(), &untouched, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, 200, 0),
              0);
    // A failed search leaves its outputs alone, so a caller must look at the return value before
    // using them.
    EXPECT_EQ(untouched, -7);

    CDIBPtr wide = MakePicture(64, 3, 2);
    FillRGB(wide, 65535, 65535, 65535);
    ASSERT_EQ(
        FindShadowHighlightColors(wide->GetHeader(), wide->GetBits(), &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], 0, 0),
        1);
    // Colours of a 64-bit picture are returned in 16-bit units, not reduced to 0..255. With one
    // colour in the picture, shadow and highlight are the same bin.
    EXPECT_EQ(c[1], 65535);
    EXPECT_EQ(c[0], 65535);

    CDIBPtr grey16 = MakePicture(16, 2, 2);
    EXPECT_EQ(FindShadowHighlightColors(grey16->GetHeader(), grey16->GetBits(), &c[0], &c[1], &c[2], &c[3], &c[4],
                                        &c[5], 0, 0),
              0);
}

TEST_F(ImagingTest, LevelsOfAShortPaletteGiveTheWholeGreyRamp)
{
    // Sixteen palette entries, one pixel using index 200 beyond them.
    std::vector<RGBQUAD> palette(16);
    for (int i = 0; i < 16; ++i)
        palette[static_cast<std::size_t>(i)] = RGBQUAD{BYTE(i * 16), BYTE(i * 16), BYTE(i * 16), 0};
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(4, 1, 8, 16, palette.data());
    BYTE* row = picture->GetScanLine(0);
    row[0] = 0, row[1] = 5, row[2] = 15, row[3] = 200;
    CDIBPtr result = ApplyLevels(picture, LevelsSettings{}, nullptr, nullptr, 0);
    ASSERT_TRUE(result);
    // The result no longer uses the sixteen source entries. Its palette is a full grey ramp, so
    // each pixel must change from an index into a grey level: index 5 becomes 5 * 16 = 80.
    EXPECT_EQ(result->GetNumColors(), 256);
    EXPECT_EQ(result->GetPalette()[255].rgbGreen, 255);
    const BYTE* out = result->GetScanLine(0);
    EXPECT_EQ(out[1], 80);
    EXPECT_EQ(out[2], 240);
    // Index 200 has no palette entry and takes the last one, 15 * 16 = 240, instead of reading
    // past the table.
    EXPECT_EQ(out[3], 240);
}

TEST_F(ImagingTest, SaturationMovesChannelsAroundTheirLuminance)
{
    struct Case {
        int bits, saturation;
        std::array<int, 3> in, out;
    };
    // The weights add up to 256, so the shift is an exact division by their sum and grey input
    // keeps its level. For (200, 100, 50) this is 32450 >> 8 = 126. The sum for 16-bit channels
    // stays below 2^24 and fits an int.
    const auto grey = [](int r, int g, int b) {
        const int d = (79 * r + 156 * g + 21 * b) >> 8;
        return std::array<int, 3>{d, d, d};
    };
    // At +100 the expected values are the distances from the luminance doubled: around 126.76 the
    // channels 200, 100 and 50 move to about 273, 73 and -27, then are held to 255, 73 and 0. At
    // -100 the three channels collapse onto the luminance.
    const Case cases[] = {
        {24, 0, {200, 100, 50}, {200, 100, 50}},
        {24, 100, {200, 100, 50}, {255, 73, 0}},
        {24, -100, {200, 100, 50}, {126, 126, 126}},
        {24, -100, {13, 240, 77}, grey(13, 240, 77)},
        {64, -100, {51200, 25600, 12800}, grey(51200, 25600, 12800)},
        {64, 0, {51200, 25600, 12800}, {51200, 25600, 12800}},
        {64, 100, {60000, 100, 50}, {65535, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, saturation " << c.saturation);
        CDIBPtr picture = MakePicture(c.bits, 3, 2);
        FillRGB(picture, c.in[0], c.in[1], c.in[2]);
        CSaturationParams params;
        params.Saturation = c.saturation;
        CDIBPtr result = RunTone<CSaturation>(picture, params);
        ASSERT_TRUE(result);
        EXPECT_EQ(GetRGB(result, 2, 1), c.out);
    }
    CSaturationParams params;
    // With formatSwitch at 0, an 8-bit picture is refused and a null picture comes back.
    params.formatSwitch = 0;
    EXPECT_FALSE(RunTone<CSaturation>(MakePicture(8, 4, 4), params));
}

TEST_F(ImagingTest, SaturationInStripsEqualsTheWholeRun)
{
    CDIBPtr picture = MakePicture(24, 31, 64);
    FillRandom(picture, 5);
    CSaturationParams params;
    params.Saturation = 60;
    params.multiThread = 0;
    CDIBPtr whole = RunTone<CSaturation>(picture, params);
    // Pretending to have four processors makes the strip path independent of the machine running
    // the test. The setting is global, so 0 must be set again afterwards to end the override.
    SetFilterProcessorCountForTest(4);
    params.multiThread = 1;
    CDIBPtr strips = RunTone<CSaturation>(picture, params);
    SetFilterProcessorCountForTest(0);
    EXPECT_TRUE(SameRowBytes(whole, strips));
}

TEST_F(ImagingTest, CurvesFoldTheMasterIntoEachChannel)
{
    std::vector<std::int32_t> identity(256), raised(256), identityWide(65536), raisedWide(65536);
    std::iota(identity.begin(), identity.end(), 0);
    std::iota(identityWide.begin(), identityWide.end(), 0);
    // The table deliberately runs past the range: its last ten entries exceed 255, up to 265, so
    // clamping is left to the filter.
    for (int i = 0; i < 256; ++i)
        raised[static_cast<std::size_t>(i)] = i + 10;
    for (int i = 0; i < 65536; ++i)
        raisedWide[static_cast<std::size_t>(i)] = i + 10;
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const int max = bits == 64 ? 65535 : 255;
        const std::vector<std::int32_t>& same = bits == 64 ? identityWide : identity;
        const std::vector<std::int32_t>& up = bits == 64 ? raisedWide : raised;
        const int n = static_cast<int>(same.size());
        CDIBPtr picture = MakePicture(bits, 16, 8);
        FillRandom(picture, 11);
        CCurvesParams params;
        // The params carry plain pointers with separate lengths, so the vectors must outlive the
        // runs and each length must be kept in step with its table.
        params.Master = params.Red = params.Green = params.Blue = same.data();
        params.MasterLength = params.RedLength = params.GreenLength = params.BlueLength = n;
        EXPECT_TRUE(SameRowBytes(RunTone<CCurves>(picture, params), picture));
        EXPECT_TRUE(SameRowBytes(RunTone<CCurves>(picture, CCurvesParams{}), picture)) << "missing tables";

        FillRGB(picture, 5, max - 4, max);
        params.Master = up.data();
        CDIBPtr result = RunTone<CCurves>(picture, params);
        ASSERT_TRUE(result);
        // With the master adding 10, red goes from 5 to 15, green from max - 4 to max + 6 and blue
        // from max to max + 10; the last two are clamped to max.
        EXPECT_EQ(GetRGB(result, 0, 0), (std::array<int, 3>{15, max, max}));

        // Red pushed to max from below shows red; a channel already at max does not warn.
        params.ClippingWarning = 1;
        // Green is the channel that trips the warning here, rising from max - 4 to the top. The
        // whole pixel is replaced by pure red, whichever channel clipped.
        result = RunTone<CCurves>(picture, params);
        EXPECT_EQ(GetRGB(result, 3, 3), (std::array<int, 3>{max, 0, 0}));
        FillRGB(picture, 5, 7, max);
        EXPECT_EQ(GetRGB(RunTone<CCurves>(picture, params), 1, 1), (std::array<int, 3>{15, 17, max}));
        // Lowering by 10 sends 5 and 7 below zero. Clipping at the dark end is marked with pure
        // green, so the two ends can be told apart.
        std::vector<std::int32_t> down(same.begin(), same.end());
        for (auto& v : down)
            v -= 10;
        params.Master = down.data();
        EXPECT_EQ(GetRGB(RunTone<CCurves>(picture, params), 1, 1), (std::array<int, 3>{0, max, 0}));
    }
}

TEST_F(ImagingTest, CurvesRefuseTablesShorterThanThePicturesLevels)
{
    std::vector<std::int32_t> identity(256);
    std::iota(identity.begin(), identity.end(), 0);
    CCurvesParams params;
    params.Red = identity.data();
    params.RedLength = 256;
    EXPECT_FALSE(RunTone<CCurves>(MakePicture(64, 4, 4), params)) << "a 256-entry table for 16-bit channels";
    EXPECT_TRUE(RunTone<CCurves>(MakePicture(24, 4, 4), params));
    // The limit is exact: 256 entries serve a 24-bit picture and 255 do not, since a channel value
    // of 255 would index past the end.
    params.RedLength = 255;
    EXPECT_FALSE(RunTone<CCurves>(MakePicture(24, 4, 4), params));
    params.RedLength = 0;
    EXPECT_FALSE(RunTone<CCurves>(MakePicture(24, 4, 4), params)) << "a table without its length";
}

TEST_F(ImagingTest, CurvesReportEveryTwentiethRow)
{
    // 45 rows are not a multiple of 20, so the log also shows that no closing call is made for the
    // last partial group.
    CDIBPtr picture = MakePicture(24, 4, 45);
    CCurvesParams params;
    ToneRowLog log;
    params.progress = LogToneRow;
    params.progressUser = &log;
    ASSERT_TRUE(RunTone<CCurves>(picture, params));
    EXPECT_EQ(log.rows, (std::vector<int>{0, 20, 40})) << "a picture this small runs on one thread";
    ToneRowLog stop{{}, 1};
    params.progressUser = &stop;
    EXPECT_FALSE(RunTone<CCurves>(picture, params));
}

namespace {

// Every byte of every row, padding included.
std::uint64_t StrideHash(const CDIBPtr& dib)
{
    // Xor followed by multiplication with the 64-bit FNV prime, as in FNV-1a; unsigned overflow
    // wraps by definition. The pinned hashes below depend on this start value and on the byte
    // order of the walk, so changing either invalidates them.
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (std::size_t i = 0; i < dib->GetStride(); ++i)
            hash = (hash ^ dib->GetScanLine(y)[i]) * 1099511628211ull;
    return hash;
}

} // namespace

// Pictures of 16 MB and more, where the output is taken without clearing: the same bytes as the
// cleared output gave (hashes pinned from it), padding zero, with and without the clipping warning.
TEST_F(ImagingTest, LargeCurvesOutputsAreWhollyWritten)
{
    struct Case {
        int bits, width, height, warn;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {24, 2401, 2400, 0, 8950499936340696637ull},
        {24, 2401, 2400, 1, 15314010885023524511ull},
        {64, 1501, 1400, 0, 2279003674213691335ull},
        {64, 1501, 1400, 1, 17394087673566749728ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, warning " << c.warn);
        const int levels = c.bits == 64 ? 65536 : 256, max = levels - 1;
        CDIBPtr picture = MakePicture(c.bits, c.width, c.height);
        ASSERT_TRUE(picture);
        // Guards the premise of the test, since a smaller picture would take the other allocation
        // path. The sizes pass 16777216 bytes narrowly: 2401 pixels of 24 bits fill 7203 bytes,
        // padded to 7204, times 2400 rows is 17289600.
        ASSERT_GE(picture->GetImageSize(), std::size_t{16} << 20);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                SetRGB(picture, x, y, (x * 37 + y * 11) % levels, (x * 5 + y * 29) % levels, (x * y * 3 + 7) % levels);
                if (c.bits == 64) // the fourth word is carried over as it stands
                    reinterpret_cast<WORD*>(picture->GetScanLine(y))[4 * x + 3] = static_cast<WORD>(x + y);
            }
        std::vector<std::int32_t> master(static_cast<std::size_t>(levels)), red(master.size());
        for (int i = 0; i < levels; ++i) {
            // A half cosine from 0 at i = 0 to max at the last level, giving an S-shaped curve
            // whose values are truncated to integers.
            master[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(max * (0.5 - 0.5 * std::cos(3.141592653589793 * i / max)));
            // Red is raised by 5 levels in 8 bits and by 1310 in 16 bits, so its top entries
            // exceed max. Green and blue get no table, which exercises the missing-table path
            // together with a master.
            red[static_cast<std::size_t>(i)] = i + max / 50;
        }
        CCurvesParams params;
        params.Master = master.data();
        params.Red = red.data();
        params.MasterLength = params.RedLength = levels;
        params.ClippingWarning = c.warn;
        const CDIBPtr out = RunTone<CCurves>(picture, params);
        ASSERT_TRUE(out);
        // Bytes of real pixels in a row; what follows up to the stride is padding. That part would
        // show leftover memory if the filter wrote pixels alone into an uncleared output.
        const std::size_t used = static_cast<std::size_t>(c.width) * c.bits / 8;
        int padding = 0;
        for (int y = 0; y < c.height; ++y)
            for (std::size_t i = used; i < out->GetStride(); ++i)
                padding += out->GetScanLine(y)[i] != 0;
        EXPECT_EQ(padding, 0);
        EXPECT_EQ(StrideHash(out), c.expected);
    }
}

TEST_F(ImagingTest, ChannelMixerWritesOneMixIntoEveryChannel)
{
    struct Case {
        int bits, red, green, blue, brightness;
        std::array<int, 3> in;
        int expected;
    };
    // The percentages are not normalised: 100 and 100 give 200 + 100 = 300, held to 255.
    // Brightness counts in 8-bit steps, so 10 adds 10 * 256 to a 16-bit channel: 1000 + 2560 =
    // 3560. The first case is 60 + 5.5 + 59, plus 0.5 for rounding, or 125.
    const Case cases[] = {
        {24, 30, 59, 11, 0, {200, 100, 50}, int(0.30 * 200 + 0.11 * 50 + 0.59 * 100 + 0.5)},
        {24, 100, 0, 0, 0, {200, 100, 50}, 200},
        {24, 100, 100, 0, 0, {200, 100, 50}, 255},
        {24, 0, 0, 0, -10, {200, 100, 50}, 0},
        {64, 0, 100, 0, 10, {0, 1000, 0}, 3560},
        {64, 100, 100, 100, 0, {60000, 10000, 0}, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.red << "/" << c.green << "/" << c.blue);
        CDIBPtr picture = MakePicture(c.bits, 3, 3);
        FillRGB(picture, c.in[0], c.in[1], c.in[2]);
        CChannelMixerParams params;
        params.Red = c.red, params.Green = c.green, params.Blue = c.blue, params.Constant = c.brightness;
        CDIBPtr result = RunTone<CChannelMixer>(picture, params);
        ASSERT_TRUE(result);
        EXPECT_EQ(GetRGB(result, 1, 2), (std::array<int, 3>{c.expected, c.expected, c.expected}));
    }
    CChannelMixerParams params;
    params.formatSwitch = 0;
    EXPECT_FALSE(RunTone<CChannelMixer>(MakePicture(16, 4, 4), params));
}

TEST_F(ImagingTest, ColorizeMapsBrightnessThroughOneHue)
{
    // The table is indexed by brightness and built from default params, so it can later serve as
    // the expected answer for a whole filter run.
    const auto table = CColorize::BuildColorizeTable(CColorizeParams{});
    const auto rgb = [&](int i) {
        const RGBQUAD& e = table[static_cast<std::size_t>(i)];
        return std::array<int, 3>{e.rgbRed, e.rgbGreen, e.rgbBlue};
    };
    EXPECT_EQ(rgb(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(rgb(128), (std::array<int, 3>{158, 126, 97}));
    EXPECT_EQ(rgb(255), (std::array<int, 3>{254, 254, 254}));

    CColorizeParams none;
    // This hue gives neutral grey, but not an identity: 255 comes out as 254 and 200 as 199.
    none.Hue = -100;
    CDIBPtr grey = MakePicture(8, 3, 1);
    // For an 8-bit picture the first of the three values is the grey level and the other two are
    // passed as 0.
    SetRGB(grey, 0, 0, 128, 0, 0);
    SetRGB(grey, 1, 0, 255, 0, 0);
    SetRGB(grey, 2, 0, 200, 0, 0);
    CDIBPtr result = RunTone<CColorize>(grey, none);
    ASSERT_TRUE(result);
    // Even grey input with a neutral hue produces a 24-bit picture, so callers cannot expect the
    // input depth back.
    EXPECT_EQ(result->GetBitCount(), 24);
    EXPECT_EQ(GetRGB(result, 0, 0), (std::array<int, 3>{128, 128, 128}));
    EXPECT_EQ(GetRGB(result, 1, 0), (std::array<int, 3>{254, 254, 254}));
    EXPECT_EQ(GetRGB(result, 2, 0), (std::array<int, 3>{199, 199, 199}));

    // Colour input goes by (299 R + 587 G + 114 B + 500) / 1000: pure red is index 76.
    CDIBPtr colour = MakePicture(24, 2, 2);
    FillRGB(colour, 255, 0, 0);
    // (299 * 255 + 500) / 1000 is 76745 / 1000, which truncates to 76.
    EXPECT_EQ(GetRGB(RunTone<CColorize>(colour, CColorizeParams{}), 0, 0), rgb(76));

    CColorizeParams stopping;
    ToneRowLog stop{{}, 1};
    stopping.progress = LogToneRow;
    stopping.progressUser = &stop;
    stopping.multiThread = 0;
    EXPECT_FALSE(RunTone<CColorize>(MakePicture(24, 4, 4), stopping));
}

TEST(GammaCurve, GammasThatAreNoNumberOrNegativeStayInRange)
{
    GammaCurve one;
    for (double gamma : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        GammaCurve curve;
        // Setting 2.2 first shows that the unusable value resets the curve to 1.0 and rebuilds the
        // tables, and is not merely ignored with the old gamma left in force.
        curve.SetGamma(2.2);
        curve.SetGamma(gamma);
        EXPECT_EQ(curve.GetGamma(), 1.0) << gamma;
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(curve.Map(static_cast<BYTE>(i)), one.Map(static_cast<BYTE>(i))) << gamma << " at " << i;
    }
    // A negative gamma inverts and would reach past the tables' range.
    GammaCurve negative;
    negative.SetGamma(-2.2);
    // Zero to a negative power is unbounded, and 128 / 255 to a negative power is above 1, so both
    // end at 255. The 5-bit table has its own top, 31.
    EXPECT_EQ(negative.Map(0), 255);
    EXPECT_EQ(negative.Map(128), 255);
    EXPECT_EQ(negative.Map5(0), 31);
    std::uint16_t samples[2] = {0, 65535};
    // Map16 rewrites the samples in place. Full scale stays at 65535 because 1 to any power is 1,
    // while 0 is clamped to the top.
    negative.Map16(samples, 2);
    EXPECT_EQ(samples[0], 65535);
    EXPECT_EQ(samples[1], 65535);
}

TEST_F(ImagingTest, ColorizeStripsEqualTheWholeRun)
{
    // 8-bit grey strips are views of their own depth: a view marked as 16-bit grey was refused.
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CDIBPtr picture = MakePicture(bits, 29, 64);
        FillRandom(picture, 9);
        CColorizeParams params;
        params.multiThread = 0;
        CDIBPtr whole = RunTone<CColorize>(picture, params);
        // The override is set after the whole run and removed before the comparisons, so it covers
        // the strip run alone.
        SetFilterProcessorCountForTest(4);
        params.multiThread = 1;
        CDIBPtr strips = RunTone<CColorize>(picture, params);
        SetFilterProcessorCountForTest(0);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->GetBitCount(), 24);
        EXPECT_TRUE(SameRowBytes(whole, strips));
    }
}
