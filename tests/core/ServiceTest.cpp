/*
 * Runs a Service that doubles a number under each threading policy and checks its answers, its
 * worker counts and that stopping leaves no thread behind. Client threads register with ThreadLib,
 * send requests and wait for replies, while atomic counters and a gate in the test service show
 * and control what the workers are doing. Closing the gate keeps a worker busy after its client
 * was answered, which lets a test fill a pool and look at requests that still wait. Thread counts
 * are taken before Start and compared after Stop, so each helper thread has to unregister before
 * it ends.
 */
#include "core/Service.h"
#include "core/ThreadLib.h"

#include "platform/kernel/Timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

class ServiceEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); }
};
// Registered during static initialisation, so SetUp has run before the first test starts.
// GoogleTest takes ownership of the object and deletes it.
const auto* const g_environment = testing::AddGlobalTestEnvironment(new ServiceEnvironment);

// Polls for a state that other threads bring about. It returns as soon as the condition holds, so
// the 30 seconds are spent only on a failure. The condition is tested before the deadline, hence
// at least once.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(1);
    }
    return true;
}

constexpr std::uint64_t kDouble = 101;

// Answers twice the first argument; a closed gate keeps the worker busy after it answered.
class DoublingService : public Service {
public:
    using Service::Service;

    // The count includes the request code, so the number to double is arguments[1]: Request(2,
    // kDouble, 21) answers 42. With fewer than two arguments the answer is 0.
    DWORD HandleRequest(DWORD client, int count, const std::uint64_t* arguments) override
    {
        handled.fetch_add(1);
        const DWORD answer = count >= 2 ? static_cast<DWORD>(arguments[1] * 2) : 0;
        // Under this policy the return value alone carries the answer. Under the others the client
        // gets an explicit reply, sent before the gate so that it can go on while the worker is
        // still held.
        if (GetPolicy() == SingleThreaded)
            return answer;
        ThreadMessage reply;
        reply.m_code = answer;
        ThreadLib::ReplyFor(client, GetFrontDeskThreadId(), &reply);
        // Raised only after the reply was sent, so a test that sees busy at 2 knows that two
        // clients have been answered and two workers are stuck at the gate.
        busy.fetch_add(1);
        while (!open.load())
            Sleep(1);
        busy.fetch_sub(1);
        return answer;
    }

    std::atomic<int> handled{0};
    std::atomic<int> busy{0};
    std::atomic<bool> open{true};
};

// Runs body on n registered client threads at once and collects their answers.
std::vector<DWORD> FromClients(int n, const std::function<DWORD(int)>& body)
{
    // Each thread writes only its own element and the vector is not resized meanwhile, so no lock
    // is needed. The filler differs from 0, the answer that stands for failure.
    std::vector<DWORD> answers(n, 0xDEAD);
    std::vector<std::thread> clients;
    for (int i = 0; i < n; ++i) {
        clients.emplace_back([&, i] {
            // Registration brackets the request on the client's own thread. Without the matching
            // call below, the thread counts compared after Stop would not return to their starting
            // value.
            ThreadLib::RegisterCurrentThread();
            answers[i] = body(i);
            ThreadLib::UnregisterCurrentThread();
        });
    }
    for (auto& client : clients)
        client.join();
    return answers;
}

struct PolicyCase {
    const char* name;
    DWORD policy;
    int maximum;
};

class EveryPolicy : public testing::TestWithParam<PolicyCase> {};

