// The network information module: the desktop's back end through QNetworkInformation. Its one
// entry point is all it exports.

#include "platform/network/NetworkInformation.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QObject>
#include <QThread>

#include <utility>

namespace orquil::network {

namespace {

Reachability FromQt(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return Reachability::Disconnected;
    case QNetworkInformation::Reachability::Local:
        return Reachability::Local;
    case QNetworkInformation::Reachability::Site:
        return Reachability::Site;
    case QNetworkInformation::Reachability::Online:
        return Reachability::Online;
    default:
        return Reachability::Unknown;
    }
}

/// Owns the connection's context, which lives on the application's thread and is deleted there.
class QtReachabilityListener final : public IReachabilityListener {
public:
    explicit QtReachabilityListener(QObject* context) : m_context(context) {}
    ~QtReachabilityListener() override
    {
        if (m_context->thread() == QThread::currentThread())
            delete m_context;
        else
            m_context->deleteLater();
    }

private:
    QObject* m_context;
};

class QtNetworkInformation final : public INetworkInformation {
public:
    bool LoadReachability() override
    {
        if (!QCoreApplication::instance())
            return false;
        // True at once when a back end with reachability is already loaded.
        return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability) &&
               QNetworkInformation::instance();
    }
    Reachability CurrentReachability() override
    {
        const QNetworkInformation* information = QNetworkInformation::instance();
        return information ? FromQt(information->reachability()) : Reachability::Unknown;
    }
    std::unique_ptr<IReachabilityListener> Listen(std::function<void(Reachability)> changed) override
    {
        QNetworkInformation* information = QNetworkInformation::instance();
        if (!information || !changed)
            return nullptr;
        auto* context = new QObject;
        QObject::connect(information, &QNetworkInformation::reachabilityChanged, context,
                         [changed = std::move(changed)](QNetworkInformation::Reachability reachability) {
                             changed(FromQt(reachability));
                         });
        return std::make_unique<QtReachabilityListener>(context);
    }
};

} // namespace

} // namespace orquil::network

extern "C" __attribute__((visibility("default"))) orquil::network::INetworkInformation* OrquilNetworkInformation()
{
    static orquil::network::QtNetworkInformation information;
    return &information;
}
