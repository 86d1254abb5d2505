// The frame's drawing-tool controller over a fake frame with an edit session: the pages' choice of
// tool through the session, selections dragged in the view, strokes that end once, and the replay
// of a recorded stroke through the same tool.

#include "edit/drawing/DrawingToolController.h"
#include "DrawingFakes.h"
#include "edit/IBrushHost.h"
#include "edit/ISelectionHost.h"
#include "edit/drawing/CAirBrushTool.h"
#include "edit/drawing/DrawingReplay.h"
#include "edit/operations/EditingOperations.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowMessages.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace drawing_test;

namespace {

// The Win32 message for a lost mouse capture. It ends a drag without any button release, so a test
// can send it where the pointer is taken away in mid-stroke.
constexpr UINT kCaptureChanged = 0x0215;
constexpr UINT kMButtonDown = 0x0207;

// Messages sent to the controller go to the chosen tool, and what the tool finishes ends up in
// host.sessionHost as recorded steps or posted masks. GoogleTest builds a new object for each
// test, so settings, tool and recordings start fresh every time.
class DrawingControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Suite set-up runs before the first fixture object exists. That order matters because the
        // host member contains a widget, and Qt needs an application object before any widget is
        // built.
        orquil::test::EnsureApplication();
        // The loaded bundle belongs to the process, not to this suite, so it is loaded here only
        // if nothing did so earlier in the run.
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    void SetUp() override
    {
        // Every byte is 200, so in the tests below a channel reading 0 or 255 was drawn and one
        // still reading 200 was left alone.
        host.SetImage(MakeImage(64, 64, 200));
        host.tabs.view.resize(64, 64); // one picture pixel a view pixel
        controller.AttachView(&host.tabs.view);
        // From here on the session's SelectDrawingTool ends up in this controller, which is how
        // the tests choose tools.
        host.session->SetDrawingToolControl(&controller);
    }
    // The session holds a plain pointer to the controller. The controller is destroyed before the
    // host, and the host's destructor still calls EndSession, so the pointer has to be cleared
    // while both are alive.
    void TearDown() override { host.session->SetDrawingToolControl(nullptr); }

    // Sends a press, one move to the midpoint and a release at the end point; (10, 10) to (40, 40)
    // moves through (25, 25). The modifier keys are held in all three messages, while MK_LBUTTON
    // is absent from the release, as in Win32. With equal points it amounts to a click.
    void Drag(POINT from, POINT to, UINT keys = 0)
    {
        controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON | keys, from);
        controller.OnMouse(WM_MOUSEMOVE, MK_LBUTTON | keys, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        controller.OnMouse(WM_LBUTTONUP, keys, to);
    }
    /// The mask the session's host was handed last (it posts it on to the session in the program).
    CDIBPtr LastMask() const { return host.sessionHost.masks.empty() ? CDIBPtr() : host.sessionHost.masks.back(); }

    // Declared before the controller, which takes its address: members are built in this order and
    // destroyed in reverse, so the host outlives the controller.
    FakeDrawingHost host{true};
    CDrawingToolController controller{&host};
};

