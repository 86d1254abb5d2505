#include "imaging/filters/blur/CConvolve.h"

#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <omp.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace orquil::imaging;

CConvolve::CConvolve() = default;
CConvolve::~CConvolve() = default;

namespace {

struct ConvolveNormalisation {
    bool active = false;
    std::int64_t divisor = 1; ///< 1 when only the offset applies
    std::int64_t offset = 0;
};

ConvolveNormalisation NormalisationOf(const CConvolveParams& params, std::uint32_t sum)
{
    ConvolveNormalisation n;
    n.active = params.divisor > 1 || sum > 1u || params.offset != 0;
    if (params.divisor > 1)
        n.divisor = params.divisor;
    else if (sum > 1u)
        n.divisor = static_cast<std::int32_t>(sum); // a negative sum divides with its sign
    n.offset = params.offset;
    return n;
}

BYTE FinishConvolved(std::int64_t acc, const ConvolveNormalisation& n)
{
    if (n.active)
        acc = acc / n.divisor + n.offset;
    return static_cast<BYTE>(std::clamp<std::int64_t>(acc, 0, 255));
}

bool ReportConvolveRow(const CConvolveParams& params, std::atomic<int>& go, int row, int height)
{
    if (omp_get_thread_num() != 0 || !params.progress)
        return true;
    if (params.progress(params.progressUser, row, height) != 0)
        return true;
    go.store(0, std::memory_order_relaxed);
    return false;
}

// The interior of one row: each weight adds a whole shifted source row into the sums, which keeps
// the inner loops contiguous.
template <class Sum>
void ConvolveInterior(const CDIBPtr& input, int y, int size, const std::int32_t* weights,
                      const ConvolveNormalisation& norm, BYTE* out, int first = 0)
{
    const int width = input->GetWidth(), half = size / 2;
    const int span = 3 * (width - 2 * half) - first;
    if (span <= 0)
        return;
    std::vector<Sum> sums(static_cast<std::size_t>(span), 0);
    Sum* acc = sums.data();
    for (int r = 0; r < size; ++r) {
        const BYTE* row = input->GetScanLine(y - half + r) + first;
        for (int k = 0; k < size; ++k) {
            const Sum w = weights[r * size + k];
            if (w == 0)
                continue;
            const BYTE* src = row + 3 * k;
            for (int i = 0; i < span; ++i)
                acc[i] += w * src[i];
        }
    }
    BYTE* target = out + 3 * half + first;
    for (int i = 0; i < span; ++i)
        target[i] = FinishConvolved(acc[i], norm);
}

#if defined(__SSE2__)
// The interior of one row for weights that fit 16 bits and sums that fit 32: sixteen samples at a
// time, two neighbouring weights of a matrix row per multiply-add, the sums kept in registers until
// the samples are finished. The quotient of two 32-bit integers is exact in double precision, so the
// division truncates as the integer one does. Returns how many interior samples it did (a multiple
// of 16); the scalar path takes the rest.
int ConvolveInteriorSse2(const CDIBPtr& input, int y, int size, const std::int32_t* weights,
                         const ConvolveNormalisation& norm, BYTE* out)
{
    const int width = input->GetWidth(), half = size / 2;
    const int span = 3 * (width - 2 * half);
    const int blocks = span / 16;
    if (blocks == 0)
        return 0;
    const BYTE* rows[7];
    for (int r = 0; r < size; ++r)
        rows[r] = input->GetScanLine(y - half + r);
    // Each pair (k, k + 1) of a matrix row as one multiply-add factor; an odd last weight pairs with 0
    // (and reads its own column twice, so nothing past the row is touched).
    struct Pair {
        int row, column, next;
        __m128i factor;
    };
    Pair pairs[7 * 4];
    int pairCount = 0;
    for (int r = 0; r < size; ++r)
        for (int k = 0; k < size; k += 2) {
            const int w0 = weights[r * size + k], w1 = k + 1 < size ? weights[r * size + k + 1] : 0;
            if (w0 == 0 && w1 == 0)
                continue;
            const auto packed = static_cast<int>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(w1)) << 16) |
                                                 static_cast<std::uint16_t>(w0));
            pairs[pairCount++] = Pair{r, 3 * k, k + 1 < size ? 3 * (k + 1) : 3 * k, _mm_set1_epi32(packed)};
        }
    const __m128i zero = _mm_setzero_si128();
    const __m128d divisor = _mm_set1_pd(static_cast<double>(norm.divisor));
    const __m128d offset = _mm_set1_pd(static_cast<double>(norm.offset));
    const __m128d lowest = _mm_setzero_pd(), highest = _mm_set1_pd(255.0);
    const bool divides = norm.active && norm.divisor != 1;
    // Truncating division, the offset, then the clamp, all exact in double precision.
    auto finish = [&](__m128i sums) {
        __m128d low = _mm_cvtepi32_pd(sums), high = _mm_cvtepi32_pd(_mm_shuffle_epi32(sums, 0x4E));
        if (divides) {
            low = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_div_pd(low, divisor)));
            high = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_div_pd(high, divisor)));
        }
        low = _mm_min_pd(_mm_max_pd(_mm_add_pd(low, offset), lowest), highest);
        high = _mm_min_pd(_mm_max_pd(_mm_add_pd(high, offset), lowest), highest);
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
    };
    BYTE* target = out + 3 * half;
    for (int b = 0; b < blocks; ++b) {
        const int at = 16 * b;
        __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int p = 0; p < pairCount; ++p) {
            const Pair& pair = pairs[p];
            const BYTE* row = rows[pair.row] + at;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + pair.column));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + pair.next));
            const __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
            const __m128i cLow = _mm_unpacklo_epi8(c, zero), cHigh = _mm_unpackhi_epi8(c, zero);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(aLow, cLow), pair.factor));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(aLow, cLow), pair.factor));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(aHigh, cHigh), pair.factor));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(aHigh, cHigh), pair.factor));
        }
        __m128i v0 = s0, v1 = s1, v2 = s2, v3 = s3;
        if (norm.active) {
            v0 = finish(s0);
            v1 = finish(s1);
            v2 = finish(s2);
            v3 = finish(s3);
        }
        // Saturating packs are the clamp to 0 ... 255 of the undivided sums.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v0, v1), _mm_packs_epi32(v2, v3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at), bytes);
    }
    return 16 * blocks;
}
#endif

} // namespace

