/*
 * Converts small images between pixel formats and checks the resulting bytes, format numbers and
 * handles. The round-trip test sends a 24-bit picture through two formats and back, using Image to
 * build the source and ExpectSamePixels to compare the ends. The other tests pin single values,
 * the cases where the source handle itself comes back, cancelling through the progress callback,
 * and the conversions that are refused.
 */
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ConvertDIBToFormat.h"
#include "imaging/PixelFormatConverters.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <cstring>
#include <vector>

namespace {

using orquil::test::ImagingTest;

class PixelFormatTest : public ImagingTest {
protected:
    // A 24-bit image of w x h whose pixels cycle through the given colours (blue, green, red).
    CDIBPtr Image(const std::vector<std::array<BYTE, 3>>& colours, int w = 13, int h = 7)
    {
        CDIBPtr dib = Factory().GetDIB(w, h, 24);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                // The row term shifts the cycle from line to line: two colours form a
                // checkerboard, while four colours appear in the order 0, 3, 2, 1 along row 0.
                const auto& c = colours[static_cast<std::size_t>((x * 3 + row * 5) % colours.size())];
                std::copy(c.begin(), c.end(), dib->GetScanLine(row) + 3 * x);
            }
        return dib;
    }

    // The fatal assertions need a function returning void and leave only this helper, so the
    // calling loop goes on to the next pair. Both images must be 24-bit. Only the 3 * width pixel
    // bytes of a row are compared, so padding may differ.
    static void ExpectSamePixels(const CDIBPtr& a, const CDIBPtr& b, const std::string& what)
    {
        ASSERT_TRUE(a && b) << what;
        ASSERT_EQ(a->GetWidth(), b->GetWidth()) << what;
        ASSERT_EQ(a->GetHeight(), b->GetHeight()) << what;
        for (int row = 0; row < a->GetHeight(); ++row)
            ASSERT_EQ(0, std::memcmp(a->GetScanLine(row), b->GetScanLine(row), 3 * a->GetWidth()))
                << what << " row " << row;
    }
};

struct ContentClass {
    const char* name;
    std::vector<std::array<BYTE, 3>> colours;
    std::vector<int> formats; // formats that hold these colours exactly
};

// Every pair of formats that holds the content exactly round-trips through each other back to 24-bit.
TEST_F(PixelFormatTest, LosslessPairsRoundTrip)
{
    std::vector<std::array<BYTE, 3>> greys;
    // The steps of 17 spread sixteen greys evenly from 0 to 15 * 17 = 255.
    for (int i = 0; i < 16; ++i)
        greys.push_back({static_cast<BYTE>(17 * i), static_cast<BYTE>(17 * i), static_cast<BYTE>(17 * i)});
    // Each component of the 5-bit colours is a multiple of 8, so dropping its low three bits loses
    // nothing: 200 is 25 * 8.
    const std::vector<ContentClass> classes = {
        {"black and white", {{0, 0, 0}, {255, 255, 255}}, {40, 48, 65, 68, 72, 80, 132, 136}},
        {"16 greys", greys, {40, 48, 68, 72, 80, 132, 136}},
        {"5-bit colours", {{8, 16, 248}, {0, 128, 64}, {200, 40, 96}, {248, 248, 0}}, {37, 40, 48, 132, 136}},
    };
    for (const ContentClass& content : classes) {
        std::vector<RGBQUAD> palette;
        // The colours are stored blue, green, red, which is also the field order of RGBQUAD.
        for (const auto& c : content.colours)
            palette.push_back(RGBQUAD{c[0], c[1], c[2], 0});
        const int count = static_cast<int>(palette.size());
        const CDIBPtr original = Image(content.colours);
        bool greyContent = true;
        for (const auto& c : content.colours)
            greyContent = greyContent && c[0] == c[1] && c[1] == c[2];
        // A palette format whose palette happens to be all grey reads as the grey format.
        auto expected = [&](int format) {
            // With grey content 132 is expected to come back as 68 and 136 as 72; other numbers
            // stay as requested.
            return greyContent && (format == 132 || format == 136) ? format - 64 : format;
        };
        for (int first : content.formats)
            for (int second : content.formats) {
                const std::string what =
                    std::string(content.name) + ": 40 > " + std::to_string(first) + " > " + std::to_string(second);
                // The palette goes into both steps so that a palette format has an exact entry for
                // each colour. The pairs include a format with itself, and the second step starts
                // from whatever format the first one really produced.
                CDIBPtr a = ConvertDIBPixelFormat(original, first, nullptr, nullptr, palette.data(), count);
                ASSERT_TRUE(a) << what;
                EXPECT_EQ(a->GetPixelFormat(), expected(first)) << what;
                CDIBPtr b = ConvertDIBPixelFormat(a, second, nullptr, nullptr, palette.data(), count);
                ASSERT_TRUE(b) << what;
                EXPECT_EQ(b->GetPixelFormat(), expected(second)) << what;
                ExpectSamePixels(original, ConvertDIBPixelFormat(b, 40, nullptr, nullptr, nullptr, 0), what);
            }
    }
}

