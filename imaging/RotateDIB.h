#pragma once
// Lossless quarter turns and mirroring of whole buffers.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

/// A new buffer turned by a multiple of 90 degrees (90 clockwise on screen; -90 is 270); null for
/// other angles, depths the kernels do not handle (2, 32 bits and the like), failure or cancel.
CDIBPtr RotateDIB90(const CDIBPtr& source, int angle, ImagingProgress progress, void* user, double rangeStart,
                    double rangeEnd);
/// A new buffer mirrored left-right and/or flipped top-bottom (neither: a copy); null on failure.
CDIBPtr FlipDIB(const CDIBPtr& source, bool mirrorLeftRight, bool flipTopBottom, ImagingProgress progress, void* user,
                double rangeStart, double rangeEnd);
