#include "edit/drawing/ColorTargeting.h"

#include "core/DeltaTimer.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/blur/CHueProtectionTables.h"
#include "imaging/filters/blur/FilterOutput.h"
#include "imaging/filters/effects/ToneCurvePresets.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kBoundaries[8] = {0, 47, 80, 143, 195, 235, 280, 327};

} // namespace

TargetingTable BuildExposureWeights(const std::array<int, 5>& sliders)
{
    // The five-point tone curve through the sliders' levels plus one, clamped to 0 ... 255.
    int s[5];
    for (int k = 0; k < 5; ++k)
        s[k] = std::clamp(sliders[k], 0, 255);
    TargetingTable table{};
    BuildFivePointCurve(table.data(), s[0], s[1], s[2], s[3], s[4]);
    return table;
}

TargetingTable BuildColorWeights(const std::array<int, 8>& sliders)
{
    float w[8];
    for (int k = 0; k < 8; ++k)
        w[k] = static_cast<float>(std::clamp(sliders[k], 0, 255)) / 255.0f;
    TargetingTable table{};
    for (int j = 0; j < 256; ++j) {
        const float a = static_cast<float>(j) * 360.0f / 256.0f;
        float sum = 0;
        for (int i = 0; i <= 8; ++i) {
            const float weight = w[i % 8];
            const float lower = i == 0 ? -33.0f : static_cast<float>(kBoundaries[i - 1] + 10);
            const float upper = i < 8 ? static_cast<float>(kBoundaries[i] - 10) : 360.0f;
            if (a >= lower && a <= upper) {
                sum += weight;
            } else {
                const float dist = a < lower ? lower - a : a - upper;
                sum += weight * std::pow(2.7182817f, -(dist * dist) / 200.0f);
            }
        }
        int nearest = 0;
        float best = 360.0f;
        for (int k = 0; k < 8; ++k) {
            const float dist = std::fabs(a - static_cast<float>(kBoundaries[k]));
            if (dist < best) {
                best = dist;
                nearest = k;
            }
        }
        const float lowBand = nearest < 7 ? w[nearest] : w[7];
        const float highBand = nearest < 7 ? w[nearest + 1] : w[0];
        sum = std::clamp(sum, std::min(lowBand, highBand), std::max(lowBand, highBand));
        table[j] = std::clamp(static_cast<int>(sum * 256.0f), 0, 255);
    }
    return table;
}

std::optional<std::array<float, 256>> BuildSkinWeights(int strength)
{
    // The skin and red hues of the hue protection model at a third of the strength.
    CHueProtectionTables protection;
    const int a = std::abs(std::clamp(strength, -255, 255));
    if (!protection.Build({50, 50, a, a}, 256))
        return std::nullopt;
    std::array<float, 256> table{};
    std::copy(protection.weightsThird.get(), protection.weightsThird.get() + 256, table.begin());
    return table;
}

float TargetingRamp(double x)
{
    return static_cast<float>(1.0 - 0.2 * std::pow(4.8, -2.6 * (x - 0.4)));
}

