/*
 * Tests the resampling code by several independent measures: exact bytes where the answer is
 * known, contribution weights worked out by hand, agreement with libvips, stored hashes of the
 * output, and the mean level of ramps and grain. Pictures go in through ResampleDIB and ResizeDIB,
 * or through a CResample object whose CResampleParams also choose the arithmetic for 64-bit
 * sources. The hash test flips two switches that live outside those objects and must put them back
 * before later tests run. Sources come from fixed seeds or formulas, so each run sees the same
 * pictures.
 */
#include "ImagingTestSupport.h"

#include "imaging/CResample.h"
#include "imaging/FastScaling.h"
#include "imaging/ImageScaling.h"
#include "imaging/ResampleKernels.h"
#include "imaging/ResampleWithKernel.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

using orquil::test::ImagingTest;

namespace {

// Compares only width * bytes in each row, so padding is ignored. The pixel must be given in
// memory order, blue first for 24-bit and red first for 64-bit pictures.
bool AllPixelsEqual(const CDIBPtr& dib, const BYTE* pixel, int bytes)
{
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x)
            if (std::memcmp(dib->GetScanLine(y) + x * bytes, pixel, static_cast<std::size_t>(bytes)) != 0)
                return false;
    return true;
}

// A progress callback: 1 lets the work go on, 0 asks it to stop, which happens once the tenth step
// is reported.
int CancelAtTen(void*, int done, int)
{
    return done < 10 ? 1 : 0;
}

} // namespace

TEST_F(ImagingTest, EveryKernelKeepsAUniformImageUniform)
{
    const BYTE bgr[3] = {13, 200, 77};
    // The values sit at both ends of the 16-bit range: 65535 would show an overshoot past the top,
    // and 3 would show even one level lost to rounding.
    const WORD wide[4] = {1234, 65535, 3, 999};
    CDIBPtr colour = Factory().GetDIB(37, 23, 24);
    CDIBPtr deep = Factory().GetDIB(37, 23, 64);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            std::memcpy(colour->GetScanLine(y) + 3 * x, bgr, 3);
            std::memcpy(deep->GetScanLine(y) + 8 * x, wide, 8);
        }
    // One size shrinks both axes, one enlarges both, and the last leaves the width at 37 while the
    // height grows.
    const SIZE sizes[] = {{11, 7}, {80, 51}, {37, 60}};
    for (int filter = 0; filter <= 6; ++filter) {
        for (const SIZE& size : sizes) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " to " << size.cx << "x" << size.cy);
            // A uniform picture survives a kernel only if the weights of each target pixel add up
            // to exactly one after rounding. Negative lobes or a window cut at the edge must not
            // upset that sum.
            CDIBPtr out = ResampleDIB(colour, size, filter);
            ASSERT_TRUE(out);
            EXPECT_TRUE(AllPixelsEqual(out, bgr, 3));
            // A 64-bit source can take the integer or the single-precision path, and both have to
            // return the exact words.
            for (bool useFloat : {false, true}) {
                CResample resample;
                CResampleParams params;
                params.targetSize = size;
                params.filterId = filter;
                params.fastPathFlag = useFloat;
                CDIBPtr slot;
                CDIBPtr out64 = resample.Apply(slot, deep, params);
                ASSERT_TRUE(out64);
                ASSERT_EQ(out64->GetBitCount(), 64);
                EXPECT_TRUE(AllPixelsEqual(out64, reinterpret_cast<const BYTE*>(wide), 8));
            }
        }
    }
}

