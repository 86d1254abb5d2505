#pragma once
// WM_APPCOMMAND for Qt windows: the mouse's back and forward side buttons, and the keyboard's
// Back and Forward keys, pressed anywhere in one top-level window (or a floating pane of it),
// are sent to that window as WM_APPCOMMAND with APPCOMMAND_BROWSER_BACKWARD or _FORWARD.
// A window that answers non-zero has used the press; any other answer lets it go on as usual.

#include "platform/base/WinTypes.h"

#include <QObject>

class QWidget;

namespace orquil::widgets {

class CAppCommandFilter final : public QObject {
public:
    /// Watches the window's presses for its handle; a child of the window, so it goes with it.
    CAppCommandFilter(QWidget* topLevel, HWND target);

    /// The app command of a mouse button or key (APPCOMMAND_BROWSER_*); 0 for any other.
    static int CommandOfMouseButton(Qt::MouseButton button);
    static int CommandOfKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsWatched(const QObject* receiver) const;
    bool Send(int command, const QObject* receiver);

    QWidget* m_topLevel;
    HWND m_target;
    // A press travels up the parents it is not accepted by; it is sent once.
    quint64 m_lastTimestamp = 0;
    int m_lastCommand = 0;
    bool m_lastAnswer = false;
};

} // namespace orquil::widgets
