/*
 * Checks the geometry of a repair stroke and the healing itself. ComputeStrokeRects clips a stroke
 * and its shifted source to the picture while keeping the two paired; CRepairBrush then has to
 * heal a dark spot from clean texture, and must leave an in-place picture untouched when it cannot
 * work. Field, StrokeMask and Deviation make the picture and the mask and measure the damage, in
 * coordinates that count y from the top.
 */
#include "imaging/repair/RepairBrush.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

TEST(StrokeRects, DestinationAndSourceStayTheSameSizeAndPairedPixelForPixel)
{
    struct Case {
        const char* name;
        RECT stroke;
        POINT offset;
        // Right and bottom are exclusive. For failing cases the zeros are placeholders, as the
        // loop stops at the flag.
        RECT destination, source;
        bool ok;
    } cases[] = {
        {"inside", {10, 10, 30, 20}, {5, 5}, {10, 10, 30, 20}, {15, 15, 35, 25}, true},
        {"no offset", {10, 10, 30, 20}, {0, 0}, {10, 10, 30, 20}, {10, 10, 30, 20}, true},
        {"source past the left edge", {10, 10, 30, 20}, {-15, 0}, {15, 10, 30, 20}, {0, 10, 15, 20}, true},
        {"source past the top edge", {10, 10, 30, 20}, {0, -12}, {10, 12, 30, 20}, {10, 0, 30, 8}, true},
        // The destination past the left or top edge: its source moves in by the same amount.
        {"destination past the left edge", {-5, 10, 20, 20}, {30, 0}, {0, 10, 20, 20}, {30, 10, 50, 20}, true},
        {"destination past the top edge", {10, -4, 20, 10}, {0, 20}, {10, 0, 20, 10}, {10, 20, 20, 30}, true},
        {"source past the right edge", {60, 10, 90, 20}, {20, 0}, {60, 10, 80, 20}, {80, 10, 100, 20}, true},
        {"destination past the bottom edge", {10, 40, 20, 70}, {0, -20}, {10, 40, 20, 50}, {10, 20, 20, 30}, true},
        {"outside", {200, 200, 220, 220}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"empty", {10, 10, 10, 20}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"a source wholly off the picture", {10, 10, 20, 20}, {-500, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"huge numbers", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const StrokeRects r = ComputeStrokeRects(c.stroke, c.offset, 100, 50);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_EQ(r.destination, c.destination) << c.name;
        EXPECT_EQ(r.source, c.source) << c.name;
        // Every destination pixel keeps the source pixel the offset names.
        EXPECT_EQ(r.source.left - r.destination.left, c.offset.x) << c.name;
        EXPECT_EQ(r.source.top - r.destination.top, c.offset.y) << c.name;
    }
}

namespace {

CDIBPtr Field(int w, int h, bool spot)
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The spot covers x and y from 28 to 32, 25 pixels of value 20, in a field that runs
            // from 180 to 183.
            const bool dark = spot && std::abs(x - 30) < 3 && std::abs(y - 30) < 3;
            const BYTE v = dark ? BYTE{20} : static_cast<BYTE>(180 + ((x + y) & 3));
            // Row 0 of the buffer is the bottom one, hence h - 1 - y.
            std::memset(image->GetScanLine(h - 1 - y) + 3 * x, v, 3);
        }
    return image;
}

CDIBPtr StrokeMask(int w, int h, RECT r)
{
    // Relies on the factory already existing, which a call to Field beforehand takes care of.
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(w, h);
    // Cleared first, so an empty rectangle gives a mask that selects nothing.
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            mask->GetScanLine(h - 1 - y)[x] = 255;
    return mask;
}

int Deviation(const CDIBPtr& image)
{
    int sum = 0;
    // The 9 by 9 window holds the spot and a rim of two pixels. With the spot the sum is 25 * 161
    // + 56 = 4081; the plain field alone gives 81, since it varies around 181.
    for (int y = 26; y < 35; ++y)
        for (int x = 26; x < 35; ++x)
            sum += std::abs(image->GetScanLine(image->GetHeight() - 1 - y)[3 * x] - 181);
    return sum;
}

} // namespace

TEST(RepairBrush, AHealedSpotLosesItsDeviationAndAFailedRunChangesNothing)
{
    const CDIBPtr spotted = Field(60, 60, true);
    const RECT stroke{25, 25, 36, 36};
    // The source rows are 7 to 17, well clear of the spot that begins at row 28.
    const POINT offset{0, -18}; // the texture comes from clean field above the spot
    CRepairBrushParams params;
    params.BrushSize = 12;
    params.Feather = 2;
    params.StrokeMask = StrokeMask(60, 60, stroke);
    // The parameters hold addresses, so the rectangle and the offset must live until Apply has
    // returned.
    params.StrokeRect = &stroke;
    params.SourceOffset = &offset;
    params.StrokePoints = {POINT{30, 30}};
    CRepairBrush brush;
    CDIBPtr out;
    const CDIBPtr healed = brush.Apply(out, spotted, params);
    ASSERT_TRUE(healed.IsValid());
    // A tenth of 4081 is 408, which leaves room for the 81 the texture itself contributes.
    EXPECT_LE(Deviation(healed), Deviation(spotted) / 10) << "the spot loses 90 % of its deviation";
    EXPECT_GT(Deviation(spotted), 0);
    EXPECT_EQ(spotted->GetScanLine(29)[3 * 30], 20) << "without in-place work the input is untouched";

    // In place, a run that cannot work leaves the picture exactly as it was.
    CDIBPtr inPlace = Field(60, 60, true);
    // A copy of the bytes, not a second handle, since the brush works on this very buffer.
    const std::vector<BYTE> before(inPlace->GetBits(), inPlace->GetBits() + inPlace->GetImageSize());
    struct Case {
        const char* name;
        CDIBPtr mask;
        RECT rect;
    } failing[] = {
        {"a mask of another size", StrokeMask(30, 30, RECT{0, 0, 5, 5}), stroke},
        {"no mask", CDIBPtr(), stroke},
        {"an empty stroke rectangle", StrokeMask(60, 60, stroke), RECT{40, 40, 40, 40}},
        {"a rectangle off the picture", StrokeMask(60, 60, stroke), RECT{100, 100, 120, 120}},
    };
    for (const Case& c : failing) {
        CRepairBrushParams bad = params;
        bad.inPlace = 1;
        bad.StrokeMask = c.mask;
        bad.StrokeRect = &c.rect;
        CRepairBrush failingBrush;
        CDIBPtr none;
        EXPECT_FALSE(failingBrush.Apply(none, inPlace, bad).IsValid()) << c.name;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), inPlace->GetBits())) << c.name;
    }
    // Nothing selected gives 0, whereas -1 reports a mask that does not fit the picture.
    EXPECT_EQ(MeanMaskedLuminance(spotted, StrokeMask(60, 60, RECT{0, 0, 0, 0})), 0);
    EXPECT_EQ(MeanMaskedLuminance(spotted, StrokeMask(30, 30, RECT{0, 0, 1, 1})), -1);
}
