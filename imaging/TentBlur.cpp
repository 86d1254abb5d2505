#include "imaging/TentBlur.h"

#include "imaging/CImageFilter.h"

#include <emmintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// Widest tent the passes take: the line buffers and the 64-bit edge weights stay within reach.
constexpr int kMaxHalfWidth = 1 << 22;

struct Kernel {
    bool integer = false;
    // Fractional tent: taps -f .. f weighing b - |k|, sum e.
    int f = 1;
    float phi = 0.0f;
    float e = 1.0f;
    // Integer tent: taps -(d - 1) .. d - 1 weighing d - |k|, sum n.
    int d = 1;
    std::int64_t n = 1;
    int HalfWidth() const { return integer ? d : f; }
};

bool MakeKernel(const CGaussianBlurParams& params, Kernel* k)
{
    k->integer = params.IntegerKernel != 0;
    const float radius = params.Radius;
    if (k->integer) {
        const float half = 0.75f * radius + 0.5f;
        if (!(half >= 0.0f && half < static_cast<float>(kMaxHalfWidth)))
            return false;
        k->d = static_cast<int>(half) + 1;
        k->n = static_cast<std::int64_t>(k->d) * k->d;
        return true;
    }
    const float s = 0.75f * radius;
    const float b = std::sqrt(s * s + 1.0f);
    if (!(b >= 1.0f && b < static_cast<float>(kMaxHalfWidth)))
        return false;
    k->f = static_cast<int>(b);
    k->phi = b - static_cast<float>(k->f);
    k->e = static_cast<float>(static_cast<std::int64_t>(k->f) * k->f) + static_cast<float>(2 * k->f + 1) * k->phi;
    return true;
}

// Pixel layouts: Channels filtered values of Sample width, PixelSamples samples apart.
template <typename Sample, int ChannelCount, int PixelSamples> struct Pixels {
    using SampleType = Sample;
    static constexpr int kChannels = ChannelCount;
    static constexpr int kPixelSamples = PixelSamples;
    static constexpr int kMax = sizeof(Sample) == 1 ? 255 : 65535;
};

inline __m128i Load4(const std::uint8_t* p)
{
    std::int32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

inline __m128i Load4(const std::uint16_t* p)
{
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Stores n values that fit their samples, four at a time where there are four.
inline void StoreSamples(std::uint8_t* to, const std::int32_t* values, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128()));
        std::memcpy(to + i, &bytes, sizeof bytes);
    }
    for (; i < n; ++i)
        to[i] = static_cast<std::uint8_t>(values[i]);
}

inline void StoreSamples(std::uint16_t* to, const std::int32_t* values, int n)
{
    int i = 0;
    // Signed packing saturates at 32767: shift the values down by 32768 and back.
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i back = _mm_set1_epi16(static_cast<short>(-32768));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i)), half);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_xor_si128(_mm_packs_epi32(v, v), back));
    }
    for (; i < n; ++i)
        to[i] = static_cast<std::uint16_t>(values[i]);
}

// The stored value of a sum: 0 for nothing above 0 (or not a number), the maximum from there on,
// else truncated.
inline __m128i ClampStored4(__m128 value, __m128 maximum)
{
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), maximum));
}

inline std::int32_t ClampStored(float value, int maximum)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= static_cast<float>(maximum))
        return maximum;
    return static_cast<std::int32_t>(value);
}

// The lines of one pass side by side: lane k of position j is at(j)[k], K lanes. Every lane runs
// the recurrence of its own line, so a block of lines gives what the lines give one by one; the
// lanes only let the sums run in cache order and four at a time. store(j, values) takes the K
// results of position j.
struct LaneState {
    std::vector<float> S, T;
    std::vector<std::int32_t> values;
    std::vector<std::int64_t> S64, T64;
    std::vector<std::int32_t> S32, T32; // the integer tent's sums where 32 bits hold them
    void Reserve(std::size_t lanes)
    {
        S.resize(lanes);
        T.resize(lanes);
        values.resize(lanes);
        S64.resize(lanes);
        T64.resize(lanes);
        S32.resize(lanes);
        T32.resize(lanes);
    }
};

