#include "imaging/ResampleWithKernel.h"

#include "imaging/CDIB.h"
#include "imaging/ImagingMath.h"
#include "imaging/ResampleKernels.h"

#include "imaging/NumericHelpers.h"

#include <emmintrin.h>
#include <omp.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// 256 zeros, the identity, 256 times 255: an 8-bit sum s becomes entry (s >> 16) + 256.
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

inline BYTE Clamp8(int sum)
{
    return ClampTable()[(sum >> 16) + 256];
}

inline std::uint16_t Clamp16(std::int64_t sum)
{
    if (sum < 0)
        return 0;
    if (sum > 4294967295LL)
        return 65535;
    return static_cast<std::uint16_t>(sum >> 16);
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

// One weighted sum of `count` pixels at `pixels[index[k] * stride]`; equal supports pass unchanged.
template <int Channels, int Compared, typename In, typename Out, typename Finish>
inline void WeightedSum(const In* base, std::size_t step, const int* index, const int* weight, int count, Out* out,
                        Finish finish)
{
    const In* first = base + static_cast<std::size_t>(index[0]) * step;
    bool equal = true;
    for (int k = 1; k < count && equal; ++k) {
        const In* p = base + static_cast<std::size_t>(index[k]) * step;
        for (int c = 0; c < Compared; ++c)
            equal = equal && p[c] == first[c];
    }
    if (equal) {
        for (int c = 0; c < Channels; ++c)
            out[c] = static_cast<Out>(first[c]);
        return;
    }
    finish(base, step, index, weight, count, out);
}

template <int Channels> struct Sum8 {
    void operator()(const BYTE* base, std::size_t step, const int* index, const int* weight, int count, BYTE* out) const
    {
        int sum[Channels] = {};
        for (int k = 0; k < count; ++k) {
            const BYTE* p = base + static_cast<std::size_t>(index[k]) * step;
            for (int c = 0; c < Channels; ++c)
                sum[c] += weight[k] * p[c];
        }
        for (int c = 0; c < Channels; ++c)
            out[c] = Clamp8(sum[c]);
    }
};

template <int Channels> struct Sum16 {
    void operator()(const std::uint16_t* base, std::size_t step, const int* index, const int* weight, int count,
                    std::uint16_t* out) const
    {
        std::int64_t sum[Channels] = {};
        for (int k = 0; k < count; ++k) {
            const std::uint16_t* p = base + static_cast<std::size_t>(index[k]) * step;
            for (int c = 0; c < Channels; ++c)
                sum[c] += static_cast<std::int64_t>(weight[k]) * p[c];
        }
        for (int c = 0; c < Channels; ++c)
            out[c] = Clamp16(sum[c]);
    }
};

template <typename In, typename Out> struct SumFloat {
    void operator()(const In* base, std::size_t step, const int* index, const int* weight, int count, Out* out) const
    {
        float sum[4] = {};
        for (int k = 0; k < count; ++k) {
            const In* p = base + static_cast<std::size_t>(index[k]) * step;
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

    void operator()(const In* base, std::size_t step, const int* index, const int* weight, int count, Out* out) const
    {
        __m128 sum = _mm_setzero_ps();
        for (int k = 0; k < count; ++k) {
            const In* p = base + static_cast<std::size_t>(index[k]) * step;
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(static_cast<float>(weight[k])), _mm_cvtepi32_ps(Load(p))));
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, sum);
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<Out>(ClampFloat(lanes[c]));
    }
};

std::atomic<int> g_plainSumsForTest{0};

// Horizontal then vertical pass of one output column. Sample types: S source, M temporary column.
template <typename S, typename M, int Channels, int Compared, typename SumH, typename SumV>
void ResampleColumn(const std::vector<const BYTE*>& sourceRows, const Lists& vertical, const ContributionList& hList,
                    M* column, const std::vector<BYTE*>& targetRows, int x, SumH sumH, SumV sumV)
{
    const int hCount = static_cast<int>(hList.index.size());
    for (std::size_t y = 0; y < sourceRows.size(); ++y)
        WeightedSum<Channels, Compared>(reinterpret_cast<const S*>(sourceRows[y]), Channels, hList.index.data(),
                                        hList.weight.data(), hCount, column + y * Channels, sumH);
    for (std::size_t r = 0; r < targetRows.size(); ++r) {
        auto* out = reinterpret_cast<S*>(targetRows[r]) + static_cast<std::size_t>(x) * Channels;
        WeightedSum<Channels, Compared>(column, Channels, vertical.index.data() + vertical.start[r],
                                        vertical.weight.data() + vertical.start[r], vertical.count[r], out, sumV);
    }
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

    const bool vectorSums = pass == Pass::Rgba64Float && HasCpuFeature(2) && !g_plainSumsForTest.load();
    const std::size_t columnBytes = pass == Pass::Rgba64Float ? 16 : th.biBitCount / 8;
    const int threads = omp_get_max_threads();
    std::vector<std::unique_ptr<BYTE[]>> columns;
    try {
        for (int t = 0; t < threads; ++t)
            columns.emplace_back(new BYTE[columnBytes * static_cast<std::size_t>(shh)]);
    } catch (const std::bad_alloc&) {
        return 0;
    }

    std::atomic<int> result{1};
    std::atomic<int> finished{0};
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int x = 0; x < tw; ++x) {
        if (result.load(std::memory_order_relaxed) == 0)
            continue;
        ContributionList hList;
        try {
            hList = BuildContributionList(x, sw, tw, kernel, support);
        } catch (const std::bad_alloc&) {
            result = 0;
            continue;
        }
        BYTE* column = columns[static_cast<std::size_t>(omp_get_thread_num())].get();
        switch (pass) {
        case Pass::Grey8:
            ResampleColumn<BYTE, BYTE, 1, 1>(rows, vertical, hList, column, target.rows, x, Sum8<1>{}, Sum8<1>{});
            break;
        case Pass::Bgr24:
            ResampleColumn<BYTE, BYTE, 3, 3>(rows, vertical, hList, column, target.rows, x, Sum8<3>{}, Sum8<3>{});
            break;
        case Pass::Grey16:
            ResampleColumn<std::uint16_t, std::uint16_t, 1, 1>(rows, vertical, hList,
                                                               reinterpret_cast<std::uint16_t*>(column), target.rows, x,
                                                               Sum16<1>{}, Sum16<1>{});
            break;
        case Pass::Rgba64:
            ResampleColumn<std::uint16_t, std::uint16_t, 4, 3>(rows, vertical, hList,
                                                               reinterpret_cast<std::uint16_t*>(column), target.rows, x,
                                                               Sum16<4>{}, Sum16<4>{});
            break;
        case Pass::Rgba64Float:
            if (vectorSums)
                ResampleColumn<std::uint16_t, std::int32_t, 4, 3>(
                    rows, vertical, hList, reinterpret_cast<std::int32_t*>(column), target.rows, x,
                    SumFloatSse2<std::uint16_t, std::int32_t>{}, SumFloatSse2<std::int32_t, std::uint16_t>{});
            else
                ResampleColumn<std::uint16_t, std::int32_t, 4, 3>(
                    rows, vertical, hList, reinterpret_cast<std::int32_t*>(column), target.rows, x,
                    SumFloat<std::uint16_t, std::int32_t>{}, SumFloat<std::int32_t, std::uint16_t>{});
            break;
        }
        const int done = ++finished;
        if (progress && omp_get_thread_num() == 0) {
            const int percent = MulDiv(done, 100, tw);
            if (percent != MulDiv(done - 1, 100, tw) && progress(user, percent, 100) == 0)
                result = 0;
        }
    }
    return result.load();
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
