#pragma once
// Separable kernel resampling of one pixel buffer into another, column by column on all processors.

#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <vector>

/// Rows of an image in memory order (row 0 = bottom), for sources and targets in any storage.
struct ResampleImage {
    BITMAPINFO* info = nullptr; ///< header followed by its colour table
    std::vector<BYTE*> rows;
    /// On a target: told each finished row (its index and bits) from the resampling threads, the
    /// last memory row (the picture's top) first, so a writer can take rows as they are made.
    void (*rowDone)(void* user, int row, const BYTE* bits) = nullptr;
    void* rowUser = nullptr;
};

/// Resamples with kernel filterId (0 box .. 6 Mitchell). The target's depth decides the output:
/// 8 or 16 bits grey, 24 colour, 64 four 16-bit channels. Returns 1 on success, 0 when refused,
/// cancelled or out of memory, -1 when the row lists cannot be allocated. useFloat allows the
/// single-precision path for 64-bit sources.
int ResampleWithKernel(const ResampleImage& source, ResampleImage& target, int filterId, ImagingProgress progress,
                       void* user, bool useFloat = true);

/// Makes the single-precision path sum one channel at a time even where SSE2 is present, and the
/// 8-bit passes sum pixel by pixel even where AVX2 is, so that tests can hold the vector sums
/// against the plain ones.
void UsePlainResampleSumsForTest(bool plain);

/// Makes every resample take the column-block passes, which large supports use to bound their
/// memory, so that tests can hold them against the row passes.
void UseColumnBlockResampleForTest(bool columns);

/// The same over contiguous header-and-bits pairs.
int ResampleWithKernel(const BITMAPINFO* sourceInfo, const BYTE* sourceBits, BITMAPINFO* targetInfo, BYTE* targetBits,
                       int filterId, ImagingProgress progress, void* user);

/// Contribution list of one output position: source indexes and 16.16 weights.
struct ContributionList {
    std::vector<int> index;
    std::vector<int> weight;
};

/// The list of output position i along an axis of sourceSize pixels scaled to targetSize.
ContributionList BuildContributionList(int i, int sourceSize, int targetSize, double (*kernel)(double), double support);
