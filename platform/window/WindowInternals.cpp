/*
 * Moves window messages between threads on top of Qt's event loop. A posted message, a call sent
 * from another thread or a queued action arrives as a custom event at the window's CMessageSink,
 * which passes messages on to the window's WindowProc. A sent call is shared between that event
 * and the target thread's inbox, and its claimed flag decides who answers it; the answer wakes the
 * sender through the sender's own inbox. WindowTable maps handles to records under one mutex,
 * while a sink's timers and nesting depth are kept without a lock for its own thread.
 */
#include "platform/window/WindowInternals.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadHandOff.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Timing.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/RemoteWindows.h"

#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <vector>

namespace orquil::window {

// ---- Per-thread inbox of sent messages -------------------------------------------------

namespace {

// All three fields change under the sender's mutex, so a sender that sees done while holding it
// also sees the matching result and delivered.
void Complete(SentCall& call, LRESULT result, bool delivered)
{
    std::lock_guard lock(call.sender->mutex);
    call.result = result;
    call.delivered = delivered;
    call.done = true;
    call.sender->wake.notify_all();
}

// Ends with the thread: calls still queued for it are answered with failure.
struct InboxHolder {
    std::shared_ptr<ThreadInbox> inbox = std::make_shared<ThreadInbox>();
    ~InboxHolder()
    {
        // The queue is emptied under the lock but answered after it: AbandonSentCall locks this
        // same mutex, which is not recursive. Setting closed in the same step means a sender that
        // tests it under the mutex cannot queue a call behind the swap.
        std::deque<std::shared_ptr<SentCall>> pending;
        {
            std::lock_guard lock(inbox->mutex);
            inbox->closed = true;
            pending.swap(inbox->incoming);
        }
        for (const auto& call : pending)
            AbandonSentCall(call);
    }
};

thread_local InboxHolder t_inbox;

} // namespace

// The inbox is made on a thread's first use of it. A holder of the returned pointer keeps the
// mutex and condition variable alive even after that thread has ended.
std::shared_ptr<ThreadInbox> CurrentThreadInbox()
{
    return t_inbox.inbox;
}

void AbandonSentCall(const std::shared_ptr<SentCall>& call)
{
    // Only the first exchange sees false, so a call gets one answer however many paths reach it.
    if (call->claimed.exchange(true))
        return;
    // The target's lock is released before Complete takes the sender's, so the two are not held
    // together. An inbox that is already gone has no queue to clean.
    if (std::shared_ptr<ThreadInbox> target = call->target.lock()) {
        std::lock_guard lock(target->mutex);
        std::erase(target->incoming, call);
    }
    Complete(*call, 0, false);
}

void RunSentCall(const std::shared_ptr<SentCall>& call)
{
    if (call->claimed.exchange(true))
        return;
    {
        // This block ends before the window procedure runs: other threads must be able to queue
        // calls during a long handler, and the handler may use the inbox itself.
        ThreadInbox& own = *t_inbox.inbox;
        std::lock_guard lock(own.mutex);
        std::erase(own.incoming, call);
    }
    // The handle is looked up afresh because the window may have gone since the call was sent. A
    // proxy's record has a null window and so is answered with failure too.
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Find(call->hwnd);
    CWindowBase* window = record ? record->window.load() : nullptr;
    if (!window || record->thread != std::this_thread::get_id()) {
        Complete(*call, 0, false);
        return;
    }
    Complete(*call, window->WindowProc(call->message, call->wParam, call->lParam), true);
}

// ---- Window table ----------------------------------------------------------------------

WindowTable& WindowTable::Instance()
{
    // Never destroyed: windows and workers may still use it while the process exits.
    static WindowTable* table = new WindowTable;
    return *table;
}

void WindowTable::Add(const std::shared_ptr<WindowRecord>& record)
{
    std::lock_guard lock(m_mutex);
    m_records.emplace(record->id, record);
}

// The record is moved out before the erase, so it is not destroyed under the table's lock, and
// threads that found it earlier can go on using it.
std::shared_ptr<WindowRecord> WindowTable::Remove(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    auto it = m_records.find(ToId(hwnd));
    if (it == m_records.end())
        return nullptr;
    std::shared_ptr<WindowRecord> record = std::move(it->second);
    m_records.erase(it);
    return record;
}

std::shared_ptr<WindowRecord> WindowTable::Find(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    return FindLocked(hwnd);
}

std::shared_ptr<WindowRecord> WindowTable::FindLocked(HWND hwnd)
{
    auto it = m_records.find(ToId(hwnd));
    return it == m_records.end() ? nullptr : it->second;
}

HWND WindowTable::FindLocal(std::u16string_view className, const char16_t* windowName)
{
    std::lock_guard lock(m_mutex);
    // The map has no useful order, so every record is looked at. Ids count upwards: of matches
    // 0x10003 and 0x10001, the second is older and wins.
    std::uintptr_t best = 0;
    for (const auto& [id, record] : m_records) {
        if (record->proxy || !text::EqualsNoCase(record->className, className))
            continue;
        if (windowName && !text::EqualsNoCase(record->windowName, windowName))
            continue;
        if (best == 0 || id < best) // the oldest window of the class, as the first found
            best = id;
    }
    return best ? ToHwnd(best) : nullptr;
}

HWND WindowTable::ProxyFor(std::u16string_view className)
{
    // Search and insertion share one lock, so two threads asking for the same class get the same
    // proxy handle.
    std::lock_guard lock(m_mutex);
    for (const auto& [id, record] : m_records) {
        if (record->proxy && text::EqualsNoCase(record->className, className))
            return ToHwnd(id);
    }
    auto record = std::make_shared<WindowRecord>();
    record->className = className;
    record->proxy = std::make_unique<CRemoteProxy>(record->className);
    record->id = NewId();
    m_records.emplace(record->id, record);
    return ToHwnd(record->id);
}

// ---- Events ----------------------------------------------------------------------------

void OwnedPayload::Free()
{
    if (pointer && deleter)
        deleter(pointer);
    // Clearing the pointer makes a second call harmless: DeliverPosted frees the payload and the
    // event's destructor calls Free again.
    pointer = nullptr;
}

QEvent::Type PostedMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

PostedMessageEvent::PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, OwnedPayload payload)
    : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam), payload(payload)
{
}

