/*
 * Carries a point through the develop stages one after another, or back through them in reverse.
 * ComputeSizes walks the same chain once and stores the picture sizes that both directions read,
 * so it must run before any mapping and again after the settings change. The settings are held by
 * pointer, not copied, and must outlive the mapper. MapFractionToSource and MapCircleToOutput wrap
 * the point mapping.
 */
#include "imaging/develop/corrections/DevelopGeometryMapper.h"

#include "imaging/CDevelopParams.h"
#include "imaging/RotateFlipKernels.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/corrections/LensModel.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

LONG Trunc(double v)
{
    // Converting a double outside the LONG range is undefined, so NaN and infinities give 0 and
    // the rest is clamped: 3e9 becomes 2147483647.
    if (!std::isfinite(v))
        return 0;
    return static_cast<LONG>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

int SettingsTurn(const CDevelopParams& s)
{
    if (!s.Rotation.Active || !s.Rotation.Rotate90)
        return 0;
    switch (s.Rotation.Rotate90) {
    case -1: return -90;
    case 1: return 90;
    case 2: return 180;
    default: return 0;
    }
}

// A right angle as 0, 90, 180 or 270, the form the quarter-turn helpers take.
int RightAngle(int angle)
{
    // A C++ remainder keeps the sign of its left side, hence the added 360: -90 becomes 270, and
    // 450 becomes 90.
    return ((angle % 360) + 360) % 360;
}

} // namespace

SIZE StraightenedSize(SIZE size, double angle)
{
    return GetRotatedSize(size.cx, size.cy, angle);
}

void RotatePointsByAngle(SIZE before, SIZE after, double angle, POINT* points, int count)
{
    if (!points || !std::isfinite(angle))
        return;
    // The angle is negated and wrapped: 10 becomes 350, -10 becomes 10. With y pointing down, a
    // positive angle turns clockwise: for 90, from 100 x 50 to 50 x 100, the point (60, 25), 10
    // right of the centre, lands 10 below the new one at (25, 60).
    const double degrees = -angle >= 0 ? -angle : 360.0 - angle;
    const double phi = degrees * std::numbers::pi / 180.0;
    const double sn = std::sin(phi), cs = std::cos(phi);
    // Offsets are measured from the old centre and added to the new one, which takes up the growth
    // of the bounding box.
    const int ax = (before.cx + 1) / 2, ay = (before.cy + 1) / 2;
    const int bx = (after.cx + 1) / 2, by = (after.cy + 1) / 2;
    for (int i = 0; i < count; ++i) {
        const double dx = points[i].x - ax, dy = points[i].y - ay;
        points[i].x = Trunc(dy * sn + dx * cs + bx + 0.5);
        points[i].y = Trunc(dy * cs - dx * sn + by + 0.5);
    }
}

DevelopGeometryMapper::DevelopGeometryMapper(const CDevelopParams* settings, SIZE sourceSize, int extraRotation,
                                             int mirror)
    : m_sourceSize(sourceSize), m_settings(settings), m_extraRotation(extraRotation), m_mirror(mirror)
{
}

int DevelopGeometryMapper::QuarterTurnAngle() const
{
    // The sum is not wrapped here but by RightAngle where it is used: a setting of 90 with an
    // extra 270 makes 360, no turn.
    return (m_settings ? SettingsTurn(*m_settings) : 0) + m_extraRotation;
}

bool DevelopGeometryMapper::QuarterTurnActive() const
{
    return RightAngle(QuarterTurnAngle()) != 0;
}

bool DevelopGeometryMapper::LensActive() const
{
    return m_settings && m_settings->LensDistortion.bActive && m_settings->LensDistortion.nCorrection;
}

bool DevelopGeometryMapper::PerspectiveActive() const
{
    if (!m_settings || !m_settings->Perspective.Active)
        return false;
    const auto& p = m_settings->Perspective;
    return p.Vertical || p.Horizontal || p.TrapezoidH || p.TrapezoidV;
}

bool DevelopGeometryMapper::StraightenActive() const
{
    // The perspective quadrilateral already includes the straightening, so a second step here
    // would turn the picture twice.
    return m_settings && m_settings->Rotation.Active && m_settings->Rotation.StraightenAngle != 0.0 &&
           std::isfinite(m_settings->Rotation.StraightenAngle) && !PerspectiveActive();
}

