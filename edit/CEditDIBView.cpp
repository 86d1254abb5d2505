#include "edit/CEditDIBView.h"

#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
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
    m_image = image;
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
    return m_image.IsValid() ? m_image->GetRect() : RECT{0, 0, 0, 0};
}

QRectF CEditDIBView::ImageArea() const
{
    if (!m_image.IsValid())
        return {};
    int n = 1, d = 1;
    GetZoom(n, d);
    const double w = static_cast<double>(m_image->GetWidth()) * n / d;
    const double h = static_cast<double>(m_image->GetHeight()) * n / d;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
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
