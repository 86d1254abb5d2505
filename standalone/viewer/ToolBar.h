#pragma once
// A flat tool bar of the viewer in the visual style: buttons with an image, a text or both; a
// click posts the button's command to the frame; buttons are enabled and disabled by command.

#include "standalone/framework/Framework.h"

#include <QIcon>
#include <QString>

#include <vector>

namespace orquil::standalone {

struct ToolButton {
    int command = 0;  // 0: a separator
    QString text;     // empty: an image-only button
    QIcon icon;       // null: a text-only button
    bool enabled = true;
    QString tip;      // shown when the pointer rests on the button; empty for none
};

/// The pictures the viewer draws for its own tool buttons, in the bar's text colour (disabled in
/// its grey): zoom in and out, fit, actual size, the two turns and full screen. Null for other
/// commands, which keep the desktop style's pictures.
QIcon ViewerToolPicture(int command);

class CToolBar : public CWin {
public:
    CToolBar();
    HWND Create(HWND parent) override;
    /// Mouse messages of the widget layer drive the buttons.
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetButtons(std::vector<ToolButton> buttons);
    void EnableButton(int command, bool enabled);
    bool IsButtonEnabled(int command) const;
    /// The button's picture; null for an unknown command or a text-only button.
    QIcon ButtonIcon(int command) const;
    /// The tip of the button at a point of the bar; empty over a separator or none.
    QString TipAt(const QPoint& point) const;
    /// The button's rectangle; empty for an unknown command.
    QRect ButtonRect(int command) const;
    int GetWidth() const;
    int GetHeight() const { return 32; }
    QSize sizeHint() const override { return QSize(GetWidth(), GetHeight()); }

protected:
    /// Tips of the buttons under the pointer.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void OnMove(const QPoint& point);
    void OnPress(const QPoint& point);
    void OnRelease(const QPoint& point);
    int ButtonWidth(const ToolButton& button) const;
    int IndexAt(const QPoint& point) const;
    QRect IndexRect(int index) const;

    std::vector<ToolButton> m_buttons;
    int m_hot = -1;
    int m_pressed = -1;
};

} // namespace orquil::standalone
