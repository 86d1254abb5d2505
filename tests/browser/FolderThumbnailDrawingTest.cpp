// The paper folder drawn around a folder's preview picture: where the folder lies in its cell and
// which colours the highlight changes.

#include "browser/FolderThumbnailDrawing.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace orquil::folderpicture;

TEST(FolderThumbnailDrawingTest, TheFolderRectangleFollowsTheCellsShape)
{
    // The offset is the shift from the centred rectangle to the place where the folder is drawn,
    // so it is checked apart from the size.
    struct Case {
        RECT cell;
        LONG width;
        LONG height;
        POINT offset;
    };
    // A cell of 100 by 80 gives 68 = 100 - 32 and 58 = 80 - 22, and the square cell gives 78 = 100
    // - 22 in height, so a square does not count as tall. The third cell is the second one moved
    // by (10, 20) and has to give the same size and offset: only the extent of a cell matters, not
    // where it lies.
    const Case cases[] = {
        // A tall cell holds the folder turned across.
        {{0, 0, 60, 100}, 78, 40, {5, -17}},
        {{0, 0, 100, 80}, 68, 58, {5, -13}},
        {{10, 20, 110, 100}, 68, 58, {5, -13}},
        {{0, 0, 100, 100}, 68, 78, {5, -13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.right - c.cell.left);
        // The folder may be wider than its cell. A width of 78 in a cell of 60 gives left -9 and
        // right 69, so both margins are -9 and the centring check still holds.
        const RECT folder = FolderRect(c.cell);
        EXPECT_EQ(folder.right - folder.left, c.width);
        EXPECT_EQ(folder.bottom - folder.top, c.height);
        // The folder stays centred in its cell before it moves.
        EXPECT_EQ(folder.left - c.cell.left, c.cell.right - folder.right);
        const POINT offset = FolderOffset(folder, c.cell);
        EXPECT_EQ(offset.x, c.offset.x);
        EXPECT_EQ(offset.y, c.offset.y);
    }
}

TEST(FolderThumbnailDrawingTest, HighlightChangesOnlyBackFlapAndStrokes)
{
    const FolderColours normal = FolderColoursOf(false);
    const FolderColours highlighted = FolderColoursOf(true);
    // The flap values share their low 24 bits with the back values and differ only in the top
    // byte, in both states: FFFCA2 for the normal start, FF644C for the highlighted end.
    EXPECT_EQ(normal.backFrom, 0xFFFFFCA2u);
    EXPECT_EQ(highlighted.backTo, 0xFFFF644Cu);
    EXPECT_EQ(normal.flapFrom, 0xA0FFFCA2u);
    EXPECT_EQ(highlighted.flapTo, 0xBEFF644Cu);
    EXPECT_NE(normal.backFrom, highlighted.backFrom);
    EXPECT_NE(normal.backTo, highlighted.backTo);
    EXPECT_NE(normal.flapFrom, highlighted.flapFrom);
    EXPECT_NE(normal.flapTo, highlighted.flapTo);
    EXPECT_NE(normal.strokeFrom, highlighted.strokeFrom);
    EXPECT_NE(normal.strokeTo, highlighted.strokeTo);
    EXPECT_EQ(normal.outline, highlighted.outline);
    EXPECT_EQ(normal.backShadowFrom, highlighted.backShadowFrom);
    EXPECT_EQ(normal.backShadowTo, highlighted.backShadowTo);
    EXPECT_EQ(normal.flapShadowFrom, highlighted.flapShadowFrom);
    EXPECT_EQ(normal.flapShadowTo, highlighted.flapShadowTo);
    EXPECT_EQ(normal.paperFrom, highlighted.paperFrom);
    EXPECT_EQ(normal.paperTo, highlighted.paperTo);
    EXPECT_EQ(normal.badgeFrom, highlighted.badgeFrom);
    EXPECT_EQ(normal.badgeTo, highlighted.badgeTo);
}

QImage Draw(const RECT& cell, bool highlight, bool front)
{
    // The opaque white ground makes "not white" mean "painted" for the callers, also where a
    // translucent colour is blended onto it.
    QImage image(160, 160, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (front)
        DrawFolderFront(painter, cell, highlight);
    else
        DrawFolderBack(painter, cell, highlight);
    return image;
}

TEST(FolderThumbnailDrawingTest, BothPartsDrawAroundTheirFolderAndTheHighlightShows)
{
    const RECT cells[] = {{20, 30, 140, 130}, {50, 40, 110, 140}};
    for (const RECT& cell : cells) {
        const RECT folder = FolderRect(cell);
        const POINT offset = FolderOffset(folder, cell);
        // The tilt turns the corners a few pixels out of the moved rectangle.
        constexpr LONG kSlack = 8;
        for (bool front : {false, true}) {
            SCOPED_TRACE(front ? "front" : "back");
            const QImage normal = Draw(cell, false, front);
            const QImage highlighted = Draw(cell, true, front);
            int drawn = 0;
            int changed = 0;
            for (int y = 0; y < normal.height(); ++y) {
                for (int x = 0; x < normal.width(); ++x) {
                    // For the tall cell, 50 to 110, the folder is 78 wide and runs from 41 to 119.
                    // With the offset of 5 and the slack of 8, painted pixels may lie from x = 38
                    // up to, but not including, 132.
                    const bool inside = x >= folder.left + offset.x - kSlack &&
                                        x < folder.right + offset.x + kSlack && y >= folder.top + offset.y - kSlack &&
                                        y < folder.bottom + offset.y + kSlack;
                    if (normal.pixel(x, y) != qRgb(255, 255, 255)) {
                        ++drawn;
                        EXPECT_TRUE(inside) << x << "," << y;
                    }
                    changed += normal.pixel(x, y) != highlighted.pixel(x, y);
                }
            }
            // Both bounds are loose on purpose of the check: they show that something was painted
            // and recoloured without fixing an exact pixel count.
            EXPECT_GT(drawn, 500);
            EXPECT_GT(changed, 200);
        }
    }
    // A cell too small for a folder draws nothing.
    const QImage tiny = Draw(RECT{0, 0, 6, 6}, false, false);
    // The scan takes in the 6 by 6 cell and four more pixels to the right and below.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(tiny.pixel(x, y), qRgb(255, 255, 255));
}

} // namespace
