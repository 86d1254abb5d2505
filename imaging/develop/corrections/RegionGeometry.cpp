/*
 * Carries a rectangle of the developed picture back to the source pixels it needs, and renders
 * such pixels forward into the finished region. MapViewRectToSource undoes the geometry from last
 * to first: crop, perspective or straightening, lens, quarter turns, stored row order.
 * RenderGeometryRegion runs the steps forward, with vignetting first and clone and heal before the
 * crop, and keeps the image, its rectangle and the whole picture's size in step. Order, rounding
 * and lens scale therefore have to agree in both directions. Perspective and strokes go through
 * the function table of GetCorrectionServices.
 */
#include "imaging/develop/corrections/RegionGeometry.h"

#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDevelopParams.h"
#include "imaging/RotateDIB.h"
#include "imaging/RotateFlipKernels.h"
#include "imaging/develop/corrections/CDistortionCorrection.h"
#include "imaging/develop/corrections/CVignetteCorrection.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"
#include "imaging/develop/corrections/DevelopStageCaches.h"
#include "imaging/develop/corrections/LensModel.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

int RightAngle(int angle)
{
    // The remainder keeps the sign of the angle in C++, so 360 is added before the second one: -90
    // becomes 270.
    return ((angle % 360) + 360) % 360;
}

LONG Round(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The clamp comes before the cast because converting an out-of-range double to LONG is
    // undefined. In the default rounding mode halves go to the even number, so 2.5 gives 2.
    return static_cast<LONG>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// Takes precedence over StraightenActive: both directions test this first and run the separate
// straightening step only when it is false.
bool PerspectiveActive(const CDevelopParams& s)
{
    const auto& p = s.Perspective;
    return p.Active && (p.Vertical || p.Horizontal || p.TrapezoidH || p.TrapezoidV);
}

bool StraightenActive(const CDevelopParams& s)
{
    return s.Rotation.Active && s.Rotation.StraightenAngle != 0.0 && std::isfinite(s.Rotation.StraightenAngle);
}

bool CropActive(const CDevelopParams& s)
{
    const auto& c = s.Crop;
    // A crop that covers the full 0 to 1 range counts as none, which spares the offset and the
    // cut.
    return c.Active && (c.Left != 0.0 || c.Top != 0.0 || c.Right != 1.0 || c.Bottom != 1.0);
}

// The bounding box of points taken as inclusive pixels, back to an exclusive rectangle, one pixel
// wider on every side.
RECT BoundInflated(const POINT* p, int count)
{
    RECT r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, p[i].x);
        r.top = std::min(r.top, p[i].y);
        r.right = std::max(r.right, p[i].x);
        r.bottom = std::max(r.bottom, p[i].y);
    }
    // On the right and bottom, one of the two pixels turns the inclusive edge into an exclusive
    // one and the other is the margin. Points (10, 20) and (19, 29) give 9, 19, 21, 31.
    return RECT{r.left - 1, r.top - 1, r.right + 2, r.bottom + 2};
}

void Corners(const RECT& r, POINT out[4])
{
    // The corners are the outermost pixels themselves, hence the -1; BoundInflated relies on that
    // when it adds the pixel back.
    out[0] = {r.left, r.top};
    out[1] = {r.right - 1, r.top};
    out[2] = {r.right - 1, r.bottom - 1};
    out[3] = {r.left, r.bottom - 1};
}

} // namespace

int RegionQuarterTurn(const CDevelopParams& settings, const SourceOrientation& orientation)
{
    int turn = 0;
    switch (settings.Rotation.Rotate90) {
    case 1: turn = 90; break;
    case 2: turn = 180; break;
    case -1: turn = -90; break;
    default: break;
    }
    if (!settings.Rotation.Active)
        turn = 0;
    // The RAW's own angle counts even when the rotation group is inactive. The sum can be negative
    // or reach 360 and more, so callers pass it through RightAngle before using it.
    return turn + orientation.rawAngle;
}

