/*
 * Compares two pictures of equal size, once as a difference picture and once as a tone curve
 * written to a text file. The difference is multiplied by a gain and capped at 255, either per
 * channel or for hue, saturation or lightness, where the sign picks the colour. The curve tests
 * write into the data folder and read the numbers back, so they depend on that folder, and the
 * last one puts a file in its place for a while.
 */
#include "imaging/ImageDifference.h"

#include "platform/base/StoreFolders.h"
#include "tests/support/TestSupport.h"

#include "OpsTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace orquil::test;

namespace {

class DifferenceTest : public ImagingTest {};

std::vector<int> ReadCurve()
{
    // Reads whole numbers until the end or the first text that is not one; a missing file shows up
    // as a wrong number of values.
    std::istringstream in(ReadFile(orquil::store::DataFolder() / "Curve.txt"));
    std::vector<int> values;
    for (int v; in >> v;)
        values.push_back(v);
    return values;
}

TEST_F(DifferenceTest, PerChannelWithGain)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 9, 7, 4);
    const CDIBPtr same = DifferenceDIB(image, Factory().CopyDIB(image), 12, 3, nullptr, nullptr);
    ASSERT_TRUE(same);
    EXPECT_TRUE(SamePixels(same, Solid24(9, 7, {0, 0, 0})));

    const CDIBPtr a = Solid24(2, 1, {100, 100, 100});
    const CDIBPtr b = Solid24(2, 1, {122, 79, 100});
    Put(b, 1, 0, {121, 100, 0});
    const CDIBPtr gained = DifferenceDIB(a, b, 12, 3, nullptr, nullptr);
    ASSERT_TRUE(gained);
    // Differences of 22, 21 and 0 times 12 give 264, capped to 255, then 252 and 0.
    EXPECT_EQ(Get(gained, 0, 0), (Bgr{255, 252, 0}));
    EXPECT_EQ(Get(gained, 1, 0), (Bgr{252, 0, 255}));

    CDIBPtr grey1 = Factory().GetGreyDIB(2, 1), grey2 = Factory().GetGreyDIB(2, 1);
    grey1->GetScanLine(0)[0] = 40;
    grey2->GetScanLine(0)[0] = 10;
    grey1->GetScanLine(0)[1] = grey2->GetScanLine(0)[1] = 7;
    // Grey pictures give the plain difference even with mode 0, which stands for hue in colour
    // pictures: 40 - 10 = 30, and 30 x 12 = 360 is capped to 255.
    EXPECT_EQ(DifferenceDIB(grey1, grey2, 1, 0, nullptr, nullptr)->GetScanLine(0)[0], 30);
    EXPECT_EQ(DifferenceDIB(grey1, grey2, 12, 0, nullptr, nullptr)->GetScanLine(0)[0], 255);
    EXPECT_EQ(DifferenceDIB(grey1, grey2, 12, 0, nullptr, nullptr)->GetScanLine(0)[1], 0);
}

TEST_F(DifferenceTest, HueSaturationLightnessGoToRedOrGreen)
{
    // The fourth argument picks what is compared: 0 hue, 1 saturation, 2 lightness, 3 each
    // channel. In the first three, green means that the first picture has the lower value and red
    // that it has the higher one.
    const CDIBPtr dark = Solid24(1, 1, {50, 50, 50});
    const CDIBPtr light = Solid24(1, 1, {150, 150, 150});
    // Lightness: first darker, so green carries round(255 x 100 / 255) = 100.
    EXPECT_EQ(Get(DifferenceDIB(dark, light, 12, 2, nullptr, nullptr), 0, 0), (Bgr{0, 100, 0}));
    EXPECT_EQ(Get(DifferenceDIB(light, dark, 1, 2, nullptr, nullptr), 0, 0), (Bgr{0, 0, 100}));
    // Saturation of pure red against grey: full difference in red.
    EXPECT_EQ(Get(DifferenceDIB(Solid24(1, 1, {0, 0, 255}), dark, 1, 1, nullptr, nullptr), 0, 0), (Bgr{0, 0, 255}));
    // Hue of grey is -1: a difference beyond a whole turn is capped.
    EXPECT_EQ(Get(DifferenceDIB(dark, Solid24(1, 1, {255, 0, 0}), 1, 0, nullptr, nullptr), 0, 0), (Bgr{0, 255, 0}));
}

