#include "imaging/filters/adjust/CLocalContrastEnhancement.h"

#include "core/DeltaTimer.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/LCETuning.h"
#include "imaging/filters/adjust/LocalMinMax.h"
#include "platform/kernel/Timing.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <new>
#include <vector>

namespace {

using orquil::lce::ReadTuningInt;

const double* NeutralCurve()
{
    static const std::array<double, 256> ones = [] {
        std::array<double, 256> a{};
        a.fill(1.0);
        return a;
    }();
    return ones.data();
}

bool IsEmptyRect(const RECT& r) { return r.right == r.left || r.bottom == r.top; }

void SetGreyRamp(const CDIBPtr& dib)
{
    RGBQUAD* palette = dib->GetPalette();
    if (!palette)
        return;
    const int count = std::min(dib->GetNumColors(), 256);
    for (int i = 0; i < count; ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
}

/// x + 0.5 truncated, held inside 0 .. top.
inline int RoundInto(double x, int top)
{
    const double r = std::trunc(x + 0.5);
    if (!(r > 0.0))
        return 0;
    return r >= top ? top : static_cast<int>(r);
}

} // namespace

std::unique_ptr<float[]> BuildPerceptualBrighteningTable(const double* brightening, bool sixteenBit)
{
    const double* b = brightening ? brightening : NeutralCurve();
    std::unique_ptr<float[]> table(new (std::nothrow) float[256 * 256]);
    if (!table)
        return table;
    // expm1 and log1p keep the dark end exact: there 50^L3 - 1 is below the float epsilon, and the
    // 16-bit gains, which divide by i, would be off by several levels.
    const double ln50 = std::log(50.0);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < 256; ++i) {
        const double l = static_cast<double>(i) * (1.0 / 255.0);
        const double e = std::expm1(l * l * l * ln50) / 49.0;
        for (int m = 0; m < 256; ++m) {
            const double bm = b[m];
            double value = 255.0 * std::cbrt(std::log1p(49.0 * bm * bm * bm * e) / ln50);
            if (sixteenBit)
                // At the dark end the table tends to B[M] x i: entry 0 is that gain, not 0, or every
                // 16-bit sample below 256 would go black.
                value = i > 0 ? value / i : bm;
            table[m * 256 + i] = static_cast<float>(value);
        }
    }
    return table;
}

CLocalContrastEnhancement::CLocalContrastEnhancement()
{
    m_acceptedFormats = {PF_GREY8, PF_GREY16, PF_RGB24, PF_RGB64};
}

CLocalContrastEnhancement::~CLocalContrastEnhancement() = default;

void CLocalContrastEnhancement::DropMaps()
{
    m_minMap = CDIBPtr();
    m_maxMap = CDIBPtr();
}

void CLocalContrastEnhancement::SetKeepCache(int keep)
{
    m_keepMaps = keep != 0;
    if (!keep) {
        DropMaps();
        m_imageKey = 0;
    }
}

void CLocalContrastEnhancement::ClearCachedMaps()
{
    DropMaps();
    m_imageKey = 0;
}

int CLocalContrastEnhancement::GetLocalMinMax(int x, int y, BYTE* maximum, BYTE* minimum) const
{
    if (!m_minMap.IsValid() || !m_maxMap.IsValid())
        return 0;
    const int width = m_maxMap->GetWidth(), height = m_maxMap->GetHeight();
    if (x < 1 || x >= width || y < 1 || y >= height || m_minMap->GetWidth() != width || m_minMap->GetHeight() != height)
        return 0;
    const int row = height - 1 - y;
    if (maximum)
        *maximum = m_maxMap->GetScanLine(row)[x];
    if (minimum)
        *minimum = m_minMap->GetScanLine(row)[x];
    return 1;
}

