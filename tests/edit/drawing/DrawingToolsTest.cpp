// The drawing tools over a fake viewer host (with and without an edit session) on made pictures.

#include "DrawingFakes.h"
#include "edit/drawing/CDodgeAndBurnTool.h"
#include "edit/drawing/CPencilTool.h"
#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingStrings.h"
#include "edit/drawing/DrawingToolFactory.h"
#include "edit/drawing/PolyTools.h"
#include "edit/drawing/SelectionTools.h"
#include "edit/drawing/ShapeTools.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace drawing_test;

namespace {

// Base fixture for the tests below. The tools ask a replaceable key source whether Shift or a
// button is held, so a test presses a key by putting its code into keys and releases it by erasing
// it.
class DrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        // The load is tried once per suite and its result is not looked at here. Tests that
        // compare translated names ask IsBundleLoaded again and leave those checks out when there
        // is no bundle.
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    void SetUp() override
    {
        keys.clear();
        // The lambda captures this fixture and is stored statically in CDrawingTool, so it must
        // not outlive the test. TearDown puts an empty source in its place, and without that the
        // next key query would reach a destroyed set.
        CDrawingTool::SetKeyStateSource([this](int key) { return keys.count(key) != 0; });
    }
    void TearDown() override { CDrawingTool::SetKeyStateSource({}); }

    // The virtual-key codes held at the moment. A code stays held until it is erased, so a test
    // that loops over cases with and without Shift has to set both states itself.
    std::set<int> keys;
};

// Writes each notification as one number, id times 100 plus the code, so a single list shows both
// who was told and in what order. Observer 2 receiving code 7 is logged as 207. Codes must stay
// below 100 to remain readable.
class RecordingObserver : public IObserver {
public:
    RecordingObserver(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    void OnNotify(int code, void*) override { m_log.push_back(m_id * 100 + code); }

private:
    // A reference shared by all observers of a test, which is what makes the order between them
    // visible. The vector has to outlive the observers.
    std::vector<int>& m_log;
    int m_id;
};

// ---- framework ----

TEST_F(DrawingTest, SubjectTellsObserversInAttachOrderAndDetachRemovesEveryEntry)
{
    CDrawingTool tool(nullptr);
    std::vector<int> log;
    RecordingObserver a(log, 1), b(log, 2);
    tool.Attach(&a);
    tool.Attach(&b);
    // A second attach of the same observer is kept as a separate entry, so it is told twice per
    // notification. The one Detach below then has to drop both entries, leaving 203 alone in the
    // log.
    tool.Attach(&a);
    tool.Notify(7, nullptr);
    EXPECT_EQ(log, (std::vector<int>{107, 207, 107}));
    log.clear();
    tool.Detach(&a);
    tool.Notify(3, nullptr);
    EXPECT_EQ(log, (std::vector<int>{203}));
}

TEST_F(DrawingTest, BrushSizeLimitIsTheDiagonalOverEightAndOneForSmallPictures)
{
    struct Case {
        int width, height, limit;
    };
    // The quotient is cut, not rounded: 3000 x 2000 has a diagonal of 3605.6, an eighth of that is
    // 450.7 and the limit is 450. 64 x 64 gives 90.5 / 8 = 11.3, so 11, and 10 x 10 gives 1.77, so
    // 1.
    for (const Case c : {Case{10, 10, 1}, Case{3000, 2000, 450}, Case{16, 0, 1}, Case{64, 64, 11}}) {
        FakeDrawingHost host(false);
        // A height of 0 stands for a host that has no picture at all, which must still give the
        // smallest limit of 1.
        if (c.height > 0)
            host.SetImage(MakeImage(c.width, c.height, 0));
        CDrawingTool tool(&host);
        EXPECT_EQ(tool.GetBrushSizeLimit(), c.limit) << c.width << " x " << c.height;
    }
    // A tool without a host must answer these queries without reaching through the null pointer:
    // the smallest limit, no point inside the picture, and the preview tab taken as shown.
    CDrawingTool lone(nullptr);
    EXPECT_EQ(lone.GetBrushSizeLimit(), 1);
    EXPECT_FALSE(lone.PtInImage(POINT{0, 0}));
    EXPECT_TRUE(lone.IsPreviewTabShown());
}

// Qt keeps override cursors on a stack, so two sets would need two restores. The tool has to
// remember that it is already busy and push one cursor, or the wait cursor would stay on after the
// work is done.
TEST_F(DrawingTest, WaitCursorIsSetOnceAndRestoredOnce)
{
    CDrawingTool tool(nullptr);
    ASSERT_TRUE(QGuiApplication::overrideCursor() == nullptr);
    tool.SetBusyCursor(true);
    tool.SetBusyCursor(true);
    ASSERT_TRUE(QGuiApplication::overrideCursor() != nullptr);
    tool.SetBusyCursor(false);
    EXPECT_TRUE(QGuiApplication::overrideCursor() == nullptr); // one restore undoes the single set
    // A restore while not busy must do nothing. Otherwise it would pop an override cursor that
    // some other code had set.
    tool.SetBusyCursor(false);
    EXPECT_TRUE(QGuiApplication::overrideCursor() == nullptr);
    EXPECT_FALSE(tool.IsBusy());
}

TEST_F(DrawingTest, WhitePenMaskIs255OnTheStrokeAndZeroElsewhere)
{
    QImage mask = drawing::NewMask(64, 64);
    {
        // The painter lives in its own block so that it has finished with the mask before
        // MaskToDIB reads it.
        QPainter painter(&mask);
        drawing::PreparePainter(painter);
        painter.setPen(drawing::RoundPen(5, 0xFFFFFF));
        painter.drawLine(10, 20, 50, 20);
    }
    const CDIBPtr dib = drawing::MaskToDIB(mask);
    ASSERT_TRUE(dib.IsValid());
    int on = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int v = Grey(dib, x, y);
            // No value between 0 and 255 may appear, so the pen must be drawn without
            // antialiasing. The masks serve for exact inversion and coverage, where a grey edge
            // would change the result.
            ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
            on += v == 255;
            // A pen 5 wide along row 20 reaches rows 18 to 22, and its round ends reach about 2
            // pixels past x = 10 and x = 50. The box leaves two more pixels of slack on each side.
            if (y < 16 || y > 24 || x < 6 || x > 54) {
                EXPECT_EQ(v, 0) << x << "," << y;
            }
        }
    EXPECT_EQ(Grey(dib, 30, 20), 255); // top row of the picture is y = 0 in the bottom-up buffer
    // The stroke is some 40 pixels long and 5 wide, about 200 pixels. Asking for more than 160
    // catches a pen that came out a row too thin without depending on the exact shape of its ends.
    EXPECT_GT(on, 40 * 4);
}

