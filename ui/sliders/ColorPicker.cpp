/*
 * Shows a colour on a push button and lets the user change it by dialog or by a pop-up palette.
 * The two windows talk by messages: the palette sends CPM_SETCOLOR for the pixel under the mouse
 * and CPM_RESTORE when the choice is abandoned, and the picker updates its colours and repaints.
 * It holds the current, the previous and the saved colour, and the change report to its parent
 * comes out of Render. The dialog goes through one replaceable function.
 */
#include "ui/sliders/ColorPicker.h"

#include "imaging/HslConversion.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/FrameControls.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/sliders/SliderCommon.h"

#include <QColorDialog>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

using orquil::sliders::PointX;
using orquil::sliders::PointY;
using orquil::sliders::ToQColor;

std::array<COLORREF, 16> ColorPickerCustomColors{};

namespace {

ColorPickerChooser& PickerChooser()
{
    static ColorPickerChooser chooser;
    return chooser;
}

BOOL RunColorDialog(COLORREF initial, QWidget* owner, COLORREF* chosen)
{
    if (PickerChooser())
        return PickerChooser()(initial, owner, chosen);
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, ToQColor(ColorPickerCustomColors[i]));
    const QColor picked = QColorDialog::getColor(ToQColor(initial), owner);
    // Read back before looking at the result, so custom colours edited in a cancelled dialog are
    // kept too; getColor answers an invalid colour on cancel.
    for (int i = 0; i < 16; ++i) {
        const QColor c = QColorDialog::customColor(i);
        ColorPickerCustomColors[i] = RGB(c.red(), c.green(), c.blue());
    }
    if (!picked.isValid())
        return FALSE;
    *chosen = RGB(picked.red(), picked.green(), picked.blue());
    return TRUE;
}

} // namespace

void SetColorPickerChooser(ColorPickerChooser chooser)
{
    PickerChooser() = std::move(chooser);
}

ATOM RegisterColorPickerClasses(HINSTANCE)
{
    if (!orquil::widgets::IsWindowClassRegistered(u"ColorPicker"))
        orquil::widgets::RegisterWindowClass(u"ColorPicker", [](QWidget* parent) { return new ColorPicker(parent); });
    if (!orquil::widgets::IsWindowClassRegistered(u"ColorPalette"))
        orquil::widgets::RegisterWindowClass(u"ColorPalette",
                                             [](QWidget* parent) { return new ColorPalette(nullptr, parent); });
    return 0xC204;
}

ColorPicker::ColorPicker(QWidget* parent) : CWnd(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

ColorPicker::~ColorPicker()
{
    // The palette goes first, while the picker handle it sends its messages to still exists.
    if (m_palette)
        delete m_palette.data();
    DestroyHandle();
}

ColorPalette* ColorPicker::OpenPalette() const
{
    // A closing palette loses its handle at once but lives on until deleteLater takes effect, so
    // the pointer alone does not tell whether it is open.
    return m_palette && m_palette->GetSafeHwnd() ? m_palette.data() : nullptr;
}

QPoint ColorPicker::PalettePlacement(const QRect& picker, const QRect& screen)
{
    int x = picker.left();
    const int screenRight = screen.left() + screen.width();
    // On a screen from 0 to 1920 a picker at 1800 gets its palette at 1664. The left edge is
    // applied last and so wins on a screen narrower than the palette.
    if (x + ColorPalette::kWidth > screenRight)
        x = screenRight - ColorPalette::kWidth;
    x = std::max(x, screen.left());
    return QPoint(x, picker.top() + picker.height());
}

LRESULT ColorPicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CPM_SETCOLOR:
        // Render reports a change while the two colours differ. A nonzero wParam keeps the old
        // colour as the previous one, so the parent is told; 0 makes both equal and sets the
        // colour silently.
        m_previousColor = wParam ? m_color : static_cast<COLORREF>(lParam);
        m_color = static_cast<COLORREF>(lParam);
        update();
        return 0;
    case CPM_GETCOLOR: return static_cast<LRESULT>(m_color);
    case CPM_ENABLE:
        m_enabled = lParam != 0;
        setFocusPolicy(m_enabled ? Qt::StrongFocus : Qt::NoFocus);
        update();
        return 0;
    case CPM_RESTORE:
        // The abandoned preview becomes the previous colour, so the return to the saved one is
        // reported as a change too.
        m_previousColor = m_color;
        m_color = m_savedColor;
        update();
        return 0;
    case WM_LBUTTONDOWN:
        m_pressed = 1;
        update();
        SetCapture(GetSafeHwnd());
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == GetSafeHwnd()) {
            const int pressed = PointX(lParam) < width() && PointY(lParam) < height();
            if (pressed != m_pressed) {
                m_pressed = pressed;
                update();
            }
        }
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        // With the palette still open, this click closes it instead of opening another.
        if (OpenPalette()) {
            m_palette->ClosePalette();
            m_palette.clear();
        } else if (m_enabled && m_pressed) {
            // At width 60, x from 49 on opens the palette and 48 or less the dialog. m_pressed is
            // cleared only afterwards, so the button stays drawn down while the dialog runs.
            if (PointX(lParam) > width() - 12)
                ShowPalette();
            else
                OpenColorDialog();
        }
        m_pressed = 0;
        update();
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && m_enabled) {
            OpenColorDialog();
            update();
        }
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void ColorPicker::OpenColorDialog()
{
    COLORREF chosen = m_color;
    if (RunColorDialog(m_color, this, &chosen)) {
        m_previousColor = m_color;
        m_color = chosen;
    }
}

