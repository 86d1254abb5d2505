#include "ui/controls/ThemeAccess.h"

#include <dlfcn.h>

#include <array>

namespace {

enum ThemeEntry : int {
    eOpenThemeData,
    eCloseThemeData,
    eDrawThemeBackground,
    eDrawThemeText,
    eGetThemeBackgroundContentRect,
    eGetThemeBackgroundExtent,
    eGetThemePartSize,
    eGetThemeTextExtent,
    eGetThemeTextMetrics,
    eGetThemeBackgroundRegion,
    eHitTestThemeBackground,
    eDrawThemeEdge,
    eDrawThemeIcon,
    eIsThemePartDefined,
    eIsThemeBackgroundPartiallyTransparent,
    eGetThemeColor,
    eGetThemeMetric,
    eGetThemeString,
    eGetThemeBool,
    eGetThemeInt,
    eGetThemeEnumValue,
    eGetThemePosition,
    eGetThemeFont,
    eGetThemeRect,
    eGetThemeMargins,
    eGetThemeIntList,
    eGetThemePropertyOrigin,
    eSetWindowTheme,
    eGetThemeFilename,
    eGetThemeSysColor,
    eGetThemeSysColorBrush,
    eGetThemeSysBool,
    eGetThemeSysSize,
    eGetThemeSysFont,
    eGetThemeSysString,
    eGetThemeSysInt,
    eIsThemeActive,
    eIsAppThemed,
    eGetWindowTheme,
    eEnableThemeDialogTexture,
    eIsThemeDialogTextureEnabled,
    eGetThemeAppProperties,
    eSetThemeAppProperties,
    eGetCurrentThemeName,
    eGetThemeDocumentationProperty,
    eDrawThemeParentBackground,
    eEnableTheming,
    eThemeEntryCount
};
static_assert(eThemeEntryCount == 47);

// The entry-point names, as the library exports them.
constexpr std::array<const char*, eThemeEntryCount> kThemeEntryNames = {
    "OpenThemeData",
    "CloseThemeData",
    "DrawThemeBackground",
    "DrawThemeText",
    "GetThemeBackgroundContentRect",
    "GetThemeBackgroundExtent",
    "GetThemePartSize",
    "GetThemeTextExtent",
    "GetThemeTextMetrics",
    "GetThemeBackgroundRegion",
    "HitTestThemeBackground",
    "DrawThemeEdge",
    "DrawThemeIcon",
    "IsThemePartDefined",
    "IsThemeBackgroundPartiallyTransparent",
    "GetThemeColor",
    "GetThemeMetric",
    "GetThemeString",
    "GetThemeBool",
    "GetThemeInt",
    "GetThemeEnumValue",
    "GetThemePosition",
    "GetThemeFont",
    "GetThemeRect",
    "GetThemeMargins",
    "GetThemeIntList",
    "GetThemePropertyOrigin",
    "SetWindowTheme",
    "GetThemeFilename",
    "GetThemeSysColor",
    "GetThemeSysColorBrush",
    "GetThemeSysBool",
    "GetThemeSysSize",
    "GetThemeSysFont",
    "GetThemeSysString",
    "GetThemeSysInt",
    "IsThemeActive",
    "IsAppThemed",
    "GetWindowTheme",
    "EnableThemeDialogTexture",
    "IsThemeDialogTextureEnabled",
    "GetThemeAppProperties",
    "SetThemeAppProperties",
    "GetCurrentThemeName",
    "GetThemeDocumentationProperty",
    "DrawThemeParentBackground",
    "EnableTheming",
};

// Process-wide, user-interface thread only.
struct ThemeLoader {
    std::string name;
    void* library = nullptr;
    int loadAttempted = 0;
    std::array<FARPROC, eThemeEntryCount> entries{};
    UxLoaderCounts counts;
};

ThemeLoader& Loader()
{
    static ThemeLoader loader;
    return loader;
}

bool LoadThemeLibraryOnce()
{
    ThemeLoader& loader = Loader();
    if (loader.library)
        return true;
    if (loader.loadAttempted)
        return false;
    loader.loadAttempted = 1;
    ++loader.counts.loadAttempts;
    if (!loader.name.empty())
        loader.library = dlopen(loader.name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return loader.library != nullptr;
}

// The fall-back routine of an entry type: ignores its arguments and answers a fixed value.
template <typename Fn> struct ThemeFallback;
template <typename R, typename... A> struct ThemeFallback<R (*)(A...)> {
    template <R Value> static R Answer(A...) { return Value; }
};
template <typename... A> struct ThemeFallback<void (*)(A...)> {
    static void Nothing(A...) {}
};

template <typename Fn> Fn ResolveThemeEntry(ThemeEntry id, Fn fallback)
{
    FARPROC& slot = Loader().entries[id];
    if (!slot)
        slot = UxGetProcOrFallback(kThemeEntryNames[id], reinterpret_cast<FARPROC>(fallback));
    return reinterpret_cast<Fn>(slot);
}

template <typename Fn, auto Value> Fn ThemeCall(ThemeEntry id)
{
    return ResolveThemeEntry<Fn>(id, &ThemeFallback<Fn>::template Answer<Value>);
}

constexpr HTHEME kNoTheme = nullptr;
constexpr HBRUSH kNoBrush = nullptr;

} // namespace

void UxSetLibraryName(const std::string& name)
{
    UxUnloadLibrary();
    ThemeLoader& loader = Loader();
    loader.name = name;
    loader.loadAttempted = 0;
    loader.entries.fill(nullptr);
}

BOOL UxIsLibraryAvailable()
{
    return LoadThemeLibraryOnce() ? TRUE : FALSE;
}

FARPROC UxGetProcOrFallback(const char* name, FARPROC fallback)
{
    if (!LoadThemeLibraryOnce() || !name)
        return fallback;
    ThemeLoader& loader = Loader();
    ++loader.counts.lookups;
    void* entry = dlsym(loader.library, name);
    // A library without the entry is treated like no library for that one call.
    return entry ? reinterpret_cast<FARPROC>(entry) : fallback;
}

void UxUnloadLibrary()
{
    ThemeLoader& loader = Loader();
    if (!loader.library)
        return;
    dlclose(loader.library);
    loader.library = nullptr;
    loader.loadAttempted = 0;
    loader.entries.fill(nullptr);
}

UxLoaderCounts UxGetLoaderCounts()
{
    return Loader().counts;
}

BOOL CThemeHandle::Open(HWND hwnd, LPCWSTR classList)
{
    Close();
    using Fn = HTHEME (*)(HWND, LPCWSTR);
    m_theme = ThemeCall<Fn, kNoTheme>(eOpenThemeData)(hwnd, classList);
    return m_theme ? TRUE : FALSE;
}

void CThemeHandle::Close()
{
    if (!m_theme)
        return;
    using Fn = HRESULT (*)(HTHEME);
    ThemeCall<Fn, E_FAIL>(eCloseThemeData)(m_theme);
    m_theme = nullptr;
}

void CThemeHandle::Attach(HTHEME theme)
{
    Close();
    m_theme = theme;
}

HTHEME CThemeHandle::Detach()
{
    HTHEME theme = m_theme;
    m_theme = nullptr;
    return theme;
}

HRESULT CThemeHandle::DrawBackground(CDC* dc, int partId, int stateId, const RECT* rect, const RECT* clipRect)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, const RECT*, const RECT*);
    return ThemeCall<Fn, E_FAIL>(eDrawThemeBackground)(m_theme, dc, partId, stateId, rect, clipRect);
}

