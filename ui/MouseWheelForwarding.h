#pragma once
// The mouse wheel acts on the window under the cursor (or the registered container around it), not
// on the focus window. An application event filter stands in for the thread's mouse hook.

#include "platform/base/WinTypes.h"

#include <cstdint>

/// The hook's view of a mouse message: screen point, target and the wheel data (delta in the high
/// word).
struct MOUSEHOOKSTRUCTEX {
    POINT pt{};
    HWND hwnd = nullptr;
    UINT wHitTestCode = 0;
    std::uintptr_t dwExtraInfo = 0;
    DWORD mouseData = 0;
};

inline constexpr int MouseWheelListCapacity = 256;

void EnableMouseWheelRedirect(int on);
BOOL AddMouseWheelWindow(HWND hwnd);
BOOL RemoveMouseWheelWindow(HWND hwnd);
BOOL AddMouseWheelContainer(HWND hwnd);
BOOL RemoveMouseWheelContainer(HWND hwnd);
void InstallMouseWheelHooks();
void RemoveMouseWheelHooks();
/// The hook: 1 when the message was handled here (sent on, or swallowed), 0 to pass it on.
LRESULT MouseWheelHookProc(int code, WPARAM message, const MOUSEHOOKSTRUCTEX* info);
/// Sends the rebuilt WM_MOUSEWHEEL with the current key state; always TRUE.
BOOL SendMouseWheel(HWND target, const MOUSEHOOKSTRUCTEX* info);

namespace orquil::ui {
bool AreMouseWheelHooksInstalled();
int MouseWheelWindowCount();
int MouseWheelContainerCount();
} // namespace orquil::ui