// The fractional tent: S and T in single precision, with the steps and their order of the single
// line form (lead in, the leaving sample out, the slope corrected in integers).
template <typename P, typename Acc, bool Round, typename At, typename Store>
void FractionalLanes(int E, int K, const Kernel& k, bool renormalize, LaneState& state, At at, Store store)
{
    using Sample = typename P::SampleType;
    const int f = k.f;
    const float phi = k.phi, e = k.e;
    float* S = state.S.data();
    float* T = state.T.data();
    std::int32_t* values = state.values.data();
    const int vectorLanes = K & ~3;
    auto clamped = [&](std::int64_t j) { return at(static_cast<int>(std::clamp<std::int64_t>(j, 0, E - 1))); };
    const Sample* first = at(0);
    const Sample* last = at(E - 1);
    const __m128 vphi = _mm_set1_ps(phi), ve = _mm_set1_ps(e), vmax = _mm_set1_ps(static_cast<float>(P::kMax));
    const __m128 half = _mm_set1_ps(0.5f);
    // The lead-in, which grows with the radius, runs a group of lanes at a time with its sums in
    // registers, written out once: until the lead reaches the line (l + f < 0) each step adds the
    // first sample again and reads nothing; the steps up to the first output read samples 0 .. f - 1
    // and take out the doubled first sample. The same additions in the same order give the same sums.
    const std::int64_t still = static_cast<std::int64_t>(f) + 1;
    auto leadIn = [&](int g, auto lanes) {
        constexpr int V = decltype(lanes)::value;
        __m128 x[V], px[V], c2[V], s[V], t[V];
        for (int v = 0; v < V; ++v) {
            const __m128i c = Load4(first + g + 4 * v);
            x[v] = _mm_cvtepi32_ps(c);
            px[v] = _mm_mul_ps(vphi, x[v]);
            c2[v] = _mm_cvtepi32_ps(_mm_add_epi32(c, c));
            s[v] = x[v];
            t[v] = _mm_xor_ps(x[v], _mm_set1_ps(-0.0f));
        }
        for (std::int64_t n = 0; n < still; ++n)
            for (int v = 0; v < V; ++v) {
                s[v] = _mm_add_ps(s[v], _mm_add_ps(px[v], t[v]));
                t[v] = _mm_add_ps(t[v], x[v]);
            }
        for (std::int64_t l = -static_cast<std::int64_t>(f); l < 0; ++l) {
            const Sample* lead = clamped(l + f) + g;
            for (int v = 0; v < V; ++v) {
                const __m128 y = _mm_cvtepi32_ps(Load4(lead + 4 * v));
                s[v] = _mm_add_ps(s[v], _mm_add_ps(_mm_mul_ps(vphi, y), t[v]));
                t[v] = _mm_sub_ps(_mm_add_ps(t[v], y), c2[v]);
            }
        }
        for (int v = 0; v < V; ++v) {
            _mm_storeu_ps(S + g + 4 * v, s[v]);
            _mm_storeu_ps(T + g + 4 * v, t[v]);
        }
    };
    int g = 0;
    for (; g + 16 <= vectorLanes; g += 16)
        leadIn(g, std::integral_constant<int, 4>{});
    for (; g < vectorLanes; g += 4)
        leadIn(g, std::integral_constant<int, 1>{});
    for (; g < K; ++g) {
        const float x = static_cast<float>(first[g]), px = phi * x;
        const float c2 = static_cast<float>(2 * static_cast<Acc>(first[g]));
        float s = x, t = -x;
        for (std::int64_t n = 0; n < still; ++n) {
            s = s + (px + t);
            t = t + x;
        }
        for (std::int64_t l = -static_cast<std::int64_t>(f); l < 0; ++l) {
            const float y = static_cast<float>(clamped(l + f)[g]);
            s = s + (phi * y + t);
            t = (t + y) - c2;
        }
        S[g] = s;
        T[g] = t;
    }
    for (std::int64_t l = 0; l <= E - 1; ++l) {
        const Sample* lead = clamped(l + f);
        int i = 0;
        for (; i < vectorLanes; i += 4) {
            const __m128 x = _mm_cvtepi32_ps(Load4(lead + i));
            __m128 s = _mm_loadu_ps(S + i), t = _mm_loadu_ps(T + i);
            s = _mm_add_ps(s, _mm_add_ps(_mm_mul_ps(vphi, x), t));
            _mm_storeu_ps(S + i, s);
            _mm_storeu_ps(T + i, _mm_add_ps(t, x));
        }
        for (; i < K; ++i) {
            const float x = static_cast<float>(lead[i]);
            S[i] = S[i] + (phi * x + T[i]);
            T[i] = T[i] + x;
        }
        const Sample* leaving = clamped(l - f - 1);
        const Sample* back = clamped(l - f);
        const Sample* centre = clamped(l);
        // Positions whose kernel reaches past an end take out what lies outside.
        const std::int64_t J = f - l, R = l + f - E + 1;
        Acc wL = 0, wR = 0;
        if (renormalize) {
            wL = J >= 1 ? static_cast<Acc>(static_cast<float>(J * (J - 1) / 2) + static_cast<float>(J) * phi) : 0;
            wR = R >= 1 ? static_cast<Acc>(static_cast<float>(R * (R - 1) / 2) + static_cast<float>(R) * phi) : 0;
        }
        const bool inner = wL == 0 && wR == 0;
        i = 0;
        for (; i < vectorLanes; i += 4) {
            __m128 s = _mm_sub_ps(_mm_loadu_ps(S + i), _mm_mul_ps(vphi, _mm_cvtepi32_ps(Load4(leaving + i))));
            _mm_storeu_ps(S + i, s);
            if (inner) {
                __m128 v = _mm_div_ps(s, ve);
                if constexpr (Round)
                    v = _mm_add_ps(v, half);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), ClampStored4(v, vmax));
            }
            const __m128i b = Load4(back + i), c = Load4(centre + i);
            const __m128i slope = _mm_sub_epi32(b, _mm_add_epi32(c, c));
            _mm_storeu_ps(T + i, _mm_add_ps(_mm_loadu_ps(T + i), _mm_cvtepi32_ps(slope)));
        }
        for (; i < K; ++i) {
            S[i] = S[i] - phi * static_cast<float>(leaving[i]);
            if (inner) {
                const float v = S[i] / e;
                values[i] = ClampStored(Round ? v + 0.5f : v, P::kMax);
            }
            T[i] = T[i] + static_cast<float>(static_cast<Acc>(back[i]) - 2 * static_cast<Acc>(centre[i]));
        }
        if (!inner) {
            const float divisor = e - static_cast<float>(wL + wR);
            int n = 0;
            // Near the ends four lanes at a time as well: a wide tent spends a tenth of every
            // line there. Where one end reaches in, in floats: a weight below 2^24 times a
            // sample rounds once, to the float the double form gives. Where both do, in
            // doubles: the weighted ends are whole numbers yet, so they round to the very
            // float the integer sum gives.
            const Acc one = wR == 0 ? wL : wL == 0 ? wR : 0;
            if (one > 0 && static_cast<std::int64_t>(one) < (std::int64_t{1} << 24)) {
                const Sample* end = wR == 0 ? first : last;
                const __m128 weight = _mm_set1_ps(static_cast<float>(one));
                const __m128 vdivisor = _mm_set1_ps(divisor);
                for (; n < vectorLanes; n += 4) {
                    const __m128 outside = _mm_mul_ps(weight, _mm_cvtepi32_ps(Load4(end + n)));
                    __m128 v = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(S + n), outside), vdivisor);
                    if constexpr (Round)
                        v = _mm_add_ps(v, half);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + n), ClampStored4(v, vmax));
                }
            } else if (static_cast<double>(wL + wR) * P::kMax < 9007199254740992.0) {
                const __m128d dl = _mm_set1_pd(static_cast<double>(wL)), dr = _mm_set1_pd(static_cast<double>(wR));
                const __m128 vdivisor = _mm_set1_ps(divisor);
                for (; n < vectorLanes; n += 4) {
                    const __m128i a = Load4(first + n), z = Load4(last + n);
                    const __m128i ah = _mm_unpackhi_epi64(a, a), zh = _mm_unpackhi_epi64(z, z);
                    const __m128d low =
                        _mm_add_pd(_mm_mul_pd(dl, _mm_cvtepi32_pd(a)), _mm_mul_pd(dr, _mm_cvtepi32_pd(z)));
                    const __m128d high =
                        _mm_add_pd(_mm_mul_pd(dl, _mm_cvtepi32_pd(ah)), _mm_mul_pd(dr, _mm_cvtepi32_pd(zh)));
                    const __m128 outside = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
                    __m128 v = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(S + n), outside), vdivisor);
                    if constexpr (Round)
                        v = _mm_add_ps(v, half);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + n), ClampStored4(v, vmax));
                }
            }
            for (; n < K; ++n) {
                const Acc outside = wL * first[n] + wR * last[n];
                const float v = (S[n] - static_cast<float>(outside)) / divisor;
                values[n] = ClampStored(Round ? v + 0.5f : v, P::kMax);
            }
        }
        store(static_cast<int>(l), values);
    }
}