HRESULT CThemeHandle::DrawText(CDC* dc, int partId, int stateId, LPCWSTR text, int charCount, DWORD textFlags,
                               DWORD textFlags2, const RECT* rect)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
    return ThemeCall<Fn, E_FAIL>(eDrawThemeText)(m_theme, dc, partId, stateId, text, charCount, textFlags, textFlags2,
                                                 rect);
}

HRESULT CThemeHandle::GetBackgroundContentRect(CDC* dc, int partId, int stateId, const RECT* bounds, RECT* content)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, const RECT*, RECT*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeBackgroundContentRect)(m_theme, dc, partId, stateId, bounds, content);
}

HRESULT CThemeHandle::GetBackgroundExtent(CDC* dc, int partId, int stateId, const RECT* content, RECT* extent)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, const RECT*, RECT*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeBackgroundExtent)(m_theme, dc, partId, stateId, content, extent);
}

HRESULT CThemeHandle::GetPartSize(CDC* dc, int partId, int stateId, const RECT* rect, THEMESIZE size, SIZE* result)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, const RECT*, THEMESIZE, SIZE*);
    return ThemeCall<Fn, E_FAIL>(eGetThemePartSize)(m_theme, dc, partId, stateId, rect, size, result);
}

HRESULT CThemeHandle::GetTextExtent(CDC* dc, int partId, int stateId, LPCWSTR text, int charCount, DWORD textFlags,
                                    const RECT* bounds, RECT* extent)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, LPCWSTR, int, DWORD, const RECT*, RECT*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeTextExtent)(m_theme, dc, partId, stateId, text, charCount, textFlags, bounds,
                                                      extent);
}

