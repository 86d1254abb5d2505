#pragma once
// Convolution of a 24-bit picture with an odd square matrix of integer weights, each channel on
// its own, normalised by the divisor or the weights' sum, then offset and clamped. The border band
// the matrix cannot cover sees a window filled with its own pixel. Rows run on the thread team.

#include "imaging/CImageFilter.h"
#include "imaging/params/ConvolutionParams.h"

class CConvolve : public CImageFilter {
public:
    CConvolve();
    ~CConvolve() override;
    /// A new convolved buffer; null for input that is not 24-bit, an even or missing matrix, a
    /// picture narrower or lower than the matrix, no memory or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 4; }
    int GetNameResourceID() const override { return 8142; }
};

/// The worker. Reads weights (matrixSize x matrixSize, row by row, the first row weighing the
/// storage row below the centre), divisor, offset (added after the division) and copyBorder, which
/// copies the input's border band into the output after the pass. Progress (user, row, height) from the
/// team's first thread; 1 done, 0 refused or cancelled.
int ConvolveRows(const CDIBPtr& output, const CDIBPtr& input, const CConvolveParams& params);