int CLocalContrastEnhancement::PrepareMinMaxDIBs(const CDIBPtr& input, int maxMapRadius, int minMapRadius,
                                                 int colorPriority, int localMinMaxMethod, int normalizeMaps,
                                                 ImagingProgress progress, void* user, float progressStart,
                                                 float progressEnd, const std::uint64_t* key)
{
    const int ok = CreateMinMaxDIBs(input, maxMapRadius, minMapRadius, colorPriority, localMinMaxMethod, normalizeMaps,
                                    progress, user, progressStart, progressEnd, key);
    if (ok && key)
        m_imageKey = *key;
    return ok;
}

int CLocalContrastEnhancement::CreateMinMaxDIBs(const CDIBPtr& input, int maxMapRadius, int minMapRadius,
                                                int colorPriority, int localMinMaxMethod, int normalizeMaps,
                                                ImagingProgress progress, void* user, float progressStart,
                                                float progressEnd, const std::uint64_t* key)
{
    if (!input.IsValid())
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    const bool sameSettings = m_keepMaps && m_minMap.IsValid() && m_maxMap.IsValid() &&
                              m_cachedMaxMapRadius == maxMapRadius && m_cachedMinMapRadius == minMapRadius &&
                              m_cachedColorPriority == colorPriority && m_cachedLocalMinMaxMethod == localMinMaxMethod;
    const bool sameSize = m_minMap.IsValid() && m_maxMap.IsValid() && m_minMap->GetWidth() == width &&
                          m_minMap->GetHeight() == height && m_maxMap->GetWidth() == width &&
                          m_maxMap->GetHeight() == height;
    // A key names the picture; without one only a picture of the maps' own size may reuse them.
    if (sameSettings && sameSize && ((key && *key == m_imageKey) || (!key && m_imageKey == 0)))
        return 1;

    DeltaTimer timer(u"LocalContrastEnhancement::CreateMinMaxDIBs()");
    DropMaps();
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || width <= 0 || height <= 0)
        return 0;
    CDIBPtr minMap = factory->GetDIB(width, height, 8, 256, nullptr, nullptr, false, 0);
    CDIBPtr maxMap = factory->GetDIB(width, height, 8, 256, nullptr, nullptr, false, 0);
    if (!minMap.IsValid() || !maxMap.IsValid() || !minMap->GetBits() || !maxMap->GetBits())
        return 0;
    minMap->SetName(u"LCE.LocalToneMapMin");
    maxMap->SetName(u"LCE.LocalToneMapMax");
    SetGreyRamp(minMap);
    SetGreyRamp(maxMap);
    timer.Print(u"Get luminance image", true, true);

    const int built = IP_LocalMinMax(input, minMap->GetBits(), maxMap->GetBits(), minMapRadius, maxMapRadius,
                                     colorPriority, localMinMaxMethod, progress, user, progressStart, progressEnd);
    timer.Print(u"IP_LocalMinMax     ", true, true);
    m_cachedMaxMapRadius = maxMapRadius;
    m_cachedMinMapRadius = minMapRadius;
    m_cachedColorPriority = colorPriority;
    m_cachedLocalMinMaxMethod = localMinMaxMethod;
    if (!built)
        return 0;
    m_minMap = minMap;
    m_maxMap = maxMap;
    // Maps built for another picture would answer for this one's key otherwise.
    m_imageKey = 0;

    if (normalizeMaps) {
        const auto range = [&](const CDIBPtr& map, int& lo, int& hi) {
            lo = 255;
            hi = 0;
            for (int y = 0; y < height; ++y) {
                const BYTE* row = map->GetScanLine(y);
                for (int x = 0; x < width; ++x) {
                    lo = std::min<int>(lo, row[x]);
                    hi = std::max<int>(hi, row[x]);
                }
            }
        };
        int loN, hiN, loX, hiX;
        range(m_minMap, loN, hiN);
        range(m_maxMap, loX, hiX);
        if (!(loN <= 0 && hiN >= 255 && loX <= 0 && hiX >= 255)) {
            const auto stretch = [&](const CDIBPtr& map, int lo, int hi) {
                BYTE table[256];
                for (int v = 0; v < 256; ++v)
                    table[v] = hi == lo ? 128 : static_cast<BYTE>(std::clamp(255 * (v - lo) / (hi - lo), 0, 255));
                for (int y = 0; y < height; ++y) {
                    BYTE* row = map->GetScanLine(y);
                    for (int x = 0; x < width; ++x)
                        row[x] = table[row[x]];
                }
            };
            stretch(m_minMap, loN, hiN);
            stretch(m_maxMap, loX, hiX);
        }
    }
    if (m_buildHistograms)
        CreateMinMaxHistograms(input);
    return 1;
}