HRESULT CThemeHandle::GetTextMetrics(CDC* dc, int partId, int stateId, TEXTMETRICW* metrics)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, TEXTMETRICW*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeTextMetrics)(m_theme, dc, partId, stateId, metrics);
}

HRESULT CThemeHandle::GetBackgroundRegion(CDC* dc, int partId, int stateId, const RECT* rect, HRGN* region)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, const RECT*, HRGN*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeBackgroundRegion)(m_theme, dc, partId, stateId, rect, region);
}

HRESULT CThemeHandle::HitTestBackground(CDC* dc, int partId, int stateId, DWORD options, const RECT* rect, HRGN region,
                                        POINT test, WORD* hitTestCode)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, DWORD, const RECT*, HRGN, POINT, WORD*);
    return ThemeCall<Fn, E_FAIL>(eHitTestThemeBackground)(m_theme, dc, partId, stateId, options, rect, region, test,
                                                          hitTestCode);
}

HRESULT CThemeHandle::DrawEdge(CDC* dc, int partId, int stateId, const RECT* dest, UINT edge, UINT flags, RECT* content)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, const RECT*, UINT, UINT, RECT*);
    return ThemeCall<Fn, E_FAIL>(eDrawThemeEdge)(m_theme, dc, partId, stateId, dest, edge, flags, content);
}

HRESULT CThemeHandle::DrawIcon(CDC* dc, int partId, int stateId, const RECT* rect, HIMAGELIST images, int imageIndex)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, const RECT*, HIMAGELIST, int);
    return ThemeCall<Fn, E_FAIL>(eDrawThemeIcon)(m_theme, dc, partId, stateId, rect, images, imageIndex);
}

BOOL CThemeHandle::IsPartDefined(int partId, int stateId)
{
    using Fn = BOOL (*)(HTHEME, int, int);
    return ThemeCall<Fn, FALSE>(eIsThemePartDefined)(m_theme, partId, stateId);
}

BOOL CThemeHandle::IsBackgroundPartiallyTransparent(int partId, int stateId)
{
    using Fn = BOOL (*)(HTHEME, int, int);
    return ThemeCall<Fn, FALSE>(eIsThemeBackgroundPartiallyTransparent)(m_theme, partId, stateId);
}

HRESULT CThemeHandle::GetColor(int partId, int stateId, int propId, COLORREF* color)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, COLORREF*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeColor)(m_theme, partId, stateId, propId, color);
}

