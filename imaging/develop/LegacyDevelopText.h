#pragma once
// Older setting texts that are still read: the develop settings of earlier versions (flat keys,
// exposure in hundredths, curves and crop corners in control or image coordinates) and the curve
// texts of the curve controls (nodes in pixels of the control).

#include "imaging/CDevelopParams.h"

struct DevelopRequest;
class CEITCCXMLParser;

struct LegacyPoint {
    double x = 0.0;
    double y = 0.0;
};

/// Maps a parsed legacy develop text onto params (reset first, with RAW defaults). 0 when the
/// document has no int "ExposureCompensationAmount", else 1. Of mask only the ColorProfile flag is
/// cleared, when the colour space is not taken.
int ConvertLegacyDevelopSettings(CEITCCXMLParser& document, CDevelopParams& params, DevelopGroupMask& mask);

/// Reads a curve-control text into a request's tone curves and into a curve group (either may be
/// null); the group's nodes are loaded and it stays inactive. 0 when the text is not well-formed,
/// the control size is missing or below 1, or a channel has fewer than 2 or more than 256 nodes.
int ReadCurveControlText(std::u16string_view text, DevelopRequest* request, DevelopCurveGroup* curves);

/// Four corners P0, P2, P4, P6 (fractions of the image, y upwards) of a possibly rotated crop
/// quadrilateral to a straighten angle in degrees and a crop rectangle (y downwards). A corner set
/// that spans no rectangle gives the full picture at angle 0. Always 1.
int LegacyCropQuadToRect(const LegacyPoint (&points)[4], double& angle, LegacyPoint& leftTop,
                         LegacyPoint& rightBottom);
/// Width and height become those of the bounding box of the rectangle turned by angle degrees.
void RotatedExtent(double& width, double& height, double angle);
/// Signed angle in radians of the line from a to b against the horizontal.
double LineAngle(const LegacyPoint& a, const LegacyPoint& b);
