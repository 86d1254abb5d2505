/*
 * Checks averages, copies, fills, pastes and masks against pixels worked out by plain loops or by
 * hand, on pictures filled from fixed seeds. Rows lie bottom-up in memory, so GetScanLine(0) is
 * the bottom row, while PasteDIBAt and its relatives count y from the top; much of the arithmetic
 * turns one into the other. Input that does not fit is expected to give -1, FALSE or an empty DIB,
 * and from GetAverageColor 0.
 */
#include "ImagingTestSupport.h"

#include "imaging/FillCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

WORD Word(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// A random 8 or 16-bit mask with about a third of its pixels off.
CDIBPtr RandomMask(CDIBFactory& factory, int width, int height, int bits, unsigned seed)
{
    CDIBPtr mask =
        bits == 8 ? factory.GetGreyDIB(width, height) : factory.GetDIB(width, height, 16, 0, nullptr, nullptr, true, 0);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool on = random() % 3 != 0;
            // An on pixel draws from 1 upwards, because 0 would turn it off. At 16 bits a value
            // such as 0x0100 has a zero low byte, so a mask test that looked at that byte alone
            // would miss it.
            const WORD v = on ? static_cast<WORD>(1 + random() % (bits == 8 ? 255 : 65535)) : 0;
            BYTE* p = mask->GetScanLine(y) + x * (bits / 8);
            p[0] = static_cast<BYTE>(v);
            if (bits == 16)
                p[1] = static_cast<BYTE>(v >> 8);
        }
    return mask;
}

} // namespace

TEST_F(ImagingTest, AverageGreyAndColourEqualPlainLoops)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        // The widths are 48, 59 and 70. At 24 bits the last two leave padding at the row ends,
        // which must stay out of the sums.
        const int width = 37 + static_cast<int>(seed) * 11, height = 23 + static_cast<int>(seed) * 5;
        SCOPED_TRACE(seed);

        CDIBPtr rgb = Factory().GetDIB(width, height, 24);
        FillRandom(rgb, seed);
        CDIBPtr mask8 = RandomMask(Factory(), width, height, 8, seed + 10);
        long long sum = 0, count = 0, maskedSum = 0, maskedCount = 0;
        long long rowAverages[3] = {0, 0, 0};
        for (int y = 0; y < height; ++y) {
            long long rowSum[3] = {0, 0, 0};
            for (int x = 0; x < width; ++x) {
                const BYTE* p = rgb->GetScanLine(y) + 3 * x;
                // Grey is rounded down per pixel before it is summed, and the average is rounded
                // down again. Averaging the channels first could give another result.
                const int grey = (p[0] + p[1] + p[2]) / 3;
                sum += grey;
                ++count;
                if (mask8->GetScanLine(y)[x]) {
                    maskedSum += grey;
                    ++maskedCount;
                }
                for (int c = 0; c < 3; ++c)
                    rowSum[c] += p[c];
            }
            // Colour is averaged along each row first, then over the rows, rounding down both
            // times. Row averages of 10.5 and 11.5 become 10 and 11, and then 10, where one sum
            // over the picture would give 11.
            for (int c = 0; c < 3; ++c)
                rowAverages[c] += rowSum[c] / width;
        }
        EXPECT_EQ(GetAverageGrey24(rgb, CDIBPtr()), sum / count);
        EXPECT_EQ(GetAverageGrey24(rgb, mask8), maskedSum / maskedCount);
        // RGB takes red first but memory holds blue first, so index 2 is red.
        EXPECT_EQ(GetAverageColor(rgb),
                  RGB(static_cast<BYTE>(rowAverages[2] / height), static_cast<BYTE>(rowAverages[1] / height),
                      static_cast<BYTE>(rowAverages[0] / height)));

        CDIBPtr deep = Factory().GetDIB(width, height, 64);
        FillRandom(deep, seed + 20);
        for (int maskBits : {0, 8, 16, 24}) {
            CDIBPtr mask;
            if (maskBits == 8 || maskBits == 16)
                mask = RandomMask(Factory(), width, height, maskBits, seed + 30);
            else if (maskBits == 24)
                mask = Factory().GetDIB(width, height, 24); // another depth selects every pixel
            long long deepSum = 0, deepCount = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    if (maskBits == 8 && !mask->GetScanLine(y)[x])
                        continue;
                    if (maskBits == 16 && !Word(mask->GetScanLine(y) + 2 * x))
                        continue;
                    const BYTE* p = deep->GetScanLine(y) + 8 * x;
                    deepSum += (Word(p) + Word(p + 2) + Word(p + 4)) / 3;
                    ++deepCount;
                }
            EXPECT_EQ(GetAverageGrey64(deep, mask), deepSum / deepCount) << "mask bits " << maskBits;
        }
    }
}

