/*
 * Tests a thread library whose threads are created stopped, run after ResumeThread, and exchange
 * messages through a Send that blocks until the receiver answers with Reply. It also tests the
 * store that asks workers to quit through shared tokens and waits for them for a limited time. The
 * library is initialized once, before the first test. Worker functions get a pointer to data that
 * often lives on the test's stack, so that data must outlive the thread.
 */
#include "core/ThreadLib.h"
#include "core/EventLog.h"
#include "core/ThreadStore.h"

#include "tests/support/TestSupport.h"

#include "platform/kernel/Timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// gtest runs SetUp once before the tests, so they can all rely on an initialized library.
class ThreadLibEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); }
};
// The initializer registers the environment during static initialization, before the tests are
// run. gtest takes ownership of the object.
const auto* const g_environment = testing::AddGlobalTestEnvironment(new ThreadLibEnvironment);

// Waits, generously, until the condition holds.
bool Eventually(const std::function<bool()>& condition)
{
    // A steady clock keeps the limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(1);
    }
    return true;
}

// Atomic because the worker increments it while the test may be reading it.
struct Counter {
    std::atomic<int> runs{0};
};

DWORD CountRun(void* data)
{
    static_cast<Counter*>(data)->runs.fetch_add(1);
    return 7;
}

TEST(ThreadLib, NothingRunsBeforeResume)
{
    Counter counter;
    const DWORD id = ThreadLib::CreateThread(&CountRun, &counter);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ThreadLib::GetThreadState(id), ThreadCreated);
    EXPECT_TRUE(ThreadLib::IsThreadValid(id));
    // Leaves time for a thread that had started too early to show itself in the counter.
    Sleep(20);
    EXPECT_EQ(counter.runs.load(), 0);
    // 5 and -1 are both outside the accepted range, and the call answers 0.
    EXPECT_EQ(ThreadLib::SetThreadPriority(id, 5), 0);
    EXPECT_EQ(ThreadLib::SetThreadPriority(id, -1), 0);
    EXPECT_EQ(ThreadLib::SetThreadName(id, u"counter"), 1);
    EXPECT_EQ(ThreadLib::ResumeThread(id), 1);
    // Only the first resume starts the thread; a further one has nothing to start and answers 0.
    EXPECT_EQ(ThreadLib::ResumeThread(id), 0);
    EXPECT_EQ(ThreadLib::JoinThread(id, INFINITE), 1);
    // Read after the join, so the count is final.
    EXPECT_EQ(counter.runs.load(), 1);
    EXPECT_FALSE(ThreadLib::IsThreadValid(id));
}

TEST(ThreadLib, KillingAThreadThatNeverRanRunsNothing)
{
    Counter counter;
    const DWORD id = ThreadLib::CreateThread(&CountRun, &counter);
    EXPECT_EQ(ThreadLib::KillThread(id), 1);
    EXPECT_FALSE(ThreadLib::IsThreadValid(id));
    EXPECT_EQ(ThreadLib::ResumeThread(id), 0);
    EXPECT_EQ(counter.runs.load(), 0);
}

// A resumed thread that the scheduler has not run yet (held here by an extra suspend count) is
// ended at its start gate; its record must go too, or JoinThread never returns.
TEST(ThreadLib, KillingAResumedThreadBeforeItRanLeavesNoRecord)
{
    const int threadsBefore = ThreadLib::GetThreadCount();
    Counter counter;
    const DWORD id = ThreadLib::CreateThread(&CountRun, &counter);
    ASSERT_NE(id, 0u);
    // Suspending before the start leaves one extra count, so the resume below marks the thread as
    // running although its function has not begun.
    ASSERT_EQ(ThreadLib::SuspendThread(id), 1);
    ASSERT_EQ(ThreadLib::ResumeThread(id), 1);
    EXPECT_EQ(ThreadLib::GetThreadState(id), ThreadRunning);
    EXPECT_EQ(ThreadLib::KillThread(id), 1);
    // A bounded wait turns a record left behind into a failed test instead of one that hangs.
    EXPECT_EQ(ThreadLib::JoinThread(id, 30000), 1);
    EXPECT_FALSE(ThreadLib::IsThreadValid(id));
    EXPECT_EQ(ThreadLib::KillThread(id), 0);
    EXPECT_EQ(counter.runs.load(), 0);
    // Compared with the count taken at the start, as the library may already know other threads.
    EXPECT_EQ(ThreadLib::GetThreadCount(), threadsBefore);
}

