/*
 * Checks bitmap scaling by comparing two routes to the same picture, or by scaling inputs whose
 * result can be worked out by hand. The helpers run one scaler directly and build a reference
 * bitmap, which is then compared byte for byte with what ResizeDIB or a whole-image call gives.
 * Random fills make a wrong choice of scaler show up, while flat or block fills expose weights
 * that do not add up. The later tests place a resampled picture on a larger canvas, and drive the
 * row scaler and the sharpener by hand.
 */
#include "ImagingTestSupport.h"

#include "imaging/CAreaScaler.h"
#include "imaging/CResample.h"
#include "imaging/FastScaling.h"
#include "imaging/ImageScaling.h"
#include "imaging/RowStreams.h"
#include "imaging/filters/adjust/RowSharpener.h"
#include "imaging/filters/adjust/RowConverters.h"
#include "platform/base/WinMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using orquil::test::ImagingTest;

namespace {

// A null on either side counts as different, so two failed scalings never pass as equal.
bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // Rounds the used bits up to whole bytes and leaves out the padding at the end of a scan line,
    // whose content is not part of the picture. A 1-bit row 97 pixels wide compares 13 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

// The three scalers run directly, to tell which one ResizeDIB chose. The area scaler is fed row by
// row, the last row repeated, as the page decoder feeds it.
CDIBPtr AreaDirect(CDIBFactory& factory, const CDIBPtr& source, SIZE target, bool sharpen, bool grey = false)
{
    CDIBPtr out = grey ? factory.GetGreyDIB(target.cx, target.cy) : factory.GetDIB(target.cx, target.cy, 24);
    CAreaScaler scaler;
    // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and cannot be
    // used in a function that returns a bitmap.
    EXPECT_TRUE(scaler.Init(source->GetSize(), target, source->GetBitCount(), grey, source->GetPalette(), sharpen));
    int row = 0, written = 0;
    while (written < target.cy) {
        // PushRow returns true when a target row is complete. Until then the same output row is
        // passed again, so one target row can take in several source rows.
        if (scaler.PushRow(source->GetScanLine(row), out->GetScanLine(written)))
            ++written;
        // Once the source is used up the last row is fed again, since rounding or the sharpener's
        // delay can leave target rows still owed after the final source row.
        row = std::min(row + 1, source->GetHeight() - 1);
    }
    return out;
}

CDIBPtr RowsDirect(CDIBFactory& factory, const CDIBPtr& source, SIZE target)
{
    CDIBPtr out = factory.GetDIB(target.cx, target.cy, 24);
    // MulDiv rounds to the nearest row, so 90 rows to 30 takes rows 0, 3, 6 and so on. The clamp
    // matters when enlarging: for 1 row to 3, r = 2 gives 2/3, which rounds to row 1, one past the
    // end.
    for (int r = 0; r < target.cy; ++r)
        ScaleRowNearest(source->GetScanLine(std::min(MulDiv(r, source->GetHeight(), target.cy), source->GetHeight() - 1)),
                        source->GetWidth(), out->GetScanLine(r), target.cx, 24);
    return out;
}

} // namespace

TEST_F(ImagingTest, ResizeChoosesTheScalerByModeAndSize)
{
    CDIBPtr source = Factory().GetDIB(120, 90, 24);
    // Random pixels keep the scalers' results apart; on a flat picture they could all agree and
    // the test would prove nothing.
    orquil::test::FillRandom(source, 11);
    enum Expect { Area, AreaSharpen, Kernel, Rows };
    struct Case {
        SIZE target;
        int mode;
        Expect expect;
    };
    // The last four cases sit around the size limit. Equal size still honours row sampling, but a
    // target larger by a single pixel in either direction (121 wide, or 91 high) goes to the
    // kernel resampler whatever mode was asked for.
    const Case cases[] = {
        {{40, 30}, RESIZE_AREA_AVERAGE, Area},   {{40, 30}, RESIZE_AREA_AVERAGE_SHARPEN, AreaSharpen},
        {{40, 30}, RESIZE_RESAMPLE, Kernel},     {{40, 30}, RESIZE_ROW_SAMPLING, Rows},
        {{120, 90}, RESIZE_ROW_SAMPLING, Rows},  {{121, 30}, RESIZE_AREA_AVERAGE, Kernel},
        {{40, 91}, RESIZE_ROW_SAMPLING, Kernel}, {{240, 180}, RESIZE_AREA_AVERAGE_SHARPEN, Kernel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.cx << "x" << c.target.cy << " mode " << c.mode);
        CDIBPtr out = ResizeDIB(source, c.target, c.mode, nullptr, nullptr);
        ASSERT_TRUE(out);
        CDIBPtr expected;
        switch (c.expect) {
        case Area: expected = AreaDirect(Factory(), source, c.target, false); break;
        case AreaSharpen: expected = AreaDirect(Factory(), source, c.target, true); break;
        case Kernel: expected = ResampleDIB(source, c.target, 5); break;
        case Rows: expected = RowsDirect(Factory(), source, c.target); break;
        }
        EXPECT_TRUE(SamePixels(out, expected));
    }
}

