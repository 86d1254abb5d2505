/*
 * Moves the corners of a quadrilateral along its diagonals until all four are as near to the
 * diagonals' crossing as the nearest one was, which turns a convex quad into a rectangle. The
 * other variants round-trip through this double version, converting integer points or stretching
 * the axes around the call.
 */
#include "imaging/GeometryHelpers.h"

#include <algorithm>
#include <cmath>

BOOL EqualiseQuadCorners(DoublePoint quad[4])
{
    DoublePoint centre;
    if (!IntersectLinesD(&centre, quad[0], quad[2], quad[1], quad[3]))
        centre = quad[1]; // degenerate diagonals: everything collapses onto the second corner
    double nearest = DistanceD(centre, quad[0]);
    for (int i = 1; i < 4; ++i)
        nearest = std::min(nearest, DistanceD(centre, quad[i]));
    for (int i = 0; i < 4; ++i) {
        // The nearest corner keeps its exact coordinates; the others keep their direction and lose
        // only distance.
        if (DistanceD(centre, quad[i]) <= nearest)
            continue;
        const double angle = std::atan2(quad[i].y - centre.y, quad[i].x - centre.x);
        quad[i].x = centre.x + nearest * std::cos(angle);
        quad[i].y = centre.y + nearest * std::sin(angle);
    }
    return TRUE;
}

BOOL EqualiseQuadCornersInt(POINT quad[4])
{
    DoublePoint corners[4];
    for (int i = 0; i < 4; ++i)
        PointToDoublePoint(&corners[i], quad[i]);
    EqualiseQuadCorners(corners);
    for (int i = 0; i < 4; ++i)
        quad[i] = DoublePointToPoint(corners[i]);
    return TRUE;
}

BOOL EqualiseQuadCornersScaled(DoublePoint quad[4], double sx, double sy)
{
    // Distances are compared in the scaled space, so the corners form a rectangle there. Both
    // factors must be non-zero, since they are divided out again.
    for (int i = 0; i < 4; ++i) {
        quad[i].x *= sx;
        quad[i].y *= sy;
    }
    EqualiseQuadCorners(quad);
    for (int i = 0; i < 4; ++i) {
        quad[i].x /= sx;
        quad[i].y /= sy;
    }
    return TRUE;
}

BOOL EqualiseQuadCornersScaledInt(POINT quad[4], double sx, double sy)
{
    DoublePoint corners[4];
    for (int i = 0; i < 4; ++i)
        PointToDoublePoint(&corners[i], quad[i]);
    EqualiseQuadCornersScaled(corners, sx, sy);
    for (int i = 0; i < 4; ++i)
        quad[i] = DoublePointToPoint(corners[i]);
    return TRUE;
}
