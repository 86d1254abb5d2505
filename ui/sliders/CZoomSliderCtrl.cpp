/*
 * Keeps one integer position within a range and shows it as a thumb on a thin track. Mouse and
 * wheel messages enter WindowProc, which turns pixels into a position, stores it, asks for a
 * repaint and tells the parent through PostScroll. PositionToPixel and PixelToPosition share one
 * scale, and ThumbRect serves both drawing and hit testing. Render builds the whole image from the
 * current state. The range starts as 0 to 0, so SetRange has to come before SetPos can move
 * anything.
 */
#include "ui/sliders/CZoomSliderCtrl.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CBufferMemDC.h"
#include "ui/sliders/SliderCommon.h"

#include <QPainter>

#include <algorithm>

using orquil::sliders::PointX;
using orquil::sliders::PointY;
using orquil::sliders::ToQColor;

CZoomSliderCtrl::CZoomSliderCtrl(int thumbStyle, QWidget* parent)
    : CWnd(parent), m_backgroundColor(GetSysColor(COLOR_BTNFACE)),
      m_inactiveCaptionColor(GetSysColor(orquil::sliders::kSysColorInactiveCaption)),
      m_activeCaptionColor(GetSysColor(orquil::sliders::kSysColorActiveCaption)),
      m_trackFillColor(GetSysColor(COLOR_WINDOW)),
      m_trackFrameColor(GetSysColor(orquil::sliders::kSysColorActiveCaption)), m_thumbStyle(thumbStyle)
{
    // Qt no longer clears the widget before a paint, so Render must cover the whole client area;
    // it does so by filling the image first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CZoomSliderCtrl::~CZoomSliderCtrl()
{
    for (HBITMAP bitmap : {m_heldThumb, m_normalThumb, m_altHeldThumb, m_altNormalThumb})
        if (bitmap)
            DeleteObject(bitmap);
    DestroyHandle();
}

int CZoomSliderCtrl::OnCreate()
{
    // A nonzero thumb style loads the same two resources for the main pair as for the alternative
    // pair, so SetNormalThumbSet then changes nothing visible.
    m_heldThumb = m_icons.LoadIconResource(nullptr, m_thumbStyle ? 3632 : 7049, kThumbWidth, 16, FALSE);
    m_normalThumb = m_icons.LoadIconResource(nullptr, m_thumbStyle ? 3633 : 7050, kThumbWidth, 16, FALSE);
    m_altHeldThumb = m_icons.LoadIconResource(nullptr, 3632, kThumbWidth, 16, FALSE);
    m_altNormalThumb = m_icons.LoadIconResource(nullptr, 3633, kThumbWidth, 16, FALSE);
    return 0;
}

void CZoomSliderCtrl::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // std::clamp needs an upper bound not below the lower one, so a reversed range counts as the
    // single value minimum: with 5 and 2 the position becomes 5. Nothing is repainted or reported
    // here.
    m_position = std::clamp(m_position, m_minimum, std::max(m_minimum, m_maximum));
}

void CZoomSliderCtrl::SetPos(int position, BOOL notify)
{
    m_position = std::clamp(position, m_minimum, std::max(m_minimum, m_maximum));
    update();
    if (notify)
        PostScroll(SB_ENDSCROLL);
}