TEST_F(ImagingTest, AreaAverageOfBlocksAndGreyOutput)
{
    // 2000 x 1000 in blocks of 20 x 20 uniform colours: every target pixel inside a block is exact.
    CDIBPtr source = Factory().GetDIB(2000, 1000, 24);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 2000; ++x) {
            BYTE* p = source->GetScanLine(y) + 3 * x;
            // Blue holds the block's column (0 to 99) and green its row (0 to 49), so a target
            // pixel's expected colour is simply its own coordinates. Red is constant and must come
            // through exactly.
            p[0] = static_cast<BYTE>(x / 20);
            p[1] = static_cast<BYTE>(y / 20);
            p[2] = 200;
        }
    CDIBPtr out = ResizeDIB(source, SIZE{100, 50}, RESIZE_AREA_AVERAGE, nullptr, nullptr);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetBitCount(), 24);
    // The outermost pixels are skipped. The tolerance of 1 covers a target pixel that takes in a
    // little of the next block, whose blue or green differs by just 1.
    for (int y = 1; y < 49; ++y)
        for (int x = 1; x < 99; ++x) {
            const BYTE* p = out->GetScanLine(y) + 3 * x;
            ASSERT_NEAR(p[0], x, 1) << x << "," << y;
            ASSERT_NEAR(p[1], y, 1) << x << "," << y;
            ASSERT_EQ(p[2], 200);
        }

    CDIBPtr grey = Factory().GetGreyDIB(64, 64);
    orquil::test::FillRandom(grey, 2);
    for (int mode : {RESIZE_AREA_AVERAGE, RESIZE_AREA_AVERAGE_SHARPEN}) {
        CDIBPtr g = ResizeDIB(grey, SIZE{16, 16}, mode, nullptr, nullptr);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->GetPixelFormat(), PF_GREY8);
    }
    // A colour palette cannot be averaged by index, so the result has to widen to 24 bits, whereas
    // the grey source above stays 8-bit grey.
    const auto palette = orquil::test::ColourPalette(256);
    CDIBPtr colour = Factory().GetDIB(64, 64, 8, 256, palette.data());
    EXPECT_EQ(ResizeDIB(colour, SIZE{16, 16}, RESIZE_AREA_AVERAGE, nullptr, nullptr)->GetBitCount(), 24);
}

TEST_F(ImagingTest, AreaAverageFillsTheLastColumnOfWideRows)
{
    // The rounded 12-bit step falls short on rows wider than 4096 pixels.
    CDIBPtr source = Factory().GetDIB(6001, 4, 24);
    for (int y = 0; y < 4; ++y)
        std::memset(source->GetScanLine(y), 180, 6001 * 3);
    // Here the step is 4096 * 97 / 6001 = 66.2, rounded to 66. The whole row then adds up to
    // 396066 of the 397312 needed, leaving the last column about 70% full. Without compensation
    // its value would be near 125 instead of 180.
    CDIBPtr out = ResizeDIB(source, SIZE{97, 2}, RESIZE_AREA_AVERAGE, nullptr, nullptr);
    ASSERT_TRUE(out);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 97 * 3; ++x)
            ASSERT_EQ(out->GetScanLine(y)[x], 180) << x;
}

