#pragma once
// Blurs every pixel by its own amount, taken from an 8-bit mask of the picture's size (0 leaves a
// pixel, 255 blurs it most): a horizontal and a vertical box step per pass, each over running sums
// with a fractional radius interpolated between two box widths, so the cost does not grow with the
// radius. The steps run as parallel loops over row or column chunks with a shared stop flag; only
// the thread of chunk 0 reports progress. The tilt-shift and lens-blur filters use it.

#include "imaging/CImageFilter.h"
#include "imaging/params/BlurParams.h"

class CVariableBlur : public CImageFilter {
public:
    CVariableBlur();
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 49; }
    int GetNameResourceID() const override { return 8152; }
    /// At most this many threads (tests compare thread counts); -1 for all.
    void SetThreadCap(int cap) { m_threadCap = cap; }

    int ProgressDone = 0;
    int ProgressTotal = 0;
};

/// The box radius a mask value asks for, as the passes compute it (float arithmetic).
float VariableBlurRadius(float strength, int passes, int maskValue);
