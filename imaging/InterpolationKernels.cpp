/*
 * Computes picture samples at fractional positions with bilinear, quarter-step bilinear, bicubic
 * and Lagrange kernels, for 8, 24 and 64-bit pixels. The public functions adapt a pixel layout to
 * a few shared templates, which get their taps through small accessors. Split variants sample the
 * colour channels at separate positions. Bicubic sampling treats windows well inside the picture
 * apart from those near an edge, where outside taps take a fill colour or repeat picture pixels.
 * The 24-bit bicubic has vector forms for inside windows, written to give the same bytes as the
 * scalar loop.
 */
#include "imaging/InterpolationKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Conversion under the calling thread's rounding mode.
inline int ModeRound(double v)
{
    // Under the usual rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4. The
    // vector code converts under the same thread mode, which keeps both paths in step.
    return static_cast<int>(std::lrint(v));
}

template <typename T> inline T ClampTo(double v, int maxValue)
{
    // The cubic kernel has negative weights, so a sum can leave the sample range beside a sharp
    // edge. Clamping before the cast keeps such a value from wrapping round.
    return static_cast<T>(std::clamp(ModeRound(v), 0, maxValue));
}

inline bool Inside(int v, int size)
{
    return v >= 0 && v < size;
}

// The fill colour per channel: BGR for byte layouts, RGBA words (fourth = red) for 64-bit.
void FillBytes(COLORREF colour, float* fill)
{
    // A COLORREF holds red in its low byte, so blue comes from bits 16 to 23 and goes first, as in
    // a 24-bit pixel.
    fill[0] = static_cast<float>((colour >> 16) & 0xFF);
    fill[1] = static_cast<float>((colour >> 8) & 0xFF);
    fill[2] = static_cast<float>(colour & 0xFF);
}

void FillWords(COLORREF colour, float* fill)
{
    // Each byte moves to the high half of a word, so 255 becomes 65280.
    fill[0] = static_cast<float>((colour & 0xFF) * 256);
    fill[1] = static_cast<float>(((colour >> 8) & 0xFF) * 256);
    fill[2] = static_cast<float>(((colour >> 16) & 0xFF) * 256);
    fill[3] = fill[0];
}

// Bicubic of one position for all channels. pixel(column, windowRow, row) gives the channels of a tap.
template <int Channels, typename Pixel>
void Bicubic(double x, double y, int ix, int iy, int width, int height, bool fill, const float* fillValues,
             Pixel&& pixel, float* result)
{
    float wx[4];
    int columns[4];
    bool columnOutside[4];
    // Column weights do not depend on the row, so they are worked out once and reused for the four
    // window rows.
    for (int k = 0; k < 4; ++k) {
        const int c = ix - 1 + k;
        columnOutside[k] = !Inside(c, width);
        // Without a fill, an outside column is replaced by column ix with the weight of ix. For x
        // = 0.25 the window reads columns 0, 0, 1, 2, and the first two taps share the weight for
        // distance 0.25.
        if (columnOutside[k] && !fill) {
            wx[k] = CubicWeight(static_cast<float>(x - ix));
            columns[k] = std::clamp(ix, 0, width - 1);
        } else {
            wx[k] = CubicWeight(static_cast<float>(x - c));
            columns[k] = c;
        }
    }
    float sum[Channels] = {};
    // The window spans ix - 1 to ix + 2, so these bounds put each tap inside. The callers here
    // pass the truncated position, for which the four weights of an axis add up to one, so no
    // division is needed.
    if (ix > 0 && ix < width - 4 && iy > 0 && iy < height - 4) {
        for (int l = 0; l < 4; ++l) {
            const int r = iy - 1 + l;
            const float wy = CubicWeight(static_cast<float>(y - r));
            for (int k = 0; k < 4; ++k) {
                const auto* p = pixel(columns[k], l, r);
                for (int ch = 0; ch < Channels; ++ch)
                    sum[ch] += wx[k] * wy * static_cast<float>(p[ch]);
            }
        }
        std::copy(sum, sum + Channels, result);
        return;
    }
    float weights = 0.0f;
    for (int l = 0; l < 4; ++l) {
        int r = iy - 1 + l;
        const bool rowOutside = !Inside(r, height);
        // Rows are clamped themselves instead of falling back to iy. With height 10 and iy = 8,
        // row 10 becomes row 9, whereas column 10 of a width of 10 would become column 8. The
        // weight below is taken after this step and so belongs to the row actually used.
        if (rowOutside && !fill)
            r = std::clamp(r, 0, height - 1);
        const float wy = CubicWeight(static_cast<float>(y - r));
        for (int k = 0; k < 4; ++k) {
            const float w = wx[k] * wy;
            // Fill taps count towards the total as well, so a window half outside blends towards
            // the fill colour.
            weights += w;
            if (fill && (rowOutside || columnOutside[k])) {
                for (int ch = 0; ch < Channels; ++ch)
                    sum[ch] += w * fillValues[ch];
            } else {
                const auto* p = pixel(columns[k], l, r);
                for (int ch = 0; ch < Channels; ++ch)
                    sum[ch] += w * static_cast<float>(p[ch]);
            }
        }
    }
    // Repeated taps change the sum of the weights, so the result is divided by it to keep a flat
    // area flat. A total of zero gives 0 rather than a division by zero.
    const float scale = weights != 0.0f ? 1.0f / weights : 0.0f;
    for (int ch = 0; ch < Channels; ++ch)
        result[ch] = sum[ch] * scale;
}

