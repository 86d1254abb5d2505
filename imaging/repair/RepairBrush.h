#pragma once
// The rectangles of one heal stroke: D, the painted area, and S, the source area it copies its
// texture from (D moved by the source offset), clipped to the picture so that both stay the same
// size and every pixel of D keeps its own source pixel.

#include "platform/base/WinTypes.h"

struct StrokeRects {
    RECT destination{0, 0, 0, 0};
    RECT source{0, 0, 0, 0};
    bool ok = false;
};

/// D = the stroke rectangle, S = D moved by the offset, both clipped to a width × height picture.
StrokeRects ComputeStrokeRects(const RECT& strokeRect, POINT sourceOffset, int width, int height);
