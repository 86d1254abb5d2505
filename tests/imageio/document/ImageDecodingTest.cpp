// Decoding pages whole and step by step: wanted sizes, pixel budgets, all pages, progress, the
// refusal of a second start, failures of later pages, cancelling and out-of-range steps.

#include "tests/imageio/document/DocumentTestSupport.h"

#include "imageio/DecodeHelpers.h"

#include "imageio/PageDecoder.h"
#include "imaging/CDIB.h"

#include <atomic>
#include <cstring>
#include <thread>

using namespace orquil::test;

namespace {

// infoFlags belongs to the document, not to a page: with 0 an all-pages Decode keeps to the first
// page, with 1 or 2 it goes on to the rest.
doc::File Pages(std::initializer_list<doc::Page> pages, std::uint32_t infoFlags = 0)
{
    doc::File file;
    file.infoFlags = infoFlags;
    file.pages = pages;
    return file;
}

/// Steps a running decode to its end; false when a step fails.
bool StepToEnd(Image& image, int stepsPerCall = 7)
{
    // The guard bounds the loop at 100000 calls. A failing step leaves at once with false, so
    // callers that expect a failure read the last result right after it.
    for (int guard = 0; guard < 100000 && image.IsDecoding(); ++guard) {
        if (!image.DecodeStep(stepsPerCall))
            return false;
        // A decode with all its rows in still counts as running until it is stopped, so the loop
        // has to stop it itself. Passing false ends it normally; passing true breaks it off and
        // leaves it incomplete.
        if (image.IsDecodeComplete() && image.IsDecoding())
            image.DecodeStop(false);
    }
    return true;
}

// An invalid buffer equals nothing, not even another invalid one. Size and depth must agree before
// any row is read, as the row length is taken from the first buffer alone.
bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a.IsValid() || !b.IsValid() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // The stride includes the padding to 4 bytes, so the padding has to match too: 37 pixels of 24
    // bits are 111 bytes, compared as 112.
    const std::size_t rowBytes = DibStride(a->GetWidth(), a->GetBitCount());
    for (int row = 0; row < a->GetHeight(); ++row) {
        if (std::memcmp(a->GetScanLine(row), b->GetScanLine(row), rowBytes) != 0)
            return false;
    }
    return true;
}

// A progress callback that answers 0 tells the decoder to give up, which the document reports as
// PAGE_DECODE_CANCELLED.
std::int32_t Refuse(void*, std::int32_t, std::int32_t)
{
    return 0;
}

} // namespace

class ImageDecoding : public DocumentTest {};

TEST_F(ImageDecoding, WantedSizeFitsThePageIntoTheBox)
{
    struct Case {
        std::uint32_t width, height, bits;
        int boxWidth, boxHeight;
        int expectedWidth, expectedHeight;
    };
    // The tighter side sets the scale and both sides follow it: 400x200 in 100x100 is limited by
    // its width, 100/400, so the height becomes 200/4 = 50. A box of 0 sets no limit, and a page
    // smaller than its box keeps its size.
    const Case cases[] = {
        {400, 200, 8, 100, 100, 100, 50},
        {400, 200, 24, 100, 100, 100, 50},
        {400, 200, 8, 0, 0, 400, 200},
        {50, 20, 24, 100, 100, 50, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits << " in " << c.boxWidth);
        Image image(U16(WriteDoc("page.tdc", Pages({PatternPage(c.width, c.height, c.bits, 0)}))).c_str(), 0);
        ImageDecodeRequest request;
        request.width = c.boxWidth;
        request.height = c.boxHeight;
        ASSERT_TRUE(image.Decode(request));
        const CDIBPtr dib = image.GetPageDIB();
        ASSERT_TRUE(dib.IsValid());
        EXPECT_EQ(dib->GetWidth(), c.expectedWidth);
        EXPECT_EQ(dib->GetHeight(), c.expectedHeight);
        // After a decode GetWidth gives the size of the buffer, while GetNativeWidth still gives
        // the size in the file. The page counts as full size when both agree, so 50x20 in a
        // 100x100 box does, although a box was asked for.
        EXPECT_EQ(image.GetWidth(), c.expectedWidth);
        EXPECT_EQ(image.GetNativeWidth(), static_cast<int>(c.width));
        EXPECT_EQ(image.IsPageDecodedFullSize(), c.expectedWidth == static_cast<int>(c.width));
        // The document is closed again after a decode.
        EXPECT_EQ(image.Open(), IMAGE_OK);
        // This closes the Open made by the check above. Had Decode left the document open, that
        // Open would have answered IMAGE_WRONG_STATE.
        image.Close();
    }
}

