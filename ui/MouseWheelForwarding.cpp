/*
 * Routes mouse wheel turns to chosen windows instead of the widget Qt would give them to. An
 * application-wide event filter turns Qt events into hook calls, MouseWheelHookProc picks the
 * target, and SendMouseWheel sends it a WM_MOUSEWHEEL. With redirect on, every turn that has a
 * target is sent on; with it off, only turns over a registered window or its children are. The
 * lists, the redirect switch and the remembered target are process-wide and take no lock.
 */
#include "ui/MouseWheelForwarding.h"

#include "platform/widgets/CWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr int HC_ACTION = 0;

struct WheelState {
    int redirect = 0;
    std::array<HWND, MouseWheelListCapacity> windows{};
    int windowCount = 0;
    std::array<HWND, MouseWheelListCapacity> containers{};
    int containerCount = 0;
    // The window found for the latest wheel turn, reused until the cursor leaves cursorPoint.
    HWND cursorWindow = nullptr;
    POINT cursorPoint{-1, -1};
};

WheelState g_state;

// Stands in for the thread's mouse hook: sees every mouse move and wheel event of the application
// before the widget under the cursor does.
class CMouseHookFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const QPoint g = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            MOUSEHOOKSTRUCTEX info;
            info.pt = POINT{g.x(), g.y()};
            MouseWheelHookProc(HC_ACTION, WM_MOUSEMOVE, &info);
            return false;
        }
        // Qt also delivers wheel events to window objects that are no widgets; skipping those
        // avoids handling one turn twice.
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A purely sideways turn has y at 0, and its x is then used as the wheel distance.
        const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        const QPoint g = wheel->globalPosition().toPoint();
        MOUSEHOOKSTRUCTEX info;
        info.pt = POINT{g.x(), g.y()};
        info.hwnd = orquil::widgets::HandleFromWidget(static_cast<QWidget*>(watched));
        // The signed distance travels in the high word: -120 becomes 0xFF88 and then 0xFF880000.
        // Going through WORD keeps the sign bits from spreading.
        info.mouseData = static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(delta))) << 16;
        // Stays alive until the hook procedure returns, the span in which SendMouseWheel reads the
        // key states.
        orquil::widgets::CEventKeyState keys(wheel->modifiers(), wheel->buttons());
        return MouseWheelHookProc(HC_ACTION, WM_MOUSEWHEEL, &info) != 0;
    }
};

std::unique_ptr<CMouseHookFilter> g_hook;

bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Closes the gap and keeps the order, which matters for containers because the first match wins.
// The index must lie below count: removing index 0 from A, B, C leaves B, C and a null, with count
// 2.
void RemoveAt(std::array<HWND, MouseWheelListCapacity>& list, int& count, int index)
{
    std::copy(list.begin() + index + 1, list.begin() + count, list.begin() + index);
    list[--count] = nullptr;
}

int Find(const std::array<HWND, MouseWheelListCapacity>& list, int count, HWND hwnd)
{
    for (int i = 0; i < count; ++i) {
        if (list[i] == hwnd)
            return i;
    }
    return -1;
}

} // namespace

void EnableMouseWheelRedirect(int on)
{
    g_state.redirect = on;
    if (on) {
        if (!g_hook)
            InstallMouseWheelHooks();
    } else {
        RemoveMouseWheelHooks();
    }
}

// Duplicates are not looked for: a window added twice takes two places and needs two removals. A
// full list answers FALSE and changes nothing.
BOOL AddMouseWheelWindow(HWND hwnd)
{
    if (g_state.windowCount >= MouseWheelListCapacity)
        return FALSE;
    g_state.windows[g_state.windowCount++] = hwnd;
    if (!g_hook)
        InstallMouseWheelHooks();
    return TRUE;
}

BOOL RemoveMouseWheelWindow(HWND hwnd)
{
    const int index = Find(g_state.windows, g_state.windowCount, hwnd);
    if (index >= 0)
        RemoveAt(g_state.windows, g_state.windowCount, index);
    // The filter is dropped only when no window is left and redirect is off, since either one
    // still needs it.
    if (g_state.windowCount == 0 && g_state.redirect == 0)
        RemoveMouseWheelHooks();
    return index >= 0;
}

BOOL AddMouseWheelContainer(HWND hwnd)
{
    // Unlike the window list, a repeated container counts as success without a second entry, so
    // one removal is enough.
    if (Find(g_state.containers, g_state.containerCount, hwnd) >= 0)
        return TRUE;
    if (g_state.containerCount >= MouseWheelListCapacity)
        return FALSE;
    g_state.containers[g_state.containerCount++] = hwnd;
    return TRUE;
}

