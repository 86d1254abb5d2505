/*
 * Draws a small button for a grouped list and reports presses to that list by message. The kind
 * picks both the message and the glyph: 1 goes to the previous group with arrows pointing up, 3 to
 * the next with arrows pointing down, and 2 asks for the contents and shows a disc. WindowProc
 * keeps the hot and pressed flags and repaints at once, and OnPaint builds the picture from them
 * in an off-screen buffer.
 */
#include "ui/CGroupingButton.h"

#include "platform/gdi/GdiPaint.h"
#include "ui/CBufferMemDC.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"
#include "ui/GroupingListMessages.h"

#include <QLinearGradient>
#include <QPainter>

// Members are initialised in the order of their declaration, so m_bottom and m_top must be
// declared ahead of the hot colours that read them.
CGroupingButton::CGroupingButton(HWND target, int kind, QWidget* parent)
    : CWnd(parent), m_kind(kind), m_target(target), m_bottom(GetSysColor(COLOR_BTNSHADOW)),
      m_top(GetSysColor(COLOR_BTNHIGHLIGHT)), m_hotBottom(BlendColorRef(m_bottom, GetSysColor(COLOR_HOTLIGHT), 0.8)),
      m_hotTop(BlendColorRef(m_top, GetSysColor(COLOR_HOTLIGHT), 0.8)), m_text(GetSysColor(COLOR_BTNTEXT)),
      m_disabledText(GetSysColor(COLOR_GRAYTEXT))
{
}

void CGroupingButton::SetEnabled(BOOL enabled)
{
    // Reduced to 0 or 1 so that any non-zero BOOL compares equal and an unchanged state causes no
    // repaint.
    const int value = enabled ? 1 : 0;
    if (value == m_enabled)
        return;
    m_enabled = value;
    update();
}

void CGroupingButton::SetSchemeColors(COLORREF background)
{
    m_background = background;
}

void CGroupingButton::SetFaceColors(COLORREF bottom, COLORREF top, COLORREF hotBottom, COLORREF hotTop, COLORREF text,
                                    COLORREF disabledText)
{
    m_bottom = bottom;
    m_top = top;
    m_hotBottom = hotBottom;
    m_hotTop = hotTop;
    m_text = text;
    m_disabledText = disabledText;
}

LRESULT CGroupingButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // Mouse moves arrive in streams; only the first one after entering repaints.
        if (!m_hot) {
            m_hot = 1;
            repaint();
        }
        return 0;
    case WM_MOUSELEAVE:
        m_hot = 0;
        repaint();
        return 0;
    case WM_LBUTTONDOWN: {
        const UINT msg = m_kind == 1 ? GLM_PREVGROUP : m_kind == 2 ? GLM_SHOWCONTENTS : GLM_NEXTGROUP;
        // The next-group button reports to its parent, the others to their target; both are the list.
        HWND to = m_kind == 3 ? orquil::widgets::HandleFromWidget(parentWidget()) : m_target;
        // Posted rather than sent, so the list acts after this handler has returned and the
        // pressed look has been drawn.
        PostMessageW(to, msg, 0, 0);
        m_pressed = 1;
        repaint();
        return 0;
    }
    case WM_LBUTTONUP:
        m_pressed = 0;
        repaint();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CGroupingButton::OnPaint(CDC* target)
{
    const RECT client = GetClientRect();
    CBufferMemDC dc(target, client, m_background);
    // Leaves a frame one pixel wide in the background colour.
    const RECT face{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    DrawGradientRect(&dc, face, m_top, m_bottom, FALSE, FALSE);
    if (m_hot)
        DrawGradientRect(&dc, face, m_hotTop, m_hotBottom, FALSE, FALSE);
    const COLORREF glyph = m_enabled ? m_text : m_disabledText;
    RECT box = client;
    // Only the arrows follow this shift by one pixel; the disc is placed from the client area.
    if (m_pressed) {
        box.left += 1;
        box.right += 1;
        box.top += 1;
        box.bottom += 1;
    }
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int left = cx - 3;
    const int right = cx + 3;
    const int top = cy - 4;
    const int bottom = cy + 3;
    // Declared after the buffer and therefore destroyed before it: the painter must have finished
    // when the buffer's destructor copies the image to the target.
    QPainter painter(dc.GetImage());
    const QColor color(GetRValue(glyph), GetGValue(glyph), GetBValue(glyph));
    auto line = [&](int y, int inset) {
        painter.fillRect(QRect(left + inset, y, right - left - 2 * inset + 1, 1), color);
    };
    if (m_kind == 1 || m_kind == 3) {
        // Each arrow is three rows, 7, 5 and 3 pixels wide, and a tip of one pixel. For kind 1
        // with cy = 10 the rows are 13, 12 and 11 with the tip at 10; the second arrow, four rows
        // higher, ends at 6, which is top.
        for (int triangle = 0; triangle < 2; ++triangle) {
            for (int i = 0; i < 3; ++i)
                line(m_kind == 1 ? bottom - i - 4 * triangle : top + i + 4 * triangle, i);
            const int py = m_kind == 1 ? bottom - 3 - 4 * triangle : top + 3 + 4 * triangle;
            painter.fillRect(QRect(left + 3, py, 1, 1), color);
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = client.right - client.left;
    // Centres a square as wide as the button: in 20 x 40 it starts at y = 10, and the margins then
    // leave an ellipse of 14 x 16.
    QRectF square(client.left, client.top + (client.bottom - client.top - side) / 2.0, side, side);
    square.adjust(3, 2, -3, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(GetRValue(m_text), GetGValue(m_text), GetBValue(m_text)));
    painter.drawEllipse(square);
    // The gradient disc is one pixel smaller on each side, so the text colour beneath it stays
    // visible as a ring.
    square.adjust(1, 1, -1, -1);
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, QColor(GetRValue(m_top), GetGValue(m_top), GetBValue(m_top)));
    gradient.setColorAt(1, QColor(GetRValue(m_bottom), GetGValue(m_bottom), GetBValue(m_bottom)));
    painter.setBrush(gradient);
    painter.drawEllipse(square);
}