TEST_F(DrawingControllerTest, ThePagesReachTheControllerThroughTheSession)
{
    // The session is taken as the filter interface and then cross-cast to the two page interfaces.
    // The casts work only as long as the session class implements all three.
    IFilterCB* filterHost = host.session.get();
    auto* selection = dynamic_cast<ISelectionHost*>(filterHost);
    auto* brush = dynamic_cast<IBrushHost*>(filterHost);
    ASSERT_NE(selection, nullptr);
    ASSERT_NE(brush, nullptr);

    selection->SelectDrawingTool(kRectSelectTool, 0);
    ASSERT_NE(controller.GetTool(), nullptr);
    EXPECT_EQ(controller.GetTool()->GetToolType(), kRectSelectTool);
    selection->SetMagicWand(40, 1, 2);
    EXPECT_EQ(controller.GetSettings().Tolerance, 40);
    EXPECT_EQ(controller.GetSettings().WandFlag, 1);
    EXPECT_EQ(controller.GetSettings().WandParam, 2);
    // The size comes from the picture the fixture gave the session, not from the tool.
    EXPECT_EQ(selection->GetImageSize().cx, 64);

    brush->SelectDrawingTool(kEllipseTool, 1);
    EXPECT_EQ(controller.GetTool()->GetToolType(), kEllipseTool);
    EXPECT_EQ(brush->GetDrawingToolSettings(), &controller.GetSettings());
    // Worked through: the diagonal of 64 by 64 is 90.5, a quarter of it 22.6, and half of that
    // 11.3, so Width is 11. The feather of 6 is about half of that width, so equal arguments do
    // not give equal results.
    brush->SetBrushSize(0.5, 0.5); // half of a quarter of the 90-pixel diagonal
    EXPECT_EQ(controller.GetSettings().Width, 11);
    EXPECT_EQ(controller.GetSettings().Feather, 6);

    // A kind without a tool here leaves none, and the view keeps its own handling of the mouse.
    brush->SelectDrawingTool(99, 1);
    EXPECT_EQ(controller.GetTool(), nullptr);
    // The false result is what tells the caller that the message was not used.
    EXPECT_FALSE(controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{5, 5}));
}

TEST_F(DrawingControllerTest, SelectionDragsCombineWithShiftAddingAndCtrlRemoving)
{
    struct Case {
        const char* name;
        int variant;
        UINT keys;
        POINT inside;  ///< selected afterwards
        POINT outside; ///< not selected afterwards
    };
    // Each case starts from the rectangle (0, 0)-(20, 20) and drags (10, 10)-(40, 40).
    const Case cases[] = {
        {"replaces", 0, 0, {39, 39}, {5, 5}},
        {"shift adds", 0, MK_SHIFT, {5, 5}, {45, 45}},
        {"ctrl removes", 0, MK_CONTROL, {5, 5}, {15, 15}},
        {"shift wins over ctrl", 0, MK_SHIFT | MK_CONTROL, {15, 15}, {45, 45}},
        {"ellipse leaves the corners out", 1, 0, {25, 25}, {11, 11}},
    };
    // The probe points are chosen to tell the modes apart. (5, 5) lies only in the starting
    // square, (39, 39) only in the dragged one and (15, 15) in both, so (15, 15) stays selected
    // when adding and is cleared when removing. For the ellipse, with centre 25 and radius 15,
    // (11, 11) is inside the bounding box but outside the curve.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPtr start = MakeMask(64, 64, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                start->GetScanLine(63 - y)[x] = 255;
        // The fake host only stores posted masks and does not hand them back, so the starting
        // selection has to be given to the session directly.
        ASSERT_TRUE(host.session->TakeSelectionMask(start));
        host.session->SelectDrawingTool(kRectSelectTool, c.variant);
        // Counted after the set-up calls, so that just the mask posted by the drag itself is
        // measured.
        const std::size_t before = host.sessionHost.masks.size();
        Drag(POINT{10, 10}, POINT{40, 40}, c.keys);
        ASSERT_EQ(host.sessionHost.masks.size(), before + 1);
        const CDIBPtr mask = LastMask();
        ASSERT_TRUE(mask.IsValid());
        EXPECT_FALSE(mask == start) << "a new mask object, the old one untouched";
        // (15, 15) is in the overlap, which the Ctrl case clears in its result. A tool that edited
        // the session's mask in place would show up here.
        EXPECT_EQ(Grey(start, 15, 15), 255);
        EXPECT_EQ(Grey(mask, c.inside.x, c.inside.y), 255);
        EXPECT_EQ(Grey(mask, c.outside.x, c.outside.y), 0);
        EXPECT_EQ(Grey(mask, 40, 40), 0) << "the right and bottom edge stay out";
    }
}

