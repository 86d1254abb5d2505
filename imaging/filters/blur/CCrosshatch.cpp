/*
 * Runs a fixed 5 x 5 matrix through a local CConvolve, taking nothing from the caller's parameters
 * but the progress callback. The first construction registers the strip filter factory.
 */
#include "imaging/filters/blur/CCrosshatch.h"

#include "imaging/filters/blur/CConvolve.h"

#include <mutex>

namespace {

// Rows in matrix order; the weights sum to 5, so the normalisation divides by 5.
constexpr std::int32_t kCrosshatch[25] = {
    1, 0, -1, 0, 1, //
    0, 0, 1,  0, 0, //
    -1, 1, 1, 1, -1, //
    0, 0, 1,  0, 0, //
    1, 0, -1, 0, 1,
};

} // namespace

CCrosshatch::CCrosshatch()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(12, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CCrosshatch>()); });
    });
}

CCrosshatch::~CCrosshatch() = default;

CDIBPtr CCrosshatch::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CConvolve convolve;
    CConvolveParams block;
    // matrixSize must match this table, because ConvolveRows reads matrixSize squared weights from
    // the pointer. The table is symmetric, so row order does not matter.
    block.weights = kCrosshatch;
    block.matrixSize = 5;
    block.progress = params.progress;
    block.progressUser = params.progressUser;
    output = convolve.Apply(output, input, block);
    return output;
}
