#pragma once
// The edge-preserving 5 x 5 hybrid median that removes impulse noise before the pyramid noise
// reduction: the median of the pixel and the medians of the four five-sample lines through it,
// blended with the picture by a weight.

#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

/// The filtered sample at (x, y); rows points at the middle of five row addresses (rows[-2] ..
/// rows[2] for rows y - 2 .. y + 2, each clamped into the picture by the caller or not: only those
/// inside are read).
std::uint8_t HybridMedianPixel(const std::uint8_t* const* rows, int x, int y, SIZE size);
std::uint16_t HybridMedianPixel(const std::uint16_t* const* rows, int x, int y, SIZE size);

/// destination = (1 - o) x source + o x hybrid median of source, over grey pixels whose rows are
/// (width x bits + 31) / 32 x 4 bytes; source and destination may be one buffer. 1 when done, 0
/// when stopped.
int HybridMedianBlend(SIZE size, const std::uint8_t* source, std::uint8_t* destination, float o,
                      ImagingProgress progress, void* user, double start, double end);
int HybridMedianBlend(SIZE size, const std::uint16_t* source, std::uint16_t* destination, float o,
                      ImagingProgress progress, void* user, double start, double end);
