#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/InterpolationKernels.h"

#include <emmintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr double kRotatePi = 3.141592653589793;
constexpr double kRotateDegree = 0.005555555555555556;

// Rounds to nearest with ties to even, as the inside test needs; positions far outside (or not a
// number) give a value no picture reaches.
long long RoundedPosition(float value)
{
    if (!(std::fabs(value) < 1.0e9f))
        return std::numeric_limits<int>::min();
    // The conversion rounds as nearbyint does, under the thread's rounding mode.
    return _mm_cvtss_si32(_mm_set_ss(value));
}

// The samplers read the pixel at the truncated position and its neighbours: keep a position that
// is sampled although outside (smooth borders) within a few pixels of the picture, where every
// tap already takes the fill colour.
double Bounded(float value, int size)
{
    if (!(value == value))
        return -8.0;
    return std::clamp(static_cast<double>(value), -8.0, static_cast<double>(size) + 8.0);
}

// The cubic weights of four distances at once, with the operations of CubicWeight in its order.
inline __m128 CubicWeights(__m128 t)
{
    const __m128 s = _mm_andnot_ps(_mm_set1_ps(-0.0f), t);
    const __m128 cube = _mm_mul_ps(_mm_mul_ps(s, s), s);
    const __m128 nearTaps =
        _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), s), s)), cube);
    const __m128 farTaps = _mm_sub_ps(
        _mm_add_ps(_mm_sub_ps(_mm_set1_ps(4.0f), _mm_mul_ps(_mm_set1_ps(8.0f), s)),
                   _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(5.0f), s), s)),
        cube);
    const __m128 isNear = _mm_cmplt_ps(s, _mm_set1_ps(1.0f));
    const __m128 isFar = _mm_andnot_ps(isNear, _mm_cmplt_ps(s, _mm_set1_ps(2.0f)));
    return _mm_or_ps(_mm_and_ps(isNear, nearTaps), _mm_and_ps(isFar, farTaps));
}

inline __m128 Taps(double position, int first)
{
    return _mm_setr_ps(static_cast<float>(position - first), static_cast<float>(position - (first + 1)),
                       static_cast<float>(position - (first + 2)), static_cast<float>(position - (first + 3)));
}

inline __m128 LoadPixel(const BYTE* p)
{
    std::int32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
}

inline __m128 LoadPixel(const WORD* p)
{
    return _mm_cvtepi32_ps(
        _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()));
}

// The bicubic samplers' sum for a position whose 4 x 4 taps all lie inside the picture, every
// channel of a pixel in one lane, in the samplers' order; rounded as they round.
template <typename Sample, int PixelSamples, typename RowOf>
inline __m128i BicubicInside(double x, double y, int ix, int iy, RowOf rowOf)
{
    alignas(16) float wx[4], wy[4];
    _mm_store_ps(wx, CubicWeights(Taps(x, ix - 1)));
    _mm_store_ps(wy, CubicWeights(Taps(y, iy - 1)));
    __m128 sum = _mm_setzero_ps();
    for (int l = 0; l < 4; ++l) {
        const Sample* p = rowOf(l) + static_cast<std::ptrdiff_t>(ix - 1) * PixelSamples;
        for (int k = 0; k < 4; ++k)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(wx[k] * wy[l]), LoadPixel(p + k * PixelSamples)));
    }
    return _mm_cvtps_epi32(sum);
}

} // namespace

SIZE GetRotatedSize(int width, int height, double angle)
{
    if (!std::isfinite(angle))
        return SIZE{0, 0};
    double a = angle;
    if (a < 0)
        a += 360.0;
    if (a > 90.0 && a < 180.0)
        a = 180.0 - a;
    else if (a >= 270.0)
        a = 360.0 - a;
    const double r = a * kRotatePi * kRotateDegree;
    // A sum a rounding error short of a whole number (cos 180 degrees with sin of nearly 0) would
    // lose a row and a column to the truncation.
    auto truncated = [](double v) {
        const double nearest = std::nearbyint(v);
        return std::fabs(v - nearest) < 1e-9 ? nearest : std::trunc(v);
    };
    const double w = truncated(width * std::cos(r) + height * std::sin(r));
    const double h = truncated(height * std::cos(r) + width * std::sin(r));
    // Sizes past the int range cannot be allocated anyway.
    const double limit = 2147483647.0;
    return SIZE{static_cast<LONG>(std::min(std::fabs(w), limit)), static_cast<LONG>(std::min(std::fabs(h), limit))};
}

