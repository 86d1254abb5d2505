// The airbrush over a fake frame with an edit session on made pictures: dab spacing and the queue,
// the recorded stroke, the clone source, a 16-bit clone, and live strokes (the brush's, the polygon's
// and the Bezier curve's) against their replay.

#include "DrawingFakes.h"
#include "edit/drawing/CAirBrushTool.h"
#include "edit/drawing/DrawingReplay.h"
#include "edit/drawing/DrawingToolFactory.h"
#include "edit/drawing/PolyTools.h"
#include "edit/operations/EditingOperations.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <span>

using namespace drawing_test;

namespace {

// Drives the drawing tools with made-up mouse events and compares what they drew, queued and
// recorded. A test fills the fake host's settings, sends press, move and release calls to a tool,
// and then reads the session's picture and the list of recorded steps. Time comes from a counter
// in the fixture, so m_step decides whether a drawing slice stops before its first dab or empties
// the whole queue. The replay tests render the recorded instruction again from the untouched
// picture and demand the same pixels, so live drawing and record drawing must change together.
class AirBrushTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        // The bundle belongs to the whole process, so it is loaded only when nothing has loaded it
        // yet. The step name check in the click test reads a string from it.
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    void SetUp() override
    {
        // Every slice ends at once unless a test lets the clock stand.
        CAirBrushTool::SetClock([this] { return m_now += m_step; });
        // With no key reported as held, the keyboard of the machine running the tests cannot alter
        // a stroke.
        CDrawingTool::SetKeyStateSource([](int) { return false; });
    }
    void TearDown() override
    {
        // The clock function captures this fixture, and the setting is static and outlives it.
        // Without this reset a later reading could run on a destroyed object.
        CAirBrushTool::SetClock({});
        CDrawingTool::SetKeyStateSource({});
    }
    // Up to 64 pixels a side the first two channels climb by 4 per pixel without wrapping, since
    // 63 * 4 = 252. Neighbouring pixels therefore differ, and a copy from the wrong place shows
    // up.
    static CDIBPtr Gradient(int width, int height)
    {
        CDIBPtr image = MakeImage(width, height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(image, x, y, static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 4),
                         static_cast<BYTE>((x * 37) ^ (y * 91))); // not smooth: a blur changes it
        return image;
    }
    // The one step recorded replays, through the recipe road, to the picture the live stroke left.
    void ExpectReplayIsTheLiveStroke(FakeDrawingHost& host, const CDIBPtr& before)
    {
        CDrawingToolOperation* step = LastStep(host);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_NE(step, nullptr);
        const CDIBPtr live = host.session->GetImage();
        // The stroke must have changed something, because a replay that draws nothing would
        // otherwise match a live stroke that drew nothing.
        ASSERT_NE(std::memcmp(live->GetBits(), before->GetBits(), live->GetImageSize()), 0) << "the stroke drew";
        CDIBPtr mask;
        // The replay starts from the picture as it was before the stroke and with an empty mask,
        // so everything it draws has to come from the recorded instruction.
        const CDIBPtr replayed = step->Apply(before, mask, {});
        ASSERT_TRUE(replayed.IsValid());
        ASSERT_EQ(replayed->GetImageSize(), live->GetImageSize());
        int differing = 0;
        int firstX = -1, firstY = -1;
        // Pixels are compared one at a time rather than in one block, so that a failure can name a
        // place. Three bytes are compared per pixel, which leaves out a fourth channel and any row
        // padding.
        for (int y = 0; y < live->GetHeight(); ++y)
            for (int x = 0; x < live->GetWidth(); ++x)
                if (std::memcmp(Pixel(replayed, x, y), Pixel(live, x, y), 3) != 0) {
                    // The count is raised after the test, so the position is stored for the first
                    // differing pixel and later ones only add to the total.
                    if (differing++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
        EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
    }
    // Gives null both when nothing was recorded and when the last operation is not a drawing tool
    // step. The pointer is borrowed from the host's list and lasts only as long as that entry.
    CDrawingToolOperation* LastStep(FakeDrawingHost& host)
    {
        return host.sessionHost.recorded.empty()
                   ? nullptr
                   : dynamic_cast<CDrawingToolOperation*>(host.sessionHost.recorded.back().operation.get());
    }

    // The made-up time, moved on by m_step at each reading of the clock.
    std::int64_t m_now = 0;
    // At 100 a slice is over at its first check and the dabs stay queued. At 0 time stands still,
    // so one slice draws everything queued. Tests switch it between calls, and each test starts
    // with a new fixture and so with 100 again.
    std::int64_t m_step = 100;
};

TEST_F(AirBrushTest, DabSpacingIsAQuarterOfTheNibAndOneForSmallNibs)
{
    // The quarter is rounded to the nearest whole number with halves going up, and is at least 1.
    // Nib 5 gives 1.25 and so 1, nib 6 gives 1.5 and so 2, nib 10 gives 2.5 and so 3. Nib 1 would
    // round to 0, which would leave dabs with no distance between them.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {5, 1}, {6, 2}, {9, 2}, {10, 3}, {50, 13}};
    for (const auto& [nib, spacing] : cases)
        EXPECT_EQ(CAirBrushTool::DabSpacing(nib), spacing) << nib;
}

TEST_F(AirBrushTest, AClickDrawsOneDabAndStoresItsPointTwice)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 255));
    host.settings.BrushEffect = 0;
    host.settings.Width = 5;
    host.settings.Feather = 0;
    host.settings.Colour = 0x000000;
    CAirBrushTool brush(&host);
    ASSERT_EQ(brush.OnButtonDown(POINT{20, 30}, MK_LBUTTON), 1);
    // No slice is run between press and release, so the release itself has to draw the dab that is
    // still queued before the step is recorded.
    brush.OnButtonUp(POINT{20, 30}, 0);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    CAirbrushInstructions record;
    ASSERT_TRUE(record.FromText(LastStep(host)->GetInstructions()));
    // The single click is kept as a stroke whose two ends coincide, so a record from a click has
    // the same form as one from a drag.
    ASSERT_EQ(record.points.size(), 2u);
    // Points are stored as fractions of the picture, here 20 / 64 = 0.3125, and so do not depend
    // on its pixel size.
    EXPECT_FLOAT_EQ(record.points[0].x, 20.0f / 64);
    EXPECT_FLOAT_EQ(record.points[1].y, 30.0f / 64);
    // The nib is stored relative to 128 here, twice the picture's side, so 5 pixels become about
    // 0.039.
    EXPECT_NEAR(record.size, 5.0 / 128, 1e-6);
    const CDIBPtr after = host.session->GetImage();
    // This pixel is one step up and left of the click and within the 5 pixel nib. The next one
    // checked is 10 pixels away and must keep its white.
    EXPECT_EQ(Pixel(after, 19, 29)[0], 0) << "inside the dab";
    EXPECT_EQ(Pixel(after, 30, 30)[0], 255);
    EXPECT_EQ(LastStep(host)->GetName(), orquil::lang::LoadString(26190));
}

