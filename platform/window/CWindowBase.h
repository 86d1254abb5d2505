#pragma once
// The base that gives any window of the program a handle (HWND) and a window procedure.
//
// A Qt widget (or any object) mixes it in, calls CreateHandle on the thread that will own
// the window, and overrides WindowProc. Messages posted to the handle are delivered on that
// thread through its Qt event loop; SendMessage from the same thread calls WindowProc
// directly. The handle is an id in a process-wide table and is never reused, so a message
// to a destroyed window fails cleanly instead of reaching freed memory.
//
// Destroy the handle on the owning thread, from the most-derived class (DestroyHandle in its
// destructor, or earlier), so WM_DESTROY still reaches the derived WindowProc. ~CWindowBase
// destroys a handle that is still open as a last resort.

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QObject;

class CWindowBase {
public:
    CWindowBase();
    virtual ~CWindowBase();
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;

    /// Gives the window its handle on the calling thread, which must run a Qt event loop for
    /// posted messages and timers. A non-empty class name makes the window findable with
    /// FindWindowW, also from other processes of the same user (see WindowFunctions.h).
    /// `object` is the Qt object this window is, when it is one (GetWindowObject answers it).
    /// Sends WM_CREATE to WindowProc. Answers the handle; null when the window already has one.
    HWND CreateHandle(std::u16string_view className = {}, std::u16string_view windowName = {},
                      QObject* object = nullptr);

    /// Sends WM_DESTROY, then removes the handle: queued messages are dropped (their payloads
    /// freed), timers stop, senders waiting on another thread get 0. Safe to call twice.
    void DestroyHandle();

    HWND GetSafeHwnd() const { return m_hwnd; }

    /// The window procedure. The default answers DefWindowProc's 0.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND m_hwnd = nullptr;
};

namespace orquil::window {

/// A message map: message numbers bound to member handlers, for a WindowProc that would
/// otherwise be one long switch. Registered message numbers are known only at run time, so
/// the map is built when the window is (see the tests for the pattern).
template <class T> class CMessageMap {
public:
    using Handler = LRESULT (T::*)(WPARAM, LPARAM);

    CMessageMap& On(UINT message, Handler handler)
    {
        m_entries.emplace_back(message, handler);
        return *this;
    }

    /// Calls the handler bound to the message; false when none is.
    bool Dispatch(T* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const
    {
        for (const auto& [bound, handler] : m_entries) {
            if (bound == message) {
                result = (window->*handler)(wParam, lParam);
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::pair<UINT, Handler>> m_entries;
};

} // namespace orquil::window