TEST_P(EveryPolicy, ServesRequestsAndLeavesNoThreadAfterStop)
{
    const int threadsBefore = ThreadLib::GetThreadCount();
    DoublingService service(u"Doubler", GetParam().policy, GetParam().maximum);
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(service.Start(7), 0); // started already: no second front desk
    const std::vector<DWORD> answers =
        FromClients(6, [&](int i) { return service.Request(2, kDouble, std::uint64_t(i + 1)); });
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(answers[i], DWORD(2 * (i + 1))) << i;
    EXPECT_EQ(service.handled.load(), 6);
    // No arguments are passed, so there is nothing to double and the answer is 0.
    EXPECT_EQ(service.Request(0, kDouble), 0u);
    EXPECT_TRUE(service.Stop());
    EXPECT_FALSE(service.IsStarted());
    EXPECT_EQ(service.GetWorkerCount(), 0);
    EXPECT_EQ(ThreadLib::GetThreadCount(), threadsBefore);
    // A stopped service starts again.
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(service.Request(2, kDouble, std::uint64_t(21)), 42u);
    EXPECT_TRUE(service.Stop());
    EXPECT_EQ(ThreadLib::GetThreadCount(), threadsBefore);
}

// Stop often comes while workers that Start or the front desk just resumed have not run yet;
// every cycle must still end with no service thread left. Every other cycle closes first.
TEST_P(EveryPolicy, StartServeStopCyclesLeaveNoThread)
{
    const int threadsBefore = ThreadLib::GetThreadCount();
    DoublingService service(u"Cycling", GetParam().policy, GetParam().maximum);
    for (int cycle = 0; cycle < 60; ++cycle) {
        ASSERT_EQ(service.Start(7), 1) << cycle;
        const std::vector<DWORD> answers =
            FromClients(3, [&](int i) { return service.Request(2, kDouble, std::uint64_t(cycle + i)); });
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(answers[i], DWORD(2 * (cycle + i))) << cycle << " " << i;
        // Odd cycles ask for shutdown first, so 30 of the 60 stops meet a service that is already
        // closing and 30 meet one that is fully open.
        if (cycle % 2) {
            EXPECT_EQ(service.RequestShutdown(), 1) << cycle;
        }
        ASSERT_TRUE(service.Stop()) << cycle;
        ASSERT_EQ(service.GetWorkerCount(), 0) << cycle;
        ASSERT_EQ(ThreadLib::GetThreadCount(), threadsBefore) << cycle;
    }
    // The counter runs on across restarts: 3 requests in 60 cycles make 180. It also covers the
    // very first request, whose correct answer 0 looks the same as a failure.
    EXPECT_EQ(service.handled.load(), 3 * 60);
}

const PolicyCase kPolicies[] = {
    {"SingleThreaded", Service::SingleThreaded, 0},
    {"MultiUnboundedNonpool", Service::MultiUnboundedNonpool, 0},
    {"MultiBoundedNonpool", Service::MultiBoundedNonpool, 3},
    {"MultiStaticPool", Service::MultiStaticPool, 2},
    {"MultiBoundedDynamicPool", Service::MultiBoundedDynamicPool, 2},
};