// x / n for every 0 <= x < 2^31 by one multiply and shift (m = ceil(2^(31 + l) / n), 2^l >= n):
// a division per sample was half the integer tent's time.
struct Reciprocal31 {
    std::uint64_t m = 1;
    int shift = 0;
    explicit Reciprocal31(std::uint32_t n)
    {
        int l = 0;
        while ((std::uint64_t{1} << l) < n)
            ++l;
        shift = 31 + l;
        m = ((std::uint64_t{1} << shift) + n - 1) / n;
    }
    std::uint32_t Divide(std::uint32_t x) const { return static_cast<std::uint32_t>((x * m) >> shift); }
};

// The integer tent, exact: the same steps in integers of the sums' width.
template <typename P, typename Acc, typename At, typename Store>
void IntegerLanes(int E, int K, const Kernel& k, bool renormalize, LaneState& state, At at, Store store)
{
    using Sample = typename P::SampleType;
    const int d = k.d;
    const Acc n = static_cast<Acc>(k.n);
    const Reciprocal31 byN(static_cast<std::uint32_t>(sizeof(Acc) == 4 ? k.n : 1));
    // Sums of the accumulator's own width, so that 32-bit ones go four to a vector.
    Acc* S = nullptr;
    Acc* T = nullptr;
    if constexpr (sizeof(Acc) == 4) {
        S = state.S32.data();
        T = state.T32.data();
    } else {
        S = state.S64.data();
        T = state.T64.data();
    }
    std::int32_t* values = state.values.data();
    auto clamped = [&](std::int64_t j) { return at(static_cast<int>(std::clamp<std::int64_t>(j, 0, E - 1))); };
    const Sample* first = at(0);
    const Sample* last = at(E - 1);
    for (int i = 0; i < K; ++i) {
        S[i] = n / 2;
        T[i] = 0;
    }
    for (std::int64_t pos = -2 * static_cast<std::int64_t>(d); pos <= E - 1; ++pos) {
        if (pos >= 0) {
            const Acc L = d - pos, R = pos + d - E + 1;
            const Acc wL = renormalize && L >= 1 ? L * (L - 1) / 2 : 0;
            const Acc wR = renormalize && R >= 1 ? R * (R - 1) / 2 : 0;
            if (wL == 0 && wR == 0) {
                if constexpr (sizeof(Acc) == 4) {
                    // 32-bit sums lie in 0 .. 2^31 - 1 here: the kernel lies inside the line.
#pragma omp simd
                    for (int i = 0; i < K; ++i)
                        values[i] = static_cast<std::int32_t>(
                            std::min<std::uint32_t>(byN.Divide(static_cast<std::uint32_t>(S[i])), P::kMax));
                } else {
                    for (int i = 0; i < K; ++i)
                        values[i] = static_cast<std::int32_t>(std::min<Acc>(static_cast<Acc>(S[i]) / n, P::kMax));
                }
            } else {
                // Where half the tent or more lies outside the line, the rounding offset of half the
                // full weight would lift the mean by a level or more, and a thin strip would
                // brighten: there the offset stays just under the divisor.
                const Acc divisor = n - wL - wR;
                const Acc lift = std::min<Acc>(0, divisor - 1 - n / 2);
                for (int i = 0; i < K; ++i) {
                    const Acc q = (static_cast<Acc>(S[i]) + lift - wL * first[i] - wR * last[i]) / divisor;
                    values[i] = static_cast<std::int32_t>(std::clamp<Acc>(q, 0, P::kMax));
                }
            }
            store(static_cast<int>(pos), values);
            const Sample* back = clamped(pos - d);
            const Sample* centre = clamped(pos);
#pragma omp simd
            for (int i = 0; i < K; ++i)
                T[i] += static_cast<Acc>(back[i]) - 2 * static_cast<Acc>(centre[i]);
        } else if (pos >= -d) {
            const Sample* centre = clamped(pos);
#pragma omp simd
            for (int i = 0; i < K; ++i)
                T[i] -= 2 * static_cast<Acc>(centre[i]);
        }
        const Sample* lead = clamped(pos + d);
#pragma omp simd
        for (int i = 0; i < K; ++i) {
            T[i] += lead[i];
            S[i] += T[i];
        }
    }
}

