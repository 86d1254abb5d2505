#pragma once
// A window of the program as a Qt widget with a handle: Qt's input, size and paint events reach
// WindowProc as Windows-shaped messages (client coordinates, MK_ key flags, virtual-key codes), and a
// few window functions answer for handles (parent, visibility, rectangles, capture, key state).

#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QWidget>

#include <functional>
#include <string_view>

class CDC;

// Key flags of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr WPARAM MK_XBUTTON1 = 0x0020;
inline constexpr WPARAM MK_XBUTTON2 = 0x0040;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_XBUTTON1 = 0x05;
inline constexpr int VK_XBUTTON2 = 0x06;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;

inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONUP = 0x0208;

// Scroll bar codes.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr int WHEEL_DELTA = 120;

class CWnd : public QWidget, public CWindowBase {
public:
    explicit CWnd(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CWnd() override;

    /// Gives the widget its handle (WM_CREATE reaches WindowProc), its control id and geometry.
    BOOL Create(std::u16string_view className, const RECT& rect, QWidget* parent, int id);
    int GetDlgCtrlID() const { return m_id; }
    /// Gives a created window another control id (windows that create themselves take 0).
    void SetDlgCtrlID(int id)
    {
        m_id = id;
        setProperty("controlId", id);
    }

    /// Dispatches the translated messages to the handlers below; others answer 0.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Default() { return 0; }

    RECT GetClientRect() const;
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();

protected:
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    /// Paints through the device context (a painter on the widget, or on an image when grabbed).
    virtual void OnPaint(CDC* dc) { (void)dc; }
    virtual void OnSize(int cx, int cy)
    {
        (void)cx;
        (void)cy;
    }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_id = 0;
};

namespace orquil::widgets {

/// The widget of a handle; null for a stale handle or one that is no widget.
QWidget* WidgetFromHandle(HWND hwnd);
/// The handle of a widget or of its nearest ancestor that has one.
HWND HandleFromWidget(const QWidget* widget);

/// The virtual key of a Qt key (arrows, page keys, Home/End, Space, Shift, Ctrl, Enter, Escape,
/// F2, Delete, letters and digits); 0 for any other key.
int VirtualKeyFromQtKey(int qtKey);

/// Records a key going down or up as a window saw it (0 and keys without a virtual key are
/// ignored); GetKeyState answers from this for every key but modifiers and mouse buttons.
void NoteKeyState(int virtualKey, bool down);
/// Every recorded key reads as up again (the keyboard went to another window).
void ForgetKeyStates();

/// Key state as GetKeyState answers it: a function of the virtual key, high bit when down.
using KeyStateProvider = std::function<SHORT(int)>;
/// Replaces the key state (tests); an empty function restores the real one.
void SetKeyStateProvider(KeyStateProvider provider);

/// Registered window classes: a name makes a widget (template placeholders, CreateWindowExW).
using WindowFactory = std::function<QWidget*(QWidget* parent)>;
void RegisterWindowClass(std::u16string_view name, WindowFactory factory);
bool IsWindowClassRegistered(std::u16string_view name);
QWidget* CreateRegisteredWindow(std::u16string_view name, QWidget* parent);

/// The virtual screen (SM_XVIRTUALSCREEN and friends): all screens together; replaceable in tests.
QRect GetVirtualScreenRect();
void SetVirtualScreenRectForTest(const QRect& rect);

/// The key state while a translated input message is handled (set by the layer).
class CEventKeyState {
public:
    explicit CEventKeyState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    ~CEventKeyState();
    CEventKeyState(const CEventKeyState&) = delete;
    CEventKeyState& operator=(const CEventKeyState&) = delete;

private:
    bool m_previousActive;
    Qt::KeyboardModifiers m_previousModifiers;
    Qt::MouseButtons m_previousButtons;
};

} // namespace orquil::widgets

SHORT GetKeyState(int virtualKey);
HWND GetParent(HWND hwnd);
BOOL IsChild(HWND parent, HWND child);
BOOL IsWindowVisible(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetCursorPos(POINT* point);
/// The window under a screen point: the deepest widget there with a handle (or its ancestor's).
HWND WindowFromPoint(POINT point);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
