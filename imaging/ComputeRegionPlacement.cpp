/*
 * Fills a placement in three steps: the ratio of the full image width to a base width, the window
 * taken up by the visible rectangle, and the start column and row in the full image. An empty
 * rectangle skips its step and leaves those fields as they were. firstColumn and firstRow are read
 * but not set here, so the caller must fill them in beforehand.
 */
#include "imaging/GeometryHelpers.h"

#include <algorithm>

namespace {

bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

int Truncate(double v)
{
    // Casting a double outside the int range is undefined, hence the clamp first.
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

} // namespace

void ComputeRegionPlacement(const RECT& crop, const RECT& visible, RECT* output, const RECT& reference,
                            SIZE previewSize, SIZE imageSize, int baseWidth, SIZE fullSize, BOOL useCrop,
                            RegionPlacement* placement)
{
    placement->scale = (fullSize.cx != 0 && baseWidth != 0) ? static_cast<double>(fullSize.cx) / baseWidth : 1.0;

    // Clamped edges stop at the last valid column and row, so right and bottom are inclusive here.
    RECT clamped{};
    if (useCrop)
        clamped = RECT{std::max(crop.left, 0), std::max(crop.top, 0), std::min(crop.right, fullSize.cx - 1),
                       std::min(crop.bottom, fullSize.cy - 1)};

    if (!IsEmpty(visible)) {
        if (output)
            *output = visible;
        const int width = visible.right - visible.left;
        int height = visible.bottom - visible.top;
        if (previewSize != imageSize) {
            placement->columnOffset = visible.left - reference.left;
            placement->rowOffset = std::max(0, reference.bottom - visible.bottom);
            if (placement->rowOffset + height > imageSize.cy)
                height = imageSize.cy - placement->rowOffset;
            placement->endColumn = placement->firstColumn + width;
            placement->endRow = placement->firstRow + height;
        }
    }

    if (!IsEmpty(clamped)) {
        placement->sourceColumn = clamped.left;
        // Rows count from the bottom: with a height of 100, a bottom edge of 40 gives row 59, and
        // one past the image is clamped to 99 and gives row 0.
        placement->sourceRow = fullSize.cy - clamped.bottom - 1;
    } else if (!IsEmpty(reference)) {
        placement->sourceColumn = Truncate(reference.left * placement->scale);
        placement->sourceRow = std::max(0, fullSize.cy - Truncate(reference.bottom * placement->scale) - 1);
    }
}
