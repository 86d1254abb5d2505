#include "ui/CBufferMemDC.h"

#include "platform/gdi/GdiPaint.h"

#include <QPainter>

#include <algorithm>

CBufferMemDC::CBufferMemDC(CDC* target, const RECT& area, COLORREF background)
    : BufferImageHolder{QImage(std::max(1, static_cast<int>(area.right)), std::max(1, static_cast<int>(area.bottom)),
                               QImage::Format_RGB32)},
      CDC(&buffer), m_target(target), m_area(area)
{
    // Only the area is used: the image keeps the target's coordinates so that drawing code needs no
    // offset.
    FillSolidRect(this, area, background);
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
        painter.drawImage(area.topLeft(), buffer, area);
    } else if (QPainter* painter = m_target->GetPainter()) {
        painter->drawImage(area.topLeft(), buffer, area);
    }
}
