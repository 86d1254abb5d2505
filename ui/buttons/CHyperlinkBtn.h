#pragma once
// A link button: an alpha icon and a text on a gradient band; the text underlines and changes
// colour while the mouse is on the link, which shows the hand cursor. The parent hears of the
// mouse entering and leaving the link.

#include "platform/gdi/WinGdi.h"
#include "platform/widgets/CWnd.h"

#include <QFont>
#include <QPushButton>

#include <string>

/// Posted to the parent when the mouse enters the link (lParam: the button's handle).
inline constexpr UINT WM_HYPERLINKBTN_HOT = WM_USER + 1;
/// Posted to the parent when the mouse leaves it.
inline constexpr UINT WM_HYPERLINKBTN_COLD = WM_USER + 2;

class CHyperlinkBtn : public QPushButton, public CWindowBase {
public:
    explicit CHyperlinkBtn(QWidget* parent = nullptr);
    ~CHyperlinkBtn() override;

    BOOL Create(const RECT& rect, QWidget* parent, int id);

    void SetIconAndText(HINSTANCE module, UINT iconId, const std::u16string& text, int imageSize, BOOL bold,
                        BOOL underline);
    void SetIconAndText(HINSTANCE module, UINT iconId, UINT textId, int imageSize, BOOL bold, BOOL underline);
    void SetText(const std::u16string& text);
    void SetBackgroundColors(COLORREF first, COLORREF second);
    void SetTextColor(COLORREF color) { m_textColor = color; }
    void SetHoverTextColor(COLORREF color) { m_hoverTextColor = color; }

    BOOL IsHot() const { return m_hot; }
    BOOL IsPressed() const { return m_pressed; }
    int GetHotWidth() const { return m_hotWidth; }
    HBITMAP GetImage() const { return m_image; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect HotArea() const;
    void GoCold(bool restoreCursor);
    void RecomputeHotWidth();

    COLORREF m_background1;
    COLORREF m_background2;
    COLORREF m_textColor;
    COLORREF m_hoverTextColor;
    HBITMAP m_image = nullptr;
    std::u16string m_text;
    QFont m_font;
    QFont m_hoverFont;
    BOOL m_pressed = FALSE;
    BOOL m_hot = FALSE;
    int m_hotWidth = 0;
    BOOL m_bold = FALSE;
    int m_imageSize = 16;
};
