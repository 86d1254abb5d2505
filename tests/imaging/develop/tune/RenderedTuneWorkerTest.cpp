// The rendered-image tune worker and its tables: grey and colour layouts, the exposure function,
// the levels-contrast-fill function, white balance, brush updates and thread counts.

#include "imaging/develop/tune/RenderedTunePixelWorker.h"

#include "ImagingTestSupport.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <thread>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

// The odd width leaves padding at the row ends: 37 bytes fill up to 40 in an 8-bit picture, and
// 111 to 112 in a 24-bit one. Code that treats the pixels as one unbroken run would go wrong here.
constexpr int kCols = 37, kRows = 19;

// Sets only the pictures and the rectangles, both covering the whole source. Tables and flags keep
// their defaults, so a test turns on just the steps it needs.
void Frame(RenderedTunePassJob& job, const CDIBPtr& source, const CDIBPtr& output)
{
    job.source = source;
    job.output = output;
    job.processRect = job.outputRect = RECT{0, 0, source->GetWidth(), source->GetHeight()};
}

// Fills one entry for each level from 0 to max, both included, so any pixel value is a valid
// index. The plain function pointer accepts only lambdas that capture nothing.
std::vector<int> Table(int max, int (*f)(int, int))
{
    std::vector<int> t(static_cast<std::size_t>(max) + 1);
    for (int i = 0; i <= max; ++i)
        t[i] = f(i, max);
    return t;
}

} // namespace

TEST(RenderedTuneTables, ExposureFunctionIsTheIdentityAtOneStopZero)
{
    // The step of max / 255 is 1 for 8 bits and 257 for 16 bits, so both depths are tested at 256
    // evenly spaced levels including the top.
    for (int max : {255, 65535})
        for (int v = 0; v <= max; v += max / 255)
            ASSERT_EQ(RenderedExposureLevel(v, max, 0.0, 1.0), v) << max;
    EXPECT_GT(RenderedExposureLevel(100, 255, 0.0, 2.0), 100);
    EXPECT_LT(RenderedExposureLevel(250, 255, 0.8, 1.0), 250); // highlights come down
    std::vector<std::uint16_t> table(256 * 256);
    // The table is indexed by level * 256 + step. Steps below 128 darken and steps above it
    // brighten.
    BuildExposureTable(0.0, nullptr, 0, table.data());
    for (int level : {0, 17, 128, 255})
        EXPECT_EQ(table[level * 256 + 128], level); // step 128 is 0 stops
    EXPECT_GT(table[100 * 256 + 255], table[100 * 256 + 128]);
    EXPECT_LT(table[100 * 256 + 0], table[100 * 256 + 128]);
    // RGBQUAD stores blue, green, red, so the entry for level 0 has green 200. With a palette the
    // level is first looked up there and the result is exposed.
    const RGBQUAD palette[2] = {{10, 200, 30, 0}, {0, 0, 0, 0}};
    BuildExposureTable(0.0, palette, 2, table.data());
    EXPECT_EQ(table[0 * 256 + 128], 200); // the green byte of the palette entry
}

// The levels stretch comes first in the expected values: with black 0.2 and white 0.8, 127 becomes
// (0.498 - 0.2) / 0.6 * 255, which rounds to 127, while 51 and 204 land on the two ends.
TEST(RenderedTuneTables, LevelsContrastFill)
{
    struct Case {
        int v, max;
        double white, black, t, f;
        int expected;
    };
    const Case cases[] = {
        {100, 255, 1, 0, 0, 0, 100},
        {51, 255, 0.8, 0.2, 0, 0, 0},
        {204, 255, 0.8, 0.2, 0, 0, 255},
        {127, 255, 0.8, 0.2, 0, 0, static_cast<int>((127 / 255.0 - 0.2) / 0.6 * 255 + 0.5)},
        {10, 255, 0.8, 0.2, 0, 0, 0}, // below the black point stays black
        {64, 255, 1, 0, 0, 0.25, static_cast<int>(std::log(5.0 * 64 / 255 + 1) / std::log(6.0) * 255 + 0.5)},
        {30000, 65535, 1, 0, 0.5, 0, 0},
    };
    for (const Case& c : cases) {
        int expected = c.expected;
        // Rows with contrast have 0 in the table as a placeholder, and the value is worked out
        // here. The level is mixed with a sine curve by the weight t: 30000 of 65535 at 0.5 gives
        // about 29217.
        if (c.t != 0) {
            const double x = static_cast<double>(c.v) / c.max;
            const double y = x + ((std::sin((c.v - c.max * 0.5) * M_PI / c.max) + 1) * 0.5 - x) * c.t;
            expected = static_cast<int>(std::clamp(y, 0.0, 1.0) * c.max + 0.5);
        }
        EXPECT_EQ(LevelsContrastFill(c.v, c.max, c.white, c.black, c.t, c.f), expected) << c.v;
    }
}

