#pragma once
// Access to a visual-styles library loaded by name on first need. Each wrapper resolves its entry
// point once and, when the library or the entry is missing, answers a fixed fall-back instead, so
// callers take their unthemed drawing path. The program configures no library: every wrapper
// gives its fall-back unless UxSetLibraryName names one.

#include "core/ui/WindowState.h"
#include "platform/gdi/CDC.h"

#include <string>

struct HTHEME__;
using HTHEME = HTHEME__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;
using FARPROC = void (*)();

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};

struct MARGINS {
    int cxLeftWidth = 0;
    int cxRightWidth = 0;
    int cyTopHeight = 0;
    int cyBottomHeight = 0;
};

struct INTLIST {
    int iValueCount = 0;
    int iValues[402] = {};
};

enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };
enum PROPERTYORIGIN { PO_STATE = 0, PO_PART = 1, PO_CLASS = 2, PO_GLOBAL = 3, PO_NOTFOUND = 4 };

// Parts and states the program draws.
inline constexpr int BP_PUSHBUTTON = 1;
inline constexpr int PBS_NORMAL = 1;
inline constexpr int PBS_HOT = 2;
inline constexpr int PBS_PRESSED = 3;
inline constexpr int WP_CLOSEBUTTON = 18;
inline constexpr int CBS_NORMAL = 1;
inline constexpr int CBS_HOT = 2;
inline constexpr int CBS_PUSHED = 3;

// EnableThemeDialogTexture flags.
inline constexpr DWORD ETDT_DISABLE = 0x1;
inline constexpr DWORD ETDT_ENABLE = 0x2;
inline constexpr DWORD ETDT_USETABTEXTURE = 0x4;
inline constexpr DWORD ETDT_ENABLETAB = ETDT_ENABLE | ETDT_USETABTEXTURE;

/// Names the library to load (empty: none, the default). Unloads a loaded one and forgets an
/// earlier failed attempt, so the next wrapper call loads afresh.
void UxSetLibraryName(const std::string& name);
/// Loads the library once (also when that fails); TRUE when it is loaded.
BOOL UxIsLibraryAvailable();
/// The library's entry point for the name, or the fall-back when the library or the name is missing.
FARPROC UxGetProcOrFallback(const char* name, FARPROC fallback);
/// Frees a loaded library and clears every resolved entry, so the next call starts over;
/// nothing when none is loaded.
void UxUnloadLibrary();

/// Counts of what the loader did since start (diagnostics and tests): load attempts made and
/// entry points looked up in a loaded library.
struct UxLoaderCounts {
    int loadAttempts = 0;
    int lookups = 0;
};
UxLoaderCounts UxGetLoaderCounts();

class CThemeHandle {
public:
    CThemeHandle() = default;
    explicit CThemeHandle(HTHEME theme) : m_theme(theme) {}
    CThemeHandle(HWND hwnd, LPCWSTR classList) { Open(hwnd, classList); }
    ~CThemeHandle() { Close(); }
    CThemeHandle(const CThemeHandle&) = delete;
    CThemeHandle& operator=(const CThemeHandle&) = delete;

    /// Closes the theme held, then opens the window's theme for the class list; TRUE when one opened.
    BOOL Open(HWND hwnd, LPCWSTR classList);
    void Close();
    void Attach(HTHEME theme);
    HTHEME Detach();
    HTHEME GetHandle() const { return m_theme; }
    BOOL IsNull() const { return m_theme == nullptr; }