TEST_F(ImagingTest, AverageGreyEdgeCases)
{
    CDIBPtr white = Factory().GetDIB(4000, 3000, 24);
    // 12,000,000 pixels of 255 add up to 3,060,000,000, above the signed 32-bit limit of
    // 2,147,483,647.
    std::memset(white->GetBits(), 255, white->GetImageSize());
    EXPECT_EQ(GetAverageGrey24(white, CDIBPtr()), 255); // the sum passes 32 bits

    CDIBPtr deep = Factory().GetDIB(10, 10, 64);
    FillDIB(deep, RGB(255, 255, 255), 0);
    CDIBPtr offMask = Factory().GetGreyDIB(10, 10);
    std::memset(offMask->GetBits(), 0, offMask->GetImageSize());
    // With no pixel selected the count is 0, and the answer must be 0 instead of a division by it.
    EXPECT_EQ(GetAverageGrey64(deep, offMask), 0);
    // FillDIB puts the 8-bit level in the high byte: 255 x 256 = 65280, not 65535.
    EXPECT_EQ(GetAverageGrey64(deep, CDIBPtr()), 65280);

    EXPECT_EQ(GetAverageGrey24(CDIBPtr(), CDIBPtr()), -1);
    EXPECT_EQ(GetAverageGrey24(deep, CDIBPtr()), -1);
    EXPECT_EQ(GetAverageGrey64(white, CDIBPtr()), -1);
    EXPECT_EQ(GetAverageGrey24(white, offMask), -1); // a mask of another size cannot select
    EXPECT_EQ(GetAverageColor(deep), 0u);
}

TEST_F(ImagingTest, CopyAndCompareEveryDepth)
{
    for (int bits : {1, 4, 8, 16, 24, 32, 64}) {
        SCOPED_TRACE(bits);
        CDIBPtr source = Factory().GetDIB(29, 17, bits);
        FillRandom(source, static_cast<unsigned>(bits));
        CDIBPtr copy = Factory().GetDIB(29, 17, bits);
        // The fresh DIB must differ first, or the equality after the copy would prove nothing.
        EXPECT_FALSE(DIBPixelsEqual(source, copy));
        ASSERT_TRUE(CopyDIBPixels(source, copy));
        EXPECT_TRUE(DIBPixelsEqual(source, copy));
        // A difference in a padding byte counts.
        if (copy->GetStride() * 8 > static_cast<std::size_t>(29 * bits)) {
            copy->GetScanLine(5)[copy->GetStride() - 1] ^= 0x5A;
            EXPECT_FALSE(DIBPixelsEqual(source, copy));
        }
    }
    CDIBPtr rgb = Factory().GetDIB(20, 10, 24);
    EXPECT_FALSE(CopyDIBPixels(rgb, Factory().GetDIB(20, 10, 32)));
    // Rows of 19 pixels take 57 bytes and are padded to 60, the same as 20 pixels, so comparing
    // strides alone would not catch this one.
    EXPECT_FALSE(CopyDIBPixels(rgb, Factory().GetDIB(19, 10, 24)));
    EXPECT_FALSE(CopyDIBPixels(rgb, Factory().GetDIB(20, 9, 24)));
    EXPECT_FALSE(CopyDIBPixels(rgb, CDIBPtr()));
    EXPECT_FALSE(DIBPixelsEqual(rgb, Factory().GetDIB(10, 20, 24)));
    EXPECT_FALSE(DIBPixelsEqual(rgb, Factory().GetDIB(20, 10, 32)));

    // A 64-bit picture kept in row blocks has longer rows than the same picture in one block; the
    // two are compared over the shorter row, either way round.
    CDIBPtr whole = Factory().GetDIB(3, 5, 64);
    FillRandom(whole, 11);
    // The mode belongs to the factory and governs later allocations, so it is forced for one DIB
    // and set to Never straight after.
    Factory().SetRowBlocksAllowed(CDIB::RowBlocksForced);
    CDIBPtr blocks = Factory().GetDIB(3, 5, 64);
    Factory().SetRowBlocksAllowed(CDIB::RowBlocksNever);
    ASSERT_TRUE(blocks);
    ASSERT_TRUE(blocks->HasRowBlocks());
    ASSERT_GT(blocks->GetStride(), whole->GetStride());
    for (int row = 0; row < 5; ++row)
        std::memcpy(blocks->GetScanLine(row), whole->GetScanLine(row), whole->GetStride());
    EXPECT_TRUE(DIBPixelsEqual(whole, blocks));
    EXPECT_TRUE(DIBPixelsEqual(blocks, whole));
    // Byte 23 is the last of the shorter row's 24 (3 pixels x 8 bytes), so the comparison has to
    // run to its very end.
    blocks->GetScanLine(4)[23] ^= 1;
    EXPECT_FALSE(DIBPixelsEqual(whole, blocks));
    EXPECT_FALSE(DIBPixelsEqual(blocks, whole));
}

