/*
 * Tests the noise filter for repeatability, strength and refusals. A subclass fixes the number of
 * strips, and a helper runs it on a private copy of the parameters, so tests can compare the
 * output of different splits and seeds. Solid pictures make the size of each change readable
 * straight from the pixels.
 */
#include "imaging/CAddNoise.h"

#include "OpsTestSupport.h"

#include <cstdlib>

using namespace orquil::test;

namespace {

// Runs in as many strips as asked, whatever the machine has.
class CStripNoise : public CAddNoise {
public:
    explicit CStripNoise(int strips) : m_strips(strips) {}
    // Overrides the thread limit so that the split doesn't depend on the processor count.
    int GetMaxThreads() const override { return m_strips; }

private:
    int m_strips;
};

CDIBPtr Noise(const CDIBPtr& image, const CAddNoiseParams& params, int strips)
{
    CStripNoise filter(strips);
    CAddNoiseParams block = params;
    CDIBPtr out;
    // The return value is dropped; callers see a failed run as a null picture.
    filter.Apply(out, image, block);
    return out;
}

class AddNoiseTest : public ImagingTest {};

TEST_F(AddNoiseTest, SameSeedGivesSamePixelsHoweverSplit)
{
    // The 83 rows divide evenly by neither 2 nor 8, so the strips can't all be the same height.
    // Noise that depended on a strip's start or order would show up as a difference.
    const CDIBPtr image = RandomImage(Kind::Rgb24, 37, 83, 11);
    for (const int monochrome : {0, 1}) {
        CAddNoiseParams params;
        params.Intensity = 600;
        params.Monochrome = monochrome;
        params.AdjustColor = 1;
        params.NoiseColor = 0x402010;
        const CDIBPtr one = Noise(image, params, 1);
        ASSERT_TRUE(one);
        EXPECT_FALSE(SamePixels(one, image));
        EXPECT_TRUE(SamePixels(Noise(image, params, 2), one)) << monochrome;
        EXPECT_TRUE(SamePixels(Noise(image, params, 8), one)) << monochrome;
        EXPECT_TRUE(SamePixels(Noise(image, params, 1), one)) << monochrome;
    }
}

TEST_F(AddNoiseTest, SeedsAreClampedAndOtherSeedsDiffer)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 20, 20, 12);
    CAddNoiseParams params;
    // Zero lies below the smallest seed and is raised to 1, so both must give the same pixels.
    params.RandomSeed = 0;
    const CDIBPtr zero = Noise(image, params, 1);
    params.RandomSeed = 1;
    EXPECT_TRUE(SamePixels(Noise(image, params, 1), zero));
    params.RandomSeed = 2;
    EXPECT_FALSE(SamePixels(Noise(image, params, 1), zero));
}

TEST_F(AddNoiseTest, DensityAmplitudeAndArea)
{
    const CDIBPtr grey = Solid24(50, 40, {128, 128, 128});
    CAddNoiseParams params;
    params.Monochrome = 0;
    params.Proximity = 1; // each channel moves by -1, 0 or +1
    params.Intensity = 1000;
    const CDIBPtr small = Noise(grey, params, 1);
    for (int row = 0; row < 40; ++row)
        for (int x = 0; x < 50; ++x)
            for (BYTE v : Get(small, x, row))
                ASSERT_LE(std::abs(v - 128), 1);

    // Grey noise takes the red value: a blue pixel touched becomes dark grey.
    params = CAddNoiseParams();
    params.Intensity = 1000;
    params.Proximity = 5;
    const CDIBPtr blue = Noise(Solid24(10, 10, {255, 0, 0}), params, 1);
    // The picture is pure blue, stored blue first. Red is 0, so noise of up to 5 leaves every
    // channel between 0 and 5, and a blue value other than 255 marks a touched pixel.
    int touched = 0;
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 10; ++x)
            if (Get(blue, x, row)[0] != 255) {
                ++touched;
                EXPECT_LE(Get(blue, x, row)[0], 5);
                EXPECT_EQ(Get(blue, x, row)[0], Get(blue, x, row)[2]);
            }
    EXPECT_GT(touched, 90);

    // With AreaColor black a white pixel is too far (t = 2295) ever to receive noise.
    params.AdjustArea = 1;
    params.AreaColor = 0;
    const CDIBPtr white = Solid24(30, 30, {255, 255, 255});
    EXPECT_TRUE(SamePixels(Noise(white, params, 2), white));
}

TEST_F(AddNoiseTest, RefusesWhatIsNotTwentyFourBit)
{
    CAddNoise filter;
    CAddNoiseParams params;
    CDIBPtr out;
    // The refusal has to hold through Run as well as Apply, and the row function must return 0 for
    // null pointers.
    EXPECT_FALSE(filter.Run(out, RandomImage(Kind::Grey8, 8, 8, 1), params));
    params.formatSwitch = 0;
    EXPECT_FALSE(filter.Apply(out, RandomImage(Kind::Grey8, 8, 8, 1), params));
    EXPECT_EQ(AddNoiseToRows(nullptr, nullptr, nullptr, nullptr, params), 0);

    // The callback asks to stop at its first call. The picture is 24-bit this time, so the format
    // can't be the reason for the failure.
    params.progress = [](void*, int, int) { return 0; };
    EXPECT_FALSE(filter.Run(out, RandomImage(Kind::Rgb24, 8, 8, 1), params));
}

} // namespace
