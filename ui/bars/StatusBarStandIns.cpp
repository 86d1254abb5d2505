/*
 * Records the latest tip request and counts shows; hiding keeps the recorded text, entry and
 * point.
 */
#include "ui/bars/StatusBarStandIns.h"

void CThumbnailInfoTips::Show(const std::u16string& text, const DirEntryRefCountPtr& entry, QPoint screenPoint)
{
    m_text = text;
    m_entry = entry;
    m_point = screenPoint;
    m_visible = true;
    ++m_shows;
}

void CThumbnailInfoTips::Hide()
{
    m_visible = false;
}
