#pragma once
// The size a develop run will produce, and the source size to decode so that the developed
// picture fits a target, without running a chain.

#include "platform/base/WinTypes.h"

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
