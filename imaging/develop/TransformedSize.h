#pragma once
// The four corners and the bounding size of an image after the perspective and straighten
// settings, for the geometry stage and the developed-size computations.

#include "platform/base/WinTypes.h"

class CDevelopParams;
class DevelopStageOperations;

/// Writes the corners (top-left, top-right, bottom-right, bottom-left of the source, shifted so the
/// smallest x and y are 0) and their bounding size. Perspective values that are all 0 and a clear
/// Rotation.Active leave the frame as it is; moving the corners needs the stage operations, and
/// without them (or for values that are no numbers) the answer is false.
bool GetTransformedSize(SIZE size, const CDevelopParams& params, POINT corners[4], SIZE* outSize,
                        DevelopStageOperations* operations);
