#include "imaging/ResampleWithKernel.h"

#include "imaging/CDIB.h"
#include "imaging/ImagingMath.h"
#include "imaging/ResampleKernels.h"

#include "imaging/NumericHelpers.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// 256 zeros, the identity, 256 times 255: an 8-bit sum s becomes entry ((s + half) >> 16) + 256.
const BYTE* ClampTable()
{
    static const auto table = [] {
        std::array<BYTE, 768> t{};
        for (int i = 0; i < 768; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<BYTE>(i < 256 ? 0 : (i < 512 ? i - 256 : 255));
        return t;
    }();
    return table.data();
}

// Sums carry 16 fraction bits; half of one is added before the shift so that values round to
// nearest instead of losing half a level on average.
constexpr int kHalfWeight = 1 << 15;

inline BYTE Clamp8(int sum)
{
    return ClampTable()[((sum + kHalfWeight) >> 16) + 256];
}

inline std::uint16_t Clamp16(std::int64_t sum)
{
    const std::int64_t value = (sum + kHalfWeight) >> 16;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 65535));
}

inline std::int32_t ClampFloat(float sum)
{
    float v = sum / 65535.0f;
    v = v < 0.0f ? 0.0f : (v > 65535.0f ? 65535.0f : v);
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// Flattened contribution lists of all positions along one axis.
struct Lists {
    std::vector<int> start;
    std::vector<int> count;
    std::vector<int> index;
    std::vector<int> weight;
};

bool AppendList(Lists& lists, const ContributionList& list)
{
    lists.start.push_back(static_cast<int>(lists.index.size()));
    lists.count.push_back(static_cast<int>(list.index.size()));
    lists.index.insert(lists.index.end(), list.index.begin(), list.index.end());
    lists.weight.insert(lists.weight.end(), list.weight.begin(), list.weight.end());
    return true;
}

// Pixel formats of the passes: the sample type, the channels summed and the channels compared.
template <typename T, int Channels, int Compared> struct Format {
    using Sample = T;
    static constexpr int kChannels = Channels;
    static constexpr int kCompared = Compared;
};

// One weighted sum of `count` pixels, pixel(k) the k-th of the list; equal supports pass unchanged.
template <int Channels, int Compared, typename Pixel, typename Out, typename Finish>
inline void WeightedSum(Pixel pixel, const int* weight, int count, Out* out, Finish finish)
{
    const auto* first = pixel(0);
    bool equal = true;
    for (int k = 1; k < count && equal; ++k) {
        const auto* p = pixel(k);
#pragma GCC unroll 4
        for (int c = 0; c < Compared; ++c)
            equal = equal && p[c] == first[c];
    }
    if (equal) {
        for (int c = 0; c < Channels; ++c)
            out[c] = static_cast<Out>(first[c]);
        return;
    }
    finish(pixel, weight, count, out);
}

template <int Channels> struct Sum8 {
    template <typename Pixel> void operator()(Pixel pixel, const int* weight, int count, BYTE* out) const
    {
        // The channel loops unrolled keep the sums in registers rather than in memory.
        int sum[Channels] = {};
        for (int k = 0; k < count; ++k) {
            const BYTE* p = pixel(k);
            const int w = weight[k];
#pragma GCC unroll 4
            for (int c = 0; c < Channels; ++c)
                sum[c] += w * p[c];
        }
        for (int c = 0; c < Channels; ++c)
            out[c] = Clamp8(sum[c]);
    }
};

template <int Channels> struct Sum16 {
    template <typename Pixel> void operator()(Pixel pixel, const int* weight, int count, std::uint16_t* out) const
    {
        std::int64_t sum[Channels] = {};
        for (int k = 0; k < count; ++k) {
            const std::uint16_t* p = pixel(k);
            for (int c = 0; c < Channels; ++c)
                sum[c] += static_cast<std::int64_t>(weight[k]) * p[c];
        }
        for (int c = 0; c < Channels; ++c)
            out[c] = Clamp16(sum[c]);
    }
};

template <typename In, typename Out> struct SumFloat {
    template <typename Pixel> void operator()(Pixel pixel, const int* weight, int count, Out* out) const
    {
        float sum[4] = {};
        for (int k = 0; k < count; ++k) {
            const In* p = pixel(k);
            for (int c = 0; c < 4; ++c)
                sum[c] += static_cast<float>(weight[k]) * static_cast<float>(p[c]);
        }
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<Out>(ClampFloat(sum[c]));
    }
};

// The same single-precision sums four channels at a time: each lane adds in the same order as the
// plain loop, so both give the same values.
template <typename In, typename Out> struct SumFloatSse2 {
    static __m128i Load(const std::uint16_t* p)
    {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
    static __m128i Load(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

    template <typename Pixel> void operator()(Pixel pixel, const int* weight, int count, Out* out) const
    {
        __m128 sum = _mm_setzero_ps();
        for (int k = 0; k < count; ++k) {
            const In* p = pixel(k);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(static_cast<float>(weight[k])), _mm_cvtepi32_ps(Load(p))));
        }
        // ClampFloat on all four: the same division, clamp and rounding to nearest.
        const __m128 scaled = _mm_div_ps(sum, _mm_set1_ps(65535.0f));
        const __m128 clamped = _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
        alignas(16) std::int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_cvtps_epi32(clamped));
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<Out>(lanes[c]);
    }
};

