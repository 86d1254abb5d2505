#pragma once
// A static text that looks and acts like a link: underlined, a hand cursor, another colour while
// the pointer is over it, an optional tool tip; a click opens its target with the desktop's
// default program or, in notify mode, only tells the parent (WM_USER+101 with the control id).

#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QLabel>

#include <functional>
#include <string>
#include <string_view>

inline constexpr UINT WM_HYPERLINK_CLICKED = WM_USER + 101;

class CMyHyperLink : public QLabel, public CWindowBase {
public:
    explicit CMyHyperLink(QWidget* parent = nullptr, int id = 0);
    ~CMyHyperLink() override;

    void SetNotifyParent(bool notify) { m_notifyParent = notify; }
    void SetHoverColor(COLORREF color);
    void SetNormalColor(COLORREF color);
    void EnableToolTip(bool enable);
    /// Ignored unless the tool tip is enabled.
    void SetToolTipText(std::u16string_view text);
    void SetTarget(std::u16string_view target) { m_target = target; }
    const std::u16string& GetTarget() const { return m_target; }
    void SetWindowText(std::u16string_view text);
    bool IsHovered() const { return m_hover; }
    bool IsVisited() const { return m_visited; }
    /// The colour the text is drawn in now.
    COLORREF CurrentTextColor() const { return m_hover ? m_hoverColor : m_normalColor; }

    /// Opens targets (ShellOpenFile by default); tests replace it.
    using Opener = std::function<BOOL(HWND owner, std::u16string_view target)>;
    static void SetOpenerForTest(Opener opener);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetHover(bool hover);
    void ApplyColor();

    bool m_notifyParent = false;
    bool m_toolTipEnabled = false;
    bool m_hover = false;
    bool m_visited = false;
    std::u16string m_toolTipText;
    std::u16string m_target;
    COLORREF m_hoverColor = 0x0000FF;  // red
    COLORREF m_normalColor = 0xFF0000; // blue
};
