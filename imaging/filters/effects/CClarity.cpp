/*
 * Strengthens local contrast by pushing each pixel away from its blurred copy, most strongly in
 * the mid-tones. Run chooses the result buffer and sets m_progress, which the later stages read.
 * ClarityPass then builds the two lookup tables, obtains the blurred picture and starts
 * ClarityRows for the sample width. Tables and progress bounds live in the filter object, so one
 * object must not process two pictures at the same time.
 */
#include "imaging/filters/effects/CClarity.h"

#include "imaging/CDIBFactory.h"
#include "imaging/filters/effects/EffectFrame.h"

#include <atomic>
#include <cmath>
#include <omp.h>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

CClarity::CClarity()
{
    m_acceptedFormats = {PF_GREY8, PF_GREY16, PF_RGB24, PF_RGB64};
}

CClarity::~CClarity() = default;

namespace {

template <class T> T* Row(const CDIBPtr& dib, int y)
{
    return reinterpret_cast<T*>(dib->GetScanLine(y));
}

int Rounded(double v)
{
    // nearbyint follows the current rounding mode; in the default one, ties go to the even number,
    // so 2.5 becomes 2.
    return static_cast<int>(std::nearbyint(static_cast<float>(v)));
}

template <class T>
bool ClarityRows(CClarity& filter, const CDIBPtr& output, const CDIBPtr& input, const CDIBPtr& blurred,
                 const std::vector<double>& W, const std::vector<double>& S, const CClarityFilterParams& params,
                 const double* progress, int channels, int V)
{
    const int width = input->GetWidth(), height = input->GetHeight();
    // An amount of 1 allows a push of at most a quarter of the range, 63.75 levels at 8 bits.
    const double A = params.amount * 0.25 * V;
    std::atomic<int> keepGoing{1};
    // The push follows the sign of the difference from the blur. With amount 1, weight 1, 8 bits
    // and a blur of 100, a value of 150 gets 63.75 * S[50], about 37, and becomes 187, while 50
    // becomes 13. Equal values stay put because S[0] is 0.
    const auto push = [&](int v, int b, double w) {
        const int d = v - b;
        const double sign = d < 0 ? -1.0 : 1.0;
        return std::clamp(v + Rounded(A * sign * S[static_cast<std::size_t>(std::abs(d))] * w), 0, V);
    };
    (void)filter;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        if (!keepGoing.load(std::memory_order_relaxed))
            continue;
        const T* in = Row<const T>(input, y);
        const T* soft = Row<const T>(blurred, y);
        T* out = Row<T>(output, y);
        for (int x = 0; x < width; ++x) {
            const T* p = in + static_cast<std::size_t>(channels) * x;
            const T* b = soft + static_cast<std::size_t>(channels) * x;
            T* o = out + static_cast<std::size_t>(channels) * x;
            // Grey pixels take their weight from the blurred level, whereas colour pixels below
            // use their own luminance.
            if (channels == 1) {
                o[0] = static_cast<T>(push(p[0], b[0], W[b[0]]));
                continue;
            }
            // 24-bit pixels hold blue, green, red; 64-bit ones red, green, blue and a fourth word.
            const int red = channels == 3 ? p[2] : p[0], blue = channels == 3 ? p[0] : p[2];
            const int L = std::clamp(Rounded(0.7152 * p[1] + 0.2126 * red + 0.0722 * blue), 0, V);
            // One weight serves all three colour channels, so they differ only in their distance
            // from the blur.
            const double w = W[static_cast<std::size_t>(L)];
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<T>(push(p[c], b[c], w));
            // The fourth word is carried over unchanged; in place it is already there.
            if (channels == 4 && o != p)
                o[3] = p[3];
        }
        // Only thread 0 reports, on every tenth row number, and its share of the picture is mapped
        // into the span from progress[2] to progress[3] as a percentage.
        if (y % 10 == 0 && params.progress && omp_get_thread_num() == 0) {
            const int position = static_cast<int>((static_cast<double>(y) / height * (progress[3] - progress[2]) +
                                                   progress[2]) * 100);
            if (!params.progress(params.progressUser, position, 100))
                keepGoing = 0;
        }
    }
    return keepGoing != 0;
}

} // namespace