std::atomic<int> g_plainSumsForTest{0};
std::atomic<int> g_columnBlocksForTest{0};

// Both passes over blocks of target columns: the horizontal pass of every source row into the
// block's columns, then the vertical pass of every target row from them. Each value is the same
// weighted sum of the same values as in a pass over single columns, but rows are read in runs.
constexpr std::size_t kBlockBytes = 512 * 1024;

template <typename S, typename M, int Channels, int Compared, typename SumH, typename SumV>
int ResampleBlocks(const std::vector<const BYTE*>& sourceRows, const Lists& horizontal, const Lists& vertical,
                   ResampleImage& target, int width, ImagingProgress progress, void* user, SumH sumH, SumV sumV)
{
    const int sourceHeight = static_cast<int>(sourceRows.size());
    const int height = static_cast<int>(target.rows.size());
    const int threads = static_cast<long long>(width) * height < 32768 ? 1 : omp_get_max_threads();
    // Blocks small enough for a few per thread and for the second cache level, wide enough for runs
    // of pixels.
    const std::size_t columnBytes = static_cast<std::size_t>(sourceHeight) * Channels * sizeof(M);
    const int fitting = static_cast<int>(std::min<std::size_t>(kBlockBytes / columnBytes, 64));
    const int block = std::clamp(std::min(width / (4 * threads), fitting), 8, 64);
    const int blocks = (width + block - 1) / block;
    const std::size_t blockSamples = static_cast<std::size_t>(block) * Channels;
    std::atomic<int> result{1};
    std::atomic<int> finished{0};
#pragma omp parallel num_threads(threads)
    {
        std::unique_ptr<M[]> columns(new (std::nothrow) M[blockSamples * static_cast<std::size_t>(sourceHeight)]);
        int lastPercent = -1;
        if (!columns)
            result = 0;
#pragma omp for schedule(static)
        for (int b = 0; b < blocks; ++b) {
            if (result.load(std::memory_order_relaxed) == 0)
                continue;
            const int first = b * block;
            const int count = std::min(block, width - first);
            for (int y = 0; y < sourceHeight; ++y) {
                const S* source = reinterpret_cast<const S*>(sourceRows[static_cast<std::size_t>(y)]);
                M* out = columns.get() + static_cast<std::size_t>(y) * blockSamples;
                for (int i = 0; i < count; ++i) {
                    const std::size_t x = static_cast<std::size_t>(first + i);
                    const int* index = horizontal.index.data() + horizontal.start[x];
                    WeightedSum<Channels, Compared>(
                        [&](int k) { return source + static_cast<std::size_t>(index[k]) * Channels; },
                        horizontal.weight.data() + horizontal.start[x], horizontal.count[x],
                        out + static_cast<std::size_t>(i) * Channels, sumH);
                }
            }
            for (int r = 0; r < height; ++r) {
                const std::size_t start = static_cast<std::size_t>(vertical.start[static_cast<std::size_t>(r)]);
                const int* index = vertical.index.data() + start;
                const int* weight = vertical.weight.data() + start;
                const int n = vertical.count[static_cast<std::size_t>(r)];
                S* out = reinterpret_cast<S*>(target.rows[static_cast<std::size_t>(r)]) +
                         static_cast<std::size_t>(first) * Channels;
                for (int i = 0; i < count; ++i) {
                    const M* column = columns.get() + static_cast<std::size_t>(i) * Channels;
                    WeightedSum<Channels, Compared>(
                        [&](int k) { return column + static_cast<std::size_t>(index[k]) * blockSamples; }, weight, n,
                        out + static_cast<std::size_t>(i) * Channels, sumV);
                }
            }
            for (int i = 0; i < count; ++i) {
                const int done = ++finished;
                if (progress && omp_get_thread_num() == 0) {
                    const int percent = MulDiv(done, 100, width);
                    if (percent != MulDiv(done - 1, 100, width)) {
                        lastPercent = percent;
                        if (progress(user, percent, 100) == 0)
                            result = 0;
                    }
                }
            }
        }
        // Only the calling thread reports, and its share may end before the others' columns are
        // done: the end is reported once more, so a cancel always gets its chance.
        if (progress && omp_get_thread_num() == 0 && lastPercent != 100 && result.load() != 0 &&
            progress(user, 100, 100) == 0)
            result = 0;
    }
    return result.load();
}

