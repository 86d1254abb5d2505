#pragma once
// The base of the program's request servers. A client thread calls Request with a message
// code and its arguments and blocks until the service replies. One front-desk thread receives
// every request and, by the threading policy, handles it itself or hands it to workers.
// Clients and service threads must be known to ThreadLib (created by it, or registered).

#include "core/IndexedTupleTable.h"
#include "core/PointerList.h"

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

class Service {
public:
    enum ThreadingPolicy : DWORD {
        SingleThreaded = 0,
        MultiUnboundedNonpool = 1,
        MultiBoundedNonpool = 2,
        MultiStaticPool = 3,
        MultiBoundedDynamicPool = 4,
    };

    /// Argument slot 0: control commands; derived services use codes from 101 upwards.
    enum Command : std::uint64_t { CommandStart = 0, CommandStop = 1, CommandShutdown = 2 };
    /// Codes of the messages between the service's threads.
    enum MessageCode : DWORD { MessageEmpty = 0, MessageJob = 1, MessageReady = 2, MessageQuit = 2 };

    static constexpr int kDefaultMaximumWorkers = 20;

    /// A maximum of 0 means 20 for the pooled policies; policies 0 and 1 keep 0.
    Service(const char16_t* name, DWORD policy, int maximumWorkers);
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    /// Stops a service that is still running, so that none of its threads outlives it.
    virtual ~Service();

    virtual bool OnInit() { return true; }
    virtual bool OnShutdownRequest() { return true; }
    virtual bool OnStop() { return true; }
    virtual void OnFrontDeskStart() {}
    virtual void OnFrontDeskExit() {}
    virtual void OnWorkerStart() {}
    virtual void OnWorkerExit() {}
    /// On a worker (policies 1-4) it must answer the client itself with
    /// ThreadLib::ReplyFor(client, GetFrontDeskThreadId(), reply); in policy 0 its answer is the reply.
    virtual DWORD HandleRequest(DWORD clientThreadId, int argumentCount, const std::uint64_t* arguments);
    virtual int Quiesce();
    virtual int KillWorkers();
    /// 0 when started already, for a pooled policy without workers, or for an unknown policy.
    virtual int Start(int bucketCount);
    virtual int RequestShutdown();
    /// When it answers, no thread of the service runs any more.
    virtual bool Stop();
    virtual int IsStarted() { return m_started.load(); }

    /// Sends the slots (slot 0 is the message code) and answers the reply's code, 0 on failure.
    DWORD RequestSlots(int argumentCount, const std::uint64_t* slots);
    template <class... Args> DWORD Request(int argumentCount, Args... arguments)
    {
        if constexpr (sizeof...(Args) == 0) {
            return 0;
        } else {
            const std::uint64_t slots[] = {ToSlot(arguments)...};
            const int available = static_cast<int>(sizeof...(Args));
            return RequestSlots(argumentCount < available ? argumentCount : available, slots);
        }
    }

    DWORD GetFrontDeskThreadId() const { return m_frontDesk.load(); }
    int GetBusyWorkerCount();
    DWORD GetPolicy() const { return m_policy; }
    int GetMaximumWorkers() const { return m_maximumWorkers; }
    const std::u16string& GetName() const { return m_name; }
    /// Rows of the worker table: one per live worker.
    int GetWorkerCount();

    static DWORD FrontDesk_SingleThreaded_ThreadFunc(void* service);
    static DWORD FrontDesk_MultiUnboundedNonpool_ThreadFunc(void* service);
    static DWORD FrontDesk_MultiBoundedNonpool_ThreadFunc(void* service);
    static DWORD FrontDesk_MultiStaticPool_ThreadFunc(void* service);
    static DWORD FrontDesk_MultiBoundedDynamicPool_ThreadFunc(void* service);
    static DWORD Worker_MultiUnBoundedNonPool_ThreadFunc(void* service);
    static DWORD Worker_MultiBoundedNonPool_ThreadFunc(void* service);
    static DWORD Worker_MultiPool_ThreadFunc(void* service);

private:
    template <class V> static std::uint64_t ToSlot(V value)
    {
        if constexpr (std::is_pointer_v<V>)
            return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
        else if constexpr (std::is_enum_v<V>)
            return static_cast<std::uint64_t>(static_cast<std::underlying_type_t<V>>(value));
        else
            return static_cast<std::uint64_t>(value);
    }

    DWORD RunFrontDesk();
    DWORD RunPoolWorker();
    DWORD RunUnboundedWorker();
    bool HandleCommand(DWORD sender, const CTuple& request, bool& end);
    void Dispatch(DWORD sender, CTuple* request);
    void OnReady(DWORD worker);
    DWORD StartWorker(DWORD (*function)(void*), const char16_t* name);
    void RemoveWorker(DWORD worker);
    void ReplyCode(DWORD to, DWORD code, void* payload = nullptr);
    bool SendCommand(std::uint64_t command);

    std::u16string m_name;
    DWORD m_policy;
    int m_maximumWorkers;
    std::atomic<int> m_started{0};
    std::atomic<int> m_closing{0};
    std::atomic<DWORD> m_frontDesk{0};
    std::unique_ptr<PointerList> m_pending; // request tuples (front desk only)
    std::unique_ptr<PointerList> m_idle;    // thread ids of idle workers (front desk only)
    std::atomic<int> m_idleCount{0};
    std::unique_ptr<CIndexedTupleTable> m_workers; // one row per live worker
    // Every worker started and not yet joined, so that Stop can wait for the ones that
    // already left the worker table but may still run their last steps.
    std::mutex m_launchedLock;
    std::vector<DWORD> m_launched;
};