int CLocalContrastEnhancement::CreateMinMaxHistograms(const CDIBPtr& input)
{
    const int blackType = ReadTuningInt(u"LocalLevels", u"BlackClippingType", 1, -1, 4);
    const int whiteType = ReadTuningInt(u"LocalLevels", u"WhiteClippingType", 3, -1, 4);
    if (!input.IsValid() || !m_minMap.IsValid() || !m_maxMap.IsValid())
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (m_minMap->GetWidth() != width || m_minMap->GetHeight() != height || m_maxMap->GetWidth() != width ||
        m_maxMap->GetHeight() != height)
        return 0;
    DeltaTimer timer(u"CLocalContrastEnhancement::CreateMinMaxHistograms");
    m_blackHistogram.reset(new (std::nothrow) std::uint32_t[65536]());
    m_whiteHistogram.reset(new (std::nothrow) std::uint32_t[65536]());
    m_lumaHistogram.fill(0);
    if (!m_blackHistogram || !m_whiteHistogram)
        return 0;
    std::uint32_t* black = m_blackHistogram.get();
    std::uint32_t* white = m_whiteHistogram.get();
    const int bits = input->GetBitCount();
    const bool colour = bits == 24 || bits == 64;
    if (!colour && bits != 8 && bits != 16)
        return 0;
    // Counts the rows from first to end into the three histograms given.
    const auto count = [&](int first, int end, std::uint32_t* blacks, std::uint32_t* whites, std::uint32_t* lumas) {
        for (int y = first; y < end; ++y) {
            const BYTE* row = input->GetScanLine(y);
            const BYTE* lows = m_minMap->GetScanLine(y);
            const BYTE* highs = m_maxMap->GetScanLine(y);
            for (int x = 0; x < width; ++x) {
                std::uint32_t* blackRow = blacks + lows[x] * 256;
                std::uint32_t* whiteRow = whites + highs[x] * 256;
                if (!colour) {
                    const int g = bits == 8 ? row[x] : reinterpret_cast<const WORD*>(row)[x] >> 8;
                    ++blackRow[g];
                    ++whiteRow[g];
                    ++lumas[g];
                    continue;
                }
                int blue, green, red;
                if (bits == 24) {
                    blue = row[3 * x];
                    green = row[3 * x + 1];
                    red = row[3 * x + 2];
                } else {
                    const WORD* p = reinterpret_cast<const WORD*>(row) + 4 * x;
                    red = p[0] >> 8;
                    green = p[1] >> 8;
                    blue = p[2] >> 8;
                }
                const int lumaLevel = (117 * blue + 601 * green + 306 * red + 512) >> 10;
                const int low = std::min({blue, green, red}), high = std::max({blue, green, red});
                switch (blackType) {
                case 0: ++blackRow[low]; break;
                case 1: ++blackRow[high]; break;
                case 2: ++blackRow[lumaLevel]; break;
                case 3: ++blackRow[blue]; ++blackRow[green]; ++blackRow[red]; break;
                default: break;
                }
                switch (whiteType) {
                case 0: ++whiteRow[high]; break;
                case 1: ++whiteRow[low]; break;
                case 2: ++whiteRow[lumaLevel]; break;
                case 3: ++whiteRow[blue]; ++whiteRow[green]; ++whiteRow[red]; break;
                default: break;
                }
                ++lumas[lumaLevel];
            }
        }
    };
    // A large picture is counted in bands, each core into histograms of its own that are summed
    // after: counts do not depend on the order they are taken in. A band's histograms cost as much
    // to clear and sum as a million samples take to count, so small pictures stay on one core.
    constexpr std::size_t kBandSize = 2 * 65536 + 256;
    const int team =
        std::min(omp_get_max_threads(),
                 static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(width) * height >> 20, 64)));
    std::unique_ptr<std::uint32_t[]> bands;
    if (team > 1)
        bands.reset(new (std::nothrow) std::uint32_t[kBandSize * static_cast<std::size_t>(team)]);
    if (!bands) {
        count(0, height, black, white, m_lumaHistogram.data());
    } else {
        int bandsCounted = team;
#pragma omp parallel num_threads(team)
        {
            const int band = omp_get_thread_num(), bandCount = omp_get_num_threads();
#pragma omp single
            bandsCounted = bandCount;
            std::uint32_t* own = bands.get() + kBandSize * static_cast<std::size_t>(band);
            std::fill_n(own, kBandSize, 0u);
            count(static_cast<int>(static_cast<long long>(height) * band / bandCount),
                  static_cast<int>(static_cast<long long>(height) * (band + 1) / bandCount), own, own + 65536,
                  own + 2 * 65536);
        }
#pragma omp parallel for schedule(static) num_threads(team)
        for (int i = 0; i < 65536; ++i) {
            std::uint32_t b = 0, w = 0;
            for (int t = 0; t < bandsCounted; ++t) {
                b += bands[kBandSize * static_cast<std::size_t>(t) + static_cast<std::size_t>(i)];
                w += bands[kBandSize * static_cast<std::size_t>(t) + 65536 + static_cast<std::size_t>(i)];
            }
            black[i] = b;
            white[i] = w;
        }
        for (int t = 0; t < bandsCounted; ++t)
            for (std::size_t i = 0; i < 256; ++i)
                m_lumaHistogram[i] += bands[kBandSize * static_cast<std::size_t>(t) + 2 * 65536 + i];
    }
    if (colour) {
        for (auto [type, histogram] : {std::pair{blackType, black}, std::pair{whiteType, white}})
            if (type == 3)
                for (int i = 0; i < 65536; ++i)
                    histogram[i] = (histogram[i] + 2) / 3;
    }
    return 1;
}

