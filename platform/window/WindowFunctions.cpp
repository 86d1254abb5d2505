/*
 * Each call on a window handle looks up its record in the shared window table and then takes one
 * of three ways: straight to the window on its own thread, as a Qt event to the window's sink from
 * elsewhere, or over a socket when the handle is a proxy. A record can outlive its window, so the
 * calls test the window pointer or the sink as well as the record. Sends between threads also use
 * per-thread inboxes, which let a waiting thread serve calls made to it. Registered message
 * numbers come from a table of their own with its own lock.
 */
#include "platform/window/WindowFunctions.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadHandOff.h"
#include "platform/base/WinError.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/RemoteWindows.h"
#include "platform/window/WindowInternals.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <vector>

using namespace orquil::window;

namespace {

// FALSE becomes 0 where the caller returns an LRESULT, so after SendMessageW only the last error
// tells a failure from a handler that answered 0.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The shared pointer keeps the record alive, not the window: callers still have to check the
// window pointer.
std::shared_ptr<WindowRecord> FindLocalRecord(HWND hwnd)
{
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Find(hwnd);
    return record && !record->proxy ? record : nullptr;
}

// Queues an event for the window's sink; the table lock keeps the sink alive meanwhile.
// Takes the event in every case.
bool PostToSink(HWND hwnd, QEvent* event)
{
    WindowTable& table = WindowTable::Instance();
    std::unique_lock lock(table.Mutex());
    std::shared_ptr<WindowRecord> record = table.FindLocked(hwnd);
    if (!record || record->proxy || !record->sink) {
        lock.unlock();
        delete event; // may run a payload's destructor: not under the lock
        return false;
    }
    // Numbered under the same lock that covers the posting below, so the numbers rise in queue
    // order. RemoveQueuedMessages relies on this to tell earlier posts from later ones.
    if (event->type() == PostedMessageEvent::EventType())
        static_cast<PostedMessageEvent*>(event)->postNumber = table.NextPostNumberLocked();
    orquil::HandOffRelease(event);
    // Qt owns the event from here on, so it must not be touched again.
    QCoreApplication::postEvent(record->sink, event);
    return true;
}

// Both containers change together under the mutex. Names are only appended, so a number keeps its
// meaning: the third name registered has index 2 and number 0xC002.
struct RegisteredMessages {
    std::mutex mutex;
    std::map<std::u16string, UINT> byFoldedName;
    std::vector<std::u16string> names; // index = number - REGISTERED_MESSAGE_FIRST
};

RegisteredMessages& Registered()
{
    // Allocated once and not destroyed, so code that runs during static destruction can still use
    // it.
    static RegisteredMessages* registered = new RegisteredMessages;
    return *registered;
}

} // namespace

