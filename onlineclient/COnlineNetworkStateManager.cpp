#include "onlineclient/COnlineNetworkStateManager.h"

#include "core/ThreadLib.h"
#include "platform/kernel/Timing.h"

#include <algorithm>
#include <ctime>

// State machine.

DWORD COnlineNetStateMachine::Elapsed() const
{
    return GetTickCount() - m_stamp;
}

void COnlineNetStateMachine::EnterIdle()
{
    m_state = Idle;
    m_stamp = GetTickCount();
}

void COnlineNetStateMachine::EnterOfflineWait()
{
    m_state = OfflineWait;
    m_stamp = GetTickCount();
}

void COnlineNetStateMachine::StartCheck()
{
    m_state = Checking;
    m_stamp = GetTickCount();
    m_pending = 0;
    if (m_owner->QueryInternetConnectivity() == 1) {
        m_pending = 1;
        m_state = Settling;
        m_stamp = GetTickCount();
    }
    m_owner->StartServerCheck();
}

void COnlineNetStateMachine::OnNetworkChanged()
{
    if (m_state != Checking)
        StartCheck();
}

void COnlineNetStateMachine::OnServerResult(bool reachable)
{
    const std::int32_t result = reachable ? 0 : 1;
    if (m_state == Checking) {
        m_pending = result;
        m_state = Settling;
        m_stamp = GetTickCount();
    } else if (m_state == Settling && result != m_pending) {
        m_pending = result;
        m_stamp = GetTickCount();
    }
}

void COnlineNetStateMachine::OnTimer()
{
    switch (m_state) {
    case Checking:
        if (Elapsed() > m_owner->GetCheckTimeout())
            StartCheck();
        break;
    case Settling:
        if (Elapsed() >= m_owner->GetSettleDelay()) {
            m_owner->SetState(m_pending);
            m_state = m_pending == 1 ? OfflineWait : Idle;
            m_stamp = GetTickCount();
        }
        break;
    case OfflineWait:
        if (Elapsed() >= m_owner->GetOfflineRecheckInterval())
            StartCheck();
        break;
    case Idle:
        break;
    }
}

// Message queue.

void COnlineNetStateMsgQueue::Post(std::int32_t code)
{
    std::lock_guard guard(m_lock);
    if (code == NETSTATE_MSG_NETWORK_CHANGED) {
        m_slots[1].pending = true;
    } else if (code == NETSTATE_MSG_SERVER_UNREACHABLE || code == NETSTATE_MSG_SERVER_REACHABLE) {
        m_slots[2] = {code, true};
    } else if (code == NETSTATE_MSG_OFFLINE_WAIT || code == NETSTATE_MSG_IDLE) {
        m_slots[0] = {code, true};
    }
    m_signalled = true;
    m_event.notify_all();
}

std::vector<std::int32_t> COnlineNetStateMsgQueue::TakeAll()
{
    std::lock_guard guard(m_lock);
    std::vector<std::int32_t> codes;
    for (Slot& slot : m_slots) {
        if (slot.pending) {
            codes.push_back(slot.code);
            slot.pending = false;
        }
    }
    m_signalled = false;
    return codes;
}

bool COnlineNetStateMsgQueue::Wait(DWORD milliseconds, const std::atomic<bool>& stop)
{
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    std::unique_lock guard(m_lock);
    // Short real slices, so that a moved test clock is seen.
    while (!m_signalled && !stop && GetTickCount64() < deadline)
        m_event.wait_for(guard, std::chrono::milliseconds(20));
    return m_signalled;
}

void COnlineNetStateMsgQueue::WakeForStop()
{
    std::lock_guard guard(m_lock);
    m_event.notify_all();
}

// Call-back list.

void COnlineNetStateCallbackList::Add(NetworkStateCallback callback, std::uintptr_t userData)
{
    std::lock_guard guard(m_lock);
    for (const CallbackEntry& entry : m_entries)
        if (entry.callback == callback && entry.userData == userData)
            return;
    m_entries.push_back({callback, userData});
}

bool COnlineNetStateCallbackList::Remove(NetworkStateCallback callback, std::uintptr_t userData)
{
    std::unique_lock guard(m_lock);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const CallbackEntry& entry) {
        return entry.callback == callback && entry.userData == userData;
    });
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    // A notification on another thread may be inside this very call-back: wait for it to return.
    // The notifying thread itself (a call-back removing itself) does not wait.
    if (m_caller != std::this_thread::get_id()) {
        m_idle.wait(guard, [&] {
            return std::none_of(m_calling.begin(), m_calling.end(), [&](const CallbackEntry& entry) {
                return entry.callback == callback && entry.userData == userData;
            });
        });
    }
    return true;
}

