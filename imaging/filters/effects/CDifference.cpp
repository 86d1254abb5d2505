#include "imaging/filters/effects/CDifference.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <omp.h>

namespace {

template <class T>
bool DifferenceRows(CDifference& difference, const CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                    const CDifferenceFilterParams& params, int channels, long long V)
{
    const long long F = static_cast<long long>(static_cast<double>(params.factor));
    const int width = first->GetWidth(), height = first->GetHeight();
    // Channel order in memory: grey; blue, green, red; red, green, blue, fourth.
    bool use[3] = {true, true, true};
    if (channels == 3)
        use[0] = params.blue != 0, use[1] = params.green != 0, use[2] = params.red != 0;
    else if (channels == 4)
        use[0] = params.red != 0, use[1] = params.green != 0, use[2] = params.blue != 0;
    const int colours = channels == 1 ? 1 : 3;
    std::atomic<int> keepGoing{1};
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        if (!keepGoing.load(std::memory_order_relaxed))
            continue;
        const T* a = reinterpret_cast<const T*>(first->GetScanLine(y));
        const T* b = reinterpret_cast<const T*>(second->GetScanLine(y));
        T* o = reinterpret_cast<T*>(output->GetScanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(channels) * x;
            for (int c = 0; c < colours; ++c) {
                const long long d = std::llabs(static_cast<long long>(a[at + c]) - b[at + c]);
                o[at + c] = use[c] ? static_cast<T>(std::clamp(d * F, 0LL, V)) : T(0);
            }
        }
        if (y % 10 == 0 && params.progress && omp_get_thread_num() == 0) {
            const int position = static_cast<int>(
                (static_cast<double>(y) / height * (difference.progressEnd - difference.progressStart) +
                 difference.progressStart) * 100);
            if (!params.progress(params.progressUser, position, 100))
                keepGoing = 0;
        }
    }
    return keepGoing != 0;
}

int Channels(int bits)
{
    return bits == 8 || bits == 16 ? 1 : bits == 24 ? 3 : bits == 64 ? 4 : 0;
}

} // namespace

CDifference::CDifference() = default;
CDifference::~CDifference() = default;

bool DifferencePass8(CDifference& difference, const CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                     const CDifferenceFilterParams& params)
{
    const int bits = first->GetBitCount();
    if (bits != 8 && bits != 24)
        return false;
    return DifferenceRows<BYTE>(difference, output, first, second, params, Channels(bits), 255);
}

bool DifferencePass16(CDifference& difference, const CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                      const CDifferenceFilterParams& params)
{
    const int bits = first->GetBitCount();
    if (bits != 16 && bits != 64)
        return false;
    return DifferenceRows<WORD>(difference, output, first, second, params, Channels(bits), 65535);
}

CDIBPtr CDifference::Compute(CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                             const CDifferenceFilterParams& params)
{
    output = CDIBPtr();
    if (!first || !second || first->GetWidth() != second->GetWidth() || first->GetHeight() != second->GetHeight() ||
        first->GetBitCount() != second->GetBitCount())
        return output;
    progressStart = params.progressStart;
    progressEnd = params.progressEnd;
    CDIBPtr result;
    if (params.inPlace) {
        result = first;
    } else {
        CDIBFactoryRef factory = CDIBFactory::Acquire();
        const bool grey16 = first->GetHeader() && first->GetHeader()->biCompression == 1000;
        result = factory ? factory->GetDIB(first->GetWidth(), first->GetHeight(), first->GetBitCount(),
                                           first->GetNumColors(), first->GetPalette(), nullptr, grey16)
                         : CDIBPtr();
    }
    if (!result)
        return output;
    const int bits = first->GetBitCount();
    bool done = false;
    if (bits == 8 || bits == 24)
        done = DifferencePass8(*this, result, first, second, params);
    else if (bits == 16 || bits == 64)
        done = DifferencePass16(*this, result, first, second, params);
    if (done)
        output = result;
    return output;
}