// The rubber band is shown by inverting pixels, so drawing the same band again removes it with no
// saved background. The test moves the band about and then compares whole pictures, since one
// pixel missed by an erase would stay inverted.
TEST_F(DrawingTest, InvertingFeedbackDrawnTwiceRestoresEveryByte)
{
    FakeDrawingHost host(true);
    CDIBPtr image = MakeImage(64, 64, 0);
    // Every channel varies over the picture, so a byte that is restored wrongly or taken from a
    // neighbouring pixel shows up in the comparison.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            SetPixel(image, x, y, static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 4), static_cast<BYTE>(x ^ y));
    host.SetImage(image);
    // A deep copy is needed here. Another pointer to the same picture would change along with it,
    // and the comparison would hold whatever the tool did.
    const CDIBPtr original = Factory()->CopyDIB(image);
    CLineTool line(&host);
    ASSERT_EQ(line.OnButtonDown(POINT{5, 5}, MK_LBUTTON), 1);
    for (POINT p : {POINT{40, 30}, POINT{10, 60}, POINT{63, 63}}) {
        line.OnMouseMove(p);
        EXPECT_FALSE(SameBytes(host.tabs.view.GetImage(), original)) << "the feedback shows";
    }
    line.OnMouseMove(POINT{5, 5});
    // A zero-length band shows nothing: every earlier band is erased to the last byte.
    EXPECT_TRUE(SameBytes(host.tabs.view.GetImage(), original));
    line.OnMouseMove(POINT{30, 5});
    const CDIBPtr shown = host.tabs.view.GetImage();
    // The band runs from x = 5 to x = 30. The checked columns stop short of both ends, so the
    // shape of the pen's ends does not matter.
    for (int x = 8; x < 28; ++x)
        EXPECT_EQ(Pixel(shown, x, 5)[0], static_cast<BYTE>(~Pixel(original, x, 5)[0])) << "inverted, not painted";
    // The earlier band from (5, 5) to (63, 63) passed right through (20, 20), and the present one
    // does not touch it, so the pixel must have its first value back.
    EXPECT_EQ(std::memcmp(Pixel(shown, 20, 20), Pixel(original, 20, 20), 3), 0);
    CDIBPtr twice = Factory()->CopyDIB(original);
    QImage band = drawing::NewMask(64, 64);
    {
        QPainter painter(&band);
        drawing::PreparePainter(painter);
        painter.setPen(drawing::RoundPen(5, 0xFFFFFF));
        painter.drawLine(20, 20, 40, 40);
    }
    drawing::XorMaskInto(twice, band, 3, 2);
    EXPECT_FALSE(SameBytes(twice, original));
    // The second call has to repeat the mask and both numbers exactly. Inversion cancels only
    // where the two passes cover the same pixels.
    drawing::XorMaskInto(twice, band, 3, 2);
    EXPECT_TRUE(SameBytes(twice, original));
    EXPECT_TRUE(SameBytes(image, original)) << "the session's picture is never drawn on";
}

TEST_F(DrawingTest, RecipeHostToolDrawsWithItsDefaultsAndCommitsWithoutRecording)
{
    // The host has no edit session and, with useSettings off, offers no brush settings, so the
    // tool must fall back on its own pen. The commit then reaches the host through its list of
    // changed pictures and no step is recorded.
    FakeDrawingHost host(false);
    host.useSettings = false;
    host.SetImage(MakeImage(64, 64, 255));
    CLineTool line(&host);
    ASSERT_EQ(line.OnButtonDown(POINT{10, 32}, MK_LBUTTON), 1);
    line.OnButtonUp(POINT{50, 32}, MK_LBUTTON);
    ASSERT_EQ(host.changed.size(), 1u);
    const CDIBPtr result = host.changed[0];
    const BYTE* p = Pixel(result, 30, 32);
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << "default black pen of width 5";
    // A pen 5 wide on row 32 covers rows 30 to 34, so row 34 is the last painted one. Row 40 is
    // well clear of it and keeps its white.
    EXPECT_EQ(Pixel(result, 30, 34)[0], 0);
    EXPECT_EQ(Pixel(result, 30, 40)[0], 255);
    // The view must show the very picture that was committed, not an equal copy and not the
    // working picture with feedback on it.
    EXPECT_TRUE(host.tabs.view.GetImage() == result);
}

// Follows one drawn shape through the whole commit: the recorded step holds the picture from
// before, the session and the changed list hold the new one, and the step's text can be read back
// into the same record.
TEST_F(DrawingTest, CommitRecordsOneUndoableStepWithTheRecordAndNamesTheTab)
{
    FakeDrawingHost host(true);
    const CDIBPtr before = MakeImage(64, 64, 200);
    host.SetImage(before);
    host.settings.Colour = 0x00FF00;
    CEllipseTool ellipse(&host);
    ellipse.OnButtonDown(POINT{10, 10}, MK_LBUTTON);
    ellipse.OnMouseMove(POINT{30, 40});
    ellipse.OnButtonUp(POINT{40, 50}, MK_LBUTTON);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    const auto& step = host.sessionHost.recorded[0];
    // Compares the objects, not the pixels. The step keeps the picture that was set, which works
    // only because the tool draws on a copy of it.
    EXPECT_TRUE(step.before == before);
    auto* op = dynamic_cast<CDrawingToolOperation*>(step.operation.get());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetKey(), u"Ellipse");
    CEllipseInstructions replay;
    ASSERT_TRUE(replay.FromText(op->GetInstructions()));
    // The right edge comes from the release at x = 40 and not from the last move at x = 30.
    // Records keep fractions of the picture, here 40 / 64 = 0.625.
    EXPECT_FLOAT_EQ(replay.right, 40.0f / 64);
    EXPECT_EQ(replay.outlineColor, 0x00FF00);
    ASSERT_EQ(host.changed.size(), 1u);
    EXPECT_TRUE(host.session->GetImage() == host.changed[0]);
    if (orquil::lang::IsBundleLoaded()) {
        EXPECT_EQ(op->GetName(), orquil::lang::LoadString(IDS_DRAW_ELLIPSE));
        EXPECT_EQ(host.tabs.tabText, u"Ellipse");
    }
    EXPECT_EQ(host.tabs.tabText.find(u"string table"), std::u16string::npos);
}

// ---- pencil ----

TEST_F(DrawingTest, PencilClickPaintsItsStartPixelInTheButtonsColour)
{
    struct Case {
        UINT flags;
        int width;
        int started;
        BYTE red;
    };
    // The grey 128 of the picture lies away from both pen colours, so a painted pixel differs from
    // it with either button. The middle button starts no stroke, and its release must then commit
    // nothing.
    for (const Case c : {Case{MK_LBUTTON, 1, 1, 0}, Case{MK_RBUTTON, 1, 1, 255}, Case{MK_LBUTTON, 9, 1, 0},
                         Case{MK_MBUTTON, 5, 0, 128}}) {
        FakeDrawingHost host(true);
        host.SetImage(MakeImage(64, 64, 128));
        host.settings.Width = c.width;
        CPencilTool pencil(&host);
        EXPECT_EQ(pencil.OnButtonDown(POINT{20, 30}, c.flags), c.started);
        pencil.OnButtonUp(POINT{20, 30}, c.flags);
        if (!c.started) {
            EXPECT_TRUE(host.changed.empty());
            EXPECT_TRUE(host.sessionHost.recorded.empty());
            continue;
        }
        ASSERT_EQ(host.changed.size(), 1u);
        const BYTE* p = Pixel(host.changed[0], 20, 30);
        // Pixels are stored blue, green, red. Index 2 therefore tells the right button's colour
        // (255) from the left one's (0), while blue is 0 for both.
        EXPECT_EQ(p[2], c.red);
        EXPECT_EQ(p[0], 0);
        // The probe moves out with the pen: at width 9 it reads x = 31, while the dot around x =
        // 20 reaches about x = 24. A dot wider than its setting would change it.
        EXPECT_EQ(Pixel(host.changed[0], 20 + c.width + 2, 30)[0], 128);
        EXPECT_EQ(host.sessionHost.recorded.size(), 1u);
    }
}