TEST(ThreadLib, SendToUnknownThreadFails)
{
    ThreadMessage message;
    EXPECT_EQ(ThreadLib::Send(0xFFFFFFF0u, &message), 0u);
    // Nobody sends to this thread, so the call gives up after 10 ms and answers 0 instead of a
    // sender's id.
    EXPECT_EQ(ThreadLib::ReceiveWithTimeout(&message, 10), 0u);
}

// A receiver that answers each message with its code + 1, until code 0.
DWORD Echo(void*)
{
    for (;;) {
        ThreadMessage message;
        const DWORD sender = ThreadLib::Receive(&message);
        if (!sender)
            continue;
        ThreadMessage reply;
        reply.m_code = message.m_code + 1;
        reply.m_payload = message.m_payload;
        // The reply is sent before the code is tested, so the sender that asks for the end with
        // code 0 is answered too and does not stay blocked.
        ThreadLib::Reply(sender, &reply);
        if (message.m_code == 0)
            return 0;
    }
}

TEST(ThreadLib, SendReceiveReply)
{
    const DWORD echo = ThreadLib::CreateThread(&Echo, nullptr);
    ASSERT_TRUE(ThreadLib::ResumeThread(echo));
    int payload = 0;
    ThreadMessage message;
    message.m_code = 41;
    message.m_payload = &payload;
    // Send overwrites the message with the reply: code 41 comes back as 42, and the payload
    // pointer returns unchanged.
    EXPECT_EQ(ThreadLib::Send(echo, &message), echo); // the replier's id
    EXPECT_EQ(message.m_code, 42u);
    EXPECT_EQ(message.m_payload, &payload);
    message.m_code = 0;
    EXPECT_EQ(ThreadLib::SendWithTimeout(echo, &message, 30000), echo);
    EXPECT_EQ(ThreadLib::JoinThread(echo, INFINITE), 1);
}

// Plain fields are enough: the test fills them before the thread starts and reads answer after
// joining it.
struct Ordered {
    DWORD receiver = 0;
    DWORD code = 0;
    DWORD answer = 0;
};

DWORD SendOnce(void* data)
{
    auto* order = static_cast<Ordered*>(data);
    ThreadMessage message;
    message.m_code = order->code;
    ThreadLib::Send(order->receiver, &message);
    // Holds the reply's code after an answered Send. When nobody answers, the message is unchanged
    // and this is the code that was sent.
    order->answer = message.m_code;
    return 0;
}

// Keeps a worker alive until the test opens it, which lets the test arrange the other threads
// first.
struct Gate {
    std::atomic<bool> open{false};
};

DWORD WaitAtGate(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    while (!gate->open.load())
        Sleep(1);
    return 0;
}

TEST(ThreadLib, QueuedSendersAreReceivedInOrder)
{
    ThreadMessage message;
    const DWORD self = ThreadLib::GetCurrentThreadId();
    Ordered first{self, 1, 0}, second{self, 2, 0};
    const DWORD a = ThreadLib::CreateThread(&SendOnce, &first);
    const DWORD b = ThreadLib::CreateThread(&SendOnce, &second);
    ThreadLib::ResumeThread(a);
    // The second sender starts only once the first is queued; otherwise the scheduler would decide
    // the order.
    ASSERT_TRUE(Eventually([&] { return ThreadLib::GetQueuedSenderCount(self) == 1; }));
    ThreadLib::ResumeThread(b);
    ASSERT_TRUE(Eventually([&] { return ThreadLib::GetQueuedSenderCount(self) == 2; }));
    EXPECT_EQ(ThreadLib::Receive(&message), a);
    EXPECT_EQ(message.m_code, 1u);
    // Received but not yet answered: the sender is out of the queue and still blocked.
    EXPECT_EQ(ThreadLib::GetThreadState(a), ThreadSendAccepted);
    ThreadMessage secondMessage;
    EXPECT_EQ(ThreadLib::Receive(&secondMessage), b);
    EXPECT_EQ(secondMessage.m_code, 2u);
    ThreadMessage reply;
    reply.m_code = 10;
    // The replies go out in the reverse order of receipt, b with 10 and then a with 20, which
    // shows that a reply is matched by thread id and not by queue position.
    EXPECT_EQ(ThreadLib::Reply(b, &reply), 1);
    reply.m_code = 20;
    EXPECT_EQ(ThreadLib::Reply(a, &reply), 1);
    EXPECT_EQ(ThreadLib::Reply(a, &reply), 0); // answered already
    ThreadLib::JoinThread(a, INFINITE);
    ThreadLib::JoinThread(b, INFINITE);
    EXPECT_EQ(first.answer, 20u);
    EXPECT_EQ(second.answer, 10u);
}

