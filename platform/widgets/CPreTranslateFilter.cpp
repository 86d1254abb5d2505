#include "platform/widgets/CPreTranslateFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWindow>

namespace {

struct KeyMapping {
    int qtKey;
    int virtualKey;
    bool shifted; // typed with Shift on the US layout
};

// Keys whose virtual key is not a letter, a digit or a function key.
constexpr KeyMapping kKeys[] = {
    {Qt::Key_Backspace, VK_BACK, false},
    {Qt::Key_Tab, VK_TAB, false},
    {Qt::Key_Backtab, VK_TAB, false},
    {Qt::Key_Clear, 0x0C, false},
    {Qt::Key_Return, 0x0D, false},
    {Qt::Key_Enter, 0x0D, false},
    {Qt::Key_Shift, VK_SHIFT, false},
    {Qt::Key_Control, VK_CONTROL, false},
    {Qt::Key_Alt, VK_MENU, false},
    {Qt::Key_Pause, 0x13, false},
    {Qt::Key_CapsLock, 0x14, false},
    {Qt::Key_Escape, 0x1B, false},
    {Qt::Key_Space, VK_SPACE, false},
    {Qt::Key_PageUp, VK_PRIOR, false},
    {Qt::Key_PageDown, VK_NEXT, false},
    {Qt::Key_End, VK_END, false},
    {Qt::Key_Home, VK_HOME, false},
    {Qt::Key_Left, VK_LEFT, false},
    {Qt::Key_Up, VK_UP, false},
    {Qt::Key_Right, VK_RIGHT, false},
    {Qt::Key_Down, VK_DOWN, false},
    {Qt::Key_Print, 0x2C, false},
    {Qt::Key_Insert, VK_INSERT, false},
    {Qt::Key_Delete, VK_DELETE, false},
    {Qt::Key_Help, 0x2F, false},
    {Qt::Key_Meta, 0x5B, false},
    {Qt::Key_Menu, 0x5D, false},
    {Qt::Key_NumLock, 0x90, false},
    {Qt::Key_ScrollLock, 0x91, false},
    {Qt::Key_Semicolon, 0xBA, false},
    {Qt::Key_Colon, 0xBA, true},
    {Qt::Key_Equal, 0xBB, false},
    {Qt::Key_Plus, 0xBB, true},
    {Qt::Key_Comma, 0xBC, false},
    {Qt::Key_Less, 0xBC, true},
    {Qt::Key_Minus, 0xBD, false},
    {Qt::Key_Underscore, 0xBD, true},
    {Qt::Key_Period, 0xBE, false},
    {Qt::Key_Greater, 0xBE, true},
    {Qt::Key_Slash, 0xBF, false},
    {Qt::Key_Question, 0xBF, true},
    {Qt::Key_QuoteLeft, 0xC0, false},
    {Qt::Key_AsciiTilde, 0xC0, true},
    {Qt::Key_BracketLeft, 0xDB, false},
    {Qt::Key_BraceLeft, 0xDB, true},
    {Qt::Key_Backslash, 0xDC, false},
    {Qt::Key_Bar, 0xDC, true},
    {Qt::Key_BracketRight, 0xDD, false},
    {Qt::Key_BraceRight, 0xDD, true},
    {Qt::Key_Apostrophe, 0xDE, false},
    {Qt::Key_QuoteDbl, 0xDE, true},
    // The shifted digits of the US layout.
    {Qt::Key_Exclam, '1', true},
    {Qt::Key_At, '2', true},
    {Qt::Key_NumberSign, '3', true},
    {Qt::Key_Dollar, '4', true},
    {Qt::Key_Percent, '5', true},
    {Qt::Key_AsciiCircum, '6', true},
    {Qt::Key_Ampersand, '7', true},
    {Qt::Key_Asterisk, '8', true},
    {Qt::Key_ParenLeft, '9', true},
    {Qt::Key_ParenRight, '0', true},
};

// Operators of the keypad.
constexpr KeyMapping kKeypadKeys[] = {
    {Qt::Key_Asterisk, 0x6A, false}, {Qt::Key_Plus, 0x6B, false},  {Qt::Key_Minus, 0x6D, false},
    {Qt::Key_Period, 0x6E, false},   {Qt::Key_Comma, 0x6E, false}, {Qt::Key_Slash, 0x6F, false},
};

const KeyMapping* FindMapping(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier)
        for (const KeyMapping& mapping : kKeypadKeys)
            if (mapping.qtKey == qtKey)
                return &mapping;
    for (const KeyMapping& mapping : kKeys)
        if (mapping.qtKey == qtKey)
            return &mapping;
    return nullptr;
}

