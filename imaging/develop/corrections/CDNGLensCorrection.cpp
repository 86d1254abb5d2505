#include "imaging/develop/corrections/CDNGLensCorrection.h"

#include "core/DeltaTimer.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/InterpolationKernels.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <vector>

namespace {

constexpr double kMostOffset = 1.0e7;

double Normaliser(double wf, double hf, double cx, double cy)
{
    const double x = std::max(std::fabs(wf - cx), std::fabs(cx));
    const double y = std::max(std::fabs(hf - cy), std::fabs(cy));
    return std::sqrt(x * x + y * y);
}

// Plane of each colour component (red, green, blue) for a warp of that many planes.
void PlanesOf(std::uint32_t planes, std::uint32_t out[3])
{
    if (planes <= 1) {
        out[0] = out[1] = out[2] = 0;
    } else if (planes == 2) {
        out[0] = out[2] = 0;
        out[1] = 1;
    } else {
        out[0] = 0;
        out[1] = 1;
        out[2] = 2;
    }
}

// The source positions of a destination row, a plane each, and whether each pixel's lie outside.
struct WarpRowPositions {
    std::vector<double> xs[3], ys[3];
    std::vector<BYTE> outside;

    void Resize(int width)
    {
        const std::size_t n = static_cast<std::size_t>(width);
        for (int k = 0; k < 3; ++k) {
            xs[k].resize(n);
            ys[k].resize(n);
        }
        outside.resize(n);
    }
};

} // namespace

CDNGLensCorrection::CDNGLensCorrection()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CDNGLensCorrection::~CDNGLensCorrection() = default;

CDIBPtr CDNGLensCorrection::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    DeltaTimer timer(u"**************************************************************CDNGLensCorrection");
    auto* block = dynamic_cast<CDNGLensCorrectionParams*>(&params);
    auto factory = CDIBFactory::Acquire();
    if (!block || !input.IsValid() || !factory)
        return output = CDIBPtr();
    if (block->Warp.IsNOPAll())
        return output = factory->CopyDIB(input);
    m_currentSource = input;
    CDIBPtr destination = block->outputDIB;
    if (destination.IsValid()) {
        if (destination->GetWidth() != input->GetWidth() || destination->GetHeight() != input->GetHeight() ||
            destination->GetBitCount() != input->GetBitCount())
            destination = CDIBPtr();
    } else {
        destination = factory->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount(),
                                      input->GetNumColors(), input->GetPalette());
    }
    if (destination.IsValid() && !ApplyWarp(destination, input, *block))
        destination = CDIBPtr();
    m_currentSource = CDIBPtr();
    return output = destination;
}

int CDNGLensCorrection::ApplyWarp(const CDIBPtr& destination, const CDIBPtr& source,
                                  const CDNGLensCorrectionParams& params)
{
    if (!destination.IsValid() || !source.IsValid())
        return 0;
    const int bits = source->GetBitCount();
    if ((bits != 24 && bits != 64) || destination->GetBitCount() != bits ||
        destination->GetWidth() != source->GetWidth() || destination->GetHeight() != source->GetHeight())
        return 0;
    const int w = source->GetWidth(), h = source->GetHeight();
    const double wf = params.FullWidth ? params.FullWidth : w;
    const double hf = params.FullHeight ? params.FullHeight : h;
    const dng_warp_params_rectilinear warp = params.Warp;
    const dng_point_real64 centre = warp.Center();
    const double cx = std::trunc(wf * centre.h), cy = std::trunc(hf * centre.v);
    const double R = Normaliser(wf, hf, cx, cy);
    if (!(R > 0) || !std::isfinite(R))
        return 0;
    const int colOffset = params.Region.left;
    const int rowOffset = params.FullHeight - params.Region.bottom;
    const bool radial = !warp.IsRadNOPAll();
    const bool tangential = !warp.IsTanNOPAll();
    std::uint32_t plane[3];
    PlanesOf(warp.planes, plane);
    const CDIBPtr contiguous = CopyDIBForProcessing(source);
    if (!contiguous.IsValid())
        return 0;
    std::vector<BYTE*> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<std::size_t>(y)] = contiguous->GetScanLine(y);
    const BYTE* base = contiguous->GetBits();
    const int stride = static_cast<int>(contiguous->GetStride());
    // One plane serves every colour: its position is worked out once, and a 24-bit row is
    // sampled in runs by the row sampler (the same bytes as pixel by pixel).
    const int distinct = warp.planes <= 1 ? 1 : 3;
    const bool runs = bits == 24 && distinct == 1;
    const CDIB& out = *destination.Get();
    std::atomic<int> cancelled{0};
    std::atomic<int> rowsDone{0};
    // Progress is reported from the calling thread only; read and written by that thread alone.
    int nextReport = 0;
    bool reported = false;
    // Rows in small chunks: a core taken by other work holds up only its chunk.