// The factors are exactly 1 whenever the setting has no effect: when inactive, as shot, or at
// strength 0.
TEST(RenderedTuneTables, WhiteBalanceFactors)
{
    CDevelopParams s;
    EXPECT_EQ(GetWhiteBalanceFactors(s), (std::array<double, 3>{1, 1, 1})); // inactive
    s.WhiteBalance.Active = 1;
    EXPECT_EQ(GetWhiteBalanceFactors(s), (std::array<double, 3>{1, 1, 1})); // as shot
    s.WhiteBalance.AsShot = 0;
    s.WhiteBalance.Temperature = 3000;
    const auto warm = GetWhiteBalanceFactors(s);
    EXPECT_LT(warm[0], 1.0);
    EXPECT_GT(warm[2], 1.0);
    s.WhiteBalance.Strength = 0;
    EXPECT_EQ(GetWhiteBalanceFactors(s), (std::array<double, 3>{1, 1, 1}));
    // The weights are integers with 16384 for 1.0 and follow 1 - x^8. They stay near full for most
    // levels, 16318 at 128 of 255, and drop to 0 at the top, so the brightest level takes no part
    // of the shift.
    const auto w = BuildWhiteBalanceWeights(255);
    EXPECT_EQ(w[0], 16384);
    EXPECT_EQ(w[255], 0);
    EXPECT_EQ(w[128], static_cast<int>(std::nearbyint((1 - std::pow(128 / 255.0, 8)) * 16384)));
}

TEST_F(ImagingTest, RenderedGreyRunsOnOneChannel)
{
    for (int bits : {8, 16}) {
        const int max = bits == 8 ? 255 : 65535;
        CDIBPtr source = Factory().GetDIB(kCols, kRows, bits), output = Factory().GetDIB(kCols, kRows, bits);
        FillRandom(source, 1);
        // The fill byte shows later whether the worker wrote beyond the pixels of a row.
        std::memset(output->GetBits(), 0xA5, output->GetImageSize());
        RenderedTunePassJob job;
        Frame(job, source, output);
        // The worker looks up the exposure table first and then uses that result as the index into
        // the levels table. In the other order the expected values would differ.
        job.exposureTable = Table(max, [](int v, int m) { return RenderedExposureLevel(v, m, 0.0, 2.0); });
        job.levelsTable = Table(max, [](int v, int m) { return LevelsContrastFill(v, m, 0.9, 0.1, 0.0, 0.0); });
        job.sample = 1;
        // The answer counts three samples for each pixel even on a single channel: 3 * 37 * 19 =
        // 2109.
        ASSERT_EQ(TuneRenderedPixels(job), 3LL * kCols * kRows);
        const int bytes = bits / 8;
        for (int y = 0; y < kRows; ++y) {
            const BYTE* in = source->GetScanLine(y);
            const BYTE* out = output->GetScanLine(y);
            for (int x = 0; x < kCols; ++x) {
                // Sixteen-bit values are put together from their bytes, low byte first.
                const int v = bits == 8 ? in[x] : in[2 * x] | (in[2 * x + 1] << 8);
                const int o = bits == 8 ? out[x] : out[2 * x] | (out[2 * x + 1] << 8);
                ASSERT_EQ(o, job.levelsTable[std::min(job.exposureTable[v], max)]) << bits << ' ' << x << ',' << y;
            }
            // One value a pixel: the row's padding is not written.
            for (std::size_t k = static_cast<std::size_t>(kCols) * bytes; k < output->GetStride(); ++k)
                ASSERT_EQ(out[k], 0xA5);
        }
    }
}

// In an incremental update the output already holds an earlier result, here the value 7, and
// pixels with a brush mask of 0 must keep it.
TEST_F(ImagingTest, RenderedBrushUpdateSkipsUnpaintedPixels)
{
    CDIBPtr source = Factory().GetDIB(kCols, kRows, 24), output = Factory().GetDIB(kCols, kRows, 24);
    FillRandom(source, 2);
    std::memset(output->GetBits(), 7, output->GetImageSize());
    CDIBPtr brush = Factory().GetDIB(kCols, kRows, 8);
    // Painted and unpainted columns alternate, so a mask read that is off by one column swaps the
    // two sets and fails at once.
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x)
            brush->GetScanLine(y)[x] = x % 2 ? 255 : 0;
    RenderedTunePassJob job;
    Frame(job, source, output);
    job.incrementalUpdate = 1;
    job.activeBrushIndex = 0;
    job.activeBrushMask = brush;
    // Marks local adjustments as present while their lists stay empty. The painted pixels are then
    // processed but not changed.
    job.anyLocal[kLocalSaturation] = 1;
    job.maskWidth = kCols, job.maskHeight = kRows;
    ASSERT_GE(TuneRenderedPixels(job), 0);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            const BYTE* o = output->GetScanLine(y) + 3 * x;
            const BYTE* i = source->GetScanLine(y) + 3 * x;
            if (x % 2)
                ASSERT_EQ(std::memcmp(o, i, 3), 0) << x << ',' << y; // no steps on: a copy
            else
                ASSERT_TRUE(o[0] == 7 && o[1] == 7 && o[2] == 7) << x << ',' << y;
        }
}

