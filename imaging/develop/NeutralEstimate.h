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