TEST_F(DrawingControllerTest, FreeSelectionFillsTheTraceAndAClickClearsTheSelection)
{
    host.session->SelectDrawingTool(kFreeSelectTool, 0);
    controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{10, 10});
    controller.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{50, 10});
    controller.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{50, 50});
    // The release point belongs to the trace too. With it the outline is a square from 10 to 50;
    // without it there would be a triangle whose slanted edge runs through (30, 30), the point
    // probed below.
    controller.OnMouse(WM_LBUTTONUP, 0, POINT{10, 50});
    ASSERT_TRUE(LastMask().IsValid());
    EXPECT_EQ(Grey(LastMask(), 30, 30), 255);
    EXPECT_EQ(Grey(LastMask(), 5, 30), 0);
    ASSERT_TRUE(host.session->TakeSelectionMask(LastMask()));

    host.session->SelectDrawingTool(kRectSelectTool, 0);
    Drag(POINT{30, 30}, POINT{30, 30});
    // The trace above has already posted a mask, so an invalid last mask means that a null one was
    // really posted, not that the list is empty.
    EXPECT_FALSE(LastMask().IsValid()) << "a plain click asks for no selection";
    const std::size_t count = host.sessionHost.masks.size();
    // With Shift, an empty drag adds nothing, so no mask is posted at all; a null mask here would
    // have dropped the selection.
    Drag(POINT{30, 30}, POINT{30, 30}, MK_SHIFT);
    EXPECT_EQ(host.sessionHost.masks.size(), count) << "Shift-click keeps the selection";
}

TEST_F(DrawingControllerTest, TheSessionTakesOnlyMasksOfItsPicture)
{
    EXPECT_TRUE(host.session->TakeSelectionMask(MakeMask(64, 64, 255)));
    // Compares the handles, not the pixels: the view has to show the very mask the session holds.
    EXPECT_TRUE(host.tabs.view.GetShownSelection() == host.session->GetMask());
    const CDIBPtr kept = host.session->GetMask();
    // Two different reasons for refusal: this mask has the wrong width, and the next picture has
    // the right size but 24 bits a pixel instead of 8-bit grey. Neither may disturb the selection
    // already held.
    EXPECT_FALSE(host.session->TakeSelectionMask(MakeMask(32, 64, 255)));
    EXPECT_FALSE(host.session->TakeSelectionMask(MakeImage(64, 64, 255)));
    EXPECT_TRUE(host.session->GetMask() == kept);
    // A null mask is a valid request that clears the selection, unlike a refused mask, which
    // leaves it as it was.
    EXPECT_TRUE(host.session->TakeSelectionMask(CDIBPtr()));
    EXPECT_FALSE(host.session->GetMask().IsValid());
}

TEST_F(DrawingControllerTest, AStrokeEndsOnceWhenThePointerIsLostOrTheToolCloses)
{
    host.session->SelectDrawingTool(kLineTool, 1);
    // Set after the tool is chosen, because choosing a tool can itself change settings, as the
    // opacity test further down shows. A COLORREF keeps red in its low byte, while the pixels are
    // stored blue, green, red, hence index 2 below.
    controller.GetSettings().Colour = 0x0000FF;
    controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{10, 30});
    controller.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{40, 30});
    // The stroke ends at the last move, (40, 30), not at the (0, 0) this message carries. A line
    // drawn to (0, 0) would miss the pixel checked at (25, 30).
    controller.OnMouse(kCaptureChanged, 0, POINT{0, 0});
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    controller.OnMouse(WM_LBUTTONUP, 0, POINT{40, 30}); // the release arriving late
    EXPECT_EQ(host.sessionHost.recorded.size(), 1u);
    EXPECT_EQ(Pixel(host.session->GetImage(), 25, 30)[2], 255) << "drawn in the page's colour";

    // Odd buttons: a middle press starts nothing of the line, a second press is not a second stroke.
    controller.OnMouse(kMButtonDown, MK_MBUTTON, POINT{10, 10});
    controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{10, 40});
    controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{12, 40});
    controller.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{30, 40});
    // Closing the tool completes the open stroke instead of dropping it. The total of 2 is the
    // earlier line plus this one, so neither the middle press nor the repeated left press added a
    // step.
    controller.CloseTool(); // leaving Edit mode mid-stroke
    EXPECT_EQ(host.sessionHost.recorded.size(), 2u);
    EXPECT_EQ(controller.GetTool(), nullptr);
}