// 8-bit rows with AVX2. Integer sums do not depend on their order, so a whole run of samples
// summed tap by tap gives the plain sums; a pixel whose taps are all alike is passed unchanged, as
// in WeightedSum.
constexpr int kVectorPixels = 32;

// The vertical pass of one target row over its whole runs of 32 pixels; answers the pixels done.
template <int Channels>
[[gnu::target("avx2")]] int VerticalRow8Avx2(const BYTE* const* tap, const int* weight, int n, int width, BYTE* out)
{
    constexpr int kBytes = kVectorPixels * Channels;
    int x = 0;
    for (; x + kVectorPixels <= width; x += kVectorPixels) {
        const std::size_t at = static_cast<std::size_t>(x) * Channels;
        __m256i sum[kBytes / 8];
        __m256i same[kBytes / 32];
        const __m256i w0 = _mm256_set1_epi32(weight[0]);
        const BYTE* first = tap[0] + at;
#pragma GCC unroll 12
        for (int j = 0; j < kBytes / 8; ++j)
            sum[j] = _mm256_mullo_epi32(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + 8 * j))), w0);
#pragma GCC unroll 3
        for (int j = 0; j < kBytes / 32; ++j)
            same[j] = _mm256_set1_epi8(-1);
        for (int k = 1; k < n; ++k) {
            const BYTE* p = tap[k] + at;
            const __m256i w = _mm256_set1_epi32(weight[k]);
#pragma GCC unroll 12
            for (int j = 0; j < kBytes / 8; ++j)
                sum[j] = _mm256_add_epi32(
                    sum[j], _mm256_mullo_epi32(
                                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8 * j))), w));
#pragma GCC unroll 3
            for (int j = 0; j < kBytes / 32; ++j)
                same[j] = _mm256_and_si256(
                    same[j], _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * j)),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 32 * j))));
        }
        alignas(32) std::int32_t sums[kBytes];
        alignas(32) BYTE alike[kBytes];
        for (int j = 0; j < kBytes / 8; ++j)
            _mm256_store_si256(reinterpret_cast<__m256i*>(sums + 8 * j), sum[j]);
        for (int j = 0; j < kBytes / 32; ++j)
            _mm256_store_si256(reinterpret_cast<__m256i*>(alike + 32 * j), same[j]);
        BYTE* to = out + at;
        for (int i = 0; i < kVectorPixels; ++i) {
            const int c0 = i * Channels;
            bool equal = true;
            for (int c = 0; c < Channels; ++c)
                equal = equal && alike[c0 + c] != 0;
            for (int c = 0; c < Channels; ++c)
                to[c0 + c] = equal ? first[c0 + c] : Clamp8(sums[c0 + c]);
        }
    }
    return x;
}