HRESULT CThemeHandle::GetMetric(CDC* dc, int partId, int stateId, int propId, int* value)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, int, int*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeMetric)(m_theme, dc, partId, stateId, propId, value);
}

HRESULT CThemeHandle::GetString(int partId, int stateId, int propId, LPWSTR buffer, int maxChars)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, LPWSTR, int);
    return ThemeCall<Fn, E_FAIL>(eGetThemeString)(m_theme, partId, stateId, propId, buffer, maxChars);
}

HRESULT CThemeHandle::GetBool(int partId, int stateId, int propId, BOOL* value)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, BOOL*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeBool)(m_theme, partId, stateId, propId, value);
}

HRESULT CThemeHandle::GetInt(int partId, int stateId, int propId, int* value)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, int*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeInt)(m_theme, partId, stateId, propId, value);
}

HRESULT CThemeHandle::GetEnumValue(int partId, int stateId, int propId, int* value)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, int*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeEnumValue)(m_theme, partId, stateId, propId, value);
}

HRESULT CThemeHandle::GetPosition(int partId, int stateId, int propId, POINT* point)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, POINT*);
    return ThemeCall<Fn, E_FAIL>(eGetThemePosition)(m_theme, partId, stateId, propId, point);
}

HRESULT CThemeHandle::GetFont(CDC* dc, int partId, int stateId, int propId, LOGFONTW* font)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, int, LOGFONTW*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeFont)(m_theme, dc, partId, stateId, propId, font);
}

HRESULT CThemeHandle::GetRect(int partId, int stateId, int propId, RECT* rect)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, RECT*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeRect)(m_theme, partId, stateId, propId, rect);
}

HRESULT CThemeHandle::GetMargins(CDC* dc, int partId, int stateId, int propId, const RECT* rect, MARGINS* margins)
{
    using Fn = HRESULT (*)(HTHEME, CDC*, int, int, int, const RECT*, MARGINS*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeMargins)(m_theme, dc, partId, stateId, propId, rect, margins);
}

HRESULT CThemeHandle::GetIntList(int partId, int stateId, int propId, INTLIST* list)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, INTLIST*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeIntList)(m_theme, partId, stateId, propId, list);
}

HRESULT CThemeHandle::GetPropertyOrigin(int partId, int stateId, int propId, PROPERTYORIGIN* origin)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, PROPERTYORIGIN*);
    return ThemeCall<Fn, E_FAIL>(eGetThemePropertyOrigin)(m_theme, partId, stateId, propId, origin);
}

HRESULT CThemeHandle::GetFilename(int partId, int stateId, int propId, LPWSTR buffer, int maxChars)
{
    using Fn = HRESULT (*)(HTHEME, int, int, int, LPWSTR, int);
    return ThemeCall<Fn, E_FAIL>(eGetThemeFilename)(m_theme, partId, stateId, propId, buffer, maxChars);
}

COLORREF CThemeHandle::GetSysColor(int colorId)
{
    using Fn = COLORREF (*)(HTHEME, int);
    return ThemeCall<Fn, COLORREF{0xFFFFFF}>(eGetThemeSysColor)(m_theme, colorId);
}

HBRUSH CThemeHandle::GetSysColorBrush(int colorId)
{
    using Fn = HBRUSH (*)(HTHEME, int);
    return ThemeCall<Fn, kNoBrush>(eGetThemeSysColorBrush)(m_theme, colorId);
}

BOOL CThemeHandle::GetSysBool(int boolId)
{
    using Fn = BOOL (*)(HTHEME, int);
    return ThemeCall<Fn, FALSE>(eGetThemeSysBool)(m_theme, boolId);
}

int CThemeHandle::GetSysSize(int sizeId)
{
    using Fn = int (*)(HTHEME, int);
    return ThemeCall<Fn, 0>(eGetThemeSysSize)(m_theme, sizeId);
}

HRESULT CThemeHandle::GetSysFont(int fontId, LOGFONTW* font)
{
    using Fn = HRESULT (*)(HTHEME, int, LOGFONTW*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeSysFont)(m_theme, fontId, font);
}