PostedMessageEvent::~PostedMessageEvent()
{
    payload.Free();
}

QEvent::Type SentCallEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

SentCallEvent::SentCallEvent(std::shared_ptr<SentCall> call) : QEvent(EventType()), call(std::move(call)) {}

SentCallEvent::~SentCallEvent()
{
    // Does nothing for a call that has run, since it is already claimed; it matters when Qt
    // discards the event undelivered.
    AbandonSentCall(call);
}

QEvent::Type InvokeEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

InvokeEvent::InvokeEvent(std::function<void(CMessageSink&)> action) : QEvent(EventType()), action(std::move(action)) {}

// ---- Owned payloads --------------------------------------------------------------------

namespace {
// Payloads of the posted messages being handled on this thread, innermost last.
thread_local std::vector<OwnedPayload*> t_payloads;
} // namespace

namespace detail {

void* TakeOwned(LPARAM lParam, const std::type_info& type)
{
    if (t_payloads.empty())
        return nullptr;
    // Only the innermost delivery counts: during a nested one, the outer message's payload cannot
    // be taken.
    OwnedPayload& current = *t_payloads.back();
    if (!current.pointer || reinterpret_cast<LPARAM>(current.pointer) != lParam || !current.type ||
        *current.type != type)
        return nullptr;
    void* taken = current.pointer;
    // Ownership passes to the caller here; DeliverPosted then finds nothing left to free, and a
    // second take returns null.
    current.pointer = nullptr;
    return taken;
}

} // namespace detail

// ---- Message sink ----------------------------------------------------------------------

CMessageSink::CMessageSink(HWND hwnd, CWindowBase* window) : m_hwnd(hwnd), m_window(window) {}

CMessageSink::~CMessageSink()
{
    Detach();
}

void CMessageSink::Detach()
{
    m_window.store(nullptr);
    delete m_listener; // gives the class up for another window or process at once
    m_listener = nullptr;
}

void CMessageSink::Listen(std::u16string_view className)
{
    if (!m_listener)
        m_listener = CRemoteListener::Start(className, m_hwnd, this);
}

namespace {

std::atomic<bool> g_holdTimers{false};

} // namespace

