/*
 * Lets the user draw a line over the fitted picture and reports its slope on release. SetEnabled
 * keeps the picture the view shows at that moment and OnPaint draws that one until SetEnabled is
 * called again, so the view has to be set first. The mouse handlers keep the line's ends in client
 * pixels, and a drag invalidates only the line's surroundings, which bounds what Render has to
 * redraw.
 */
#include "edit/viewtools/CRotateAngleTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ViewToolInput.h"
#include "edit/viewtools/ToolCursors.h"
#include "imaging/CDIB.h"
#include "imaging/DrawDIB.h"
#include "imaging/FormatConversion.h"
#include "platform/gdi/CDC.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

// The view may be gone before the tool; the QPointer is then null and there is no capture or
// cursor to give back.
CRotateAngleTool::~CRotateAngleTool()
{
    if (m_view) {
        if (m_dragging)
            m_view->SetToolCapture(false);
        m_view->setCursor(Qt::ArrowCursor);
    }
}

void CRotateAngleTool::SetView(CEditDIBView* view)
{
    m_view = view;
    if (m_enabled && view)
        view->InvalidateClient(nullptr);
}

void CRotateAngleTool::SetEnabled(int enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        m_image = {};
        m_screenCopy = {};
        m_screenSource = {};
        m_screenManager = {};
        return;
    }
    if (!m_view)
        return;
    // The picture the view displays: the preview over the working image, else the image itself.
    CDIBPtr shown = m_view->GetSecondaryImage();
    if (!shown.IsValid())
        shown = m_view->GetImage();
    // Converted once here, so that repaints during a drag do not repeat the work.
    if (shown.IsValid() && shown->GetBitCount() == 64)
        shown = Convert48To24(shown, nullptr, nullptr);
    m_image = shown;
    m_view->InvalidateClient(nullptr);
}

// The arctangent of the slope ignores which end was drawn first: (0,0) to (100,100) and the
// reverse both give 45, while (0,0) to (100,-100) gives -45. A dx of 0 is answered before the
// division, also when both points are equal.
double CRotateAngleTool::LineAngle(POINT start, POINT end)
{
    const long long dx = static_cast<long long>(end.x) - start.x;
    const long long dy = static_cast<long long>(end.y) - start.y;
    if (dx == 0)
        return 90.0;
    return std::atan(static_cast<double>(dy) / static_cast<double>(dx)) * 180.0 / kPi;
}

int CRotateAngleTool::OnLButtonDown(UINT, POINT point)
{
    if (!m_enabled)
        return 0;
    m_start = point;
    m_dragging = 1;
    if (m_view)
        m_view->SetToolCapture(true);
    return 1;
}

int CRotateAngleTool::OnLButtonUp(UINT, POINT point)
{
    if (!m_enabled)
        return 0;
    if (m_dragging) {
        m_dragging = 0;
        if (m_view)
            m_view->SetToolCapture(false);
    }
    // The angle is taken from the release point, not from m_end, and before m_start is cleared
    // below. The invalidation also needs the old ends, or the drawn line would stay on screen.
    double angle = LineAngle(m_start, point);
    InvalidateLine();
    m_start = m_end = POINT{0, 0};
    Notify(kAngle, &angle);
    return 1;
}

int CRotateAngleTool::OnMouseMove(UINT flags, POINT point)
{
    if (!m_enabled)
        return 0;
    if (flags & viewtools::kMkLButton) {
        // Invalidated twice: once where the line was, to erase it, and once where it is now.
        InvalidateLine();
        m_end = point;
        InvalidateLine();
    }
    return 1;
}

void CRotateAngleTool::InvalidateLine()
{
    if (!m_view)
        return;
    // The ends may lie in any order, hence min and max; the margin of 3 covers the width of the
    // pens in Render.
    const RECT area{std::min(m_start.x, m_end.x) - 3, std::min(m_start.y, m_end.y) - 3,
                    std::max(m_start.x, m_end.x) + 3, std::max(m_start.y, m_end.y) + 3};
    m_view->InvalidateClient(&area);
}

int CRotateAngleTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return 0;
    if (!m_view)
        return 1;
    switch (m_cursorKind) {
    case 0: m_view->setCursor(viewtools::BundleCursorOr(viewtools::kStraightenCursor, Qt::CrossCursor)); break;
    case 1: m_view->setCursor(viewtools::BundleCursorOr(viewtools::kStraightenAltCursor, Qt::CrossCursor)); break;
    case 2: m_view->setCursor(Qt::CrossCursor); break;
    default: m_view->setCursor(Qt::ArrowCursor); break;
    }
    return 1;
}