// A stroke is collected as coverage and laid on the picture with its opacity, so pixels passed
// twice must not get darker. With BuildUp on, each pass counts.
TEST_F(DrawingTest, PencilAtHalfOpacityIsEvenAtACrossingUnlessItBuildsUp)
{
    // The path goes right along row 32, down to row 40, back left and then up column 32, so it
    // crosses its own first segment at (32, 32). The points (20, 32) and (54, 36) are passed once.
    auto cross = [&](int buildUp) {
        FakeDrawingHost host(true);
        host.SetImage(MakeImage(64, 64, 255));
        host.settings.Opacity = 50;
        host.settings.Width = 3;
        host.settings.BuildUp = buildUp;
        CPencilTool pencil(&host);
        pencil.OnButtonDown(POINT{10, 32}, MK_LBUTTON);
        pencil.OnMouseMove(POINT{54, 32});
        pencil.OnMouseMove(POINT{54, 40});
        pencil.OnMouseMove(POINT{32, 40});
        pencil.OnMouseMove(POINT{32, 10});
        pencil.OnButtonUp(POINT{32, 10}, MK_LBUTTON);
        // at() throws when nothing was committed, so the test fails there instead of reading past
        // the end of an empty vector.
        return host.changed.at(0);
    };
    const CDIBPtr even = cross(0);
    const int single = Pixel(even, 20, 32)[0];
    EXPECT_NEAR(single, 128, 2);
    EXPECT_EQ(Pixel(even, 32, 32)[0], single) << "the crossing";
    EXPECT_EQ(Pixel(even, 54, 36)[0], single) << "along a joint";
    const CDIBPtr built = cross(1);
    EXPECT_NEAR(Pixel(built, 20, 32)[0], single, 1);
    // One pass at half opacity turns 255 into about 128, and a second one turns that into about
    // 64. The limit of single - 30, about 98, lies between the two.
    EXPECT_LT(Pixel(built, 32, 32)[0], single - 30) << "the crossing is painted twice";
}

TEST_F(DrawingTest, StrokeWithoutASurfaceOrOutOfTurnInputRecordsNothing)
{
    // The number says which of the following allocations fails. The host, picture and tool are
    // made before it is armed, so the count starts with the press itself.
    for (int failing : {1, 2}) {
        FakeDrawingHost host(true);
        const CDIBPtr original = MakeImage(64, 64, 128);
        host.SetImage(original);
        CPencilTool pencil(&host);
        // The working copy (1) or the coverage surface (2) cannot be had.
        Factory()->FailAllocationForTest(failing);
        EXPECT_EQ(pencil.OnButtonDown(POINT{10, 10}, MK_LBUTTON), 0) << failing;
        // Disarmed before the checks, so that what follows runs with memory available and shows
        // the tool is idle because the press failed, not because of another failure.
        Factory()->FailAllocationForTest(0);
        EXPECT_FALSE(pencil.IsDrawing());
        pencil.OnMouseMove(POINT{20, 20});
        pencil.OnButtonUp(POINT{20, 20}, MK_LBUTTON);
        EXPECT_TRUE(host.sessionHost.recorded.empty());
        EXPECT_TRUE(host.changed.empty());
        // The same object must be back in the view. A failed start may leave neither the working
        // copy nor an empty picture there.
        EXPECT_TRUE(host.tabs.view.GetImage() == original) << "the view shows the picture again";
    }
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 128));
    CPencilTool pencil(&host);
    // With no stroke open, a release and a move must both be ignored. If either opened or ended a
    // stroke, the count of one recorded step at the end would not hold.
    pencil.OnButtonUp(POINT{5, 5}, MK_LBUTTON); // a release without a press
    pencil.OnMouseMove(POINT{6, 6});
    EXPECT_EQ(pencil.OnButtonDown(POINT{-50, 200}, MK_LBUTTON), 1) << "a press outside still starts";
    EXPECT_EQ(pencil.OnButtonDown(POINT{30, 30}, MK_RBUTTON | MK_LBUTTON), 1) << "a second press is ignored";
    pencil.OnMouseMove(POINT{10, 10});
    pencil.OnButtonUp(POINT{10, 10}, 0);
    // The first release already closed the stroke. This one finds the tool idle and must not
    // commit the same stroke as a second step.
    pencil.OnButtonUp(POINT{12, 12}, 0);
    EXPECT_EQ(host.sessionHost.recorded.size(), 1u) << "the stroke ends once";
}

// ---- line, ellipse and rectangle ----

// The record drawn by a tool of the recipe host on a white picture of the size.
template <class Tool> CDIBPtr ReplayOnWhite(const DrawingInstruction& record, int width, int height)
{
    FakeDrawingHost replay(false);
    replay.SetImage(MakeImage(width, height, 255));
    Tool player(&replay);
    CDIBPtr out;
    // DrawRecord hands its result back through the pointer, which stays invalid when the record
    // cannot be drawn. Callers therefore check the returned picture before they read pixels.
    player.DrawRecord(out, &record);
    return out;
}

// How many pixels of the column from top to bottom (not included) are painted black.
int PaintedRun(const CDIBPtr& image, int x, int top, int bottom)
{
    int n = 0;
    // Looks at the blue byte alone and counts black pixels anywhere in the range, whether or not
    // they touch. A red fill has blue 0 too and would be counted, so callers draw on white and
    // leave shapes unfilled.
    for (int y = top; y < bottom; ++y)
        n += Pixel(image, x, y)[0] == 0;
    return n;
}

// Each coordinate is pushed one pixel further in the direction of the drag, and one that did not
// move stays as it is. From (10, 10) a release at (2, 25) gives (1, 26), and a release at (20, 10)
// gives (21, 10).
TEST_F(DrawingTest, LineRecordsItsEndOnePixelPastTheRelease)
{
    struct Case {
        POINT release;
        bool shift;
        POINT end;
    };
    // With Shift the line follows the longer of the two distances. (40, 20) lies 30 across and 10
    // down, so the line is level and ends at (41, 10). (14, 40) lies 4 across and 30 down, so it
    // is upright and ends at (10, 41).
    for (const Case c : {Case{{20, 10}, false, {21, 10}}, Case{{10, 10}, false, {10, 10}},
                         Case{{2, 25}, false, {1, 26}}, Case{{40, 20}, true, {41, 10}},
                         Case{{14, 40}, true, {10, 41}}}) {
        FakeDrawingHost host(true);
        host.SetImage(MakeImage(64, 64, 255));
        if (c.shift)
            keys.insert(VK_SHIFT);
        else
            keys.erase(VK_SHIFT);
        CLineTool line(&host);
        ASSERT_EQ(line.OnButtonDown(POINT{10, 10}, MK_LBUTTON), 1);
        line.OnButtonUp(c.release, MK_LBUTTON);
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
        CLineInstructions record;
        ASSERT_TRUE(record.FromText(
            static_cast<CDrawingToolOperation*>(host.sessionHost.recorded[0].operation.get())->GetInstructions()));
        // The record holds fractions of the 64 x 64 picture, so the expected pixel is divided by
        // 64 to compare.
        EXPECT_FLOAT_EQ(record.endX, c.end.x / 64.0f) << c.release.x << "," << c.release.y;
        EXPECT_FLOAT_EQ(record.endY, c.end.y / 64.0f) << c.release.x << "," << c.release.y;
    }
}

