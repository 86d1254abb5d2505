#pragma once
// Replays the develop geometry (mirror, quarter turns, lens, perspective or straightening, crop) on
// single points in both directions, so that positions stored on the undeveloped picture can be
// drawn on the developed one and mouse positions stored back.

#include "platform/base/WinTypes.h"

class CDevelopParams;

/// A rectangle as fractions, in the order left, right, top, bottom.
struct FractionRect {
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
};

class DevelopGeometryMapper {
public:
    DevelopGeometryMapper(const CDevelopParams* settings, SIZE sourceSize, int extraRotation, int mirror);

    /// Fills every stage size; call before mapping.
    void ComputeSizes();
    /// Source picture to developed picture.
    void MapToOutput(const POINT& in, POINT* out) const;
    /// Developed picture to source picture.
    void MapToSource(const POINT& in, POINT* out) const;
    /// A point as fractions of the developed picture (of that size) to fractions of the source
    /// picture (of that size); the point as it is when either size is empty.
    void MapFractionToSource(double fx, double fy, SIZE developed, SIZE source, double* sx, double* sy) const;
    /// The bounding rectangle on the developed picture of a circle (centre as fractions of the source,
    /// radius as a fraction of its diagonal); the pixel rectangle is for output size when that
    /// differs from the final size.
    void MapCircleToOutput(double fx, double fy, double radius, SIZE outputSize, FractionRect* fractions,
                           RECT* pixels) const;
    /// The same circle's rectangle on the source picture, as fractions.
    void CircleToFractionRect(double fx, double fy, double radius, FractionRect* fractions) const;

    SIZE GetFinalSize() const { return m_finalSize; }
    SIZE GetRotatedSize() const { return m_rotatedSize; }

    bool QuarterTurnActive() const;
    int QuarterTurnAngle() const;
    bool LensActive() const;
    bool PerspectiveActive() const;
    /// Straightening as a step of its own (not folded into the perspective).
    bool StraightenActive() const;
    bool CropActive() const;

private:
    int LensScale(SIZE size) const;
    bool PerspectiveQuad(SIZE size, POINT quad[4], SIZE* outSize) const;

    SIZE m_sourceSize{};
    SIZE m_mirroredSize{};
    SIZE m_rotatedSize{};
    SIZE m_further[2]{};
    SIZE m_sizeBeforeCrop{};
    SIZE m_croppedSize{};
    SIZE m_sizeBeforeStraighten{};
    SIZE m_straightenedSize{};
    SIZE m_sizeBeforePerspective{};
    SIZE m_sizeAfterPerspective{};
    SIZE m_finalSize{};
    const CDevelopParams* m_settings = nullptr;
    int m_extraRotation = 0;
    int m_mirror = 0;
};

/// Rotation about the picture's centre by the straightening angle (degrees), from a picture of
/// size before to its bounding size after.
void RotatePointsByAngle(SIZE before, SIZE after, double angle, POINT* points, int count);
/// The bounding size of a picture turned by the angle (degrees).
SIZE StraightenedSize(SIZE size, double angle);
