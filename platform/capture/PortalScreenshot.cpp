/*
 * Takes a screenshot through the desktop portal over D-Bus and hands the picture or a failure
 * outcome to a callback. A request subscribes to the Response signal of its expected object path,
 * sends the call, and moves the subscription if the reply names another path. The signal or a
 * failed call then leads to Finish, which reports once and schedules the request's deletion.
 * Without a bus connection no request is made and the callback is queued with Unavailable.
 */
#include "platform/capture/PortalScreenshot.h"
#include "platform/capture/PortalScreenshotRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

#include <memory>

namespace orquil::capture {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

/// Pictures larger than this are no screen: not decoded.
constexpr int kMaxSide = 32768;

// Gives a null image for a URI that is not a local file, for a size that is unknown or too large,
// and for a failed decode; OnResponse turns each of these into Declined.
QImage ReadPortalPicture(const QString& uri)
{
    const QUrl url(uri);
    if (!url.isLocalFile())
        return {};
    QImageReader reader(url.toLocalFile());
    // The size is asked for before read(), so an oversized picture is turned away without
    // allocating its pixels.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    return reader.read();
}

} // namespace

PortalScreenshotRequest::PortalScreenshotRequest(QObject* context,
                                                 std::function<void(const QImage&, PortalOutcome)> done,
                                                 QDBusConnection bus)
    : QObject(context), m_done(std::move(done)), m_bus(std::move(bus))
{
}

void PortalScreenshotRequest::Start(bool interactive)
{
    // The request's object is known before the call, so no answer can come before we listen.
    const QString token = QStringLiteral("orquil%1").arg(QRandomGenerator::global()->generate());
    // The portal builds the path from the caller's unique bus name without its colon and with dots
    // as underscores: ":1.42" becomes "1_42", giving a path ending in "/request/1_42/" and the
    // token.
    QString sender = m_bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    Listen(kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshotInterface, QStringLiteral("Screenshot"));
    // The token must be the one in the path above, or the portal would answer on another object.
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("interactive"), interactive},
                              {QStringLiteral("modal"), true}};
    call << QString() << options;
    // The watcher is a child of this request, which is also the connection's context, so a reply
    // cannot reach a destroyed request.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            Finish({}, PortalOutcome::Unavailable);
            return;
        }
        // Older portals choose the object themselves.
        if (reply.value().path() != m_path)
            Listen(reply.value().path());
    });
}

void PortalScreenshotRequest::OnResponse(uint response, const QVariantMap& results)
{
    // 0: done; 1: the user gave up; 2: failed.
    const QImage picture = response == 0 ? ReadPortalPicture(results.value(QStringLiteral("uri")).toString()) : QImage();
    Finish(picture, picture.isNull() ? PortalOutcome::Declined : PortalOutcome::Picture);
}

void PortalScreenshotRequest::Listen(const QString& path)
{
    // m_path is the only record of the current subscription, so the old one is dropped before the
    // path is overwritten; Finish disconnects just the latest.
    if (!m_path.isEmpty())
        m_bus.disconnect(QString(), m_path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(OnResponse(uint, QVariantMap)));
    m_path = path;
    m_bus.connect(QString(), m_path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(OnResponse(uint, QVariantMap)));
}

void PortalScreenshotRequest::Finish(const QImage& image, PortalOutcome outcome)
{
    // An empty m_done marks a finished request, so a late reply or second signal cannot report
    // again.
    if (!m_done)
        return;
    auto done = std::move(m_done);
    // A moved-from std::function has an unspecified value, so it is cleared for the check above to
    // hold.
    m_done = nullptr;
    m_bus.disconnect(QString(), m_path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(OnResponse(uint, QVariantMap)));
    // Deletion waits for the event loop, and the callback comes last from a local copy: no member
    // is touched after it, even if it destroys the context that owns this request.
    deleteLater();
    done(image, outcome);
}

bool UsesScreenshotPortal()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    // Covers a program running through X11 inside a Wayland session, where the Qt platform name is
    // not a Wayland one.
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") &&
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

void RequestPortalScreenshot(bool interactive, QObject* context,
                             std::function<void(const QImage&, PortalOutcome)> done, const QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        // Queued so that the callback does not run inside this call; the guard skips it once the
        // context is gone.
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(
            context, [guard, done = std::move(done)] {
                if (guard)
                    done({}, PortalOutcome::Unavailable);
            },
            Qt::QueuedConnection);
        return;
    }
    // The context owns the request as its parent, and Finish deletes it earlier once there is an
    // outcome.
    auto* request = new PortalScreenshotRequest(context, std::move(done), bus);
    request->Start(interactive);
}

} // namespace orquil::capture

