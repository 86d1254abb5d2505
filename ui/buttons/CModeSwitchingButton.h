#pragma once
// The glossy button of the mode bar: a two-band gradient face in the selected, pressed or normal
// look, a soft glow along its edges while the mouse is on it, and its caption centred.

#include "platform/widgets/CWnd.h"

#include <QFont>
#include <QPushButton>

#include <array>

class CModeSwitchingButton : public QPushButton, public CWindowBase {
public:
    /// Colours (ARGB 0xAARRGGBB), in order.
    enum ColorIndex {
        Background = 0,
        Unused = 1,
        Glow = 2,
        NormalUpperTop = 3,
        NormalUpperBottom,
        NormalLowerTop,
        NormalLowerBottom,
        SelectedUpperTop,
        SelectedUpperBottom,
        SelectedLowerTop,
        SelectedLowerBottom,
        PressedUpperTop,
        PressedUpperBottom,
        PressedLowerTop,
        PressedLowerBottom,
        NormalText,
        HoverText,
        PressedText,
        SelectedText,
        ColorCount
    };

    explicit CModeSwitchingButton(QWidget* parent = nullptr);
    ~CModeSwitchingButton() override;

    BOOL Create(const std::u16string& caption, const RECT& rect, QWidget* parent, int id);

    /// The caption font.
    void SetFont(const QFont& font) { m_font = font; }
    void SetColors(const std::array<DWORD, ColorCount>& colors) { m_colors = colors; }
    /// The padding and, from it, the glow width (a quarter, truncated).
    void SetHorizontalPadding(int padding);
    void SetVerticalPadding(int padding) { m_verticalPadding = padding; }
    void SetSelected(int selected);
    int GetSelected() const { return m_selected; }
    int IsHover() const { return m_hover; }
    int GetGlowWidth() const { return m_glowWidth; }
    /// The caption's measured box grown by the paddings.
    RECT GetIdealSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont m_font;
    int m_horizontalPadding = 0;
    int m_verticalPadding = 0;
    int m_selected = 0;
    std::array<DWORD, ColorCount> m_colors;
    int m_hover = 0;
    int m_pressed = 0;
    int m_glowWidth = 1;
};