RECT MapViewRectToSource(const CDevelopParams& settings, SIZE sourceSize, const RECT& developed,
                         const SourceOrientation& orientation)
{
    const auto& services = orquil::corrections::GetCorrectionServices();
    RECT rect = developed;
    const int d = RegionQuarterTurn(settings, orientation);
    // The lens, perspective and straightening steps all work in the frame after the quarter turns,
    // so this size, not sourceSize, is their reference.
    const SIZE rotated = RotateSize(sourceSize, RightAngle(d));
    // 2. The size before the crop.
    SIZE beforeCrop = rotated;
    POINT quad[4]{};
    bool haveQuad = false;
    if (PerspectiveActive(settings)) {
        SIZE after{};
        // When no quadrilateral can be had, beforeCrop stays at the turned size and step 4 leaves
        // the rectangle as it is.
        haveQuad = services.perspectiveQuad && services.perspectiveQuad(rotated, settings, quad, &after);
        if (haveQuad)
            beforeCrop = after;
    } else if (StraightenActive(settings)) {
        beforeCrop = StraightenedSize(rotated, settings.Rotation.StraightenAngle);
    }
    // 3. Crop.
    if (CropActive(settings)) {
        // Crop edges are fractions of the picture before the crop. With a width of 4000 and Left =
        // 0.25, a developed x of 100 becomes 1100. RenderGeometryRegion subtracts the same rounded
        // offset through CropOffset.
        const LONG dx = Round(beforeCrop.cx * settings.Crop.Left), dy = Round(beforeCrop.cy * settings.Crop.Top);
        rect = RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
    // 4. Perspective, or straightening.
    if (PerspectiveActive(settings)) {
        if (haveQuad && services.perspectiveUnmap) {
            POINT corners[4];
            Corners(rect, corners);
            services.perspectiveUnmap(rotated, quad, corners, 4);
            rect = BoundInflated(corners, 4);
        }
    } else if (StraightenActive(settings)) {
        POINT corners[4];
        Corners(rect, corners);
        const double theta = settings.Rotation.StraightenAngle;
        // The straightening is undone with the opposite angle, kept non-negative: 5 becomes 355
        // and -5 becomes 5. The points start in the enlarged straightened frame and end in the
        // turned one.
        RotatePointsByAngle(beforeCrop, rotated, -theta >= 0 ? -theta : -theta + 360.0, corners, 4);
        rect = BoundInflated(corners, 4);
    }
    // 5. Lens distortion: corners and edge midpoints, with the scale every lens step uses.
    const int n = settings.LensDistortion.nCorrection;
    if (settings.LensDistortion.bActive && n != 0) {
        // The radial change bends straight edges, so the farthest source pixel may belong to the
        // middle of an edge and not to a corner; four corners alone could give too small a box.
        const LONG mx = (rect.left + rect.right - 1) / 2, my = (rect.top + rect.bottom - 1) / 2;
        POINT p[8];
        Corners(rect, p);
        p[4] = {mx, rect.top};
        p[5] = {rect.right - 1, my};
        p[6] = {mx, rect.bottom - 1};
        p[7] = {rect.left, my};
        // The sign of n goes into the model and its size into the amount, so k comes out as n x
        // 0.01 either way: -30 becomes amount 30 with model 1, which is k = -0.3.
        LensUncorrectPoints(rotated, std::abs(n), n < 0 ? 1 : 0,
                            LensCorrectionScale(n, rotated, settings.LensDistortion.bLegacyScaleCalculation != 0), p,
                            8);
        rect = BoundInflated(p, 8);
    }
    // 6. Quarter turns back.
    if (RightAngle(d) != 0) {
        // A quarter turn keeps the rectangle upright, so two opposite corners are enough. They may
        // swap sides, which is why the minimum and maximum are taken again before the exclusive
        // edge is restored.
        POINT c[2] = {{rect.left, rect.top}, {rect.right - 1, rect.bottom - 1}};
        RotatePoints(rotated, RightAngle(-d), c, 2);
        rect = RECT{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x) + 1,
                    std::max(c[0].y, c[1].y) + 1};
    }
    // 7. Rows stored bottom-up: rows [top, bottom) are rows [H - bottom, H - top) of the stored
    // picture (the render flips them back the same way).
    if (orientation.bottomUp) {
        // With a height of 100, rows 10 to 30 become rows 70 to 90; top and bottom change places
        // so that top stays the smaller.
        const LONG h = sourceSize.cy;
        rect = RECT{rect.left, h - rect.bottom, rect.right, h - rect.top};
    }
    // 8.
    rect.left = std::clamp<LONG>(rect.left, 0, sourceSize.cx);
    rect.right = std::clamp<LONG>(rect.right, 0, sourceSize.cx);
    rect.top = std::clamp<LONG>(rect.top, 0, sourceSize.cy);
    rect.bottom = std::clamp<LONG>(rect.bottom, 0, sourceSize.cy);
    // Each edge was clamped by itself, so a rectangle lying wholly outside the source comes back
    // empty, with both edges on the same border.
    return rect;
}

