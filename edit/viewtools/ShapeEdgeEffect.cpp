/*
 * Runs a shape's picture through one imaging filter, or shades an image with a relief made from
 * the shape's mask. ApplyShapeEdgeEffect converts the shape to the format the filters are given,
 * lets Filtered pick and set up the filter, and converts a mask back afterwards. The emboss path
 * is separate: BlurShapeMask softens the mask and ShadeWithRelief turns it into light and dark on
 * the image. The two steps can be called apart, so a caller may keep the blurred mask and shade
 * again with another light.
 */
#include "edit/viewtools/ShapeEdgeEffect.h"

#include "imaging/CDIB.h"
#include "imaging/CompositeDIB.h"
#include "imaging/filters/blur/CEmboss.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/filters/blur/CBlinds.h"
#include "imaging/filters/blur/CDauber.h"
#include "imaging/filters/blur/CFurryEdges.h"
#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/CRipple.h"
#include "imaging/filters/blur/CScatteredTiles.h"
#include "imaging/filters/blur/CShift.h"
#include "imaging/filters/blur/CSpread.h"
#include "imaging/filters/blur/CSwirl.h"
#include "imaging/filters/blur/CWeave.h"
#include "imaging/params/ArtisticParams.h"
#include "imaging/params/ConvolutionKernel.h"
#include "imaging/params/EffectsParams.h"
#include "imaging/params/GeometryParams.h"

#include <algorithm>

namespace {

// The filter object lives for this one call, and the picture comes from what Apply returns, which
// may be null on failure.
template <class Filter, class Params> CDIBPtr Run(const CDIBPtr& input, Params& params)
{
    Filter filter;
    CDIBPtr out;
    return filter.Apply(out, input, params);
}

// The meaning of p1 and p2 changes with the kind, so values set for one kind do not carry over to
// another. Random seeds are constants, so a repeated render does not bring a new seed. An unknown
// kind gives a null picture, which the caller turns into the unchanged shape.
CDIBPtr Filtered(const CDIBPtr& input, const ShapeEdgeEffect& e)
{
    switch (e.kind) {
    case 0: {
        CDauberParams p;
        p.StrokeLength = e.p1;
        p.StrokeDensity = e.p2;
        p.KeepSource = 1;
        p.FillColor = 0;
        p.RandomSeed = 1;
        return Run<CDauber>(input, p);
    }
    case 1: {
        CScatteredTilesParams p;
        p.TileWidth = e.p1;
        p.TileHeight = e.p1;
        p.SquareTiles = 1;
        p.Scatter = e.p2;
        p.GroutColor = 0;
        p.RandomSeed = 10;
        return Run<CScatteredTiles>(input, p);
    }
    case 2: {
        CGaussianBlurParams p;
        p.Radius = static_cast<float>(e.p1);
        p.IntegerKernel = 1;
        return Run<CGaussianBlur>(input, p);
    }
    case 3: {
        CSpreadParams p;
        p.HorizontalSpread = e.p1;
        p.VerticalSpread = e.p1;
        p.RandomSeed = 1;
        return Run<CSpread>(input, p);
    }
    case 4: {
        CFurryEdgesParams p;
        p.Frequency = e.p1;
        p.Threshold = 40;
        p.FurLength = e.p2;
        p.EdgeDetectFilter = NamedKernel(3);
        p.UseOriginalFurryEdgesColor = 0;
        p.FurryEdgesColor = e.colour;
        // The sense is reversed here: flag 0 keeps the original background, any other value uses
        // BGColor.
        p.UseOriginalBGColor = e.flag == 0 ? 1 : 0;
        p.BGColor = 0;
        // A quarter turn back, wrapped to stay non-negative: 30 becomes -60 and then 300, while
        // 120 becomes 30.
        const int angle = e.angle - 90;
        p.Angle = angle < 0 ? angle + 360 : angle;
        p.Variance = 20;
        p.RandomSeed = 1;
        return Run<CFurryEdges>(input, p);
    }
    case 5: {
        CRippleParams p;
        p.CenterX = 500;
        p.CenterY = 500;
        p.Amplitude = e.p1;
        p.Wavelength = e.p2;
        p.Shading = 1;
        p.DisplaceX = 1;
        p.DisplaceY = 1;
        p.KeepOutside = 0;
        p.OutsideColor = 0;
        return Run<CRipple>(input, p);
    }
    case 6: {
        CShiftParams p;
        // A half turn back without wrapping, so the filter receives negative angles for anything
        // below 180: 90 is passed as -90. Kind 8 does the same.
        p.Angle = e.angle - 180;
        p.ShiftAmount = e.p1;
        p.BandWidth = e.p2;
        p.FillFromSource = 1;
        p.FillColor = 0;
        p.RandomSeed = 10;
        return Run<CShift>(input, p);
    }
    case 7: {
        CSwirlParams p;
        p.CenterX = 500;
        p.CenterY = 500;
        p.SwirlRadius = 600;
        p.Twist = e.p1;
        p.Falloff = 6;
        p.DisplaceX = 1;
        p.DisplaceY = 1;
        p.KeepOutside = 0;
        p.OutsideColor = 0;
        return Run<CSwirl>(input, p);
    }
    case 8: {
        CBlindsParams p;
        p.Angle = e.angle - 180;
        p.SlatWidth = e.p1;
        p.Opacity = e.p2;
        p.SlatColor = 0;
        return Run<CBlinds>(input, p);
    }
    case 9: {
        CPixelateParams p;
        p.CellWidth = e.p1;
        p.CellHeight = e.p2;
        p.SquareCells = e.flag;
        return Run<CPixelate>(input, p);
    }
    case 10: {
        CWeaveParams p;
        p.StripWidth = e.p1;
        p.GapWidth = e.p2;
        p.GapColor = 0;
        return Run<CWeave>(input, p);
    }
    default: return {};
    }
}

} // namespace

