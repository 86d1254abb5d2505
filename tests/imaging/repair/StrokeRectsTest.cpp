#include "imaging/repair/RepairBrush.h"

#include <gtest/gtest.h>

#include <climits>

TEST(StrokeRects, DestinationAndSourceStayTheSameSizeAndPairedPixelForPixel)
{
    struct Case {
        const char* name;
        RECT stroke;
        POINT offset;
        RECT destination, source;
        bool ok;
    } cases[] = {
        {"inside", {10, 10, 30, 20}, {5, 5}, {10, 10, 30, 20}, {15, 15, 35, 25}, true},
        {"no offset", {10, 10, 30, 20}, {0, 0}, {10, 10, 30, 20}, {10, 10, 30, 20}, true},
        {"source past the left edge", {10, 10, 30, 20}, {-15, 0}, {15, 10, 30, 20}, {0, 10, 15, 20}, true},
        {"source past the top edge", {10, 10, 30, 20}, {0, -12}, {10, 12, 30, 20}, {10, 0, 30, 8}, true},
        // The destination past the left or top edge: its source moves in by the same amount.
        {"destination past the left edge", {-5, 10, 20, 20}, {30, 0}, {0, 10, 20, 20}, {30, 10, 50, 20}, true},
        {"destination past the top edge", {10, -4, 20, 10}, {0, 20}, {10, 0, 20, 10}, {10, 20, 20, 30}, true},
        {"source past the right edge", {60, 10, 90, 20}, {20, 0}, {60, 10, 80, 20}, {80, 10, 100, 20}, true},
        {"destination past the bottom edge", {10, 40, 20, 70}, {0, -20}, {10, 40, 20, 50}, {10, 20, 20, 30}, true},
        {"outside", {200, 200, 220, 220}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"empty", {10, 10, 10, 20}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"a source wholly off the picture", {10, 10, 20, 20}, {-500, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"huge numbers", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const StrokeRects r = ComputeStrokeRects(c.stroke, c.offset, 100, 50);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_EQ(r.destination, c.destination) << c.name;
        EXPECT_EQ(r.source, c.source) << c.name;
        // Every destination pixel keeps the source pixel the offset names.
        EXPECT_EQ(r.source.left - r.destination.left, c.offset.x) << c.name;
        EXPECT_EQ(r.source.top - r.destination.top, c.offset.y) << c.name;
    }
}