CDIBPtr CLocalContrastEnhancement::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    auto* params = dynamic_cast<CLCEParams*>(&base);
    if (!params || !input.IsValid())
        return output;
    const int width = input->GetWidth(), height = input->GetHeight();
    RECT region = params->Rect;
    if (IsEmptyRect(region))
        region = RECT{0, 0, width, height};
    if (region.left < 0 || region.right > width || region.left > region.right || region.top < 0 ||
        region.bottom > height || region.top > region.bottom)
        return output;
    const float start = static_cast<float>(params->progressStart);
    const float end = static_cast<float>(params->progressEnd);

    // The developer's switch that shows a map instead of the picture.
    const int debugMap = ReadTuningInt(u"LocalLevels", u"Debug", 0, 0, 3);
    if (debugMap != 0) {
        if (CreateMinMaxDIBs(input, params->MaxMapRadius, params->MinMapRadius, params->ColorPriority,
                             params->LocalMinMaxMethod, params->NormalizeMaps, params->progress,
                             params->progressUser, start, end, nullptr))
            output = debugMap == 1 ? m_minMap : debugMap == 2 ? m_maxMap : CDIBPtr();
        DropMaps();
        return output;
    }

    float toneStart = start;
    const bool reuse = m_keepMaps && m_minMap.IsValid() && m_maxMap.IsValid() &&
                       m_minMap->GetWidth() == width && m_minMap->GetHeight() == height &&
                       m_maxMap->GetWidth() == width && m_maxMap->GetHeight() == height &&
                       m_cachedMaxMapRadius == params->MaxMapRadius && m_cachedMinMapRadius == params->MinMapRadius &&
                       m_cachedColorPriority == params->ColorPriority &&
                       m_cachedLocalMinMaxMethod == params->LocalMinMaxMethod;
    if (!reuse) {
        const float split = start + (end - start) * 0.9f;
        if (!CreateMinMaxDIBs(input, params->MaxMapRadius, params->MinMapRadius, params->ColorPriority,
                              params->LocalMinMaxMethod, params->NormalizeMaps, params->progress, params->progressUser,
                              start, split, nullptr))
            return output;
        toneStart = split;
    }

    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return output;
    const int bits = input->GetBitCount();
    CDIBPtr result = factory->GetDIB(region.right - region.left, region.bottom - region.top, bits,
                                     input->GetNumColors(), input->GetPalette(), nullptr, bits == 16, 0);
    if (!result.IsValid())
        return output;
    if (!ApplyFilter(result, input, params->BrighteningCurve, params->DarkeningCurve, params->ColorBoost,
                     params->LogToneCurve, params->SineToneCurve, params->DarkenFirst, params->PerceptualBrightening,
                     params->FillLight, params->Contrast, params->ShowClipping, region, params->progress,
                     params->progressUser, toneStart, end))
        return output;
    output = result;
    return output;
}