TEST_F(AirBrushTest, OneMoveOfOneToTwoSpacingsQueuesOneDab)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 255));
    host.settings.BrushEffect = 0;
    host.settings.Width = 12; // spacing 3
    host.settings.Feather = 0;
    CAirBrushTool brush(&host);
    ASSERT_EQ(brush.OnButtonDown(POINT{10, 10}, MK_LBUTTON), 1);
    // The press starts the timer that would call the slices in the program. The test calls
    // RunTimeSlice itself, so nothing depends on real time.
    EXPECT_TRUE(brush.IsTimerRunning());
    brush.RunTimeSlice(); // the slice ends before a dab: the press stays queued
    EXPECT_EQ(brush.GetQueuedDabs(), 1u);
    m_step = 0; // now a slice draws everything queued
    brush.RunTimeSlice();
    EXPECT_EQ(brush.GetQueuedDabs(), 0u);
    m_step = 100;
    // Moves of s and of just under 2s from the last dab: one dab each, s on.
    for (const auto& [to, dab] : {std::pair{13, 13}, std::pair{18, 16}}) {
        brush.OnMouseMove(POINT{to, 10});
        EXPECT_EQ(brush.GetQueuedDabs(), 1u) << to;
        m_step = 0;
        brush.RunTimeSlice();
        m_step = 100;
        ASSERT_FALSE(brush.GetStrokePoints().empty());
        // Stroke points are fractions of the picture, so multiplying by 64 brings back the pixel
        // column.
        EXPECT_FLOAT_EQ(brush.GetStrokePoints().back().x * 64, static_cast<float>(dab));
    }
    // The release is at the last dab's own position, so it has no distance left to fill. It stops
    // the timer and records the whole stroke as one step.
    brush.OnButtonUp(POINT{16, 10}, 0);
    EXPECT_FALSE(brush.IsTimerRunning());
    EXPECT_EQ(host.sessionHost.recorded.size(), 1u);
}

