#include "imaging/repair/DevelopRepair.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

CDIBPtr Deep(std::uint16_t value)
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(16, 4, 64);
    for (int row = 0; row < 4; ++row) {
        auto* p = reinterpret_cast<std::uint16_t*>(image->GetScanLine(row));
        for (int i = 0; i < 64; ++i)
            p[i] = static_cast<std::uint16_t>(value + i * 100);
    }
    return image;
}

std::uint16_t Sample(const CDIBPtr& image, int index)
{
    return reinterpret_cast<const std::uint16_t*>(image->GetScanLine(0))[index];
}

} // namespace

TEST(DevelopRepair, GammaGainsCopyExactlyAtOneAndClampAboveIt)
{
    const double unit[4] = {1, 1, 1, 1};
    const CDIBPtr source = Deep(1000);
    CDIBPtr copy;
    GammaGainCopy(copy, source, unit, 1.0);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(std::memcmp(copy->GetBits(), source->GetBits(), source->GetImageSize()), 0);

    // The fourth gain, divided by the largest of the first three, may exceed 1: samples saturate
    // instead of wrapping past 65535.
    const double bright[4] = {1, 1, 1, 1.5};
    const CDIBPtr high = Deep(60000);
    CDIBPtr encoded;
    GammaGainCopy(encoded, high, bright, 1.0);
    ASSERT_TRUE(encoded.IsValid());
    EXPECT_EQ(Sample(encoded, 3), 65535);
    EXPECT_EQ(Sample(encoded, 0), 60000);

    const double twice[4] = {2, 2, 2, 2};
    CDIBPtr inPlace = Deep(32768);
    ASSERT_TRUE(GammaGainInPlace(inPlace, twice, 1.0));
    EXPECT_EQ(Sample(inPlace, 0), 65535);
    CDIBPtr low = Deep(100);
    ASSERT_TRUE(GammaGainInPlace(low, twice, 1.0));
    EXPECT_EQ(Sample(low, 0), 200);
}

TEST(DevelopRepair, OnlySixteenBitsAChannelAreConverted)
{
    const double unit[4] = {1, 1, 1, 1};
    for (int bits : {24, 32, 8}) {
        CDIBPtr image =
            bits == 8 ? CDIBFactory::Acquire()->GetGreyDIB(4, 4) : CDIBFactory::Acquire()->GetDIB(4, 4, bits);
        CDIBPtr result = image;
        GammaGainCopy(result, image, unit, 1.0);
        EXPECT_FALSE(result.IsValid()) << bits;
        EXPECT_FALSE(GammaGainInPlace(image, unit, 1.0)) << bits;
    }
    CDIBPtr none;
    EXPECT_FALSE(GammaGainInPlace(none, unit, 1.0));
}

TEST(DevelopRepair, RectanglesAreMadeRelativeToAnother)
{
    RECT out{};
    RectRelativeTo(RECT{10, 20, 110, 220}, RECT{15, 25, 50, 60}, &out);
    EXPECT_EQ(out, (RECT{5, 5, 40, 40}));
}
