/*
 * Plans a window that drifts and zooms over a picture, and finds where it is at a given moment.
 * The planner draws a wide and a tight window, picks by chance which comes first, then asks the
 * interpolation for the position at transitionMs.
 */
#include "output/slideshow/PanAndZoom.h"

#include <algorithm>

namespace orquil::slideshow {

PanZoomPath PlanPanAndZoom(QSize screen, int totalMs, int transitionMs, const std::function<double()>& random)
{
    const double w = screen.width();
    const double h = screen.height();
    const double b = 0.95 + 0.05 * random();
    // The tight window may shrink by 0.04 for each second shown, down to 0.6: with b = 0.97 and
    // 5000 ms, f is 0.77 and u falls between 0.77 and 0.95.
    const double f = std::max(0.6, b - 0.04 * totalMs / 1000.0);
    const double u = f + (0.95 - f) * random();
    const QRectF wide((w * (1 - b)) * random(), (h * (1 - b)) * random(), w * b, h * b);
    const QRectF tight((w * (1 - u)) * random(), (h * (1 - u)) * random(), w * u, h * u);
    PanZoomPath path;
    if (random() < 0.5) {
        path.start = tight;
        path.end = wide;
    } else {
        path.start = wide;
        path.end = tight;
    }
    path.atTransitionEnd = PanZoomRectAt(path, transitionMs, totalMs);
    return path;
}

QRectF PanZoomRectAt(const PanZoomPath& path, double elapsedMs, double totalMs)
{
    // Past its time the window stops at the end: it never shrinks through nothing into a mirror.
    const double t = totalMs > 0 ? std::clamp(elapsedMs / totalMs, 0.0, 1.0) : 1.0;
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    const double left = mix(path.start.left(), path.end.left());
    const double top = mix(path.start.top(), path.end.top());
    const double right = mix(path.start.right(), path.end.right());
    const double bottom = mix(path.start.bottom(), path.end.bottom());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace orquil::slideshow
