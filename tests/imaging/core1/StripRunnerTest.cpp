/*
 * Drives CImageFilter::Apply with small test filters to check how it splits an image into strips,
 * converts pixel formats, carries flags over, cancels and falls back from OpenCL. CVerticalBox is
 * the main probe: its output depends on neighbouring rows, so a strip given too little context
 * differs from the unsplit run. Strips run on several threads, so the box filter reports through
 * an atomic counter and mutex-guarded static lists. Those outlive a test, and a test that reads
 * them empties or resets them first. The worker threads get their filters from factories that a
 * global object registers before the tests start.
 */
#include "ImagingTestSupport.h"

#include "imaging/CImageFilter.h"
#include "imaging/FillCopy.h"

#include <gtest/gtest.h>

#include "imaging/CDIBFactory.h"
#include "imaging/OpenCLContext.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <omp.h>
#include <thread>
#include <utility>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

// The first and third types have a factory in g_registration. The second must stay without one,
// because a test relies on strip threads failing to create it.
constexpr int kBoxType = 41;
constexpr int kUnregisteredType = 42;
constexpr int kSharedBoxType = 38;

class CVerticalBoxParams : public CFilterParams {
public:
    // Copies the derived object, so radius survives when code that knows only CFilterParams
    // duplicates the parameters.
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CVerticalBoxParams>(*this); }
    int radius = 1;
};

// Counts Run calls of CVerticalBox on whatever thread they happen, hence atomic. Tests set it to 0
// just before the Apply they measure.
std::atomic<int> g_runs{0};

// Averages each channel over 2 x radius + 1 rows (clamped to its input), so a strip needs radius
// rows of context on each side.
class CVerticalBox : public CImageFilter {
public:
    // The registered factories use the default of 4 threads. The thread count a test asks for is
    // read from the filter object it calls Apply on.
    explicit CVerticalBox(int type = kBoxType, int threads = 4) : m_type(type), m_threads(threads) {}

    int GetFilterType() const override { return m_type; }
    int SupportsStrips() const override { return 1; }
    // Selects between the two ways of splitting: strips that write into one common DIB, or strips
    // that each return a DIB of their own. The pixel rule is the same for both, so their results
    // can be compared with one unsplit run.
    int WritesSharedOutput() const override { return m_type == kSharedBoxType ? 1 : 0; }
    int GetStripOverlap(int, const CFilterParams& params) const override
    {
        return static_cast<const CVerticalBoxParams&>(params).radius;
    }
    int GetMaxThreads() const override { return m_threads; }

    // Works in two modes. Without an output DIB in the parameters it allocates one the size of its
    // input and computes every row. With one it writes only rows firstRow to endRow - 1 of that
    // DIB and records the range. A null return means that allocation failed or the progress
    // callback cancelled.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base) override
    {
        ++g_runs;
        // Read on the thread that runs the strip, because OpenMP keeps this setting per thread.
        RecordTeam(omp_get_max_threads());
        const auto& params = static_cast<const CVerticalBoxParams&>(base);
        const int height = input->GetHeight(), bytes = 3 * input->GetWidth();
        int first = 0, end = height;
        if (base.outputDIB) {
            output = base.outputDIB;
            first = base.firstRow;
            // The row range of the last strips may reach past the image. With 100 rows in ranges
            // of 26 the fourth would end at 104 and is cut to 100. A strip that starts beyond the
            // last row gets end <= first and its loop does nothing.
            end = std::min(base.endRow, height);
            RecordRows(first, end);
        } else {
            output = CDIBFactory::Acquire()->GetDIB(input->GetWidth(), input->GetHeight(), 24);
        }
        if (!output)
            return output;
        for (int y = first; y < end; ++y) {
            BYTE* out = output->GetScanLine(y);
            for (int i = 0; i < bytes; ++i) {
                int sum = 0;
                // Rows outside the input repeat the edge row. At the true image border that is the
                // intended result; at the edge of a strip's view it gives wrong values, which is
                // why the overlap rows are needed.
                for (int k = -params.radius; k <= params.radius; ++k)
                    sum += input->GetScanLine(std::clamp(y + k, 0, height - 1))[i];
                // Integer division drops the remainder: with radius 1 a sum of 10 gives 3. The
                // split and unsplit runs share this rounding, so they can be compared byte for
                // byte.
                out[i] = static_cast<BYTE>(sum / (2 * params.radius + 1));
            }
            // Asked after each finished row, so even an immediate cancel comes after one row has
            // been written. A return of 0 clears the output and yields null; in shared mode this
            // drops only the strip's own reference to the common DIB.
            if (base.progress && base.progress(base.progressUser, y, height) == 0) {
                output = CDIBPtr();
                return output;
            }
        }
        return output;
    }