TEST_F(ImageDecoding, PixelBudgetOfAPageDecodedWholeAtAnySize)
{
    doc::Page page = PatternPage(4000, 3000, 8, 0);
    page.flags = doc::kWholeAtAnySize;
    Image image(U16(WriteDoc("big.tdc", Pages({page}))).c_str(), 0);
    ImageDecodeRequest request;
    // 4000x3000 is 12 million pixels, so each side shrinks by the square root of 1/12, about
    // 0.2887. That gives 1154.7 and 866.03, both cut down to 1154x866 = 999364 pixels. Rounding
    // the width up to 1155 would go over the budget.
    request.pixelBudget = 1000000;
    ASSERT_TRUE(image.Decode(request));
    // The counters hold the size that reached the decoder, so the budget is turned into a wanted
    // size before decoding and not merely applied to a finished full-size page.
    EXPECT_EQ(DecoderCounter("Test_LastWantedWidth"), 1154);
    EXPECT_EQ(DecoderCounter("Test_LastWantedHeight"), 866);
    ASSERT_TRUE(image.GetPageDIB().IsValid());
    EXPECT_EQ(image.GetPageDIB()->GetWidth(), 1154);
    EXPECT_EQ(image.GetPageDIB()->GetHeight(), 866);
}

TEST_F(ImageDecoding, AllPagesGoOnOnlyWhenTheDecoderSaysSo)
{
    for (const std::uint32_t infoFlags : {0u, 1u, 2u}) {
        SCOPED_TRACE(infoFlags);
        const auto path = WriteDoc(
            "three.tdc",
            Pages({PatternPage(9, 5, 8, 0), PatternPage(6, 4, 24, 1), PatternPage(4000, 3000, 64, 2)}, infoFlags));
        Image image(U16(path).c_str(), 0);
        ImageDecodeRequest request;
        request.allPages = 1;
        request.width = 100;
        request.height = 100;
        ASSERT_TRUE(image.Decode(request));
        // Keeping to the first page is no error: the result is IMAGE_OK for all three flag values,
        // and a caller has to look at the pages to learn how many were decoded.
        EXPECT_EQ(image.GetLastResult(), IMAGE_OK);
        const int expected = infoFlags != 0 ? 3 : 1;
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(image.GetPageDIB(page).IsValid() != nullptr, page < expected) << page;
        if (expected == 3) {
            EXPECT_EQ(image.GetPageDIB(2)->GetWidth(), 100); // 16-bit channels reduced to 8 and fitted
        }
    }
}

