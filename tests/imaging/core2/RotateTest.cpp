/*
 * Checks turns and mirrors of DIBs mainly against a reference that looks up, for each result
 * pixel, the source pixel it must equal. The fixture supplies randomly filled buffers and a row
 * comparison that ignores padding, while PixelAt and the Operation table supply the reference.
 * Further tests rely on identities such as four quarter turns, on hand-written pixels, and on
 * palettes, row blocks and progress callbacks. The factory's row-block setting is shared state, so
 * a test that forces it puts the earlier value back before it runs the operations.
 */
#include "imaging/RotateDIB.h"
#include "imaging/RotateFlipKernels.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

class RotateTest : public ImagingTest {
protected:
    // At 16 bits the seed also picks the format: an even seed asks for grey, an odd one does not.
    // Seeds 2 and 16, used below, therefore both give grey buffers.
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
        // A null operand counts as a difference, so an operation that returned no DIB fails the
        // expectation instead of being dereferenced.
        if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
            return false;
        const std::size_t bitsPerRow = static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount();
        for (int row = 0; row < a->GetHeight(); ++row) {
            const BYTE* p = a->GetScanLine(row);
            const BYTE* q = b->GetScanLine(row);
            if (std::memcmp(p, q, bitsPerRow / 8) != 0)
                return false;
            if (bitsPerRow % 8) {
                // Pixels fill a byte from its high bit, so the mask keeps the leading bits. A row
                // of 13 one-bit pixels has one whole byte for memcmp and 5 bits left: 0xFF00 >> 5
                // is 0x7F8, cut to 0xF8.
                const BYTE mask = static_cast<BYTE>(0xFF00 >> (bitsPerRow % 8));
                if ((p[bitsPerRow / 8] & mask) != (q[bitsPerRow / 8] & mask))
                    return false;
            }
        }
        return true;
    }
};

// The value of pixel (x, y counted from the top) at any depth the kernels take.
std::uint64_t PixelAt(const CDIB& dib, int x, int y)
{
    const BYTE* row = dib.GetScanLine(dib.GetHeight() - 1 - y);
    const int bits = dib.GetBitCount();
    if (bits < 8) {
        const int bit = x * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits and x = 3, bit is 12, so byte 1
        // is shifted by 8 - 4 - 4 = 0 and the mask 15 keeps its low half.
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
    }
    // Starting from zero matters because 24-bit pixels fill just three of the eight bytes; the
    // rest must be equal for two values to compare equal.
    std::uint64_t value = 0;
    std::memcpy(&value, row + static_cast<std::size_t>(x) * (bits / 8), static_cast<std::size_t>(bits / 8));
    return value;
}

// Where pixel (x, y) of the result comes from in a source of width x height, for each operation.
struct Operation {
    // Shown in failure traces and also parsed with atoi: "270" yields the angle 270, while
    // "mirror" and "flip" yield 0 and so skip the raw-bits check.
    const char* name;
    std::function<CDIBPtr(const CDIBPtr&)> apply;
    // An inverse map: x and y belong to the result, whereas width and height are those of the
    // source, even where a quarter turn swaps the sides.
    std::function<POINT(int x, int y, int width, int height)> from;
};

