/*
 * Checks the window message layer inside one process: handles, posted and sent messages, owned
 * payloads, timers, registered numbers and queue removal. A RecordingWindow gets its messages on
 * the thread that created it and keeps them in order for the checks. Posted messages and real
 * timers need that thread to run its events, which PumpUntil does until a condition holds; a send
 * on the window's own thread is a direct call. Payloads are counted while they live, so the
 * fixture can tell a leak after each test that uses it.
 */
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace orquil::test;
using orquil::window::PostOwnedMessage;
using orquil::window::TakeOwnedPayload;

namespace {

// Counts its living objects, so a test can see when the queue frees one. The counter is atomic
// because a payload may be created and freed on different threads.
struct Payload {
    static inline std::atomic<int> alive{0};
    explicit Payload(int value) : value(value) { alive.fetch_add(1); }
    ~Payload() { alive.fetch_sub(1); }
    int value;
};

// The counter is static and is reset before each test, so a leak in one does not fail the next.
// TearDown runs after the test's local windows are gone, so payloads still queued for them must be
// freed by then.
class WindowMessages : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureCoreApp();
        Payload::alive = 0;
    }
    void TearDown() override { EXPECT_EQ(Payload::alive.load(), 0) << "a payload leaked"; }
};

TEST_F(WindowMessages, HandlesLiveAndDieWithTheirWindows)
{
    HWND stale = nullptr;
    {
        RecordingWindow window;
        EXPECT_EQ(window.GetSafeHwnd(), nullptr);
        // The handle is copied out of the block so it can be tried after its window has died.
        stale = window.CreateHandle();
        ASSERT_NE(stale, nullptr);
        EXPECT_TRUE(IsWindow(stale));
        EXPECT_EQ(window.CreateHandle(), nullptr) << "a second handle for one window";
    }
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(IsWindow(nullptr));

    RecordingWindow next;
    // A stale handle must not come to mean a later window, or a late post would reach a stranger.
    EXPECT_NE(next.CreateHandle(), stale) << "handles are never reused";

    // A dead handle and a null one must fail alike. The error is cleared before each call, so an
    // old value cannot pass for a new one.
    for (HWND gone : {stale, static_cast<HWND>(nullptr)}) {
        SetLastError(0);
        EXPECT_FALSE(PostMessageW(gone, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        SetLastError(0);
        EXPECT_EQ(SendMessageW(gone, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_EQ(SetTimer(gone, 1, 10), 0u);
        EXPECT_FALSE(KillTimer(gone, 1));
    }
}

TEST_F(WindowMessages, CreateAndDestroyReachTheWindowProcedure)
{
    // Overrides WindowProc without calling the base, so it sees each message the creation and
    // destruction send. The answer to WM_CREATE can be set to try a refusal.
    struct Window : CWindowBase {
        std::vector<UINT> seen;
        LRESULT answerToCreate = 0;
        LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
        {
            seen.push_back(message);
            return message == WM_CREATE ? answerToCreate : 0;
        }
        // Destroys the handle here because, once this destructor is done, a virtual call would no
        // longer reach this WindowProc.
        ~Window() override { DestroyHandle(); }
    };
    Window window;
    ASSERT_NE(window.CreateHandle(), nullptr);
    window.DestroyHandle();
    EXPECT_EQ(window.seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));

    Window refusing;
    // Set before CreateHandle, since WM_CREATE is sent during that call. After the refusal the
    // window has no handle.
    refusing.answerToCreate = -1;
    EXPECT_EQ(refusing.CreateHandle(), nullptr) << "WM_CREATE answering -1 fails the creation";
    EXPECT_EQ(refusing.GetSafeHwnd(), nullptr);
}

TEST_F(WindowMessages, OwnedPayloadIsFreedWhateverHappensToTheMessage)
{
    // Posted to a window that is already gone: refused, freed at once.
    HWND gone = nullptr;
    {
        RecordingWindow window;
        gone = window.CreateHandle();
    }
    // The payload was moved into the call, so a refusal must free it there; the caller has nothing
    // left to free.
    EXPECT_FALSE(PostOwnedMessage(gone, WM_USER + 100, 0, std::make_unique<Payload>(1)));
    EXPECT_EQ(Payload::alive, 0);

    // Queued, then the window goes before the message is delivered.
    {
        RecordingWindow window;
        // No events run in this block, so the message is still queued when the window is
        // destroyed.
        ASSERT_TRUE(PostOwnedMessage(window.CreateHandle(), WM_USER + 100, 0, std::make_unique<Payload>(2)));
        EXPECT_EQ(Payload::alive, 1);
    }
    EXPECT_EQ(Payload::alive, 0);

    // Delivered: taken by the receiver, left to the queue, or asked for as the wrong type.
    RecordingWindow window;
    const HWND hwnd = window.CreateHandle();
    std::unique_ptr<Payload> kept;
    // wParam chooses what the receiver does: 1 takes the payload, 2 leaves it, 3 asks for the
    // wrong type, 4 gives a wrong address. Only the first makes the receiver the owner; in the
    // other cases the queue frees the payload after the handler.
    window.handler = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_USER + 100)
            return 0;
        if (wParam == 1)
            kept = TakeOwnedPayload<Payload>(lParam);
        if (wParam == 3) {
            EXPECT_EQ(TakeOwnedPayload<std::string>(lParam), nullptr);
        }
        if (wParam == 4) {
            EXPECT_EQ(TakeOwnedPayload<Payload>(lParam + 1), nullptr);
        }
        return 0;
    };
    for (WPARAM how = 1; how <= 4; ++how)
        ASSERT_TRUE(PostOwnedMessage(hwnd, WM_USER + 100, how, std::make_unique<Payload>(static_cast<int>(how))));
    ASSERT_TRUE(PumpUntil([&] { return window.count == 4; }));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value, 1);
    EXPECT_EQ(Payload::alive, 1) << "only the taken payload lives on";
    // The address is right, but the payload already has an owner. Handing it out again would free
    // it twice.
    EXPECT_EQ(TakeOwnedPayload<Payload>(reinterpret_cast<LPARAM>(kept.get())), nullptr) << "outside its handler";
    kept.reset();
}

