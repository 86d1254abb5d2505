#pragma once
// The program's push button: a vertical gradient face with a soft edge glow while hot, a one-pixel
// frame per state (square or rounded), and a centred, word-wrapped caption. Every colour derives
// from four base colours: face, text, shadow and highlight.

#include "ui/controls/CButtonST.h"

#include <array>
#include <string>

// Sent to the hover listener after each border drawing: the mouse is over the button, or not.
inline constexpr UINT ZELBUTTON_MSG_HOVER = 4982;
inline constexpr UINT ZELBUTTON_MSG_NOHOVER = 4983;

class CZELButtonST : public CButtonST {
public:
    /// Indices of the gradient colour set.
    enum {
        AccentGlow = 0,
        AccentTop,
        AccentBottom,
        AccentPressedTop,
        AccentPressedBottom,
        NormalGlow,
        NormalTop,
        NormalBottom,
        PressedTop,
        PressedBottom,
        GradientColorCount
    };

    explicit CZELButtonST(QWidget* parent = nullptr);
    ~CZELButtonST() override;

    void SetButtonColors(COLORREF face, COLORREF text, COLORREF shadow, COLORREF highlight, BOOL repaint);
    void SetHighlightColor(COLORREF highlight, BOOL repaint);
    void SetFocusBorder(BOOL on, BOOL repaint);
    void SetPressedBorder(BOOL on, BOOL repaint);
    void SetStateBorder(BOOL on, BOOL repaint);
    void SetRoundedBorder(BOOL on, BOOL repaint);
    void SetShaded(BOOL on, BOOL repaint);
    void SetStateColors(BOOL on, BOOL repaint);
    void SetSkipErase(BOOL on) { m_skipErase = on; }
    void SetGradientColors(const COLORREF colors[GradientColorCount]);
    void GetGradientColors(COLORREF colors[GradientColorCount]) const;

    /// With hyphen wrap: a space after the first hyphen when it stands at position 2 or later,
    /// before the last character, inside a word longer than 15 characters.
    static std::u16string InsertSpaceAfterHyphen(std::u16string_view text);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Set by owners; read at each drawing.
    BOOL m_accent = FALSE;
    BOOL m_noGlow = FALSE;
    BOOL m_hyphenWrap = FALSE;
    /// Sent to the parent on button down (lParam 1) and up (0) with the control id; 0 sends nothing.
    UINT m_notifyMessage = 0;
    /// Told whether the mouse is over the button after each border drawing; null tells nobody.
    HWND m_hoverListener = nullptr;

protected:
    void OnSysColorChange() override {}
    DWORD OnDrawBackground(CDC* dc, const RECT* rect) override;
    DWORD OnDrawBorder(CDC* dc, const RECT* rect) override;
    void DrawTheText(CDC* dc, std::u16string_view title, const RECT* item, RECT* caption, BOOL pressed,
                     BOOL disabled) override;

private:
    void ComputeGradientColors();
    void Repaint(BOOL repaint);

    COLORREF m_shadowColor;
    COLORREF m_highlightColor;
    COLORREF m_faceColor;
    COLORREF m_textColor;
    BOOL m_focusBorder = FALSE;
    BOOL m_pressedBorder = FALSE;
    BOOL m_stateBorder = FALSE;
    BOOL m_roundedBorder = FALSE;
    BOOL m_shaded = TRUE;
    BOOL m_stateColors = TRUE;
    BOOL m_skipErase = FALSE;
    // Opaque ARGB, ready for the gradient brushes.
    std::array<QRgb, GradientColorCount> m_gradient{};
};
