#include "online/client/SystemConnectivity.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

// What the signal's slot and the worker's question share; the slot may outlive the source.
struct SharedState {
    std::atomic<int> connectivity{2};
    std::mutex lock;
    COnlineNetworkStateManager* manager = nullptr;
};

class CSystemConnectivity final : public INetworkConnectivity {
public:
    CSystemConnectivity(std::shared_ptr<SharedState> state, QObject* context)
        : m_state(std::move(state)), m_context(context)
    {
    }
    ~CSystemConnectivity() override
    {
        {
            std::lock_guard guard(m_state->lock);
            m_state->manager = nullptr;
        }
        // The context lives on the application's thread; it goes there.
        if (m_context && m_context->thread() == QThread::currentThread())
            delete m_context;
        else if (m_context)
            m_context->deleteLater();
    }
    int QueryInternetConnectivity() override { return m_state->connectivity.load(); }

private:
    std::shared_ptr<SharedState> m_state;
    QObject* m_context;
};

} // namespace

int ConnectivityOfReachability(int reachability)
{
    switch (static_cast<QNetworkInformation::Reachability>(reachability)) {
    case QNetworkInformation::Reachability::Online:
        return 0;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return 1;
    default:
        return 2;
    }
}

std::shared_ptr<INetworkConnectivity> MakeSystemConnectivity(COnlineNetworkStateManager* manager)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!manager || !application || application->thread() != QThread::currentThread())
        return nullptr;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return nullptr;
    QNetworkInformation* information = QNetworkInformation::instance();
    if (!information)
        return nullptr;
    auto state = std::make_shared<SharedState>();
    state->manager = manager;
    state->connectivity = ConnectivityOfReachability(static_cast<int>(information->reachability()));
    auto* context = new QObject;
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, context,
                     [state](QNetworkInformation::Reachability reachability) {
                         state->connectivity = ConnectivityOfReachability(static_cast<int>(reachability));
                         std::lock_guard guard(state->lock);
                         if (state->manager)
                             state->manager->RecheckNow();
                     });
    return std::make_shared<CSystemConnectivity>(state, context);
}
