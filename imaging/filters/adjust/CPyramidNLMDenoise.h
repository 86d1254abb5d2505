#pragma once
// Pyramid patch-similarity noise reduction: luminance and colour noise apart. A colour picture is
// split into a luma and two colour-difference planes; each plane gets a hybrid median blended in,
// a Laplacian pyramid of up to four levels and, from the coarsest level up, a patch-similarity
// averaging of the picture reconstructed so far. The noise views show the amplified finest detail.

#include "imaging/CImageFilter.h"
#include "imaging/params/NoiseParams.h"

class CPyramidNLMDenoise : public CImageFilter {
public:
    /// Accepts 24-bit, 64-bit, 8-bit grey and 16-bit grey pictures.
    CPyramidNLMDenoise();
    ~CPyramidNLMDenoise() override;

    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 51; }
    int GetNameResourceID() const override { return 8159; }
};

/// The core on one 8-bit or 16-bit grey plane; the plane itself when there is nothing to do; null
/// on failure or a stop. With overwrite the plane's own pixels take the result.
CDIBPtr PyramidDenoiseCore(const CDIBPtr& plane, float amount, float blend, float prefilter, float searchRadius,
                           int patchRadius, int aggregate, int centredTable, int levelCap, ImagingProgress progress,
                           void* user, double start, double end, bool overwrite);
CDIBPtr PyramidDenoiseGrey(const CDIBPtr& plane, float d, float h, float o, int showNoise, ImagingProgress progress,
                           void* user, double start, double end, bool overwrite);
CDIBPtr PyramidDenoiseChroma(const CDIBPtr& plane, float d, float h, float o, ImagingProgress progress, void* user,
                             double start, double end, bool overwrite);
CDIBPtr PyramidDenoiseColor(const CDIBPtr& image, float dL, float hL, float oL, float dC, float hC, float oC,
                            int showLumaNoise, int showColorNoise, ImagingProgress progress, void* user, double start,
                            double end, bool overwrite);
/// Replaces the plane by mid-grey plus the finest detail times fine and the coarser detail times
/// coarse; 0 when stopped or failed.
int ShowPyramidNoise(const CDIBPtr& plane, float coarse, float fine, ImagingProgress progress, void* user);
