// The crop rectangle and the resize sizes the settings give an image.

#include "batch/settings/CBatchCrop.h"
#include "batch/settings/CBatchProResize.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct CropCase {
    int32_t proportion;
    int32_t orientation;
    int32_t num;
    int32_t den;
    int32_t width;
    int32_t height;
    // An empty optional means GetCropRect has to return false; otherwise it holds left, top, right
    // and bottom in image pixels.
    std::optional<RECT> rect;
};

class CropRectTest : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropRectTest, KeepsTheLargestCentredPartOfTheProportion)
{
    CBatchCrop crop;
    crop.Proportion = GetParam().proportion;
    crop.Orientation = GetParam().orientation;
    crop.Num = GetParam().num;
    crop.Den = GetParam().den;
    RECT rect{};
    const bool done = crop.GetCropRect(GetParam().width, GetParam().height, rect);
    ASSERT_EQ(done, GetParam().rect.has_value());
    // The rectangle is compared only on success, because a refused case has no expected value to
    // dereference.
    if (done) {
        EXPECT_EQ(rect, *GetParam().rect);
    }
}

// On 400 x 300 a 1:1 crop is 300 wide and starts at (400 - 300) / 2 = 50. With proportion 4 and
// orientation 15, a 300 x 400 image keeps 300 x 225; the top edge of 87.5 becomes 88 and the
// bottom 313. For 3:2 on a square, orientations 14 and 16 give an upright 200 x 300 and 15 a wide
// 300 x 200. A zero or negative term, an unlisted orientation or proportion, and a zero width are
// all refused.
INSTANTIATE_TEST_SUITE_P(Proportions, CropRectTest,
                         ::testing::Values(CropCase{1, 14, 1, 1, 400, 300, RECT{50, 0, 350, 300}},
                                           CropCase{4, 14, 1, 1, 300, 400, RECT{0, 0, 300, 400}},
                                           CropCase{4, 15, 1, 1, 300, 400, RECT{0, 88, 300, 313}},
                                           CropCase{13, 14, 3, 2, 300, 300, RECT{50, 0, 250, 300}},
                                           CropCase{13, 15, 3, 2, 300, 300, RECT{0, 50, 300, 250}},
                                           CropCase{13, 16, 3, 2, 300, 300, RECT{50, 0, 250, 300}},
                                           CropCase{13, 14, 3, 0, 300, 300, std::nullopt},
                                           CropCase{13, 14, -3, 2, 300, 300, std::nullopt},
                                           CropCase{1, 0, 1, 1, 400, 300, std::nullopt},
                                           CropCase{14, 14, 1, 1, 400, 300, std::nullopt},
                                           CropCase{1, 14, 1, 1, 0, 300, std::nullopt}));

struct ResizeCase {
    const char* name;
    int32_t type;
    int32_t reduceEnlarge;
    int32_t aspect;
    int32_t fit;
    int32_t width;
    int32_t height;
    // The canvas is the size of the finished image and the picture is the part the scaled source
    // fills. They differ only when bars are added, and both are empty when ComputeSizes has to
    // fail.
    std::optional<SIZE> canvas;
    std::optional<SIZE> picture;
};

class ResizeSizesTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeSizesTest, GivesTheCanvasAndThePicture)
{
    const ResizeCase& c = GetParam();
    CBatchProResize resize;
    resize.type = c.type;
    resize.reduceEnlarge = c.reduceEnlarge;
    resize.aspectHandling = c.aspect;
    resize.fit = c.fit;
    // The two percentages differ, so a swap of width and height would show even on a square
    // source. The pixel target, megapixel count and dpi are not set here, so the expected sizes
    // also depend on the constructor's values for them.
    resize.percentWidth = 50;
    resize.percentHeight = 25;
    resize.printWidth = 10;
    resize.printHeight = 5;
    resize.unit = CBatchProResize::CM;
    SIZE canvas{};
    SIZE picture{};
    const bool done = resize.ComputeSizes(c.width, c.height, &canvas, &picture);
    ASSERT_EQ(done, c.canvas.has_value());
    if (!done)
        return;
    EXPECT_EQ(canvas, *c.canvas);
    EXPECT_EQ(picture, *c.picture);
}

constexpr int32_t MP = CBatchProResize::MEGAPIXELS, PC = CBatchProResize::PERCENT,
                  PX = CBatchProResize::PIXEL_DIMENSIONS, PR = CBatchProResize::PRINT_DIMENSIONS;