bool DevelopGeometryMapper::CropActive() const
{
    if (!m_settings || !m_settings->Crop.Active)
        return false;
    const auto& c = m_settings->Crop;
    return c.Left != 0.0 || c.Top != 0.0 || c.Right != 1.0 || c.Bottom != 1.0;
}

int DevelopGeometryMapper::LensScale(SIZE size) const
{
    return LensCorrectionScale(m_settings->LensDistortion.nCorrection, size,
                               m_settings->LensDistortion.bLegacyScaleCalculation != 0);
}

bool DevelopGeometryMapper::PerspectiveQuad(SIZE size, POINT quad[4], SIZE* outSize) const
{
    const auto compute = orquil::corrections::GetCorrectionServices().perspectiveQuad;
    return compute && m_settings && compute(size, *m_settings, quad, outSize);
}

void DevelopGeometryMapper::ComputeSizes()
{
    // Each stage starts from the size the one before it left, and a skipped stage passes it on.
    // Mirror and lens keep the size. A quarter turn makes 400 x 300 into 300 x 400, and a crop
    // from 0.1 to 0.9 both ways leaves 240 x 320.
    SIZE s = m_sourceSize;
    m_mirroredSize = s;
    m_further[0] = m_further[1] = m_sourceSize;
    s = RotateSize(s, RightAngle(QuarterTurnAngle()));
    m_rotatedSize = m_sizeBeforePerspective = m_sizeAfterPerspective = s;
    if (PerspectiveActive()) {
        POINT quad[4];
        SIZE after{};
        if (PerspectiveQuad(s, quad, &after) && after.cx > 0 && after.cy > 0)
            s = after;
        m_sizeAfterPerspective = s;
    }
    m_sizeBeforeStraighten = m_straightenedSize = s;
    if (StraightenActive()) {
        s = StraightenedSize(s, m_settings->Rotation.StraightenAngle);
        m_straightenedSize = s;
    }
    m_sizeBeforeCrop = m_croppedSize = s;
    if (CropActive()) {
        const auto& c = m_settings->Crop;
        m_croppedSize = SIZE{Trunc((c.Right - c.Left) * s.cx + 0.5), Trunc((c.Bottom - c.Top) * s.cy + 0.5)};
    }
    m_finalSize = m_croppedSize;
}

void DevelopGeometryMapper::MapToOutput(const POINT& in, POINT* out) const
{
    if (!out)
        return;
    POINT p = in;
    // Columns run from 0 to cx - 1, so in a width of 100 column 0 becomes 99; the same formula
    // undoes it in MapToSource.
    if (m_mirror)
        p.x = m_sourceSize.cx - p.x - 1;
    if (QuarterTurnActive())
        RotatePoints(m_sourceSize, RightAngle(QuarterTurnAngle()), &p, 1);
    if (LensActive()) {
        const int n = m_settings->LensDistortion.nCorrection;
        LensCorrectPoints(m_rotatedSize, std::abs(n), n < 0 ? 1 : 0, LensScale(m_rotatedSize), &p, 1);
    }
    if (PerspectiveActive()) {
        POINT quad[4];
        SIZE after{};
        const auto map = orquil::corrections::GetCorrectionServices().perspectiveMap;
        if (map && PerspectiveQuad(m_sizeBeforePerspective, quad, &after))
            map(m_sizeBeforePerspective, quad, &p, 1);
    }
    if (StraightenActive())
        RotatePointsByAngle(m_sizeBeforeStraighten, m_straightenedSize, m_settings->Rotation.StraightenAngle, &p, 1);
    // The crop corner is rounded to whole pixels, and MapToSource adds the same amount back.
    // Points outside the crop are not clamped and come out negative or past the edge.
    if (CropActive()) {
        p.x -= Trunc(m_sizeBeforeCrop.cx * m_settings->Crop.Left + 0.5);
        p.y -= Trunc(m_sizeBeforeCrop.cy * m_settings->Crop.Top + 0.5);
    }
    *out = p;
}

void DevelopGeometryMapper::MapFractionToSource(double fx, double fy, SIZE developed, SIZE source, double* sx,
                                                double* sy) const
{
    if (!sx || !sy)
        return;
    *sx = fx;
    *sy = fy;
    if (developed.cx < 1 || developed.cy < 1 || source.cx < 1 || source.cy < 1)
        return;
    // The point is scaled by the sizes given, while MapToSource works with the stored ones, so the
    // arguments have to match the mapper's final and source sizes.
    const POINT in{static_cast<LONG>(std::lround(fx * developed.cx)), static_cast<LONG>(std::lround(fy * developed.cy))};
    POINT out{};
    MapToSource(in, &out);
    *sx = static_cast<double>(out.x) / source.cx;
    *sy = static_cast<double>(out.y) / source.cy;
}

