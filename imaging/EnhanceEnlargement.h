#pragma once
// The detail pass after an enlarging two-pass resample: where the source neighbourhood is
// contrasty, the cubic value gives way to a Lanczos-3 value, and on clear edges to one sampled on a
// grid turned to the edge (smooth along it, sharp across it). Skin tones may raise the threshold.

#include "imaging/Progress.h"
#include "imaging/ResampleTwoPass.h"

#include <cstdint>

/// Revisits rowCount target rows from firstRow downwards (memory order) that the cubic pass wrote.
/// Returns 1 when a size is under 8 (nothing done), else 0, also after a cancel.
int EnhanceEnlargement24(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sourceWidth,
                         int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight, int firstRow,
                         int rowCount, int protectSkin, float sharpness, std::int32_t* work, ImagingProgress progress,
                         void* user);
/// The same on four 16-bit channels (red, green, blue, fourth); the fourth of each pixel becomes 0.
int EnhanceEnlargement64(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sourceWidth,
                         int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight, int firstRow,
                         int rowCount, int protectSkin, float sharpness, std::int32_t* work, ImagingProgress progress,
                         void* user);