struct Run {
    const BYTE* const* in;
    BYTE* const* out;
    int width, height;
    Kernel kernel;
    bool renormalize, round;
    const CGaussianBlurParams* params;
};

// Whether n samples are all of that level.
template <typename Sample> bool AllAt(const Sample* samples, std::size_t n, Sample level)
{
    Sample differ = 0;
    for (std::size_t i = 0; i < n; ++i)
        differ |= static_cast<Sample>(samples[i] ^ level);
    return differ == 0;
}

// Whether every pixel of a row has the first pixel's channels (a fourth, unfiltered word aside).
template <int C, int PS, typename Sample> bool FlatRow(const Sample* pixels, int width)
{
    if constexpr (C == 1 && PS == 1)
        return AllAt(pixels, static_cast<std::size_t>(width), pixels[0]);
    for (int x = 1; x < width; ++x)
        for (int c = 0; c < C; ++c)
            if (pixels[static_cast<std::size_t>(x) * PS + c] != pixels[c])
                return false;
    return true;
}

// The blurred values of lines of one level, the latest levels kept: a row block may take one for
// each of its lanes.
template <typename Sample> class FlatLines {
public:
    const std::int32_t* Find(Sample level) const
    {
        for (const Entry& entry : m_entries)
            if (entry.level == level)
                return entry.values.data();
        return nullptr;
    }
    /// Drops the oldest levels so that n more fit; the values handed out stay until then.
    void MakeRoom(std::size_t n)
    {
        const std::size_t keep = n < kKept ? kKept - n : 0;
        if (m_entries.size() > keep)
            m_entries.erase(m_entries.begin(), m_entries.end() - static_cast<std::ptrdiff_t>(keep));
    }
    /// Room for the values of a new level; null when there is no memory for it.
    std::int32_t* Add(Sample level, int length)
    {
        try {
            m_entries.push_back({level, std::vector<std::int32_t>(static_cast<std::size_t>(length))});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return m_entries.back().values.data();
    }

private:
    static constexpr std::size_t kKept = 64;
    struct Entry {
        Sample level;
        std::vector<std::int32_t> values;
    };
    std::vector<Entry> m_entries;
};

// Pixels a column block spans, and rows a row block gathers: a block's lanes stay in the first
// cache level while the pass walks down or along it.
constexpr int kColumnBlockSamples = 384;
template <int Channels> constexpr int kRowBlockRows = Channels == 1 ? 32 : 8;

template <typename P, typename Acc> int Passes(const Run& run)
{
    using Sample = typename P::SampleType;
    constexpr int C = P::kChannels, PS = P::kPixelSamples;
    const int W = run.width, H = run.height;
    // Below this many pixels a thread team costs more to start than it saves: small images (the
    // light pad's repaint on every drag step) are blurred on the calling thread.
    const bool small = static_cast<std::int64_t>(W) * H < kTentBlurParallelPixels;
    const int N = small ? 1 : std::max(1, omp_get_max_threads());
    const int columnBlock = std::max(1, kColumnBlockSamples / PS);
    constexpr int rowBlockRows = kRowBlockRows<C>;
    constexpr int rowLanes = rowBlockRows * C;
    const std::size_t lanes = static_cast<std::size_t>(std::max(columnBlock * PS, rowLanes));

    std::atomic<int> proceed{1};
    std::atomic<int> failed{0};
    std::atomic<int> counter{0};
    const CGaussianBlurParams& params = *run.params;
    const double lines = static_cast<double>(W) + H;
    // After each line: count it; thread 0 (the calling thread) reports and may cancel.
    auto linesDone = [&](int thread, int count) {
        for (int i = 0; i < count; ++i) {
            const int done = counter.fetch_add(1) + 1;
            if (thread != 0 || !params.progress || !proceed.load(std::memory_order_relaxed))
                continue;
            const int percent = static_cast<int>(
                100.0 * (params.progressStart + (params.progressEnd - params.progressStart) * done / lines));
            if (params.progress(params.progressUser, percent, 100) == 0)
                proceed = 0;
        }
    };
    auto pass = [&](int E, int K, LaneState& state, auto at, auto store) {
        if (run.kernel.integer)
            IntegerLanes<P, Acc>(E, K, run.kernel, run.renormalize, state, at, store);
        else if (run.round)
            FractionalLanes<P, Acc, true>(E, K, run.kernel, run.renormalize, state, at, store);
        else
            FractionalLanes<P, Acc, false>(E, K, run.kernel, run.renormalize, state, at, store);
    };

    // Blocks are handed out as threads come free, so a thread slowed by a busy processor takes
    // fewer and the others wait less at the end of a pass; each lane runs its own line, so any
    // split gives the same pixels. The column blocks are as many per thread as the widest block
    // allows, and of near equal widths.
    const int columnChunks = N * (((W + N - 1) / N + columnBlock - 1) / columnBlock);
    const int rowChunks = (H + rowBlockRows - 1) / rowBlockRows;
#pragma omp parallel num_threads(N) if (N > 1)
    {
        const int thread = omp_get_thread_num();
        LaneState state;
        std::vector<Sample> gathered;
        FlatLines<Sample> flatColumns, flatRows;
        bool ready = true;
        try {
            state.Reserve(lanes);
            gathered.resize(static_cast<std::size_t>(W) * rowLanes);
        } catch (const std::bad_alloc&) {
            failed = 1;
            ready = false;
        }
        // A line of one level throughout blurs as every other line of that level, wherever it
        // lies (each lane runs its own line): a block of such lines, as on the plain ground of a
        // mask, takes one lane's values, worked out once per level.
        auto flatLine = [&](FlatLines<Sample>& lines, int E, Sample level) -> const std::int32_t* {
            if (const std::int32_t* known = lines.Find(level))
                return known;
            std::int32_t* values = lines.Add(level, E);
            if (!values)
                return nullptr;
            const Sample same[4] = {level, level, level, level};
            pass(
                E, 4, state, [&](int) { return same; }, [&](int j, const std::int32_t* v) { values[j] = v[0]; });
            return values;
        };
#pragma omp for schedule(dynamic, 1)
        for (int chunk = 0; chunk < columnChunks; ++chunk) {
            if (!ready || !proceed.load(std::memory_order_relaxed) || failed.load())
                continue;
            const int column = static_cast<int>(static_cast<std::int64_t>(chunk) * W / columnChunks);
            const int count = static_cast<int>(static_cast<std::int64_t>(chunk + 1) * W / columnChunks) - column;
            if (count <= 0)
                continue;
            const std::size_t offset = static_cast<std::size_t>(column) * PS;
            const std::size_t samples = static_cast<std::size_t>(count) * PS;
            const Sample level = reinterpret_cast<const Sample*>(run.in[0])[offset];
            bool flat = true;
            for (int j = 0; j < H && flat; ++j)
                flat = AllAt(reinterpret_cast<const Sample*>(run.in[j]) + offset, samples, level);
            if (flat)
                flatColumns.MakeRoom(1);
            const std::int32_t* values = flat ? flatLine(flatColumns, H, level) : nullptr;
            if (values) {
                for (int j = 0; j < H; ++j)
                    std::fill_n(reinterpret_cast<Sample*>(run.out[j]) + offset, samples,
                                static_cast<Sample>(values[j]));
            } else {
                pass(
                    H, static_cast<int>(samples), state,
                    [&](int j) { return reinterpret_cast<const Sample*>(run.in[j]) + offset; },
                    [&](int j, const std::int32_t* v) {
                        StoreSamples(reinterpret_cast<Sample*>(run.out[j]) + offset, v, static_cast<int>(samples));
                    });
            }
            linesDone(thread, count);
        }
        // The loop's barrier: every column is done before a row is read.
#pragma omp for schedule(dynamic, 1)
        for (int chunk = 0; chunk < rowChunks; ++chunk) {
            if (!ready || !proceed.load(std::memory_order_relaxed) || failed.load())
                continue;
            const int row = chunk * rowBlockRows;
            const int count = std::min(rowBlockRows, H - row);
            bool flat = true;
            for (int r = 0; r < count && flat; ++r)
                flat = FlatRow<C, PS>(reinterpret_cast<const Sample*>(run.out[row + r]), W);
            // Each row's levels first, so that a row short of memory leaves the block as it was.
            std::int32_t const* rowValues[rowBlockRows][C] = {};
            if (flat)
                flatRows.MakeRoom(static_cast<std::size_t>(count) * C);
            for (int r = 0; r < count && flat; ++r)
                for (int c = 0; c < C && flat; ++c) {
                    rowValues[r][c] = flatLine(flatRows, W, reinterpret_cast<const Sample*>(run.out[row + r])[c]);
                    flat = rowValues[r][c] != nullptr;
                }
            if (flat) {
                for (int r = 0; r < count; ++r) {
                    Sample* pixels = reinterpret_cast<Sample*>(run.out[row + r]);
                    for (int c = 0; c < C; ++c) {
                        const std::int32_t* values = rowValues[r][c];
                        for (int x = 0; x < W; ++x)
                            pixels[static_cast<std::size_t>(x) * PS + c] = static_cast<Sample>(values[x]);
                    }
                    // The row pass of 64-bit pixels also sets the fourth word to 255.
                    if constexpr (PS == 4)
                        for (int x = 0; x < W; ++x)
                            pixels[static_cast<std::size_t>(x) * PS + 3] = 255;
                }
                linesDone(thread, count);
                continue;
            }
            // Pixel x of the block's rows side by side; missing rows read zeros and are not stored.
            for (int r = 0; r < rowBlockRows; ++r) {
                const Sample* pixels = r < count ? reinterpret_cast<const Sample*>(run.out[row + r]) : nullptr;
                for (int x = 0; x < W; ++x)
                    for (int c = 0; c < C; ++c)
                        gathered[static_cast<std::size_t>(x) * rowLanes + r * C + c] =
                            pixels ? pixels[static_cast<std::size_t>(x) * PS + c] : Sample{0};
            }
            pass(
                W, rowLanes, state, [&](int j) { return gathered.data() + static_cast<std::size_t>(j) * rowLanes; },
                [&](int j, const std::int32_t* v) {
                    auto put = [&](int r) {
                        Sample* pixel = reinterpret_cast<Sample*>(run.out[row + r]) + static_cast<std::size_t>(j) * PS;
                        for (int c = 0; c < C; ++c)
                            pixel[c] = static_cast<Sample>(v[r * C + c]);
                        // The row pass of 64-bit pixels also sets the fourth word to 255.
                        if constexpr (PS == 4)
                            pixel[3] = 255;
                    };
                    if (count == rowBlockRows) {
                        for (int r = 0; r < rowBlockRows; ++r)
                            put(r);
                    } else {
                        for (int r = 0; r < count; ++r)
                            put(r);
                    }
                });
            linesDone(thread, count);
        }
    }
    if (failed.load())
        return 0;
    return proceed.load();
}

// 32-bit sums where no sum can pass 32 bits, else 64-bit; both give the same values.
template <typename P> int PassesWithSums(const Run& run)
{
    const double maximum = P::kMax + 1.0;
    double largest;
    if (run.kernel.integer) {
        largest = static_cast<double>(run.kernel.n) * maximum * 2.0;
    } else {
        const double f = run.kernel.f;
        largest = (f * f + 2.0 * f + 2.0) * maximum * 2.0;
    }
    if (largest < 2147483647.0)
        return Passes<P, std::int32_t>(run);
    return Passes<P, std::int64_t>(run);
}

} // namespace

