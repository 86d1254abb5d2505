#pragma once
// Paints the selective-adjustment masks from their recorded strokes: airbrush strokes with the
// brush's own dab painter, linear and radial gradients with the gradient tool's mask makers. It
// needs no window, so the develop call may rebuild masks on any thread.

#include "edit/develop/DevelopMasks.h"

#include <string>
#include <vector>

/// A mask brush dab's settings for the recorded stroke of a picture of that size: the nib from the
/// stroke's size relative to width + height, the feather from its softness; both within 1 and the
/// smaller side.
struct MaskDabSize {
    int nib = 1;
    int feather = 0;
};
MaskDabSize MaskDabSizeOf(float size, float softness, int width, int height);

class CDevelopStrokePainter : public IDevelopStrokeReplayer {
public:
    /// A new mask: the given 8-bit one with the strokes painted over it in order (kind 2 airbrush
    /// texts: white paints, black erases, an inverting text turns the mask over; kinds 3 and 4
    /// gradient texts, each painted over the earlier ones where it is lighter). The given mask is
    /// left as it is. Null when a text does not read.
    CDIBPtr Replay(int kind, const std::vector<std::u16string>& strokes, const CDIBPtr& blackMask) override;
    /// The strokes painted straight onto a new mask, with no black one made first to paint over.
    CDIBPtr ReplayOnBlack(int kind, const std::vector<std::u16string>& strokes, SIZE size) override;
};

/// Rebuilds the masks of the entries that can change the picture (strokes, enabled and active, in
/// an active list) in the six lists at width x height, without any box; entries that fail keep no
/// mask. The number of entries that failed.
int RenderAllDevelopMasks(CDevelopParams& settings, int width, int height);
