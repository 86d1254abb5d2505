/*
 * Turns Qt events into Win32-style window messages and answers Win32-style window queries from Qt
 * widgets. Once a window has its handle, event() translates mouse, wheel and key input and passes
 * it to the virtual WindowProc. During that delivery a scoped CEventKeyState holds the event's
 * modifiers and buttons, so GetKeyState answers for the moment of the event, not of the call.
 * Other keys live in a table shared by the windows of the process, filled by key events and
 * cleared when focus is lost. Free functions map handles to widgets and back, and keep the
 * registry of window classes.
 */
#include "platform/widgets/CWnd.h"

#include "platform/gdi/CDC.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <array>
#include <atomic>
#include <map>
#include <string>

namespace {

orquil::widgets::KeyStateProvider g_keyState;
// Keys the windows saw go down and not yet up, by virtual key; modifiers and mouse buttons are
// asked of the event or of Qt instead.
std::array<std::atomic<bool>, 256> g_keysDown{};
// Thread-local, so a GetKeyState call on another thread does not see the event being delivered
// here and asks Qt instead.
thread_local bool g_eventStateActive = false;
thread_local Qt::KeyboardModifiers g_eventModifiers;
thread_local Qt::MouseButtons g_eventButtons;
HWND g_capture = nullptr;

std::map<std::u16string, orquil::widgets::WindowFactory>& WindowClasses()
{
    // Built on first use, so a registration made from a static initialiser elsewhere finds the map
    // ready whatever the initialisation order.
    static std::map<std::u16string, orquil::widgets::WindowFactory> classes;
    return classes;
}

std::u16string Folded(std::u16string_view name)
{
    // Folds ASCII letters only: "TreeView" becomes "treeview", while an accented capital stays as
    // it is and so still tells two names apart.
    std::u16string out(name);
    for (auto& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

// Alt has no flag in this word; handlers that need it ask GetKeyState(VK_MENU).
WPARAM KeyFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (buttons & Qt::XButton1)
        flags |= MK_XBUTTON1;
    if (buttons & Qt::XButton2)
        flags |= MK_XBUTTON2;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

LPARAM PointParam(int x, int y)
{
    // Each coordinate is cut to 16 signed bits, x in the low word: (-5, 10) gives 0x000AFFFB. A
    // handler must read the words back as SHORT, or -5 turns into 65531.
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Enter, Escape, F2 and Delete stay with Qt in the window layer: dialogs, edits and the parents'
// shortcuts take them.
bool CwndKeyStaysWithQt(int vk)
{
    // Zero stands for a key without a mapping in VirtualKeyFromQtKey. Tab is one of these, so Qt's
    // focus traversal keeps working.
    return vk == 0 || vk == 0x0D || vk == 0x1B || vk == 0x71 || vk == 0x2E;
}

} // namespace

CWnd::CWnd(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would not
    // arrive for plain hovering.
    setMouseTracking(true);
}

CWnd::~CWnd()
{
    // Derived parts are already destroyed here, so a virtual call made during this step no longer
    // reaches a subclass's override.
    DestroyHandle();
}

BOOL CWnd::Create(std::u16string_view className, const RECT& rect, QWidget* parent, int id)
{
    // Reparenting comes before setGeometry because setParent moves the widget to (0, 0) of its new
    // parent and hides it. A null parent leaves the present one in place.
    if (parent && parentWidget() != parent)
        setParent(parent);
    m_id = id;
    setProperty("controlId", id);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return CreateHandle(className, {}, this) != nullptr;
}

namespace {

// The window whose wheel turn is being delivered, and whether its own handling left the turn to
// the default. Kept per delivery, so that a turn one window hands to another is told apart.
CWnd* g_wheelWindow = nullptr;
bool g_wheelLeftToDefault = false;

// Ignores a window other than the one being delivered to. A handler that calls another window's
// WindowProc directly therefore does not have its own turn marked as left over.
void NoteWheelLeftToDefault(CWnd* window)
{
    if (window == g_wheelWindow)
        g_wheelLeftToDefault = true;
}

/// Whether the window took the turn.
bool DeliverWheel(CWnd* window, WPARAM wParam, LPARAM lParam)
{
    // The outer delivery's state is saved because a handler may start a nested one. If A hands the
    // turn to B and B leaves it to the default, B's delivery returns false, yet A's flag comes
    // back as it was and A still counts as having taken the turn.
    CWnd* const outerWindow = g_wheelWindow;
    const bool outerLeft = g_wheelLeftToDefault;
    g_wheelWindow = window;
    g_wheelLeftToDefault = false;
    window->WindowProc(WM_MOUSEWHEEL, wParam, lParam);
    // Taken is the assumption: only reaching CWnd::WindowProc with this message clears it. An
    // override that handles the wheel must not call the base as well, and its return value plays
    // no part.
    const bool taken = !g_wheelLeftToDefault;
    g_wheelWindow = outerWindow;
    g_wheelLeftToDefault = outerLeft;
    return taken;
}

} // namespace

LRESULT CWnd::WindowProc(UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_MOUSEWHEEL: NoteWheelLeftToDefault(this); return 0;
    default: return 0;
    }
}

RECT CWnd::GetClientRect() const
{
    return RECT{0, 0, width(), height()};
}

void CWnd::Invalidate(BOOL)
{
    update();
}

void CWnd::InvalidateRect(const RECT* rect, BOOL)
{
    if (!rect)
        update();
    else
        update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
}

void CWnd::UpdateWindow()
{
    repaint();
}

bool CWnd::event(QEvent* e)
{
    // Without a handle no messages are sent, so events during construction or after the handle is
    // gone get plain Qt treatment.
    if (!GetSafeHwnd())
        return QWidget::event(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        orquil::widgets::CEventKeyState state(me->modifiers(), me->buttons());
        const QPoint p = me->position().toPoint();
        UINT msg = WM_MOUSEMOVE;
        const bool right = me->button() == Qt::RightButton;
        if (e->type() == QEvent::MouseButtonPress)
            msg = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        else if (e->type() == QEvent::MouseButtonRelease)
            msg = right ? WM_RBUTTONUP : WM_LBUTTONUP;
        else if (e->type() == QEvent::MouseButtonDblClick)
            msg = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
        // QWidget::event is bypassed, so mousePressEvent and its kin do not run and the event does
        // not travel on to the parent widget. WindowProc's result is ignored.
        WindowProc(msg, KeyFlags(me->modifiers(), me->buttons()), PointParam(p.x(), p.y()));
        return true;
    }
    case QEvent::Leave: WindowProc(WM_MOUSELEAVE, 0, 0); return QWidget::event(e);
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        orquil::widgets::CEventKeyState state(we->modifiers(), we->buttons());
        // The vertical turn wins; the horizontal one is used only when there is no vertical
        // movement.
        const int delta = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
        // Wheel messages carry screen coordinates, unlike the mouse messages above, which carry
        // client ones.
        const QPoint g = we->globalPosition().toPoint();
        // The turn sits in the high word as a signed 16-bit value: -120 becomes 0xFF88, giving
        // 0xFF880000 when no key or button is held. The cast through WORD keeps the sign from
        // spilling into higher bits.
        const WPARAM wParam = (static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(delta))) << 16) |
                              KeyFlags(we->modifiers(), we->buttons());
        if (DeliverWheel(this, wParam, PointParam(g.x(), g.y())))
            return true;
        // Left to the default handling: the turn goes on to the parent widget, as an unhandled
        // wheel message goes to the parent window.
        we->ignore();
        return false;
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        orquil::widgets::CEventKeyState state(ke->modifiers(), QGuiApplication::mouseButtons());
        const int vk = orquil::widgets::VirtualKeyFromQtKey(ke->key());
        // Noted before the check below, so GetKeyState also knows of keys that stay with Qt.
        orquil::widgets::NoteKeyState(vk, true);
        if (CwndKeyStaysWithQt(vk))
            return QWidget::event(e);
        // Every auto-repeated press arrives as a further WM_KEYDOWN, each with a repeat count of
        // 1.
        WindowProc(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
        return true;
    }
    case QEvent::KeyRelease: {
        // An auto-repeated key is still held.
        auto* ke = static_cast<QKeyEvent*>(e);
        if (!ke->isAutoRepeat())
            orquil::widgets::NoteKeyState(orquil::widgets::VirtualKeyFromQtKey(ke->key()), false);
        return QWidget::event(e);
    }
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        // The releases go to another window now.
        orquil::widgets::ForgetKeyStates();
        return QWidget::event(e);
    default: return QWidget::event(e);
    }
}

void CWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The CDC is declared after the painter it draws with and so is destroyed first; keep this
    // order.
    CDC dc(&painter);
    OnPaint(&dc);
}

void CWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (GetSafeHwnd()) {
        // OnSize is called separately, since WindowProc has no case for WM_SIZE. An override that
        // handles the message cannot hold OnSize back.
        WindowProc(WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width()), static_cast<WORD>(height())));
        OnSize(width(), height());
    }
}

namespace orquil::widgets {

QWidget* WidgetFromHandle(HWND hwnd)
{
    return qobject_cast<QWidget*>(orquil::window::GetWindowObject(hwnd));
}

HWND HandleFromWidget(const QWidget* widget)
{
    // Climbs to the nearest CWnd that has a handle, so a plain Qt child, such as the viewport
    // inside a tree control, answers with its control's handle. GetParent and WindowFromPoint rely
    // on this.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* wnd = dynamic_cast<const CWnd*>(w); wnd && wnd->GetSafeHwnd())
            return wnd->GetSafeHwnd();
    }
    return nullptr;
}

namespace {
QRect g_virtualScreenOverride;
} // namespace

QRect GetVirtualScreenRect()
{
    if (!g_virtualScreenOverride.isNull())
        return g_virtualScreenOverride;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

void SetVirtualScreenRectForTest(const QRect& rect)
{
    // A null rectangle, such as QRect(), ends the override and brings the real screen geometry
    // back.
    g_virtualScreenOverride = rect;
}

void SetKeyStateProvider(KeyStateProvider provider)
{
    g_keyState = std::move(provider);
}

void RegisterWindowClass(std::u16string_view name, WindowFactory factory)
{
    // emplace keeps the first factory: a later registration under the same name, or one differing
    // only in ASCII case, has no effect.
    WindowClasses().emplace(Folded(name), std::move(factory));
}

bool IsWindowClassRegistered(std::u16string_view name)
{
    return WindowClasses().count(Folded(name)) != 0;
}

QWidget* CreateRegisteredWindow(std::u16string_view name, QWidget* parent)
{
    auto it = WindowClasses().find(Folded(name));
    return it == WindowClasses().end() ? nullptr : it->second(parent);
}

// Must live as a scoped local. Saving the previous state lets deliveries nest, for instance when a
// handler runs an event loop, and the outer event's keys return once the inner one ends.
CEventKeyState::CEventKeyState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
    : m_previousActive(g_eventStateActive), m_previousModifiers(g_eventModifiers), m_previousButtons(g_eventButtons)
{
    g_eventStateActive = true;
    g_eventModifiers = modifiers;
    g_eventButtons = buttons;
}

CEventKeyState::~CEventKeyState()
{
    g_eventStateActive = m_previousActive;
    g_eventModifiers = m_previousModifiers;
    g_eventButtons = m_previousButtons;
}

int VirtualKeyFromQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_F2: return 0x71;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Menu: return 0x5D;
    default: break;
    }
    // Letters and digits use their character codes, so Key_C gives 'C' (0x43) whether or not Shift
    // is held.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    return 0;
}