TEST_F(ImageDecoding, StepwiseDecodeMatchesTheWholeDecode)
{
    for (const std::uint32_t bits : {8u, 24u, 64u}) {
        SCOPED_TRACE(bits);
        const auto path = WriteDoc("page.tdc", Pages({PatternPage(37, 23, bits, 3)}));
        Image whole(U16(path).c_str(), 0);
        ASSERT_TRUE(whole.Decode(ImageDecodeRequest{}));

        Image stepwise(U16(path).c_str(), 0);
        // Progress counts in ten-thousandths: 0 before a start, 10000 when the last row is in.
        EXPECT_EQ(stepwise.GetDecodeProgress(), 0);
        ASSERT_TRUE(stepwise.DecodeStart(ImageDecodeRequest{}));
        int previous = 0;
        int steps = 0;
        while (stepwise.GetDecodeProgress() < 10000) {
            ASSERT_TRUE(stepwise.DecodeStep(1));
            const int progress = stepwise.GetDecodeProgress();
            EXPECT_GE(progress, previous);
            previous = progress;
            // A decode whose progress stands still would loop forever here, so the step count is
            // bounded far above the 23 rows of the page.
            ASSERT_LT(++steps, 1000);
            if (bits == 64 && steps == 1) {
                // One row of 23 is 434.78 ten-thousandths, rounded to nearest by adding half the
                // divisor: (10000 + 11) / 23 = 435.
                EXPECT_EQ(progress, (10000 + 23 / 2) / 23); // one served row of 23
            }
        }
        EXPECT_TRUE(stepwise.IsDecodeComplete());
        // Stopping a running decode answers 1, and the finished progress outlives the stop.
        // Comparing the pixels afterwards shows that serving single rows loses or shifts nothing
        // against the whole decode.
        EXPECT_EQ(stepwise.DecodeStop(false), 1);
        EXPECT_EQ(stepwise.GetDecodeProgress(), 10000);
        EXPECT_TRUE(SamePixels(stepwise.GetPageDIB(), whole.GetPageDIB()));
        RECT valid{};
        stepwise.GetValidRect(&valid);
        EXPECT_EQ(valid.right, 37);
        EXPECT_EQ(valid.bottom, 23);
    }
}

TEST_F(ImageDecoding, AViewAsksForTheValidPartWhileTheDecodeThreadStartsAndEndsDecodes)
{
    // A viewer paints on its own thread while the decode thread makes and frees the page decoder.
    const auto path = WriteDoc("pages.tdc", Pages({PatternPage(400, 300, 24, 0), PatternPage(120, 90, 8, 1)}, 1));
    Image image(U16(path).c_str(), 0);
    std::atomic<bool> done{false};
    int decoded = 0;
    // The worker counts its successes instead of checking them on the spot. The count is a plain
    // int, so the main thread may read it only after the join.
    std::thread decoder([&] {
        ImageDecodeRequest request;
        request.allPages = 1;
        for (int round = 0; round < 200; ++round)
            decoded += image.Decode(request) ? 1 : 0;
        done = true;
    });
    int reads = 0;
    // The second condition makes sure of at least one read, even when the worker has finished all
    // 200 rounds before this loop is reached.
    while (!done || reads == 0) {
        // The corners start at -1 so that a call which leaves the rectangle untouched fails the
        // check on the left side. The upper limits are the 400x300 of the first, larger page.
        RECT valid{-1, -1, -1, -1};
        image.GetValidRect(&valid);
        EXPECT_GE(valid.left, 0);
        EXPECT_LE(valid.right, 400);
        EXPECT_LE(valid.bottom, 300);
        ++reads;
    }
    decoder.join();
    EXPECT_EQ(decoded, 200);
}

TEST_F(ImageDecoding, StepwiseScalingAndPartialStop)
{
    const auto path = WriteDoc("page.tdc", Pages({PatternPage(200, 120, 24, 0)}));
    Image image(U16(path).c_str(), 0);
    ImageDecodeRequest request;
    request.width = 50;
    request.height = 50;
    ASSERT_TRUE(image.DecodeStart(request));
    // Ten steps do not finish the 120 rows. Stopping with true then answers 1 as well, but the
    // page counts neither as complete nor as decoded.
    ASSERT_TRUE(image.DecodeStep(10));
    EXPECT_FALSE(image.IsDecodeComplete());
    EXPECT_EQ(image.DecodeStop(true), 1);
    EXPECT_FALSE(image.IsDecodeComplete());
    EXPECT_FALSE(image.IsPageDecoded());

    // A broken-off decode leaves the document ready for a new start with the same request. 200x120
    // in a 50x50 box is scaled by 1/4 to 50x30.
    ASSERT_TRUE(image.DecodeStart(request));
    ASSERT_TRUE(StepToEnd(image));
    ASSERT_TRUE(image.GetPageDIB().IsValid());
    EXPECT_EQ(image.GetPageDIB()->GetWidth(), 50);
    EXPECT_EQ(image.GetPageDIB()->GetHeight(), 30);
    EXPECT_TRUE(image.IsPageDecoded());
}

