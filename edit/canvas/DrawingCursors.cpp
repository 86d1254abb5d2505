/*
 * Draws the tool outlines into off-screen ARGB pictures and shows each one in its own window.
 * Geometry is stored first, the picture is rebuilt from it, and painting merely copies that
 * picture. A brush or clone cursor sets its rectangles, then CreateWindowOf sizes the window and
 * calls the virtual Draw; the gradient cursor is sized once in its constructor and redrawn by
 * Rebuild after each change. The manager owns both cursors: its setters lock, but its pointer
 * getters do not, so a caller on another thread must hold Lock for as long as it uses the pointer.
 */
#include "edit/canvas/DrawingCursors.h"

#include "platform/gdi/CDC.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Shared colours: alpha and grey level.
QColor Grey(int alpha, int grey)
{
    return QColor(grey, grey, grey, alpha);
}
const QColor kLight = Grey(168, 220);
const QColor kDark = Grey(168, 40);
const QColor kActiveFill = Grey(160, 128);

// Qt counts dash lengths in pen widths, so {5, 5} at width 2 repeats every 20 pixels.
QPen HatchPen(qreal width, const QVector<qreal>& dashes)
{
    QBrush hatch(Grey(168, 230), Qt::Dense4Pattern);
    QPen pen(hatch, width);
    pen.setDashPattern(dashes);
    return pen;
}

// Right and bottom of the RECT are exclusive: 0..20 inset by 2 starts at 2 and is 16 wide. The
// inset leaves room for the half of the stroke that falls outside the path.
QRectF Inset(const RECT& r, qreal by)
{
    return QRectF(r.left + by, r.top + by, (r.right - r.left) - 2 * by, (r.bottom - r.top) - 2 * by);
}

void SetupWindow(QWidget* w)
{
    // The window flag lets input through at window-system level, while the mouse attribute set
    // below acts inside Qt's own event delivery.
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                      Qt::WindowDoesNotAcceptFocus);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage TransparentPicture(int width, int height)
{
    // A QImage without area is null and cannot be painted on, hence at least 1 x 1. Its pixels
    // start uninitialised, so the fill is needed as well.
    QImage picture(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}

} // namespace

CDrawingCursorManager& CDrawingCursorManager::Instance()
{
    static CDrawingCursorManager manager;
    return manager;
}

// Takes ownership: the cursor must come from new and must not be the one already held, because
// reset deletes that one.
void CDrawingCursorManager::SetBrushCursor(CDrawingCursor* cursor)
{
    std::lock_guard lock(m_lock);
    m_brush.reset(cursor);
}

void CDrawingCursorManager::SetGradientCursor(CGradientCursor* cursor)
{
    std::lock_guard lock(m_lock);
    m_gradient.reset(cursor);
}

bool CDrawingCursorManager::HasBrushCursorWindow()
{
    // The mutex is recursive, so a caller that already holds Lock can ask this without deadlock.
    std::lock_guard lock(m_lock);
    return m_brush && m_brush->GetSafeHwnd();
}

bool CDrawingCursorManager::HasGradientCursorWindow()
{
    std::lock_guard lock(m_lock);
    // A cursor object alone does not count: one built without a parent view has no native window.
    return m_gradient && m_gradient->GetSafeHwnd();
}

int CursorWindowLimit(const QWidget* parent)
{
    QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1024;
    const QSize size = screen->geometry().size();
    return std::max(1, std::max(size.width(), size.height()));
}

// ---- brush --------------------------------------------------------------------------------------

CDrawingCursor::CDrawingCursor()
{
    SetupWindow(this);
}

// The rectangles that Draw reads must be set before this is called. The native handle is made only
// once; later calls resize the window and replace the picture. The parent is not used.
bool CDrawingCursor::CreateWindowOf(QWidget*, int width, int height)
{
    resize(std::max(1, width), std::max(1, height));
    m_picture = TransparentPicture(width, height);
    Draw(m_picture);
    if (!GetSafeHwnd())
        CreateHandle(u"", u"", this);
    update();
    return GetSafeHwnd() != nullptr;
}