// Per-channel bicubic: channel ch sits at (xs[ch], ys[ch]) and at element offset[ch] of a pixel.
template <int Channels, typename Element, typename Row>
void BicubicSplit(const double* xs, const double* ys, const int* offset, int pixelElements, int width, int height,
                  bool fill, const float* fillValues, Row&& row, float* result)
{
    int ix[Channels], iy[Channels];
    float wx[Channels][4];
    int columns[Channels][4];
    bool fast = true;
    for (int ch = 0; ch < Channels; ++ch) {
        ix[ch] = ModeRound(xs[ch]);
        iy[ch] = ModeRound(ys[ch]);
        // One channel near an edge is enough to send the whole pixel down the slower path.
        fast = fast && ix[ch] > 0 && ix[ch] < width - 4 && iy[ch] > 0 && iy[ch] < height - 4;
        for (int k = 0; k < 4; ++k) {
            const int c = ix[ch] - 1 + k;
            if (!Inside(c, width) && !fill) {
                wx[ch][k] = CubicWeight(static_cast<float>(xs[ch] - ix[ch]));
                columns[ch][k] = std::clamp(ix[ch], 0, width - 1);
            } else {
                wx[ch][k] = CubicWeight(static_cast<float>(xs[ch] - c));
                columns[ch][k] = c;
            }
        }
    }
    float sum[Channels] = {};
    if (fast) {
        // Every tap inside: each channel's row weights and rows once, then the scalar loop's
        // products and sums in its order.
        float wy[Channels][4];
        decltype(row(0)) rows[Channels][4];
        for (int ch = 0; ch < Channels; ++ch)
            for (int l = 0; l < 4; ++l) {
                const int r = iy[ch] - 1 + l;
                wy[ch][l] = CubicWeight(static_cast<float>(ys[ch] - r));
                // The channel offset is added here once, so the inner loop only steps by whole
                // pixels.
                rows[ch][l] = row(r) + offset[ch];
            }
        for (int l = 0; l < 4; ++l)
            for (int k = 0; k < 4; ++k)
                for (int ch = 0; ch < Channels; ++ch)
                    sum[ch] +=
                        wx[ch][k] * wy[ch][l] *
                        static_cast<float>(rows[ch][l][static_cast<std::ptrdiff_t>(columns[ch][k]) * pixelElements]);
        std::copy(sum, sum + Channels, result);
        return;
    }
    float weights[Channels] = {};
    for (int l = 0; l < 4; ++l) {
        for (int k = 0; k < 4; ++k) {
            bool outside = false;
            // The test covers all channels together: if the tap of one channel lies outside, the
            // fill is used for that tap in each channel. In fill mode a picture row is therefore
            // read only when the tap is inside for all of them.
            for (int ch = 0; ch < Channels && !fast; ++ch)
                outside = outside || !Inside(iy[ch] - 1 + l, height) || !Inside(ix[ch] - 1 + k, width);
            for (int ch = 0; ch < Channels; ++ch) {
                int r = iy[ch] - 1 + l;
                // Clamped before the weight is taken, as in Bicubic, so that the row read and its
                // weight match.
                if (!fast && !fill)
                    r = std::clamp(r, 0, height - 1);
                const float w = wx[ch][k] * CubicWeight(static_cast<float>(ys[ch] - r));
                weights[ch] += w;
                if (fill && outside)
                    sum[ch] += w * fillValues[ch];
                else
                    sum[ch] += w * static_cast<float>(row(
                                       r)[static_cast<std::ptrdiff_t>(columns[ch][k]) * pixelElements + offset[ch]]);
            }
        }
    }
    // Each channel has its own position and so its own weight total; dividing by a shared one
    // would tint the edges.
    for (int ch = 0; ch < Channels; ++ch)
        result[ch] = fast ? sum[ch] : (weights[ch] != 0.0f ? sum[ch] * (1.0f / weights[ch]) : 0.0f);
}

