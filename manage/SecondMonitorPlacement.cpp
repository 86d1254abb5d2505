/*
 * Finds the monitor nearest to the frame's centre and picks the first monitor that is another one.
 */
#include "manage/SecondMonitorPlacement.h"

#include <cstdint>
#include <limits>

namespace {

// Zero inside the rectangle. QRect's right and bottom are its last pixels: for columns 0 to 1919,
// x = 1920 gives dx = 1.
std::int64_t DistanceSquared(const QRect& monitor, QPoint point)
{
    const std::int64_t dx = point.x() < monitor.left()    ? monitor.left() - point.x()
                            : point.x() > monitor.right() ? point.x() - monitor.right()
                                                          : 0;
    const std::int64_t dy = point.y() < monitor.top()      ? monitor.top() - point.y()
                            : point.y() > monitor.bottom() ? point.y() - monitor.bottom()
                                                           : 0;
    return dx * dx + dy * dy;
}

} // namespace

int OtherMonitorIndex(const std::vector<QRect>& monitors, QPoint frameCentre)
{
    if (monitors.size() < 2)
        return -1;
    int frameMonitor = 0;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t distance = DistanceSquared(monitors[i], frameCentre);
        // Strictly less, so at equal distance the lower index stays.
        if (distance < best) {
            best = distance;
            frameMonitor = static_cast<int>(i);
        }
    }
    // Frame on 0 gives 1; frame on 1 or 2 gives 0.
    return frameMonitor == 0 ? 1 : 0;
}