void DevelopGeometryMapper::MapToSource(const POINT& in, POINT* out) const
{
    if (!out)
        return;
    POINT p = in;
    if (CropActive()) {
        p.x += Trunc(m_sizeBeforeCrop.cx * m_settings->Crop.Left + 0.5);
        p.y += Trunc(m_sizeBeforeCrop.cy * m_settings->Crop.Top + 0.5);
    }
    if (StraightenActive()) {
        const double theta = m_settings->Rotation.StraightenAngle;
        // Swapped sizes and the opposite angle reverse the forward step: 10 becomes 350, which
        // RotatePointsByAngle turns into 10 degrees where the forward call used 350.
        const double back = -theta >= 0 ? -theta : -theta + 360.0;
        RotatePointsByAngle(m_straightenedSize, m_sizeBeforeStraighten, back, &p, 1);
    }
    if (PerspectiveActive()) {
        POINT quad[4];
        SIZE after{};
        const auto unmap = orquil::corrections::GetCorrectionServices().perspectiveUnmap;
        if (unmap && PerspectiveQuad(m_sizeBeforePerspective, quad, &after))
            unmap(m_sizeBeforePerspective, quad, &p, 1);
    }
    if (LensActive()) {
        const int n = m_settings->LensDistortion.nCorrection;
        LensUncorrectPoints(m_sizeBeforePerspective, std::abs(n), n < 0 ? 1 : 0, LensScale(m_sizeBeforePerspective), &p,
                            1);
    }
    if (QuarterTurnActive())
        RotatePoints(m_rotatedSize, RightAngle(-QuarterTurnAngle()), &p, 1);
    if (m_mirror)
        p.x = m_sourceSize.cx - p.x - 1;
    *out = p;
}

void DevelopGeometryMapper::MapCircleToOutput(double fx, double fy, double radius, SIZE outputSize,
                                              FractionRect* fractions, RECT* pixels) const
{
    const double w = m_sourceSize.cx, h = m_sourceSize.cy;
    POINT centre{Trunc(w * fx), Trunc(h * fy)};
    MapToOutput(centre, &centre);
    // Only the centre goes through the stages; the radius stays in source pixels. A 300 x 400
    // picture has a diagonal of 500, so a radius of 0.1 gives 50.
    const LONG r = Trunc(std::sqrt(w * w + h * h) * radius);
    RECT rect{centre.x - r, centre.y - r, centre.x + r, centre.y + r};
    FractionRect f;
    if (m_finalSize.cx > 0 && m_finalSize.cy > 0) {
        f.left = double(rect.left) / m_finalSize.cx;
        f.right = double(rect.right) / m_finalSize.cx;
        f.top = double(rect.top) / m_finalSize.cy;
        f.bottom = double(rect.bottom) / m_finalSize.cy;
    }
    // Another output size is reached through the fractions, which stay 0 when the final size is
    // empty.
    if (outputSize.cx != m_finalSize.cx || outputSize.cy != m_finalSize.cy)
        rect = RECT{Trunc(f.left * outputSize.cx), Trunc(f.top * outputSize.cy), Trunc(f.right * outputSize.cx),
                    Trunc(f.bottom * outputSize.cy)};
    if (fractions)
        *fractions = f;
    if (pixels)
        *pixels = rect;
}

void DevelopGeometryMapper::CircleToFractionRect(double fx, double fy, double radius, FractionRect* fractions) const
{
    if (!fractions)
        return;
    const double w = m_sourceSize.cx, h = m_sourceSize.cy;
    if (w <= 0 || h <= 0) {
        *fractions = FractionRect{fx, fx, fy, fy};
        return;
    }
    // One radius in pixels is a different fraction of each side: with 300 x 400 and 0.1, 50 pixels
    // are about 0.167 of the width and 0.125 of the height.
    const double r = std::sqrt(w * w + h * h) * radius;
    *fractions = FractionRect{fx - r / w, fx + r / w, fy - r / h, fy + r / h};
}
