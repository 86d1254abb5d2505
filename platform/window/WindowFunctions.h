#pragma once
// Messages, timers and lookups on window handles (see CWindowBase.h for the windows).
//
// Posted messages reach the window on its own thread in the order they were posted by each
// posting thread. A posted message may own a heap payload (PostOwnedMessage): the receiver
// takes it with TakeOwnedPayload while it handles the message; whatever is not taken is freed
// after the handler returns, and the queue frees it when the message cannot be delivered
// (the window is gone, or the queue is destroyed). Never `delete` an LPARAM by hand.
//
// Between processes: a window whose class is named is also reachable from other processes
// of the same user. FindWindowW then answers a proxy handle; PostMessage to it sends the
// message number, wParam and lParam as plain integers over a Unix domain socket in the
// per-user runtime folder (registered messages travel by name, so each side uses its own
// number). Pointers and owned payloads never cross: PostOwnedMessage to a proxy fails, and a
// receiver must not read an lParam from another process as an address. SendMessage and
// SetTimer on a proxy fail with ERROR_NOT_SUPPORTED.

#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <memory>
#include <string>
#include <typeinfo>

class QObject;

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

/// True while the handle names a live window (a proxy: while its process listens).
BOOL IsWindow(HWND hwnd);

/// Queues the message for the window's thread. FALSE with ERROR_INVALID_WINDOW_HANDLE when the
/// window does not exist, ERROR_NOT_SUPPORTED for a registered message unknown here, or the
/// socket error when a proxy's process cannot take it.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageW(hwnd, message, wParam, lParam);
}

/// On the window's thread: calls its WindowProc at once. From another thread: queues the call
/// and blocks until the window's thread has run it, meanwhile running messages that other
/// threads send to windows of the calling thread (so two threads sending to each other do not
/// deadlock). Answers 0 with ERROR_INVALID_WINDOW_HANDLE when the window is gone or goes away
/// before it ran the call. Prefer posting from workers.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(hwnd, message, wParam, lParam);
}

/// The same number for the same name (compared without case) for the life of the process,
/// in 0xC000-0xFFFF; 0 with ERROR_INVALID_PARAMETER for a null or empty name, and 0 with
/// ERROR_NOT_ENOUGH_MEMORY once the range is used up.
UINT RegisterWindowMessageW(LPCWSTR name);

/// Starts (or restarts, for the same id) a timer that delivers WM_TIMER with wParam = id to
/// the window, or calls `proc` (hwnd, WM_TIMER, id, tick count) instead when given. The
/// interval is clamped to USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM. From another thread the
/// request is posted to the window's thread. Answers the id (1 for id 0), or 0 when the window
/// does not exist.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);

/// Stops the timer; no WM_TIMER for it is delivered afterwards. FALSE when the window or (on
/// its own thread) the timer does not exist.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

/// A window of the class (compared without case) and, when given, the window name: first in
/// this process, else (only when no window name is given) in another process of the same
/// user, as a proxy handle. Null when there is none.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

namespace orquil::window {

/// The Qt object given to CreateHandle for the window; null for proxies and plain windows.
/// Use it on the window's thread only.
QObject* GetWindowObject(HWND hwnd);

/// The name a registered message number was registered with; empty when it is not one.
std::u16string RegisteredMessageName(UINT message);

/// While held (tests), a timer set with SetTimer runs no real clock: it stays set, with its
/// period, until FireTimer delivers its WM_TIMER (or calls its procedure) as its period's end
/// would, or until KillTimer. Timers set before the hold keep running for real.
void HoldTimers(bool hold);
/// The period of the window's timer in milliseconds; 0 when it is not set. The window's thread.
UINT GetTimerPeriod(HWND hwnd, UINT_PTR id);
/// Delivers the set timer's tick now; the timer stays set, as a real one would. FALSE when the
/// window or the timer does not exist, or on another thread than the window's.
BOOL FireTimer(HWND hwnd, UINT_PTR id);

/// Drops every message of the number posted to the window and not yet handled, freeing owned
/// payloads, so a burst of the same post costs one handling; messages posted later are delivered.
/// The window's thread. FALSE with ERROR_INVALID_WINDOW_HANDLE when the window does not exist
/// here (or is a proxy) or on another thread.
BOOL RemoveQueuedMessages(HWND hwnd, UINT message);

namespace detail {
using PayloadDeleter = void (*)(void*);
BOOL PostOwned(HWND hwnd, UINT message, WPARAM wParam, void* payload, PayloadDeleter deleter,
               const std::type_info& type);
void* TakeOwned(LPARAM lParam, const std::type_info& type);
} // namespace detail

/// Posts a message whose lParam is the payload's address and whose payload the queue owns
/// until the receiver takes it (TakeOwnedPayload). On failure the payload is freed at once.
template <class T> BOOL PostOwnedMessage(HWND hwnd, UINT message, WPARAM wParam, std::unique_ptr<T> payload)
{
    T* raw = payload.release();
    return detail::PostOwned(
        hwnd, message, wParam, raw, [](void* p) { delete static_cast<T*>(p); }, typeid(T));
}

/// In the handler of a message posted with PostOwnedMessage: takes the payload whose address
/// is lParam. Null when lParam is not the payload of the message being handled, when it was
/// taken already, or when its type is not T (it is then freed with the message).
template <class T> std::unique_ptr<T> TakeOwnedPayload(LPARAM lParam)
{
    return std::unique_ptr<T>(static_cast<T*>(detail::TakeOwned(lParam, typeid(T))));
}

} // namespace orquil::window