TEST_F(ImagingTest, WholePictureAreaAveragingMatchesTheRowStreamAtEveryDepth)
{
    // The large source is shrunk in bands on several threads: no band edge may show.
    struct Source {
        SIZE size;
        std::vector<SIZE> targets;
    };
    // The targets cover a single pixel, no shrinking at all, shrinking in one direction only, and
    // sizes a pixel or two below the source, where source and target pixels hardly ever line up.
    const Source sources[] = {
        {{203, 97}, {{97, 31}, {1, 1}, {203, 97}, {150, 96}}},
        {{1201, 901}, {{160, 120}, {300, 225}, {1201, 7}, {13, 900}, {1199, 899}}},
    };
    const auto colours = orquil::test::ColourPalette(256);
    std::vector<RGBQUAD> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[static_cast<std::size_t>(i)] =
            RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    struct Depth {
        int bits;
        bool grey;
    };
    const Depth depths[] = {{1, false}, {4, false}, {8, false}, {8, true}, {16, false}, {24, false}};
    for (const Source& from : sources)
        for (const Depth& depth : depths) {
            // Depths above 8 bits carry no palette. The 1-bit and 4-bit sources use just the first
            // 2 or 16 of the 256 colours, as the colour count passed to GetDIB says.
            const RGBQUAD* palette = depth.bits > 8 ? nullptr : (depth.grey ? greys : colours).data();
            CDIBPtr source =
                Factory().GetDIB(from.size.cx, from.size.cy, depth.bits, depth.bits > 8 ? 0 : 1 << depth.bits, palette);
            ASSERT_TRUE(source);
            orquil::test::FillRandom(source, static_cast<unsigned>(depth.bits + from.size.cx));
            for (const SIZE target : from.targets)
                for (const bool sharpen : {false, true}) {
                    SCOPED_TRACE(testing::Message() << from.size.cx << "x" << from.size.cy << " " << depth.bits
                                                    << (depth.grey ? " grey" : "") << " to " << target.cx << "x"
                                                    << target.cy << (sharpen ? " sharpened" : ""));
                    const CDIBPtr streamed = AreaDirect(Factory(), source, target, sharpen, depth.grey);
                    CDIBPtr whole = depth.grey ? Factory().GetGreyDIB(target.cx, target.cy)
                                               : Factory().GetDIB(target.cx, target.cy, 24);
                    CAreaScaler scaler;
                    ASSERT_TRUE(scaler.Init(source->GetSize(), target, depth.bits, depth.grey, palette, sharpen));
                    // ScaleImage asks for source and target rows by number instead of being fed in
                    // order, so both callbacks must work for any row and from several threads.
                    // These only look up a row address.
                    ASSERT_TRUE(scaler.ScaleImage([&](int y) -> const BYTE* { return source->GetScanLine(y); },
                                                  [&](int t) { return whole->GetScanLine(t); }, nullptr, nullptr));
                    EXPECT_TRUE(SamePixels(whole, streamed));
                    // At 24 bits the public entry point is held to the same pixels too, which also
                    // shows that it adds no step of its own around the scaler.
                    if (!depth.grey && depth.bits == 24) {
                        const int mode = sharpen ? RESIZE_AREA_AVERAGE_SHARPEN : RESIZE_AREA_AVERAGE;
                        EXPECT_TRUE(SamePixels(ResizeDIB(source, target, mode, nullptr, nullptr), streamed));
                    }
                }
        }
}

TEST_F(ImagingTest, AreaAverageRefusesAStepThatRoundsToNothing)
{
    // 4096 / 9000 rounds to a step of 0: no target pixel could ever fill, in either direction.
    for (const SIZE size : {SIZE{9000, 2}, SIZE{2, 9000}}) {
        CDIBPtr source = Factory().GetDIB(size.cx, size.cy, 24);
        // The short side has a usable step of 4096 / 2 = 2048, so each size fails on one axis
        // alone and both axis checks are exercised.
        EXPECT_FALSE(ResizeDIB(source, SIZE{1, 1}, RESIZE_AREA_AVERAGE, nullptr, nullptr)) << size.cx;
    }
}