[[gnu::target("avx2")]] inline __m128i LoadPixel24(const BYTE* source, int i)
{
    std::int32_t v;
    std::memcpy(&v, source + static_cast<std::size_t>(i) * 3, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

// The horizontal pass of one 24-bit source row for target pixels [0, count): each tap read as four
// bytes, so only pixels whose taps all lie before the row's last pixel may come here.
[[gnu::target("avx2")]] void HorizontalRow24Avx2(const BYTE* source, const int* start, const int* count,
                                                 const int* index, const int* weight, int pixels, BYTE* out)
{
    for (int x = 0; x < pixels; ++x) {
        const int* from = index + start[x];
        const int* w = weight + start[x];
        const int n = count[x];
        const __m128i first = LoadPixel24(source, from[0]);
        __m128i sum = _mm_mullo_epi32(first, _mm_set1_epi32(w[0]));
        __m128i differ = _mm_setzero_si128();
        for (int k = 1; k < n; ++k) {
            const __m128i v = LoadPixel24(source, from[k]);
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(v, _mm_set1_epi32(w[k])));
            differ = _mm_or_si128(differ, _mm_xor_si128(v, first));
        }
        BYTE* to = out + static_cast<std::size_t>(x) * 3;
        const bool equal =
            (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(differ, _mm_setzero_si128()))) & 7) == 7;
        // Saturating packs clamp to 0..255 as Clamp8 does.
        const __m128i shifted = equal ? first : _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(kHalfWeight)), 16);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(shifted, shifted), _mm_setzero_si128());
        const std::uint32_t bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
        to[0] = static_cast<BYTE>(bytes);
        to[1] = static_cast<BYTE>(bytes >> 8);
        to[2] = static_cast<BYTE>(bytes >> 16);
    }
}

bool UseVectorRows()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return avx2 && g_plainSumsForTest.load() == 0;
}

// Target pixels from the first whose taps reach the source row's last pixel (read as four bytes
// that would pass the row's end).
int FourByteTapsUntil(const Lists& horizontal, int width, int sourceWidth)
{
    for (int x = 0; x < width; ++x) {
        const int* from = horizontal.index.data() + horizontal.start[static_cast<std::size_t>(x)];
        for (int k = 0; k < horizontal.count[static_cast<std::size_t>(x)]; ++k)
            if (from[k] >= sourceWidth - 1)
                return x;
    }
    return width;
}

// Both passes over runs of target rows: each thread keeps the horizontal pass of the source rows
// its run needs in a ring of rows (row j in slot j % ring, so the rows of one list never
// share a slot), so every source row is read whole and summed once for the run. The values are
// the same weighted sums of the same values as in the column blocks.
constexpr std::size_t kRingBytes = 2 * 1024 * 1024;