TEST_F(WindowMessages, WindowDestroyedByItsOwnHandlerDropsTheRest)
{
    // Held by a raw pointer, as the window is deleted by its own handler and no other owner may
    // delete it again.
    auto* window = new RecordingWindow;
    const HWND hwnd = window->CreateHandle();
    window->handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CLOSE)
            delete window; // as a frame that deletes itself on close
        return 0;
    };
    ASSERT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    // Queued behind WM_CLOSE, so its window is gone before its turn comes and the payload must be
    // freed undelivered.
    ASSERT_TRUE(PostOwnedMessage(hwnd, WM_USER + 1, 0, std::make_unique<Payload>(1)));
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    // Qt does not carry out deferred deletions in a plain processEvents call, so they are sent by
    // name before the payloads are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(Payload::alive, 0);
}

TEST_F(WindowMessages, PostedMessagesKeepTheirOrder)
{
    RecordingWindow window;
    const HWND hwnd = window.CreateHandle();
    constexpr int kThreads = 4;
    constexpr int kEach = 500;

    // The main thread is poster 0, and its 500 messages are queued before the workers start.
    // wParam names the poster and lParam is its running number.
    for (int i = 0; i < kEach; ++i)
        ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 1, 0, i));
    std::vector<std::thread> posters;
    for (int t = 1; t <= kThreads; ++t) {
        posters.emplace_back([hwnd, t] {
            for (int i = 0; i < kEach; ++i)
                PostMessageW(hwnd, WM_USER + 1, static_cast<WPARAM>(t), i);
        });
    }
    // The workers finish before any event runs, so all (4 + 1) * 500 = 2500 messages wait in the
    // queue together.
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(PumpUntil([&] { return window.count == (kThreads + 1) * kEach; }));

    // Holds the number expected next from each poster. Order is promised only within one poster,
    // so the mixing between threads is not checked.
    std::vector<LPARAM> next(kThreads + 1, 0);
    for (const ReceivedMessage& r : window.received) {
        // Guards the index into next, which has one place per poster from 0 to 4.
        ASSERT_LE(r.wParam, static_cast<WPARAM>(kThreads));
        EXPECT_EQ(r.lParam, next[r.wParam]) << "poster " << r.wParam;
        next[r.wParam] = r.lParam + 1;
        EXPECT_EQ(r.thread, std::this_thread::get_id()) << "delivered on the window's thread";
    }
}

