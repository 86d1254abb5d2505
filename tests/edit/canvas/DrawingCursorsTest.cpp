/*
 * Checks the cursors that a canvas draws for its tools: their window size, the clone source, the
 * gradient's handles, and how a canvas places, hides and confines them. Setting a tool size makes
 * the canvas create a brush cursor and hand it to one shared manager, where the tests read it
 * back. Mouse messages are passed straight to the canvas, and cursor positions are compared in
 * global coordinates because the cursor is a window of its own. The manager and the suppression
 * flag are shared between canvases, so each test resets them at its end.
 */
#include "edit/canvas/DrawingCursors.h"
#include "edit/canvas/CLayerView.h"

#include "CanvasTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using canvas_test::MakeFilled;

class DrawingCursors : public ::testing::Test {
protected:
    void SetUp() override { canvas_test::Factory(); }
    void TearDown() override
    {
        CDrawingCursorManager::Instance().SetBrushCursor(nullptr);
        CDrawingCursorManager::Instance().SetGradientCursor(nullptr);
        CLayerView::SetCursorSuppressed(FALSE);
    }
};

// The dashed edge adds the margin on both sides, so 50 with a margin of 5 makes a window of 60. A
// brush of m - 10 with the same margin would come to exactly m, the limit, so the edge is dropped
// and the window stays at the brush's own size.
TEST_F(DrawingCursors, ABrushLargerThanTheMonitorIsClippedAndLosesItsEdge)
{
    CLayerView view;
    const int m = CursorWindowLimit(&view);
    struct Case {
        const char* name;
        SIZE size;
        int margin;
        QSize window;
        bool dashedEdge;
    } cases[] = {
        {"fits with its edge", {50, 50}, 5, {60, 60}, true},
        {"no edge", {50, 40}, 0, {50, 40}, false},
        {"larger than the monitor", {100000, 100000}, 10, {m, m}, false},
        {"an edge that would reach the monitor's side", {m - 10, 20}, 5, {m - 10, 20}, false},
    };
    for (const Case& c : cases) {
        CDrawingCursor cursor;
        ASSERT_TRUE(cursor.Create(&view, c.size, c.margin)) << c.name;
        EXPECT_EQ(cursor.size(), c.window) << c.name;
        EXPECT_LE(cursor.width(), m);
        const RECT outer = cursor.GetOuterRect(), brush = cursor.GetInnerBrushRect();
        // The inner brush rectangle is narrower than the outer one just when there is a margin to
        // hold the edge.
        EXPECT_EQ(brush.right - brush.left < outer.right - outer.left, c.dashedEdge) << c.name;
        // The outline is drawn, the middle stays fully transparent.
        const QImage& picture = cursor.GetPicture();
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 0) << c.name;
    }
    CDrawingCursor drawn;
    drawn.Create(&view, SIZE{50, 50}, 5);
    EXPECT_GT(qAlpha(drawn.GetPicture().pixel(30, 8)), 0) << "the brush circle's top";
    // The cursor window lies right under the mouse. The attribute lets events through inside Qt
    // and the window flag does so at the window system; without them the canvas would lose its
    // mouse input.
    EXPECT_TRUE(drawn.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(drawn.windowFlags() & Qt::WindowTransparentForInput);
}

TEST_F(DrawingCursors, ACloneSourceTooFarAwayLeavesTheBrushAlone)
{
    CLayerView view;
    const int m = CursorWindowLimit(&view);
    const SIZE nearby = CCloneHealCursor::ComputeWindowSize(&view, SIZE{40, 40}, 0, POINT{100, 50}, POINT{60, 50}, 1.0);
    EXPECT_EQ(nearby.cx, 20 + 20 + 40) << "half the brush, the source's reach and the offset";
    EXPECT_EQ(nearby.cy, 40);
    // The source is four window limits away and cannot share a window with the brush, so the size
    // falls back to the brush's 40.
    const SIZE far = CCloneHealCursor::ComputeWindowSize(&view, SIZE{40, 40}, 0, POINT{m * 4, 50}, POINT{0, 50}, 1.0);
    EXPECT_EQ(far.cx, 40);
    CCloneHealCursor clone;
    ASSERT_TRUE(clone.CreateClone(&view, SIZE{40, 40}, 0, POINT{m * 4, 50}, POINT{0, 50}, 1.0));
    // Creation still succeeds, and an empty source rectangle marks that no source is drawn.
    EXPECT_EQ(clone.GetSourceRect(), (RECT{0, 0, 0, 0}));
    CCloneHealCursor near;
    ASSERT_TRUE(near.CreateClone(&view, SIZE{40, 40}, 0, POINT{100, 50}, POINT{60, 50}, 1.0));
    EXPECT_EQ(near.width(), nearby.cx);
    // The source lies 40 to the right of the brush, so the brush takes columns 0 to 40 of the
    // window and the source 40 to 80.
    EXPECT_EQ(near.GetSourceRect(), (RECT{40, 0, 80, 40}));
}

