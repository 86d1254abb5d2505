/*
 * Runs the local contrast filter on small pictures of 8, 16, 24 and 64 bits and compares the
 * results with values worked out by hand. The filter first derives a minimum and a maximum map
 * from the picture, then uses the map levels to look up gains in a darkening and a brightening
 * curve. Tests of the gains let it build the maps, overwrite them with flat levels and run it with
 * the same map settings, so that the flat maps are reused and each pixel meets one known entry of
 * each curve. Others count map builds, read the histograms or cancel a run through the progress
 * callback.
 */
#include "ImagingTestSupport.h"
#include "LocalContrastTestSupport.h"

#include "imaging/filters/adjust/CLocalContrastEnhancement.h"
#include "imaging/filters/adjust/LCETuning.h"
#include "imaging/filters/adjust/LocalMinMax.h"
#include "platform/kernel/Timing.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

using orquil::test::ImagingTest;
using namespace orquil::test::lce;
using orquil::test::ScopedEnv;

namespace {

// One factory call serves all four depths: the 256 goes with 8-bit pictures alone and the true
// flag with 16-bit ones alone.
CDIBPtr Make(int bits, int width, int height)
{
    return CDIBFactory::Acquire()->GetDIB(width, height, bits, bits == 8 ? 256 : 0, nullptr, nullptr, bits == 16, 0);
}

// A 64-bit pixel is stored as four words, but only the first three count as channels here; Fill
// and the tests set the fourth to 0 themselves.
int Channels(int bits) { return bits >= 24 ? 3 : 1; }
int Top(int bits) { return bits == 16 || bits == 64 ? 65535 : 255; }

// The row is a memory row, which runs from the bottom of the picture upward, unlike the top-down
// Rect of the parameters. The channel is ignored at 8 and 16 bits, and a depth not listed is read
// as 64-bit.
int Get(const CDIBPtr& dib, int x, int row, int c = 0)
{
    const BYTE* line = dib->GetScanLine(row);
    switch (dib->GetBitCount()) {
    case 8: return line[x];
    case 16: return reinterpret_cast<const WORD*>(line)[x];
    case 24: return line[3 * x + c];
    default: return reinterpret_cast<const WORD*>(line)[4 * x + c];
    }
}

// The value is cut to the sample size without a check, so callers must stay within 0..Top(bits).
// Uses the same row and channel order as Get, so what is set can be read back with the same
// indices.
void Set(const CDIBPtr& dib, int x, int row, int c, int v)
{
    BYTE* line = dib->GetScanLine(row);
    switch (dib->GetBitCount()) {
    case 8: line[x] = static_cast<BYTE>(v); break;
    case 16: reinterpret_cast<WORD*>(line)[x] = static_cast<WORD>(v); break;
    case 24: line[3 * x + c] = static_cast<BYTE>(v); break;
    default: reinterpret_cast<WORD*>(line)[4 * x + c] = static_cast<WORD>(v); break;
    }
}

void Fill(const CDIBPtr& dib, unsigned seed)
{
    // A fixed seed gives the same picture on each run, so a failing pixel can be found again.
    std::mt19937 random(seed);
    const int bits = dib->GetBitCount();
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x) {
            for (int c = 0; c < Channels(bits); ++c)
                Set(dib, x, y, c, static_cast<int>(random() % (Top(bits) + 1)));
            if (bits == 64)
                Set(dib, x, y, 3, 0);
        }
}

// Writes one byte per pixel, so it suits 8-bit pictures only. It serves both the filter's maps and
// the flat 8-bit inputs.
void FillMap(const CDIBPtr& map, BYTE value)
{
    for (int y = 0; y < map->GetHeight(); ++y)
        std::memset(map->GetScanLine(y), value, map->GetWidth());
}

/// Tone settings with every table off, so only the two curves act.
CLCEParams Plain()
{
    CLCEParams p;
    p.LogToneCurve = 0;
    p.SineToneCurve = 0;
    p.PerceptualBrightening = 0;
    p.ColorBoost = 100;
    return p;
}

