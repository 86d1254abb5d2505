/*
 * Passes the input to CConvolve with a fixed kernel, along with the caller's progress range.
 */
#include "imaging/filters/effects/CEdgeDetect.h"

#include "imaging/filters/blur/CConvolve.h"

CEdgeDetect::CEdgeDetect()
{
    m_acceptedFormats = {PF_RGB24};
}

CEdgeDetect::~CEdgeDetect() = default;

CDIBPtr CEdgeDetect::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    output = CDIBPtr();
    CConvolveParams kernel;
    // The weights add up to 0: a flat area of 100 gives 8 * 100 - 8 * 100 = 0.
    kernel.Values = {1, 1, 1, 1, -8, 1, 1, 1, 1};
    kernel.KernelSize = 3;
    kernel.Divisor = 1;
    kernel.Bias = 0;
    kernel.progress = params.progress;
    kernel.progressUser = params.progressUser;
    kernel.progressStart = params.progressStart;
    kernel.progressEnd = params.progressEnd;
    CConvolve convolve;
    return convolve.Apply(output, input, kernel);
}