int ConvolveRows(const CDIBPtr& output, const CDIBPtr& input, const CConvolveParams& params)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24 || !params.weights)
        return 0;
    const int size = params.matrixSize;
    // The block's own values hold a 3 x 3 matrix only; anything larger must point elsewhere.
    if (size < 1 || size % 2 == 0 || (params.weights == params.defaultWeights.data() && size > 3))
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (width < size || height < size || output->GetWidth() != width || output->GetHeight() != height)
        return 0;

    const int half = size / 2;
    std::uint32_t sum = 0;
    for (int i = 0; i < size * size; ++i)
        sum += static_cast<std::uint32_t>(params.weights[i]);
    const std::int64_t signedSum = static_cast<std::int32_t>(sum);
    const ConvolveNormalisation norm = NormalisationOf(params, sum);
    const std::int32_t* weights = params.weights;
    // Sums fit 32 bits while the weights' magnitudes times 255 do.
    std::int64_t reach = 0;
    for (int i = 0; i < size * size; ++i)
        reach += weights[i] < 0 ? -static_cast<std::int64_t>(weights[i]) : weights[i];
    const bool narrowSums = reach * 255 <= 0x7FFFFFFF;
    bool shortWeights = narrowSums && size <= 7;
    for (int i = 0; i < size * size; ++i)
        shortWeights = shortWeights && weights[i] >= -32768 && weights[i] <= 32767;

    std::atomic<int> go{1};
    // Below about a million multiply-adds a row team costs more than it saves.
    const bool large = static_cast<long long>(width) * height * size * size > (1LL << 20);
#pragma omp parallel for schedule(static) if (large)
    for (int y = 0; y < height; ++y) {
        if (!go.load(std::memory_order_relaxed))
            continue;
        BYTE* out = output->GetScanLine(y);
        const BYTE* own = input->GetScanLine(y);
        const bool borderRow = y < half || y >= height - half;
        if (borderRow || width <= 2 * half) {
            for (int i = 0; i < 3 * width; ++i)
                out[i] = FinishConvolved(signedSum * own[i], norm);
        } else {
            for (int i = 0; i < 3 * half; ++i)
                out[i] = FinishConvolved(signedSum * own[i], norm);
            for (int i = 3 * (width - half); i < 3 * width; ++i)
                out[i] = FinishConvolved(signedSum * own[i], norm);
            int done = 0;
#if defined(__SSE2__)
            if (shortWeights)
                done = ConvolveInteriorSse2(input, y, size, weights, norm, out);
#endif
            if (narrowSums)
                ConvolveInterior<std::int32_t>(input, y, size, weights, norm, out, done);
            else
                ConvolveInterior<std::int64_t>(input, y, size, weights, norm, out);
        }
        ReportConvolveRow(params, go, y, height);
    }
    if (!go.load())
        return 0;

    if (params.copyBorder) {
#pragma omp parallel for schedule(static) if (large)
        for (int y = 0; y < height; ++y) {
            if (!go.load(std::memory_order_relaxed))
                continue;
            BYTE* out = output->GetScanLine(y);
            const BYTE* in = input->GetScanLine(y);
            if (y < half || y >= height - half) {
                std::copy(in, in + 3 * static_cast<std::size_t>(width), out);
            } else {
                std::copy(in, in + 3 * half, out);
                std::copy(in + 3 * (width - half), in + 3 * static_cast<std::size_t>(width), out + 3 * (width - half));
            }
            ReportConvolveRow(params, go, y, height);
        }
        if (!go.load())
            return 0;
    }
    return 1;
}

CDIBPtr CConvolve::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CConvolveParams*>(&params);
    if (!input || !block)
        return output;
    output = NewOutputLike(input);
    if (output && !ConvolveRows(output, input, *block))
        output = CDIBPtr();
    return output;
}
