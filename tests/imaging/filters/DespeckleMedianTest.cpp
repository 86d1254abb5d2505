/*
 * Checks CDespeckle and CMedian sample by sample, on small pictures with written-out results and
 * on random ones against a second way of getting the same pixels. A test turns a list of numbers
 * into a picture with Grey, runs it through Despeckle or Median and reads the result back with
 * Samples, so input and expected output stand side by side as plain lists. Colour pictures are
 * checked by filtering their channels as separate grey pictures too. The two progress callbacks
 * share CallCount, which must be set to 0 before a filter runs with either. Thread and processor
 * counts outlive a test, so they are put back before the assertions.
 */
#include "FailingAllocation.h"
#include "ImagingTestSupport.h"
#include "TextureTestSupport.h"

#include "imaging/filters/adjust/CDespeckle.h"
#include "imaging/filters/adjust/CMedian.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using orquil::test::SameImagePixels;

namespace {

/// A grey picture from rows in memory order (8 or 16 bits).
CDIBPtr Grey(int bits, int width, const std::vector<int>& samples)
{
    // The height follows from the list: 63 samples at width 9 make 7 rows. The division rounds
    // down, so samples after the last full row would be dropped without a message.
    const int height = static_cast<int>(samples.size()) / width;
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, bits, bits == 8 ? 256 : 0, nullptr, nullptr, bits == 16, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The casts keep just the low bits, so a sample must fit its depth: 256 in an 8-bit
            // picture would be stored as 0.
            if (bits == 8)
                dib->GetScanLine(y)[x] = static_cast<BYTE>(samples[y * width + x]);
            else
                reinterpret_cast<WORD*>(dib->GetScanLine(y))[x] = static_cast<WORD>(samples[y * width + x]);
        }
    return dib;
}

// The inverse of Grey: rows are joined in memory order, and bytes beyond the width are left out.
// Depths other than 8 are read as one 16-bit word per pixel, so only 8-bit and 16-bit grey
// pictures give meaningful lists.
std::vector<int> Samples(const CDIBPtr& dib)
{
    std::vector<int> out;
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x)
            out.push_back(dib->GetBitCount() == 8 ? dib->GetScanLine(y)[x]
                                                  : reinterpret_cast<const WORD*>(dib->GetScanLine(y))[x]);
    return out;
}

// A size x size square of background with one odd sample in the middle. For size 5 that is index 2
// * 5 + 2 = 12. Sizes should be odd: size 4 has no middle, and the sample would land at index 10,
// right of and below it.
std::vector<int> Speck(int size, int background, int centre)
{
    std::vector<int> s(static_cast<std::size_t>(size) * size, background);
    s[(size / 2) * size + size / 2] = centre;
    return s;
}

