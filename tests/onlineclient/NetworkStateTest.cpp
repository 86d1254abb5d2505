/*
 * Tests how the client decides whether the service can be reached and whom it tells. The state
 * machine is driven step by step on a test clock through a fake owner, the message queue is tested
 * alone, and the manager is run with its real worker and counting call-backs. In the published
 * states 0 stands for available and 1 for unavailable. Connectivity answers are separate numbers:
 * 0 online, 1 not online, 2 unknown. The last tests cover where that answer comes from, down to a
 * system module that can't be opened.
 */
#include "onlineclient/COnlineNetworkStateManager.h"
#include "onlineclient/COnlineServices.h"
#include "onlineclient/SystemConnectivity.h"
#include "platform/network/NetworkInformation.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Stands in for the manager: it records what the machine publishes and starts, and answers its
// questions with fixed values. The three delays differ, so the time at which a step happens shows
// which of them was running.
class FakeOwner : public INetStateMachineEvents {
public:
    void SetState(std::int32_t state) override { published.push_back(state); }
    void StartServerCheck() override { ++checks; }
    int QueryInternetConnectivity() override { return connectivity; }
    DWORD GetOfflineRecheckInterval() override { return 15000; }
    DWORD GetCheckTimeout() override { return 90000; }
    DWORD GetSettleDelay() override { return 3000; }

    std::vector<std::int32_t> published;
    int checks = 0;
    // Unknown by default, which leaves the decision to the server check.
    int connectivity = 2;
};

