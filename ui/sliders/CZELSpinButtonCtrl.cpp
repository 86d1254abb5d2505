#include "ui/sliders/CZELSpinButtonCtrl.h"

#include "ui/ColorSchemes.h"
#include "ui/CtlColor.h"
#include "ui/sliders/SliderCommon.h"

#include <QMouseEvent>
#include <QPainter>

using orquil::sliders::PointX;
using orquil::sliders::PointY;
using orquil::sliders::ToQColor;

namespace {

bool SpinRectEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

bool SpinRectContains(const RECT& r, QPoint p)
{
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

/// A one-pixel GDI frame: the rectangle's outer ring, right and bottom edges excluded.
void SpinFrame(QPainter& p, const RECT& r, const QColor& color)
{
    if (SpinRectEmpty(r))
        return;
    p.setPen(color);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
}

/// A GDI line: the end point is left out.
void SpinLine(QPainter& p, int x0, int y0, int x1, int y1)
{
    const int dx = x1 - x0, dy = y1 - y0;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i < steps; ++i)
        p.drawPoint(x0 + (dx * i + (dx >= 0 ? steps / 2 : -steps / 2)) / steps,
                    y0 + (dy * i + (dy >= 0 ? steps / 2 : -steps / 2)) / steps);
}

} // namespace

CZELSpinButtonCtrl::CZELSpinButtonCtrl(QWidget* parent, int id, DWORD style) : CUpDownCtrl(parent, id, style)
{
    setMouseTracking(true);
}

CZELSpinButtonCtrl::~CZELSpinButtonCtrl() = default;

void CZELSpinButtonCtrl::SetOwnPainting(BOOL own)
{
    m_ownPainting = own;
    update();
}

RECT CZELSpinButtonCtrl::FirstHalf() const
{
    RECT r{0, 0, width(), height()};
    if (m_horizontal) {
        r.right = (r.left + r.right) / 2;
    } else {
        r.bottom = (r.top + r.bottom) / 2;
        if (GetBuddy())
            r.left += 2;
    }
    return r;
}

RECT CZELSpinButtonCtrl::SecondHalf() const
{
    RECT r{0, 0, width(), height()};
    if (m_horizontal) {
        r.left = (r.left + r.right) / 2 + 1;
    } else {
        r.top = (r.top + r.bottom) / 2 + 1;
        if (GetBuddy())
            r.left += 2;
    }
    return r;
}

QImage CZELSpinButtonCtrl::Render(std::optional<QPoint> mouse)
{
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    QImage image(w, h, QImage::Format_RGB32);
    const orquil::ui::CtlColorAnswer colors = orquil::ui::AskParentColors(this, GetSafeHwnd(), WM_CTLCOLORDLG);
    const QColor outline = ToQColor(BlendColorRef(colors.textColor, colors.backColor, 0.75));
    const QColor grey = ToQColor(BlendColorRef(colors.textColor, colors.backColor, 0.5));
    const RECT first = FirstHalf();
    const RECT second = SecondHalf();
    bool firstHot = false, secondHot = false;
    if (mouse && SpinRectContains(first, *mouse)) {
        m_hotArea = first;
        firstHot = true;
    }
    if (mouse && SpinRectContains(second, *mouse)) {
        m_hotArea = second;
        secondHot = true;
    }
    image.fill(Qt::white);
    QPainter p(&image);
    const int L = 0, T = 0, R = width(), B = height();
    SpinFrame(p, RECT{L, T, R, B}, outline);
    p.setPen(outline);
    const int cxAll = (L + R) / 2, cyAll = (T + B) / 2;
    if (m_horizontal)
        SpinLine(p, cxAll, T + 1, cxAll, B - 1);
    else
        SpinLine(p, L + 1, cyAll, R - 1, cyAll);
    const RECT firstFrame = m_horizontal ? RECT{L + 1, T + 1, cxAll, B - 1} : RECT{L + 1, T + 1, R - 1, cyAll};
    const RECT secondFrame = m_horizontal ? RECT{cxAll + 1, T + 1, R - 1, B - 1} : RECT{L + 1, cyAll + 1, R - 1, B - 1};
    SpinFrame(p, firstFrame, firstHot ? Qt::black : grey);
    SpinFrame(p, secondFrame, secondHot ? Qt::black : grey);
    const auto chevron = [&](const RECT& frame, bool hot, bool isFirst) {
        p.setPen(hot ? QColor(Qt::black) : grey);
        const int cx = (frame.left + frame.right) / 2, cy = (frame.top + frame.bottom) / 2;
        if (m_horizontal && isFirst) {
            SpinLine(p, cx - 1, cy, cx + 2, cy - 3);
            SpinLine(p, cx - 1, cy, cx + 2, cy + 3);
            SpinLine(p, cx, cy, cx + 2, cy - 2);
            SpinLine(p, cx, cy, cx + 2, cy + 2);
        } else if (m_horizontal) {
            SpinLine(p, cx + 1, cy, cx - 2, cy - 3);
            SpinLine(p, cx + 1, cy, cx - 2, cy + 3);
            SpinLine(p, cx, cy, cx - 2, cy - 2);
            SpinLine(p, cx, cy, cx - 2, cy + 2);
        } else if (isFirst) {
            SpinLine(p, cx, cy - 1, cx - 3, cy + 2);
            SpinLine(p, cx, cy - 1, cx + 3, cy + 2);
            SpinLine(p, cx, cy, cx - 2, cy + 2);
            SpinLine(p, cx, cy, cx + 2, cy + 2);
        } else {
            SpinLine(p, cx, cy + 1, cx - 3, cy - 2);
            SpinLine(p, cx, cy + 1, cx + 3, cy - 2);
            SpinLine(p, cx, cy, cx - 2, cy - 2);
            SpinLine(p, cx, cy, cx + 2, cy - 2);
        }
    };
    chevron(firstFrame, firstHot, true);
    chevron(secondFrame, secondHot, false);
    return image;
}

void CZELSpinButtonCtrl::paintEvent(QPaintEvent* event)
{
    if (!m_ownPainting) {
        CUpDownCtrl::paintEvent(event);
        return;
    }
    const QImage image = Render(m_mouse);
    QPainter p(this);
    p.drawImage(0, 0, image);
}

void CZELSpinButtonCtrl::OnMouseMove(QPoint point)
{
    if (!m_ownPainting)
        return;
    m_mouse = point;
    m_tracking = TRUE;
    if (SpinRectEmpty(m_hotArea) || !SpinRectContains(m_hotArea, point)) {
        // Remember the half now, so the next moves inside it ask for no further repaint.
        Render(m_mouse);
        ++m_hoverRepaints;
        update();
    }
}

void CZELSpinButtonCtrl::OnMouseLeave()
{
    if (!m_ownPainting)
        return;
    m_mouse.reset();
    ++m_hoverRepaints;
    update();
    m_tracking = FALSE;
    m_hotArea = RECT{};
}

LRESULT CZELSpinButtonCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: OnMouseMove(QPoint(PointX(lParam), PointY(lParam))); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    default: return CUpDownCtrl::WindowProc(message, wParam, lParam);
    }
}

void CZELSpinButtonCtrl::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
    CUpDownCtrl::mouseMoveEvent(event);
}

void CZELSpinButtonCtrl::leaveEvent(QEvent* event)
{
    OnMouseLeave();
    CUpDownCtrl::leaveEvent(event);
}
