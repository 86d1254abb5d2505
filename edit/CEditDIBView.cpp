#include "edit/CEditDIBView.h"

#include "edit/CEditViewTool.h"
#include "edit/CFilterGrid.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"
#include "platform/window/WindowMessages.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

QImage ToQImage(const CDIBPtr& dib)
{
    if (!dib.IsValid() || !dib->GetBits())
        return {};
    return DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
}

// Key and button flags of mouse messages, and the client-area hit code of a cursor query.
constexpr UINT kMkLButton = 0x0001;
constexpr UINT kMkRButton = 0x0002;
constexpr UINT kMkShift = 0x0004;
constexpr UINT kMkControl = 0x0008;
constexpr UINT kHitClient = 1;
constexpr UINT kRButtonDblClk = 0x0206;

constexpr UINT kMkMButton = 0x0010;
constexpr UINT kMButtonDown = 0x0207;
constexpr UINT kMButtonUp = 0x0208;
constexpr UINT kMButtonDblClk = 0x0209;
constexpr UINT kCaptureChanged = 0x0215;

UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::MiddleButton)
        flags |= kMkMButton;
    if (buttons & Qt::LeftButton)
        flags |= kMkLButton;
    if (buttons & Qt::RightButton)
        flags |= kMkRButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= kMkShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kMkControl;
    return flags;
}

POINT ToPoint(QPointF p)
{
    return POINT{static_cast<LONG>(std::floor(p.x())), static_cast<LONG>(std::floor(p.y()))};
}

} // namespace

CEditDIBView::CEditDIBView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditDIBView"));
    setAutoFillBackground(false);
    setMinimumSize(64, 64);
}

void CEditDIBView::SetImage(const CDIBPtr& image)
{
    const bool newSize = !m_image.IsValid() || !image.IsValid() || m_image->GetWidth() != image->GetWidth() ||
                         m_image->GetHeight() != image->GetHeight();
    m_image = image;
    if (newSize && image.IsValid())
        m_centre = QPointF(image->GetWidth() / 2.0, image->GetHeight() / 2.0);
    m_shown = ToQImage(image);
    update();
}

void CEditDIBView::ShowSelection(const CDIBPtr& mask)
{
    m_selection = mask;
    m_selectionShade = QImage();
    if (mask.IsValid() && mask->GetBitCount() == 8 && mask->GetBits()) {
        const int w = mask->GetWidth();
        const int h = mask->GetHeight();
        m_selectionShade = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        if (!m_selectionShade.isNull()) {
            // Rows of the mask are bottom-up; unselected pixels are dimmed, the edge drawn opaque.
            for (int y = 0; y < h; ++y) {
                const BYTE* row = mask->GetScanLine(h - 1 - y);
                const BYTE* above = y > 0 ? mask->GetScanLine(h - y) : nullptr;
                const BYTE* below = y + 1 < h ? mask->GetScanLine(h - 2 - y) : nullptr;
                auto* out = reinterpret_cast<QRgb*>(m_selectionShade.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    const bool in = row[x] >= 128;
                    const bool edge = in && (x == 0 || x + 1 == w || !above || !below || row[x - 1] < 128 ||
                                             row[x + 1] < 128 || above[x] < 128 || below[x] < 128);
                    out[x] = edge ? qRgba(255, 255, 255, 255) : in ? 0 : qRgba(0, 0, 0, 110);
                }
            }
        }
    }
    update();
}

void CEditDIBView::ShowMaskInstead(const CDIBPtr& mask)
{
    m_maskShown = mask.IsValid() ? ToQImage(mask) : QImage();
    update();
}

void CEditDIBView::SetSecondaryImage(const CDIBPtr& image)
{
    m_secondary = image;
    m_shownSecondary = ToQImage(image);
    update();
}

void CEditDIBView::GetZoom(int& numerator, int& denominator) const
{
    numerator = denominator = 1;
    if (!m_image.IsValid() || width() <= 0 || height() <= 0)
        return;
    if (!m_fitted) {
        numerator = m_numerator;
        denominator = m_denominator;
        return;
    }
    const double scale = std::min({1.0, static_cast<double>(width()) / m_image->GetWidth(),
                                   static_cast<double>(height()) / m_image->GetHeight()});
    if (scale >= 1.0)
        return;
    // The numerator is at least 1: a picture far larger than the view still has a zoom.
    numerator = std::max(1, static_cast<int>(scale * 1000));
    denominator = 1000;
    const int divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
}

