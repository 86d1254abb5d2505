/*
 * Exercises a curve editor through its window messages: points go in and out as tables of x, y
 * pairs, the mouse adds, drags and removes them, and sampling turns the curve into a lookup table.
 * The control keeps its points ordered by x inside its client, with y running downwards. Tests
 * clear the parent's messages before the step whose notifications they count, since setting up
 * points may add some. The later tests render the control and check single pixels of the grid,
 * marker, hue backgrounds and histogram.
 */
#include "ui/sliders/CurveControl.h"

#include "SliderToolsTestSupport.h"

#include "imaging/HslConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using orquil::test::SliderToolsParent;
using orquil::test::ToolPoint;

struct CurveFixture : public ::testing::Test {
    CurveFixture()
    {
        RegisterCurveControlClass(nullptr);
        curve = new CurveControl(&parent);
        // With a client of 256 by 128 one pixel in x is one of 256 input levels, and one pixel in
        // y is two output levels. Both far edges, x = 256 and y = 128, are valid point positions.
        curve->Create(u"CurveControl", RECT{0, 0, 256, 128}, &parent, 100);
    }
    void Click(int x, int y)
    {
        curve->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(x, y));
        curve->WindowProc(WM_LBUTTONUP, 0, ToolPoint(x, y));
    }
    // Takes a flat list x0, y0, x1, y1 and so on, and sends the number of pairs, not of integers.
    // The list ends with this call, so the control has to keep its own copy.
    void SetPoints(std::vector<std::int32_t> pairs)
    {
        curve->WindowProc(CCM_SETPOINTS, pairs.size() / 2, reinterpret_cast<LPARAM>(pairs.data()));
    }
    std::vector<POINT> Points() const
    {
        std::vector<POINT> out;
        for (const auto& p : curve->Points())
            out.push_back(POINT{p.x, p.y});
        return out;
    }
    size_t Notifications() const { return parent.Of(CCN_CHANGED).size(); }

    SliderToolsParent parent;
    CurveControl* curve = nullptr;
};

bool SameCurvePoints(const std::vector<POINT>& a, const std::vector<POINT>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

TEST_F(CurveFixture, StartsAsTheIdentityAndSamplesLinear)
{
    EXPECT_TRUE(SameCurvePoints(Points(), {{0, 128}, {256, 0}}));
    // Filled with -1, which no sample can be, so an entry the control skips is caught.
    std::vector<std::int32_t> table(256, -1);
    curve->WindowProc(CCM_SAMPLE, 256, reinterpret_cast<LPARAM>(table.data()));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i) << i;
    std::int32_t count = 0;
    std::int32_t pairs[4] = {};
    // The count is written through wParam and the pairs through lParam, so pairs[2] is the x of
    // the second point.
    curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(pairs));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pairs[2], 256);
    // No entries, or no table, fill nothing.
    curve->WindowProc(CCM_SAMPLE, 0, reinterpret_cast<LPARAM>(table.data()));
    curve->WindowProc(CCM_SAMPLE, 5, 0);
}

TEST_F(CurveFixture, TheClassIsMadeByName)
{
    // The name is asked for in lower case, while the fixture creates the control as CurveControl,
    // so the lookup must ignore case. The unique_ptr deletes the widget before the parent goes,
    // and a deleted Qt child leaves its parent's list.
    std::unique_ptr<QWidget> made(orquil::widgets::CreateRegisteredWindow(u"curvecontrol", &parent));
    EXPECT_NE(dynamic_cast<CurveControl*>(made.get()), nullptr);
}

