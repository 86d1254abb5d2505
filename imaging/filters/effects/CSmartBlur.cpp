/*
 * Runs the same row pass twice with a quarter turn after each, so the second pass smooths what
 * were columns and the second turn brings the picture upright again. Run resets m_pass, and
 * SmartBlurPass reads it to choose the turn direction and the progress range, raises it and calls
 * itself once for the second pass. Each pass writes to its own work picture, and the output is
 * filled only after both have succeeded.
 */
#include "imaging/filters/effects/CSmartBlur.h"

#include "imaging/CDIBFactory.h"
#include "imaging/RotateDIB.h"
#include "imaging/filters/effects/EffectFrame.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <omp.h>
#include <vector>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

CSmartBlur::CSmartBlur()
{
    m_acceptedFormats = {PF_RGB24};
}

CSmartBlur::~CSmartBlur() = default;

bool SmartBlurPass(CSmartBlur& effect, const CDIBPtr& output, const CDIBPtr& source, const CSmartBlurParams& params)
{
    if (!output || !source || source->GetPixelFormat() != PF_RGB24)
        return false;
    const int W = source->GetWidth(), H = source->GetHeight();
    // The radius is a percentage of 4% of the diagonal: 50 on a diagonal of 5000 gives 0.5 * 200 =
    // 100 pixels.
    const int R0 = fx::TruncToInt(params.radius * 0.01 * (source->GetDiagonal() * 0.04));
    const int R = R0 < 2 ? 1 : R0;
    // No picture asks for a window this wide; its weight table alone would not fit in memory.
    if (R > (1 << 22))
        return false;
    // Weights fall off with the square of the distance, the centre at index R: R = 2 gives 1, 4,
    // 9, 4, 1.
    std::vector<double> w(2 * static_cast<std::size_t>(R) + 1);
    for (int d = 0; d <= R; ++d)
        w[R + d] = w[R - d] = static_cast<double>(R + 1 - d) * (R + 1 - d);
    const int T = fx::TruncToInt(params.threshold * 0.01 * 75);
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    const CDIBPtr work = factory ? factory->GetDIB(W, H, 24) : CDIBPtr();
    if (!work)
        return false;

    // The row work of a pass fills half of that pass's share. From 0 to 1 the middle m is 50, so
    // the first pass reports 0 to 25 and the second 50 to 75.
    const int s = static_cast<int>(params.progressStart * 100), e = static_cast<int>(params.progressEnd * 100);
    const int h = (s - e) / 2, m = s - h;
    const double step = (static_cast<double>(m - s) / std::max(H, 1)) * 0.5;
    const int pass = effect.m_pass;
    std::atomic<int> keepGoing{1};
    std::atomic<int> rows{0};
    // All three channels must differ by less than T. With T = 0 even the pixel itself fails, so
    // sum stays 0 and the pixel is copied unchanged.
    const auto close = [T](const BYTE* a, const BYTE* c) {
        return std::abs(a[0] - c[0]) < T && std::abs(a[1] - c[1]) < T && std::abs(a[2] - c[2]) < T;
    };
#pragma omp parallel for schedule(static)
    for (int y = 0; y < H; ++y) {
        if (!keepGoing.load(std::memory_order_relaxed))
            continue;
        const BYTE* in = source->GetScanLine(y);
        BYTE* out = work->GetScanLine(y);
        for (int j = 0; j < W; ++j) {
            const BYTE* c = in + 3 * j;
            double sum = 0, b = 0, g = 0, r = 0;
            for (int k = R; k >= std::max(1, R - j + 1); --k) {
                const BYTE* p = in + 3 * (j + k - R);
                // The walk ends at the first unlike pixel, so similar colours beyond an edge do
                // not leak in.
                if (!close(p, c))
                    break;
                sum += w[k], b += w[k] * p[0], g += w[k] * p[1], r += w[k] * p[2];
            }
            for (int k = R; k <= std::min(2 * R, R + W - 1 - j); ++k) {
                const BYTE* p = in + 3 * (j + k - R);
                if (!close(p, c))
                    break;
                sum += w[k], b += w[k] * p[0], g += w[k] * p[1], r += w[k] * p[2];
            }
            BYTE* o = out + 3 * j;
            if (sum > 0) {
                const double inv = 1.0 / sum;
                o[0] = static_cast<BYTE>(inv * b), o[1] = static_cast<BYTE>(inv * g), o[2] = static_cast<BYTE>(inv * r);
            } else {
                std::memcpy(o, c, 3);
            }
        }
        const int n = ++rows;
        // One thread reports, so the callback is not entered concurrently; n counts the finished
        // rows of all threads. A zero return makes the remaining rows skip, since a parallel loop
        // cannot be left with break.
        if (params.progress && omp_get_thread_num() == 0) {
            const int position = pass == 0 ? s + static_cast<int>(n * step) : s + (e - s) / 2 + static_cast<int>(n * step);
            if (!params.progress(params.progressUser, position, pass == 0 ? m : e))
                keepGoing = 0;
        }
    }
    if (!keepGoing)
        return false;
    const CDIBPtr turned = RotateDIB90(work, pass == 0 ? 90 : -90, params.progress, params.progressUser, 0.0, 1.0);
    if (!turned)
        return false;
    // Must be raised before the recursive call, which would otherwise take itself for the first
    // pass and recurse again.
    ++effect.m_pass;
    if (pass == 0)
        return SmartBlurPass(effect, output, turned, params);
    if (turned->GetWidth() != output->GetWidth() || turned->GetHeight() != output->GetHeight())
        return false;
    const std::size_t bytes = 3 * static_cast<std::size_t>(output->GetWidth());
    for (int y = 0; y < output->GetHeight(); ++y)
        std::memcpy(output->GetScanLine(y), turned->GetScanLine(y), bytes);
    return true;
}

CDIBPtr CSmartBlur::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CSmartBlurParams*>(&params);
    if (!block || !input)
        return output;
    CDIBPtr result = NewOutputLike(input, false);
    if (!result)
        return output;
    // A finished run leaves 2 here; without the reset the next run would do a single row pass and
    // turn the wrong way.
    m_pass = 0;
    if (SmartBlurPass(*this, result, input, *block))
        output = result;
    return output;
}
