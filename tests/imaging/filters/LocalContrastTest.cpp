/*
 * Checks IP_LocalMinMax, which turns a picture into a low and a high byte map, along with the
 * radius ladder, row kernels, level histograms and tuning values around it. The helpers build
 * pictures of a given depth, reach their samples and hold the two map buffers; the tests run the
 * routine and compare the maps with values worked out by hand, a pinned hash or a second run. Some
 * state is shared between calls: the pass log has to be cleared before a run it is to describe,
 * the clock hook has to be put back, and the tuning file counts only while ORQUIL_DEBUG is set.
 */
#include "ImagingTestSupport.h"
#include "LocalContrastTestSupport.h"

#include "imaging/filters/adjust/CLocalContrastEnhancement.h"
#include "imaging/filters/adjust/LCETuning.h"
#include "imaging/filters/adjust/LocalMinMax.h"
#include "imaging/filters/adjust/LocalMinMaxRows.h"
#include "platform/kernel/Timing.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using namespace orquil::test::lce;
using orquil::test::ScopedEnv;

namespace {

// Rounds a row of bytes up to a multiple of four: width 9 gives (9 + 3) & ~3 = 12, width 48 stays
// 48. Every index into a map has to step by this, not by the width.
std::size_t MapStride(int width) { return (static_cast<std::size_t>(width) + 3) & ~static_cast<std::size_t>(3); }

// The buffers start at 0xEE, so a byte the routine leaves alone keeps a known value. Comparing two
// whole vectors therefore also compares the padding at the row ends.
struct Maps {
    std::vector<BYTE> low, high;
    Maps(int width, int height) : low(MapStride(width) * height, 0xEE), high(MapStride(width) * height, 0xEE) {}
};

// Only 8-bit pictures get a palette of 256 entries, and only 16-bit ones set the seventh argument;
// the helpers below read 16 bits as a single grey word per pixel.
CDIBPtr MakeImage(int bits, int width, int height)
{
    return CDIBFactory::Acquire()->GetDIB(width, height, bits, bits == 8 ? 256 : 0, nullptr, nullptr, bits == 16, 0);
}

/// Samples of a picture (one per channel for colour), as ints, memory row order.
int Sample(const CDIBPtr& dib, int x, int row, int channel = 0)
{
    const BYTE* line = dib->GetScanLine(row);
    // The default branch takes the picture for 64 bits, four words to a pixel. A 32-bit picture
    // would be read with the wrong step, so it must not be passed here.
    switch (dib->GetBitCount()) {
    case 8: return line[x];
    case 16: return reinterpret_cast<const WORD*>(line)[x];
    case 24: return line[3 * x + channel];
    default: return reinterpret_cast<const WORD*>(line)[4 * x + channel];
    }
}

// The counterpart of Sample, with the same layouts. The channel is ignored at 8 and 16 bits, and
// the cast drops high bits, so the caller keeps the value within the depth's range.
void SetSample(const CDIBPtr& dib, int x, int row, int channel, int value)
{
    BYTE* line = dib->GetScanLine(row);
    switch (dib->GetBitCount()) {
    case 8: line[x] = static_cast<BYTE>(value); break;
    case 16: reinterpret_cast<WORD*>(line)[x] = static_cast<WORD>(value); break;
    case 24: line[3 * x + channel] = static_cast<BYTE>(value); break;
    default: reinterpret_cast<WORD*>(line)[4 * x + channel] = static_cast<WORD>(value); break;
    }
}

// A 64-bit pixel also counts as three channels; its fourth word is left out and has to be handled
// apart.
int Channels(const CDIBPtr& dib) { return dib->GetBitCount() >= 24 ? 3 : 1; }

void FillSamples(const CDIBPtr& dib, unsigned seed)
{
    // The standard fixes the sequence of mt19937, so one seed gives the same samples on every
    // platform.
    std::mt19937 random(seed);
    const int top = dib->GetBitCount() == 16 || dib->GetBitCount() == 64 ? 65535 : 255;
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x) {
            for (int c = 0; c < Channels(dib); ++c)
                SetSample(dib, x, y, c, static_cast<int>(random() % (top + 1)));
            // The loop over Channels stops before the fourth word, which is set here so that no
            // part of the pixel keeps an undefined value.
            if (dib->GetBitCount() == 64)
                SetSample(dib, x, y, 3, 0);
        }
}