TEST_F(ImageDecoding, StepwiseThumbnailsAverageAreasAtEveryDepth)
{
    // The same colours with an alpha byte beside them: a thumbnail shows the colours alike.
    const doc::Page colour = PatternPage(200, 120, 24, 5);
    doc::Page withAlpha = colour;
    withAlpha.bits = 32;
    withAlpha.pixels.clear();
    // Each 3 colour bytes become 4. The alpha runs 0, 21, 42 and so on, wrapping at 256, so any
    // influence of alpha on the averaged colours would show in the thumbnail. Rows of 200 pixels
    // take 600 bytes, a multiple of 4, so row padding does not come into it.
    for (std::size_t i = 0; i < colour.pixels.size(); i += 3) {
        withAlpha.pixels.insert(withAlpha.pixels.end(), colour.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                                colour.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
        withAlpha.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    }
    const auto thumbnail = [&](const char* name, const doc::Page& page) {
        Image image(U16(WriteDoc(name, Pages({page}))).c_str(), 0);
        ImageDecodeRequest request;
        request.width = 50;
        request.height = 50;
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a lambda
        // that returns the buffer. A failed decode shows up in the checks of the returned buffer.
        EXPECT_TRUE(image.DecodeStart(request));
        EXPECT_TRUE(StepToEnd(image));
        return image.GetPageDIB();
    };
    const CDIBPtr averaged = thumbnail("colour.tdc", colour);
    ASSERT_TRUE(averaged.IsValid());
    EXPECT_EQ(averaged->GetWidth(), 50);
    EXPECT_EQ(averaged->GetHeight(), 30);
    // SamePixels compares the bit count too, so the 32-bit page must also come out at the same
    // depth as the 24-bit one.
    EXPECT_TRUE(SamePixels(thumbnail("alpha.tdc", withAlpha), averaged));
}

TEST_F(ImageDecoding, SecondStartIsRefusedWithoutTouchingTheRunningDecode)
{
    const auto path = WriteDoc("page.tdc", Pages({PatternPage(80, 40, 24, 0)}));
    Image image(U16(path).c_str(), 0);
    ImageDecodeRequest first;
    first.width = 40;
    first.height = 40;
    ASSERT_TRUE(image.DecodeStart(first));
    ASSERT_TRUE(image.DecodeStep(3));
    ImageDecodeRequest second;
    second.width = 8;
    second.height = 8;
    second.allPages = 1;
    // Both the stepwise and the whole decode are refused while one is running. The second request
    // would have given 8x4, so the final 40x20 shows that the first request was kept.
    EXPECT_FALSE(image.DecodeStart(second));
    EXPECT_FALSE(image.Decode(second));
    EXPECT_TRUE(image.IsDecoding());
    ASSERT_TRUE(StepToEnd(image));
    ASSERT_TRUE(image.GetPageDIB().IsValid());
    EXPECT_EQ(image.GetPageDIB()->GetWidth(), 40);
    EXPECT_EQ(image.GetPageDIB()->GetHeight(), 20);
}

TEST_F(ImageDecoding, StepwiseAllPagesEndsNormallyOnlyWhenPagesRunOut)
{
    ImageDecodeRequest request;
    request.allPages = 1;
    {
        Image image(U16(WriteDoc("three.tdc",
                                 Pages({PatternPage(9, 5, 8, 0), PatternPage(6, 4, 24, 1), PatternPage(5, 3, 64, 2)})))
                        .c_str(),
                    0);
        // The document has infoFlags 0, with which a whole Decode keeps to its first page.
        // Stepping still reaches all three.
        ASSERT_TRUE(image.DecodeStart(request));
        ASSERT_TRUE(StepToEnd(image));
        EXPECT_EQ(image.GetLastResult(), IMAGE_OK);
        for (int page = 0; page < 3; ++page)
            EXPECT_TRUE(image.GetPageDIB(page).IsValid()) << page;
        EXPECT_EQ(image.GetPageCount(), 3);
    }
    // The second page cannot be decoded: that is an error, not the end of the pages.
    doc::Page broken = PatternPage(6, 4, 24, 1);
    broken.flags = doc::kFailsToDecode;
    Image image(U16(WriteDoc("broken.tdc", Pages({PatternPage(9, 5, 8, 0), broken, PatternPage(4, 4, 8, 2)}))).c_str(),
                0);
    ASSERT_TRUE(image.DecodeStart(request));
    // The failing step ends the decode itself, so IsDecoding is false without a DecodeStop. The
    // finished first page keeps its buffer and stays the current page, and the page count is still
    // 3.
    EXPECT_FALSE(StepToEnd(image));
    EXPECT_EQ(image.GetLastResult(), PAGE_DECODE_FAILED);
    EXPECT_FALSE(image.IsDecoding());
    EXPECT_TRUE(image.GetPageDIB(0).IsValid());
    EXPECT_EQ(image.GetCurrentPage(), 0);
    EXPECT_EQ(image.GetPageCount(), 3);
}

TEST_F(ImageDecoding, FailuresOfTheDecoderAreReported)
{
    doc::Page asking = PatternPage(6, 4, 24, 0);
    asking.flags = doc::kAsksProgress;
    Image cancelled(U16(WriteDoc("cancel.tdc", Pages({asking}))).c_str(), 0);
    ImageDecodeRequest request;
    request.progress = &Refuse;
    EXPECT_FALSE(cancelled.Decode(request));
    EXPECT_EQ(cancelled.GetLastResult(), PAGE_DECODE_CANCELLED);
    EXPECT_FALSE(cancelled.IsPageDecoded());

    doc::Page wide = PatternPage(6, 4, 24, 0);
    wide.flags = doc::kBadStep;
    Image outOfRange(U16(WriteDoc("wide.tdc", Pages({wide}))).c_str(), 0);
    // The start succeeds, as the fault lies in what the decoder reports for a step. The first step
    // is refused with PAGE_DECODE_BAD_STEP.
    ASSERT_TRUE(outOfRange.DecodeStart(ImageDecodeRequest{}));
    EXPECT_FALSE(outOfRange.DecodeStep(1));
    EXPECT_EQ(outOfRange.GetLastResult(), PAGE_DECODE_BAD_STEP);
    outOfRange.DecodeStop(true);
    EXPECT_FALSE(outOfRange.IsDecodeComplete());
}

TEST_F(ImageDecoding, ColourReductionWhileStepping)
{
    const auto path = WriteDoc("colour.tdc", Pages({PatternPage(40, 30, 24, 0)}));
    {
        // An optimal palette takes two passes: the lines, then one mapped row per step.
        Image image(U16(path).c_str(), 0);
        ImageDecodeRequest request;
        request.bitsPerPixel = 8;
        request.paletteMode = 3;
        ASSERT_TRUE(image.DecodeStart(request));
        // The first pass over the lines fills the first half of the progress, up to exactly 5000.
        // The palette is known only then, so rows are mapped from the next step on.
        while (image.GetDecodeProgress() < 5000)
            ASSERT_TRUE(image.DecodeStep(1));
        EXPECT_EQ(image.GetDecodeProgress(), 5000);
        ASSERT_TRUE(image.DecodeStep(1));
        EXPECT_GT(image.GetDecodeProgress(), 5000);
        ASSERT_TRUE(StepToEnd(image, 1));
        const CDIBPtr dib = image.GetPageDIB();
        ASSERT_TRUE(dib.IsValid());
        EXPECT_EQ(dib->GetBitCount(), 8);
        EXPECT_LE(dib->GetNumColors(), 236);
        EXPECT_NE(image.GetPagePalette(), nullptr);
    }
    Image refused(U16(path).c_str(), 0);
    ImageDecodeRequest request;
    // This pairing of depth and palette mode is turned down at the start, before any step, and
    // leaves no decode running.
    request.bitsPerPixel = 16;
    request.paletteMode = 2;
    EXPECT_FALSE(refused.DecodeStart(request));
    EXPECT_EQ(refused.GetLastResult(), PAGE_DECODE_PALETTE_MODE);
    EXPECT_FALSE(refused.IsDecoding());
}

// A decoded page's buffer is the plug-in's block itself: rows turned in place when the block is
// top-down, moved to a 4-byte boundary after an odd header size, and freed with the buffer.
TEST_F(ImageDecoding, PackedPagesAreTakenOverNotCopied)
{
    struct Case {
        std::uint32_t headerSize;
        bool topDown;
        std::uint16_t bits;
    };
    for (const Case c : {Case{40, false, 24}, Case{40, true, 24}, Case{42, false, 8}, Case{42, true, 8}}) {
        SCOPED_TRACE(testing::Message() << c.headerSize << (c.topDown ? " top-down " : " bottom-up ") << c.bits);
        const int width = 5, height = 3;
        const std::size_t colors = c.bits == 8 ? 2 : 0;
        const std::size_t stride = DibStride(width, c.bits);
        // With a 40-byte header and no palette the pixels begin at 40. With 42 bytes and two
        // palette entries they begin at 42 + 8 = 50, which is not a multiple of 4.
        const std::size_t bitsOffset = c.headerSize + 4 * colors;
        HGLOBAL block = GlobalAlloc(GHND, bitsOffset + stride * height);
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        BITMAPINFOHEADER header{};
        header.biSize = c.headerSize;
        header.biWidth = width;
        // A negative height marks a block whose first stored row is the top of the picture.
        header.biHeight = c.topDown ? -height : height;
        header.biPlanes = 1;
        header.biBitCount = c.bits;
        header.biClrUsed = static_cast<DWORD>(colors);
        std::memcpy(bytes, &header, sizeof header);
        for (std::size_t i = 0; i < colors; ++i)
            bytes[c.headerSize + 4 * i] = static_cast<BYTE>(200 + i);
        // Row r of the picture from the top holds the value 10 * r + 1 in every byte.
        for (int r = 0; r < height; ++r) {
            const int stored = c.topDown ? r : height - 1 - r;
            std::memset(bytes + bitsOffset + stride * static_cast<std::size_t>(stored), 10 * r + 1, stride);
        }
        GlobalUnlock(block);

        // The call takes the block over, so the test does not free it, whether a buffer comes back
        // or not.
        const CDIBPtr dib = DIBFromPackedDIB(block);
        ASSERT_TRUE(dib.IsValid());
        // The pixels still lie in the same block, moved down to the boundary where needed: offset
        // 50 becomes 48, offset 40 stays.
        EXPECT_EQ(dib->GetBits(), bytes + (bitsOffset & ~std::size_t{3}));
        EXPECT_EQ(dib->GetNumColors(), static_cast<int>(c.bits == 8 ? 2 : 0));
        if (colors != 0) {
            EXPECT_EQ(dib->GetPalette()[1].rgbBlue, 201);
        }
        for (int r = 0; r < height; ++r)
            EXPECT_EQ(dib->GetScanLine(height - 1 - r)[width - 1], 10 * r + 1) << r;
    }
    // A block too small for its pixels is refused, and freed.
    HGLOBAL small = GlobalAlloc(GHND, 48);
    // 100 pixels of 24 bits take 300 bytes a row, so this header calls for 40 + 30000 bytes from a
    // block allocated with 48.
    BITMAPINFOHEADER header{40, 100, 100, 1, 24};
    std::memcpy(GlobalLock(small), &header, sizeof header);
    GlobalUnlock(small);
    EXPECT_FALSE(DIBFromPackedDIB(small).IsValid());
}
