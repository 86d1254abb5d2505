/*
 * Computes the rectangles of a thumbnail cell and the order in which items follow each other on
 * the grid. CellSpacing sizes the grid cell; from an item's rectangle IconRect, CellRect,
 * ThumbnailArea and DrawnThumbnail each narrow the result of the one before, and the badges and
 * label bar hang on the CellRect result. The same metrics and switches have to go through the
 * whole chain, or the parts no longer line up. The functions keep no state; only LabelColor reads
 * something outside its arguments, the current colour scheme.
 */
#include "tools/compare/ThumbCellGeometry.h"

#include "browser/OverlayPainter.h"
#include "ui/ColorSchemes.h"

#include <algorithm>
#include <cmath>

namespace orquil::compare {

namespace {

constexpr int kBadge = 16;

RECT Make(int x, int y, int width, int height)
{
    return RECT{x, y, x + width, y + height};
}

} // namespace

int InfoLineCount(const CellSwitches& show)
{
    return int(show.size) + int(show.dimensions) + int(show.date) + int(show.type);
}

SIZE CellSpacing(const CellMetrics& metrics, const CellSwitches& show)
{
    const int h = metrics.lineHeight;
    int height = metrics.thumbHeight + 2 * metrics.margin + 8;
    if (show.name)
        height += h + 4;
    height += h * InfoLineCount(show);
    // A caption takes the place of the name's text line, so that line is subtracted again. With
    // the default metrics and the name shown the height is 100 + 20 + 8 + 18 = 146; a caption of
    // 28 makes it 146 + 28 - 14 = 160.
    if (metrics.captionHeight > 0) {
        height += metrics.captionHeight;
        if (show.name)
            height -= h;
    }
    return SIZE{metrics.thumbWidth + 2 * metrics.margin + 4, height};
}

RECT IconRect(const RECT& item, const CellMetrics& metrics, const CellSwitches& show)
{
    const int width = metrics.thumbWidth + 2 * metrics.margin;
    const int height = metrics.thumbHeight + 2 * metrics.margin + metrics.lineHeight * InfoLineCount(show);
    const int left = item.left + ((item.right - item.left) - width) / 2;
    return Make(left, item.top + 2, width, height);
}

RECT CellRect(const RECT& icon, const CellMetrics& metrics)
{
    const int width = metrics.thumbWidth + 2 * metrics.margin;
    // Works from the centre because the icon rectangle passed in may have another width than the
    // cell. An icon from 2 to 122 has its centre at 62, and a 120 wide cell again starts at 2.
    const int centre = (icon.left + icon.right) / 2;
    const int left = centre - width / 2;
    return RECT{left, icon.top + 1, left + width, icon.bottom - 2};
}

RECT ThumbnailArea(const RECT& cell, const CellMetrics& metrics, const CellSwitches& show)
{
    RECT area = cell;
    // Each line takes 4 pixels less than IconRect added for it. With a line height of 14 and two
    // lines, IconRect adds 28 and this removes 20.
    area.bottom -= (metrics.lineHeight - 4) * InfoLineCount(show);
    return area;
}

RECT DrawnThumbnail(const RECT& area, const CellMetrics& metrics, int width, int height)
{
    if (width <= 0 || height <= 0)
        return RECT{};
    // The 1.0 keeps small pictures at their own size, and the casts avoid integer division. A 200
    // by 150 picture in a 100 by 100 box gets scale 0.5 and is drawn 100 by 75.
    const double scale = std::min({1.0, static_cast<double>(metrics.thumbWidth) / width,
                                   static_cast<double>(metrics.thumbHeight) / height});
    const int w = static_cast<int>(std::floor(width * scale + 0.5));
    const int h = static_cast<int>(std::floor(height * scale + 0.5));
    const int x = area.left + ((area.right - area.left) - w) / 2;
    const int y = area.top + ((area.bottom - area.top) - h) / 2;
    return Make(x, y, w, h);
}

RECT TickBadgeRect(const RECT& cell, int margin)
{
    return Make(cell.right - 3 - margin - kBadge + 5, cell.bottom - 3 - margin - kBadge + 5, kBadge, kBadge);
}

RECT RatingBadgeRect(const RECT& cell, int margin)
{
    return Make(cell.right - margin - kBadge + 5, cell.top + margin + 5, kBadge, kBadge);
}

RECT IndicatorBadgeRect(const RECT& cell, int margin)
{
    return Make(cell.left + margin + 5, cell.top + margin + 5, kBadge, kBadge);
}

RECT LabelBarRect(const RECT& cell)
{
    return RECT{cell.left + 1, cell.bottom - 6, cell.right - 1, cell.bottom - 3};
}

RECT TickClickSquare(const RECT& icon, int margin)
{
    // Measured from the icon rectangle, not from the painted cell as TickBadgeRect is, so a change
    // to CellRect moves the badge but not this square.
    const int right = icon.right - margin;
    const int bottom = icon.bottom - margin;
    return RECT{right - kBadge, bottom - kBadge, right, bottom};
}

bool Contains(const RECT& rect, POINT point)
{
    // Right and bottom edges are outside, so a point on the border of two touching rectangles
    // belongs to one of them, and an empty rectangle contains nothing.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool FlowsInOneRow(int clientHeight, int cellHeight)
{
    return 1.5 * cellHeight > clientHeight;
}

int GridRight(int index, int count, int columns)
{
    if (columns <= 0 || index < 0 || index >= count)
        return -1;
    return (index % columns) + 1 < columns && index + 1 < count ? index + 1 : -1;
}

int GridLeft(int index, int count, int columns)
{
    if (columns <= 0 || index < 0 || index >= count)
        return -1;
    return index % columns > 0 ? index - 1 : -1;
}

int GridBelow(int index, int count, int columns)
{
    if (columns <= 0 || index < 0 || index >= count)
        return -1;
    return index + columns < count ? index + columns : -1;
}

int GridAbove(int index, int count, int columns)
{
    if (columns <= 0 || index < 0 || index >= count)
        return -1;
    return index - columns >= 0 ? index - columns : -1;
}

int NextInLayout(int index, int count, int columns)
{
    if (count <= 1)
        return -1;
    if (index < 0)
        return 0;
    if (const int right = GridRight(index, count, columns); right >= 0)
        return GridLeft(right, count, columns) == index ? right : -1;
    // Going below from the row's first item matters when the last row is short. With 7 items in 3
    // columns, item 5 has nothing below it (5 + 3 = 8), but the row's first item 3 leads to 6.
    int first = index;
    while (GridLeft(first, count, columns) >= 0)
        first = GridLeft(first, count, columns);
    return GridBelow(first, count, columns);
}

int PreviousInLayout(int index, int count, int columns)
{
    if (count <= 1 || index < 0)
        return -1;
    if (const int left = GridLeft(index, count, columns); left >= 0)
        return left;
    // The item above lies in the previous row, and walking right from it reaches that row's end:
    // from 3 in 3 columns, up to 0, then right to 2.
    int last = GridAbove(index, count, columns);
    if (last < 0)
        return -1;
    while (GridRight(last, count, columns) >= 0)
        last = GridRight(last, count, columns);
    return last;
}

COLORREF LabelColor(int label)
{
    // The colour scheme's label colours, as the browser's cells draw them; the sixth for a name
    // that is no label.
    return GetLabelBandColor(GetColorScheme(), label);
}

} // namespace orquil::compare