namespace {

// Round half to even as nearbyint does in the default rounding mode, without a library call; exact
// for every value the mask works with (far below 2^51).
inline int RoundHalfEven(double v)
{
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52: the sum's last bit is the units
    return static_cast<int>((v + kShift) - kShift);
}

// The hue step (0..255) of a pixel that is not grey, in the float steps of the HSL conversion: by
// the sector (0 red, 1 green, 2 blue largest), the difference of the other two channels and the
// spread between the largest and smallest channel.
int HueStep(int sector, int numerator, int delta)
{
    float h = static_cast<float>(numerator) / static_cast<float>(delta);
    if (sector > 0)
        h += sector == 1 ? 2.0f : 4.0f;
    h /= 6.0f;
    if (h < 0.0f)
        h += 1.0f;
    return std::clamp(RoundHalfEven(h * 255.0), 0, 255);
}

// The hue step and the lightness and saturation ramp factors depend on no slider: they are worked
// out once for every channel combination that tells them apart, in the same float steps as the HSL
// conversion. The tables hold only the combinations that occur, so that the two large ones stay in
// a core's own cache together while a picture's colours are looked up all over them.
struct RampTables {
    std::array<float, 511> lightness{};                ///< by largest + smallest channel
    std::array<float, 255 * 256 / 2 + 1> saturation{}; ///< by SaturationSlot
    std::array<std::uint8_t, 3 * 256 * 256 + 4> hue{}; ///< by HueSlot; four spare bytes for word reads
};

// Largest and smallest channel with smallest < largest, one after another (a grey pixel lands on the
// next largest's first slot or the spare last one, and is never read).
constexpr int SaturationSlot(int high, int low)
{
    return high * (high - 1) / 2 + low;
}

// The hue table's slot by sector, spread between largest and smallest channel (delta) and the
// difference of the other two channels (-delta ... delta): delta * delta slots come before a spread.
constexpr int HueSlotOf(int sector, int delta, int numerator)
{
    return sector * 65536 + delta * delta + delta + numerator;
}

// The hue table's slot of a pixel whose channels are not all equal.
inline int HueSlot(int R, int G, int B, int high, int low)
{
    const int sector = high == R ? 0 : high == G ? 1 : 2;
    const int numerator = high == R ? G - B : high == G ? B - R : R - G;
    return HueSlotOf(sector, high - low, numerator);
}

// Made on the heap once (too large for a worker's stack); throws std::bad_alloc, and a later call
// tries again.
const RampTables& Ramps()
{
    static const std::unique_ptr<const RampTables> tables = [] {
        auto made = std::make_unique<RampTables>();
        RampTables& t = *made;
        for (int sum = 0; sum <= 510; ++sum) {
            const float l = static_cast<float>(sum) / (2.0f * 255);
            t.lightness[sum] = l > 0.5f ? TargetingRamp(1.0 - l) : TargetingRamp(l);
        }
        for (int sector = 0; sector < 3; ++sector)
            for (int delta = 1; delta < 256; ++delta)
                for (int numerator = -delta; numerator <= delta; ++numerator)
                    t.hue[HueSlotOf(sector, delta, numerator)] =
                        static_cast<std::uint8_t>(HueStep(sector, numerator, delta));
        for (int high = 1; high < 256; ++high)
            for (int low = 0; low < high; ++low) {
                const float l = static_cast<float>(high + low) / (2.0f * 255);
                const float delta = static_cast<float>(high - low);
                const float s = l <= 0.5f ? delta / static_cast<float>(high + low)
                                          : delta / static_cast<float>(2 * 255 - high - low);
                t.saturation[SaturationSlot(high, low)] = s < 0.5f ? TargetingRamp(s) : 1.0f;
            }
        return made;
    }();
    return *tables;
}

/// What a row of the mask is made from: the tables of one call.
struct MaskRow {
    const TargetingTable& exposure;
    const TargetingTable* colour; ///< null: every hue counts fully
    const RampTables* ramps;      ///< null: exposure alone
    const std::array<float, 256>& skinTable;
    int skin;
};

// One pixel, in the steps every road takes; the vector rows give the same bytes.
inline BYTE MaskPixel(const MaskRow& t, int B, int G, int R)
{
    if (!t.ramps)
        return static_cast<BYTE>(std::min(255, t.exposure[(R + G + B) / 3]));
    const int high = std::max(R, std::max(G, B));
    const int low = std::min(R, std::min(G, B));
    int m = 0;
    if (high != low) {
        const int index = t.ramps->hue[HueSlot(R, G, B, high, low)];
        m = t.colour ? (*t.colour)[index] : 255;
        m = RoundHalfEven(static_cast<double>(t.ramps->lightness[high + low]) * m);
        m = RoundHalfEven(static_cast<double>(t.ramps->saturation[SaturationSlot(high, low)]) * m);
        if (t.skin > 0)
            m = static_cast<int>(m * t.skinTable[index]);
        else if (t.skin < 0)
            m = static_cast<int>(m - m * t.skinTable[index] * std::abs(t.skin) / 256.0f);
        m = std::clamp(m, 0, 255);
    }
    return static_cast<BYTE>(std::min(m, t.exposure[(R + G + B) / 3]));
}

#if defined(__x86_64__)
#define ORQUIL_TARGETING_AVX2 __attribute__((target("avx2")))

// The product rounded half to even, as RoundHalfEven does, eight lanes at a time: the float factor
// times the whole number is exact in double.
ORQUIL_TARGETING_AVX2 inline __m256i RoundedProduct(__m256 factor, __m256i whole)
{
    constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    const __m256d low = _mm256_round_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(factor)),
                                                      _mm256_cvtepi32_pd(_mm256_castsi256_si128(whole))),
                                        kNearest);
    const __m256d high = _mm256_round_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(factor, 1)),
                                                       _mm256_cvtepi32_pd(_mm256_extracti128_si256(whole, 1))),
                                         kNearest);
    return _mm256_set_m128i(_mm256_cvttpd_epi32(high), _mm256_cvttpd_epi32(low));
}

