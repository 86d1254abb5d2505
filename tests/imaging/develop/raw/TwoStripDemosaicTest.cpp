// The two-strip demosaic: reduced rows, the split at m with its seam band, the written-back repeats,
// and runs at once that cancel only themselves.

#include "MosaicTestSupport.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/raw/CDemosaik.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <array>
#include <thread>

namespace {

namespace ref = orquil::test::demosaic_reference;
using namespace orquil::test::demosaic_reference;

// Compares CDemosaik, run on 64-bit pictures, with TwoStripReference, a serial model of the same
// path. A test makes a random mosaic, copies it into a picture, computes the expected result from
// the untouched mosaic and compares the two exactly. The processor count set for a test takes part
// in choosing the split, so TearDown sets it back to 0. Some tests also run several filters at
// once and check that a cancelled one leaves the results of the others unchanged.
class TwoStripDemosaicTest : public ::testing::Test {
protected:
    void SetUp() override { CDIBFactory::CreateInstance(); }
    void TearDown() override { SetFilterProcessorCountForTest(0); }
};

ref::Mosaic Rows(ref::Mosaic& m, int first, int end)
{
    ref::Mosaic part{m.width, end - first, {}};
    for (int y = first; y < end; ++y)
        for (int x = 0; x < m.width; ++x)
            part.pixels.push_back(m.At(y, x));
    return part;
}

/// The path written out plainly: reduce, demosaic whole or as two strips and a band, write back.
ref::Mosaic TwoStripReference(ref::Mosaic working, ref::Settings s, int repeat, bool split)
{
    s.twoStrip = true;
    // The division drops leftover rows: 323 rows with repeat 2 reduce to 161, and row 322 is
    // neither used nor written over.
    ref::Mosaic reduced{working.width, working.height / repeat, {}};
    for (int i = 0; i < reduced.height; ++i)
        for (int x = 0; x < working.width; ++x)
            reduced.pixels.push_back(working.At(i * repeat, x));
    const int h = reduced.height;
    if (!split) {
        s.first = 0;
        s.end = h;
        ref::Demosaic(reduced, s);
    } else {
        // m is h / 2 made even, and p makes bandFirst even, so that row 0 of the band has the
        // colour layout of row 0 of the picture. For h = 161: m = 80, p = 1, and the band is rows
        // 64 .. 97, 34 in all. For h = 200: m = 100, p = 0, and it is rows 84 .. 116.
        const int m = h / 2 - (h / 2) % 2;
        const int p = (h - m - 16) % 2;
        const int bandFirst = h - m - 16 - p;
        // The band is copied before the strips run, because Demosaic works in place and the band
        // needs the raw sites on both sides of the seam.
        ref::Mosaic band = Rows(reduced, bandFirst, h - m + 17);
        ref::Settings whole = s;
        whole.first = 0;
        whole.end = band.height;
        ref::Demosaic(band, whole);
        ref::Settings lower = s, upper = s;
        lower.first = 0;
        // With end exclusive, as in the whole run, row m - 1 belongs to neither strip. The band
        // rows copied below cover it.
        lower.end = m - 1;
        upper.first = m;
        upper.end = h;
        ref::Demosaic(reduced, lower);
        ref::Demosaic(reduced, upper);
        // Eight or more band rows at either end serve only as surroundings and are not copied. For
        // h = 161 rows 72 .. 89 are replaced, around the seam at 80.
        for (int y = h - m - 8 - p; y < h - m + 9; ++y)
            for (int x = 0; x < reduced.width; ++x)
                reduced.At(y, x) = band.At(y - bandFirst, x);
    }
    // Each reduced row fills its whole group, so the raw rows that the reduction skipped are
    // overwritten as well.
    for (int i = 0; i < h; ++i)
        for (int k = 0; k < repeat; ++k)
            for (int x = 0; x < working.width; ++x)
                working.At(i * repeat + k, x) = reduced.At(i, x);
    return working;
}

CDemosaikParams Block(std::uint32_t pattern, int quality, int rowRepeat, int secondRepeat, int end)
{
    CDemosaikParams p;
    p.formatSwitch = 0;
    p.Pattern = pattern;
    p.Quality = quality;
    p.RowRepeat = rowRepeat;
    p.SecondRepeat = secondRepeat;
    p.Multipliers = {2.2, 1.0, 1.4, 1.1};
    p.firstRow = 0;
    p.endRow = end;
    return p;
}

struct StripCase {
    const char* name;
    int height;
    int rowRepeat;
    int secondRepeat;
    int processors;
    bool split;
    int quality;
    std::uint32_t pattern;
};

TEST_F(TwoStripDemosaicTest, SplitsBandsAndRepeatsAsTheRowsSay)
{
    // The limit of 160 counts reduced rows, not picture rows: 323 rows with repeat 2 count as 161
    // and split, 60 with repeat 3 count as 20 and do not. The reference is not given secondRepeat,
    // so that value must not change the result.
    const StripCase cases[] = {
        {"160 rows stay whole", 160, 1, 2, 4, false, 1, kRGGB},
        {"161 rows split at 80 with a 34-row band", 161, 1, 2, 4, true, 1, kRGGB},
        {"200 rows split at 100, rows 92 to 108 from the band", 200, 1, 2, 4, true, 2, kRGGB},
        {"one processor keeps 200 rows whole", 200, 1, 2, 1, false, 1, kRGGB},
        {"odd height with repeat 2 keeps its last row", 323, 2, 1, 4, true, 1, kRGGB},
        {"repeat 3 on few rows", 60, 3, 1, 4, false, 0, kRGGB},
        {"index 3 counts as green", 170, 1, 2, 4, true, 1, kFourColour},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetFilterProcessorCountForTest(c.processors);
        ref::Mosaic m = RandomMosaic(22, c.height, c.pattern, static_cast<unsigned>(c.height));
        CDIBPtr dib = ToDIB(m);
        CDemosaikParams block = Block(c.pattern, c.quality, c.rowRepeat, c.secondRepeat, c.height / c.rowRepeat);
        ref::Settings s;
        s.pattern = c.pattern;
        s.quality = c.quality;
        for (int k = 0; k < 4; ++k)
            s.multipliers[k] = block.Multipliers[static_cast<std::size_t>(k)];
        ref::Mosaic expected = TwoStripReference(m, s, c.rowRepeat, c.split);
        CDemosaik filter;
        CDIBPtr out;
        // The filter works in place and hands back the same picture, so the result is read from
        // dib while m keeps the raw values.
        ASSERT_TRUE(filter.Apply(out, dib, block).IsSameDIB(dib));
        ref::Mosaic actual = FromDIB(dib);
        EXPECT_EQ(FirstDifference(actual, expected), "");
        if (c.height % c.rowRepeat) {
            for (int x = 0; x < m.width; ++x)
                EXPECT_EQ(actual.At(c.height - 1, x), m.At(c.height - 1, x));
        }
    }
}

TEST_F(TwoStripDemosaicTest, TinyMosaicsStayInsideTheirBuffers)
{
    for (int width = 1; width <= 7; ++width)
        for (int height = 1; height <= 7; ++height)
            for (int repeat : {1, 2}) {
                SCOPED_TRACE(testing::Message() << width << "x" << height << " repeat " << repeat);
                ref::Mosaic m = RandomMosaic(width, height, kRGGB, 13);
                CDIBPtr dib = ToDIB(m);
                CDemosaikParams block = Block(kRGGB, 1, repeat, 2, height / repeat);
                CDemosaik filter;
                CDIBPtr out;
                const CDIBPtr result = filter.Apply(out, dib, block);
                if (height / repeat == 0) {
                    EXPECT_FALSE(result.IsValid()); // no row to demosaic
                    continue;
                }
                ASSERT_TRUE(result.IsValid());
                // Only the multipliers are set, so the comparison relies on the default pattern
                // and quality of ref::Settings agreeing with kRGGB and 1 in the block. The same
                // holds for the tests below.
                ref::Settings s;
                for (int k = 0; k < 4; ++k)
                    s.multipliers[k] = block.Multipliers[static_cast<std::size_t>(k)];
                ref::Mosaic expected = TwoStripReference(m, s, repeat, false);
                ref::Mosaic actual = FromDIB(dib);
                EXPECT_EQ(FirstDifference(actual, expected), "");
            }
}

/// Cancels at its nth call; counts calls across threads.
struct Canceller {
    std::atomic<int> calls{0};
    int at = 0;
    static int Call(void* user, int, int)
    {
        auto* self = static_cast<Canceller*>(user);
        // An answer of 0 asks the run to stop. Because of the >=, every call after the nth also
        // answers 0, whichever thread makes it.
        return ++self->calls >= self->at ? 0 : 1;
    }
};

TEST_F(TwoStripDemosaicTest, ACancelStopsOnlyItsOwnRun)
{
    SetFilterProcessorCountForTest(4);
    ref::Mosaic m = RandomMosaic(40, 400, kRGGB, 9);
    ref::Settings s;
    CDemosaikParams templ = Block(kRGGB, 1, 1, 2, 400);
    for (int k = 0; k < 4; ++k)
        s.multipliers[k] = templ.Multipliers[static_cast<std::size_t>(k)];
    ref::Mosaic expected = TwoStripReference(m, s, 1, true);
    for (int round = 0; round < 3; ++round) {
        CDIBPtr cancelled = ToDIB(m);
        CDIBPtr complete = ToDIB(m);
        Canceller canceller;
        // The rounds cancel at calls 20, 170 and 320, so the run is stopped at three different
        // depths.
        canceller.at = 20 + round * 150;
        CDIBPtr cancelledResult, completeResult;
        std::thread first([&] {
            CDemosaik filter;
            CDemosaikParams block = templ;
            block.progress = Canceller::Call;
            block.progressUser = &canceller;
            CDIBPtr out;
            cancelledResult = filter.Apply(out, cancelled, block);
        });
        std::thread second([&] {
            CDemosaik filter;
            CDemosaikParams block = templ;
            CDIBPtr out;
            completeResult = filter.Apply(out, complete, block);
        });
        // The lambdas refer to locals of this round, so both threads are joined before an ASSERT
        // can leave the function.
        first.join();
        second.join();
        EXPECT_FALSE(cancelledResult.IsValid()) << round;
        ASSERT_TRUE(completeResult.IsValid()) << round;
        ref::Mosaic actual = FromDIB(complete);
        EXPECT_EQ(FirstDifference(actual, expected), "") << round;
    }
}

TEST_F(TwoStripDemosaicTest, ManyRunsAtOnceEachCancelOnlyItselfAndTheRestGiveTheirBytes)
{
    // The callers are a team of this thread, and each run's halves a team of two inside it: no
    // thread here roots a team and ends. Teams one level deeper would only run on one thread.
    SetFilterProcessorCountForTest(4);
    const int levels = omp_get_max_active_levels();
    // This setting outlives the test and is put back at the end. The checks in between are
    // EXPECTs, which do not return early and skip that.
    omp_set_max_active_levels(2);
    ref::Mosaic m = RandomMosaic(40, 400, kRGGB, 9);
    ref::Settings s;
    const CDemosaikParams templ = Block(kRGGB, 1, 1, 2, 400);
    for (int k = 0; k < 4; ++k)
        s.multipliers[k] = templ.Multipliers[static_cast<std::size_t>(k)];
    ref::Mosaic expected = TwoStripReference(m, s, 1, true);
    constexpr int kRuns = 8;
    // Where a cancelled run stops: on its first call (in the band, before the lower strip starts),
    // or in its upper strip while the lower one runs; 0 runs to the end.
    const std::array<int, kRuns> cancelAt = {1, 0, 20, 0, 170, 0, 320, 0};
    for (int round = 0; round < 12; ++round) {
        std::array<CDIBPtr, kRuns> images, results;
        std::array<Canceller, kRuns> cancellers;
        for (int i = 0; i < kRuns; ++i) {
            images[static_cast<std::size_t>(i)] = ToDIB(m);
            // The table shifts by one each round, so over 12 rounds every run index meets all
            // eight entries. In each round four runs cancel and four finish.
            cancellers[static_cast<std::size_t>(i)].at = cancelAt[static_cast<std::size_t>((i + round) % kRuns)];
        }
#pragma omp parallel for num_threads(kRuns) schedule(static, 1)
        for (int i = 0; i < kRuns; ++i) {
            const auto k = static_cast<std::size_t>(i);
            CDemosaik filter;
            CDemosaikParams block = templ;
            // A canceller with at = 0 would stop its run on the first call, so runs meant to
            // finish get no callback.
            if (cancellers[k].at > 0) {
                block.progress = Canceller::Call;
                block.progressUser = &cancellers[k];
            }
            CDIBPtr out;
            results[k] = filter.Apply(out, images[k], block);
        }
        for (int i = 0; i < kRuns; ++i) {
            const auto k = static_cast<std::size_t>(i);
            SCOPED_TRACE(testing::Message() << "round " << round << ", run " << i);
            if (cancellers[k].at > 0) {
                EXPECT_FALSE(results[k].IsValid());
                continue;
            }
            EXPECT_TRUE(results[k].IsValid());
            ref::Mosaic actual = FromDIB(images[k]);
            EXPECT_EQ(FirstDifference(actual, expected), "");
        }
    }
    omp_set_max_active_levels(levels);
}

TEST_F(TwoStripDemosaicTest, RowBlocksAreMadeContiguousFirst)
{
    SetFilterProcessorCountForTest(4);
    auto factory = CDIBFactory::Acquire();
    factory->SetRowBlocksAllowed(CDIB::RowBlocksForced);
    ref::Mosaic m = RandomMosaic(18, 170, kRGGB, 4);
    CDIBPtr blocks = factory->GetDIB(18, 170, 64, 0, nullptr, nullptr, false, 0);
    // Forcing ends right after this one allocation, so that pictures made later, such as a
    // contiguous copy, are not forced into row blocks too.
    factory->SetRowBlocksAllowed(0);
    ASSERT_TRUE(blocks->HasRowBlocks());
    WriteRows(m, blocks);
    CDemosaikParams block = Block(kRGGB, 1, 1, 2, 170);
    ref::Settings s;
    for (int k = 0; k < 4; ++k)
        s.multipliers[k] = block.Multipliers[static_cast<std::size_t>(k)];
    // 170 rows exceed the limit, so the split path is expected: m = 84, a band of rows 70 .. 102,
    // and rows 78 .. 94 replaced from it.
    ref::Mosaic expected = TwoStripReference(m, s, 1, true);
    CDemosaik filter;
    CDIBPtr out;
    CDIBPtr result = filter.Apply(out, blocks, block);
    ASSERT_TRUE(result.IsValid());
    EXPECT_TRUE(result->IsContiguous());
    // The pixels are read from result and not from blocks, since the contiguous picture need not
    // be the one passed in.
    ref::Mosaic actual = FromDIB(result);
    EXPECT_EQ(FirstDifference(actual, expected), "");
}

} // namespace
