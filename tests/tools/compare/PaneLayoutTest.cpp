// The pane set's arithmetic: where the parts of one to four panes go, the zoom steps with their
// ends, the fit zooms, and the walk to the next image that no other pane shows.

#include "tools/compare/PaneLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace orquil::compare {
namespace {

// Pins the arithmetic behind the comparison panes with literal inputs and results, without
// creating a window. Rectangles are written as left, top, width and height, so neighbouring parts
// can be checked by adding: the first view ends at 499, where the separator stands, and the second
// starts at 500. The later tests cover caption height, zoom steps, fit zooms and the search for an
// image to show next, mostly as tables of cases.
TEST(PaneLayout, TwoPanesOnAnOddWidthSplitAtTheSeparator)
{
    const std::vector<PaneParts> parts = LayoutPanes(2, 1001, 600, 0, false, false);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].view, (PaneRect{0, 0, 499, 600}));
    EXPECT_EQ(parts[1].view, (PaneRect{500, 0, 500, 600}));
    EXPECT_EQ(PaneSeparators(2, 1001, 600).vertical, std::vector<int>{499});
}

TEST(PaneLayout, PartsOfEachPaneCount)
{
    // A caption starts 5 inside its column and is 10 narrower than it: 790 from 800, 390 from 400,
    // 256 from 266. With histograms the view takes four fifths of the height and the histogram one
    // fifth, both rounded down, so 546 gives 436 and 109. Without them the histogram keeps its
    // place below the view with height 0.
    struct Case {
        int count;
        int slot;
        bool histograms;
        PaneParts parts;
    };
    // 800 by 600, captions 30 high, bars of 24: R = 546, Wh = 400, Wt = 266, Rt = 245, Rb = 246.
    const Case cases[] = {
        {1, 0, false, {{0, 0, 800, 546}, {0, 546, 800, 0}, {5, 546, 790, 30}, {0, 576, 800, 24}}},
        {1, 0, true, {{0, 0, 800, 436}, {0, 436, 800, 109}, {5, 546, 790, 30}, {0, 576, 800, 24}}},
        {3, 1, false, {{266, 0, 265, 546}, {266, 546, 265, 0}, {271, 546, 256, 30}, {266, 576, 265, 24}}},
        {3, 2, false, {{533, 0, 266, 546}, {533, 546, 266, 0}, {538, 546, 256, 30}, {533, 576, 266, 24}}},
        {4, 0, false, {{0, 0, 399, 245}, {0, 245, 399, 0}, {5, 245, 390, 30}, {0, 275, 399, 24}}},
        {4, 3, false, {{400, 300, 399, 246}, {400, 546, 399, 0}, {405, 546, 390, 30}, {400, 576, 399, 24}}},
        {4, 2, true, {{0, 300, 399, 196}, {0, 496, 399, 49}, {5, 546, 390, 30}, {0, 576, 399, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " panes, slot " << c.slot << ", histograms " << c.histograms);
        const std::vector<PaneParts> parts = LayoutPanes(c.count, 800, 600, 30, true, c.histograms);
        ASSERT_EQ(parts.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(parts[c.slot], c.parts);
    }
    // Counts outside one to four give an empty list, so a caller must not index the result
    // unchecked.
    EXPECT_TRUE(LayoutPanes(0, 800, 600, 30, true, true).empty());
    EXPECT_TRUE(LayoutPanes(5, 800, 600, 30, true, true).empty());
}

TEST(PaneLayout, ThreeCaptionsGetOneLineMore)
{
    // The widest caption decides: 250 on a width of 100 needs three lines, 42 in all. Three panes
    // add a fourth line, giving 56, while no captions give 0.
    EXPECT_EQ(CaptionHeight(1, {250}, 100, 14), 3 * 14);
    EXPECT_EQ(CaptionHeight(3, {250, 90}, 100, 14), 4 * 14);
    EXPECT_EQ(CaptionHeight(2, {}, 100, 14), 0);
}

TEST(PaneLayout, ZoomStepsAndTheirEnds)
{
    struct Case {
        double zoom;
        int in;
        int out;
    };
    // The input is a factor and the results are percentages. 0.333 lies between the steps 30 and
    // 50, while 1.0 is itself a step and moves on to 150 or 70. Input beyond an end comes back
    // into range: 150.0 gives 10000 both ways.
    const Case cases[] = {{1.01, 150, 100}, {1.0, 150, 70}, {0.01, 2, 1}, {0.005, 2, 1},
                          {100.0, 10000, 7000}, {150.0, 10000, 10000}, {0.333, 50, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_EQ(ZoomInPercent(c.zoom), c.in);
        EXPECT_EQ(ZoomOutPercent(c.zoom), c.out);
    }
    EXPECT_FALSE(CanZoomIn(100.0));
    EXPECT_TRUE(CanZoomIn(99.99));
    EXPECT_FALSE(CanZoomOut(0.01));
    EXPECT_TRUE(CanZoomOut(0.02));
}

TEST(PaneLayout, FitZoomsLeaveABorder)
{
    // The border takes 8: (408 - 8) / 800 is 0.5 and (308 - 8) / 100 is 3.0. FitZoom takes the
    // smaller, and an image without width gives 0.0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(FitWidthZoom(408, 800), 0.5);
    EXPECT_DOUBLE_EQ(FitHeightZoom(308, 100), 3.0);
    EXPECT_DOUBLE_EQ(FitZoom(408, 308, 800, 100), 0.5);
    EXPECT_EQ(FitZoom(408, 308, 0, 100), 0.0);
}

TEST(PaneLayout, NextAndPreviousNeverShowAnImageTwice)
{
    // Items 0-4 in one row.
    const auto next = [](int i) { return i + 1 < 5 ? i + 1 : -1; };
    const auto previous = [](int i) { return i > 0 ? i - 1 : -1; };
    struct Case {
        int current;
        std::vector<int> elsewhere;
        bool forward;
        int expected;
    };
    // From 0 with 1 and 2 shown elsewhere, the walk skips both and stops at 3. When the steps run
    // out before a free image is found, the result is -1.
    const Case cases[] = {
        {0, {1, 2}, true, 3}, {4, {3}, false, 2}, {4, {}, true, -1}, {0, {}, false, -1}, {1, {2, 3, 4}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(FindOtherImage(c.current, c.elsewhere, c.forward ? std::function<int(int)>(next) : previous),
                  c.expected);
    }
    // Two items shown in two panes: neither pane finds another.
    const auto two = [](int i) { return i == 0 ? 1 : -1; };
    EXPECT_EQ(FindOtherImage(0, {1}, two), -1);
    // A layout that loops ends the walk.
    EXPECT_EQ(FindOtherImage(0, {1, 0}, [](int i) { return 1 - i; }), -1);
}

} // namespace
} // namespace orquil::compare
