/*
 * Collects an outline from mouse input, fills it into a mask and hands that to the page, or
 * samples a colour instead. BeginPath opens the outline, AddPoint extends it and TryClose ends it;
 * m_pathOpen tells the handlers which of these applies, and m_mode which event triggers it. While
 * an outline is open, OnPaint replaces the view's own painting with the picture and the line so
 * far.
 */
#include "edit/viewtools/CSelectionTool.h"

#include "core/DebugPrint.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/DrawDIB.h"
#include "imaging/FormatConversion.h"
#include "platform/gdi/CDC.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>

CSelectionTool::~CSelectionTool()
{
    if (m_view)
        m_view->setCursor(Qt::ArrowCursor);
}

void CSelectionTool::SetView(CEditDIBView* view)
{
    m_view = view;
    m_pathOpen = 0;
    if (view)
        view->InvalidateClient(nullptr);
}

QPointF CSelectionTool::ViewToMask(POINT point) const
{
    const POINT p = m_view ? m_view->ViewToImage(point) : point;
    return QPointF(p.x, p.y);
}

// m_pathOpen is set only at the end, so a missing view, picture, factory or mask leaves the
// outline closed and the next press starts afresh.
void CSelectionTool::BeginPath(POINT point)
{
    DebugPrintf(u"Starting selection path\n");
    m_startPoint = point;
    m_path = QPainterPath();
    m_mask = {};
    if (!m_view)
        return;
    const CDIBPtr image = m_view->GetImage();
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return;
    // Black, the picture's size; the closed outline is filled white.
    CDIBPtr mask = factory->GetDIB(image->GetWidth(), image->GetHeight(), 24);
    if (!mask.IsValid() || !mask->GetBits())
        return;
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    m_mask = mask;
    m_path.moveTo(ViewToMask(point));
    m_pathOpen = 1;
    m_points.clear();
}

// The point is kept twice: in view pixels for the red line that Render draws, and in mask pixels
// for the fill.
void CSelectionTool::AddPoint(POINT point)
{
    DebugPrintf(u"Setting next Point %d,%d\n", static_cast<int>(point.x), static_cast<int>(point.y));
    m_points.push_back(point);
    m_path.lineTo(ViewToMask(point));
}

void CSelectionTool::TryClose(POINT point)
{
    // Each axis is tested by itself: from a start at (100,100), a point at (150,60) is 50 and 40
    // away and closes, while (155,100) is 55 away and leaves the outline open for more points.
    if (std::abs(point.x - m_startPoint.x) > kCloseDistance || std::abs(point.y - m_startPoint.y) > kCloseDistance)
        return;
    DebugPrintf(u"Closing selection %d,%d\n", static_cast<int>(point.x), static_cast<int>(point.y));
    if (m_mask.IsValid()) {
        // Filled like a GDI path: alternate rule, no smoothing, clipped to the mask.
        const int w = m_mask->GetWidth();
        const int h = m_mask->GetHeight();
        QImage fill(w, h, QImage::Format_RGB888);
        if (!fill.isNull()) {
            fill.fill(Qt::black);
            QPainter painter(&fill);
            // Closing joins the last added point to the start with a straight edge; the point
            // passed in is only tested, not added.
            QPainterPath closed = m_path;
            closed.closeSubpath();
            closed.setFillRule(Qt::OddEvenFill);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillPath(closed, Qt::white);
            // Painting has to be finished before the pixels are read below.
            painter.end();
            // The image's top row goes to the mask's last scan line. Rows are copied singly, 3
            // bytes a pixel, since their padding may differ; with only black and white the channel
            // order does not matter.
            for (int y = 0; y < h; ++y)
                std::memcpy(m_mask->GetScanLine(h - 1 - y), fill.constScanLine(y), static_cast<std::size_t>(w) * 3);
        }
    }
    // The page gets the address of the member itself, whose content the next BeginPath replaces.
    Notify(kOutlineClosed, &m_mask);
    m_pathOpen = 0;
}

