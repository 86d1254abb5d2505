#pragma once
// The colour of the light a picture was taken under, as the automatic white balance reads it: the
// mean colour of the picture's bright, nearly neutral pixels.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

/// Red, green and blue of the bright, nearly neutral pixels (weighted by their brightness), each
/// divided by their luma (0.299 R + 0.587 G + 0.114 B in the program's integer weights). Pictures of
/// 24, 32, 48 and 64 bits a pixel; FALSE for another format, an empty picture or one with no bright
/// pixel short of clipping.
BOOL EstimateNeutralRGB(const CDIBPtr& image, double& red, double& green, double& blue);

/// The camera's white-balance multipliers (green 1) that make a RAW picture's bright, nearly
/// neutral pixels grey. The image is a linear camera picture of 48 or 64 bits (a demosaiced or
/// box-averaged mosaic) whose samples still hold the black level; samples from white on count as
/// clipped. multipliers comes in as the balance neutrality is judged by (the shot's, so a camera's
/// strong green does not hide the grey pixels) and goes out as the estimate. FALSE (multipliers
/// untouched) as EstimateNeutralRGB, or for levels or multipliers out of range.
BOOL EstimateNeutralRaw(const CDIBPtr& image, int blackLevel, int whiteLevel, double multipliers[3]);