    static void RecordRows(int first, int end)
    {
        std::lock_guard lock(s_rowsLock);
        s_rows.emplace_back(first, end);
    }
    static void RecordTeam(int threads)
    {
        std::lock_guard lock(s_rowsLock);
        s_teams.push_back(threads);
    }
    static std::vector<int> TakeTeams()
    {
        std::lock_guard lock(s_rowsLock);
        // Hands over the list and leaves an empty one, so the next measurement starts from
        // nothing.
        return std::exchange(s_teams, {});
    }
    static std::vector<std::pair<int, int>> TakeRows()
    {
        std::lock_guard lock(s_rowsLock);
        // A moved-from vector has no guaranteed content, so it is cleared explicitly.
        auto rows = std::move(s_rows);
        s_rows.clear();
        // Strips finish in any order. Sorting by first row makes the list comparable with a fixed
        // expectation.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private:
    int m_type;
    int m_threads;
    static inline std::mutex s_rowsLock;
    static inline std::vector<std::pair<int, int>> s_rows;
    static inline std::vector<int> s_teams;
};

// The constructor of the global below does the registering during static initialization, before
// main starts the tests. The shared type needs its own factory, since a default CVerticalBox would
// report kBoxType and return a separate DIB.
struct Registration {
    Registration()
    {
        RegisterStripFilter(kBoxType, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CVerticalBox>()); });
        RegisterStripFilter(kSharedBoxType, [] {
            return std::unique_ptr<CImageFilter>(std::make_unique<CVerticalBox>(kSharedBoxType));
        });
    }
} g_registration;

// Runs one box filter through Apply and returns its result, null on failure or cancel. The filter
// and its parameters live on this stack, so Apply has to be finished with them, worker threads
// included, when it returns. The progress callback and its user pointer are passed on untouched.
CDIBPtr ApplyBox(const CDIBPtr& input, int radius, bool split, int type = kBoxType, int threads = 4,
                 ImagingProgress progress = nullptr, void* user = nullptr)
{
    CVerticalBox filter(type, threads);
    CVerticalBoxParams params;
    params.radius = radius;
    params.multiThread = split ? 1 : 0;
    params.progress = progress;
    params.progressUser = user;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Lets the first half of the rows pass: with a total of 64, rows 0 to 31 return 1 and row 32
// returns 0. The total is the height of the input that Run sees, which may be a strip rather than
// the image.
int CancelHalfway(void*, int done, int total)
{
    return done < total / 2 ? 1 : 0;
}

} // namespace