void RotatePoints(int width, int height, double angle, POINT* points, int count)
{
    if (!points || !std::isfinite(angle))
        return;
    double b = -angle;
    if (b < 0)
        b += 360.0;
    const double r = b * kRotatePi * kRotateDegree;
    const double sn = std::sin(r), cs = std::cos(r);
    const SIZE turned = GetRotatedSize(width, height, b);
    const int cx = (width + 1) / 2, cy = (height + 1) / 2;
    const int tcx = (turned.cx + 1) / 2, tcy = (turned.cy + 1) / 2;
    for (int i = 0; i < count; ++i) {
        const double dx = points[i].x - cx, dy = points[i].y - cy;
        points[i].x = static_cast<LONG>(std::trunc(dy * sn + dx * cs + tcx + 0.5));
        points[i].y = static_cast<LONG>(std::trunc(dy * cs - dx * sn + tcy + 0.5));
    }
}

CFreeAngleRotate::CFreeAngleRotate()
{
    m_acceptedFormats = {PF_GREY8, PF_RGB24, PF_RGB64};
}

CFreeAngleRotate::~CFreeAngleRotate() = default;

SIZE CFreeAngleRotate::GetOutputSize(const CDIBPtr& input, const CFilterParams& base) const
{
    const auto* params = dynamic_cast<const CFreeAngleRotateParams*>(&base);
    if (!params || !input.IsValid())
        return SIZE{0, 0};
    return GetRotatedSize(input->GetWidth(), input->GetHeight(), params->Angle);
}

CDIBPtr CFreeAngleRotate::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    auto* params = dynamic_cast<CFreeAngleRotateParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory || !std::isfinite(params->Angle))
        return output;
    const int bits = input->GetBitCount();
    const bool grey = input->GetPixelFormat() == PF_GREY8;
    // A colour palette reaches here only with conversion off; its indices are no grey levels.
    if ((bits != 8 && bits != 24 && bits != 64) || (bits == 8 && !grey))
        return output;
    m_currentSource = input;
    const SIZE full = params->SourceTile ? params->FullSize : input->GetSize();
    const SIZE turned = GetRotatedSize(full.cx, full.cy, params->Angle);
    const RECT& tile = params->OutputTileRect;
    const SIZE outSize = params->OutputTile ? SIZE{tile.right - tile.left, tile.bottom - tile.top} : turned;
    CDIBPtr target;
    if (params->outputDIB.IsValid()) {
        target = params->outputDIB;
        if (target->GetBitCount() != bits || target->GetWidth() < outSize.cx || target->GetHeight() < outSize.cy) {
            m_currentSource = CDIBPtr();
            return output;
        }
    } else {
        if (outSize.cx <= 0 || outSize.cy <= 0) {
            m_currentSource = CDIBPtr();
            return output;
        }
        target = factory->GetDIB(outSize.cx, outSize.cy, bits, input->GetNumColors(), input->GetPalette(), nullptr,
                                 false, 0);
        if (!target) {
            m_currentSource = CDIBPtr();
            return output;
        }
    }

    const RECT source = params->SourceTile ? params->SourceTileRect : RECT{0, 0, full.cx, full.cy};
    const RECT out = params->OutputTile ? tile : RECT{0, 0, turned.cx, turned.cy};
    const COLORREF fill = params->FillColor;
    const BYTE red = GetRValue(fill), green = GetGValue(fill), blue = GetBValue(fill);
    const BYTE fill24[3] = {blue, green, red};
    const WORD fill64[3] = {static_cast<WORD>(red * 256), static_cast<WORD>(green * 256),
                            static_cast<WORD>(blue * 256)};
    const BYTE fillGrey = static_cast<BYTE>((red + green + blue) / 3);
    const int interpolation = params->Interpolation;
    const bool smooth = params->SmoothBorder != 0 && interpolation == 2;
    const float fw = full.cx * 0.5f, fh = full.cy * 0.5f, rw = turned.cx * 0.5f, rh = turned.cy * 0.5f;
    const float theta = static_cast<float>(-(params->Angle * 0.0174532925));
    const float sn = std::sin(theta), cs = std::cos(theta);
    const int width = input->GetWidth(), height = input->GetHeight();
    std::vector<const BYTE*> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = input->GetScanLine(y);
    // The contiguous samplers address rows from the first row; row blocks only reach 64-bit input,
    // which samples through the row table.
    const BYTE* bitsBase = input->IsContiguous() ? input->GetScanLine(0) : nullptr;
    const int stride = static_cast<int>(input->GetStride());
    // A target handed in drives the loop with its own size (it is at least the computed one).
    const int outWidth = target->GetWidth(), outHeight = target->GetHeight();
    if (bits != 64 && !bitsBase) {
        m_currentSource = CDIBPtr();
        return output;
    }
    const float sourceLeft = static_cast<float>(source.left);
    const float sourceBottom = static_cast<float>(full.cy - source.bottom);
    std::atomic<int> done{0};
    std::atomic<int> go{1};
    int reported = 0; // the last count the calling thread reported
    // Rows are handed out a few at a time: with one fixed share a thread, a thread the system
    // deschedules holds up the whole turn.
    // A thread's run of bicubic positions in a row (24-bit), sampled together by the row sampler;
    // made before the threads start, so a failed allocation fails the turn rather than the program.
    const bool runs = bits == 24 && interpolation == 2;
    const int threads = omp_get_max_threads();
    std::vector<double> runBuffer;
    if (runs) {
        try {
            runBuffer.resize(2 * static_cast<std::size_t>(threads) * static_cast<std::size_t>(outWidth));
        } catch (const std::bad_alloc&) {
            m_currentSource = CDIBPtr();
            return output;
        }
    }
