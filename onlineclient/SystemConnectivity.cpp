/*
 * Turns the desktop's reachability into the connectivity number the network-state manager asks
 * for, and makes the manager recheck when it changes. The factory reads the current value into a
 * shared state, registers a listener that updates it, and wraps both in the returned source.
 * Queries read only an atomic, so they neither take the lock nor call the network module.
 */
#include "onlineclient/SystemConnectivity.h"

#include "platform/network/NetworkInformation.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>

using orquil::network::Reachability;

namespace {

// What the change call-back and the worker's question share; the call-back may outlive the source.
struct SharedState {
    std::atomic<int> connectivity{2};
    std::mutex lock;
    COnlineNetworkStateManager* manager = nullptr;
};

class CSystemConnectivity final : public INetworkConnectivity {
public:
    CSystemConnectivity(std::shared_ptr<SharedState> state,
                        std::unique_ptr<orquil::network::IReachabilityListener> listener)
        : m_state(std::move(state)), m_listener(std::move(listener))
    {
    }
    ~CSystemConnectivity() override
    {
        // Taking the lock waits out a call-back that is inside RecheckNow; one that comes later
        // finds null and leaves the manager alone. The manager must therefore outlive this source.
        std::lock_guard guard(m_state->lock);
        m_state->manager = nullptr;
    }
    int QueryInternetConnectivity() override { return m_state->connectivity.load(); }

private:
    std::shared_ptr<SharedState> m_state;
    std::unique_ptr<orquil::network::IReachabilityListener> m_listener;
};

} // namespace

int ConnectivityOfReachability(int reachability)
{
    switch (static_cast<Reachability>(reachability)) {
    case Reachability::Online:
        return 0;
    case Reachability::Disconnected:
    case Reachability::Local:
    case Reachability::Site:
        return 1;
    // Unknown and any value outside the enumeration end here; 2 is also what the shared state
    // starts with.
    default:
        return 2;
    }
}

std::shared_ptr<INetworkConnectivity> MakeSystemConnectivity(COnlineNetworkStateManager* manager)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!manager || !application || application->thread() != QThread::currentThread())
        return nullptr;
    std::u16string error;
    orquil::network::INetworkInformation* information = orquil::network::OpenNetworkInformation(error);
    if (!information || !information->LoadReachability())
        return nullptr;
    auto state = std::make_shared<SharedState>();
    state->manager = manager;
    state->connectivity = ConnectivityOfReachability(static_cast<int>(information->CurrentReachability()));
    auto listener = information->Listen([state](Reachability reachability) {
        // Stored before the recheck is requested, so a query made by that recheck already sees the
        // new value.
        state->connectivity = ConnectivityOfReachability(static_cast<int>(reachability));
        std::lock_guard guard(state->lock);
        if (state->manager)
            state->manager->RecheckNow();
    });
    if (!listener)
        return nullptr;
    return std::make_shared<CSystemConnectivity>(state, std::move(listener));
}