// Pixels x ... end - 1 of a row, eight at a time; the rest is left for MaskPixel. Each lane takes
// the steps of MaskPixel: the same tables, float and double steps, truncations and clamps.
ORQUIL_TARGETING_AVX2 int MaskRowAvx2(const MaskRow& t, const BYTE* in, BYTE* out, int width)
{
    // The 24 bytes of eight pixels as two halves of 16 (bytes 0-15 and 8-23); each half holds four
    // pixels, the first at byte 0 of the low half and at byte 4 of the high half.
    const __m256i pickB = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, //
                                           4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 13, -1, -1, -1);
    const __m256i nextByte = _mm256_set1_epi32(1); // one more in each lane's first pick only
    const __m256i pickG = _mm256_add_epi8(pickB, nextByte);
    const __m256i pickR = _mm256_add_epi8(pickG, nextByte);
    const __m256i byteOfLane = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, //
                                                0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i third = _mm256_set1_epi32(43691); // (n * 43691) >> 17 is n / 3 for every n up to 765
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256();
    const int* exposure = t.exposure.data();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const BYTE* at = in + 3 * static_cast<std::ptrdiff_t>(x);
        const __m256i bytes = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        const __m256i B = _mm256_shuffle_epi8(bytes, pickB);
        const __m256i G = _mm256_shuffle_epi8(bytes, pickG);
        const __m256i R = _mm256_shuffle_epi8(bytes, pickR);
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(R, G), B);
        const __m256i level =
            _mm256_i32gather_epi32(exposure, _mm256_srli_epi32(_mm256_mullo_epi32(sum, third), 17), 4);
        __m256i m;
        if (!t.ramps) {
            m = _mm256_min_epi32(full, level);
        } else {
            const __m256i high = _mm256_max_epi32(R, _mm256_max_epi32(G, B));
            const __m256i low = _mm256_min_epi32(R, _mm256_min_epi32(G, B));
            const __m256i isR = _mm256_cmpeq_epi32(high, R);
            const __m256i isG = _mm256_andnot_si256(isR, _mm256_cmpeq_epi32(high, G));
            const __m256i isB = _mm256_andnot_si256(_mm256_or_si256(isR, isG), _mm256_set1_epi32(-1));
            // sector 0, 1, 2 and the difference of the other two channels, as HueSlot has them
            const __m256i sector = _mm256_sub_epi32(_mm256_and_si256(isB, _mm256_set1_epi32(2)),
                                                    isG); // isG is -1 where set
            const __m256i numerator = _mm256_blendv_epi8(
                _mm256_blendv_epi8(_mm256_sub_epi32(R, G), _mm256_sub_epi32(B, R), isG), _mm256_sub_epi32(G, B), isR);
            const __m256i delta = _mm256_sub_epi32(high, low);
            const __m256i slot =
                _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(sector, 16), _mm256_mullo_epi32(delta, delta)),
                                 _mm256_add_epi32(delta, numerator));
            const __m256i index = _mm256_and_si256(
                _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.ramps->hue.data()), slot, 1), full);
            m = t.colour ? _mm256_i32gather_epi32(t.colour->data(), index, 4) : full;
            m = RoundedProduct(_mm256_i32gather_ps(t.ramps->lightness.data(), _mm256_add_epi32(high, low), 4), m);
            m = RoundedProduct(
                _mm256_i32gather_ps(
                    t.ramps->saturation.data(),
                    _mm256_add_epi32(
                        _mm256_srli_epi32(_mm256_mullo_epi32(high, _mm256_sub_epi32(high, _mm256_set1_epi32(1))), 1),
                        low),
                    4),
                m);
            if (t.skin != 0) {
                const __m256 weight = _mm256_i32gather_ps(t.skinTable.data(), index, 4);
                const __m256 mf = _mm256_cvtepi32_ps(m);
                const __m256 weighted = _mm256_mul_ps(mf, weight);
                m = t.skin > 0
                        ? _mm256_cvttps_epi32(weighted)
                        : _mm256_cvttps_epi32(_mm256_sub_ps(
                              mf, _mm256_mul_ps(
                                      _mm256_mul_ps(weighted, _mm256_set1_ps(static_cast<float>(std::abs(t.skin)))),
                                      _mm256_set1_ps(1.0f / 256.0f))));
            }
            m = _mm256_min_epi32(_mm256_max_epi32(m, zero), full);
            m = _mm256_andnot_si256(_mm256_cmpeq_epi32(high, low), m); // grey has no hue to target
            m = _mm256_min_epi32(m, level);
        }
        // the low byte of each lane, as the cast to a byte takes it
        const __m256i packed = _mm256_shuffle_epi8(m, byteOfLane);
        const __m128i eight = _mm_unpacklo_epi32(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), eight);
    }
    return x;
}
#endif

void MaskRowOf(const MaskRow& t, const BYTE* in, BYTE* out, int width)
{
    int x = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2)
        x = MaskRowAvx2(t, in, out, width);
#endif
    for (; x < width; ++x)
        out[x] = MaskPixel(t, in[3 * x], in[3 * x + 1], in[3 * x + 2]);
}

constexpr int kRowsPerChunk = 16;
constexpr long long kPixelsPerThread = 32768;

} // namespace