TEST_F(ImagingTest, TriangleAtEqualSizeReproducesTheSource)
{
    // 64-bit sources through the integer path: the single-precision path divides by 65535.
    for (int bits : {8, 24, 64}) {
        SCOPED_TRACE(bits);
        // The 8-bit case must be a grey buffer: a palette picture would come back with 24 bits and
        // could not be compared byte for byte.
        CDIBPtr source = bits == 8 ? Factory().GetGreyDIB(29, 17) : Factory().GetDIB(29, 17, bits);
        orquil::test::FillRandom(source, 7);
        CResample resample;
        CResampleParams params;
        params.targetSize = source->GetSize();
        // Filter 1 is the triangle. At equal size it gives the pixel itself the full weight and
        // its neighbours zero, so the output has to match exactly.
        params.filterId = 1;
        params.fastPathFlag = 0;
        CDIBPtr slot;
        CDIBPtr out = resample.Apply(slot, source, params);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->GetBitCount(), bits);
        // Padding is left out: at 24 bits a row has 29 * 3 = 87 pixel bytes in a stride of 88.
        const std::size_t rowBytes = 29 * static_cast<std::size_t>(bits) / 8;
        for (int y = 0; y < 17; ++y)
            EXPECT_EQ(std::memcmp(out->GetScanLine(y), source->GetScanLine(y), rowBytes), 0) << "row " << y;
    }
}

TEST(ContributionLists, EqualSizeTriangleAndCentredBoxShrink)
{
    // Target pixel 5 of 10 is centred on source pixel 5. The neighbours at distance 1 get weight 0
    // but stay in the list, and 65536 stands for a weight of one.
    const ContributionList same = BuildContributionList(5, 10, 10, TriangleKernel, 1.0);
    ASSERT_EQ(same.index.size(), 3u);
    EXPECT_EQ(same.weight, (std::vector<int>{0, 65536, 0}));
    EXPECT_EQ(same.index, (std::vector<int>{4, 5, 6}));
    // Four pixels to one with the box: every source pixel weighs a quarter (the old list shifted
    // the window and dropped the last pixel).
    const ContributionList box = BuildContributionList(0, 4, 1, BoxKernel, 0.5);
    std::vector<int> weightOf(4, 0);
    // Weights are gathered by source index, so the check does not depend on the order of the
    // entries or on entries of weight zero. A quarter of 65536 is 16384.
    for (std::size_t k = 0; k < box.index.size(); ++k)
        weightOf[static_cast<std::size_t>(box.index[k])] += box.weight[k];
    EXPECT_EQ(weightOf, (std::vector<int>{16384, 16384, 16384, 16384}));
}

TEST_F(ImagingTest, PaletteSourcesUseTheirColoursAndGreyIndexes)
{
    const auto palette = orquil::test::ColourPalette(256);
    CDIBPtr colour = Factory().GetDIB(9, 9, 8, 256, palette.data());
    CDIBPtr grey = Factory().GetGreyDIB(9, 9);
    for (int y = 0; y < 9; ++y) {
        // Both pictures hold the same byte, 42, but in the first it is a palette index and in the
        // second a grey level.
        std::memset(colour->GetScanLine(y), 42, 9);
        std::memset(grey->GetScanLine(y), 42, 9);
    }
    CDIBPtr colourOut = ResampleDIB(colour, SIZE{5, 5}, 5);
    ASSERT_TRUE(colourOut);
    ASSERT_EQ(colourOut->GetBitCount(), 24);
    // Entry 42 works out as blue 42 * 7 + 3 = 297, wrapped to 41, green 213, and blue-first order
    // then puts red 546, wrapped to 34, last. The result must show these colours and not the
    // index.
    const BYTE expected[3] = {palette[42].rgbBlue, palette[42].rgbGreen, palette[42].rgbRed};
    EXPECT_TRUE(AllPixelsEqual(colourOut, expected, 3));
    CDIBPtr greyOut = ResampleDIB(grey, SIZE{5, 5}, 5);
    ASSERT_TRUE(greyOut);
    EXPECT_EQ(greyOut->GetPixelFormat(), PF_GREY8);
    const BYTE level = 42;
    EXPECT_TRUE(AllPixelsEqual(greyOut, &level, 1));
}

