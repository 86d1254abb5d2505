#pragma once
// Lens blur: every pixel the mean of the pixels under an aperture-shaped kernel, highlights entering
// amplified so they grow into bright discs or polygons. With a depth mask each pixel picks its own
// kernel size, 0 to 13 in focus, and the in-focus zone is rebuilt from the full-resolution picture.
// Large pictures are blurred at a reduced working size.

#include "imaging/CImageFilter.h"
#include "imaging/params/ConvolutionParams.h"

#include <vector>

class CLensBlur : public CImageFilter {
public:
    CLensBlur();
    ~CLensBlur() override;
    /// The blurred picture; null on failure or cancel (also in depth mode while no variable blur or
    /// denoiser is installed).
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 54; }
    int GetNameResourceID() const override { return 8204; }
};

/// One kernel of the ladder: 8-bit grey, square, samples 0 or 1.
struct LensKernel {
    CDIBPtr picture;
    int count = 0;
    int side = 0;
};

/// The aperture as an 8-bit grey square of the side, 0 or 255, turned by 180 degrees; a bitmap the
/// bundle lacks falls back to the circle. Null for a shape outside 0..20 or no memory.
CDIBPtr BuildApertureKernel(int shape, int side);
/// Appends kernels of sides 3, 5, 7 ... up to the kernel's own side (the 3 x 3 always full).
bool BuildKernelLadder(std::vector<LensKernel>& ladder, const CDIBPtr& kernel);
/// The main pass over the working picture; false on failure or cancel.
bool LensBlurPass(const CDIBPtr& output, const CDIBPtr& input, const CLensBlurParams& params);
/// The smallest working size at which the kernel side reaches floor pixels.
SIZE GetMinimumWorkingSize(const CLensBlurParams& params, const CDIBPtr& picture, int floor);