TEST_F(WindowMessages, SendMessageRunsOnTheWindowsThread)
{
    RecordingWindow window;
    const HWND hwnd = window.CreateHandle();
    // Both arguments show in the answer: 4 and 2 give 4 * 10 + 2 = 42, and 7 and 3 give 73.
    window.handler = [](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER + 5 ? static_cast<LRESULT>(wParam) * 10 + lParam : 0;
    };

    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 5, 4, 2), 42) << "on its own thread: a direct call";
    EXPECT_EQ(window.count, 1) << "delivered before SendMessage returned";

    // Starts at -1, a value this handler does not return, so any change means the answer has come.
    // The worker stays blocked until the main thread pumps its events.
    std::atomic<LRESULT> fromWorker{-1};
    std::thread worker([&] { fromWorker = SendMessageW(hwnd, WM_USER + 5, 7, 3); });
    ASSERT_TRUE(PumpUntil([&] { return fromWorker != -1; }));
    worker.join();
    EXPECT_EQ(fromWorker, 73);
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[1].thread, std::this_thread::get_id());
}

TEST_F(WindowMessages, SendMessageFailsWhenTheWindowGoesFirst)
{
    auto window = std::make_unique<RecordingWindow>();
    const HWND hwnd = window->CreateHandle();
    std::atomic<bool> started{false};
    std::atomic<LRESULT> result{-1};
    std::atomic<DWORD> error{0};
    // The main thread does not run its events, so the call waits until the window is gone.
    std::thread worker([&] {
        // Set just before the call, so the window may go before or during the wait. Either way the
        // result must be 0 with the same error.
        started = true;
        result = SendMessageW(hwnd, WM_USER + 5, 0, 0);
        // Read on the worker, because the last error belongs to the thread that made the call.
        error = GetLastError();
    });
    while (!started)
        std::this_thread::yield();
    window.reset();
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// A thread with its own event loop and a window of its own.
class WindowThread : public QThread {
public:
    std::atomic<HWND> hwnd{nullptr};
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;

protected:
    void run() override
    {
        RecordingWindow window;
        window.handler = handler;
        // Published only after the handler is in place. Other threads wait for a non-null value
        // before they send.
        hwnd = window.CreateHandle();
        // Runs the events until quit. The window is then destroyed on its own thread as run ends.
        exec();
    }
};

TEST_F(WindowMessages, ThreadsSendingToEachOtherDoNotDeadlock)
{
    RecordingWindow mainWindow;
    const HWND mainHwnd = mainWindow.CreateHandle();
    mainWindow.handler = [](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == WM_USER + 2 ? static_cast<LRESULT>(wParam) + 1 : 0;
    };

    WindowThread other;
    // The other window answers by asking the main window, which is blocked sending to it.
    other.handler = [mainHwnd](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // Asks back with twice the number: 20 becomes 40, and the main window adds 1, which gives
        // 41.
        return message == WM_USER + 1 ? SendMessageW(mainHwnd, WM_USER + 2, wParam * 2, 0) : 0;
    };
    other.start();
    ASSERT_TRUE(PumpUntil([&] { return other.hwnd.load() != nullptr; }));

    // While this thread waits for the answer it must still serve a call sent to its own window;
    // otherwise both threads would wait for ever.
    EXPECT_EQ(SendMessageW(other.hwnd, WM_USER + 1, 20, 0), 41);
    other.quit();
    // The window dies at the end of run, so its handle can be checked only after the thread has
    // finished.
    other.wait();
    EXPECT_FALSE(IsWindow(other.hwnd));
}

TEST_F(WindowMessages, TimersFireWithTheirIdsUntilKilled)
{
    RecordingWindow window;
    const HWND hwnd = window.CreateHandle();

    EXPECT_EQ(SetTimer(hwnd, 7, 10), 7u);
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_TIMER, 7) >= 3; }));
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7)) << "already stopped";
    // Taken right after the kill as the mark for later: a tick still queued at that moment must
    // not be delivered either.
    const std::size_t afterKill = window.CountOf(WM_TIMER, 7);

    // Another timer started from a worker thread fires on the window's thread; while it
    // ticks five times, the killed one stays silent.
    std::thread([hwnd] { SetTimer(hwnd, 8, 10); }).join();
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_TIMER, 8) >= 5; }));
    EXPECT_EQ(window.CountOf(WM_TIMER, 7), afterKill);
    for (const ReceivedMessage& r : window.received)
        EXPECT_EQ(r.thread, std::this_thread::get_id());

    // A timer procedure is called instead of the window procedure.
    static std::atomic<int> procCalls{0};
    // Static, so the procedure can reach the counter without a capture. It is cleared here because
    // a static keeps its value if the test is run again in the same process.
    procCalls = 0;
    ASSERT_EQ(SetTimer(hwnd, 9, 10,
                       [](HWND, UINT message, UINT_PTR id, DWORD) {
                           if (message == WM_TIMER && id == 9)
                               procCalls.fetch_add(1);
                       }),
              9u);
    ASSERT_TRUE(PumpUntil([&] { return procCalls >= 2; }));
    // A timer with a procedure must not reach the window procedure as well, or each tick would be
    // handled twice.
    EXPECT_EQ(window.CountOf(WM_TIMER, 9), 0u);
}