RECT CEditDIBView::GetVisibleImageRect() const
{
    if (!m_image.IsValid())
        return RECT{0, 0, 0, 0};
    const QRectF area = ImageArea();
    if (area.width() <= 0 || area.height() <= 0)
        return m_image->GetRect();
    const double sx = m_image->GetWidth() / area.width();
    const double sy = m_image->GetHeight() / area.height();
    const QRectF shown = area.intersected(QRectF(rect()));
    RECT visible{static_cast<LONG>((shown.left() - area.left()) * sx),
                 static_cast<LONG>((shown.top() - area.top()) * sy),
                 static_cast<LONG>(std::ceil((shown.right() - area.left()) * sx)),
                 static_cast<LONG>(std::ceil((shown.bottom() - area.top()) * sy))};
    visible.left = std::clamp<LONG>(visible.left, 0, m_image->GetWidth());
    visible.top = std::clamp<LONG>(visible.top, 0, m_image->GetHeight());
    visible.right = std::clamp<LONG>(visible.right, visible.left, m_image->GetWidth());
    visible.bottom = std::clamp<LONG>(visible.bottom, visible.top, m_image->GetHeight());
    return visible;
}

void CEditDIBView::SetZoom(int numerator, int denominator)
{
    // A numerator of 0 would divide by zero further on.
    m_numerator = std::max(1, numerator);
    m_denominator = std::max(1, denominator);
    const int divisor = std::gcd(m_numerator, m_denominator);
    m_numerator /= divisor;
    m_denominator /= divisor;
    m_fitted = false;
    SetCentre(m_centre);
    if (onViewChanged)
        onViewChanged();
}

void CEditDIBView::SetFitted()
{
    m_fitted = true;
    update();
    if (onViewChanged)
        onViewChanged();
}

void CEditDIBView::SetCentre(QPointF centre)
{
    if (m_image.IsValid()) {
        centre.setX(std::clamp(centre.x(), 0.0, static_cast<double>(m_image->GetWidth())));
        centre.setY(std::clamp(centre.y(), 0.0, static_cast<double>(m_image->GetHeight())));
    }
    m_centre = centre;
    update();
}

QRectF CEditDIBView::ImageArea() const
{
    if (!m_image.IsValid())
        return {};
    int n = 1, d = 1;
    GetZoom(n, d);
    const double w = static_cast<double>(m_image->GetWidth()) * n / d;
    const double h = static_cast<double>(m_image->GetHeight()) * n / d;
    // Centred where it fits; else the centre point sits in the middle, the edges never inside.
    double x = (width() - w) / 2;
    double y = (height() - h) / 2;
    if (w > width())
        x = std::clamp(width() / 2.0 - m_centre.x() * n / d, width() - w, 0.0);
    if (h > height())
        y = std::clamp(height() / 2.0 - m_centre.y() * n / d, height() - h, 0.0);
    return QRectF(x, y, w, h);
}

void CEditDIBView::SetTool(CEditViewTool* tool)
{
    if (m_tool && m_toolCapture)
        SetToolCapture(false);
    m_tool = tool;
    unsetCursor();
    if (tool)
        tool->SetView(this);
    update();
}

