#pragma once
// Screen pictures through the desktop portal (org.freedesktop.portal.Screenshot), the only way a
// program may see other windows in a Wayland session. The portal answers on the session bus with
// the URI of a picture file it wrote.

#include <QDBusConnection>
#include <QImage>
#include <QObject>

#include <functional>

namespace orquil::capture {

/// Whether screen pictures have to come from the portal: a Wayland session, whether the toolkit
/// runs on Wayland or on X through XWayland (which shows other programs' windows as black).
bool UsesScreenshotPortal();

/// What the portal made of a request.
enum class PortalOutcome {
    Picture,     ///< the picture came
    Declined,    ///< the user gave up, or the portal failed or wrote no picture that reads
    Unavailable, ///< no portal answers on the bus
};

/// Asks the portal for a picture of the screen; interactive lets the user pick a window or an area
/// in the desktop's own dialog. done is called once on the event loop; its image is null but for
/// Picture. A context that goes first ends the request without a call.
void RequestPortalScreenshot(bool interactive, QObject* context,
                             std::function<void(const QImage&, PortalOutcome)> done,
                             const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace orquil::capture
