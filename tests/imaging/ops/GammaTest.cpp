// The display gamma: its 8-bit and 5-bit tables with their truncation, and the gamma filter on
// every depth it takes, leaving the caller's picture and colour table as they were.

#include "imaging/CGamma.h"
#include "imaging/GammaCurve.h"

#include "OpsTestSupport.h"

#include <cstring>
#include <set>
#include <vector>

using namespace orquil::test;

namespace {

TEST(GammaCurveTest, TablesOfGammaOneAndTwoPointTwo)
{
    GammaCurve curve;
    EXPECT_EQ(curve.GetGamma(), 1.0);
    // Gamma 1 is not quite the identity: truncation puts these 24 levels one lower, so 33 gives
    // 32. The 5-bit table does the same for four levels.
    const std::set<int> lower8{33, 37,  41,  45,  49,  53,  57,  61,  66,  74,  82,  90,
                               98, 106, 114, 122, 132, 148, 164, 180, 196, 212, 228, 244};
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(curve.Map(static_cast<BYTE>(i)), lower8.count(i) ? i - 1 : i) << i;
    const std::set<int> lower5{9, 13, 18, 26};
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(curve.Map5(i), lower5.count(i) ? i - 1 : i) << i;

    curve.SetGamma(2.2);
    const struct {
        int in, out;
    } cases[] = {{0, 0}, {1, 20}, {64, 136}, {128, 186}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(curve.Map(static_cast<BYTE>(c.in)), c.out) << c.in;

    GammaCurve zero;
    // Setting 2.2 first makes sure that the fallback to 1.0 also rebuilds the table; on a fresh
    // curve a gamma of 0 that was merely ignored would pass as well.
    zero.SetGamma(2.2);
    zero.SetGamma(0.0);
    EXPECT_EQ(zero.GetGamma(), 1.0);
    EXPECT_EQ(zero.Map(33), 32);
}

TEST(GammaCurveTest, RowsOfEachLayout)
{
    GammaCurve curve;
    curve.SetGamma(2.2);
    const BYTE source[6] = {0, 1, 64, 128, 255, 1};
    BYTE out[6] = {};
    curve.ApplyToRow24(source, out, 2);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{0, 20, 136, 186, 255, 20}));

    // The fourth byte of each pixel, 7 and 200, is carried over without going through the table.
    BYTE quad[8] = {64, 64, 64, 7, 1, 1, 1, 200};
    curve.ApplyToRow32InPlace(quad, 2);
    EXPECT_EQ(std::vector<BYTE>(quad, quad + 8), (std::vector<BYTE>{136, 136, 136, 7, 20, 20, 20, 200}));

    // Bit 15 set on the way in is clear on the way out; each 5-bit channel goes through the table.
    const std::uint16_t pixel = static_cast<std::uint16_t>(0x8000 | 31 << 10 | 16 << 5 | 0);
    std::uint16_t mapped = 0;
    curve.ApplyToRow555(&pixel, &mapped, 1);
    EXPECT_EQ(mapped, static_cast<std::uint16_t>(curve.Map5(31) << 10 | curve.Map5(16) << 5 | curve.Map5(0)));
    // Guards the comparison above against a table that maps each level to itself.
    EXPECT_GT(curve.Map5(16), 16);
}

class GammaFilterTest : public ImagingTest {};