template <typename S, typename M, int Channels, int Compared, typename SumH, typename SumV>
int ResampleRows(const std::vector<const BYTE*>& sourceRows, const Lists& horizontal, const Lists& vertical,
                 ResampleImage& target, int width, int ring, ImagingProgress progress, void* user, SumH sumH,
                 SumV sumV)
{
    const int height = static_cast<int>(target.rows.size());
    // Small pictures on one thread: waking a team costs more than it saves there.
    const bool small = static_cast<long long>(width) * height < 32768;
    const int threads = small ? 1 : std::clamp(height / 8, 1, omp_get_max_threads());
    const std::size_t rowSamples = static_cast<std::size_t>(width) * Channels;
    const int taps = *std::max_element(vertical.count.begin(), vertical.count.end());
    constexpr bool kBytes8 = std::is_same_v<S, BYTE> && std::is_same_v<M, BYTE> && Channels == Compared;
    const bool vector = kBytes8 && UseVectorRows();
    const int reach = *std::max_element(horizontal.index.begin(), horizontal.index.end());
    const int wide = vector && Channels == 3 ? FourByteTapsUntil(horizontal, width, reach + 1) : 0;
    std::atomic<int> result{1};
    std::atomic<int> finished{0};
#pragma omp parallel num_threads(threads)
    {
        std::unique_ptr<M[]> rows(new (std::nothrow) M[rowSamples * static_cast<std::size_t>(ring)]);
        std::unique_ptr<int[]> held(new (std::nothrow) int[static_cast<std::size_t>(ring)]);
        std::unique_ptr<const M*[]> tap(new (std::nothrow) const M*[static_cast<std::size_t>(taps)]);
        if (!rows || !held || !tap)
            result = 0;
        else
            std::fill_n(held.get(), ring, -1);
        const int thread = omp_get_thread_num();
        int lastPercent = -1;
        const auto makeRow = [&](int r) {
            if (result.load(std::memory_order_relaxed) == 0)
                return;
            const std::size_t start = static_cast<std::size_t>(vertical.start[static_cast<std::size_t>(r)]);
            const int* index = vertical.index.data() + start;
            const int* weight = vertical.weight.data() + start;
            const int n = vertical.count[static_cast<std::size_t>(r)];
            for (int k = 0; k < n; ++k) {
                const int y = index[k];
                const int slot = y % ring;
                M* row = rows.get() + static_cast<std::size_t>(slot) * rowSamples;
                if (held[static_cast<std::size_t>(slot)] != y) {
                    const S* source = reinterpret_cast<const S*>(sourceRows[static_cast<std::size_t>(y)]);
                    if constexpr (kBytes8 && Channels == 3)
                        if (wide > 0)
                            HorizontalRow24Avx2(source, horizontal.start.data(), horizontal.count.data(),
                                                horizontal.index.data(), horizontal.weight.data(), wide, row);
                    for (int x = wide; x < width; ++x) {
                        const std::size_t s = static_cast<std::size_t>(horizontal.start[static_cast<std::size_t>(x)]);
                        const int* from = horizontal.index.data() + s;
                        WeightedSum<Channels, Compared>(
                            [&](int j) { return source + static_cast<std::size_t>(from[j]) * Channels; },
                            horizontal.weight.data() + s, horizontal.count[static_cast<std::size_t>(x)],
                            row + static_cast<std::size_t>(x) * Channels, sumH);
                    }
                    held[static_cast<std::size_t>(slot)] = y;
                }
                tap[static_cast<std::size_t>(k)] = row;
            }
            S* out = reinterpret_cast<S*>(target.rows[static_cast<std::size_t>(r)]);
            int x0 = 0;
            if constexpr (kBytes8)
                if (vector)
                    x0 = VerticalRow8Avx2<Channels>(tap.get(), weight, n, width, out);
            for (int x = x0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(x) * Channels;
                WeightedSum<Channels, Compared>([&](int k) { return tap[static_cast<std::size_t>(k)] + at; }, weight,
                                                n, out + at, sumV);
            }
            if (target.rowDone)
                target.rowDone(target.rowUser, r, reinterpret_cast<const BYTE*>(out));
            const int done = ++finished;
            if (progress && thread == 0) {
                const int percent = MulDiv(done, 100, height);
                if (percent != MulDiv(done - 1, 100, height)) {
                    lastPercent = percent;
                    if (progress(user, percent, 100) == 0)
                        result = 0;
                }
            }
        };
        if (target.rowDone) {
            // A row listener takes the picture top first: short runs handed out in that order
            // finish the rows nearly in order, so it can take them while the rest are made.
#pragma omp for schedule(dynamic, 16)
            for (int i = 0; i < height; ++i)
                makeRow(height - 1 - i);
        } else {
            // Runs shrink towards the end, so a thread held up elsewhere delays little; each run
            // after the first sums again only the few rows its first target rows share.
#pragma omp for schedule(guided, 8)
            for (int r = 0; r < height; ++r)
                makeRow(r);
        }
        // As with the column blocks: the calling thread's rows may end before the others'.
        if (progress && thread == 0 && lastPercent != 100 && result.load() != 0 && progress(user, 100, 100) == 0)
            result = 0;
    }
    return result.load();
}

