/*
 * Checks two families of blur, a weighted average with an integer radius and a Gaussian with a
 * real one, against hand-worked values and against slow reference sums written out here. The
 * references repeat the order of the passes and the truncation after each, since the comparisons
 * are exact: rows before columns for the average, columns before rows for the Gaussian. The
 * average drops taps outside the picture and shrinks its divisor, while the Gaussian repeats the
 * edge sample and keeps one divisor. Progress goes through plain callbacks into a global list,
 * which a test has to clear before it records.
 */
#include "imaging/BlurKernels.h"

#include "OpsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace orquil::test;

namespace {

class BlurKernelsTest : public ImagingTest {};

std::vector<int> g_reports;
int Record(void*, int done, int total)
{
    // A total other than 100 is stored as -1, which breaks the checks on the first value and on
    // rising order in the progress test.
    g_reports.push_back(total == 100 ? done : -1);
    return 1;
}
int Cancel(void*, int, int)
{
    return 0;
}

TEST_F(BlurKernelsTest, WeightedAverageAtTheCentreAndTheBorders)
{
    // Radius 1 gives the weights 1, 4, 1, from (radius + 1 - |j|) squared. At the ends one tap
    // falls away and the divisor drops from 6 to 5, so the outer results are 170 / 5 = 34 and 290
    // / 5 = 58.
    CDIBPtr line = Factory().GetGreyDIB(3, 1);
    const BYTE values[3] = {40, 10, 70};
    std::memcpy(line->GetScanLine(0), values, 3);
    CDIBPtr out = Factory().GetGreyDIB(3, 1);
    ASSERT_EQ(BlurBits(line->GetHeader(), line->GetBits(), out->GetBits(), 1, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(out->GetScanLine(0)[1], 25);                // (40 + 4 x 10 + 70) / 6
    EXPECT_EQ(out->GetScanLine(0)[0], (4 * 40 + 10) / 5); // only the centre and right taps
    EXPECT_EQ(out->GetScanLine(0)[2], (10 + 4 * 70) / 5);

    // Vertically the same weights: a 24-bit column.
    CDIBPtr column = Solid24(1, 3, {40, 40, 40});
    // The column holds 40, 10, 70 like the row above, so its middle must be 25 again.
    Put(column, 0, 1, {10, 10, 10});
    Put(column, 0, 2, {70, 70, 70});
    CDIBPtr columnOut = Factory().GetDIB(1, 3, 24);
    ASSERT_EQ(BlurBits8(column->GetHeader(), column->GetBits(), columnOut->GetBits(), 1, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(Get(columnOut, 0, 1), (Bgr{25, 25, 25}));
}

TEST_F(BlurKernelsTest, RefusalsLeaveTheTargetUntouched)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 6, 5, 1);
    CDIBPtr out = Solid24(6, 5, {7, 7, 7});
    // The snapshot is compared once at the end, so a write by any of the refused calls shows.
    const CDIBPtr before = Factory().CopyDIB(out);
    // 249 is one past the radius 248 that the test with white pixels blurs successfully.
    for (const int radius : {0, 249, -3})
        EXPECT_EQ(BlurBits(image->GetHeader(), image->GetBits(), out->GetBits(), radius, nullptr, nullptr, 0, 1), 0);
    // The 16-bit entry point refuses a 24-bit header, and the general one refuses 32 bits per
    // pixel.
    EXPECT_EQ(BlurBits16(image->GetHeader(), image->GetBits(), out->GetBits(), 2, nullptr, nullptr, 0, 1), 0);
    const CDIBPtr wide = Factory().GetDIB(6, 5, 32);
    EXPECT_EQ(BlurBits(wide->GetHeader(), wide->GetBits(), out->GetBits(), 2, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(BlurBits(nullptr, image->GetBits(), out->GetBits(), 2, nullptr, nullptr, 0, 1), 0);
    EXPECT_TRUE(SamePixels(out, before));
}

TEST_F(BlurKernelsTest, SixteenBitChannelsAverageTrulyAndClearTheFourth)
{
    // White at radius 248: 32-bit sums would overflow; the average of white stays white.
    CDIBPtr white = Factory().GetDIB(300, 4, 64);
    // This sets the fourth word of each pixel to 65535 as well, so a 0 there in the output cannot
    // have been copied or averaged from the source.
    std::memset(white->GetBits(), 0xFF, white->GetImageSize());
    CDIBPtr out = Factory().GetDIB(300, 4, 64);
    ASSERT_EQ(BlurBits(white->GetHeader(), white->GetBits(), out->GetBits(), 248, nullptr, nullptr, 0, 1), 1);
    // Both borders and the middle. A full window at radius 248 is 497 pixels, so in a row of 300
    // it is cut even at x = 150, where it would reach from -98 to 398.
    for (int x : {0, 150, 299}) {
        const BYTE* p = PixelAt(out, x, 2);
        EXPECT_EQ(WordAt(p), 65535);
        EXPECT_EQ(WordAt(p + 4), 65535);
        EXPECT_EQ(WordAt(p + 6), 0) << x;
    }
    // Here just the acceptance of 16-bit grey is checked; its values are compared with the direct
    // sums further down.
    CDIBPtr grey = RandomImage(Kind::Grey16, 9, 9, 3);
    CDIBPtr greyOut = Factory().GetDIB(9, 9, 16, 0, nullptr, nullptr, true);
    EXPECT_EQ(BlurBits(grey->GetHeader(), grey->GetBits(), greyOut->GetBits(), 3, nullptr, nullptr, 0, 1), 1);
}

TEST_F(BlurKernelsTest, ProgressCoversTheSubRangeAndCancels)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 5, 40, 2);
    CDIBPtr out = Factory().GetDIB(5, 40, 24);
    g_reports.clear();
    // The last two arguments are the share of the whole job this call stands for: 0.5 to 0.9 has
    // to come out as 50 to 90 percent.
    ASSERT_EQ(BlurBits(image->GetHeader(), image->GetBits(), out->GetBits(), 2, Record, nullptr, 0.5, 0.9), 1);
    ASSERT_FALSE(g_reports.empty());
    EXPECT_EQ(g_reports.front(), 50);
    EXPECT_LE(g_reports.back(), 90);
    EXPECT_GE(g_reports.back(), 88);
    // Strictly rising means that a percentage is not reported twice, even where several rows fall
    // into the same one.
    for (std::size_t i = 1; i < g_reports.size(); ++i)
        EXPECT_GT(g_reports[i], g_reports[i - 1]);
    EXPECT_EQ(BlurBits(image->GetHeader(), image->GetBits(), out->GetBits(), 2, Cancel, nullptr, 0, 1), 0);
}

// The two passes as written down: each output is the truncated weighted mean of the taps that lie
// inside the picture, first along rows into a work picture, then down its columns.
std::vector<long long> DirectWeightedBlur(const CDIBPtr& image, int radius, int channels, int blurred)
{
    const int width = image->GetWidth(), height = image->GetHeight();
    // 16 and 64 bits per pixel hold two-byte samples; the other depths used here hold one byte per
    // sample.
    const bool words = image->GetBitCount() == 16 || image->GetBitCount() == 64;
    const auto sample = [&](int x, int y, int c) -> long long {
        const BYTE* p = image->GetScanLine(y) + (static_cast<std::size_t>(x) * channels + c) * (words ? 2 : 1);
        return words ? WordAt(p) : *p;
    };
    const auto weight = [&](int j) {
        return static_cast<long long>(radius + 1 - std::abs(j)) * (radius + 1 - std::abs(j));
    };
    // Channels from blurred upwards are never written and stay 0, which is what the blur must give
    // for the fourth channel of 64-bit pixels.
    std::vector<long long> work(static_cast<std::size_t>(width) * height * channels), out(work.size(), 0);
    const auto at = [&](int x, int y, int c) { return (static_cast<std::size_t>(y) * width + x) * channels + c; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < blurred; ++c) {
                long long sum = 0, divisor = 0;
                // The limits keep x + j inside the row, and the divisor adds up just the weights
                // used. For radius 2 at x = 0, j runs from 0 to 2 with weights 9, 4, 1 and the
                // divisor is 14 instead of 19.
                for (int j = std::max(-radius, -x); j <= std::min(radius, width - 1 - x); ++j)
                    sum += weight(j) * sample(x + j, y, c), divisor += weight(j);
                // The quotient is truncated here, before the second pass; a single two-dimensional
                // sum would keep the fractions and differ in some pixels.
                work[at(x, y, c)] = sum / divisor;
            }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < blurred; ++c) {
                long long sum = 0, divisor = 0;
                // The column pass reads rows of work above and below y, so the row pass has to be
                // complete first.
                for (int j = std::max(-radius, -y); j <= std::min(radius, height - 1 - y); ++j)
                    sum += weight(j) * work[at(x, y + j, c)], divisor += weight(j);
                out[at(x, y, c)] = sum / divisor;
            }
    return out;
}

TEST_F(BlurKernelsTest, WeightedAverageMatchesTheDirectSumsAtEveryRadius)
{
    // Every radius has its own full and border divisors. Samples all at the top, or each at 0 or
    // the top, drive the sums to their ends, where a divide that is off by one shows.
    struct Case {
        Kind kind;
        // channels is the number of samples per pixel, blurred how many of them are averaged; the
        // rest are expected to be 0.
        int channels, blurred;
    } const cases[] = {{Kind::Grey8, 1, 1}, {Kind::Rgb24, 3, 3}, {Kind::Grey16, 1, 1}, {Kind::Rgb64, 4, 3}};
    // Each small radius, and around where 16-bit sums outgrow 32 bits; rows longer than the runs
    // of pixels the sums are kept for.
    std::vector<std::pair<int, int>> shapes; // radius, width
    // A full window spans 2r + 1 pixels, so a width of 2r + 6 leaves six positions with all taps
    // and r cut ones at either side.
    for (int r = 1; r <= 20; ++r)
        shapes.emplace_back(r, 2 * r + 6);
    // The weights of radius 35 add up to 31116, and 31116 x 65535 = 2039187060 still fits a signed
    // 32-bit integer. For radius 36 they add up to 33781, and the product 2213837835 does not.
    for (int r : {34, 35, 36})
        shapes.emplace_back(r, 2 * r + 6);
    shapes.insert(shapes.end(), {{4, 1300}, {12, 1100}});
    for (const Case& c : cases)
        for (const auto& [radius, width] : shapes)
            for (const int fill : {0, 1, 2}) {
                // The height of 2 x radius + 3 leaves three rows whose vertical window is
                // complete.
                CDIBPtr image = RandomImage(c.kind, width, 2 * radius + 3, 11 + radius);
                BYTE* bits = image->GetBits();
                // Fill 0 keeps the random bytes, 1 makes all of them 0xFF, and 2 turns each into 0
                // or 0xFF by its lowest bit. The choice is made per byte, so 16-bit samples can
                // also become 0x00FF or 0xFF00.
                for (std::size_t i = 0; i < image->GetImageSize(); ++i)
                    bits[i] = fill == 0 ? bits[i] : fill == 1 ? BYTE(0xFF) : (bits[i] & 1) ? BYTE(0xFF) : BYTE(0);
                // Copying the image gives the right format for each kind, and leaves a used fourth
                // channel in the target that the blur has to clear itself.
                CDIBPtr out = Factory().CopyDIB(image);
                ASSERT_EQ(
                    BlurBits(image->GetHeader(), image->GetBits(), out->GetBits(), radius, nullptr, nullptr, 0, 1), 1);
                const std::vector<long long> want = DirectWeightedBlur(image, radius, c.channels, c.blurred);
                const bool words = c.kind == Kind::Grey16 || c.kind == Kind::Rgb64;
                // Mismatches are counted and asserted once per picture, which keeps a failure to
                // one message with kind, radius and fill.
                int wrong = 0;
                for (int y = 0; y < out->GetHeight(); ++y)
                    for (int x = 0; x < out->GetWidth(); ++x)
                        for (int k = 0; k < c.channels; ++k) {
                            const std::size_t i = (static_cast<std::size_t>(y) * out->GetWidth() + x) * c.channels + k;
                            const BYTE* p =
                                out->GetScanLine(y) + (static_cast<std::size_t>(x) * c.channels + k) * (words ? 2 : 1);
                            wrong += (words ? WordAt(p) : *p) != want[i];
                        }
                ASSERT_EQ(wrong, 0) << static_cast<int>(c.kind) << " radius " << radius << " fill " << fill;
            }
}

TEST_F(BlurKernelsTest, GaussianKernelAndRuns)
{
    int half = 0;
    // This sigma makes the curve fall to 1/255 at distance 5, since exp(-25 / (2 sigma^2)) =
    // exp(-ln 255). With the centre scaled to 255, the weight there is about 1.
    const double sigma = 5 / std::sqrt(2 * std::log(255.0));
    const std::vector<std::int32_t> kernel = BuildGaussianKernel(sigma, &half);
    // The lower bound has to be an assertion: kernel[half + 5] below lies inside the 2 x half + 1
    // entries just when half is at least 5.
    ASSERT_GE(half, 5);
    ASSERT_LE(half, 6);
    ASSERT_EQ(kernel.size(), static_cast<std::size_t>(2 * half + 1));
    EXPECT_EQ(kernel[half], 255);
    EXPECT_EQ(kernel[half - 1], kernel[half + 1]);
    EXPECT_LE(kernel[half + 5], 1);

    // With a step of 2 the zeros are skipped and the samples read 5, 5, 5, 7, 7, 9.
    const BYTE samples[12] = {5, 0, 5, 0, 5, 0, 7, 0, 7, 0, 9, 0};
    SampleRun runs[6];
    EncodeRuns8(samples, runs, 6, 2);
    // Each sample gets an entry whose length counts from itself to the end of its run, so the
    // three 5s give 3, 2, 1 and a reader can start at any position.
    const int lengths[6] = {3, 2, 1, 2, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(runs[i].length, lengths[i]) << i;
    EXPECT_EQ(runs[3].value, 7);
    const WORD words[3] = {1000, 1000, 2};
    EncodeRuns16(words, runs, 3, 1);
    EXPECT_EQ(runs[0].length, 2);
    EXPECT_EQ(runs[2].value, 2);
}

TEST_F(BlurKernelsTest, GaussianBlurCopiesFlattensAndSpreads)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 11, 9, 7);
    CDIBPtr out = Factory().GetDIB(11, 9, 24);
    g_reports.clear();
    // Radius 0 is a plain copy that counts as success and does not call the progress function.
    ASSERT_EQ(GaussianBlurBits8(image->GetHeader(), image->GetBits(), out->GetBits(), 0, Record, nullptr), 1);
    EXPECT_TRUE(SamePixels(out, image));
    EXPECT_TRUE(g_reports.empty());

    const CDIBPtr flat = Solid24(20, 15, {30, 60, 90});
    CDIBPtr flatOut = Factory().GetDIB(20, 15, 24);
    ASSERT_EQ(GaussianBlurBits8(flat->GetHeader(), flat->GetBits(), flatOut->GetBits(), 4, nullptr, nullptr), 1);
    EXPECT_TRUE(SamePixels(flatOut, flat));

    // One bright pixel spreads symmetrically and darkens.
    CDIBPtr dot = Factory().GetGreyDIB(21, 21);
    std::memset(dot->GetBits(), 0, dot->GetImageSize());
    // The dot sits in the middle, ten pixels from each border, so the corner checked below is far
    // outside radius 3 and stays 0.
    dot->GetScanLine(10)[10] = 255;
    CDIBPtr spread = Factory().GetGreyDIB(21, 21);
    ASSERT_EQ(GaussianBlurBits8(dot->GetHeader(), dot->GetBits(), spread->GetBits(), 3, nullptr, nullptr), 1);
    EXPECT_LT(spread->GetScanLine(10)[10], 255);
    EXPECT_GT(spread->GetScanLine(10)[9], 0);
    EXPECT_EQ(spread->GetScanLine(0)[0], 0);

    // Widening multiplies the 8-bit values by 257 and sets the fourth channel to 500. The first
    // word of a 64-bit pixel is red, so it holds 3 x 257 = 771, although 3 comes last in the
    // 24-bit order.
    CDIBPtr wide = Widen64(Solid24(8, 8, {1, 2, 3}), 500);
    CDIBPtr wideOut = Factory().GetDIB(8, 8, 64);
    ASSERT_EQ(GaussianBlurBits64(wide->GetHeader(), wide->GetBits(), wideOut->GetBits(), 2, nullptr, nullptr), 1);
    EXPECT_EQ(WordAt(PixelAt(wideOut, 4, 4) + 6), 500); // all four channels blurred: flat stays flat
    EXPECT_EQ(WordAt(PixelAt(wideOut, 4, 4)), 3 * 257);

    // Each entry point takes its own sample size: the 8-bit one refuses a 64-bit header, the
    // 64-bit one a 24-bit header.
    EXPECT_EQ(GaussianBlurBits8(wide->GetHeader(), wide->GetBits(), wideOut->GetBits(), 2, nullptr, nullptr), 0);
    EXPECT_EQ(GaussianBlurBits64(flat->GetHeader(), flat->GetBits(), flatOut->GetBits(), 2, nullptr, nullptr), 0);
    EXPECT_EQ(GaussianBlurBits8(image->GetHeader(), image->GetBits(), out->GetBits(), 2, Cancel, nullptr), 0);
    // A radius this large has to be refused rather than turned into a kernel.
    EXPECT_EQ(GaussianBlurBits8(image->GetHeader(), image->GetBits(), out->GetBits(), 1e30, nullptr, nullptr), 0);
}

// The Gaussian blur written out plainly: columns, then rows, each tap by tap with clamped ends.
std::vector<int> ReferenceGaussian(const std::vector<int>& image, int width, int height, int channels, double radius)
{
    int r = 0;
    // The radius becomes sigma by the formula of the kernel test, so that the weight at distance
    // radius is about 1 of 255.
    const std::vector<std::int32_t> k = BuildGaussianKernel(radius / std::sqrt(2 * std::log(255.0)), &r);
    std::int64_t divisor = 0;
    // The divisor leaves out the last entry, k[2r], because the sum below stops at o = r - 1. Both
    // must cover the same 2r taps, or a flat picture would change its value.
    for (int t = 0; t < 2 * r; ++t)
        divisor += k[t];
    // Blurs one row or column of one channel in place, count samples lying step apart. The samples
    // are copied out first, as later outputs still need the unblurred values of earlier ones.
    const auto line = [&](std::vector<int>& data, int start, int count, int step) {
        std::vector<int> in(count);
        for (int i = 0; i < count; ++i)
            in[i] = data[start + i * step];
        for (int l = 0; l < count; ++l) {
            std::int64_t sum = 0;
            // Positions past an end take the end sample: at l = 0 the taps with o from -r to 0 all
            // read in[0]. The divisor is therefore the same at the borders as inside.
            for (int o = -r; o < r; ++o)
                sum += static_cast<std::int64_t>(k[o + r]) * in[std::clamp(l + o, 0, count - 1)];
            data[start + l * step] = static_cast<int>(sum / divisor);
        }
    };
    std::vector<int> out = image;
    const int rowSamples = width * channels;
    // Each sample position of a row starts one column, so the channels are kept apart without a
    // loop of their own. The results are truncated to integers before the rows are blurred, so the
    // two loops cannot be swapped.
    for (int s = 0; s < rowSamples; ++s)
        line(out, s, height, rowSamples);
    for (int y = 0; y < height; ++y)
        for (int c = 0; c < channels; ++c)
            line(out, y * rowSamples + c, width, channels);
    return out;
}

TEST_F(BlurKernelsTest, GaussianBlurMatchesThePlainSumOnBusyAndFlatImages)
{
    for (const bool flat : {false, true}) {
        for (const Kind kind : {Kind::Rgb24, Kind::Rgb64}) {
            const bool wide = kind == Kind::Rgb64;
            const int width = 37, height = 29, channels = wide ? 4 : 3;
            CDIBPtr image = RandomImage(kind, width, height, flat ? 5 : 6);
            // A pixel takes the value of its block's first pixel, for example (25, 13) that of
            // (24, 12). That pixel is only ever copied onto itself, so working in place is sound.
            if (flat) // long runs of equal samples: blocks of 12 pixels
                for (int row = 0; row < height; ++row)
                    for (int x = 0; x < width; ++x)
                        std::memcpy(PixelAt(image, x, row), PixelAt(image, x / 12 * 12, row / 12 * 12),
                                    channels * (wide ? 2 : 1));
            std::vector<int> samples;
            // The samples are packed without row padding: 24-bit rows of 37 x 3 = 111 bytes are
            // padded to 112 in the picture, but follow each other directly here.
            for (int row = 0; row < height; ++row)
                for (int i = 0; i < width * channels; ++i)
                    samples.push_back(wide ? WordAt(image->GetScanLine(row) + 2 * i) : image->GetScanLine(row)[i]);
            const std::vector<int> expected = ReferenceGaussian(samples, width, height, channels, 4.5);
            CDIBPtr out = Factory().GetDIB(width, height, wide ? 64 : 24);
            ASSERT_EQ(
                wide ? GaussianBlurBits64(image->GetHeader(), image->GetBits(), out->GetBits(), 4.5, nullptr, nullptr)
                     : GaussianBlurBits8(image->GetHeader(), image->GetBits(), out->GetBits(), 4.5, nullptr, nullptr),
                1);
            int mismatches = 0;
            for (int row = 0; row < height; ++row)
                for (int i = 0; i < width * channels; ++i) {
                    const int got = wide ? WordAt(out->GetScanLine(row) + 2 * i) : out->GetScanLine(row)[i];
                    mismatches += got != expected[static_cast<std::size_t>(row) * width * channels + i];
                }
            EXPECT_EQ(mismatches, 0) << flat << " " << wide;
        }
    }
}

TEST_F(BlurKernelsTest, WeightedAverageMatchesThePlainSum)
{
    const int width = 41, height = 13, radius = 4;
    const CDIBPtr image = RandomImage(Kind::Rgb24, width, height, 8);
    CDIBPtr out = Factory().GetDIB(width, height, 24);
    ASSERT_EQ(BlurBits8(image->GetHeader(), image->GetBits(), out->GetBits(), radius, nullptr, nullptr, 0, 1), 1);
    // For radius 4 the weights are 25, 16, 9, 4, 1 outwards from the centre. They add up to 85
    // with all taps inside and to 55 at the very edge.
    const auto weight = [](int j) { return (radius + 1 - std::abs(j)) * (radius + 1 - std::abs(j)); };
    // Horizontal sums cut at the row's ends, each quotient truncated, then the same down the columns.
    std::vector<int> across(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, total = 0;
                for (int j = -radius; j <= radius; ++j)
                    if (x + j >= 0 && x + j < width) {
                        sum += weight(j) * PixelAt(image, x + j, y)[c];
                        total += weight(j);
                    }
                across[(static_cast<std::size_t>(y) * width + x) * 3 + c] = sum / total;
            }
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, total = 0;
                for (int j = -radius; j <= radius; ++j)
                    if (y + j >= 0 && y + j < height) {
                        // The second pass reads the truncated results of the first, not the
                        // picture.
                        sum += weight(j) * across[(static_cast<std::size_t>(y + j) * width + x) * 3 + c];
                        total += weight(j);
                    }
                mismatches += PixelAt(out, x, y)[c] != sum / total;
            }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
