#pragma once
// The size a develop run will produce, and the source size to decode so that the developed
// picture fits a target, without running a chain.

#include "platform/base/WinTypes.h"

#include <vector>

class CDevelopParams;
class DevelopStageOperations;
struct DevelopRequest;

/// The quarter-turn angle of the settings: 90, 180, -90 or 0 (also 0 when Rotation is off).
int QuarterTurnAngle(const CDevelopParams& settings);

/// The developed size of a size x picture; the size itself unless some geometry applies and mode
/// is 0 (full) or 3 (geometry). Perspective needs the stage operations (the installed ones when
/// null); without them the perspective leaves the size as the turns and crop make it.
SIZE GetDevelopedSize(SIZE size, int mode, const CDevelopParams& settings, const DevelopRequest& request,
                      DevelopStageOperations* operations = nullptr);

/// The largest source size, in steps of one per cent, whose developed picture fits the target.
SIZE GetFittingSourceSize(SIZE target, SIZE source, const CDevelopParams& settings, const DevelopRequest& request,
                          DevelopStageOperations* operations = nullptr);

/// The outline of the developed picture inside a size x source, as the geometry and crop tools
/// draw it: the source's frame (a dense border under negative lens distortion, else its four
/// corners closed by the first) carried through the quarter turns (with the camera's orientation
/// outside the geometry view), the lens, perspective or straightening, kept inside the picture and
/// scaled. Returns the point count (0 for an empty size); points, centre and the scaled size go
/// where given.
int GetDevelopedOutline(SIZE size, const CDevelopParams& settings, const DevelopRequest& request,
                        std::vector<POINT>* points, POINT* centre, SIZE* outSize, double scale,
                        DevelopStageOperations* operations = nullptr);
/// The same with the dense border of negative lens distortion built at the scaled size.
int GetDevelopedOutlineScaled(SIZE size, const CDevelopParams& settings, const DevelopRequest& request,
                              std::vector<POINT>* points, POINT* centre, SIZE* outSize, double scale,
                              DevelopStageOperations* operations = nullptr);