bool FillRegionDistortionParams(const CDevelopParams& settings, SIZE sourceSize, const RECT& rect, bool plainGeometry,
                                COLORREF fillColour, double zoom, bool isRaw, CDistortionCorrectionParams* params)
{
    if (!params)
        return false;
    const auto& ld = settings.LensDistortion;
    const auto& ca = settings.ChromaticAberration;
    // An inactive lens group is treated as amount 0, so the aberration part can still run alone,
    // at scale 100.
    const int n = ld.bActive ? ld.nCorrection : 0;
    const bool aberration = ca.bActive && (ca.nRedCyan || ca.nBlueYellow || ca.nDefringeStrength);
    if (n == 0 && !aberration)
        return false;
    // The block is built locally and copied out at the end, so a false return leaves the caller's
    // params untouched.
    CDistortionCorrectionParams p;
    p.Amount = std::abs(n);
    p.Model = n < 0 ? 1 : 0;
    // The two border switches are opposites: a plain geometry render smooths its border, and other
    // renders set KeepOwnPixel instead.
    p.KeepOwnPixel = plainGeometry ? 0 : 1;
    p.SmoothBorder = plainGeometry ? 1 : 0;
    p.FillColor = fillColour;
    // One scale rule for every lens step, so that the region meets the whole picture's geometry.
    p.Scale = n == 0 ? 100 : LensCorrectionScale(n, sourceSize, ld.bLegacyScaleCalculation != 0);
    p.UseRegion = 1;
    p.FullSize = sourceSize;
    p.Region = rect;
    p.sizeScale = static_cast<float>(zoom);
    p.progress = settings.progress;
    p.progressUser = settings.progressUser;
    if (aberration) {
        p.RedCyan = ca.nRedCyan;
        p.BlueYellow = ca.nBlueYellow;
        // Defringe values are left out for RAW, while the two colour shifts are passed on for both
        // kinds of source.
        if (!isRaw) {
            p.DefringeStrength = ca.nDefringeStrength;
            p.DefringeRadius = ca.nDefringeRadius;
            p.DefringeColor = ca.nDefringeColor;
        }
    }
    *params = p;
    return true;
}

// Each non-zero setting builds a target quadrilateral from the full picture's corners and hands it
// to the service together with the same x and y. The effects therefore stack in the order
// horizontal, vertical, trapezoidH, trapezoidV, and swapping blocks could change the result.
// Without the service the points stay as they were.
void AdjustPerspectiveQuad(double x[4], double y[4], SIZE size, int horizontal, int vertical, int trapezoidH,
                           int trapezoidV)
{
    const auto apply = orquil::corrections::GetCorrectionServices().applyTargetQuad;
    if (!apply || !x || !y)
        return;
    const double W = size.cx, H = size.cy;
    const double bx[4] = {0, W, W, 0}, by[4] = {0, 0, H, H};
    if (horizontal) {
        // With horizontal = 50 and H = 1000, u is 200 and w about 16.7: the right side shrinks to
        // 183.3..816.7 and the left grows to -16.7..1016.7. A negative value shrinks the left side
        // instead.
        const double u = horizontal * H * 0.004, w = std::fabs(u / 12);
        const double ty[4] = {by[0] - std::min(u, 0.0) - w, by[1] + std::max(u, 0.0) - w, by[2] - std::max(u, 0.0) + w,
                              by[3] + std::min(u, 0.0) + w};
        apply(size, bx, ty, x, y);
    }
    if (vertical) {
        // The same construction across the width: a positive value narrows the bottom edge and
        // slightly widens the top, a negative one does the reverse.
        const double f = vertical * W * 0.004, w = std::fabs(f / 12);
        const double tx[4] = {bx[0] - std::min(f, 0.0) - w, bx[1] + std::min(f, 0.0) + w, bx[2] - std::max(f, 0.0) + w,
                              bx[3] + std::max(f, 0.0) - w};
        apply(size, tx, by, x, y);
    }
    if (trapezoidH) {
        // This is a sideways shear: the top edge moves by i and the bottom edge by -i. With
        // trapezoidH = 50 and W = 1000 that is 100 pixels each way.
        const double i = trapezoidH * W * 0.002;
        const double tx[4] = {bx[0] + i, bx[1] + i, bx[2] - i, bx[3] - i};
        apply(size, tx, by, x, y);
    }
    if (trapezoidV) {
        // The vertical shear moves the left side up by j and the right side down by j, for a
        // positive value.
        const double j = trapezoidV * H * 0.002;
        const double ty[4] = {by[0] - j, by[1] + j, by[2] + j, by[3] - j};
        apply(size, bx, ty, x, y);
    }
}

