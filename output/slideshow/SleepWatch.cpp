/*
 * Calls the owner's call-back when the system is about to sleep, as announced by logind on the
 * system bus. The constructor subscribes and the destructor unsubscribes with the same arguments,
 * but only if the subscription succeeded. Built without ORQUIL_SLIDESHOW_DBUS, it subscribes to
 * nothing.
 */
#include "output/slideshow/SleepWatch.h"

#ifdef ORQUIL_SLIDESHOW_DBUS
#include <QDBusConnection>
#endif

namespace orquil::slideshow {

namespace {

#ifdef ORQUIL_SLIDESHOW_DBUS
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");
#endif

} // namespace

CSleepWatch::CSleepWatch(std::function<void()> onSleep, QObject* parent) : QObject(parent), m_onSleep(std::move(onSleep))
{
#ifdef ORQUIL_SLIDESHOW_DBUS
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        m_listening = bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(OnPrepareForSleep(bool)));
#endif
}

CSleepWatch::~CSleepWatch()
{
#ifdef ORQUIL_SLIDESHOW_DBUS
    if (m_listening)
        QDBusConnection::systemBus().disconnect(kService, kPath, kInterface, kSignal, this, SLOT(OnPrepareForSleep(bool)));
#endif
}

void CSleepWatch::OnPrepareForSleep(bool starting)
{
    // logind sends the signal twice, with true before sleeping and false after waking; only the
    // first one counts here.
    if (!starting || !m_onSleep)
        return;
    // A copy: the owner may go away inside the call-back, taking this watch with it.
    const std::function<void()> onSleep = m_onSleep;
    onSleep();
}

} // namespace orquil::slideshow
