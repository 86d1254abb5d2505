/*
 * Runs the pyramid denoiser and its patch averaging on flat pictures with seeded noise, so each
 * result can be judged by its spread, its bytes or a pinned hash. Noisy makes the input, Denoise
 * runs a new filter on it, and Deviation, memcmp or PixelHash measures what comes back. The
 * engine's draws are fixed by the C++ standard, so a seed gives the same picture in each run and
 * the pinned hashes can hold. Two tests change the OpenMP thread count, which outlasts a test, and
 * put the old one back before they end.
 */
#include "ImagingTestSupport.h"

#include "imaging/filters/adjust/CPyramidNLMDenoise.h"
#include "imaging/filters/adjust/PatchAverage.h"
#include "imaging/filters/adjust/TeamSize.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

using orquil::test::ImagingTest;

namespace {

/// A flat picture of level 100 (8-bit grey, 24-bit or 64-bit) with seeded noise of +-amplitude.
CDIBPtr Noisy(int bits, int width, int height, int amplitude, unsigned seed)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, bits, bits == 8 ? 256 : 0, nullptr, nullptr, bits == 16, 0);
    std::mt19937 random(seed);
    // channels counts the samples that carry noise, step the samples stored per pixel: 64-bit
    // pixels hold four words and the fourth is written as 0. A number is drawn for that word too,
    // so skipping it would shift the noise of the later pixels and change the pinned 64-bit hash.
    const int channels = bits >= 24 ? 3 : 1, step = bits == 64 ? 4 : channels;
    const bool wide = bits == 16 || bits == 64;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < step; ++c) {
                // Amplitude 12 gives random() % 25 - 12, so -12 to 12 and levels 88 to 112. The
                // cast comes before the subtraction because the draw is unsigned and a negative
                // result would wrap. Nothing clamps the level, so the amplitude must stay at 100
                // or below.
                const int noise = amplitude ? static_cast<int>(random() % (2 * amplitude + 1)) - amplitude : 0;
                const int v = c < channels ? 100 + noise : 0;
                // Wide samples are the 8-bit level times 256, so 100 is stored as 25600; Deviation
                // divides by 256 again, and the spreads of all depths share one unit.
                if (wide)
                    reinterpret_cast<WORD*>(dib->GetScanLine(y))[x * step + c] = static_cast<WORD>(v * 256);
                else
                    dib->GetScanLine(y)[x * step + c] = static_cast<BYTE>(v);
            }
    return dib;
}

/// Spread of channel 0 around its mean.
double Deviation(const CDIBPtr& dib)
{
    const int bits = dib->GetBitCount(), step = bits == 64 ? 4 : bits == 24 ? 3 : 1;
    double sum = 0, squares = 0;
    const int n = dib->GetWidth() * dib->GetHeight();
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x) {
            const double v = bits == 16 || bits == 64 ? reinterpret_cast<const WORD*>(dib->GetScanLine(y))[x * step] / 256.0
                                                      : dib->GetScanLine(y)[x * step];
            sum += v;
            squares += v * v;
        }
    // Root of the mean square less the squared mean: levels 90 and 110 give 10100 - 10000, so a
    // spread of 10.
    return std::sqrt(squares / n - (sum / n) * (sum / n));
}

// The settings come in by value, so a test can change one field and run again without meeting
// anything Apply did to them. An empty result means that the filter refused or was stopped.
CDIBPtr Denoise(const CDIBPtr& input, CPyramidNLMDenoiseParams params)
{
    CPyramidNLMDenoise filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Progress callback that answers 0, which asks the filter to stop; the unnamed arguments only
// match the callback's signature.
int RefuseDenoise(void*, int, int) { return 0; }

} // namespace

