#pragma once
// The window the session's one-shot timers run on (the filter dialog host's); it calls
// CEditMgr::OnTimer when one fires. Tests fire them by hand.

#include "platform/base/WinTypes.h"

class IEditTimerWindow {
public:
    virtual ~IEditTimerWindow() = default;
    /// Arms (or re-arms) the timer; it keeps ticking until killed.
    virtual void SetTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;
};