// Rows a ring must hold: the widest span of source rows that one vertical list reaches.
int RingRows(const Lists& vertical)
{
    int span = 1;
    for (std::size_t r = 0; r < vertical.count.size(); ++r) {
        const int* index = vertical.index.data() + vertical.start[r];
        const auto [low, high] = std::minmax_element(index, index + vertical.count[r]);
        if (vertical.count[r] > 0)
            span = std::max(span, *high - *low + 1);
    }
    return span;
}

// Every row of a finished target to its listener, top first (the column blocks end all rows at once).
void ReportRows(const ResampleImage& target)
{
    if (!target.rowDone)
        return;
    for (std::size_t r = target.rows.size(); r-- > 0;)
        target.rowDone(target.rowUser, static_cast<int>(r), target.rows[r]);
}

// The row passes where a ring of horizontal rows stays small, else the column blocks, whose
// memory does not grow with the vertical support.
template <typename S, typename M, int Channels, int Compared, typename SumH, typename SumV>
int ResamplePasses(const std::vector<const BYTE*>& sourceRows, const Lists& horizontal, const Lists& vertical,
                   ResampleImage& target, int width, ImagingProgress progress, void* user, SumH sumH, SumV sumV)
{
    const int ring = RingRows(vertical);
    const std::size_t ringBytes = static_cast<std::size_t>(ring) * static_cast<std::size_t>(width) * Channels * sizeof(M);
    if (ringBytes <= kRingBytes && g_columnBlocksForTest.load() == 0)
        return ResampleRows<S, M, Channels, Compared>(sourceRows, horizontal, vertical, target, width, ring, progress,
                                                      user, sumH, sumV);
    const int ok = ResampleBlocks<S, M, Channels, Compared>(sourceRows, horizontal, vertical, target, width, progress,
                                                           user, sumH, sumV);
    if (ok == 1)
        ReportRows(target);
    return ok;
}

enum class Pass { Grey8, Bgr24, Grey16, Rgba64, Rgba64Float };

// Rows of the source in the intermediate format: used as they are, or decoded once.
bool DecodeSource(const ResampleImage& source, Pass pass, std::vector<const BYTE*>& rows,
                  std::unique_ptr<BYTE[]>& storage)
{
    const BITMAPINFOHEADER& h = source.info->bmiHeader;
    const int width = std::abs(h.biWidth);
    const int bits = h.biBitCount;
    const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(source.info) + h.biSize);
    const int colors = GetNumColorsOfHeader(&h);
    rows.assign(source.rows.begin(), source.rows.end());
    const bool direct = (pass == Pass::Bgr24 && bits == 24) || (pass == Pass::Grey8 && bits == 8) ||
                        (pass == Pass::Grey16 && bits == 16 && h.biCompression == BI_GREY16) ||
                        ((pass == Pass::Rgba64 || pass == Pass::Rgba64Float) && bits == 64);
    if (direct)
        return true;
    const bool grey = pass == Pass::Grey8;
    if (!(pass == Pass::Bgr24 || pass == Pass::Grey8) || bits > 16 || (bits == 16 && grey) ||
        (bits == 16 && h.biCompression != BI_RGB))
        return false;
    const std::size_t outStride = static_cast<std::size_t>(width) * (grey ? 1 : 3);
    storage.reset(new (std::nothrow) BYTE[outStride * source.rows.size() + 1]);
    if (!storage)
        return false;
    auto entry = [&](int i) { return i < colors ? palette[i] : RGBQUAD{}; };
    for (std::size_t y = 0; y < source.rows.size(); ++y) {
        const BYTE* in = source.rows[y];
        BYTE* out = storage.get() + y * outStride;
        for (int x = 0; x < width; ++x) {
            RGBQUAD q{};
            switch (bits) {
            case 1: q = entry((in[x >> 3] >> (7 - (x & 7))) & 1); break;
            case 4: q = entry((x & 1) ? (in[x >> 1] & 15) : (in[x >> 1] >> 4)); break;
            case 8: q = entry(in[x]); break;
            case 16: {
                const unsigned v = in[2 * x] | (in[2 * x + 1] << 8);
                q = RGBQUAD{static_cast<BYTE>((v & 31) * 8), static_cast<BYTE>((v >> 2) & 248),
                            static_cast<BYTE>((v >> 7) & 248), 0};
                break;
            }
            default: return false;
            }
            if (grey) {
                out[x] = q.rgbGreen;
            } else {
                out[3 * x] = q.rgbBlue;
                out[3 * x + 1] = q.rgbGreen;
                out[3 * x + 2] = q.rgbRed;
            }
        }
        rows[y] = out;
    }
    return true;
}

} // namespace