bool CDrawingCursor::Create(QWidget* parentView, SIZE size, int margin)
{
    const int m = CursorWindowLimit(parentView);
    // Without a usable margin both rectangles stay equal, and Draw takes that as the sign to leave
    // out the dashed ring.
    m_brushRect = m_outer = RECT{0, 0, std::min<LONG>(size.cx, m), std::min<LONG>(size.cy, m)};
    const int w = m_brushRect.right, h = m_brushRect.bottom;
    if (margin > 0 && 2 * margin + w < m && 2 * margin + h < m) {
        m_outer = RECT{0, 0, w + 2 * margin, h + 2 * margin};
        // The shift comes out as the margin: a 40-pixel brush with margin 10 gives an outer square
        // of 60 and a brush from 10 to 50.
        const int shift = ((m_outer.right - m_outer.left) - w) / 2;
        m_brushRect = RECT{shift, shift, shift + w, shift + h};
    }
    return CreateWindowOf(parentView, m_outer.right, m_outer.bottom);
}

// Reports the whole window, not m_brushRect; the clone cursor overrides this because its window
// may also hold the source ring.
RECT CDrawingCursor::GetBrushRect() const
{
    return RECT{0, 0, width(), height()};
}

void CDrawingCursor::Draw(QImage& target)
{
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A light ring and a dark one a pixel further in, so that the outline shows on dark and on
    // bright pictures alike.
    painter.setPen(QPen(kLight, 2));
    painter.drawEllipse(Inset(m_brushRect, 2));
    painter.setPen(QPen(kDark, 2));
    painter.drawEllipse(Inset(m_brushRect, 3));
    if (m_brushRect.right - m_brushRect.left < m_outer.right - m_outer.left) {
        painter.setPen(HatchPen(2, {5, 5}));
        painter.drawEllipse(Inset(m_outer, 2));
    }
}

void CDrawingCursor::OnPaint(CDC* dc)
{
    if (QPainter* painter = dc->GetPainter()) {
        // Source mode replaces the pixels together with their alpha; the default mode would blend
        // the translucent rings with what the window already held.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(0, 0, m_picture);
    }
}

// ---- clone and heal -----------------------------------------------------------------------------

CCloneHealCursor::Layout CCloneHealCursor::ComputeLayout(QWidget* parentView, SIZE size, int margin, POINT source,
                                                         POINT target, double scale)
{
    const int m = CursorWindowLimit(parentView);
    // Offset from the brush centre to the source centre in window pixels, cut towards zero: source
    // 100, target 300 and scale 0.5 give -100.
    const int ox = static_cast<int>((source.x - target.x) * scale);
    const int oy = static_cast<int>((source.y - target.y) * scale);
    Layout l{};
    l.brush = l.outer = RECT{0, 0, std::min<LONG>(size.cx, m), std::min<LONG>(size.cy, m)};
    // A size at or above the limit cannot pass this test with a positive margin, so the unclamped
    // size may be used inside.
    if (2 * margin + l.brush.right < m && 2 * margin + l.brush.bottom < m && margin > 0) {
        l.brush = RECT{margin, margin, margin + size.cx, margin + size.cy};
        l.outer = RECT{0, 0, size.cx + 2 * margin, size.cy + 2 * margin};
    }
    const int W = l.outer.right, H = l.outer.bottom;
    // Radius of the source ring, taken from the width for both directions. A source of (0, 0)
    // stands for no source and gives 0.
    const int r = (source.x != 0 || source.y != 0) ? W / 2 : 0;
    // The window grows just enough to hold both circles: W = 60, r = 30 and ox = -100 give 30 + 30
    // + 100 = 160.
    int ww = W / 2 < r + std::abs(ox) ? W / 2 + r + std::abs(ox) : W;
    int wh = H / 2 < r + std::abs(oy) ? H / 2 + r + std::abs(oy) : H;
    l.source = RECT{0, 0, 0, 0};
    // If the enlarged window would reach the limit, the source ring is dropped and the window
    // holds the brush alone; the empty source rectangle tells Draw so.
    if (ww >= m || wh >= m || r == 0) {
        l.window = SIZE{W, H};
        return l;
    }
    l.window = SIZE{ww, wh};
    const int tx = W / 2, ty = H / 2;
    // A source left of the brush goes to the window's left edge and the brush moves right instead.
    // With the numbers above the source takes 0..60, move is 99 and the outer square lands on
    // 99..159.
    if (tx + ox - r <= 0) {
        l.source.left = 0;
        l.source.right = 2 * r;
        const int move = std::abs(ox) + r - tx - 1;
        l.brush.left += move;
        l.brush.right += move;
        l.outer.left += move;
        l.outer.right += move;
    } else {
        l.source.left = tx + ox - r;
        l.source.right = tx + ox + r;
    }
    // The vertical direction is decided separately, so the source may lie to the left of the brush
    // and yet below it.
    if (ty + oy - r <= 0) {
        l.source.top = 0;
        l.source.bottom = 2 * r;
        const int move = std::abs(oy) + r - ty - 1;
        l.brush.top += move;
        l.brush.bottom += move;
        l.outer.top += move;
        l.outer.bottom += move;
    } else {
        l.source.top = ty + oy - r;
        l.source.bottom = ty + oy + r;
    }
    return l;
}

