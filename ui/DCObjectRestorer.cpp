#include "ui/DCObjectRestorer.h"

#include "platform/gdi/CDC.h"

DCObjectRestorer::DCObjectRestorer(CDC* dc) : m_dc(dc)
{
    if (m_dc == nullptr)
        return;
    m_bitmap = m_dc->GetCurrentBitmap();
    m_pen = m_dc->GetCurrentPen();
    m_brush = m_dc->GetCurrentBrush();
    m_active = true;
}

DCObjectRestorer::~DCObjectRestorer()
{
    Restore();
}

void DCObjectRestorer::Restore()
{
    if (!m_active)
        return;
    // A context that never held a section has nothing to go back to; the one selected stays.
    if (m_bitmap != nullptr && m_dc->GetCurrentBitmap() != m_bitmap)
        m_dc->SelectObject(m_bitmap);
    if (m_pen != nullptr && m_dc->GetCurrentPen() != m_pen)
        m_dc->SelectObject(m_pen);
    if (m_brush != nullptr && m_dc->GetCurrentBrush() != m_brush)
        m_dc->SelectObject(m_brush);
    m_bitmap = nullptr;
    m_pen = nullptr;
    m_brush = nullptr;
    m_active = false;
}