void CZoomSliderCtrl::PostScroll(int code)
{
    if (!parentWidget())
        return;
    const HWND parent = orquil::widgets::HandleFromWidget(parentWidget());
    // Packed as a track bar does it: the code in the low word, the low 16 bits of the position in
    // the high word. Position 300 with SB_ENDSCROLL (8) gives 0x012C0008.
    const WPARAM wParam = (static_cast<WPARAM>(static_cast<WORD>(m_position)) << 16) | static_cast<WORD>(code);
    PostMessage(parent, WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

RECT CZoomSliderCtrl::TrackRect() const
{
    const int h = height();
    const int top = m_trackHeight < h ? (h - m_trackHeight) / 2 : 0;
    return RECT{0, top, width(), top + m_trackHeight};
}

int CZoomSliderCtrl::PositionToPixel(int position) const
{
    // Before SetRange, or without room for the thumb, there is no scale: the thumb rests at the left.
    const int room = width() - kThumbWidth;
    if (m_maximum == m_minimum || room <= 0)
        return 0;
    // The scale spans the width less one thumb, so at the maximum the thumb ends at the control's
    // right edge. Fractions are cut: position 1 of 0 to 8 with 100 pixels of room lands on pixel
    // 12.
    return static_cast<int>(static_cast<float>(position - m_minimum) / static_cast<float>(m_maximum - m_minimum) *
                            static_cast<float>(room));
}

int CZoomSliderCtrl::PixelToPosition(int x) const
{
    const int room = width() - kThumbWidth;
    if (m_maximum == m_minimum || room <= 0)
        return m_position;
    if (x >= room)
        return m_maximum;
    if (x <= 0)
        return m_minimum;
    return m_minimum + static_cast<int>(static_cast<float>(x) / static_cast<float>(room) *
                                        static_cast<float>(m_maximum - m_minimum));
}

RECT CZoomSliderCtrl::ThumbRect() const
{
    const int h = height();
    // The thumb is centred on the middle of the track: height 20 gives (5 + 14) / 2 = 9 and a
    // thumb over rows 1 to 16.
    const int centre = m_trackHeight < h ? (m_trackHeight + 2 * ((h - m_trackHeight) / 2)) / 2 : m_trackHeight / 2;
    const int left = PositionToPixel(m_position);
    const int top = centre - m_thumbHeight / 2;
    return RECT{left, top, left + kThumbWidth, top + m_thumbHeight};
}

LRESULT CZoomSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point{PointX(lParam), PointY(lParam)};
    switch (message) {
    case WM_ERASEBKGND: return TRUE;
    case WM_LBUTTONDOWN: {
        const RECT thumb = ThumbRect();
        const RECT track = TrackRect();
        if (point.x >= thumb.left && point.x < thumb.right && point.y >= thumb.top && point.y < thumb.bottom) {
            m_dragging = 1;
            SetCapture(GetSafeHwnd());
            m_dragStart = point;
            // Keeps the grip point, so the thumb does not jump under the pointer when the drag
            // begins.
            m_dragOffset = point.x - thumb.left;
        } else if (point.y >= track.top && point.y < track.bottom) {
            m_dragging = 1;
            SetCapture(GetSafeHwnd());
            // Half of the 9-pixel thumb: later moves hold it by its middle.
            m_dragOffset = 4;
            m_dragStart = point;
            const int position = std::clamp(PixelToPosition(point.x), m_minimum, std::max(m_minimum, m_maximum));
            if (position != m_position) {
                m_position = position;
                update();
                PostScroll(SB_THUMBTRACK);
                // Remembers that the press itself moved the slider, so the release reports the end
                // even if the pointer stayed put.
                m_movedByClick = 1;
            }
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        // A move message at the press point itself is ignored, so a still click on the thumb
        // leaves the position alone.
        if (m_dragging && (point.x != m_dragStart.x || point.y != m_dragStart.y)) {
            const int position = PixelToPosition(point.x - m_dragOffset);
            if (position != m_position) {
                m_position = std::clamp(position, m_minimum, std::max(m_minimum, m_maximum));
                update();
                PostScroll(SB_THUMBTRACK);
            }
        }
        orquil::sliders::SendToParent(this, WM_MOUSEMOVE, 0, 0);
        return 0;
    case WM_LBUTTONUP:
        if (m_dragging) {
            m_dragging = 0;
            ReleaseCapture();
            if (point.x != m_dragStart.x || point.y != m_dragStart.y || m_movedByClick)
                PostScroll(SB_ENDSCROLL);
            update();
        }
        m_movedByClick = 0;
        return 0;
    case WM_MOUSEWHEEL: {
        const auto delta = static_cast<SHORT>(HIWORD(wParam));
        // One step per message whatever the size of the delta, and a delta of 0 counts as down. At
        // a limit nothing is posted.
        if (delta <= 0) {
            if (m_position > m_minimum)
                SetPos(m_position - 1, TRUE);
        } else if (m_position < m_maximum) {
            SetPos(m_position + 1, TRUE);
        }
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

QImage CZoomSliderCtrl::Render()
{
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ToQColor(m_backgroundColor));
    {
        QPainter p(&image);
        const RECT track = TrackRect();
        p.setPen(ToQColor(m_trackFrameColor));
        p.setBrush(ToQColor(m_trackFillColor));
        // A one-pixel pen makes drawRect cover one pixel more than the given size, so the - 1
        // keeps the frame inside the exclusive right and bottom edges.
        p.drawRect(QRect(track.left, track.top, track.right - track.left - 1, track.bottom - track.top - 1));
    }
    const RECT thumb = ThumbRect();
    HBITMAP bitmap = m_normalThumbSet == 1 ? (m_dragging ? m_heldThumb : m_normalThumb)
                                           : (m_dragging ? m_altHeldThumb : m_altNormalThumb);
    CDC dc(&image);
    if (bitmap) {
        m_icons.Draw(&dc, 0, 0, kThumbWidth, m_thumbHeight, thumb.left, thumb.top, bitmap, CAlphaBitmap::Normal, FALSE,
                     255);
    } else {
        // Without the bundle's thumb images a plain thumb keeps the slider usable.
        QPainter p(&image);
        p.setPen(ToQColor(m_trackFrameColor));
        p.setBrush(ToQColor(m_dragging ? m_trackFrameColor : m_trackFillColor));
        p.drawRect(QRect(thumb.left, thumb.top, kThumbWidth - 1, m_thumbHeight - 1));
    }
    return image;
}

void CZoomSliderCtrl::paintEvent(QPaintEvent*)
{
    const QImage image = Render();
    QPainter p(this);
    p.drawImage(0, 0, image);
}