bool CEditDIBView::ToolGateOpen() const
{
    if (!m_tool || !m_tool->TakesInput())
        return false;
    if (m_toolInput)
        return true;
    return altKeyState ? altKeyState() : (QApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
}

int CEditDIBView::RouteToolMouse(UINT message, UINT flags, POINT point)
{
    if (message != WM_MOUSELEAVE)
        m_messagePos = point;
    if (!ToolGateOpen()) {
        if (message == WM_MOUSEMOVE && m_tool && m_tool->CanResetWhenIdle())
            m_tool->Reset();
        return 0;
    }
    // The tool may close itself from any hook (a page answering a notification), so nothing of it
    // is touched after the call.
    CEditViewTool* tool = m_tool;
    switch (message) {
    case WM_LBUTTONDOWN:
        return tool->OnLButtonDown(flags, point);
    case WM_LBUTTONUP:
        return tool->OnLButtonUp(flags, point);
    case WM_RBUTTONDOWN:
        return tool->OnRButtonDown(flags, point);
    case WM_RBUTTONUP:
        return tool->OnRButtonUp(flags, point);
    case WM_LBUTTONDBLCLK:
        return tool->OnLButtonDblClk(flags, point);
    case kRButtonDblClk:
        return tool->OnRButtonDblClk(flags, point);
    case WM_MOUSEMOVE:
        // A moving pointer is where the cursor is asked for, before the move itself; a tool that
        // holds the pointer keeps its cursor.
        if (!m_toolCapture && tool->OnSetCursor(nullptr, kHitClient, WM_MOUSEMOVE) == 0)
            setCursor(Qt::ArrowCursor);
        if (m_tool != tool)
            return 1;
        return tool->OnMouseMove(flags, point);
    case WM_MOUSEWHEEL:
        return tool->OnMouseWheel(flags & 0xFFFF, static_cast<short>(flags >> 16), point);
    case WM_MOUSELEAVE:
        return tool->OnMouseLeave();
    default:
        return 0;
    }
}

int CEditDIBView::GetImageWidth() const
{
    return m_image.IsValid() ? m_image->GetWidth() : 0;
}

int CEditDIBView::GetImageHeight() const
{
    return m_image.IsValid() ? m_image->GetHeight() : 0;
}

RECT CEditDIBView::GetImageClientRect() const
{
    if (!m_image.IsValid())
        return RECT{0, 0, 0, 0};
    return ImageToViewRect(RECT{0, 0, m_image->GetWidth(), m_image->GetHeight()});
}

POINT CEditDIBView::ViewToImage(POINT client) const
{
    int n = 1, d = 1;
    GetZoom(n, d);
    const QRectF area = ImageArea();
    const auto ox = static_cast<long long>(std::floor(area.left()));
    const auto oy = static_cast<long long>(std::floor(area.top()));
    return POINT{static_cast<LONG>((client.x - ox) * d / n), static_cast<LONG>((client.y - oy) * d / n)};
}

POINT CEditDIBView::ImageToView(POINT image) const
{
    int n = 1, d = 1;
    GetZoom(n, d);
    const QRectF area = ImageArea();
    const auto ox = static_cast<long long>(std::floor(area.left()));
    const auto oy = static_cast<long long>(std::floor(area.top()));
    return POINT{static_cast<LONG>(ox + static_cast<long long>(image.x) * n / d),
                 static_cast<LONG>(oy + static_cast<long long>(image.y) * n / d)};
}

RECT CEditDIBView::ViewToImageRect(const RECT& client) const
{
    const POINT a = ViewToImage(POINT{client.left, client.top});
    const POINT b = ViewToImage(POINT{client.right, client.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

RECT CEditDIBView::ImageToViewRect(const RECT& image) const
{
    const POINT a = ImageToView(POINT{image.left, image.top});
    const POINT b = ImageToView(POINT{image.right, image.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

void CEditDIBView::ScrollByEx(int dx, int dy, bool sync)
{
    (void)sync;
    if (!m_image.IsValid() || m_fitted)
        return;
    const double scale = static_cast<double>(m_numerator) / m_denominator;
    // Held where the picture's edge meets the view's, so a scroll past the end leaves no debt.
    auto limit = [scale](double value, double extent, int viewExtent) {
        const double half = viewExtent / 2.0 / scale;
        return half * 2 >= extent ? extent / 2 : std::clamp(value, half, extent - half);
    };
    const QPointF moved = m_centre + QPointF(dx / scale, dy / scale);
    SetCentre(QPointF(limit(moved.x(), m_image->GetWidth(), width()), limit(moved.y(), m_image->GetHeight(), height())));
}

void CEditDIBView::InvalidateClient(const RECT* area)
{
    if (!area)
        update();
    else if (area->right > area->left && area->bottom > area->top)
        update(QRect(area->left, area->top, area->right - area->left, area->bottom - area->top));
}

void CEditDIBView::SetToolCapture(bool capture)
{
    if (capture == m_toolCapture)
        return;
    m_toolCapture = capture;
    // A view that is not on screen cannot hold the pointer; the flag alone records the drag.
    if (isVisible()) {
        if (capture)
            grabMouse();
        else
            releaseMouse();
    }
}

COLORREF CEditDIBView::GetBackgroundColor() const
{
    return RGB(48, 48, 48);
}

void CEditDIBView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (ToolGateOpen()) {
        m_paintPainter = &painter;
        const int handled = m_tool->OnPaint();
        m_paintPainter = nullptr;
        if (handled)
            return;
    }
    painter.fillRect(rect(), QColor(48, 48, 48));
    PaintPicture(painter);
    CDC dc(&painter);
    if (m_grid) {
        const RECT client = GetClientRect();
        m_grid->Draw(&dc, &client);
    }
    if (ToolGateOpen())
        m_tool->DrawOverlay(&dc);
    if (drawingOverlay)
        drawingOverlay(painter);
}

void CEditDIBView::PaintPicture(QPainter& painter)
{
    if (m_shown.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = ImageArea();
    if (!m_maskShown.isNull()) {
        painter.drawImage(area, m_maskShown);
        return;
    }
    painter.drawImage(area, m_shown);
    const bool shade = !m_selectionShade.isNull() && m_selectionShade.width() == m_image->GetWidth() &&
                       m_selectionShade.height() == m_image->GetHeight();
    if (m_shownSecondary.isNull() || m_placement.right <= m_placement.left) {
        if (shade)
            painter.drawImage(area, m_selectionShade);
        return;
    }
    const double sx = area.width() / m_image->GetWidth();
    const double sy = area.height() / m_image->GetHeight();
    const QRectF target(area.left() + m_placement.left * sx, area.top() + m_placement.top * sy,
                        (m_placement.right - m_placement.left) * sx, (m_placement.bottom - m_placement.top) * sy);
    painter.drawImage(target, m_shownSecondary);
    if (shade)
        painter.drawImage(area, m_selectionShade);
}

bool CEditDIBView::RouteDrawingMouse(UINT message, QMouseEvent* event)
{
    if (!drawingInput || !m_image.IsValid())
        return false;
    const POINT client = ToPoint(event->position());
    m_messagePos = client;
    const bool taken = drawingInput(message, MouseFlags(event->buttons(), event->modifiers()), ViewToImage(client));
    if (taken && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == kMButtonDown))
        m_drawingDrag = true;
    else if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == kMButtonUp)
        m_drawingDrag = event->buttons() != Qt::NoButton && m_drawingDrag;
    return taken;
}

void CEditDIBView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (onViewChanged)
        onViewChanged();
}

void CEditDIBView::FollowParent()
{
    if (QWidget* parent = parentWidget()) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

bool CEditDIBView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void CEditDIBView::mousePressEvent(QMouseEvent* event)
{
    const UINT message = event->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
        RouteToolMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (RouteDrawingMouse(event->button() == Qt::MiddleButton ? kMButtonDown : message, event))
        return;
    if (event->button() == Qt::LeftButton && !m_fitted) {
        m_dragging = true;
        m_dragFrom = event->pos();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void CEditDIBView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging &&
        RouteToolMouse(WM_MOUSEMOVE, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (!m_dragging && RouteDrawingMouse(WM_MOUSEMOVE, event))
        return;
    if (m_dragging) {
        const QPoint moved = event->pos() - m_dragFrom;
        m_dragFrom = event->pos();
        const double scale = static_cast<double>(m_numerator) / m_denominator;
        SetCentre(m_centre - QPointF(moved.x() / scale, moved.y() / scale));
    }
    QWidget::mouseMoveEvent(event);
}

void CEditDIBView::mouseReleaseEvent(QMouseEvent* event)
{
    const UINT message = event->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP;
    if (!m_dragging && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
        RouteToolMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (!m_dragging && RouteDrawingMouse(event->button() == Qt::MiddleButton ? kMButtonUp : message, event))
        return;
    if (m_dragging) {
        m_dragging = false;
        unsetCursor();
        if (onViewChanged)
            onViewChanged();
    }
    QWidget::mouseReleaseEvent(event);
}

void CEditDIBView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const UINT message = event->button() == Qt::RightButton ? kRButtonDblClk : WM_LBUTTONDBLCLK;
    if (RouteToolMouse(message, MouseFlags(event->buttons(), event->modifiers()), ToPoint(event->position())))
        return;
    if (RouteDrawingMouse(event->button() == Qt::MiddleButton ? kMButtonDblClk : message, event))
        return;
    QWidget::mouseDoubleClickEvent(event);
}

void CEditDIBView::wheelEvent(QWheelEvent* event)
{
    // Through the gate the wheel belongs to the tool alone.
    if (ToolGateOpen()) {
        const auto delta = static_cast<short>(std::clamp(event->angleDelta().y(), -32768, 32767));
        const UINT flags = MouseFlags(event->buttons(), event->modifiers()) |
                           (static_cast<UINT>(static_cast<std::uint16_t>(delta)) << 16);
        RouteToolMouse(WM_MOUSEWHEEL, flags, ToPoint(event->position()));
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void CEditDIBView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    RouteToolMouse(WM_MOUSELEAVE, 0, m_messagePos);
    if (drawingInput && m_image.IsValid())
        drawingInput(WM_MOUSELEAVE, 0, ViewToImage(m_messagePos));
}

void CEditDIBView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (ToolGateOpen())
        m_tool->OnKillFocus(nullptr);
    // A stroke whose pointer went elsewhere ends now, once.
    if (m_drawingDrag && drawingInput) {
        m_drawingDrag = false;
        drawingInput(kCaptureChanged, 0, ViewToImage(m_messagePos));
    }
}
