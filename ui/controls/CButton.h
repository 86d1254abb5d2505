#pragma once
// The push button window of the window layer: a QPushButton with a handle, a control id and the
// owner-draw cycle. With BS_OWNERDRAW the button paints itself through DrawItem (into a buffer,
// copied once); key presses pass PreTranslateMessage first; mouse input reaches WindowProc as
// WM_* messages before the button's own handling.

#include "platform/gdi/CDC.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QPushButton>

#include <string_view>

// Button styles.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr DWORD BS_TYPEMASK = 0x000F;

// Owner-draw actions and item states.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_HOTLIGHT = 0x0040;

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;

struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_BUTTON;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    CDC* hDC = nullptr;
    RECT rcItem{};
    std::uintptr_t itemData = 0;
};

namespace orquil::controls {

class CButton : public QPushButton, public CWindowBase {
public:
    explicit CButton(QWidget* parent = nullptr);
    ~CButton() override;

    /// Gives the button its caption, style, geometry, control id and handle; PreSubclassWindow runs
    /// before the handle exists, as for a control of a dialog template.
    BOOL Create(std::u16string_view caption, DWORD style, const RECT& rect, QWidget* parent, UINT id);
    int GetDlgCtrlID() const { return m_id; }
    DWORD GetButtonStyle() const { return m_style; }
    void SetButtonStyle(DWORD style, BOOL redraw = TRUE);
    std::u16string GetWindowText() const;
    RECT GetClientRect() const { return RECT{0, 0, width(), height()}; }
    void Invalidate(BOOL erase = TRUE);
    /// The handle of the nearest ancestor window that has one; null when none does.
    HWND GetParentHandle() const;
    BOOL IsHot() const { return m_hot; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void PreSubclassWindow() {}
    /// TRUE when the message was handled and goes no further.
    virtual BOOL PreTranslateMessage(MSG* message);
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    /// The system colours changed.
    virtual void OnSysColorChange() {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    UINT ItemState() const;

    int m_id = 0;
    DWORD m_style = BS_PUSHBUTTON;
    BOOL m_hot = FALSE;
};

} // namespace orquil::controls
