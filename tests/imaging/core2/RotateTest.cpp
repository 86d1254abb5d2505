#include "imaging/RotateDIB.h"
#include "imaging/RotateFlipKernels.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <cstring>

namespace {

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

class RotateTest : public ImagingTest {
protected:
    CDIBPtr Random(int w, int h, int bits, unsigned seed)
    {
        CDIBPtr dib =
            bits == 16 ? Factory().GetDIB(w, h, 16, 0, nullptr, nullptr, seed % 2 == 0) : Factory().GetDIB(w, h, bits);
        FillRandom(dib, seed);
        return dib;
    }
    // Compares the used bits of every row; padding bits must be clear in both.
    static bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
    {
        if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
            return false;
        const std::size_t bitsPerRow = static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount();
        for (int row = 0; row < a->GetHeight(); ++row) {
            const BYTE* p = a->GetScanLine(row);
            const BYTE* q = b->GetScanLine(row);
            if (std::memcmp(p, q, bitsPerRow / 8) != 0)
                return false;
            if (bitsPerRow % 8) {
                const BYTE mask = static_cast<BYTE>(0xFF00 >> (bitsPerRow % 8));
                if ((p[bitsPerRow / 8] & mask) != (q[bitsPerRow / 8] & mask))
                    return false;
            }
        }
        return true;
    }
};

TEST_F(RotateTest, FourQuarterTurnsAndTwoMirrorsAreTheIdentityAtEveryDepth)
{
    for (int bits : {1, 4, 8, 16, 24, 64}) {
        const CDIBPtr original = Random(13, 7, bits, static_cast<unsigned>(bits));
        for (int angle : {90, -90, 180}) {
            CDIBPtr turned = original;
            const int steps = angle == 180 ? 2 : 4;
            for (int i = 0; i < steps; ++i) {
                turned = RotateDIB90(turned, angle, nullptr, nullptr, 0.0, 1.0);
                ASSERT_TRUE(turned) << bits << " bits, " << angle;
            }
            EXPECT_TRUE(SamePixels(turned, original)) << bits << " bits, " << angle;
        }
        for (auto [mirror, flip] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
            CDIBPtr once = FlipDIB(original, mirror, flip, nullptr, nullptr, 0.0, 1.0);
            ASSERT_TRUE(once) << bits;
            EXPECT_TRUE(SamePixels(FlipDIB(once, mirror, flip, nullptr, nullptr, 0.0, 1.0), original)) << bits;
        }
        EXPECT_TRUE(SamePixels(FlipDIB(original, true, true, nullptr, nullptr, 0, 1),
                               RotateDIB90(original, 180, nullptr, nullptr, 0, 1)))
            << bits;
        EXPECT_TRUE(SamePixels(FlipDIB(original, false, false, nullptr, nullptr, 0, 1), original)) << bits;
    }
}

TEST_F(RotateTest, QuarterTurnIsClockwiseOnScreen)
{
    // 3 x 2 picture: top row A B C, bottom row D E F (memory row 0 is the bottom).
    CDIBPtr dib = Factory().GetGreyDIB(3, 2);
    const BYTE top[3] = {'A', 'B', 'C'};
    const BYTE bottom[3] = {'D', 'E', 'F'};
    std::memcpy(dib->GetScanLine(1), top, 3);
    std::memcpy(dib->GetScanLine(0), bottom, 3);
    CDIBPtr turned = RotateDIB90(dib, 90, nullptr, nullptr, 0, 1);
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->GetWidth(), 2);
    ASSERT_EQ(turned->GetHeight(), 3);
    // Clockwise: top row D A, then E B, then F C.
    EXPECT_EQ(turned->GetScanLine(2)[0], 'D');
    EXPECT_EQ(turned->GetScanLine(2)[1], 'A');
    EXPECT_EQ(turned->GetScanLine(0)[0], 'F');
    EXPECT_EQ(turned->GetScanLine(0)[1], 'C');
    EXPECT_TRUE(
        SamePixels(RotateDIB90(dib, -90, nullptr, nullptr, 0, 1), RotateDIB90(dib, 270, nullptr, nullptr, 0, 1)));
    EXPECT_TRUE(SamePixels(RotateDIB90(dib, 450, nullptr, nullptr, 0, 1), turned));
    EXPECT_FALSE(RotateDIB90(dib, 45, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(RotateDIB90(dib, -450, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(RotateDIB90(Factory().GetDIB(3, 2, 32), 90, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(FlipDIB(Factory().GetDIB(3, 2, 32), true, false, nullptr, nullptr, 0, 1));
}

TEST_F(RotateTest, KeepsPaletteAndGrey16)
{
    const auto palette = orquil::test::ColourPalette(16);
    CDIBPtr four = Factory().GetDIB(5, 3, 4, 16, palette.data());
    CDIBPtr turned = RotateDIB90(four, 90, nullptr, nullptr, 0, 1);
    ASSERT_TRUE(turned);
    EXPECT_EQ(0, std::memcmp(turned->GetPalette(), palette.data(), 16 * sizeof(RGBQUAD)));
    CDIBPtr grey16 = Random(4, 3, 16, 2);
    ASSERT_EQ(grey16->GetPixelFormat(), PF_GREY16);
    EXPECT_EQ(RotateDIB90(grey16, 270, nullptr, nullptr, 0, 1)->GetPixelFormat(), PF_GREY16);
}

TEST_F(RotateTest, MirrorOfA10PixelOneBitRowLeavesPaddingClear)
{
    CDIBPtr dib = Factory().GetDIB(10, 1, 1);
    BYTE* row = dib->GetScanLine(0);
    row[0] = 0b10110000; // pixels 0, 2, 3
    row[1] = 0b01000000; // pixel 9
    CDIBPtr mirrored = FlipDIB(dib, true, false, nullptr, nullptr, 0, 1);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->GetScanLine(0)[0], 0b10000011); // pixels 0, 6, 7 (from 9, 3, 2)
    EXPECT_EQ(mirrored->GetScanLine(0)[1], 0b01000000); // pixel 9 (from 0); the padding stays clear
}

TEST_F(RotateTest, RowBlockBuffersTurnLikeContiguousOnes)
{
    Factory().SetRowBlocksAllowed(1);
    CDIBPtr contiguous = Random(9, 5, 64, 4);
    const int saved = Factory().GetRowBlocksAllowed();
    Factory().SetRowBlocksAllowed(CDIB::RowBlocksForced);
    CDIBPtr blocks = Factory().GetDIB(9, 5, 64);
    Factory().SetRowBlocksAllowed(saved);
    ASSERT_TRUE(blocks && blocks->HasRowBlocks());
    for (int row = 0; row < 5; ++row)
        std::memcpy(blocks->GetScanLine(row), contiguous->GetScanLine(row), 72);
    EXPECT_TRUE(SamePixels(RotateDIB90(blocks, 90, nullptr, nullptr, 0, 1),
                           RotateDIB90(contiguous, 90, nullptr, nullptr, 0, 1)));
}

TEST_F(RotateTest, ProgressRunsOverTheRangeAndCancels)
{
    CDIBPtr dib = Random(20, 200, 24, 3);
    std::vector<int> seen;
    auto record = [](void* user, int done, int total) {
        EXPECT_EQ(total, 100);
        static_cast<std::vector<int>*>(user)->push_back(done);
        return 1;
    };
    ASSERT_TRUE(FlipDIB(dib, true, false, record, &seen, 0.25, 0.5));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 26); // reported when the whole percentage grows past the start
    EXPECT_EQ(seen.back(), 50);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    auto cancel = [](void*, int, int) { return 0; };
    EXPECT_FALSE(RotateDIB90(dib, 90, cancel, nullptr, 0, 1));
    EXPECT_FALSE(RotateDIB90(dib, 180, cancel, nullptr, 0, 1));
}

TEST(RotateHelpers, PointsAndSizes)
{
    POINT p{0, 0};
    RotatePoints(SIZE{100, 50}, 90, &p, 1);
    EXPECT_EQ(p.x, 49);
    EXPECT_EQ(p.y, 0);
    POINT q{10, 20};
    RotatePoints(SIZE{100, 50}, 180, &q, 1);
    EXPECT_EQ(q.x, 89);
    EXPECT_EQ(q.y, 29);
    const SIZE turned = RotateSize(SIZE{100, 50}, 270);
    EXPECT_EQ(turned.cx, 50);
    EXPECT_EQ(turned.cy, 100);
}

} // namespace