// Plain bilinear of one channel; x0, y0 already chosen, neighbours stay inside.
template <typename Sample> double Bilinear(double x, double y, int x0, int y0, int width, int height, Sample&& sample)
{
    // Where x0 or y0 is the last column or row, the neighbour falls back to it and the edge sample
    // is used twice; the weights still add up to one. x0 and y0 must be inside already. The result
    // stays a double, and the callers decide whether to truncate or round: 100 and 200 at fx =
    // 0.25 give 125.
    const double fx = x - x0;
    const double fy = y - y0;
    const int x1 = Inside(x0 + 1, width) ? x0 + 1 : x0;
    const int y1 = Inside(y0 + 1, height) ? y0 + 1 : y0;
    return (sample(x0, y1) * (1.0 - fx) + sample(x1, y1) * fx) * fy +
           (sample(x0, y0) * (1.0 - fx) + sample(x1, y0) * fx) * (1.0 - fy);
}

const BYTE* RowOf(const BYTE* base, int stride, int y)
{
    // The stride is widened before multiplying, so the offset is not limited to 31 bits. A
    // negative stride works too, with base at row 0.
    return base + static_cast<std::ptrdiff_t>(stride) * y;
}

WORD WordAt(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// Bilinear on a grid of quarter pixels in whole numbers. The fractions are cut to i and j in 0..3,
// and the four weights always add up to 16, which the shift by 4 divides out. For x - x0 = 0.6 and
// y - y0 = 0, i is 2 and j is 0, so top samples 100 and 200 give (100 x 8 + 200 x 8) >> 4 = 150.
// The position must lie inside the picture.
template <int Channels>
void QuarterBilinear(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y)
{
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const int i = static_cast<int>(4 * (x - x0));
    const int j = static_cast<int>(4 * (y - y0));
    const int x1 = x0 < width - 1 ? x0 + 1 : x0;
    const int y1 = y0 < height - 1 ? y0 + 1 : y0;
    const BYTE* top = RowOf(base, stride, y0);
    const BYTE* bottom = RowOf(base, stride, y1);
    for (int c = 0; c < Channels; ++c) {
        const int tl = top[x0 * Channels + c];
        const int tr = top[x1 * Channels + c];
        const int bl = bottom[x0 * Channels + c];
        const int br = bottom[x1 * Channels + c];
        out[c] = static_cast<BYTE>((tl * (4 - i) * (4 - j) + tr * i * (4 - j) + bl * (4 - i) * j + br * i * j) >> 4);
    }
}

// Puts the positions into the blue, green, red order of a pixel and fetches rows through a plain
// function pointer with a context. Pictures given by base and stride and pictures given by row
// pointers thus share one instantiation of BicubicSplit.
void SplitBicubic24(BYTE* out, int width, int height, double xGreen, double yGreen, double xRed, double yRed,
                    double xBlue, double yBlue, int fillMode, COLORREF fillColour, const BYTE* (*row)(const void*, int),
                    const void* context)
{
    const double xs[3] = {xBlue, xGreen, xRed};
    const double ys[3] = {yBlue, yGreen, yRed};
    const int offset[3] = {0, 1, 2};
    float fill[3];
    FillBytes(fillColour, fill);
    float result[3];
    BicubicSplit<3, BYTE>(
        xs, ys, offset, 3, width, height, fillMode != 0, fill, [&](int r) { return row(context, r); }, result);
    for (int c = 0; c < 3; ++c)
        out[c] = ClampTo<BYTE>(result[c], 255);
}

struct BaseStride {
    const BYTE* base;
    int stride;
};

#if defined(__SSE2__)
// CubicWeight of the four taps i - 1 .. i + 2 of position v, one a lane: the scalar form's
// differences, conversions, products and sums in its order, so every weight is the same float.
inline __m128 CubicWeights4(double v, int i)
{
    const __m128d position = _mm_set1_pd(v);
    // The differences are formed in double and only then narrowed, as in the scalar code;
    // narrowing the position first could change the last bits of a weight. The lanes hold v minus
    // i - 1, i, i + 1 and i + 2.
    const __m128 t = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(position, _mm_setr_pd(i - 1, i))),
                                   _mm_cvtpd_ps(_mm_sub_pd(position, _mm_setr_pd(i + 1, i + 2))));
    // Clearing the sign bit gives the absolute distance.
    const __m128 s = _mm_andnot_ps(_mm_set1_ps(-0.0f), t);
    const __m128 s3 = _mm_mul_ps(_mm_mul_ps(s, s), s);
    const __m128 near = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), s), s)), s3);
    const __m128 far = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_set1_ps(4.0f), _mm_mul_ps(_mm_set1_ps(8.0f), s)),
                                             _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(5.0f), s), s)),
                                  s3);
    // Both polynomials are computed for each lane, and the masks keep the one that applies: near
    // below 1, far from 1 to below 2, otherwise 0. For a fraction of 0.5 the weights are -0.125,
    // 0.625, 0.625 and -0.125.
    const __m128 isNear = _mm_cmplt_ps(s, _mm_set1_ps(1.0f));
    const __m128 isFar = _mm_andnot_ps(isNear, _mm_cmplt_ps(s, _mm_set1_ps(2.0f)));
    return _mm_or_ps(_mm_and_ps(isNear, near), _mm_and_ps(isFar, far));
}