BOOL IsWindow(HWND hwnd)
{
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Find(hwnd);
    if (!record)
        return FALSE;
    // Asks the lock and socket files anew each time; the answer can be out of date as soon as it
    // is given.
    if (record->proxy)
        return record->proxy->IsAlive() ? TRUE : FALSE;
    return record->window.load() ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Find(hwnd);
    if (!record)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // The proxy sets the last error itself, so its result is passed on unchanged.
    if (record->proxy)
        return record->proxy->Post(message, wParam, lParam);
    // The empty payload marks lParam as a plain number, with nothing to free if the event is
    // dropped.
    if (!PostToSink(hwnd, new PostedMessageEvent(message, wParam, lParam, {})))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Find(hwnd);
    if (!record)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (record->proxy)
        return Fail(ERROR_NOT_SUPPORTED);
    // On the window's own thread the handler runs inside this call, ahead of messages already
    // posted. Waiting for the event loop here would block the very thread that has to run it.
    if (record->thread == std::this_thread::get_id()) {
        CWindowBase* window = record->window.load();
        if (!window)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        return window->WindowProc(message, wParam, lParam);
    }

    // The caller waits on its own inbox, and the call carries it as the sender so that the other
    // side can wake it.
    std::shared_ptr<ThreadInbox> own = CurrentThreadInbox();
    auto call = std::make_shared<SentCall>();
    call->hwnd = hwnd;
    call->message = message;
    call->wParam = wParam;
    call->lParam = lParam;
    call->sender = own;
    call->target = record->inbox;
    {
        // The call can be reached in two ways: through the inbox if the target thread is itself
        // waiting in a send, or through the event posted below if it is in its event loop.
        ThreadInbox& target = *record->inbox;
        std::lock_guard lock(target.mutex);
        // Checked under the same lock as the push, so no call is added to an inbox already marked
        // closed.
        if (target.closed)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        target.incoming.push_back(call);
        target.wake.notify_all(); // the window's thread may itself be waiting in a send
    }
    // The event wakes the window's event loop; if the sink is gone the event abandons the call.
    PostToSink(hwnd, new SentCallEvent(call));
    // The window can go between the lookup and the queueing; the wait below could then have nobody
    // to end it.
    if (!record->window.load())
        AbandonSentCall(call);

    std::unique_lock lock(own->mutex);
    // Suppose A sends to B and B's handler sends back to A. A finds B's call in its inbox here and
    // runs it, B's handler can then return, and A's own call gets done.
    while (!call->done) {
        if (!own->incoming.empty()) {
            std::shared_ptr<SentCall> incoming = own->incoming.front();
            own->incoming.pop_front();
            // Unlocked while the handler runs, since it may itself send and wait on this inbox,
            // and other threads must be able to add calls.
            lock.unlock();
            RunSentCall(incoming);
            lock.lock();
            continue;
        }
        // Waking proves nothing by itself: a new call, a finished one or a spurious wake all lead
        // back to the tests above.
        own->wake.wait(lock);
    }
    // A call that is done but not delivered was abandoned because its window went away.
    if (!call->delivered)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return call->result;
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string folded = orquil::text::FoldCase(name);
    RegisteredMessages& registered = Registered();
    std::lock_guard lock(registered.mutex);
    if (auto it = registered.byFoldedName.find(folded); it != registered.byFoldedName.end())
        return it->second;
    // The range has 16384 numbers. With 16383 names stored the last one, 0xFFFF, is still given;
    // with 16384 the call fails.
    if (registered.names.size() > REGISTERED_MESSAGE_LAST - REGISTERED_MESSAGE_FIRST) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const UINT message = REGISTERED_MESSAGE_FIRST + static_cast<UINT>(registered.names.size());
    // Keeps the spelling of the first registration; later ones that differ only in case get the
    // same number and leave this name as it is.
    registered.names.emplace_back(name);
    registered.byFoldedName.emplace(std::move(folded), message);
    return message;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Find(hwnd);
    if (!record || (!record->proxy && !record->window.load())) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (record->proxy) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    // On another thread the timer starts only when the window's thread reaches the event, so the
    // answer then means that the request was queued.
    if (record->thread == std::this_thread::get_id())
        record->sink->StartTimer(id, elapse, proc);
    else if (!PostToSink(hwnd, new InvokeEvent([=](CMessageSink& sink) { sink.StartTimer(id, elapse, proc); }))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Zero means failure, so a timer with id 0 is answered as 1, although the sink was given the
    // id as passed.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Find(hwnd);
    if (!record || (!record->proxy && !record->window.load()))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (record->proxy)
        return Fail(ERROR_NOT_SUPPORTED);
    // Only this branch can tell whether the timer existed; from another thread TRUE means that the
    // stop request was queued.
    if (record->thread == std::this_thread::get_id())
        return record->sink->StopTimer(id);
    if (!PostToSink(hwnd, new InvokeEvent([id](CMessageSink& sink) { sink.StopTimer(id); })))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    if (!className || !*className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    WindowTable& table = WindowTable::Instance();
    if (HWND local = table.FindLocal(className, windowName))
        return local;
    // The socket is found by class alone, so a window name cannot be matched in another process
    // and limits the search to this one.
    if (windowName || !IsRemoteClassListening(className))
        return nullptr;
    // The other process may stop listening right after the check; a later post through the proxy
    // then fails.
    return table.ProxyFor(className);
}

namespace orquil::window {

QObject* GetWindowObject(HWND hwnd)
{
    std::shared_ptr<WindowRecord> record = FindLocalRecord(hwnd);
    return record && record->window.load() ? record->object : nullptr;
}

std::u16string RegisteredMessageName(UINT message)
{
    if (message < REGISTERED_MESSAGE_FIRST || message > REGISTERED_MESSAGE_LAST)
        return {};
    RegisteredMessages& registered = Registered();
    std::lock_guard lock(registered.mutex);
    const std::size_t index = message - REGISTERED_MESSAGE_FIRST;
    // A number in the range but not yet given out has no name: with three names registered, 0xC003
    // answers empty. The name is copied while the lock is held.
    return index < registered.names.size() ? registered.names[index] : std::u16string();
}

void HoldTimers(bool hold)
{
    CMessageSink::HoldTimers(hold);
}

UINT GetTimerPeriod(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<WindowRecord> record = FindLocalRecord(hwnd);
    // The sink's timers are read directly, without a lock, so other threads are turned away with
    // 0, the same answer as for a timer that is not set.
    if (!record || !record->window.load() || !record->sink || record->thread != std::this_thread::get_id())
        return 0;
    return record->sink->TimerPeriod(id);
}

BOOL FireTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<WindowRecord> record = FindLocalRecord(hwnd);
    if (!record || !record->window.load() || !record->sink || record->thread != std::this_thread::get_id())
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return record->sink->FireTimer(id);
}

BOOL RemoveQueuedMessages(HWND hwnd, UINT message)
{
    WindowTable& table = WindowTable::Instance();
    std::unique_lock lock(table.Mutex());
    std::shared_ptr<WindowRecord> record = table.FindLocked(hwnd);
    if (!record || record->proxy || !record->sink || !record->window.load() ||
        record->thread != std::this_thread::get_id())
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // Everything numbered up to now is in the sink's queue or already handled; later posts stay.
    const std::uint64_t upTo = table.LastPostNumberLocked();
    CMessageSink* sink = record->sink; // deleted only on this thread
    lock.unlock();
    // Called without the table lock, because freeing payloads runs their destructors. If the limit
    // is 8, a message numbered 9, posted after the unlock, stays in the queue.
    sink->DropQueued(message, upTo);
    return TRUE;
}

namespace detail {

BOOL PostOwned(HWND hwnd, UINT message, WPARAM wParam, void* payload, PayloadDeleter deleter,
               const std::type_info& type)
{
    // PostOwnedMessage has already released its pointer, so every path from here must free the
    // payload exactly once or hand it on.
    OwnedPayload owned{payload, deleter, &type};
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Find(hwnd);
    if (!record || record->proxy) {
        // No event exists yet to free the payload, so it is done by hand.
        owned.Free();
        return Fail(record ? ERROR_NOT_SUPPORTED : ERROR_INVALID_WINDOW_HANDLE);
    }
    const auto lParam = reinterpret_cast<LPARAM>(payload);
    // No Free on this failure: PostToSink has deleted the event, which owned the payload, and a
    // second free would corrupt the heap.
    if (!PostToSink(hwnd, new PostedMessageEvent(message, wParam, lParam, owned)))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return TRUE;
}

} // namespace detail
} // namespace orquil::window
