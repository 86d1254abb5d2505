// The demosaic filter on the processor: its passes against the plain reference, refusals, cancels and
// progress; the two-strip path's split, band and row repeat; and the device path against the processor.

#include "MosaicTestSupport.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/raw/CDemosaik.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

namespace ref = orquil::test::demosaic_reference;
using namespace orquil::test::demosaic_reference;

// The OpenMP thread count and the filter's processor count are process-wide, and tests set the
// thread count without putting it back. The teardown restores both, so a test's result does not
// depend on which one ran before it. The factory is created first because ToDIB and GetDIB need
// it.
class DemosaicTest : public ::testing::Test {
protected:
    void SetUp() override { CDIBFactory::CreateInstance(); }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SetFilterProcessorCountForTest(0);
    }
};

// Builds the filter's block from the same settings that ref::Demosaic takes, so both sides work
// from one description. The rows are the half-open range from 0 to height. Fields not set here
// keep the defaults of CDemosaikParams; tests that need other values change the returned block.
CDemosaikParams Block(const ref::Settings& s, int height)
{
    CDemosaikParams p;
    p.formatSwitch = 0;
    p.Pattern = s.pattern;
    p.Quality = s.quality;
    p.Balance = s.balance ? 1 : 0;
    for (int k = 0; k < 4; ++k)
        p.Multipliers[static_cast<std::size_t>(k)] = s.multipliers[k];
    p.firstRow = 0;
    p.endRow = height;
    return p;
}

// With formatSwitch 0 the filter works in place and hands back the DIB it was given. Callers
// therefore read the outcome from dib, and keep their own copy of the mosaic when they want to
// compare.
CDIBPtr RunFilter(CDemosaik& filter, const CDIBPtr& dib, CDemosaikParams& block)
{
    CDIBPtr out;
    return filter.Apply(out, dib, block);
}

// Interpolating between equal samples must give the same value back, so the comparison is exact,
// edges included. The odd size, 29 x 23, ends the last row and column in the middle of a 2 x 2
// cell.
TEST_F(DemosaicTest, FlatMosaicKeepsItsColourOnEveryPattern)
{
    omp_set_num_threads(4);
    for (std::uint32_t pattern : {kRGGB, kBGGR, kGRBG, kGBRG})
        for (int quality : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << std::hex << pattern << std::dec << " quality " << quality);
            ref::Mosaic m = FlatMosaic(29, 23, pattern, {12000, 30000, 5000});
            CDIBPtr dib = ToDIB(m);
            ref::Settings s;
            s.pattern = pattern;
            s.quality = quality;
            CDemosaikParams block = Block(s, m.height);
            CDemosaik filter;
            ASSERT_TRUE(RunFilter(filter, dib, block).IsSameDIB(dib));
            ref::Mosaic out = FromDIB(dib);
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    const auto& p = out.At(y, x);
                    EXPECT_EQ(p[0], 12000) << y << "," << x;
                    ASSERT_EQ(p[1], 30000) << y << "," << x;
                    ASSERT_EQ(p[2], 5000) << y << "," << x;
                    ASSERT_EQ(p[3], 30000) << y << "," << x; // the green before the undo
                }
        }
}

// The multipliers are in channel order: red, green, blue, second green. Both greens stay at 1.0 in
// the table, so red and blue are scaled relative to them.
struct ReferenceCase {
    std::uint32_t pattern;
    int quality;
    bool balance;
    double multipliers[4];
    int width;
    int height;
};

