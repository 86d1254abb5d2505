/*
 * Checks the detail pass that follows the cubic pass when ResampleTwoPass enlarges a 24 or 64-bit
 * image. PlainCubic runs the cubic kernel by itself, and its result is the yardstick: the full
 * resample must equal it on flat colour and far from an edge, and must be steeper at the edge.
 * Progress callbacks either record the reports in g_progress or cancel the run through their
 * return value.
 */
#include "ImagingTestSupport.h"

#include "imaging/EnhanceEnlargement.h"
#include "imaging/ResampleTwoPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using orquil::test::ImagingTest;

namespace {

// The description points at the DIB's own pixels, so the DIB must outlive it.
BitmapDesc Describe(const CDIBPtr& dib)
{
    BitmapDesc d;
    d.width = dib->GetWidth();
    d.height = dib->GetHeight();
    d.stride = static_cast<std::int32_t>(dib->GetStride());
    d.bitCount = static_cast<std::uint16_t>(dib->GetBitCount());
    d.bits = dib->GetBits();
    return d;
}

// A source with a hard vertical edge: dark left half, light right half.
CDIBPtr EdgeImage(CDIBFactory& factory, int width, int height, int bits)
{
    CDIBPtr dib = factory.GetDIB(width, height, bits);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int v = x < width / 2 ? 30 : 220;
            if (bits == 24) {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(v);
            } else {
                // Multiplying by 257 repeats the level in both bytes of the word: 30 becomes 7710,
                // or 0x1E1E. SteepestStep can then read the high byte alone and stay on the 8-bit
                // scale.
                const WORD w[4] = {static_cast<WORD>(v * 257), static_cast<WORD>(v * 257), static_cast<WORD>(v * 257),
                                   77};
                std::memcpy(row + 8 * x, w, 8);
            }
        }
    }
    return dib;
}

// The largest change between neighbouring pixels of the middle row.
int SteepestStep(const CDIBPtr& dib)
{
    const BYTE* row = dib->GetScanLine(dib->GetHeight() / 2);
    // Byte 3x + 1 is the green level at 24 bits. At 64 bits, byte 8x + 3 is the high byte of the
    // second word, since words are stored low byte first.
    auto level = [&](int x) { return dib->GetBitCount() == 24 ? row[3 * x + 1] : row[8 * x + 3]; };
    int steepest = 0;
    for (int x = 1; x < dib->GetWidth(); ++x)
        steepest = std::max(steepest, std::abs(level(x) - level(x - 1)));
    return steepest;
}

// The cubic pass alone, for comparison with the full resample.
CDIBPtr PlainCubic(CDIBFactory& factory, const CDIBPtr& source, int width, int height, float sharpness = 0.5f)
{
    CDIBPtr target = factory.GetDIB(width, height, source->GetBitCount());
    // The work buffer has five 32-bit entries per target column.
    std::vector<std::int32_t> work(5 * static_cast<std::size_t>(width));
    const auto kernel = source->GetBitCount() == 24 ? &ResampleBits24 : &ResampleBits64;
    kernel(Describe(source), Describe(target), target->GetBits(), source->GetWidth(), source->GetHeight(), 0, 0, width,
           height, sharpness, work.data(), nullptr, nullptr);
    return target;
}

// Shared by the tests, so a test clears it before the run it measures.
std::vector<std::pair<int, int>> g_progress;
int Record(void*, int done, int total)
{
    g_progress.emplace_back(done, total);
    return 1;
}

} // namespace

TEST_F(ImagingTest, DetailPassKeepsAUniformImageUniform)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        CDIBPtr source = Factory().GetDIB(12, 10, bits);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // The channels get different levels so that a mix-up between them would show.
                BYTE* p = source->GetScanLine(y) + x * (bits / 8);
                if (bits == 24) {
                    p[0] = 40, p[1] = 150, p[2] = 230;
                } else {
                    const WORD w[4] = {60000, 1000, 30000, 5};
                    std::memcpy(p, w, 8);
                }
            }
        CDIBPtr plain = PlainCubic(Factory(), source, 37, 29);
        CDIBPtr target = Factory().GetDIB(37, 29, bits);
        ASSERT_EQ(ResampleTwoPass(source->GetHeader(), source->GetBits(), target->GetHeader(), target->GetBits(), 0.5,
                                  1, nullptr, nullptr),
                  1);
        // The flat source leaves every cubic value in place (the 64-bit pass clears the fourth word in both).
        EXPECT_EQ(std::memcmp(plain->GetBits(), target->GetBits(), target->GetImageSize()), 0);
    }
}

