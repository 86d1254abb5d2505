#pragma once
// The owner-drawn button kit: hover, pressed, focused and disabled states, a table of six colours
// (background and text for the hot, normal and focused looks), one or two icons beside the caption,
// a tool tip and the focus rectangle. Drawing runs in steps that subclasses replace: background,
// border, icon, caption.

#include "ui/controls/CButton.h"

#include <QImage>

class CButtonST : public orquil::controls::CButton {
public:
    // The colour table.
    enum {
        BTNST_COLOR_BK_IN = 0, // background, mouse over the button
        BTNST_COLOR_FG_IN,     // text, mouse over the button
        BTNST_COLOR_BK_OUT,    // background, normal
        BTNST_COLOR_FG_OUT,    // text, normal
        BTNST_COLOR_BK_FOCUS,  // background, focused
        BTNST_COLOR_FG_FOCUS,  // text, focused
        BTNST_MAX_COLORS
    };
    // Where the icon stands against the caption.
    enum { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1 };

    static constexpr DWORD BTNST_OK = 0;
    static constexpr DWORD BTNST_INVALIDRESOURCE = 1;
    static constexpr DWORD BTNST_INVALIDINDEX = 4;

    explicit CButtonST(QWidget* parent = nullptr);
    ~CButtonST() override;

    DWORD SetColor(int index, COLORREF color, BOOL repaint = TRUE);
    DWORD GetColor(int index, COLORREF* color) const;
    /// Every colour of the table back to the system's button colours.
    DWORD SetDefaultColors(BOOL repaint = TRUE);

    /// The icon drawn while the mouse is over the button, and the one drawn otherwise (a null image
    /// reuses the first). Null images remove the icons.
    DWORD SetIcon(const QImage& iconIn, const QImage& iconOut = QImage());
    /// The same from the bundle's icons of that size (none for iconOut 0); an error when the
    /// first cannot be loaded, the icons unchanged.
    DWORD SetIcon(UINT iconIn, int width, int height, UINT iconOut = 0);
    const QImage& GetIconIn() const { return m_iconIn; }
    const QImage& GetIconOut() const { return m_iconOut; }
    DWORD SetAlign(int align, BOOL repaint = TRUE);
    /// A flat button shows its border only while hot or pressed.
    DWORD SetFlat(BOOL flat, BOOL repaint = TRUE);
    DWORD DrawBorder(BOOL enable, BOOL repaint = TRUE);
    DWORD DrawFlatFocus(BOOL enable, BOOL repaint = TRUE);
    /// The parent's background shows through instead of the background colour.
    DWORD DrawTransparent(BOOL repaint = TRUE);
    /// Pixels the caption and icon move while pressed.
    DWORD SetPressedStyle(POINT offset, BOOL repaint = TRUE);
    void SetTooltipText(std::u16string_view text, BOOL activate = TRUE);
    void ActivateTooltip(BOOL activate);
    void SetCheck(int check, BOOL repaint = TRUE);
    int GetCheck() const { return m_checked; }

    BOOL IsCheckBox() const { return m_isCheckBox; }
    BOOL GetDrawBorder() const { return m_drawBorder; }
    BOOL IsTransparent() const { return m_drawTransparent; }

protected:
    void PreSubclassWindow() override;
    void DrawItem(DRAWITEMSTRUCT* item) override;
    /// Resets the colour table to the system colours.
    void OnSysColorChange() override;

    virtual DWORD OnDrawBackground(CDC* dc, const RECT* rect);
    virtual DWORD OnDrawBorder(CDC* dc, const RECT* rect);
    virtual void DrawTheIcon(CDC* dc, BOOL hasTitle, const RECT* item, RECT* caption, BOOL pressed, BOOL disabled);
    virtual void DrawTheText(CDC* dc, std::u16string_view title, const RECT* item, RECT* caption, BOOL pressed,
                             BOOL disabled);
    /// The rectangle of the icon in the item (and the caption rectangle it leaves).
    RECT PrepareImageRect(BOOL hasTitle, const RECT* item, RECT* caption, BOOL pressed, int width, int height) const;
    /// Draws one icon at the rectangle's top left; grey when disabled.
    static void DrawIconImage(CDC* dc, const QImage& icon, const RECT& rect, BOOL disabled);

    // States read by the drawing steps.
    BOOL m_mouseOnButton = FALSE;
    BOOL m_isPressed = FALSE;
    BOOL m_isFocused = FALSE;
    BOOL m_isDisabled = FALSE;
    BOOL m_isCheckBox = FALSE;
    int m_checked = 0;
    // Options.
    BOOL m_isFlat = TRUE;
    BOOL m_drawBorder = TRUE;
    BOOL m_drawFlatFocus = FALSE;
    BOOL m_drawTransparent = FALSE;
    int m_align = ST_ALIGN_HORIZ;
    POINT m_pressedOffset{1, 1};
    COLORREF m_colors[BTNST_MAX_COLORS]{};

private:
    QImage m_iconIn;
    QImage m_iconOut;
    std::u16string m_tooltip;
};