TEST_F(AirBrushTest, NibAndFeatherAreCutToThePicturesSmallerSide)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(40, 20, 255));
    host.settings.BrushEffect = 0;
    host.settings.Width = 500;
    host.settings.Feather = 300;
    CAirBrushTool brush(&host);
    brush.OnButtonDown(POINT{10, 10}, MK_LBUTTON);
    brush.OnButtonUp(POINT{10, 10}, 0);
    // The limits are written back into the host's settings, not just applied to the stroke. For 40
    // by 20 the smaller side is 20, so 500 and 300 both become 20.
    EXPECT_EQ(host.settings.Width, 20);
    EXPECT_EQ(host.settings.Feather, 20);
    EXPECT_EQ(host.sessionHost.recorded.size(), 1u);
}

TEST_F(AirBrushTest, TheMaskEffectPaintsBlackWithTheRightButton)
{
    for (const bool right : {false, true}) {
        FakeDrawingHost host(true);
        // The grey of 128 lies between the two results, so white from the left button and black
        // from the right one both count as a visible change.
        host.SetImage(MakeImage(64, 64, 128));
        host.settings.BrushEffect = 7;
        host.settings.Width = 6;
        host.settings.Feather = 0;
        CAirBrushTool brush(&host);
        brush.OnButtonDown(POINT{30, 30}, right ? MK_RBUTTON : MK_LBUTTON);
        brush.OnButtonUp(POINT{30, 30}, 0);
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u) << right;
        EXPECT_EQ(Pixel(host.session->GetImage(), 30, 30)[1], right ? 0 : 255);
    }
}

TEST_F(AirBrushTest, CloneNeedsASourceAndASecondRightClickMovesItAndClearsTheAnchor)
{
    FakeDrawingHost host(true);
    host.SetImage(Gradient(64, 64));
    host.settings.BrushEffect = 8;
    host.settings.Width = 4;
    host.settings.Feather = 0;
    CAirBrushTool brush(&host);
    const CDIBPtr before = host.session->GetImage();
    // A clone press without a source is refused with 0. The move and release that follow must cope
    // with a stroke that did not begin, and the user is told once, not once per event.
    EXPECT_EQ(brush.OnButtonDown(POINT{30, 30}, MK_LBUTTON), 0);
    brush.OnMouseMove(POINT{40, 30});
    brush.OnButtonUp(POINT{40, 30}, 0);
    EXPECT_EQ(host.noSourceReports, 1);
    EXPECT_TRUE(host.sessionHost.recorded.empty());
    EXPECT_TRUE(host.session->GetImage() == before) << "nothing drawn";

    // The right click only chooses the source. It records no step, which is why the count after
    // the next stroke is still 1.
    EXPECT_EQ(brush.OnButtonDown(POINT{10, 10}, MK_RBUTTON), 1);
    EXPECT_TRUE(brush.IsSourceSet());
    ASSERT_EQ(brush.OnButtonDown(POINT{40, 40}, MK_LBUTTON), 1);
    brush.OnButtonUp(POINT{40, 40}, 0);
    // The first left press ties its own point to the source. With anchor (40,40) and source
    // (10,10), a dab copies from 30 pixels further left and up, and the tie remains after the
    // release.
    EXPECT_TRUE(brush.IsAnchored());
    EXPECT_EQ(brush.GetAnchor().x, 40);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    // Opacity does not weaken a clone: the centre takes the source pixel.
    EXPECT_EQ(std::memcmp(Pixel(host.session->GetImage(), 40, 40), Pixel(before, 10, 10), 3), 0);

    // A new source makes the old pairing meaningless, so the anchor is dropped along with the
    // change.
    brush.OnButtonDown(POINT{12, 20}, MK_RBUTTON);
    EXPECT_EQ(brush.GetCloneSource().y, 20);
    EXPECT_FALSE(brush.IsAnchored());
}

