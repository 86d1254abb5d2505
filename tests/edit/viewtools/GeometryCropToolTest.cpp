// The develop geometry's crop frame over an edit view that is never shown, and the valid-area
// helpers it is bounded by.
#include "edit/viewtools/CGeometryCropTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "imaging/SpanRegion.h"
#include "imaging/filters/blur/PolygonSpanRegion.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace viewtool_test;

namespace geometry_test {

// Sets up a crop tool whose drag distance and key state come from fixed functions, so neither the
// desktop settings nor a key held down during the run can change a result. Crops are fractions of
// the picture; Pixels and Px convert them to and from pixel positions.
class GeometryCrop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    ~GeometryCrop() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        view.resize(1000, 1000); // a 1000 x 1000 picture at 1:1
        view.SetImage(edit_test::MakeImage(1000, 1000, 90));
        tool.dragDistance = [] { return SIZE{4, 4}; };
        // No modifier key counts as held, whatever the keyboard says.
        tool.keyState = [] { return UINT{0}; };
        view.SetTool(&tool);
        tool.SetValidArea(nullptr, 0, nullptr, SIZE{1000, 1000}, 1.0);
        tool.SetImageSize(SIZE{1000, 1000});
        // Attached last, so nothing the setup calls might send reaches the recorder.
        tool.Attach(&recorder);
    }
    // A crop given in outline pixels of the 1000 x 1000 picture.
    static CGeometryCropTool::Crop Pixels(double l, double t, double r, double b)
    {
        // Dividing by 999 makes the last pixel of 1000 exactly 1.0. Px has to use the same
        // divisor, or the checks would drift by up to a pixel.
        return CGeometryCropTool::Crop{l / 999, t / 999, r / 999, b / 999};
    }
    static double Px(double unit) { return unit * 999; }
    CEditDIBView view;
    CGeometryCropTool tool;
    Recorder<CGeometryCropTool::Crop> recorder;
};

} // namespace geometry_test

using geometry_test::GeometryCrop;

TEST_F(GeometryCrop, DragStartsOnlyPastTheDragDistance)
{
    tool.SetCropRect(Pixels(300, 300, 700, 700), FALSE);
    // Drops whatever setting the crop has sent, so the counts below belong to the gesture alone.
    recorder.heard.clear();
    const CGeometryCropTool::Crop start = tool.GetCrop();
    Press(view, {500, 500});
    // Three across and two down are both under the distance of 4, so nothing may move yet.
    Move(view, {503, 502}, kLeftButton);
    EXPECT_EQ(tool.GetCrop(), start);
    EXPECT_TRUE(recorder.heard.empty());
    Move(view, {504, 502}, kLeftButton);
    EXPECT_TRUE(tool.IsDragging());
    ASSERT_EQ(recorder.heard.size(), 1u);
    // The crop takes the whole way from the press, not just the part beyond the threshold: 300 + 4
    // = 304.
    EXPECT_NEAR(Px(tool.GetCrop().left), 304, 1.5);
    Release(view, {504, 502});
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{17, 17})) << "and once more at the release";
}

TEST_F(GeometryCrop, EdgeDragWithARatioKeepsItCentredAndSidesKeepOnePixel)
{
    tool.SetAspectRatio(1.5, FALSE, FALSE);
    tool.SetCropRect(Pixels(350, 350, 650, 650), FALSE);
    // Set from the page at ratio 1.5, the crop keeps its area about its centre.
    const CGeometryCropTool::Crop set = tool.GetCrop();
    // The 300 by 300 square has an area of 90000; at 1.5 that becomes about 367 wide and 245 high.
    EXPECT_NEAR(Px(set.right - set.left) / Px(set.bottom - set.top), 1.5, 0.01);
    const RECT cr = tool.CropClientRect();
    const double centre = (cr.left + cr.right) / 2.0;
    // The edge is taken from the tool's own client rectangle, because the ratio has already
    // changed the sides passed in.
    Press(view, {(cr.left + cr.right) / 2, cr.bottom});
    // Number 8 is the bottom edge, and 7 further down the right one. Stopping here on a wrong grab
    // keeps the later sizes from failing for a misleading reason.
    ASSERT_EQ(tool.GetGrabbed(), 8);
    // The pointer asks for a height of 400; the width follows as 400 * 1.5 = 600, spread equally
    // to both sides so the centre stays.
    Move(view, {(cr.left + cr.right) / 2, cr.top + 400}, kLeftButton);
    const CGeometryCropTool::Crop grown = tool.GetCrop();
    EXPECT_NEAR(Px(grown.bottom - grown.top), 400, 2);
    EXPECT_NEAR(Px(grown.right - grown.left), 600, 3);
    EXPECT_NEAR(Px(grown.left + grown.right) / 2, centre, 2);
    // The grown crop has been read already and a new one is set below, so the place of the release
    // has no bearing on the checks.
    Release(view, {0, 0});

    // Free again: the right edge dragged onto the left one stays a pixel wide.
    tool.SetAspectRatio(0, FALSE, FALSE);
    tool.SetCropRect(Pixels(300, 300, 700, 700), FALSE);
    Press(view, {700, 500});
    ASSERT_EQ(tool.GetGrabbed(), 7);
    Move(view, {300, 500}, kLeftButton);
    // The smallest side is 1/1000 of the picture, not the 1/999 that the Pixels helper would give;
    // the tolerance is tight enough to tell the two apart.
    EXPECT_NEAR(tool.GetCrop().right - tool.GetCrop().left, 1.0 / 1000, 1e-9);
    Release(view, {300, 500});
}

