#pragma once
// One clone or heal stroke of the develop settings applied to a picture: its text read, its points
// carried from the picture it was painted on into the developed geometry, its mask stamped with
// the brush tip, then the source area copied through the mask (clone) or the repair brush run
// (heal).

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

#include <string>

class CDevelopParams;

/// What the stroke's geometry is read against: the picture it was laid out on and the settings
/// whose geometry carries its points (with the camera's own orientation and mirroring).
struct RepairStrokeLayout {
    SIZE layoutSize{};
    const CDevelopParams* mapping = nullptr;
    int orientation = 0;
    int mirrored = 0;
    ImagingProgress progress = nullptr;
    void* progressUser = nullptr;
    /// For a region of the developed picture: the developed picture's size (the frame the points
    /// are mapped into) and the region's place in it. Unset, the picture is the whole frame.
    SIZE developedSize{};
    POINT regionOffset{};
};

/// The rectangle of the developed picture (settings' geometry over a picture of layoutSize) grown by
/// every stroke that touches it: the stroke's painted area and the area it takes its pixels from.
RECT GrowRectByRepairStrokes(const RECT& rect, const std::u16string* strokes, std::size_t count,
                             const RepairStrokeLayout& layout);

/// 1 when the stroke changed the image (which is replaced), 0 when it has nothing to do (a text
/// that does not read, no point on the picture, a clone source wholly outside, a heal with no
/// work), -1 when it failed (no memory, a format the brushes cannot take).
int ApplyDevelopRepairStroke(CDIBPtr& image, const std::u16string& stroke, const RepairStrokeLayout& layout);