TEST_F(AirBrushTest, ACloneOfA16BitPictureStays16BitOutsideTheStroke)
{
    FakeDrawingHost host(true);
    // A depth of 64 means four 16-bit words per pixel. The largest value written is 1000 * 31 + 37
    // * 31 + 4 = 32151, so no word wraps, and the varied low bytes would expose a trip through 8
    // bits.
    CDIBPtr deep = Factory()->GetDIB(32, 32, 64);
    ASSERT_TRUE(deep.IsValid());
    for (int row = 0; row < 32; ++row) {
        auto* words = reinterpret_cast<WORD*>(deep->GetScanLine(row));
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 4; ++c)
                words[4 * x + c] = static_cast<WORD>(1000 * x + 37 * row + c + 1);
    }
    host.SetImage(deep);
    host.settings.BrushEffect = 8;
    host.settings.Width = 3;
    host.settings.Feather = 0;
    CAirBrushTool brush(&host);
    brush.OnButtonDown(POINT{4, 4}, MK_RBUTTON);
    brush.OnButtonDown(POINT{20, 20}, MK_LBUTTON);
    brush.OnButtonUp(POINT{20, 20}, 0);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    const CDIBPtr after = host.session->GetImage();
    ASSERT_EQ(after->GetBitCount(), 64);
    const auto* outside = reinterpret_cast<const WORD*>(after->GetScanLine(2)) + 4 * 3;
    const auto* original = reinterpret_cast<const WORD*>(deep->GetScanLine(2)) + 4 * 3;
    EXPECT_EQ(std::memcmp(outside, original, 8), 0) << "every 16-bit value kept";
    const auto* inside = reinterpret_cast<const WORD*>(after->GetScanLine(31 - 20)) + 4 * 20;
    const auto* source = reinterpret_cast<const WORD*>(deep->GetScanLine(31 - 4)) + 4 * 4;
    // Only the high bytes have to agree. The source word is 4000 + 999 + 1 = 5000 with high byte
    // 19, while the word first stored at the target was 20408 with high byte 79, so an undrawn dab
    // would fail.
    EXPECT_EQ(inside[0] >> 8, source[0] >> 8) << "8-bit precision inside";
}

TEST_F(AirBrushTest, AStrokeOutsideThePictureCommitsNothing)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 255));
    host.settings.BrushEffect = 0;
    host.settings.Width = 4;
    host.settings.Feather = 0;
    CAirBrushTool brush(&host);
    // Press, move and release run as usual, but a 4 pixel nib so far out reaches no pixel. A step
    // that changes nothing must not enter the session.
    brush.OnButtonDown(POINT{-200, -200}, MK_LBUTTON);
    brush.OnMouseMove(POINT{-150, -200});
    brush.OnButtonUp(POINT{-150, -200}, 0);
    EXPECT_TRUE(host.sessionHost.recorded.empty());
}