TEST(NetworkState, TheStateMachineChecksSettlesAndPublishes)
{
    using M = COnlineNetStateMachine;
    // Each step: what happens, how far the clock moves first, then the state, the checks started
    // and the states published so far.
    enum Step { Changed, Reachable, Unreachable, Timer, NotOnline };
    struct Case {
        const char* name;
        std::vector<std::pair<Step, int>> steps;
        M::State state;
        int checks;
        std::vector<std::int32_t> published;
    };
    // The settle delay runs from the latest result, not from the change. With the result at 10 ms,
    // a timer at 3009 is still too early and one at 3010 publishes. In the renewal case the second
    // result at 2000 moves the end to 5000, so the timer at 4000 publishes nothing, though the
    // first delay would have ended at 3000.
    const Case cases[] = {
        {"reachable settles to available", {{Changed, 0}, {Reachable, 10}, {Timer, 2999}}, M::Settling, 1, {}},
        {"published after the settle delay", {{Changed, 0}, {Reachable, 10}, {Timer, 3000}}, M::Idle, 1, {0}},
        {"unreachable goes offline", {{Changed, 0}, {Unreachable, 0}, {Timer, 3000}}, M::OfflineWait, 1, {1}},
        {"offline re-check", {{Changed, 0}, {Unreachable, 0}, {Timer, 3000}, {Timer, 15000}}, M::Checking, 2, {1}},
        {"a changed result renews the delay",
         {{Changed, 0}, {Unreachable, 0}, {Timer, 2000}, {Reachable, 0}, {Timer, 2000}},
         M::Settling, 1, {}},
        {"a change while checking is ignored", {{Changed, 0}, {Changed, 0}}, M::Checking, 1, {}},
        {"a silent ping is checked again", {{Changed, 0}, {Timer, 90000}, {Timer, 1}}, M::Checking, 2, {}},
        {"not on the Internet settles at once", {{NotOnline, 0}, {Changed, 0}, {Timer, 3000}}, M::OfflineWait, 1, {1}},
        {"results in idle do nothing", {{Reachable, 0}, {Timer, 100000}}, M::Idle, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orquil::test::TestClock clock;
        // New clock, owner and machine for each case, so times and counts start afresh.
        FakeOwner owner;
        M machine(&owner);
        machine.Reset();
        for (const auto& [step, advance] : c.steps) {
            // Time moves before the step, so each number is the gap since the step before it.
            clock.AdvanceMs(advance);
            switch (step) {
            case Changed: machine.OnNetworkChanged(); break;
            case Reachable: machine.OnServerResult(true); break;
            case Unreachable: machine.OnServerResult(false); break;
            case Timer: machine.OnTimer(); break;
            // Changes only the owner's answer. The machine learns of it when the next change makes
            // it ask; a check is still started then, but its result isn't awaited.
            case NotOnline: owner.connectivity = 1; break;
            }
        }
        EXPECT_EQ(machine.GetState(), c.state);
        EXPECT_EQ(owner.checks, c.checks);
        EXPECT_EQ(owner.published, c.published);
    }
}

TEST(NetworkState, TheQueueCoalescesMessages)
{
    using Q = COnlineNetStateMsgQueue;
    Q queue;
    // Three equal messages are to come out as one.
    for (int i = 0; i < 3; ++i)
        queue.Post(Q::NETSTATE_MSG_NETWORK_CHANGED);
    queue.Post(Q::NETSTATE_MSG_SERVER_UNREACHABLE);
    // Opposite results replace each other, and the later one stays.
    queue.Post(Q::NETSTATE_MSG_SERVER_REACHABLE);
    queue.Post(Q::NETSTATE_MSG_IDLE);
    // A number that is no known message is dropped.
    queue.Post(99);
    // The idle message was posted last but comes out first, so the result isn't simply in posting
    // order.
    EXPECT_EQ(queue.TakeAll(),
              (std::vector<std::int32_t>{Q::NETSTATE_MSG_IDLE, Q::NETSTATE_MSG_NETWORK_CHANGED, Q::NETSTATE_MSG_SERVER_REACHABLE}));
    // Taking the messages also empties the queue.
    EXPECT_TRUE(queue.TakeAll().empty());
}

// Atomic because the manager's worker may make the call while a test polls the count. Shared by
// several tests, so each sets it to zero first.
std::atomic<int> g_networkCalls{0};
// Starts at a value that is neither of the published states.
std::atomic<std::int32_t> g_networkState{-1};

void Counted(std::uintptr_t, const NetworkStateInfo* info)
{
    // The state is stored before the count goes up, so a test that waits for the count then reads
    // the state belonging to it.
    g_networkState = info->state;
    ++g_networkCalls;
}

TEST(NetworkState, CallbacksAreToldOfChangesOnly)
{
    g_networkCalls = 0;
    // Without online methods the manager acts as if nobody were signed in.
    COnlineNetworkStateManager manager(nullptr);
    EXPECT_EQ(manager.AddCallback(1, &Counted), 1);
    EXPECT_EQ(manager.AddCallback(1, &Counted), 1); // one entry
    manager.ForceState(1, true);
    manager.ForceState(1, true);
    // The second call set the same state, so nobody was told again; a double entry for the
    // call-back would have counted 2.
    EXPECT_EQ(g_networkCalls, 1);
    EXPECT_EQ(g_networkState, 1);
    // With false the state changes silently: the count stays, yet the state reads 0 afterwards.
    manager.ForceState(0, false);
    EXPECT_EQ(g_networkCalls, 1);
    NetworkStateInfo info;
    manager.GetState(info);
    EXPECT_EQ(info.state, 0);
    EXPECT_TRUE(manager.RemoveCallback(1, &Counted));
    EXPECT_FALSE(manager.RemoveCallback(1, &Counted));
    // An entry is the pair of context and function, so the same function under another context
    // isn't found.
    EXPECT_FALSE(manager.RemoveCallback(2, &Counted));
}

// The call-back is a free function, so the test lends it its local promise and future through
// these pointers.
std::promise<void>* g_networkEntered = nullptr;
std::shared_future<void>* g_networkRelease = nullptr;

// May run only once per test: setting the promise a second time would throw.
void Blocking(std::uintptr_t, const NetworkStateInfo*)
{
    g_networkEntered->set_value();
    g_networkRelease->wait();
}

TEST(NetworkState, RemovingACallbackWaitsForItsCallInFlight)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    g_networkEntered = &entered;
    g_networkRelease = &released;
    COnlineNetworkStateManager manager(nullptr);
    manager.AddCallback(7, &Blocking);
    // The manager makes the call on the thread that forces the state, so this needs a thread that
    // may block.
    std::thread notifier([&] { manager.ForceState(1, true); });
    // The removal must start only when the call is under way, or there would be nothing to wait
    // for.
    entered.get_future().wait();
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        manager.RemoveCallback(7, &Blocking);
        removed = true;
    });
    // The remover cannot return while the call runs; once it is released it does.
    EXPECT_FALSE(removed);
    // Has to come before the joins, since both threads are waiting for it.
    release.set_value();
    remover.join();
    notifier.join();
    EXPECT_TRUE(removed);
}

