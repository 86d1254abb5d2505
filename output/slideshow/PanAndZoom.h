#pragma once
// The pan-and-zoom scene's path: the visible window of a picture drifting and zooming along a
// straight line from a start rectangle to an end rectangle over the slide's time.

#include <QRectF>
#include <QSize>

#include <functional>

namespace orquil::slideshow {

struct PanZoomPath {
    QRectF start;
    QRectF end;
    /// Where the window is when the change to the next slide ends.
    QRectF atTransitionEnd;
};

/// A path for a screen of the size and a slide shown for totalMs (its display time, plus its
/// transition time when that is part of the path), of which transitionMs is the change; random
/// gives values in [0, 1).
PanZoomPath PlanPanAndZoom(QSize screen, int totalMs, int transitionMs, const std::function<double()>& random);

/// The window elapsedMs into a path of totalMs. A slide held longer (waiting for its music)
/// stays at the end rectangle.
QRectF PanZoomRectAt(const PanZoomPath& path, double elapsedMs, double totalMs);

} // namespace orquil::slideshow
