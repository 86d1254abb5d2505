#include "imaging/filters/adjust/LocalMinMaxRows.h"

#include <immintrin.h>

namespace orquil::imaging::lmm {

namespace {

#define ORQUIL_AVX512_PERMUTES __attribute__((target("avx512f,avx512bw,avx512vbmi")))

/// 256-entry byte table in four registers: two 128-byte permutes, picked by the index's top bit.
struct ByteTable {
    __m512i part[4];
    ORQUIL_AVX512_PERMUTES explicit ByteTable(const BYTE* bytes)
    {
        for (int i = 0; i < 4; ++i)
            part[i] = _mm512_loadu_si512(bytes + 64 * i);
    }
    ORQUIL_AVX512_PERMUTES __m512i Look(__m512i index, __mmask64 upper) const
    {
        const __m512i low = _mm512_permutex2var_epi8(part[0], index, part[1]);
        const __m512i high = _mm512_permutex2var_epi8(part[2], index, part[3]);
        return _mm512_mask_blend_epi8(upper, low, high);
    }
};

/// One neighbour's weights and samples as words, in the lanes' unpack order (low: each lane's
/// pixels 0-7, high: 8-15).
struct Words {
    __m512i weightLow, weightHigh, sampleLow, sampleHigh;
};

ORQUIL_AVX512_PERMUTES inline Words Neighbour(__m512i u, const BYTE* at, const ByteTable& low, const ByteTable& high)
{
    const __m512i v = _mm512_loadu_si512(at);
    const __m512i difference = _mm512_sub_epi8(_mm512_max_epu8(u, v), _mm512_min_epu8(u, v));
    const __mmask64 upper = _mm512_movepi8_mask(difference);
    const __m512i wl = low.Look(difference, upper);
    const __m512i wh = high.Look(difference, upper);
    const __m512i zero = _mm512_setzero_si512();
    return {_mm512_unpacklo_epi8(wl, wh), _mm512_unpackhi_epi8(wl, wh), _mm512_unpacklo_epi8(v, zero),
            _mm512_unpackhi_epi8(v, zero)};
}

/// Adds wA vA + wB vB to the four accumulators of 32-bit sums (each lane's pixels 0-3, 4-7, 8-11,
/// 12-15): weights of at most 4096 and samples of at most 255 are exact as signed words.
ORQUIL_AVX512_PERMUTES inline void AddPair(__m512i acc[4], const Words& a, const Words& b)
{
    acc[0] = _mm512_add_epi32(acc[0], _mm512_madd_epi16(_mm512_unpacklo_epi16(a.weightLow, b.weightLow),
                                                        _mm512_unpacklo_epi16(a.sampleLow, b.sampleLow)));
    acc[1] = _mm512_add_epi32(acc[1], _mm512_madd_epi16(_mm512_unpackhi_epi16(a.weightLow, b.weightLow),
                                                        _mm512_unpackhi_epi16(a.sampleLow, b.sampleLow)));
    acc[2] = _mm512_add_epi32(acc[2], _mm512_madd_epi16(_mm512_unpacklo_epi16(a.weightHigh, b.weightHigh),
                                                        _mm512_unpacklo_epi16(a.sampleHigh, b.sampleHigh)));
    acc[3] = _mm512_add_epi32(acc[3], _mm512_madd_epi16(_mm512_unpackhi_epi16(a.weightHigh, b.weightHigh),
                                                        _mm512_unpackhi_epi16(a.sampleHigh, b.sampleHigh)));
}

} // namespace

// With a centre of at most 16384 both sums stay below 2^24 and the weight sum below 2^17: single
// precision holds them exactly, and its quotient, less than 1/sum from the next integer when not
// one, truncates as the integer division does.
ORQUIL_AVX512_PERMUTES void WeightedRowOfThreeAvx512(const WeightedRow& row, int first, int end, BYTE* target)
{
    const int d = row.d;
    const ByteTable low(row.lowBytes), high(row.highBytes);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i centreWords = _mm512_set1_epi16(static_cast<short>(row.centre));
    const __m512i centre = _mm512_set1_epi32(row.centre);
    const __m512 top = _mm512_set1_ps(255.0f);
    int x = first;
    for (; x + 64 <= end; x += 64) {
        const __m512i u = _mm512_loadu_si512(row.source + x);
        Words n[9];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                n[3 * i + k] = Neighbour(u, row.rows[i] + x + (k - 1) * d, low, high);
        __m512i acc[4] = {zero, zero, zero, zero};
        AddPair(acc, n[0], n[1]);
        AddPair(acc, n[2], n[3]);
        AddPair(acc, n[4], n[5]);
        AddPair(acc, n[6], n[7]);
        // The ninth sample pairs with the centre's weight times the pixel.
        const Words self{centreWords, centreWords, _mm512_unpacklo_epi8(u, zero), _mm512_unpackhi_epi8(u, zero)};
        AddPair(acc, n[8], self);
        // Nine weights of at most 4096 fit a word.
        __m512i sumLow = n[0].weightLow, sumHigh = n[0].weightHigh;
        for (int i = 1; i < 9; ++i) {
            sumLow = _mm512_add_epi16(sumLow, n[i].weightLow);
            sumHigh = _mm512_add_epi16(sumHigh, n[i].weightHigh);
        }
        const __m512i sums[4] = {_mm512_unpacklo_epi16(sumLow, zero), _mm512_unpackhi_epi16(sumLow, zero),
                                 _mm512_unpacklo_epi16(sumHigh, zero), _mm512_unpackhi_epi16(sumHigh, zero)};
        __m512i q[4];
        for (int j = 0; j < 4; ++j) {
            const __m512i s = _mm512_add_epi32(sums[j], centre);
            const __m512i numerator = _mm512_add_epi32(acc[j], _mm512_srli_epi32(s, 1));
            const __m512 quotient = _mm512_div_ps(_mm512_cvtepi32_ps(numerator), _mm512_cvtepi32_ps(s));
            q[j] = _mm512_cvttps_epi32(_mm512_min_ps(quotient, top));
        }
        const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(q[0], q[1]), _mm512_packs_epi32(q[2], q[3]));
        _mm512_storeu_si512(target + x, bytes);
    }
    if (x < end)
        WeightedRowOfThreeAvx2(row, x, end, target);
}

#undef ORQUIL_AVX512_PERMUTES

} // namespace orquil::imaging::lmm