TEST_F(AirBrushTest, LiveStrokesEqualTheirReplayByteForByte)
{
    // The replayers have to be registered before a recorded step is applied in the helper.
    RegisterDrawingReplayers();
    struct Case {
        const char* name;
        int effect;
        int blendMode;
        int opacity;
        int feather;
        // Rows that stop early take these defaults. Only the tone and saturation cases give a
        // curve, an amount or both.
        int curve = 4;
        int amount = 40;
    };
    const Case cases[] = {
        {"colour at half opacity", 0, 0, 50, 2},
        {"colour, multiply", 0, 3, 100, 0},
        {"mask", 7, 0, 100, 3},
        {"blur", 5, 0, 70, 2},
        {"clone", 8, 0, 100, 2},
        {"heal", 9, 0, 100, 2},
        {"develop clone without a developed picture", 10, 0, 100, 2},
        {"develop heal without a developed picture", 11, 0, 100, 2},
        {"dodge the shadows", 1, 0, 100, 2, 0},
        {"burn the highlights", 2, 0, 100, 2, 2},
        {"dodge the midtones", 1, 0, 100, 2, 1},
        {"saturate", 3, 0, 100, 2},
        {"desaturate", 4, 0, 100, 2, 4, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDrawingHost host(true);
        const CDIBPtr before = Gradient(64, 64);
        host.SetImage(before);
        host.settings.BrushEffect = c.effect;
        host.settings.BlendMode = c.blendMode;
        host.settings.Opacity = c.opacity;
        host.settings.Width = 6;
        host.settings.Feather = c.feather;
        host.settings.EffectAmount = c.amount;
        host.settings.EffectCurve = c.curve;
        host.settings.EffectParam = 100; // the dodge and burn page's full range
        host.settings.Colour = 0x3080C0;
        CAirBrushTool brush(&host);
        // Effects from 8 up copy from another place and need a source before the left press. With
        // the source at (12,14) and the press at (30,32), pixels come from 18 further left and up.
        if (c.effect >= 8)
            brush.OnButtonDown(POINT{12, 14}, MK_RBUTTON);
        m_step = 0; // slices draw everything
        ASSERT_EQ(brush.OnButtonDown(POINT{30, 32}, MK_LBUTTON), 1);
        brush.OnMouseMove(POINT{38, 36});
        brush.OnMouseMove(POINT{46, 44});
        // The release lies beyond the last move, so the stretch from (46,44) to (50,50) is left
        // for the release to handle.
        brush.OnButtonUp(POINT{50, 50}, 0);
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
        ExpectReplayIsTheLiveStroke(host, before);
    }

    // The shapes clicked point by point: polygons and Bezier curves.
    struct ShapeCase {
        const char* name;
        int tool;
        int fill;
        int blendMode;
        int opacity;
        int penStyle;
        bool offThePicture; // the polygon is finished by a click outside, the curve has a second control point
    };
    const ShapeCase shapes[] = {
        {"polygon outline finished by the frame", kPolygonTool, 0, 0, 100, 0, false},
        {"filled polygon at half opacity", kPolygonTool, 1, 0, 50, 0, false},
        {"filled polygon, multiply, finished off the picture", kPolygonTool, 1, 3, 100, 0, true},
        {"curve with one control point", kBezierTool, 0, 0, 100, 0, false},
        {"dashed curve with two control points at 70 per cent", kBezierTool, 0, 0, 70, 1, true},
        {"curve, screen, flat caps", kBezierTool, 0, 4, 100, 0x200, false},
    };
    for (const ShapeCase& c : shapes) {
        SCOPED_TRACE(c.name);
        FakeDrawingHost host(true);
        const CDIBPtr before = Gradient(64, 64);
        host.SetImage(before);
        host.settings.Width = 4;
        host.settings.Colour = 0x3080C0;
        host.settings.FillColour = 0x20F040;
        host.settings.Fill = c.fill;
        host.settings.BlendMode = c.blendMode;
        host.settings.Opacity = c.opacity;
        host.settings.PenStyle = c.penStyle;
        // For curves the flag chooses the number of control points: true turns the single point
        // setting off, so two more clicks are needed to finish.
        host.settings.SingleControlPoint = c.offThePicture ? 0 : 1;
        auto tool = CreateDrawingTool(c.tool, &host);
        ASSERT_NE(tool, nullptr);
        if (c.tool == kPolygonTool) {
            // The key source reports the left button as held during the press and as up for all
            // that follows, in step with the events sent.
            CDrawingTool::SetKeyStateSource([](int key) { return key == VK_LBUTTON; });
            tool->OnButtonDown(POINT{10, 12}, MK_LBUTTON);
            CDrawingTool::SetKeyStateSource([](int) { return false; });
            tool->OnButtonUp(POINT{10, 12}, 0);
            // After the first press and release, each further corner needs only a move and a
            // release.
            for (POINT p : {POINT{50, 8}, POINT{56, 50}, POINT{20, 44}}) {
                tool->OnMouseMove(p);
                tool->OnButtonUp(p, 0);
            }
            if (c.offThePicture) {
                // Column 90 is outside the 64 pixel picture, and a release there ends the polygon
                // without a call to FinishShape.
                tool->OnMouseMove(POINT{90, 30});
                tool->OnButtonUp(POINT{90, 30}, 0);
            } else {
                // Here the pointer is left on the picture and the frame ends the shape, so the
                // corner being dragged at that moment is part of the case.
                tool->OnMouseMove(POINT{14, 30});
                tool->FinishShape();
            }
        } else {
            ASSERT_EQ(tool->OnButtonDown(POINT{6, 40}, MK_LBUTTON), 1);
            // The drag from (6,40) to (58,40) gives the two ends. Each later release places a
            // control point, and the last one needed completes the curve.
            tool->OnMouseMove(POINT{58, 40});
            tool->OnButtonUp(POINT{58, 40}, 0);
            tool->OnMouseMove(POINT{30, 5});
            tool->OnButtonUp(POINT{30, 5}, 0);
            if (c.offThePicture) {
                tool->OnMouseMove(POINT{44, 60});
                tool->OnButtonUp(POINT{44, 60}, 0);
            }
        }
        EXPECT_TRUE(tool->IsIdle());
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
        ASSERT_NE(LastStep(host), nullptr);
        EXPECT_EQ(LastStep(host)->GetKey(), c.tool == kPolygonTool ? u"Polygon" : u"Bezier");
        ExpectReplayIsTheLiveStroke(host, before);
    }
}

TEST_F(AirBrushTest, DevelopCloneAndHealStrokesGoToTheDevelopedPictureAndReplayAlike)
{
    for (const int effect : {10, 11}) {
        SCOPED_TRACE(effect);
        FakeDrawingHost host(true);
        // With this set the host accepts the stroke as text. In the replay test above it is left
        // unset, and the same two effects record an ordinary step instead.
        host.takesDevelopStrokes = true;
        const CDIBPtr before = Gradient(64, 64);
        host.SetImage(before);
        host.settings.BrushEffect = effect;
        host.settings.Width = 6;
        host.settings.Feather = 2;
        CAirBrushTool brush(&host);
        ASSERT_EQ(brush.OnButtonDown(POINT{12, 14}, MK_RBUTTON), 1);
        m_step = 0;
        ASSERT_EQ(brush.OnButtonDown(POINT{30, 32}, MK_LBUTTON), 1);
        brush.OnMouseMove(POINT{38, 36});
        brush.OnButtonUp(POINT{46, 44}, 0);

        // The developed picture keeps the stroke; nothing is committed to the edit session.
        EXPECT_TRUE(host.sessionHost.recorded.empty());
        EXPECT_EQ(std::memcmp(host.session->GetImage()->GetBits(), before->GetBits(), before->GetImageSize()), 0);
        ASSERT_EQ(host.developStrokes.size(), 1u);
        EXPECT_EQ(host.developPicture.cx, 64);
        EXPECT_EQ(host.developPicture.cy, 64);
        CRepairToolInstructions kept;
        ASSERT_TRUE(kept.FromText(host.developStrokes[0]));
        EXPECT_EQ(kept.mode, effect);
        ASSERT_GE(kept.points.size(), 2u);
        EXPECT_FLOAT_EQ(kept.points.front().x, 30.0f / 64);
        EXPECT_FLOAT_EQ(kept.points.front().y, 32.0f / 64);
        EXPECT_FLOAT_EQ(kept.source.x, 12.0f / 64);
        EXPECT_FLOAT_EQ(kept.source.y, 14.0f / 64);
        // The start is the point of the left press. Together with the source it fixes the copying
        // offset, so the kept text can be rendered without the tool's state.
        EXPECT_FLOAT_EQ(kept.start.x, 30.0f / 64);
        EXPECT_FLOAT_EQ(kept.start.y, 32.0f / 64);

        // What the develop settings render from the kept text is what the record replays.
        const CDIBPtr developed = RenderDevelopRepairStroke(before, kept);
        ASSERT_TRUE(developed.IsValid());
        EXPECT_NE(std::memcmp(developed->GetBits(), before->GetBits(), before->GetImageSize()), 0);
        CDIBPtr replayed;
        // DrawRecord is given no picture and works from the host's. That picture was shown above
        // to equal the one before the stroke, so both renderings start from the same pixels.
        brush.DrawRecord(replayed, &kept);
        ASSERT_TRUE(replayed.IsValid());
        ASSERT_EQ(replayed->GetImageSize(), developed->GetImageSize());
        EXPECT_EQ(std::memcmp(replayed->GetBits(), developed->GetBits(), developed->GetImageSize()), 0);
    }
}

TEST_F(AirBrushTest, DevelopClonePointsMoveSoTheirSourceStaysOnThePicture)
{
    FakeDrawingHost host(true);
    host.takesDevelopStrokes = true;
    host.SetImage(Gradient(64, 64));
    host.settings.BrushEffect = 10;
    host.settings.Width = 6;
    host.settings.Feather = 2; // the source square reaches 3 + 1 pixels around its centre
    CAirBrushTool brush(&host);
    ASSERT_EQ(brush.OnButtonDown(POINT{10, 30}, MK_RBUTTON), 1);
    m_step = 0;
    ASSERT_EQ(brush.OnButtonDown(POINT{30, 30}, MK_LBUTTON), 1); // the source lies 20 pixels to the left
    brush.OnMouseMove(POINT{20, 30});
    brush.OnButtonUp(POINT{10, 30}, 0);
    ASSERT_EQ(host.developStrokes.size(), 1u);
    CRepairToolInstructions kept;
    ASSERT_TRUE(kept.FromText(host.developStrokes[0]));
    ASSERT_GE(kept.points.size(), 3u);
    EXPECT_FLOAT_EQ(kept.points.front().x, 30.0f / 64);
    // The source centre is 20 pixels left of each point and its square reaches 4 pixels out, so it
    // must stay at column 4 or more: 4 + 20 = 24 is the lowest point allowed. Adding a half rounds
    // the stored fraction back to its pixel.
    for (const InstructionPoint& p : kept.points)
        EXPECT_GE(static_cast<int>(p.x * 64 + 0.5f), 24) << "a source square left the picture";
    EXPECT_FLOAT_EQ(kept.points.back().x, 24.0f / 64) << "held at the last point that fits";

    // A source so far off that no square fits: the stroke keeps no point and nothing is kept.
    FakeDrawingHost far(true);
    far.takesDevelopStrokes = true;
    far.SetImage(Gradient(64, 64));
    far.settings = host.settings;
    CAirBrushTool other(&far);
    // The offset here is 63 pixels both ways. A source centre at column 4 would need a point at
    // 67, outside a picture 64 wide, so no point can be moved to fit.
    ASSERT_EQ(other.OnButtonDown(POINT{0, 0}, MK_RBUTTON), 1);
    m_step = 0;
    ASSERT_EQ(other.OnButtonDown(POINT{63, 63}, MK_LBUTTON), 1);
    other.OnButtonUp(POINT{63, 63}, 0);
    EXPECT_TRUE(far.developStrokes.empty());
    EXPECT_TRUE(far.sessionHost.recorded.empty());
}

TEST_F(AirBrushTest, BadRecordsDrawNothingAndNeverOutsideThePicture)
{
    FakeDrawingHost host(false);
    host.SetImage(MakeImage(16, 16, 100));
    CAirBrushTool brush(&host);
    const char16_t* texts[] = {
        u"2, 0.5,0.5, 0.5,0.5, nan, 0.1, 0, 100, 0, 0, 3, 0",       // NaN nib
        u"2, 1e30,0.5, -1e30,0.5, 0.05, 0.1, 0, 100, 0, 0, 3, 0",   // far-off points
        u"2, 0.5,0.5, 0.5,0.5, 1000, 1000, 0, 100, 0, 0, 3, 0",     // a huge nib: held to the picture
        u"2, 0.5,0.5, 0.5,0.5, -5, -1, 0, 100, 0, 0, 3, 0",         // negative sizes
        u"9, 0.5,0.5",                                               // a wrong count
    };
    for (const char16_t* text : texts) {
        // The trace needs narrow characters. These texts are plain ASCII, so cutting each
        // character to one byte loses nothing.
        SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
        CAirbrushInstructions record;
        // A text may be refused when read or later when drawn, and both are accepted. What is
        // checked is that a picture, if one comes out, has the host's size.
        if (!record.FromText(text))
            continue;
        CDIBPtr out;
        brush.DrawRecord(out, &record);
        if (out.IsValid()) {
            EXPECT_EQ(out->GetWidth(), 16);
            EXPECT_EQ(out->GetHeight(), 16);
        }
    }
    // Polygons and curves with corners, widths and counts no shape drawn here has.
    CPolygonTool polygon(&host);
    CBezierTool curve(&host);
    struct Shape {
        const char* name;
        const char16_t* text;
        // Whether a picture must come out. Impossible corners or control points stop the drawing,
        // while impossible widths, opacities and styles do not.
        bool drawn;
    };
    // The number in front is the count of corners. Corners may lie well outside: -60 and 61 still
    // draw because their edge crosses the picture, while -100 is refused.
    const Shape polygons[] = {
        {"NaN corner", u"3, 0.1,0.1, nan,0.5, 0.1,0.1, 0.01, 0, 0, 1, 100, 0", false},
        {"huge corner", u"3, 0.1,0.1, 1e30,0.5, 0.1,0.1, 0.01, 0, 0, 1, 100, 0", false},
        {"corner a hundred pictures off", u"3, 0.1,0.1, -100,0.5, 0.1,0.1, 0.01, 0, 0, 1, 100, 0", false},
        {"corners far off either side, the edge across", u"3, -60,0.5, 61,0.5, -60,0.5, 0.01, 0, 0, 0, 100, 0", true},
        {"negative width", u"3, 0.1,0.1, 0.9,0.5, 0.1,0.1, -3, 0, 0, 1, 100, 0", true},
        {"huge width and opacity", u"3, 0.1,0.1, 0.9,0.5, 0.1,0.1, 1e30, 0, 0, 1, 900, 0", true},
        {"NaN width", u"3, 0.1,0.1, 0.9,0.5, 0.1,0.1, nan, 0, 0, 0, 100, 0", true},
        {"one corner", u"1, 0.5,0.5, 0.01, 0, 0, 1, 100, 0", false},
        {"no corner", u"0, 0.01, 0, 0, 1, 100, 0", false},
        {"wholly off the picture", u"3, 2,2, 3,2, 2,3, 0.001, 0, 0, 1, 100, 0", false},
    };
    // A curve has no count, just four pairs in the order start, two control points, end.
    const Shape curves[] = {
        {"NaN control point", u"0.1,0.5,nan,0.1,0.5,0.1,0.9,0.5, 0.01, 0, 100, 0, 0", false},
        {"huge end", u"0.1,0.5,0.5,0.1,0.5,0.1,1e30,0.5, 0.01, 0, 100, 0, 0", false},
        {"negative width, an unknown pen style", u"0.1,0.5,0.5,0.1,0.5,0.1,0.9,0.5, -1, 0, 100, 0, 99999", true},
        {"huge width", u"0.1,0.5,0.5,0.1,0.5,0.1,0.9,0.5, 1e30, 0, -50, 77, 0", true},
        {"wholly off the picture", u"-3,-3,-3,-2,-2,-2,-2,-3, 0.001, 0, 100, 0, 0", false},
    };
    struct Kind {
        CDrawingTool* tool;
        const char16_t* name;
        // The span and the tool pointer only refer to the arrays and tools declared above, which
        // outlive the loop.
        std::span<const Shape> shapes;
    };
    for (const Kind& kind : {Kind{&polygon, u"Polygon", polygons}, Kind{&curve, u"Bezier", curves}}) {
        for (const Shape& shape : kind.shapes) {
            SCOPED_TRACE(shape.name);
            const std::unique_ptr<DrawingInstruction> record = MakeDrawingInstruction(kind.name);
            // Unlike the brush texts, each of these must be readable, so it is DrawRecord that has
            // to reject the bad values.
            ASSERT_TRUE(record->FromText(shape.text));
            CDIBPtr out;
            kind.tool->DrawRecord(out, record.get());
            EXPECT_EQ(static_cast<bool>(out.IsValid()), shape.drawn);
            if (out.IsValid()) {
                EXPECT_EQ(out->GetWidth(), 16);
                EXPECT_EQ(out->GetHeight(), 16);
            }
        }
    }
    EXPECT_FALSE(CPolygonInstructions().FromText(u"5, 0.1,0.1, 0.2,0.2")) << "a count the text does not hold";

    // Develop clone and heal records with sizes and points no stroke can have.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Bad {
        const char* name;
        float size, softness, pointX, sourceX;
    };
    const Bad bad[] = {
        {"NaN nib", nan, 0.1f, 0.5f, 0.2f},   {"NaN feather", 0.05f, nan, 0.5f, 0.2f},
        {"huge nib", 1000.0f, 0.1f, 0.5f, 0.2f}, {"negative nib", -5.0f, 0.1f, 0.5f, 0.2f},
        {"far-off point", 0.05f, 0.1f, 1e30f, 0.2f}, {"far-off source", 0.05f, 0.1f, 0.5f, -1e30f},
        {"NaN point", 0.05f, 0.1f, nan, 0.2f},
    };
    for (const int mode : {10, 11})
        for (const Bad& b : bad) {
            SCOPED_TRACE(std::string(b.name) + (mode == 10 ? ", clone" : ", heal"));
            CRepairToolInstructions record;
            record.mode = mode;
            record.size = b.size;
            record.softness = b.softness;
            // The fields are set directly, so no text reader can filter them first. The second
            // point is a good one, which puts a bad first point in a stroke that otherwise could
            // be drawn.
            record.points = {InstructionPoint{b.pointX, 0.5f}, InstructionPoint{0.6f, 0.5f}};
            record.source = InstructionPoint{b.sourceX, 0.5f};
            record.start = InstructionPoint{0.5f, 0.5f};
            CDIBPtr out;
            brush.DrawRecord(out, &record);
            // Drawing nothing and drawing a picture of the host's size both pass.
            if (out.IsValid()) {
                EXPECT_EQ(out->GetWidth(), 16);
                EXPECT_EQ(out->GetHeight(), 16);
            }
        }
}

TEST_F(AirBrushTest, TheSharpenBrushSharpensWhatItTouches)
{
    FakeDrawingHost host(true);
    const CDIBPtr before = Gradient(64, 64);
    host.SetImage(before);
    // What the detail brush page sets for its sharpen choice.
    host.settings.BrushEffect = 6;
    host.settings.EffectAmount = 60;
    host.settings.EffectRadius = 2;
    host.settings.EffectThreshold = 0;
    host.settings.Width = 10;
    host.settings.Feather = 0;
    CAirBrushTool brush(&host);
    m_step = 0;
    ASSERT_EQ(brush.OnButtonDown(POINT{20, 20}, MK_LBUTTON), 1);
    brush.OnButtonUp(POINT{20, 20}, 0);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    const CDIBPtr after = host.session->GetImage();
    EXPECT_NE(std::memcmp(Pixel(after, 20, 20), Pixel(before, 20, 20), 3), 0) << "inside the dab";
    // This pixel is 30 columns and rows from the click, far beyond a 10 pixel nib and the radius
    // of 2, so sharpening must be confined to the dab.
    EXPECT_EQ(std::memcmp(Pixel(after, 50, 50), Pixel(before, 50, 50), 3), 0) << "outside";
}

} // namespace