SIZE CCloneHealCursor::ComputeWindowSize(QWidget* parentView, SIZE size, int margin, POINT source, POINT target,
                                         double scale)
{
    // Shares the layout with CreateClone, so the size told here is the one the window would get.
    return ComputeLayout(parentView, size, margin, source, target, scale).window;
}

bool CCloneHealCursor::CreateClone(QWidget* parentView, SIZE size, int margin, POINT source, POINT target, double scale)
{
    const Layout l = ComputeLayout(parentView, size, margin, source, target, scale);
    m_brushRect = l.brush;
    m_outer = l.outer;
    m_sourceRect = l.source;
    // Source and target are kept as given, without the scale, for the getters.
    m_source = source;
    m_target = target;
    return CreateWindowOf(parentView, l.window.cx, l.window.cy);
}

void CCloneHealCursor::Draw(QImage& target)
{
    // The base class has to draw first, because it clears the picture and would wipe out the
    // source ring.
    CDrawingCursor::Draw(target);
    if (m_sourceRect.right <= m_sourceRect.left)
        return;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kLight, 2, Qt::DotLine));
    painter.drawEllipse(Inset(m_sourceRect, 2));
    painter.setPen(QPen(kDark, 2, Qt::DotLine));
    painter.drawEllipse(Inset(m_sourceRect, 3));
}

// ---- gradient -----------------------------------------------------------------------------------

CGradientCursor::CGradientCursor(QWidget* parentView)
{
    // m_hasWindow stays false here, so the setters still store their values but Rebuild draws
    // nothing.
    if (!parentView)
        return;
    SetupWindow(this);
    // Undoes the stay-on-top flag that SetupWindow has just set; the other flags remain.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    const int m = CursorWindowLimit(parentView);
    resize(std::min(parentView->width(), m), std::min(parentView->height(), m));
    m_hasWindow = CreateHandle(u"", u"", this) != nullptr;
}

// The handle stands at a right angle to the line, beside its midpoint. Dividing by the scale keeps
// it 50 screen pixels away: scale 2 gives a reach of 25. From (0, 0) to (100, 0) at scale 1 it
// lands close to (50, -50); swapping the ends puts it on the other side.
POINT CGradientCursor::GetRotateHandlePoint(POINT start, POINT end, double scale)
{
    const double mx = (start.x + end.x) / 2.0, my = (start.y + end.y) / 2.0;
    const double dx = start.x - end.x, dy = start.y - end.y;
    const double length = std::hypot(dx, dy);
    // Coinciding ends have no direction, and the scale is about to be a divisor, so the midpoint
    // is the answer.
    if (length <= 0 || scale <= 0)
        return POINT{static_cast<LONG>(mx), static_cast<LONG>(my)};
    const double angle = std::atan2(dy, dx) + 1.570796325;
    const int reach = static_cast<int>(50 / scale);
    return POINT{static_cast<LONG>(mx + reach * std::cos(angle)), static_cast<LONG>(my + reach * std::sin(angle))};
}

// m_elliptical is not among the arguments: set it before this call, as Rebuild reads it to choose
// the shape.
void CGradientCursor::SetPoints(POINT start, POINT end, POINT widthA, POINT widthB, int activeHandle)
{
    m_start = start;
    m_end = end;
    m_widthA = widthA;
    m_widthB = widthB;
    m_active = activeHandle;
    Rebuild();
}

void CGradientCursor::SetActiveHandle(int handle)
{
    m_active = handle;
    Rebuild();
}