#pragma omp parallel for schedule(dynamic, 8) if (params.multiThread)
    for (int r = 0; r < h; ++r) {
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        thread_local WarpRowPositions at;
        at.Resize(w);
        std::fesetround(FE_DOWNWARD);
        BYTE* dst = out.GetScanLine(r);
        const double dy = (rowOffset + r - cy) / R;
        for (int c = 0; c < w; ++c) {
            const double dx = (colOffset + c - cx) / R;
            const double r2 = std::min(dx * dx + dy * dy, 1.0);
            bool outside = false;
            for (int k = 0; k < distinct; ++k) {
                const std::uint32_t p = plane[k];
                const double ratio = radial ? warp.EvaluateRatio(p, r2) : 1.0;
                dng_point_real64 t{};
                if (tangential)
                    t = warp.EvaluateTangential(p, r2, dng_point_real64{dy, dx}, dng_point_real64{dy * dy, dx * dx});
                const double x = std::clamp((ratio * dx + t.h) * R + cx - colOffset, -kMostOffset, kMostOffset);
                const double y = std::clamp((ratio * dy + t.v) * R + cy - rowOffset, -kMostOffset, kMostOffset);
                at.xs[k][static_cast<std::size_t>(c)] = x;
                at.ys[k][static_cast<std::size_t>(c)] = y;
                if (!(x >= 0 && x < w && y >= 0 && y < h))
                    outside = true;
            }
            at.outside[static_cast<std::size_t>(c)] = outside ? 1 : 0;
        }
        if (runs) {
            for (int c = 0; c < w; ++c) {
                BYTE* px = dst + static_cast<std::size_t>(c) * 3;
                if (at.outside[static_cast<std::size_t>(c)]) {
                    px[0] = px[1] = px[2] = 0;
                    continue;
                }
                int end = c + 1;
                while (end < w && !at.outside[static_cast<std::size_t>(end)])
                    ++end;
                InterpolateBicubicRow24(base, stride, px, w, h, at.xs[0].data() + c, at.ys[0].data() + c, end - c, 0,
                                        0);
                c = end - 1;
            }
        } else {
            for (int c = 0; c < w; ++c) {
                const std::size_t i = static_cast<std::size_t>(c);
                const int g = distinct == 1 ? 0 : 1, b = distinct == 1 ? 0 : 2;
                const double xr = at.xs[0][i], yr = at.ys[0][i];
                const double xg = at.xs[g][i], yg = at.ys[g][i];
                const double xb = at.xs[b][i], yb = at.ys[b][i];
                if (bits == 24) {
                    BYTE* px = dst + i * 3;
                    if (at.outside[i])
                        px[0] = px[1] = px[2] = 0;
                    else
                        InterpolateBicubicSplitRows24(rows.data(), px, w, h, xg, yg, xr, yr, xb, yb, 0, 0);
                } else {
                    WORD* px = reinterpret_cast<WORD*>(dst) + i * 4;
                    if (at.outside[i]) {
                        px[0] = px[1] = px[2] = 0;
                    } else {
                        const WORD alpha = px[3];
                        InterpolateBicubicSplit64(rows.data(), px, w, h, xg, yg, xr, yr, xb, yb, 0, 0);
                        px[3] = alpha;
                    }
                }
            }
        }
        std::fesetround(FE_TONEAREST);
        const int done = rowsDone.fetch_add(1) + 1;
        if (omp_get_thread_num() == 0 && params.progress && done >= nextReport) {
            reported = true;
            nextReport = done + 100;
            if (!params.progress(params.progressUser, done, h))
                cancelled = 1;
        }
    }
    // A small picture may be done before the calling thread takes a chunk: it still hears of the
    // end and may cancel.
    if (!reported && !cancelled.load() && params.progress && !params.progress(params.progressUser, h, h))
        cancelled = 1;
    return cancelled.load() ? 0 : 1;
}

void CDNGLensCorrection::CalcSourceRect(const RECT& destination, RECT* source, const CDNGLensCorrectionParams& params)
{
    DeltaTimer timer(u"SourceRect Calc");
    if (!source)
        return;
    const RECT& d = destination;
    const double wf = params.FullWidth ? params.FullWidth : d.right - d.left;
    const double hf = params.FullHeight ? params.FullHeight : d.bottom - d.top;
    const dng_point_real64 centre = params.Warp.Center();
    const double cx = std::trunc(wf * centre.h), cy = std::trunc(hf * centre.v);
    const double R = Normaliser(wf, hf, cx, cy);
    RECT result = d;
    if (R > 0 && std::isfinite(R)) {
        const int stepY = std::max<int>(1, (d.bottom - d.top) / 2);
        const int stepX = std::max<int>(1, (d.right - d.left) / 2);
        for (LONG y = d.top; y <= d.bottom; y += stepY) {
            for (LONG x = d.left; x <= d.right; x += stepX) {
                const double dx = (x - cx) / R, dy = (y - cy) / R;
                const double r2 = std::min(dx * dx + dy * dy, 1.0);
                const double ratio = params.Warp.EvaluateRatio(0, r2);
                const double mx = std::clamp(std::trunc(ratio * dx * R + cx), -kMostOffset, kMostOffset);
                const double my = std::clamp(std::trunc(ratio * dy * R + cy), -kMostOffset, kMostOffset);
                result.left = std::min<LONG>(result.left, static_cast<LONG>(mx));
                result.right = std::max<LONG>(result.right, static_cast<LONG>(mx));
                result.top = std::min<LONG>(result.top, static_cast<LONG>(my));
                result.bottom = std::max<LONG>(result.bottom, static_cast<LONG>(my));
            }
        }
    }
    result.left = std::max<LONG>(result.left - 5, 0);
    result.top = std::max<LONG>(result.top - 5, 0);
    result.right = std::min<LONG>(result.right + 5, static_cast<LONG>(wf));
    result.bottom = std::min<LONG>(result.bottom + 5, static_cast<LONG>(hf));
    *source = result;
}