/// Builds the filter's maps for the picture (default map settings of Plain) and sets them flat.
void PrepareFlatMaps(CLocalContrastEnhancement& filter, const CDIBPtr& picture, BYTE low, BYTE high)
{
    // These settings must match those of the later run. Had the run asked for another radius, the
    // filter would build new maps and the flat levels would be lost.
    const CLCEParams p = Plain();
    ASSERT_TRUE(filter.PrepareMinMaxDIBs(picture, p.MaxMapRadius, p.MinMapRadius, p.ColorPriority, p.LocalMinMaxMethod,
                                         0, nullptr, nullptr, 0, 1, nullptr));
    // Filling has to come after the build, which creates the maps and writes its own levels into
    // them. The getters hand out the filter's own maps, so these writes are what the next run
    // reads.
    FillMap(filter.GetMinimumMap(), low);
    FillMap(filter.GetMaximumMap(), high);
}

// Calls Apply with an empty output handle and passes on the returned picture; an invalid one means
// that the run failed or was cancelled.
CDIBPtr RunFilter(CLocalContrastEnhancement& filter, const CDIBPtr& input, CLCEParams params)
{
    CDIBPtr output;
    return filter.Apply(output, input, params);
}


// A curve of 256 gains of 1.0, one per map level, which leaves samples unchanged. Tests change
// single entries of it. The parameters take a bare pointer to the data, so the array must outlive
// the run.
std::array<double, 256> Ones()
{
    std::array<double, 256> a{};
    a.fill(1.0);
    return a;
}

} // namespace

TEST_F(ImagingTest, LocalContrastNeutralCurvesGiveTheRegionBack)
{
    const std::array<double, 256> ones = Ones();
    for (int bits : {8, 16, 24, 64})
        for (int perceptual : {0, 1})
            for (bool curvesGiven : {true, false}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, perceptual " << perceptual << ", curves " << curvesGiven);
                CDIBPtr input = Make(bits, 20, 16);
                Fill(input, 7 + bits);
                // Memory row 15 is the top row, so this sample sits in the top left corner. The
                // smaller region starts at column 3 and misses it; the full region, used when
                // curves are given, is the one that checks it.
                Set(input, 0, 15, 0, 100); // a 16-bit sample below 256 stays, too
                CLocalContrastEnhancement filter;
                CLCEParams params = Plain();
                params.PerceptualBrightening = perceptual;
                if (curvesGiven) {
                    params.BrighteningCurve = ones.data();
                    params.DarkeningCurve = ones.data();
                }
                params.ColorBoost = 67;
                params.Rect = RECT{0, 0, 20, 16};
                if (!curvesGiven)
                    params.Rect = RECT{3, 1, 15, 11}; // top-down: memory rows 16 - 11 .. 16 - 1
                const CDIBPtr output = RunFilter(filter, input, params);
                ASSERT_TRUE(output.IsValid());
                const RECT& r = params.Rect;
                ASSERT_EQ(output->GetWidth(), r.right - r.left);
                ASSERT_EQ(output->GetHeight(), r.bottom - r.top);
                ASSERT_EQ(output->GetBitCount(), bits);
                // For the smaller region the output is 12 x 10, and its pixel (0, 0) must equal
                // input column 3 in memory row 16 - 11 = 5. Subtracting the bottom edge is what
                // turns the top-down region into memory rows.
                for (int row = 0; row < output->GetHeight(); ++row)
                    for (int x = 0; x < output->GetWidth(); ++x)
                        for (int c = 0; c < Channels(bits); ++c)
                            ASSERT_EQ(Get(output, x, row, c), Get(input, r.left + x, 16 - r.bottom + row, c))
                                << x << "," << row << " channel " << c;
                if (bits == 16) {
                    EXPECT_EQ(output->GetPixelFormat(), 80);
                }
            }
}