CDIBPtr CreateColorTargetingMask(const CDIBPtr& source, const TargetingTable& exposure, const TargetingTable* colour,
                                 int skin, const std::atomic<int>& run)
{
    if (!source.IsValid() || source->GetBitCount() != 24)
        return {};
    DeltaTimer timer(u"CreateColorTargetingMask");
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    // Every pixel of the mask is written below.
    const CDIBPtr mask = orquil::imaging::NewUnclearedDIB(width, height, 8);
    if (!mask.IsValid())
        return {};
    std::array<float, 256> skinTable{};
    if (skin != 0) {
        const std::optional<std::array<float, 256>> weights = BuildSkinWeights(skin);
        if (!weights)
            return {};
        skinTable = *weights;
    }
    const bool hueWork = colour || skin != 0;
    const RampTables* ramps = nullptr;
    try {
        if (hueWork)
            ramps = &Ramps();
    } catch (const std::bad_alloc&) {
        return {};
    }
    const MaskRow tables{exposure, colour, ramps, skinTable, skin};
    auto rowOf = [&](int row) { MaskRowOf(tables, source->GetScanLine(row), mask->GetScanLine(row), width); };
    const int chunks = (height + kRowsPerChunk - 1) / kRowsPerChunk;
    const long long pixels = static_cast<long long>(width) * height;
    // A pixel is table look-ups and arithmetic more than memory traffic: each processor pays for
    // itself, up to sixteen.
    const int threads = static_cast<int>(std::clamp<long long>(
        std::min<long long>(pixels / kPixelsPerThread, std::clamp(std::thread::hardware_concurrency(), 1u, 16u)), 1,
        std::max(1, chunks)));
    // Rows are independent. They are handed out in small chunks, so a thread the system holds back
    // only delays the chunk it has, not a fixed share of the picture; the team's threads are kept
    // from one mask to the next.
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (int chunk = 0; chunk < chunks; ++chunk) {
        if (!run.load(std::memory_order_relaxed))
            continue;
        const int end = std::min(height, (chunk + 1) * kRowsPerChunk);
        for (int row = chunk * kRowsPerChunk; row < end; ++row)
            rowOf(row);
    }
    return run.load() ? mask : CDIBPtr();
}

CColorTargetingWorker::CColorTargetingWorker() : m_pReceiver(std::make_unique<QObject>())
{
    m_Exposure.fill(255);
    m_Colour.fill(255);
}

CColorTargetingWorker::~CColorTargetingWorker()
{
    Stop();
}

bool CColorTargetingWorker::IsRunning() const
{
    return m_Thread.joinable() && m_pJob && !m_pJob->finished.load();
}

void CColorTargetingWorker::Stop()
{
    if (m_pJob)
        m_pJob->run = 0;
    if (m_Thread.joinable())
        m_Thread.join();
}

void CColorTargetingWorker::SetSliders(const std::array<int, 5>& exposure, const std::array<int, 8>& colour, int skin)
{
    Stop(); // the tables are not rewritten while a worker reads them
    m_Exposure = BuildExposureWeights(exposure);
    m_Colour = BuildColorWeights(colour);
    if (!m_pSource.IsValid())
        return;
    auto job = std::make_unique<Job>();
    job->source = m_pSource;
    job->exposure = m_Exposure;
    job->colour = m_Colour;
    job->hasColour = std::any_of(colour.begin(), colour.end(), [](int v) { return v != 255; });
    job->skin = std::clamp(skin, -255, 255);
    job->generation = ++m_nGeneration;
    m_pJob = std::move(job);
    Job* running = m_pJob.get();
    QPointer<QObject> receiver(m_pReceiver.get());
    auto work = [this, running, receiver] {
        const CDIBPtr mask =
            CreateColorTargetingMask(running->source, running->exposure,
                                     running->hasColour ? &running->colour : nullptr, running->skin, running->run);
        const unsigned generation = running->generation;
        const bool publish = mask.IsValid() && running->run.load();
        running->finished = true;
        // The mask travels with its generation; the worker is joined before the receiver goes.
        if (publish && receiver)
            QMetaObject::invokeMethod(
                receiver.data(), [this, generation, mask] { OnMaskReady(generation, mask); }, Qt::QueuedConnection);
    };
    try {
        m_Thread = std::thread(work);
    } catch (const std::system_error&) {
        work();
    }
}

void CColorTargetingWorker::OnMaskReady(unsigned generation, const CDIBPtr& mask)
{
    if (generation != m_nGeneration)
        return; // a newer worker has started since
    m_pLast = mask;
    m_nShownGeneration = generation;
    PublishMask();
}

void CColorTargetingWorker::PublishMask()
{
    m_pShown = m_pLast;
    if (m_onMask && m_pShown.IsValid())
        m_onMask(m_pShown);
}