constexpr int32_t RD = CBatchProResize::REDUCE, EN = CBatchProResize::ENLARGE, RE = CBatchProResize::REDUCE_OR_ENLARGE;
constexpr int32_t OR = CBatchProResize::ORIGINAL, BA = CBatchProResize::ADD_BARS, ST = CBatchProResize::STRETCH;
constexpr int32_t WH = CBatchProResize::WIDTH_AND_HEIGHT;

// With a target of 800 x 600, a 4000 x 2000 source has ratios 0.2 and 0.3; the smaller wins and
// gives 800 x 400, and bars only widen the canvas back to 800 x 600. One megapixel from the same
// source scales by the square root of 1/8, giving 1414 x 707. Ten centimetres are 3.937 inches, or
// 394 pixels at 100 dpi. REDUCE never grows a small source and ENLARGE never shrinks a large one;
// both return the source size and still succeed.
INSTANTIATE_TEST_SUITE_P(
    Modes, ResizeSizesTest,
    ::testing::Values(
        ResizeCase{"PixelsWide", PX, RE, OR, WH, 4000, 2000, SIZE{800, 400}, SIZE{800, 400}},
        ResizeCase{"PixelsTall", PX, RE, OR, WH, 2000, 4000, SIZE{300, 600}, SIZE{300, 600}},
        ResizeCase{"PixelsWithBars", PX, RE, BA, WH, 4000, 2000, SIZE{800, 600}, SIZE{800, 400}},
        ResizeCase{"PixelsReduceSmallSource", PX, RD, OR, WH, 640, 480, SIZE{640, 480}, SIZE{640, 480}},
        ResizeCase{"PixelsEnlargeLargeSource", PX, EN, ST, WH, 4000, 3000, SIZE{4000, 3000}, SIZE{4000, 3000}},
        ResizeCase{"Megapixels", MP, RE, OR, WH, 4000, 2000, SIZE{1414, 707}, SIZE{1414, 707}},
        ResizeCase{"MegapixelsReduceSmallSource", MP, RD, OR, WH, 800, 600, SIZE{800, 600}, SIZE{800, 600}},
        ResizeCase{"Percent", PC, RE, OR, WH, 1000, 1000, SIZE{500, 250}, SIZE{500, 250}},
        ResizeCase{"PercentWithBars", PC, RE, BA, WH, 1000, 1000, SIZE{500, 250}, SIZE{250, 250}},
        ResizeCase{"PrintCentimetres", PR, RE, ST, WH, 1000, 1000, SIZE{394, 197}, SIZE{394, 197}},
        ResizeCase{"StretchAsType", 17, RE, OR, WH, 1000, 1000, std::nullopt, std::nullopt},
        ResizeCase{"UnknownFit", PX, RE, BA, 3, 1000, 1000, std::nullopt, std::nullopt},
        ResizeCase{"ZeroHeightSource", PX, RE, OR, WH, 1000, 0, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResizeTargetTest, AZeroTargetFromAProfileFailsInsteadOfDividing)
{
    // Each bad target is tried with each listed fit and aspect mode, 36 combinations in all, so a
    // fit that looks at one side only must still refuse a bad value on the other.
    for (auto [width, height] : {std::pair{0, 600}, std::pair{800, 0}, std::pair{-5, 600}}) {
        for (int32_t fit : {8, 9, 10, 11}) {
            for (int32_t aspect : {OR, BA, ST}) {
                CBatchProResize resize;
                resize.type = PX;
                resize.pixelWidth = width;
                resize.pixelHeight = height;
                resize.fit = fit;
                resize.aspectHandling = aspect;
                SIZE canvas{};
                // The picture pointer may be null when only the canvas is wanted.
                EXPECT_FALSE(resize.ComputeSizes(4000, 3000, &canvas, nullptr)) << width << "x" << height;
            }
        }
    }
    CBatchProResize print;
    print.type = PR;
    // Print sizes are turned into pixels through the dpi, so zero dpi leaves a target of no
    // pixels.
    print.dpi = 0;
    EXPECT_FALSE(print.ComputeSizes(4000, 3000, nullptr, nullptr));
}

TEST(ResizeTargetTest, BarColourIsRedInTheLowByte)
{
    CBatchProResize resize;
    // The value is laid out as 0x00BBGGRR: 0x11 is red, 0x22 green and 0x33 blue.
    resize.SetBarColor(0x00332211);
    EXPECT_EQ(resize.barRed, 0x11);
    EXPECT_EQ(resize.barGreen, 0x22);
    EXPECT_EQ(resize.barBlue, 0x33);
    EXPECT_EQ(resize.GetBarColor(), 0x00332211u);
    CBatchProResize copy(resize);
    EXPECT_EQ(copy.GetBarColor(), 0x00332211u);
}

} // namespace
