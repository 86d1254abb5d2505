/*
 * Clamps a slider width, derives the height and reports the box to the dialog; showing a box
 * directly reports nothing from here.
 */
#include "import/dialog/COfflineThumbSizeCtrl.h"

#include "platform/gdi/GdiPaint.h"

#include <algorithm>
#include <utility>

namespace orquil::importdialog {

// Raising the maximum to at least 75 keeps the bounds std::clamp needs in order.
COfflineThumbSizeCtrl::COfflineThumbSizeCtrl(int maximumWidth, SizeChanged changed)
    : CBaseThumbSizeCtrl(GetSysColor(COLOR_BTNFACE), 1), m_maximum(std::max(maximumWidth, kMinimumSize)),
      m_changed(std::move(changed))
{
}

void COfflineThumbSizeCtrl::SetThumbnailSizeDisplay(SIZE size)
{
    m_size = size;
    SyncFromOptions();
}

void COfflineThumbSizeCtrl::ApplySize(int width)
{
    width = std::clamp(width, kMinimumSize, m_maximum);
    // Integer division rounds down: 81 gives 243 / 4 = 60.
    m_size = SIZE{width, width * 3 / 4};
    if (m_changed)
        m_changed(m_size.cx, m_size.cy);
}

} // namespace orquil::importdialog