TEST_F(RotateTest, EveryFormatTurnsAndMirrorsLikeAPixelByPixelReference)
{
    const Operation operations[] = {
        {"90", [](const CDIBPtr& d) { return RotateDIB90(d, 90, nullptr, nullptr, 0, 1); },
         [](int x, int y, int, int h) {
             // With a 3 x 2 source, result pixel (0, 0) comes from (0, 1): the bottom left corner
             // moves to the top left.
             return POINT{y, h - 1 - x};
         }},
        {"270", [](const CDIBPtr& d) { return RotateDIB90(d, 270, nullptr, nullptr, 0, 1); },
         [](int x, int y, int w, int) {
             // With a 3 x 2 source, result pixel (0, 0) comes from (2, 0): the top right corner
             // moves to the top left.
             return POINT{w - 1 - y, x};
         }},
        {"180", [](const CDIBPtr& d) { return RotateDIB90(d, 180, nullptr, nullptr, 0, 1); },
         [](int x, int y, int w, int h) {
             return POINT{w - 1 - x, h - 1 - y};
         }},
        {"mirror", [](const CDIBPtr& d) { return FlipDIB(d, true, false, nullptr, nullptr, 0, 1); },
         [](int x, int y, int w, int) {
             return POINT{w - 1 - x, y};
         }},
        {"flip", [](const CDIBPtr& d) { return FlipDIB(d, false, true, nullptr, nullptr, 0, 1); },
         [](int x, int y, int, int h) {
             return POINT{x, h - 1 - y};
         }},
    };
    struct Format {
        int bits;
        bool grey16;
        bool rowBlocks;
    };
    const Format formats[] = {{1, false, false}, {4, false, false},  {8, false, false},  {16, false, false},
                              {16, true, false}, {24, false, false}, {64, false, false}, {64, false, true}};
    // Widths around the 64-pixel tile; the last size is large enough to run on several threads.
    const SIZE sizes[] = {{1, 1}, {63, 5}, {65, 130}, {130, 67}, {613, 451}};
    for (const Format& format : formats)
        for (const SIZE size : sizes) {
            const int saved = Factory().GetRowBlocksAllowed();
            if (format.rowBlocks)
                Factory().SetRowBlocksAllowed(CDIB::RowBlocksForced);
            CDIBPtr source = format.bits == 16
                                 ? Factory().GetDIB(size.cx, size.cy, 16, 0, nullptr, nullptr, format.grey16)
                                 : Factory().GetDIB(size.cx, size.cy, format.bits);
            // Restored before the first assertion, because a failing ASSERT returns at once and
            // would leave row blocks forced for whatever runs next. The operations below also run
            // under the saved setting.
            Factory().SetRowBlocksAllowed(saved);
            ASSERT_TRUE(source);
            // Confirms that the buffer has the layout the case is meant to cover; otherwise the
            // row-block case could pass on contiguous memory.
            ASSERT_EQ(source->HasRowBlocks(), format.rowBlocks);
            FillRandom(source, static_cast<unsigned>(size.cx * 7 + format.bits));
            const std::size_t sourceBits = static_cast<std::size_t>(size.cx) * format.bits;
            // Clears whatever the random fill put in the padding, so the source meets the same
            // condition that is demanded of the result below. For 65 one-bit pixels one bit is
            // used in byte 8, and the mask is 0x80.
            if (sourceBits % 8) {
                for (int row = 0; row < size.cy; ++row)
                    source->GetScanLine(row)[sourceBits / 8] &= static_cast<BYTE>(0xFF00 >> (sourceBits % 8));
            }
            for (const Operation& operation : operations) {
                SCOPED_TRACE(testing::Message() << format.bits << (format.grey16 ? " grey" : "")
                                                << (format.rowBlocks ? " row blocks " : " ") << size.cx << "x"
                                                << size.cy << " " << operation.name);
                const CDIBPtr result = operation.apply(source);
                ASSERT_TRUE(result);
                ASSERT_EQ(result->GetBitCount(), format.bits);
                for (int y = 0; y < result->GetHeight(); ++y)
                    for (int x = 0; x < result->GetWidth(); ++x) {
                        const POINT p = operation.from(x, y, size.cx, size.cy);
                        ASSERT_EQ(PixelAt(*result, x, y), PixelAt(*source, p.x, p.y)) << x << "," << y;
                    }
                // Padding bits of sub-byte rows stay clear.
                const std::size_t usedBits = static_cast<std::size_t>(result->GetWidth()) * format.bits;
                if (usedBits % 8) {
                    for (int row = 0; row < result->GetHeight(); ++row)
                        ASSERT_EQ(result->GetScanLine(row)[usedBits / 8] & (0xFF >> (usedBits % 8)), 0) << row;
                }
                // The raw-bits turn on the calling thread gives the same pixels.
                const int angle = std::atoi(operation.name);
                // RotateBits receives the pixels through a single base pointer, so sources in row
                // blocks are left out.
                if (!format.rowBlocks && angle != 0) {
                    // The caller provides the target, already in the turned size, which is why the
                    // dimensions come from the result and not from the source.
                    CDIBPtr raw = Factory().GetDIB(result->GetWidth(), result->GetHeight(), format.bits);
                    ASSERT_EQ(RotateBits(source->GetHeader(), source->GetBits(), raw->GetHeader(), raw->GetBits(),
                                         angle, nullptr, nullptr, 0, 1),
                              1);
                    EXPECT_TRUE(SamePixels(raw, result));
                }
            }
        }
}

