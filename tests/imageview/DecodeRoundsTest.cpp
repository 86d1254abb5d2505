// The decode rounds of the image view over a scripted decoder and the test clock: how the step
// count adapts, what ends a round, the one-step mode, a page switch during a round, a second start
// and a stop while a step runs long.

#include "ImageViewTestSupport.h"
#include "tests/support/TestClock.h"
#include "core/ui/BitmapFunctions.h"
#include "imageview/ImageView.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace orquil::test {
namespace {

/// A page of `rows` rows; each step decodes one row and reports it as one band.
class ScriptedSteps : public IDecodeSteps {
public:
    explicit ScriptedSteps(int rows, int width = 64) : m_rows(rows), m_width(width) {}

    // Scripting.
    long long msPerCall = 0;
    TestClock* clock = nullptr;
    int switchPageAfterCalls = -1;
    std::atomic<bool> blockUntilStopped{false};
    std::atomic<bool> gate{true};
    bool failOnCall = false;
    int failCall = -1;

    // What was seen.
    std::vector<int> asked;
    std::mutex threadsLock;
    std::set<std::thread::id> threads;
    std::atomic<int> starts{0};
    std::atomic<bool> sawStop{false};

    bool IsDecoding() override { return m_started && !m_stopped; }
    bool IsPageDecoded() override { return m_done >= m_rows; }
    bool IsDecodeComplete() override { return m_done >= m_rows; }
    bool DecodeStart(const ImageDecodeRequest& request) override
    {
        m_request = request;
        m_started = true;
        m_stopped = false;
        ++starts;
        return true;
    }
    bool DecodeStep(int steps, int* count, RECT* rectangles) override
    {
        {
            std::lock_guard lock(threadsLock);
            threads.insert(std::this_thread::get_id());
            asked.push_back(steps);
        }
        while (!gate.load())
            std::this_thread::yield();
        if (blockUntilStopped.load()) {
            // A long decoder step: it returns once the continue call-back says so.
            while (m_request.progress(m_request.progressContext, 0, 1) != 0)
                std::this_thread::yield();
            sawStop = true;
            *count = 0;
            return false;
        }
        const int call = static_cast<int>(asked.size()) - 1;
        if (call == failCall) {
            *count = 0;
            return false;
        }
        if (clock)
            clock->AdvanceMs(msPerCall);
        const int made = std::max(0, std::min(steps, m_rows - m_done));
        for (int i = 0; i < made; ++i)
            rectangles[i] = RECT{0, m_done + i, m_width, m_done + i + 1};
        m_done += made;
        *count = made;
        if (switchPageAfterCalls >= 0 && call + 1 >= switchPageAfterCalls)
            m_page = 1;
        return true;
    }
    int DecodeStop(bool) override
    {
        m_stopped = true;
        return 1;
    }
    int GetCurrentPage() override { return m_page; }
    const ImageDecodeRequest& Request() const { return m_request; }
    int GetNativeWidth() override { return m_width; }
    int GetNativeHeight() override { return m_rows; }

private:
    int m_rows;
    int m_width;
    std::atomic<int> m_done{0};
    std::atomic<int> m_page{0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stopped{false};
    ImageDecodeRequest m_request;
};

class DecodeRoundsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureViewApplication(); }
    void SetUp() override
    {
        EnsureViewApplication();
        owner.resize(320, 240);
        view = new ImageView(nullptr, &owner);
    }
    void TearDown() override { view->Release(); }

    ScriptedSteps* Script(int rows)
    {
        auto steps = std::make_unique<ScriptedSteps>(rows);
        ScriptedSteps* raw = steps.get();
        view->SetDecodeSteps(std::move(steps));
        return raw;
    }

    QWidget owner;
    ImageView* view = nullptr;
};

TEST_F(DecodeRoundsTest, PagesAreDecodedToTheScreensDepth)
{
    struct Case {
        int screen;
        int match;
        int bits;
        int dither;
    };
    // Dither 2 is asked for 8-bit screens and 3 for 16-bit ones, so the test tells them apart.
    const Case cases[] = {{32, 1, 24, 0}, {24, 1, 24, 0}, {16, 1, 16, 3}, {15, 1, 16, 3},
                          {8, 1, 8, 2},   {0, 1, 24, 0},  {16, 0, 24, 0}};
    view->SetDitherModes(2, 3);
    static int depth;
    SetScreenColorDepthSource([] { return depth; });
    struct Restore {
        ~Restore() { SetScreenColorDepthSource(nullptr); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " bits, matching " << c.match);
        depth = c.screen;
        view->SetMatchScreenDepth(c.match);
        ScriptedSteps* steps = Script(4);
        ASSERT_TRUE(view->PrepareDecode(false, true));
        EXPECT_EQ(steps->Request().bitsPerPixel, c.bits);
        EXPECT_EQ(steps->Request().paletteMode, c.dither);
    }
}

