// The automatic white balance's estimate: the bright, nearly grey pixels' colour over their luma.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/NeutralEstimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

/// Left half one colour (red, green, blue on 0 … 1), right half another, at bits a pixel.
CDIBPtr TwoColours(int bits, const double (&left)[3], const double (&right)[3])
{
    CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(40, 20, bits);
    for (int y = 0; y < 20; ++y) {
        BYTE* row = image->GetScanLine(y);
        for (int x = 0; x < 40; ++x) {
            const double* c = x < 20 ? left : right;
            if (bits >= 48) {
                auto* p = reinterpret_cast<std::uint16_t*>(row) + x * (bits / 16);
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<std::uint16_t>(c[k] * 65535 + 0.5);
                if (bits == 64)
                    p[3] = 0;
            } else {
                BYTE* p = row + x * (bits / 8);
                for (int k = 0; k < 3; ++k)
                    p[2 - k] = static_cast<BYTE>(c[k] * 255 + 0.5);
            }
        }
    }
    return image;
}

TEST(NeutralEstimate, TheBrightNearlyGreyPixelsGiveTheLight)
{
    const double grey[3] = {0.6, 0.6, 0.6};
    const double warmCard[3] = {0.8, 0.65, 0.5};
    const double darkGreen[3] = {0.05, 0.25, 0.05};
    const double brightRed[3] = {0.9, 0.1, 0.1};
    struct Case {
        const char* name;
        int bits;
        const double (*left)[3];
        const double (*right)[3];
        bool found;
        double red, blue; // over luma
    } const cases[] = {
        {"grey, 24 bits", 24, &grey, &darkGreen, true, 1.0, 1.0},
        {"grey, 64 bits", 64, &grey, &darkGreen, true, 1.0, 1.0},
        {"grey, 48 bits", 48, &grey, &darkGreen, true, 1.0, 1.0},
        {"a warm card", 24, &warmCard, &darkGreen, true, 0.8 / 0.6777, 0.5 / 0.6777},
        // No nearly grey pixel: the bright pixels as a whole.
        {"only colours", 24, &brightRed, &darkGreen, true, 0.9 / 0.3391, 0.1 / 0.3391},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double r = 0, g = 0, b = 0;
        ASSERT_EQ(EstimateNeutralRGB(TwoColours(c.bits, *c.left, *c.right), r, g, b) != FALSE, c.found);
        EXPECT_NEAR(r, c.red, 0.02);
        EXPECT_NEAR(b, c.blue, 0.02);
        // Normalised: the luma of the result is 1.
        EXPECT_NEAR((306 * r + 601 * g + 117 * b) / 1024.0, 1.0, 1e-9);
    }
}

TEST(NeutralEstimate, PicturesWithoutAnUnclippedPixelOrOfOtherFormatsGiveNothing)
{
    const double white[3] = {1.0, 1.0, 1.0};
    const double black[3] = {0.0, 0.0, 0.0};
    double r = -1, g = -1, b = -1;
    EXPECT_FALSE(EstimateNeutralRGB(CDIBPtr(), r, g, b));
    EXPECT_FALSE(EstimateNeutralRGB(TwoColours(24, white, white), r, g, b));
    EXPECT_FALSE(EstimateNeutralRGB(TwoColours(24, black, black), r, g, b));
    // Clipped white beside black: only the clipped pixels are bright, and they say nothing.
    EXPECT_FALSE(EstimateNeutralRGB(TwoColours(64, white, black), r, g, b));
    CDIBPtr grey8 = CDIBFactory::Acquire()->GetDIB(8, 8, 8);
    EXPECT_FALSE(EstimateNeutralRGB(grey8, r, g, b));
    EXPECT_EQ(r, -1);
}

} // namespace

namespace {

/// Camera samples on the sensor's scale (black 256, white 4095) of a linear camera picture: left
/// half a grey card under a light the camera sees as (0.5, 1, 0.7), right half another colour.
CDIBPtr CameraPicture(const double* other, int bits = 64)
{
    const double card[3] = {0.5 * 0.6, 0.6, 0.7 * 0.6};
    const double right[3] = {other[0], other[1], other[2]};
    CDIBPtr image = TwoColours(bits, card, right);
    for (int y = 0; y < image->GetHeight(); ++y) {
        auto* p = reinterpret_cast<std::uint16_t*>(image->GetScanLine(y));
        for (int i = 0; i < image->GetWidth() * (bits / 16); ++i)
            if (bits == 48 || i % 4 != 3)
                p[i] = static_cast<std::uint16_t>(256 + p[i] / 65535.0 * (4095 - 256) + 0.5);
    }
    return image;
}

} // namespace

TEST(NeutralEstimate, RawSamplesGiveTheCameraMultipliersOfTheirGreyPixels)
{
    const double saturatedRed[3] = {0.7, 0.1, 0.05};
    const double clipped[3] = {1.0, 1.0, 1.0};
    struct Case {
        const char* name;
        const double* right;
        double judge[3];
        int bits;
    } const cases[] = {
        // Judged by the shot's balance, the card is grey and the red patch is left out.
        {"a red patch beside the card", saturatedRed, {2.0, 1.0, 1.4}, 64},
        {"48 bits a pixel", saturatedRed, {2.0, 1.0, 1.4}, 48},
        // Clipped sites say nothing about the light, whatever the multipliers.
        {"a clipped highlight", clipped, {2.0, 1.0, 1.4}, 64},
        {"judged unbalanced, the card alone", clipped, {1.0, 1.0, 1.0}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDIBPtr image = CameraPicture(c.right, c.bits);
        double m[3] = {c.judge[0], c.judge[1], c.judge[2]};
        ASSERT_TRUE(EstimateNeutralRaw(image, 256, 4095, m));
        EXPECT_NEAR(m[0], 2.0, 0.01);
        EXPECT_DOUBLE_EQ(m[1], 1.0);
        EXPECT_NEAR(m[2], 1.0 / 0.7, 0.01);
    }
}

TEST(NeutralEstimate, RawEstimatesRefuseWhatTheyCannotRead)
{
    const double grey[3] = {0.5, 0.5, 0.5};
    const CDIBPtr image = CameraPicture(grey);
    const CDIBPtr narrow = TwoColours(24, grey, grey);
    struct Case {
        const char* name;
        CDIBPtr image;
        int black, white;
        double judge[3];
    } const cases[] = {
        {"no picture", CDIBPtr(), 256, 4095, {1, 1, 1}},
        {"8 bits a channel", narrow, 256, 4095, {1, 1, 1}},
        {"black at white", image, 4095, 4095, {1, 1, 1}},
        {"a negative black", image, -1, 4095, {1, 1, 1}},
        {"white past 16 bits", image, 0, 70000, {1, 1, 1}},
        {"a zero multiplier", image, 256, 4095, {1, 0, 1}},
        {"no number", image, 256, 4095, {1, NAN, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double m[3] = {c.judge[0], c.judge[1], c.judge[2]};
        EXPECT_FALSE(EstimateNeutralRaw(c.image, c.black, c.white, m));
        EXPECT_EQ(m[0], c.judge[0]);
        EXPECT_EQ(m[2], c.judge[2]);
    }
    EXPECT_FALSE(EstimateNeutralRaw(image, 256, 4095, nullptr));
}