TEST(ThreadLib, SendWithTimeoutToASilentThreadLeavesNoTrace)
{
    Gate gate;
    const DWORD silent = ThreadLib::CreateThread(&WaitAtGate, &gate);
    ThreadLib::ResumeThread(silent);
    ThreadMessage message;
    message.m_code = 5;
    // The receiver does not call Receive, so this ends by timeout. The sender must also leave the
    // queue, because its message is on this stack and soon gone.
    EXPECT_EQ(ThreadLib::SendWithTimeout(silent, &message, 50), 0u);
    EXPECT_EQ(ThreadLib::GetQueuedSenderCount(silent), 0);
    EXPECT_EQ(ThreadLib::GetThreadState(ThreadLib::GetCurrentThreadId()), ThreadRunning);
    gate.open = true;
    ThreadLib::JoinThread(silent, INFINITE);
}

TEST(ThreadLib, SendToAThreadThatEndsFails)
{
    Gate gate;
    const DWORD ending = ThreadLib::CreateThread(&WaitAtGate, &gate);
    ThreadLib::ResumeThread(ending);
    // The answer starts at 1234, so the 9 expected below can only have been written by the worker.
    Ordered order{ending, 9, 1234};
    const DWORD sender = ThreadLib::CreateThread(&SendOnce, &order);
    ThreadLib::ResumeThread(sender);
    // The sender must be waiting before the gate opens, so that the receiver ends with a sender in
    // its queue.
    ASSERT_TRUE(Eventually([&] { return ThreadLib::GetQueuedSenderCount(ending) == 1; }));
    gate.open = true;
    ThreadLib::JoinThread(sender, INFINITE);
    EXPECT_EQ(order.answer, 9u); // the message came back unanswered
    // The failure is in Send's own answer:
    ThreadMessage message;
    EXPECT_EQ(ThreadLib::Send(ending, &message), 0u);
}

// Keeps Send's return value, where SendOnce keeps the code of the message.
DWORD SendAndRecord(void* data)
{
    auto* order = static_cast<Ordered*>(data);
    ThreadMessage message;
    order->answer = ThreadLib::Send(order->receiver, &message);
    return 0;
}

TEST(ThreadLib, ReleasedSenderAnswersFailure)
{
    Gate gate;
    const DWORD ending = ThreadLib::CreateThread(&WaitAtGate, &gate);
    ThreadLib::ResumeThread(ending);
    Ordered order{ending, 0, 1234};
    const DWORD sender = ThreadLib::CreateThread(&SendAndRecord, &order);
    ThreadLib::ResumeThread(sender);
    ASSERT_TRUE(Eventually([&] { return ThreadLib::GetQueuedSenderCount(ending) == 1; }));
    gate.open = true;
    ThreadLib::JoinThread(sender, INFINITE);
    EXPECT_EQ(order.answer, 0u);
}

DWORD ReceiveForever(void*)
{
    ThreadMessage message;
    // The request is only looked at between two receives, so a blocked Receive has to stop waiting
    // when the thread is killed.
    while (!ThreadLib::IsKillRequested())
        ThreadLib::Receive(&message);
    return 0;
}

TEST(ThreadLib, KillingAReceivingThreadEndsIt)
{
    const DWORD id = ThreadLib::CreateThread(&ReceiveForever, nullptr);
    ThreadLib::ResumeThread(id);
    // Waits for the blocked state, so that the kill meets a thread inside Receive and not one
    // still starting.
    ASSERT_TRUE(Eventually([&] { return ThreadLib::GetThreadState(id) == ThreadReceiving; }));
    EXPECT_EQ(ThreadLib::KillThread(id), 1);
    EXPECT_EQ(ThreadLib::JoinThread(id, INFINITE), 1);
    EXPECT_EQ(ThreadLib::KillThread(id), 0);
}

DWORD Throw(void*)
{
    throw std::runtime_error("worker failed");
}

TEST(ThreadLib, AThrowingWorkerIsReportedAndTheProcessGoesOn)
{
    const int before = ThreadLib::GetThreadCount();
    const DWORD id = ThreadLib::CreateThread(&Throw, nullptr, 1);
    ThreadLib::SetThreadName(id, u"Decoder");
    ThreadLib::ResumeThread(id);
    // An exception that leaves a thread function normally ends the process. Here the thread must
    // end like any other: the join succeeds and the thread count returns to its former value.
    EXPECT_EQ(ThreadLib::JoinThread(id, INFINITE), 1);
    EXPECT_EQ(ThreadLib::GetThreadCount(), before);
    // Read after the join, when the report has been written. The entry carries the name set above.
    const std::string log = orquil::test::ReadFile(orquil::core::EventLogFile());
    EXPECT_NE(log.find("ThreadLib: ThreadLib::Thread Exception::Decoder"), std::string::npos) << log;
    EXPECT_NE(log.find("Error"), std::string::npos);
}

