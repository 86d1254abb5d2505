// The background proof over a scripted processor: what it renders from, when it refuses, and how a
// cancel at any moment leaves it.

#include "develop/page/CDevelopBackgroundProcessor.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/DebugOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

CDIBPtr MakeImage(int width, int height)
{
    CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire()->GetDIB(width, height, 24);
}

/// Waits for a condition another thread makes true; the limit only ends a hung test.
template <class F> bool WaitFor(F condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

enum class Script { Copy, Fail, HoldUntilCancel, IgnoreCancel, ShortOfMemory };

/// Records what it was asked and answers as scripted.
class ScriptedProcessor : public CDevelopProcessorBase {
public:
    explicit ScriptedProcessor(Script script) : m_script(script) {}
    void SetRequest(const DevelopRequest& request) override { lastRequest = request; }
    CDIBPtr Run(CDIBPtr&, const CDIBPtr& input, CFilterParams& params) override
    {
        ++runs;
        lastInputSize = input->GetSize();
        lastInput = input.IsValid();
        entered.store(true);
        switch (m_script) {
        case Script::Copy: return MakeImage(input->GetWidth(), input->GetHeight());
        case Script::Fail: return CDIBPtr();
        case Script::ShortOfMemory:
            // A buffer that could not be made while the proof ran, here or on another thread.
            CDIBFactory::Acquire()->SetLowMemory();
            return MakeImage(input->GetWidth(), input->GetHeight());
        case Script::HoldUntilCancel:
            while (params.progress(params.progressUser, 0, 100) != 0)
                std::this_thread::yield();
            return CDIBPtr();
        case Script::IgnoreCancel:
            // The cancel arrives as the work ends: the image is made all the same.
            while (params.progress(params.progressUser, 0, 100) != 0)
                std::this_thread::yield();
            return MakeImage(input->GetWidth(), input->GetHeight());
        }
        return CDIBPtr();
    }
    void ClearCachedDIB() override { ++clears; }

    std::atomic<int> runs{0};
    std::atomic<bool> entered{false};
    int clears = 0;
    SIZE lastInputSize{};
    CDIB* lastInput = nullptr;
    DevelopRequest lastRequest;

private:
    Script m_script;
};

struct Proof {
    explicit Proof(Script script)
    {
        auto made = std::make_unique<ScriptedProcessor>(script);
        processor = made.get();
        proof = std::make_unique<CDevelopBackgroundProcessor>(std::move(made));
        proof->SetGracePeriod(std::chrono::milliseconds(0));
    }
    ScriptedProcessor* processor = nullptr;
    std::unique_ptr<CDevelopBackgroundProcessor> proof;
};

DevelopRequest RequestOf(int mode, CDIBPtr full, CDIBPtr view, double zoom = 1.0)
{
    DevelopRequest request;
    request.mode = mode;
    request.fullSource = full;
    request.viewSource = view;
    request.zoom = zoom;
    return request;
}

TEST(DevelopBackgroundProcessorTest, RendersFromTheSourceOfTheModeAtTheRequestedZoom)
{
    const CDIBPtr full = MakeImage(400, 300);
    const CDIBPtr view = MakeImage(100, 75);
    struct Case {
        int mode;
        double zoom;
        SIZE expected;
    } const cases[] = {
        {0, 1.0, {400, 300}}, // full development from the full-resolution source, unscaled
        {1, 1.0, {100, 75}},  // any other mode from the render image
        {3, 1.0, {100, 75}},
        {0, 0.25, {100, 75}},
        {0, 0.3333, {133, 100}}, // 133.32 and 99.99, rounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " zoom " << c.zoom);
        Proof p(Script::Copy);
        ASSERT_TRUE(p.proof->SetRequest(RequestOf(c.mode, full, view, c.zoom)));
        ASSERT_TRUE(p.proof->Start());
        p.proof->Wait(INFINITE);
        EXPECT_FALSE(p.proof->IsRunning());
        CDIBPtr result;
        p.proof->GetResult(result);
        ASSERT_TRUE(result.IsValid());
        EXPECT_EQ(result->GetWidth(), c.expected.cx);
        EXPECT_EQ(result->GetHeight(), c.expected.cy);
        EXPECT_EQ(p.processor->lastInputSize.cx, c.expected.cx);
        if (c.zoom == 1.0) {
            EXPECT_EQ(p.processor->lastInput, c.mode == 0 ? full.IsValid() : view.IsValid());
        }
        // The images the processor's request held are let go at the end.
        EXPECT_TRUE(p.processor->lastRequest.fullSource.IsNull());
    }
}

TEST(DevelopBackgroundProcessorTest, WithoutASourceNothingStarts)
{
    Proof p(Script::Copy);
    p.proof->SetRequest(RequestOf(0, CDIBPtr(), MakeImage(10, 10)));
    EXPECT_FALSE(p.proof->Start());
    EXPECT_FALSE(p.proof->IsRunning());
    EXPECT_FALSE(p.proof->Wait(INFINITE));
    EXPECT_FALSE(p.proof->Cancel());
}

TEST(DevelopBackgroundProcessorTest, ARunningProofRefusesNewSettingsAndRequests)
{
    Proof p(Script::HoldUntilCancel);
    CDevelopParams settings(0);
    settings.Exposure.Active = 1;
    settings.Exposure.Exposure = 0.5;
    ASSERT_TRUE(p.proof->SetDevelopSettings(settings));
    const CDIBPtr full = MakeImage(40, 30);
    const DevelopRequest request = RequestOf(0, full, CDIBPtr());
    ASSERT_TRUE(p.proof->SetRequest(request));
    EXPECT_FALSE(p.proof->IsProofFor(settings, request)); // idle: never a proof of anything

    ASSERT_TRUE(p.proof->Start());
    ASSERT_TRUE(WaitFor([&] { return p.processor->entered.load(); }));
    CDevelopParams other(0);
    EXPECT_FALSE(p.proof->SetDevelopSettings(other));
    EXPECT_FALSE(p.proof->SetRequest(RequestOf(1, full, full)));
    EXPECT_FALSE(p.proof->ClearCaches());
    EXPECT_TRUE(p.proof->IsProofFor(settings, request));
    EXPECT_FALSE(p.proof->IsProofFor(other, request));
    EXPECT_FALSE(p.proof->IsProofFor(settings, RequestOf(0, MakeImage(40, 30), CDIBPtr())));
    EXPECT_FALSE(p.proof->Wait(0)); // still running after no time at all
    CDevelopParams kept(0);
    p.proof->GetDevelopSettings(kept);
    EXPECT_DOUBLE_EQ(kept.Exposure.Exposure, 0.5);

    EXPECT_TRUE(p.proof->Cancel());
    EXPECT_FALSE(p.proof->IsRunning());
    CDIBPtr result;
    p.proof->GetResult(result);
    EXPECT_TRUE(result.IsNull());
    EXPECT_TRUE(p.proof->ClearCaches());
    EXPECT_EQ(p.processor->clears, 1);
}

TEST(DevelopBackgroundProcessorTest, ACancelWithinTheGraceWaitDevelopsNothing)
{
    Proof p(Script::Copy);
    // A grace wait no test outlasts: the cancel lands inside it whatever the machine's load.
    p.proof->SetGracePeriod(std::chrono::hours(1));
    p.proof->SetRequest(RequestOf(0, MakeImage(40, 30), CDIBPtr()));
    orquil::debug::CaptureSink capture;
    ASSERT_TRUE(p.proof->Start());
    EXPECT_TRUE(p.proof->Cancel());
    EXPECT_EQ(p.processor->runs.load(), 0);
    CDIBPtr result;
    p.proof->GetResult(result);
    EXPECT_TRUE(result.IsNull());
    EXPECT_NE(capture.Text().find("CDevelopBackgroundProcessor cancelled/failed!!!"), std::string::npos);
}

TEST(DevelopBackgroundProcessorTest, AFailedOrCancelledRunLeavesNoResultAndSaysSo)
{
    for (const Script script : {Script::Fail, Script::HoldUntilCancel}) {
        Proof p(script);
        p.proof->SetRequest(RequestOf(0, MakeImage(40, 30), CDIBPtr()));
        orquil::debug::CaptureSink capture;
        ASSERT_TRUE(p.proof->Start());
        if (script == Script::HoldUntilCancel) {
            ASSERT_TRUE(WaitFor([&] { return p.processor->entered.load(); }));
            EXPECT_TRUE(p.proof->Cancel());
        } else {
            p.proof->Wait(INFINITE);
        }
        CDIBPtr result;
        p.proof->GetResult(result);
        EXPECT_TRUE(result.IsNull());
        EXPECT_NE(capture.Text().find("CDevelopBackgroundProcessor cancelled/failed!!!"), std::string::npos);
    }
}

TEST(DevelopBackgroundProcessorTest, ACancelRacingTheWorkersEndDoesNotStopTheNextProof)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Proof p(Script::IgnoreCancel);
        const CDIBPtr full = MakeImage(40, 30);
        p.proof->SetRequest(RequestOf(0, full, CDIBPtr()));
        ASSERT_TRUE(p.proof->Start());
        ASSERT_TRUE(WaitFor([&] { return p.processor->entered.load(); }));
        EXPECT_TRUE(p.proof->Cancel()); // the worker makes its image anyway as the cancel arrives
        CDIBPtr result;
        p.proof->GetResult(result);
        EXPECT_TRUE(result.IsNull()); // a cancelled proof is never taken for a finished one
    }
    // The same race, then a new proof on the same object: it runs to its end.
    auto made = std::make_unique<ScriptedProcessor>(Script::Copy);
    ScriptedProcessor* processor = made.get();
    CDevelopBackgroundProcessor proof(std::move(made));
    proof.SetGracePeriod(std::chrono::milliseconds(0));
    proof.SetRequest(RequestOf(0, MakeImage(40, 30), CDIBPtr()));
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(proof.Start());
        proof.Cancel(); // may find the worker running or already ended
        ASSERT_TRUE(proof.Start());
        proof.Wait(INFINITE);
        CDIBPtr result;
        proof.GetResult(result);
        ASSERT_TRUE(result.IsValid()) << "round " << round;
    }
    EXPECT_GE(processor->runs.load(), 20);
}