void COnlineNetStateCallbackList::NotifyAll(const NetworkStateInfo& info)
{
    std::vector<CallbackEntry> entries;
    {
        std::lock_guard guard(m_lock);
        entries = m_entries;
    }
    for (const CallbackEntry& entry : entries) {
        {
            std::lock_guard guard(m_lock);
            // Removed meanwhile: not called any more.
            if (std::none_of(m_entries.begin(), m_entries.end(), [&](const CallbackEntry& e) {
                    return e.callback == entry.callback && e.userData == entry.userData;
                }))
                continue;
            m_calling.push_back(entry);
            m_caller = std::this_thread::get_id();
        }
        entry.callback(entry.userData, &info);
        {
            std::lock_guard guard(m_lock);
            m_calling.pop_back();
            if (m_calling.empty())
                m_caller = std::thread::id();
        }
        m_idle.notify_all();
    }
}

// The implementation: worker, state, timings.

class COnlineNetworkStateManager::Impl : public INetStateMachineEvents,
                                         public std::enable_shared_from_this<COnlineNetworkStateManager::Impl> {
public:
    explicit Impl(IOnlineMethods* methods) : m_methods(methods), m_machine(this)
    {
        m_stateTime = static_cast<std::int64_t>(std::time(nullptr));
    }

    void SetState(std::int32_t state) override
    {
        if (Store(state))
            m_callbacks.NotifyAll(Info());
    }

    bool Store(std::int32_t state)
    {
        std::lock_guard guard(m_stateLock);
        const bool changed = m_state != state;
        m_state = state;
        m_stateTime = static_cast<std::int64_t>(std::time(nullptr));
        return changed;
    }

    NetworkStateInfo Info()
    {
        std::lock_guard guard(m_stateLock);
        return {m_state, m_stateTime};
    }

    void StartServerCheck() override
    {
        if (!m_methods || !m_methods->IsSignedIn()) {
            m_queue.Post(COnlineNetStateMsgQueue::NETSTATE_MSG_SERVER_REACHABLE);
            return;
        }
        // The completion may come after the manager went: it holds the queue through a shared reference.
        auto* keep = new std::shared_ptr<Impl>(shared_from_this());
        m_methods->Ping(keep, &Impl::PingDone, Timing().pingTimeout);
    }

    static void PingDone(void* userData, bool reachable)
    {
        std::unique_ptr<std::shared_ptr<Impl>> keep(static_cast<std::shared_ptr<Impl>*>(userData));
        (*keep)->m_queue.Post(reachable ? COnlineNetStateMsgQueue::NETSTATE_MSG_SERVER_REACHABLE
                                        : COnlineNetStateMsgQueue::NETSTATE_MSG_SERVER_UNREACHABLE);
    }

    int QueryInternetConnectivity() override
    {
        std::shared_ptr<INetworkConnectivity> source;
        {
            std::lock_guard guard(m_timingsLock);
            source = m_connectivity;
        }
        const int answer = source ? source->QueryInternetConnectivity() : 2;
        return answer == 0 || answer == 1 ? answer : 2;
    }
    DWORD GetOfflineRecheckInterval() override { return Timing().offlineRecheck; }
    DWORD GetCheckTimeout() override { return Timing().checkTimeout; }
    DWORD GetSettleDelay() override { return Timing().settleDelay; }

    Timings Timing()
    {
        std::lock_guard guard(m_timingsLock);
        return m_timings;
    }

    void Run()
    {
        m_machine.Reset();
        for (;;) {
            if (m_stop)
                break;
            const bool messages = m_queue.Wait(Timing().wait, m_stop);
            if (m_stop)
                break;
            if (messages)
                Dispatch();
            else
                m_machine.OnTimer();
        }
        std::lock_guard guard(m_stopLock);
        m_done = true;
        m_doneEvent.notify_all();
    }

    void Dispatch()
    {
        for (std::int32_t code : m_queue.TakeAll()) {
            switch (code) {
            case COnlineNetStateMsgQueue::NETSTATE_MSG_NETWORK_CHANGED:
                m_machine.OnNetworkChanged();
                break;
            case COnlineNetStateMsgQueue::NETSTATE_MSG_SERVER_UNREACHABLE:
                m_machine.OnServerResult(false);
                break;
            case COnlineNetStateMsgQueue::NETSTATE_MSG_SERVER_REACHABLE:
                m_machine.OnServerResult(true);
                break;
            case COnlineNetStateMsgQueue::NETSTATE_MSG_OFFLINE_WAIT:
                m_machine.EnterOfflineWait();
                break;
            case COnlineNetStateMsgQueue::NETSTATE_MSG_IDLE:
                m_machine.EnterIdle();
                break;
            default:
                break;
            }
        }
    }

    static DWORD WorkerThreadFunc(void* argument)
    {
        std::unique_ptr<std::shared_ptr<Impl>> self(static_cast<std::shared_ptr<Impl>*>(argument));
        (*self)->Run();
        return 0;
    }

    IOnlineMethods* m_methods;
    COnlineNetStateCallbackList m_callbacks;
    std::mutex m_stateLock;
    std::int32_t m_state = 0;
    std::int64_t m_stateTime = 0;
    std::mutex m_timingsLock;
    std::shared_ptr<INetworkConnectivity> m_connectivity;
    Timings m_timings;
    DWORD m_worker = 0;
    std::mutex m_stopLock;
    std::condition_variable m_doneEvent;
    std::atomic<bool> m_stop{false};
    bool m_done = false;
    COnlineNetStateMsgQueue m_queue;
    COnlineNetStateMachine m_machine;
};