// A thread made by std::thread has to register before it can send; until then Send answers 0. A
// second registration is refused with 0.
TEST(ThreadLib, RegisteredForeignThreadsExchangeMessages)
{
    const DWORD echo = ThreadLib::CreateThread(&Echo, nullptr);
    ThreadLib::ResumeThread(echo);
    DWORD replier = 0;
    std::thread foreign([&] {
        ThreadMessage message;
        message.m_code = 1;
        EXPECT_EQ(ThreadLib::Send(echo, &message), 0u); // not registered yet
        EXPECT_EQ(ThreadLib::RegisterCurrentThread(), 1);
        EXPECT_EQ(ThreadLib::RegisterCurrentThread(), 0);
        replier = ThreadLib::Send(echo, &message);
        // Code 0 ends the echo thread; without it the join at the end would wait forever.
        message.m_code = 0;
        ThreadLib::Send(echo, &message);
        EXPECT_EQ(ThreadLib::UnregisterCurrentThread(), 1);
    });
    foreign.join();
    EXPECT_EQ(replier, echo);
    ThreadLib::JoinThread(echo, INFINITE);
}

// Quit tokens.

struct Polite {
    CThreadStore::QuitThreadPtr token;
    std::atomic<bool> started{false};
};

DWORD PollToken(void* data)
{
    auto* worker = static_cast<Polite*>(data);
    // The worker holds its own reference, so the token stays alive for as long as it polls.
    CThreadStore::QuitThreadPtr token = worker->token;
    worker->started = true;
    while (!token->IsQuitRequested())
        Sleep(1);
    // Takes the worker out of the store, which is what QuitAllThreads waits for.
    token->Unregister();
    return 0;
}

// Watches only its gate and ignores quit requests, so the store cannot make it leave.
DWORD ChangeOwnerOrNever(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    while (!gate->open.load())
        Sleep(1);
    return 0;
}

TEST(CThreadStore, QuitAllThreadsWaitsForPoliteWorkers)
{
    CThreadStore store;
    store.QuitAllThreads(true); // empty: returns at once
    Polite workers[3];
    DWORD ids[3];
    for (int i = 0; i < 3; ++i) {
        workers[i].token = CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread);
        ids[i] = ThreadLib::CreateThread(&PollToken, &workers[i]);
        // Registered before the thread is resumed, so the worker cannot unregister before it has
        // been added.
        store.AddThread(workers[i].token, ids[i]);
        ThreadLib::ResumeThread(ids[i]);
    }
    EXPECT_EQ(store.GetCount(), 3);
    store.QuitAllThreads(true);
    EXPECT_EQ(store.GetCount(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(workers[i].token->GetThreadId(), 0u);
        // A worker unregisters shortly before it returns, so it may still be running here. The
        // join keeps the workers array alive until it is done.
        ThreadLib::JoinThread(ids[i], INFINITE);
    }
}

TEST(CThreadStore, QuitIsBoundedForAWorkerThatNeverLeaves)
{
    Gate gate;
    CThreadStore::QuitThreadPtr token(new CThreadStore::CQuitThread);
    const DWORD id = ThreadLib::CreateThread(&ChangeOwnerOrNever, &gate);
    ThreadLib::ResumeThread(id);
    {
        CThreadStore store;
        store.AddThread(token, id);
        store.QuitThread(0xFFFFFFF0u, true); // not in the store: no wait
        store.QuitAllThreads(true);          // gives up after 250 x 20 ms
        // The entry is dropped after the wait of about 5 seconds although the thread still runs;
        // the request stays set in its token.
        EXPECT_EQ(store.GetCount(), 0);
        EXPECT_EQ(token->IsQuitRequested(), 1u);
    }
    // The store is gone; the late worker's token no longer reaches it.
    token->Unregister();
    gate.open = true;
    ThreadLib::JoinThread(id, INFINITE);
}

TEST(CThreadStore, WorkerThatUnregisteredIsNoLongerListed)
{
    CThreadStore store;
    CThreadStore::QuitThreadPtr token(new CThreadStore::CQuitThread);
    // The id belongs to no thread made by this test, which is enough to check the bookkeeping.
    store.AddThread(token, 1234);
    EXPECT_EQ(token->GetThreadId(), 1234u);
    token->Unregister();
    EXPECT_EQ(store.GetCount(), 0);
    // The entry is gone, so the call finds nothing to wait for and the token is not asked to quit.
    store.QuitThread(1234, true);
    EXPECT_EQ(token->IsQuitRequested(), 0u);
}

} // namespace
