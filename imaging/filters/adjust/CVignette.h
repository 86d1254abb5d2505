#pragma once
// The vignette: a clear ellipse or rectangle around a chosen centre keeps the picture, the outside
// takes one colour or one of thirteen effects of the picture, and a soft band leads from one to
// the other. The shape mask and the band's outline are kept between renders.

#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"
#include "platform/gdi/WinGdi.h"

/// Runs outside effect 1, 3 to 13 of the table on the filter's source with the block the vignette
/// filled (null for the effects that take their defaults); the framework's effect appliers keep
/// their last result while the keep-cache flag and the block allow.
using VignetteEffectApplier = CDIBPtr (*)(CImageFilter& filter, const CDIBPtr& source, int operation,
                                          CFilterParams* block);
/// Puts other appliers in place of the framework's cached ones (tests hand in fakes); null brings
/// the cached ones back.
void SetVignetteEffectApplier(VignetteEffectApplier applier);

/// The measures of one render: centre, shape, transition band.
struct VignetteGeometry {
    int centreX = 0;
    int centreY = 0;
    int diameter = 0;
    int shapeWidth = 1;
    int shapeHeight = 1;
    int transition = 0;
};
VignetteGeometry GetVignetteGeometry(int width, int height, const CVignetteParams& params);

class CVignette : public CImageFilter {
public:
    CVignette();
    ~CVignette() override;
    /// The vignetted picture; null for a picture that is not 24-bit, an Operation outside 0..13, a
    /// failed effect, mask or allocation, or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    /// The worker over contiguous blocks; nonzero on success.
    int RenderVignette(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* inputHeader,
                       const BYTE* inputBits, const CVignetteParams& params);
    /// The 8-bit mask, 255 in the clear shape and 0 outside its band, (Ws + 2t) x (Hs + 2t); from the
    /// cache when it was built from the same values. Null when it cannot be made.
    CDIBPtr GetShapeMask(int shapeWidth, int shapeHeight, int transition, int round, ImagingProgress progress,
                         void* user);
    /// The 8-bit image of the band's two edges as light lines, from the cache likewise.
    CDIBPtr GetOutlineImage(int shapeWidth, int shapeHeight, int transition, int round);

    /// How many masks and outlines were built (not handed out from the cache) so far.
    int GetShapeMaskBuilds() const { return m_shapeMaskBuilds; }
    int GetOutlineBuilds() const { return m_outlineBuilds; }

private:
    struct CachedShape {
        CDIBPtr image;
        int shapeWidth = 0;
        int shapeHeight = 0;
        int transition = 0;
        int round = 0;
        bool Matches(int w, int h, int t, int r) const
        {
            return image && shapeWidth == w && shapeHeight == h && transition == t && round == r;
        }
    };
    CDIBPtr MakeOutsideEffect(const CVignetteParams& params);

    CachedShape m_ShapeMask;
    CachedShape m_Outline;
    int m_shapeMaskBuilds = 0;
    int m_outlineBuilds = 0;
};
