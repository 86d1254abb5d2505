/*
 * Binds window objects to widget handles and routes their messages through the map of the single
 * CApp. That object must exist first, because class registration and window creation both fail
 * without it. CreateEx registers the class name if needed, creates the handle and calls
 * OnWindowCreated; WindowProc adds the map entry at WM_CREATE, looks the object up for each
 * message and drops the entry at WM_NCDESTROY. A CWinException is thrown and caught within one
 * method, as a jump to its failure answer.
 */
#include "standalone/framework/Framework.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QWidget>

#include <set>

namespace {

// Set by the first CApp and cleared by that same object's destructor; the pointer does not own it.
CApp* g_app = nullptr;

// The set is built on first use, so it does not depend on the order of static initialisation.
// Names are never taken out, and they outlast the CApp.
std::set<std::u16string>& RegisteredClasses()
{
    static std::set<std::u16string> classes;
    return classes;
}

std::u16string Folded(std::u16string_view name)
{
    // The cut at 255 matches the one in CWinClass, so a longer name still finds its own
    // registration. Only A to Z are folded: "View" and "VIEW" both become "view".
    std::u16string out(name.substr(0, 255));
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

constexpr int kShowHide = 0;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowMinNoActive = 7;
constexpr int kShowRestore = 9;

std::uintptr_t Key(HWND hwnd)
{
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

} // namespace

CApp::CApp(HINSTANCE instance) : m_instance(instance)
{
    try {
        // A second object throws before it changes anything: g_app keeps pointing to the first,
        // and m_initialised stays 0 here, which also makes the destructor leave g_app alone.
        if (g_app)
            throw CWinException(0, u"Error!  An instance of CApp (or a class derrived from CApp) is already running");
        g_app = this;
        m_initialised = 1;
    } catch (const CWinException&) {
        // The first object stays in charge; this one does nothing.
    }
}

CApp::~CApp()
{
    if (m_initialised) {
        // Windows still listed go first, in ascending handle order, while their objects exist.
        while (!m_windows.empty()) {
            CWin* window = m_windows.begin()->second;
            // The key is copied first because Destroy sends WM_NCDESTROY, which already removes
            // the entry. The erase below is then a no-op, but for a null object or a dead handle
            // it is what lets the loop end.
            const std::uintptr_t key = m_windows.begin()->first;
            if (window && IsWindow(window->GetHwnd()))
                window->Destroy();
            m_windows.erase(key);
        }
        // Cleared only after the loop, since WindowProc needs GetApp to find the map during the
        // last messages.
        g_app = nullptr;
    }
    m_windows.clear();
}

CApp* CApp::GetApp()
{
    return g_app;
}

int CApp::RunMessageLoop()
{
    return QApplication::exec();
}

CWin* CApp::FindObject(HWND hwnd) const
{
    const auto found = m_windows.find(Key(hwnd));
    return found == m_windows.end() ? nullptr : found->second;
}

bool CApp::AddWindow(HWND hwnd, CWin* window)
{
    return m_windows.emplace(Key(hwnd), window).second;
}

void CApp::RemoveWindow(HWND hwnd)
{
    m_windows.erase(Key(hwnd));
}

void PostQuitMessage(int exitCode)
{
    // Makes the exec call in RunMessageLoop return this code; without a running loop it has no
    // effect.
    QCoreApplication::exit(exitCode);
}

CWinClass::CWinClass(std::u16string_view className)
{
    try {
        // On failure the constructor does not throw to its caller: the name is emptied and
        // m_usable stays false, so a later Register answers FALSE.
        if (!CApp::GetApp())
            throw CWinException(GetLastError(), u"Framework has not been initialised successfully.");
        if (className.empty())
            throw CWinException(GetLastError(), u"A NULL string was provided as the classname");
        m_name = std::u16string(className.substr(0, 255));
        m_usable = true;
    } catch (const CWinException&) {
        m_name.clear();
    }
}

BOOL CWinClass::Register()
{
    try {
        if (!CApp::GetApp() || !m_usable)
            throw CWinException(GetLastError(), u"Failed to register Window Class");
        // Inserting a name that is already in the set changes nothing, so registering twice
        // succeeds.
        RegisteredClasses().insert(Folded(m_name));
        return TRUE;
    } catch (const CWinException&) {
        return FALSE;
    }
}

bool CWinClass::IsRegistered(std::u16string_view className)
{
    return RegisteredClasses().count(Folded(className)) != 0;
}

CWin::CWin() = default;

// A derived class that must see WM_DESTROY or WM_NCDESTROY in its own WndProc has to call Destroy
// before this destructor is reached.
CWin::~CWin()
{
    // The derived parts are gone: the last messages end in the base procedure.
    if (GetSafeHwnd())
        Destroy();
}

HWND CWin::CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, UINT_PTR menuOrId, void* param)
{
    (void)exStyle;
    (void)param;
    try {
        CApp* app = CApp::GetApp();
        if (!app)
            throw CWinException(GetLastError(), u"CWin::Create ... Framework hasn't been started");
        // The catch below then answers the existing handle, so a non-null result alone does not
        // prove that this call made a window.
        if (IsWindow(GetSafeHwnd()))
            throw CWinException(GetLastError(), u"CWin::CreateEx ... Window already exists");
        const std::u16string name = className && *className ? className : u"Default Class Name .. .";
        if (!CWinClass::IsRegistered(name)) {
            CWinClass windowClass(name);
            if (!windowClass.Register())
                throw CWinException(GetLastError(), u"CWin::CreateEx ... Unable to create window");
        }
        // A null parent means a top-level window. A parent handle without a widget is an error,
        // found before the object is changed.
        QWidget* parentWidget = parent ? orquil::widgets::WidgetFromHandle(parent) : nullptr;
        if (parent && !parentWidget)
            throw CWinException(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), u"CWin::Create ... Failed to Create Window");
        if (parentWidget)
            setParent(parentWidget);
        if (windowName)
            setWindowTitle(QString::fromUtf16(windowName));
        // One CW_USEDEFAULT among the four values is enough to leave both place and size to the
        // widget layer.
        if (width != CW_USEDEFAULT && height != CW_USEDEFAULT && x != CW_USEDEFAULT && y != CW_USEDEFAULT)
            setGeometry(x, y, width, height);
        // The argument is a control id only for a child window; otherwise it stands for a menu,
        // and the id becomes 0.
        SetDlgCtrlID((style & WS_CHILD) ? static_cast<int>(menuOrId) : 0);
        // Child windows need no name of their own to be found; top-level ones are found by class.
        const HWND hwnd = CreateHandle(parentWidget ? std::u16string_view{} : std::u16string_view(name),
                                       windowName ? std::u16string_view(windowName) : std::u16string_view{}, this);
        if (!hwnd)
            throw CWinException(GetLastError(), u"CWin::Create ... Failed to Create Window");
        m_parent = parent;
        if (style & WS_VISIBLE)
            show();
        // Runs last, so an override finds the handle bound, the parent stored and a visible window
        // already shown.
        OnWindowCreated();
        return hwnd;
    } catch (const CWinException&) {
        return GetSafeHwnd();
    }
}

