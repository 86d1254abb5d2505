#pragma once
// Turns a picture by any angle about its centre into a new picture holding the whole turned picture
// (or one tile of it), with nearest, bilinear or bicubic sampling and a fill colour where the turned
// picture does not reach. Run it through CImageFilter::Apply with a CFreeAngleRotateParams.

#include "imaging/CImageFilter.h"
#include "platform/gdi/WinGdi.h"

class CFreeAngleRotateParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CFreeAngleRotateParams>(*this); }

    double Angle = 0.0;         ///< degrees; positive turns clockwise as displayed
    std::int32_t Interpolation = 2; ///< 0 nearest, 1 bilinear, else bicubic
    COLORREF FillColor = 0;
    std::int32_t SmoothBorder = 0; ///< bicubic only: mix the fill colour into the turned edge
    std::int32_t SourceTile = 0;   ///< the input is SourceTileRect of a picture of FullSize
    RECT SourceTileRect{0, 0, 0, 0};
    SIZE FullSize{0, 0};
    std::int32_t OutputTile = 0; ///< the result is OutputTileRect of the turned picture
    RECT OutputTileRect{0, 0, 0, 0};
};

class CFreeAngleRotate : public CImageFilter {
public:
    /// Accepts 8-bit grey, 24-bit and 64-bit input.
    CFreeAngleRotate();
    ~CFreeAngleRotate() override;

    /// The turned picture; null for another depth, a colour 8-bit input (format conversion off), an
    /// angle that is not a finite number, a target DIB of another depth or smaller than the result,
    /// a failed allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 21; }
    SIZE GetOutputSize(const CDIBPtr& input, const CFilterParams& params) const override;
    int GetNameResourceID() const override { return 8151; }
};

/// The bounding box of a width x height picture turned by the angle (degrees); (0, 0) for an angle
/// that is not a finite number.
SIZE GetRotatedSize(int width, int height, double angle);
/// Carries points (top-down) of an unturned width x height picture to their places in the picture
/// turned by the angle; points are left as they are for an angle that is not a finite number.
void RotatePoints(int width, int height, double angle, POINT* points, int count);