// Keys of the navigation block (and the keypad's Enter): the extended-key bit of lParam.
bool IsExtendedKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    switch (qtKey) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: return !(modifiers & Qt::KeypadModifier);
    case Qt::Key_Enter: return true;
    default: return false;
    }
}

bool IsKeyDown(int virtualKey)
{
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

// The handle of the widget or of its nearest ancestor in the same window that has one.
HWND NearestHandle(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (const auto* window = dynamic_cast<const CWindowBase*>(w); window && window->GetSafeHwnd())
            return window->GetSafeHwnd();
    return nullptr;
}

QWidget* WidgetOfWindow(const QWindow* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

} // namespace

BOOL TranslateAccelerator(CCmdTarget* target, std::span<const ACCEL> table, const MSG* msg)
{
    if (!target || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    BYTE held = FVIRTKEY;
    if (IsKeyDown(VK_SHIFT))
        held |= FSHIFT;
    if (IsKeyDown(VK_CONTROL))
        held |= FCONTROL;
    if (IsKeyDown(VK_MENU))
        held |= FALT;
    constexpr BYTE kMatched = FVIRTKEY | FSHIFT | FCONTROL | FALT;
    for (const ACCEL& entry : table) {
        if ((entry.fVirt & FVIRTKEY) && entry.key == msg->wParam && (entry.fVirt & kMatched) == held) {
            target->ExecuteCommand(entry.cmd);
            return TRUE;
        }
    }
    return FALSE;
}

namespace orquil::widgets {

int VirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (modifiers & Qt::KeypadModifier) ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    const KeyMapping* mapping = FindMapping(qtKey, modifiers);
    return mapping ? mapping->virtualKey : 0;
}

std::optional<MSG> MakeKeyDownMessage(const QKeyEvent& event, HWND hwnd)
{
    const int virtualKey = VirtualKeyOfQtKey(event.key(), event.modifiers());
    if (virtualKey == 0)
        return std::nullopt;
    // Qt leaves a modifier key's own modifier out of its press.
    const bool alt = (event.modifiers() & Qt::AltModifier) || event.key() == Qt::Key_Alt;
    MSG msg;
    msg.hwnd = hwnd;
    // Windows makes F10 a system key, as it does every key held with Alt.
    msg.message = alt || virtualKey == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = static_cast<WPARAM>(virtualKey);
    LPARAM lParam = 1; // repeat count: every press is a message of its own
    lParam |= static_cast<LPARAM>(event.nativeScanCode() & 0xFF) << 16;
    if (IsExtendedKey(event.key(), event.modifiers()))
        lParam |= LPARAM{1} << 24;
    if (alt)
        lParam |= LPARAM{1} << 29;
    if (event.isAutoRepeat())
        lParam |= LPARAM{1} << 30;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(event.timestamp());
    const QPoint cursor = QCursor::pos();
    msg.pt = POINT{cursor.x(), cursor.y()};
    return msg;
}

std::optional<ACCEL> AccelFromKeys(QKeyCombination keys, WORD command)
{
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    const int key = keys.key();
    const int virtualKey = VirtualKeyOfQtKey(key, modifiers);
    if (virtualKey == 0)
        return std::nullopt;
    ACCEL accel;
    accel.fVirt = FVIRTKEY;
    const KeyMapping* mapping = FindMapping(key, modifiers);
    if ((modifiers & Qt::ShiftModifier) || (mapping && mapping->shifted && !(modifiers & Qt::KeypadModifier)))
        accel.fVirt |= FSHIFT;
    if (modifiers & Qt::ControlModifier)
        accel.fVirt |= FCONTROL;
    if (modifiers & Qt::AltModifier)
        accel.fVirt |= FALT;
    accel.key = static_cast<WORD>(virtualKey);
    accel.cmd = command;
    return accel;
}

CPreTranslateFilter::CPreTranslateFilter(QWidget* topLevel, CCmdTarget* target)
    : QObject(topLevel), m_topLevel(topLevel),
      m_target(target ? target->GetWeakRef() : std::weak_ptr<CCmdTarget* const>())
{
    // Shortcuts are matched before any widget's filter sees the key: only an application filter
    // comes first.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

CPreTranslateFilter::~CPreTranslateFilter()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CPreTranslateFilter::IsWatched(const QObject* receiver) const
{
    const QWidget* window = nullptr;
    if (receiver->isWindowType())
        window = WidgetOfWindow(static_cast<const QWindow*>(receiver));
    else if (receiver->isWidgetType())
        window = static_cast<const QWidget*>(receiver)->window();
    // The frame itself, or one of its panes floating in a window of its own.
    for (const QWidget* widget = window; widget; widget = widget->parentWidget()) {
        if (widget == m_topLevel)
            return true;
        if (!qobject_cast<const QDockWidget*>(widget))
            return false;
    }
    return false;
}

bool CPreTranslateFilter::Offer(const QKeyEvent& event)
{
    const std::shared_ptr<CCmdTarget* const> target = m_target.lock();
    if (!target)
        return false;
    QWidget* focus = QApplication::focusWidget();
    std::optional<MSG> msg = MakeKeyDownMessage(event, NearestHandle(focus ? focus : m_topLevel));
    if (!msg)
        return false;
    const CEventKeyState keyState(event.modifiers(), QGuiApplication::mouseButtons());
    return (*target)->PreTranslateMessage(&*msg) != FALSE;
}

bool CPreTranslateFilter::WasOffered(const QKeyEvent& event) const
{
    return m_offered && m_offered->key == event.key() && m_offered->modifiers == event.modifiers() &&
           m_offered->timestamp == event.timestamp();
}

namespace {

// Set while a text field is asked about a key: the question passes every frame's filter untouched.
thread_local bool t_askingEditor = false;

/// A widget the user types text into: a line, a text box, a spin box or an editable list.
bool TakesTypedText(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const auto* list = qobject_cast<const QComboBox*>(widget))
        return list->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

/// Whether the focus widget is a text field that uses the key.
bool EditorTakesKey(const QKeyEvent& key)
{
    QWidget* focus = QApplication::focusWidget();
    if (!TakesTypedText(focus) || t_askingEditor)
        return false;
    // Asked the way Qt asks before a shortcut: the field, and the filters of its owner, accept
    // the keys they use (text, Ctrl+A, the caret's keys, their own Escape or Enter).
    QKeyEvent question(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.nativeScanCode(),
                       key.nativeVirtualKey(), key.nativeModifiers(), key.text(), key.isAutoRepeat(),
                       static_cast<quint16>(key.count()));
    question.ignore();
    t_askingEditor = true;
    QCoreApplication::sendEvent(focus, &question);
    t_askingEditor = false;
    return question.isAccepted();
}

} // namespace

bool CPreTranslateFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (t_askingEditor || !IsWatched(watched))
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (type == QEvent::KeyRelease) {
        m_offered.reset();
        return false;
    }
    // One press is seen several times: Qt asks whether a shortcut may take it (ShortcutOverride,
    // to the window or, from QTest, to a widget), then delivers it to the window, which passes it
    // on to the focus widget and its parents. It is offered once, at the first sighting.
    if (WasOffered(key)) {
        if (type == QEvent::ShortcutOverride && m_offered->eaten)
            event->accept();
        return m_offered->eaten;
    }
    // A widget's press that skipped the shortcut check came after it: only the window offers one.
    if (type == QEvent::KeyPress && !watched->isWindowType())
        return false;
    // A key typed into a text field is the field's: no accelerator of the frame takes it.
    if (EditorTakesKey(key)) {
        m_offered = Offered{key.key(), key.modifiers(), key.timestamp(), false};
        return false;
    }
    const QPointer<CPreTranslateFilter> alive(this); // a command may close the window
    const bool eaten = Offer(key);
    if (!alive)
        return true;
    m_offered = Offered{key.key(), key.modifiers(), key.timestamp(), eaten};
    if (type == QEvent::ShortcutOverride && eaten)
        event->accept(); // no shortcut may take it
    return eaten;
}

} // namespace orquil::widgets