// Each failure returns the very pointer passed in, so a caller can tell that nothing was applied
// only by comparing pointers.
CDIBPtr ApplyShapeEdgeEffect(const CDIBPtr& shape, const ShapeEdgeEffect& effect)
{
    if (!shape.IsValid())
        return shape;
    // Noted before the conversion, because the filter's output no longer shows that the shape was
    // a mask.
    const bool mask = shape->GetBitCount() == 8;
    const CDIBPtr input = ConvertDIBPixelFormat(shape, 40, nullptr, nullptr, nullptr, 0);
    if (!input.IsValid())
        return shape;
    CDIBPtr result = Filtered(input, effect);
    // A result of another size is dropped, so callers can rely on the shape's own dimensions.
    if (!result.IsValid() || result->GetWidth() != shape->GetWidth() || result->GetHeight() != shape->GetHeight())
        return shape;
    if (mask) {
        result = ConvertDIBPixelFormat(result, 72, nullptr, nullptr, nullptr, 0);
        if (!result.IsValid())
            return shape;
    }
    return result;
}

// Mirrors the angle within its half turn: 45 becomes 135 and 225 becomes 315. At the edges 0
// becomes 180, and 180 becomes 360 rather than 0.
int ConvertEmbossAngle(int angle)
{
    if (angle < 0)
        return angle;
    if (angle < 180)
        return 180 - angle;
    if (angle < 360)
        return 540 - angle;
    return angle;
}

CDIBPtr BlurShapeMask(const CDIBPtr& mask, int radius)
{
    if (!mask.IsValid() || mask->GetBitCount() != 8)
        return {};
    radius = std::clamp(radius, 0, 1000);
    // The caller's own mask is handed back here, not a copy, so writing to the result would change
    // the mask too.
    if (radius == 0)
        return mask;
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = static_cast<float>(radius);
    params.IntegerKernel = 1;
    CDIBPtr target;
    CDIBPtr blurred = blur.Apply(target, mask, params);
    if (!blurred.IsValid() || blurred->GetBitCount() != 8)
        return {};
    return blurred;
}

// The image's pixels change although the pointer is const. Each false return comes before the
// shading, so the image is then untouched.
bool ShadeWithRelief(const CDIBPtr& image, const CDIBPtr& blurredMask, int lightAngle, int elevation, int depth)
{
    if (!image.IsValid() || !blurredMask.IsValid() || image->GetBitCount() != 24 ||
        blurredMask->GetWidth() != image->GetWidth() || blurredMask->GetHeight() != image->GetHeight())
        return false;
    CEmboss emboss;
    CEmbossParams params;
    params.Azimuth = ConvertEmbossAngle(lightAngle);
    params.Elevation = elevation;
    params.Depth = depth;
    params.RestoreFormat = 1;
    CDIBPtr target;
    const CDIBPtr relief = emboss.Apply(target, blurredMask, params);
    if (!relief.IsValid() || relief->GetWidth() != image->GetWidth() || relief->GetHeight() != image->GetHeight())
        return false;
    ApplyEmbossShading(image, relief);
    return true;
}

bool EmbossShape(const CDIBPtr& image, const CDIBPtr& mask, int lightAngle, int blurRadius, int elevation, int depth)
{
    // A failed blur arrives as a null mask, which ShadeWithRelief rejects, so it needs no check
    // here.
    return ShadeWithRelief(image, BlurShapeMask(mask, blurRadius), lightAngle, elevation, depth);
}
