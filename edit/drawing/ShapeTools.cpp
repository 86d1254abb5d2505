/*
 * Turns a drag into a line, ellipse or rectangle on the picture. A press opens a draw and fixes
 * the anchor, moves swap one XORed outline for the next, and the release passes the adjusted end
 * point to CompleteShape, which fills a record of fractions and paints it through DrawRecord.
 * DrawRecord works from the record and the view's image alone, not from the anchor or the current
 * settings, so a live stroke and a replay take the same path. The rectangle shares the ellipse's
 * code and replaces the press rule and the outline added to the path.
 */
#include "edit/drawing/ShapeTools.h"

#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingStrings.h"
#include "imaging/CDIB.h"
#include "imaging/filters/effects/DrawingInstructions.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <numbers>

using drawing::Fraction;
using drawing::RestoreCoordinate;
using drawing::RestoreWidth;
using drawing::WidthFraction;

namespace {

constexpr double kWingAngle = 0.47123889803846897; // 27 degrees

// Length of an arrow wing, growing with the pen: width 3 gives 16, and mode 0 gives 0 so that
// plain lines reserve no room for heads.
int HeadSize(int arrowMode, int width)
{
    return arrowMode != 0 ? 2 * width + 10 : 0;
}

// Corners in any order become left/top and right/bottom. The right and bottom are the points
// themselves, not one past them, hence the + 1 where callers size an image.
RECT Normalised(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

void DrawArrowedLine(QPainter& painter, QPointF a, QPointF b, int headSize, int arrowMode)
{
    painter.drawLine(a, b);
    if (arrowMode == 0)
        return;
    // atan would divide by zero on a vertical line, so that case sets the angle directly.
    // Elsewhere atan gives the slope but not which way the line runs.
    double theta;
    if (a.x() == b.x())
        theta = b.y() < a.y() ? 3 * std::numbers::pi / 2 : std::numbers::pi / 2;
    else
        theta = std::atan((b.y() - a.y()) / (b.x() - a.x()));
    double theta1 = theta - kWingAngle;
    double theta2 = theta + kWingAngle;
    // The wings must trail back from b. For a = (0,0), b = (10,0) theta is 0, and adding pi makes
    // the cosines negative, so the wings lie left of the tip. When b is left of a, the bare atan
    // angle already points back towards a.
    if (b.x() >= a.x()) {
        theta1 += std::numbers::pi;
        theta2 += std::numbers::pi;
    }
    const double s = headSize;
    auto head = [&](QPointF tip, double t1, double t2) {
        const QPoint points[3] = {
            QPoint(static_cast<int>(tip.x() + s * std::cos(t2)), static_cast<int>(tip.y() + s * std::sin(t2))),
            QPoint(static_cast<int>(tip.x() + s * std::cos(t1)), static_cast<int>(tip.y() + s * std::sin(t1))),
            tip.toPoint()};
        painter.drawPolygon(points, 3, Qt::WindingFill);
    };
    if (arrowMode == 2 || arrowMode == 3)
        head(b, theta1, theta2);
    // The head at the start faces the other way, so its wings are the same angles turned by half a
    // circle.
    if (arrowMode == 1 || arrowMode == 3)
        head(a, theta1 + std::numbers::pi, theta2 + std::numbers::pi);
}

// ---- the drag common to the three shapes ----

CShapeTool::~CShapeTool()
{
    // Closes the draw of a drag that never saw its release; after a release the flag is already 0.
    if (m_bDrawing)
        DiscardDraw();
}

// Returns 1 when the drag has begun and 0 when no draw could be opened. The anchor is set before
// FeedbackMask is called, because the mask is measured from it.
int CShapeTool::StartShape(POINT point)
{
    DiscardDraw();
    m_Feedback = QImage();
    if (!BeginDraw(false).IsValid())
        return 0;
    m_ptAnchor = point;
    m_ptLast = point;
    m_bDrawing = 1;
    m_Feedback = FeedbackMask(point, m_ptFeedback);
    XorFeedback(m_Feedback, m_ptFeedback.x, m_ptFeedback.y);
    return 1;
}

void CShapeTool::EraseFeedback()
{
    // XORing the same mask at the same origin a second time restores what was there. The mask is
    // then dropped, so a repeated call cannot bring the outline back.
    if (!m_Feedback.isNull())
        XorFeedback(m_Feedback, m_ptFeedback.x, m_ptFeedback.y);
    m_Feedback = QImage();
}

void CShapeTool::OnMouseMove(POINT point)
{
    if (!m_bDrawing)
        return;
    const POINT end = AdjustPoint(point);
    // Must come before FeedbackMask, which overwrites m_ptFeedback; erasing afterwards would XOR
    // the old mask at the new origin and leave traces.
    EraseFeedback();
    m_Feedback = FeedbackMask(end, m_ptFeedback);
    XorFeedback(m_Feedback, m_ptFeedback.x, m_ptFeedback.y);
    m_ptLast = end;
}

void CShapeTool::OnButtonUp(POINT point, UINT /*flags*/)
{
    if (!m_bDrawing)
        return;
    // Cleared first, so the drag is over even if CompleteShape produces nothing.
    m_bDrawing = 0;
    const POINT end = AdjustPoint(point);
    EraseFeedback();
    CDIBPtr result;
    RECT dirty{0, 0, 0, 0};
    std::u16string name;
    std::unique_ptr<DrawingInstruction> record;
    CompleteShape(end, result, dirty, name, record);
    DiscardDraw();
    // A null result, or a shape lying wholly outside the picture, ends the drag without a commit.
    if (result.IsValid() && drawing::MeetsPicture(dirty, SIZE{result->GetWidth(), result->GetHeight()}))
        CommitStroke(result, dirty, name, record.get());
}

// ---- line ----

int CLineTool::OnButtonDown(POINT point, UINT flags)
{
    // A second press during a drag is accepted but keeps the first anchor.
    if (m_bDrawing)
        return 1;
    if (flags & MK_RBUTTON)
        return 0;
    return StartShape(point);
}

POINT CLineTool::AdjustPoint(POINT point)
{
    // Shift keeps the longer axis, a tie going to the vertical. The extension below runs after
    // this, so the snapped axis stays level with the anchor: from (10,10), a point at (30,15)
    // becomes (30,10) and then (31,10).
    if (IsKeyDown(VK_SHIFT)) {
        if (std::abs(point.y - m_ptAnchor.y) < std::abs(point.x - m_ptAnchor.x))
            point.y = m_ptAnchor.y;
        else
            point.x = m_ptAnchor.x;
    }
    // One pixel further from the anchor on each axis where it differs.
    if (point.x < m_ptAnchor.x)
        --point.x;
    else if (point.x > m_ptAnchor.x)
        ++point.x;
    if (point.y < m_ptAnchor.y)
        --point.y;
    else if (point.y > m_ptAnchor.y)
        ++point.y;
    return point;
}

QImage CLineTool::FeedbackMask(POINT to, POINT& origin)
{
    const DrawingToolSettings* settings = GetSettings();
    const int width = std::max(1, settings->Width);
    // The margin leaves room for the pen and for wings that reach beyond the end points. With
    // width 3 and an arrow, the head is 16 and the margin 19, so a line from (10,10) to (31,10)
    // gets a 60 by 39 mask at (-9,-9).
    const int margin = width + HeadSize(settings->ArrowMode, settings->Width);
    const RECT r = Normalised(m_ptAnchor, to);
    origin = POINT{r.left - margin, r.top - margin};
    QImage mask = drawing::NewMask(r.right - r.left + 2 * margin + 1, r.bottom - r.top + 2 * margin + 1);
    if (mask.isNull())
        return mask;
    QPainter painter(&mask);
    drawing::PreparePainter(painter);
    painter.setPen(drawing::StylePen(settings->PenStyle, width, 0xFFFFFF));
    painter.setBrush(Qt::white);
    DrawArrowedLine(painter, QPointF(m_ptAnchor.x - origin.x, m_ptAnchor.y - origin.y),
                    QPointF(to.x - origin.x, to.y - origin.y), HeadSize(settings->ArrowMode, settings->Width),
                    settings->ArrowMode);
    return mask;
}

void CLineTool::CompleteShape(POINT end, CDIBPtr& out, RECT& dirty, std::u16string& name,
                            std::unique_ptr<DrawingInstruction>& record)
{
    const DrawingToolSettings settings = *GetSettings();
    const SIZE size = GetViewImageSize();
    auto line = std::make_unique<CLineInstructions>();
    // Start and end are stored in drag order, not sorted, because the arrow mode tells them apart.
    line->startX = Fraction(m_ptAnchor.x, size.cx);
    line->startY = Fraction(m_ptAnchor.y, size.cy);
    line->endX = Fraction(end.x, size.cx);
    line->endY = Fraction(end.y, size.cy);
    line->width = WidthFraction(settings.Width, size.cx, size.cy);
    line->color = static_cast<int>(settings.Colour);
    line->opacity = settings.Opacity;
    line->blendMode = settings.BlendMode;
    line->penStyle = settings.PenStyle;
    line->arrowMode = settings.ArrowMode;
    if (settings.ArrowMode == 2)
        line->displayName = DrawingString(IDS_DRAW_ARROW);
    DiscardDraw();
    DrawRecord(out, line.get());
    const int head = HeadSize(settings.ArrowMode, settings.Width);
    const RECT r = Normalised(m_ptAnchor, end);
    const int margin = settings.Width + 2 * head;
    dirty = RECT{r.left - margin, r.top - margin, r.right + margin, r.bottom + margin};
    name = DrawingString(IDS_DRAW_LINE);
    // Handed over last, since DrawRecord and the margin above are done with it and line is empty
    // from here on.
    record = std::move(line);
}

void CLineTool::DrawRecord(CDIBPtr& out, const DrawingInstruction* record)
{
    // Cleared first, so each early return below leaves a null result for the caller to test.
    out = {};
    const auto* line = dynamic_cast<const CLineInstructions*>(record);
    const CDIBPtr image = GetViewImage();
    if (!line || !image.IsValid())
        return;
    const int W = image->GetWidth();
    const int H = image->GetHeight();
    int x1, y1, x2, y2;
    if (!RestoreCoordinate(line->startX, W, x1) || !RestoreCoordinate(line->startY, H, y1) ||
        !RestoreCoordinate(line->endX, W, x2) || !RestoreCoordinate(line->endY, H, y2))
        return;
    const int t = RestoreWidth(line->width, W, H);
    // The mode comes from the record, so it is brought into the range DrawArrowedLine knows before
    // the head size depends on it.
    const int arrowMode = std::clamp(line->arrowMode, 0, 3);
    const int head = HeadSize(arrowMode, t);
    const int margin = t + head;
    // The origin may be negative or the layer may overhang the picture; both images cover the
    // shape with its margin, not the picture.
    const POINT origin{std::min(x1, x2) - margin, std::min(y1, y2) - margin};
    const int w = std::abs(x2 - x1) + 2 * margin + 1;
    const int h = std::abs(y2 - y1) + 2 * margin + 1;
    QImage layer = drawing::NewLayer(w, h);
    QImage mask = drawing::NewMask(w, h);
    if (layer.isNull() || mask.isNull())
        return;
    const QPointF a(x1 - origin.x, y1 - origin.y);
    const QPointF b(x2 - origin.x, y2 - origin.y);
    const COLORREF colour = static_cast<COLORREF>(line->color) & 0xFFFFFF;
    // The same geometry is painted twice, in colour on the layer and in white on the mask, so the
    // two match pixel for pixel. The painter's scope ends with each pass, before the images are
    // composited.
    for (int pass = 0; pass < 2; ++pass) {
        QPainter painter(pass == 0 ? static_cast<QPaintDevice*>(&layer) : &mask);
        drawing::PreparePainter(painter);
        const COLORREF c = pass == 0 ? colour : 0xFFFFFF;
        painter.setPen(drawing::StylePen(line->penStyle, t, c));
        painter.setBrush(drawing::ToQColor(c));
        DrawArrowedLine(painter, a, b, head, arrowMode);
    }
    out = CompositeShape(image, layer, mask, origin, line->blendMode, line->opacity);
}

// ---- ellipse and rectangle ----

int CEllipseTool::OnButtonDown(POINT point, UINT /*flags*/)
{
    if (m_bDrawing)
        return 1;
    return StartShape(point);
}

int CRectangleTool::OnButtonDown(POINT point, UINT flags)
{
    if (m_bDrawing)
        return 1;
    // Unlike the ellipse, which ignores the flags, the rectangle needs the left button.
    if (!(flags & MK_LBUTTON))
        return 0;
    return StartShape(point);
}

POINT CEllipseTool::AdjustPoint(POINT point)
{
    if (!IsKeyDown(VK_SHIFT))
        return point;
    // Shift makes the sides equal by cutting the longer one to the shorter while keeping the
    // drag's direction. From (10,10), a point at (40,-10) has dx 30 and dy -20, so x becomes 30
    // and the box is 20 by 20.
    const int dx = point.x - m_ptAnchor.x;
    const int dy = point.y - m_ptAnchor.y;
    if (std::abs(dy) < std::abs(dx))
        point.x = m_ptAnchor.x + (dx < 0 ? -std::abs(dy) : std::abs(dy));
    else
        point.y = m_ptAnchor.y + (dy < 0 ? -std::abs(dx) : std::abs(dx));
    return point;
}

void CEllipseTool::AddShape(QPainterPath& path, const QRectF& rect, int /*rounding*/) const
{
    path.addEllipse(rect);
}

void CRectangleTool::AddShape(QPainterPath& path, const QRectF& rect, int rounding) const
{
    if (rounding != 0) {
        // The corner ellipse is the size times the rounding over 100, twice: its radii are half that.
        const double factor = std::clamp(rounding, 0, 100) / 100.0;
        // A 200 by 100 box at rounding 10 gets radii 20 and 10. Qt limits the radii to half the
        // sides, so from 50 upwards the outline is a full ellipse.
        path.addRoundedRect(rect, rect.width() * factor, rect.height() * factor, Qt::AbsoluteSize);
    } else {
        path.addRect(rect);
    }
}

QImage CEllipseTool::FeedbackMask(POINT to, POINT& origin)
{
    const DrawingToolSettings* settings = GetSettings();
    const int width = std::max(1, settings->Width);
    const RECT r = Normalised(m_ptAnchor, to);
    origin = POINT{r.left - width, r.top - width};
    QImage mask = drawing::NewMask(r.right - r.left + 2 * width + 1, r.bottom - r.top + 2 * width + 1);
    if (mask.isNull())
        return mask;
    QPainter painter(&mask);
    drawing::PreparePainter(painter);
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The feedback is an outline even when the finished shape will be filled.
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    AddShape(path, QRectF(width, width, r.right - r.left, r.bottom - r.top), settings->CornerRounding);
    painter.drawPath(path);
    return mask;
}

void CEllipseTool::CompleteShape(POINT end, CDIBPtr& out, RECT& dirty, std::u16string& name,
                               std::unique_ptr<DrawingInstruction>& record)
{
    const DrawingToolSettings settings = *GetSettings();
    const SIZE size = GetViewImageSize();
    std::unique_ptr<CEllipseInstructions> shape;
    // The record's type matters as well as its fields: DrawRecord finds the corner rounding by
    // casting to the rectangle record.
    if (GetToolType() == kRectangleTool) {
        auto rectangle = std::make_unique<CRectangleInstructions>();
        rectangle->cornerRoundness = settings.CornerRounding;
        shape = std::move(rectangle);
    } else {
        shape = std::make_unique<CEllipseInstructions>();
    }
    // The corners go in as dragged, possibly right to left; DrawRecord sorts them after restoring
    // the pixels.
    shape->left = Fraction(m_ptAnchor.x, size.cx);
    shape->top = Fraction(m_ptAnchor.y, size.cy);
    shape->right = Fraction(end.x, size.cx);
    shape->bottom = Fraction(end.y, size.cy);
    shape->outlineWidth = WidthFraction(settings.Width, size.cx, size.cy);
    shape->outlineColor = static_cast<int>(settings.Colour);
    shape->fillColor = static_cast<int>(settings.FillColour);
    shape->filled = settings.Fill;
    shape->opacity = settings.Opacity;
    shape->blendMode = settings.BlendMode;
    DiscardDraw();
    DrawRecord(out, shape.get());
    const RECT r = Normalised(m_ptAnchor, end);
    dirty = RECT{r.left - settings.Width, r.top - settings.Width, r.right + settings.Width, r.bottom + settings.Width};
    name = DrawingString(GetToolType() == kRectangleTool ? IDS_DRAW_RECTANGLE : IDS_DRAW_ELLIPSE);
    record = std::move(shape);
}

void CEllipseTool::DrawRecord(CDIBPtr& out, const DrawingInstruction* record)
{
    out = {};
    const auto* shape = dynamic_cast<const CEllipseInstructions*>(record);
    const CDIBPtr image = GetViewImage();
    if (!shape || !image.IsValid())
        return;
    const int W = image->GetWidth();
    const int H = image->GetHeight();
    int x1, y1, x2, y2;
    if (!RestoreCoordinate(shape->left, W, x1) || !RestoreCoordinate(shape->top, H, y1) ||
        !RestoreCoordinate(shape->right, W, x2) || !RestoreCoordinate(shape->bottom, H, y2))
        return;
    const int t = RestoreWidth(shape->outlineWidth, W, H);
    // Stays 0 for a plain ellipse record. The outline itself is chosen by the tool's AddShape, not
    // by the record.
    int rounding = 0;
    if (const auto* rectangle = dynamic_cast<const CRectangleInstructions*>(shape))
        rounding = rectangle->cornerRoundness;
    const RECT r = Normalised(POINT{x1, y1}, POINT{x2, y2});
    // The pen is centred on the outline, so half of it falls outside: width 5 reaches 2.5 pixels
    // and gets a margin of 3. A width of 0 is painted with a pen of 1 and still fits the margin of
    // 1.
    const int margin = t / 2 + 1;
    const POINT origin{r.left - margin, r.top - margin};
    const int w = r.right - r.left + 2 * margin + 1;
    const int h = r.bottom - r.top + 2 * margin + 1;
    QImage layer = drawing::NewLayer(w, h);
    QImage mask = drawing::NewMask(w, h);
    if (layer.isNull() || mask.isNull())
        return;
    QPainterPath path;
    AddShape(path, QRectF(margin, margin, r.right - r.left, r.bottom - r.top), rounding);
    const COLORREF outline = static_cast<COLORREF>(shape->outlineColor) & 0xFFFFFF;
    const COLORREF fill = static_cast<COLORREF>(shape->fillColor) & 0xFFFFFF;
    for (int pass = 0; pass < 2; ++pass) {
        QPainter painter(pass == 0 ? static_cast<QPaintDevice*>(&layer) : &mask);
        drawing::PreparePainter(painter);
        painter.setPen(QPen(drawing::ToQColor(pass == 0 ? outline : 0xFFFFFF), std::max(1, t), Qt::SolidLine,
                            Qt::SquareCap, Qt::MiterJoin));
        // Layer and mask must agree on the brush: without a fill, the interior is left out of
        // both.
        if (shape->filled)
            painter.setBrush(drawing::ToQColor(pass == 0 ? fill : 0xFFFFFF));
        else
            painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    out = CompositeShape(image, layer, mask, origin, shape->blendMode, shape->opacity);
}