TEST_F(ImagingTest, PyramidDenoiseSmoothsNoiseOfEveryDepth)
{
    for (int bits : {8, 16, 24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBPtr input = Noisy(bits, 48, 40, 12, 5);
        CPyramidNLMDenoiseParams params;
        params.LumaAmount = 0.8f;
        params.ColorAmount = 0.5f;
        const CDIBPtr output = Denoise(input, params);
        ASSERT_TRUE(output.IsValid());
        EXPECT_EQ(output->GetBitCount(), bits);
        // Noise spread evenly over -12 to 12 deviates by about 7.2, so the output has to come
        // below about 5.
        EXPECT_LT(Deviation(output), Deviation(input) * 0.7);
        // A weaker preview scale smooths less; a scale above 1 no more than 1.
        params.Scale = 0.25f;
        const double quarter = Deviation(Denoise(input, params));
        params.Scale = 4.0f;
        const double four = Deviation(Denoise(input, params));
        // output was made with the default Scale, so equality shows that 4 is held at what the
        // default does.
        EXPECT_DOUBLE_EQ(four, Deviation(output));
        EXPECT_GT(quarter, four);
    }
}

TEST_F(ImagingTest, PyramidDenoiseNeutralSettingsAndNoiseViews)
{
    // Grey with no amount: the very pixels back.
    const CDIBPtr grey = Noisy(8, 20, 16, 30, 2);
    const CDIBPtr same = Denoise(grey, CPyramidNLMDenoiseParams{});
    ASSERT_TRUE(same.IsValid());
    for (int y = 0; y < 16; ++y)
        ASSERT_EQ(std::memcmp(same->GetScanLine(y), grey->GetScanLine(y), 20), 0);

    // Colour with no amounts still passes the planes: each channel v or v + 1.
    const CDIBPtr colour = Noisy(24, 20, 16, 30, 3);
    const CDIBPtr planes = Denoise(colour, CPyramidNLMDenoiseParams{});
    ASSERT_TRUE(planes.IsValid());
    for (int y = 0; y < 16; ++y)
        for (int i = 0; i < 60; ++i) {
            // Taken in int, so a channel that fell by 1 shows as -1 and fails instead of wrapping
            // to 255.
            const int d = planes->GetScanLine(y)[i] - colour->GetScanLine(y)[i];
            ASSERT_TRUE(d == 0 || d == 1) << i << "," << y;
        }

    // The noise view of a flat picture is flat, near mid-grey, and the input stays as it was.
    const CDIBPtr flat = Noisy(8, 24, 24, 0, 1);
    CPyramidNLMDenoiseParams view;
    view.LumaAmount = 0.5f;
    view.ShowLumaNoise = 1;
    const CDIBPtr noise = Denoise(flat, view);
    ASSERT_TRUE(noise.IsValid());
    // The first pixel is the reference: the tolerance is applied to it once, and the loop then
    // demands exact equality from the rest.
    const int first = noise->GetScanLine(0)[0];
    EXPECT_NEAR(first, 127, 6);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(noise->GetScanLine(y)[x], first);
    EXPECT_EQ(flat->GetScanLine(3)[3], 100);
}

TEST_F(ImagingTest, PyramidDenoiseAmountsPastTheFullReductionAreTheFullReduction)
{
    // A damaged settings file may carry any number; past 1 the search would only grow slower.
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const CDIBPtr input = Noisy(bits, 40, 32, 20, 7);
        CPyramidNLMDenoiseParams full;
        full.LumaAmount = 1.0f;
        full.ColorAmount = 1.0f;
        CPyramidNLMDenoiseParams past = full;
        past.LumaAmount = 30.0f;
        past.ColorAmount = 30.0f;
        const CDIBPtr expected = Denoise(input, full), got = Denoise(input, past);
        ASSERT_TRUE(expected.IsValid() && got.IsValid());
        // 40 bytes a row at 8 bits, 120 at 24; row padding is left out.
        const std::size_t bytes = static_cast<std::size_t>(40) * bits / 8;
        for (int y = 0; y < 32; ++y)
            ASSERT_EQ(std::memcmp(got->GetScanLine(y), expected->GetScanLine(y), bytes), 0) << "row " << y;
    }
}

