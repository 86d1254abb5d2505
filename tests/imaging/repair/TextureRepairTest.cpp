/*
 * Checks three texture filters on small grey pictures: CRepair adds a texture to a base,
 * CExtractTexture turns a picture into a texture around mid-grey, and COutsideIn fills a stroke
 * from its surroundings. Picture draws from a function of x and y, with y counted from the top,
 * and At reads a pixel back in the same coordinates. Where a filter has nothing to do the tests
 * want an identical copy; where its input is unusable they want an invalid result.
 */
#include "imaging/repair/TextureRepair.h"

#include "core/DebugPrint.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

CDIBPtr Picture(int w, int h, const std::function<BYTE(int, int)>& grey)
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memset(image->GetScanLine(h - 1 - y) + 3 * x, grey(x, y), 3);
    return image;
}

BYTE At(const CDIBPtr& image, int x, int y)
{
    // Reads the blue byte, which is enough as the pictures are grey.
    return image->GetScanLine(image->GetHeight() - 1 - y)[3 * x];
}

} // namespace

TEST(TextureRepair, AMidGreyTextureLeavesTheBaseAndTexturesAddAround128)
{
    const CDIBPtr base = Picture(9, 7, [](int x, int y) { return static_cast<BYTE>(x * 20 + y); });
    CRepair repair;
    CRepairParams params;
    params.Base = base;
    params.Texture = Picture(9, 7, [](int, int) { return BYTE{128}; });
    CDIBPtr out;
    const CDIBPtr same = repair.Apply(out, base, params);
    ASSERT_TRUE(same.IsValid());
    EXPECT_EQ(std::memcmp(same->GetBits(), base->GetBits(), base->GetImageSize()), 0);
    // A texture value counts by its distance from 128, so 255 adds 127: the base's 0 becomes 127,
    // and 160 at x = 8 would become 287.
    params.Texture = Picture(9, 7, [](int, int) { return BYTE{255}; });
    const CDIBPtr bright = repair.Apply(out, base, params);
    EXPECT_EQ(At(bright, 0, 0), 127);
    EXPECT_EQ(At(bright, 8, 0), 255) << "clamped";
    params.Texture = CDIBPtr();
    EXPECT_FALSE(repair.Apply(out, base, params).IsValid());
    params.Texture = Picture(5, 5, [](int, int) { return BYTE{128}; });
    EXPECT_FALSE(repair.Apply(out, base, params).IsValid()) << "a texture of another size";

    CExtractTexture extract;
    CExtractTextureParams level;
    // The level is subtracted and 128 added: 100 gives 128, while 250 would give 278 and is held
    // at 255.
    level.Level = 100;
    const CDIBPtr texture =
        extract.Apply(out, Picture(4, 4, [](int x, int) { return x ? BYTE{250} : BYTE{100}; }), level);
    ASSERT_TRUE(texture.IsValid());
    EXPECT_EQ(At(texture, 0, 0), 128) << "the level maps to mid-grey";
    EXPECT_EQ(At(texture, 1, 0), 255) << "far above it clamps";
}

TEST(TextureRepair, TheOutsideInFillHealsASpotAndRepeatsExactly)
{
    // A dark spot in a flat field: the fill copies the field from outside the brush radius inward.
    const auto field = [](int x, int y) {
        return (std::abs(x - 20) < 4 && std::abs(y - 20) < 4) ? BYTE{10} : BYTE{200};
    };
    const CDIBPtr picture = Picture(40, 40, field);
    COutsideIn fill;
    COutsideInParams params;
    // The spot spans 7 pixels, from 17 to 23, so a fill of size 14 around its centre reaches into
    // the clean field.
    params.FillSize = 14;
    params.StrokePoints = {POINT{20, 20}};
    CDIBPtr out;
    const CDIBPtr healed = fill.Apply(out, picture, params);
    ASSERT_TRUE(healed.IsValid());
    // Before the fill the 49 spot pixels are 190 off, 9310 in total, so at most 931 may remain.
    double before = 0, after = 0;
    for (int y = 17; y < 24; ++y)
        for (int x = 17; x < 24; ++x) {
            before += std::abs(At(picture, x, y) - 200);
            after += std::abs(At(healed, x, y) - 200);
        }
    EXPECT_LE(after, before * 0.1) << "the spot loses at least 90 % of its deviation";
    EXPECT_EQ(At(healed, 0, 0), 200) << "beyond the rays the copy stands";

    // A longer stroke fans at its caps and middle points; a second run gives the same bytes.
    // Each run tells the start cap's direction (from the third point back to the first: 180
    // degrees, truncated just below it) to the debugger output.
    params.StrokePoints = {POINT{10, 20}, POINT{14, 21}, POINT{18, 20}, POINT{22, 22}, POINT{26, 20}, POINT{30, 21}};
    // Static, so that the lambda can reach the list without a capture.
    static std::vector<std::u16string> lines;
    // A repeated run in the same process would otherwise still find the old lines.
    lines.clear();
    const orquil::core::DebugTextSink previousSink =
        orquil::core::SetDebugTextSink([](const std::u16string& text) { lines.push_back(text); });
    CDIBPtr first, second;
    const CDIBPtr a = fill.Apply(first, picture, params);
    const CDIBPtr b = fill.Apply(second, picture, params);
    // The sink is put back before any check that could end the test early.
    orquil::core::SetDebugTextSink(previousSink);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"Angle from start to next = 179\n",
                                                  u"Angle from start to next = 179\n"}));
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    EXPECT_EQ(std::memcmp(a->GetBits(), b->GetBits(), a->GetImageSize()), 0);

    // A crop rectangle gives an output of its size.
    params.CropRect = RECT{10, 10, 30, 30};
    // The rectangle runs from 10 to 30 with the right side exclusive, hence a width of 20.
    const CDIBPtr cropped = fill.Apply(out, picture, params);
    ASSERT_TRUE(cropped.IsValid());
    EXPECT_EQ(cropped->GetWidth(), 20);
}

TEST(TextureRepair, FillSizesThatCastNoRayLeaveTheCopy)
{
    const CDIBPtr picture = Picture(20, 20, [](int x, int y) { return static_cast<BYTE>(x * 10 + y); });
    // Zero, negative and extreme sizes must end as a valid, unchanged copy; the extremes also
    // catch arithmetic that would overflow while working out the rays.
    for (int size : {0, -5, INT_MAX, INT_MIN}) {
        COutsideIn fill;
        COutsideInParams params;
        params.FillSize = size;
        params.StrokePoints = {POINT{10, 10}, POINT{11, 10}, POINT{12, 10}};
        CDIBPtr out;
        const CDIBPtr result = fill.Apply(out, picture, params);
        ASSERT_TRUE(result.IsValid()) << size;
        EXPECT_EQ(std::memcmp(result->GetBits(), picture->GetBits(), picture->GetImageSize()), 0) << size;
    }
    COutsideIn fill;
    COutsideInParams none;
    none.FillSize = 10;
    CDIBPtr out;
    // Without a stroke point there is no place to fill, and that counts as a refusal rather than
    // an unchanged copy.
    EXPECT_FALSE(fill.Apply(out, picture, none).IsValid()) << "no stroke point";
}