TEST_F(CurveFixture, ClicksAddReplaceOrIgnore)
{
    struct Case {
        const char* name;
        POINT click;
        std::vector<POINT> expected;
        bool notified;
    };
    // The starting ends are (20, 100) and (200, 20). The click at (20, 10) shares an x with the
    // first point but is 90 rows away, so it is not a grab. The click at (202, 22) is two pixels
    // off the last point, close enough to grab it, and with no move before the release the point
    // stays put.
    const Case cases[] = {
        {"inside adds", {100, 60}, {{20, 100}, {100, 60}, {200, 20}}, true},
        {"left of the first replaces it", {10, 90}, {{10, 90}, {200, 20}}, true},
        {"right of the last replaces it", {230, 10}, {{20, 100}, {230, 10}}, true},
        {"an x already taken adds nothing", {20, 10}, {{20, 100}, {200, 20}}, false},
        {"on a point drags it, adds nothing", {202, 22}, {{20, 100}, {200, 20}}, false},
    };
    for (const auto& c : cases) {
        SetPoints({20, 100, 200, 20});
        parent.messages.clear();
        Click(c.click.x, c.click.y);
        EXPECT_TRUE(SameCurvePoints(Points(), c.expected)) << c.name;
        EXPECT_EQ(Notifications() > 0, c.notified) << c.name;
        // A point that replaces an end has to take over the end mark, since ends are treated
        // differently when dragged out.
        EXPECT_TRUE(curve->Points().front().endPoint && curve->Points().back().endPoint) << c.name;
        EXPECT_FALSE(curve->IsDragging()) << c.name;
    }
}

TEST_F(CurveFixture, DraggingKeepsOrderAndDragOutRemovesOnlyInnerPoints)
{
    SetPoints({20, 100, 100, 60, 200, 20});
    parent.messages.clear();
    curve->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(100, 60));
    EXPECT_TRUE(curve->IsDragging());
    curve->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, ToolPoint(250, -40));
    // At most the next point's x - 1; y clamped to the client.
    EXPECT_TRUE(SameCurvePoints(Points(), {{20, 100}, {199, 0}, {200, 20}}));
    EXPECT_EQ(Notifications(), 1u);
    // The release lies outside the client, and that is what removes the inner point; the move
    // alone only pinned it to (199, 0). The removal is the second notification.
    curve->WindowProc(WM_LBUTTONUP, 0, ToolPoint(300, -40));
    EXPECT_TRUE(SameCurvePoints(Points(), {{20, 100}, {200, 20}}));
    EXPECT_EQ(Notifications(), 2u);

    // A fixed end dragged out stays, at its clamped place.
    curve->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(200, 20));
    curve->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, ToolPoint(400, 300));
    curve->WindowProc(WM_LBUTTONUP, 0, ToolPoint(400, 300));
    EXPECT_TRUE(SameCurvePoints(Points(), {{20, 100}, {256, 128}}));
    EXPECT_FALSE(curve->IsDragging());
}

TEST_F(CurveFixture, HueModesMoveBothEndsAndResetFlat)
{
    curve->WindowProc(CCM_SETBACKGROUND, 0, 1);
    curve->WindowProc(CCM_RESET, 0, 0);
    // Half of the 128 rows is 64, so a reset in a hue mode gives a flat line at mid height and not
    // the diagonal.
    EXPECT_TRUE(SameCurvePoints(Points(), {{0, 64}, {256, 64}}));
    curve->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(0, 64));
    curve->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, ToolPoint(3, 30));
    curve->WindowProc(WM_LBUTTONUP, 0, ToolPoint(3, 30));
    // Only the first end was dragged, yet the last one took its y of 30 as well, keeping its own x
    // of 256. This ties the two ends of the hue axis together.
    EXPECT_TRUE(SameCurvePoints(Points(), {{3, 30}, {256, 30}}));

    curve->WindowProc(CCM_SETBACKGROUND, 0, 0);
    parent.messages.clear();
    curve->WindowProc(CCM_RESET, 0, 0);
    EXPECT_TRUE(SameCurvePoints(Points(), {{0, 128}, {256, 0}}));
    EXPECT_EQ(Notifications(), 0u);
}

