/*
 * Drives an AngleControl through window messages and checks its angles, the notifications its
 * parent records and the pixels it draws. Tests set a value or drag the handle, let the control
 * render, and then read the recorded messages; the rendering matters because notifications come
 * out of drawing. Callers see degrees that grow counter-clockwise, while the control keeps a
 * screen angle in radians that runs the other way. The last test leaves the control aside and runs
 * the circle antialiasing filter on bitmaps from the shared factory.
 */
#include "ui/sliders/AngleControl.h"

#include "SliderToolsTestSupport.h"

#include "imaging/CAntialiasAroundCircle.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using orquil::test::SliderToolsParent;
using orquil::test::ToolPoint;

struct AngleFixture : public ::testing::Test {
    AngleFixture()
    {
        // The window class has to be registered before Create names it below.
        RegisterAngleControlClass(nullptr);
        // This flag is global, so it is cleared here and again in the destructor; otherwise the
        // test that turns fractional reports on would change what later tests receive.
        AngleFractionalReports = 0;
        // lParam is a pointer to a float for ACN_DISTANCE and a pointer to a double for ACN_ANGLE
        // with fractional reports on. In whole-degree mode it is the angle itself, and reading
        // through it would treat a number such as 90 as an address.
        parent.readPayload = [](UINT message, LPARAM lParam) {
            if (message == ACN_DISTANCE)
                return static_cast<double>(*reinterpret_cast<const float*>(lParam));
            if (message == ACN_ANGLE && AngleFractionalReports)
                return *reinterpret_cast<const double*>(lParam);
            return 0.0;
        };
        dial = new AngleControl(&parent);
        dial->Create(u"AngleControl", RECT{0, 0, 100, 100}, &parent, 200);
    }
    ~AngleFixture() override { AngleFractionalReports = 0; }
    // Renders while the button is still down, so that the new angle is reported before the release
    // ends the drag.
    void Drag(int x, int y)
    {
        dial->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(x, y));
        dial->Render();
        dial->WindowProc(WM_LBUTTONUP, 0, ToolPoint(x, y));
    }

    SliderToolsParent parent;
    AngleControl* dial = nullptr;
};

TEST_F(AngleFixture, SetAndGetRoundTrip)
{
    struct Case {
        int set;
        int read;
        double screenRadians;
    };
    // The screen angle is (360 - degrees) / 57.29577791868205, so 90 gives 270 / 57.29... = 4.712.
    // Setting 0 gives a full turn, not 0, and still reads back as 0. The divisor must keep exactly
    // these digits, since EXPECT_DOUBLE_EQ accepts a difference of a few units in the last place
    // only.
    const Case cases[] = {{90, 90, 270 / 57.29577791868205},
                          {180, 180, 180 / 57.29577791868205},
                          {0, 0, 360 / 57.29577791868205},
                          {45, 45, 315 / 57.29577791868205}};
    for (const auto& c : cases) {
        dial->WindowProc(ACM_SETANGLE, 0, c.set);
        EXPECT_EQ(dial->WindowProc(ACM_GETANGLE, 0, 0), c.read) << c.set;
        EXPECT_DOUBLE_EQ(dial->ScreenAngle(), c.screenRadians) << c.set;
        double fractional = -1;
        dial->WindowProc(ACM_GETANGLEF, 0, reinterpret_cast<LPARAM>(&fractional));
        EXPECT_NEAR(fractional, c.read == 0 ? 0.0 : c.read, 0.001) << c.set;
    }
    double half = 22.5;
    dial->WindowProc(ACM_SETANGLEF, 0, reinterpret_cast<LPARAM>(&half));
    double back = 0;
    dial->WindowProc(ACM_GETANGLEF, 0, reinterpret_cast<LPARAM>(&back));
    EXPECT_NEAR(back, 22.5, 0.001);
    // Null pointers are ignored.
    dial->WindowProc(ACM_SETANGLEF, 0, 0);
    dial->WindowProc(ACM_GETANGLEF, 0, 0);
    dial->WindowProc(ACM_SETPOSITION, 0, 0);
    EXPECT_NEAR(dial->ScreenAngle(), (360 - 22.5) / 57.29577791868205, 1e-9);
}

