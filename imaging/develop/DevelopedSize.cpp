/*
 * Works out, by arithmetic on sizes and points alone, how large a picture its geometry settings
 * produce, how large a source to start from for a given target, and where the source's frame
 * lands. Sizes and points take the same order of steps: quarter turns first, then either
 * perspective or straightening, not both. The crop, given as fractions of what those steps leave,
 * comes last and enters the sizes only; negative lens distortion enters the outline only. Each
 * step works on the size the one before it left, so reordering them changes the result.
 */
#include "imaging/develop/DevelopedSize.h"

#include "imaging/CDevelopParams.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/TransformedSize.h"
#include "imaging/RotateFlipKernels.h"
#include "imaging/develop/corrections/LensModel.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "imaging/filters/blur/CPerspectiveCorrection.h"
#include "imaging/filters/blur/PolygonSpanRegion.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest whole side: half of 4001 is 2000.5, plus 0.5 gives 2001.
LONG CroppedSide(double fraction, LONG side)
{
    const double v = fraction * side + 0.5;
    // Crops that are no number or far past the picture give no side at all rather than garbage.
    if (!(v >= 0))
        return 0;
    // The cap is the largest LONG; converting a larger double would be undefined.
    return static_cast<LONG>(std::min(v, 2147483647.0));
}

SIZE DevelopedWithOrientation(SIZE size, const CDevelopParams& s, const DevelopRequest& r, bool withOrientation,
                              DevelopStageOperations* ops)
{
    // The turn and the raw orientation are added before the parity test, so they can cancel: -90
    // and 90 give 0 and no swap, 90 and 180 give 270 and swap the sides.
    int angle = QuarterTurnAngle(s);
    if (withOrientation && r.isRaw)
        angle += r.rawSettings.orientation;
    // An odd negative quotient leaves the remainder -1, hence the test against 0 and not 1.
    if (angle != 0 && (angle / 90) % 2 != 0)
        std::swap(size.cx, size.cy);
    // Active perspective shuts out the straightening branch even when GetTransformedSize fails;
    // the size then stays as the quarter turns left it.
    if (IsPerspectiveActive(s)) {
        POINT corners[4];
        SIZE bounds{};
        if (GetTransformedSize(size, s, corners, &bounds, ops ? ops : GetDevelopStageOperations()))
            size = bounds;
    } else if (s.Rotation.Active && s.Rotation.StraightenAngle != 0) {
        size = GetRotatedSize(size.cx, size.cy, s.Rotation.StraightenAngle);
    }
    if (IsCropActive(s)) {
        // The fractions refer to the turned picture, so this must follow the turns: a crop
        // spanning half of a 3000 wide result is 1500 wide. Edges in reverse order give a side of
        // 0.
        const LONG w = CroppedSide(s.Crop.Right - s.Crop.Left, size.cx);
        const LONG h = CroppedSide(s.Crop.Bottom - s.Crop.Top, size.cy);
        size = SIZE{w, h};
    }
    return size;
}

} // namespace

int QuarterTurnAngle(const CDevelopParams& s)
{
    if (!s.Rotation.Active)
        return 0;
    // A value other than 1, 2 and -1, such as 3, counts as no turn.
    switch (s.Rotation.Rotate90) {
    case 1:
        return 90;
    case 2:
        return 180;
    case -1:
        return -90;
    default:
        return 0;
    }
}

SIZE GetDevelopedSize(SIZE size, int mode, const CDevelopParams& settings, const DevelopRequest& request,
                      DevelopStageOperations* operations)
{
    if (!IsGeometryActive(settings, request) || (mode != 0 && mode != 3))
        return size;
    return DevelopedWithOrientation(size, settings, request, true, operations);
}

SIZE GetFittingSourceSize(SIZE target, SIZE source, const CDevelopParams& settings, const DevelopRequest& request,
                          DevelopStageOperations* operations)
{
    // Without geometry the target itself is returned, not the source.
    if (!IsGeometryActive(settings, request))
        return target;
    auto fits = [&](SIZE s) { return s.cx <= target.cx && s.cy <= target.cy; };
    if (fits(source))
        return source;
    // Each step is taken from the full source, so truncation does not add up from step to step.
    // The product needs 64 bits because a side times 100 can pass the 32-bit range.
    auto candidate = [&](int k) {
        return k == 0 ? source
                      : SIZE{static_cast<LONG>(static_cast<long long>(source.cx) * (100 - k) / 100),
                             static_cast<LONG>(static_cast<long long>(source.cy) * (100 - k) / 100)};
    };
    // The developed size is not a plain multiple of the source size, so the steps are tried one by
    // one, from the full size down to 2 per cent.
    for (int k = 0; k <= 98; ++k)
        if (fits(DevelopedWithOrientation(candidate(k), settings, request, true, operations)))
            return candidate(k <= 1 ? 0 : k - 1);
    return candidate(97);
}