TEST_F(RotateTest, FourQuarterTurnsAndTwoMirrorsAreTheIdentityAtEveryDepth)
{
    for (int bits : {1, 4, 8, 16, 24, 64}) {
        // A width of 13 and a height of 7 make one-bit and four-bit rows end inside a byte in both
        // orientations: 13 and 52 bits one way, 7 and 28 the other.
        const CDIBPtr original = Random(13, 7, bits, static_cast<unsigned>(bits));
        for (int angle : {90, -90, 180}) {
            CDIBPtr turned = original;
            // Both counts add up to full circles: two turns of 180, or four of 90 in either
            // direction.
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
        // With neither direction requested, FlipDIB must still return a DIB with the same pixels,
        // not null.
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
    // 450 is one full turn plus 90, so it must match the single quarter turn.
    EXPECT_TRUE(SamePixels(RotateDIB90(dib, 450, nullptr, nullptr, 0, 1), turned));
    EXPECT_FALSE(RotateDIB90(dib, 45, nullptr, nullptr, 0, 1));
    // -450 is a multiple of 90 as well, yet it is refused, unlike 450 and -90.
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
    // The even seed makes this buffer grey, which the next assertion confirms before the turn is
    // tested.
    CDIBPtr grey16 = Random(4, 3, 16, 2);
    ASSERT_EQ(grey16->GetPixelFormat(), PF_GREY16);
    EXPECT_EQ(RotateDIB90(grey16, 270, nullptr, nullptr, 0, 1)->GetPixelFormat(), PF_GREY16);
}

TEST_F(RotateTest, MirrorOfA10PixelOneBitRowLeavesPaddingClear)
{
    // Ten pixels leave six padding bits, so reversing the bits is not enough. The row 0xB040
    // reversed is 0x020D, with the padding in front; shifted left by 6 it becomes 0x8340, the two
    // bytes expected below.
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
    // Rows are copied one by one because row blocks need not share the stride of a contiguous
    // buffer; 72 is the pixel data of a row, 9 pixels of 8 bytes.
    for (int row = 0; row < 5; ++row)
        std::memcpy(blocks->GetScanLine(row), contiguous->GetScanLine(row), 72);
    EXPECT_TRUE(SamePixels(RotateDIB90(blocks, 90, nullptr, nullptr, 0, 1),
                           RotateDIB90(contiguous, 90, nullptr, nullptr, 0, 1)));
}

TEST_F(RotateTest, ProgressRunsOverTheRangeAndCancels)
{
    CDIBPtr dib = Random(20, 200, 24, 3);
    std::vector<int> seen;
    // The callback gets its vector through the user pointer, and its non-zero return lets the work
    // go on.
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
    // No two neighbours are equal; together with the sorted order this means each percentage is
    // reported at most once.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    // Returning zero cancels, and the operation then yields null. Quarter and half turns are both
    // tried.
    auto cancel = [](void*, int, int) { return 0; };
    EXPECT_FALSE(RotateDIB90(dib, 90, cancel, nullptr, 0, 1));
    EXPECT_FALSE(RotateDIB90(dib, 180, cancel, nullptr, 0, 1));
}

TEST(RotateHelpers, PointsAndSizes)
{
    POINT p{0, 0};
    RotatePoints(SIZE{100, 50}, 90, &p, 1);
    // The top left corner lands at the top right of the 50-wide result: x = 50 - 1 - 0 = 49.
    EXPECT_EQ(p.x, 49);
    EXPECT_EQ(p.y, 0);
    POINT q{10, 20};
    RotatePoints(SIZE{100, 50}, 180, &q, 1);
    // A half turn mirrors both axes: 100 - 1 - 10 = 89 and 50 - 1 - 20 = 29.
    EXPECT_EQ(q.x, 89);
    EXPECT_EQ(q.y, 29);
    const SIZE turned = RotateSize(SIZE{100, 50}, 270);
    EXPECT_EQ(turned.cx, 50);
    EXPECT_EQ(turned.cy, 100);
}

} // namespace