int CLocalContrastEnhancement::ApplyFilter(CDIBPtr& output, const CDIBPtr& input, const double* brightening,
                                           const double* darkening, int colorBoost, int logToneCurve,
                                           int sineToneCurve, int darkenFirst, int perceptual, int fillLight,
                                           int contrast, int showClipping, const RECT& region,
                                           ImagingProgress progress, void* user, float progressStart,
                                           float progressEnd)
{
    DeltaTimer timer(u"CLocalContrastEnhancement::ApplyFilter");
    if (!output.IsValid() || !input.IsValid() || !m_minMap.IsValid() || !m_maxMap.IsValid())
        return 0;
    const int bits = input->GetBitCount();
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 64) || output->GetBitCount() != bits)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    const int regionWidth = region.right - region.left, regionHeight = region.bottom - region.top;
    if (region.left < 0 || region.top < 0 || region.right > width || region.bottom > height || regionWidth < 0 ||
        regionHeight < 0 || output->GetWidth() != regionWidth || output->GetHeight() != regionHeight ||
        m_minMap->GetWidth() != width || m_minMap->GetHeight() != height || m_maxMap->GetWidth() != width ||
        m_maxMap->GetHeight() != height)
        return 0;
    // Curves the caller left unset change nothing.
    const double* B = brightening ? brightening : NeutralCurve();
    const double* D = darkening ? darkening : NeutralCurve();

    m_outputHistogram.fill(0);
    if (bits == 8)
        SetGreyRamp(output);

    const bool wide = bits == 16 || bits == 64;
    const int vmax = wide ? 65535 : 255;
    const double u = colorBoost * 0.01;
    std::array<double, 256> T{}, Tu{}, Tr{};
    bool darkeningActive = false;
    for (int j = 0; j < 256; ++j) {
        T[j] = (D[j] - 1.0) * vmax;
        Tu[j] = T[j] * u;
        Tr[j] = T[j] - Tu[j];
        darkeningActive = darkeningActive || D[j] > 1.0;
    }
    std::vector<WORD> A, C, L;
    const int fill = std::min(fillLight, 100);
    if (fill > 0) {
        const double a = fill / 100.0;
        const double g = 1.0 + 20.0 * a * a;
        A.resize(static_cast<std::size_t>(vmax) + 1);
        for (int i = 0; i <= vmax; ++i)
            A[i] = static_cast<WORD>(vmax * std::log(1.0 + (g - 1.0) * i / vmax) / std::log(g));
    }
    if (contrast != 0) {
        const double kc = contrast * 0.01;
        const double h = vmax * 0.5;
        C.resize(static_cast<std::size_t>(vmax) + 1);
        for (int i = 0; i <= vmax; ++i) {
            const double value = i + kc * (h * (1.0 + std::sin(std::numbers::pi * (i - h) / vmax)) - i);
            C[i] = static_cast<WORD>(RoundInto(value, vmax));
        }
    }
    std::unique_ptr<float[]> P;
    if (perceptual) {
        P = BuildPerceptualBrighteningTable(B, wide);
        if (!P)
            return 0;
    } else if (logToneCurve || sineToneCurve) {
        L.resize(static_cast<std::size_t>(vmax) + 1);
        for (int j = 0; j <= vmax; ++j) {
            double s = static_cast<double>(j) / vmax;
            if (logToneCurve)
                s = std::log(1.0 + 7.0 * s) / std::log(8.0);
            if (sineToneCurve)
                s = s + 0.5 * (0.5 * (1.0 + std::sin(std::numbers::pi * (s - 0.5))) - s);
            L[j] = static_cast<WORD>(std::trunc(vmax * s + 0.5));
        }
    }
    const bool haveL = !L.empty(), haveA = !A.empty(), haveC = !C.empty();
    const bool collect = m_collectOutputHistogram != 0;
    std::uint32_t* histogram = m_outputHistogram.data();

    std::atomic<int> carryOn{1};
    std::atomic<int> rowsDone{0};
    DWORD lastReport = GetTickCount();
    const auto finish = [&](int value, int mHigh) {
        // The tone curve, fill light and contrast after the gains.
        if (haveL) {
            const double w = std::min(B[mHigh] - 1.0, 1.0);
            value = RoundInto((1.0 - w) * value + w * L[value], vmax);
        }
        if (haveA)
            value = A[value];
        if (haveC)
            value = C[value];
        return value;
    };