namespace {

int Sign(double v)
{
    return (v > 0) - (v < 0);
}

/// Moves each corner of a turned four-corner outline outwards along its bisector by what the
/// scaling took off it, so the scaled outline still encloses the developed picture.
void AdjustScaledCorners(std::vector<POINT>& out, const std::vector<POINT>& unscaled, const double* xs,
                         const double* ys, SIZE current, LONG m, LONG n, double scale)
{
    // Needs four unscaled points and room for five in out.
    for (int i = 0; i < 4; ++i) {
        const int next = (i + 1) % 4, prev = (i + 3) % 4;
        auto unit = [&](int other, double& ux, double& uy) {
            ux = xs[other] - xs[i], uy = ys[other] - ys[i];
            const double length = std::hypot(ux, uy);
            if (length > 0)
                ux /= length, uy /= length;
        };
        double ax, ay, bx, by;
        unit(next, ax, ay);
        unit(prev, bx, by);
        // The sum of the two unit vectors lies on the bisector; its length is about 1.41 at a
        // right angle and 0 where the corner is flat.
        double dx = ax + bx, dy = ay + by;
        const double length = std::hypot(dx, dy);
        const double xsT = std::trunc(xs[i]), ysT = std::trunc(ys[i]);
        // Compares the corner's relative place in the scaled and the unscaled picture, in unscaled
        // pixels. With width 1000 and scale 0.5, x = 500 becomes 250 of 499 against 500 of 999, an
        // offset of about 0.5; x = 999 becomes 499 of 499, an offset of 0. Sides of one pixel
        // would divide by 0.
        const double offX = m > 1 && current.cx > 1
                                ? (xsT / (m - 1) - static_cast<double>(unscaled[static_cast<std::size_t>(i)].x) /
                                                       (current.cx - 1)) *
                                      (current.cx - 1)
                                : 0.0;
        const double offY = n > 1 && current.cy > 1
                                ? (ysT / (n - 1) - static_cast<double>(unscaled[static_cast<std::size_t>(i)].y) /
                                                       (current.cy - 1)) *
                                      (current.cy - 1)
                                : 0.0;
        // Offsets of 3 and 4 at scale 1 give r = 5, and a shorter bisector is stretched to that
        // length; a longer one keeps its own.
        const double r = std::sqrt((offX * offX + offY * offY) * scale);
        if (length > 0 && length < r)
            dx *= r / length, dy *= r / length;
        double x = xs[i], y = ys[i];
        if ((offX != 0 && Sign(dx) != Sign(offX)) || (offY != 0 && Sign(dy) != Sign(offY)))
            x += dx, y += dy;
        out[static_cast<std::size_t>(i)] = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    }
    out[4] = out[0];
}

} // namespace