void ColorPicker::ShowPalette()
{
    // Taken before the palette exists, since CPM_RESTORE goes back to it.
    m_savedColor = m_color;
    auto* palette = new ColorPalette(GetSafeHwnd(), this);
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    palette->move(PalettePlacement(onScreen, orquil::widgets::GetVirtualScreenRect()));
    palette->show();
    palette->setFocus();
    m_palette = palette;
}

QImage ColorPicker::Render()
{
    // Painting is what reports a change: the message handlers only store colours and ask for a
    // repaint, so a picker that is not painted tells its parent nothing.
    if (m_enabled && m_color != m_previousColor)
        orquil::sliders::SendToParent(this, CPN_COLORCHANGED, 0, static_cast<LPARAM>(m_color));
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ToQColor(orquil::sliders::ParentButtonBrushColor(this)));
    CDC dc(&image);
    RECT face{0, 0, w, h};
    DrawFrameControl(&dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (m_enabled && m_pressed ? DFCS_PUSHED : 0));
    if (hasFocus()) {
        RECT focus{2, 2, w - 2, h - 2};
        DrawFocusRect(&dc, &focus);
    }
    QPainter p(&image);
    if (m_enabled) {
        p.setPen(Qt::black);
        p.setBrush(ToQColor(m_color));
        // At 60 by 20 the swatch covers x 3 to 46 and y 3 to 16, outline included, which leaves 49
        // and 50 to the divider and 52 to 56 to the arrow.
        p.drawRect(QRect(3, 3, w - 13 - 3 - 1, h - 3 - 3 - 1));
    }
    p.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
    p.drawLine(w - 11, 3, w - 11, h - 4);
    p.setPen(ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
    p.drawLine(w - 10, 3, w - 10, h - 4);
    const QColor arrow = ToQColor(GetSysColor(m_enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    const int m = h / 2;
    p.setPen(arrow);
    p.drawLine(w - 8, m - 1, w - 4, m - 1);
    p.drawLine(w - 7, m, w - 5, m);
    p.drawPoint(w - 6, m + 1);
    return image;
}

void ColorPicker::paintEvent(QPaintEvent*)
{
    const QImage image = Render();
    QPainter p(this);
    p.drawImage(0, 0, image);
}

ColorPalette::ColorPalette(HWND picker, QWidget* owner) : CWnd(owner, Qt::Popup), m_picker(picker)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Palette"));
    CreateHandle(u"ColorPalette", {}, this);
    m_pixels = QImage(kWidth, kHeight, QImage::Format_RGB32);
    // Computed once: the size is fixed, so the pixel shown and the colour WindowProc sends for it
    // come from the same ColorAt arguments.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            m_pixels.setPixel(x, y, ToQColor(ColorAt(x, y, kWidth, kHeight)).rgb());
}

ColorPalette::~ColorPalette()
{
    DestroyHandle();
}

COLORREF ColorPalette::ColorAt(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    BYTE r = 0, g = 0, b = 0;
    // Hue runs down and lightness across, at full saturation: in the 256 by 64 pop-up x 128, y 0
    // is pure red, and x 0 is black in every row.
    HSLToRGB(static_cast<float>(y) / height, 1.0f, static_cast<float>(x) / width, &r, &g, &b);
    return RGB(r, g, b);
}

void ColorPalette::ClosePalette()
{
    if (m_closing)
        return;
    // Set before hide, whose hideEvent would otherwise take this for an outside close and could
    // restore the old colour. Deletion is deferred because the call can come from the palette's
    // own handlers.
    m_closing = true;
    DestroyHandle();
    hide();
    deleteLater();
}

LRESULT ColorPalette::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: {
        // Unsigned: a pointer left of or above the pop-up lies outside as well.
        const unsigned x = LOWORD(static_cast<std::uintptr_t>(lParam));
        // A y of -1 arrives as 0xFFFF, that is 65535, and so fails the test against the height.
        const unsigned y = HIWORD(static_cast<std::uintptr_t>(lParam));
        if (x < static_cast<unsigned>(width()) && y < static_cast<unsigned>(height()))
            SendMessageW(m_picker, CPM_SETCOLOR, 1,
                         static_cast<LPARAM>(ColorAt(static_cast<int>(x), static_cast<int>(y), width(), height())));
        else
            SendMessageW(m_picker, CPM_RESTORE, 0, 0);
        return 0;
    }
    // Accepts the preview: the last move has already sent its colour.
    case WM_LBUTTONUP: ClosePalette(); return 0;
    case WM_RBUTTONUP:
        SendMessageW(m_picker, CPM_RESTORE, 0, 0);
        ClosePalette();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void ColorPalette::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        SendMessageW(m_picker, CPM_RESTORE, 0, 0);
        ClosePalette();
        return;
    }
    CWnd::keyPressEvent(event);
}

void ColorPalette::hideEvent(QHideEvent* event)
{
    // Closed from outside (a click elsewhere): the preview goes unless the pointer left it on the pop-up.
    if (!m_closing) {
        if (!frameGeometry().contains(QCursor::pos()))
            SendMessageW(m_picker, CPM_RESTORE, 0, 0);
        m_closing = true;
        DestroyHandle();
        deleteLater();
    }
    CWnd::hideEvent(event);
}

void ColorPalette::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_pixels);
}