TEST_F(ImagingTest, FillsAndTheScaledConversion)
{
    CDIBPtr grey16 = Factory().GetDIB(7, 3, 16, 0, nullptr, nullptr, true, 0);
    // The two bytes of 0xBEEF differ, so a fill that swapped them or wrote one twice would show.
    FillDIB16(grey16, 0xBEEF);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(Word(grey16->GetScanLine(y) + 2 * x), 0xBEEF);
    CDIBPtr rgb = Factory().GetDIB(7, 3, 24);
    std::memset(rgb->GetBits(), 9, rgb->GetImageSize());
    FillDIB16(rgb, 0xBEEF); // not 16-bit: untouched
    EXPECT_EQ(rgb->GetBits()[0], 9);

    CDIBPtr small = Factory().GetDIB(3, 2, 24);
    // Here y counts from the top: (0, 0) lands in memory row 1 and (2, 1) in memory row 0.
    small->SetPixel24(0, 0, RGB(255, 0, 128));
    small->SetPixel24(2, 1, RGB(0, 255, 0));
    CDIBPtr slot;
    CDIBPtr scaled = ConvertDIB24ToScaled64(slot, small);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(slot, scaled);
    EXPECT_EQ(scaled->GetBitCount(), 64);
    const BYTE* top = scaled->GetScanLine(1);
    // A channel becomes level / 255 x 0.006 x 65535, cut to a whole number: 255 gives 393.21 and
    // so 393, and 128 gives 197. The fourth word is 0.
    EXPECT_EQ(Word(top), 393);
    EXPECT_EQ(Word(top + 2), 0);
    EXPECT_EQ(Word(top + 4), static_cast<WORD>(128 / 255.0 * 0.006 * 65535));
    EXPECT_EQ(Word(top + 6), 0);
    EXPECT_EQ(Word(scaled->GetScanLine(0) + 16 + 2), 393);
    // A refused conversion also empties the slot, so the earlier result is no longer held there.
    EXPECT_FALSE(ConvertDIB24ToScaled64(slot, grey16));
    EXPECT_FALSE(slot);
}