// The three channels of a tap in a vector: its bytes and the next tap's first, which stays in the
// unused lane.
inline __m128 TapChannels(const BYTE* tap)
{
    int bytes;
    // Copies four bytes for a three-byte pixel without needing alignment, so the byte after the
    // tap must be readable; WindowInside24 makes sure of that.
    std::memcpy(&bytes, tap, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero));
}

// Whether the bicubic window of (x, y), and the byte read past its last tap, lie inside the picture.
inline bool WindowInside24(double x, double y, int width, int height)
{
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // The last tap is at column ix + 2, at most width - 3, so the extra byte belongs to a pixel
    // still in the row. Positions between -1 and 0 truncate to 0 and are turned away by ix > 0.
    return ix > 0 && ix < width - 4 && iy > 0 && iy < height - 4;
}

// The sixteen tap weights wx[k] x wy[l] of a window inside the picture, a row of the window a
// vector; returns its first tap.
inline const BYTE* WindowWeights(const BYTE* base, int stride, double x, double y, float (&w)[4][4])
{
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const __m128 wx = CubicWeights4(x, ix);
    alignas(16) float wy[4];
    _mm_store_ps(wy, CubicWeights4(y, iy));
    for (int l = 0; l < 4; ++l)
        _mm_storeu_ps(w[l], _mm_mul_ps(wx, _mm_set1_ps(wy[l])));
    return RowOf(base, stride, iy - 1) + 3 * (ix - 1);
}

inline void StoreSample24(__m128i rounded, BYTE* px)
{
    // The two packing steps saturate, which replaces the scalar clamp: -7 becomes 0 and 270
    // becomes 255.
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(rounded, rounded), _mm_setzero_si128()));
    // Three single-byte stores leave the next pixel alone; a four-byte store would overwrite its
    // first byte or run past the end of the row.
    px[0] = static_cast<BYTE>(packed);
    px[1] = static_cast<BYTE>(packed >> 8);
    px[2] = static_cast<BYTE>(packed >> 16);
}

