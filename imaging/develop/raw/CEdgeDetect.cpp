/*
 * Runs a 3 by 3 convolution whose weights sum to 0, so flat areas give 0, and passes the caller's
 * progress settings on.
 */
#include "imaging/develop/raw/CEdgeDetect.h"

#include "imaging/filters/blur/CConvolve.h"

CDIBPtr CEdgeDetect::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CConvolve convolve;
    CConvolveParams kernel;
    kernel.defaultWeights = {1, 1, 1, 1, -8, 1, 1, 1, 1};
    // Points into this same block, so it must outlive the convolution.
    kernel.weights = kernel.defaultWeights.data();
    kernel.matrixSize = 3;
    kernel.progress = params.progress;
    kernel.progressUser = params.progressUser;
    kernel.progressStart = params.progressStart;
    kernel.progressEnd = params.progressEnd;
    output = CDIBPtr();
    return convolve.Apply(output, input, kernel);
}
