// The tilt-shift band over an edit view that is never shown.
#include "edit/viewtools/CTiltShiftTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "imaging/params/ConvolutionParams.h"
#include "tests/support/TestApplication.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>

using namespace viewtool_test;

namespace tiltshift_test {

// SetUp makes the view feed the tool and the tool report to the recorder; the destructor detaches
// the tool because the view, declared first, is destroyed last. The band under test has five
// handles on one axis, 0 to 4, with 2 as its centre.
class TiltShift : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    ~TiltShift() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        view.resize(1000, 800); // the picture at 1:1, client and image pixels alike
        view.SetImage(edit_test::MakeImage(1000, 800, 90));
        view.SetTool(&tool);
        tool.Attach(&recorder);
    }
    std::vector<POINT> Points() const
    {
        std::vector<POINT> points;
        for (int i = 0; i < 5; ++i)
            points.push_back(tool.GetPoint(i));
        return points;
    }
    CEditDIBView view;
    CTiltShiftTool tool;
    Recorder<int> recorder;
};

// The handles lie on the vertical centre line, x = 1000 / 2, at 10, 40, 50, 60 and 90 % of the
// height of 800: from 0.1 * 800 = 80 to 0.9 * 800 = 720.
const std::vector<POINT> kDefaultBand{{500, 80}, {500, 320}, {500, 400}, {500, 480}, {500, 720}};

} // namespace tiltshift_test

using tiltshift_test::TiltShift;

TEST_F(TiltShift, ResetPlacesTheDefaultBandAndStoresItBack)
{
    EXPECT_EQ(Points(), tiltshift_test::kDefaultBand);
    Press(view, {500, 400});
    Move(view, {530, 390}, kLeftButton);
    Release(view, {530, 390});
    EXPECT_EQ(Points(), (std::vector<POINT>{{530, 70}, {530, 310}, {530, 390}, {530, 470}, {530, 710}}))
        << "the centre moves all five by the pointer's travel";
    recorder.heard.clear();
    tool.Reset();
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{CTiltShiftTool::kLoaded}));
    EXPECT_EQ(Points(), tiltshift_test::kDefaultBand);

    CTiltShiftParams stored;
    // Zeroed first, so that values equal to the defaults can only have come from StoreBand. The
    // centre handle has no field among these four.
    stored.startGradient = stored.stopGradient = stored.restartGradient = stored.restartBlur = {0, 0};
    tool.StoreBand(stored);
    const CTiltShiftParams defaults;
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(stored.startGradient[i], defaults.startGradient[i], 1e-15);
        EXPECT_NEAR(stored.stopGradient[i], defaults.stopGradient[i], 1e-15);
        EXPECT_NEAR(stored.restartGradient[i], defaults.restartGradient[i], 1e-15);
        EXPECT_NEAR(stored.restartBlur[i], defaults.restartBlur[i], 1e-15);
    }

    // Stored settings carrying nonsense load without harm.
    CTiltShiftParams broken;
    broken.startGradient = {std::nan(""), 1e300};
    broken.restartBlur = {-1e300, std::nan("")};
    // Neither a NaN nor 1e300 fits a pixel coordinate, and converting such a double to an integer
    // is undefined in C++. Loading and then painting only have to finish.
    tool.LoadBand(broken);
    view.grab();
}