COnlineNetworkStateManager::COnlineNetworkStateManager(IOnlineMethods* methods)
    : m_impl(std::make_shared<Impl>(methods))
{
}

COnlineNetworkStateManager::~COnlineNetworkStateManager()
{
    Stop(3000);
}

int COnlineNetworkStateManager::Start()
{
    if (m_impl->m_worker)
        return 0;
    ThreadLib::Initialize();
    auto* argument = new std::shared_ptr<Impl>(m_impl);
    const DWORD id = ThreadLib::CreateThread(&Impl::WorkerThreadFunc, argument);
    if (!id) {
        delete argument;
        return 0;
    }
    m_impl->m_worker = id;
    ThreadLib::SetThreadName(id, u"COnlineNetworkStateManagerImpl::WorkerThreadFunc");
    ThreadLib::SetThreadPriority(id, 0);
    ThreadLib::ResumeThread(id);
    return static_cast<int>(id);
}

bool COnlineNetworkStateManager::Stop(DWORD milliseconds)
{
    if (!m_impl->m_worker)
        return true;
    std::unique_lock guard(m_impl->m_stopLock);
    m_impl->m_stop = true;
    m_impl->m_queue.WakeForStop();
    return m_impl->m_doneEvent.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                        [&] { return m_impl->m_done; });
}

int COnlineNetworkStateManager::AddCallback(std::uintptr_t userData, NetworkStateCallback callback)
{
    m_impl->m_callbacks.Add(callback, userData);
    return 1;
}

bool COnlineNetworkStateManager::RemoveCallback(std::uintptr_t userData, NetworkStateCallback callback)
{
    return m_impl->m_callbacks.Remove(callback, userData);
}

int COnlineNetworkStateManager::GetState(NetworkStateInfo& info)
{
    info = m_impl->Info();
    return 1;
}

int COnlineNetworkStateManager::RecheckNow()
{
    m_impl->m_queue.Post(COnlineNetStateMsgQueue::NETSTATE_MSG_NETWORK_CHANGED);
    return 1;
}

int COnlineNetworkStateManager::ForceState(std::int32_t state, bool notify)
{
    const bool changed = m_impl->Store(state);
    m_impl->m_queue.Post(COnlineNetStateMsgQueue::NETSTATE_MSG_OFFLINE_WAIT);
    if (notify && changed)
        m_impl->m_callbacks.NotifyAll(m_impl->Info());
    return 1;
}

void COnlineNetworkStateManager::GetTimings(Timings& out)
{
    out = m_impl->Timing();
}

void COnlineNetworkStateManager::SetTimings(const Timings& timings)
{
    std::lock_guard guard(m_impl->m_timingsLock);
    m_impl->m_timings = timings;
}

void COnlineNetworkStateManager::SetConnectivity(std::shared_ptr<INetworkConnectivity> source)
{
    std::lock_guard guard(m_impl->m_timingsLock);
    m_impl->m_connectivity = std::move(source);
}
