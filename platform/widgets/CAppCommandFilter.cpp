/*
 * Watches the events of the whole application and turns back and forward presses that belong to
 * one window into a message to that window's handle. The message is sent synchronously, and the
 * answer decides whether Qt still delivers the press. The last press and its answer are
 * remembered, so that the same press offered to parent widgets is not sent again.
 */
#include "platform/widgets/CAppCommandFilter.h"

#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace orquil::widgets {

CAppCommandFilter::CAppCommandFilter(QWidget* topLevel, HWND target)
    : QObject(topLevel), m_topLevel(topLevel), m_target(target)
{
    // The filter sits on the application because a press is delivered to the child widget under
    // the mouse or with the focus, not to the top-level window.
    qApp->installEventFilter(this);
}

int CAppCommandFilter::CommandOfMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::BackButton: return APPCOMMAND_BROWSER_BACKWARD;
    case Qt::ForwardButton: return APPCOMMAND_BROWSER_FORWARD;
    default: return 0;
    }
}

int CAppCommandFilter::CommandOfKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Back: return APPCOMMAND_BROWSER_BACKWARD;
    case Qt::Key_Forward: return APPCOMMAND_BROWSER_FORWARD;
    default: return 0;
    }
}

bool CAppCommandFilter::IsWatched(const QObject* receiver) const
{
    // A floating dock pane keeps the frame as its parent widget. A dialog of the frame is a window
    // of its own: a press there must not step the picture or the history behind it.
    for (auto* widget = qobject_cast<const QWidget*>(receiver); widget; widget = widget->parentWidget()) {
        // This test comes before the window test, since the top-level widget is itself a window
        // and would otherwise be refused.
        if (widget == m_topLevel)
            return true;
        if (widget->isWindow() && !qobject_cast<const QDockWidget*>(widget))
            return false;
    }
    return false;
}

bool CAppCommandFilter::Send(int command, const QObject* receiver)
{
    // A receiver without a handle is replaced by the target window, so the message names a sender
    // either way.
    HWND from = HandleFromWidget(qobject_cast<const QWidget*>(receiver));
    return SendMessageW(m_target, WM_APPCOMMAND, reinterpret_cast<WPARAM>(from ? from : m_target),
                        MakeAppCommandLParam(command)) != 0;
}

bool CAppCommandFilter::eventFilter(QObject* watched, QEvent* event)
{
    int command = 0;
    quint64 timestamp = 0;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        command = CommandOfMouseButton(mouse->button());
        timestamp = mouse->timestamp();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        command = CommandOfKey(key->key());
        timestamp = key->timestamp();
    }
    if (command == 0 || !watched->isWidgetType() || !IsWatched(watched))
        return QObject::eventFilter(watched, event);
    // The same press again, on its way up the parents.
    if (timestamp != 0 && timestamp == m_lastTimestamp && command == m_lastCommand)
        return m_lastAnswer;
    // A press stamped 5000 that a label ignores comes back for its parent with the same stamp and
    // command, and gets the stored answer. A stamp of 0 is not treated as a repeat.
    m_lastTimestamp = timestamp;
    m_lastCommand = command;
    m_lastAnswer = Send(command, watched);
    return m_lastAnswer;
}

} // namespace orquil::widgets
