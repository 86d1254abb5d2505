/*
 * Buffers a paint in an image and copies it to the target in the destructor, so the object's scope
 * decides when the result appears. The constructor picks the mode: a paged device gets a context
 * on the target's own painter and no final copy, otherwise drawing goes to the image, which can
 * first be loaded with the target's pixels. The target must outlive the object, because the
 * destructor draws on it.
 */
#include "ui/taskpane/CMemDC2.h"

#include "platform/gdi/GdiPaint.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

QRect MemDcRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Answers logical units: the image size, else the clip bounds, else the device rectangle mapped
// back through the inverse transform.
RECT TargetSurface(const CDC* dc)
{
    if (!dc)
        return RECT{};
    if (QImage* image = dc->GetImage())
        return RECT{0, 0, image->width(), image->height()};
    if (QPainter* painter = dc->GetPainter()) {
        QRect logical;
        if (painter->hasClipping())
            logical = painter->clipBoundingRect().toAlignedRect();
        else if (QPaintDevice* device = painter->device())
            logical = painter->transform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
        // QRect::right() is left + width - 1, so 1 is added for the exclusive edge of a RECT: x 0
        // and width 100 give 99, then 100.
        return RECT{logical.left(), logical.top(), logical.right() + 1, logical.bottom() + 1};
    }
    return RECT{};
}

} // namespace

bool CMemDC2::IsPrinting(const CDC* dc)
{
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    QPaintDevice* device = painter ? painter->device() : nullptr;
    // Printers and document writers are paged devices.
    return device && (device->devType() == QInternal::Printer || dynamic_cast<QPagedPaintDevice*>(device) != nullptr);
}

CMemDC2::CMemDC2(CDC* target, const RECT* area, BOOL copyBackground, COLORREF background) : m_target(target)
{
    m_offScreen = IsPrinting(target) ? 0 : 1;
    m_area = area ? *area : TargetSurface(target);
    if (!m_offScreen) {
        m_dc = std::make_unique<CDC>(target->GetPainter());
        if (!copyBackground)
            FillSolidRect(m_dc.get(), m_area, background);
        return;
    }
    // The image keeps the target's logical coordinates (from the origin to the area's far corner), so
    // drawing code needs no offset; only the area itself is ever copied out.
    m_area.left = std::max<LONG>(m_area.left, 0);
    m_area.top = std::max<LONG>(m_area.top, 0);
    // At least 1 x 1, because a QImage of zero size is null and cannot be painted on.
    m_buffer = QImage(std::max<int>(1, m_area.right), std::max<int>(1, m_area.bottom), QImage::Format_RGB32);
    m_dc = std::make_unique<CDC>(&m_buffer);
    FillSolidRect(m_dc.get(), m_area, background);
    if (!copyBackground || !target || m_area.right <= m_area.left || m_area.bottom <= m_area.top)
        return;
    const QRect logical = MemDcRect(m_area);
    if (QImage* image = target->GetImage()) {
        QPainter p(&m_buffer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(logical.topLeft(), *image, logical);
    } else if (QPainter* painter = target->GetPainter()) {
        // A painter over an image: read the device pixels under the logical area.
        auto* image = dynamic_cast<QImage*>(painter->device());
        if (!image)
            return;
        // The painter may be scaled or shifted, so the pixels are read from the transformed
        // rectangle and drawn back into the logical one.
        const QRect device = painter->transform().mapRect(logical);
        QPainter p(&m_buffer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(logical, *image, device);
    }
}

CMemDC2::~CMemDC2()
{
    // Lets go of the image before its pixels are copied out.
    m_dc.reset();
    if (!m_offScreen || !m_target)
        return;
    const QRect area = MemDcRect(m_area);
    if (area.isEmpty())
        return;
    if (QImage* image = m_target->GetImage()) {
        QPainter painter(image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(area.topLeft(), m_buffer, area);
    } else if (QPainter* painter = m_target->GetPainter()) {
        painter->drawImage(area, m_buffer, area);
    }
}
