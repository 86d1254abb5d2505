// The automatic white balance's estimate: the bright, nearly grey pixels' colour over their luma.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/NeutralEstimate.h"

#include <gtest/gtest.h>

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
