/*
 * Turns the gaps in the event loop into idle calls: an application-wide event filter starts a
 * zero-interval single-shot timer, and each firing makes one OnIdle call and rearms the timer
 * while more work is wanted. The timer's own events map to WM_TIMER, which is no idle message, so
 * its ticks do not reset the count.
 */
#include "app/frames/CIdleDriver.h"

#include "app/frames/COrquilAppFrames.h"
#include "platform/window/WindowMessages.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

/// The window message an event stands for, as far as idle processing tells them apart.
UINT MessageOf(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::Timer: return WM_TIMER;
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater: return WM_PAINT;
    default: return WM_NULL;
    }
}

} // namespace

CIdleDriver::CIdleDriver(COrquilAppFrames& frames) : m_frames(frames)
{
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    QObject::connect(&m_next, &QTimer::timeout, this, [this] { RunIdleStep(); });
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    m_next.start();
}

CIdleDriver::~CIdleDriver()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CIdleDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event && COrquilAppFrames::IsIdleMessage(MessageOf(*event))) {
        m_count = 0;
        if (!m_next.isActive())
            m_next.start();
    }
    return QObject::eventFilter(watched, event);
}

void CIdleDriver::RunIdleStep()
{
    // The frames get the count from before the increment: 0, then 1, then 2.
    if (m_frames.OnIdle(m_count++))
        m_next.start();
    else
        m_count = 0;
}
