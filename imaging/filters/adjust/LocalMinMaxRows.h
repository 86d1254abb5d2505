#pragma once
// The inner rows of the local maps' weighted passes on the 3 x 3 grid of the default tuning: every
// pixel's weighted mean of the box means d away in each direction and its own value. The plain
// kernel is the reference; the AVX2 and AVX-512 ones give the same bytes eight and sixty-four
// pixels at a time.

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace orquil::imaging::lmm {

/// What the row kernels read: the source row, the three box-mean rows d above, level and d below,
/// the weights (512 of them, index v - u + 256, each 0 .. 4096) and the centre's weight (0 .. 409600).
struct WeightedRow {
    const BYTE* source = nullptr;
    const BYTE* rows[3] = {nullptr, nullptr, nullptr};
    int d = 0;
    const std::int32_t* weights = nullptr;
    std::int32_t centre = 0;
    /// The weights by |v - u| split into low and high bytes (SplitWeights), or null when they
    /// cannot be: the AVX-512 kernel needs them.
    const BYTE* lowBytes = nullptr;
    const BYTE* highBytes = nullptr;
};

/// Fills the byte halves of weights that depend on |v - u| alone, with a centre of at most 16384
/// (then every sum is exact in single precision); false, leaving the kernel without them, otherwise.
bool SplitWeights(const std::int32_t* weights, std::int32_t centre, BYTE lowBytes[256], BYTE highBytes[256]);

/// Writes target[x] = min(255, (acc + wsum / 2) / wsum) for first <= x < end, where both sums take
/// the centre and the nine samples; columns x - d and x + d must lie inside the rows.
void WeightedRowOfThreePlain(const WeightedRow& row, int first, int end, BYTE* target);
void WeightedRowOfThreeAvx2(const WeightedRow& row, int first, int end, BYTE* target);
/// Sixty-four pixels at a time, the weights looked up by byte permutes; needs the split weights.
void WeightedRowOfThreeAvx512(const WeightedRow& row, int first, int end, BYTE* target);
bool HasAvx2();
bool HasAvx512Permutes();

/// The fastest kernel this processor runs.
void WeightedRowOfThree(const WeightedRow& row, int first, int end, BYTE* target);

} // namespace orquil::imaging::lmm
