/*
 * Draws freehand strokes straight into the working copy, one segment for each mouse move. A press
 * copies the settings and prepares the working image and a coverage map, moves blend segments and
 * widen the stroke's bounds, and the release draws the last segment and commits. The coverage map,
 * 255 where the stroke has not painted and 0 where it has, keeps a translucent stroke even where
 * it crosses itself, unless BuildUp is on.
 */
#include "edit/drawing/CPencilTool.h"

#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingStrings.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CompositeDIB.h"

#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <new>

int CPencilTool::OnButtonDown(POINT point, UINT flags)
{
    if (m_bDrawing)
        return 1;
    m_ptLast = point;
    if (!(flags & (MK_LBUTTON | MK_RBUTTON)))
        return 0;
    // A copy, so settings changed during the stroke do not affect it.
    m_Stroke = *GetSettings();
    m_crStroke = (flags & MK_RBUTTON) ? GetSecondaryColor() : m_Stroke.Colour;
    const CDIBPtr working = BeginDraw(false);
    if (!working.IsValid())
        return 0;
    try {
        m_pCoverage = CDIBFactory::Acquire()->GetGreyDIB(working->GetWidth(), working->GetHeight());
    } catch (const std::bad_alloc&) {
        m_pCoverage = {};
    }
    // BeginDraw has already put the working copy in the view, so giving up here has to restore the
    // earlier image.
    if (!m_pCoverage.IsValid() || !m_pCoverage->GetBits()) {
        // No surface: the tool ends with nothing recorded.
        DiscardDraw();
        m_pCoverage = {};
        return 0;
    }
    std::memset(m_pCoverage->GetBits(), 255, m_pCoverage->GetImageSize());
    m_bDrawing = 1;
    m_rcStroke = RECT{point.x, point.y, point.x, point.y};
    // A segment of no length leaves a dot, so a plain click paints. It is no continuation;
    // otherwise BuildUp would erase that dot from the mask.
    DrawSegment(point, point, false);
    return 1;
}

void CPencilTool::OnMouseMove(POINT point)
{
    if (!m_bDrawing)
        return;
    // Joining the last point to this one leaves no gaps when the mouse moves fast.
    DrawSegment(m_ptLast, point, true);
    m_ptLast = point;
    m_rcStroke.left = std::min(m_rcStroke.left, point.x);
    m_rcStroke.top = std::min(m_rcStroke.top, point.y);
    m_rcStroke.right = std::max(m_rcStroke.right, point.x);
    m_rcStroke.bottom = std::max(m_rcStroke.bottom, point.y);
}

void CPencilTool::OnButtonUp(POINT point, UINT /*flags*/)
{
    if (!m_bDrawing)
        return;
    m_bDrawing = 0;
    DrawSegment(m_ptLast, point, true);
    m_rcStroke.left = std::min(m_rcStroke.left, point.x);
    m_rcStroke.top = std::min(m_rcStroke.top, point.y);
    m_rcStroke.right = std::max(m_rcStroke.right, point.x);
    m_rcStroke.bottom = std::max(m_rcStroke.bottom, point.y);
    const CDIBPtr result = GetWorkingImage();
    m_pCoverage = {};
    // The bounds hold only mouse points, so half the pen and 10 spare pixels are added: at width 9
    // the margin is 14, and a stroke from x 100 to 200 is reported as 86 to 214.
    const int margin = m_Stroke.Width / 2 + 10;
    const RECT dirty{m_rcStroke.left - margin, m_rcStroke.top - margin, m_rcStroke.right + margin,
                     m_rcStroke.bottom + margin};
    CommitStroke(result, dirty, DrawingString(IDS_DRAW_PENCIL), nullptr);
}