// The picture is cut into rows that run on any thread, so a result that depended on row order or
// shared state would differ between 1 and 8 threads.
TEST_F(ImagingTest, RenderedThreadCountsGiveTheSameBytes)
{
    CDevelopParams s;
    s.WhiteBalance.Active = 1, s.WhiteBalance.AsShot = 0, s.WhiteBalance.Temperature = 4000;
    for (int bits : {24, 64}) {
        const int max = bits == 24 ? 255 : 65535;
        CDIBPtr source = Factory().GetDIB(kCols, kRows, bits);
        FillRandom(source, 9);
        std::vector<CDIBPtr> outs;
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            RenderedTunePassJob job;
            Frame(job, source, Factory().GetDIB(kCols, kRows, bits));
            job.levelsTable = Table(max, [](int v, int m) { return LevelsContrastFill(v, m, 1, 0, 0.3, 0.1); });
            job.whiteBalance = GetWhiteBalanceFactors(s);
            job.whiteBalanceWeights = BuildWhiteBalanceWeights(max);
            job.clipping = 1;
            ASSERT_GE(TuneRenderedPixels(job), 0);
            // The job ends with this turn of the loop, and the list keeps its output for the
            // comparison.
            outs.push_back(job.output);
        }
        // The thread count is set for the calling thread and outlasts the test, so it is put back
        // for the tests that follow.
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_EQ(std::memcmp(outs[0]->GetBits(), outs[1]->GetBits(), outs[0]->GetImageSize()), 0) << bits;
    }
}

// A job that cannot run answers -1, which differs from the count of 0 or more that a finished or
// stopped job gives.
TEST_F(ImagingTest, RenderedJobsThatCannotRun)
{
    CDIBPtr source = Factory().GetDIB(kCols, kRows, 24);
    RenderedTunePassJob a;
    Frame(a, source, Factory().GetDIB(kCols, kRows, 64)); // layouts differ
    EXPECT_EQ(TuneRenderedPixels(a), -1);
    RenderedTunePassJob b;
    Frame(b, Factory().GetDIB(kCols, kRows, 32), Factory().GetDIB(kCols, kRows, 32));
    EXPECT_EQ(TuneRenderedPixels(b), -1);
    RenderedTunePassJob c;
    Frame(c, source, Factory().GetDIB(kCols, kRows, 24));
    // A 24-bit picture needs an entry for each of its 256 levels; with 100 entries a brighter
    // pixel would index past the end.
    c.exposureTable.assign(100, 0); // shorter than the levels
    EXPECT_EQ(TuneRenderedPixels(c), -1);
}

TEST_F(ImagingTest, RenderedProgressIsHeardOnTheCallingThreadEvenForASmallPicture)
{
    // Rows go to whichever thread is free: on a small picture the calling thread may take none,
    // and it is still told of the work, once at least; a stop it asks for counts.
    CDIBPtr source = Factory().GetDIB(kCols, kRows, 24);
    FillRandom(source, 4);
    // What the call-back saw. Its fields have no lock, which fits the rule under test that only
    // the calling thread reports. The thread id is taken when the object is made, on that same
    // thread.
    struct Heard {
        int calls = 0;
        int answer = 1;
        std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
    };
    omp_set_num_threads(8);
    // How rows fall to threads changes from run to run, so one round proves little. The 40 rounds
    // alternate between an answer of 0, which stops, and 1, which goes on.
    for (int round = 0; round < 40; ++round) {
        Heard heard;
        heard.answer = round % 2;
        RenderedTunePassJob job;
        Frame(job, source, Factory().GetDIB(kCols, kRows, 24));
        job.progress = [](void* user, int, int) {
            auto* h = static_cast<Heard*>(user);
            ++h->calls;
            // Once set, the flag stays set, so a later call on the right thread cannot hide an
            // earlier one on another.
            h->elsewhere = h->elsewhere || std::this_thread::get_id() != h->caller;
            return h->answer;
        };
        job.progressUser = &heard;
        // Being stopped is not a failure: the answer is still 0 or more, and only the cancel flag
        // tells the two endings apart.
        ASSERT_GE(TuneRenderedPixels(job), 0);
        EXPECT_GE(heard.calls, 1) << round;
        EXPECT_FALSE(heard.elsewhere) << round;
        EXPECT_EQ(job.cancel.load(), heard.answer == 0 ? 1 : 0) << round;
    }
    omp_set_num_threads(omp_get_num_procs());
}