#pragma omp parallel for schedule(dynamic, 100) if (regionHeight > 100)
    for (int r = 0; r < regionHeight; ++r) {
        if (!carryOn.load())
            continue;
        if (omp_get_thread_num() == 0 && progress) {
            const DWORD now = GetTickCount();
            if (now - lastReport > 30) {
                lastReport = now;
                const float p = (static_cast<float>(rowsDone.load()) / regionHeight * (progressEnd - progressStart) +
                                 progressStart) * 100.0f;
                if (progress(user, static_cast<int>(std::lround(p)), 100) == 0)
                    carryOn.store(0);
            }
        }
        if (!carryOn.load())
            continue;
        const int memoryRow = height - region.bottom + r;
        const BYTE* in = input->GetScanLine(memoryRow);
        const BYTE* lows = m_minMap->GetScanLine(memoryRow) + region.left;
        const BYTE* highs = m_maxMap->GetScanLine(memoryRow) + region.left;
        BYTE* out = output->GetScanLine(r);
        for (int x = 0; x < regionWidth; ++x) {
            const int m = lows[x], M = highs[x];
            const double k = darkenFirst ? B[M] : 1.0;
            if (bits == 8 || bits == 16) {
                const int v = bits == 8 ? in[region.left + x] : reinterpret_cast<const WORD*>(in)[region.left + x];
                int value;
                if (P) {
                    const double x1 = bits == 8 ? P[M * 256 + v] * D[m] + (1.0 - D[m]) * 255.0
                                                : static_cast<double>(P[M * 256 + (v >> 8)]) * v * D[m] +
                                                      (1.0 - D[m]) * 65535.0;
                    value = RoundInto(x1, vmax);
                    if (haveA)
                        value = A[value];
                    if (haveC)
                        value = C[value];
                } else {
                    value = finish(RoundInto(v * B[M] * D[m] - T[m] * k, vmax), M);
                }
                if (bits == 8) {
                    out[x] = static_cast<BYTE>(value);
                    if (collect) {
#pragma omp atomic
                        ++histogram[value];
                    }
                } else {
                    reinterpret_cast<WORD*>(out)[x] = static_cast<WORD>(value);
                    if (collect) {
#pragma omp atomic
                        ++histogram[std::min((value + 128) >> 8, 255)];
                    }
                }
                continue;
            }
            int channels[3];
            int luma;
            if (bits == 24) {
                const BYTE* p = in + 3 * (region.left + x);
                channels[0] = p[0];
                channels[1] = p[1];
                channels[2] = p[2];
                luma = (117 * p[0] + 601 * p[1] + 306 * p[2] + 512) >> 10;
            } else {
                const WORD* p = reinterpret_cast<const WORD*>(in) + 4 * (region.left + x);
                channels[0] = p[0];
                channels[1] = p[1];
                channels[2] = p[2];
                luma = ((306 * p[0] + 601 * p[1] + 117 * p[2] + 512) >> 10) & 0xFFFF;
            }
            const double G = B[M] * D[m];
            const double Y1 = G * luma;
            int clippedBlack = 0;
            bool clippedWhite = false;
            for (int c = 0; c < 3; ++c) {
                const int v = channels[c];
                double x1;
                if (P) {
                    x1 = bits == 24 ? P[M * 256 + v] * D[m] + (1.0 - D[m]) * 255.0
                                    : static_cast<double>(P[M * 256 + (v >> 8)]) * v * D[m] + (1.0 - D[m]) * 65535.0;
                } else {
                    double w1 = G * v;
                    if (colorBoost < 100)
                        w1 = v + u * (G * v - v) + (1.0 - u) * (Y1 - luma);
                    const bool darken = bits == 24 ? darkeningActive : T[m] > 0.0;
                    if (!darken) {
                        x1 = w1;
                    } else if (colorBoost == 100 || Y1 == 0.0) {
                        x1 = w1 - T[m] * k;
                    } else {
                        double numerator = Y1 - Tr[m] * k;
                        if (bits == 64)
                            numerator = std::max(numerator, 0.0);
                        x1 = numerator / Y1 * w1 - Tu[m] * k;
                    }
                }
                int value;
                if (x1 <= -0.5) {
                    value = 0;
                    ++clippedBlack;
                } else if (x1 >= vmax + 0.5) {
                    value = vmax;
                    clippedWhite = true;
                } else {
                    value = static_cast<int>(x1 + 0.5);
                }
                if (P) {
                    if (haveA)
                        value = A[value];
                    if (haveC)
                        value = C[value];
                } else {
                    value = finish(value, M);
                }
                channels[c] = value;
            }
            if (showClipping) {
                // Colours are stored blue, green, red in 24 bits and red, green, blue in 64.
                if (clippedBlack == 3) {
                    channels[0] = 0;
                    channels[1] = vmax;
                    channels[2] = 0;
                }
                if (clippedWhite) {
                    channels[0] = bits == 24 ? 0 : vmax;
                    channels[1] = 0;
                    channels[2] = bits == 24 ? vmax : 0;
                }
            }
            if (bits == 24) {
                BYTE* q = out + 3 * x;
                q[0] = static_cast<BYTE>(channels[0]);
                q[1] = static_cast<BYTE>(channels[1]);
                q[2] = static_cast<BYTE>(channels[2]);
                if (collect) {
                    const int y = (117 * q[0] + 601 * q[1] + 306 * q[2] + 512) >> 10;
#pragma omp atomic
                    ++histogram[y];
                }
            } else {
                WORD* q = reinterpret_cast<WORD*>(out) + 4 * x;
                q[0] = static_cast<WORD>(channels[0]);
                q[1] = static_cast<WORD>(channels[1]);
                q[2] = static_cast<WORD>(channels[2]);
                q[3] = 0;
                if (collect) {
                    const int y = (306 * q[0] + 601 * q[1] + 117 * q[2] + 512) >> 10;
#pragma omp atomic
                    ++histogram[std::min((y + 128) >> 8, 255)];
                }
            }
        }
        rowsDone.fetch_add(1);
    }
    return carryOn.load();
}