TEST_F(DrawingTest, ShapesStartWithTheirButtonsOnly)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 255));
    CLineTool line(&host);
    CEllipseTool ellipse(&host);
    CRectangleTool rectangle(&host);
    // The right button starts an ellipse but neither a line nor a rectangle. The return value says
    // whether the press was taken.
    EXPECT_EQ(line.OnButtonDown(POINT{5, 5}, MK_RBUTTON), 0);
    EXPECT_EQ(rectangle.OnButtonDown(POINT{5, 5}, MK_RBUTTON), 0);
    EXPECT_EQ(ellipse.OnButtonDown(POINT{5, 5}, MK_RBUTTON), 1);
    EXPECT_TRUE(ellipse.IsDrawing());
    EXPECT_EQ(ellipse.OnButtonDown(POINT{9, 9}, MK_LBUTTON), 1) << "a press while drawing changes nothing";
    ellipse.OnButtonUp(POINT{30, 30}, MK_RBUTTON);
    EXPECT_EQ(host.sessionHost.recorded.size(), 1u);
    for (CDrawingTool* tool : std::initializer_list<CDrawingTool*>{&line, &ellipse, &rectangle}) {
        // The two queries answer differently for the same format: 48 is refused by the first and
        // accepted by the second. 48 is also what a picture with four 16-bit words per pixel
        // reports in the wand tests below.
        EXPECT_TRUE(tool->SupportsPixelFormat(40));
        EXPECT_FALSE(tool->SupportsPixelFormat(48));
        EXPECT_TRUE(tool->SupportsPixelFormatAlt(48));
    }
}

// The side of the square is the shorter distance of the drag. From (10, 10) to (40, 20) is 30 by
// 10, so the recorded box is 10 by 10.
TEST_F(DrawingTest, ShiftMakesSquareShapes)
{
    keys.insert(VK_SHIFT);
    for (int type : {kEllipseTool, kRectangleTool}) {
        FakeDrawingHost host(true);
        host.SetImage(MakeImage(64, 64, 255));
        auto tool = CreateDrawingTool(type, &host);
        tool->OnButtonDown(POINT{10, 10}, MK_LBUTTON);
        tool->OnButtonUp(POINT{40, 20}, MK_LBUTTON);
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
        CRectangleInstructions r;
        CEllipseInstructions e;
        const auto& text =
            static_cast<CDrawingToolOperation*>(host.sessionHost.recorded[0].operation.get())->GetInstructions();
        // Both kinds of record are read through the ellipse record, the base that holds the four
        // edges, so one set of checks serves both tools.
        CEllipseInstructions& record = type == kRectangleTool ? r : e;
        ASSERT_TRUE(record.FromText(text));
        EXPECT_FLOAT_EQ((record.right - record.left) * 64, 10.0f);
        EXPECT_FLOAT_EQ((record.bottom - record.top) * 64, 10.0f);
    }
}

// The pen is kept as its width divided by the picture's area: 5 / (1000 x 500) = 0.00001. At twice
// the size the area is 2,000,000, so the pen comes out 20 wide, four times as wide and not twice.
TEST_F(DrawingTest, PenWidthIsStoredRelativeToTheAreaAndReplaysAtAnySize)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(1000, 500, 255));
    CLineTool line(&host);
    line.OnButtonDown(POINT{100, 250}, MK_LBUTTON);
    line.OnButtonUp(POINT{900, 250}, MK_LBUTTON);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    CLineInstructions record;
    ASSERT_TRUE(record.FromText(
        static_cast<CDrawingToolOperation*>(host.sessionHost.recorded[0].operation.get())->GetInstructions()));
    EXPECT_NEAR(record.width, 0.00001f, 1e-9);

    const CDIBPtr out = ReplayOnWhite<CLineTool>(record, 2000, 1000);
    ASSERT_TRUE(out.IsValid());
    // The line lies at half the height, row 500 of the replayed picture. The counted rows 470 to
    // 529 take in the whole pen with room on either side.
    EXPECT_NEAR(PaintedRun(out, 1000, 470, 530), 20, 1);
}