TEST_F(WindowMessages, HeldTimersTickOnlyWhenFiredByHand)
{
    RecordingWindow window;
    const HWND hwnd = window.CreateHandle();
    // Set before the test clock exists, so it runs in real time and serves as proof that events
    // are being delivered while the others are held.
    EXPECT_EQ(SetTimer(hwnd, 5, 10), 5u);
    {
        // Timers set while this object lives are held and tick only through Fire. The block ends
        // its hold before the last check.
        TestClock clock;
        static std::atomic<DWORD> procTick{0};
        procTick = 0;
        EXPECT_EQ(SetTimer(hwnd, 7, 250), 7u);
        ASSERT_EQ(SetTimer(hwnd, 9, 40, [](HWND, UINT, UINT_PTR, DWORD tick) { procTick = tick; }), 9u);
        // The timer set before the hold keeps ticking for real; the held ones never tick by themselves.
        ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_TIMER, 5) >= 3; }));
        // The real timer has done its work and is stopped, leaving only the two held ones.
        EXPECT_TRUE(KillTimer(hwnd, 5));
        EXPECT_EQ(window.CountOf(WM_TIMER, 7), 0u);
        EXPECT_EQ(procTick.load(), 0u);
        EXPECT_EQ(TestClock::Period(hwnd, 7), 250u);
        EXPECT_EQ(TestClock::Period(hwnd, 9), 40u);

        // The difference between two readings is compared, so the clock's starting value does not
        // matter.
        const DWORD before = GetTickCount();
        EXPECT_TRUE(clock.Fire(hwnd, 7));
        EXPECT_EQ(window.CountOf(WM_TIMER, 7), 1u);
        EXPECT_EQ(GetTickCount() - before, 250u) << "the clock moves by the period";
        EXPECT_TRUE(clock.Fire(hwnd, 7)) << "a timer stays set until killed";
        EXPECT_EQ(window.CountOf(WM_TIMER, 7), 2u);
        EXPECT_TRUE(clock.Fire(hwnd, 9));
        // The two readings can be equal only because the test clock stands still between ticks.
        EXPECT_EQ(procTick.load(), GetTickCount()) << "the procedure gets the test clock's tick";
        EXPECT_EQ(window.CountOf(WM_TIMER, 9), 0u);

        EXPECT_TRUE(KillTimer(hwnd, 7));
        // A period of 0 means that no such timer is set.
        EXPECT_EQ(TestClock::Period(hwnd, 7), 0u);
        EXPECT_FALSE(clock.Fire(hwnd, 7)) << "killed";
        EXPECT_FALSE(orquil::window::FireTimer(hwnd, 42)) << "never set";
        // Timer 9 is still set here, so the refusal comes from the calling thread and not from a
        // missing timer.
        std::thread([hwnd] { EXPECT_FALSE(orquil::window::FireTimer(hwnd, 9)) << "not the window's thread"; }).join();
        EXPECT_EQ(window.CountOf(WM_TIMER, 7), 2u);
    }
    // Without the test clock a new timer runs for real again.
    EXPECT_EQ(SetTimer(hwnd, 7, 10), 7u);
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_TIMER, 7) >= 3; }));
}

