/*
 * Runs the convolution, edge, tone and colour filters on synthetic pictures and checks the
 * resulting bytes. Expected values come from three sources: constants worked out beforehand, the
 * filter's rule recomputed in the test, or another run of the same filter, such as an undivided
 * run set against one split into strips. The convolution tests go through two helpers, one that
 * fills a parameter block and runs the filter and one that recomputes the answer in 64 bits. A
 * null picture stands for a refused or cancelled run, so results are checked for null before their
 * pixels are read. Tests that alter the number of threads or processors confine the change to
 * their own run.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/blur/CConvolve.h"
#include "imaging/filters/blur/CCrosshatch.h"
#include "imaging/filters/blur/CHSL.h"
#include "imaging/filters/blur/CRadialWaves.h"
#include "imaging/filters/blur/CShear.h"
#include "imaging/filters/blur/CSobel.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/params/ConvolutionKernel.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace orquil::test;

namespace {

// The block is handed the bare pointer, so the array behind weights must hold size * size values
// and outlive the call. With the default divisor 1 and offset 0, normalisation depends on the sum
// of the weights alone.
CDIBPtr ConvolveWith(const CDIBPtr& input, const std::int32_t* weights, int size, int divisor = 1, int offset = 0)
{
    CConvolveParams params;
    params.weights = weights;
    params.matrixSize = size;
    params.divisor = divisor;
    params.offset = offset;
    return RunFilter<CConvolve>(input, params);
}

// The convolution written out pixel by pixel in 64 bits: matrix row r weighs storage row
// y - half + r, the band the matrix cannot cover is its own pixel times the sum,
// the divisor above 1 wins over a sum above 1 (as unsigned), then the offset and the clamp.
CDIBPtr ConvolveByHand(const CDIBPtr& input, const std::int32_t* weights, int size, int divisor, int offset)
{
    // half is also the width of the border band: 1 for a 3 x 3 matrix, 2 for 5 x 5, and 0 for 1 x
    // 1, which leaves no band at all.
    const int w = input->GetWidth(), h = input->GetHeight(), half = size / 2;
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    // Unsigned, so that adding weights wraps by definition and a negative sum turns into a huge
    // one: -3 becomes 4294967293, which passes the test for a sum above 1.
    std::uint32_t sum = 0;
    for (int i = 0; i < size * size; ++i)
        sum += static_cast<std::uint32_t>(weights[i]);
    // With divisor 1 or less, a sum of 0 or 1 and no offset, the raw total goes straight to the
    // clamp.
    const bool active = divisor > 1 || sum > 1u || offset != 0;
    // The cast back to signed restores a negative sum, so 4294967293 divides as -3. A sum of 0
    // falls through to 1, which keeps an offset on a zero-sum matrix from dividing by zero.
    const std::int64_t by = divisor > 1 ? divisor : sum > 1u ? static_cast<std::int32_t>(sum) : 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                std::int64_t total = 0;
                // For size 3 on a width of 9 the band is columns 0 and 8; the same width is taken
                // at the top and bottom rows.
                if (y < half || y >= h - half || x < half || x >= w - half) {
                    // Pixel times sum is what the full matrix would give if all its neighbours had
                    // this pixel's value, so a flat picture gets the same result in the band as
                    // inside it. The signed cast must come before widening, or a sum of -3 would
                    // multiply as 4294967293.
                    total =
                        static_cast<std::int64_t>(static_cast<std::int32_t>(sum)) * input->GetScanLine(y)[3 * x + c];
                } else {
                    // The +c keeps each channel to itself: neighbours lie three bytes apart within
                    // a row.
                    for (int r = 0; r < size; ++r)
                        for (int k = 0; k < size; ++k)
                            total += static_cast<std::int64_t>(weights[r * size + k]) *
                                     input->GetScanLine(y - half + r)[3 * (x - half + k) + c];
                }
                // The division truncates towards zero and comes before the offset: a total of 270
                // with divisor 3 and offset 5 gives 90 + 5 = 95.
                if (active)
                    total = total / by + offset;
                // Clamping while still in 64 bits matters, since narrowing first would wrap 300 to
                // 44 instead of saturating at 255.
                out->GetScanLine(y)[3 * x + c] = static_cast<BYTE>(std::clamp<std::int64_t>(total, 0, 255));
            }
    return out;
}

} // namespace

TEST_F(ImagingTest, ConvolveMatricesNormaliseAsTheirWeightsSay)
{
    const CDIBPtr random = Random24(9, 7, 3);
    const std::int32_t one[1] = {1};
    EXPECT_TRUE(SameImagePixels(ConvolveWith(random, one, 1), random)) << "1 x 1 weight 1 copies";

    // Sum -3 divides by -3: the centre weight -3 gives the pixel back (without the division it would clamp to 0).
    const std::int32_t minusThree[9] = {0, 0, 0, 0, -3, 0, 0, 0, 0};
    // A sample of 100 totals -300, and -300 / -3 is 100. The band reaches the same value through
    // the sum, so the whole picture must match.
    EXPECT_TRUE(SameImagePixels(ConvolveWith(random, minusThree, 3), random));

    // The default Laplacian sums to 0: normalisation stays off and flat areas go black, border band included.
    CConvolveParams defaults;
    const CDIBPtr flat = Flat24(6, 6, 90, 120, 200);
    const CDIBPtr laplace = RunFilter<CConvolve>(flat, defaults);
    ASSERT_TRUE(laplace);
    // In the band the pixel is multiplied by the sum 0; inside, equal neighbours cancel out. Both
    // ways end at 0 for all three channels.
    EXPECT_TRUE(SameImagePixels(laplace, Flat24(6, 6, 0, 0, 0)));

    // Divisor and offset: nine ones over a flat 30 with divisor 3 and offset 5 give 95.
    const std::int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Inside, nine samples of 30 make 270; in the band 30 times the sum 9 is 270 as well. The
    // explicit divisor 3 is used rather than the sum 9, which would have given 30 + 5 = 35.
    EXPECT_TRUE(SameImagePixels(ConvolveWith(Flat24(5, 5, 30, 30, 30), ones, 3, 3, 5), Flat24(5, 5, 95, 95, 95)));
}

// Rows are summed sixteen samples at a time where the weights fit 16 bits, the rest of a row one by
// one: every named kernel and weights, divisors and offsets at the limits of each way give the bytes
// of the hand-written sum, on widths that leave every length of rest.
TEST_F(ImagingTest, ConvolveGivesTheHandWrittenSumsOnEveryWidth)
{
    // Each case owns its weights in a vector, so the pointer passed to the filter stays valid for
    // as long as the list does.
    struct Matrix {
        std::string name;
        std::vector<std::int32_t> weights;
        int size, divisor, offset;
    };
    std::vector<Matrix> matrices;
    for (int number = 0; number < 33; ++number) {
        // The coefficients are packed by the kernel's own size, so the first Size * Size of them
        // are the whole matrix: 9 values for size 3, 25 for size 5.
        const ConvolutionKernel k = NamedKernel(number);
        matrices.push_back({"kernel " + std::to_string(number),
                            std::vector<std::int32_t>(k.Coefficients.begin(), k.Coefficients.begin() + k.Size * k.Size),
                            k.Size, k.Divisor, k.Bias});
    }
    std::vector<std::int32_t> wide(25, 0);
    // The three weights sum to 32767 - 32768 + 1 = 0, so only the divisor 7 and the offset -3
    // shape the result, while single products reach over eight million.
    wide[12] = 32767;
    wide[0] = -32768;
    wide[24] = 1;
    matrices.push_back({"16-bit extremes", wide, 5, 7, -3});
    std::vector<std::int32_t> beyond = wide;
    // The sum is now 40000 - 32768 + 1 = 7233, and with divisor 0 that sum becomes the divisor.
    beyond[12] = 40000; // past 16 bits: the sample-by-sample sum
    matrices.push_back({"past 16 bits", beyond, 5, 0, 0});
    // Any average above 0 plus this offset overflows 32 bits, yet the right answer is 255.
    matrices.push_back({"huge offset", std::vector<std::int32_t>(9, 1), 3, 0, 2147483647});
    // Written as a subtraction because 2147483648 does not fit an int. The right answer is 0
    // throughout, as no average can lift the offset above zero.
    matrices.push_back({"most negative offset", std::vector<std::int32_t>(9, 1), 3, 0, -2147483647 - 1});
    // The largest total is 49 x 300 x 255 = 3748500, far below the divisor, so each sample divides
    // to 0.
    matrices.push_back({"huge divisor", std::vector<std::int32_t>(49, 300), 7, 2147483647, 0});
    // The weights sum to -17 and divide by -17, giving a positive average before the offset: a
    // flat 30 comes out as 230.
    matrices.push_back({"negative sum", {-1, -2, -1, -2, -5, -2, -1, -2, -1}, 3, 0, 200});
    // 5 - 4 = 1 leaves normalisation off, so the sharpened total is only clamped.
    matrices.push_back({"sum 1 and no divisor", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 3, 1, 0});
    // Just two weights are non-zero, 3 in the middle of the first row and 2 at the end of the
    // last. The three rows between them are all zero, and the sum 5 is the divisor.
    matrices.push_back({"even pairs left out", std::vector<std::int32_t>{0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
                        5, 0, 0});
    for (const int width : {7, 8, 9, 12, 13, 17, 23, 40}) {
        const CDIBPtr input = Random24(width, 9, static_cast<unsigned>(width));
        for (const Matrix& m : matrices) {
            // A matrix wider than the picture is refused with null, which would stop the test at
            // the assertion below.
            if (width < m.size)
                continue;
            const CDIBPtr ours = ConvolveWith(input, m.weights.data(), m.size, m.divisor, m.offset);
            ASSERT_TRUE(ours) << m.name << " on width " << width;
            EXPECT_TRUE(SameImagePixels(ours, ConvolveByHand(input, m.weights.data(), m.size, m.divisor, m.offset)))
                << m.name << " on width " << width;
        }
    }
}

TEST_F(ImagingTest, ConvolveRefusesMatricesThePictureCannotHold)
{
    // Sized for the largest matrix tried here; the smaller sizes read only its beginning.
    static const std::int32_t five[25] = {1};
    struct Case {
        int width, height, size;
        bool accepted;
    };
    // Width 5 just holds a 5 x 5 matrix, with column 2 as the single inner column. The rest fail
    // one condition each: too narrow, too low, an even size, zero, and a negative size.
    const Case cases[] = {
        {5, 8, 5, true}, {4, 8, 5, false}, {8, 4, 5, false}, {8, 8, 4, false}, {8, 8, 0, false}, {8, 8, -3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<bool>(ConvolveWith(Random24(c.width, c.height, 1), five, c.size)), c.accepted)
            << c.width << " x " << c.height << " size " << c.size;

    // A size above 3 over the block's own nine values would read past them.
    CConvolveParams own;
    own.matrixSize = 5;
    EXPECT_FALSE(RunFilter<CConvolve>(Random24(8, 8, 1), own));
    CConvolveParams none;
    none.weights = nullptr;
    EXPECT_FALSE(RunFilter<CConvolve>(Random24(8, 8, 1), none));
}

TEST_F(ImagingTest, CrosshatchBorderBandEqualsTheInput)
{
    const CDIBPtr input = Random24(16, 16, 8);
    CCrosshatchParams params;
    const CDIBPtr out = RunFilter<CCrosshatch>(input, params);
    ASSERT_TRUE(out);
    // Guards against a filter that merely copies its input, which would satisfy the border check
    // on its own.
    bool interiorChanged = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The band is two pixels wide on each side, leaving columns and rows 2 to 13 as the
            // interior.
            const bool border = x < 2 || x >= 14 || y < 2 || y >= 14;
            const bool same = std::memcmp(PixelAt(out, x, y), PixelAt(input, x, y), 3) == 0;
            if (border)
                ASSERT_TRUE(same) << x << "," << y;
            else
                interiorChanged |= !same;
        }
    EXPECT_TRUE(interiorChanged);
}

TEST_F(ImagingTest, SobelTakesTheLargerResponseAndBlackensTheFrame)
{
    // Columns from 4 on are 50: both neighbours of the step see 4 x 50.
    const CDIBPtr step = Make24(8, 6, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = x >= 4 ? 50 : 0; });
    CSobelParams params;
    const CDIBPtr edges = RunFilter<CSobel>(step, params);
    ASSERT_TRUE(edges);
    for (int x = 0; x < 8; ++x) {
        // At x = 3 the right-hand column gives 50 + 2 x 50 + 50 = 200 against 0 on the left. At x
        // = 4 the right is again 200 and the left, column 3, still 0. From x = 5 both sides are
        // 200 and cancel.
        const int expected = x == 3 || x == 4 ? 200 : 0;
        EXPECT_EQ(PixelAt(edges, x, 2)[1], expected) << x;
        EXPECT_EQ(PixelAt(edges, x, 0)[1], 0) << "first row";
        EXPECT_EQ(PixelAt(edges, x, 5)[1], 0) << "last row";
    }
    // With fewer than three rows or columns each pixel belongs to the frame, so the result is a
    // black picture and not null.
    for (const auto& [w, h] : {std::pair{2, 9}, std::pair{9, 2}, std::pair{1, 1}}) {
        const CDIBPtr out = RunFilter<CSobel>(Random24(w, h, 5), params);
        ASSERT_TRUE(out);
        EXPECT_TRUE(SameImagePixels(out, Flat24(w, h, 0, 0, 0))) << w << " x " << h;
    }
}

// Every inner sample written out: the larger of the two responses, clamped, on widths around the
// vector loop's blocks.
TEST_F(ImagingTest, SobelGivesTheHandWrittenResponses)
{
    // Width 3 leaves a single inner column, three samples; width 33 leaves 31 columns, 93 samples.
    for (int width : {3, 5, 8, 17, 33}) {
        const CDIBPtr input = Random24(width, 5, static_cast<unsigned>(width));
        CSobelParams params;
        const CDIBPtr edges = RunFilter<CSobel>(input, params);
        ASSERT_TRUE(edges);
        for (int y = 1; y < 4; ++y)
            for (int x = 1; x < width - 1; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Widening to int lets the differences below go negative.
                    const auto v = [&](int dx, int dy) { return int{input->GetScanLine(y + dy)[3 * (x + dx) + c]}; };
                    const int gy = v(-1, 1) + 2 * v(0, 1) + v(1, 1) - v(-1, -1) - 2 * v(0, -1) - v(1, -1);
                    const int gx = v(-1, -1) + 2 * v(-1, 0) + v(-1, 1) - v(1, -1) - 2 * v(1, 0) - v(1, 1);
                    // A response can reach 4 x 255 = 1020, hence the clamp. Absolute values make
                    // the direction of the subtraction irrelevant.
                    EXPECT_EQ(PixelAt(edges, x, y)[c], std::min(255, std::max(std::abs(gx), std::abs(gy))))
                        << width << " wide, at " << x << ", " << y;
                }
    }
}

TEST_F(ImagingTest, EdgeFiltersCancelledAtTheirFirstReportGiveNull)
{
    const CDIBPtr input = Random24(12, 12, 2);
    // One counter per filter, so that calls from one run cannot satisfy the check on the other.
    CancelAfter sobelCancel, convolveCancel;
    CSobelParams sobel;
    sobel.progress = CancelAfter::Progress;
    sobel.progressUser = &sobelCancel;
    EXPECT_FALSE(RunFilter<CSobel>(input, sobel));
    CConvolveParams convolve;
    convolve.progress = CancelAfter::Progress;
    convolve.progressUser = &convolveCancel;
    EXPECT_FALSE(RunFilter<CConvolve>(input, convolve));
    // Null alone could also mean a refused block; a counted call shows that the filter had started
    // and reported.
    EXPECT_GE(sobelCancel.calls, 1);
    EXPECT_GE(convolveCancel.calls, 1);
}

TEST_F(ImagingTest, SolarizeAndThresholdClampTheirThresholds)
{
    // The four pixels are grey 0, 80, 160 and 240, so each one's mean equals its samples.
    const CDIBPtr input = Make24(4, 1, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(x * 80); });
    CSolarizeParams solarize;
    solarize.Threshold = 300; // acts as 255: nothing is brighter
    EXPECT_TRUE(SameImagePixels(RunFilter<CSolarize>(input, solarize), input));
    solarize.Threshold = -5; // acts as 0: all but black invert
    const CDIBPtr inverted = RunFilter<CSolarize>(input, solarize);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(PixelAt(inverted, 0, 0)[0], 0);
    EXPECT_EQ(PixelAt(inverted, 1, 0)[0], 255 - 80);
    solarize.Threshold = 80; // equal to the mean: never inverted
    EXPECT_EQ(PixelAt(RunFilter<CSolarize>(input, solarize), 1, 0)[2], 80);

    CDIBPtr grey = Factory().GetDIB(5, 3, 8);
    FillRandom(grey, 4);
    for (const CDIBPtr& picture : {input, grey}) {
        CThresholdParams threshold;
        threshold.Threshold = 255;
        const CDIBPtr black = RunFilter<CThreshold>(picture, threshold);
        // Here the lower limit is -1 and not 0: the first pixel of the colour picture is black,
        // and it turns white only because its mean 0 is above -1.
        threshold.Threshold = -1;
        const CDIBPtr white = RunFilter<CThreshold>(picture, threshold);
        ASSERT_TRUE(black && white);
        // Counts picture bytes without row padding: 4 x 24 / 8 = 12 for the colour picture, 5 x 8
        // / 8 = 5 for the grey one.
        const int bytes = picture->GetWidth() * picture->GetBitCount() / 8;
        for (int y = 0; y < picture->GetHeight(); ++y)
            for (int i = 0; i < bytes; ++i) {
                ASSERT_EQ(black->GetScanLine(y)[i], 0);
                ASSERT_EQ(white->GetScanLine(y)[i], 255);
            }
    }
}

TEST_F(ImagingTest, ThresholdReportsFinishedRowsOfTheWholePicture)
{
    // Fewer rows than threads: a share per thread would be zero rows.
    const int threads = omp_get_max_threads();
    // This OpenMP setting outlasts the test, so the earlier value is put back right after the run,
    // before an assertion can leave the function early.
    omp_set_num_threads(4);
    struct Reports {
        int last = -1;
        bool inRange = true;
    } reports;
    CThresholdParams params;
    params.progressUser = &reports;
    // The lambda captures nothing and reaches its state through the user pointer. Returning 1 lets
    // the run go on to a finished picture.
    params.progress = [](void* user, int done, int total) {
        auto* r = static_cast<Reports*>(user);
        // Progress is a percentage, so total must be 100 whatever the row count. One report out of
        // range keeps the flag false for good.
        r->inRange &= total == 100 && done >= 0 && done <= 100;
        r->last = done;
        return 1;
    };
    const CDIBPtr out = RunFilter<CThreshold>(Random24(6, 2, 1), params);
    omp_set_num_threads(threads);
    ASSERT_TRUE(out);
    EXPECT_TRUE(reports.inRange);
}

TEST_F(ImagingTest, PosterizeLevelsFollowTheTable)
{
    BYTE five[256];
    BuildPosterizeTable(5, five);
    // Apart from the two ends, the inputs pair up on both sides of each change of level: 51 still
    // maps to 0 and 52 already to 65.
    const int inputs[] = {0, 51, 52, 104, 105, 157, 158, 210, 211, 255};
    const int outputs[] = {0, 0, 65, 65, 131, 131, 197, 197, 255, 255};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(five[inputs[i]], outputs[i]) << inputs[i];

    BYTE two[256], low[256], high[256], top[256];
    BuildPosterizeTable(2, two);
    EXPECT_EQ(two[128], 0);
    EXPECT_EQ(two[129], 255);
    // Fewer than two levels act as two, and more than 255 act as 255, so these tables must be
    // equal byte for byte.
    for (int levels : {0, 1, -7}) {
        BuildPosterizeTable(levels, low);
        EXPECT_EQ(std::memcmp(low, two, 256), 0) << levels;
    }
    BuildPosterizeTable(1000, high);
    BuildPosterizeTable(255, top);
    EXPECT_EQ(std::memcmp(high, top, 256), 0);
}

// Every sample value, rows whose sample count is no multiple of sixteen, tables of few and of
// many steps: the picture is exactly the table look-up.
TEST_F(ImagingTest, PosterizedPicturesAreTheTableLookUp)
{
    // A row has 261 samples, sixteen blocks of sixteen and five left over. Neighbouring samples
    // differ by 7, which is odd, so the first 256 of a row take each byte value once.
    const CDIBPtr input = Make24(87, 4, [](int x, int y, BYTE* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<BYTE>((3 * x + c) * 7 + y * 61);
    });
    for (int levels : {2, 3, 5, 16, 17, 18, 64, 255}) {
        BYTE table[256];
        BuildPosterizeTable(levels, table);
        CPosterizeParams params;
        params.Levels = levels;
        params.multiThread = 0;
        const CDIBPtr out = RunFilter<CPosterize>(input, params);
        ASSERT_TRUE(out) << levels;
        // Mismatches are counted, so a wrong table gives one failure per level count and not up to
        // 1044 messages.
        int wrong = 0;
        for (int y = 0; y < input->GetHeight(); ++y)
            for (int x = 0; x < 3 * input->GetWidth(); ++x)
                wrong += out->GetScanLine(y)[x] != table[input->GetScanLine(y)[x]];
        EXPECT_EQ(wrong, 0) << levels;
    }
}

TEST_F(ImagingTest, RGBScalesChannelsAndSaturates)
{
    // Samples are stored blue, green, red, so index 2 is red at 200. A setting of 100 doubles a
    // channel and -100 removes it.
    const CDIBPtr input = Flat24(3, 2, 40, 100, 200);
    CRGBParams params;
    params.Red = -100;
    params.Green = 100;
    params.Blue = 100;
    const CDIBPtr out = RunFilter<CRGB>(input, params);
    ASSERT_TRUE(out);
    EXPECT_EQ(PixelAt(out, 1, 1)[2], 0) << "red zeroed";
    EXPECT_EQ(PixelAt(out, 1, 1)[1], 200) << "green doubled";
    EXPECT_EQ(PixelAt(out, 1, 1)[0], 80) << "blue doubled";
    params.Red = 100;
    // 200 doubled is 400, which must stop at 255.
    EXPECT_EQ(PixelAt(RunFilter<CRGB>(input, params), 0, 0)[2], 255) << "red saturates";

    CDIBPtr wide = Factory().GetDIB(2, 2, 64);
    for (int y = 0; y < 2; ++y) {
        WORD* p = reinterpret_cast<WORD*>(wide->GetScanLine(y));
        // Each 64-bit pixel is four 16-bit words, with red first here, unlike the 24-bit order.
        for (int i = 0; i < 8; i += 4)
            p[i] = 40000, p[i + 1] = 1000, p[i + 2] = 30000, p[i + 3] = 1234;
    }
    params.Red = 100;
    params.Green = -100;
    params.Blue = 0;
    const CDIBPtr wideOut = RunFilter<CRGB>(wide, params);
    ASSERT_TRUE(wideOut);
    const WORD* p = reinterpret_cast<const WORD*>(wideOut->GetScanLine(1));
    // Red at 100 doubles 40000 to 80000, held at 65535; green at -100 gives 0 and blue at 0 stays
    // 30000.
    EXPECT_EQ(p[0], 65535);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 30000);
    EXPECT_EQ(p[3], 1234) << "fourth word copied";
}

TEST_F(ImagingTest, SplitToneWeightsAndPassThrough)
{
    const CDIBPtr input = Random24(5, 4, 9);
    CSplitToningParams params;
    params.ShadowsHue = 200;
    params.HighlightsHue = 40;
    CSplitTone filter;
    CDIBPtr output;
    // Called directly so that the returned handle itself can be compared: identity is tested, not
    // equal pixels.
    const CDIBPtr same = filter.Apply(output, input, params);
    EXPECT_TRUE(same.IsSameDIB(input)) << "both saturations 0 return the input itself";

    struct Case {
        int balance;
        float weight;
    };
    // The weight is the shadow tint's share: 0 for all tones at balance 50, 1 for all at -50.
    for (const Case c : {Case{50, 0.0f}, Case{-50, 1.0f}}) {
        std::vector<float> weights(256);
        BuildSplitToneWeights(c.balance, 255, weights.data());
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(weights[i], c.weight, 1e-6f) << "balance " << c.balance << " tone " << i;
    }

    // Balance 50 leaves only the highlight tint: a highlight saturation of 0 gives the input back.
    params.ShadowsSaturation = 100;
    params.Balance = 50;
    EXPECT_TRUE(SameImagePixels(RunFilter<CSplitTone>(input, params), input));
    // At -50 the shadow tint, now at saturation 100, covers all tones, so the picture has to
    // change.
    params.Balance = -50;
    EXPECT_FALSE(SameImagePixels(RunFilter<CSplitTone>(input, params), input));
}

TEST_F(ImagingTest, StripCapableFiltersGiveTheSameBytesHoweverSplit)
{
    // 45 rows divide evenly by neither 2 nor 4, so the strips cannot all be the same height.
    const CDIBPtr input = Random24(37, 45, 21);
    CSobelParams sobel;
    CSolarizeParams solarize;
    CCrosshatchParams crosshatch;
    CRadialWavesParams waves;
    CShearParams shear;
    CPosterizeParams posterize;
    CRGBParams rgb;
    rgb.Red = 30;
    rgb.Blue = -40;
    CHSLParams hsl;
    hsl.Hue = 20;
    hsl.Saturation = -10;
    struct Case {
        // The lambdas hide the differing filter types behind one signature; params points at the
        // blocks above, which outlive the table.
        const char* name;
        CFilterParams* params;
        std::function<CDIBPtr(CFilterParams&)> run;
    };
    const Case cases[] = {
        {"sobel", &sobel, [&](CFilterParams& p) { return RunFilter<CSobel>(input, p); }},
        {"solarize", &solarize, [&](CFilterParams& p) { return RunFilter<CSolarize>(input, p); }},
        {"crosshatch", &crosshatch, [&](CFilterParams& p) { return RunFilter<CCrosshatch>(input, p); }},
        {"radial waves", &waves, [&](CFilterParams& p) { return RunFilter<CRadialWaves>(input, p); }},
        {"shear", &shear, [&](CFilterParams& p) { return RunFilter<CShear>(input, p); }},
        {"posterize", &posterize, [&](CFilterParams& p) { return RunFilter<CPosterize>(input, p); }},
        {"rgb", &rgb, [&](CFilterParams& p) { return RunFilter<CRGB>(input, p); }},
        {"hsl", &hsl, [&](CFilterParams& p) { return RunFilter<CHSL>(input, p); }},
    };
    for (const Case& c : cases) {
        c.params->multiThread = 0;
        // The undivided run is the reference. Filters such as Sobel read the rows above and below,
        // so a strip that lacked its neighbours' rows would differ from it at the seams.
        const CDIBPtr whole = c.run(*c.params);
        ASSERT_TRUE(whole) << c.name;
        c.params->multiThread = 1;
        for (int threads : {2, 4}) {
            ProcessorCountGuard guard(threads);
            EXPECT_TRUE(SameImagePixels(c.run(*c.params), whole)) << c.name << " in " << threads << " strips";
        }
        // Fewer rows than threads.
    }
    // Fewer rows than threads: the strip runner keeps such pictures whole, the row loops share them out.
    ProcessorCountGuard guard(4);
    const CDIBPtr low = Random24(37, 3, 4);
    CSobelParams lowSobel;
    EXPECT_TRUE(RunFilter<CSobel>(low, lowSobel));
    CPosterizeParams lowPosterize;
    EXPECT_TRUE(RunFilter<CPosterize>(low, lowPosterize));
}

// Stitched outputs of 16 MB and more are copied by the strip threads into memory not cleared first:
// every row of it must come from its strip.
TEST_F(ImagingTest, LargeStripRunsStitchEveryRow)
{
    const CDIBPtr input = Make24(2400, 2400, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x + y);
        p[1] = static_cast<BYTE>(x * 3 - y);
        p[2] = static_cast<BYTE>(y * 5);
    });
    // 2400 rows of 7200 bytes are 17280000, just over the limit of 16777216. If the picture shrank
    // below it, the test would no longer reach the case it is for.
    ASSERT_GE(input->GetImageSize(), std::size_t{16} << 20);
    CSolarizeParams params;
    params.multiThread = 0;
    const CDIBPtr whole = RunFilter<CSolarize>(input, params);
    ASSERT_TRUE(whole);
    params.multiThread = 1;
    // 2400 rows split evenly by 3 into 800 each, but 7 leaves a remainder of 6, so both equal and
    // unequal strips are stitched.
    for (int threads : {3, 7}) {
        ProcessorCountGuard guard(threads);
        const CDIBPtr split = RunFilter<CSolarize>(input, params);
        ASSERT_TRUE(split) << threads;
        EXPECT_TRUE(SameImagePixels(split, whole)) << threads << " strips";
    }
}

// A large threshold output is taken without clearing: every pixel follows the rule and the bytes
// padding each row stay zero.
TEST_F(ImagingTest, LargeThresholdOutputsAreWhollyWritten)
{
    const CDIBPtr input = Make24(2401, 2400, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x + y);
        p[1] = static_cast<BYTE>(x * 3 - y);
        p[2] = static_cast<BYTE>(y * 5);
    });
    ASSERT_GE(input->GetImageSize(), std::size_t{16} << 20);
    CThresholdParams params;
    const CDIBPtr out = RunFilter<CThreshold>(input, params);
    ASSERT_TRUE(out);
    // A row holds 7203 bytes of pixels, and rows are padded to a multiple of four. Without this
    // check the padding loop could run over nothing and still pass.
    ASSERT_GT(out->GetStride(), 3u * 2401);
    int wrong = 0, padding = 0;
    for (int y = 0; y < 2400; ++y) {
        const BYTE* in = input->GetScanLine(y);
        const BYTE* row = out->GetScanLine(y);
        for (int x = 0; x < 3 * 2401; x += 3) {
            // The mean is cut to a whole number and must be strictly above the threshold: samples
            // 10, 20 and 31 give 61 / 3 = 20, which is not above 20.
            const BYTE v = (in[x] + in[x + 1] + in[x + 2]) / 3 > params.Threshold ? 255 : 0;
            wrong += row[x] != v || row[x + 1] != v || row[x + 2] != v;
        }
        for (std::size_t i = 3 * 2401; i < out->GetStride(); ++i)
            padding += row[i] != 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(padding, 0);
}

TEST_F(ImagingTest, HSLShiftReusedOnAnotherPictureReadsThatPicture)
{
    CHSL filter;
    CHSLParams params;
    params.Hue = 30;
    params.Lightness = 10;
    CDIBPtr out;
    // This first, smaller picture leaves the filter object with whatever state it keeps between
    // calls; the second call must not draw on it.
    ASSERT_TRUE(filter.Apply(out, Random24(3, 2, 1), params));
    const CDIBPtr larger = Random24(30, 9, 2);
    CDIBPtr again;
    ASSERT_TRUE(filter.Apply(again, larger, params));
    // The reused object is held against a separate run with the same settings, so leftovers from
    // the 3 x 2 picture would show.
    EXPECT_TRUE(SameImagePixels(again, RunFilter<CHSL>(larger, params)));

    // Saturation -100 greys, Lightness 100 whitens; grey pixels stay grey.
    CHSLParams grey;
    grey.Saturation = -100;
    const CDIBPtr greyed = RunFilter<CHSL>(larger, grey);
    ASSERT_TRUE(greyed);
    for (int x = 0; x < 30; ++x)
        EXPECT_TRUE(PixelAt(greyed, x, 4)[0] == PixelAt(greyed, x, 4)[1] &&
                    PixelAt(greyed, x, 4)[1] == PixelAt(greyed, x, 4)[2]);
    CHSLParams white;
    white.Lightness = 100;
    EXPECT_TRUE(SameImagePixels(RunFilter<CHSL>(larger, white), Flat24(30, 9, 255, 255, 255)));
}