bool ClarityPass(CClarity& filter, const CDIBPtr& output, const CDIBPtr& input, const CClarityFilterParams& params,
                 int bits)
{
    const int bitCount = input->GetBitCount();
    const int channels = bitCount == 8 || bitCount == 16 ? 1 : bitCount == 24 ? 3 : bitCount == 64 ? 4 : 0;
    // bits names the sample width, not the pixel size: 8 goes with 8-bit and 24-bit pictures, 16
    // with 16-bit and 64-bit ones. A mismatch would make the row loop read samples of the wrong
    // width.
    if (!channels || (bits == 8) != (bitCount == 8 || bitCount == 24) || output->GetBitCount() != bitCount ||
        output->GetWidth() != input->GetWidth() || output->GetHeight() != input->GetHeight())
        return false;
    const int V = bits == 8 ? 255 : 65535;
    const std::size_t N = static_cast<std::size_t>(V) + 1;
    // The table size doubles as the cache key, so tables survive between runs and are rebuilt only
    // when the sample width changes.
    if (filter.m_weightTable.size() != N) {
        filter.m_weightTable.resize(N);
        for (std::size_t i = 0; i < N; ++i) {
            // A bell curve around the middle of the range: the weight is near 1 at mid-grey and
            // about 0.004 at black and white, so the extremes barely move.
            const double t = static_cast<double>(i) / (N - 1) - 0.5;
            filter.m_weightTable[i] = std::exp(-(t * t) / (2 * 0.15 * 0.15));
        }
    }
    if (filter.m_sineTable.size() != N) {
        filter.m_sineTable.resize(N);
        // The sine climbs to about 1 at half the range. Larger differences are held at 1.0,
        // because the curve would otherwise fall again and weaken the strongest edges.
        const std::size_t limit = bits == 8 ? 128 : 32767;
        for (std::size_t i = 0; i < N; ++i)
            filter.m_sineTable[i] = i < limit ? std::sin(i * (1.0 / V) * 3.14) : 1.0;
    }
    // The blur has to be complete before the first output row is written, since output may be the
    // input itself.
    const CDIBPtr blurred = filter.GetBlurredImage(static_cast<float>(params.radius), 0, params.progress,
                                                   params.progressUser, input, filter.m_progress[1],
                                                   filter.m_progress[2]);
    // The row loop indexes the blurred picture with the input's width, height and channel count,
    // so another shape is refused.
    if (!blurred || blurred->GetBitCount() != bitCount || blurred->GetWidth() != input->GetWidth() ||
        blurred->GetHeight() != input->GetHeight())
        return false;
    if (bits == 8)
        return ClarityRows<BYTE>(filter, output, input, blurred, filter.m_weightTable, filter.m_sineTable, params,
                                 filter.m_progress, channels, V);
    return ClarityRows<WORD>(filter, output, input, blurred, filter.m_weightTable, filter.m_sineTable, params,
                             filter.m_progress, channels, V);
}

bool ClarityPass8(CClarity& filter, const CDIBPtr& output, const CDIBPtr& input, const CClarityFilterParams& params)
{
    return ClarityPass(filter, output, input, params, 8);
}

bool ClarityPass16(CClarity& filter, const CDIBPtr& output, const CDIBPtr& input, const CClarityFilterParams& params)
{
    return ClarityPass(filter, output, input, params, 16);
}

CDIBPtr CClarity::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    // Clearing output first means that a caller must not pass the same CDIBPtr variable as both
    // output and input.
    output = CDIBPtr();
    auto* block = dynamic_cast<CClarityFilterParams*>(&params);
    if (!block || !input)
        return output;
    const double span = block->progressEnd - block->progressStart;
    // For a range of 0 to 1, the blur reports between 0.1 and 0.7 and the row loop from 0.7 to 1.
    m_progress[0] = block->progressStart;
    m_progress[1] = block->progressStart + 0.1 * span;
    m_progress[2] = block->progressStart + 0.7 * span;
    m_progress[3] = block->progressEnd;
    CurrentInputScope scope(m_currentSource, input);
    CDIBPtr result;
    // In place, success returns the input's own buffer. After a cancel the output is null, yet
    // some of the input's rows may already be changed.
    if (block->inPlace) {
        result = input;
    } else {
        CDIBFactoryRef factory = CDIBFactory::Acquire();
        const bool grey16 = input->GetHeader() && input->GetHeader()->biCompression == 1000;
        result = factory ? factory->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount(),
                                           input->GetNumColors(), input->GetPalette(), nullptr, grey16)
                         : CDIBPtr();
    }
    if (!result)
        return output;
    const int bits = input->GetBitCount();
    bool done = false;
    if (bits == 8 || bits == 24)
        done = ClarityPass8(*this, result, input, *block);
    else if (bits == 16 || bits == 64)
        done = ClarityPass16(*this, result, input, *block);
    if (done)
        output = result;
    return output;
}

CDIBPtr ApplyWithDefaults(CClarity& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CClarityFilterParams>(filter, output, input);
}