TEST(NetworkState, TheWorkerPublishesAvailableWhenNobodyIsSignedIn)
{
    orquil::test::TestClock clock;
    g_networkCalls = 0;
    COnlineNetworkStateManager manager(nullptr);
    manager.AddCallback(3, &Counted);
    // Puts the state silently at unavailable, because call-backs hear of changes only and the
    // worker's result is to be one.
    manager.ForceState(1, false);
    ASSERT_NE(manager.Start(), 0);
    manager.RecheckNow();
    // Each poll moves the clock by 500 ms, so the settle delay passes in a moment of real time.
    orquil::test::WaitUntil([&] { return g_networkCalls != 0; }, [&] { clock.AdvanceMs(500); });
    EXPECT_EQ(g_networkState, 0);
    EXPECT_TRUE(manager.Stop(30000));
}

TEST(NetworkState, ATransferWithoutConnectionPublishesUnavailableOnce)
{
    g_networkCalls = 0;
    COnlineServices services;
    ASSERT_EQ(services.Start(), 1);
    services.GetNetworkStateManager()->AddCallback(5, &Counted);
    // The call-back of a transfer gets its context as a number, so the services' address is passed
    // as one.
    const auto context = reinterpret_cast<std::uintptr_t>(&services);
    COnlineServices::OnTransferJobDone(context, 2);
    // The state is already unavailable, so the repeated failure tells nobody.
    COnlineServices::OnTransferJobDone(context, 2);
    EXPECT_EQ(g_networkCalls, 1);
    EXPECT_EQ(g_networkState, 1);
    // Result 6 says nothing about the connection and leaves the state alone.
    COnlineServices::OnTransferJobDone(context, 6);
    EXPECT_EQ(g_networkCalls, 1);
    services.GetNetworkStateManager()->RemoveCallback(5, &Counted);
    services.Shutdown();
}

// Signed in, with pings that stay unanswered until the test answers them.
class SilentPings : public COnlineNetworkStateManager::IOnlineMethods {
public:
    // Keeps the completion with its user data instead of calling it, so the check stays open.
    void Ping(void* userData, Completion completion, DWORD) override
    {
        std::lock_guard guard(lock);
        pending.emplace_back(userData, completion);
    }
    bool IsSignedIn() override { return true; }
    void AnswerAll()
    {
        // The lock is held while the completions run, so a completion must not start a new ping:
        // the mutex isn't recursive.
        std::lock_guard guard(lock);
        for (auto& [userData, completion] : pending)
            completion(userData, false);
        pending.clear();
    }
    std::mutex lock;
    std::vector<std::pair<void*, Completion>> pending;
};

class FixedConnectivity : public INetworkConnectivity {
public:
    explicit FixedConnectivity(int answer) : answer(answer) {}
    int QueryInternetConnectivity() override { return answer; }
    // Atomic because the manager's worker may ask for it from its own thread.
    std::atomic<int> answer;
};

TEST(NetworkState, TheSystemSayingOfflineDecidesWithoutWaitingForThePing)
{
    orquil::test::TestClock clock;
    g_networkCalls = 0;
    SilentPings pings;
    COnlineNetworkStateManager manager(&pings);
    // The answer 1 means not online, which should be enough without a ping's reply.
    manager.SetConnectivity(std::make_shared<FixedConnectivity>(1));
    manager.AddCallback(7, &Counted);
    // Starts from available, so that going offline is a change worth telling.
    manager.ForceState(0, false);
    ASSERT_NE(manager.Start(), 0);
    // What a change event of the system does.
    manager.RecheckNow();
    orquil::test::WaitUntil([&] { return g_networkCalls != 0; }, [&] { clock.AdvanceMs(500); });
    EXPECT_EQ(g_networkState, 1);
    EXPECT_EQ(g_networkCalls, 1);
    EXPECT_TRUE(manager.Stop(30000));
    manager.RemoveCallback(7, &Counted);
    // Answered after the stop but while the manager still exists, since a completion may lead back
    // to it.
    pings.AnswerAll();
}