// A 5-pixel pen on 6000 x 4000 is a share of the area six decimals write as 0; texts written so
// before (a 5-pixel pen on 1000 x 500) still replay as they did.
TEST_F(DrawingTest, AThinPenOnALargePictureReplaysAsWideAsItWasDrawn)
{
    struct Case {
        int type;
        const char16_t* sixDecimals;
    };
    const Case cases[] = {
        {kLineTool, u"0.100000,0.250000,0.900000,0.250000, 0.000010, 0, 100, 0, 0, 0"},
        {kEllipseTool, u"0.100000,0.250000,0.900000,0.750000, 0.000010, 0, 0, 0, 100, 0"},
        {kRectangleTool, u"0.100000,0.250000,0.900000,0.750000, 0.000010, 0, 0, 0, 100, 0, 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FakeDrawingHost host(true);
        host.SetImage(MakeImage(6000, 4000, 255));
        host.settings.Width = 5;
        // Without a fill, the count in the column holds just the pen's own pixels. A filled shape
        // would add every row below its upper edge.
        host.settings.Fill = 0;
        auto tool = CreateDrawingTool(c.type, &host);
        tool->OnButtonDown(POINT{1000, 1000}, MK_LBUTTON);
        tool->OnButtonUp(POINT{5000, c.type == kLineTool ? 1000 : 3000}, MK_LBUTTON);
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
        const auto* step = static_cast<CDrawingToolOperation*>(host.sessionHost.recorded[0].operation.get());
        // Column 3000 is midway between the corners at 1000 and 5000, where the top of the ellipse
        // touches row 1000. The line and the rectangle's upper edge lie on that row as well, so
        // one probe serves all three tools.
        const int live = PaintedRun(host.changed.at(0), 3000, 980, 1020);
        EXPECT_NEAR(live, 5, 1);

        auto record = MakeDrawingInstruction(step->GetKey());
        ASSERT_NE(record, nullptr);
        // 5 / (6000 x 4000) is about 0.0000002. The text has to carry enough digits for that
        // share, because a width read back as 0 could not give the pen that was drawn.
        ASSERT_TRUE(record->FromText(step->GetInstructions()));
        FakeDrawingHost replay(false);
        replay.SetImage(MakeImage(6000, 4000, 255));
        CDIBPtr out;
        CreateDrawingTool(c.type, &replay)->DrawRecord(out, record.get());
        ASSERT_TRUE(out.IsValid());
        // Compared exactly, with no tolerance: writing the width as text and reading it back may
        // not move the pen by even one pixel.
        EXPECT_EQ(PaintedRun(out, 3000, 980, 1020), live) << "the recorded pen is the drawn one";

        auto old = MakeDrawingInstruction(step->GetKey());
        ASSERT_TRUE(old->FromText(c.sixDecimals));
        FakeDrawingHost small(false);
        small.SetImage(MakeImage(1000, 500, 255));
        CDIBPtr oldOut;
        CreateDrawingTool(c.type, &small)->DrawRecord(oldOut, old.get());
        ASSERT_TRUE(oldOut.IsValid());
        // The old text keeps 0.000010, which on 1000 x 500 is 5 pixels again. Its upper edge is at
        // 0.25 x 500 = row 125, inside the counted rows 110 to 139.
        EXPECT_NEAR(PaintedRun(oldOut, 500, 110, 140), 5, 1) << "an old text's pen";
    }
}

// The head's size follows from the pen: a width of 2 gives 2 x 2 + 10 = 14 pixels. The test
// measures how many pixels of a row are painted, which is wide across a head and narrow across the
// bare shaft.
TEST_F(DrawingTest, ArrowHeadsAreTwiceTheWidthPlusTen)
{
    FakeDrawingHost host(false);
    host.SetImage(MakeImage(64, 64, 255));
    CLineTool line(&host);
    CLineInstructions record;
    record.startX = 32 / 64.0f;
    record.startY = 10 / 64.0f;
    record.endX = 32 / 64.0f;
    record.endY = 54 / 64.0f;
    record.width = 2.0f / (64 * 64);
    record.opacity = 100;
    // This mode puts a head at both ends. The tips are at rows 10 and 54, so rows 20 and 44 cut
    // through the heads, row 32 through the shaft, and rows 4 and 60 lie 6 pixels beyond the tips.
    record.arrowMode = 3;
    CDIBPtr out;
    line.DrawRecord(out, &record);
    ASSERT_TRUE(out.IsValid());
    // Heads of 14 pixels open towards the other end: wide near the tips, nothing beyond them.
    auto span = [&](int y) {
        int n = 0;
        for (int x = 0; x < 64; ++x)
            n += Pixel(out, x, y)[0] == 0;
        return n;
    };
    EXPECT_GT(span(20), 8);
    EXPECT_GT(span(44), 8);
    EXPECT_LE(span(32), 3);
    EXPECT_EQ(span(4), 0);
    EXPECT_EQ(span(60), 0);
    record.arrowMode = 0;
    // The same pointer is passed again. The record is drawn afresh on the host's picture and not
    // over the last result, or the old heads would still widen row 20.
    line.DrawRecord(out, &record);
    EXPECT_LE(span(20), 3);
}

TEST_F(DrawingTest, FullCornerRoundingDrawsTheEllipse)
{
    FakeDrawingHost host(false);
    host.SetImage(MakeImage(64, 64, 255));
    CRectangleInstructions rounded;
    rounded.left = 8 / 64.0f;
    rounded.top = 12 / 64.0f;
    rounded.right = 56 / 64.0f;
    rounded.bottom = 44 / 64.0f;
    rounded.outlineWidth = 3.0f / (64 * 64);
    rounded.fillColor = 0x0000FF;
    rounded.filled = 1;
    rounded.opacity = 100;
    rounded.cornerRoundness = 50;
    CEllipseInstructions ellipse;
    // Copies the part that both records share, so edges, pen, fill and opacity are identical and
    // the corner rounding is the one thing that could make the two pictures differ.
    static_cast<CEllipseInstructions&>(ellipse) = static_cast<const CEllipseInstructions&>(rounded);
    CRectangleTool rectangleTool(&host);
    CEllipseTool ellipseTool(&host);
    CDIBPtr a, b, square;
    rectangleTool.DrawRecord(a, &rounded);
    ellipseTool.DrawRecord(b, &ellipse);
    // Changed after the first picture was drawn. That picture is a separate result and still shows
    // the fully rounded shape.
    rounded.cornerRoundness = 0;
    rectangleTool.DrawRecord(square, &rounded);
    ASSERT_TRUE(a.IsValid() && b.IsValid() && square.IsValid());
    EXPECT_TRUE(SameBytes(a, b));
    // (9, 13) is one pixel inside the corner at (8, 12). Black outline and red fill both have a
    // blue byte of 0, so the check holds whichever of the two covers it.
    EXPECT_EQ(Pixel(square, 9, 13)[0], 0) << "a plain corner is painted";
    EXPECT_EQ(Pixel(a, 9, 13)[0], 255) << "a round one is not";
}

TEST_F(DrawingTest, AShapeLandsInTheSelectionWithItsFeather)
{
    // The left half selected with a hard edge at x = 100 and feathered: a shape over the whole
    // picture fades across that edge as a filter applied there would.
    constexpr int kWidth = 200, kHeight = 150;
    FakeDrawingHost host(true);
    const CDIBPtr image = MakeImage(kWidth, kHeight, 255);
    host.SetImage(image);
    CDIBPtr selection = MakeMask(kWidth, kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        std::memset(selection->GetScanLine(y), 255, kWidth / 2);
    // The picture is given to the session again, this time together with the selection. The
    // drawing must then be blended through that mask and not just clipped to the shape.
    host.session->SetImage(image, selection, 0, 0x10);
    CRectangleInstructions shape;
    shape.left = 0;
    shape.top = 0;
    shape.right = 1;
    shape.bottom = 1;
    shape.outlineWidth = 0;
    shape.fillColor = 0x0000FF;
    shape.filled = 1;
    shape.opacity = 100;
    CRectangleTool tool(&host);
    struct Case {
        int feather;
        bool soft; // partly painted twelve pixels either side of the edge
    };
    for (const Case c : {Case{0, false}, Case{50, true}}) {
        SCOPED_TRACE(c.feather);
        // Set through the reference that the session returns, so the next DrawRecord sees it. The
        // record is the same in both cases, which leaves the feather as the one difference.
        host.session->GetBlend().feather = c.feather;
        CDIBPtr drawn;
        tool.DrawRecord(drawn, &shape);
        ASSERT_TRUE(drawn.IsValid());
        // Twelve pixels to either side of the edge at x = 100. With a feather of 50 both points
        // lie in the fade, the inner one more than half painted and the outer one less than half.
        const int inside = Pixel(drawn, 88, kHeight / 2)[0], outside = Pixel(drawn, 112, kHeight / 2)[0];
        // Painted is 0 (give or take the compositor's rounding), untouched 255.
        if (c.soft) {
            EXPECT_GT(inside, 10);
            EXPECT_LT(inside, 128);
            EXPECT_GT(outside, 128);
            EXPECT_LT(outside, 245);
        } else {
            EXPECT_LE(inside, 2);
            EXPECT_GE(outside, 254);
        }
        EXPECT_LE(Pixel(drawn, 5, kHeight / 2)[0], 2) << "deep inside: painted";
        EXPECT_GE(Pixel(drawn, 195, kHeight / 2)[0], 254) << "far outside: untouched";
    }
}

// The whole box lies left of and above the picture and the pen is just 2 wide, so no pixel
// changes. An undo step without any effect must not be made, yet the gesture has to end so that
// the next press works.
TEST_F(DrawingTest, ShapeOutsideThePictureIsNotCommitted)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 255));
    host.settings.Width = 2;
    CRectangleTool rectangle(&host);
    rectangle.OnButtonDown(POINT{-200, -200}, MK_LBUTTON);
    rectangle.OnButtonUp(POINT{-100, -150}, MK_LBUTTON);
    EXPECT_TRUE(host.sessionHost.recorded.empty());
    EXPECT_TRUE(host.changed.empty());
    EXPECT_FALSE(rectangle.IsDrawing());
}

// Records can come from text, so any number may turn up in them. Coordinates that are not finite
// or are absurdly large drop the whole record, while a bad width, arrow mode or opacity is
// tolerated and the shape is still drawn.
TEST_F(DrawingTest, BadRecordsAreSkippedOrClippedNeverWrittenOutside)
{
    FakeDrawingHost host(false);
    host.SetImage(MakeImage(64, 64, 255));
    CLineTool line(&host);
    CEllipseTool ellipse(&host);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x1, y1, x2, y2, width;
        bool drawn;
    };
    // The first three cases have a coordinate that is NaN, infinite or 1e9 and give no picture.
    // The last three have a usable box with a negative, a huge and a NaN width, and the very last
    // box also reaches half a picture past every side.
    for (const Case c : {Case{nan, 0.1f, 0.5f, 0.5f, 0.001f, false}, Case{0.1f, 0.1f, inf, 0.5f, 0.001f, false},
                         Case{0.1f, 0.1f, 1e9f, 0.5f, 0.001f, false}, Case{0.1f, 0.1f, 0.9f, 0.9f, -3.0f, true},
                         Case{0.1f, 0.1f, 0.9f, 0.9f, 1e30f, true}, Case{-0.5f, -0.5f, 1.5f, 1.5f, nan, true}}) {
        CLineInstructions l;
        l.startX = c.x1, l.startY = c.y1, l.endX = c.x2, l.endY = c.y2, l.width = c.width, l.opacity = 100;
        // Neither the arrow mode 77 nor the opacity 300 below is within the usual values. Both are
        // set in every case, so they must not be the reason to drop a record.
        l.arrowMode = 77;
        CEllipseInstructions e;
        e.left = c.x1, e.top = c.y1, e.right = c.x2, e.bottom = c.y2, e.outlineWidth = c.width, e.opacity = 300;
        e.filled = 1;
        CDIBPtr out;
        line.DrawRecord(out, &l);
        EXPECT_EQ(static_cast<bool>(out.IsValid()), c.drawn);
        if (out.IsValid()) {
            EXPECT_EQ(out->GetWidth(), 64);
        }
        ellipse.DrawRecord(out, &e);
        EXPECT_EQ(static_cast<bool>(out.IsValid()), c.drawn);
    }
    CDIBPtr out;
    line.DrawRecord(out, nullptr);
    EXPECT_FALSE(out.IsValid());
    // A record of another kind must be recognised and refused. Reading it as a line would
    // interpret fields it does not have.
    CEllipseInstructions wrongKind;
    line.DrawRecord(out, &wrongKind);
    EXPECT_FALSE(out.IsValid());
}

