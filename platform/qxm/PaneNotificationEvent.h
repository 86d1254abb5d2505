#pragma once
// The host's notification to a pane extension's window: a custom event of the type registered
// under the notification message's name, sent synchronously, carrying the notification record
// and the window's answer. Header only, so host and plug-ins share the layout without a library.

#include "platform/qxm/ExtensionRecords.h"

#include <QEvent>

class PaneNotificationEvent : public QEvent {
public:
    PaneNotificationEvent(std::uint32_t type, const PaneNotification* notification)
        : QEvent(static_cast<QEvent::Type>(type)), m_notification(notification)
    {
    }

    const PaneNotification* Notification() const { return m_notification; }
    std::intptr_t Answer() const { return m_answer; }
    void SetAnswer(std::intptr_t answer) { m_answer = answer; }

private:
    const PaneNotification* m_notification;
    std::intptr_t m_answer = 0;
};