void CMessageSink::StartTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (!m_window.load())
        return;
    // Setting an id again replaces its timer; the old Qt timer would otherwise keep firing with no
    // entry to match it.
    StopTimer(id);
    // The flag is read only when a timer starts: running timers go on, and one recorded while held
    // has no Qt timer, so FireTimer is what delivers it.
    if (g_holdTimers.load(std::memory_order_acquire)) {
        m_timers[id] = Timer{0, proc, elapse};
        return;
    }
    const int qtTimerId = startTimer(std::chrono::milliseconds(elapse));
    if (qtTimerId != 0)
        m_timers[id] = Timer{qtTimerId, proc, elapse};
}

BOOL CMessageSink::StopTimer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return FALSE;
    if (it->second.qtTimerId != 0)
        killTimer(it->second.qtTimerId);
    m_timers.erase(it);
    return TRUE;
}

void CMessageSink::StopAllTimers()
{
    for (const auto& [id, timer] : m_timers)
        if (timer.qtTimerId != 0)
            killTimer(timer.qtTimerId);
    m_timers.clear();
}

void CMessageSink::HoldTimers(bool hold)
{
    g_holdTimers.store(hold, std::memory_order_release);
}

UINT CMessageSink::TimerPeriod(UINT_PTR id) const
{
    auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : it->second.period;
}

BOOL CMessageSink::FireTimer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end() || !m_window.load())
        return FALSE;
    Deliver(id, it->second.proc);
    return TRUE;
}

bool CMessageSink::event(QEvent* event)
{
    orquil::HandOffAcquire(event);
    const QEvent::Type type = event->type();
    if (type == PostedMessageEvent::EventType()) {
        DeliverPosted(static_cast<PostedMessageEvent&>(*event));
        return true;
    }
    if (type == SentCallEvent::EventType()) {
        // RunSentCall enters the window procedure directly, so the nesting is counted here.
        ++m_depth;
        RunSentCall(static_cast<SentCallEvent*>(event)->call);
        --m_depth;
        return true;
    }
    if (type == InvokeEvent::EventType()) {
        static_cast<InvokeEvent*>(event)->action(*this);
        return true;
    }
    if (type == QEvent::Timer) {
        DeliverTimer(static_cast<QTimerEvent*>(event)->timerId());
        return true;
    }
    return QObject::event(event);
}

void CMessageSink::DropQueued(UINT message, std::uint64_t upToPostNumber)
{
    // A mark is kept instead of searching Qt's queue. With a mark of 7, post 5 is dropped and post
    // 9 delivered; a new entry starts at 0, below the first post number, and max keeps a later,
    // lower call from moving the mark back.
    std::uint64_t& dropped = m_droppedUpTo[message];
    dropped = std::max(dropped, upToPostNumber);
}

void CMessageSink::DeliverPosted(PostedMessageEvent& posted)
{
    CWindowBase* window = m_window.load();
    if (!window)
        return; // the event's destructor frees the payload
    if (auto dropped = m_droppedUpTo.find(posted.message);
        dropped != m_droppedUpTo.end() && posted.postNumber <= dropped->second)
        return;
    ++m_depth;
    t_payloads.push_back(&posted.payload);
    window->WindowProc(posted.message, posted.wParam, posted.lParam);
    t_payloads.pop_back();
    --m_depth;
    posted.payload.Free(); // what the receiver did not take
}

void CMessageSink::DeliverTimer(int qtTimerId)
{
    // A held timer's 0 matches no Qt timer, whose ids are positive. An event for a timer stopped
    // meanwhile finds no entry and is ignored.
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const auto& entry) { return entry.second.qtTimerId == qtTimerId; });
    if (it != m_timers.end())
        Deliver(it->first, it->second.proc);
}

// The id and proc come by value because the callback may stop or restart this very timer, which
// erases its map entry.
void CMessageSink::Deliver(UINT_PTR id, TIMERPROC proc)
{
    CWindowBase* window = m_window.load();
    if (!window)
        return;
    ++m_depth;
    if (proc)
        proc(m_hwnd, WM_TIMER, id, TickCount());
    else
        window->WindowProc(WM_TIMER, id, 0);
    --m_depth;
}

DWORD TickCount()
{
    return GetTickCount();
}

} // namespace orquil::window
