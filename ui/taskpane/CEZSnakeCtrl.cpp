/*
 * Animates a gradient band that grows from one end, travels, drains into the other end and then
 * comes back. Each StepIt call moves the head and tail positions by one step, and Paint scales
 * them from 0..m_max to pixels. m_reverse holds the direction and m_atEnd says that the head has
 * arrived and only the tail still moves.
 */
#include "ui/taskpane/CEZSnakeCtrl.h"

#include "platform/gdi/GdiPaint.h"
#include "ui/CBufferMemDC.h"

#include <algorithm>
#include <cstdlib>

// Members are initialised in declaration order, so the head and tail colours must be declared
// before the right and left ones copied from them.
CEZSnakeCtrl::CEZSnakeCtrl(QWidget* parent) : CWnd(parent), m_rightColor(m_headColor), m_leftColor(m_tailColor)
{
    // Tells Qt not to clear the widget first, so Paint has to cover the whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CEZSnakeCtrl::SetGradientColors(COLORREF tail, COLORREF head)
{
    m_tailColor = tail;
    m_headColor = head;
    m_leftColor = tail;
    m_rightColor = head;
}

void CEZSnakeCtrl::Reset()
{
    m_reverse = 0;
    m_head = 0;
    m_tail = 0;
}

void CEZSnakeCtrl::AdvanceHead()
{
    if (!m_reverse)
        m_head = m_head + m_step < m_max ? m_head + m_step : m_max;
    else
        m_head = m_head - m_step > 0 ? m_head - m_step : 0;
}

void CEZSnakeCtrl::AdvanceTail()
{
    if (!m_atEnd) {
        // The tail waits until the snake has its length.
        if (!m_reverse && m_head < m_snakeSize)
            return;
        if (m_reverse && m_max - m_head < m_snakeSize)
            return;
    }
    if (!m_reverse)
        m_tail = m_step + m_tail >= m_max ? m_max : m_tail + m_step;
    else
        m_tail = m_tail - m_step <= 0 ? 0 : m_tail - m_step;
}

int CEZSnakeCtrl::StepIt()
{
    Invalidate();
    if (!m_reverse) {
        if (m_head < m_max) {
            AdvanceHead();
            AdvanceTail();
        } else {
            m_head = m_max;
            if (!m_atEnd) {
                // This call only marks the arrival; the tail starts to drain on the next one.
                m_atEnd = 1;
            } else if (m_tail < m_max) {
                AdvanceTail();
            } else {
                m_tail = m_max;
                m_atEnd = 0;
                m_reverse = 1;
                // The turn already takes the first step back: with m_max 100 and m_step 5 the head
                // is at 95 while the tail waits at 100.
                m_head = m_max - m_step;
                // Swapping the colours keeps the head colour on the leading end, which is the left
                // one on the way back.
                m_leftColor = m_headColor;
                m_rightColor = m_tailColor;
            }
        }
    } else {
        if (m_head > 0) {
            AdvanceHead();
            AdvanceTail();
        } else {
            m_head = 0;
            if (!m_atEnd) {
                m_atEnd = 1;
            } else if (m_tail > 0) {
                AdvanceTail();
            } else {
                m_atEnd = 0;
                m_reverse = 0;
                m_tail = 0;
                m_head = m_step;
                m_leftColor = m_tailColor;
                m_rightColor = m_headColor;
            }
        }
    }
    return m_head;
}

void CEZSnakeCtrl::Paint(CDC* dc, const RECT& client)
{
    const int w = client.right - client.left;
    FillSolidRect(dc, client, m_background);
    // Without a range there is no band to place: the background alone.
    if (m_max <= 0 || w <= 0)
        return;
    // Divides as double before scaling, since an integer division would give 0 until the head
    // reached m_max. Position 50 of 200 in a width of 120 lands at 30.
    const int xHead = static_cast<int>(static_cast<double>(m_head) / m_max * w);
    const int xTail = static_cast<int>(static_cast<double>(m_tail) / m_max * w);
    const RECT band = !m_reverse ? RECT{client.left + xTail, client.top, client.left + xHead, client.bottom}
                                 : RECT{client.left + xHead, client.top, client.left + xTail, client.bottom};
    if (band.right <= band.left)
        return;
    const int dr = GetRValue(m_rightColor) - GetRValue(m_leftColor);
    const int dg = GetGValue(m_rightColor) - GetGValue(m_leftColor);
    const int db = GetBValue(m_rightColor) - GetBValue(m_leftColor);
    // One strip per level of the channel that changes most: from RGB(0, 0, 0) to RGB(200, 100, 0)
    // there are 200 strips, the last with red 199.
    const int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    if (steps == 0) {
        // Equal colours: the band in that one colour.
        FillSolidRect(dc, band, m_leftColor);
        return;
    }
    const double stepWidth = static_cast<double>(band.right - band.left) / steps;
    for (int i = 0; i < steps; ++i) {
        const int left = band.left + static_cast<int>(i * stepWidth);
        // Uses the same formula as the next strip's left edge, so neighbours meet without gaps.
        // When the band has fewer pixels than strips, some strips have no width.
        const int right = band.left + static_cast<int>((i + 1) * stepWidth);
        if (right > band.right)
            break;
        auto channel = [i, steps](int from, int delta) {
            return static_cast<BYTE>(static_cast<int>(from + delta * static_cast<double>(i) / steps));
        };
        FillSolidRect(dc, RECT{left, band.top, right, band.bottom},
                      RGB(channel(GetRValue(m_leftColor), dr), channel(GetGValue(m_leftColor), dg),
                          channel(GetBValue(m_leftColor), db)));
    }
}

void CEZSnakeCtrl::OnPaint(CDC* target)
{
    const RECT client = GetClientRect();
    // Paint draws into this buffer instead of the target, over the same rectangle.
    CBufferMemDC dc(target, client, m_background);
    Paint(&dc, client);
}
