#pragma once
// The quadrilateral of a perspective-corrected picture: where its corners land under the perspective
// settings (and the straighten angle when rotation is on), and the size of their bounding box. The
// corner moves themselves belong to the develop geometry; they are bound here once at start-up.

#include "platform/gdi/WinGdi.h"

class CDevelopParams;

/// Moves four corners (top-left, top-right, bottom-right, bottom-left; picture coordinates) of a
/// w x h picture by the horizontal, vertical and two trapezoid perspective values.
using PerspectiveCornerMove = void (*)(double x[4], double y[4], SIZE size, int horizontal, int vertical,
                                       int trapezoidH, int trapezoidV);
/// Turns four corners by an angle in degrees about the centre of their bounding box.
using CornerRotation = void (*)(double x[4], double y[4], double degrees);

/// Binds the two corner moves; null leaves one unbound.
void SetPerspectiveQuadRoutines(PerspectiveCornerMove move, CornerRotation rotate);

/// The corners of a size x settings picture after its perspective and, with Rotation.Active, its
/// straighten angle, rounded half away from zero and shifted so that the smallest x and y are 0;
/// outSize is their bounding size. False (corners the plain rectangle, size unchanged) for a size
/// that is not positive or while the corner moves are not bound.
bool ComputePerspectiveQuad(SIZE size, const CDevelopParams& settings, POINT quad[4], SIZE* outSize);