TEST_F(GeometryCrop, ShowResultFadesOnTheClockUnlessDragging)
{
    // The fade is stepped by hand: each advance of this clock is followed by a direct call of
    // OnTimer, so the test does not wait for real time.
    orquil::test::TestClock clock;
    tool.SetCropRect(Pixels(300, 300, 700, 700), FALSE);
    tool.ShowResult(1, TRUE);
    EXPECT_TRUE(tool.Animator().IsRunning());
    EXPECT_EQ(tool.GetOverlayOpacity(), 1.0);
    clock.AdvanceMs(50);
    tool.Animator().OnTimer();
    // Half gone after 50 ms, so the whole fade takes about 100.
    EXPECT_NEAR(tool.GetOverlayOpacity(), 0.5, 0.05);
    // The total is now 110 ms, past the end, where the opacity has to stop at exactly 0 and the
    // animator has to stop as well.
    clock.AdvanceMs(60);
    tool.Animator().OnTimer();
    EXPECT_EQ(tool.GetOverlayOpacity(), 0.0);
    EXPECT_FALSE(tool.Animator().IsRunning());
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixel(100, 100) & 0xFFFFFF, 0x303030u) << "the surround in the opaque background colour";

    Press(view, {500, 500});
    // Twenty pixels are well past the drag distance of 4, so a drag is under way when ShowResult
    // is called.
    Move(view, {520, 520}, kLeftButton);
    // Animation is asked for here too, yet the drag wins and the overlay is back at full strength
    // at once.
    tool.ShowResult(0, TRUE);
    EXPECT_FALSE(tool.Animator().IsRunning());
    EXPECT_EQ(tool.GetOverlayOpacity(), 1.0) << "during a drag at once";
    Release(view, {520, 520});
}

TEST_F(GeometryCrop, WheelReportsNotchesTenfoldWithShift)
{
    Recorder<int> wheel;
    // The wheel report carries an int, while the fixture's recorder reads a Crop, so it must be
    // detached before the first wheel turn.
    tool.Detach(&recorder);
    tool.Attach(&wheel);
    // One notch is 120, so -240 gives -2. Both kShift and the flag 0x0008 multiply by ten, keeping
    // the sign. Half a notch, 60, gives 0, and that 0 is still reported.
    struct Case {
        UINT flags;
        short delta;
        int notches;
    } cases[] = {{0, 120, 1}, {kShift, 120, 10}, {0, -240, -2}, {0x0008, -120, -10}, {0, 60, 0}};
    for (const Case& c : cases) {
        wheel.heard.clear();
        EXPECT_EQ(tool.OnMouseWheel(c.flags, c.delta, {0, 0}), TRUE);
        ASSERT_EQ(wheel.heard.size(), 1u);
        EXPECT_EQ(wheel.heard[0].data, c.notches) << c.delta;
    }
}

