/*
 * Adds up weighted samples for a run of window positions, then turns the sums back into samples by
 * dividing by the total weight. A caller fills a sums buffer through the pair or tap functions and
 * passes the same run to the division with the total of the weights it used. The loops are
 * templates, stamped out for bytes and words with 32 and 64-bit sums. Nothing is kept between
 * calls, so threads can work at once on buffers of their own.
 */
#include "imaging/WindowSums.h"

#include "imaging/VectorClones.h"

#include <algorithm>

namespace orquil::imaging {

namespace {

// floor(n / D) for every 0 <= n <= nMax as (n x multiplier) >> shift: multiplier = ceil(2^shift / D)
// misses D / 2^shift by e < D, so with 2^shift > nMax x (D - 1) the excess n x e / 2^shift stays
// below one and never lifts the quotient. For nMax < 2^31 the multiplier fits 32 bits and the
// product 64, which the vector units multiply without a divide.
struct ExactReciprocal {
    // These starting values leave n unchanged, which is division by 1.
    std::uint32_t multiplier = 1;
    int shift = 0;
};

// The divisor must be at least 1. Weights 1, 4, 1 over bytes give D = 6 and nMax = 1530, so the
// bound is 7650, the shift 13 (8192) and the multiplier 1366: 1529 x 1366 >> 13 is 254 and 1530
// gives 255, as true division does.
ExactReciprocal ReciprocalOf(std::uint32_t divisor, std::uint64_t nMax)
{
    ExactReciprocal r;
    const std::uint64_t bound = nMax * (divisor - 1);
    // Stops at the smallest shift that passes the bound, since a larger one would only widen the
    // multiplier, which must fit 32 bits.
    while (r.shift < 63 && (std::uint64_t(1) << r.shift) <= bound)
        ++r.shift;
    r.multiplier = static_cast<std::uint32_t>(((std::uint64_t(1) << r.shift) + divisor - 1) / divisor);
    return r;
}

// Sums must not be negative: the cast to unsigned would turn -1 into 4294967295.
ORQUIL_VECTOR_CLONES void MultiplyDown(const std::int32_t* sums, BYTE* out, std::size_t count, std::uint32_t multiplier,
                                       int shift)
{
    for (std::size_t k = 0; k < count; ++k)
        out[k] = static_cast<BYTE>((std::uint64_t(static_cast<std::uint32_t>(sums[k])) * multiplier) >> shift);
}

ORQUIL_VECTOR_CLONES void MultiplyDown(const std::int32_t* sums, WORD* out, std::size_t count, std::uint32_t multiplier,
                                       int shift)
{
    for (std::size_t k = 0; k < count; ++k)
        out[k] = static_cast<WORD>((std::uint64_t(static_cast<std::uint32_t>(sums[k])) * multiplier) >> shift);
}

template <typename Sample>
void DivideNarrow(const std::int32_t* sums, Sample* out, std::size_t count, std::int32_t divisor)
{
    constexpr std::uint64_t maxSample = sizeof(Sample) == 1 ? 255 : 65535;
    const auto d = static_cast<std::uint32_t>(divisor);
    // A weighted average cannot exceed the largest sample, so maxSample x d is the largest sum to
    // cover. The product must stay below 2^31, which the caller ensures by its choice of sum type.
    const ExactReciprocal r = ReciprocalOf(d, maxSample * d);
    MultiplyDown(sums, out, count, r.multiplier, r.shift);
}

template <typename Sample>
void DivideWide(const std::int64_t* sums, Sample* out, std::size_t count, std::int64_t divisor)
{
    // Divides outright, because for sums past 31 bits the multiplier could outgrow its 32 bits.
    for (std::size_t k = 0; k < count; ++k)
        out[k] = static_cast<Sample>(sums[k] / divisor);
}

// Weight points at the middle weight, and only entries 0 to radius are read. Samples must exist
// for radius steps on both sides of the whole run, and sums must not overlap them. Weights 4, 1
// over 10, 20, 30 give 4 x 20 + 1 x (10 + 30) = 120, and 120 / 6 = 20.
template <typename Sample, typename Sum>
[[gnu::always_inline]] inline void SumPairsBody(const Sample* centre, std::ptrdiff_t step, const Sum* weight,
                                                int radius, Sum* sums, std::size_t count)
{
    const Sum w0 = weight[0];
#pragma omp simd
    for (std::size_t k = 0; k < count; ++k)
        sums[k] = w0 * centre[k];
    // Taps are the outer loop so that the inner one walks neighbouring samples even when step is a
    // whole row.
    for (int j = 1; j <= radius; ++j) {
        const Sample* before = centre - j * step;
        const Sample* after = centre + j * step;
        const Sum wj = weight[j];
#pragma omp simd
        for (std::size_t k = 0; k < count; ++k)
            sums[k] += wj * (static_cast<Sum>(before[k]) + static_cast<Sum>(after[k]));
    }
}

template <typename Sample, typename Sum>
[[gnu::always_inline]] inline void AddTapBody(const Sample* tap, Sum weight, Sum* sums, std::size_t count)
{
#pragma omp simd
    for (std::size_t k = 0; k < count; ++k)
        sums[k] += weight * tap[k];
}

template <typename Sample, typename Sum>
[[gnu::always_inline]] inline void SumTapsBody(const Sample* first, std::ptrdiff_t step, const Sum* weight, int taps,
                                               Sum* sums, std::size_t count)
{
    // Cleared first because AddTapBody only adds to what is there; a caller of AddTap must
    // likewise start its own sums.
    std::fill(sums, sums + count, Sum(0));
    for (int t = 0; t < taps; ++t)
        AddTapBody(first + t * step, weight[t], sums, count);
}

} // namespace

// The clone attribute sits on these thin functions and the bodies are forced inline, so each clone
// gets the loops built for its own vector width.
#define ORQUIL_WINDOW_SUMS(Sample, Sum)                                                                                \
    ORQUIL_VECTOR_CLONES void SumPairs(const Sample* centre, std::ptrdiff_t step, const Sum* weight, int radius,       \
                                       Sum* sums, std::size_t count)                                                   \
    {                                                                                                                  \
        SumPairsBody(centre, step, weight, radius, sums, count);                                                       \
    }                                                                                                                  \
    ORQUIL_VECTOR_CLONES void SumTaps(const Sample* first, std::ptrdiff_t step, const Sum* weight, int taps,           \
                                      Sum* sums, std::size_t count)                                                    \
    {                                                                                                                  \
        SumTapsBody(first, step, weight, taps, sums, count);                                                           \
    }                                                                                                                  \
    ORQUIL_VECTOR_CLONES void AddTap(const Sample* tap, Sum weight, Sum* sums, std::size_t count)                      \
    {                                                                                                                  \
        AddTapBody(tap, weight, sums, count);                                                                          \
    }
ORQUIL_WINDOW_SUMS(BYTE, std::int32_t)
ORQUIL_WINDOW_SUMS(BYTE, std::int64_t)
ORQUIL_WINDOW_SUMS(WORD, std::int32_t)
ORQUIL_WINDOW_SUMS(WORD, std::int64_t)
#undef ORQUIL_WINDOW_SUMS

void DivideSums(const std::int32_t* sums, BYTE* out, std::size_t count, std::int32_t divisor)
{
    DivideNarrow(sums, out, count, divisor);
}

void DivideSums(const std::int64_t* sums, BYTE* out, std::size_t count, std::int64_t divisor)
{
    DivideWide(sums, out, count, divisor);
}

// For words, 32-bit sums reach a divisor of 32768 (65535 x 32768 = 2147450880, just under 2^31).
// The weighted blur therefore uses them up to radius 35, whose weights total 31116.
void DivideSums(const std::int32_t* sums, WORD* out, std::size_t count, std::int32_t divisor)
{
    DivideNarrow(sums, out, count, divisor);
}

void DivideSums(const std::int64_t* sums, WORD* out, std::size_t count, std::int64_t divisor)
{
    DivideWide(sums, out, count, divisor);
}

} // namespace orquil::imaging