TEST_F(ImagingTest, PyramidDenoiseGivesTheSamePixelsEveryRunOnAnyTeam)
{
    // Large enough for the join to be shared out among several threads.
    const CDIBPtr input = Noisy(24, 600, 400, 12, 6);
    CPyramidNLMDenoiseParams params;
    params.LumaAmount = 0.6f;
    params.ColorAmount = 0.5f;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const CDIBPtr alone = Denoise(input, params);
    // At least four threads are asked for even on a smaller machine, so that there is a team to
    // divide the work among.
    omp_set_num_threads(std::max(saved, 4));
    const CDIBPtr first = Denoise(input, params);
    const CDIBPtr second = Denoise(input, params);
    // Put back before the assertions: a failed ASSERT leaves the test at once, and later tests
    // would run with the changed count.
    omp_set_num_threads(saved);
    ASSERT_TRUE(alone.IsValid() && first.IsValid() && second.IsValid());
    for (int y = 0; y < 400; ++y) {
        // Both runs are compared with the single-thread one, so neither the split nor the timing
        // of the threads may change a sample; 1800 bytes are 600 pixels of three channels.
        ASSERT_EQ(std::memcmp(first->GetScanLine(y), alone->GetScanLine(y), 1800), 0) << "row " << y;
        ASSERT_EQ(std::memcmp(second->GetScanLine(y), alone->GetScanLine(y), 1800), 0) << "row " << y;
    }
}

