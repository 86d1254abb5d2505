#pragma once
// The program's combo box. In flat mode it paints itself completely: a one-pixel border, a flat or
// banded drop button with a small arrow, and the selection's text, an override text or an italic
// hint, in eight colours the caller sets. Off, it is the standard combo box.

#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QComboBox>
#include <QFont>

#include <array>
#include <optional>
#include <string>
#include <string_view>

class CDC;

/// Fills the rectangle with the two colours in 64 bands (bottom up when vertical, left to right
/// otherwise), after solid start and end parts of the given percentages; equal colours fill flat.
void FillBandedGradient(CDC* dc, const RECT& rect, COLORREF first, COLORREF second, BOOL vertical, int startPercent,
                        int endPercent);

class CFlatComboBox : public QComboBox, public CWindowBase {
public:
    explicit CFlatComboBox(QWidget* parent = nullptr, int id = 0);
    ~CFlatComboBox() override;

    void SetFlat(BOOL flat);
    BOOL IsFlat() const { return m_flat; }
    /// Background, text, disabled text, border, button bottom, button top, button frame, arrow.
    BOOL SetColors(const std::array<COLORREF, 8>& colors);
    void SetBorderColor(COLORREF color) { m_borderColor = color; }
    void SetDisabledTextColor(COLORREF color) { m_disabledTextColor = color; }
    int SetCurSelNoFlicker(int index);
    void ComboResetContentNoFlicker();
    BOOL SetCueBanner(std::u16string_view text);
    std::u16string GetCueBanner() const { return m_hintText; }
    int GetButtonWidth() const;
    int GetDlgCtrlID() const;
    /// The item and button rectangles (client coordinates).
    RECT ItemRect() const;
    RECT ButtonRect() const;

    /// Painted instead of the selection's text while not empty; every selection change clears it.
    std::u16string m_overrideText;
    /// The font of the selection or override text; none means the control's own.
    std::optional<QFont> m_overrideFont;
    BOOL m_focusHighlight = TRUE;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PaintFlat();
    void ColorEditField(COLORREF background, COLORREF text);

    BOOL m_flat = TRUE;
    COLORREF m_backgroundColor = static_cast<COLORREF>(-1);
    COLORREF m_textColor = static_cast<COLORREF>(-1);
    COLORREF m_disabledTextColor = static_cast<COLORREF>(-1);
    COLORREF m_borderColor = 0x6E6E6E;
    COLORREF m_buttonBottomColor = 0xACACAC;
    COLORREF m_buttonTopColor = 0xACACAC;
    COLORREF m_buttonFrameColor = 0x808080;
    COLORREF m_arrowColor = 0xFFFFFF;
    std::u16string m_hintText;
};
