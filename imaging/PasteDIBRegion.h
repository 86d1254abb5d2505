#pragma once
// Putting a cut-out rectangle back into a whole picture: the undo buffer keeps only the changed part
// of a step and rebuilds the picture from it.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

/// A copy of the target with the region's pixels at the rectangle (image pixels counted from the top,
/// right and bottom exclusive). The region is first converted to the target's pixel format; a region
/// larger than the rectangle gives only its top-left part, and what falls outside the target is cut
/// off. Null for a missing buffer, a rectangle that misses the target, a conversion that fails or no
/// memory. Neither input changes.
CDIBPtr PasteDIBRegion(const CDIBPtr& target, const CDIBPtr& region, const RECT& rect);
