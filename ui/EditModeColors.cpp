/*
 * Keeps the shared edit colours in fixed slot arrays; a slot out of range is ignored on write and
 * reads as 0.
 */
#include "ui/EditModeColors.h"

void EditModeColors::SetBrushColor(int slot, COLORREF color)
{
    if (slot < 0 || slot >= BrushCount)
        return;
    // The flag matters for a first colour of 0, which equals the unset slot but must still count.
    if (m_brushMade[slot] && m_brushColors[slot] == color)
        return;
    m_brushColors[slot] = color;
    m_brushMade[slot] = true;
    ++m_changeCount;
}

void EditModeColors::SetColor(int slot, COLORREF color)
{
    if (slot >= 0 && slot < ColorCount)
        m_colors[slot] = color;
}

COLORREF EditModeColors::GetBrushColor(int slot) const
{
    return slot >= 0 && slot < BrushCount ? m_brushColors[slot] : 0;
}

COLORREF EditModeColors::GetColor(int slot) const
{
    return slot >= 0 && slot < ColorCount ? m_colors[slot] : 0;
}

EditModeColors& EditModeColors::Instance()
{
    static EditModeColors colors;
    return colors;
}
