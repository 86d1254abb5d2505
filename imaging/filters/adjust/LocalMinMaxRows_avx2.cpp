/*
 * Computes the weighted means eight pixels at a time in 32-bit lanes. The main loop widens bytes
 * with LoadEight, gathers nine weights per pixel, accumulates both sums and leaves rounding and
 * packing to Quotients. The plain kernel finishes the last pixels, fewer than eight.
 */
#include "imaging/filters/adjust/LocalMinMaxRows.h"

#include <immintrin.h>

#include <cstring>

namespace orquil::imaging::lmm {

namespace {

__attribute__((target("avx2"))) inline __m256i LoadEight(const BYTE* at)
{
    // Exactly eight bytes are read, at any alignment, so a group ending at the last column stays
    // inside the row.
    std::int64_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(bytes));
}

// Both sums below 2^27 are exact in double; the quotient is clamped to 255 before truncation.
__attribute__((target("avx2"))) inline __m128i Quotients(__m256i a, __m256i s)
{
    const __m256i n = _mm256_add_epi32(a, _mm256_srli_epi32(s, 1));
    const __m256d top = _mm256_set1_pd(255.0);
    // The minimum returns its second operand when the first is NaN, so top must stay second: a
    // zero weight sum then gives 255, as in the plain kernel.
    const __m256d lo = _mm256_min_pd(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)),
                                                   _mm256_cvtepi32_pd(_mm256_castsi256_si128(s))),
                                     top);
    const __m256d hi = _mm256_min_pd(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)),
                                                   _mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1))),
                                     top);
    // Both packs keep pixel order, lo before hi; the second repeats the eight bytes, and the
    // caller stores one copy.
    const __m128i words = _mm_packs_epi32(_mm256_cvttpd_epi32(lo), _mm256_cvttpd_epi32(hi));
    return _mm_packus_epi16(words, words);
}

} // namespace

__attribute__((target("avx2"))) void WeightedRowOfThreeAvx2(const WeightedRow& row, int first, int end, BYTE* target)
{
    const int d = row.d;
    const __m256i centre = _mm256_set1_epi32(row.centre);
    const __m256i middle = _mm256_set1_epi32(256);
    int x = first;
    for (; x + 8 <= end; x += 8) {
        const __m256i u = LoadEight(row.source + x);
        const __m256i base = _mm256_sub_epi32(middle, u);
        __m256i s = centre;
        __m256i a = _mm256_mullo_epi32(centre, u);
        for (const BYTE* line : row.rows)
            for (int k = -1; k <= 1; ++k) {
                const __m256i v = LoadEight(line + x + k * d);
                // The index v - u + 256 lies in 1 .. 511, and the scale of 4 is a weight's size in
                // bytes.
                const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row.weights),
                                                         _mm256_add_epi32(base, v), 4);
                s = _mm256_add_epi32(s, w);
                a = _mm256_add_epi32(a, _mm256_mullo_epi32(w, v));
            }
        const std::int64_t bytes = _mm_cvtsi128_si64(Quotients(a, s));
        std::memcpy(target + x, &bytes, sizeof bytes);
    }
    if (x < end)
        WeightedRowOfThreePlain(row, x, end, target);
}

} // namespace orquil::imaging::lmm