TEST_F(GeometryCrop, MovesStayInsideTheValidOutline)
{
    // A diamond of valid area in the middle of the picture.
    const POINT diamond[] = {{500, 100}, {900, 500}, {500, 900}, {100, 500}};
    tool.SetValidArea(diamond, 4, nullptr, SIZE{1000, 1000}, 1.0);
    tool.SetCropRect(Pixels(400, 400, 600, 600), FALSE);
    const double width = Px(tool.GetCrop().right - tool.GetCrop().left);
    Press(view, {500, 500});
    // Followed freely, the crop would end at 800 to 1000 across, beyond the diamond, whose right
    // tip is at 900. It has to stop earlier without shrinking.
    Move(view, {900, 500}, kLeftButton);
    const CGeometryCropTool::Crop moved = tool.GetCrop();
    EXPECT_NEAR(Px(moved.right - moved.left), width, 1.5) << "a move keeps the size";
    EXPECT_GT(Px(moved.left), 400);
    // The region test takes whole pixels, so the fractions are turned back and rounded first.
    const RECT placed{static_cast<LONG>(std::lround(Px(moved.left))), static_cast<LONG>(std::lround(Px(moved.top))),
                      static_cast<LONG>(std::lround(Px(moved.right))), static_cast<LONG>(std::lround(Px(moved.bottom)))};
    for (POINT p : {POINT{placed.left, placed.top}, POINT{placed.right, placed.bottom}})
        EXPECT_TRUE(PointInSpanRegion(diamond, 4, p)) << p.x << "," << p.y;
    Release(view, {900, 500});
    // A point belongs to this diamond when its distances from 500 across and down add up to at
    // most 400; for (50, 50) they add up to 900.
    EXPECT_FALSE(tool.IsInValidArea({50, 50}));
    EXPECT_TRUE(tool.IsInValidArea({500, 500}));
}

TEST(SpanRegion, TheCropToolsAreaIsThePolygonRegionOfItsClosedOutline)
{
    // The valid area after a perspective correction (narrow at the top) and after a rotation: the
    // crop frame's answers are those of the polygon region with the outline closed again.
    const std::vector<POINT> trapezoid{{80, 0}, {120, 0}, {200, 100}, {0, 100}};
    const std::vector<POINT> rotated{{41, 0}, {335, 62}, {293, 258}, {0, 196}};
    for (const std::vector<POINT>* outline : {&trapezoid, &rotated}) {
        // The span region functions take the outline open, the polygon functions want the first
        // point repeated at the end. The copy gives the latter 5 points where the former get 4.
        std::vector<POINT> closed = *outline;
        closed.push_back(closed.front());
        const int n = static_cast<int>(outline->size()), m = static_cast<int>(closed.size());
        // A ratio of 0 stands for a free shape; the flag passed beside it is then false.
        for (const double ratio : {0.0, 1.5, 0.5}) {
            RECT expected{}, got{};
            const int found = FindLargestRectInPolygon(closed.data(), m, nullptr, ratio > 0, ratio, &expected);
            EXPECT_EQ(LargestRectInSpanRegion(outline->data(), n, nullptr, ratio > 0, ratio, &got), found != 0);
            EXPECT_EQ(got, expected) << "largest, ratio " << ratio;
            for (int anchor = 0; anchor <= 8; ++anchor) {
                // Both functions change their rectangle in place, so each gets its own copy, made
                // before either runs.
                RECT constrained{10, 5, 190, 95}, fitted = constrained;
                const int inside = ConstrainRectInPolygon(&constrained, closed.data(), m, ratio > 0, ratio, anchor, 0);
                // This function also wants a centre: (100, 50) is the middle of the starting
                // rectangle 10 to 190 by 5 to 95.
                EXPECT_EQ(FitRectIntoSpanRegion(&fitted, outline->data(), n, POINT{100, 50}, ratio > 0, ratio, anchor),
                          inside != 0);
                EXPECT_EQ(fitted, constrained) << "anchor " << anchor << ", ratio " << ratio;
            }
        }
        RECT moved{}, placed{};
        // The rectangle begins outside both outlines. The trapezoid's top row ends at 120, for
        // example, so the result must come from an actual move.
        const int fits = FitRectInPolygon(RECT{150, 0, 189, 19}, closed.data(), m, &placed);
        EXPECT_EQ(MoveRectIntoSpanRegion(RECT{150, 0, 189, 19}, outline->data(), n, &moved), fits != 0);
        EXPECT_EQ(moved, placed);
        // For the trapezoid these points lie close to the borders: at row 99 the right side is at
        // 199.2, so 199 is just inside, while at row 20 it is at 136 and 150 is outside.
        for (const POINT p : {POINT{100, 1}, POINT{60, 30}, POINT{10, 99}, POINT{199, 99}, POINT{150, 20}})
            EXPECT_EQ(PointInSpanRegion(outline->data(), n, p), IsPointInPolygon(closed.data(), m, p))
                << p.x << "," << p.y;
    }
    // Under the narrow top the largest free rectangle is about 100 columns wide and 62 rows high,
    // the largest of width 1.5 times its height about 96 by 64: a rectangle much nearer the middle
    // but far smaller (a tall strip under the top edge) is no answer.
    struct LargestCase {
        double ratio;
        int area;
    } cases[] = {{0.0, 5900}, {1.5, 5900}};
    // The limit of 5900 leaves slack below 100 * 62 = 6200 and 96 * 64 = 6144, so another
    // rectangle of nearly the same size also passes.
    for (const LargestCase& c : cases) {
        RECT largest{};
        ASSERT_TRUE(LargestRectInSpanRegion(trapezoid.data(), 4, nullptr, c.ratio > 0, c.ratio, &largest));
        // Right and bottom belong to the rectangle, hence the added 1 on each side.
        EXPECT_GE((largest.right - largest.left + 1) * (largest.bottom - largest.top + 1), c.area)
            << "ratio " << c.ratio << ": " << largest.left << "," << largest.top << "," << largest.right << ","
            << largest.bottom;
    }
}