TEST_F(ImagingTest, ScaledCopiesOfNarrowFormatsAreTrueColourOrGrey)
{
    // The filter hands its result back in the source's format: a scaled palette, 5-5-5 or 32-bit
    // picture would be quantised again unless it is widened first.
    const RGBQUAD twoColours[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}}; // red, blue
    const auto sixteen = orquil::test::ColourPalette(16);
    struct Case {
        const char* name;
        int bits;
        const RGBQUAD* palette;
        int colours;
        int sourceFormat;
        int expectedFormat;
        BYTE expected[3]; // blue, green, red (grey outputs: the first byte)
    };
    // The expected bytes follow from widening each source once: red 31 of 5 bits becomes 31 * 8 =
    // 248, not 255, and grey index 7 of 16 becomes 7 * 17 = 119. For 1-bit colour, index 1 is the
    // blue entry, hence 255 in the first byte.
    const Case cases[] = {
        {"1-bit colour", 1, twoColours, 2, PF_PALETTE1, PF_RGB24, {255, 0, 0}},
        {"4-bit colour", 4, sixteen.data(), 16, PF_PALETTE4, PF_RGB24,
         {sixteen[7].rgbBlue, sixteen[7].rgbGreen, sixteen[7].rgbRed}},
        {"5-5-5", 16, nullptr, 0, PF_RGB555, PF_RGB24, {0, 0, 248}},
        {"32-bit", 32, nullptr, 0, PF_RGB32, PF_RGB24, {10, 20, 30}},
        {"1-bit grey", 1, nullptr, 0, PF_GREY1, PF_GREY8, {255}},
        {"4-bit grey", 4, nullptr, 0, PF_GREY4, PF_GREY8, {119}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPtr source = Factory().GetDIB(12, 9, c.bits, c.colours, c.palette);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->GetPixelFormat(), c.sourceFormat);
        for (int y = 0; y < 9; ++y) {
            BYTE* row = source->GetScanLine(y);
            for (int x = 0; x < 12; ++x) {
                switch (c.bits) {
                // Pixel 0 is the highest bit of its byte. Every pixel of the row gets its bit set,
                // so the |= does not depend on what the buffer held before.
                case 1: row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8)); break; // index 1
                // One byte holds two pixels, so 0x77 gives index 7 to both, and the second visit
                // writes the same value again.
                case 4: row[x / 2] = 0x77; break;                                  // index 7
                case 16: reinterpret_cast<WORD*>(row)[x] = 0x7C00; break;          // red 31
                case 32: {
                    const BYTE pixel[4] = {10, 20, 30, 255};
                    std::memcpy(row + 4 * x, pixel, 4);
                    break;
                }
                }
            }
        }
        const int bytes = c.expectedFormat == PF_GREY8 ? 1 : 3;
        for (const SIZE size : {SIZE{6, 5}, SIZE{20, 15}}) {
            SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
            // Both entry points are run, since each of them has to widen the source before the
            // filter sees it.
            for (const CDIBPtr& out : {ResampleDIB(source, size, 5),
                                       ResizeDIB(source, size, RESIZE_RESAMPLE, nullptr, nullptr)}) {
                ASSERT_TRUE(out);
                EXPECT_EQ(out->GetPixelFormat(), c.expectedFormat);
                EXPECT_TRUE(AllPixelsEqual(out, c.expected, bytes));
            }
        }
    }
}

