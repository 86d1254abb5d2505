#include "edit/drawing/ColorTargeting.h"

#include "core/DeltaTimer.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/blur/CHueProtectionTables.h"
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
#include <vector>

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
// conversion.
struct RampTables {
    std::array<float, 511> lightness{};            ///< by largest + smallest channel
    std::array<float, 65536> saturation;           ///< by largest * 256 + smallest; 1 (no change) where unused
    std::array<std::uint8_t, 3 * 256 * 512> hue{}; ///< by HueSlot
};

// The hue table's slot of a pixel whose channels are not all equal.
inline int HueSlot(int R, int G, int B, int high, int low)
{
    const int sector = high == R ? 0 : high == G ? 1 : 2;
    const int numerator = high == R ? G - B : high == G ? B - R : R - G;
    return (sector * 256 + (high - low)) * 512 + numerator + 255;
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
                    t.hue[(sector * 256 + delta) * 512 + numerator + 255] =
                        static_cast<std::uint8_t>(HueStep(sector, numerator, delta));
        t.saturation.fill(1.0f);
        for (int high = 1; high < 256; ++high)
            for (int low = 0; low < high; ++low) {
                const float l = static_cast<float>(high + low) / (2.0f * 255);
                const float delta = static_cast<float>(high - low);
                const float s = l <= 0.5f ? delta / static_cast<float>(high + low)
                                          : delta / static_cast<float>(2 * 255 - high - low);
                if (s < 0.5f)
                    t.saturation[high * 256 + low] = TargetingRamp(s);
            }
        return made;
    }();
    return *tables;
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
    CDIBPtr mask;
    try {
        mask = CDIBFactory::Acquire()->GetDIB(width, height, 8);
    } catch (const std::bad_alloc&) {
        return {};
    }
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
    const int strength = std::abs(skin);
    auto rowOf = [&](int row) {
        const BYTE* in = source->GetScanLine(row);
        BYTE* out = mask->GetScanLine(row);
        if (!hueWork) {
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<BYTE>(std::min(255, exposure[(in[3 * x] + in[3 * x + 1] + in[3 * x + 2]) / 3]));
            return;
        }
        for (int x = 0; x < width; ++x) {
            const int B = in[3 * x], G = in[3 * x + 1], R = in[3 * x + 2];
            const int high = std::max(R, std::max(G, B));
            const int low = std::min(R, std::min(G, B));
            int m = 0;
            if (high != low) {
                const int index = ramps->hue[HueSlot(R, G, B, high, low)];
                m = colour ? (*colour)[index] : 255;
                m = RoundHalfEven(static_cast<double>(ramps->lightness[high + low]) * m);
                m = RoundHalfEven(static_cast<double>(ramps->saturation[high * 256 + low]) * m);
                if (skin > 0)
                    m = static_cast<int>(m * skinTable[index]);
                else if (skin < 0)
                    m = static_cast<int>(m - m * skinTable[index] * strength / 256.0f);
                m = std::clamp(m, 0, 255);
            }
            out[x] = static_cast<BYTE>(std::min(m, exposure[(R + G + B) / 3]));
        }
    };
    // Rows are independent. They are handed out in small chunks, so a thread the system holds back
    // only delays the chunk it has, not a fixed share of the picture.
    const int chunks = (height + kRowsPerChunk - 1) / kRowsPerChunk;
    std::atomic<int> nextChunk{0};
    auto work = [&] {
        for (int chunk = nextChunk.fetch_add(1, std::memory_order_relaxed); chunk < chunks;
             chunk = nextChunk.fetch_add(1, std::memory_order_relaxed)) {
            if (!run.load(std::memory_order_relaxed))
                return;
            const int end = std::min(height, (chunk + 1) * kRowsPerChunk);
            for (int row = chunk * kRowsPerChunk; row < end; ++row)
                rowOf(row);
        }
    };
    const long long pixels = static_cast<long long>(width) * height;
    // A pixel is table look-ups and arithmetic more than memory traffic: each processor pays for
    // itself, up to sixteen.
    const int threads = static_cast<int>(std::clamp<long long>(
        std::min<long long>(pixels / kPixelsPerThread, std::clamp(std::thread::hardware_concurrency(), 1u, 16u)), 1,
        std::max(1, chunks)));
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads: the ones made and this one share the chunks.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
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