TEST(DevelopBackgroundProcessorTest, AShortageDuringTheProofIsItsOwnAndStillSeenByOtherWork)
{
    Proof p(Script::ShortOfMemory);
    p.proof->SetRequest(RequestOf(0, MakeImage(40, 30), CDIBPtr()));
    ASSERT_TRUE(p.proof->Start());
    p.proof->Wait(INFINITE);
    EXPECT_TRUE(p.proof->RanShortOfMemory());
    // A develop job failing on another thread at the same time reads the flag after the proof ended.
    EXPECT_TRUE(CDIBFactory::Acquire()->IsLowMemory());
    CDIBFactory::Acquire()->ClearLowMemory();
    Proof later(Script::Copy);
    later.proof->SetRequest(RequestOf(0, MakeImage(40, 30), CDIBPtr()));
    ASSERT_TRUE(later.proof->Start());
    later.proof->Wait(INFINITE);
    EXPECT_FALSE(later.proof->RanShortOfMemory());
}

TEST(DevelopBackgroundProcessorTest, DestroyingARunningProofJoinsItsWorker)
{
    Proof p(Script::HoldUntilCancel);
    p.proof->SetRequest(RequestOf(0, MakeImage(40, 30), CDIBPtr()));
    ASSERT_TRUE(p.proof->Start());
    ASSERT_TRUE(WaitFor([&] { return p.processor->entered.load(); }));
    p.proof.reset(); // under ASan a worker left running would touch freed memory
    SUCCEED();
}

TEST(DevelopBackgroundProcessorTest, RequestsCompareByBufferIdentityAndExactValues)
{
    const CDIBPtr a = MakeImage(10, 10);
    const CDIBPtr b = MakeImage(10, 10);
    DevelopRequest left = RequestOf(0, a, a);
    DevelopRequest right = RequestOf(0, a, a);
    EXPECT_TRUE(IsSameDevelopRequest(left, right));
    right.fullSource = b; // equal content, another buffer
    EXPECT_FALSE(IsSameDevelopRequest(left, right));
    right = left;
    right.zoom = std::nan("");
    left.zoom = std::nan("");
    EXPECT_FALSE(IsSameDevelopRequest(left, right));
    left = right = RequestOf(0, a, a);
    right.cameraCurves[2].count = 3;
    EXPECT_FALSE(IsSameDevelopRequest(left, right));
    right = left;
    right.rawSettings.cameraDescription[1] = u"other";
    EXPECT_FALSE(IsSameDevelopRequest(left, right));
}

} // namespace