TEST_F(DrawingCursors, TheGradientShowsMoveAndRotateHandlesOnlyPastFiftyPixels)
{
    auto view = std::make_unique<CLayerView>();
    view->Create(u"", RECT{0, 0, 300, 300}, nullptr, 0);
    // 50 and 51 stand on either side of the threshold, which is itself still too short for the
    // handles.
    for (int length : {50, 51}) {
        CGradientCursor cursor(view.get());
        const POINT start{100, 150}, end{static_cast<LONG>(100 + length), 150};
        cursor.SetPoints(start, end, POINT{0, 0}, POINT{0, 0}, 0);
        // The line's middle is at y 150, and a horizontal line puts the handle straight above it
        // at y 100.
        const POINT rotate = CGradientCursor::GetRotateHandlePoint(start, end, 1.0);
        EXPECT_EQ(rotate.y, 150 - 50) << "50 pixels off the line's middle, at a right angle";
        // The rotate handle's circle passes 10 pixels from its centre.
        const QRgb ring = cursor.GetPicture().pixel(rotate.x + 10, rotate.y);
        EXPECT_EQ(qAlpha(ring) > 0, length > 50) << length;
    }
    CGradientCursor active(view.get());
    active.SetPoints(POINT{50, 50}, POINT{200, 50}, POINT{0, 0}, POINT{0, 0}, 1);
    // Handle 1 sits at the line's start, so its fill is read at (50, 50). Setting 0 makes no
    // handle active.
    const QRgb filled = active.GetPicture().pixel(50, 50);
    active.SetActiveHandle(0);
    EXPECT_NE(active.GetPicture().pixel(50, 50), filled) << "moving off a handle clears its fill";
}

namespace {

// A 200 x 200 picture at 1:1 filling a 200 x 200 view that shows the brush outline.
std::unique_ptr<CLayerView> MakeBrushView()
{
    auto view = std::make_unique<CLayerView>();
    // Without scroll bars the client area keeps the full 200 x 200, so view and picture
    // coordinates are the same in the tests below.
    view->SetShowScrollBars(FALSE);
    view->Create(u"", RECT{0, 0, 200, 200}, nullptr, 0);
    view->SetImage(MakeFilled(200, 200, 0), FALSE, FALSE);
    view->CenterOnImage();
    LayerViewOptions options;
    // The current options are read first so that the fields not set here keep their values.
    view->GetDisplayOptions(&options);
    options.toolCursorKind = 2;
    options.showBrushOutline = 1;
    options.mouseMode = 0;
    view->SetDisplayOptions(&options);
    return view;
}

} // namespace