TEST_F(ImagingTest, StripsGiveTheSameResultAsOneRun)
{
    struct Case {
        int width, height, radius, threads;
    };
    // Heights not divisible by the strip count, context wider than a strip (views clipped at the
    // image), and more strips than a 2-core machine has.
    const Case cases[] = {{33, 20, 1, 4}, {17, 101, 1, 4}, {8, 24, 5, 8}, {40, 67, 3, 3}, {5, 200, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " radius " << c.radius << " threads "
                                        << c.threads);
        CDIBPtr input = Factory().GetDIB(c.width, c.height, 24);
        FillRandom(input, static_cast<unsigned>(c.height));
        g_runs = 0;
        CDIBPtr whole = ApplyBox(input, c.radius, false, kBoxType, c.threads);
        ASSERT_TRUE(whole);
        EXPECT_EQ(g_runs.load(), 1);
        g_runs = 0;
        CDIBPtr strips = ApplyBox(input, c.radius, true, kBoxType, c.threads);
        ASSERT_TRUE(strips);
        // One Run for each strip, the calling thread's own strip included.
        EXPECT_EQ(g_runs.load(), c.threads);
        EXPECT_TRUE(DIBPixelsEqual(whole, strips));
    }
}

TEST_F(ImagingTest, StripRunnerRunsSmallOrContextHeavyImagesWhole)
{
    struct Case {
        int height, radius, threads, runs;
    };
    // What counts is the rows left once the overlap is taken off both sides: 100 - 80 = 20 still
    // splits, 100 - 82 = 18 does not. That limit is not a fixed 20 rows, as the test above splits
    // 24 rows with radius 5, where only 14 are left.
    const Case cases[] = {
        {19, 0, 4, 1},   // under 20 rows
        {20, 0, 4, 4},   //
        {100, 40, 4, 4}, // 20 is not more than 100 - 80
        {100, 41, 4, 1}, // mostly context
        {50, 1, 1, 1},   // one thread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows, overlap " << c.radius);
        CDIBPtr input = Factory().GetDIB(6, c.height, 24);
        FillRandom(input, 9);
        g_runs = 0;
        EXPECT_TRUE(ApplyBox(input, c.radius, true, kBoxType, c.threads));
        EXPECT_EQ(g_runs.load(), c.runs);
    }
}

TEST_F(ImagingTest, StripRunnerFailsWhenAStripFails)
{
    // With 64 rows and radius 1 the image is large enough to be split, so the failures below come
    // from the strips themselves.
    CDIBPtr input = Factory().GetDIB(12, 64, 24);
    FillRandom(input, 4);
    // Strip threads cannot make a filter of an unknown type.
    EXPECT_FALSE(ApplyBox(input, 1, true, kUnregisteredType));
    // Unsplit, the caller's own filter object does the work and no factory is asked, so the
    // unregistered type succeeds.
    EXPECT_TRUE(ApplyBox(input, 1, false, kUnregisteredType));
    // The caller's cancel stops its own strip and the workers with it.
    EXPECT_FALSE(ApplyBox(input, 1, true, kBoxType, 4, &CancelHalfway));
    // Run uses its input without a null check, so Apply has to return null before getting that
    // far.
    EXPECT_FALSE(ApplyBox(CDIBPtr(), 1, true));
    EXPECT_FALSE(RegisterStripFilter(0, [] { return std::unique_ptr<CImageFilter>(); }));
    EXPECT_FALSE(MakeStripFilter(kUnregisteredType));

    // A default-made job has no filter work to do; running it must simply leave the output null.
    FilterStripJob empty;
    FilterThreadProc(empty);
    EXPECT_FALSE(empty.output);
}

namespace {

struct StripCase {
    int height, threads, overlap;
    bool shared;
};

// GoogleTest accepts only letters, digits and underscores in such a name, and no two cases may
// share one. All four fields go in for that reason, for example H100_N8_overlap40_shared.
std::string StripCaseName(const testing::TestParamInfo<StripCase>& info)
{
    const StripCase& c = info.param;
    return "H" + std::to_string(c.height) + "_N" + std::to_string(c.threads) + "_overlap" +
           std::to_string(c.overlap) + (c.shared ? "_shared" : "_separate");
}

// Builds 4 * 4 * 2 * 4 = 128 cases. The values lie on both sides of the limits: 19 and 20 rows,
// and for 100 rows the overlaps 40 and 41, so some cases split and others run whole.
std::vector<StripCase> AllStripCases()
{
    std::vector<StripCase> cases;
    for (int height : {19, 20, 100, 1001})
        for (int threads : {1, 2, 8, 16})
            for (bool shared : {false, true})
                for (int overlap : {0, 3, 40, 41})
                    cases.push_back({height, threads, overlap, shared});
    return cases;
}

// Joins the imaging fixture, which supplies the DIB factory, with the parameter access that TEST_P
// needs.
class StripSplitTest : public ImagingTest, public testing::WithParamInterface<StripCase> {};

} // namespace

