/*
 * Draws closed polygons and Bezier curves click by click. While a shape is being entered, only XOR
 * feedback over a draw begun with BeginDraw is shown; at the end the points are turned into
 * fractions of the picture, put in an instruction record and passed to PaintAndCommit. DrawRecord
 * goes the other way: it restores the points at the size of the current view, paints a colour
 * layer and a white mask over the covered box and composites them. Each tool resets its input
 * state before it commits.
 */
#include "edit/drawing/PolyTools.h"

#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingStrings.h"
#include "imaging/CDIB.h"
#include "imaging/filters/effects/DrawingInstructions.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

namespace {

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
    // The margin keeps the pen's thickness inside the mask, and the extra 1 covers the last pixel,
    // so even a level line gets a mask with height. A line from (10, 10) to (50, 30) with margin 4
    // has its origin at (6, 6) and a mask of 49 x 29.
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

// Corners recorded this far off the picture are taken as bad records: the band a user can click
// in around a picture is much narrower, and pixel coordinates stay well inside what the painter
// rasterises.
constexpr float kFarLow = -64.0f;
constexpr float kFarHigh = 65.0f;
constexpr int kMaxCoordinate = 1 << 22;

InstructionPoint RecordPoint(POINT p, SIZE size)
{
    // Clamping to the limits RestorePoint passes on keeps a far corner in the record; it ends up
    // 64 picture widths or heights off the edge at most.
    return InstructionPoint{std::clamp(drawing::Fraction(p.x, size.cx), kFarLow, kFarHigh),
                            std::clamp(drawing::Fraction(p.y, size.cy), kFarLow, kFarHigh)};
}

bool RestorePoint(const InstructionPoint& p, int width, int height, QPoint& out)
{
    int x = 0, y = 0;
    // Being within the fraction limits is not enough: on a picture 70000 pixels wide, 65 times the
    // width is 4550000, over the limit of 4194304, so the pixel result is tested as well.
    if (!drawing::RestoreCoordinate(p.x, width, x, kFarLow, kFarHigh) ||
        !drawing::RestoreCoordinate(p.y, height, y, kFarLow, kFarHigh) || std::abs(x) > kMaxCoordinate ||
        std::abs(y) > kMaxCoordinate)
        return false;
    out = QPoint(x, y);
    return true;
}

// A recorded shape over the part of the picture it covers: its points back in pixels and moved
// into the layer and the mask, and its pen width in pixels.
struct ShapeSurface {
    QPolygon points;
    int pen = 1;
    QRect box;
    QImage layer;
    QImage mask;
};

// False when the record draws nothing on the picture. Only the part of the shape on the picture
// gets a layer, so corners far off it cost no memory.
bool PrepareShape(const InstructionPoint* points, std::size_t count, float width, const CDIBPtr& view,
                  ShapeSurface& shape)
{
    const int W = view->GetWidth();
    const int H = view->GetHeight();
    for (std::size_t i = 0; i < count; ++i) {
        QPoint point;
        // One bad point drops the whole shape; leaving out a single corner would draw a different
        // one.
        if (!RestorePoint(points[i], W, H, point))
            return false;
        shape.points << point;
    }
    shape.pen = std::max(1, drawing::RestoreWidth(width, W, H));
    const int margin = shape.pen + 1;
    // The box is grown by the pen width plus 1 before it is cut to the picture, so a shape just
    // off the edge still shows the part of its stroke that reaches in.
    shape.box = shape.points.boundingRect().adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, W, H));
    if (shape.box.isEmpty())
        return false;
    shape.layer = drawing::NewLayer(shape.box.width(), shape.box.height());
    shape.mask = drawing::NewMask(shape.box.width(), shape.box.height());
    if (shape.layer.isNull() || shape.mask.isNull())
        return false;
    // From here on the points are relative to the box; the callers hand its corner to
    // CompositeShape to put the result back in place.
    shape.points.translate(-shape.box.left(), -shape.box.top());
    return true;
}

// Paints the shape in its colours into the layer and in white into the mask.
template <class Paint> void PaintLayerAndMask(ShapeSurface& shape, Paint paint)
{
    // Both passes run the same drawing code, so the mask covers the same pixels the layer has
    // painted. Each painter ends with its loop pass, before the images are used.
    for (const bool white : {false, true}) {
        QPainter painter(white ? &shape.mask : &shape.layer);
        drawing::PreparePainter(painter);
        paint(painter, white);
    }
}

