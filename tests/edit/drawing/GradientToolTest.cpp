// The gradient mask tool over the fake host: handles, snapping, refused axis moves, the hit
// tolerance at a zoom, and masks computed on its worker that come back as posted calls.

#include "DrawingFakes.h"
#include "edit/drawing/CGradientTool.h"
#include "imaging/MaskOperations.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace drawing_test;

namespace {

// Fixture whose 64 by 64 picture at zoom 1 lets the tests give handles as small whole numbers.
// Each test gets a new fixture, so the host and the Shift state don't carry over.
class GradientTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    void SetUp() override
    {
        // The key source is static and the lambda keeps a pointer to this fixture. TearDown has to
        // replace it, or the next key query would read a destroyed object.
        CDrawingTool::SetKeyStateSource([this](int key) { return key == VK_SHIFT && shift; });
        host.tabs.view.resize(300, 300);
        host.SetImage(MakeImage(64, 64, 128));
        host.tabs.view.SetZoom(1, 1);
    }
    void TearDown() override { CDrawingTool::SetKeyStateSource({}); }

    // Runs the posted calls until the tool has committed its newest computation; the limit only
    // ends a hung test.
    static bool Settle(CGradientTool& tool)
    {
        // Results arrive as posted calls, so events must be processed here or nothing is ever
        // committed. Both tests in the loop are needed: an idle worker may have delivered an older
        // generation. A mask that settles but is empty also returns false.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!tool.IsComputing() && tool.GetCommittedGeneration() == tool.GetGeneration())
                return tool.GetCommittedMask().IsValid();
        }
        return false;
    }
    // Computes the expected mask on the calling thread from the handles the tool holds now, so
    // call it after the last move. The mask functions get y counted from the opposite edge: a
    // handle at y 12 goes in as 52.
    static CDIBPtr Direct(CGradientTool& tool, int invert = 0, int feather = 30)
    {
        const POINT a = tool.GetHandle(0), b = tool.GetHandle(1);
        const POINT c = tool.GetHandle(2), d = tool.GetHandle(3);
        const POINT ua{a.x, 64 - a.y}, ub{b.x, 64 - b.y};
        if (!tool.IsRadial())
            return CreateGradientMask(SIZE{64, 64}, ua, ub, nullptr, nullptr);
        // The second axis goes in as a length alone: handles 2 and 3 at (32, 12) and (32, 52) give
        // 40.
        return CreateEllipseMask(SIZE{64, 64}, ua, ub, std::hypot(c.x - d.x, c.y - d.y), invert, feather, nullptr,
                                 nullptr);
    }
    void Place(CGradientTool& tool, POINT a, POINT b, POINT c, POINT d)
    {
        // Positions become fractions of the 64 pixel side, which a double holds exactly (12 / 64 =
        // 0.1875), so the handles come back on the same pixels. The 30 passed below equals
        // Direct's default feather, which the byte comparisons rely on.
        const double f[8] = {a.x / 64.0, a.y / 64.0, b.x / 64.0, b.y / 64.0,
                             c.x / 64.0, c.y / 64.0, d.x / 64.0, d.y / 64.0};
        tool.SetGradientParameters(f, 0, 30);
    }

    FakeDrawingHost host{true};
    // Read at each key query, so a test presses Shift in the middle of a drag by setting it.
    bool shift = false;
};

TEST_F(GradientTool, ManyMovesLeaveOneWorkerAndTheNewestMask)
{
    CGradientTool tool(&host, true);
    ASSERT_EQ(tool.OnButtonDown(POINT{32, 30}, MK_LBUTTON), 1);
    // No events are processed between these moves, so the test itself gives posted results no
    // chance to arrive before Settle.
    for (int i = 0; i < 200; ++i)
        tool.OnMouseMove(POINT{40 + i % 17, 36 + i % 11});
    tool.OnButtonUp(POINT{40 + 199 % 17, 36 + 199 % 11}, MK_LBUTTON);
    ASSERT_TRUE(Settle(tool));
    // A radial drag starts at the centre and the opposite end mirrors the mouse. The last move has
    // 199 % 17 = 12, so x is 52, which is 20 from the centre at 32, and the axis is 40 wide.
    EXPECT_EQ(tool.GetHandle(1).x - tool.GetHandle(0).x, 2 * (40 + 199 % 17 - 32));
    const CDIBPtr direct = Direct(tool);
    ASSERT_TRUE(direct.IsValid());
    // Equal bytes show that the committed mask belongs to the final handles and not to an earlier
    // move.
    EXPECT_TRUE(SameBytes(tool.GetCommittedMask(), direct));
    EXPECT_TRUE(host.settings.MaskImage == tool.GetCommittedMask());
    EXPECT_EQ(tool.GetCommittedMask()->GetName(), u"Gradient Mask");
}