TEST_F(ImagingTest, SharpResamplerTakesGreyPicturesAndTheirOwnSize)
{
    // Method 7 of the quality scaler: grey pictures come back grey, and a picture already of the
    // asked size comes back as it is, instead of no picture at all.
    struct Case {
        const char* name;
        int bits;
        SIZE target;
    };
    const Case cases[] = {
        {"grey enlarged", 8, {80, 60}}, {"grey reduced", 8, {20, 15}},   {"grey same size", 8, {40, 30}},
        {"24-bit same size", 24, {40, 30}}, {"64-bit same size", 64, {40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPtr source = c.bits == 8 ? Factory().GetGreyDIB(40, 30) : Factory().GetDIB(40, 30, c.bits);
        ASSERT_TRUE(source);
        // Random content makes the same-size cases meaningful, as a shifted or filtered copy would
        // differ from it.
        orquil::test::FillRandom(source, 7);
        if (c.bits == 64) // the fourth channel is not part of the picture
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    reinterpret_cast<WORD*>(source->GetScanLine(y))[4 * x + 3] = 0;
        const CDIBPtr out = ResampleDIB(source, c.target, 7);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetPixelFormat(), source->GetPixelFormat());
        EXPECT_EQ(out->GetWidth(), c.target.cx);
        EXPECT_EQ(out->GetHeight(), c.target.cy);
        // At the same size whole rows are compared. Forty pixels make 40, 120 or 320 bytes, all
        // multiples of 4, so the stride contains no padding whose contents could differ.
        if (c.target.cx == 40 && c.target.cy == 30) {
            for (int y = 0; y < 30; ++y)
                EXPECT_EQ(std::memcmp(out->GetScanLine(y), source->GetScanLine(y), out->GetStride()), 0) << y;
        }
    }
    // A flat grey picture stays flat through the sharp resampler's two passes.
    CDIBPtr flat = Factory().GetGreyDIB(40, 30);
    for (int y = 0; y < 30; ++y)
        std::memset(flat->GetScanLine(y), 120, 40);
    const CDIBPtr larger = ResampleDIB(flat, SIZE{90, 70}, 7);
    ASSERT_TRUE(larger);
    // A rim of two pixels is left out, and inside it one level of rounding is allowed.
    for (int y = 2; y < 68; ++y)
        for (int x = 2; x < 88; ++x)
            ASSERT_NEAR(larger->GetScanLine(y)[x], 120, 1) << x << "," << y;
}

TEST_F(ImagingTest, CancelAndBadMethodGiveNull)
{
    CDIBPtr source = Factory().GetDIB(300, 40, 24);
    orquil::test::FillRandom(source, 1);
    // The methods run from 0 to 7, so these two are the nearest values outside the range.
    for (int filter : {-1, 8}) {
        EXPECT_FALSE(ResampleDIB(source, SIZE{100, 20}, filter));
    }
    // A cancelled run gives no picture at all, not a partly filled one.
    EXPECT_FALSE(ResizeDIB(source, SIZE{600, 80}, RESIZE_RESAMPLE, CancelAtTen, nullptr));
    CDIBPtr result;
    // This lower-level call refuses a grey picture for method 7 with the code 2, although
    // ResampleDIB accepts grey for that method. A return of 0 means success.
    EXPECT_EQ(ResampleDIBWithFilter(Factory().GetGreyDIB(20, 20), result, SIZE{10, 10}, 7, nullptr, nullptr), 2);
    EXPECT_EQ(ResampleDIBWithFilter(source, result, SIZE{150, 20}, 5, nullptr, nullptr), 0);
    EXPECT_TRUE(result);
}

TEST_F(ImagingTest, TinySourcesEnlargeWithoutRecursion)
{
    CDIBPtr tiny = Factory().GetDIB(2, 2, 24);
    orquil::test::FillRandom(tiny, 5);
    // An area average is requested for an enlargement, from a source of only 2 x 2 pixels. Coming
    // back at all is part of the check.
    CDIBPtr big = ResizeDIB(tiny, SIZE{10, 10}, RESIZE_AREA_AVERAGE, nullptr, nullptr);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->GetWidth(), 10);
    // A source of a single row leaves the vertical pass without neighbours, so the filter's window
    // reaches past the picture on both sides.
    CDIBPtr line = ResampleDIB(Factory().GetDIB(100, 1, 24), SIZE{200, 2}, 5);
    EXPECT_TRUE(line);
}