// ---- polygon and Bezier curve ----

TEST_F(DrawingTest, PolygonOfOneClickAndAnOutsideClickIsALineThereAndBack)
{
    // One corner is clicked inside and the second outside the picture. The outside click ends the
    // shape but its point is kept, so the outline is (10, 30), (80, 30) and back to (10, 30).
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 255));
    host.settings.Width = 3;
    host.settings.Fill = 0;
    CPolygonTool polygon(&host);
    keys.insert(VK_LBUTTON);
    polygon.OnButtonDown(POINT{10, 30}, MK_LBUTTON);
    keys.erase(VK_LBUTTON);
    polygon.OnButtonUp(POINT{10, 30}, MK_LBUTTON);
    // The first release sets a corner and leaves the polygon open. Unlike the line and the
    // ellipse, it is not finished by letting go of the button.
    EXPECT_FALSE(polygon.IsIdle());
    polygon.OnMouseMove(POINT{80, 30});
    polygon.OnButtonDown(POINT{80, 30}, MK_LBUTTON);
    polygon.OnButtonUp(POINT{80, 30}, MK_LBUTTON);
    EXPECT_TRUE(polygon.IsIdle());
    const std::vector<POINT>& outline = polygon.GetLastOutline();
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(outline[1].x, 80);
    EXPECT_EQ(outline[2].x, 10) << "the closing copy of the first vertex";
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    const CDIBPtr result = host.changed.at(0);
    EXPECT_EQ(Pixel(result, 40, 30)[0], 0);
    // The last column is painted although the corner lies at x = 80: the line is clipped at the
    // picture's edge and not shortened to fit. At width 3 it covers rows 29 to 31, so row 34 stays
    // white.
    EXPECT_EQ(Pixel(result, 63, 31)[0], 0);
    EXPECT_EQ(Pixel(result, 40, 34)[0], 255);
    if (orquil::lang::IsBundleLoaded()) {
        EXPECT_EQ(host.sessionHost.recorded[0].operation->GetName(), orquil::lang::LoadString(IDS_DRAW_POLYGON));
    }

    // The step keeps the corners as painted, in fractions of the picture, and replays them at any size.
    const auto* step = dynamic_cast<CDrawingToolOperation*>(host.sessionHost.recorded[0].operation.get());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetKey(), u"Polygon");
    CPolygonInstructions record;
    ASSERT_TRUE(record.FromText(step->GetInstructions()));
    ASSERT_EQ(record.points.size(), 3u);
    EXPECT_FLOAT_EQ(record.points[0].x, 10 / 64.0f);
    // 80 / 64 = 1.25. Fractions above 1 are kept as they are, since pulling the corner back to the
    // edge would change the direction of a slanted side on replay.
    EXPECT_FLOAT_EQ(record.points[1].x, 80 / 64.0f) << "the outside corner";
    EXPECT_FLOAT_EQ(record.points[2].y, 30 / 64.0f);
    EXPECT_FLOAT_EQ(record.width, 3.0f / (64 * 64));
    EXPECT_EQ(record.filled, 0);
    const CDIBPtr out = ReplayOnWhite<CPolygonTool>(record, 128, 128);
    ASSERT_TRUE(out.IsValid());
    // The width of 3 was stored as 3 / 4096 of the area. On 128 x 128 that is 3 / 4096 x 16384 =
    // 12 pixels, around row 60.
    EXPECT_NEAR(PaintedRun(out, 80, 50, 70), 12, 1) << "a pen of the same share of the area";
    EXPECT_EQ(Pixel(out, 10, 60)[0], 255) << "left of the first corner";
}

// Corners are added by the releases, and the point still moving with the mouse becomes the last
// one when the shape is finished from outside. It lies on the first corner here, so no further
// closing point may be appended.
TEST_F(DrawingTest, PolygonIsClosedOnceAndFilledWhenFinishedByTheFrame)
{
    FakeDrawingHost host(true);
    const CDIBPtr original = MakeImage(64, 64, 255);
    host.SetImage(original);
    host.settings.Width = 1;
    host.settings.FillColour = 0x0000FF;
    host.settings.Opacity = 50;
    CPolygonTool polygon(&host);
    keys.insert(VK_LBUTTON);
    polygon.OnButtonDown(POINT{10, 10}, MK_LBUTTON);
    keys.erase(VK_LBUTTON);
    for (POINT p : {POINT{50, 10}, POINT{50, 50}, POINT{10, 50}}) {
        polygon.OnMouseMove(p);
        polygon.OnButtonUp(p, MK_LBUTTON);
    }
    polygon.OnMouseMove(POINT{10, 10});
    polygon.FinishShape();
    const std::vector<POINT>& outline = polygon.GetLastOutline();
    // Four corners and the moving point back at (10, 10) make five. A sixth would repeat the first
    // corner and add a side of no length.
    ASSERT_EQ(outline.size(), 5u) << "the last vertex already equals the first";
    ASSERT_EQ(host.changed.size(), 1u);
    const BYTE* inside = Pixel(host.changed[0], 30, 30);
    EXPECT_NEAR(inside[2], 255, 1);
    // Red at half opacity over white leaves the red byte at 255 and brings blue from 255 to about
    // 128. Feedback left on the picture would shift these values, so it has to be erased before
    // the fill is laid on.
    EXPECT_NEAR(inside[0], 128, 2) << "half opacity over white, no trace of the rubber band";
    EXPECT_EQ(Pixel(host.changed[0], 55, 30)[0], 255);
    EXPECT_EQ(Pixel(original, 30, 30)[0], 255);
}