TEST_F(DrawingControllerTest, TheViewHandsItsMouseInputToTheChosenTool)
{
    host.session->SelectDrawingTool(kRectangleTool, 1);
    // Without a fill the inside keeps its 200, so the outline and the interior can be told apart.
    controller.GetSettings().Fill = 0;
    CEditDIBView& view = host.tabs.view;
    // Qt separates the button that caused an event from the buttons held during it. A move
    // therefore has no causing button but Left held, and a release has Left as its cause with
    // nothing held.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(10.5, 10.5), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(30.5, 30.5), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(40.5, 40.5), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    const CDIBPtr after = host.session->GetImage();
    EXPECT_EQ(Pixel(after, 10, 25)[0], 0) << "the outline";
    EXPECT_EQ(Pixel(after, 25, 25)[0], 200) << "not filled";
}

TEST_F(DrawingControllerTest, EveryBrushShowsItsNibAroundThePointerOnceItIsLargerThanEightScreenPixels)
{
    CEditDIBView& view = host.tabs.view;
    view.resize(128, 128);
    // White rim pixels: the picture is mid grey, the view's background dark.
    auto rimShown = [&] {
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int white = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                white += shot.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        return white > 0;
    };
    const struct {
        const char* what;
        int kind, width, numerator, denominator;
        bool rim;
    } cases[] = {
        {"pencil, 16 at 1:2 is 8 on screen", kPencilTool, 16, 1, 2, false},
        {"pencil, 18 at 1:2 is 9 on screen", kPencilTool, 18, 1, 2, true},
        {"clone brush", kCloneTool, 20, 1, 1, true},
        {"repair brush", kRepairTool, 20, 1, 1, true},
        {"airbrush, 8 at 1:1", kAirBrushTool, 8, 1, 1, false},
        {"airbrush, 10 at 1:1", kAirBrushTool, 10, 1, 1, true},
        {"line tool: no nib", kLineTool, 20, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.session->SelectDrawingTool(c.kind, 0);
        // Must hold before the rim is judged: if the selection had failed, the rows expecting no
        // rim would pass for the wrong reason.
        ASSERT_EQ(controller.GetDrawingToolKind(), c.kind);
        controller.GetSettings().Width = c.width;
        view.SetZoom(c.numerator, c.denominator);
        // No button is held, so this is a hover that shows the nib without starting a stroke.
        QMouseEvent move(QEvent::MouseMove, QPointF(40.5, 40.5), QPointF(40.5, 40.5), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        EXPECT_EQ(rimShown(), c.rim);
        // Takes the pointer out of the view, so that a nib shown for this row cannot be counted in
        // the next one.
        controller.OnMouse(WM_MOUSELEAVE, 0, POINT{0, 0});
    }
}

TEST_F(DrawingControllerTest, TheBrushesOpenAtTheirOwnOpacityWhateverTheToolBeforeLeft)
{
    const struct {
        int kind, opacity;
    } cases[] = {{kAirBrushTool, 100}, {kCloneTool, 100}, {kDodgeAndBurnTool, 100}, {kRepairTool, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // 35 is none of the expected values, so an opacity carried over from the tool before
        // cannot pass for the brush's own.
        controller.GetSettings().Opacity = 35;
        host.session->SelectDrawingTool(c.kind, 1);
        ASSERT_EQ(controller.GetDrawingToolKind(), c.kind);
        EXPECT_EQ(controller.GetSettings().Opacity, c.opacity);
    }
}

TEST_F(DrawingControllerTest, ARecordedShapeReplaysAsItWasDrawn)
{
    // Has to come before any replay: a step is found by its key, such as "Line", and a key with no
    // replayer yields an invalid picture.
    RegisterDrawingReplayers();
    struct Case {
        int tool;
        const char16_t* key;
    };
    for (const Case c : {Case{kLineTool, u"Line"}, Case{kEllipseTool, u"Ellipse"}, Case{kRectangleTool, u"Rectangle"}}) {
        SCOPED_TRACE(c.tool);
        const CDIBPtr before = MakeImage(64, 64, 200);
        host.SetImage(before);
        host.sessionHost.recorded.clear();
        host.session->SelectDrawingTool(c.tool, 1);
        controller.GetSettings().Width = 3;
        // All three channels differ in both colours, so a replay that swapped red and blue would
        // not match the live picture.
        controller.GetSettings().Colour = 0x102030;
        controller.GetSettings().FillColour = 0x405060;
        Drag(POINT{8, 12}, POINT{50, 44});
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
        auto* step = dynamic_cast<CDrawingToolOperation*>(host.sessionHost.recorded[0].operation.get());
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->GetKey(), c.key);
        CDIBPtr mask;
        // Replays from the untouched starting handle and with no selection, the same conditions
        // the live drag had.
        const CDIBPtr replayed = step->Apply(before, mask, {});
        const CDIBPtr live = host.session->GetImage();
        ASSERT_TRUE(replayed.IsValid());
        ASSERT_FALSE(replayed == before);
        // Checked first because the comparison below reads this many bytes from both pictures.
        ASSERT_EQ(replayed->GetImageSize(), live->GetImageSize());
        EXPECT_EQ(std::memcmp(replayed->GetBits(), live->GetBits(), live->GetImageSize()), 0);
    }
    // Text that cannot be parsed and an unknown tool both give an invalid picture, so callers have
    // to check the result before using it.
    EXPECT_FALSE(ReplayDrawingInstruction(u"Line", MakeImage(8, 8, 0), u"not a line").IsValid());
    EXPECT_FALSE(ReplayDrawingInstruction(u"NoSuchTool", MakeImage(8, 8, 0), u"").IsValid());
}

TEST_F(DrawingControllerTest, ABlurStrokeOnAReplacedPictureBlursTheNewOne)
{
    RegisterDrawingReplayers();
    CAirBrushTool::SetClock([] { return std::int64_t{0}; }); // slices draw all that is queued
    // Gives neighbouring pixels different values, since blurring a flat picture changes nothing
    // that could be compared. With seed 7, pixel (1, 1) gets blue 44 ^ 91 = 119, green 7 and red
    // 10; larger products wrap to a byte.
    auto noisy = [](int seed) {
        CDIBPtr image = MakeImage(64, 64, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                SetPixel(image, x, y, static_cast<BYTE>((x * 37 + seed) ^ (y * 91)), static_cast<BYTE>(x * seed),
                         static_cast<BYTE>(y * 3 + seed));
        return image;
    };
    host.session->SelectDrawingTool(kAirBrushTool, 1);
    controller.GetSettings().BrushEffect = 5;
    controller.GetSettings().Width = 8;
    controller.GetSettings().Feather = 0;
    // A first stroke on the flat picture, with the same tool kept open afterwards. Anything the
    // tool still held from that picture would spoil the second stroke visibly.
    Drag(POINT{10, 10}, POINT{20, 12});
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);

    const CDIBPtr other = noisy(7);
    host.SetImage(other);
    // The fake host's SetImage updates the view and the session but not the controller, so the
    // controller has to be told separately, before the next stroke.
    controller.PictureReplaced();
    Drag(POINT{30, 30}, POINT{44, 36});
    ASSERT_EQ(host.sessionHost.recorded.size(), 2u);
    auto* step = dynamic_cast<CDrawingToolOperation*>(host.sessionHost.recorded[1].operation.get());
    ASSERT_NE(step, nullptr);
    CDIBPtr mask;
    // The replay starts from the new picture alone, which makes it the reference for what the live
    // stroke should have blurred.
    const CDIBPtr replayed = step->Apply(other, mask, {});
    const CDIBPtr live = host.session->GetImage();
    ASSERT_TRUE(replayed.IsValid());
    EXPECT_EQ(std::memcmp(replayed->GetBits(), live->GetBits(), live->GetImageSize()), 0)
        << "the blur of the new picture, not of the old one";
    // The clock is static and would outlast this test, so the fixed one is replaced by an empty
    // function.
    CAirBrushTool::SetClock({});
}

TEST_F(DrawingControllerTest, ADevelopCloneStrokeReachesTheFrameThroughTheController)
{
    CAirBrushTool::SetClock([] { return std::int64_t{0}; });
    // Makes the fake frame accept the stroke and return true; by default it returns false and
    // keeps nothing.
    host.takesDevelopStrokes = true;
    host.session->SelectDrawingTool(kAirBrushTool, 1);
    controller.GetSettings().BrushEffect = 10;
    controller.GetSettings().Width = 6;
    controller.GetSettings().Feather = 0;
    // The right click sets the clone source, so it has to come before the stroke that copies from
    // it.
    controller.OnMouse(WM_RBUTTONDOWN, MK_RBUTTON, POINT{12, 12});
    controller.OnMouse(WM_RBUTTONUP, 0, POINT{12, 12});
    Drag(POINT{40, 40}, POINT{50, 44});
    // The press, move and release arrive at the frame as one finished stroke, not as one for each
    // message.
    EXPECT_EQ(host.developStrokes.size(), 1u);
    EXPECT_TRUE(host.sessionHost.recorded.empty()) << "the developed picture keeps it, Edit mode does not";
    CAirBrushTool::SetClock({});
}

TEST_F(DrawingControllerTest, AToolReplacedFromItsOwnNotificationLivesUntilItsCallReturns)
{
    // A page that answers the brush's stroke notification by choosing another tool.
    class SwitchingPage : public IObserver {
    public:
        explicit SwitchingPage(CEditMgr& session) : m_session(session) {}
        // Runs inside the brush's own mouse handling. Choosing a tool here replaces the brush
        // while its call is still on the stack, so the controller must keep the old object alive
        // until that call returns.
        void OnNotify(int code, void*) override
        {
            if (code == 31)
                m_session.SelectDrawingTool(kLineTool, 1);
        }

    private:
        CEditMgr& m_session;
    } page(*host.session);
    host.session->SelectDrawingTool(kAirBrushTool, 1);
    controller.GetSettings().BrushEffect = 8;
    controller.SetToolObserver(&page);
    controller.OnMouse(WM_RBUTTONDOWN, MK_RBUTTON, POINT{5, 5}); // the clone source
    controller.OnMouse(WM_RBUTTONUP, 0, POINT{5, 5});
    // The press goes to the airbrush, which notifies the page; the page selects the line tool
    // through the session. By the time this returns, the line tool is already the current one.
    controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{30, 30});
    ASSERT_NE(controller.GetTool(), nullptr);
    EXPECT_EQ(controller.GetTool()->GetToolType(), kLineTool);
    // The release reaches a line tool that never saw the press, and it has to cope with that.
    controller.OnMouse(WM_LBUTTONUP, 0, POINT{40, 30});
    // The page is a local object and the controller outlives it, so it has to be unhooked before
    // the test ends.
    controller.SetToolObserver(nullptr);
}

TEST_F(DrawingControllerTest, TheFramesToolNotificationsReachTheToolAsItsHostCommands)
{
    // A tool that keeps every host command it is given, with the value it came with.
    struct Heard {
        int code;
        int value;
    };
    class CountingTool : public CDrawingTool {
    public:
        CountingTool(IDrawingToolHostApp* host, std::vector<Heard>& heard)
            : CDrawingTool(host, kLineTool), m_heard(heard)
        {
        }
        void OnHostCommand(int code, void* data) override
        {
            // A missing value is kept as -1, which sets it apart from a real 0 such as
            // notifications 14 and 21 are expected to bring.
            m_heard.push_back({code, data ? *static_cast<const int*>(data) : -1});
        }

    private:
        std::vector<Heard>& m_heard;
    };
    std::vector<Heard> heard;
    EXPECT_TRUE(controller.RelayFrameNotification(14, 0)) << "without a tool nothing is told";
    // Replaces the way the controller creates tools, so it has to be set before the selection
    // below.
    controller.makeTool = [&](int, IDrawingToolHostApp* toolHost) {
        return std::make_unique<CountingTool>(toolHost, heard);
    };
    host.session->SelectDrawingTool(kLineTool, 1);
    ASSERT_NE(controller.GetTool(), nullptr);

    // Each row is the frame's notification, the value sent and the command the tool should hear.
    // 22 appears twice with different values to show that the value is passed through and not
    // fixed.
    const struct {
        int notification;
        int value;
        int code;
    } relayed[] = {{14, 0, 0}, {21, 0, 2}, {22, 35, 3}, {22, 100, 3}};
    for (const auto& row : relayed) {
        heard.clear();
        EXPECT_TRUE(controller.RelayFrameNotification(row.notification, row.value));
        ASSERT_EQ(heard.size(), 1u) << row.notification;
        EXPECT_EQ(heard[0].code, row.code) << row.notification;
        EXPECT_EQ(heard[0].value, row.value) << row.notification;
    }
    heard.clear();
    // Here false means that the notification was not taken for the tool, and the empty list
    // afterwards confirms that nothing was passed on quietly.
    for (const int other : {0, 1, 15, 16, 17, 18, 19, 20, 23})
        EXPECT_FALSE(controller.RelayFrameNotification(other, 5)) << other;
    EXPECT_TRUE(heard.empty()) << "only 14, 21 and 22 are the tool's";
    // The tool writes to the local list through a reference, so it is closed while the list still
    // exists.
    controller.CloseTool();
}

TEST_F(DrawingControllerTest, APendingPolygonOrCurveOutlastsTheFramesNotificationsAndFinishesWhole)
{
    for (const int kind : {kPolygonTool, kBezierTool}) {
        SCOPED_TRACE(kind);
        host.SetImage(MakeImage(64, 64, 200));
        host.sessionHost.recorded.clear();
        host.session->SelectDrawingTool(kind, 1);
        controller.GetSettings().Fill = 0;
        controller.GetSettings().Width = 1;
        auto click = [&](POINT at) {
            controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
            controller.OnMouse(WM_LBUTTONUP, 0, at);
        };
        // The two shapes collect their points differently: the polygon takes a corner from each
        // click, while the curve gets both ends from one drag and its control point from a later
        // click.
        if (kind == kPolygonTool) {
            click(POINT{10, 10});
            click(POINT{50, 10}); // the second corner
        } else {
            controller.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, POINT{10, 10}); // the curve dragged to its end
            controller.OnMouse(WM_LBUTTONUP, 0, POINT{50, 10});
        }
        // The shape is still open although no button is down, which is the state the notifications
        // must not disturb.
        ASSERT_FALSE(controller.GetTool()->IsIdle());
        for (const int notification : {14, 21, 22}) {
            controller.RelayFrameNotification(notification, 40);
            EXPECT_FALSE(controller.GetTool()->IsIdle()) << notification;
        }
        EXPECT_TRUE(host.sessionHost.recorded.empty()) << "nothing is committed by a notification";
        click(POINT{30, 50}); // the polygon's third corner, the curve's control point
        // Three corners do not close a polygon, so closing the tool commits it. The curve is
        // complete with its control point and records its step without help.
        if (kind == kPolygonTool)
            controller.CloseTool(); // finishes the pending shape
        EXPECT_TRUE(controller.GetTool() == nullptr || controller.GetTool()->IsIdle());
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u) << "one step for the whole shape";
        const CDIBPtr after = host.session->GetImage();
        EXPECT_EQ(Pixel(after, 10, 10)[0], 0) << "the first point drawn before the notifications";
        EXPECT_EQ(Pixel(after, 50, 10)[0], 0) << "the second point drawn before the notifications";
        controller.CloseTool();
    }
}

} // namespace