void CSelectionTool::SampleColor(POINT point, BYTE bgr[3]) const
{
    bgr[0] = bgr[1] = bgr[2] = 0;
    if (!m_view)
        return;
    const CDIBPtr image = m_view->GetImage();
    const POINT p = m_view->ViewToImage(point);
    if (!image.IsValid() || !image->Contains(p.x, p.y))
        return;
    int n = 1, d = 1;
    m_view->GetZoom(n, d);
    // Zoom is n:d. At 3:2 the ratio is 0.67 and the mean is taken; at 2:1 it is exactly 0.5 and
    // the single pixel is used.
    if (static_cast<float>(d) / static_cast<float>(n) > 0.5f) {
        int sums[3] = {};
        int count = 0;
        BYTE pixel[3];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                // Neighbours off the picture are left out of sum and count, so a corner averages 4
                // pixels. The centre was checked above, which keeps count from being 0.
                if (!image->Contains(p.x + dx, p.y + dy))
                    continue;
                image->GetPixel(pixel, p.x + dx, p.y + dy);
                for (int c = 0; c < 3; ++c)
                    sums[c] += pixel[c];
                ++count;
            }
        for (int c = 0; c < 3; ++c)
            bgr[c] = static_cast<BYTE>(sums[c] / count);
    } else {
        image->GetPixel(bgr, p.x, p.y);
    }
}

// In polygon mode the first press opens the outline and later ones add corners. A colour pick
// leaves the outline state alone and reports black for a press off the picture.
int CSelectionTool::OnLButtonDown(UINT, POINT point)
{
    if (m_mode == SelectionPickColor) {
        BYTE bgr[3];
        SampleColor(point, bgr);
        Notify(kColorPicked, bgr);
    } else if (!m_pathOpen) {
        BeginPath(point);
    } else if (m_mode == SelectionPolygon) {
        AddPoint(point);
        if (m_view)
            m_view->InvalidateClient(nullptr);
    }
    return TRUE;
}

int CSelectionTool::OnLButtonUp(UINT, POINT point)
{
    if (m_pathOpen && m_mode == SelectionFreehand)
        TryClose(point);
    return TRUE;
}

int CSelectionTool::OnLButtonDblClk(UINT, POINT point)
{
    if (m_pathOpen && m_mode == SelectionPolygon)
        TryClose(point);
    return TRUE;
}

int CSelectionTool::OnMouseMove(UINT flags, POINT point)
{
    const bool held = (flags & viewtools::kMkLButton) != 0;
    if (held && m_view)
        m_view->InvalidateClient(nullptr);
    if (m_pathOpen && held && m_mode == SelectionFreehand)
        AddPoint(point);
    // An open polygon is repainted on moves without the button as well.
    if (m_pathOpen && m_mode == SelectionPolygon && m_view)
        m_view->InvalidateClient(nullptr);
    return TRUE;
}

int CSelectionTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return FALSE;
    if (m_view)
        m_view->setCursor(Qt::ArrowCursor);
    return TRUE;
}

void CSelectionTool::SetOption(int id, const void* value)
{
    // The value is read as an int, so the caller must pass the address of one. The last mask
    // survives a mode change until the next outline begins.
    if (id == kModeOption && value)
        m_mode = *static_cast<const int*>(value);
    // Any setting abandons an open outline, silently.
    m_pathOpen = 0;
    m_points.clear();
}

// Needs a view, which OnPaint checks beforehand. The points are drawn as stored, so the buffer's
// origin must be that of the view.
void CSelectionTool::Render(QImage& buffer)
{
    QPainter painter(&buffer);
    const COLORREF bg = m_view->GetBackgroundColor();
    painter.fillRect(buffer.rect(), QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
    CDIBPtr picture;
    // The session's picture is preferred to the view's own.
    if (CEditMgr* session = m_view->GetEditMgr())
        picture = session->GetImage();
    if (!picture.IsValid())
        picture = m_view->GetImage();
    if (picture.IsValid()) {
        CDC dc(&painter);
        StretchDrawDIB(picture, &dc, m_view->GetImageClientRect(), 0);
    }
    if (m_points.empty())
        return;
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    // Starting at the first point makes the first segment empty, and a single point needs no
    // special case.
    QPoint last(m_points.front().x, m_points.front().y);
    for (const POINT& p : m_points) {
        const QPoint next(p.x, p.y);
        painter.drawLine(last, next);
        last = next;
    }
}

int CSelectionTool::OnPaint()
{
    if (!m_pathOpen || !m_view)
        return FALSE;
    QPainter* target = m_view->GetPaintPainter();
    if (!target)
        return TRUE;
    QImage buffer(m_view->width(), m_view->height(), QImage::Format_RGB32);
    if (buffer.isNull())
        return TRUE;
    Render(buffer);
    target->drawImage(0, 0, buffer);
    return TRUE;
}