    HRESULT DrawBackground(CDC* dc, int partId, int stateId, const RECT* rect, const RECT* clipRect);
    HRESULT DrawText(CDC* dc, int partId, int stateId, LPCWSTR text, int charCount, DWORD textFlags, DWORD textFlags2,
                     const RECT* rect);
    HRESULT GetBackgroundContentRect(CDC* dc, int partId, int stateId, const RECT* bounds, RECT* content);
    HRESULT GetBackgroundExtent(CDC* dc, int partId, int stateId, const RECT* content, RECT* extent);
    HRESULT GetPartSize(CDC* dc, int partId, int stateId, const RECT* rect, THEMESIZE size, SIZE* result);
    HRESULT GetTextExtent(CDC* dc, int partId, int stateId, LPCWSTR text, int charCount, DWORD textFlags,
                          const RECT* bounds, RECT* extent);
    HRESULT GetTextMetrics(CDC* dc, int partId, int stateId, TEXTMETRICW* metrics);
    HRESULT GetBackgroundRegion(CDC* dc, int partId, int stateId, const RECT* rect, HRGN* region);
    HRESULT HitTestBackground(CDC* dc, int partId, int stateId, DWORD options, const RECT* rect, HRGN region,
                              POINT test, WORD* hitTestCode);
    HRESULT DrawEdge(CDC* dc, int partId, int stateId, const RECT* dest, UINT edge, UINT flags, RECT* content);
    HRESULT DrawIcon(CDC* dc, int partId, int stateId, const RECT* rect, HIMAGELIST images, int imageIndex);
    BOOL IsPartDefined(int partId, int stateId);
    BOOL IsBackgroundPartiallyTransparent(int partId, int stateId);
    HRESULT GetColor(int partId, int stateId, int propId, COLORREF* color);
    HRESULT GetMetric(CDC* dc, int partId, int stateId, int propId, int* value);
    HRESULT GetString(int partId, int stateId, int propId, LPWSTR buffer, int maxChars);
    HRESULT GetBool(int partId, int stateId, int propId, BOOL* value);
    HRESULT GetInt(int partId, int stateId, int propId, int* value);
    HRESULT GetEnumValue(int partId, int stateId, int propId, int* value);
    HRESULT GetPosition(int partId, int stateId, int propId, POINT* point);
    HRESULT GetFont(CDC* dc, int partId, int stateId, int propId, LOGFONTW* font);
    HRESULT GetRect(int partId, int stateId, int propId, RECT* rect);
    HRESULT GetMargins(CDC* dc, int partId, int stateId, int propId, const RECT* rect, MARGINS* margins);
    HRESULT GetIntList(int partId, int stateId, int propId, INTLIST* list);
    HRESULT GetPropertyOrigin(int partId, int stateId, int propId, PROPERTYORIGIN* origin);
    HRESULT GetFilename(int partId, int stateId, int propId, LPWSTR buffer, int maxChars);
    COLORREF GetSysColor(int colorId);
    HBRUSH GetSysColorBrush(int colorId);
    BOOL GetSysBool(int boolId);
    int GetSysSize(int sizeId);
    HRESULT GetSysFont(int fontId, LOGFONTW* font);
    HRESULT GetSysString(int stringId, LPWSTR buffer, int maxChars);
    HRESULT GetSysInt(int intId, int* value);

private:
    HTHEME m_theme = nullptr;
};

HRESULT UxSetWindowTheme(HWND hwnd, LPCWSTR subAppName, LPCWSTR subIdList);
BOOL UxIsThemeActive();
BOOL UxIsAppThemed();
HTHEME UxGetWindowTheme(HWND hwnd);
HRESULT UxEnableThemeDialogTexture(HWND hwnd, DWORD flags);
BOOL UxIsThemeDialogTextureEnabled(HWND hwnd);
DWORD UxGetThemeAppProperties();
void UxSetThemeAppProperties(DWORD flags);
HRESULT UxGetCurrentThemeName(LPWSTR themeFileName, int maxNameChars, LPWSTR colorName, int maxColorChars,
                              LPWSTR sizeName, int maxSizeChars);
HRESULT UxGetThemeDocumentationProperty(LPCWSTR themeName, LPCWSTR propertyName, LPWSTR value, int maxValueChars);
HRESULT UxDrawThemeParentBackground(HWND hwnd, CDC* dc, const RECT* rect);
HRESULT UxEnableTheming(BOOL enable);
