#pragma once
// The viewer's menu bar: a row of items that open the frame's pop-up menus, drawn in the visual
// style, with the keyboard handling of a menu bar: Alt or F10 gives it the keyboard (the first
// item hot), the arrows move the hot item and wrap, Down, Enter or an item's letter opens its
// menu, Escape in a menu closes it and keeps the item hot, Escape on the bar gives the keyboard back.

#include "standalone/framework/Framework.h"

#include <vector>

class QMenu;

namespace orquil::standalone {

class CMenuBar : public CWin {
public:
    CMenuBar();
    ~CMenuBar() override;

    HWND Create(HWND parent) override;
    /// Mouse messages of the widget layer drive the buttons.
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The top-level pop-ups of the menu become the bar's items.
    void SetMenu(QMenu* menu);

    /// A key for the bar: key down (Alt with `system`), key up, or a character. True when the bar
    /// took it.
    bool OnKeyDown(int vk, bool system);
    bool OnKeyUp(int vk);
    /// A letter typed with Alt held: opens the menu it is the mnemonic of; false when none.
    bool OpenByMnemonic(int vk);

    int GetHotItem() const { return m_hot; }
    bool IsKeyboardMode() const { return m_keyboardMode; }
    /// The index of the item whose pop-up is open; -1 when none.
    int GetOpenItem() const { return m_open; }
    QMenu* GetPopup(int index) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    QRect ItemRect(int index) const;
    void OpenPopup(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnMove(const QPoint& point);
    void OnPress(const QPoint& point);
    int ItemAt(const QPoint& point) const;
    int ItemOfMnemonic(int vk) const;
    void LeaveKeyboardMode();

    std::vector<QMenu*> m_items;
    int m_hot = -1;
    int m_open = -1;
    bool m_keyboardMode = false;
    bool m_keyboardMenu = false;
    bool m_escaped = false;
    bool m_altDown = false;
    int m_switchTo = -1;
};

} // namespace orquil::standalone
