#pragma once
// The geometry of a region of the developed picture: which source rectangle a developed rectangle
// needs, the lens step's block for a region, and the quadrilateral routines of the perspective
// set-up.

#include "imaging/params/DevelopFilterParams.h"
#include "platform/base/WinTypes.h"

class CDevelopParams;

/// How the picture lies before the develop geometry: the RAW's own quarter turns (degrees) for a
/// RAW render, and whether its rows come bottom-up.
struct SourceOrientation {
    int rawAngle = 0;
    bool bottomUp = false;
};

/// The quarter-turn angle of the settings (Rotation.Rotate90: 1 90, 2 180, -1 -90) plus the RAW's.
int RegionQuarterTurn(const CDevelopParams& settings, const SourceOrientation& orientation);
/// The source rectangle (top-down pixels) holding every source pixel the developed rectangle needs,
/// clamped to the source.
RECT MapViewRectToSource(const CDevelopParams& settings, SIZE sourceSize, const RECT& developed,
                         const SourceOrientation& orientation);
/// The lens and aberration block for a region (rect of a picture of sourceSize, after the quarter
/// turns); plainGeometry is a geometry-mode render of its own. False when neither lens distortion
/// nor aberration is to be corrected.
bool FillRegionDistortionParams(const CDevelopParams& settings, SIZE sourceSize, const RECT& rect, bool plainGeometry,
                                COLORREF fillColour, double zoom, bool isRaw, CDistortionCorrectionParams* params);

class CDistortionCorrection;
class CVignetteCorrection;

/// What a region render needs besides its pixels.
struct GeometryRegionRequest {
    const CDevelopParams* settings = nullptr;
    SIZE sourceSize{0, 0};       ///< the whole source picture
    RECT sourceRect{0, 0, 0, 0}; ///< in: the region's place in the source; out: in the result
    RECT targetRect{0, 0, 0, 0}; ///< the developed rectangle wanted
    bool inPlace = false;
    bool skipVignette = false;
    SourceOrientation orientation;
    bool plainGeometry = false; ///< a geometry-mode render of its own
    COLORREF fillColour = 0;
    double zoom = 1.0;
    bool isRaw = false;
    int whiteLevel = 65535;
};

/// The region with every geometry step applied, cut to the target rectangle; null on failure or
/// when a step's service is missing.
CDIBPtr RenderGeometryRegion(CDIBPtr& out, const CDIBPtr& region, GeometryRegionRequest& request,
                             CVignetteCorrection& vignette, CDistortionCorrection& distortion);

/// Corners top-left, top-right, bottom-right, bottom-left moved by the four perspective settings.
void AdjustPerspectiveQuad(double x[4], double y[4], SIZE size, int horizontal, int vertical, int trapezoidH,
                           int trapezoidV);
/// Turns the points about the centre of their bounding box by the angle (degrees).
void RotateQuad(double x[4], double y[4], double angle);
/// Moves the points so that the smallest x and the smallest y are 0.
void NormalizeQuad(POINT points[4]);