void CPencilTool::DrawSegment(POINT from, POINT to, bool continuation)
{
    const CDIBPtr& working = GetWorkingImage();
    if (!working.IsValid())
        return;
    const int width = std::max(1, m_Stroke.Width);
    const int half = width / 2;
    // The layer covers just the segment, with a spare pixel on each side. From (10, 10) to (14,
    // 10) at width 3, the origin is (8, 8), the size 9 by 5, and the ends lie at (2, 2) and (6, 2)
    // in the layer.
    const int ox = std::min(from.x, to.x) - half - 1;
    const int oy = std::min(from.y, to.y) - half - 1;
    const int w = std::abs(to.x - from.x) + width + 2;
    const int h = std::abs(to.y - from.y) + width + 2;
    QImage layer = drawing::NewLayer(w, h);
    QImage mask = drawing::NewMask(w, h);
    if (layer.isNull() || mask.isNull())
        return;
    const QPoint a(from.x - ox, from.y - oy);
    const QPoint b(to.x - ox, to.y - oy);
    auto stroke = [&](QImage& target, COLORREF colour) {
        QPainter painter(&target);
        drawing::PreparePainter(painter);
        painter.fillRect(a.x(), a.y(), 1, 1, drawing::ToQColor(colour)); // a one-pixel pen leaves a dot
        painter.setPen(drawing::RoundPen(width, colour));
        painter.drawLine(a, b);
    };
    // The same strokes go into both images, so colour and mask cover the same pixels.
    stroke(layer, m_crStroke);
    stroke(mask, 0xFFFFFF);
    if (continuation && m_Stroke.BuildUp) {
        // The joint with the previous segment is not painted twice.
        QPainter painter(&mask);
        drawing::PreparePainter(painter);
        painter.setPen(drawing::RoundPen(width, 0x000000));
        painter.drawPoint(a);
    }
    // Without BuildUp only pixels the stroke has not painted yet take the segment: the segment's
    // mask is cut by the coverage here, so the blend sees one exact mask.
    const int cw = m_pCoverage.IsValid() ? m_pCoverage->GetWidth() : 0;
    const int ch = m_pCoverage.IsValid() ? m_pCoverage->GetHeight() : 0;
    // Only this copy is cut; the full mask is needed again below to mark the coverage.
    QImage segment = mask.copy();
    if (!m_Stroke.BuildUp && m_pCoverage.IsValid()) {
        for (int y = 0; y < h; ++y) {
            const int iy = oy + y;
            uchar* m = segment.scanLine(y);
            if (iy < 0 || iy >= ch) {
                std::memset(m, 0, static_cast<std::size_t>(w));
                continue;
            }
            const BYTE* row = m_pCoverage->GetScanLine(ch - 1 - iy);
            for (int x = 0; x < w; ++x)
                if (ox + x < 0 || ox + x >= cw || row[ox + x] == 0)
                    m[x] = 0;
        }
    }
    const CDIBPtr layerDib = drawing::LayerToDIB(layer);
    const CDIBPtr maskDib = drawing::MaskToDIB(segment);
    if (!layerDib.IsValid() || !maskDib.IsValid())
        return;
    LayerBlendParams params;
    params.X = ox;
    params.Y = oy;
    params.Mode = m_Stroke.BlendMode;
    // The blend changes the working image in place, so the next segment builds on this one.
    params.Opacity = std::clamp(m_Stroke.Opacity, 0, 100);
    BlendLayerDIB(working, CDIBPtr(), layerDib, maskDib, &params, nullptr, nullptr);
    // Marking has to follow the cut and the blend; done earlier, the segment would mask itself
    // out.
    if (!m_Stroke.BuildUp && m_pCoverage.IsValid()) {
        // Mark the segment painted: black in the coverage where its mask is white.
        for (int y = 0; y < h; ++y) {
            const int iy = oy + y;
            if (iy < 0 || iy >= ch)
                continue;
            const uchar* m = mask.constScanLine(y);
            BYTE* row = m_pCoverage->GetScanLine(ch - 1 - iy);
            for (int x = 0; x < w; ++x)
                if (m[x] && ox + x >= 0 && ox + x < cw)
                    row[ox + x] = 0;
        }
    }
    InvalidateImageRect(RECT{ox - width - 5, oy - width - 5, ox + w + width + 5, oy + h + width + 5}, false);
}