void CGradientCursor::Rebuild()
{
    if (!m_hasWindow)
        return;
    m_picture = TransparentPicture(width(), height());
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The brush is cleared first so that the fill of an active handle does not carry over to the
    // next square. Handles 1, 2, 5 and 6 are squares, 3 and 4 circles; an active value of 0
    // highlights none.
    const auto square = [&](POINT p, int handle) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kLight, 1));
        painter.drawRect(QRectF(p.x - 14, p.y - 14, 28, 28));
        painter.setPen(QPen(kDark, 1));
        if (handle == m_active)
            painter.setBrush(kActiveFill);
        painter.drawRect(QRectF(p.x - 15, p.y - 15, 30, 30));
    };
    const double length = std::hypot(double(m_end.x - m_start.x), double(m_end.y - m_start.y));
    square(m_start, 1);
    square(m_end, 2);
    const QPen guide = HatchPen(2, {2, 5});
    if (m_elliptical) {
        const QPointF mid((m_start.x + m_end.x) / 2.0, (m_start.y + m_end.y) / 2.0);
        const double a = std::atan2(m_start.y - mid.y(), m_start.x - mid.x());
        const double w = std::round(std::hypot(double(m_widthA.x - m_widthB.x), double(m_widthA.y - m_widthB.y)));
        painter.save();
        painter.translate(mid);
        // The ellipse is built upright with the gradient length as its height; the extra 90
        // degrees lay that height along the line from start to end.
        painter.rotate(a * 57.2957795 + 90);
        painter.setPen(QPen(kLight, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(-w / 2, -length / 2, w, length));
        painter.restore();
        // The width handles are placed anew at right angles to the gradient. The stored width
        // points only supply the distance between them, not these positions.
        const POINT p6{static_cast<LONG>(mid.x() + w / 2 * std::cos(a - 1.5707963)),
                       static_cast<LONG>(mid.y() + w / 2 * std::sin(a - 1.5707963))};
        const POINT p5{static_cast<LONG>(mid.x() + w / 2 * std::cos(a + 1.5707963)),
                       static_cast<LONG>(mid.y() + w / 2 * std::sin(a + 1.5707963))};
        painter.setPen(guide);
        painter.drawLine(p6.x, p6.y, p5.x, p5.y);
        square(p6, 6);
        square(p5, 5);
    } else if (length > 0) {
        // The boundary lines through both ends, perpendicular to the gradient.
        const double ux = -(m_end.y - m_start.y) / length * 500, uy = (m_end.x - m_start.x) / length * 500;
        // The vector (ux, uy) is 500 long, so each boundary spans 1000 pixels: for ends (100, 100)
        // and (200, 100) it runs upright from y = -400 to 600, and the picture clips it.
        painter.setPen(HatchPen(2, {5, 5}));
        for (POINT p : {m_start, m_end})
            painter.drawLine(QPointF(p.x - ux, p.y - uy), QPointF(p.x + ux, p.y + uy));
    }
    painter.setPen(guide);
    painter.drawLine(m_start.x, m_start.y, m_end.x, m_end.y);
    // At 50 pixels or less along an axis the end squares leave no more than 20 between them, so
    // the move and rotate handles are left out.
    if (length > 50) {
        const POINT move{m_start.x + (m_end.x - m_start.x) / 2, m_start.y + (m_end.y - m_start.y) / 2};
        painter.setPen(QPen(kDark, 2));
        painter.setBrush(m_active == 3 ? QBrush(kActiveFill) : QBrush(Qt::NoBrush));
        painter.drawEllipse(QPointF(move.x, move.y), 7, 7);
        const POINT rotate = GetRotateHandlePoint(m_start, m_end, 1.0);
        // A wide light line under a narrower dark one leaves a light border of one pixel on either
        // side.
        painter.setPen(QPen(kLight, 4));
        painter.drawLine(move.x, move.y, rotate.x, rotate.y);
        painter.setPen(QPen(kDark, 2));
        painter.drawLine(move.x, move.y, rotate.x, rotate.y);
        painter.setBrush(m_active == 4 ? QBrush(kActiveFill) : QBrush(Qt::NoBrush));
        painter.drawEllipse(QPointF(rotate.x, rotate.y), 10, 10);
    }
    painter.end();
    update();
}

void CGradientCursor::OnPaint(CDC* dc)
{
    if (QPainter* painter = dc->GetPainter()) {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(0, 0, m_picture);
    }
}
