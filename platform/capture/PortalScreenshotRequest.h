#pragma once
// One request to the desktop portal's Screenshot; used by PortalScreenshot.cpp only. Its answer
// comes as a bus signal, which reaches a slot by its name, hence a class of its own here.

#include "platform/capture/PortalScreenshot.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace orquil::capture {

/// Waits for the portal's Response on the request's object and calls back once.
class PortalScreenshotRequest : public QObject {
    Q_OBJECT
public:
    PortalScreenshotRequest(QObject* context, std::function<void(const QImage&, PortalOutcome)> done,
                            QDBusConnection bus);
    void Start(bool interactive);

public Q_SLOTS:
    void OnResponse(uint response, const QVariantMap& results);

private:
    void Listen(const QString& path);
    void Finish(const QImage& image, PortalOutcome outcome);

    std::function<void(const QImage&, PortalOutcome)> m_done;
    QDBusConnection m_bus;
    QString m_path;
};

} // namespace orquil::capture