// The name of each case becomes part of the test name, so it must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Service, EveryPolicy, testing::ValuesIn(kPolicies),
                         [](const testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

// A maximum of 0 becomes 20 for the bounded policy, while the single-threaded one reports 0
// whatever was asked. An unknown policy can be constructed, but Start refuses it.
TEST(Service, MaximumAndUnknownPolicies)
{
    EXPECT_EQ(Service(u"s", Service::MultiBoundedNonpool, 0).GetMaximumWorkers(), 20);
    EXPECT_EQ(Service(u"s", Service::SingleThreaded, 5).GetMaximumWorkers(), 0);
    Service reserved(u"s", 5, 2);
    EXPECT_EQ(reserved.Start(7), 0);
    EXPECT_EQ(reserved.GetFrontDeskThreadId(), 0u);
}

TEST(Service, StaticPoolServesAThirdRequestWhenAWorkerIsFree)
{
    DoublingService service(u"Pool", Service::MultiStaticPool, 2);
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(service.GetWorkerCount(), 2);
    service.open = false;
    std::vector<DWORD> answers;
    std::thread clients([&] { answers = FromClients(3, [&](int i) { return service.Request(2, kDouble, i + 1); }); });
    // Two answered and busy; the third waits for a worker.
    ASSERT_TRUE(Eventually([&] { return service.busy.load() == 2; }));
    // The third request must not have reached a handler: a static pool does not grow beyond its
    // two workers.
    EXPECT_EQ(service.handled.load(), 2);
    EXPECT_EQ(service.GetBusyWorkerCount(), 2);
    service.open = true;
    clients.join();
    EXPECT_EQ(service.handled.load(), 3);
    EXPECT_EQ(service.GetWorkerCount(), 2);
    EXPECT_TRUE(service.Stop());
}

TEST(Service, BoundedNonpoolWorkersEndWhenNoWorkIsLeft)
{
    DoublingService service(u"Bounded", Service::MultiBoundedNonpool, 2);
    ASSERT_EQ(service.Start(7), 1);
    FromClients(4, [&](int i) { return service.Request(2, kDouble, i); });
    // The clients are answered before their workers leave HandleRequest, so workers may still be
    // ending when FromClients returns. The count therefore has to be polled.
    EXPECT_TRUE(Eventually([&] { return service.GetWorkerCount() == 0; }));
    EXPECT_TRUE(service.Stop());
}

TEST(Service, AfterShutdownRequestOnlyStopIsAccepted)
{
    DoublingService service(u"Closing", Service::MultiStaticPool, 2);
    ASSERT_EQ(service.Start(7), 1);
    EXPECT_EQ(service.RequestShutdown(), 1);
    EXPECT_EQ(service.RequestShutdown(), 0);
    EXPECT_EQ(service.Request(2, kDouble, 4), 0u);
    EXPECT_TRUE(Eventually([&] { return service.GetWorkerCount() == 0; })); // idle workers ended
    EXPECT_TRUE(service.Stop());
}

// One worker and two requests: the first is answered and held at the gate, the second stays
// pending. Stop has to answer the second with 0 instead of leaving its client waiting.
TEST(Service, RequestPendingAtStopAnswersFailure)
{
    const int threadsBefore = ThreadLib::GetThreadCount();
    DoublingService service(u"Dropping", Service::MultiStaticPool, 1);
    ASSERT_EQ(service.Start(7), 1);
    service.open = false;
    std::vector<DWORD> answers;
    std::thread clients([&] { answers = FromClients(2, [&](int i) { return service.Request(2, kDouble, i + 1); }); });
    ASSERT_TRUE(Eventually([&] { return service.busy.load() == 1; }));
    // The second request waits in the pending list; Stop drops it.
    std::thread stopper([&] {
        ThreadLib::RegisterCurrentThread();
        EXPECT_TRUE(service.Stop());
        ThreadLib::UnregisterCurrentThread();
    });
    // The gate may open only once Stop has visibly begun. Opened earlier, the single worker could
    // finish and take the second request, and handled would become 2.
    ASSERT_TRUE(Eventually([&] { return !service.IsStarted() || service.GetWorkerCount() == 0; }));
    service.open = true;
    stopper.join();
    clients.join();
    // Either client may come first, so the successful answer is 2 or 4. Sorting puts the dropped
    // request's 0 in front in both cases.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers[0], 0u); // dropped: failure, not success
    EXPECT_NE(answers[1], 0u);
    EXPECT_EQ(service.handled.load(), 1);
    EXPECT_EQ(ThreadLib::GetThreadCount(), threadsBefore);
}

// Its OnInit reports failure, which has to make Start return 0 and end whatever threads it had
// already created.
class RefusingService : public Service {
public:
    RefusingService() : Service(u"Refusing", MultiStaticPool, 2) {}
    bool OnInit() override { return false; }
};

TEST(Service, RefusedInitLeavesNothingRunning)
{
    const int threadsBefore = ThreadLib::GetThreadCount();
    RefusingService service;
    EXPECT_EQ(service.Start(7), 0);
    EXPECT_FALSE(service.IsStarted());
    EXPECT_EQ(ThreadLib::GetThreadCount(), threadsBefore);
}

} // namespace