RECT CRotateAngleTool::GetFitRect() const
{
    if (!m_view)
        return RECT{0, 0, 0, 0};
    CDIBPtr shown = m_view->GetSecondaryImage();
    if (!shown.IsValid())
        shown = m_view->GetImage();
    if (!shown.IsValid() || shown->GetWidth() <= 0 || shown->GetHeight() <= 0)
        return RECT{0, 0, 0, 0};
    const RECT c = m_view->GetClientRect();
    const LONG cw = c.right - c.left;
    const LONG ch = c.bottom - c.top;
    // The tighter axis decides: 4000 x 3000 in a client area of 1000 x 600 gives min(0.25, 0.2) =
    // 0.2, so 800 x 600 placed at x = 100, y = 0.
    double scale = std::min(static_cast<double>(cw) / shown->GetWidth(), static_cast<double>(ch) / shown->GetHeight());
    // Caps enlargement, and also keeps a scale just under 1 from costing a pixel in the truncation
    // below.
    if (scale > 0.9999)
        scale = 1.0;
    const auto w = static_cast<LONG>(std::trunc(shown->GetWidth() * scale));
    const auto h = static_cast<LONG>(std::trunc(shown->GetHeight() * scale));
    const LONG x = (cw - w) / 2;
    const LONG y = (ch - h) / 2;
    return RECT{x, y, x + w, y + h};
}

CDIBPtr CRotateAngleTool::ScreenCopy()
{
    const ColorManagerPtr display = m_view ? m_view->GetDisplayColorManager() : ColorManagerPtr();
    CColorManager* manager = display.Get();
    if (!m_image.IsValid() || !manager || !manager->IsEnabled()) {
        m_screenCopy = {};
        m_screenSource = {};
        m_screenManager = {};
        return m_image;
    }
    // Settle a pending change first, so that the build count tells whether the transform moved.
    manager->UpdateTransform();
    const int builds = manager->GetBuildCount();
    if (m_screenCopy.IsValid() && m_screenSource == m_image && m_screenManager.Get() == manager &&
        m_screenBuilds == builds)
        return m_screenCopy;
    CDIBPtr converted;
    manager->TransformDIB(converted, m_image, FALSE);
    ++m_screenConversions;
    // A failed conversion stores the unconverted picture under the same key, so it is not tried
    // again on every paint.
    m_screenCopy = converted.IsValid() ? converted : m_image;
    m_screenSource = m_image;
    m_screenManager = display;
    m_screenBuilds = builds;
    return m_screenCopy;
}

void CRotateAngleTool::Render(QImage& buffer, QPoint origin)
{
    QPainter painter(&buffer);
    // With this shift everything below draws in client coordinates, although the buffer may hold
    // only a part of the view.
    painter.translate(-origin);
    const COLORREF bg = m_view ? m_view->GetBackgroundColor() : RGB(0, 0, 0);
    painter.fillRect(QRect(origin, buffer.size()), QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
    if (m_image.IsValid()) {
        // Shown as the view shows pictures: through the colour manager of its screen.
        const CDIBPtr shown = ScreenCopy();
        CDC dc(&painter);
        StretchDrawDIB(shown, &dc, GetFitRect(), 0);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A translucent dark line, 3 wide, goes under the white one so that it stands out on bright
    // pictures too.
    painter.setPen(QPen(QColor(0, 0, 0, 0x40), 3));
    painter.drawLine(QPoint(m_start.x, m_start.y), QPoint(m_end.x, m_end.y));
    painter.setPen(QPen(QColor(255, 255, 255), 1));
    painter.drawLine(QPoint(m_start.x, m_start.y), QPoint(m_end.x, m_end.y));
}

// Returns 0 while disabled or without a picture or view, and 1 otherwise, even when there is no
// painter or buffer to draw with.
int CRotateAngleTool::OnPaint()
{
    if (!m_enabled || !m_image.IsValid() || !m_view)
        return 0;
    QPainter* target = m_view->GetPaintPainter();
    if (!target)
        return 1;
    // Only the part being repainted: a drag invalidates no more than the line's surroundings.
    QRect area = m_view->GetPaintArea().intersected(m_view->rect());
    if (area.isEmpty())
        area = m_view->rect();
    QImage buffer(area.size(), QImage::Format_RGB32);
    if (buffer.isNull())
        return 1;
    Render(buffer, area.topLeft());
    target->drawImage(area.topLeft(), buffer);
    return 1;
}