TEST_F(ImagingTest, LocalContrastGainsOfTheCurves)
{
    struct Case {
        const char* what;
        double brighten, darken; // B at M = 40 and D at m = 60
        int darkenFirst, fillLight;
        int in, out;
    };
    // The result is in * B * D less an offset of 255 * (D - 1), rounded and held to 0..255. With D
    // = 1.5 the offset is 127.5, so 200 gives 300 - 127.5 = 172.5, stored as 173, and 255 gives
    // 255 again. If darkening comes first, B also scales the offset: (150 - 127.5) * 1.2 = 27,
    // against 180 - 127.5 = 52.5, stored as 53.
    const Case cases[] = {
        {"brighten 2", 2.0, 1.0, 1, 0, 100, 200},
        {"brighten clips", 2.0, 1.0, 1, 0, 150, 255},
        {"darken 1.5", 1.0, 1.5, 1, 0, 200, 173},
        {"white stays", 1.0, 1.5, 1, 0, 255, 255},
        {"darken first: the gain scales the offset", 1.2, 1.5, 1, 0, 100, 27}, // 100 x 1.8 - 127.5 x 1.2
        {"darken after", 1.2, 1.5, 0, 0, 100, 53},                            // 100 x 1.8 - 127.5
        {"fill light 150 acts as 100", 1.0, 1.0, 1, 150, 64, 0},
        {"negative fill light builds no table", 1.0, 1.0, 1, -20, 64, 64},
    };
    // Fill light at 100: g = 21, A[i] = 255 ln(1 + 20 i / 255) / ln 21.
    const int fill64 = static_cast<int>(255 * std::log(1.0 + 20.0 * 64 / 255) / std::log(21.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDIBPtr input = Make(8, 4, 3);
        FillMap(input, static_cast<BYTE>(c.in));
        CLocalContrastEnhancement filter;
        // The two levels differ so that each curve is tied to its own map: brightening is read at
        // the maximum level 40 and darkening at the minimum level 60. All other entries stay 1.0,
        // so a lookup through the wrong map would leave the gain out.
        PrepareFlatMaps(filter, input, 60, 40);
        std::array<double, 256> b = Ones(), d = Ones();
        b[40] = c.brighten;
        d[60] = c.darken;
        CLCEParams params = Plain();
        params.BrighteningCurve = b.data();
        params.DarkeningCurve = d.data();
        params.DarkenFirst = c.darkenFirst;
        params.FillLight = c.fillLight;
        const CDIBPtr output = RunFilter(filter, input, params);
        ASSERT_TRUE(output.IsValid());
        const int expected = c.fillLight > 100 ? fill64 : c.out;
        EXPECT_EQ(Get(output, 2, 1), expected);
        if (c.fillLight > 100) {
            // Running again at 100 must give the same sample as 150 did, which shows the upper
            // limit directly instead of relying on the formula alone.
            params.FillLight = 100;
            EXPECT_EQ(Get(RunFilter(filter, input, params), 2, 1), expected);
        }
    }
}

TEST_F(ImagingTest, LocalContrastShowsClippedPixels)
{
    struct Case {
        int bits;
        double brighten, darken;
        std::array<int, 3> in, out; // stored channel order
    };
    // With D = 3 the offset is 510, so 10, 20 and 30 become -480, -450 and -420, and the pixel
    // turns green. With B = 3 only 200 passes the top, at 600, and its channel alone lights up.
    // The 64-bit rows repeat this on the 65535 scale: 51200 * 3 is 153600. The last row has
    // neutral gains and must come through unmarked.
    const Case cases[] = {
        {24, 1.0, 3.0, {10, 20, 30}, {0, 255, 0}},      // all three below 0: green
        {24, 3.0, 1.0, {10, 10, 200}, {0, 0, 255}},     // red above 255: red
        {64, 1.0, 3.0, {2560, 5120, 7680}, {0, 65535, 0}},
        {64, 3.0, 1.0, {51200, 2560, 2560}, {65535, 0, 0}},
        {24, 1.0, 1.0, {10, 20, 30}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, B " << c.brighten << ", D " << c.darken);
        CDIBPtr input = Make(c.bits, 3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                for (int ch = 0; ch < 3; ++ch)
                    Set(input, x, y, ch, c.in[ch]);
                if (c.bits == 64)
                    Set(input, x, y, 3, 0);
            }
        CLocalContrastEnhancement filter;
        // Minimum level 5 selects the darkening entry and maximum level 9 the brightening entry,
        // matching the two entries changed below.
        PrepareFlatMaps(filter, input, 5, 9);
        std::array<double, 256> b = Ones(), d = Ones();
        b[9] = c.brighten;
        d[5] = c.darken;
        CLCEParams params = Plain();
        params.BrighteningCurve = b.data();
        params.DarkeningCurve = d.data();
        params.ShowClipping = 1;
        const CDIBPtr output = RunFilter(filter, input, params);
        ASSERT_TRUE(output.IsValid());
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(Get(output, 1, 1, ch), c.out[ch]) << "channel " << ch;
    }
}

TEST_F(ImagingTest, LocalContrastCancelLeavesLaterRowsUnwritten)
{
    // The clock hook and the thread count both outlive this test, so they are put back at its end.
    // With one thread, no other thread can still be writing rows while the refusal takes effect.
    orquil::SetClockHook(&SteppingClock);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    CDIBPtr input = Make(24, 8, 40);
    Fill(input, 4);
    CLocalContrastEnhancement filter;
    PrepareFlatMaps(filter, input, 0, 255);
    CDIBPtr output = Make(24, 8, 40);
    for (int y = 0; y < 40; ++y)
        std::memset(output->GetScanLine(y), 0xAB, output->GetStride());
    const std::array<double, 256> ones = Ones();
    // Calls the inner step directly because Apply returns just an invalid picture after a cancel;
    // here the caller's own buffer can still be inspected. The map levels 0 and 255 do not matter,
    // since both curves are 1.0 throughout.
    EXPECT_EQ(filter.ApplyFilter(output, input, ones.data(), ones.data(), 67, 0, 0, 1, 0, 0, 0, 0, RECT{0, 0, 8, 40},
                                 &Refuse, nullptr, 0, 1),
              0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Get(output, x, y, 0), 0xAB) << x << "," << y;
    CLCEParams params = Plain();
    params.progress = &Refuse;
    EXPECT_FALSE(RunFilter(filter, input, params).IsValid());
    omp_set_num_threads(threads);
    orquil::SetClockHook(nullptr);
}

TEST_F(ImagingTest, LocalContrastRegionMustLieInsideThePicture)
{
    CDIBPtr input = Make(8, 16, 12);
    Fill(input, 3);
    struct Case {
        RECT rect;
        bool valid;
        int width, height;
    };
    // A region with equal edges on both axes stands for the whole picture, wherever it lies. Right
    // and bottom are exclusive, so 16 and 12 are the largest values allowed. A region that reaches
    // outside by even one pixel is refused, not trimmed, and so is one with its edges reversed.
    const Case cases[] = {
        {{0, 0, 0, 0}, true, 16, 12},    {{2, 3, 2, 3}, true, 16, 12}, {{2, 3, 10, 5}, true, 8, 2},
        {{0, 0, 17, 12}, false, 0, 0},   {{-1, 0, 5, 5}, false, 0, 0}, {{0, 0, 16, 13}, false, 0, 0},
        {{5, 0, 3, 12}, false, 0, 0},    {{0, 6, 16, 2}, false, 0, 0},
    };
    CLocalContrastEnhancement filter;
    for (const Case& c : cases) {
        CLCEParams params = Plain();
        params.Rect = c.rect;
        const CDIBPtr output = RunFilter(filter, input, params);
        ASSERT_EQ(!!output.IsValid(), c.valid) << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
        if (c.valid) {
            EXPECT_EQ(output->GetWidth(), c.width);
            EXPECT_EQ(output->GetHeight(), c.height);
        }
    }
}

TEST_F(ImagingTest, LocalContrastReusesMapsOnlyForTheSamePictureAndSettings)
{
    CDIBPtr input = Make(24, 20, 16);
    Fill(input, 8);
    CLocalContrastEnhancement filter;
    CLCEParams params = Plain();
    params.MinMapRadius = 6;
    params.MaxMapRadius = 9;
    // The counter keeps running across filters and tests, so only differences from this start
    // value mean anything. One call produces both maps, which is why a rebuild adds 1 and not 2.
    const int before = LocalMinMaxCallCount();
    ASSERT_TRUE(RunFilter(filter, input, params).IsValid());
    EXPECT_EQ(LocalMinMaxCallCount(), before + 1);
    ASSERT_TRUE(RunFilter(filter, input, params).IsValid());
    EXPECT_EQ(LocalMinMaxCallCount(), before + 1); // curves only: the maps stay
    // A radius belongs to the map settings, so changing it makes the kept maps stale although the
    // picture is the same.
    params.MinMapRadius = 7;
    ASSERT_TRUE(RunFilter(filter, input, params).IsValid());
    EXPECT_EQ(LocalMinMaxCallCount(), before + 2);

    // Another picture of another size rebuilds: the old maps would be read past their end.
    CDIBPtr larger = Make(24, 40, 30);
    Fill(larger, 9);
    const CDIBPtr output = RunFilter(filter, larger, params);
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(LocalMinMaxCallCount(), before + 3);
    EXPECT_EQ(filter.GetMinimumMap()->GetWidth(), 40);
    EXPECT_EQ(filter.GetMinimumMap()->GetName(), u"LCE.LocalToneMapMin");
    EXPECT_EQ(filter.GetMaximumMap()->GetName(), u"LCE.LocalToneMapMax");

    // A key names the picture: the same key keeps the maps, another one rebuilds.
    const std::uint64_t first = 0x1234, second = 0x5678;
    // The radii are passed maximum first, 9 and then 7, as in the run before. Whether this first
    // keyed call rebuilds is left open; the count is taken after it.
    ASSERT_TRUE(filter.PrepareMinMaxDIBs(larger, 9, 7, 1, 2, 0, nullptr, nullptr, 0, 1, &first));
    const int keyed = LocalMinMaxCallCount();
    ASSERT_TRUE(filter.Compute(larger, 9, 7, 1, 2, 0, nullptr, nullptr, 0, 1, &first));
    EXPECT_EQ(LocalMinMaxCallCount(), keyed);
    // Picture and settings are unchanged here, so the new key alone causes the rebuild. A caller
    // that changes pixels under an old key would therefore keep the old maps.
    ASSERT_TRUE(filter.PrepareMinMaxDIBs(larger, 9, 7, 1, 2, 0, nullptr, nullptr, 0, 1, &second));
    EXPECT_EQ(LocalMinMaxCallCount(), keyed + 1);
    EXPECT_EQ(filter.GetImageKey(), second);

    filter.Reset();
    EXPECT_FALSE(filter.GetMinimumMap().IsValid());
    EXPECT_EQ(filter.GetImageKey(), 0u);
    // Builds maps again after Reset, so that the next check has something to lose: switching the
    // cache off must drop existing maps at once, not just stop keeping new ones.
    ASSERT_TRUE(RunFilter(filter, larger, params).IsValid());
    filter.SetKeepCache(0);
    EXPECT_FALSE(filter.GetMaximumMap().IsValid());
    const int uncached = LocalMinMaxCallCount();
    // Two identical runs now cost one build each, where the cached filter above needed a single
    // build for both.
    ASSERT_TRUE(RunFilter(filter, larger, params).IsValid());
    ASSERT_TRUE(RunFilter(filter, larger, params).IsValid());
    EXPECT_EQ(LocalMinMaxCallCount(), uncached + 2);

    // A cancelled build leaves no maps.
    CLocalContrastEnhancement cancelled;
    params.progress = &Refuse;
    EXPECT_FALSE(RunFilter(cancelled, larger, params).IsValid());
    EXPECT_FALSE(cancelled.GetMinimumMap().IsValid());
}

TEST_F(ImagingTest, LocalContrastHistogramsAndLocalLevels)
{
    // One pixel blue 10, green 20, red 30; radius 0 of the median-hybrid pass adds 2 to each map.
    CDIBPtr pixel = Make(24, 1, 1);
    Set(pixel, 0, 0, 0, 10);
    Set(pixel, 0, 0, 1, 20);
    Set(pixel, 0, 0, 2, 30);
    // The weights add up to 1024, and 512 rounds before the shift: 1170 + 12020 + 9180 + 512 =
    // 22882, which shifts down to 22.
    const int luma = (117 * 10 + 601 * 20 + 306 * 30 + 512) >> 10;
    struct Case {
        const char* tuning;
        std::vector<int> blackColumns; // in row 12
        std::vector<int> whiteColumns; // in row 32
    };
    // The types choose which samples of a pixel are counted. On the black side 1 takes the largest
    // channel, 2 the luma and 3 all three channels; on the white side 0 takes the largest, 1 the
    // smallest and 3 all three. Values outside the known types count nothing in these two
    // histograms, while the luminance histogram is still filled.
    const Case cases[] = {
        {"", {30}, {10, 20, 30}},                                          // the defaults, 1 and 3
        {"[LocalLevels]\r\nBlackClippingType=3\r\nWhiteClippingType=0\r\n", {10, 20, 30}, {30}},
        {"[LocalLevels]\r\nBlackClippingType=2\r\nWhiteClippingType=1\r\n", {luma}, {10}},
        {"[LocalLevels]\r\nBlackClippingType=9\r\nWhiteClippingType=-3\r\n", {}, {}},
    };
    ScopedEnv debug("ORQUIL_DEBUG", std::string("1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tuning);
        WriteTuning(c.tuning);
        CLocalContrastEnhancement filter;
        // Has to be set before the maps are built, because the histograms are gathered during that
        // step.
        filter.SetBuildHistograms(1);
        ASSERT_TRUE(filter.PrepareMinMaxDIBs(pixel, 0, 0, 1, 0, 0, nullptr, nullptr, 0, 1, nullptr));
        const std::uint32_t* black = filter.GetBlackHistogram();
        const std::uint32_t* white = filter.GetWhiteHistogram();
        ASSERT_TRUE(black && white);
        std::vector<int> blackSeen, whiteSeen;
        // Each histogram is a 256 x 256 table with the map level as row and the sample as column.
        // Red 30 on the black side lands at 12 * 256 + 30 = 3102, and blue 10 on the white side at
        // 32 * 256 + 10 = 8202. The scan runs upward within a single row, so the columns come out
        // in the ascending order of the expected lists.
        for (int i = 0; i < 65536; ++i) {
            if (black[i]) {
                EXPECT_EQ(i / 256, 12);
                EXPECT_EQ(black[i], 1u);
                blackSeen.push_back(i % 256);
            }
            if (white[i]) {
                EXPECT_EQ(i / 256, 32);
                EXPECT_EQ(white[i], 1u);
                whiteSeen.push_back(i % 256);
            }
        }
        EXPECT_EQ(blackSeen, c.blackColumns);
        EXPECT_EQ(whiteSeen, c.whiteColumns);
        EXPECT_EQ(filter.GetLuminanceHistogram()[luma], 1u);
    }

    // Local levels under the mouse: y from the top, the first row and column answer nothing.
    CDIBPtr grey = Make(8, 4, 3);
    Fill(grey, 1);
    CLocalContrastEnhancement filter;
    BYTE high = 0, low = 0;
    // Before any maps exist the query must answer 0 rather than read from them.
    EXPECT_EQ(filter.GetLocalMinMax(1, 1, &high, &low), 0);
    PrepareFlatMaps(filter, grey, 0, 0);
    // 17 and 99 differ from each other and from the 0 around them, so swapped outputs or a wrong
    // position would show.
    filter.GetMinimumMap()->GetScanLine(1)[2] = 17; // memory row 1 is y = 1 from the top
    filter.GetMaximumMap()->GetScanLine(1)[2] = 99;
    EXPECT_EQ(filter.GetLocalMinMax(2, 1, &high, &low), 1);
    EXPECT_EQ(high, 99);
    EXPECT_EQ(low, 17);
    // Either output may be left out; the result then only tells whether the position has levels.
    EXPECT_EQ(filter.GetLocalMinMax(2, 1, nullptr, nullptr), 1);
    EXPECT_EQ(filter.GetLocalMinMax(0, 1, &high, &low), 0);
    EXPECT_EQ(filter.GetLocalMinMax(2, 0, &high, &low), 0);
    // Column 4 and row 3 equal the width and height of the 4 x 3 picture, the first positions past
    // its far edges.
    EXPECT_EQ(filter.GetLocalMinMax(4, 1, &high, &low), 0);
    EXPECT_EQ(filter.GetLocalMinMax(1, 3, &high, &low), 0);
}

TEST_F(ImagingTest, LocalContrastNormalisedMapsSpanTheWholeRange)
{
    // Channel maximum 198 everywhere gives a flat maximum map of 200; the minimum spans 2 .. 197.
    CDIBPtr input = Make(24, 14, 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            // 14 x 14 pixels give the indices 0 to 195, so the remainder never wraps and each
            // pixel has its own level. This channel is always the smallest, since the other two
            // hold 198.
            Set(input, x, y, 0, (y * 14 + x) % 197);
            Set(input, x, y, 1, 198);
            Set(input, x, y, 2, 198);
        }
    CLocalContrastEnhancement filter;
    ASSERT_TRUE(filter.PrepareMinMaxDIBs(input, 0, 0, 1, 0, 1, nullptr, nullptr, 0, 1, nullptr));
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            const int v = (y * 14 + x) % 197 + 2;
            // A flat map has no span to stretch by, so its pixels take the middle level 128
            // instead of a division by zero.
            ASSERT_EQ(filter.GetMaximumMap()->GetScanLine(y)[x], 128);
            // The span is 197 - 2 = 195, so level 2 maps to 0, 197 to 255, and 100 to 255 * 98 /
            // 195 = 128 in whole-number division.
            ASSERT_EQ(filter.GetMinimumMap()->GetScanLine(y)[x], 255 * (v - 2) / 195);
        }
}

TEST_F(ImagingTest, LocalContrastDebugMapOnlyWhileDebugging)
{
    WriteTuning("[LocalLevels]\r\nDebug=1\r\n");
    CDIBPtr input = Make(24, 10, 8);
    Fill(input, 6);
    CLCEParams params = Plain();
    {
        // Takes the variable out of the environment, so a value set by whoever starts the tests
        // cannot switch debugging on. The tuning text asks for the debug map in both halves; only
        // this variable differs.
        ScopedEnv off("ORQUIL_DEBUG", std::nullopt);
        CLocalContrastEnhancement filter;
        const CDIBPtr output = RunFilter(filter, input, params);
        ASSERT_TRUE(output.IsValid());
        EXPECT_EQ(output->GetBitCount(), 24);
    }
    ScopedEnv on("ORQUIL_DEBUG", std::string("1"));
    CLocalContrastEnhancement filter;
    CDIBPtr raw;
    // With debugging on, the returned picture is the 8-bit minimum map and not the 24-bit result,
    // so callers cannot count on the input's depth. The filter itself holds no minimum map
    // afterwards, while the returned handle stays valid.
    const CDIBPtr output = filter.Run(raw, input, params);
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(output->GetBitCount(), 8);
    EXPECT_EQ(output->GetName(), u"LCE.LocalToneMapMin");
    EXPECT_FALSE(filter.GetMinimumMap().IsValid());
}
