#pragma once
// Which system runs, library versions, the monitor a window lies on, allocation probes and
// Explorer-style name ordering. The system answers as the newest Windows level the program
// knows, so every "at least" check passes.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

/// The version figures the checks below read: 10.0, build 0, NT platform.
inline constexpr DWORD kSystemMajorVersion = 10;
inline constexpr DWORD kSystemMinorVersion = 0;

/// The layout a library's DllGetVersion export fills.
struct DLLVERSIONINFO {
    DWORD cbSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformID = 0;
};
static_assert(sizeof(DLLVERSIONINFO) == 20);
using DLLGETVERSIONPROC = HRESULT (*)(DLLVERSIONINFO*);

DWORD GetPlatformId();
bool IsMajorVersionAbove3();
bool IsWindowsXPOrLater();
bool IsWindows2000();
bool IsVersionAtLeast(DWORD major, DWORD minor);
/// Levels 0 (any) to 10 (Windows 8); false for any other level.
bool IsWindowsVersionAtLeast(int level);

/// Loads the shared library and asks its DllGetVersion export; 4.0 without the export.
/// S_OK, E_INVALIDARG for a missing output, E_FAIL when the library does not load or the
/// export reports failure.
HRESULT GetDllVersion(LPCWSTR path, DWORD* major, DWORD* minor);

/// The number in the name of the display showing the window (the primary one for null) and the
/// monitor's description, cut to fit size characters with the terminator; 1, or 0 when there is
/// no monitor information.
int GetDisplayMonitorInfo(HWND window, int* displayNumber, LPWSTR name, int size);

/// True when a block of the size could be had; nothing stays allocated.
bool CanAllocate(std::size_t size);

/// Explorer order: runs of digits compare as numbers, everything else without case. <0, 0, >0.
int CompareNamesLogical(LPCWSTR first, LPCWSTR second);