HRESULT CThemeHandle::GetSysString(int stringId, LPWSTR buffer, int maxChars)
{
    using Fn = HRESULT (*)(HTHEME, int, LPWSTR, int);
    return ThemeCall<Fn, E_FAIL>(eGetThemeSysString)(m_theme, stringId, buffer, maxChars);
}

HRESULT CThemeHandle::GetSysInt(int intId, int* value)
{
    using Fn = HRESULT (*)(HTHEME, int, int*);
    return ThemeCall<Fn, E_FAIL>(eGetThemeSysInt)(m_theme, intId, value);
}

HRESULT UxSetWindowTheme(HWND hwnd, LPCWSTR subAppName, LPCWSTR subIdList)
{
    using Fn = HRESULT (*)(HWND, LPCWSTR, LPCWSTR);
    return ThemeCall<Fn, E_FAIL>(eSetWindowTheme)(hwnd, subAppName, subIdList);
}

BOOL UxIsThemeActive()
{
    using Fn = BOOL (*)();
    return ThemeCall<Fn, FALSE>(eIsThemeActive)();
}

BOOL UxIsAppThemed()
{
    using Fn = BOOL (*)();
    return ThemeCall<Fn, FALSE>(eIsAppThemed)();
}

HTHEME UxGetWindowTheme(HWND hwnd)
{
    using Fn = HTHEME (*)(HWND);
    return ThemeCall<Fn, kNoTheme>(eGetWindowTheme)(hwnd);
}

HRESULT UxEnableThemeDialogTexture(HWND hwnd, DWORD flags)
{
    using Fn = HRESULT (*)(HWND, DWORD);
    return ThemeCall<Fn, E_FAIL>(eEnableThemeDialogTexture)(hwnd, flags);
}

BOOL UxIsThemeDialogTextureEnabled(HWND hwnd)
{
    using Fn = BOOL (*)(HWND);
    return ThemeCall<Fn, FALSE>(eIsThemeDialogTextureEnabled)(hwnd);
}

DWORD UxGetThemeAppProperties()
{
    using Fn = DWORD (*)();
    return ThemeCall<Fn, DWORD{0}>(eGetThemeAppProperties)();
}

void UxSetThemeAppProperties(DWORD flags)
{
    using Fn = void (*)(DWORD);
    ResolveThemeEntry<Fn>(eSetThemeAppProperties, &ThemeFallback<Fn>::Nothing)(flags);
}

HRESULT UxGetCurrentThemeName(LPWSTR themeFileName, int maxNameChars, LPWSTR colorName, int maxColorChars,
                              LPWSTR sizeName, int maxSizeChars)
{
    using Fn = HRESULT (*)(LPWSTR, int, LPWSTR, int, LPWSTR, int);
    return ThemeCall<Fn, E_FAIL>(eGetCurrentThemeName)(themeFileName, maxNameChars, colorName, maxColorChars, sizeName,
                                                       maxSizeChars);
}

HRESULT UxGetThemeDocumentationProperty(LPCWSTR themeName, LPCWSTR propertyName, LPWSTR value, int maxValueChars)
{
    using Fn = HRESULT (*)(LPCWSTR, LPCWSTR, LPWSTR, int);
    return ThemeCall<Fn, E_FAIL>(eGetThemeDocumentationProperty)(themeName, propertyName, value, maxValueChars);
}

HRESULT UxDrawThemeParentBackground(HWND hwnd, CDC* dc, const RECT* rect)
{
    using Fn = HRESULT (*)(HWND, CDC*, const RECT*);
    return ThemeCall<Fn, E_FAIL>(eDrawThemeParentBackground)(hwnd, dc, rect);
}

HRESULT UxEnableTheming(BOOL enable)
{
    using Fn = HRESULT (*)(BOOL);
    return ThemeCall<Fn, E_FAIL>(eEnableTheming)(enable);
}