void RotateQuad(double x[4], double y[4], double angle)
{
    if (!x || !y || !std::isfinite(angle))
        return;
    // The pivot is the middle of the bounding box, not the mean of the four points, so an uneven
    // quadrilateral turns about the centre of its extent.
    const double cx = (*std::min_element(x, x + 4) + *std::max_element(x, x + 4)) / 2;
    const double cy = (*std::min_element(y, y + 4) + *std::max_element(y, y + 4)) / 2;
    const double a = angle * std::numbers::pi * 0.005555555555555556;
    const double c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; ++i) {
        const double dx = x[i] - cx, dy = y[i] - cy;
        // Both offsets were taken before x[i] is overwritten, since y needs the old dx. With y
        // pointing down, a positive angle turns clockwise: corner (0, 0) of a 100 x 50 box turned
        // by 90 goes to (75, -25).
        x[i] = cx + dx * c - dy * s;
        y[i] = cy + dx * s + dy * c;
    }
}

void NormalizeQuad(POINT points[4])
{
    if (!points)
        return;
    // The smallest x and y may come from different points, so afterwards no point need lie at (0,
    // 0) itself. Negative minima are handled too: -25 shifts everything by +25.
    LONG mx = points[0].x, my = points[0].y;
    for (int i = 1; i < 4; ++i) {
        mx = std::min(mx, points[i].x);
        my = std::min(my, points[i].y);
    }
    for (int i = 0; i < 4; ++i)
        points[i] = {points[i].x - mx, points[i].y - my};
}