TEST_P(StripSplitTest, IsByteIdenticalToTheUnsplitRun)
{
    const StripCase& c = GetParam();
    const int type = c.shared ? kSharedBoxType : kBoxType;
    CDIBPtr input = Factory().GetDIB(7, c.height, 24);
    FillRandom(input, static_cast<unsigned>(c.height * 31 + c.overlap));
    CDIBPtr whole = ApplyBox(input, c.overlap, false, type, c.threads);
    ASSERT_TRUE(whole);
    // Drops ranges left in the static list by earlier runs, so that only the split run below is
    // counted.
    CVerticalBox::TakeRows();
    CDIBPtr strips = ApplyBox(input, c.overlap, true, type, c.threads);
    ASSERT_TRUE(strips);
    ASSERT_EQ(strips->GetStride(), whole->GetStride());
    // Compares the full stride, so the padding after the 21 pixel bytes of a row has to match as
    // well.
    for (int y = 0; y < c.height; ++y)
        ASSERT_EQ(std::memcmp(whole->GetScanLine(y), strips->GetScanLine(y), whole->GetStride()), 0) << "row " << y;
    if (c.shared) {
        // Every row written by exactly one strip.
        std::vector<int> writes(static_cast<std::size_t>(c.height));
        for (const auto& [first, end] : CVerticalBox::TakeRows())
            for (int y = first; y < end; ++y)
                ++writes[static_cast<std::size_t>(y)];
        // Run records rows only when it is handed an output DIB, so a count of 0 passes too. A
        // count of 2 would mean that two strips wrote the same row.
        for (int y = 0; y < c.height; ++y)
            EXPECT_LE(writes[static_cast<std::size_t>(y)], 1) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Strips, StripSplitTest, testing::ValuesIn(AllStripCases()), StripCaseName);

TEST_F(ImagingTest, SharedOutputStripsOfAHundredRowsInFour)
{
    // R = 100 / 4 + 1 = 26: the workers take 0-26, 26-52, 52-78 and the calling thread 78-100.
    CDIBPtr input = Factory().GetDIB(5, 100, 24);
    FillRandom(input, 5);
    CVerticalBox::TakeRows();
    ASSERT_TRUE(ApplyBox(input, 0, true, kSharedBoxType, 4));
    const std::vector<std::pair<int, int>> expected{{0, 26}, {26, 52}, {52, 78}, {78, 100}};
    EXPECT_EQ(CVerticalBox::TakeRows(), expected);
    // Twenty rows on sixteen strips: R = 2, the strips from row 20 on compute nothing.
    CDIBPtr small = Factory().GetDIB(5, 20, 24);
    // With R = 2 the first ten strips cover rows 0 to 19. The remaining six start at row 20 or
    // later and get an empty loop.
    FillRandom(small, 6);
    CDIBPtr whole = ApplyBox(small, 0, false, kSharedBoxType, 16);
    CDIBPtr split = ApplyBox(small, 0, true, kSharedBoxType, 16);
    ASSERT_TRUE(split);
    EXPECT_TRUE(DIBPixelsEqual(whole, split));
}

TEST_F(ImagingTest, StripsStartNoThreadTeamsOfTheirOwn)
{
    // The strips share the processors: a parallel loop inside one runs on its own thread, and the
    // calling thread gets its team size back afterwards.
    CDIBPtr input = Factory().GetDIB(7, 90, 24);
    FillRandom(input, 9);
    // Taken before any split run, because the runner has to change this value on the calling
    // thread while it computes its own strip there.
    const int before = omp_get_max_threads();
    for (int type : {kBoxType, kSharedBoxType}) {
        SCOPED_TRACE(type);
        CVerticalBox::TakeTeams();
        ASSERT_TRUE(ApplyBox(input, 1, true, type, 6));
        const std::vector<int> teams = CVerticalBox::TakeTeams();
        // Six entries of 1, one for each strip. The parentheses matter: braces would make a list
        // of the two numbers 6 and 1.
        EXPECT_EQ(teams, std::vector<int>(6, 1));
        EXPECT_EQ(omp_get_max_threads(), before);
    }
    // Leaves no recorded ranges from the shared run behind for later tests.
    CVerticalBox::TakeRows();
}

namespace {

// Copies its input, accepting only the formats given; records the format it was handed.
class CFormatProbe : public CImageFilter {
public:
    // Sets the base class fields that Apply consults, so a test can choose the accepted formats
    // and the thread cap for each object.
    explicit CFormatProbe(std::vector<int> formats, int threadCap = -1)
    {
        m_acceptedFormats = std::move(formats);
        m_threadCap = threadCap;
    }
    int SupportsStrips() const override { return 1; }
    // The factory for this type makes a CVerticalBox, not a probe. The two members below therefore
    // describe only calls made on this very object.
    int GetFilterType() const override { return kBoxType; }
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams&) override
    {
        seenFormat = input->GetPixelFormat();
        ++runs;
        output = CDIBFactory::Acquire()->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount());
        // The output has the same width, height and bit count, so a whole input stride fits in
        // each of its rows.
        if (output)
            for (int y = 0; y < input->GetHeight(); ++y)
                std::memcpy(output->GetScanLine(y), input->GetScanLine(y), input->GetStride());
        return output;
    }
    int seenFormat = 0;
    int runs = 0;
};

} // namespace