HWND CWin::Create(HWND parent)
{
    CWinClass windowClass(u"Default CWin");
    if (!windowClass.Register())
        return GetSafeHwnd();
    return CreateEx(0, u"Default CWin", u"", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, 0, nullptr);
}

BOOL CWin::Destroy()
{
    // The handle is saved before DestroyHandle ends the binding. It then travels in wParam, where
    // WindowProc picks it up for WM_NCDESTROY.
    const HWND hwnd = GetSafeHwnd();
    if (!hwnd)
        return FALSE;
    hide();
    DestroyHandle();
    // The layer ends with WM_DESTROY; the framework's last message drops the map entry.
    WindowProc(WM_NCDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
    m_parent = nullptr;
    return TRUE;
}

HWND CWin::GetTopAncestor(HWND hwnd) const
{
    QWidget* widget = orquil::widgets::WidgetFromHandle(hwnd);
    if (!widget)
        return hwnd;
    HWND top = hwnd;
    // Widgets without a handle are passed over, and the walk stops at the first ancestor that is
    // itself a window. An unknown handle was answered unchanged above.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (const HWND h = orquil::widgets::HandleFromWidget(w))
            top = h;
        if (w->isWindow())
            break;
    }
    return top;
}

CWin* CWin::FindWindowObject(HWND hwnd)
{
    if (!hwnd)
        return this;
    CApp* app = CApp::GetApp();
    return app ? app->FindObject(hwnd) : nullptr;
}