namespace {

// size is the picture's size before the turn; the result lies in the turned frame.
RECT RotateRect(const RECT& r, SIZE size, int angle)
{
    POINT c[2] = {{r.left, r.top}, {r.right - 1, r.bottom - 1}};
    RotatePoints(size, RightAngle(angle), c, 2);
    return RECT{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x) + 1,
                std::max(c[0].y, c[1].y) + 1};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

POINT CropOffset(const CDevelopParams& s, SIZE size)
{
    return POINT{Round(size.cx * s.Crop.Left), Round(size.cy * s.Crop.Top)};
}

SIZE CropSize(const CDevelopParams& s, SIZE size)
{
    // The size is rounded from the difference of the edges, not from two rounded edges. For a
    // width of 101 cropped from 0.25 to 0.75 it is 50, while the rounded edges 25 and 76 lie 51
    // apart.
    return SIZE{Round((s.Crop.Right - s.Crop.Left) * size.cx), Round((s.Crop.Bottom - s.Crop.Top) * size.cy)};
}

RECT Shift(const RECT& r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace

// Throughout, rect is the place of image's pixels inside a whole picture of the given size, and
// each step that moves pixels must update them together. A failure returns the emptied out and
// leaves request.sourceRect unchanged.
CDIBPtr RenderGeometryRegion(CDIBPtr& out, const CDIBPtr& region, GeometryRegionRequest& request,
                             CVignetteCorrection& vignette, CDistortionCorrection& distortion)
{
    // out is emptied before region is read, so the two must not be the same variable.
    out = CDIBPtr();
    if (!region.IsValid() || !request.settings)
        return out;
    const CDevelopParams& s = *request.settings;
    const auto& services = orquil::corrections::GetCorrectionServices();
    CDIBPtr image = region;
    RECT rect = request.sourceRect;
    SIZE size = request.sourceSize;
    const ImagingProgress progress = s.progress;
    void* user = s.progressUser;

    // 1. Vignetting, on the region's place in the whole picture.
    if (s.Vignette.Active && s.Vignette.Strength && !request.skipVignette) {
        // Vignetting has to come first, while rect and size still describe the source as it is
        // stored; after a flip or a turn they would no longer match it.
        CDIBPtr corrected;
        if (!RunVignetteCorrection(vignette, corrected, request.inPlace, image, s, &rect, &size, request.isRaw,
                                   request.whiteLevel)
                 .IsValid())
            return out;
        image = corrected;
    }
    // 2. Rows stored bottom-up: the region's pixels are then rows [H - bottom, H - top) of the
    // flipped picture.
    if (request.orientation.bottomUp) {
        // The flags are read before image is replaced and then added to the new picture, so the
        // record of finished corrections carries on. Later steps do the same.
        const DWORD flags = image->GetFlags();
        image = FlipDIB(image, false, true, progress, user, 0.0, 1.0);
        if (!image.IsValid())
            return out;
        image->AddFlags(flags);
        rect = RECT{rect.left, size.cy - rect.bottom, rect.right, size.cy - rect.top};
    }
    // 3. Quarter turns.
    const int d = RightAngle(RegionQuarterTurn(s, request.orientation));
    if (d != 0) {
        const DWORD flags = image->GetFlags();
        image = RotateDIB90(image, d, progress, user, 0.0, 1.0);
        if (!image.IsValid())
            return out;
        image->AddFlags(flags);
        // rect must be turned while size still holds the old dimensions; changing size first would
        // turn it in the wrong frame.
        rect = RotateRect(rect, size, d);
        size = RotateSize(size, d);
    }
    // 4. Lens distortion and chromatic aberration.
    CDistortionCorrectionParams lens;
    if (FillRegionDistortionParams(s, size, rect, request.plainGeometry, request.fillColour, request.zoom,
                                   request.isRaw, &lens)) {
        const DWORD flags = image->GetFlags();
        CDIBPtr corrected;
        // The lens step leaves rect and size alone: its output covers the same place in the same
        // frame as its input.
        distortion.Apply(corrected, image, lens);
        if (!corrected.IsValid())
            return out;
        corrected->AddFlags(flags);
        if (lens.RedCyan || lens.BlueYellow)
            corrected->AddFlags(kAberrationCorrectedFlag);
        if (lens.DefringeStrength > 0 && !corrected->IsGreyscale())
            corrected->AddFlags(kDefringedFlag);
        image = corrected;
    }
    const bool strokes = s.CloneHeal.Active && !s.CloneHeal.strokes.empty();
    const bool crop = CropActive(s);
    bool cropFolded = false;
    // 5. Perspective (with the straightening in its quadrilateral).
    if (PerspectiveActive(s)) {
        POINT quad[4];
        SIZE after{};
        // Here a missing service or a failed quadrilateral ends the render with null, unlike in
        // MapViewRectToSource, which carries on without the step.
        if (!services.perspectiveQuad || !services.perspectiveMap || !services.perspectiveRegion ||
            !services.perspectiveQuad(size, s, quad, &after))
            return out;
        POINT corners[4];
        Corners(rect, corners);
        services.perspectiveMap(size, quad, corners, 4);
        RECT output = BoundInflated(corners, 4);
        // Takes BoundInflated's margin off again, leaving the exact box of the mapped corners: 9,
        // 19, 21, 31 becomes 10, 20, 20, 30.
        output = RECT{output.left + 1, output.top + 1, output.right - 1, output.bottom - 1};
        SIZE outSize = after;
        if (crop && !strokes) {
            // Without strokes the crop is folded in here: output moves into cropped coordinates,
            // where targetRect lives, and cropFolded keeps step 8 from subtracting the offset a
            // second time.
            const POINT offset = CropOffset(s, after);
            output = Shift(output, -offset.x, -offset.y);
            outSize = CropSize(s, after);
            cropFolded = true;
        }
        // With clone and heal strokes to follow, the region keeps the areas the strokes take their
        // pixels from; the cut to the target comes last.
        if (!SameRect(output, request.targetRect) && !strokes)
            output = request.targetRect;
        // The quadrilateral belongs to the uncropped picture, so the offset is added back for the
        // call only. With an offset of 1000, a target starting at 100 is requested at 1100, while
        // rect keeps 100.
        const POINT back = cropFolded ? CropOffset(s, after) : POINT{0, 0};
        CDIBPtr corrected = services.perspectiveRegion(image, size, rect, quad, Shift(output, back.x, back.y), s,
                                                       request.fillColour, request.plainGeometry);
        if (!corrected.IsValid())
            return out;
        corrected->AddFlags(image->GetFlags());
        image = corrected;
        rect = output;
        size = outSize;
    } else if (StraightenActive(s)) {
        // 6. Straightening.
        double angle = s.Rotation.StraightenAngle;
        // Brings a negative angle into the positive range, so -5 is passed on as 355.
        if (angle < 0)
            angle += 360.0;
        const SIZE turned = StraightenedSize(size, angle);
        POINT corners[4];
        Corners(rect, corners);
        ::RotatePoints(size.cx, size.cy, angle, corners, 4);
        RECT output = BoundInflated(corners, 4);
        output = RECT{output.left + 1, output.top + 1, output.right - 1, output.bottom - 1};
        SIZE outSize = turned;
        POINT back{0, 0};
        if (crop && !strokes) {
            back = CropOffset(s, turned);
            output = Shift(output, -back.x, -back.y);
            outSize = CropSize(s, turned);
            cropFolded = true;
        }
        // With clone and heal strokes to follow, the region keeps the areas the strokes take their
        // pixels from; the cut to the target comes last.
        if (!SameRect(output, request.targetRect) && !strokes)
            output = request.targetRect;
        CFreeAngleRotate rotate;
        CFreeAngleRotateParams p;
        p.Angle = angle;
        p.Interpolation = 2;
        p.FillColor = request.fillColour;
        p.SmoothBorder = request.plainGeometry ? 1 : 0;
        p.SourceTile = 1;
        // The source tile is given in the frame before the turn and the output tile in the
        // enlarged, uncropped frame after it, which is why back is added to output once more.
        p.SourceTileRect = rect;
        p.FullSize = size;
        p.OutputTile = 1;
        p.OutputTileRect = Shift(output, back.x, back.y);
        p.progress = progress;
        p.progressUser = user;
        CDIBPtr turnedImage;
        rotate.Apply(turnedImage, image, p);
        if (!turnedImage.IsValid())
            return out;
        turnedImage->AddFlags(image->GetFlags());
        image = turnedImage;
        rect = output;
        size = outSize;
    }
    // 7. Clone and heal.
    if (strokes) {
        if (!services.cloneHealRegion)
            return out;
        // With strokes the image is still uncropped at this point, so the crop is switched off in
        // a copy to match it; the caller's settings stay as they are.
        CDevelopParams uncropped = s;
        uncropped.Crop.Active = 0;
        CDIBPtr healed = services.cloneHealRegion(image, uncropped, size, rect);
        if (!healed.IsValid())
            return out;
        healed->AddFlags(image->GetFlags());
        image = healed;
    }
    // 8. The crop, unless a step above took it.
    if (crop && !cropFolded) {
        // Only coordinates change here, not pixels. rect may start below zero afterwards, and the
        // cut that follows removes what lies outside the target.
        const POINT offset = CropOffset(s, size);
        rect = Shift(rect, -offset.x, -offset.y);
        size = CropSize(s, size);
    }
    // 9. Cut the target out.
    if (!SameRect(rect, request.targetRect)) {
        const RECT& t = request.targetRect;
        CCropParams cut;
        // CCrop works in the image's own pixels, so the target is taken relative to rect and
        // limited to the image. With rect starting at (90, 40), a target of 100, 50, 300, 250 is
        // cut at 10, 10, 210, 210.
        cut.rect = RECT{std::max<LONG>(t.left - rect.left, 0), std::max<LONG>(t.top - rect.top, 0),
                        std::min<LONG>(t.right - rect.left, image->GetWidth()),
                        std::min<LONG>(t.bottom - rect.top, image->GetHeight())};
        cut.progress = progress;
        cut.progressUser = user;
        CCrop cropper;
        CDIBPtr cutOut;
        cropper.Apply(cutOut, image, cut);
        if (!cutOut.IsValid())
            return out;
        cutOut->AddFlags(image->GetFlags());
        image = cutOut;
        // Added back to rect's origin, the cut gives the area really covered, which is smaller
        // than the target when the image did not reach all of it.
        rect = RECT{rect.left + cut.rect.left, rect.top + cut.rect.top, rect.left + cut.rect.right,
                    rect.top + cut.rect.bottom};
    }
    // Now holds the result's place in developed coordinates, so a request must get a fresh source
    // rectangle before it is used again.
    request.sourceRect = rect;
    return out = image;
}