TEST(SpanRegion, OutlinesAnswerPointsMovesFitsAndLargestRectangles)
{
    const POINT diamond[] = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
    struct PointCase {
        POINT p;
        BOOL inside;
    } points[] = {{{50, 50}, TRUE}, {{50, 0}, TRUE}, {{10, 10}, FALSE}, {{75, 24}, FALSE}, {{75, 26}, TRUE}, {{101, 50}, FALSE}};
    // Inside means distances from 50 that add up to at most 50. (75, 24) gives 25 + 26 = 51 and is
    // out, (75, 26) gives 49 and is in; the tip (50, 0) itself counts as inside.
    for (const PointCase& c : points)
        EXPECT_EQ(PointInSpanRegion(diamond, 4, c.p), c.inside) << c.p.x << "," << c.p.y;

    RECT out{};
    EXPECT_TRUE(MoveRectIntoSpanRegion(RECT{40, 40, 60, 60}, diamond, 4, &out));
    EXPECT_EQ(out, (RECT{40, 40, 60, 60})) << "inside already";
    EXPECT_TRUE(MoveRectIntoSpanRegion(RECT{70, 10, 90, 30}, diamond, 4, &out));
    EXPECT_TRUE(PointInSpanRegion(diamond, 4, POINT{out.left, out.top}) && PointInSpanRegion(diamond, 4, POINT{out.right, out.bottom}));
    // A move keeps the size; only the position may change.
    EXPECT_EQ(out.right - out.left, 20);
    // The largest square in this diamond has sides of about 50, so one of 90 fits nowhere and the
    // function answers FALSE instead of shrinking it.
    EXPECT_FALSE(MoveRectIntoSpanRegion(RECT{0, 0, 90, 90}, diamond, 4, &out)) << "too large anywhere";

    RECT fit{0, 0, 100, 100};
    EXPECT_TRUE(FitRectIntoSpanRegion(&fit, diamond, 4, POINT{50, 50}, FALSE, 0, 0));
    // Shrunk about its centre, the square ends near 25 to 75; 52 allows for rounding.
    EXPECT_LE(fit.right - fit.left, 52);
    EXPECT_NEAR((fit.left + fit.right) / 2.0, 50, 1);
    // This one starts at 60 by 20, three to one, so the fit has to change its shape to reach the
    // 2.0 asked for.
    RECT ratio{20, 40, 80, 60};
    EXPECT_TRUE(FitRectIntoSpanRegion(&ratio, diamond, 4, POINT{50, 50}, TRUE, 2.0, 0));
    EXPECT_NEAR(static_cast<double>(ratio.right - ratio.left) / (ratio.bottom - ratio.top), 2.0, 0.1);

    RECT largest{};
    EXPECT_TRUE(LargestRectInSpanRegion(diamond, 4, nullptr, TRUE, 1.0, &largest));
    EXPECT_GE(largest.right - largest.left, 45);
    EXPECT_NEAR(largest.right - largest.left, largest.bottom - largest.top, 1);

    // By geometry (5, 5) lies inside this triangle, so the FALSE below comes from the negative
    // coordinate: one such point rules out the whole outline.
    const POINT negative[] = {{-1, 0}, {10, 0}, {10, 10}};
    // All three points share row 5, so the outline encloses no area, and even a point on that row
    // counts as outside.
    const POINT flat[] = {{0, 5}, {10, 5}, {20, 5}};
    EXPECT_FALSE(PointInSpanRegion(negative, 3, POINT{5, 5}));
    EXPECT_FALSE(PointInSpanRegion(flat, 3, POINT{5, 5}));
    EXPECT_FALSE(PointInSpanRegion(nullptr, 0, POINT{0, 0}));
    EXPECT_FALSE(LargestRectInSpanRegion(flat, 3, nullptr, FALSE, 0, &largest));
}