namespace {

// A chart of gradients and low-frequency waves, where a half-pixel offset would show.
CDIBPtr TestChart(CDIBFactory& factory, int size)
{
    CDIBPtr chart = factory.GetDIB(size, size, 24);
    for (int y = 0; y < size; ++y) {
        BYTE* row = chart->GetScanLine(y);
        for (int x = 0; x < size; ++x) {
            const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            // The wave stays between 7.5 and 247.5, so the cast to BYTE cannot wrap and add hard
            // edges to a chart that is meant to be smooth.
            row[3 * x] = static_cast<BYTE>(127.5 + 120 * std::sin(6.2831853 * (3 * u + 2 * v)));
            row[3 * x + 1] = static_cast<BYTE>(255 * u * v);
            row[3 * x + 2] = static_cast<BYTE>(127.5 + 120 * std::cos(6.2831853 * 5 * u) * std::sin(6.2831853 * 4 * v));
        }
    }
    return chart;
}

// Returns the ratio of peak signal to noise in decibels; higher means more alike. Identical input
// would divide by zero and therefore gets the fixed value 99. The limit of 40 used below
// corresponds to a mean squared error of about 6.5, or roughly 2.5 levels.
double Psnr(const BYTE* a, const BYTE* b, std::size_t n)
{
    double squared = 0;
    for (std::size_t i = 0; i < n; ++i)
        squared += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = squared / n;
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

TEST_F(ImagingTest, DownscaleAgreesWithLibvips)
{
    // libvips has to be initialised before its other functions are called; 0 means success.
    ASSERT_EQ(VIPS_INIT("test_imaging"), 0);
    const int size = 512, factor = 4, out = size / factor;
    CDIBPtr chart = TestChart(Factory(), size);
    struct Case {
        int filter;
        VipsKernel kernel;
    };
    for (const Case c : {Case{1, VIPS_KERNEL_LINEAR}, Case{5, VIPS_KERNEL_LANCZOS3}, Case{6, VIPS_KERNEL_MITCHELL}}) {
        SCOPED_TRACE(c.filter);
        CDIBPtr ours = ResampleDIB(chart, SIZE{out, out}, c.filter);
        ASSERT_TRUE(ours);
        // libvips does not copy this memory, so chart must outlive the image. It also expects
        // tightly packed rows, which holds because 512 * 3 = 1536 is a multiple of 4 and needs no
        // padding. Bottom-up rows and blue-first channels do no harm, as both scalers see the same
        // order.
        VipsImage* in =
            vips_image_new_from_memory(chart->GetBits(), chart->GetImageSize(), size, size, 3, VIPS_FORMAT_UCHAR);
        ASSERT_NE(in, nullptr);
        VipsImage* reduced = nullptr;
        // The list of optional arguments has to end with a null pointer.
        ASSERT_EQ(vips_reduce(in, &reduced, double(factor), double(factor), "kernel", c.kernel, nullptr), 0);
        std::size_t bytes = 0;
        auto* theirs = static_cast<BYTE*>(vips_image_write_to_memory(reduced, &bytes));
        ASSERT_EQ(bytes, static_cast<std::size_t>(out * out * 3));
        // A row of our result takes 128 * 3 = 384 bytes, again without padding, so both buffers
        // can be compared as one flat run of bytes.
        EXPECT_GE(Psnr(ours->GetBits(), theirs, bytes), 40.0);
        // The buffer was allocated by the library for the caller and is released with g_free,
        // while the two images are reference counted.
        g_free(theirs);
        g_object_unref(reduced);
        g_object_unref(in);
    }
}

namespace {

// A photo-like picture: flat patches (where the sums are skipped), gradients and grain.
CDIBPtr PinPicture(CDIBFactory& factory, int bits, bool palette, int width, int height)
{
    static const auto colours = orquil::test::ColourPalette(256);
    CDIBPtr dib = palette     ? factory.GetDIB(width, height, 8, 256, colours.data())
                  : bits == 8 ? factory.GetGreyDIB(width, height)
                              : factory.GetDIB(width, height, bits);
    // The stored hashes depend on this exact sequence. A number is drawn for every byte, even in
    // flat patches where it goes unused, so the grain elsewhere does not depend on where the
    // patches lie.
    std::mt19937 random(29);
    const int bytes = bits / 8;
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytes; ++c) {
                // Patches measure 13 x 11 pixels, and those whose column and row numbers add up to
                // a multiple of 3 are flat, about a third of them.
                const bool flat = ((x / 13) + (y / 11)) % 3 == 0;
                const int grain = static_cast<int>(random() % 23);
                // Bytes are set one by one, so in a 64-bit picture the low and high halves of a
                // word get different values. Larger sums wrap in the cast.
                row[x * bytes + c] =
                    static_cast<BYTE>(flat ? 40 * c + 17 * ((x / 13) % 5) : (x * 5 + y * 3 + 61 * c + grain) & 255);
            }
    }
    return dib;
}

// Continues a running hash, so that several pictures can be folded into one value. Size and depth
// go in before the pixels, which keeps pictures with equal bytes but different shapes apart. Each
// step depends on the one before, so bytes that merely change places alter the result; padding is
// not included.
std::uint64_t HashRows(std::uint64_t hash, const CDIBPtr& dib)
{
    const auto mix = [&hash](unsigned v) { hash = (hash ^ v) * 1099511628211ULL; };
    mix(static_cast<unsigned>(dib->GetWidth()));
    mix(static_cast<unsigned>(dib->GetHeight()));
    mix(static_cast<unsigned>(dib->GetBitCount()));
    const std::size_t rowBytes = static_cast<std::size_t>(dib->GetWidth()) * dib->GetBitCount() / 8;
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            mix(dib->GetScanLine(y)[i]);
    return hash;
}

} // namespace

