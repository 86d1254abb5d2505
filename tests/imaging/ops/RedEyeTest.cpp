/*
 * Tests finding a red pupil from a given point and correcting it in two ways, by connected
 * components and by chroma, on small synthetic images. Most tests paint discs, blobs or single
 * pixels over a plain 24-bit background, widen the picture where 64-bit pixels are wanted, run the
 * operation and read back chosen pixels. Points and rectangles count y from the top, whereas
 * pixels are written and read by memory row, bottom row first. Positions are therefore flipped
 * with height - 1 - y, or the rectangle is centred vertically so that both counts give the same
 * numbers.
 */
#include "imaging/RedEye.h"
#include "imaging/ToneOperations.h"

#include "OpsTestSupport.h"
#include "tests/imaging/filters/FailingAllocation.h"

#include <cmath>

using namespace orquil::test;

namespace {

constexpr Bgr kSkin{90, 110, 150}; // a candidate, but redness under 0.1
constexpr Bgr kRed{30, 30, 200};
constexpr Bgr kPureRed{0, 0, 255};
constexpr Bgr kWhite{255, 255, 255};

class RedEyeTest : public ImagingTest {};

// A disc of a colour around (cx, cy), y counted from the top.
void Disc(const CDIBPtr& dib, int cx, int cy, int radius, Bgr colour)
{
    // Flips y into a memory row: in a picture 200 high, y = 100 is row 99. Nothing is clipped, so
    // the whole disc must fit in the picture, and Put writes three bytes, so 64-bit images are
    // painted first and widened afterwards.
    const int h = dib->GetHeight();
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                Put(dib, x, h - 1 - y, colour);
}

// Twelve cells: a 4 x 4 square without its corners, at column x and memory row row.
void Blob12(const CDIBPtr& dib, int x, int row, Bgr colour)
{
    // Leaving out the four corners turns 16 cells into 12. Unlike Disc, this takes memory rows as
    // they are, with no flip.
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            if (!((dx == 0 || dx == 3) && (dy == 0 || dy == 3)))
                Put(dib, x + dx, row + dy, colour);
}

BOOL Search(const CDIBPtr& dib, POINT point, RECT* found)
{
    return IP_RedeyeRectFromPoint(dib->GetHeader(), dib->GetBits(), point, found, nullptr, nullptr);
}

TEST_F(RedEyeTest, MeasuresAndShapes)
{
    // Full red gives 1.0 on the byte scale and on the word scale alike, so the same thresholds
    // serve both depths.
    EXPECT_DOUBLE_EQ(RednessMetric(255, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(RednessMetric(80, 80, 80), 0.0);
    EXPECT_DOUBLE_EQ(RednessMetric(65535, 0, 0), 1.0);
    // The cases sit on the limits: 61 against 60 passes, a red of 60 fails even with no green or
    // blue, and a tie with green fails.
    EXPECT_TRUE(IsRedCandidate(61, 60, 60));
    EXPECT_FALSE(IsRedCandidate(60, 0, 0));
    EXPECT_FALSE(IsRedCandidate(100, 100, 0));
    // In a 4 x 4 box the corner cell is outside, while the middle of an edge and the cell one step
    // in diagonally are inside.
    EXPECT_FALSE(IsInsideEllipseBox(0, 0, 4, 4));
    EXPECT_TRUE(IsInsideEllipseBox(0, 2, 4, 4));
    EXPECT_TRUE(IsInsideEllipseBox(1, 1, 4, 4));
    // A point exactly on the outline counts as inside; at (3, 0.1) the sum is 1 + 0.01, just past
    // it.
    EXPECT_TRUE(IsInsideEllipse(3, 0, 3, 1));
    EXPECT_FALSE(IsInsideEllipse(3, 0.1, 3, 1));
    EXPECT_DOUBLE_EQ(RedEyeCorrectionWeight(0, 0, 0), 0.0); // not a number becomes 0
    EXPECT_DOUBLE_EQ(RedEyeCorrectionWeight(1, 0, 0), 1.0);
}

TEST_F(RedEyeTest, SearchEnclosesARedDiscWithAHighlight)
{
    for (const int bits : {24, 64}) {
        CDIBPtr image = Solid24(200, 200, kSkin);
        Disc(image, 100, 100, 8, kRed);
        Disc(image, 101, 99, 1, kWhite);
        if (bits == 64)
            image = Widen64(image, 0);
        RECT found{-1, -1, -1, -1};
        // The start is 4 left of and 4 below the centre: on the disc, since 32 <= 64, but off the
        // highlight. The disc spans 92 to 108 both ways, and the result must be a square that
        // covers it without growing to 60.
        ASSERT_TRUE(Search(image, {96, 104}, &found)) << bits;
        EXPECT_LE(found.left, 92);
        EXPECT_GE(found.right, 108);
        EXPECT_LE(found.top, 92);
        EXPECT_GE(found.bottom, 108);
        EXPECT_EQ(found.right - found.left, found.bottom - found.top);
        EXPECT_LT(found.right - found.left, 60);
    }
}

TEST_F(RedEyeTest, SearchFailsWithoutRedNearThePoint)
{
    const RECT untouched{1, 2, 3, 4};
    struct Case {
        const char* name;
        CDIBPtr image;
        POINT point;
    };
    // The pupil here is pure red and under the point, so the width of 44 is what makes the search
    // fail. In the last case the whole picture is red for the same reason: the point alone is at
    // fault.
    CDIBPtr small = Solid24(44, 60, kSkin);
    Disc(small, 22, 30, 6, kPureRed);
    const Case cases[] = {
        {"grey", Solid24(100, 100, {128, 128, 128}), {50, 50}},
        {"reddish under 0.1", Solid24(100, 100, kSkin), {50, 50}},
        {"smaller side under 45", small, {22, 30}},
        {"point outside", Solid24(100, 100, kPureRed), {500, 50}},
    };
    for (const Case& c : cases) {
        // Preset values show that a failed search leaves the caller's rectangle alone.
        RECT found = untouched;
        EXPECT_FALSE(Search(c.image, c.point, &found)) << c.name;
        EXPECT_EQ(found.left, untouched.left) << c.name;
        EXPECT_EQ(found.bottom, untouched.bottom) << c.name;
    }
    const CDIBPtr image = Solid24(100, 100, kSkin);
    RECT found;
    EXPECT_FALSE(Search(image, {50, 50}, nullptr));
    EXPECT_FALSE(IP_RedeyeRectFromPoint(nullptr, image->GetBits(), {50, 50}, &found, nullptr, nullptr));
    EXPECT_FALSE(Search(RandomImage(Kind::Grey8, 100, 100, 1), {50, 50}, &found));
}

TEST_F(RedEyeTest, SearchAroundOneRedPixelStopsAtRadiusSix)
{
    const CDIBPtr image = Solid24(100, 100, {10, 10, 10});
    // Top-based y = 30 is memory row 69. The result runs from 34 to 46 across and from 24 to 36
    // down, so it is 12 wide with the red pixel at its centre.
    Put(image, 40, 100 - 1 - 30, kPureRed);
    RECT found;
    ASSERT_TRUE(Search(image, {40, 30}, &found));
    EXPECT_EQ(found.right - found.left, 12);
    EXPECT_EQ(found.bottom - found.top, 12);
    EXPECT_EQ(found.left, 40 - 6);
    EXPECT_EQ(found.top, 30 - 6);
}

TEST_F(RedEyeTest, SearchWorksOnCallerMemoryWithoutTakingIt)
{
    const CDIBPtr image = Solid24(100, 100, {10, 10, 10});
    Put(image, 40, 69, kPureRed);
    std::vector<BYTE> copy(image->GetBits(), image->GetBits() + image->GetImageSize());
    RECT found;
    // The header comes from the image but the pixels from the vector. The vector frees its own
    // memory at the end of the test, so the search must not release the buffer it was given.
    ASSERT_TRUE(IP_RedeyeRectFromPoint(image->GetHeader(), copy.data(), {40, 30}, &found, nullptr, nullptr));
    EXPECT_EQ(found.right - found.left, 12);
    EXPECT_EQ(copy[0], 10); // still ours, still readable
}

TEST_F(RedEyeTest, CorrectionDarkensOneRoundBlobAndNothingOutside)
{
    for (const int bits : {24, 64}) {
        CDIBPtr image = Solid24(60, 60, kSkin);
        Blob12(image, 28, 28, kRed);
        // The highlight touches the blob's right side: cell (31, 29) is red and (32, 29) is white.
        Put(image, 32, 29, kWhite);
        if (bits == 64)
            image = Widen64(image, 0x1234);
        const RECT rect{20, 20, 40, 40};
        const CDIBPtr result = RemoveRedEyeInRect(image, rect, 100, 0, 0, nullptr, nullptr);
        ASSERT_TRUE(result) << bits;
        // In a picture 60 high, y from 20 to 40 covers memory rows 20 to 39, so the rectangle's
        // numbers can be passed unflipped. At 64 bits the comparison includes the fourth word.
        EXPECT_TRUE(SameOutside(result, image, 20, 40, 20, 40)) << bits;
        // The blob's centre lost its red.
        const int shift = bits == 64 ? 1 : 0;
        const BYTE* before = PixelAt(image, 29, 29);
        const BYTE* after = PixelAt(result, 29, 29);
        // Red is the third byte of a 24-bit pixel but the first word of a 64-bit one, whose high
        // byte is byte 1. 200 widens to 51400 = 0xC8C8, so that byte is 200 again and one limit
        // fits both depths.
        const int redBefore = bits == 64 ? before[1] : before[2];
        const int redAfter = bits == 64 ? after[1] : after[2];
        EXPECT_LT(redAfter, redBefore / 2) << bits << shift;
    }
}

TEST_F(RedEyeTest, CorrectionStrengthAndRefusals)
{
    CDIBPtr image = Solid24(60, 60, kSkin);
    Blob12(image, 28, 28, kRed);
    Put(image, 32, 29, kWhite);
    const RECT rect{20, 20, 40, 40};
    EXPECT_TRUE(SamePixels(RemoveRedEyeInRect(image, rect, 0, 0, 0, nullptr, nullptr), image));
    const CDIBPtr half = RemoveRedEyeInRect(image, rect, 50, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(half);
    // A strength of 150 is expected to match 50. The next check shows that 50 does change the
    // picture, so the match is not between two untouched copies.
    EXPECT_TRUE(SamePixels(RemoveRedEyeInRect(image, rect, 150, 1, 0, nullptr, nullptr), half));
    EXPECT_FALSE(SamePixels(half, image));

    const CDIBPtr copy = Factory().CopyDIB(image);
    // In turn: right edge past the width of 60, negative left edge, left and right swapped.
    for (const RECT bad : {RECT{20, 20, 61, 40}, RECT{-1, 20, 40, 40}, RECT{40, 20, 20, 40}})
        EXPECT_FALSE(CorrectRedEyeByComponents(image, copy, bad, 100, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(CorrectRedEyeByComponents(image, Factory().GetDIB(59, 60, 24), rect, 100, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(CorrectRedEyeByComponents(
        image, copy, rect, 100, 0, 0, [](void*, int, int) { return 0; }, nullptr));
    EXPECT_FALSE(RemoveRedEyeInRect(Solid24(60, 60, kSkin), rect, 100, 0, 0, nullptr, nullptr)); // nothing red
    EXPECT_FALSE(RemoveRedEyeInRect(RandomImage(Kind::Grey8, 60, 60, 1), rect, 100, 0, 0, nullptr, nullptr));
}

TEST_F(RedEyeTest, CorrectionRefusesWhenItsMapsCannotBeAllocated)
{
    CDIBPtr image = Solid24(60, 60, kSkin);
    Blob12(image, 28, 28, kRed);
    Put(image, 32, 29, kWhite);
    const RECT rect{20, 20, 40, 41}; // 20 x 21 cells
    // 420 cells make maps of 1680 bytes for 32-bit integers and 3360 for doubles, the two request
    // sizes handed to the failing allocator.
    const std::size_t cells = 20 * 21;
    for (const std::size_t bytes : {cells * sizeof(std::int32_t), cells * sizeof(double)}) {
        const CDIBPtr destination = Factory().CopyDIB(image);
        // Starts as TRUE so that the FALSE checked below must come from the call. The results are
        // kept outside the inner block because the checks run after the failing allocator is
        // destroyed.
        BOOL done = TRUE;
        int failures = 0;
        {
            ScopedFailingAllocation failing(bytes);
            done = CorrectRedEyeByComponents(image, destination, rect, 100, 0, 0, nullptr, nullptr);
            failures = failing.Failures();
        }
        // Without a counted failure the case would prove nothing, as no request of that size would
        // have been made.
        EXPECT_GT(failures, 0) << bytes;
        EXPECT_FALSE(done) << bytes;
        EXPECT_TRUE(SamePixels(destination, image)) << bytes;
    }
    const CDIBPtr destination = Factory().CopyDIB(image);
    // The same call succeeds with normal allocation, so the refusals above come from the lack of
    // memory and not from the arguments.
    EXPECT_TRUE(CorrectRedEyeByComponents(image, destination, rect, 100, 0, 0, nullptr, nullptr));
}

TEST_F(RedEyeTest, ComponentFlagsKeepSimilarPupilsAndDropSmallBlobs)
{
    const CDIBPtr image = Solid24(40, 20, kSkin);
    Blob12(image, 4, 4, kRed);
    Blob12(image, 20, 4, kRed);
    Put(image, 8, 5, kWhite);
    Put(image, 24, 5, kWhite);
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            Put(image, 32 + dx, 12 + dy, kRed); // nine cells
    const RECT rect{0, 0, 40, 20};
    const std::vector<std::int32_t> mask = BuildRedMask(*image, 24, rect, 0.2);
    CConnectedComponents components;
    // The map has to be set before labelling, and labelling has to run before the count and the
    // components are read.
    ASSERT_TRUE(components.SetMap(mask.data(), 40, 20));
    ASSERT_TRUE(components.Label(1));
    ASSERT_EQ(components.GetCount(), 3);
    std::vector<double> scores;
    const std::vector<int> flags = GetComponentFlags(*image, rect, 24, components, &scores);
    ASSERT_EQ(flags.size(), 3u);
    // Components are numbered from 1 and the flags from 0, hence k - 1. The blobs are told apart
    // by cell count, so the labelling order does not matter.
    for (int k = 1; k <= 3; ++k) {
        const auto& c = *components.GetComponent(k);
        if (c.nPixels == 9) {
            EXPECT_EQ(flags[k - 1], 0);
            EXPECT_EQ(scores[k - 1], 0.0);
        } else {
            EXPECT_EQ(c.nPixels, 12);
            EXPECT_EQ(flags[k - 1], 1);
            EXPECT_GT(scores[k - 1], 0.0);
        }
    }
    CConnectedComponents none;
    const std::vector<std::int32_t> empty(16, 0);
    none.SetMap(empty.data(), 4, 4);
    none.Label(1);
    // With no components the flags are empty, and a null score pointer is accepted.
    EXPECT_TRUE(GetComponentFlags(*image, RECT{0, 0, 4, 4}, 24, none, nullptr).empty());
    double values[3] = {0.2, 0.9, 0.5};
    std::qsort(values, 3, sizeof(double), CompareScoresDescending);
    EXPECT_EQ(values[0], 0.9);
    EXPECT_EQ(values[2], 0.2);
}

TEST_F(RedEyeTest, CorrectionTreatsTwoPupilsAlike)
{
    CDIBPtr image = Solid24(60, 40, kSkin);
    Blob12(image, 20, 18, kRed);
    Blob12(image, 36, 18, kRed);
    Put(image, 24, 19, kWhite);
    Put(image, 40, 19, kWhite);
    const CDIBPtr result = RemoveRedEyeInRect(image, RECT{10, 10, 50, 30}, 100, 4, 0, nullptr, nullptr);
    ASSERT_TRUE(result);
    // Both samples are blob cells that started with a red of 200; each must lose more than half of
    // it.
    EXPECT_LT(Get(result, 21, 19)[2], 100);
    EXPECT_LT(Get(result, 37, 19)[2], 100);
}

int Chroma(const CDIBPtr& source, const CDIBPtr& destination, int sensitivity, RECT rect, int mode, COLORREF colour)
{
    return CorrectRedEyeByChroma(source->GetHeader(), source->GetBits(), destination->GetHeader(),
                                 destination->GetBits(), sensitivity, rect, mode, colour, nullptr, nullptr);
}

TEST_F(RedEyeTest, ChromaRecoloursTheSelectedPupil)
{
    CDIBPtr image = Solid24(40, 40, kSkin);
    for (int y = 18; y <= 22; ++y)
        for (int x = 18; x <= 22; ++x)
            Put(image, x, 39 - y, kPureRed);
    Put(image, 12, 39 - 20, kPureRed); // isolated
    const RECT rect{8, 8, 32, 32};
    struct Case {
        int mode;
        COLORREF colour;
        Bgr expected;
    };
    const Case cases[] = {
        {3, 0, {102, 102, 102}}, {5, 0x0000FF, {0, 0, 128}}, {0, 0, {10, 0, 51}},
        {1, 0, {0, 0, 51}},      {2, 0, {0, 10, 0}},
    };
    for (const Case& c : cases) {
        // The destination starts as a separate buffer, so the match outside the rectangle below
        // shows that the operation copies the source there too.
        const CDIBPtr out = Factory().GetDIB(40, 40, 24);
        ASSERT_EQ(Chroma(image, out, 128, rect, c.mode, c.colour), 1) << c.mode;
        // Row 19 is y = 20, the centre of the 5 x 5 pupil. For mode 3, pure red has lightness
        // 127.5, and 0.8 of it is 102. In mode 5 the colour 0x0000FF is red, as COLORREF keeps red
        // in its low byte.
        EXPECT_EQ(Get(out, 20, 19), c.expected) << c.mode;
        EXPECT_EQ(Get(out, 12, 19), kPureRed) << c.mode; // the isolated pixel is cleaned away
        EXPECT_TRUE(SameOutside(out, image, 8, 32, 8, 32)) << c.mode;
    }
    // 16-bit channels: mode 3 gives 0.8 of the lightness on the word scale; the fourth word stays.
    const CDIBPtr wide = Widen64(image, 0x4321);
    const CDIBPtr wideOut = Factory().GetDIB(40, 40, 64);
    ASSERT_EQ(Chroma(wide, wideOut, 128, rect, 3, 0), 1);
    const BYTE* p = PixelAt(wideOut, 20, 19);
    EXPECT_EQ(WordAt(p), 26214);
    EXPECT_EQ(WordAt(p + 6), 0x4321);
}

TEST_F(RedEyeTest, ChromaKeepsTheFirstRowAndEmptyEllipses)
{
    const CDIBPtr red = Solid24(30, 30, kPureRed);
    const CDIBPtr out = Factory().GetDIB(30, 30, 24);
    const RECT rect{5, 5, 25, 25};
    ASSERT_EQ(Chroma(red, out, 255, rect, 3, 0), 1);
    EXPECT_EQ(Get(out, 15, 30 - 25), kPureRed); // the rectangle's first memory row
    EXPECT_EQ(Get(out, 15, 15), (Bgr{102, 102, 102}));

    // One column wide, one line high and zero-sized: these count as success and give a plain copy
    // of the source, unlike the out-of-range or reversed rectangles below, which return 0.
    for (const RECT empty : {RECT{10, 5, 11, 25}, RECT{5, 10, 25, 11}, RECT{5, 5, 5, 5}}) {
        const CDIBPtr copy = Factory().GetDIB(30, 30, 24);
        ASSERT_EQ(Chroma(red, copy, 255, empty, 3, 0), 1);
        EXPECT_TRUE(SamePixels(copy, red));
    }
    for (const RECT bad : {RECT{5, 5, 31, 25}, RECT{-1, 5, 25, 25}, RECT{25, 5, 5, 25}})
        EXPECT_EQ(Chroma(red, out, 255, bad, 3, 0), 0);
    EXPECT_EQ(Chroma(red, Factory().GetDIB(30, 29, 24), 255, rect, 3, 0), 0);
    // Repeating the valid call shows that the cancelling callback alone makes the next one return
    // 0.
    EXPECT_EQ(Chroma(red, out, 255, rect, 3, 0), 1);
    EXPECT_EQ(CorrectRedEyeByChroma(
                  red->GetHeader(), red->GetBits(), out->GetHeader(), out->GetBits(), 255, rect, 3, 0,
                  [](void*, int, int) { return 0; }, nullptr),
              0);
    EXPECT_TRUE(RemoveRedEyeAuto(red, 255, rect, 3, 0, nullptr, nullptr));
    EXPECT_FALSE(RemoveRedEyeAuto(RandomImage(Kind::Grey8, 30, 30, 1), 255, rect, 3, 0, nullptr, nullptr));
}

} // namespace