TEST_F(GammaFilterTest, EveryDepthItTakesAndNoneElse)
{
    const std::vector<RGBQUAD> palette = ColourPalette(256);
    const struct {
        int bits;
        bool result;
    } cases[] = {{1, true}, {4, true}, {8, true}, {16, true}, {24, true}, {32, false}};
    for (const auto& c : cases) {
        // Up to 8 bits the pixels are indices into 2, 16 or 256 colours; deeper pictures have no
        // table.
        const int colours = c.bits <= 8 ? 1 << c.bits : 0;
        CDIBPtr input = Factory().GetDIB(7, 5, c.bits, colours, colours ? palette.data() : nullptr);
        ASSERT_TRUE(input.IsValid()) << c.bits;
        FillRandom(input, static_cast<unsigned>(c.bits));
        // The pixels are copied before the filter runs, to compare both the input and the indices
        // of the output with them.
        const std::vector<BYTE> pixels(input->GetBits(), input->GetBits() + input->GetImageSize());
        CGamma gamma;
        CGammaParams params;
        params.gamma = 2.2;
        params.formatSwitch = 0;
        // The parameters point at the input's own colour table, so correcting it in place would
        // change the caller's picture; the comparison with palette below would catch that.
        params.palette = input->GetPalette();
        params.paletteCount = input->GetNumColors();
        CDIBPtr output;
        gamma.Apply(output, input, params);
        EXPECT_EQ(static_cast<bool>(output.IsValid()), c.result) << c.bits;
        // The caller's picture is never changed: a cached thumbnail is corrected once per paint.
        EXPECT_EQ(std::memcmp(input->GetBits(), pixels.data(), pixels.size()), 0) << c.bits;
        if (colours) {
            EXPECT_EQ(std::memcmp(input->GetPalette(), palette.data(), sizeof(RGBQUAD) * colours), 0) << c.bits;
        }
        // The refused depth leaves here, after the checks that its input is unchanged.
        if (!output.IsValid())
            continue;
        ASSERT_EQ(output->GetBitCount(), c.bits);
        // A separate curve with the same gamma supplies the expected values.
        GammaCurve curve;
        curve.SetGamma(2.2);
        if (colours) {
            // Indices kept, colour table corrected.
            EXPECT_EQ(std::memcmp(output->GetBits(), pixels.data(), pixels.size()), 0) << c.bits;
            const RGBQUAD last = output->GetPalette()[colours - 1];
            EXPECT_EQ(last.rgbRed, curve.Map(palette[colours - 1].rgbRed)) << c.bits;
            EXPECT_EQ(last.rgbGreen, curve.Map(palette[colours - 1].rgbGreen)) << c.bits;
            EXPECT_EQ(output->GetPalette()[1].rgbBlue, curve.Map(palette[1].rgbBlue)) << c.bits;
        } else if (c.bits == 24) {
            // Byte 4 of a 24-bit row is the green of pixel 1.
            EXPECT_EQ(output->GetScanLine(2)[4], curve.Map(input->GetScanLine(2)[4]));
        } else {
            // Byte 6 is where pixel 3 of the row begins. The two bytes are copied out because the
            // row is a byte array, not an array of 16-bit values.
            std::uint16_t in = 0, out = 0;
            std::memcpy(&in, input->GetScanLine(1) + 6, 2);
            std::memcpy(&out, output->GetScanLine(1) + 6, 2);
            // The shifted values still carry the bits of the higher channels, so the expected
            // value rests on Map5 using just the low five.
            EXPECT_EQ(out, static_cast<std::uint16_t>(curve.Map5(in >> 10) << 10 | curve.Map5(in >> 5) << 5 |
                                                      curve.Map5(in)));
        }
    }
}

TEST_F(GammaFilterTest, GreyPicturesKeepTheirLayoutAndGetACorrectedRamp)
{
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        // The factory's default palette for these depths is a grey ramp.
        CDIBPtr input = Factory().GetDIB(9, 6, bits);
        ASSERT_TRUE(input.IsValid());
        const int format = input->GetPixelFormat();
        // The grey formats are 65, 68 and 72 here. The filter has to keep them even though the
        // corrected ramp no longer rises evenly.
        ASSERT_EQ(format, 64 + bits);
        FillRandom(input, 7);
        const std::vector<BYTE> pixels(input->GetBits(), input->GetBits() + input->GetImageSize());
        CGamma gamma;
        CGammaParams params;
        params.gamma = 2.2;
        params.palette = input->GetPalette();
        params.paletteCount = input->GetNumColors();
        CDIBPtr output;
        ASSERT_TRUE(gamma.Apply(output, input, params).IsValid());
        EXPECT_EQ(output->GetPixelFormat(), format);
        EXPECT_EQ(output->GetHeader()->biCompression, input->GetHeader()->biCompression);
        // The indices stay as they are; the correction is entirely in the colour table.
        EXPECT_EQ(std::memcmp(output->GetBits(), pixels.data(), pixels.size()), 0);
        GammaCurve curve;
        curve.SetGamma(2.2);
        const int last = input->GetNumColors() - 1;
        EXPECT_EQ(output->GetPalette()[last].rgbGreen, curve.Map(input->GetPalette()[last].rgbGreen));
        // The last entry of the ramp is white, which gamma leaves at 255, so entry 1 is the
        // telling one at 4 and 8 bits. With 1 bit the two are the same entry.
        EXPECT_EQ(output->GetPalette()[1].rgbBlue, curve.Map(input->GetPalette()[1].rgbBlue));
    }
}

} // namespace
