/*
 * Keeps the stored window rectangle if it has an area and crosses no screen edge, else falls back
 * to a default one.
 */
#include "tools/compare/ComparatorPlacement.h"

namespace orquil::compare {

Placement ChoosePlacement(const RECT& stored, bool storedMaximized, const RECT& screens, const RECT& monitor)
{
    const bool empty = stored.right <= stored.left || stored.bottom <= stored.top;
    const bool outside = stored.left < screens.left || stored.top < screens.top || stored.right > screens.right ||
                         stored.bottom > screens.bottom;
    if (!empty && !outside)
        return Placement{stored, storedMaximized};
    // On a monitor of 1920 by 1080 at 0,0 this gives left 610 and top 278.
    const int left = (monitor.left + monitor.right) / 2 - 350;
    const int top = (monitor.top + monitor.bottom) / 2 - 262;
    return Placement{RECT{left, top, left + 700, top + 525}, true};
}

} // namespace orquil::compare
