#include "imaging/filters/blur/CConvolve.h"

#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <omp.h>
#include <vector>

using namespace orquil::imaging;

CConvolve::CConvolve() = default;
CConvolve::~CConvolve() = default;

namespace {

struct ConvolveNormalisation {
    bool active = false;
    std::int64_t divisor = 1; ///< 1 when only the offset applies
    std::int64_t offset = 0;
};

ConvolveNormalisation NormalisationOf(const CConvolveParams& params, std::uint32_t sum)
{
    ConvolveNormalisation n;
    n.active = params.Divisor > 1 || sum > 1u || params.Bias != 0;
    if (params.Divisor > 1)
        n.divisor = params.Divisor;
    else if (sum > 1u)
        n.divisor = static_cast<std::int32_t>(sum); // a negative sum divides with its sign
    n.offset = params.Bias;
    return n;
}

BYTE FinishConvolved(std::int64_t acc, const ConvolveNormalisation& n)
{
    if (n.active)
        acc = acc / n.divisor + n.offset;
    return static_cast<BYTE>(std::clamp<std::int64_t>(acc, 0, 255));
}

bool ReportConvolveRow(const CConvolveParams& params, std::atomic<int>& go, int row, int height)
{
    if (omp_get_thread_num() != 0 || !params.progress)
        return true;
    if (params.progress(params.progressUser, row, height) != 0)
        return true;
    go.store(0, std::memory_order_relaxed);
    return false;
}

// The interior of one row: each weight adds a whole shifted source row into the sums, which keeps
// the inner loops contiguous.
template <class Sum>
void ConvolveInterior(const CDIBPtr& input, int y, int size, const std::int32_t* weights,
                      const ConvolveNormalisation& norm, BYTE* out)
{
    const int width = input->GetWidth(), half = size / 2;
    const int span = 3 * (width - 2 * half);
    std::vector<Sum> sums(static_cast<std::size_t>(span), 0);
    Sum* acc = sums.data();
    for (int r = 0; r < size; ++r) {
        const BYTE* row = input->GetScanLine(y - half + r);
        for (int k = 0; k < size; ++k) {
            const Sum w = weights[r * size + k];
            if (w == 0)
                continue;
            const BYTE* src = row + 3 * k;
            for (int i = 0; i < span; ++i)
                acc[i] += w * src[i];
        }
    }
    BYTE* target = out + 3 * half;
    for (int i = 0; i < span; ++i)
        target[i] = FinishConvolved(acc[i], norm);
}

} // namespace

int ConvolveRows(const CDIBPtr& output, const CDIBPtr& input, const CConvolveParams& params)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24 || !params.Kernel)
        return 0;
    const int size = params.KernelSize;
    // The block's own values hold a 3 x 3 matrix only; anything larger must point elsewhere.
    if (size < 1 || size % 2 == 0 || (params.Kernel == params.Values.data() && size > 3))
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (width < size || height < size || output->GetWidth() != width || output->GetHeight() != height)
        return 0;

    const int half = size / 2;
    std::uint32_t sum = 0;
    for (int i = 0; i < size * size; ++i)
        sum += static_cast<std::uint32_t>(params.Kernel[i]);
    const std::int64_t signedSum = static_cast<std::int32_t>(sum);
    const ConvolveNormalisation norm = NormalisationOf(params, sum);
    const std::int32_t* weights = params.Kernel;
    // Sums fit 32 bits while the weights' magnitudes times 255 do.
    std::int64_t reach = 0;
    for (int i = 0; i < size * size; ++i)
        reach += weights[i] < 0 ? -static_cast<std::int64_t>(weights[i]) : weights[i];
    const bool narrowSums = reach * 255 <= 0x7FFFFFFF;

    std::atomic<int> go{1};
    // Below about a million multiply-adds a row team costs more than it saves.
    const bool large = static_cast<long long>(width) * height * size * size > (1LL << 20);
#pragma omp parallel for schedule(static) if (large)
    for (int y = 0; y < height; ++y) {
        if (!go.load(std::memory_order_relaxed))
            continue;
        BYTE* out = output->GetScanLine(y);
        const BYTE* own = input->GetScanLine(y);
        const bool borderRow = y < half || y >= height - half;
        if (borderRow || width <= 2 * half) {
            for (int i = 0; i < 3 * width; ++i)
                out[i] = FinishConvolved(signedSum * own[i], norm);
        } else {
            for (int i = 0; i < 3 * half; ++i)
                out[i] = FinishConvolved(signedSum * own[i], norm);
            for (int i = 3 * (width - half); i < 3 * width; ++i)
                out[i] = FinishConvolved(signedSum * own[i], norm);
            if (narrowSums)
                ConvolveInterior<std::int32_t>(input, y, size, weights, norm, out);
            else
                ConvolveInterior<std::int64_t>(input, y, size, weights, norm, out);
        }
        ReportConvolveRow(params, go, y, height);
    }
    if (!go.load())
        return 0;

    if (params.Grey) {
#pragma omp parallel for schedule(static) if (large)
        for (int y = 0; y < height; ++y) {
            if (!go.load(std::memory_order_relaxed))
                continue;
            BYTE* out = output->GetScanLine(y);
            const BYTE* in = input->GetScanLine(y);
            if (y < half || y >= height - half) {
                std::copy(in, in + 3 * static_cast<std::size_t>(width), out);
            } else {
                std::copy(in, in + 3 * half, out);
                std::copy(in + 3 * (width - half), in + 3 * static_cast<std::size_t>(width), out + 3 * (width - half));
            }
            ReportConvolveRow(params, go, y, height);
        }
        if (!go.load())
            return 0;
    }
    return 1;
}

CDIBPtr CConvolve::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CConvolveParams*>(&params);
    if (!input || !block)
        return output;
    output = NewOutputLike(input);
    if (output && !ConvolveRows(output, input, *block))
        output = CDIBPtr();
    return output;
}