#pragma omp parallel num_threads(threads)
    {
        double* const runX =
            runs ? runBuffer.data() + 2 * static_cast<std::size_t>(omp_get_thread_num()) * outWidth : nullptr;
        double* const runY = runs ? runX + outWidth : nullptr;
#pragma omp for schedule(dynamic, 8)
        for (int i = 0; i < outHeight; ++i) {
            if (!go.load(std::memory_order_relaxed))
                continue;
            BYTE* row = target->GetScanLine(i);
            const float dy = static_cast<float>(turned.cy - out.bottom + i) - rh;
            float dx = static_cast<float>(out.left) - rw;
            int runStart = 0, runCount = 0;
            auto flushRun = [&] {
                if (runCount > 0)
                    InterpolateBicubicRow24(bitsBase, stride, row + 3 * static_cast<std::size_t>(runStart), width,
                                            height, runX, runY, runCount, params->SmoothBorder, fill);
                runCount = 0;
            };
            for (int x = 0; x < outWidth; ++x, dx += 1.0f) {
                float sx = cs * dx + fw + sn * dy - sourceLeft;
                float sy = cs * dy + fh - sn * dx - sourceBottom;
                const long long px = RoundedPosition(sx), py = RoundedPosition(sy);
                const bool inside = px >= 0 && px < width && py >= 0 && py < height;
                if (!inside && !smooth) {
                    if (bits == 24) {
                        flushRun();
                        std::memcpy(row + 3 * static_cast<std::size_t>(x), fill24, 3);
                    } else if (bits == 8) {
                        row[x] = fillGrey;
                    } else {
                        std::memcpy(row + 8 * static_cast<std::size_t>(x), fill64, 6);
                    }
                    continue;
                }
                if (interpolation == 0) {
                    const BYTE* from = rows[static_cast<std::size_t>(py)];
                    const std::size_t bytes = static_cast<std::size_t>(bits / 8);
                    std::memcpy(row + bytes * x, from + bytes * static_cast<std::size_t>(px), bytes);
                    continue;
                }
                if (interpolation == 1) {
                    // Positions from -0.5 up to 0 are inside by rounding but left of or below the
                    // first pixel: the samplers take fractions from 0 only.
                    sx = std::max(sx, 0.0f);
                    sy = std::max(sy, 0.0f);
                    if (bits == 24) {
                        InterpolateQuarterBilinear24(bitsBase, stride, row + 3 * static_cast<std::size_t>(x), width,
                                                     height, sx, sy);
                    } else if (bits == 8) {
                        InterpolateQuarterBilinear8(bitsBase, stride, row + x, width, height, sx, sy);
                    } else {
                        const int iy = std::min(static_cast<int>(sy), height - 1);
                        const int next = iy + 1 < height ? iy + 1 : iy;
                        WORD pixel[4];
                        InterpolateBilinear64(reinterpret_cast<const WORD*>(rows[static_cast<std::size_t>(iy)]),
                                              reinterpret_cast<const WORD*>(rows[static_cast<std::size_t>(next)]),
                                              width, pixel, std::min(static_cast<double>(sx), width - 1.0), sy, iy);
                        std::memcpy(row + 8 * static_cast<std::size_t>(x), pixel, 8);
                    }
                    continue;
                }
                const double bx = Bounded(sx, width), by = Bounded(sy, height);
                const int ix = static_cast<int>(bx), iy = static_cast<int>(by);
                // With smooth borders a window wholly outside the picture weighs the fill colour
                // alone: its weights sum to at least 1, so the normalised sum rounds to the fill.
                const bool windowOutside = ix + 2 < 0 || ix - 1 >= width || iy + 2 < 0 || iy - 1 >= height;
                if (bits == 24) {
                    if (windowOutside) {
                        flushRun();
                        std::memcpy(row + 3 * static_cast<std::size_t>(x), fill24, 3);
                        continue;
                    }
                    if (runCount == 0)
                        runStart = x;
                    runX[runCount] = bx;
                    runY[runCount] = by;
                    ++runCount;
                    continue;
                }
                if (bits == 8) {
                    if (windowOutside)
                        row[x] = fillGrey;
                    else
                        InterpolateBicubic8(bitsBase, stride, row + x, width, height, bx, by, params->SmoothBorder,
                                            fillGrey);
                    continue;
                }
                if (ix > 0 && ix < width - 4 && iy > 0 && iy < height - 4) {
                    // Away from the edges no tap needs the fill colour or a clamp.
                    alignas(16) std::int32_t v[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(v),
                                    BicubicInside<WORD, 4>(bx, by, ix, iy, [&](int l) {
                                        return reinterpret_cast<const WORD*>(rows[static_cast<std::size_t>(iy - 1 + l)]);
                                    }));
                    WORD pixel[4];
                    for (int c = 0; c < 4; ++c)
                        pixel[c] = static_cast<WORD>(std::clamp(v[c], 0, 65535));
                    std::memcpy(row + 8 * static_cast<std::size_t>(x), pixel, 8);
                    continue;
                }
                const WORD* window[4];
                for (int k = 0; k < 4; ++k)
                    window[k] = reinterpret_cast<const WORD*>(
                        rows[static_cast<std::size_t>(std::clamp(iy - 1 + k, 0, height - 1))]);
                WORD pixel[4];
                InterpolateBicubic64(window, pixel, width, height, bx, by, iy, params->SmoothBorder, fill);
                std::memcpy(row + 8 * static_cast<std::size_t>(x), pixel, 8);
            }
            if (runs)
                flushRun();
            const int completed = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (omp_get_thread_num() == 0 && params->progress) {
                reported = completed;
                if (!params->progress(params->progressUser, completed, outHeight))
                    go.store(0, std::memory_order_relaxed);
            }
        }
    }
    // The calling thread may have been handed none of the last rows: the end is reported all the same.
    if (go.load() && params->progress && reported < outHeight &&
        !params->progress(params->progressUser, outHeight, outHeight))
        go.store(0);
    m_currentSource = CDIBPtr();
    if (go.load())
        output = target;
    return output;
}