// Registered numbers lie in a range of their own, apart from WM_USER and its neighbours, and a
// name looked up again gives the number it already has, from any thread.
TEST_F(WindowMessages, RegisteredMessagesAreOneNumberPerName)
{
    const UINT rating = RegisterWindowMessageW(u"RATING_CHANGED");
    EXPECT_GE(rating, REGISTERED_MESSAGE_FIRST);
    EXPECT_LE(rating, REGISTERED_MESSAGE_LAST);
    EXPECT_EQ(RegisterWindowMessageW(u"rating_changed"), rating) << "names compare without case";
    EXPECT_EQ(RegisterWindowMessageW(u"RATING_CHANGED"), rating);
    const UINT label = RegisterWindowMessageW(u"LABEL_CHANGED");
    EXPECT_NE(label, rating);
    EXPECT_EQ(orquil::window::RegisteredMessageName(label), u"LABEL_CHANGED");
    // A number that was not registered has no name, which is told by an empty string and not by an
    // error.
    EXPECT_EQ(orquil::window::RegisteredMessageName(WM_USER), u"");

    SetLastError(0);
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);

    std::atomic<UINT> fromThread{0};
    std::thread([&] { fromThread = RegisterWindowMessageW(u"Rating_Changed"); }).join();
    EXPECT_EQ(fromThread, rating);
}

TEST_F(WindowMessages, MessageMapCallsTheBoundHandler)
{
    struct Frame : CWindowBase {
        // Links message numbers to member functions. The entries are added in the constructor,
        // when tagging already has its number, as members are initialised before the constructor
        // body runs.
        orquil::window::CMessageMap<Frame> map;
        UINT tagging = RegisterWindowMessageW(u"TAGGING_CHANGED");
        int opened = 0;
        int tagged = 0;
        Frame() { map.On(WM_USER + 10, &Frame::OnOpenRequest).On(tagging, &Frame::OnTagging); }
        ~Frame() override { DestroyHandle(); }
        // Returns lParam unchanged, so the sender's answer of 5 shows that the argument and the
        // result both pass through the map.
        LRESULT OnOpenRequest(WPARAM, LPARAM lParam)
        {
            ++opened;
            return lParam;
        }
        LRESULT OnTagging(WPARAM, LPARAM)
        {
            ++tagged;
            return 1;
        }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            LRESULT result = 0;
            // Dispatch tells by its return value whether a handler was bound and puts the answer
            // in result. An answer of 0 is therefore not mistaken for an unhandled message, and
            // the rest goes to the base class.
            if (map.Dispatch(this, message, wParam, lParam, result))
                return result;
            return CWindowBase::WindowProc(message, wParam, lParam);
        }
    };
    Frame frame;
    const HWND hwnd = frame.CreateHandle();
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 10, 0, 5), 5);
    // The number is looked up with other letter case, which must lead to the same binding.
    EXPECT_EQ(SendMessageW(hwnd, RegisterWindowMessageW(u"tagging_changed"), 0, 0), 1);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 11, 0, 5), 0);
    EXPECT_EQ(frame.opened, 1);
    EXPECT_EQ(frame.tagged, 1);
}