TEST_F(ImagingTest, PasteAndCropThroughRectanglesAndOffsets)
{
    CDIBPtr source = Factory().GetDIB(4, 3, 24);
    FillRandom(source, 7);
    CDIBPtr canvas = Factory().GetDIB(6, 5, 24);
    std::memset(canvas->GetBits(), 0, canvas->GetImageSize());

    // A rectangle that reaches past the canvas copies only the overlap.
    const RECT rect{4, 5, 8, 2}; // memory rows 2..4, columns 4..7
    EXPECT_TRUE(PasteDIB24IntoRect(source, canvas, rect));
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 6; ++col) {
            const bool inside = row >= 2 && col >= 4;
            const BYTE* got = canvas->GetScanLine(row) + 3 * col;
            if (inside)
                EXPECT_EQ(std::memcmp(got, source->GetScanLine(row - 2) + 3 * (col - 4), 3), 0) << row << "," << col;
            else
                EXPECT_EQ(got[0] | got[1] | got[2], 0) << row << "," << col;
        }
    CDIBPtr back = Factory().GetDIB(4, 3, 24);
    std::memset(back->GetBits(), 0, back->GetImageSize());
    CropDIB24FromRect(canvas, back, rect);
    // Six bytes are the two pixels per row that found room on the canvas.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(std::memcmp(back->GetScanLine(row), source->GetScanLine(row), 6), 0);
    EXPECT_FALSE(PasteDIB24IntoRect(Factory().GetDIB(4, 3, 32), canvas, rect));

    // PasteDIBAt counts y from the top, and clips what falls outside.
    std::memset(canvas->GetBits(), 0, canvas->GetImageSize());
    PasteDIBAt(source, canvas, 1, 1);
    // The source's top row, memory row 2, goes to canvas row 3, one below the canvas top. Offset 3
    // is column 1, and 12 bytes are four pixels.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(std::memcmp(canvas->GetScanLine(5 - 1 - 1 - r) + 3, source->GetScanLine(3 - 1 - r), 12), 0);
    // At y = -2 the upper two source rows fall off, so source row 0 lands in the canvas top row 4.
    // From column 4 there is room for two pixels, 6 bytes.
    PasteDIBAt(source, canvas, 4, -2);
    EXPECT_EQ(std::memcmp(canvas->GetScanLine(4) + 12, source->GetScanLine(0) + 0, 6), 0);

    // Through the general path: an 8-bit grey source.
    CDIBPtr grey = Factory().GetGreyDIB(2, 2);
    // The top row is 200, 0 and the bottom row 0, 50. On a canvas preset to 9, a black pixel that
    // was written reads 0 and one that was skipped reads 9.
    grey->GetScanLine(1)[0] = 200;
    grey->GetScanLine(1)[1] = 0;
    grey->GetScanLine(0)[0] = 0;
    grey->GetScanLine(0)[1] = 50;
    std::memset(canvas->GetBits(), 9, canvas->GetImageSize());
    PasteDIBAt(grey, canvas, 0, 0);
    const BYTE* topLeft = canvas->GetScanLine(4);
    EXPECT_EQ(topLeft[0], 200);
    EXPECT_EQ(topLeft[3], 0);

    // Keyed: black source pixels are not written; masked: only where the mask is not black.
    std::memset(canvas->GetBits(), 9, canvas->GetImageSize());
    const BYTE black[3] = {0, 0, 0};
    PasteDIBKeyed(grey, canvas, 0, 0, black);
    EXPECT_EQ(canvas->GetScanLine(4)[0], 200);
    EXPECT_EQ(canvas->GetScanLine(4)[3], 9);
    EXPECT_EQ(canvas->GetScanLine(3)[0], 9);
    EXPECT_EQ(canvas->GetScanLine(3)[3], 50);
    std::memset(canvas->GetBits(), 9, canvas->GetImageSize());
    // Here the grey picture is the mask: its top-left 200 lets a source pixel through to canvas
    // column 1, and the 0 beside it leaves column 2 at 9.
    PasteDIBMasked(source, grey, canvas, 1, 0);
    EXPECT_EQ(std::memcmp(canvas->GetScanLine(4) + 3, source->GetScanLine(2), 3), 0);
    EXPECT_EQ(canvas->GetScanLine(4)[6], 9);
    PasteDIBMasked(source, grey, canvas, 100, 100); // wholly outside: nothing, no fault

    // The key-colour mask.
    CDIBPtr keyed =
        MakeKeyColorMask(source, RGB(source->GetScanLine(0)[2], source->GetScanLine(0)[1], source->GetScanLine(0)[0]));
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->GetBitCount(), 8);
    EXPECT_EQ(keyed->GetScanLine(0)[0], 0);
    EXPECT_EQ(keyed->GetScanLine(2)[3], 255);
    EXPECT_FALSE(MakeKeyColorMask(grey, 0));
}

TEST_F(ImagingTest, CopyRowBandChecksTheBand)
{
    CDIBPtr source = Factory().GetDIB(9, 10, 24);
    FillRandom(source, 3);
    CDIBPtr target = Factory().GetDIB(9, 6, 24);
    // The end row is exclusive, the target has 6 rows and the source 10. An empty band is
    // accepted; {0, 6, 4} ends exactly at source row 9, while {0, 6, 5} would need row 10.
    struct Case {
        int first, end, firstSource;
        bool ok;
    };
    const Case cases[] = {
        {2, 2, 0, true},  {0, 6, 4, true},  {1, 4, 7, true},  {-1, 3, 0, false},
        {0, 7, 0, false}, {0, 6, 5, false}, {3, 2, 0, false}, {0, 1, -1, false},
    };
    for (const Case& c : cases) {
        std::memset(target->GetBits(), 0, target->GetImageSize());
        EXPECT_EQ(CopyRowBand(source, target, c.first, c.end, c.firstSource) != FALSE, c.ok)
            << c.first << " " << c.end << " " << c.firstSource;
        if (!c.ok)
            continue;
        for (int row = 0; row < 6; ++row) {
            const bool copied = row >= c.first && row < c.end;
            if (copied)
                EXPECT_EQ(std::memcmp(target->GetScanLine(row), source->GetScanLine(c.firstSource + row - c.first),
                                      target->GetStride()),
                          0);
            else
                EXPECT_EQ(target->GetScanLine(row)[0], 0);
        }
    }
    // Rows of 20 pixels take 60 bytes, and the target's 9 pixels take 28.
    EXPECT_FALSE(CopyRowBand(Factory().GetDIB(20, 10, 24), target, 0, 1, 0)); // rows longer than the target's
}