TEST_F(ImagingTest, CancelOnFirstCallEndsEveryModeWithNull)
{
    CDIBPtr source = Factory().GetDIB(64, 48, 24);
    // Returning 0 asks the scaler to stop; the caller then gets null, not a partly filled bitmap.
    auto cancel = [](void*, int, int) { return 0; };
    // The target is smaller in both directions, because an enlargement would send the modes to the
    // kernel resampler and leave the others untested.
    for (int mode : {0, 1, 2, 3})
        EXPECT_FALSE(ResizeDIB(source, SIZE{32, 24}, mode, cancel, nullptr)) << mode;
}

TEST_F(ImagingTest, ResampleOntoCanvas)
{
    CDIBPtr source = Factory().GetDIB(40, 40, 24);
    for (int y = 0; y < 40; ++y)
        std::memset(source->GetScanLine(y), 9, 120);
    // The rectangle includes its right and bottom edges, unlike the usual Windows RECT: 5 to 14
    // and 2 to 11 make a 10 x 10 picture. Hence pixel (14, 11) is picture and (15, 11) is
    // background.
    CDIBPtr canvas = ResampleDIBOntoCanvas(source, SIZE{30, 20}, RECT{5, 2, 14, 11}, RGB(1, 2, 3), 5, nullptr, nullptr);
    ASSERT_TRUE(canvas);
    BYTE bgr[3];
    canvas->GetPixel(bgr, 0, 0);
    EXPECT_EQ(bgr[2], 1);
    EXPECT_EQ(bgr[0], 3);
    canvas->GetPixel(bgr, 5, 2);
    EXPECT_EQ(bgr[0], 9);
    canvas->GetPixel(bgr, 14, 11);
    EXPECT_EQ(bgr[0], 9);
    canvas->GetPixel(bgr, 15, 11);
    EXPECT_EQ(bgr[0], 3);
}

TEST_F(ImagingTest, ResampleOntoCanvasTakesTheCanvasDepthFromTheSourceAndTheBackground)
{
    // A grey source keeps a grey canvas on a grey background and is widened onto a colour one.
    struct Case {
        bool sixteenBit;
        COLORREF background;
        int canvasBits;
    };
    for (const Case c : {Case{false, RGB(7, 7, 7), 8}, Case{false, RGB(1, 2, 3), 24}, Case{true, RGB(7, 7, 7), 16},
                         Case{true, RGB(1, 2, 3), 64}}) {
        SCOPED_TRACE(testing::Message() << "16-bit " << c.sixteenBit << " canvas " << c.canvasBits);
        CDIBPtr source = c.sixteenBit ? Factory().GetDIB(40, 40, 16, 0, nullptr, nullptr, true, 0)
                                      : Factory().GetGreyDIB(40, 40);
        ASSERT_TRUE(source);
        for (int y = 0; y < 40; ++y) {
            BYTE* row = source->GetScanLine(y);
            for (int x = 0; x < 40; ++x) {
                // Multiplying by 257 repeats the byte in both halves of the word (9 becomes
                // 0x0909), so that 255 maps to 65535.
                if (c.sixteenBit)
                    reinterpret_cast<WORD*>(row)[x] = 9 * 257;
                else
                    row[x] = 9;
            }
        }
        CDIBPtr canvas =
            ResampleDIBOntoCanvas(source, SIZE{30, 20}, RECT{5, 2, 14, 11}, c.background, 5, nullptr, nullptr);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->GetBitCount(), c.canvasBits);
        EXPECT_EQ(canvas->GetWidth(), 30);
        EXPECT_EQ(canvas->GetHeight(), 20);
        // The picture's first row (top-down row 2) as the canvas stores it, bottom-up.
        const BYTE* inside = canvas->GetScanLine(20 - 1 - 2);
        // Top-down row 15 lies below the picture's last row, 11, so this line is pure background
        // even at column 5.
        const BYTE* outside = canvas->GetScanLine(20 - 1 - 15);
        switch (c.canvasBits) {
        case 8:
            EXPECT_EQ(inside[5], 9);
            EXPECT_EQ(outside[5], 7);
            break;
        case 24:
            EXPECT_EQ(inside[3 * 5], 9);
            EXPECT_EQ(inside[3 * 5 + 2], 9);
            EXPECT_EQ(outside[3 * 5], 3);
            EXPECT_EQ(outside[3 * 5 + 2], 1);
            break;
        case 16:
            // The picture may be off by 2 from resampling at 16-bit precision. The background is
            // written directly and must match exactly, and it is widened by 256, not by 257 as the
            // source pixels are.
            EXPECT_NEAR(reinterpret_cast<const WORD*>(inside)[5], 9 * 257, 2);
            EXPECT_EQ(reinterpret_cast<const WORD*>(outside)[5], 7 * 256);
            break;
        case 64: {
            const WORD* in = reinterpret_cast<const WORD*>(inside) + 4 * 5;
            const WORD* out = reinterpret_cast<const WORD*>(outside) + 4 * 5;
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(in[channel], 9 * 257, 2) << channel;
            // Words run red, green, blue here, the reverse of the 24-bit case, where blue comes
            // first.
            EXPECT_EQ(out[0], 1 * 256);
            EXPECT_EQ(out[1], 2 * 256);
            EXPECT_EQ(out[2], 3 * 256);
            break;
        }
        }
    }
}