TEST_F(AngleFixture, DragsReportTheDirectionCounterClockwise)
{
    // The dial's centre is at 45 (100 wide: shadow 10, diameter 90).
    struct Case {
        POINT to;
        LPARAM reported;
    };
    // Screen y grows downwards, so (45, 5) lies above the centre and reads 90, and (45, 90) lies
    // below and reads 270. Straight right is reported as 360, not 0.
    const Case cases[] = {{{90, 45}, 360}, {{45, 5}, 90}, {{45, 90}, 270}, {{5, 45}, 180}};
    for (const auto& c : cases) {
        // Starting from 45, which is none of the targets, makes each drag a real change; an
        // unchanged angle would send no report.
        dial->WindowProc(ACM_SETANGLE, 0, 45);
        parent.messages.clear();
        Drag(c.to.x, c.to.y);
        const auto reports = parent.Of(ACN_ANGLE);
        ASSERT_EQ(reports.size(), 1u) << c.reported;
        EXPECT_EQ(reports[0].lParam, c.reported);
        // As with other control notifications, wParam tells the parent which window is speaking.
        EXPECT_EQ(reports[0].wParam, reinterpret_cast<WPARAM>(dial->GetSafeHwnd()));
    }
}

TEST_F(AngleFixture, SmallChangesAreSilentAndFractionalReportsCarryADouble)
{
    Drag(90, 45); // straight right: screen angle 0
    parent.messages.clear();
    // The point is 1000 pixels right of the centre, so each pixel down adds about 0.001 radians: 5
    // pixels stay under the reporting threshold and 35 exceed it. Points this far outside the dial
    // still count during a drag.
    Drag(1045, 50); // 0.005 radians below
    EXPECT_TRUE(parent.Of(ACN_ANGLE).empty());
    Drag(1045, 80); // 0.035 radians
    EXPECT_EQ(parent.Of(ACN_ANGLE).size(), 1u);
    parent.messages.clear();

    dial->WindowProc(ACM_SETFRACTIONAL, 0, 1);
    // The pointer is 85 - 45 = 40 to the right and 45 - 5 = 40 up, hence 45 degrees.
    Drag(85, 5); // up and to the right: 45 degrees
    const auto reports = parent.Of(ACN_ANGLE);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0].value, 45.0, 1e-4);
}

TEST_F(AngleFixture, DisabledMouseIgnoresPresses)
{
    dial->WindowProc(ACM_ENABLEMOUSE, 0, 0);
    const POINT before = dial->HandlePosition();
    dial->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(90, 45));
    EXPECT_FALSE(dial->IsDragging());
    EXPECT_EQ(dial->HandlePosition().x, before.x);
    dial->Render();
    EXPECT_TRUE(parent.Of(ACN_ANGLE).empty());
}

TEST_F(AngleFixture, LightPadReportsPlacedPositionsAndTurnsGreyWhenDisabled)
{
    dial->WindowProc(ACM_SETSTYLE, 0, 1);
    float distance = 0.5f;
    dial->WindowProc(ACM_SETPOSITION, 0, reinterpret_cast<LPARAM>(&distance));
    // In this style the disc fills the window, with its centre at (50, 50) and radius 50. Angle 0
    // at distance 0.5 gives x = 50 + 0.5 * 50 = 75.
    EXPECT_EQ(dial->HandlePosition().x, 75);
    EXPECT_EQ(dial->HandlePosition().y, 50);
    parent.messages.clear();
    const QImage lit = dial->Render();
    // Placed at the angle it already had: still reported, once.
    ASSERT_EQ(parent.Of(ACN_ANGLE).size(), 1u);
    ASSERT_EQ(parent.Of(ACN_DISTANCE).size(), 1u);
    EXPECT_NEAR(parent.Of(ACN_DISTANCE)[0].value, 0.5, 1e-6);
    // A second drawing must not repeat the report, so the count stays at one.
    dial->Render();
    EXPECT_EQ(parent.Of(ACN_ANGLE).size(), 1u);

    // Outside the disc: the parent's button brush.
    EXPECT_EQ(QColor(lit.pixel(0, 0)), orquil::sliders::ToQColor(parent.buttonBrush));
    dial->WindowProc(ACM_ENABLEMOUSE, 0, 0);
    const QImage grey = dial->Render();
    // Saturation is compared rather than exact colours: the disabled pad has to lose more than 30
    // of it at the centre.
    EXPECT_GT(QColor(lit.pixel(50, 50)).hsvSaturation(), QColor(grey.pixel(50, 50)).hsvSaturation() + 30);
}