// Bicubic samples of N positions whose windows are inside: each sample sums its sixteen taps in
// the scalar loop's order (rows, then columns), and the N sums are independent, so that one
// sample's additions need not wait for another's. The tap weights wait in memory, read one at a
// time into all lanes, so only the sums hold registers. Rounding follows the thread's mode, as lrint.
template <int N> void BicubicInside24(const BYTE* base, int stride, BYTE* out, const double* xs, const double* ys)
{
    alignas(16) float w[N][4][4];
    const BYTE* taps[N];
    for (int j = 0; j < N; ++j)
        taps[j] = WindowWeights(base, stride, xs[j], ys[j], w[j]);
    __m128 sum[N];
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j)
        sum[j] = _mm_setzero_ps();
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(stride) * l;
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
#pragma GCC unroll 4
            for (int j = 0; j < N; ++j)
                sum[j] = _mm_add_ps(sum[j], _mm_mul_ps(_mm_set1_ps(w[j][l][k]), TapChannels(taps[j] + row + 3 * k)));
    }
    for (int j = 0; j < N; ++j)
        StoreSample24(_mm_cvtps_epi32(sum[j]), out + 3 * j);
}
#endif

#if defined(__x86_64__)
// Tap k of a window row for two samples at once: the first sample's channels in the low four
// lanes, the second's in the high four, each multiplied by its own weight.
template <int K> [[gnu::target("avx2")]] inline __m256 PairTap(__m256 rowWeights, const BYTE* first, const BYTE* second)
{
    int a, b;
    std::memcpy(&a, first + 3 * K, 4);
    std::memcpy(&b, second + 3 * K, 4);
    // Places the four bytes of each sample side by side and widens the eight to floats, one sample
    // in each half of the vector.
    const __m256 p = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(a), b, 1)));
    // K * 0x55 repeats the two-bit lane number K four times, so K = 2 gives 0xAA. The permutation
    // works within each half, so each sample gets its own weight in its four lanes.
    return _mm256_mul_ps(_mm256_permute_ps(rowWeights, K * 0x55), p);
}

// BicubicInside24<4> with two samples a vector: every lane makes the same products and sums in
// the same order (no fused multiply-add), in half the instructions.
[[gnu::target("avx2")]] void BicubicInside24x4Avx2(const BYTE* base, int stride, BYTE* out, const double* xs,
                                                   const double* ys)
{
    alignas(16) float w[4][4][4];
    const BYTE* taps[4];
    for (int j = 0; j < 4; ++j)
        taps[j] = WindowWeights(base, stride, xs[j], ys[j], w[j]);
    __m256 sum[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    for (int l = 0; l < 4; ++l) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(stride) * l;
        // Vector q carries samples 2q and 2q + 1, so its weights and tap pointers are taken in
        // pairs.
        for (int q = 0; q < 2; ++q) {
            const __m256 rowWeights = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(w[2 * q][l])),
                                                           _mm_loadu_ps(w[2 * q + 1][l]), 1);
            const BYTE* first = taps[2 * q] + row;
            const BYTE* second = taps[2 * q + 1] + row;
            sum[q] = _mm256_add_ps(sum[q], PairTap<0>(rowWeights, first, second));
            sum[q] = _mm256_add_ps(sum[q], PairTap<1>(rowWeights, first, second));
            sum[q] = _mm256_add_ps(sum[q], PairTap<2>(rowWeights, first, second));
            sum[q] = _mm256_add_ps(sum[q], PairTap<3>(rowWeights, first, second));
        }
    }
    for (int q = 0; q < 2; ++q) {
        const __m256i rounded = _mm256_cvtps_epi32(sum[q]);
        // A pair fills six output bytes: q = 1 writes samples 2 and 3 at bytes 6 to 11.
        StoreSample24(_mm256_castsi256_si128(rounded), out + 6 * q);
        StoreSample24(_mm256_extracti128_si256(rounded, 1), out + 6 * q + 3);
    }
}
#endif

std::atomic<int> g_sse2RowsForTest{0};

} // namespace

