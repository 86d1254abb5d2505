#pragma once
// The viewer's own window framework. One application object owns the map from window handles to
// window objects and runs the event loop; a window class is a registered name; a window object
// (`CWin`) is bound to at most one handle and its procedure dispatches to virtual hooks; `CView`
// is the client-edged child that views derive from.
//
// A message reaches an object only through the map: the handle's entry is made at WM_CREATE and
// removed at WM_NCDESTROY, and handles are never reused, so a message for a destroyed window
// finds nothing and fails cleanly. Failures of the framework stay inside the operation that met
// them: it answers a null handle or FALSE and leaves the object as it was.

#include "platform/base/WinTypes.h"
#include "platform/widgets/CWnd.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Window styles the framework reads.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

class CWin;

/// A framework failure: the last error at that point and a fixed text. Caught inside the
/// operation that raised it.
class CWinException {
public:
    CWinException(DWORD code, const char16_t* text) : m_code(code), m_text(text) {}
    DWORD GetCode() const { return m_code; }
    const char16_t* GetText() const { return m_text; }

private:
    DWORD m_code;
    const char16_t* m_text;
};

/// The one application object of the process. A second one stays uninitialised and leaves the
/// first in charge.
class CApp {
public:
    explicit CApp(HINSTANCE instance);
    virtual ~CApp();
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    /// The application object, or null when none is initialised.
    static CApp* GetApp();

    bool IsInitialised() const { return m_initialised != 0; }
    /// Runs the event loop until PostQuitMessage; answers its exit code.
    virtual int RunMessageLoop();
    virtual HINSTANCE GetModuleInstance() const { return m_instance; }
    virtual void Lock() { m_lock.lock(); }
    virtual void Unlock() { m_lock.unlock(); }

    /// The object bound to the handle; null when the map has none.
    CWin* FindObject(HWND hwnd) const;
    /// False when the handle has an entry already (the entry is not replaced).
    bool AddWindow(HWND hwnd, CWin* window);
    void RemoveWindow(HWND hwnd);
    std::size_t WindowCount() const { return m_windows.size(); }

    CWin* m_mainFrame = nullptr;

private:
    HINSTANCE m_instance = nullptr;
    int m_initialised = 0;
    std::recursive_mutex m_lock;
    std::map<std::uintptr_t, CWin*> m_windows;
};

/// Ends the application object's loop with the code.
void PostQuitMessage(int exitCode);

/// A window class: a name registered with the framework (at most 255 characters).
class CWinClass {
public:
    explicit CWinClass(std::u16string_view className);
    virtual ~CWinClass() = default;

    /// TRUE when the class is registered now (also when it was before).
    virtual BOOL Register();
    const std::u16string& GetName() const { return m_name; }
    bool IsUsable() const { return m_usable; }

    static bool IsRegistered(std::u16string_view className);

private:
    std::u16string m_name;
    bool m_usable = false;
};

/// A window object bound to at most one handle. Derived windows override WndProc or the hooks.
class CWin : public CWnd {
public:
    CWin();
    ~CWin() override;

    /// Creates the window; the handle, or the object's current handle when it cannot (the
    /// existing one when it has a window already, else null).
    virtual HWND CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x,
                          int y, int width, int height, HWND parent, UINT_PTR menuOrId, void* param);
    HWND CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style,
                  const RECT& rect, HWND parent, UINT_PTR menuOrId, void* param)
    {
        return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent, menuOrId, param);
    }
    /// A window of class "Default CWin": a visible child of the parent, else an overlapped window.
    virtual HWND Create(HWND parent);
    /// Destroys the window (WM_DESTROY, then WM_NCDESTROY, which drops the map entry). FALSE
    /// without a window.
    virtual BOOL Destroy();

    HWND GetHwnd() const { return GetSafeHwnd(); }
    HWND GetParentHwnd() const { return m_parent; }
    /// The outermost window that holds the given one as a child (a top-level window itself).
    HWND GetTopAncestor(HWND hwnd) const;
    /// Null: this object; a handle in the map: its object; any other: null.
    CWin* FindWindowObject(HWND hwnd);
    BOOL MoveWindow(const RECT& rect, BOOL repaint);
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint);
    void SetParent(HWND parent);
    BOOL ShowWindow(int showCommand);

    /// The framework's entry for every message of the handle: finds the object in the map and
    /// calls its WndProc; an exception leaving it makes the message's result 0.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The object's window procedure: WM_COMMAND to OnCommand (result 0), WM_NOTIFY to OnNotify
    /// (sign-extended), the rest to the widget layer's handlers.
    virtual LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    virtual void OnCommand(WPARAM wParam, LPARAM lParam)
    {
        (void)wParam;
        (void)lParam;
    }
    virtual int OnNotify(WPARAM wParam, LPARAM lParam)
    {
        (void)wParam;
        (void)lParam;
        return 0;
    }
    /// Called once the window exists and is bound.
    virtual void OnWindowCreated() {}

private:
    HWND m_parent = nullptr;
};

/// The client-edged child window of class "View", created with no size.
class CView : public CWin {
public:
    HWND Create(HWND parent) override;
};