TEST_F(GradientTool, ShiftSnapsTheLinearAxisToFortyFiveDegrees)
{
    CGradientTool tool(&host, false);
    tool.OnButtonDown(POINT{20, 20}, MK_LBUTTON);
    EXPECT_EQ(tool.GetDragMode(), 2) << "a new gradient";
    shift = true;
    struct Case {
        POINT mouse, end;
    };
    // Snapping turns the axis but keeps its length instead of projecting the mouse. From (20, 20)
    // to (50, 32) is 30 by 12, about 22 degrees and 32.3 long, so the end lands at x 52, not 50.
    // The second case already lies at 45 degrees, and the third goes from 86 degrees to upright.
    for (const Case c : {Case{{50, 32}, {52, 20}}, Case{{40, 40}, {40, 40}}, Case{{22, 50}, {20, 50}}}) {
        tool.OnMouseMove(c.mouse);
        EXPECT_EQ(tool.GetHandle(1).x, c.end.x) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(tool.GetHandle(1).y, c.end.y) << c.mouse.x << "," << c.mouse.y;
    }
    tool.OnButtonUp(POINT{22, 50}, MK_LBUTTON);
    ASSERT_TRUE(Settle(tool));
}

TEST_F(GradientTool, InvertSwapsLinearEndsAndFlipsARadialMask)
{
    CGradientTool linear(&host, false);
    // A linear gradient is defined by its first two points, so the other two are left at zero.
    Place(linear, POINT{10, 32}, POINT{50, 32}, POINT{0, 0}, POINT{0, 0});
    ASSERT_TRUE(Settle(linear));
    // Column 5 lies before the start at 10, where the mask is white. After the ends are swapped it
    // lies beyond the end and turns black, while column 58 becomes the white side.
    EXPECT_GT(Grey(linear.GetCommittedMask(), 5, 32), 250);
    linear.OnHostCommand(2, nullptr);
    EXPECT_EQ(linear.GetHandle(0).x, 50);
    EXPECT_EQ(linear.GetHandle(1).x, 10);
    ASSERT_TRUE(Settle(linear));
    EXPECT_LT(Grey(linear.GetCommittedMask(), 5, 32), 5);
    EXPECT_GT(Grey(linear.GetCommittedMask(), 58, 32), 250);

    CGradientTool radial(&host, true);
    Place(radial, POINT{12, 32}, POINT{52, 32}, POINT{32, 12}, POINT{32, 52});
    ASSERT_TRUE(Settle(radial));
    const int centre = Grey(radial.GetCommittedMask(), 32, 32);
    const int corner = Grey(radial.GetCommittedMask(), 1, 1);
    radial.OnHostCommand(2, nullptr);
    ASSERT_TRUE(Settle(radial));
    EXPECT_NE(Grey(radial.GetCommittedMask(), 32, 32), centre);
    EXPECT_NE(Grey(radial.GetCommittedMask(), 1, 1), corner);
    // A radial inversion must match the ellipse built with the invert flag set. Checking the
    // centre and the corner first makes sure that both the inside and the outside changed.
    EXPECT_TRUE(SameBytes(radial.GetCommittedMask(), Direct(radial, 1)));
}

TEST_F(GradientTool, RadialAxisMovesThatTurnOrCollapseAreRefused)
{
    CGradientTool tool(&host, true);
    Place(tool, POINT{12, 32}, POINT{52, 32}, POINT{32, 12}, POINT{32, 52});
    ASSERT_EQ(tool.OnButtonDown(POINT{12, 32}, MK_LBUTTON), 1);
    // The drag modes seen in these tests are 1 for an axis end, 2 for a new gradient and 4 for the
    // knob.
    EXPECT_EQ(tool.GetDragMode(), 1);
    struct Case {
        POINT mouse;
        LONG left;
    };
    // The centre is (32, 32). x 40 would turn the axis round and x 30 would leave it 2 pixels from
    // the centre, so the handle stays at 12. The other two are accepted with their y ignored: x 5
    // puts the far end at 59. The refused moves come first, while 12 is still the old position.
    for (const Case c : {Case{{40, 30}, 12}, Case{{30, 32}, 12}, Case{{5, 40}, 5}, Case{{8, 20}, 8}}) {
        tool.OnMouseMove(c.mouse);
        EXPECT_EQ(tool.GetHandle(0).x, c.left) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(tool.GetHandle(0).y, 32);
        EXPECT_EQ(tool.GetHandle(1).x, 64 - c.left) << "kept symmetric about the centre";
    }
    tool.OnButtonUp(POINT{8, 20}, MK_LBUTTON);
    ASSERT_TRUE(Settle(tool));
}