bool GetTentKernelValues(float radius, TentKernelValues* values)
{
    if (!values)
        return false;
    CGaussianBlurParams params;
    params.Radius = radius;
    Kernel fractional, integer;
    params.IntegerKernel = 0;
    if (!MakeKernel(params, &fractional))
        return false;
    params.IntegerKernel = 1;
    if (!MakeKernel(params, &integer))
        return false;
    *values = TentKernelValues{fractional.f, fractional.phi, fractional.e, integer.d, integer.n};
    return true;
}

int TentBlur(const BYTE* const* inputRows, BYTE* const* outputRows, int width, int height, int bitCount,
             const CGaussianBlurParams& params, bool roundFractional)
{
    if (!inputRows || !outputRows || width <= 0 || height <= 0)
        return 0;
    Run run{inputRows, outputRows, width, height, {}, params.RenormalizeEdges != 0, roundFractional, &params};
    if (!MakeKernel(params, &run.kernel))
        return 0;
    switch (bitCount) {
    case 8: return PassesWithSums<Pixels<std::uint8_t, 1, 1>>(run);
    case 16: return PassesWithSums<Pixels<std::uint16_t, 1, 1>>(run);
    case 24: return PassesWithSums<Pixels<std::uint8_t, 3, 3>>(run);
    case 64: return PassesWithSums<Pixels<std::uint16_t, 3, 4>>(run);
    default: return 0;
    }
}