// Each call makes its own filter and parameters, so no setting carries over from one case to the
// next. Callers test the returned handle for validity before they read pixels.
CDIBPtr Despeckle(const CDIBPtr& input)
{
    CDespeckle filter;
    CDespeckleParams params;
    // 16-bit grey is not among the accepted formats: the worker takes it as it stands.
    params.formatSwitch = input->GetBitCount() == 16 ? 0 : 1;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Shape 0 takes the whole 3 x 3 square, 1 the pixel with its edge neighbours, 2 the pixel with its
// diagonal neighbours. Strips are off unless a caller passes multiThread.
CDIBPtr Median(const CDIBPtr& input, int shape, int multiThread = 0)
{
    CMedian filter;
    CMedianParams params;
    params.Neighborhood = shape;
    params.multiThread = multiThread;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Shared by both callbacks and never reset by them. A count left from an earlier test would make
// StopAfterFirstRow stop at once and spoil the expected totals.
int CallCount = 0;
int StopAtFirst(void*, int, int)
{
    ++CallCount;
    return 0;
}
// Returns 1 on the first call and 0 on the second, so a filter that obeys the answer leaves
// CallCount at exactly 2.
int StopAfterFirstRow(void*, int, int) { return ++CallCount < 2; }

/// A 24-bit picture whose three channels are the three grey pictures.
CDIBPtr Interleave(const CDIBPtr& c0, const CDIBPtr& c1, const CDIBPtr& c2)
{
    // The size comes from the first picture alone, so the other two must be at least as large. All
    // three must be 8-bit, since one byte is taken per pixel.
    const int w = c0->GetWidth(), h = c0->GetHeight();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(w, h, 24, 0, nullptr, nullptr, false, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            dib->GetScanLine(y)[3 * x] = c0->GetScanLine(y)[x];
            dib->GetScanLine(y)[3 * x + 1] = c1->GetScanLine(y)[x];
            dib->GetScanLine(y)[3 * x + 2] = c2->GetScanLine(y)[x];
        }
    return dib;
}

// Sample c of a colour pixel must equal the same pixel of grey[c], the order in which Interleave
// stores them. A failed ASSERT leaves only this helper, at the first difference; the calling test
// goes on.
void ExpectChannelsMatch(const CDIBPtr& colour, const CDIBPtr (&grey)[3])
{
    for (int y = 0; y < colour->GetHeight(); ++y)
        for (int x = 0; x < colour->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(colour->GetScanLine(y)[3 * x + c], grey[c]->GetScanLine(y)[x]) << x << "," << y << " " << c;
}

} // namespace

// The expected values are exact, including the border and the uneven spots. In the dark speck's
// middle row the left end becomes 9 but the right end 8, so a change in the order of the filter's
// work can fail here even if the picture looks the same.
TEST_F(ImagingTest, DespeckleMovesSpecksTowardTheirBackground)
{
    // The size is the width handed to Grey, which works out the height from the input list.
    struct Case {
        const char* what;
        int bits, size;
        std::vector<int> input, output;
    };
    // One run lowers a full bright centre by 16 in 8 bits, 255 to 239, and by 16 * 256 = 4096 in
    // 16 bits, 65535 to 61439. The second run starts from the first one's output and goes on to
    // 223. The 16-bit speck of 100 is smaller than one step of 256 and must end at 0, not wrap to
    // a large value.
    const Case cases[] = {
        {"bright speck", 8, 5, Speck(5, 0, 255),
         {1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 239, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1}},
        {"bright speck, second run", 8, 5,
         {1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 239, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1},
         {1, 1, 1, 1, 1, 1, 2, 3, 3, 1, 1, 3, 223, 3, 1, 1, 3, 3, 2, 1, 1, 1, 1, 1, 1}},
        {"grey speck", 8, 5, Speck(5, 100, 200),
         {94, 97, 99, 97, 94, 97, 100, 99, 100, 97, 99, 99, 184, 99, 99, 97, 100, 99, 100, 97, 94, 97, 99, 97, 94}},
        {"dark speck", 8, 5, Speck(5, 10, 0),
         {4, 7, 9, 7, 4, 7, 10, 9, 9, 7, 9, 9, 10, 9, 8, 7, 9, 9, 9, 7, 4, 7, 9, 7, 4}},
        {"flat", 8, 5, std::vector<int>(25, 128),
         {122, 125, 127, 125, 122, 125, 128, 127, 127, 125, 127, 127, 128, 127, 127, 125, 127, 127, 128, 125, 122, 125,
          127, 125, 122}},
        {"16-bit speck does not wrap up", 16, 3, Speck(3, 0, 100), std::vector<int>(9, 0)},
        {"16-bit hole does not wrap down", 16, 3, Speck(3, 65535, 65400),
         {63743, 63999, 63999, 63999, 63999, 63999, 63743, 63999, 63743}},
        {"16-bit bright speck", 16, 5, Speck(5, 0, 65535),
         {0, 0, 0, 0, 0, 0, 0, 256, 256, 0, 0, 256, 61439, 256, 0, 0, 256, 256, 0, 0, 0, 0, 0, 0, 0}},
        {"one pixel", 8, 1, {255}, {239}},
        {"one pixel of 2", 8, 1, {2}, {1}},
        {"one pixel of 1", 8, 1, {1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CDIBPtr output = Despeckle(Grey(c.bits, c.size, c.input));
        ASSERT_TRUE(output.IsValid());
        EXPECT_EQ(Samples(output), c.output);
    }
    // Two pixels in one row each have a single neighbour, and both lose 14 where the lone pixel
    // above loses 16.
    const CDIBPtr pair = Despeckle(Grey(8, 2, {255, 255}));
    ASSERT_TRUE(pair.IsValid());
    EXPECT_EQ(Samples(pair), (std::vector<int>{241, 241}));
}

TEST_F(ImagingTest, DespeckleTreatsColourChannelsAsGreyPictures)
{
    const CDIBPtr grey[3] = {Grey(8, 9, std::vector<int>(63, 0)), Grey(8, 9, std::vector<int>(63, 0)),
                             Grey(8, 9, std::vector<int>(63, 0))};
    // A different number for each channel keeps the three pictures apart, so a filter that mixed
    // up or swapped channels would be noticed.
    for (int c = 0; c < 3; ++c)
        FillRandom(grey[c], 20 + c);
    const CDIBPtr colour = Despeckle(Interleave(grey[0], grey[1], grey[2]));
    ASSERT_TRUE(colour.IsValid());
    const CDIBPtr filtered[3] = {Despeckle(grey[0]), Despeckle(grey[1]), Despeckle(grey[2])};
    ExpectChannelsMatch(colour, filtered);

    // 64-bit pixels: the three colour words as 16-bit grey pictures.
    CDIBPtr wide = CDIBFactory::Acquire()->GetDIB(5, 5, 64, 0, nullptr, nullptr, false, 0);
    // The background must be known zeros, because a single word is set next and its neighbours are
    // part of the result.
    std::memset(wide->GetBits(), 0, wide->GetImageSize());
    // Four words make a pixel, so this is word 1 of the middle pixel. It must come out as 61439,
    // like the 16-bit bright speck in the table above, while word 0 of that pixel stays 0 and
    // shows that nothing leaks between channels.
    reinterpret_cast<WORD*>(wide->GetScanLine(2))[4 * 2 + 1] = 65535;
    const CDIBPtr out = Despeckle(wide);
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(reinterpret_cast<const WORD*>(out->GetScanLine(2))[4 * 2 + 1], 61439);
    EXPECT_EQ(reinterpret_cast<const WORD*>(out->GetScanLine(2))[4 * 2], 0);
}

// Pictures of four million pixels and more share each pass's rows over the thread team: the same
// bytes as one thread.
TEST_F(ImagingTest, DespeckleOfALargePictureIsTheSameOnAnyTeam)
{
    // 2048 x 2048 is 4194304 pixels, just over the four million at which the rows are shared.
    CDIBPtr large = CDIBFactory::Acquire()->GetDIB(2048, 2048, 8, 256, nullptr, nullptr, false, 0);
    ASSERT_TRUE(large.IsValid());
    FillRandom(large, 31);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const CDIBPtr alone = Despeckle(large);
    omp_set_num_threads(4);
    const CDIBPtr shared = Despeckle(large);
    // Restored before the first assertion, because a failed ASSERT returns at once and would leave
    // later tests with four threads.
    omp_set_num_threads(saved);
    ASSERT_TRUE(alone.IsValid());
    ASSERT_TRUE(shared.IsValid());
    EXPECT_TRUE(SameImagePixels(alone, shared));
    // Two untouched copies would also be equal to each other, so the output must differ from the
    // input as well.
    EXPECT_FALSE(SameImagePixels(alone, large)) << "random samples are specks";
}

TEST_F(ImagingTest, DespeckleWithoutMemoryForItsPlanesGivesNull)
{
    // Each work plane is the picture with a one-sample frame: (w + 2) x (h + 2) samples.
    for (int bits : {8, 16, 24, 64}) {
        SCOPED_TRACE(bits);
        CDIBPtr input = CDIBFactory::Acquire()->GetDIB(20, 10, bits, bits == 8 ? 256 : 0, nullptr, nullptr, bits == 16, 0);
        FillRandom(input, 4);
        // Samples of 16-bit and 64-bit pictures take two bytes. The plane of a 20 x 10 picture is
        // therefore 22 * 12 = 264 bytes for 8 and 24 bits and 528 bytes for the others.
        const std::size_t sample = bits == 16 || bits == 64 ? 2 : 1;
        CDespeckle filter;
        CDespeckleParams params;
        CDIBPtr output;
        // Declared after the input, so the picture itself is allocated normally. It ends with each
        // turn of the loop, which leaves the call after the loop unaffected.
        orquil::test::ScopedFailingAllocation failing(22 * 12 * sample);
        EXPECT_FALSE(filter.Apply(output, input, params).IsValid());
        EXPECT_FALSE(output.IsValid());
        // Proves that the null result came from the refused allocation and not from some earlier
        // rejection of the input.
        EXPECT_GE(failing.Failures(), 1);
    }
    // With the memory there, the same call works.
    CDIBPtr input = CDIBFactory::Acquire()->GetDIB(20, 10, 24);
    FillRandom(input, 4);
    CDespeckle filter;
    CDespeckleParams params;
    CDIBPtr output;
    EXPECT_TRUE(filter.Apply(output, input, params).IsValid());
}

TEST_F(ImagingTest, DespeckleStopsAtTheFirstReport)
{
    CDespeckle filter;
    CDespeckleParams params;
    params.progress = &StopAtFirst;
    CallCount = 0;
    CDIBPtr output;
    EXPECT_FALSE(filter.Apply(output, Grey(8, 5, Speck(5, 0, 255)), params).IsValid());
    // A count of 1 shows that the filter did not report again after it was told to stop.
    EXPECT_EQ(CallCount, 1);
}

TEST_F(ImagingTest, MedianNeighbourhoodsOnLinesAndSpecks)
{
    // 5 x 5, rows in memory order.
    std::vector<int> vertical(25, 0), horizontal(25, 0), diagonal(25, 0);
    // Each line has five samples of 255, too few to fill half of a square: an inner line pixel
    // sees 3 of 9, so shape 0 wipes out all three lines.
    for (int i = 0; i < 5; ++i) {
        vertical[i * 5 + 2] = 255;
        horizontal[2 * 5 + i] = 255;
        diagonal[i * 5 + i] = 255;
    }
    const std::vector<int> none(25, 0);
    std::vector<int> verticalKept = none, horizontalKept = none, diagonalKept = none;
    // With edge neighbours, an inner line pixel sees 255 three times in five and stays. An end
    // pixel has only four samples, 0, 0, 255, 255, and the lower middle is 0, so both ends are
    // lost.
    for (int i = 1; i <= 3; ++i) {
        verticalKept[i * 5 + 2] = 255;
        horizontalKept[2 * 5 + i] = 255;
    }
    // The line's two ends sit on corner pixels, each with the other 255 as its one diagonal neighbour.
    for (int i = 0; i < 5; ++i)
        diagonalKept[i * 5 + i] = 255;
    // The corner cross's corners take the lower of the pixel and its one diagonal neighbour.
    struct Case {
        const char* what;
        std::vector<int> input;
        int shape;
        std::vector<int> output;
    };
    const Case cases[] = {
        {"speck, square", Speck(5, 0, 255), 0, none},
        {"speck, edges", Speck(5, 0, 255), 1, none},
        {"speck, corners", Speck(5, 0, 255), 2, none},
        {"vertical, square", vertical, 0, none},
        {"vertical, edges", vertical, 1, verticalKept},
        {"vertical, corners", vertical, 2, none},
        {"horizontal, square", horizontal, 0, none},
        {"horizontal, edges", horizontal, 1, horizontalKept},
        {"horizontal, corners", horizontal, 2, none},
        {"diagonal, square", diagonal, 0, none},
        {"diagonal, edges", diagonal, 1, none},
        {"diagonal, corners", diagonal, 2, diagonalKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int bits : {8, 16}) {
            // Copies, because the table is shared by both depths. The factor 257 maps 255 to 65535
            // and leaves 0 alone, so one table serves 8 and 16 bits.
            std::vector<int> in = c.input, out = c.output;
            if (bits == 16)
                for (auto* v : {&in, &out})
                    for (int& s : *v)
                        s *= 257;
            const CDIBPtr output = Median(Grey(bits, 5, in), c.shape);
            ASSERT_TRUE(output.IsValid());
            EXPECT_EQ(Samples(output), out) << bits << " bits";
        }
    }
    // A corner pixel of the corner cross: the lower of itself and its one diagonal neighbour.
    EXPECT_EQ(Samples(Median(Grey(8, 3, {50, 0, 0, 0, 90, 0, 0, 0, 0}), 2))[0], 50);
    EXPECT_EQ(Samples(Median(Grey(8, 3, {50, 0, 0, 0, 20, 0, 0, 0, 0}), 2))[0], 20);
}

TEST_F(ImagingTest, MedianOfTinyPictures)
{
    struct Case {
        int width;
        std::vector<int> input;
        int shape;
        std::vector<int> output;
    };
    // With an even number of samples the lower middle wins. In the 2 x 2 picture the square sees
    // 10, 20, 30, 40 everywhere and gives 20. With edges, the pixel 40 sees 20, 30, 40 and gives
    // 30.
    const Case cases[] = {
        {2, {10, 20, 30, 40}, 0, {20, 20, 20, 20}},
        {2, {10, 20, 30, 40}, 1, {20, 20, 30, 30}},
        {2, {10, 20, 30, 40}, 2, {10, 20, 20, 10}}, // each the lower of itself and its diagonal
        {1, {70}, 0, {70}},
        {1, {70}, 2, {70}},
        {3, {10, 50, 30}, 0, {10, 30, 30}},         // one row: the samples inside
        {1, {10, 50, 30}, 1, {10, 30, 30}},         // one column
        {3, {10, 50, 30}, 2, {10, 50, 30}},
    };
    for (const Case& c : cases) {
        const CDIBPtr output = Median(Grey(8, c.width, c.input), c.shape);
        ASSERT_TRUE(output.IsValid());
        EXPECT_EQ(Samples(output), c.output) << c.width << " wide, shape " << c.shape;
    }
    // The selection helpers called directly, on unsorted input: nine values give the fifth
    // smallest, and four give the second smallest, 200.
    std::uint8_t nine[9] = {9, 1, 8, 2, 7, 3, 6, 4, 5};
    EXPECT_EQ(MedianOf9(nine), 5);
    std::uint16_t four[4] = {400, 100, 300, 200};
    EXPECT_EQ(SelectMedian(four, 4), 200);
}

// The square's median written out: the lower middle of the sorted samples of each channel that lie
// inside, on widths that leave every length of rest after the sixteen-sample blocks, in 8-bit grey,
// 16-bit grey and 24 bits.
TEST_F(ImagingTest, MedianSquareGivesTheSortedMiddleOnEveryWidth)
{
    for (int bits : {8, 16, 24})
        for (int width : {3, 4, 7, 17, 18, 23, 40, 61}) {
            const int height = 6;
            CDIBPtr input = CDIBFactory::Acquire()->GetDIB(width, height, bits, bits == 8 ? 256 : 0, nullptr, nullptr,
                                                           bits == 16, 0);
            // The second argument differs for every picture, for instance 817 for 8 bits and width
            // 17. Outside 16 bits the mask then keeps the top three bits of each byte, which
            // leaves eight levels from 0 to 224.
            FillRandom(input, static_cast<unsigned>(bits * 100 + width));
            // Few levels, so equal samples are common.
            if (bits != 16)
                for (int y = 0; y < height; ++y)
                    for (int i = 0; i < width * bits / 8; ++i)
                        input->GetScanLine(y)[i] &= 0xE0;
            const CDIBPtr output = Median(input, 0);
            ASSERT_TRUE(output.IsValid());
            const int m = bits == 24 ? 3 : 1;
            const auto sample = [&](const CDIBPtr& dib, int x, int y, int c) -> int {
                return bits == 16 ? reinterpret_cast<const WORD*>(dib->GetScanLine(y))[x]
                                  : dib->GetScanLine(y)[x * m + c];
            };
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < m; ++c) {
                        // A corner collects 4 samples, an edge pixel 6 and an inner one 9, so the
                        // index (n - 1) / 2 below is 1, 2 or 4. Neighbours outside are left out,
                        // not repeated from the border.
                        std::vector<int> near;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                                    near.push_back(sample(input, x + dx, y + dy, c));
                        std::sort(near.begin(), near.end());
                        ASSERT_EQ(sample(output, x, y, c), near[(near.size() - 1) / 2])
                            << bits << " bits, " << width << " wide, at " << x << ", " << y << " channel " << c;
                    }
        }
}

TEST_F(ImagingTest, MedianColourChannelsStripsAndProgress)
{
    const CDIBPtr grey[3] = {Grey(8, 13, std::vector<int>(13 * 11, 0)), Grey(8, 13, std::vector<int>(13 * 11, 0)),
                             Grey(8, 13, std::vector<int>(13 * 11, 0))};
    for (int c = 0; c < 3; ++c)
        FillRandom(grey[c], 40 + c);
    for (int shape : {0, 1, 2}) {
        const CDIBPtr colour = Median(Interleave(grey[0], grey[1], grey[2]), shape);
        ASSERT_TRUE(colour.IsValid());
        const CDIBPtr filtered[3] = {Median(grey[0], shape), Median(grey[1], shape), Median(grey[2], shape)};
        ExpectChannelsMatch(colour, filtered);
    }

    // Whole and in 2 or 4 strips: the same pixels, and 16-bit grey stays 16-bit grey.
    for (int bits : {8, 16, 24, 64}) {
        CDIBPtr input = CDIBFactory::Acquire()->GetDIB(17, 48, bits, bits == 8 ? 256 : 0, nullptr, nullptr, bits == 16, 0);
        FillRandom(input, bits);
        const CDIBPtr whole = Median(input, 0, 0);
        ASSERT_TRUE(whole.IsValid());
        for (int strips : {2, 4}) {
            // Set just around the one call and returned to 0 before the assertions, so a failure
            // cannot leave the forced count to later tests.
            SetFilterProcessorCountForTest(strips);
            const CDIBPtr split = Median(input, 0, 1);
            SetFilterProcessorCountForTest(0);
            ASSERT_TRUE(split.IsValid());
            EXPECT_EQ(split->GetPixelFormat(), whole->GetPixelFormat());
            // Only the bytes that hold pixels are compared: 17, 34, 51 or 136 per row. Anything
            // after them in a row is not part of the result.
            const std::size_t bytes = (17 * static_cast<std::size_t>(bits) + 7) / 8;
            for (int y = 0; y < 48; ++y)
                ASSERT_EQ(std::memcmp(split->GetScanLine(y), whole->GetScanLine(y), bytes), 0)
                    << bits << " bits, " << strips << " strips, row " << y;
        }
        if (bits == 16) {
            EXPECT_EQ(whole->GetPixelFormat(), 80);
        }
    }

    CMedian filter;
    CMedianParams params;
    // Without strips, one thread of calls reaches the unguarded counter, which keeps the expected
    // total of 2 exact.
    params.multiThread = 0;
    params.progress = &StopAfterFirstRow;
    CallCount = 0;
    CDIBPtr output;
    EXPECT_FALSE(filter.Apply(output, grey[0], params).IsValid());
    EXPECT_EQ(CallCount, 2);
}