TEST_F(CurveFixture, OffsetMovesPointsOnlyWhenItChanges)
{
    SetPoints({0, 100, 256, 20});
    curve->WindowProc(CCM_SETOFFSET, 0, 0);
    EXPECT_EQ(Notifications(), 0u);
    curve->WindowProc(CCM_SETOFFSET, 0, 10);
    // A larger offset lifts the curve, and y runs downwards, so 10 is subtracted: 100 becomes 90
    // and 20 becomes 10.
    EXPECT_TRUE(SameCurvePoints(Points(), {{0, 90}, {256, 10}}));
    EXPECT_EQ(Notifications(), 1u);
    curve->WindowProc(CCM_SETOFFSET, 0, 10);
    EXPECT_EQ(Notifications(), 1u);
    // Storing an offset moves nothing, and the next change counts from it.
    curve->WindowProc(CCM_STOREOFFSET, 0, 0);
    curve->WindowProc(CCM_SETOFFSET, 0, 5);
    // With 0 stored as the current offset, a new offset of 5 counts as a change of +5, so 90
    // becomes 85. Counted from the earlier 10 it would be a change of -5 and give 95.
    EXPECT_TRUE(SameCurvePoints(Points(), {{0, 85}, {256, 5}}));
}

TEST_F(CurveFixture, StoredPointsAreCutToTheSplineAndClampedIntoTheClient)
{
    std::vector<std::int32_t> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(i);
        many.push_back(128 - i % 128);
    }
    SetPoints(many);
    std::int32_t count = 0;
    std::vector<std::int32_t> back(600, 0);
    curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(back.data()));
    // 300 pairs are sent and the first 256 kept, so the last one has x = 255. The read-back buffer
    // has room for all 300, whatever the control returns.
    EXPECT_EQ(curve->Points().size(), 256u);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(back[2 * 255], 255);

    // Equal and decreasing x, and points outside the client.
    SetPoints({300, -20, 50, 70, 50, 10, -9, 400});
    // The points are sorted and clamped: (-9, 400) becomes (0, 128) and (300, -20) becomes (256,
    // 0). Of the two at x = 50 the first sent, (50, 70), stays.
    EXPECT_TRUE(SameCurvePoints(Points(), {{0, 128}, {50, 70}, {256, 0}}));
    // A null table or no count leaves the points alone.
    curve->WindowProc(CCM_SETPOINTS, 5, 0);
    curve->WindowProc(CCM_SETPOINTS, 0, reinterpret_cast<LPARAM>(many.data()));
    EXPECT_EQ(curve->Points().size(), 3u);
}

TEST_F(CurveFixture, AClickAddsNothingOnceTheSplineIsFull)
{
    std::vector<std::int32_t> full;
    for (int i = 0; i < 256; ++i) {
        full.push_back(i);
        full.push_back(64);
    }
    SetPoints(full);
    parent.messages.clear();
    Click(256, 5); // would replace the last point: the count stays, so it is allowed
    EXPECT_EQ(curve->Points().size(), 256u);
    EXPECT_EQ(curve->Points().back().x, 256);
    // Every x but 128 taken: a click there would make 257 points.
    std::vector<std::int32_t> gapped;
    // 0 to 256 makes 257 possible x values, so leaving out 128 fills the spline exactly. The
    // points lie at y = 128, far from the click at y = 60, so that click cannot count as grabbing
    // a neighbour.
    for (int x = 0; x <= 256; ++x) {
        if (x == 128)
            continue;
        gapped.push_back(x);
        gapped.push_back(128);
    }
    SetPoints(gapped);
    ASSERT_EQ(curve->Points().size(), 256u);
    parent.messages.clear();
    Click(128, 60);
    EXPECT_EQ(curve->Points().size(), 256u);
    EXPECT_EQ(FindCurvePointByX(curve->Points(), 128), -1);
    EXPECT_EQ(Notifications(), 0u);
}