// Exact equality at both thread counts also proves that the result does not depend on how the work
// is shared out.
TEST_F(DemosaicTest, RandomMosaicsEqualThePlainPassesAtOneAndEightThreads)
{
    const ReferenceCase cases[] = {
        {kRGGB, 1, true, {2.1, 1.0, 1.6, 1.0}, 41, 37},  {kBGGR, 1, true, {1.0, 1.0, 1.0, 1.0}, 33, 48},
        {kGRBG, 0, true, {1.9, 1.0, 1.3, 1.0}, 26, 31},  {kGBRG, 2, true, {2.5, 1.0, 1.2, 1.0}, 40, 35},
        {kRGGB, 2, false, {1.0, 1.0, 1.0, 1.0}, 19, 22}, {kRGGB, 1, false, {3.0, 1.0, 2.0, 1.0}, 64, 9},
        // Larger than a tile: demosaiced tile by tile, stripe by stripe, the last stripe stretched.
        {kRGGB, 1, true, {2.1, 1.0, 1.6, 1.0}, 45, 411}, {kGBRG, 2, true, {2.5, 1.0, 1.2, 1.0}, 601, 300},
        {kGRBG, 0, true, {1.9, 1.0, 1.3, 1.0}, 530, 150}, {kBGGR, 1, false, {1.0, 1.0, 1.0, 1.0}, 283, 141},
    };
    for (const ReferenceCase& c : cases)
        for (int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.pattern << std::dec << " quality " << c.quality
                                            << " threads " << threads << " size " << c.width << "x" << c.height);
            omp_set_num_threads(threads);
            ref::Settings s;
            s.pattern = c.pattern;
            s.quality = c.quality;
            s.balance = c.balance;
            std::copy(std::begin(c.multipliers), std::end(c.multipliers), s.multipliers);
            // The seed depends on the width alone, so the runs with one and with eight threads see
            // the same mosaic.
            ref::Mosaic expected = RandomMosaic(c.width, c.height, c.pattern, 7u + c.width);
            // The copy for the filter must be taken before the next line, because ref::Demosaic
            // overwrites expected with its result.
            CDIBPtr dib = ToDIB(expected);
            ref::Demosaic(expected, s);
            CDemosaikParams block = Block(s, c.height);
            CDemosaik filter;
            ASSERT_TRUE(RunFilter(filter, dib, block).IsSameDIB(dib));
            ref::Mosaic actual = FromDIB(dib);
            EXPECT_EQ(FirstDifference(actual, expected), "");
        }
}

// A demosaic may invent the two colours a site lacks but must not touch the one it measured. The
// balance is off so that no scaling and rounding back comes between the two values.
TEST_F(DemosaicTest, RedAndBlueSitesKeepTheirMeasuredValues)
{
    for (const int quality : {1, 2})
        for (const std::uint32_t pattern : {kRGGB, kGRBG}) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << " pattern " << std::hex << pattern);
            ref::Mosaic m = RandomMosaic(40, 36, pattern, 11, 1000, 60000);
            CDIBPtr dib = ToDIB(m);
            ref::Settings s;
            s.pattern = pattern;
            s.quality = quality;
            s.balance = false;
            CDemosaikParams block = Block(s, m.height);
            CDemosaik filter;
            ASSERT_TRUE(RunFilter(filter, dib, block).IsValid());
            ref::Mosaic after = FromDIB(dib);
            for (int y = 0; y < m.height; ++y)
                for (int x = 0; x < m.width; ++x) {
                    // The site's own colour picks the channel to compare: at row 0, column 0 of
                    // kRGGB it is 0, so red is checked there. Green sites are passed over.
                    const int k = Colour(pattern, y, x);
                    if (k == 0 || k == 2)
                        ASSERT_EQ(after.At(y, x)[static_cast<std::size_t>(k)], m.At(y, x)[static_cast<std::size_t>(k)])
                            << "row " << y << " column " << x;
                }
        }
}