// Every method the resize page offers, on grey, palette, colour and wide colour pictures, over shrinks, enlargements, mixed and
// extreme sizes, pinned by hash so that faster passes keep every byte.
TEST_F(ImagingTest, ResamplePinsKeepEveryByte)
{
    struct Case {
        int bits;
        bool palette, useFloat;
        int method;
        std::uint64_t hash;
    };
    // Each hash covers the outputs for all the sizes below, chained in their order. Changing
    // PinPicture, HashRows or the list of sizes therefore invalidates the whole table. Method 7
    // has the same hash with and without useFloat, as that flag makes no difference to it.
    const Case cases[] = {
        {8, false, false, 0, 0x245bcf1c44d2498a},
        {8, false, false, 1, 0x9b954c1ecf0ef745},
        {8, false, false, 2, 0xb2143975f763f254},
        {8, false, false, 3, 0xf285e6d0cbc5ce5e},
        {8, false, false, 4, 0x1a3c39451b364863},
        {8, false, false, 5, 0x2574974ecc866aa5},
        {8, false, false, 6, 0xbd24d2324740c59b},
        {8, false, false, 7, 0x69aa911122475265},
        {8, true, false, 0, 0x307ed6f29d7d4094},
        {8, true, false, 1, 0x4d934dac3971f31f},
        {8, true, false, 2, 0xca8120d01b4ac942},
        {8, true, false, 3, 0x7e4e18cffa625887},
        {8, true, false, 4, 0x4f7e87a15f7ad3eb},
        {8, true, false, 5, 0xb16d39beca8cd554},
        {8, true, false, 6, 0x2f06e820a3363197},
        {8, true, false, 7, 0x3688d3f6645ebf13},
        {24, false, false, 0, 0x616f85496abaed72},
        {24, false, false, 1, 0x3985b731f57a629f},
        {24, false, false, 2, 0x84f63b93ae6f5252},
        {24, false, false, 3, 0xa39af04a6ef4f208},
        {24, false, false, 4, 0x18c819ddb739e953},
        {24, false, false, 5, 0xc69b17665396cd73},
        {24, false, false, 6, 0x35d6ca46f74a886},
        {24, false, false, 7, 0xb6b9a3863a699e60},
        {64, false, false, 0, 0xb746d509592d3879},
        {64, false, false, 1, 0xdcad93d49219195},
        {64, false, false, 2, 0x10983a62a7dd644e},
        {64, false, false, 3, 0xfd6f8a8b1317c9aa},
        {64, false, false, 4, 0x1d2e0c55ac6ac5b9},
        {64, false, false, 5, 0xec11c336c26a8ea9},
        {64, false, false, 6, 0x9d3656487398e68c},
        {64, false, false, 7, 0x42bf13c352c595fd},
        {64, false, true, 0, 0xd3c5c8b23525088},
        {64, false, true, 1, 0xdf0a11a5c7a46746},
        {64, false, true, 2, 0x410d5ed0c0cb7dd3},
        {64, false, true, 3, 0xecbb69795561b96e},
        {64, false, true, 4, 0xc1103e82776cf339},
        {64, false, true, 5, 0x6a4a659ff53570d9},
        {64, false, true, 6, 0xf186032f77030258},
        {64, false, true, 7, 0x42bf13c352c595fd},
    };
    // The source is 157 x 113, so the list includes its own size, shapes that shrink one axis
    // while enlarging the other, and a single pixel.
    const SIZE sizes[] = {{78, 56},  {300, 217}, {61, 190}, {157, 113}, {20, 14},
                          {7, 5},    {150, 3},   {3, 160},  {401, 29},  {1, 1}};
    // The row passes with and without vector sums, and the column blocks.
    for (const int mode : {0, 1, 2}) {
        const bool plain = mode == 1, columns = mode == 2;
        // Both switches are set on every round, so the plain sums of mode 1 are off again when
        // mode 2 runs. All three modes are held to the same hashes and so must agree to the last
        // byte.
        UsePlainResampleSumsForTest(plain);
        UseColumnBlockResampleForTest(columns);
        for (const Case& c : cases) {
            const CDIBPtr source = PinPicture(Factory(), c.bits, c.palette, 157, 113);
            std::uint64_t hash = 14695981039346656037ULL;
            for (const SIZE& size : sizes) {
                // A new object for each size keeps anything it may have stored from reaching the
                // next result.
                CResample resample;
                CResampleParams params;
                params.targetSize = size;
                params.filterId = c.method;
                params.sharpness = 1.0f;
                params.option = 1;
                params.fastPathFlag = c.useFloat;
                CDIBPtr slot;
                const CDIBPtr out = resample.Apply(slot, source, params);
                // A missing picture is mixed in as a value of its own, so a size that suddenly
                // fails, or suddenly works, changes the hash.
                hash = out ? HashRows(hash, out) : (hash ^ 0xFFu) * 1099511628211ULL;
            }
            EXPECT_EQ(hash, c.hash) << c.bits << "-bit" << (c.palette ? " palette" : "") << (c.useFloat ? " float" : "") << ", method " << c.method
                                    << (plain ? ", plain sums" : "") << (columns ? ", column blocks" : "") << " 0x"
                                    << std::hex << hash;
        }
    }
    // The switches outlast the test, so they are put back for the tests that follow.
    UsePlainResampleSumsForTest(false);
    UseColumnBlockResampleForTest(false);
}

