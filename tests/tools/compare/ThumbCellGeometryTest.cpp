// Where the thumbnail list paints the parts of a cell, and the neighbours of an item on its grid.

#include "tools/compare/ThumbCellGeometry.h"

#include "browser/OverlayPainter.h"
#include "ui/ColorSchemes.h"

#include <gtest/gtest.h>

namespace orquil::compare {
namespace {


TEST(ThumbCellGeometry, CellSizeInEachMode)
{
    struct Case {
        CellSwitches show;
        int captionHeight;
        SIZE spacing;
    };
    CellSwitches none;
    none.name = false;
    CellSwitches all{true, true, true, true, true, false, true};
    // 100 x 100 box, margin 10, lines of 14.
    const Case cases[] = {
        {CellSwitches{}, 0, {124, 128 + 18}},
        {none, 0, {124, 128}},
        {all, 0, {124, 128 + 18 + 4 * 14}},
        // A caption height replaces the name line's height.
        {CellSwitches{}, 40, {124, 128 + 18 + 40 - 14}},
    };
    for (const Case& c : cases) {
        CellMetrics metrics;
        metrics.captionHeight = c.captionHeight;
        const SIZE spacing = CellSpacing(metrics, c.show);
        EXPECT_EQ(spacing.cx, c.spacing.cx);
        EXPECT_EQ(spacing.cy, c.spacing.cy);
    }
}

TEST(ThumbCellGeometry, ThumbnailsFitTheBoxWithoutGrowing)
{
    CellMetrics metrics;
    metrics.thumbWidth = 100;
    metrics.thumbHeight = 80;
    const RECT area{0, 0, 120, 100};
    EXPECT_TRUE(DrawnThumbnail(area, metrics, 1000, 500) == (RECT{10, 25, 110, 75}));
    EXPECT_TRUE(DrawnThumbnail(area, metrics, 50, 40) == (RECT{35, 30, 85, 70}));
    // A square thumbnail of the box's width is drawn at the box's height.
    EXPECT_TRUE(DrawnThumbnail(area, metrics, 100, 100) == (RECT{20, 10, 100, 90}));
    EXPECT_TRUE(DrawnThumbnail(area, metrics, 0, 40) == (RECT{}));
}

TEST(ThumbCellGeometry, BadgesAndTheLabelBar)
{
    const RECT cell{0, 0, 120, 130};
    EXPECT_TRUE(TickBadgeRect(cell, 10) == (RECT{96, 106, 112, 122}));
    EXPECT_TRUE(RatingBadgeRect(cell, 10) == (RECT{99, 15, 115, 31}));
    EXPECT_TRUE(IndicatorBadgeRect(cell, 10) == (RECT{15, 15, 31, 31}));
    EXPECT_TRUE(LabelBarRect(cell) == (RECT{1, 124, 119, 127}));
    const RECT square = TickClickSquare(RECT{0, 0, 120, 120}, 10);
    EXPECT_TRUE(square == (RECT{94, 94, 110, 110}));
    EXPECT_TRUE(Contains(square, POINT{94, 109}));
    EXPECT_FALSE(Contains(square, POINT{110, 100}));
    EXPECT_NE(LabelColor(2), LabelColor(3));
    // A name that is no label, or a number past 5, takes the sixth colour.
    EXPECT_EQ(LabelColor(7), LabelColor(-1));
    // The same colours as the browser's label bands of the scheme in use.
    for (int label = -1; label <= 7; ++label)
        EXPECT_EQ(LabelColor(label), GetLabelBandColor(GetColorScheme(), label)) << label;
    EXPECT_TRUE(FlowsInOneRow(200, 140));
    EXPECT_FALSE(FlowsInOneRow(210, 140));
}

TEST(ThumbCellGeometry, NeighboursOnTheGrid)
{
    // Seven items in rows of three: 0 1 2 / 3 4 5 / 6.
    struct Case {
        int index;
        int next;
        int previous;
    };
    const Case cases[] = {{-1, 0, -1}, {0, 1, -1}, {2, 3, 1}, {3, 4, 2}, {5, 6, 4}, {6, -1, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(NextInLayout(c.index, 7, 3), c.next) << c.index;
        EXPECT_EQ(PreviousInLayout(c.index, 7, 3), c.previous) << c.index;
    }
    EXPECT_EQ(GridBelow(4, 7, 3), -1);
    EXPECT_EQ(GridAbove(4, 7, 3), 1);
    EXPECT_EQ(GridRight(2, 7, 3), -1);
    // With one item there is no neighbour at all.
    EXPECT_EQ(NextInLayout(0, 1, 3), -1);
    EXPECT_EQ(PreviousInLayout(0, 1, 3), -1);
}

} // namespace
} // namespace orquil::compare
