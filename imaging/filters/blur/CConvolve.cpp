#include "imaging/filters/blur/CConvolve.h"

#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <omp.h>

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

    std::atomic<int> go{1};
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        if (!go.load(std::memory_order_relaxed))
            continue;
        BYTE* out = output->GetScanLine(y);
        const BYTE* own = input->GetScanLine(y);
        const bool borderRow = y < half || y >= height - half;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                std::int64_t acc = 0;
                if (borderRow || x < half || x >= width - half) {
                    acc = signedSum * own[3 * x + c];
                } else {
                    for (int r = 0; r < size; ++r) {
                        const BYTE* row = input->GetScanLine(y - half + r) + 3 * (x - half) + c;
                        const std::int32_t* w = weights + r * size;
                        for (int k = 0; k < size; ++k)
                            acc += static_cast<std::int64_t>(w[k]) * row[3 * k];
                    }
                }
                out[3 * x + c] = FinishConvolved(acc, norm);
            }
        }
        ReportConvolveRow(params, go, y, height);
    }
    if (!go.load())
        return 0;

    if (params.Grey) {
#pragma omp parallel for schedule(static)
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