TEST_F(DrawingCursors, TheBrushCursorFollowsTheMouseTheZoomAndTheSize)
{
    auto view = MakeBrushView();
    view->SetToolCursorSize(40, 0, nullptr, nullptr);
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    ASSERT_NE(manager.GetBrushCursor(), nullptr);
    EXPECT_EQ(manager.GetBrushCursor()->width(), 40);
    view->OnMouseMove(0, POINT{100, 80});
    const QPoint mouse = view->mapToGlobal(QPoint(100, 80));
    // QRect::center rounds down for an even width: a 40-wide window from x - 20 to x + 19 has its
    // centre at x - 1.
    EXPECT_EQ(manager.GetBrushCursor()->geometry().center().x(), mouse.x() - 1 + (40 % 2));
    EXPECT_EQ(manager.GetBrushCursor()->pos().y(), mouse.y() - 20);
    EXPECT_TRUE(manager.GetBrushCursor()->isVisible());

    // A press while the cursor shows paints, it does not pan.
    view->OnLButtonDown(MK_LBUTTON, POINT{100, 80});
    EXPECT_FALSE(view->IsPanning());
    view->OnLButtonUp(0, POINT{100, 80});

    view->SetZoom(2, 1);
    EXPECT_EQ(manager.GetBrushCursor()->width(), 80) << "the outline follows the zoom";
    view->SetToolCursorSize(30, 10, nullptr, nullptr);
    // The second value widens the brush by 10 in all, not on each side: (30 + 10) at 2:1 is 80.
    EXPECT_EQ(manager.GetBrushCursor()->width(), 80);

    // Suppressed, a new cursor is hidden; the next positioning over the canvas clears the flag.
    view->HideToolCursor(TRUE);
    EXPECT_EQ(manager.GetBrushCursor(), nullptr);
    CLayerView::SetCursorSuppressed(TRUE);
    // If the view still took the mouse to be inside, placing the new cursor would clear the flag
    // before the check.
    view->WindowProc(WM_MOUSELEAVE, 0, 0); // the mouse went elsewhere
    view->SetToolCursorSize(40, 0, nullptr, nullptr);
    ASSERT_NE(manager.GetBrushCursor(), nullptr);
    EXPECT_FALSE(manager.GetBrushCursor()->isVisible());
    view->OnMouseMove(0, POINT{50, 50});
    EXPECT_FALSE(CLayerView::IsCursorSuppressed());

    // Writes a picture for viewing by eye, and just when the environment variable names a target
    // file; it checks nothing.
    if (qEnvironmentVariableIsSet("ORQUIL_CANVAS_SHOT")) {
        CLayerView::SetSelectionModeFlag(TRUE);
        view->SetZoom(1, 1);
        view->SetImage(
            canvas_test::MakePicture(200, 200, [](int x, int y) { return RGB(80 + x / 3, 120, 60 + y / 2); }), FALSE,
            TRUE);
        view->GetSelectionMask()->AddShape(RECT{20, 20, 90, 70}, SelectionMask::Replace, SelectionMask::Rectangle);
        view->EnableOutlineAnimation(TRUE);
        const RECT frame{110, 110, 180, 170};
        view->SetFrameRect(&frame, TRUE);
        view->PaintInto(view->GetClientRect());
        QImage shot = view->GetBackBuffer().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&shot);
        // The cursor is a separate window and missing from the back buffer, so it is painted on at
        // its offset from the view.
        const QPoint at = manager.GetBrushCursor()->pos() - view->mapToGlobal(QPoint(0, 0));
        painter.drawImage(at, manager.GetBrushCursor()->GetPicture());
        painter.end();
        shot.save(qEnvironmentVariable("ORQUIL_CANVAS_SHOT"));
        // The selection mode flag belongs to the class, not to this view, so it is put back for
        // the tests that follow.
        CLayerView::SetSelectionModeFlag(FALSE);
    }
}

TEST_F(DrawingCursors, WhileAButtonIsHeldTheBrushOutlineStaysAtTheMouseEvenOffTheView)
{
    auto view = MakeBrushView();
    view->SetToolCursorSize(40, 0, nullptr, nullptr);
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    ASSERT_NE(manager.GetBrushCursor(), nullptr);
    // The brush window is 40 wide, so its middle lies 20 in from its top left corner.
    const auto centre = [&] { return manager.GetBrushCursor()->pos() + QPoint(20, 20); };
    view->OnMouseMove(0, POINT{100, 80});
    EXPECT_EQ(centre(), view->mapToGlobal(QPoint(100, 80)));
    // A stroke dragged past the edge keeps its outline under the mouse.
    view->OnMouseMove(MK_LBUTTON, POINT{260, 80});
    EXPECT_EQ(centre(), view->mapToGlobal(QPoint(260, 80)));
    // Without a button the outline waits in the middle of the view.
    view->OnMouseMove(0, POINT{261, 80});
    EXPECT_EQ(centre(), view->mapToGlobal(QPoint(100, 100)));
}