TEST_F(PixelFormatTest, SameFormatIsTheSameHandle)
{
    CDIBPtr rgb = Factory().GetDIB(4, 4, 24);
    // Equal handles mean that no copy was made: a caller that writes to the result also changes
    // the source.
    EXPECT_EQ(ConvertDIBPixelFormat(rgb, 40, nullptr, nullptr, nullptr, 0), rgb);
    EXPECT_EQ(ConvertDIBTo24Or48(rgb, nullptr, nullptr), rgb);
    CDIBPtr grey = Factory().GetGreyDIB(4, 4);
    EXPECT_EQ(ConvertDIBPixelFormat(grey, 72, nullptr, nullptr, nullptr, 0), grey);
    // With a palette an 8-bit buffer is mapped into it: a new buffer.
    const auto palette = orquil::test::ColourPalette(256);
    CDIBPtr colour = Factory().GetDIB(4, 4, 8, 256, palette.data());
    CDIBPtr mapped = ConvertDIBPixelFormat(colour, 136, nullptr, nullptr, palette.data(), 256);
    ASSERT_TRUE(mapped);
    EXPECT_NE(mapped, colour);
    // Refusal shows as an empty handle, both for an empty source and for the format number 41.
    EXPECT_FALSE(ConvertDIBPixelFormat(CDIBPtr(), 40, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(ConvertDIBPixelFormat(rgb, 41, nullptr, nullptr, nullptr, 0));
}

TEST_F(PixelFormatTest, GreyAndOneBitTargets)
{
    // Pure red, green, blue and white to 8-bit grey.
    CDIBPtr colours = Image({{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}}, 4, 1);
    const BYTE layout[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    // Image would place these four colours in the order 0, 3, 2, 1, so the row is overwritten to
    // put colour x in column x.
    for (int x = 0; x < 4; ++x)
        std::copy(layout[x], layout[x] + 3, colours->GetScanLine(0) + 3 * x);
    CDIBPtr grey = ConvertDIBPixelFormat(colours, 72, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(grey);
    const BYTE* g = grey->GetScanLine(0);
    // The values fit the usual luma weights with the fraction dropped: green is 0.587 * 255 =
    // 149.685 and gives 149, where rounding would give 150.
    EXPECT_EQ(g[0], 76);
    EXPECT_EQ(g[1], 149);
    EXPECT_EQ(g[2], 29);
    EXPECT_EQ(g[3], 255);
    // A colour 1-bit target comes out as black and white.
    CDIBPtr bw = ConvertDIBPixelFormat(colours, 129, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(bw);
    EXPECT_EQ(bw->GetPixelFormat(), 65);
    // 16-bit grey to 24-bit takes the high byte.
    CDIBPtr grey16 = Factory().GetDIB(2, 1, 16, 0, nullptr, nullptr, true);
    BYTE* w = grey16->GetScanLine(0);
    // The words are stored low byte first, as 0x12FF and 0xAB00. Rounding would turn the first
    // into 0x13, and reading the wrong byte would give 0xFF, so both mistakes would show.
    w[0] = 0xFF;
    w[1] = 0x12;
    w[2] = 0x00;
    w[3] = 0xAB;
    CDIBPtr rgb = ConvertDIBPixelFormat(grey16, 40, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->GetScanLine(0)[0], 0x12);
    // Byte 5 is the last channel of the second pixel.
    EXPECT_EQ(rgb->GetScanLine(0)[5], 0xAB);
    // White becomes 65535 in 16-bit grey; 16-bit grey becomes 64-bit with the value thrice.
    CDIBPtr white = Image({{255, 255, 255}}, 3, 2);
    CDIBPtr wide = Convert24ToGrey16(white, nullptr, nullptr);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetScanLine(0)[0], 0xFF);
    EXPECT_EQ(wide->GetScanLine(0)[1], 0xFF);
    EXPECT_EQ(ConvertDIBTo24Or48(wide, nullptr, nullptr)->GetPixelFormat(), PF_RGB64);
}

TEST_F(PixelFormatTest, MedianCutTargetAndCancel)
{
    CDIBPtr image = Factory().GetDIB(40, 30, 24);
    orquil::test::FillRandom(image, 9);
    // A count without a palette leaves the choice of colours to the converter, with 50 as the
    // upper limit.
    CDIBPtr eight = ConvertDIBPixelFormat(image, 136, nullptr, nullptr, nullptr, 50);
    ASSERT_TRUE(eight);
    EXPECT_LE(static_cast<int>(eight->GetHeader()->biClrUsed), 50);
    int calls = 0;
    // Returning 1 lets the conversion go on and 0 stops it, here once half of the total is
    // reached. The lambda captures nothing, so that it can be passed as a plain function, and
    // counts through the user pointer.
    auto cancelHalfway = [](void* user, int done, int total) {
        ++*static_cast<int*>(user);
        return done < total / 2 ? 1 : 0;
    };
    EXPECT_FALSE(ConvertDIBPixelFormat(image, 136, cancelHalfway, &calls, nullptr, 0));
    // A conversion that failed before reporting any progress would also give an empty handle; the
    // count rules that out.
    EXPECT_GT(calls, 0);
}

TEST_F(PixelFormatTest, GenericConverterRefusesWhatItCannotRead)
{
    CDIBPtr wide = Factory().GetDIB(4, 4, 64);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    // A return of 0 means refused. The output pointer starts as null and must still be null after
    // the first two refusals.
    EXPECT_EQ(
        ConvertDIBToFormat(48, wide->GetHeader(), wide->GetBits(), 40, &header, &bits, nullptr, nullptr, nullptr, 0),
        0);
    CDIBPtr rgb = Factory().GetDIB(4, 4, 24);
    EXPECT_EQ(
        ConvertDIBToFormat(40, rgb->GetHeader(), rgb->GetBits(), 296, &header, &bits, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(header, nullptr);
    // A source format that does not match its header is refused rather than misread.
    EXPECT_EQ(
        ConvertDIBToFormat(72, rgb->GetHeader(), rgb->GetBits(), 40, &header, &bits, nullptr, nullptr, nullptr, 0), 0);
}

} // namespace