ContributionList BuildContributionList(int i, int sourceSize, int targetSize, double (*kernel)(double), double support)
{
    ContributionList list;
    const double scale = static_cast<double>(targetSize) / sourceSize;
    const bool shrinking = scale < 1.0;
    const double width = shrinking ? support / scale : support;
    // Pixel centres line up for enlarging and shrinking alike, so a shrink neither shifts the
    // picture nor drops the last source pixels of a run.
    const double centre = (i + 0.5) / scale - 0.5;
    const int first = static_cast<int>(std::ceil(centre - width));
    const int last = static_cast<int>(std::floor(centre + width));
    double sum = 0.0;
    list.index.reserve(static_cast<std::size_t>(last - first + 1));
    list.weight.reserve(static_cast<std::size_t>(last - first + 1));
    for (int j = first; j <= last; ++j) {
        const double w = shrinking ? kernel((centre - j) * scale) * scale : kernel(centre - j);
        int m = j < 0 ? -j : j;
        if (m >= sourceSize)
            m = 2 * sourceSize - m - 1;
        m = orquil::imaging::Clamp(m, 0, sourceSize - 1);
        list.index.push_back(m);
        list.weight.push_back(static_cast<int>(w * 65536.0 + 0.5));
        sum += w;
    }
    if (sum != 0.0)
        for (int& w : list.weight)
            w = static_cast<int>(w / sum);
    return list;
}

