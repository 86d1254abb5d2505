#include "edit/drawing/PolyTools.h"

#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingStrings.h"
#include "imaging/CDIB.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>

namespace {

bool MeetsImage(const RECT& rect, const CDIBPtr& image)
{
    return image.IsValid() && rect.right > 0 && rect.bottom > 0 && rect.left < image->GetWidth() &&
           rect.top < image->GetHeight() && rect.right > rect.left && rect.bottom > rect.top;
}

RECT Bounds(const POINT* points, std::size_t count)
{
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (std::size_t i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}

bool Same(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// A white mask of the path drawn with the pen, placed to cover it with the margin.
QImage PathMask(const QPainterPath& path, const QPen& pen, int margin, POINT& origin)
{
    const QRect box = path.boundingRect().toAlignedRect();
    origin = POINT{box.left() - margin, box.top() - margin};
    QImage mask = drawing::NewMask(box.width() + 2 * margin + 1, box.height() + 2 * margin + 1);
    if (mask.isNull())
        return mask;
    QPainter painter(&mask);
    drawing::PreparePainter(painter);
    painter.translate(-origin.x, -origin.y);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    return mask;
}

} // namespace

// ---- polygon ----

CPolygonTool::~CPolygonTool()
{
    if (m_bFeedback)
        DiscardDraw();
}

int CPolygonTool::OnButtonDown(POINT point, UINT /*flags*/)
{
    if (!IsKeyDown(VK_LBUTTON) || !m_Vertices.empty())
        return 1;
    if (!BeginDraw(false).IsValid())
        return 1;
    m_Vertices.push_back(point);
    m_bFeedback = true;
    m_ptLast = m_ptAnchor = point;
    m_Band = QImage();
    return 1;
}

void CPolygonTool::DrawBand(POINT to)
{
    if (!m_Band.isNull())
        XorFeedback(m_Band, m_ptBand.x, m_ptBand.y);
    QPainterPath path;
    path.moveTo(m_ptAnchor.x, m_ptAnchor.y);
    path.lineTo(to.x, to.y);
    const int width = std::max(1, GetSettings()->Width);
    m_Band = PathMask(path, drawing::RoundPen(width, 0xFFFFFF), width, m_ptBand);
    XorFeedback(m_Band, m_ptBand.x, m_ptBand.y);
}

void CPolygonTool::OnMouseMove(POINT point)
{
    if (!m_bFeedback)
        return;
    DrawBand(point);
    m_ptLast = point;
}

void CPolygonTool::OnButtonUp(POINT point, UINT /*flags*/)
{
    if (!m_bFeedback)
        return;
    if (m_Vertices.size() == 1 && Same(point, m_Vertices[0]))
        return; // the release of the first click
    if (PtInImage(point) && !Same(point, m_Vertices.back())) {
        if (!Same(point, m_ptLast))
            DrawBand(point);
        m_Band = QImage(); // the band drawn so far stays as the new edge
        m_Vertices.push_back(point);
        m_ptAnchor = m_ptLast = point;
        return;
    }
    Finish(point);
}

void CPolygonTool::FinishShape()
{
    if (!IsKeyDown(VK_LBUTTON) && !m_Vertices.empty())
        Finish(m_ptLast);
}

void CPolygonTool::Finish(POINT point)
{
    if (m_Vertices.empty())
        return;
    m_Vertices.push_back(point);
    if (!Same(m_Vertices.back(), m_Vertices.front()))
        m_Vertices.push_back(m_Vertices.front());
    const DrawingToolSettings settings = *GetSettings();
    const int width = std::max(1, settings.Width);
    RECT rect = Bounds(m_Vertices.data(), m_Vertices.size());
    rect = RECT{rect.left - width, rect.top - width, rect.right + width, rect.bottom + width};
    m_LastOutline = m_Vertices;
    std::vector<POINT> vertices;
    vertices.swap(m_Vertices);
    m_Vertices.reserve(32);
    m_bFeedback = false;
    m_Band = QImage();

    DiscardDraw();
    const CDIBPtr view = GetViewImage();
    const CDIBPtr base = view.IsValid() && view->GetPixelFormat() != 40 ? drawing::Copy24(view) : view;
    if (!base.IsValid())
        return;
    const int half = width / 2;
    QImage layer = drawing::NewLayer(rect.right - rect.left + width, rect.bottom - rect.top + width);
    QImage mask = drawing::NewMask(layer.width(), layer.height());
    if (layer.isNull() || mask.isNull())
        return;
    QPolygon polygon;
    for (const POINT& v : vertices)
        polygon << QPoint(v.x + half - rect.left, v.y + half - rect.top);
    for (int pass = 0; pass < 2; ++pass) {
        QPainter painter(pass == 0 ? static_cast<QPaintDevice*>(&layer) : &mask);
        drawing::PreparePainter(painter);
        if (settings.Fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(drawing::ToQColor(pass == 0 ? settings.FillColour : 0xFFFFFF));
            painter.drawPolygon(polygon, Qt::WindingFill);
        }
        painter.setPen(drawing::RoundPen(width, pass == 0 ? settings.Colour : 0xFFFFFF));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(polygon);
    }
    const CDIBPtr result =
        CompositeShape(base, layer, mask, POINT{rect.left - half, rect.top - half}, settings.BlendMode, settings.Opacity);
    if (MeetsImage(rect, result))
        CommitStroke(result, rect, DrawingString(IDS_DRAW_POLYGON), nullptr);
}

// ---- Bezier curve ----

CBezierTool::~CBezierTool()
{
    if (m_nState != 0)
        DiscardDraw();
}

int CBezierTool::OnButtonDown(POINT point, UINT flags)
{
    if (flags & MK_RBUTTON)
        return 0;
    if (m_nState >= 1 && m_nState <= 3)
        return 1;
    if (!BeginDraw(false).IsValid())
        return 0;
    m_Points = {point, point, point, point};
    m_Preview = m_Points;
    m_nState = 1;
    m_ptLast = point;
    m_Feedback = QImage();
    return 1;
}

void CBezierTool::ShowFeedback(const std::array<POINT, 4>& curve)
{
    EraseFeedback();
    QPainterPath path;
    path.moveTo(curve[0].x, curve[0].y);
    path.cubicTo(curve[1].x, curve[1].y, curve[2].x, curve[2].y, curve[3].x, curve[3].y);
    const DrawingToolSettings* settings = GetSettings();
    const int width = std::max(1, settings->Width);
    m_Feedback = PathMask(path, drawing::StylePen(settings->PenStyle, width, 0xFFFFFF), width, m_ptFeedback);
    XorFeedback(m_Feedback, m_ptFeedback.x, m_ptFeedback.y);
}

void CBezierTool::EraseFeedback()
{
    if (!m_Feedback.isNull())
        XorFeedback(m_Feedback, m_ptFeedback.x, m_ptFeedback.y);
    m_Feedback = QImage();
}

void CBezierTool::OnMouseMove(POINT point)
{
    if (m_nState == 1) {
        ShowFeedback({m_Points[0], m_Points[0], point, point});
        m_ptLast = point;
    } else if (m_nState == 2 || m_nState == 3) {
        m_Preview[1] = m_nState == 2 ? point : m_Points[1];
        m_Preview[2] = point;
        ShowFeedback(m_Preview);
    }
}

void CBezierTool::OnButtonUp(POINT point, UINT flags)
{
    if ((flags & MK_RBUTTON) || m_nState == 0)
        return;
    if (!PtInImage(point)) {
        EraseFeedback();
        m_nState = 0;
        DiscardDraw();
        return;
    }
    switch (m_nState) {
    case 1:
        m_Points[3] = point;
        m_nState = 2;
        m_Preview = {m_Points[0], m_Points[0], point, point};
        return;
    case 2:
        m_Points[1] = point;
        if (GetSettings()->SingleControlPoint) {
            m_Points[2] = point;
            m_nState = 4;
        } else {
            m_nState = 3;
        }
        break;
    case 3:
        m_Points[2] = point;
        m_nState = 4;
        break;
    default:
        break;
    }
    if (m_nState == 4)
        Paint();
}

void CBezierTool::Paint()
{
    EraseFeedback();
    m_nState = 0;
    const DrawingToolSettings settings = *GetSettings();
    const int width = std::max(1, settings.Width);
    RECT rect = Bounds(m_Points.data(), m_Points.size());
    DiscardDraw();
    const CDIBPtr view = GetViewImage();
    const CDIBPtr base = view.IsValid() && view->GetPixelFormat() != 40 ? drawing::Copy24(view) : view;
    if (!base.IsValid())
        return;
    QImage layer = drawing::NewLayer(rect.right - rect.left + 2 * width + 1, rect.bottom - rect.top + 2 * width + 1);
    QImage mask = drawing::NewMask(layer.width(), layer.height());
    if (layer.isNull() || mask.isNull())
        return;
    const int dx = width - rect.left;
    const int dy = width - rect.top;
    QPainterPath path;
    path.moveTo(m_Points[0].x + dx, m_Points[0].y + dy);
    path.cubicTo(m_Points[1].x + dx, m_Points[1].y + dy, m_Points[2].x + dx, m_Points[2].y + dy, m_Points[3].x + dx,
                 m_Points[3].y + dy);
    for (int pass = 0; pass < 2; ++pass) {
        QPainter painter(pass == 0 ? static_cast<QPaintDevice*>(&layer) : &mask);
        drawing::PreparePainter(painter);
        painter.setPen(drawing::StylePen(settings.PenStyle, width, pass == 0 ? settings.Colour : 0xFFFFFF));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    const CDIBPtr result = CompositeShape(base, layer, mask, POINT{rect.left - width, rect.top - width},
                                          settings.BlendMode, settings.Opacity);
    rect = RECT{rect.left - width, rect.top - width, rect.right + width, rect.bottom + width};
    if (MeetsImage(rect, result))
        CommitStroke(result, rect, DrawingString(IDS_DRAW_BEZIER), nullptr);
}