TEST_F(ImagingTest, PyramidDenoiseSmallPicturesAndStops)
{
    CPyramidNLMDenoiseParams params;
    params.LumaAmount = 0.7f;
    params.ColorAmount = 0.7f;
    // These sizes leave almost no neighbours to compare and little to shrink, and the filter must
    // still return a picture.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{2, 2}}) {
        EXPECT_TRUE(Denoise(Noisy(8, w, h, 10, 4), params).IsValid()) << w << "x" << h;
        EXPECT_TRUE(Denoise(Noisy(24, w, h, 10, 4), params).IsValid()) << w << "x" << h;
    }
    params.progress = &RefuseDenoise;
    EXPECT_FALSE(Denoise(Noisy(8, 30, 30, 10, 4), params).IsValid());
    EXPECT_FALSE(Denoise(Noisy(24, 30, 30, 10, 4), params).IsValid());

    // The patch averaging alone: a flat level stays, strength 0 changes nothing, and without the
    // table a blend past 1 cannot push a level below 0.
    CDIBPtr level = Noisy(8, 12, 12, 0, 1);
    // Arguments two and three are the strength and the blend, and argument eight switches the
    // table. The call changes the picture in place, which is why the next check keeps a copy, and
    // returns 1 on success.
    ASSERT_EQ(PatchAverageLevel(level, 1.0f, 1.0f, 3.0f, 1, 0, 1, 1, 0, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(level->GetScanLine(5)[5], 100);
    CDIBPtr noisy = Noisy(8, 12, 12, 40, 8);
    CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(noisy);
    ASSERT_EQ(PatchAverageLevel(noisy, 0.0f, 1.0f, 3.0f, 2, 1, 1, 1, 0, nullptr, nullptr, 0, 1), 1);
    for (int y = 0; y < 12; ++y)
        ASSERT_EQ(std::memcmp(noisy->GetScanLine(y), copy->GetScanLine(y), 12), 0);
    CDIBPtr edge = Noisy(8, 12, 12, 0, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 6; ++x)
            edge->GetScanLine(y)[x] = 2;
    // Every neighbour similar: beside the edge the mean is far below 100, and three times the step
    // toward it lands below 0, which must give 0 rather than wrap round to a bright value.
    ASSERT_EQ(PatchAverageLevel(edge, 1000.0f, 3.0f, 3.0f, 1, 0, 1, 0, 0, nullptr, nullptr, 0, 1), 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 6; x < 12; ++x)
            ASSERT_LE(edge->GetScanLine(y)[x], 100) << x << "," << y;
    // Column 6 is the first one at level 100. With a blend of 3 it becomes 100 + 3 * (mean - 100),
    // so a mean of 60 gives -20, and a mean under 66.6 has to end at 0.
    EXPECT_EQ(edge->GetScanLine(5)[6], 0);
}

namespace {

// Folds the bytes in by xor and then multiply, in the manner of FNV-1a, so the order of the bytes
// counts as well as their values; the unsigned product wraps by definition. Changing the start
// value, the multiplier or the byte order invalidates the pinned numbers below.
std::uint64_t PixelHash(const CDIBPtr& dib)
{
    std::uint64_t hash = 1469598103934665603ull;
    // Bits are rounded up to whole bytes, and the padding after them is left out because its
    // content is not part of the picture.
    const std::size_t bytes = (static_cast<std::size_t>(dib->GetWidth()) * dib->GetBitCount() + 7) / 8;
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (std::size_t i = 0; i < bytes; ++i)
            hash = (hash ^ dib->GetScanLine(y)[i]) * 1099511628211ull;
    return hash;
}

} // namespace

// Fixed noisy pictures, pinned from the pair-by-pair sums (every similar pair visited from each
// patch centre around it, on one thread): the patch averaging's shared-out arithmetic must give the
// same samples, with and without aggregation, on every centre step and at every depth.
TEST_F(ImagingTest, PatchAveragingKeepsItsSamples)
{
    struct Case {
        int bits, width, height, patchRadius, aggregate, centreStep;
        float radius;
        std::uint64_t expected;
    };
    // The last case searches a radius of 6 in a 5 x 4 picture, so the window overhangs the borders
    // from any pixel.
    const Case cases[] = {
        {8, 61, 43, 1, 0, 1, 3.0f, 5198516049424906442ull},    {8, 61, 43, 2, 1, 1, 2.9f, 12418185051122537680ull},
        {8, 64, 130, 3, 1, 2, 4.0f, 3018537686669464770ull},   {16, 37, 29, 2, 1, 3, 2.0f, 4027738592080393211ull},
        {16, 150, 120, 2, 1, 1, 3.5f, 6951873802791884975ull}, {8, 5, 4, 2, 1, 1, 6.0f, 12512408514081443460ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height << " patch "
                                        << c.patchRadius << " aggregate " << c.aggregate << " step " << c.centreStep);
        // The seed follows from the size, so the first two cases start from the same 61 x 43
        // picture and differ only in their averaging settings.
        CDIBPtr level = Noisy(c.bits, c.width, c.height, 30, static_cast<unsigned>(c.width + c.height));
        // Kept to prove that the call did something: a hash pinned from an untouched picture would
        // otherwise pass.
        const std::uint64_t before = PixelHash(level);
        ASSERT_EQ(PatchAverageLevel(level, 0.8f, 0.9f, c.radius, c.patchRadius, c.aggregate, c.centreStep, 1, 0,
                                    nullptr, nullptr, 0, 1),
                  1);
        EXPECT_EQ(PixelHash(level), c.expected);
        EXPECT_NE(PixelHash(level), before) << "the noise is averaged";
    }
    struct Whole {
        int bits, width, height;
        std::uint64_t expected;
    };
    // These run the complete filter, so they also pin the steps around the averaging, for 24-bit,
    // grey and 64-bit input.
    const Whole wholes[] = {{24, 90, 70, 17667098494429306025ull},
                            {8, 120, 110, 6312607665312588024ull},
                            {64, 40, 33, 10168952221150596391ull}};
    for (const Whole& c : wholes) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height << ", whole denoiser");
        CPyramidNLMDenoiseParams params;
        params.LumaAmount = 0.6f;
        params.ColorAmount = 0.5f;
        const CDIBPtr out = Denoise(Noisy(c.bits, c.width, c.height, 25, 9), params);
        ASSERT_TRUE(out.IsValid());
        EXPECT_EQ(PixelHash(out), c.expected);
    }
}

TEST(TeamForSamples, OneThreadForEverySixtyFiveThousandSamplesUpToTheTeam)
{
    const int saved = omp_get_max_threads();
    // A fixed team of four makes the upper limit the same on any machine.
    omp_set_num_threads(4);
    EXPECT_EQ(orquil::imaging::TeamForSamples(0), 1);
    EXPECT_EQ(orquil::imaging::TeamForSamples(65535), 1);
    // 196615 samples hold three full blocks of 65536; the remaining 7 earn no further thread.
    EXPECT_EQ(orquil::imaging::TeamForSamples(3 * 65536 + 7), 3);
    // 24 million samples would make 366 threads, so here the team of four is the limit. The braces
    // make the product a std::size_t.
    EXPECT_EQ(orquil::imaging::TeamForSamples(std::size_t{6000} * 4000), 4);
    omp_set_num_threads(saved);
}