namespace {

// The sample value of a memory-ordered pixel channel, 8 or 16 bits.
double Level(const CDIBPtr& dib, int x, int memoryRow, int channel)
{
    const BYTE* row = dib->GetScanLine(memoryRow);
    if (dib->GetBitCount() == 64) {
        std::uint16_t v;
        // Copying the two bytes avoids reading the row through a pointer of another type.
        std::memcpy(&v, row + 8 * x + 2 * channel, 2);
        return v;
    }
    return row[x * (dib->GetBitCount() / 8) + channel];
}

} // namespace

// A linear ramp is reproduced by every kernel at the target pixel's centre, and a flat grey stays
// its level: rounding errors then average to nothing, where truncation loses half a level.
TEST_F(ImagingTest, ResizedRampsAndFlatGreyKeepTheirMeanLevel)
{
    // The ramp peaks at 10 + 119 + 109 = 238, so it fits 8 bits without clipping, which would bend
    // the ramp and shift the mean.
    const int sw = 120, sh = 110;
    struct Case {
        int method;
        SIZE target;
    };
    // The two-pass method only in its cubic mode (targets above two thirds of the source).
    const Case cases[] = {{0, {97, 89}},  {1, {97, 89}},  {2, {97, 89}},  {3, {97, 89}},   {4, {97, 89}},
                          {5, {97, 89}},  {6, {97, 89}},  {7, {97, 89}},  {1, {41, 37}},   {5, {41, 37}},
                          {6, {41, 37}},  {5, {173, 151}}, {6, {173, 151}}, {7, {173, 151}}, {4, {173, 151}}};
    for (const int bits : {8, 24, 64}) {
        // For 64-bit pictures only the three colour channels are measured, though the loop below
        // fills the fourth as well.
        const int channels = bits == 64 ? 3 : bits / 8;
        // Low 16-bit levels too: there the weights' own precision stays far below a level.
        const double slopeX = 1, slopeY = 1, base = 10, flatLevel = 128;
        for (const bool flat : {false, true}) {
            CDIBPtr source = bits == 8 ? Factory().GetGreyDIB(sw, sh) : Factory().GetDIB(sw, sh, bits);
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x)
                    for (int c = 0; c < (bits == 64 ? 4 : channels); ++c) {
                        // Memory row y holds picture row sh - 1 - y; the ramp runs in memory order.
                        const double value = flat ? flatLevel : base + slopeX * x + slopeY * y;
                        BYTE* row = source->GetScanLine(y);
                        if (bits == 64) {
                            const auto v = static_cast<std::uint16_t>(value);
                            std::memcpy(row + 8 * x + 2 * c, &v, 2);
                        } else {
                            row[x * channels + c] = static_cast<BYTE>(value);
                        }
                    }
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << bits << "-bit " << (flat ? "flat" : "ramp") << ", method "
                                                << c.method << " to " << c.target.cx << "x" << c.target.cy);
                if (c.method == 7 && bits == 8)
                    continue; // the two-pass resampler takes colour only
                if (c.method == 0 && !flat)
                    continue; // the box's window is not centred on every target pixel
                CResample resample;
                CResampleParams params;
                params.targetSize = c.target;
                params.filterId = c.method;
                params.sharpness = 1.0f;
                params.option = 0;
                params.fastPathFlag = 0;
                CDIBPtr slot;
                const CDIBPtr out = resample.Apply(slot, source, params);
                ASSERT_TRUE(out);
                const double scaleX = static_cast<double>(sw) / c.target.cx;
                const double scaleY = static_cast<double>(sh) / c.target.cy;
                // The kernels' support reaches past the edges near them: the inner part only.
                const int marginX = c.target.cx / 6, marginY = c.target.cy / 6;
                double error = 0;
                int count = 0;
                for (int j = marginY; j < c.target.cy - marginY; ++j)
                    for (int i = marginX; i < c.target.cx - marginX; ++i) {
                        // Maps the centre of a target pixel to source coordinates. From 120 to 41
                        // columns, pixel 20 gives 20.5 * 120 / 41 - 0.5 = 59.5, the exact middle
                        // of columns 0 to 119. Without the half-pixel terms the expected ramp
                        // would be offset.
                        const double cx = (i + 0.5) * scaleX - 0.5, cy = (j + 0.5) * scaleY - 0.5;
                        const double expected = flat ? flatLevel : base + slopeX * cx + slopeY * cy;
                        for (int ch = 0; ch < channels; ++ch) {
                            // The sign is kept, so errors up and down cancel and only a steady
                            // drift in one direction remains.
                            error += Level(out, i, j, ch) - expected;
                            ++count;
                        }
                    }
                // In levels of the output's own depth.
                EXPECT_LT(std::fabs(error / count), 0.1) << "mean error " << error / count;
            }
        }
    }
}

