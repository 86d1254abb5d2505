/*
 * Cuts rectangles out of pictures of 1 to 64 bits per pixel and checks the pixels, format,
 * palette, reuse of a given output, and progress. A small helper runs the crop and hands back the
 * output pointer, which tests as false after a refusal. Rectangles count rows from the top while
 * the pixel helpers count them in memory from the bottom, so the expected positions are converted
 * between the two.
 */
#include "imaging/CCrop.h"

#include "OpsTestSupport.h"

#include <vector>

using namespace orquil::test;

namespace {

class CropTest : public ImagingTest {
protected:
    // An empty output lets the crop create the picture; a given one is written to if it fits.
    CDIBPtr Crop(const CDIBPtr& input, RECT rect, CDIBPtr output = {})
    {
        CCrop crop;
        CCropParams params;
        params.rect = rect;
        crop.Apply(output, input, params);
        return output;
    }
};

std::vector<int> g_reports;
int Record(void*, int done, int)
{
    g_reports.push_back(done);
    return 1;
}
int CancelAtOnce(void*, int, int)
{
    return 0;
}

TEST_F(CropTest, CutsTheRectangleCountedFromTheTop)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 7, 5, 3);
    EXPECT_TRUE(SamePixels(Crop(image, {0, 0, 7, 5}), image));
    const CDIBPtr part = Crop(image, {2, 1, 5, 4});
    ASSERT_TRUE(part);
    ASSERT_EQ(part->GetWidth(), 3);
    ASSERT_EQ(part->GetHeight(), 3);
    // Top row of the part is image row 1 from the top: memory row 5 - 1 - 1 = 3.
    EXPECT_EQ(Get(part, 0, 2), Get(image, 2, 3));
    // The part's bottom row is image row 3 from the top, so memory row 5 - 1 - 3 = 1, and x is 2 +
    // 2 = 4.
    EXPECT_EQ(Get(part, 2, 0), Get(image, 4, 1));

    // Right and bottom are exclusive. The cases are too wide, too high, negative, empty and
    // reversed twice.
    for (const RECT bad :
         {RECT{0, 0, 8, 5}, RECT{0, 0, 7, 6}, RECT{-1, 0, 3, 3}, RECT{3, 0, 3, 3}, RECT{4, 0, 2, 3}, RECT{0, 3, 2, 1}})
        EXPECT_FALSE(Crop(image, bad)) << bad.left << "," << bad.top << "," << bad.right << "," << bad.bottom;
}

TEST_F(CropTest, OneAndFourBitRowsStartAtAnyPixelAndEndClean)
{
    CDIBPtr bits1 = Factory().GetDIB(16, 1, 1);
    std::memset(bits1->GetScanLine(0), 0, bits1->GetStride());
    bits1->GetScanLine(0)[0] = 0x1F; // pixels 3..7 set
    const CDIBPtr cut1 = Crop(bits1, {3, 0, 8, 1});
    ASSERT_TRUE(cut1);
    EXPECT_EQ(cut1->GetScanLine(0)[0], 0xF8); // source bit 3 is output bit 0; bits past the row are 0

    CDIBPtr bits4 = Factory().GetDIB(6, 1, 4);
    // The pixels are 1 to 6, high nibble first. Cutting 1 to 3 gives 2, 3, 4, so the second byte
    // is 0x40 with its spare nibble 0.
    const BYTE nibbles[3] = {0x12, 0x34, 0x56};
    std::memcpy(bits4->GetScanLine(0), nibbles, 3);
    const CDIBPtr cut4 = Crop(bits4, {1, 0, 4, 1});
    ASSERT_TRUE(cut4);
    EXPECT_EQ(cut4->GetScanLine(0)[0], 0x23);
    EXPECT_EQ(cut4->GetScanLine(0)[1], 0x40);
}

TEST_F(CropTest, KeepsGreySixteenAndPalette)
{
    const CDIBPtr grey16 = RandomImage(Kind::Grey16, 5, 4, 9);
    const CDIBPtr cut = Crop(grey16, {1, 1, 4, 3});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetHeader()->biCompression, BI_GREY16);
    EXPECT_EQ(cut->GetPixelFormat(), PF_GREY16);

    const std::vector<RGBQUAD> palette = ColourPalette(16);
    CDIBPtr indexed = Factory().GetDIB(4, 4, 8, 16, palette.data());
    FillRandom(indexed, 2);
    const CDIBPtr cutIndexed = Crop(indexed, {0, 0, 2, 2});
    ASSERT_TRUE(cutIndexed);
    // The 8-bit picture was made with 16 colours, and the cut keeps that count instead of growing
    // to 256.
    EXPECT_EQ(cutIndexed->GetNumColors(), 16);
    EXPECT_EQ(cutIndexed->GetPalette()[5], palette[5]);
}

TEST_F(CropTest, WritesAGivenOutputOnlyWhenItFits)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 6, 6, 4);
    const CDIBPtr given = Factory().GetDIB(2, 3, 24);
    EXPECT_EQ(Crop(image, {1, 1, 3, 4}, given), given);
    EXPECT_EQ(Get(given, 1, 0), Get(image, 2, 2));
    // A 3 x 3 cut does not fit a 2 x 3 output, and a 64-bit output does not suit a 24-bit picture.
    EXPECT_FALSE(Crop(image, {1, 1, 4, 4}, Factory().GetDIB(2, 3, 24)));
    EXPECT_FALSE(Crop(image, {1, 1, 3, 4}, Factory().GetDIB(2, 3, 64)));
}

TEST_F(CropTest, ProgressIsPercentOfTheRangeAndCancels)
{
    const CDIBPtr image = RandomImage(Kind::Rgb24, 4, 10, 5);
    CCrop crop;
    CCropParams params;
    params.rect = {0, 0, 4, 10};
    params.progress = Record;
    params.progressStart = 0.5;
    params.progressEnd = 1.0;
    g_reports.clear();
    CDIBPtr out;
    ASSERT_TRUE(crop.Apply(out, image, params));
    // Ten rows share the range from 50 to 100, so each finished row adds 5 and the first report is
    // already 55.
    EXPECT_EQ(g_reports, (std::vector<int>{55, 60, 65, 70, 75, 80, 85, 90, 95, 100}));

    params.progress = CancelAtOnce;
    CDIBPtr cancelled;
    EXPECT_FALSE(crop.Apply(cancelled, image, params));
}

} // namespace
