/*
 * Paints a progress bar with rounded ends and moves it by timer messages. SetPos records a target;
 * the glide tick in WindowProc then brings the shown position up to it, while marquee mode uses
 * the same shown position as a running counter and ignores SetRange and SetPos. GetBarSpan turns
 * that position into pixels, and OnPaint composes background, track and bar in an off-screen image
 * before copying it to the target. Setters change state and invalidate, so drawing happens in
 * OnPaint alone.
 */
#include "ui/taskpane/CZELProgress.h"

#include "platform/gdi/GdiPaint.h"

#include <QPainter>

#include <algorithm>

namespace {

// A COLORREF keeps red in its lowest byte, so 0x0066FF is red 255, green 102, blue 0, the reverse
// of the order its hex digits suggest.
QColor ProgressColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect ProgressRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

CZELProgress::CZELProgress()
{
    // OnPaint covers the client area with the buffer, so Qt need not erase the background first,
    // which would flicker on each tick.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CZELProgress::~CZELProgress()
{
    // Done here because virtual calls stop reaching this class's WindowProc, which kills the
    // timers on WM_DESTROY, once this destructor has finished.
    DestroyHandle();
}

BOOL CZELProgress::Create(const RECT& rect, QWidget* parent, int id)
{
    if (!CWnd::Create(u"", rect, parent, id))
        return FALSE;
    // The timer needs the window handle, hence after CWnd::Create. It keeps running while the bar
    // is at rest, so SetPos only has to set a target.
    SetTimer(GetSafeHwnd(), kGlideTimer, 100);
    RecreateBuffer();
    show();
    return TRUE;
}

void CZELProgress::RecreateBuffer()
{
    // At least 1 x 1, because a QImage with a zero side is null and cannot be painted on.
    m_buffer = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
}

void CZELProgress::SetRange(int minimum, int maximum)
{
    // The marquee counts in its own range, which a caller's range must not replace while it runs.
    if (m_marquee || maximum < minimum)
        return;
    m_min = minimum;
    m_max = maximum;
    if (m_target > m_max)
        m_target = m_max;
    if (m_shown > m_target)
        m_shown = m_target;
    Invalidate();
}

void CZELProgress::SetPos(int position, BOOL immediate)
{
    if (m_marquee)
        return;
    // std::clamp requires a minimum not above the maximum; SetRange refuses a reversed pair.
    position = std::clamp(position, m_min, m_max);
    // With 40 shown, a position of 20 is taken at once, while 70 only becomes the target and is
    // reached by later ticks.
    if (m_shown >= position || immediate) {
        m_shown = m_target = position;
        Invalidate();
    } else {
        m_target = position;
    }
}

void CZELProgress::SetBarColor(COLORREF color)
{
    m_barColor = color;
    Invalidate(FALSE);
}

void CZELProgress::SetTrackColor(COLORREF color)
{
    m_trackColor = color;
    Invalidate(FALSE);
}

void CZELProgress::StartMarquee()
{
    // Reset before the test below, so a second call during a running marquee restarts the segment
    // without setting the timer again.
    m_shown = 0;
    if (m_marquee)
        return;
    m_marquee = 1;
    m_max = 30;
    if (GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kMarqueeTimer, 90);
    Invalidate();
}

void CZELProgress::StopMarquee()
{
    if (!m_marquee)
        return;
    m_marquee = 0;
    m_shown = 0;
    if (GetSafeHwnd()) {
        KillTimer(GetSafeHwnd(), kMarqueeTimer);
        Invalidate();
    }
}

void CZELProgress::GetBarSpan(int w, int* start, int* end) const
{
    int s = 0;
    int e = 0;
    if (!m_marquee) {
        e = m_max != 0 ? m_shown * w / m_max : m_shown * w;
    } else if (m_max != 0) {
        // The segment is a third of the width and runs until it has left the track. For w 300 and
        // maximum 30, position 3 gives 0..40, 15 gives 100..200, 27 gives 260..300 and 30 gives
        // the empty span 300..300.
        const int unclamped = (w + w / 3) * m_shown / m_max;
        e = std::min(w, unclamped);
        s = std::max(0, unclamped - w / 3);
    }
    if (start)
        *start = s;
    if (end)
        *end = e;
}

QColor CZELProgress::FaceColor() const
{
    // A window of the program is asked for its brush; a plain Qt parent (a dialog of its own) has no
    // window procedure to answer, and its own background is what it would answer.
    QWidget* owner = parentWidget();
    const auto* window = dynamic_cast<const CWnd*>(owner);
    if (owner && !(window && window->GetSafeHwnd()))
        return owner->palette().color(owner->backgroundRole());
    COLORREF face = RGB(0, 0, 0);
    const LRESULT brush =
        window ? SendMessageW(window->GetSafeHwnd(), WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(GetSafeHwnd())) : 0;
    if (brush == 0 || !GetBrushColor(reinterpret_cast<HBRUSH>(brush), &face))
        face = RGB(0, 0, 0);
    return ProgressColor(face);
}

void CZELProgress::DrawBar(const RECT&, const RECT& leftCap, const RECT& middle, const RECT& rightCap, CDC* dc,
                           int n, COLORREF color)
{
    QPainter* p = dc->GetPainter();
    if (!p)
        return;
    const int r = (leftCap.bottom - leftCap.top) / 2;
    // The length n is used up from left to right: a in the left cap, c in the middle, b in the
    // right cap. In a 200 x 20 bar, n = 195 gives a = 10, c = 180 and b = 5.
    const int a = std::min(n, r);
    p->setPen(ProgressColor(color));
    p->setBrush(ProgressColor(color));
    if (a > 0) {
        // The part of the left cap's ellipse left of the line at its centre + a - r.
        const int cut = leftCap.left + r + a - r;
        p->setClipRect(QRect(leftCap.left, leftCap.top, cut - leftCap.left, leftCap.bottom - leftCap.top));
        // The outline pen adds a pixel on the right and at the bottom, so the ellipse is drawn one
        // smaller to stay in its box.
        p->drawEllipse(ProgressRect(leftCap).adjusted(0, 0, -1, -1));
        p->setClipping(false);
    }
    const int c = std::min<int>(middle.right - middle.left, n - a);
    if (c > 0)
        p->fillRect(QRect(middle.left, middle.top, c, middle.bottom - middle.top), ProgressColor(color));
    const int b = std::min(n - c - a, r);
    if (b > 0) {
        // The right half of the right cap's ellipse, up to its centre + b.
        const int centre = rightCap.left + (rightCap.right - rightCap.left) / 2;
        p->setClipRect(QRect(centre, rightCap.top, b, rightCap.bottom - rightCap.top));
        p->drawEllipse(ProgressRect(rightCap).adjusted(0, 0, -1, -1));
        p->setClipping(false);
    }
}

void CZELProgress::OnPaint(CDC* target)
{
    if (m_buffer.width() != std::max(1, width()) || m_buffer.height() != std::max(1, height()))
        RecreateBuffer();
    const RECT client = GetClientRect();
    {
        // The block ends this painter before the buffer is drawn to the target.
        QPainter painter(&m_buffer);
        CDC dc(&painter);
        painter.fillRect(ProgressRect(client), FaceColor());

        const int h = client.bottom - client.top;
        const int w = client.right - client.left;
        const RECT leftCap{client.left, client.top, client.left + h, client.bottom};
        const RECT middle{client.left + h / 2, client.top, client.right - h / 2, client.bottom};
        const RECT rightCap{client.right - h, client.top, client.right, client.bottom};
        // The track: two half ellipses and the rectangle between them.
        painter.setPen(ProgressColor(m_trackColor));
        painter.setBrush(ProgressColor(m_trackColor));
        // Angles are in sixteenths of a degree and run counter-clockwise: from 12 o'clock this
        // sweeps the left half, and the chord below, from 6 o'clock, the right half.
        painter.drawChord(ProgressRect(leftCap).adjusted(0, 0, -1, -1), 90 * 16, 180 * 16);
        painter.fillRect(ProgressRect(middle), ProgressColor(m_trackColor));
        painter.drawChord(ProgressRect(rightCap).adjusted(0, 0, -1, -1), -90 * 16, 180 * 16);

        int start = 0;
        int end = 0;
        GetBarSpan(w, &start, &end);
        // In marquee mode the bar is first drawn from the left edge to the segment's end, then
        // painted over in the track colour up to its start, which leaves just the segment.
        DrawBar(client, leftCap, middle, rightCap, &dc, end, m_barColor);
        if (m_marquee)
            DrawBar(client, leftCap, middle, rightCap, &dc, start, m_trackColor);
    }
    if (QPainter* painter = target->GetPainter())
        painter->drawImage(0, 0, m_buffer);
}

LRESULT CZELProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kGlideTimer && !m_marquee) {
            if (m_shown < m_target) {
                // For the range 0..100 the step is 101 / 5 = 20, so a glide from 0 to 50 shows 20,
                // 40, 50; std::min keeps the last step from passing the target.
                m_shown = std::min(m_target, m_shown + (m_max - m_min + 1) / 5);
                Invalidate(FALSE);
            }
            return 0;
        }
        if (wParam == kMarqueeTimer && m_marquee) {
            if (++m_shown > m_max)
                m_shown = m_min;
            Invalidate(FALSE);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_SIZE: RecreateBuffer(); return CWnd::WindowProc(message, wParam, lParam);
    case WM_DESTROY:
        if (m_marquee)
            KillTimer(GetSafeHwnd(), kMarqueeTimer);
        KillTimer(GetSafeHwnd(), kGlideTimer);
        return CWnd::WindowProc(message, wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
