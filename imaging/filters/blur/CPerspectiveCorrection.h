#pragma once
// The keystone warp: the source is mapped through the projective transform that takes its four
// corners to four given points, with nearest, bilinear or bicubic sampling. The same transform maps
// corner and outline points for the develop geometry and the crop tools.

#include "imaging/CImageFilter.h"

class CPerspectiveCorrectionParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override
    {
        return std::make_unique<CPerspectiveCorrectionParams>(*this);
    }

    /// Where the source's top-left, top-right, bottom-right and bottom-left corners land, in
    /// cornerFrame coordinates (origin top-left, y down). Not owned.
    const POINT* corners = nullptr;
    /// Non-zero: a position outside the source takes the output pixel's own position.
    int keepOutside = 0;
    /// With keepOutside 0 and bicubic sampling: outside positions are sampled too, the fill colour
    /// blending into the edge.
    int blendEdges = 0;
    COLORREF fillColor = 0;
    /// 0 nearest, 1 bilinear, 2 or more bicubic.
    int interpolation = 2;
    /// Only its width and height are used.
    RECT cornerFrame{0, 0, 0, 0};
    /// The output size when both are non-zero and no crop is set.
    SIZE outputSize{0, 0};
    /// Non-zero: only cropRect of the warped image, whose whole frame is fullRect.
    int useCrop = 0;
    RECT fullRect{0, 0, 0, 0};
    RECT cropRect{0, 0, 0, 0};
    /// Non-zero: warp even a quadrilateral that fails the validity test.
    int skipQuadCheck = 0;
};

class CPerspectiveCorrection : public CImageFilter {
public:
    /// 8-bit grey, 24-bit and 64-bit pictures.
    CPerspectiveCorrection();
    ~CPerspectiveCorrection() override;
    /// The warped picture; a copy of the source when the quadrilateral is rejected; null without
    /// corners, for an empty corner frame or output, an unsupported depth, a failed allocation or
    /// a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8157; }

private:
    int Warp(const CDIB& source, CDIB& target, const CPerspectiveCorrectionParams& params) const;

    // Normalised corners: x over the frame width, y up from the frame's bottom.
    double m_x[4] = {};
    double m_y[4] = {};
};

/// False for a quadrilateral (normalised corners, y up) whose turning angles show it is not convex
/// in the corner order: each edge's turn must stay below pi.
bool IsPerspectiveQuadValid(const double x[4], const double y[4]);

/// Maps picture points of a w x h source to where they land in the output, rounded; corners in
/// picture coordinates of a frame of that size.
void PerspectiveMapPoints(SIZE size, const POINT corners[4], POINT* points, int count);
/// The same on x and y arrays, unrounded; the corners as four x and four y values.
void PerspectiveMapPointArrays(SIZE size, const double cornerX[4], const double cornerY[4], double* x, double* y,
                               int count);
/// The inverse: output picture points back to the source points they come from, rounded.
void PerspectiveUnmapPoints(SIZE size, const POINT corners[4], POINT* points, int count);