TEST_F(DifferenceTest, LargePicturesGetEverySampleAndZeroRowPadding)
{
    // Past 16 MB the output is not cleared before it is written: every sample must still come out
    // right, over the gains that saturate or give nothing, and the bytes padding each row stay 0.
    const int width = 2403, height = 2400; // rows of 7209 bytes padded to 7212
    const CDIBPtr a = RandomImage(Kind::Rgb24, width, height, 11);
    const CDIBPtr b = RandomImage(Kind::Rgb24, width, height, 12);
    for (const int gain : {12, 0, -3, 300}) {
        SCOPED_TRACE(gain);
        const CDIBPtr out = DifferenceDIB(a, b, gain, 3, nullptr, nullptr);
        ASSERT_TRUE(out);
        // Gains are limited to 0 to 255: -3 works like 0 and gives black, and 300 works like 255,
        // where a difference of 1 already saturates.
        const int g = std::clamp(gain, 0, 255);
        for (int y = 0; y < height; ++y) {
            const BYTE* p = a->GetScanLine(y);
            const BYTE* q = b->GetScanLine(y);
            const BYTE* o = out->GetScanLine(y);
            for (int i = 0; i < 3 * width; ++i)
                ASSERT_EQ(o[i], std::min(255, g * std::abs(p[i] - q[i]))) << "row " << y << " sample " << i;
            for (int i = 3 * width; i < static_cast<int>(out->GetStride()); ++i)
                ASSERT_EQ(o[i], 0) << "row " << y << " padding " << i;
        }
    }
}

TEST_F(DifferenceTest, Refusals)
{
    // Refused in turn are another height, another depth, two 64-bit pictures, mode 4, an empty
    // second picture and a cancelled run.
    const CDIBPtr image = RandomImage(Kind::Rgb24, 4, 4, 1);
    EXPECT_FALSE(DifferenceDIB(image, RandomImage(Kind::Rgb24, 4, 3, 1), 1, 3, nullptr, nullptr));
    EXPECT_FALSE(DifferenceDIB(image, RandomImage(Kind::Grey8, 4, 4, 1), 1, 3, nullptr, nullptr));
    EXPECT_FALSE(
        DifferenceDIB(RandomImage(Kind::Rgb64, 4, 4, 1), RandomImage(Kind::Rgb64, 4, 4, 1), 1, 3, nullptr, nullptr));
    EXPECT_FALSE(DifferenceDIB(image, image, 1, 4, nullptr, nullptr));
    EXPECT_FALSE(DifferenceDIB(image, CDIBPtr(), 1, 3, nullptr, nullptr));
    EXPECT_FALSE(DifferenceDIB(
        image, image, 1, 3, [](void*, int, int) { return 0; }, nullptr));
}

TEST_F(DifferenceTest, ToneCurveFileWithWhiteAndGaps)
{
    // The products are added as doubles and then truncated, which may land one below the grey
    // value. The checks therefore index through this helper instead of using 40 or 60 directly.
    const auto luminance = [](int v) { return static_cast<int>(0.3 * v + 0.59 * v + 0.11 * v); };
    // Black maps to grey 100, grey 40 to grey 60, and white (255) has its own entry.
    CDIBPtr first = Solid24(3, 1, {0, 0, 0});
    Put(first, 1, 0, {40, 40, 40});
    Put(first, 2, 0, {255, 255, 255});
    CDIBPtr second = Solid24(3, 1, {100, 100, 100});
    Put(second, 1, 0, {60, 60, 60});
    ASSERT_EQ(MeasureToneCurve(first, second, nullptr, nullptr), 1);
    const std::vector<int> curve = ReadCurve();
    // The file holds the levels 0 to 254; white is not among them.
    ASSERT_EQ(curve.size(), 255u);
    const int forty = luminance(40);
    EXPECT_EQ(curve[0], luminance(100));
    EXPECT_EQ(curve[10], luminance(100)); // no pixel of luminance 10: the previous value repeats
    EXPECT_EQ(curve[forty - 1], luminance(100));
    EXPECT_EQ(curve[forty], luminance(60));
    // Nothing lies between grey 40 and white, so the value 60 repeats to the end, and the 100 that
    // belongs to white does not show up here.
    EXPECT_EQ(curve[254], luminance(60));

    // With the pictures swapped, grey 60 now maps to 40.
    ASSERT_EQ(MeasureToneCurve(second, first, nullptr, nullptr), 1); // replaces the file
    EXPECT_EQ(ReadCurve()[luminance(60)], forty);

    EXPECT_EQ(MeasureToneCurve(first, Solid24(3, 2, {0, 0, 0}), nullptr, nullptr), 0);
    EXPECT_EQ(MeasureToneCurve(
                  first, second, [](void*, int, int) { return 0; }, nullptr),
              0);
}

TEST_F(DifferenceTest, ToneCurveThatCannotBeWrittenAnswersZero)
{
    // The data folder's place is taken by a file: nothing can be written there.
    const std::filesystem::path folder = orquil::store::DataFolder();
    // The parent must exist before the file can be written, and an existing folder has to go first
    // because a file cannot take its name.
    std::filesystem::create_directories(folder.parent_path());
    std::filesystem::remove_all(folder);
    WriteFile(folder, "not a folder");
    const CDIBPtr image = Solid24(2, 2, {1, 2, 3});
    EXPECT_EQ(MeasureToneCurve(image, image, nullptr, nullptr), 0);
    // Clears the name again, so that the data folder can be created there later.
    std::filesystem::remove(folder);
}

} // namespace