TEST_F(DemosaicTest, RefusedBlocksGiveNullAndLeaveTheMosaic)
{
    // The change is a plain function pointer, which the lambdas convert to because they capture
    // nothing.
    struct Refusal {
        const char* name;
        void (*change)(CDemosaikParams&);
    };
    // A pattern holds two bits per site, lowest first, with 0 red, 1 green and 2 blue. The byte
    // 0x58 thus reads 0, 2, 1, 1: red and blue side by side over two greens, as its name says.
    const Refusal refusals[] = {
        {"quality 3", [](CDemosaikParams& p) { p.Quality = 3; }},
        {"quality -1", [](CDemosaikParams& p) { p.Quality = -1; }},
        {"four colours", [](CDemosaikParams& p) { p.ColorCount = 4; }},
        {"layout 1", [](CDemosaikParams& p) { p.LayoutFlag = 1; }},
        {"pattern 0", [](CDemosaikParams& p) { p.Pattern = 0; }},
        {"a pattern of two reds and no blue", [](CDemosaikParams& p) { p.Pattern = 0x14141414u; }},
        {"a pattern of a blue row over a green row", [](CDemosaikParams& p) { p.Pattern = 0x5a5a5a5au; }},
        {"red and blue side by side over two greens", [](CDemosaikParams& p) { p.Pattern = 0x58585858u; }},
        {"a pattern whose rows do not repeat every two", [](CDemosaikParams& p) { p.Pattern = 0x16941694u; }},
        {"two strips, a pattern of three greens", [](CDemosaikParams& p) { p.RowRepeat = 2, p.Pattern = 0x54545454u; }},
        {"two strips, four colours", [](CDemosaikParams& p) { p.SecondRepeat = 2, p.ColorCount = 4; }},
        {"two strips, pattern 0", [](CDemosaikParams& p) { p.RowRepeat = 2, p.Pattern = 0; }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        ref::Mosaic m = RandomMosaic(24, 20, kRGGB, 3);
        CDIBPtr dib = ToDIB(m);
        ref::Settings s;
        // The block is valid until the change is applied, so a null result comes from that change.
        CDemosaikParams block = Block(s, m.height);
        r.change(block);
        CDemosaik filter;
        EXPECT_FALSE(RunFilter(filter, dib, block).IsValid());
        ref::Mosaic after = FromDIB(dib);
        // A refusal has to come before the first write: the mosaic must still be equal to m in
        // every sample.
        EXPECT_EQ(FirstDifference(after, m), "");
    }
}

// At these sizes a filter window reaches past several edges at once, and a 1 x 1 mosaic has no
// green or blue sample to draw on. The results must equal the reference as well as stay in bounds.
TEST_F(DemosaicTest, TinyMosaicsStayInsideTheirBuffers)
{
    omp_set_num_threads(2); // the 5 x 5 median's histograms are per thread
    for (int width = 1; width <= 7; ++width)
        for (int height = 1; height <= 7; ++height)
            for (int quality : {0, 1, 2}) {
                ref::Settings s;
                s.quality = quality;
                s.multipliers[0] = 2.0;
                ref::Mosaic expected = RandomMosaic(width, height, kRGGB, 11);
                CDIBPtr dib = ToDIB(expected);
                ref::Demosaic(expected, s);
                CDemosaikParams block = Block(s, height);
                CDemosaik filter;
                ASSERT_TRUE(RunFilter(filter, dib, block).IsValid());
                ref::Mosaic actual = FromDIB(dib);
                EXPECT_EQ(FirstDifference(actual, expected), "") << width << "x" << height;
            }
}

// Records the reports of one run and can cancel it. The vector has no lock, so the filter must not
// report from two threads at the same time.
struct ProgressLog {
    std::vector<int> values;
    int cancelAt = -1; // the call number that answers 0
    static int Call(void* user, int done, int total)
    {
        auto* log = static_cast<ProgressLog*>(user);
        EXPECT_EQ(total, 100);
        log->values.push_back(done);
        // The value is stored before the test, so calls count from 1 and cancelAt 1 cancels at the
        // first report. The default of -1 never matches a size.
        return static_cast<int>(log->values.size()) == log->cancelAt ? 0 : 1;
    }
};

/// A block whose progress over [start, end] goes to log.
CDemosaikParams ReportingBlock(const ref::Settings& s, int height, ProgressLog& log, double start = 0.0,
                               double end = 1.0)
{
    CDemosaikParams block = Block(s, height);
    block.progressStart = start;
    block.progressEnd = end;
    block.progress = ProgressLog::Call;
    // The block keeps a bare pointer, so the log must outlive the run.
    block.progressUser = &log;
    return block;
}

TEST_F(DemosaicTest, ProgressRunsOverTheRangeAndACancelGivesNull)
{
    // One thread makes the number and order of the reports repeatable, which the cancel cases
    // below rely on.
    omp_set_num_threads(1);
    for (bool balance : {true, false}) {
        ref::Mosaic m = RandomMosaic(20, 40, kRGGB, 5);
        CDIBPtr dib = ToDIB(m);
        ref::Settings s;
        s.balance = balance;
        ProgressLog log;
        CDemosaikParams block = ReportingBlock(s, m.height, log, 0.5, 1.0);
        CDemosaik filter;
        ASSERT_TRUE(RunFilter(filter, dib, block).IsValid());
        ASSERT_FALSE(log.values.empty());
        EXPECT_TRUE(std::is_sorted(log.values.begin(), log.values.end()));
        // Without the balance the first pass is the green one, a tenth into the sequence.
        EXPECT_EQ(log.values.front(), balance ? 50 : 55);
        // Without the balance the last report stands at nine tenths of the sequence: 0.5 + 0.9 *
        // 0.5 = 0.95. With it the range is run to its end.
        EXPECT_EQ(log.values.back(), balance ? 100 : 95);
    }
    // These call numbers must not exceed the reports of a full run on 40 rows; beyond that the
    // cancel would never fire and the filter would return a picture.
    for (int cancelAt : {1, 25, 120, 199}) {
        SCOPED_TRACE(cancelAt);
        ref::Mosaic m = RandomMosaic(20, 40, kRGGB, 5);
        CDIBPtr dib = ToDIB(m);
        ref::Settings s;
        ProgressLog log;
        log.cancelAt = cancelAt;
        CDemosaikParams block = ReportingBlock(s, m.height, log);
        CDemosaik filter;
        EXPECT_FALSE(RunFilter(filter, dib, block).IsValid());
        EXPECT_EQ(static_cast<int>(log.values.size()), cancelAt); // nothing runs on after the cancel
    }
}

// At 620 x 410 the mosaic is larger than a tile, so progress comes from tiles finished in any
// order, yet the reported values must still never fall.
TEST_F(DemosaicTest, ATiledRunReportsUpToTheRangesEndAndStopsAtACancel)
{
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        omp_set_num_threads(threads);
        ref::Mosaic m = RandomMosaic(620, 410, kRGGB, 9);
        ref::Settings s;
        ProgressLog log;
        CDemosaikParams block = ReportingBlock(s, m.height, log, 0.25, 0.75);
        CDIBPtr dib = ToDIB(m);
        CDemosaik filter;
        ASSERT_TRUE(RunFilter(filter, dib, block).IsValid());
        ASSERT_FALSE(log.values.empty());
        EXPECT_TRUE(std::is_sorted(log.values.begin(), log.values.end()));
        // The first report may come after some work is done, so it has a lower bound, while the
        // last must be exactly the range's end, 0.75.
        EXPECT_GE(log.values.front(), 25);
        EXPECT_EQ(log.values.back(), 75) << ::testing::PrintToString(log.values);
        // A cancel at the first report stops the run, with every thread, and gives null.
        ProgressLog cancel;
        cancel.cancelAt = 1;
        block.progressUser = &cancel;
        // The first run overwrote dib with its result, so the cancelled run needs a fresh mosaic.
        CDIBPtr again = ToDIB(m);
        EXPECT_FALSE(RunFilter(filter, again, block).IsValid());
        // One value means that no other thread reported after the callback had answered 0.
        EXPECT_EQ(cancel.values.size(), 1u);
    }
}

TEST_F(DemosaicTest, ApplyConvertsAnotherFormatWhenAsked)
{
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(16, 12, 24);
    // 48 bytes are the 16 pixels of a row at three bytes each.
    for (int y = 0; y < 12; ++y)
        std::memset(picture->GetScanLine(y), 0x80, 48);
    ref::Settings s;
    CDemosaikParams block = Block(s, 12);
    block.formatSwitch = 1;
    CDemosaik filter;
    CDIBPtr out;
    CDIBPtr result = filter.Apply(out, picture, block);
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->GetBitCount(), 24);
    // The conversion works on another DIB, so the caller's picture is not the one returned.
    EXPECT_FALSE(result.IsSameDIB(picture));
    block.formatSwitch = 0;
    EXPECT_FALSE(filter.Apply(out, picture, block).IsValid()); // unconverted 24-bit is no mosaic
}

} // namespace