int ResampleWithKernel(const ResampleImage& source, ResampleImage& target, int filterId, ImagingProgress progress,
                       void* user, bool useFloat)
{
    if (!source.info || !target.info)
        return 0;
    const BITMAPINFOHEADER& sh = source.info->bmiHeader;
    BITMAPINFOHEADER& th = target.info->bmiHeader;
    if (sh.biCompression != BI_RGB && sh.biCompression != BI_GREY16 && sh.biCompression != BI_RGB16)
        return 0;
    ResampleKernelFunction kernel = nullptr;
    double support = 0.0;
    if (!GetResampleKernel(filterId, &kernel, &support))
        return 0;
    const int sw = std::abs(sh.biWidth), shh = std::abs(sh.biHeight);
    const int tw = std::abs(th.biWidth), thh = std::abs(th.biHeight);
    if (sw == 0 || shh == 0 || tw == 0 || thh == 0 || source.rows.size() != static_cast<std::size_t>(shh) ||
        target.rows.size() != static_cast<std::size_t>(thh))
        return 0;
    if (th.biBitCount == 8) {
        auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(target.info) + th.biSize);
        const int n = GetNumColorsOfHeader(&th);
        for (int i = 0; i < n; ++i)
            table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    if (tw < support || thh < support) {
        kernel = BoxKernel;
        support = 0.5;
    }
    Pass pass;
    switch (th.biBitCount) {
    case 8: pass = Pass::Grey8; break;
    case 16: pass = Pass::Grey16; break;
    case 24: pass = Pass::Bgr24; break;
    case 64: pass = (useFloat && sh.biBitCount == 64) ? Pass::Rgba64Float : Pass::Rgba64; break;
    default: return 0;
    }
    std::vector<const BYTE*> rows;
    std::unique_ptr<BYTE[]> decoded;
    if (!DecodeSource(source, pass, rows, decoded))
        return 0;

    Lists vertical;
    try {
        for (int r = 0; r < thh; ++r)
            AppendList(vertical, BuildContributionList(r, shh, thh, kernel, support));
    } catch (const std::bad_alloc&) {
        return -1;
    }

    Lists horizontal;
    try {
        for (int x = 0; x < tw; ++x)
            AppendList(horizontal, BuildContributionList(x, sw, tw, kernel, support));
    } catch (const std::bad_alloc&) {
        return 0;
    }

    const bool vectorSums = pass == Pass::Rgba64Float && HasCpuFeature(2) && !g_plainSumsForTest.load();
    switch (pass) {
    case Pass::Grey8:
        return ResamplePasses<BYTE, BYTE, 1, 1>(rows, horizontal, vertical, target, tw, progress, user, Sum8<1>{},
                                              Sum8<1>{});
    case Pass::Bgr24:
        return ResamplePasses<BYTE, BYTE, 3, 3>(rows, horizontal, vertical, target, tw, progress, user, Sum8<3>{},
                                              Sum8<3>{});
    case Pass::Grey16:
        return ResamplePasses<std::uint16_t, std::uint16_t, 1, 1>(rows, horizontal, vertical, target, tw, progress, user,
                                                                Sum16<1>{}, Sum16<1>{});
    case Pass::Rgba64:
        return ResamplePasses<std::uint16_t, std::uint16_t, 4, 3>(rows, horizontal, vertical, target, tw, progress, user,
                                                                Sum16<4>{}, Sum16<4>{});
    case Pass::Rgba64Float:
        if (vectorSums)
            return ResamplePasses<std::uint16_t, std::int32_t, 4, 3>(rows, horizontal, vertical, target, tw, progress,
                                                                   user, SumFloatSse2<std::uint16_t, std::int32_t>{},
                                                                   SumFloatSse2<std::int32_t, std::uint16_t>{});
        return ResamplePasses<std::uint16_t, std::int32_t, 4, 3>(rows, horizontal, vertical, target, tw, progress, user,
                                                               SumFloat<std::uint16_t, std::int32_t>{},
                                                               SumFloat<std::int32_t, std::uint16_t>{});
    }
    return 0;
}

int ResampleWithKernel(const BITMAPINFO* sourceInfo, const BYTE* sourceBits, BITMAPINFO* targetInfo, BYTE* targetBits,
                       int filterId, ImagingProgress progress, void* user)
{
    if (!sourceInfo || !sourceBits || !targetInfo || !targetBits)
        return 0;
    ResampleImage source{const_cast<BITMAPINFO*>(sourceInfo), {}};
    ResampleImage target{targetInfo, {}};
    const BITMAPINFOHEADER& sh = sourceInfo->bmiHeader;
    const BITMAPINFOHEADER& th = targetInfo->bmiHeader;
    const std::size_t ss = DibStride(sh.biWidth, sh.biBitCount), ts = DibStride(th.biWidth, th.biBitCount);
    for (int y = 0; y < std::abs(sh.biHeight); ++y)
        source.rows.push_back(const_cast<BYTE*>(sourceBits) + static_cast<std::size_t>(y) * ss);
    for (int y = 0; y < std::abs(th.biHeight); ++y)
        target.rows.push_back(targetBits + static_cast<std::size_t>(y) * ts);
    return ResampleWithKernel(source, target, filterId, progress, user);
}

void UsePlainResampleSumsForTest(bool plain)
{
    g_plainSumsForTest = plain ? 1 : 0;
}

void UseColumnBlockResampleForTest(bool columns)
{
    g_columnBlocksForTest = columns ? 1 : 0;
}
