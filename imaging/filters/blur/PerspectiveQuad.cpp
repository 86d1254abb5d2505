/*
 * Sends the four corners of a picture through two replaceable routines, perspective first and
 * rotation second, then rounds them and shifts them to start at 0. The routines sit in atomics,
 * and each is loaded once per call, so the pointer that was tested is the one called.
 */
#include "imaging/filters/blur/PerspectiveQuad.h"

#include "imaging/CDevelopParams.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<PerspectiveCornerMove> g_move{nullptr};
std::atomic<CornerRotation> g_rotate{nullptr};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The limit of 1e9 keeps the difference
// of two results, at most 2e9, within a 32-bit LONG.
LONG RoundAway(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<LONG>(std::clamp(std::round(v), -1e9, 1e9));
}

} // namespace

void SetPerspectiveQuadRoutines(PerspectiveCornerMove move, CornerRotation rotate)
{
    g_move.store(move);
    g_rotate.store(rotate);
}

bool ComputePerspectiveQuad(SIZE size, const CDevelopParams& settings, POINT quad[4], SIZE* outSize)
{
    const double w = size.cx, h = size.cy;
    double x[4] = {0, w, w, 0};
    double y[4] = {0, 0, h, h};
    const PerspectiveCornerMove move = g_move.load();
    const CornerRotation rotate = g_rotate.load();
    // A missing rotation routine matters only when rotation is active.
    const bool ready = size.cx > 0 && size.cy > 0 && move && (rotate || !settings.Rotation.Active);
    if (ready) {
        const auto& p = settings.Perspective;
        move(x, y, size, p.Horizontal, p.Vertical, p.TrapezoidH, p.TrapezoidV);
        if (settings.Rotation.Active)
            rotate(x, y, settings.Rotation.StraightenAngle);
    }
    LONG px[4], py[4];
    for (int k = 0; k < 4; ++k) {
        px[k] = RoundAway(x[k]);
        py[k] = RoundAway(y[k]);
    }
    const LONG minX = *std::min_element(px, px + 4), maxX = *std::max_element(px, px + 4);
    const LONG minY = *std::min_element(py, py + 4), maxY = *std::max_element(py, py + 4);
    for (int k = 0; k < 4; ++k)
        quad[k] = POINT{px[k] - minX, py[k] - minY};
    if (outSize)
        *outSize = ready ? SIZE{maxX - minX, maxY - minY} : size;
    return ready;
}