BOOL RemoveMouseWheelContainer(HWND hwnd)
{
    const int index = Find(g_state.containers, g_state.containerCount, hwnd);
    if (index < 0)
        return FALSE;
    RemoveAt(g_state.containers, g_state.containerCount, index);
    return TRUE;
}

void InstallMouseWheelHooks()
{
    // A 64-bit process never runs under WOW64, so there is no debug hook to count other hooks.
    if (g_hook || !QCoreApplication::instance())
        return;
    // Reached only when the application object exists; before that g_hook stays null, and a later
    // registration tries again.
    g_hook = std::make_unique<CMouseHookFilter>();
    QCoreApplication::instance()->installEventFilter(g_hook.get());
}

void RemoveMouseWheelHooks()
{
    if (g_hook && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(g_hook.get());
    g_hook.reset();
}

LRESULT MouseWheelHookProc(int code, WPARAM message, const MOUSEHOOKSTRUCTEX* info)
{
    if (code != HC_ACTION || !info)
        return 0;
    if (message == WM_MOUSEMOVE) {
        // A move event at an unchanged position keeps the remembered window; only a real move
        // forces a new lookup.
        if (info->pt != g_state.cursorPoint) {
            g_state.cursorWindow = nullptr;
            g_state.cursorPoint = info->pt;
        }
        return 0;
    }
    if (message != WM_MOUSEWHEEL)
        return 0;
    HWND target = nullptr;
    // A run of turns stays with the window it began on, even if scrolling brings another one under
    // the cursor. IsWindow drops a window destroyed in between.
    if (g_state.cursorWindow && IsWindow(g_state.cursorWindow)) {
        target = g_state.cursorWindow;
    } else {
        target = WindowFromPoint(info->pt);
        if (!target)
            target = info->hwnd;
        g_state.cursorWindow = target;
        g_state.cursorPoint = info->pt;
    }
    if (!target)
        return 0;
    if (g_state.redirect) {
        // The first registered container that is visible, holds the point and is the target or an
        // ancestor of it takes the turn. Without such a container the target itself gets it.
        for (int i = 0; i < g_state.containerCount; ++i) {
            HWND container = g_state.containers[i];
            RECT rect;
            if (IsWindowVisible(container) && GetWindowRect(container, &rect) && Contains(rect, info->pt) &&
                (container == target || IsChild(container, target))) {
                target = container;
                break;
            }
        }
        SendMouseWheel(target, info);
        // Any value but 0 makes the event filter swallow the Qt event, so the widget does not
        // scroll a second time.
        return 1;
    }
    // Climbs from the target through its parents, so the nearest registered window wins. If none
    // is found, 0 lets Qt deliver the event as usual.
    for (HWND w = target; w; w = GetParent(w)) {
        if (Find(g_state.windows, g_state.windowCount, w) >= 0) {
            SendMouseWheel(w, info);
            return 1;
        }
    }
    return 0;
}

BOOL SendMouseWheel(HWND target, const MOUSEHOOKSTRUCTEX* info)
{
    WPARAM keys = 0;
    const std::pair<int, WPARAM> map[] = {
        {VK_CONTROL, MK_CONTROL}, {VK_LBUTTON, MK_LBUTTON},   {VK_MBUTTON, MK_MBUTTON},  {VK_RBUTTON, MK_RBUTTON},
        {VK_SHIFT, MK_SHIFT},     {VK_XBUTTON1, MK_XBUTTON1}, {VK_XBUTTON2, MK_XBUTTON2}};
    for (const auto& [vk, flag] : map) {
        if (GetKeyState(vk) & 0x8000)
            keys |= flag;
    }
    // The high word returns the distance as packed by the event filter, and the low word holds the
    // MK_ flags.
    const WPARAM wParam = (static_cast<WPARAM>(HIWORD(info->mouseData)) << 16) | keys;
    // Screen position with y in the high word: x 300 and y 200 give 0x00C8012C. The WORD casts
    // keep a negative x from overwriting y.
    const LPARAM lParam =
        static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(info->pt.y)) << 16) | static_cast<WORD>(info->pt.x));
    SendMessageW(target, WM_MOUSEWHEEL, wParam, lParam);
    return TRUE;
}

namespace orquil::ui {

bool AreMouseWheelHooksInstalled()
{
    return g_hook != nullptr;
}

int MouseWheelWindowCount()
{
    return g_state.windowCount;
}

int MouseWheelContainerCount()
{
    return g_state.containerCount;
}

} // namespace orquil::ui
