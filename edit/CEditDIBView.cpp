#include "edit/CEditDIBView.h"

#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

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

void CEditDIBView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(48, 48, 48));
    if (m_shown.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = ImageArea();
    painter.drawImage(area, m_shown);
    if (m_shownSecondary.isNull() || m_placement.right <= m_placement.left)
        return;
    const double sx = area.width() / m_image->GetWidth();
    const double sy = area.height() / m_image->GetHeight();
    const QRectF target(area.left() + m_placement.left * sx, area.top() + m_placement.top * sy,
                        (m_placement.right - m_placement.left) * sx, (m_placement.bottom - m_placement.top) * sy);
    painter.drawImage(target, m_shownSecondary);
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
    if (event->button() == Qt::LeftButton && !m_fitted) {
        m_dragging = true;
        m_dragFrom = event->pos();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void CEditDIBView::mouseMoveEvent(QMouseEvent* event)
{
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
    if (m_dragging) {
        m_dragging = false;
        unsetCursor();
        if (onViewChanged)
            onViewChanged();
    }
    QWidget::mouseReleaseEvent(event);
}