// The fast box shrink of grain: each block's average, rounded, so the picture keeps its level (a
// 2 x 2 average ties a quarter of the time, and its halves go up).
TEST_F(ImagingTest, BoxShrinkOfGrainKeepsItsMeanLevel)
{
    CDIBPtr source = Factory().GetDIB(256, 192, 24);
    orquil::test::FillRandom(source, 11);
    // Both factors divide 256 and 192, so the blocks are whole. Rounding halves up adds a small
    // drift: averages of 16 values tie about one time in 16, which costs 0.5 / 16 = 0.03 levels.
    // For a 2 x 2 average it would be 0.5 / 4 = 0.125, above the limit of 0.1.
    for (const int factor : {4, 8}) {
        SCOPED_TRACE(factor);
        CDIBPtr scaled;
        ASSERT_EQ(CreateScaledDIB(source, scaled, SIZE{256 / factor, 192 / factor}, 1), 1);
        double error = 0;
        int count = 0;
        for (int r = 0; r < 192 / factor; ++r)
            for (int c = 0; c < 256 / factor; ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    // The reference is the exact, unrounded block average. Source and result are
                    // both read in memory order, so row r of the result covers source rows factor
                    // * r onwards without a flip.
                    double sum = 0;
                    for (int dy = 0; dy < factor; ++dy)
                        for (int dx = 0; dx < factor; ++dx)
                            sum += source->GetScanLine(factor * r + dy)[3 * (factor * c + dx) + ch];
                    error += scaled->GetScanLine(r)[3 * c + ch] - sum / (factor * factor);
                    ++count;
                }
        EXPECT_LT(std::fabs(error / count), 0.1) << "mean error " << error / count;
    }
}
