/*
 * Computes a row of rounded weighted means in scalar code and picks the kernel for the processor
 * and the row's data. The AVX-512 branch also needs both byte tables, which SplitWeights must have
 * filled before the row is passed in.
 */
#include "imaging/filters/adjust/LocalMinMaxRows.h"

#include <initializer_list>

namespace orquil::imaging::lmm {

// Weights of at most 4096 and a centre of at most 409600 keep both sums below 2^27: 32 bits hold
// them, and the double quotient truncates exactly as the integer one.
void WeightedRowOfThreePlain(const WeightedRow& row, int first, int end, BYTE* target)
{
    const int d = row.d;
    for (int x = first; x < end; ++x) {
        const int u = row.source[x];
        // Shifted so that w[v] reads weights[v - u + 256]: u = 200 and v = 190 give entry 246.
        const std::int32_t* w = row.weights + 256 - u;
        std::int32_t s = row.centre, a = row.centre * u;
        for (const BYTE* line : row.rows)
            for (const int v : {line[x - d], line[x], line[x + d]}) {
                s += w[v];
                a += w[v] * v;
            }
        // Adding s / 2 rounds to nearest: a = 1000 and s = 7 give 1003 / 7 = 143.3, stored as 143.
        // A zero s makes q NaN, which fails the comparison and stores 255.
        const double q = static_cast<double>(a + s / 2) / static_cast<double>(s);
        target[x] = static_cast<BYTE>(static_cast<std::int32_t>(q < 255.0 ? q : 255.0));
    }
}

bool SplitWeights(const std::int32_t* weights, std::int32_t centre, BYTE lowBytes[256], BYTE highBytes[256])
{
    if (centre < 0 || centre > 16384)
        return false;
    for (int k = 0; k < 256; ++k) {
        const std::int32_t w = weights[256 + k];
        if (w < 0 || w > 4096 || weights[256 - k] != w)
            return false;
        // A weight of 300 splits into 44 and 1.
        lowBytes[k] = static_cast<BYTE>(w & 0xFF);
        highBytes[k] = static_cast<BYTE>(w >> 8);
    }
    return true;
}

bool HasAvx512Permutes()
{
    static const bool has = __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vbmi") != 0;
    return has;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

void WeightedRowOfThree(const WeightedRow& row, int first, int end, BYTE* target)
{
    if (row.lowBytes && row.highBytes && HasAvx512Permutes())
        WeightedRowOfThreeAvx512(row, first, end, target);
    else if (HasAvx2())
        WeightedRowOfThreeAvx2(row, first, end, target);
    else
        WeightedRowOfThreePlain(row, first, end, target);
}

} // namespace orquil::imaging::lmm
