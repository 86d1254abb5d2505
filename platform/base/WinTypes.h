/*
 * Gives Windows-style code its integer names, result codes, packing helpers, small structures and
 * handle types on top of fixed-width standard types. The helpers are constexpr and keep no state.
 * The structures start zeroed and compare field by field, and the assertions after them stop the
 * build if a size changes.
 */
#pragma once
// The scalar and structure types that the program's code is written against.
// Sizes are fixed (not the host's long/wchar_t), so stored layouts stay byte-exact.

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WCHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using HRESULT = std::int32_t;
using COLORREF = std::uint32_t;
using LCID = std::uint32_t;
using LANGID = std::uint16_t;
using ATOM = std::uint16_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr int MAX_PATH = 260;

// The sign bit alone decides failure, so S_FALSE counts as success and a test against S_OK is
// stricter than SUCCEEDED. The failure codes are written unsigned and cast because 0x80004001 does
// not fit a signed 32-bit integer; the cast makes it negative.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// The low word of these two is a plain error number: 0x000E is 14, ERROR_OUTOFMEMORY, and 0x0057
// is 87, ERROR_INVALID_PARAMETER.
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// For 0x12345678 LOWORD gives 0x5678 and HIWORD 0x1234; bits above 31 are ignored. The results are
// unsigned, so a packed -5 comes back as 65531 until it is cast to SHORT.
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(std::uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The high word is widened before the shift; as a WORD it would promote to int, and 0x8000 or more
// would reach the sign bit.
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }

// Red in bits 0-7, green 8-15, blue 16-23.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    // RGB(0x11, 0x22, 0x33) is 0x00332211, the reverse of the usual RRGGBB notation.
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct POINT {
    LONG x = 0;
    LONG y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

struct GUID {
    // The first three fields are integers in host byte order and Data4 is plain bytes, so on a
    // little-endian machine a Data1 of 0x12345678 is stored as 78 56 34 12.
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
};

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    // Two 32-bit halves need only 4-byte alignment, so join them by shifting, as ToTicks does, not
    // by reading the structure as one 64-bit integer.
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
    friend bool operator==(const FILETIME&, const FILETIME&) = default;
};

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
    // The weekday takes part in the comparison, so the same date and time with a different
    // wDayOfWeek is unequal.
    friend bool operator==(const SYSTEMTIME&, const SYSTEMTIME&) = default;
};

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);
static_assert(sizeof(GUID) == 16 && sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);

// Opaque handles. Kernel objects (events, semaphores, mutexes, threads) are HANDLEs
// of platform/kernel; registry keys are HKEYs of platform/registry; windows are HWNDs
// of platform/window (ids in a process-wide table, so a stale one fails cleanly).
using HANDLE = void*;
// Separate tag types keep HKEY, HWND and HINSTANCE from being passed for one another, though each
// still converts silently to HANDLE, a void pointer.
struct HKEY__;
using HKEY = HKEY__*;
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// Not null, so a null check does not catch it. It is const because reinterpret_cast is not allowed
// in a constant expression.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
