#pragma once
// Change notifications on a folder: a handle that a wait sees signalled once something in the
// folder changed, re-armed by FindNextChangeNotification. Each handle is one inotify instance on
// the folder itself (subfolders are not watched). A lost event queue (overflow) and the folder's
// own deletion or move signal the handle as well, so a watcher never misses that it must look.

#include "platform/base/WinTypes.h"

inline constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x00000001u;
inline constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x00000002u;
inline constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x00000004u;
inline constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x00000008u;
inline constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x00000010u;
inline constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x00000020u;
inline constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x00000040u;
inline constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x00000100u;

/// INVALID_HANDLE_VALUE on failure: ERROR_PATH_NOT_FOUND for a missing folder, ERROR_NOT_SUPPORTED
/// when subfolders are asked for, ERROR_INVALID_PARAMETER for an empty filter.
HANDLE FindFirstChangeNotificationW(LPCWSTR path, BOOL watchSubtree, DWORD notifyFilter);
/// Clears the signal; changes that came since the last wait signal it again.
BOOL FindNextChangeNotification(HANDLE handle);
BOOL FindCloseChangeNotification(HANDLE handle);