TEST_F(DrawingTest, BezierWithOneControlPointNeedsTwoReleases)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 255));
    CBezierTool curve(&host);
    EXPECT_EQ(curve.OnButtonDown(POINT{5, 5}, MK_RBUTTON), 0);
    EXPECT_TRUE(curve.IsIdle());
    // The first drag sets the chord from (5, 40) to (58, 40). After its release the tool waits in
    // state 2 for the control point, which the second left release supplies.
    ASSERT_EQ(curve.OnButtonDown(POINT{5, 40}, MK_LBUTTON), 1);
    curve.OnMouseMove(POINT{58, 40});
    curve.OnButtonUp(POINT{58, 40}, MK_LBUTTON);
    EXPECT_EQ(curve.GetState(), 2);
    curve.OnButtonUp(POINT{30, 5}, MK_RBUTTON);
    EXPECT_EQ(curve.GetState(), 2) << "a right release does not advance";
    curve.OnButtonDown(POINT{30, 5}, MK_LBUTTON);
    curve.OnMouseMove(POINT{30, 5});
    curve.OnButtonUp(POINT{30, 5}, MK_LBUTTON);
    EXPECT_EQ(curve.GetState(), 0);
    // With a single control point, both inner points of the cubic curve take its place, so the
    // shape is still stored and drawn as a curve of four points.
    EXPECT_EQ(curve.GetPoints()[1].y, 5);
    EXPECT_EQ(curve.GetPoints()[2].y, 5);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    const CDIBPtr result = host.changed.at(0);
    EXPECT_EQ(Pixel(result, 30, 40)[0], 255) << "the curve bends away from the chord";
    int top = 64;
    for (int y = 0; y < 64; ++y)
        if (Pixel(result, 31, y)[0] == 0) {
            top = y;
            break;
        }
    // At the middle of the curve y = (40 + 3 x 5 + 3 x 5 + 40) / 8 = 13.75 and x = 243 / 8 = 30.4,
    // which is next to the scanned column 31. The tolerance allows for the pen's thickness. If
    // nothing were painted, top would stay 64 and fail.
    EXPECT_NEAR(top, 14, 3);
    const auto* step = dynamic_cast<CDrawingToolOperation*>(host.sessionHost.recorded[0].operation.get());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetKey(), u"Bezier");
    CBezierInstructions record;
    ASSERT_TRUE(record.FromText(step->GetInstructions()));
    EXPECT_FLOAT_EQ(record.points[0].x, 5 / 64.0f);
    EXPECT_FLOAT_EQ(record.points[1].y, 5 / 64.0f);
    EXPECT_FLOAT_EQ(record.points[2].x, 30 / 64.0f) << "the one control point used twice";
    EXPECT_FLOAT_EQ(record.points[3].x, 58 / 64.0f);
}

TEST_F(DrawingTest, BezierReleasedOutsideThePictureIsDropped)
{
    FakeDrawingHost host(true);
    const CDIBPtr original = MakeImage(64, 64, 255);
    host.SetImage(original);
    CBezierTool curve(&host);
    curve.OnButtonDown(POINT{5, 40}, MK_LBUTTON);
    curve.OnMouseMove(POINT{40, 40});
    // x = 70 lies outside the 64-wide picture. The release decides: the press and the move were
    // both inside, and the curve is still given up with nothing recorded.
    curve.OnButtonUp(POINT{70, 40}, MK_LBUTTON);
    EXPECT_TRUE(curve.IsIdle());
    EXPECT_TRUE(host.sessionHost.recorded.empty());
    EXPECT_TRUE(host.tabs.view.GetImage() == original) << "the view shows the picture again";
}

// ---- magic wand ----

class MagicWand : public DrawingTest {
protected:
    // Left half grey 100, right half grey 200, a selection of the top rows.
    void SetUp() override
    {
        // The base version must run as well, because it clears the held keys and installs the key
        // source.
        DrawingTest::SetUp();
        image = MakeImage(64, 64, 100);
        for (int y = 0; y < 64; ++y)
            for (int x = 32; x < 64; ++x)
                SetPixel(image, x, y, 200, 200, 200);
        host.SetImage(image);
        host.settings.WandParam = 2;
        // The halves differ by 100 grey levels, far more than 10, so a click takes in the whole of
        // one half and nothing of the other.
        host.settings.Tolerance = 10;
        selection = MakeMask(64, 64, 0);
        for (int y = 0; y < 8; ++y)
            std::memset(selection->GetScanLine(63 - y), 255, 64);
        host.session->SetImage(image, selection, 0, 0x10);
    }
    // Sends the release alone, since that is what makes the wand work, and returns the mask it
    // recorded. An empty pointer means that no mask was added, which the count taken beforehand
    // tells apart from an older mask still in the list.
    CDIBPtr Click(POINT p, UINT flags)
    {
        const std::size_t before = host.sessionHost.masks.size();
        CMagicWandTool wand(&host);
        wand.OnButtonUp(p, flags);
        return host.sessionHost.masks.size() > before ? host.sessionHost.masks.back() : CDIBPtr();
    }

    FakeDrawingHost host{true};
    CDIBPtr image;
    CDIBPtr selection;
};

TEST_F(MagicWand, ShiftAddsCtrlRemovesAndShiftWins)
{
    struct Case {
        UINT flags;
        int topRight, bottomLeft, topLeft;
    };
    // The click at (5, 40) finds the left half and the old selection is rows 0 to 7. Plain
    // replaces, Shift joins the two, and Ctrl takes the left half away, leaving the top right. The
    // cases rely on each click starting from that same old selection.
    for (const Case c : {Case{0, 0, 255, 255}, Case{MK_SHIFT, 255, 255, 255}, Case{MK_CONTROL, 255, 0, 0},
                         Case{MK_SHIFT | MK_CONTROL, 255, 255, 255}}) {
        const CDIBPtr mask = Click(POINT{5, 40}, c.flags);
        ASSERT_TRUE(mask.IsValid()) << c.flags;
        EXPECT_FALSE(mask == selection) << "a new mask object";
        EXPECT_EQ(Grey(mask, 50, 2), c.topRight) << c.flags;
        EXPECT_EQ(Grey(mask, 5, 40), c.bottomLeft) << c.flags;
        EXPECT_EQ(Grey(mask, 5, 2), c.topLeft) << c.flags;
        EXPECT_EQ(Grey(mask, 50, 40), 0) << c.flags;
        // The result must be built in a new mask. Writing into the old one would spoil the
        // selection that an undo goes back to.
        EXPECT_EQ(Grey(selection, 50, 2), 255) << "the previous selection is untouched";
        EXPECT_EQ(Grey(selection, 5, 40), 0);
    }
}

TEST_F(MagicWand, LastColumnAndRowAreInsideAndTheWidthIsNot)
{
    // Valid coordinates run from 0 to 63 on both axes. 64 is already outside, and letting it
    // through would read past the end of a row or of the picture.
    EXPECT_TRUE(Click(POINT{63, 63}, 0).IsValid());
    EXPECT_FALSE(Click(POINT{64, 10}, 0).IsValid());
    EXPECT_FALSE(Click(POINT{10, 64}, 0).IsValid());
    EXPECT_FALSE(Click(POINT{-1, 10}, 0).IsValid());
    // Clicks that are refused must leave the wait cursor off as well, not just those that ran to
    // the end.
    EXPECT_TRUE(QGuiApplication::overrideCursor() == nullptr);
}

TEST_F(MagicWand, AWandThatRunsOutOfMemoryLeavesTheSelectionAsItWas)
{
    for (const UINT flags : {0u, static_cast<UINT>(MK_SHIFT)}) {
        // The reference result, taken while memory is still available. Both flags are tried
        // because Shift also has to combine the new mask with the old selection, which is a
        // further chance to fail.
        const CDIBPtr whole = Click(POINT{5, 40}, flags);
        ASSERT_TRUE(whole.IsValid());
        for (int failing = 1; failing <= 4; ++failing) {
            SCOPED_TRACE(failing);
            const std::size_t before = host.sessionHost.masks.size();
            // Armed right before the click and disarmed right after it, so that the counted
            // allocations belong to the wand alone and the checks are not disturbed.
            Factory()->FailAllocationForTest(failing);
            const CDIBPtr mask = Click(POINT{5, 40}, flags);
            Factory()->FailAllocationForTest(0);
            // Either the wand's whole result or nothing new: never the old selection as a new step.
            if (host.sessionHost.masks.size() == before)
                continue;
            ASSERT_TRUE(mask.IsValid());
            // The old selection is 0 at (5, 40) and the wand's result is 255, so this point
            // exposes an old selection that was recorded as if it were new.
            EXPECT_EQ(Grey(mask, 5, 40), Grey(whole, 5, 40)) << flags;
            EXPECT_EQ(Grey(mask, 5, 2), Grey(whole, 5, 2)) << flags;
        }
        EXPECT_TRUE(QGuiApplication::overrideCursor() == nullptr);
    }
}

