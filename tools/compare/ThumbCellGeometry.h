#pragma once
// Where the thumbnail list puts the parts of a cell: its size on the grid, the thumbnail, the
// information lines, the badges and the label bar, and the neighbours of an item on the grid.

#include "platform/base/WinTypes.h"

namespace orquil::compare {

/// Which parts a cell shows (the list's label switches).
struct CellSwitches {
    bool name = true;
    bool size = false;
    bool dimensions = false;
    bool type = false;
    bool date = false;
    bool templateOption = false;
    bool captions = true;
};

struct CellMetrics {
    int thumbWidth = 100;
    int thumbHeight = 100;
    int margin = 10;
    int lineHeight = 14;
    int captionHeight = 0;
};

/// The information lines shown (size, dimensions, date, type).
int InfoLineCount(const CellSwitches& show);
/// The grid's cell size.
SIZE CellSpacing(const CellMetrics& metrics, const CellSwitches& show);
/// The picture area of an item whose grid cell is `item` (what the control reserves as its icon).
RECT IconRect(const RECT& item, const CellMetrics& metrics, const CellSwitches& show);
/// The painted cell: the icon rectangle made exactly thumbnail width + 2 margins wide around its
/// centre, one pixel lower at the top and two higher at the bottom.
RECT CellRect(const RECT& icon, const CellMetrics& metrics);
/// The cell less the information lines at the bottom.
RECT ThumbnailArea(const RECT& cell, const CellMetrics& metrics, const CellSwitches& show);
/// The thumbnail drawn centred in the area: scaled by the smaller of the box's ratios, never up,
/// each side rounded half up.
RECT DrawnThumbnail(const RECT& area, const CellMetrics& metrics, int width, int height);
RECT TickBadgeRect(const RECT& cell, int margin);
RECT RatingBadgeRect(const RECT& cell, int margin);
RECT IndicatorBadgeRect(const RECT& cell, int margin);
RECT LabelBarRect(const RECT& cell);
/// The square a click toggles the tick in: 16 by 16, its bottom-right corner the icon
/// rectangle's moved left and up by the margin.
RECT TickClickSquare(const RECT& icon, int margin);
bool Contains(const RECT& rect, POINT point);
/// Cells flow in one row when the client area is lower than one and a half cells.
bool FlowsInOneRow(int clientHeight, int cellHeight);

/// Neighbours on a grid of `columns` filled row by row with `count` items; -1 when none.
int GridRight(int index, int count, int columns);
int GridLeft(int index, int count, int columns);
int GridBelow(int index, int count, int columns);
int GridAbove(int index, int count, int columns);
/// The item after (before) index in the visual order: right, else the first of the row's
/// item below; -1 with at most one item or at the end.
int NextInLayout(int index, int count, int columns);
int PreviousInLayout(int index, int count, int columns);

/// The bar colour of a label 1-5; any other non-zero label takes the sixth colour.
COLORREF LabelColor(int label);

} // namespace orquil::compare