TEST(NetworkState, ReachabilityMapsToConnectivity)
{
    // Unknown, Disconnected, Local, Site, Online, and a value past them.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {9, 2}, {-1, 2}};
    for (const auto& [reachability, connectivity] : cases)
        EXPECT_EQ(ConnectivityOfReachability(reachability), connectivity) << reachability;
    // With no manager to report to, no source is made.
    EXPECT_EQ(MakeSystemConnectivity(nullptr), nullptr);
    // Without an application object there is nothing to hear the system with.
    if (!QCoreApplication::instance()) {
        COnlineNetworkStateManager manager(nullptr);
        EXPECT_EQ(MakeSystemConnectivity(&manager), nullptr);
    }
}

// The system's connectivity goes through the network information module, which only the first
// source opens: refused, the online state has no system source and rests on its pings, as on a
// desktop with no back end; opened, it reads the back end as it did.
TEST(SystemConnectivity, ComesThroughTheNetworkModuleAndIsNoneWithoutIt)
{
    // Qt keeps a reference to argc and uses argv for as long as the application lives, so these
    // are declared before it.
    int argc = 1;
    char name[] = "test_online_client";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    // A process may have only one application object, so an existing one is used.
    if (!QCoreApplication::instance())
        application = std::make_unique<QCoreApplication>(argc, argv);
    EXPECT_FALSE(orquil::test::IsMapped("libQt6Network"));
    COnlineNetworkStateManager manager(nullptr);
    const auto folder = std::filesystem::temp_directory_path();
    for (const auto& refused : orquil::test::RefusedModules(folder, orquil::network::kNetworkInformationEntryName)) {
        SCOPED_TRACE(refused.what);
        // Each round names a module that must be refused, and the error has to mention what the
        // round expects.
        orquil::network::SetNetworkInformationModule(orquil::text::Utf8ToUtf16(refused.module));
        EXPECT_EQ(MakeSystemConnectivity(&manager), nullptr);
        EXPECT_NE(orquil::text::Utf16ToUtf8(orquil::network::NetworkInformationError()).find(refused.named),
                  std::string::npos);
        // Unknown maps to connectivity 2, so a missing module never makes the client look offline.
        EXPECT_EQ(orquil::network::SystemReachability(), orquil::network::Reachability::Unknown);
    }
    // None of the refused attempts may have pulled in the network library.
    EXPECT_FALSE(orquil::test::IsMapped("libQt6Network"));

    // An empty path goes back to the default module; the refusals before it must not stick.
    orquil::network::SetNetworkInformationModule({});
    std::u16string error;
    orquil::network::INetworkInformation* information = orquil::network::OpenNetworkInformation(error);
    ASSERT_NE(information, nullptr) << orquil::text::Utf16ToUtf8(error);
    EXPECT_TRUE(orquil::network::NetworkInformationError().empty());
    EXPECT_TRUE(orquil::test::IsMapped("libQt6Network"));
    const std::shared_ptr<INetworkConnectivity> source = MakeSystemConnectivity(&manager);
    // The module can open while the desktop has no back end for reachability. Then there must be
    // no source and no listener, and the rest can't be tested.
    if (!information->LoadReachability()) {
        EXPECT_EQ(source, nullptr);
        EXPECT_EQ(information->Listen([](orquil::network::Reachability) {}), nullptr);
        GTEST_SKIP() << "no back end of the desktop knows reachability here";
    }
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->QueryInternetConnectivity(),
              ConnectivityOfReachability(static_cast<int>(information->CurrentReachability())));
    // An empty listener gets no subscription, even with a working back end.
    EXPECT_EQ(information->Listen({}), nullptr);
}

} // namespace