TEST_F(MagicWand, SixteenBitPicturesCompareTheirTwentyFourBitConversion)
{
    CDIBPtr deep = MakeImage(64, 64, 0, 64); // 16 bits a channel in four words
    for (int y = 0; y < 64; ++y) {
        // Rows are turned here as well, because the buffer is bottom-up. The first three words of
        // each pixel are set to equal values, which makes it grey. Since 65535 = 255 x 257, the
        // value 100 x 257 becomes exactly 100 in 8 bits.
        auto* row = reinterpret_cast<std::uint16_t*>(deep->GetScanLine(63 - y));
        for (int x = 0; x < 64; ++x)
            for (int k = 0; k < 3; ++k)
                row[4 * x + k] = x < 32 ? 100 * 257 : 200 * 257;
    }
    host.SetImage(deep);
    ASSERT_EQ(deep->GetPixelFormat(), 48);
    const CDIBPtr mask = Click(POINT{40, 40}, 0);
    ASSERT_TRUE(mask.IsValid());
    EXPECT_EQ(Grey(mask, 40, 40), 255);
    // The far corner of the right half has to be found too, so the search must run over the whole
    // converted picture and not stop near the click.
    EXPECT_EQ(Grey(mask, 63, 0), 255);
    EXPECT_EQ(Grey(mask, 10, 40), 0);
}

} // namespace

// ---- dodge and burn ----

namespace {

class DodgeAndBurn : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // A fixed tick makes anything the tool derives from the clock the same in every run. Like
        // the key source, it is static state and has to be reset in TearDown before other tests
        // use the tool.
        CDodgeAndBurnTool::SetTickSource([] { return 1234u; });
    }
    void TearDown() override
    {
        CDodgeAndBurnTool::SetTickSource({});
        DrawingTest::TearDown();
    }
};

TEST_F(DodgeAndBurn, TwentyFourBitStrokePaintsThroughItsSoftLineAndRecordsOneStep)
{
    FakeDrawingHost host(true);
    const CDIBPtr original = MakeImage(64, 64, 0);
    host.SetImage(original);
    host.settings.Width = 4;
    host.settings.Feather = 3;
    host.settings.Colour = 0xFFFFFF;
    CDodgeAndBurnTool tool(&host);
    // On a 24-bit picture the press is taken and the stroke is painted as soft line segments. The
    // spray test below shows the other path, where the press returns 0.
    ASSERT_EQ(tool.OnButtonDown(POINT{10, 32}, MK_LBUTTON), 1);
    tool.OnMouseMove(POINT{30, 32});
    tool.ContinueStroke(POINT{40, 10}); // no dot surface on a 24-bit picture: nothing
    tool.OnButtonUp(POINT{50, 32}, MK_LBUTTON);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    ASSERT_EQ(host.changed.size(), 1u);
    const CDIBPtr result = host.changed[0];
    EXPECT_GT(Pixel(result, 30, 32)[0], 200) << "the line's core";
    EXPECT_GT(Pixel(result, 30, 35)[0], 0) << "the feather";
    // Row 32 is the middle of the line. Coverage has to fall steadily over rows 33 and 35 and
    // still be above 0 at row 35, so the edge is a gradual fade and not a step.
    EXPECT_LT(Pixel(result, 30, 35)[0], Pixel(result, 30, 33)[0]);
    EXPECT_LT(Pixel(result, 30, 33)[0], Pixel(result, 30, 32)[0]);
    EXPECT_EQ(Pixel(result, 40, 10)[0], 0);
    EXPECT_EQ(Pixel(result, 30, 50)[0], 0);
    EXPECT_EQ(Pixel(original, 30, 32)[0], 0);
    if (orquil::lang::IsBundleLoaded()) {
        EXPECT_EQ(host.sessionHost.recorded[0].operation->GetName(),
                  orquil::lang::LoadString(IDS_DRAW_DODGE_AND_BURN));
    }
}

// A line mask depends on the offset between its two ends and on width and feather, not on its
// place, so an equal segment further on can use the same mask again. GetMaskBuilds counts how
// often one was really made.
TEST_F(DodgeAndBurn, LineMaskIsRebuiltOnlyForAnotherSegmentShape)
{
    FakeDrawingHost host(true);
    host.SetImage(MakeImage(64, 64, 0));
    host.settings.Width = 3;
    host.settings.Feather = 2;
    host.settings.Colour = 0xFFFFFF;
    CDodgeAndBurnTool tool(&host);
    tool.OnButtonDown(POINT{10, 10}, MK_LBUTTON);
    // The press alone already needs a mask, for the dot at its own position.
    EXPECT_EQ(tool.GetMaskBuilds(), 1);
    tool.OnMouseMove(POINT{15, 15});
    tool.OnMouseMove(POINT{20, 20}); // the same segment shifted
    EXPECT_EQ(tool.GetMaskBuilds(), 2);
    // The offset changes from (5, 5) to (5, -5). The box is 5 by 5 both times, so comparing sizes
    // alone would wrongly keep the old mask.
    tool.OnMouseMove(POINT{25, 15}); // the same size, the other diagonal
    EXPECT_EQ(tool.GetMaskBuilds(), 3);
    host.settings.Feather = 4;
    // The offset is again (5, -5), so the changed feather is the sole reason for this rebuild.
    // Settings are read during the stroke and not just at the press.
    tool.OnMouseMove(POINT{30, 10});
    EXPECT_EQ(tool.GetMaskBuilds(), 4);
    tool.OnButtonUp(POINT{30, 10}, MK_LBUTTON);
    const CDIBPtr result = host.changed.at(0);
    EXPECT_GT(Pixel(result, 24, 16)[0], 100) << "the second diagonal is painted where it runs";
    // The segment from (20, 20) to (25, 15) crosses its box one way. (25, 20) is the end of the
    // other diagonal, where paint would land if the earlier mask had been used again.
    EXPECT_LT(Pixel(result, 25, 20)[0], 30) << "not along the first one's direction";
}

// Pictures that are not 24-bit are sprayed: the press sets a dot and each ContinueStroke call sets
// another. With width 1 and no feather a dot is one pixel exactly at the given point, so the dots
// can be counted.
TEST_F(DodgeAndBurn, SprayOnOtherPicturesSetsOneDotPerCallAtWidthOneAndNoFeather)
{
    struct Case {
        UINT flags;
        BYTE red, blue;
    };
    for (const Case c : {Case{MK_LBUTTON, 0, 255}, Case{MK_RBUTTON, 255, 0}}) {
        FakeDrawingHost host(true);
        host.SetImage(MakeImage(64, 64, 128, 64));
        host.settings.Width = 1;
        host.settings.Feather = 0;
        host.settings.Colour = 0xFF0000; // blue
        CDodgeAndBurnTool tool(&host);
        EXPECT_EQ(tool.OnButtonDown(POINT{10, 10}, c.flags), 0) << "a sprayed press is not taken";
        tool.ContinueStroke(POINT{20, 30});
        tool.OnButtonUp(POINT{20, 30}, c.flags);
        ASSERT_EQ(host.changed.size(), 1u);
        const CDIBPtr result = host.changed[0];
        int painted = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                painted += Pixel(result, x, y)[1] != 128;
        // One dot from the press and one from ContinueStroke. The release at (20, 30) adds none
        // and just commits the stroke.
        EXPECT_EQ(painted, 2);
        EXPECT_EQ(Pixel(result, 10, 10)[2], c.red);
        EXPECT_EQ(Pixel(result, 20, 30)[0], c.blue);
    }
}

} // namespace
