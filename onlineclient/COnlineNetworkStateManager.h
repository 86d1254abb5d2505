#pragma once
// Whether the online service can be reached: one published state (0 available, 1 unavailable) and
// the call-backs told when it changes. A worker thread runs a check-and-settle state machine fed by a
// coalescing message queue: network changes, ping results, transfer failures. The system's own
// connectivity comes from an installed source (see SystemConnectivity.h); without one it reads as
// unknown and every check rests on a ping. Every delay reads the program's clock.

#include "platform/base/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct NetworkStateInfo {
    std::int32_t state = 0;
    std::int64_t stateTime = 0;
};

using NetworkStateCallback = void (*)(std::uintptr_t userData, const NetworkStateInfo* info);

/// What the state machine needs of its owner.
class INetStateMachineEvents {
public:
    virtual ~INetStateMachineEvents() = default;
    virtual void SetState(std::int32_t state) = 0;
    virtual void StartServerCheck() = 0;
    /// 0 on the Internet, 1 not, 2 unknown.
    virtual int QueryInternetConnectivity() = 0;
    virtual DWORD GetOfflineRecheckInterval() = 0;
    virtual DWORD GetCheckTimeout() = 0;
    virtual DWORD GetSettleDelay() = 0;
};

/// The machine's connectivity as the system sees it; asked from the state worker's thread.
class INetworkConnectivity {
public:
    virtual ~INetworkConnectivity() = default;
    /// 0 on the Internet, 1 not, 2 unknown.
    virtual int QueryInternetConnectivity() = 0;
};

class COnlineNetStateMachine {
public:
    enum State : std::int32_t { Idle = 0, Checking = 1, Settling = 2, OfflineWait = 3 };

    explicit COnlineNetStateMachine(INetStateMachineEvents* owner) : m_owner(owner) {}
    virtual ~COnlineNetStateMachine() = default;

    void Reset() { EnterIdle(); }
    void EnterIdle();
    void EnterOfflineWait();
    void StartCheck();
    void OnNetworkChanged();
    void OnServerResult(bool reachable);
    void OnTimer();
    State GetState() const { return m_state; }
    std::int32_t GetPendingResult() const { return m_pending; }

private:
    DWORD Elapsed() const;

    State m_state = Idle;
    DWORD m_stamp = 0;
    INetStateMachineEvents* m_owner;
    std::int32_t m_pending = 0;
};

class COnlineNetStateMsgQueue {
public:
    enum MessageCode : std::int32_t {
        NETSTATE_MSG_NETWORK_CHANGED = 0,
        NETSTATE_MSG_SERVER_UNREACHABLE = 1,
        NETSTATE_MSG_SERVER_REACHABLE = 2,
        NETSTATE_MSG_OFFLINE_WAIT = 3,
        NETSTATE_MSG_IDLE = 4,
    };
    virtual ~COnlineNetStateMsgQueue() = default;
    void Post(std::int32_t code);
    /// Offline/idle first, then a network change, then a ping result; clears them.
    std::vector<std::int32_t> TakeAll();
    /// Waits until a message is posted, a stop is asked or the time passed on the program's clock.
    /// True when messages wait.
    bool Wait(DWORD milliseconds, const std::atomic<bool>& stop);
    void WakeForStop();

private:
    struct Slot {
        std::int32_t code;
        bool pending = false;
    };
    std::mutex m_lock;
    std::condition_variable m_event;
    bool m_signalled = false;
    Slot m_slots[3] = {{NETSTATE_MSG_OFFLINE_WAIT}, {NETSTATE_MSG_NETWORK_CHANGED}, {NETSTATE_MSG_SERVER_REACHABLE}};
};

class COnlineNetStateCallbackList {
public:
    struct CallbackEntry {
        NetworkStateCallback callback;
        std::uintptr_t userData;
    };
    virtual ~COnlineNetStateCallbackList() = default;
    void Add(NetworkStateCallback callback, std::uintptr_t userData);
    /// Waits for a call of that entry in flight, so its owner may go once this returns.
    bool Remove(NetworkStateCallback callback, std::uintptr_t userData);
    void NotifyAll(const NetworkStateInfo& info);

private:
    std::mutex m_lock;
    std::condition_variable m_idle;
    std::vector<CallbackEntry> m_entries;
    std::vector<CallbackEntry> m_calling;
    std::thread::id m_caller;
};

class COnlineNetworkStateManager {
public:
    class IOnlineMethods {
    public:
        virtual ~IOnlineMethods() = default;
        using Completion = void (*)(void* userData, bool reachable);
        virtual void Ping(void* userData, Completion completion, DWORD timeoutMs) = 0;
        virtual bool IsSignedIn() = 0;
    };
    struct Timings {
        DWORD wait = 2000;
        DWORD pingTimeout = 10000;
        DWORD offlineRecheck = 15000;
        DWORD checkTimeout = 90000;
        DWORD settleDelay = 3000;
    };

    explicit COnlineNetworkStateManager(IOnlineMethods* methods);
    virtual ~COnlineNetworkStateManager();

    int Start();
    bool Stop(DWORD milliseconds);
    int AddCallback(std::uintptr_t userData, NetworkStateCallback callback);
    bool RemoveCallback(std::uintptr_t userData, NetworkStateCallback callback);
    int GetState(NetworkStateInfo& info);
    int RecheckNow();
    int ForceState(std::int32_t state, bool notify);
    void GetTimings(Timings& out);
    void SetTimings(const Timings& timings);
    /// The system's connectivity source; none answers unknown. Its change events call RecheckNow.
    void SetConnectivity(std::shared_ptr<INetworkConnectivity> source);

    class Impl;

private:
    std::shared_ptr<Impl> m_impl;
};