TEST_F(WindowMessages, FindWindowFindsALocalWindowByClassAndName)
{
    RecordingWindow tray;
    const HWND hwnd = tray.CreateHandle(u"OrquilTestTrayClass", u"Orquil-Tray");
    EXPECT_EQ(FindWindowW(u"orquiltesttrayclass", nullptr), hwnd);
    EXPECT_EQ(FindWindowW(u"OrquilTestTrayClass", u"Orquil-Tray"), hwnd);
    EXPECT_EQ(FindWindowW(u"OrquilTestTrayClass", u"Another"), nullptr);
    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
    // With neither a class nor a name there is nothing to look for, so no window is returned,
    // although one exists.
    EXPECT_EQ(FindWindowW(nullptr, nullptr), nullptr);
    tray.DestroyHandle();
    EXPECT_EQ(FindWindowW(u"OrquilTestTrayClass", nullptr), nullptr);
}

TEST_F(WindowMessages, RemoveQueuedMessagesDropsOnlyWhatIsQueuedOfThatNumber)
{
    constexpr UINT kSelectionChanged = WM_APP + 400;
    RecordingWindow window;
    const HWND hwnd = window.CreateHandle();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(PostOwnedMessage(hwnd, kSelectionChanged, static_cast<WPARAM>(i), std::make_unique<Payload>(i)));
    ASSERT_TRUE(PostMessageW(hwnd, kSelectionChanged + 1, 0, 0));
    EXPECT_EQ(Payload::alive, 10);

    // Called before any event runs, so all ten messages are still queued. Their payloads must be
    // freed with them, since no handler will see them.
    ASSERT_TRUE(orquil::window::RemoveQueuedMessages(hwnd, kSelectionChanged));
    ASSERT_TRUE(PostMessageW(hwnd, kSelectionChanged, 99, 0)); // after the removal: kept
    ASSERT_TRUE(PumpUntil([&] { return window.count == 2; }));
    // One more round of events gives a message that should have been dropped the chance to show up
    // before the count is checked.
    QCoreApplication::processEvents();

    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[0].message, kSelectionChanged + 1) << "another number stays queued";
    EXPECT_EQ(window.received[1].message, kSelectionChanged);
    EXPECT_EQ(window.received[1].wParam, 99u);
    EXPECT_EQ(Payload::alive, 0) << "the dropped messages' payloads are freed";
}

TEST_F(WindowMessages, ABurstHandledWithRemoveQueuedMessagesCostsOneHandling)
{
    constexpr UINT kSelectionChanged = WM_APP + 400;
    RecordingWindow window;
    const HWND hwnd = window.CreateHandle();
    RecordingWindow other;
    const HWND otherHwnd = other.CreateHandle();
    // The message being handled has already left the queue, so the removal drops the nine behind
    // it and not the first one.
    window.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kSelectionChanged) {
            EXPECT_TRUE(orquil::window::RemoveQueuedMessages(hwnd, kSelectionChanged));
        }
        return 0;
    };
    // The posts to the two windows alternate, so a removal that ignored the window would also take
    // messages of the other one.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(PostMessageW(hwnd, kSelectionChanged, static_cast<WPARAM>(i), 0));
        ASSERT_TRUE(PostMessageW(otherHwnd, kSelectionChanged, static_cast<WPARAM>(i), 0));
    }
    ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 1, 0, 0)); // queued behind the burst
    // The message behind the burst shows that the whole queue of the first window has been worked
    // through. The second window still has to receive all ten.
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_USER + 1, 0) == 1 && other.count == 10; }));

    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[0].wParam, 0u) << "the first of the burst is handled";
    EXPECT_EQ(other.count, 10) << "another window's queue is its own";
}

TEST_F(WindowMessages, RemoveQueuedMessagesRefusesWhatIsNotALocalWindowOfThisThread)
{
    HWND stale = nullptr;
    {
        RecordingWindow window;
        stale = window.CreateHandle();
    }
    EXPECT_FALSE(orquil::window::RemoveQueuedMessages(stale, WM_APP + 400));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    RecordingWindow window;
    const HWND hwnd = window.CreateHandle();
    // Starts as TRUE, so the FALSE checked below must have come from the call. The join makes the
    // plain variable safe to read.
    BOOL fromWorker = TRUE;
    std::thread worker([&] { fromWorker = orquil::window::RemoveQueuedMessages(hwnd, WM_APP + 400); });
    worker.join();
    EXPECT_FALSE(fromWorker);
}

} // namespace