// Evaluates the cubic through four samples at positions -1, 0, 1 and 2, at t between the middle
// two: t = 0 gives p1 and t = 1 gives p2. t2 and t3 must be the square and cube of t. Samples 0,
// 100, 100, 0 at t = 0.5 give 112.5, stored as 112, so the result can overshoot its neighbours and
// is clamped.
void LagrangeCubic3(BYTE* out, float t, float t2, float t3, const BYTE* p0, const BYTE* p1, const BYTE* p2,
                    const BYTE* p3)
{
    for (int c = 0; c < 3; ++c) {
        const float a = p0[c];
        const float b = p1[c];
        const float d = p2[c];
        const float e = p3[c];
        const float v = b + t * (-a / 3.0f - b / 2.0f + d - e / 6.0f) + t2 * ((a + d) / 2.0f - b) +
                        t3 * ((e - a) / 6.0f + (b - d) / 2.0f);
        out[c] = static_cast<BYTE>(std::clamp(static_cast<int>(v), 0, 255));
    }
}

// Truncates both the position and the result, so 125.9 is stored as 125. Positions must lie inside
// the picture, because only the right and lower neighbours are checked.
void InterpolateBilinear24(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y)
{
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<BYTE>(static_cast<int>(Bilinear(x, y, x0, y0, width, height, [&](int px, int py) {
            return static_cast<double>(RowOf(base, stride, py)[px * 3 + c]);
        })));
}

// Red and blue are sampled at their own positions, while the green value comes from the caller and
// is stored unchanged.
void InterpolateBilinearRB24(const BYTE* base, int stride, BYTE* out, int width, int height, double xRed, double yRed,
                             double xBlue, double yBlue, BYTE green)
{
    auto channel = [&](double x, double y, int c) {
        return static_cast<BYTE>(static_cast<int>(
            Bilinear(x, y, static_cast<int>(x), static_cast<int>(y), width, height,
                     [&](int px, int py) { return static_cast<double>(RowOf(base, stride, py)[px * 3 + c]); })));
    };
    out[0] = channel(xBlue, yBlue, 0);
    out[1] = green;
    out[2] = channel(xRed, yRed, 2);
}

void InterpolateBilinearSplit24(BYTE* const* rows, BYTE* out, int width, int height, double xRed, double yRed,
                                double xBlue, double yBlue, double xGreen, double yGreen)
{
    auto channel = [&](double x, double y, int c) {
        return static_cast<BYTE>(ModeRound(Bilinear(x, y, ModeRound(x), ModeRound(y), width, height,
                                                    [&](int px, int py) { return double(rows[py][px * 3 + c]); })));
    };
    out[0] = channel(xBlue, yBlue, 0);
    out[1] = channel(xGreen, yGreen, 1);
    out[2] = channel(xRed, yRed, 2);
}

void InterpolateBilinearSplit64(BYTE* const* rows, WORD* out, int width, int height, double xRed, double yRed,
                                double xBlue, double yBlue, double xGreen, double yGreen)
{
    auto channel = [&](double x, double y, int c) {
        return static_cast<WORD>(
            ModeRound(Bilinear(x, y, ModeRound(x), ModeRound(y), width, height,
                               [&](int px, int py) { return double(WordAt(rows[py] + px * 8 + 2 * c)); })));
    };
    out[0] = channel(xRed, yRed, 0);
    out[1] = channel(xGreen, yGreen, 1);
    out[2] = channel(xBlue, yBlue, 2);
    // The fourth word is sampled at the position of green.
    out[3] = channel(xGreen, yGreen, 3);
}

// Only the column neighbour is checked here. Both rows come from the caller, and row1 is read even
// when y falls exactly on y0, so at the bottom edge it must still point to a readable row.
void InterpolateBilinear64(const WORD* row0, const WORD* row1, int width, WORD* out, double x, double y, int y0)
{
    const int x0 = static_cast<int>(x);
    const double fx = x - x0;
    const double fy = y - y0;
    const int x1 = Inside(x0 + 1, width) ? x0 + 1 : x0;
    for (int c = 0; c < 4; ++c) {
        const double v = (row1[x0 * 4 + c] * (1.0 - fx) + row1[x1 * 4 + c] * fx) * fy +
                         (row0[x0 * 4 + c] * (1.0 - fx) + row0[x1 * 4 + c] * fx) * (1.0 - fy);
        out[c] = static_cast<WORD>(static_cast<int>(v));
    }
}

