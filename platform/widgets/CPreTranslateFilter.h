#pragma once
// PreTranslateMessage for Qt windows. The filter watches the key presses of one top-level window
// (and of its floating dock panes), turns each into a Windows-shaped MSG (WM_KEYDOWN, or
// WM_SYSKEYDOWN with Alt or for F10; wParam the virtual key; lParam repeat count, scan code,
// extended, Alt and previous-state bits) and offers it to the target's PreTranslateMessage while
// GetKeyState answers the event's modifiers. It runs before Qt's shortcut handling: a key that
// PreTranslateMessage eats reaches neither a shortcut nor the focus widget. Keys that a focused
// text field uses are not offered: they stay in the field.
//
// Every real key press arrives at the window's QWindow; a press sent to a widget (QTest's widget
// form, QApplication::sendEvent) passes Qt's shortcut check first, and is offered there.

#include "platform/widgets/CCmdTarget.h"
#include "platform/widgets/CWnd.h"

#include <QKeyCombination>
#include <QObject>

#include <optional>
#include <span>

class QKeyEvent;

// Virtual keys beyond those of CWnd.h.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F24 = 0x87;

/// When the message is a key-down whose virtual key and modifier state (GetKeyState) match an
/// entry with FVIRTKEY, runs the entry's command through the target (ExecuteCommand: a disabled
/// command does not run) and answers TRUE: the key is used up. Entries without FVIRTKEY name
/// characters, which the key filter does not produce; they never match.
BOOL TranslateAccelerator(CCmdTarget* target, std::span<const ACCEL> table, const MSG* msg);

namespace orquil::widgets {

/// The virtual key of a Qt key; keypad keys (Qt::KeypadModifier) give the VK_NUMPAD keys and
/// their operators. 0 for a key with none.
int VirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

/// The key-down message of a key press for the window; none for a key without a virtual key.
std::optional<MSG> MakeKeyDownMessage(const QKeyEvent& event, HWND hwnd);

/// The accelerator entry of a key combination (FVIRTKEY with FSHIFT, FCONTROL, FALT as held;
/// a symbol typed with Shift on the US layout, such as '+', adds FSHIFT); none when the key has
/// no virtual key.
std::optional<ACCEL> AccelFromKeys(QKeyCombination keys, WORD command);

class CPreTranslateFilter final : public QObject {
public:
    /// Watches the window's key presses for the target; a child of the window, so it goes with it.
    CPreTranslateFilter(QWidget* topLevel, CCmdTarget* target);
    ~CPreTranslateFilter() override;
    CPreTranslateFilter(const CPreTranslateFilter&) = delete;
    CPreTranslateFilter& operator=(const CPreTranslateFilter&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The press offered last, until its key is released.
    struct Offered {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        bool eaten = false;
    };

    /// The frame's window, a floating pane of it, or a widget in one of them.
    bool IsWatched(const QObject* receiver) const;
    bool Offer(const QKeyEvent& event);
    bool WasOffered(const QKeyEvent& event) const;

    QWidget* m_topLevel;
    std::weak_ptr<CCmdTarget* const> m_target;
    std::optional<Offered> m_offered;
};

} // namespace orquil::widgets