// The picture the shapes are composited on: the view's own when it is 24-bit, else a 24-bit copy.
CDIBPtr ShapeBase(const CDIBPtr& view)
{
    return view.IsValid() && view->GetPixelFormat() != 40 ? drawing::Copy24(view) : view;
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

// XOR drawing undoes itself when repeated, so the old band is drawn again at its old place to
// remove it before the new one goes in. m_Band and m_ptBand must therefore stay as they were last
// drawn.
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
    // A release on the picture away from the last corner adds an edge. One on the last corner, as
    // the second half of a double click gives, or one off the picture ends the polygon.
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
    // The ending point is added as well and the outline is then closed: corners A, B, C ended on C
    // give A, B, C, C, A. If the ending point is A itself, no further A is added.
    m_Vertices.push_back(point);
    if (!Same(m_Vertices.back(), m_Vertices.front()))
        m_Vertices.push_back(m_Vertices.front());
    const DrawingToolSettings settings = *GetSettings();
    const int width = std::max(1, settings.Width);
    RECT rect = Bounds(m_Vertices.data(), m_Vertices.size());
    rect = RECT{rect.left - width, rect.top - width, rect.right + width, rect.bottom + width};
    m_LastOutline = m_Vertices;
    std::vector<POINT> vertices;
    // The corners move out and the flag is cleared before anything is committed, so a FinishShape
    // during the commit finds no polygon and the destructor does not discard the draw twice.
    vertices.swap(m_Vertices);
    m_Vertices.reserve(32);
    m_bFeedback = false;
    m_Band = QImage();

    DiscardDraw();
    const SIZE size = GetViewImageSize();
    CPolygonInstructions record;
    for (const POINT& v : vertices)
        record.points.push_back(RecordPoint(v, size));
    // Stored relative to the picture size, so DrawRecord can draw the same shape at another size.
    record.width = drawing::WidthFraction(settings.Width, size.cx, size.cy);
    record.color = static_cast<int>(settings.Colour);
    record.fillColor = static_cast<int>(settings.FillColour);
    record.filled = settings.Fill;
    record.opacity = settings.Opacity;
    record.blendMode = settings.BlendMode;
    PaintAndCommit(record, rect, DrawingString(IDS_DRAW_POLYGON));
}

void CPolygonTool::DrawRecord(CDIBPtr& out, const DrawingInstruction* record)
{
    out = {};
    const auto* polygon = dynamic_cast<const CPolygonInstructions*>(record);
    const CDIBPtr view = GetViewImage();
    ShapeSurface shape;
    if (!polygon || !view.IsValid() || polygon->points.size() < 2 ||
        !PrepareShape(polygon->points.data(), polygon->points.size(), polygon->width, view, shape))
        return;
    const CDIBPtr base = ShapeBase(view);
    if (!base.IsValid())
        return;
    const COLORREF outline = static_cast<COLORREF>(polygon->color) & 0xFFFFFF;
    const COLORREF fill = static_cast<COLORREF>(polygon->fillColor) & 0xFFFFFF;
    PaintLayerAndMask(shape, [&](QPainter& painter, bool white) {
        // The fill goes first so the outline lies over its edge. The outline is a polyline,
        // because Finish already repeats the first corner at the end.
        if (polygon->filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(drawing::ToQColor(white ? 0xFFFFFF : fill));
            painter.drawPolygon(shape.points, Qt::WindingFill);
        }
        painter.setPen(drawing::RoundPen(shape.pen, white ? 0xFFFFFF : outline));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(shape.points);
    });
    out = CompositeShape(base, shape.layer, shape.mask, POINT{shape.box.left(), shape.box.top()}, polygon->blendMode,
                         polygon->opacity);
}

// ---- Bezier curve ----

CBezierTool::~CBezierTool()
{
    if (m_nState != 0)
        DiscardDraw();
}

// m_nState is 0 when idle, 1 while the end point is dragged, 2 and 3 while the first and second
// control points are awaited, and 4 when the curve is ready to paint. Presses in states 1 to 3
// begin nothing new, as the releases move the state on.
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
        // In state 2 both control points follow the pointer; in state 3 the first is fixed and
        // only the second moves.
        m_Preview[1] = m_nState == 2 ? point : m_Points[1];
        m_Preview[2] = point;
        ShowFeedback(m_Preview);
    }
}

void CBezierTool::OnButtonUp(POINT point, UINT flags)
{
    if ((flags & MK_RBUTTON) || m_nState == 0)
        return;
    // A release off the picture gives up the whole curve, while the polygon tool takes it as the
    // end.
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
        // One click for both control points goes from state 2 straight to 4; otherwise state 3
        // waits for another release.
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
    rect = RECT{rect.left - width, rect.top - width, rect.right + width, rect.bottom + width};
    DiscardDraw();
    const SIZE size = GetViewImageSize();
    CBezierInstructions record;
    for (std::size_t i = 0; i < m_Points.size(); ++i)
        record.points[i] = RecordPoint(m_Points[i], size);
    record.width = drawing::WidthFraction(settings.Width, size.cx, size.cy);
    record.color = static_cast<int>(settings.Colour);
    record.opacity = settings.Opacity;
    record.blendMode = settings.BlendMode;
    record.penStyle = settings.PenStyle;
    PaintAndCommit(record, rect, DrawingString(IDS_DRAW_BEZIER));
}

void CBezierTool::DrawRecord(CDIBPtr& out, const DrawingInstruction* record)
{
    out = {};
    const auto* curve = dynamic_cast<const CBezierInstructions*>(record);
    const CDIBPtr view = GetViewImage();
    // The curve lies inside the box of its four points.
    ShapeSurface shape;
    if (!curve || !view.IsValid() || !PrepareShape(curve->points, 4, curve->width, view, shape))
        return;
    const CDIBPtr base = ShapeBase(view);
    if (!base.IsValid())
        return;
    QPainterPath path;
    // PrepareShape has already moved the points into the box, so the path needs no offset of its
    // own.
    path.moveTo(shape.points[0]);
    path.cubicTo(shape.points[1], shape.points[2], shape.points[3]);
    const COLORREF colour = static_cast<COLORREF>(curve->color) & 0xFFFFFF;
    PaintLayerAndMask(shape, [&](QPainter& painter, bool white) {
        painter.setPen(drawing::StylePen(curve->penStyle, shape.pen, white ? 0xFFFFFF : colour));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    });
    out = CompositeShape(base, shape.layer, shape.mask, POINT{shape.box.left(), shape.box.top()}, curve->blendMode,
                         curve->opacity);
}