TEST_F(CurveFixture, PointerMessagesIgnoreNullAndPaintTheirLayers)
{
    curve->WindowProc(CCM_SETGAMMA, 0, 0);
    curve->WindowProc(CCM_SETREFERENCE, 0, 0);
    curve->WindowProc(CCM_SETMARKER, 0, 0);
    curve->WindowProc(CCM_SHOWREFERENCE, 1, 0); // shown but never set: nothing drawn
    QImage plain = curve->Render();
    EXPECT_EQ(QColor(plain.pixel(3, 70)), QColor(Qt::black));
    EXPECT_EQ(QColor(plain.pixel(32, 70)), QColor(100, 100, 100)); // a grid line

    float marker = 0.5f;
    curve->WindowProc(CCM_SETMARKER, 0, reinterpret_cast<LPARAM>(&marker));
    curve->WindowProc(CCM_SHOWMARKER, 0, 1);
    const QImage marked = curve->Render();
    EXPECT_EQ(QColor(marked.pixel(128, 14)), QColor(200, 200, 200)); // the marker's tip
}

TEST_F(CurveFixture, HueBackgroundsFollowTheirFormulas)
{
    struct Case {
        int mode;
        int x, y;
        float hue, saturation, lightness;
    };
    // Hue in the first two modes is x / 256, as in 70 / 256 = 0.2734375. The row gives saturation
    // in mode 1, 1 - 40 / 128 = 0.6875, and lightness in mode 2, 1 - 90 / 128 = 0.296875. In mode
    // 3 the row shifts the hue: 80 is 16 below the middle, and (70 + 16) / 256 = 0.3359375.
    const Case cases[] = {
        {1, 70, 40, 0.2734375f, 0.6875f, 0.5f},
        {2, 130, 90, 0.5078125f, 0.9f, 0.296875f},
        {3, 70, 80, 0.3359375f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        curve->WindowProc(CCM_SETBACKGROUND, 0, c.mode);
        const QImage image = curve->Render();
        BYTE r = 0, g = 0, b = 0;
        HSLToRGB(c.hue, c.saturation, c.lightness, &r, &g, &b);
        const QColor got(image.pixel(c.x, c.y));
        EXPECT_NEAR(got.red(), r, 1) << c.mode;
        EXPECT_NEAR(got.green(), g, 1) << c.mode;
        EXPECT_NEAR(got.blue(), b, 1) << c.mode;
    }
}

TEST_F(CurveFixture, HistogramShowsOnlyWithDataAndFlagOne)
{
    // The control is given the address while the set is still empty and later paints the data
    // filled in here, so it reads the set at paint time. The set must therefore live through each
    // Render.
    HistogramSet histogram;
    curve->WindowProc(CCM_SETHISTOGRAM, 0, reinterpret_cast<LPARAM>(&histogram));
    curve->WindowProc(CCM_SETHISTOGRAMCHANNEL, 0, 0);
    curve->WindowProc(CCM_SHOWHISTOGRAM, 0, 1);
    EXPECT_EQ(QColor(curve->Render().pixel(100, 126)), QColor(Qt::black)); // no data yet
    Histogram* record = histogram.GetRecord(-1);
    ASSERT_NE(record, nullptr);
    record->Reset(256);
    // Equal counts in all 256 bins make every column as high as the maximum, so the sampled pixel
    // near the bottom is sure to lie in the red area. ComputeMaxima follows the fill because it
    // works from these counts.
    std::fill(record->red.begin(), record->red.end(), 50);
    record->ComputeMaxima();
    ASSERT_TRUE(histogram.HasData());
    EXPECT_EQ(QColor(curve->Render().pixel(100, 126)), QColor(215, 0, 0));
    curve->WindowProc(CCM_SHOWHISTOGRAM, 0, 2); // only exactly 1 shows it
    EXPECT_EQ(QColor(curve->Render().pixel(100, 126)), QColor(Qt::black));
}

} // namespace
