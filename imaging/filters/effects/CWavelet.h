#pragma once
// Wavelet smoothing of the brightness: the luminance is split into detail layers (an undecimated,
// hole-spaced decomposition), and in each layer a detail is replaced by its neighbourhood's mean
// where that neighbourhood varies less than a threshold. Colour differences pass untouched.

#include "imaging/CImageFilter.h"
#include "imaging/params/NoiseParams.h"

#include <vector>

class CWavelet : public CImageFilter {
public:
    CWavelet();
    ~CWavelet() override;
    /// A new picture; null when the output or the working planes cannot be had.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 44; }
    int GetStripOverlap(int, const CFilterParams&) const override { return 16; }

    /// Decomposes channel c of the picture plane P (three floats a pixel) and adds the kept details
    /// and the coarse residual to R. Uses the width, height and levels of the current run.
    void WaveletSmooth(std::vector<float>& P, std::vector<float>& R, double threshold, int c);

private:
    int m_width = 0;
    int m_height = 0;
    int m_levels = 0;
    double m_threshold = 0.0;
};

/// Position i folded into 0 .. size - 1 by reflecting about the first and last positions as often
/// as it takes.
int MirrorIndex(long long i, int size);