void InterpolateQuarterBilinear24(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y)
{
    QuarterBilinear<3>(base, stride, out, width, height, x, y);
}

// Blends the stored bytes as numbers, which gives meaningful results only where they are levels
// and not indices into an arbitrary palette.
void InterpolateQuarterBilinear8(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y)
{
    QuarterBilinear<1>(base, stride, out, width, height, x, y);
}

void InterpolateBicubic24(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y,
                          int fillMode, COLORREF fillColour)
{
#if defined(__SSE2__)
    // An inside window never needs the fill, so the vector form can ignore it; the others fall
    // through to the scalar template.
    if (WindowInside24(x, y, width, height)) {
        BicubicInside24<1>(base, stride, out, &x, &y);
        return;
    }
#endif
    float fill[3];
    FillBytes(fillColour, fill);
    float result[3];
    Bicubic<3>(
        x, y, static_cast<int>(x), static_cast<int>(y), width, height, fillMode != 0, fill,
        [&](int c, int, int r) { return RowOf(base, stride, r) + c * 3; }, result);
    for (int c = 0; c < 3; ++c)
        out[c] = ClampTo<BYTE>(result[c], 255);
}

void InterpolateBicubicRow24(const BYTE* base, int stride, BYTE* out, int width, int height, const double* xs,
                             const double* ys, int count, int fillMode, COLORREF fillColour)
{
    int i = 0;
#if defined(__SSE2__)
    constexpr int kGroup = 4;
    auto group = &BicubicInside24<kGroup>;
#if defined(__x86_64__)
    // Asked of the processor once, on the first call, and kept for the following ones.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !g_sse2RowsForTest.load(std::memory_order_relaxed))
        group = &BicubicInside24x4Avx2;
#endif
    // Four positions are taken together only when their windows are all inside. Otherwise one
    // sample is done alone and the group is tried again from the next position: with 10 samples
    // and only the first near an edge, the order is sample 0, then 1 to 4, 5 to 8, and 9 in the
    // loop below.
    while (i + kGroup <= count) {
        bool inside = true;
        for (int j = i; j < i + kGroup && inside; ++j)
            inside = WindowInside24(xs[j], ys[j], width, height);
        if (inside) {
            group(base, stride, out + 3 * static_cast<std::ptrdiff_t>(i), xs + i, ys + i);
            i += kGroup;
        } else {
            InterpolateBicubic24(base, stride, out + 3 * static_cast<std::ptrdiff_t>(i), width, height, xs[i], ys[i],
                                 fillMode, fillColour);
            ++i;
        }
    }
#endif
    // Finishes the last samples, fewer than four, or does the whole row where the vector code is
    // not built in.
    for (; i < count; ++i)
        InterpolateBicubic24(base, stride, out + 3 * static_cast<std::ptrdiff_t>(i), width, height, xs[i], ys[i],
                             fillMode, fillColour);
}

// The switch is global and affects other threads too; a row reads it once at its start, so a row
// already running keeps its routine.
void UseSse2BicubicRowsForTest(bool sse2)
{
    g_sse2RowsForTest = sse2 ? 1 : 0;
}

void InterpolateBicubic8(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y,
                         int fillMode, BYTE fillByte)
{
    const float fill[1] = {static_cast<float>(fillByte)};
    float result[1];
    Bicubic<1>(
        x, y, static_cast<int>(x), static_cast<int>(y), width, height, fillMode != 0, fill,
        [&](int c, int, int r) { return RowOf(base, stride, r) + c; }, result);
    out[0] = ClampTo<BYTE>(result[0], 255);
}

// rows holds the four window rows y0 - 1 to y0 + 2, not the whole picture. Without a fill each
// entry is read even when its row lies outside, so the caller must put a readable row there; with
// a fill, entries for outside rows are not touched.
void InterpolateBicubic64(const WORD* const* rows, WORD* out, int width, int height, double x, double y, int y0,
                          int fillMode, COLORREF fillColour)
{
    float fill[4];
    FillWords(fillColour, fill);
    float result[4];
    Bicubic<4>(
        x, y, static_cast<int>(x), y0, width, height, fillMode != 0, fill,
        [&](int c, int windowRow, int) { return rows[windowRow] + c * 4; }, result);
    for (int c = 0; c < 4; ++c)
        out[c] = ClampTo<WORD>(result[c], 65535);
}

