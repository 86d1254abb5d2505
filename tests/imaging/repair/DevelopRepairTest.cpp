/*
 * Checks three helpers of the develop repair: gains applied to 16-bit samples, one rectangle
 * expressed relative to another, and the search for the first usable mask size in the develop
 * settings. Deep and Sample write and read the 16-bit test pictures; Paint fills one adjustment
 * entry so that the search has something to find. The search is run through FindFirstMaskSize and,
 * for the detail kind, through the unsharp mask's own service as well, because the two must agree.
 */
#include "imaging/repair/DevelopRepair.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/filters/adjust/CUnsharpMask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

CDIBPtr Deep(std::uint16_t value)
{
    // The factory is shared, so it is created only when no earlier test has done so.
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(16, 4, 64);
    for (int row = 0; row < 4; ++row) {
        auto* p = reinterpret_cast<std::uint16_t*>(image->GetScanLine(row));
        // A row holds 16 pixels of four 16-bit samples, hence 64. Neighbours differ by 100, and
        // high start values wrap: 60000 + 63 * 100 is stored as 764.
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
    // Sample 3 is 60300 and belongs to the fourth channel: times 1.5 it would be 90450, so it
    // stops at 65535. Sample 0 has gain 1 and stays 60000.
    const CDIBPtr high = Deep(60000);
    CDIBPtr encoded;
    GammaGainCopy(encoded, high, bright, 1.0);
    ASSERT_TRUE(encoded.IsValid());
    EXPECT_EQ(Sample(encoded, 3), 65535);
    EXPECT_EQ(Sample(encoded, 0), 60000);

    // In place the gains act as they are given, with no division by the largest: 32768 * 2 is
    // 65536, one too many for a sample, while 100 simply becomes 200.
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
        // The result starts out valid, so finding it invalid afterwards shows that a refusal
        // clears the output instead of leaving the old picture there.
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
    // The first rectangle's left and top are subtracted from all four sides of the second: 15 - 10
    // = 5, 25 - 20 = 5, 50 - 10 = 40, 60 - 20 = 40.
    RectRelativeTo(RECT{10, 20, 110, 220}, RECT{15, 25, 50, 60}, &out);
    EXPECT_EQ(out, (RECT{5, 5, 40, 40}));
}

namespace {

/// Entry i of a set, adjusting, with a mask of that size.
void Paint(AdjustmentLayers& set, std::size_t i, SIZE size, bool active, bool enabled = true)
{
    // Switches on the whole set as well as the entry, so a case that wants the set off must clear
    // this flag after calling Paint.
    set.Active = 1;
    AdjustmentLayer& entry = set.entries[i];
    entry.Active = active ? 1 : 0;
    entry.Enabled = enabled ? 1 : 0;
    entry.Sharpness = 20;
    entry.Exposure = 0.5;
    // The mask's pixels are not filled in, since the search looks for a size.
    entry.mask = CDIBFactory::Acquire()->GetGreyDIB(size.cx, size.cy);
}

} // namespace

TEST(DevelopRepair, TheFirstMaskSizeComesFromTheFirstActiveEntryOfASetWithAnEffect)
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    struct Case {
        const char* what;
        // In these cases 2 searches the tuning sets, 3 the detail sets, and 1 finds nothing even
        // with a mask painted.
        int kind;
        std::function<void(CDevelopParams&)> paint;
        bool found;
        SIZE size;
    };
    const Case cases[] = {
        {"nothing painted", 2, [](CDevelopParams&) {}, false, {}},
        {"no such kind",
         1,
         [](CDevelopParams& p) {
             Paint(p.TuningBrushes, 0, {8, 6}, true);
         },
         false,
         {}},
        {"tuning brushes",
         2,
         [](CDevelopParams& p) {
             Paint(p.TuningBrushes, 0, {8, 6}, true);
         },
         true,
         {8, 6}},
        {"detail masks are no tuning masks",
         2,
         [](CDevelopParams& p) {
             Paint(p.DetailGradients, 0, {8, 6}, true);
         },
         false,
         {}},
        {"brushes before gradients",
         3,
         [](CDevelopParams& p) {
             // The gradient is painted first and in a lower entry, yet the brush mask must win:
             // the order of the sets decides, not that of painting or of entry numbers.
             Paint(p.DetailGradients, 0, {20, 10}, true);
             Paint(p.DetailBrushes, 2, {8, 6}, true);
         },
         true,
         {8, 6}},
        {"a set without an effect is passed over",
         3,
         [](CDevelopParams& p) {
             Paint(p.DetailBrushes, 0, {8, 6}, true);
             p.DetailBrushes.Active = 0;
             Paint(p.DetailRadialGradients, 1, {20, 10}, true);
         },
         true,
         {20, 10}},
        {"an inactive entry is passed over, a disabled active one is not",
         3,
         [](CDevelopParams& p) {
             Paint(p.DetailBrushes, 0, {8, 6}, false);
             // Active but not enabled, this entry still supplies the size, ahead of the enabled
             // one after it.
             Paint(p.DetailBrushes, 1, {12, 9}, true, false);
             Paint(p.DetailBrushes, 2, {20, 10}, true);
         },
         true,
         {12, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings for each case keep one case's masks out of the next.
        CDevelopParams params(0);
        c.paint(params);
        SIZE size{-1, -1};
        EXPECT_EQ(FindFirstMaskSize(c.kind, params, &size) != FALSE, c.found);
        if (c.found)
            EXPECT_EQ(size, c.size);
        // The sharpening of the detail stage lays its brush masks out the same way.
        if (c.kind == 3) {
            SIZE sharpening{-1, -1};
            EXPECT_EQ(DefaultUnsharpDevelopServices().getBrushMaskSize(3, params, &sharpening), c.found);
            if (c.found)
                EXPECT_EQ(sharpening, c.size);
        }
    }
}