BOOL CWin::MoveWindow(const RECT& rect, BOOL repaint)
{
    // Right and bottom are edges, not sizes: {10, 20, 110, 70} becomes a window of 100 by 50 at
    // 10, 20.
    return MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

BOOL CWin::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (!GetSafeHwnd())
        return FALSE;
    setGeometry(x, y, width, height);
    if (repaint)
        update();
    return TRUE;
}

void CWin::SetParent(HWND parent)
{
    try {
        QWidget* parentWidget = orquil::widgets::WidgetFromHandle(parent);
        if (!parentWidget)
            throw CWinException(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), u"CWin::SetParent ... Failed to set parent");
        m_parent = parent;
        if (GetSafeHwnd()) {
            // Qt hides a widget when its parent changes, so the visibility is read before and
            // restored after. Without a window only m_parent is recorded.
            const bool visible = isVisible();
            setParent(parentWidget);
            setVisible(visible);
        }
    } catch (const CWinException&) {
    }
}

// TRUE means that the object has a window, not that it was visible before. Commands without a case
// of their own, such as 1 or 5, just show it.
BOOL CWin::ShowWindow(int showCommand)
{
    if (!GetSafeHwnd())
        return FALSE;
    switch (showCommand) {
    case kShowHide: hide(); break;
    case kShowMinimized:
    case kShowMinNoActive: showMinimized(); break;
    case kShowMaximized: showMaximized(); break;
    case kShowRestore: showNormal(); break;
    default: show(); break;
    }
    update();
    return TRUE;
}

LRESULT CWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CApp* app = CApp::GetApp();
    HWND hwnd = GetSafeHwnd();
    if (message == WM_NCDESTROY)
        hwnd = reinterpret_cast<HWND>(wParam);
    if (!app)
        return CWnd::WindowProc(message, wParam, lParam);
    // The entry is made before the lookup, so that WM_CREATE itself already reaches WndProc.
    if (message == WM_CREATE)
        app->AddWindow(hwnd, this);
    CWin* target = app->FindObject(hwnd);
    LRESULT result = 0;
    if (target) {
        try {
            result = target->WndProc(hwnd, message, wParam, lParam);
        } catch (...) {
            result = 0;
        }
    }
    // Removed after the dispatch, so the object still receives WM_NCDESTROY; this also happens
    // when its WndProc threw.
    if (message == WM_NCDESTROY)
        app->RemoveWindow(hwnd);
    return result;
}

LRESULT CWin::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)hwnd;
    switch (message) {
    case WM_NOTIFY: return static_cast<LRESULT>(OnNotify(wParam, lParam));
    case WM_COMMAND: OnCommand(wParam, lParam); return 0;
    case WM_NCDESTROY: return 0;
    // Calls the CWnd version by name: this class's own WindowProc would dispatch back here without
    // end.
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

HWND CView::Create(HWND parent)
{
    CWinClass viewClass(u"View");
    // The result can be ignored, because CreateEx checks the registration again and fails there if
    // it is missing.
    viewClass.Register();
    return CreateEx(WS_EX_CLIENTEDGE, u"View", u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, 0, nullptr);
}
