#pragma once
// The weighted window sums the separable blurs share: each tap added over a whole run of samples
// in loops built for each vector width, and the division of the sums done exactly by multiplying.
// Samples are bytes or little-endian words; sums are 32-bit where the largest fits, else 64-bit.

#include "platform/gdi/WinGdi.h"

#include <cstddef>
#include <cstdint>

namespace orquil::imaging {

/// sums[k] = weight[0] x centre[k] + the sum over j = 1..radius of weight[j] x (centre[k - j x step]
/// + centre[k + j x step]): a symmetric window, its two samples either side added before the multiply.
void SumPairs(const BYTE* centre, std::ptrdiff_t step, const std::int32_t* weight, int radius, std::int32_t* sums,
              std::size_t count);
void SumPairs(const BYTE* centre, std::ptrdiff_t step, const std::int64_t* weight, int radius, std::int64_t* sums,
              std::size_t count);
void SumPairs(const WORD* centre, std::ptrdiff_t step, const std::int32_t* weight, int radius, std::int32_t* sums,
              std::size_t count);
void SumPairs(const WORD* centre, std::ptrdiff_t step, const std::int64_t* weight, int radius, std::int64_t* sums,
              std::size_t count);

/// sums[k] = the sum over t = 0..taps - 1 of weight[t] x first[k + t x step].
void SumTaps(const BYTE* first, std::ptrdiff_t step, const std::int32_t* weight, int taps, std::int32_t* sums,
             std::size_t count);
void SumTaps(const BYTE* first, std::ptrdiff_t step, const std::int64_t* weight, int taps, std::int64_t* sums,
             std::size_t count);
void SumTaps(const WORD* first, std::ptrdiff_t step, const std::int32_t* weight, int taps, std::int32_t* sums,
             std::size_t count);
void SumTaps(const WORD* first, std::ptrdiff_t step, const std::int64_t* weight, int taps, std::int64_t* sums,
             std::size_t count);

/// sums[k] += weight x tap[k].
void AddTap(const BYTE* tap, std::int32_t weight, std::int32_t* sums, std::size_t count);
void AddTap(const BYTE* tap, std::int64_t weight, std::int64_t* sums, std::size_t count);
void AddTap(const WORD* tap, std::int32_t weight, std::int32_t* sums, std::size_t count);
void AddTap(const WORD* tap, std::int64_t weight, std::int64_t* sums, std::size_t count);

/// out[k] = sums[k] / divisor, truncated, for sums of 0 up to divisor x the largest sample: 32-bit
/// sums through an exact reciprocal (no divide), wider ones by division.
void DivideSums(const std::int32_t* sums, BYTE* out, std::size_t count, std::int32_t divisor);
void DivideSums(const std::int64_t* sums, BYTE* out, std::size_t count, std::int64_t divisor);
void DivideSums(const std::int32_t* sums, WORD* out, std::size_t count, std::int32_t divisor);
void DivideSums(const std::int64_t* sums, WORD* out, std::size_t count, std::int64_t divisor);

} // namespace orquil::imaging
