#pragma once
// Private to platform/window: the process-wide window table, the per-thread inbox of sent
// messages, and the events that carry messages over the Qt event loop.

#include "platform/base/WinTypes.h"
#include "platform/window/WindowFunctions.h"

#include <QEvent>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <unordered_map>

class CWindowBase;

namespace orquil::window {

class CMessageSink;
class CRemoteProxy;
struct ThreadInbox;

/// A SendMessage call from another thread, waiting for the window's thread to run it.
struct SentCall {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::atomic<bool> claimed{false}; // set by whoever runs or abandons the call, once
    std::shared_ptr<ThreadInbox> sender;
    std::weak_ptr<ThreadInbox> target;
    LRESULT result = 0; // result, delivered and done are guarded by sender->mutex
    bool delivered = false;
    bool done = false;
};

/// Calls sent to windows of one thread. The thread drains it from its event loop (through the
/// window's sink) and also while it waits in a SendMessage of its own.
struct ThreadInbox {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<SentCall>> incoming;
    bool closed = false; // the thread has ended
};

std::shared_ptr<ThreadInbox> CurrentThreadInbox();
/// On the window's thread: runs the call unless someone already claimed it.
void RunSentCall(const std::shared_ptr<SentCall>& call);
/// Claims the call and answers its sender with failure (the window went away).
void AbandonSentCall(const std::shared_ptr<SentCall>& call);

struct WindowRecord {
    std::uintptr_t id = 0;
    std::atomic<CWindowBase*> window{nullptr}; // null for proxies
    QObject* object = nullptr;
    CMessageSink* sink = nullptr; // lives on the window's thread; deleted there
    std::thread::id thread;
    std::shared_ptr<ThreadInbox> inbox;
    std::u16string className;
    std::u16string windowName;
    std::unique_ptr<CRemoteProxy> proxy; // a window of another process
};

/// The process-wide table of handles. Ids are never reused.
class WindowTable {
public:
    static WindowTable& Instance();

    std::uintptr_t NewId() { return m_nextId.fetch_add(1); }
    /// Publishes a record whose id came from NewId.
    void Add(const std::shared_ptr<WindowRecord>& record);
    std::shared_ptr<WindowRecord> Remove(HWND hwnd);
    std::shared_ptr<WindowRecord> Find(HWND hwnd);
    HWND FindLocal(std::u16string_view className, const char16_t* windowName);
    HWND ProxyFor(std::u16string_view className);

    /// The next number of a posted message, in posting order. Call with the lock held.
    std::uint64_t NextPostNumberLocked() { return ++m_lastPostNumber; }
    /// The number of the message posted last. Call with the lock held.
    std::uint64_t LastPostNumberLocked() const { return m_lastPostNumber; }

    /// Held while an event is posted to a sink, so the sink cannot be deleted meanwhile.
    std::mutex& Mutex() { return m_mutex; }
    std::shared_ptr<WindowRecord> FindLocked(HWND hwnd);

private:
    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<WindowRecord>> m_records;
    std::atomic<std::uintptr_t> m_nextId{0x10000};
    std::uint64_t m_lastPostNumber = 0; // guarded by m_mutex
};

inline HWND ToHwnd(std::uintptr_t id)
{
    return reinterpret_cast<HWND>(id);
}
inline std::uintptr_t ToId(HWND hwnd)
{
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

/// A heap payload owned by a posted message.
struct OwnedPayload {
    void* pointer = nullptr;
    detail::PayloadDeleter deleter = nullptr;
    const std::type_info* type = nullptr;
    void Free();
};

class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, OwnedPayload payload);
    ~PostedMessageEvent() override;

    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    OwnedPayload payload;
    std::uint64_t postNumber = 0; // given when it is queued
};

class SentCallEvent : public QEvent {
public:
    static QEvent::Type EventType();
    explicit SentCallEvent(std::shared_ptr<SentCall> call);
    ~SentCallEvent() override; // an undelivered call is answered with failure

    std::shared_ptr<SentCall> call;
};

class InvokeEvent : public QEvent {
public:
    static QEvent::Type EventType();
    explicit InvokeEvent(std::function<void(CMessageSink&)> action);

    std::function<void(CMessageSink&)> action;
};

/// The Qt object that receives one window's events on the window's thread.
class CMessageSink : public QObject {
public:
    CMessageSink(HWND hwnd, CWindowBase* window);
    ~CMessageSink() override;

    /// The window is going away: nothing reaches it any more. Any thread.
    void ForgetWindow() { m_window.store(nullptr); }
    /// ForgetWindow, and stop listening for other processes. The sink's own thread.
    void Detach();
    /// Nesting depth of deliveries in progress (the sink must not be deleted while > 0).
    int Depth() const { return m_depth; }

    void StartTimer(UINT_PTR id, UINT elapse, TIMERPROC proc);
    BOOL StopTimer(UINT_PTR id);
    void StopAllTimers();
    /// See orquil::window::HoldTimers, TimerPeriod and FireTimer.
    static void HoldTimers(bool hold);
    UINT TimerPeriod(UINT_PTR id) const;
    BOOL FireTimer(UINT_PTR id);
    /// Messages of the number posted up to the given post number are dropped undelivered.
    void DropQueued(UINT message, std::uint64_t upToPostNumber);
    void Listen(std::u16string_view className);

    bool event(QEvent* event) override;

private:
    void DeliverPosted(PostedMessageEvent& posted);
    void DeliverTimer(int qtTimerId);
    void Deliver(UINT_PTR id, TIMERPROC proc);

    HWND m_hwnd;
    std::atomic<CWindowBase*> m_window;
    int m_depth = 0;
    struct Timer {
        int qtTimerId = 0; // 0 while timers are held
        TIMERPROC proc = nullptr;
        UINT period = 0;
    };
    std::map<UINT_PTR, Timer> m_timers;
    std::map<UINT, std::uint64_t> m_droppedUpTo; // message number -> last post number dropped
    QObject* m_listener = nullptr;
};

/// GetTickCount, for TIMERPROC's last argument.
DWORD TickCount();

} // namespace orquil::window