TEST_F(GradientTool, ToleranceAndKnobFollowTheZoom)
{
    CGradientTool tool(&host, false);
    Place(tool, POINT{12, 32}, POINT{52, 32}, POINT{0, 0}, POINT{0, 0});
    struct Case {
        int numerator, denominator, tolerance, knob;
    };
    // Both distances shrink as the picture is enlarged, so they stay about the same on screen. The
    // knob is 50 divided by the zoom: 50 / 16 = 3.125 gives 3. At zoom 1/2 it is 100 above the
    // centre, at y -68, so it may lie outside the picture.
    for (const Case c : {Case{1, 1, 15, 50}, Case{2, 1, 8, 25}, Case{16, 1, 2, 3}, Case{40, 1, 1, 1}, Case{1, 2, 29, 100}}) {
        host.tabs.view.SetZoom(c.numerator, c.denominator);
        EXPECT_EQ(tool.HitTolerance(), c.tolerance) << c.numerator << "/" << c.denominator;
        const POINT knob = tool.KnobPoint();
        EXPECT_EQ(knob.x, 32);
        EXPECT_EQ(32 - knob.y, c.knob);
    }
    host.tabs.view.SetZoom(2, 1);
    // 7 pixels from handle 0 hits it at zoom 2; the knob 25 pixels above the centre is grabbed.
    tool.OnButtonDown(POINT{19, 32}, MK_LBUTTON);
    EXPECT_EQ(tool.GetDragMode(), 1);
    tool.OnButtonUp(POINT{19, 32}, MK_LBUTTON);
    EXPECT_EQ(tool.GetHandle(0).x, 19) << "the grabbed end jumps to the press";
    // The first drag left handle 0 at 19, which moved the centre and the knob with it. Placing the
    // points again puts the knob back at (32, 7).
    Place(tool, POINT{12, 32}, POINT{52, 32}, POINT{0, 0}, POINT{0, 0});
    tool.OnButtonDown(POINT{32, 7}, MK_LBUTTON);
    EXPECT_EQ(tool.GetDragMode(), 4);
    tool.OnMouseMove(POINT{57, 32}); // turn the knob a quarter: axis A stands upright
    EXPECT_EQ(tool.GetHandle(0).x, 32);
    // Turning must keep the length 52 - 12 = 40. The absolute value leaves open which end is on
    // top.
    EXPECT_EQ(std::abs(tool.GetHandle(0).y - tool.GetHandle(1).y), 40);
    tool.OnButtonUp(POINT{57, 32}, MK_LBUTTON);
    ASSERT_TRUE(Settle(tool));
}

TEST_F(GradientTool, RecordReplaysAsTheDirectMask)
{
    CGradientInstructions record(true);
    record.radial = 1;
    record.x0 = 0.1f, record.y0 = 0.5f, record.x1 = 0.9f, record.y1 = 0.5f;
    record.x2 = 0.5f, record.y2 = 0.2f, record.x3 = 0.5f, record.y3 = 0.8f;
    record.softness = 50;
    // Built as linear on purpose: the record's own radial flag has to override the tool's.
    CGradientTool tool(&host, false);
    CDIBPtr out;
    // Replay fills the output before it returns, so no Settle is needed. It also leaves the
    // record's points in the handles, which is what lets Direct rebuild the same mask.
    tool.DrawRecord(out, &record);
    ASSERT_TRUE(out.IsValid());
    EXPECT_TRUE(tool.IsRadial());
    EXPECT_TRUE(SameBytes(out, Direct(tool, 0, 50)));
    CDIBPtr again;
    tool.DrawRecord(again, &record);
    EXPECT_TRUE(SameBytes(again, out));
    CLineInstructions wrong;
    // The output still holds the earlier mask here, so this shows that a record of another type
    // clears it and doesn't leave a stale result.
    tool.DrawRecord(out, &wrong);
    EXPECT_FALSE(out.IsValid());
}

} // namespace