TEST_F(ImagingTest, DetailPassKeepsAnEnlargedEdgeSharperThanThePlainCubic)
{
    for (int bits : {24, 64}) {
        for (float sharpness : {0.0f, 0.5f, 1.5f}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, sharpness " << sharpness);
            CDIBPtr source = EdgeImage(Factory(), 16, 12, bits);
            // Both images use the same sharpness, so a steeper step can come from the detail pass
            // alone.
            CDIBPtr plain = PlainCubic(Factory(), source, 64, 48, sharpness);
            CDIBPtr enhanced = Factory().GetDIB(64, 48, bits);
            ASSERT_EQ(ResampleTwoPass(source->GetHeader(), source->GetBits(), enhanced->GetHeader(),
                                      enhanced->GetBits(), sharpness, 0, nullptr, nullptr),
                      1);
            EXPECT_GT(SteepestStep(enhanced), SteepestStep(plain));
            // Far from the edge nothing changes.
            const BYTE* plainRow = plain->GetScanLine(20);
            const BYTE* enhancedRow = enhanced->GetScanLine(20);
            const int bytes = bits / 8;
            // The edge lies at source column 8, which is target column 32 after the fourfold
            // enlargement. The eight pixels compared come from about the first two source columns,
            // out of its reach.
            EXPECT_EQ(std::memcmp(plainRow, enhancedRow, 8 * bytes), 0);
        }
    }
}

TEST_F(ImagingTest, DetailPassReportsTheLastFourFifths)
{
    CDIBPtr source = EdgeImage(Factory(), 8, 8, 24);
    CDIBPtr target = Factory().GetDIB(16, 16, 24);
    g_progress.clear();
    ASSERT_EQ(ResampleTwoPass(source->GetHeader(), source->GetBits(), target->GetHeader(), target->GetBits(), 0.5, 0,
                              &Record, nullptr),
              1);
    // Both passes report once per target row, against a total of 5 x 16 = 80. The cubic pass
    // counts 0 to 15, then the detail pass goes from 20 to 80 in steps of four.
    ASSERT_EQ(g_progress.size(), 32u);
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(g_progress[static_cast<std::size_t>(j)], std::make_pair(j, 80));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(g_progress[16 + static_cast<std::size_t>(k)], std::make_pair(20 + 4 * k, 80));
}

TEST_F(ImagingTest, DetailPassSkipsSmallImagesAndStopsOnCancel)
{
    CDIBPtr source = EdgeImage(Factory(), 8, 8, 24);
    CDIBPtr target = Factory().GetDIB(16, 7, 24);
    std::vector<std::int32_t> work(5 * 16);
    const BitmapDesc s = Describe(source), t = Describe(target);
    // A target of seven rows still returns 1, so an image too small for the pass does not count as
    // a failure.
    EXPECT_EQ(
        EnhanceEnlargement24(s, t, target->GetBits(), 8, 8, 0, 0, 16, 7, 6, 7, 0, 0.5f, work.data(), nullptr, nullptr),
        1);

    // A cancel after the cubic pass leaves the detail pass unrun.
    CDIBPtr plain = PlainCubic(Factory(), source, 16, 16);
    CDIBPtr cancelled = Factory().GetDIB(16, 16, 24);
    g_progress.clear();
    // Report (15, 80) is the last one of the cubic pass, when its 16 rows are already written.
    // Returning 0 there must leave the target equal to PlainCubic byte for byte.
    auto stopAtDetail = [](void*, int done, int total) -> int { return !(done == 15 && total == 80); };
    ResampleTwoPass(source->GetHeader(), source->GetBits(), cancelled->GetHeader(), cancelled->GetBits(), 0.5, 0,
                    stopAtDetail, nullptr);
    EXPECT_EQ(std::memcmp(plain->GetBits(), cancelled->GetBits(), plain->GetImageSize()), 0);
}