// A progress call-back that counts its calls and can refuse from a chosen one on. The count is
// atomic because reports may come from worker threads.
struct CallCounter {
    std::atomic<int> calls{0};
    int cancelAt = -1;
    static int Callback(void* user, int, int)
    {
        auto* self = static_cast<CallCounter*>(user);
        // fetch_add returns the count before this call, so numbering starts at 0: cancelAt = 3
        // lets three calls pass and refuses the fourth and all later ones. A negative cancelAt
        // never refuses.
        const int n = self->calls.fetch_add(1);
        return self->cancelAt >= 0 && n >= self->cancelAt ? 0 : 1;
    }
};

} // namespace

TEST(LocalMinMax, LaddersHalveOrDivideByFiveAndKeepTheFirstRadius)
{
    struct Case {
        int radius, kind;
        std::vector<int> ladder;
    };
    // Kind 0 halves and rounds up, so 25 gives 13; the next value, 7, would lie below the floor
    // and is left out. Kind 2 divides by five and goes on down to 1.
    const Case cases[] = {
        {100, 0, {100, 50, 25, 13}},
        {100, 2, {100, 20, 4, 1}},
        {3, 0, {3}},  // below the floor of 10: still one pass
        {0, 2, {0}},
        {20, 0, {20, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildLocalMinMaxLadder(c.radius, c.kind), c.ladder) << c.radius << " kind " << c.kind;
    // Halving 2^30 with a floor of 10 ends at 16, after 27 values, which fits in the 32 rungs a
    // ladder may have.
    EXPECT_LE(BuildLocalMinMaxLadder(1 << 30, 0).size(), 32u);
}

TEST_F(ImagingTest, LocalMinMaxEqualRadiiRunOneLadderAndCopyIt)
{
    CDIBPtr grey = MakeImage(8, 48, 40);
    FillSamples(grey, 3);
    Maps maps(48, 40);
    // The log gathers passes across calls, so without this the radii of an earlier run would show
    // up in the comparison below.
    ClearLocalMinMaxPassLog();
    ASSERT_EQ(IP_LocalMinMax(grey, maps.low.data(), maps.high.data(), 100, 100, 1, 0, nullptr, nullptr, 0, 1), 1);
    // The passes run from the smallest radius up, the ladder in reverse. A second ladder for the
    // maximum would add four more entries.
    EXPECT_EQ(LocalMinMaxPassLog(), (std::vector<int>{13, 25, 50, 100}));
    EXPECT_EQ(maps.low, maps.high);

    // The maximum ladder starts from the source again: the same result for the same radius.
    Maps other(48, 40);
    // With unequal radii the maximum map needs its own ladder. Had it gone on from the minimum's
    // result, it would not match the run below that uses 20 for both radii.
    ASSERT_EQ(IP_LocalMinMax(grey, other.low.data(), other.high.data(), 100, 20, 1, 0, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(other.low, maps.low);
    Maps twenty(48, 40);
    ASSERT_EQ(IP_LocalMinMax(grey, twenty.low.data(), twenty.high.data(), 20, 20, 1, 0, nullptr, nullptr, 0, 1), 1);
    // A grey picture has one value per pixel, so at the same radius the low map of one run can
    // stand in for the high map of another.
    EXPECT_EQ(other.high, twenty.low);
}

TEST_F(ImagingTest, LocalMinMaxSmallRadiiAddTwoAndFlatMapsStayFlat)
{
    struct Case {
        int radius, kind;
        bool flat; // a flat picture, else a random one
        int offset;
    };
    const Case cases[] = {
        {0, 0, false, 2}, // n = 1: each box mean is the value plus 2
        {1, 0, true, 2},
        {1, 2, true, 2},  // e = 0 at the default MFac
        {10, 2, true, 0}, // e >= 1 keeps a flat map
        {10, 1, true, 0},
        {10, 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " kind " << c.kind);
        CDIBPtr grey = MakeImage(8, 20, 9);
        if (c.flat)
            for (int y = 0; y < 9; ++y)
                std::memset(grey->GetScanLine(y), 90, 20);
        else
            FillSamples(grey, 11);
        if (!c.flat)
            SetSample(grey, 0, 0, 0, 254); // a sample that reaches the cap
        // A fresh pair for each case, so a map left unwritten shows 0xEE and not the bytes of the
        // case before.
        Maps maps(20, 9);
        ASSERT_EQ(IP_LocalMinMax(grey, maps.low.data(), maps.high.data(), c.radius, c.radius, 0, c.kind, nullptr,
                                 nullptr, 0, 1),
                  1);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(maps.low[y * MapStride(20) + x], std::min(255, Sample(grey, x, y) + c.offset))
                    << x << "," << y;
    }
}

TEST_F(ImagingTest, LocalMinMaxSourcesOfEveryDepth)
{
    // A flat colour keeps its channel minimum and maximum; luminance and the high byte otherwise.
    struct Case {
        int bits, mode;
        std::array<int, 3> pixel; // stored order
        int low, high;
    };
    // The 24-bit pixels store blue first, the 64-bit ones red first, hence the reversed numbers.
    // For red 200, green 20 and blue 10 the weighted sum is 72680: 24 bits add 500 and get 73, 64
    // bits cut off and get 72. The blue word 10 * 256 + 255 still has to give 10, as only the high
    // byte counts.
    const Case cases[] = {
        {24, 1, {10, 20, 200}, 10, 200},
        {64, 1, {200 * 256, 20 * 256, 10 * 256 + 255}, 10, 200},
        {24, 0, {10, 20, 200}, (299 * 200 + 587 * 20 + 114 * 10 + 500) / 1000, (299 * 200 + 587 * 20 + 114 * 10 + 500) / 1000},
        {64, 0, {200 * 256, 20 * 256, 10 * 256}, (299 * 200 + 587 * 20 + 114 * 10) / 1000, (299 * 200 + 587 * 20 + 114 * 10) / 1000},
        {24, 2, {10, 20, 200}, 200, 200},
        {16, 1, {0x7F40, 0, 0}, 0x7F, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits mode " << c.mode);
        CDIBPtr dib = MakeImage(c.bits, 12, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x)
                for (int ch = 0; ch < Channels(dib); ++ch)
                    SetSample(dib, x, y, ch, c.pixel[ch]);
        Maps maps(12, 7);
        // Radius 5 lies below the floor of kind 0, so a ladder is a single pass here and the size
        // of the log tells how many ladders ran.
        ClearLocalMinMaxPassLog();
        ASSERT_EQ(IP_LocalMinMax(dib, maps.low.data(), maps.high.data(), 5, 5, c.mode, 0, nullptr, nullptr, 0, 1), 1);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x) {
                ASSERT_EQ(maps.low[y * MapStride(12) + x], c.low);
                ASSERT_EQ(maps.high[y * MapStride(12) + x], c.high);
            }
        // Colour in mode 1 runs both ladders, in two workers, even for equal radii.
        EXPECT_EQ(LocalMinMaxPassLog().size(), c.bits >= 24 && c.mode == 1 ? 2u : 1u);
    }
}

TEST_F(ImagingTest, LocalMinMaxNeighboursStayInsideSmallPictures)
{
    // Radii far past the picture, and pictures of one row or column: every read stays inside.
    struct Case {
        int bits, width, height, radius, kind, mode;
    };
    // The mode is 1 only in colour cases, which brings in the path with two ladders; the others
    // run on a single value per pixel.
    const Case cases[] = {
        {8, 9, 5, 40, 0, 0},  {8, 1, 1, 0, 0, 0},   {8, 1, 1, 1000000000, 2, 0}, {8, 1, 17, 7, 0, 0},
        {8, 17, 1, 7, 2, 0},  {24, 5, 5, 300, 0, 1}, {64, 3, 2, 300, 3, 1},       {16, 2, 9, 50, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " radius " << c.radius << " kind " << c.kind);
        CDIBPtr dib = MakeImage(c.bits, c.width, c.height);
        FillSamples(dib, 5);
        Maps maps(c.width, c.height);
        // Half the radius for the maximum makes the two ladders differ, except where the radius is
        // 0.
        ASSERT_EQ(IP_LocalMinMax(dib, maps.low.data(), maps.high.data(), c.radius, c.radius / 2, c.mode, c.kind,
                                 nullptr, nullptr, 0, 1),
                  1);
    }
    // On a flat picture every neighbour is the same, wherever it is clamped to.
    CDIBPtr flat = MakeImage(8, 9, 5);
    for (int y = 0; y < 5; ++y)
        std::memset(flat->GetScanLine(y), 77, 9);
    Maps maps(9, 5);
    // Radius 40 gives the ladder 40, 20, 10, and each of these reaches past the 9 x 5 picture from
    // every pixel, so 77 has to come through three passes of clamped neighbours.
    ASSERT_EQ(IP_LocalMinMax(flat, maps.low.data(), maps.high.data(), 40, 40, 0, 0, nullptr, nullptr, 0, 1), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(maps.low[y * MapStride(9) + x], 77);
}

// The maps of fixed pictures, pinned from the straightforward sums (every sample clamped into the
// picture, every mean divided in integers): the passes' quicker arithmetic must give the same bytes,
// at the edges too.
TEST_F(ImagingTest, LocalMinMaxWeightedMapsKeepTheirBytes)
{
    struct Case {
        int bits, width, height, minimumRadius, maximumRadius, kind, mode;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {24, 97, 61, 100, 60, 2, 1, 8128453866153447118ull},  {24, 97, 61, 7, 7, 1, 1, 15187586904015505415ull},
        {24, 160, 90, 30, 12, 3, 1, 17986856932555641052ull}, {8, 131, 70, 100, 100, 2, 0, 10919950695477571939ull},
        {8, 40, 300, 25, 9, 2, 0, 1413079849250242457ull},    {24, 33, 17, 3, 200, 1, 2, 18423976336788302161ull},
        // Wider than a column block and taller than a row chunk, as photos are.
        {24, 1100, 230, 100, 100, 2, 1, 7225725312470777337ull}, {64, 700, 150, 100, 40, 1, 1, 5459275018866242240ull},
        {24, 600, 210, 60, 100, 3, 0, 2672406110126620263ull},   {8, 530, 240, 100, 100, 0, 0, 18371786909944215475ull},
        // Big enough for the passes to share their rows over threads.
        {24, 700, 400, 100, 30, 2, 0, 9443694056785867259ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height << " radii "
                                        << c.minimumRadius << ", " << c.maximumRadius << " kind " << c.kind);
        CDIBPtr dib = MakeImage(c.bits, c.width, c.height);
        // The seed comes from the size, and the expected hashes hold for exactly these pictures: a
        // change to the seed or to FillRandom changes them all.
        FillRandom(dib, static_cast<unsigned>(c.width * 7 + c.height));
        Maps maps(c.width, c.height);
        ASSERT_EQ(IP_LocalMinMax(dib, maps.low.data(), maps.high.data(), c.minimumRadius, c.maximumRadius, c.mode,
                                 c.kind, nullptr, nullptr, 0, 1),
                  1);
        // Each byte is mixed in by xor and then a multiplication that wraps modulo 2^64, so the
        // order of the bytes matters as well as their values. The low map goes first, then the
        // high one, and the padding is skipped. The start value is part of the pinned results.
        std::uint64_t hash = 1469598103934665603ull;
        for (const std::vector<BYTE>* map : {&maps.low, &maps.high})
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    hash = (hash ^ (*map)[static_cast<std::size_t>(y) * MapStride(c.width) + x]) * 1099511628211ull;
        EXPECT_EQ(hash, c.expected);
    }
}

// The vector row kernel against the plain one: random rows and weights at the sums' limits, and
// row lengths that leave a tail after the last group of eight.
TEST(LocalMinMax, VectorRowKernelMatchesThePlainOne)
{
    namespace lmm = orquil::imaging::lmm;
    // Running an AVX2 instruction on a processor without it ends the program, so the question has
    // to come before the first call of the kernel.
    if (!lmm::HasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(29);
    struct Case {
        int width, d, first, end;
        std::int32_t centre;
        bool heavy; // every weight 4096, every sample 255: the largest sums
    };
    // Each range runs from d to width - d, so x - d and x + d stay inside the line. Width 203 with
    // d = 10 leaves 183 pixels, 22 groups of eight and a tail of 7; width 9 with d = 4 leaves a
    // single pixel and no group at all.
    const Case cases[] = {{64, 1, 1, 63, 4096, false}, {200, 50, 50, 150, 409600, true},
                          {203, 10, 10, 193, 0, false}, {40, 2, 2, 38, 1, false}, {9, 4, 4, 5, 4096, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " d " << c.d << " centre " << c.centre);
        // One weight for each difference of two bytes, offset by 256 to keep the index positive.
        // The random weights are not symmetric, so a kernel that lost the sign of the difference
        // would give other sums.
        std::vector<std::int32_t> weights(512);
        for (std::int32_t& w : weights)
            w = c.heavy ? 4096 : static_cast<std::int32_t>(random() % 4097);
        std::vector<BYTE> lines[4];
        for (std::vector<BYTE>& line : lines) {
            line.resize(static_cast<std::size_t>(c.width));
            for (BYTE& b : line)
                b = c.heavy ? 255 : static_cast<BYTE>(random());
        }
        // The row only holds pointers into lines and weights, so those vectors must not be resized
        // or destroyed before both kernels have run.
        lmm::WeightedRow row;
        row.source = lines[0].data();
        for (int i = 0; i < 3; ++i)
            row.rows[i] = lines[i + 1].data();
        row.d = c.d;
        row.weights = weights.data();
        row.centre = c.centre;
        // Both outputs start with the same bytes, so comparing the whole vectors also catches a
        // write outside the range by just one of the kernels.
        std::vector<BYTE> plain(static_cast<std::size_t>(c.width), 0xEE), vector(plain);
        lmm::WeightedRowOfThreePlain(row, c.first, c.end, plain.data());
        lmm::WeightedRowOfThreeAvx2(row, c.first, c.end, vector.data());
        EXPECT_EQ(vector, plain);
        EXPECT_EQ(plain[0], 0xEE); // nothing outside the range is written
        EXPECT_EQ(plain[static_cast<std::size_t>(c.width - 1)], 0xEE);
    }
}

// The permute kernel against the plain one: weights by |v - u| up to 4096, centres up to 16384,
// the largest sums, and many random rows for the quotients that fall just short of a whole level.
TEST(LocalMinMax, PermuteRowKernelMatchesThePlainOne)
{
    namespace lmm = orquil::imaging::lmm;
    // As with AVX2, the test has to leave before any instruction the processor lacks is reached.
    if (!lmm::HasAvx512Permutes())
        GTEST_SKIP() << "no AVX-512 byte permutes on this processor";
    std::mt19937 random(31);
    struct Case {
        int width, d, first, end;
        std::int32_t centre;
        bool heavy;
        int rounds;
    };
    // The heavy case runs once, since its data is the same in every round. The last case ends at
    // 75, well before width - d: its 65 pixels are one more than the 64 bytes of a 512-bit
    // register, which leaves a tail of one.
    const Case cases[] = {{300, 50, 50, 250, 16384, true, 1},  {300, 50, 50, 250, 16384, false, 40},
                          {700, 1, 1, 699, 4096, false, 40},    {141, 2, 2, 139, 409, false, 40},
                          {200, 10, 10, 75, 1, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " d " << c.d << " centre " << c.centre);
        for (int round = 0; round < c.rounds; ++round) {
            std::vector<std::int32_t> weights(512);
            // Even rounds use the falling weights: k / 8 is an integer division, so k = 0 to 7
            // gives 4096, k = 8 to 15 gives 2048, and k = 255 gives 4096 / 32 = 128. Odd rounds
            // draw at random.
            for (int k = 0; k < 256; ++k) {
                // Smooth falling weights in most rounds, random ones in the rest.
                const std::int32_t w = c.heavy ? 4096
                                       : round % 2 ? static_cast<std::int32_t>(random() % 4097)
                                                   : static_cast<std::int32_t>(4096 / (1 + k / 8));
                // The same weight goes to both signs of the difference, which SplitWeights
                // demands: its tables have 256 entries, one for each absolute difference.
                weights[static_cast<std::size_t>(256 + k)] = w;
                weights[static_cast<std::size_t>(256 - k)] = w;
            }
            // The loop fills slots 1 to 511. Slot 0 would mean a difference of -256, which two
            // bytes cannot have; it takes the value of slot 2 so that it holds a weight like the
            // others.
            weights[0] = weights[2];
            std::vector<BYTE> lines[4];
            for (std::vector<BYTE>& line : lines) {
                line.resize(static_cast<std::size_t>(c.width));
                for (BYTE& b : line)
                    b = c.heavy ? 255 : static_cast<BYTE>(random());
            }
            BYTE lowBytes[256], highBytes[256];
            // The tables have to be made after the last change to the weights and with the same
            // centre as the row; otherwise the two kernels would work on different input.
            ASSERT_TRUE(lmm::SplitWeights(weights.data(), c.centre, lowBytes, highBytes));
            lmm::WeightedRow row;
            row.source = lines[0].data();
            for (int i = 0; i < 3; ++i)
                row.rows[i] = lines[i + 1].data();
            row.d = c.d;
            row.weights = weights.data();
            row.centre = c.centre;
            row.lowBytes = lowBytes;
            row.highBytes = highBytes;
            std::vector<BYTE> plain(static_cast<std::size_t>(c.width), 0xEE), vector(plain);
            lmm::WeightedRowOfThreePlain(row, c.first, c.end, plain.data());
            lmm::WeightedRowOfThreeAvx512(row, c.first, c.end, vector.data());
            ASSERT_EQ(vector, plain) << "round " << round;
        }
    }
    // Weights that differ by the sign of v - u, or a centre past 16384, keep the other kernels.
    std::vector<std::int32_t> lopsided(512, 7);
    // Slot 255 is the difference -1 and slot 257 is +1, so 8 against 7 is the smallest break of
    // the symmetry.
    lopsided[255] = 8;
    BYTE lowBytes[256], highBytes[256];
    EXPECT_FALSE(lmm::SplitWeights(lopsided.data(), 4096, lowBytes, highBytes));
    // The temporary vector lives until the end of the full expression, so its data is still there
    // during the call. 16385 is one past the largest centre used in the cases above.
    EXPECT_FALSE(lmm::SplitWeights(std::vector<std::int32_t>(512, 7).data(), 16385, lowBytes, highBytes));
}

// Each call breaks one condition and keeps the other arguments usable, so a result of 0 points to
// that condition: no picture, no high map, a negative radius on either side, a depth of 32 bits,
// no pixels.
TEST_F(ImagingTest, LocalMinMaxRefusesWhatItCannotMap)
{
    Maps maps(8, 8);
    CDIBPtr grey = MakeImage(8, 8, 8);
    FillSamples(grey, 1);
    EXPECT_EQ(IP_LocalMinMax(CDIBPtr(), maps.low.data(), maps.high.data(), 5, 5, 0, 0, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(IP_LocalMinMax(grey, maps.low.data(), nullptr, 5, 5, 0, 0, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(IP_LocalMinMax(grey, maps.low.data(), maps.high.data(), -1, 5, 0, 0, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(IP_LocalMinMax(grey, maps.low.data(), maps.high.data(), 5, -3, 0, 0, nullptr, nullptr, 0, 1), 0);
    CDIBPtr packed = MakeImage(32, 8, 8);
    EXPECT_EQ(IP_LocalMinMax(packed, maps.low.data(), maps.high.data(), 5, 5, 0, 0, nullptr, nullptr, 0, 1), 0);
    CDIBPtr empty = CDIBFactory::Acquire()->GetDIB(0, 0, 8, 256);
    // The factory may decline to make a 0 x 0 picture; the refusal is checked only if it does make
    // one.
    if (empty.IsValid()) {
        EXPECT_EQ(IP_LocalMinMax(empty, maps.low.data(), maps.high.data(), 5, 5, 0, 0, nullptr, nullptr, 0, 1), 0);
    }
}

TEST_F(ImagingTest, LevelHistogramsCountEverySampleOfALargePicture)
{
    // Large enough to be counted in bands on several cores; the default clipping types: the black
    // histogram by the brightest channel, the white by all three, a third of each count kept.
    for (int bits : {24, 8}) {
        const int width = 2100, height = 1100;
        CDIBPtr dib = MakeImage(bits, width, height);
        FillSamples(dib, 31);
        CLocalContrastEnhancement lce;
        // Has to be set before PrepareMinMaxDIBs, which does the counting that the getters below
        // return.
        lce.SetBuildHistograms(1);
        ASSERT_TRUE(lce.PrepareMinMaxDIBs(dib, 8, 4, 1, 2, 0, nullptr, nullptr, 0.0f, 1.0f, nullptr));
        const CDIBPtr lows = lce.GetMinimumMap(), highs = lce.GetMaximumMap();
        ASSERT_TRUE(lows.IsValid() && highs.IsValid());
        // The black and white tables have 256 rows of 256 counts, with the map level as row and
        // the sample as column: low 10 and brightest channel 200 count at 10 * 256 + 200 = 2760.
        std::vector<std::uint32_t> black(65536), white(65536), luma(256);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int low = lows->GetScanLine(y)[x], high = highs->GetScanLine(y)[x];
                if (bits == 8) {
                    const int g = Sample(dib, x, y);
                    ++black[low * 256 + g];
                    ++white[high * 256 + g];
                    ++luma[g];
                    continue;
                }
                const int b = Sample(dib, x, y, 0), g = Sample(dib, x, y, 1), r = Sample(dib, x, y, 2);
                ++black[low * 256 + std::max({b, g, r})];
                for (int c : {b, g, r})
                    ++white[high * 256 + c];
                // The weights add up to 1024, so the shift by 10 divides by their sum and 512
                // rounds: a grey of 255 gives 255 again.
                ++luma[(117 * b + 601 * g + 306 * r + 512) >> 10];
            }
        // Each colour pixel was counted three times. The division rounds up, so a count of 1 stays
        // 1, and it has to come after the whole picture is counted: three bands with 1 each would
        // give 3 if divided apart, but 1 from their sum.
        if (bits == 24)
            for (std::uint32_t& count : white)
                count = (count + 2) / 3;
        ASSERT_TRUE(lce.GetBlackHistogram() && lce.GetWhiteHistogram());
        EXPECT_TRUE(std::equal(black.begin(), black.end(), lce.GetBlackHistogram())) << bits;
        EXPECT_TRUE(std::equal(white.begin(), white.end(), lce.GetWhiteHistogram())) << bits;
        EXPECT_TRUE(std::equal(luma.begin(), luma.end(), lce.GetLuminanceHistogram())) << bits;
    }
}

TEST_F(ImagingTest, LocalMinMaxCancelsOnBothPaths)
{
    // Reports are throttled by time. This clock moves 40 ms at every reading, so reports come due
    // however fast the small picture is done.
    orquil::SetClockHook(&SteppingClock);
    struct Case {
        int bits, mode, kind;
    };
    for (const Case& c : {Case{8, 0, 0}, Case{8, 0, 2}, Case{24, 1, 0}, Case{24, 1, 2}, Case{64, 1, 2}, Case{16, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits kind " << c.kind);
        CDIBPtr dib = MakeImage(c.bits, 30, 30);
        FillSamples(dib, 9);
        Maps maps(30, 30);
        EXPECT_EQ(IP_LocalMinMax(dib, maps.low.data(), maps.high.data(), 100, 40, c.mode, c.kind, &Refuse, nullptr, 0, 1), 0);
        // A late answer stops a run on the calling thread as well. (In the two-worker path the
        // reports of both workers may come in as one, so only the first answer is certain.)
        CallCounter late;
        // Grey pictures refuse at the fourth report, in the middle of the run; colour in mode 1
        // refuses at the first.
        late.cancelAt = c.mode == 1 && c.bits >= 24 ? 0 : 3;
        EXPECT_EQ(IP_LocalMinMax(dib, maps.low.data(), maps.high.data(), 100, 40, c.mode, c.kind,
                                 &CallCounter::Callback, &late, 0, 1),
                  0);
        // A call-back that keeps agreeing must not change the result, and the count above 0 shows
        // that it was really asked.
        CallCounter never;
        EXPECT_EQ(IP_LocalMinMax(dib, maps.low.data(), maps.high.data(), 100, 40, c.mode, c.kind,
                                 &CallCounter::Callback, &never, 0, 1),
                  1);
        EXPECT_GT(never.calls.load(), 0);
    }
    // The hook is global, so later tests would run on the stepping clock if it stayed. The checks
    // above are EXPECT ones, which do not leave the function, so this line is reached even when
    // they fail.
    orquil::SetClockHook(nullptr);
}

TEST_F(ImagingTest, TuningFileCountsOnlyWhileDebuggingAndIsClamped)
{
    // One value for each way a number can be wrong: below its range, negative, not a number, and
    // too large for 32 bits.
    WriteTuning("[LocalLevels]\r\nIterDivFac=0\r\nIterMinRad=-5\r\n[GIWO]\r\nDivFac=banana\r\n10CenterWeight=99999999999\r\n"
                "[Sigma]\r\nSigma=-4\r\n");
    {
        // Unsets the variable for this block only; the file exists, but the default divisor of 5
        // has to hold.
        ScopedEnv off("ORQUIL_DEBUG", std::nullopt);
        EXPECT_EQ(BuildLocalMinMaxLadder(100, 2), (std::vector<int>{100, 20, 4, 1}));
        EXPECT_EQ(orquil::lce::ReadTuningInt(u"LocalLevels", u"IterDivFac", 5, 2, 1000), 5);
    }
    ScopedEnv on("ORQUIL_DEBUG", std::string("1"));
    // The numbers after the key are the default, the least and the greatest value. The file's 0 is
    // raised to 2, the word falls back to 120, the huge weight is cut to 1000, and a missing key
    // gives its default of 7.
    EXPECT_EQ(orquil::lce::ReadTuningInt(u"LocalLevels", u"IterDivFac", 5, 2, 1000), 2);
    EXPECT_EQ(orquil::lce::ReadTuningInt(u"GIWO", u"DivFac", 120, 1, 1000), 120);
    EXPECT_EQ(orquil::lce::ReadTuningInt(u"GIWO", u"10CenterWeight", 10, 1, 1000), 1000);
    EXPECT_EQ(orquil::lce::ReadTuningInt(u"GIWO", u"Missing", 7, 1, 1000), 7);
    // Divisor 2, floor 1: halving down to 1, where (1 + 1) / 2 stays; the ladder stops at 32 rungs.
    const std::vector<int> ladder = BuildLocalMinMaxLadder(10, 2);
    // With a floor of 1 the value 1 repeats and never falls below it, so only the cap of 32 rungs
    // ends the ladder.
    ASSERT_EQ(ladder.size(), 32u);
    EXPECT_EQ(std::vector<int>(ladder.begin(), ladder.begin() + 6), (std::vector<int>{10, 5, 3, 2, 1, 1}));
    // Extreme weights still give a complete map.
    CDIBPtr grey = MakeImage(8, 16, 16);
    FillSamples(grey, 2);
    Maps maps(16, 16);
    for (int kind : {1, 2, 3})
        EXPECT_EQ(IP_LocalMinMax(grey, maps.low.data(), maps.high.data(), 12, 6, 0, kind, nullptr, nullptr, 0, 1), 1);
    // Opening the file for writing empties it, so the earlier entries are gone and keys not named
    // here are back at their defaults.
    WriteTuning("[LocalLevels]\r\nMFac=0\r\nDFac=0\r\n[SMCM]\r\n100000e=0\r\nT=0\r\n10CenterWeight=0\r\n");
    for (int kind : {2, 3})
        EXPECT_EQ(IP_LocalMinMax(grey, maps.low.data(), maps.high.data(), 12, 6, 0, kind, nullptr, nullptr, 0, 1), 1);
}