// The outputs are written only at the end, so a return of 0 leaves points, centre and outSize as
// the caller had them.
int GetDevelopedOutline(SIZE size, const CDevelopParams& s, const DevelopRequest& r, std::vector<POINT>* points,
                        POINT* centre, SIZE* outSize, double scale, DevelopStageOperations* ops)
{
    const LONG w = size.cx, h = size.cy;
    // Scales past any display and sides whose dense border would not fit memory give no outline.
    if (w <= 0 || h <= 0 || !(scale > 0.0) || scale > 1e4)
        return 0;
    const int correction = s.LensDistortion.bActive ? std::clamp(s.LensDistortion.nCorrection, -1000, 1000) : 0;
    const bool dense = correction < 0;
    if (dense && static_cast<long long>(w) + h > 2000000)
        return 0;
    std::vector<POINT> outline;
    if (dense) {
        // Along the row h - 2, up the column w - 2, back along row 1 and down column 1.
        const LONG bottom = h - 2;
        for (LONG x = 0; x < w; ++x)
            outline.push_back(POINT{x, bottom});
        // With a height of 1 the row h - 2 is -1, and there are no columns to walk; the outline is
        // then two rows that the clamp further down has to bring inside.
        if (bottom >= 0) {
            for (LONG y = h - 2; y >= 1; --y)
                outline.push_back(POINT{w - 2, y});
            for (LONG x = w - 1; x >= 0; --x)
                outline.push_back(POINT{x, 1});
            for (LONG y = 1; y <= h - 2; ++y)
                outline.push_back(POINT{1, y});
        } else {
            for (LONG x = w - 1; x >= 0; --x)
                outline.push_back(POINT{x, 1});
        }
    } else {
        // The repeated first corner lets the edge test below read point i + 1 for the last edge,
        // and gives AdjustScaledCorners its fifth place.
        outline = {POINT{0, 0}, POINT{w - 1, 0}, POINT{w - 1, h - 1}, POINT{0, h - 1}, POINT{0, 0}};
    }
    POINT middle{(w + 1) / 2, (h + 1) / 2};
    SIZE current = size;
    const int count = static_cast<int>(outline.size());

    int angle = QuarterTurnAngle(s);
    if (r.isRaw && r.mode != 3)
        angle += r.rawSettings.orientation;
    // Brings the sum into 0 .. 359, so -90 becomes 270 and a full 360 becomes no turn.
    angle = ((angle % 360) + 360) % 360;
    if (angle % 90 == 0 && angle != 0) {
        // Both calls need the size before the turn, so current is replaced only afterwards; the
        // perspective and straightening steps keep the same order.
        RotatePoints(current, angle, outline.data(), count);
        RotatePoints(current, angle, &middle, 1);
        current = RotateSize(current, angle);
    }
    if (dense) {
        const int amount = -correction;
        LensCorrectPoints(current, amount, 1, 100 + amount / 10, outline.data(), count);
        LensCorrectPoints(current, amount, 1, 100 + amount / 10, &middle, 1);
    }
    if (IsPerspectiveActive(s)) {
        POINT corners[4];
        SIZE bounds{};
        if (GetTransformedSize(current, s, corners, &bounds, ops ? ops : GetDevelopStageOperations())) {
            PerspectiveMapPoints(current, corners, outline.data(), count);
            PerspectiveMapPoints(current, corners, &middle, 1);
            current = bounds;
        }
    } else if (s.Rotation.Active && s.Rotation.StraightenAngle != 0 && std::isfinite(s.Rotation.StraightenAngle)) {
        const double turn = s.Rotation.StraightenAngle;
        const SIZE turned = GetRotatedSize(current.cx, current.cy, turn);
        RotatePoints(current.cx, current.cy, turn, outline.data(), count);
        RotatePoints(current.cx, current.cy, turn, &middle, 1);
        current = turned;
    }
    if (current.cx <= 0 || current.cy <= 0)
        return 0;
    // Only the outline is clamped; the centre stays where the geometry put it.
    ClampPointsToImage(current, outline.data(), count);

    std::vector<double> xs(static_cast<std::size_t>(count)), ys(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        xs[static_cast<std::size_t>(i)] = outline[static_cast<std::size_t>(i)].x * scale;
        ys[static_cast<std::size_t>(i)] = outline[static_cast<std::size_t>(i)].y * scale;
    }
    // Truncation can make a side 0, which is why the clamp below limits m - 1 and n - 1 to at
    // least 0.
    const LONG m = static_cast<LONG>(current.cx * scale), n = static_cast<LONG>(current.cy * scale);
    std::vector<POINT> result(static_cast<std::size_t>(count));
    if (dense) {
        for (int i = 0; i < count; ++i)
            result[static_cast<std::size_t>(i)] =
                POINT{static_cast<LONG>(xs[static_cast<std::size_t>(i)]), static_cast<LONG>(ys[static_cast<std::size_t>(i)])};
    } else {
        bool aligned = true;
        for (int i = 0; i < 4; ++i) {
            const POINT a = outline[static_cast<std::size_t>(i)], b = outline[static_cast<std::size_t>(i + 1)];
            aligned = aligned && (a.x == b.x || a.y == b.y);
        }
        if (aligned) {
            // With width 1001 and scale 0.5 the corner 1000 lands on 500, but the scaled picture
            // is 500 wide, so it is pulled back to 499.
            for (int i = 0; i < count; ++i)
                result[static_cast<std::size_t>(i)] =
                    POINT{std::clamp<LONG>(static_cast<LONG>(xs[static_cast<std::size_t>(i)]), 0, std::max<LONG>(m - 1, 0)),
                          std::clamp<LONG>(static_cast<LONG>(ys[static_cast<std::size_t>(i)]), 0, std::max<LONG>(n - 1, 0))};
        } else {
            AdjustScaledCorners(result, outline, xs.data(), ys.data(), current, m, n, scale);
        }
    }
    if (points)
        *points = std::move(result);
    if (centre)
        *centre = POINT{static_cast<LONG>(middle.x * scale), static_cast<LONG>(middle.y * scale)};
    if (outSize)
        *outSize = SIZE{m, n};
    return count;
}

int GetDevelopedOutlineScaled(SIZE size, const CDevelopParams& s, const DevelopRequest& r, std::vector<POINT>* points,
                              POINT* centre, SIZE* outSize, double scale, DevelopStageOperations* ops)
{
    // Scaling the size first gives one border point per scaled pixel: 4000 x 3000 at 0.25 yields
    // 3496 points instead of 13996. The scale then becomes 1 so that it is not applied twice; a
    // scale of 0 or no number is passed on and refused there.
    if (s.LensDistortion.bActive && s.LensDistortion.nCorrection < 0 && scale > 0.0 && std::isfinite(scale)) {
        size = SIZE{static_cast<LONG>(size.cx * scale), static_cast<LONG>(size.cy * scale)};
        scale = 1.0;
    }
    return GetDevelopedOutline(size, s, r, points, centre, outSize, scale, ops);
}