TEST_F(TiltShift, ShiftDragTurnsAnOuterHandleInStepsOf45Degrees)
{
    const POINT anchor = tool.GetPoint(4);
    Press(view, tool.GetPoint(0), kLeftButton | kShift);
    // The pointer runs round handle 4 on a circle of 640 pixels, handle 0's own distance (720 -
    // 80). With y downwards, -90 degrees is straight up. One pixel at that distance is about 0.09
    // degrees, which the 0.2 allows for.
    for (int degrees = -90; degrees <= -40; degrees += 5) {
        const double a = degrees * 3.14159265358979323846 / 180;
        const POINT p{anchor.x + static_cast<LONG>(640 * std::cos(a)), anchor.y + static_cast<LONG>(640 * std::sin(a))};
        Move(view, p, kLeftButton | kShift);
        const POINT p0 = tool.GetPoint(0);
        const double turned = std::atan2(p0.y - anchor.y, p0.x - anchor.x) * 180 / 3.14159265358979323846;
        EXPECT_TRUE(std::abs(turned + 90) < 0.2 || std::abs(turned + 45) < 0.2) << turned << " at " << degrees;
        EXPECT_EQ(tool.GetPoint(4), anchor) << "the band turns round handle 4";
    }
    Release(view, tool.GetPoint(0));
    const POINT p0 = tool.GetPoint(0);
    // The last pointer angle, -40, is nearest to -45, where both offsets are 640 * 0.707, about
    // 452.
    EXPECT_NEAR(p0.x - anchor.x, anchor.y - p0.y, 1);
    EXPECT_GT(p0.x - anchor.x, 400);
    // The inner handles stay on the new axis at their distances from handle 4.
    for (int k = 1; k <= 3; ++k) {
        const POINT pk = tool.GetPoint(k);
        EXPECT_NEAR(pk.x - anchor.x, anchor.y - pk.y, 2) << "handle " << k;
    }
    EXPECT_NEAR(std::hypot(tool.GetPoint(3).x - anchor.x, tool.GetPoint(3).y - anchor.y), 240, 2);
}

TEST_F(TiltShift, InnerHandleStopsBeyondItsNeighbourInTheWarningColour)
{
    Move(view, {500, 320});
    Press(view, {500, 320});
    // The handle is led into its limit in small steps. Handle 4 is at 720 and handle 3 at 480, so
    // 30 pixels beyond is 450, although the pointer goes on to 480.
    for (int y = 324; y <= 480; y += 4)
        Move(view, {500, y}, kLeftButton);
    EXPECT_EQ(tool.GetPoint(1), (POINT{500, 450})) << "30 pixels beyond handle 3, seen from handle 4";
    EXPECT_EQ(tool.GetPoint(3), (POINT{500, 480}));
    EXPECT_TRUE(tool.IsConstrained());
    const QImage shot = view.grab().toImage();
    // Sampled 10 pixels left of and above handle 1's centre, with the button still down; the
    // release below ends the constraint.
    const QRgb fill = shot.pixel(490, 440);
    EXPECT_GT(qRed(fill), qGreen(fill) + 50) << "the red hover colour";
    Release(view, {500, 480});
    EXPECT_FALSE(tool.IsConstrained());
}

TEST_F(TiltShift, HoverChangesAreToldAndLeavingHidesTheBand)
{
    Move(view, {500, 320});
    Move(view, {500, 400}); // straight from handle 1 to the centre
    // Two moves, two reports: passing straight between handles is told once, not as a leave and an
    // enter.
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{29, 29}));
    recorder.heard.clear();
    Move(view, {500, 440}); // empty space
    Move(view, {500, 480});
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{29, 29}));
    EXPECT_EQ(tool.GetHoveredHandle(), 3);
    EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor);

    view.RouteToolMouse(WM_MOUSELEAVE, 0, {0, 0});
    EXPECT_FALSE(tool.IsBandVisible());
    const QImage hidden = view.grab().toImage();
    EXPECT_EQ(hidden.pixel(500, 600) & 0xFFFFFF, 0x5A5A5Au) << "no axis drawn";
    Move(view, {100, 100});
    EXPECT_TRUE(tool.IsBandVisible());
    const QImage shown = view.grab().toImage();
    int touched = 0;
    // These 80 rows lie on the axis between handles 3 and 4, away from both; a solid line would
    // touch all 80.
    for (int y = 560; y < 640; ++y)
        touched += (shown.pixel(500, y) & 0xFFFFFF) != 0x5A5A5Au;
    EXPECT_GT(touched, 10) << "the dashed axis";
    EXPECT_LT(touched, 80) << "with gaps";
    EXPECT_EQ(tool.CanResetWhenIdle(), FALSE);
}