void InterpolateBicubicSplit24(const BYTE* base, int stride, BYTE* out, int width, int height, double xGreen,
                               double yGreen, double xRed, double yRed, double xBlue, double yBlue, int fillMode,
                               COLORREF fillColour)
{
    // The context lives on the stack, which is enough because the row function is used only during
    // the call.
    const BaseStride context{base, stride};
    SplitBicubic24(
        out, width, height, xGreen, yGreen, xRed, yRed, xBlue, yBlue, fillMode, fillColour,
        [](const void* p, int r) {
            const auto* bs = static_cast<const BaseStride*>(p);
            return RowOf(bs->base, bs->stride, r);
        },
        &context);
}

void InterpolateBicubicSplitRows24(BYTE* const* rows, BYTE* out, int width, int height, double xGreen, double yGreen,
                                   double xRed, double yRed, double xBlue, double yBlue, int fillMode,
                                   COLORREF fillColour)
{
    SplitBicubic24(
        out, width, height, xGreen, yGreen, xRed, yRed, xBlue, yBlue, fillMode, fillColour,
        [](const void* p, int r) { return static_cast<const BYTE*>(static_cast<BYTE* const*>(p)[r]); }, rows);
}

void InterpolateBicubicSplit64(BYTE* const* rows, WORD* out, int width, int height, double xGreen, double yGreen,
                               double xRed, double yRed, double xBlue, double yBlue, int fillMode, COLORREF fillColour)
{
    // Positions follow the word order red, green, blue of a 64-bit pixel, with green's position
    // used again for the fourth word.
    const double xs[4] = {xRed, xGreen, xBlue, xGreen};
    const double ys[4] = {yRed, yGreen, yBlue, yGreen};
    const int offset[4] = {0, 1, 2, 3};
    float fill[4];
    FillWords(fillColour, fill);
    float result[4];
    // Rows hold little-endian words; read them as words.
    BicubicSplit<4, WORD>(
        xs, ys, offset, 4, width, height, fillMode != 0, fill,
        [&](int r) { return reinterpret_cast<const WORD*>(rows[r]); }, result);
    for (int c = 0; c < 4; ++c)
        out[c] = ClampTo<WORD>(result[c], 65535);
}

void InterpolateLagrange24(const BYTE* base, int stride, BYTE* out, int width, int height, double x, double y)
{
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const float fx = static_cast<float>(x - ix);
    const float fy = static_cast<float>(y - iy);
    int columns[4];
    int rows[4];
    for (int k = 0; k < 4; ++k) {
        // An outside tap falls back to the pixel at ix or iy, not to the nearest edge: with width
        // 10 and ix = 8, the tap for column 10 reads column 8. ix and iy must themselves be
        // inside.
        columns[k] = Inside(ix - 1 + k, width) ? ix - 1 + k : ix;
        rows[k] = Inside(iy - 1 + k, height) ? iy - 1 + k : iy;
    }
    // The vertical pass stores bytes, so its values are already truncated and clamped when the
    // horizontal pass reads them. Swapping the two passes could change the result.
    BYTE columnValues[4][3];
    for (int k = 0; k < 4; ++k) {
        if (fy != 0.0f) {
            LagrangeCubic3(columnValues[k], fy, fy * fy, fy * fy * fy, RowOf(base, stride, rows[0]) + columns[k] * 3,
                           RowOf(base, stride, rows[1]) + columns[k] * 3, RowOf(base, stride, rows[2]) + columns[k] * 3,
                           RowOf(base, stride, rows[3]) + columns[k] * 3);
        } else {
            // On an exact row the curve would return the middle sample anyway, so the pixel is
            // copied.
            const BYTE* p = RowOf(base, stride, iy) + columns[k] * 3;
            std::copy(p, p + 3, columnValues[k]);
        }
    }
    // On an exact column the answer is entry 1, the one that belongs to ix.
    if (fx != 0.0f)
        LagrangeCubic3(out, fx, fx * fx, fx * fx * fx, columnValues[0], columnValues[1], columnValues[2],
                       columnValues[3]);
    else
        std::copy(columnValues[1], columnValues[1] + 3, out);
}
