#include "ui/CBufferMemDC.h"

#include "platform/gdi/GdiPaint.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace {

/// The image keeps the target's coordinates so that drawing code needs no offset: it reaches from
/// the origin to the area's far corner.
QSize BufferSize(const RECT& area)
{
    return {std::max(1, static_cast<int>(area.right)), std::max(1, static_cast<int>(area.bottom))};
}

} // namespace

orquil::ui::detail::BufferImageHolder::BufferImageHolder(QImage* kept, QSize size) : buffer(kept ? kept : &owned)
{
    if (buffer->size() != size || buffer->format() != QImage::Format_RGB32)
        *buffer = QImage(size, QImage::Format_RGB32);
}

CBufferMemDC::CBufferMemDC(CDC* target, const RECT& area, COLORREF background, QImage* kept)
    : BufferImageHolder(kept, BufferSize(area)), CDC(buffer), m_target(target), m_area(area)
{
    // Only the area is used, and filled afresh: what an earlier paint left elsewhere is never copied.
    FillSolidRect(this, area, background);
}

CBufferMemDC::CBufferMemDC(CDC* target, const RECT& area, COLORREF background, QImage* kept,
                           const std::vector<RECT>& covered)
    : BufferImageHolder(kept, BufferSize(area)), CDC(buffer), m_target(target), m_area(area)
{
    if (covered.empty()) {
        FillSolidRect(this, area, background);
        return;
    }
    // Whatever is painted over anyway would be written twice.
    QRegion open(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
    for (const RECT& r : covered)
        open -= QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    for (const QRect& r : open)
        FillSolidRect(this, RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, background);
}

CBufferMemDC::~CBufferMemDC()
{
    if (!m_target)
        return;
    const QRect area(m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top);
    if (area.isEmpty())
        return;
    if (QImage* image = m_target->GetImage()) {
        QPainter painter(image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(area.topLeft(), *buffer, area);
    } else if (QPainter* painter = m_target->GetPainter()) {
        painter->drawImage(area.topLeft(), *buffer, area);
    }
}
