// The order of travel and the zoom steps on their own: the next entry of every sequence with and
// without wrap, the random order and its inverse, the zoom step table and the fit factor.

#include "viewer/ViewerSequence.h"
#include "viewer/ViewerStatusText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orquil::viewer {
namespace {

TEST(ViewerSequenceTest, NextIndexOfEachSequence)
{
    struct Case {
        int sequence;
        bool wrap;
        int current;
        int count;
        int expected;
    };
    const Case cases[] = {
        {kForward, false, 1, 5, 2},  {kForward, false, 4, 5, 4},  {kForward, true, 4, 5, 0},
        {kBackward, false, 1, 5, 0}, {kBackward, false, 0, 5, 0}, {kBackward, true, 0, 5, 4},
        {kFirst, false, 3, 5, 0},    {kLast, false, 1, 5, 4},     {99, true, 2, 5, 2},
    };
    for (const Case& c : cases) {
        RandomOrder random;
        EXPECT_EQ(NextIndex(c.sequence, c.wrap, c.current, c.count, random, 1), c.expected)
            << "sequence " << c.sequence << " wrap " << c.wrap << " from " << c.current;
    }
}

TEST(ViewerSequenceTest, InASessionOnlyQualifyingEntriesAreSteppedOn)
{
    // Entries 1 and 2 cannot be edited: forward from 0 lands on 3, and from 3 nothing follows.
    const Qualifies editable = [](int index, const void*) { return index != 1 && index != 2 && index != 4; };
    RandomOrder random;
    EXPECT_EQ(NextIndex(kForward, false, 0, 5, random, 1, editable), 3);
    EXPECT_EQ(NextIndex(kForward, false, 3, 5, random, 1, editable), 3);
    EXPECT_EQ(NextIndex(kBackward, false, 3, 5, random, 1, editable), 0);
    EXPECT_EQ(NextIndex(kLast, false, 0, 5, random, 1, editable), 3);
}

TEST(ViewerSequenceTest, RandomOrderIsAPermutationStartingAtTheCurrentEntry)
{
    for (const int count : {1, 2, 7, 50}) {
        const RandomOrder random = BuildRandomOrder(count, count / 2, 12345);
        ASSERT_EQ(static_cast<int>(random.order.size()), count);
        EXPECT_EQ(random.order[0], count / 2);
        std::vector<int> sorted = random.order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(static_cast<std::size_t>(count));
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(sorted, all);
        for (int p = 0; p < count; ++p)
            EXPECT_EQ(random.position[static_cast<std::size_t>(random.order[static_cast<std::size_t>(p)])], p);
    }
    // The same seed gives the same order on every run.
    EXPECT_EQ(BuildRandomOrder(20, 3, 99).order, BuildRandomOrder(20, 3, 99).order);
}

TEST(ViewerSequenceTest, RandomTravelOverOneEntryStaysAndOverSeveralVisitsAll)
{
    RandomOrder one;
    EXPECT_EQ(NextIndex(kRandomForward, true, 0, 1, one, 7), 0);
    EXPECT_EQ(one.order, std::vector<int>{0});

    RandomOrder random;
    int current = 2;
    std::vector<int> seen{current};
    for (int i = 0; i < 5; ++i) {
        current = NextIndex(kRandomForward, false, current, 6, random, 7);
        seen.push_back(current);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // At the end of the order without wrap it stays; backward walks the order back.
    EXPECT_EQ(NextIndex(kRandomForward, false, current, 6, random, 7), current);
    const int before = random.order[4];
    EXPECT_EQ(NextIndex(kRandomBackward, false, current, 6, random, 7), before);
}

TEST(ViewerSequenceTest, ZoomStepsWalkTheTable)
{
    struct Case {
        double zoom;
        int up;
        int down;
    };
    const Case cases[] = {{1.0, 150, 70}, {0.42, 50, 30}, {1.23, 150, 100},     {100.0, 10000, 7000},
                          {0.01, 2, 1},   {0.004, 1, 1},  {250.0, 10000, 10000}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetNextZoomStep(c.zoom, true), c.up) << c.zoom;
        EXPECT_EQ(GetNextZoomStep(c.zoom, false), c.down) << c.zoom;
    }
}

TEST(ViewerSequenceTest, FitFactorFollowsTheShrinkAndEnlargeOptions)
{
    struct Case {
        int mode;
        int width, height, areaWidth, areaHeight;
        double current;
        bool shrink, enlarge;
        double expected;
    };
    const Case cases[] = {
        {3, 4000, 3000, 1000, 750, 1.0, true, false, 0.25},
        {3, 4000, 3000, 1000, 750, 1.0, false, false, 1.0},
        {3, 100, 100, 1000, 800, 1.0, true, true, 8.0},
        {3, 100, 100, 1000, 800, 1.0, true, false, 1.0},
        {1, 2000, 100, 1000, 800, 1.0, true, false, 0.5},
        {2, 100, 1600, 1000, 800, 1.0, true, false, 0.5},
        {0, 4000, 3000, 1000, 750, 1.0, true, false, 1.0},
        // A huge picture in a tiny window stops at 1 %, a dot in a big one at 100 times.
        {3, 100000, 100000, 10, 10, 1.0, true, false, 0.01},
        {3, 1, 1, 4000, 4000, 1.0, true, true, 100.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(
            FitZoomFactor(c.mode, c.width, c.height, c.areaWidth, c.areaHeight, c.current, c.shrink, c.enlarge),
            c.expected)
            << c.width << "x" << c.height << " mode " << c.mode;
    EXPECT_EQ(FitZoomFactor(3, 0, 100, 1000, 800, 1.0, true, true), -1);
    EXPECT_EQ(FitZoomFactor(3, 100, 0, 1000, 800, 1.0, true, true), -1);
}

} // namespace
} // namespace orquil::viewer

namespace orquil::viewer {
namespace {

TEST(ViewerSequenceTest, SmoothZoomStepsStayFiniteFromTheFirstMillisecond)
{
    // The first step is a tenth of the way; a later step within the first millisecond counts it as
    // one millisecond, so it never divides by zero.
    EXPECT_DOUBLE_EQ(SmoothZoomStep(2.0, 1.0, 1.0, 0, 0), 0.1);
    const double early = SmoothZoomStep(2.0, 1.1, 1.0, 1, 0);
    EXPECT_TRUE(std::isfinite(early));
    EXPECT_DOUBLE_EQ(early, (2.0 - 1.1) / (199.0 / 1.0));
    EXPECT_DOUBLE_EQ(SmoothZoomStep(2.0, 1.5, 1.0, 3, 100), 0.5 / (100.0 / (100.0 / 3)));
    EXPECT_DOUBLE_EQ(SmoothZoomStep(0.5, 0.8, 1.0, 2, 250), -0.3) << "out of time: the rest at once";
}

TEST(ViewerSequenceTest, DecodeProgressMovesInStridesAndNeverWithoutAHeight)
{
    struct Case {
        int progress;
        int height;
        int shown;
        int expected;
    };
    const Case cases[] = {
        {0, 100, -1, 0},         {500, 100, 0, -1},       {1001, 100, 0, 1001},    {1900, 100, 1001, -1},
        {2002, 100, 1001, 2002}, {9001, 100, 8500, 9001}, {9500, 100, 9001, 9500}, {10000, 100, 9500, -1},
        {5000, 0, 0, -1},        {5000, -3, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeProgressPosition(c.progress, c.height, c.shown), c.expected)
            << c.progress << " shown " << c.shown << " height " << c.height;
}

} // namespace
} // namespace orquil::viewer

namespace orquil::viewer {
namespace {

TEST(ViewerStatusTextTest, PositionAndDecodeTime)
{
    EXPECT_EQ(PositionText(2, 10, 0, 1, true), u"3/10");
    EXPECT_EQ(PositionText(2, 10, 1, 3, true), u"3/10 Page 2 of 3");
    EXPECT_EQ(PositionText(2, 10, 1, 3, false), u"3/10 3 pages");
    EXPECT_EQ(PositionText(0, 0, 0, 0, true), u"No pictures");
    EXPECT_EQ(DecodeTimeText(1234), u"1.23 s");
    EXPECT_EQ(DecodeTimeText(5), u"0.00 s");
    EXPECT_EQ(DecodeTimeText(61009), u"61.00 s");
}

TEST(ViewerStatusTextTest, NarrowBarsTakeTheRoomOfTheLaterPanesFirst)
{
    const StatusPaneWidths wide = {40, 60, 50, 80, 0, 0, 40, 60, 70, 20, 20};
    int total = 0;
    for (const int width : wide)
        total += width + 6;
    struct Case {
        int available;
        bool infoEmpty;
        StatusPaneWidths expected;
    };
    const Case cases[] = {
        {total, false, wide},
        {total - 30, false, {40, 60, 50, 80, 0, 0, 40, 60, 40, 20, 20}},
        {total - 100, false, {40, 60, 50, 80, 0, 0, 40, 30, 0, 20, 20}},
        {total - 30, true, {40, 60, 50, 80, 0, 0, 40, 60, 0, 20, 20}},
        {total - 100, true, {40, 60, 50, 80, 0, 0, 40, 30, 0, 20, 20}},
        {0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitStatusPanes(wide, c.available, c.infoEmpty), c.expected) << c.available << " " << c.infoEmpty;
}

} // namespace
} // namespace orquil::viewer