TEST_F(ImagingTest, TwoPassResamplerModes)
{
    CDIBPtr source = Factory().GetDIB(100, 100, 24);
    for (int y = 0; y < 100; ++y)
        std::memset(source->GetScanLine(y), 120, 300);
    // Covers a strong reduction, a slight one and an enlargement. Two pixels on each side (6 bytes
    // across) are left out of the check, and a flat picture must stay flat within 1.
    for (SIZE target : {SIZE{50, 50}, SIZE{90, 90}, SIZE{160, 150}}) {
        CDIBPtr result;
        ASSERT_EQ(ResampleDIBWithFilter(source, result, target, 7, nullptr, nullptr), 0);
        for (int y = 2; y < target.cy - 2; ++y)
            for (int x = 6; x < 3 * target.cx - 6; ++x)
                ASSERT_NEAR(result->GetScanLine(y)[x], 120, 1);
    }
}

TEST(RowStreams, NearestSamplerAndSharpenStream)
{
    const BYTE row[3] = {10, 20, 30};
    BYTE out[7] = {};
    ASSERT_TRUE(ScaleRowNearest(row, 3, out, 7, 8));
    // The column is x * 3 / 7 rounded down: 0, 0, 0, 1, 1, 2, 2.
    EXPECT_EQ(std::vector<BYTE>(out, out + 7), (std::vector<BYTE>{10, 10, 10, 20, 20, 30, 30}));
    const BYTE bits = 0b10110000;
    BYTE one = 0;
    // The row is the four pixels 1011. Positions 0 and 2 would give 11, so the expected 01 means
    // the first output pixel comes from position 1, the only zero.
    ASSERT_TRUE(ScaleRowNearest(&bits, 4, &one, 2, 1));
    EXPECT_EQ(one, 0b01000000);

    RowSharpener stream;
    ASSERT_TRUE(stream.Init(3, 3, 8));
    const BYTE rows[3][3] = {{10, 10, 10}, {10, 50, 10}, {10, 10, 10}};
    BYTE output[4];
    // A row can be sharpened only once the row below it is known, so output lags one row behind:
    // the first call yields nothing and each later call yields the previous row.
    EXPECT_EQ(stream.PutRow(rows[0], output), 0);
    EXPECT_EQ(stream.PutRow(rows[1], output), 1);
    EXPECT_EQ(output[0], 10);
    EXPECT_EQ(stream.PutRow(rows[2], output), 1);
    // The centre weighs 28, the four direct neighbours -2 each and the four diagonal ones -1 each,
    // which sums to 16. Here (1400 - 80 - 40 + 7) / 16 gives 80.
    EXPECT_EQ(output[1], (28 * 50 - 2 * 40 - 40 + 7) / 16);
    // Feeding the last row again flushes the row still held back. It comes out unsharpened: the
    // kernel, with the 50 above, would have given 87 / 16 = 5 instead of 10.
    EXPECT_EQ(stream.PutRow(rows[2], output), 1);
    EXPECT_EQ(output[1], 10);
}