TEST_F(DecodeRoundsTest, StepCountAdaptsToTheStepQuantum)
{
    struct Case {
        const char* name;
        long long msPerCall;
        int rows;
        std::vector<int> asked;
        int stepAfter;
    };
    const Case cases[] = {
        // No measurable time: the count doubles until the band table is full.
        {"zero-time steps double", 0, 5000, {1, 2, 4, 8, 16, 32, 64, 128, 256, 489}, 512},
        // Each call takes twice the 10 ms quantum: the count halves, and the 20 ms round ends.
        {"slow steps halve", 20, 5000, {1}, 1},
        // Half the quantum: the count doubles by MulDiv; the round ends after 20 ms.
        {"quick steps grow", 5, 5000, {1, 2, 4, 8}, 16},
        // The page ends the round before the table fills.
        {"complete page ends the round", 0, 10, {1, 2, 4, 8}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock;
        view->SetDecodeQuanta(100, 20, 10);
        ScriptedSteps* steps = Script(c.rows);
        steps->clock = &clock;
        steps->msPerCall = c.msPerCall;
        ASSERT_TRUE(view->PrepareDecode(false, true));
        // Timed rounds start from one step, as the worker sets it.
        view->m_decodeStep = 1;
        ASSERT_TRUE(view->DecodeTimed(20, false));
        EXPECT_EQ(steps->asked, c.asked);
        EXPECT_EQ(view->GetDecodeStep(), c.stepAfter);
    }
}

TEST_F(DecodeRoundsTest, AThousandBandsEndARound)
{
    TestClock clock;
    ScriptedSteps* steps = Script(5000);
    ASSERT_TRUE(view->PrepareDecode(false, true));
    view->m_decodeStep = 1;
    ASSERT_TRUE(view->DecodeTimed(1000000, true));
    int total = 0;
    for (int asked : steps->asked)
        total += asked;
    EXPECT_EQ(total, 1000);
    // The bands of the round, turned into window pixels at 1:1, are what the window will repaint.
    const QRegion region = view->TakeWorkerInvalidations();
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 64, 1000));
}

TEST_F(DecodeRoundsTest, OneStepModeDecodesThePageInOneCall)
{
    ScriptedSteps* steps = Script(300);
    view->StartDecodeThread(0, kDecodeOneStep);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsDecodeRunning(); }));
    view->StopDecodeThread();
    EXPECT_EQ(steps->asked, std::vector<int>{300});
    EXPECT_TRUE(steps->IsDecodeComplete());
}

TEST_F(DecodeRoundsTest, APageSwitchDuringARoundInvalidatesNothing)
{
    struct Case {
        const char* name;
        int switchAfter;
        bool invalidated;
    };
    const Case cases[] = {{"same page", -1, true}, {"switched during the round", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock;
        ScriptedSteps* steps = Script(50);
        steps->switchPageAfterCalls = c.switchAfter;
        ASSERT_TRUE(view->PrepareDecode(false, true));
        view->TakeWorkerInvalidations();
        view->m_decodeStep = 1;
        view->DecodeTimed(20, true);
        EXPECT_EQ(!view->TakeWorkerInvalidations().isEmpty(), c.invalidated);
    }
}

TEST_F(DecodeRoundsTest, StartingTwiceStartsOneWorker)
{
    ScriptedSteps* steps = Script(20000);
    steps->gate = false;
    view->StartDecodeThread(0, kDecodeTimedRounds);
    view->StartDecodeThread(0, kDecodeTimedRounds);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard lock(steps->threadsLock);
        return !steps->threads.empty();
    }));
    steps->gate = true;
    ASSERT_TRUE(PumpUntil([&] { return !view->IsDecodeRunning(); }));
    view->StopDecodeThread();
    std::lock_guard lock(steps->threadsLock);
    EXPECT_EQ(steps->threads.size(), 1u);
    EXPECT_EQ(steps->starts.load(), 1);
    EXPECT_TRUE(steps->IsDecodeComplete());
}

TEST_F(DecodeRoundsTest, AStopDuringALongStepReturns)
{
    ScriptedSteps* steps = Script(100);
    steps->blockUntilStopped = true;
    view->StartDecodeThread(0, kDecodeTimedRounds);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard lock(steps->threadsLock);
        return !steps->asked.empty();
    }));
    view->StopDecodeThread();
    EXPECT_TRUE(steps->sawStop.load());
    EXPECT_FALSE(view->IsDecodeRunning());
}

TEST_F(DecodeRoundsTest, AViewDestroyedWhileItDecodesStopsItsWorkerFirst)
{
    auto steps = std::make_unique<ScriptedSteps>(100);
    ScriptedSteps* raw = steps.get();
    raw->blockUntilStopped = true;
    auto* doomed = new ImageView(nullptr, &owner);
    doomed->SetDecodeSteps(std::move(steps));
    doomed->StartDecodeThread(0, kDecodeTimedRounds);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard lock(raw->threadsLock);
        return !raw->asked.empty();
    }));
    // The worker's step sees the stop, and its posted messages die with the window.
    const bool stoppedBefore = raw->sawStop.load();
    doomed->Release();
    EXPECT_FALSE(stoppedBefore);
    Pump();
}

TEST_F(DecodeRoundsTest, AFailedStepEndsTheDecodeAndRepaintsTheWindow)
{
    // On the test clock every step takes no time, so the count doubles: 1, 2, 4, then the failure.
    TestClock clock;
    ScriptedSteps* steps = Script(100);
    steps->failCall = 3;
    view->StartDecodeThread(0, kDecodeTimedRounds);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsDecodeRunning(); }));
    view->StopDecodeThread();
    EXPECT_EQ(steps->asked.size(), 4u);
    EXPECT_FALSE(steps->IsDecodeComplete());
    EXPECT_FALSE(steps->IsDecoding());
}

} // namespace
} // namespace orquil::test