TEST_F(ImagingTest, ApplyConvertsToAnAcceptedFormatAndBack)
{
    struct Case {
        const char* what;
        std::vector<int> accepted;
        int formatSwitch;
        int seen;   // format Run gets; 0: Run not called
        int result; // 0: null result
    };
    // Where a conversion takes place the result is expected back in the input's PF_RGB64, not in
    // the format the filter worked in. With the switch off the filter gets the input as it is,
    // even in a format it does not list.
    const Case cases[] = {
        {"16 bits a channel through an 8-bit-only filter", {PF_RGB24}, 1, PF_RGB24, PF_RGB64},
        {"format switch off", {PF_RGB24}, 0, PF_RGB64, PF_RGB64},
        {"already accepted", {PF_RGB24, PF_RGB64}, 1, PF_RGB64, PF_RGB64},
        {"nothing accepted", {}, 1, 0, 0},
        {"only palettes", {PF_PALETTE8, PF_RGB24}, 1, PF_RGB24, PF_RGB64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three rows are under the 20-row limit for splitting, so Run is called on this probe and
        // fills in seenFormat.
        CDIBPtr input = Factory().GetDIB(4, 3, 64);
        FillRandom(input, 3);
        CFormatProbe filter(c.accepted);
        CVerticalBoxParams params;
        params.formatSwitch = c.formatSwitch;
        CDIBPtr output;
        CDIBPtr result = filter.Apply(output, input, params);
        EXPECT_EQ(filter.seenFormat, c.seen);
        EXPECT_EQ(result ? result->GetPixelFormat() : 0, c.result);
    }
}

TEST_F(ImagingTest, ApplyRunsUnsplitWithACapOfOneOrTheSwitchOff)
{
    struct Case {
        const char* what;
        int cap, multiThread, runs;
    };
    const Case cases[] = {{"cap 1", 1, 1, 1}, {"switch off", -1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDIBPtr input = Factory().GetDIB(4, 200, 24);
        CFormatProbe filter({PF_RGB24}, c.cap);
        CVerticalBoxParams params;
        params.multiThread = c.multiThread;
        CDIBPtr output;
        ASSERT_TRUE(filter.Apply(output, input, params));
        EXPECT_EQ(filter.runs, c.runs);
    }
}

TEST_F(ImagingTest, ApplyAddsTheInputFlagsToTheResult)
{
    CDIBPtr input = Factory().GetDIB(4, 40, 24);
    // Run returns a newly made DIB without this flag, so it is Apply that must carry it over. Both
    // paths are tried because a split run puts its result together differently.
    input->AddFlags(0x40000);
    for (bool split : {false, true}) {
        CDIBPtr result = ApplyBox(input, 1, split);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->GetFlags() & 0x40000, 0x40000u) << split;
    }
}

TEST_F(ImagingTest, PixelFormatChoiceTakesTheCheapestFromTheEnd)
{
    struct Case {
        int from;
        std::vector<int> formats;
        int chosen;
    };
    // Cost goes before position: from PF_GREY8 the scan meets PF_RGB64 first, yet the cheaper
    // PF_RGB24 is chosen. An empty list, an unknown source and an unknown target each give -1.
    const Case cases[] = {
        {PF_RGB64, {PF_RGB24}, PF_RGB24},
        {PF_GREY8, {PF_RGB24, PF_GREY8}, PF_GREY8},
        {PF_GREY8, {PF_RGB24, PF_RGB64}, PF_RGB24},
        {PF_RGB24, {PF_GREY8, PF_RGB64}, PF_RGB64},
        {PF_RGB24, {}, -1},
        {0, {PF_RGB24}, -1},
        {PF_RGB24, {999}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTargetPixelFormat(c.from, c.formats), c.chosen) << c.from;
    EXPECT_EQ(PixelFormatConversionCost(PF_RGB24, PF_RGB24), 0);
    EXPECT_EQ(PixelFormatConversionCost(PF_RGB64, PF_RGB24), 1);
    EXPECT_EQ(PixelFormatConversionCost(PF_RGB24, PF_RGB64), 1);
}

namespace {

int CancelStripAtOnce(void*, int, int)
{
    return 0;
}

// The calling thread's progress: holds its strip until the other run has finished.
struct Gate {
    // Set by one thread while another polls it, hence atomic.
    std::atomic<bool> open{false};
};
// Returns 0 in every case, so the run is cancelled once the wait ends. The number of yields is
// bounded, so a gate that never opens delays the test but cannot hang it.
int WaitForGate(void* user, int, int)
{
    auto* gate = static_cast<Gate*>(user);
    for (int i = 0; i < 20000 && !gate->open; ++i)
        std::this_thread::yield();
    return 0;
}

} // namespace

// Overlaps two split runs of the same type on the same input, one cancelled and one completing. If
// the runner kept cancel state or output in common between calls, the complete result would be
// null or differ from the unsplit one.
TEST_F(ImagingTest, ACancelledRunLeavesAConcurrentOneComplete)
{
    for (int type : {kBoxType, kSharedBoxType}) {
        SCOPED_TRACE(type);
        CDIBPtr input = Factory().GetDIB(16, 400, 24);
        FillRandom(input, 12);
        const CDIBPtr expected = ApplyBox(input, 2, false, type);
        Gate gate;
        CDIBPtr cancelled, complete;
        std::thread first([&] { cancelled = ApplyBox(input, 2, true, type, 4, &WaitForGate, &gate); });
        std::thread second([&] {
            complete = ApplyBox(input, 2, true, type, 4);
            // Opened after ApplyBox returns, whether or not it succeeded, so the first thread is
            // released either way.
            gate.open = true;
        });
        // Both threads use locals of this loop by reference. They have to be joined before the
        // results are read and before those locals go out of scope.
        second.join();
        first.join();
        EXPECT_FALSE(cancelled);
        ASSERT_TRUE(complete);
        EXPECT_TRUE(DIBPixelsEqual(expected, complete));
        EXPECT_FALSE(ApplyBox(input, 2, true, type, 4, &CancelStripAtOnce));
    }
}

namespace {

// Runs a box filter through Apply from inside its own Run.
class CNestingFilter : public CImageFilter {
public:
    // With no strips of its own the outer filter runs whole on the calling thread, and the Apply
    // inside its Run does the splitting.
    int SupportsStrips() const override { return 0; }
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams&) override
    {
        output = ApplyBox(input, 1, true);
        return output;
    }
};

class COpenCLProbe : public CFormatProbe {
public:
    explicit COpenCLProbe(int fallBack) : CFormatProbe({PF_RGB24}), m_fallBack(fallBack) {}
    int UsesOpenCL() const override { return 1; }
    // Either raises the flag and returns null, which tells Apply to use Run instead, or computes
    // the result through Run. In both cases runs ends at 1, so openCLRuns is what shows that this
    // path was tried.
    CDIBPtr RunOpenCL(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params, int* fallBack) override
    {
        ++openCLRuns;
        if (m_fallBack) {
            *fallBack = 1;
            return {};
        }
        return Run(output, input, params);
    }
    int openCLRuns = 0;

private:
    int m_fallBack;
};

} // namespace

TEST_F(ImagingTest, NestedApplyAndManyShortRunsWork)
{
    CDIBPtr input = Factory().GetDIB(9, 60, 24);
    FillRandom(input, 8);
    CNestingFilter nesting;
    CVerticalBoxParams params;
    CDIBPtr output;
    CDIBPtr nested = nesting.Apply(output, input, params);
    ASSERT_TRUE(nested);
    EXPECT_TRUE(DIBPixelsEqual(nested, ApplyBox(input, 1, false)));
    // Many short runs of 8 strips, alternating between separate and shared output, put the start
    // and finish of strip threads under repeated load.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(ApplyBox(input, 1, true, i % 2 ? kBoxType : kSharedBoxType, 8));
}

TEST_F(ImagingTest, OpenCLPathAndItsFallBack)
{
    // Lets the test run on a machine whose only OpenCL device is the processor. The setting is
    // made before CreateInstance and turned off again afterwards, so later tests are not affected.
    OpenCLContext::SetAcceptCpuDevices(true);
    OpenCLContext::CreateInstance(nullptr);
    const OpenCLContextRef context = OpenCLContext::Acquire();
    OpenCLContext::SetAcceptCpuDevices(false);
    if (!context || !context->IsAvailable()) {
        // GTEST_SKIP returns from the test, so the instance has to be destroyed here as well as at
        // the end.
        OpenCLContext::DestroyInstance();
        GTEST_SKIP() << "no OpenCL device";
    }
    struct Case {
        const char* what;
        int enabled, fallBack, openCLRuns, runs;
    };
    const Case cases[] = {
        {"OpenCL result", 1, 0, 1, 1}, // the probe's RunOpenCL computes through Run
        {"fall-back flag", 1, 1, 1, 1},
        {"disabled", 0, 0, 0, 1},
    };
    CDIBPtr input = Factory().GetDIB(4, 30, 24);
    FillRandom(input, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->SetEnabled(c.enabled);
        COpenCLProbe filter(c.fallBack);
        CVerticalBoxParams params;
        // Thirty rows would be enough to split. Keeping the run whole means the counters of this
        // one probe see all the work.
        params.multiThread = 0;
        CDIBPtr output;
        CDIBPtr result = filter.Apply(output, input, params);
        ASSERT_TRUE(result);
        EXPECT_TRUE(DIBPixelsEqual(result, input));
        EXPECT_EQ(filter.openCLRuns, c.openCLRuns);
        EXPECT_EQ(filter.runs, c.runs);
    }
    OpenCLContext::DestroyInstance();
}
