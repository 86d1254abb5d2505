#pragma once
// The colour picker ("ColorPicker"): a push button showing the chosen colour with a drop arrow. A
// click on the swatch opens the colour dialog; a click on the arrow opens the palette pop-up
// ("ColorPalette"), over which the colour follows the mouse as a live preview.

#include "platform/widgets/CWnd.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <functional>

inline constexpr UINT CPM_SETCOLOR = WM_USER + 10;
inline constexpr UINT CPM_GETCOLOR = WM_USER + 11;
inline constexpr UINT CPM_ENABLE = WM_USER + 113;
inline constexpr UINT CPM_RESTORE = WM_USER + 114;
/// To the parent at a paint while the colour differs from the previous one (lParam the colour).
inline constexpr UINT CPN_COLORCHANGED = WM_USER + 112;

/// The custom colours of the colour dialog, shared by every picker for the run.
extern std::array<COLORREF, 16> ColorPickerCustomColors;

/// Registers "ColorPicker" and "ColorPalette" (once); answers the atom of the second.
ATOM RegisterColorPickerClasses(HINSTANCE instance);

/// The colour dialog: TRUE with the chosen colour on OK. Tests replace it; an empty function
/// restores the real one.
using ColorPickerChooser = std::function<BOOL(COLORREF initial, QWidget* owner, COLORREF* chosen)>;
void SetColorPickerChooser(ColorPickerChooser chooser);

class ColorPalette;

class ColorPicker : public CWnd {
public:
    explicit ColorPicker(QWidget* parent = nullptr);
    ~ColorPicker() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Paints the whole client area as a paint would (the change report included).
    QImage Render();

    /// The palette while it is open (it loses its handle as it closes).
    ColorPalette* OpenPalette() const;
    bool IsPressed() const { return m_pressed != 0; }
    bool IsEnabledPicker() const { return m_enabled != 0; }

    /// Where the palette of a picker at that screen rectangle opens: under its left edge, moved
    /// left so that its width fits the virtual screen, never left of it.
    static QPoint PalettePlacement(const QRect& pickerOnScreen, const QRect& virtualScreen);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OpenColorDialog();
    void ShowPalette();

    std::int32_t m_enabled = 1;
    std::int32_t m_pressed = 0;
    COLORREF m_color = 0;
    COLORREF m_previousColor = 0;
    COLORREF m_savedColor = 0;
    QPointer<ColorPalette> m_palette;
};

/// The 256 by 64 pop-up of hues (top to bottom) and lightnesses (black left, white right).
class ColorPalette : public CWnd {
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 64;

    explicit ColorPalette(HWND picker, QWidget* owner = nullptr);
    ~ColorPalette() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The colour of a client pixel.
    static COLORREF ColorAt(int x, int y, int width, int height);
    /// Closes and destroys the pop-up.
    void ClosePalette();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    HWND m_picker;
    QImage m_pixels;
    bool m_closing = false;
};