TEST_F(DrawingCursors, TheMouseIsOverACanvasOnlyInsideItsClientArea)
{
    EXPECT_FALSE(IsMouseOverLayerView(nullptr));
    CWnd plain;
    EXPECT_FALSE(IsMouseOverLayerView(&plain)) << "not a canvas";
    auto view = MakeBrushView();
    EXPECT_FALSE(IsMouseOverLayerView(view.get())) << "no move has come yet";
    view->OnMouseMove(0, POINT{10, 10});
    CLayerView::SetCursorSuppressed(TRUE);
    // The question has a side effect: finding the mouse over a canvas also lifts the suppression.
    EXPECT_TRUE(IsMouseOverLayerView(view.get()));
    EXPECT_FALSE(CLayerView::IsCursorSuppressed()) << "back over a canvas, the cursor may show";
    // The client area spans 0 to 199, so 200 is the first column outside.
    view->OnMouseMove(0, POINT{200, 10});
    EXPECT_FALSE(IsMouseOverLayerView(view.get()));
    view->OnMouseMove(0, POINT{20, 10});
    view->WindowProc(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(IsMouseOverLayerView(view.get()));

    // The result is the topmost ancestor, however deep the widget lies. A widget without a parent
    // gives null and not itself.
    EXPECT_EQ(GetRootParent(nullptr), nullptr);
    QWidget top;
    EXPECT_EQ(GetRootParent(&top), nullptr) << "a window without parent";
    QWidget middle(&top);
    QWidget inner(&middle);
    EXPECT_EQ(GetRootParent(&inner), &top);
    EXPECT_EQ(GetRootParent(&middle), &top);
}

// The source moves along with the mouse at a fixed offset. In the first case it is 50 left and 30
// above, and it must stay 9 pixels inside the picture, so the mouse may go no lower than 50 + 9 =
// 59 and 30 + 9 = 39. In the second case the limits are 200 - 50 - 9 = 141 and 200 - 40 - 9 = 151.
TEST_F(DrawingCursors, ACloneStrokeKeepsTheMouseWhereItsSourceStaysOnThePicture)
{
    struct Case {
        const char* name;
        POINT source, target;
        RECT reach; // picture pixels the mouse may reach
    } cases[] = {
        // Brush 20: the source's own half brush, less one, stays on the picture.
        {"source up and left", {50, 50}, {100, 80}, {59, 39, 200, 200}},
        {"source down and right", {150, 120}, {100, 80}, {0, 0, 141, 151}},
    };
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = MakeBrushView();
        view->SetToolCursorSize(20, 0, &c.source, &c.target);
        view->OnMouseMove(0, c.target);
        // Passing both a source and a target is what makes the canvas choose the clone cursor over
        // the plain one.
        ASSERT_NE(dynamic_cast<CCloneHealCursor*>(manager.GetBrushCursor()), nullptr);
        view->OnLButtonDown(MK_LBUTTON, c.target);
        const QPoint a = view->mapToGlobal(QPoint(c.reach.left, c.reach.top));
        const QPoint b = view->mapToGlobal(QPoint(c.reach.right, c.reach.bottom));
        // The clip is kept in global coordinates, so the reach is mapped from the view first.
        EXPECT_EQ(view->GetCursorClip(), (RECT{a.x(), a.y(), b.x(), b.y()}));
        view->OnLButtonUp(0, c.target);
        EXPECT_EQ(view->GetCursorClip(), (RECT{0, 0, 0, 0})) << "the release frees the mouse";
        // Drops this view's cursor so that the next case starts without one.
        manager.SetBrushCursor(nullptr);
    }
    // A plain brush leaves the mouse free.
    auto view = MakeBrushView();
    // Without source and target there is nothing to keep on the picture, and the empty clip means
    // the mouse moves freely even during a stroke.
    view->SetToolCursorSize(20, 0, nullptr, nullptr);
    view->OnMouseMove(0, POINT{100, 80});
    view->OnLButtonDown(MK_LBUTTON, POINT{100, 80});
    EXPECT_EQ(view->GetCursorClip(), (RECT{0, 0, 0, 0}));
    view->OnLButtonUp(0, POINT{100, 80});
}