void NoteKeyState(int virtualKey, bool down)
{
    // Slot 0 is refused because all unmapped keys share that code; one of them held down would
    // otherwise read as another.
    if (virtualKey > 0 && virtualKey < static_cast<int>(g_keysDown.size()))
        g_keysDown[static_cast<std::size_t>(virtualKey)].store(down, std::memory_order_relaxed);
}

void ForgetKeyStates()
{
    for (auto& key : g_keysDown)
        key.store(false, std::memory_order_relaxed);
}

} // namespace orquil::widgets

SHORT GetKeyState(int vk)
{
    // An installed provider replaces the whole lookup, event state and key table included.
    if (g_keyState)
        return g_keyState(vk);
    const Qt::KeyboardModifiers mods =
        g_eventStateActive ? g_eventModifiers : QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = g_eventStateActive ? g_eventButtons : QGuiApplication::mouseButtons();
    bool down = false;
    switch (vk) {
    case VK_CONTROL: down = mods & Qt::ControlModifier; break;
    case VK_SHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
    case VK_XBUTTON1: down = buttons & Qt::XButton1; break;
    case VK_XBUTTON2: down = buttons & Qt::XButton2; break;
    default:
        down = vk > 0 && vk < static_cast<int>(g_keysDown.size()) &&
               g_keysDown[static_cast<std::size_t>(vk)].load(std::memory_order_relaxed);
        break;
    }
    // The high bit makes the SHORT negative, so both a test for < 0 and one with & 0x8000 work.
    // The low toggle bit is not reported here.
    return down ? static_cast<SHORT>(0x8000) : 0;
}

HWND GetParent(HWND hwnd)
{
    QWidget* w = orquil::widgets::WidgetFromHandle(hwnd);
    return w && w->parentWidget() ? orquil::widgets::HandleFromWidget(w->parentWidget()) : nullptr;
}

BOOL IsChild(HWND parent, HWND child)
{
    QWidget* p = orquil::widgets::WidgetFromHandle(parent);
    QWidget* c = orquil::widgets::WidgetFromHandle(child);
    // A window is not its own child, and isAncestorOf stops at window boundaries, so a dialog
    // owned by the parent does not count either.
    return p && c && c != p && p->isAncestorOf(c);
}

BOOL IsWindowVisible(HWND hwnd)
{
    QWidget* w = orquil::widgets::WidgetFromHandle(hwnd);
    return w && w->isVisible();
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    QWidget* w = orquil::widgets::WidgetFromHandle(hwnd);
    if (!w || !rect)
        return FALSE;
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    *rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
    return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    const QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    QWidget* w = QApplication::widgetAt(QPoint(point.x, point.y));
    return w ? orquil::widgets::HandleFromWidget(w) : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    // Only the handle is recorded; event() does not consult it, and Qt goes on choosing which
    // widget receives the mouse.
    HWND previous = g_capture;
    g_capture = hwnd;
    return previous;
}

BOOL ReleaseCapture()
{
    g_capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    return g_capture;
}