TEST_F(AngleFixture, LightPadOfNoSizeDrawsAndReportsNothing)
{
    dial->WindowProc(ACM_SETSTYLE, 0, 1);
    dial->resize(0, 0);
    float distance = 1.0f;
    dial->WindowProc(ACM_SETPOSITION, 45, reinterpret_cast<LPARAM>(&distance));
    // Cleared after the position is set and before drawing, so a report sent by Render would be
    // caught even though the disc has no area.
    parent.messages.clear();
    dial->Render();
    EXPECT_TRUE(parent.Of(ACN_DISTANCE).empty());
    EXPECT_TRUE(parent.Of(ACN_ANGLE).empty());
}

TEST(AntialiasAroundCircle, CutsToTheDiscAndBlendsTheRim)
{
    orquil::test::SliderToolsApp();
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr white = CDIBFactory::Acquire()->GetDIB(100, 100, 24);
    // A row of 100 pixels at 3 bytes each is 300 bytes, filled through its own scan line pointer
    // so that nothing is assumed about the order of rows in memory.
    for (int row = 0; row < 100; ++row)
        std::memset(white->GetScanLine(row), 255, 300);
    CAntialiasAroundCircle filter;
    CAntialiasAroundCircleParams params;
    params.backgroundColor = RGB(200, 0, 0);
    CDIBPtr out;
    filter.Apply(out, white, params);
    ASSERT_TRUE(out.IsValid());
    const auto pixel = [&](int x, int y) {
        // The bitmap stores blue first, so the bytes are handed to QColor in reverse.
        BYTE bgr[3] = {};
        out->GetPixel(bgr, x, y);
        return QColor(bgr[2], bgr[1], bgr[0]);
    };
    EXPECT_EQ(pixel(50, 50), QColor(255, 255, 255));
    EXPECT_EQ(pixel(0, 0), QColor(200, 0, 0));
    EXPECT_EQ(pixel(99, 50), QColor(200, 0, 0));
    // Radius 47.619 from (50, 50): the pixel centred 48.503 away takes 0.884 of the background.
    const QColor rim = pixel(1, 50);
    // Red is 0.884 * 200 + 0.116 * 255 = 206, and green is 0.116 * 255 = 30. The next pixel
    // inwards is centred 47.503 away, inside the radius, and stays white.
    EXPECT_EQ(rim.red(), 206);
    EXPECT_EQ(rim.green(), 30);
    EXPECT_EQ(pixel(2, 50), QColor(255, 255, 255));
    // The filter body takes 24-bit input only: Apply converts others first and hands the result
    // back in the caller's format.
    CDIBPtr grey = CDIBFactory::Acquire()->GetGreyDIB(10, 10);
    CDIBPtr none;
    CAntialiasAroundCircle other;
    // Run is the bare filter body and leaves the output invalid for an 8-bit picture, whereas
    // Apply below accepts the same picture.
    other.Run(none, grey, params);
    EXPECT_FALSE(none.IsValid());
    CDIBPtr converted;
    other.Apply(converted, grey, params);
    ASSERT_TRUE(converted.IsValid());
    EXPECT_EQ(converted->GetBitCount(), 8);
}

} // namespace
