/*
 * Drives layer stacks through their manager, controller and view, and checks canvas pixels, dirty
 * rectangles, selection and handler calls. Most tests build a Stack, whose view has the size of
 * its picture, so a mouse point is also a canvas point. Overlays are added on top and reach the
 * canvas at the next composite; mouse handlers are then called directly, without an event loop.
 * The last test builds the stack through an edit session instead and checks that removing it gives
 * the view its working image back.
 */
#include "edit/CEditMgr.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/canvas/CLayerView.h"
#include "edit/canvas/DrawingCursors.h"
#include "edit/canvas/LayerContent.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using canvas_test::MakeFilled;
using canvas_test::MakePicture;

namespace {

COLORREF CanvasPixel(const CDIBPtr& canvas, int x, int y)
{
    const BYTE* p = canvas->GetScanLine(canvas->GetHeight() - 1 - y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

// Keeps the calls in the order they came, so a test can check the sequence of a drag as well as
// its result.
struct RecordingHandler : CLayerHandler {
    std::vector<std::string> calls;
    void OnBeginMove(const RECT*) override { calls.push_back("begin move"); }
    void OnMove(const RECT*) override { calls.push_back("move"); }
    void OnEndMove(const RECT*) override { calls.push_back("end move"); }
    void OnBeginResize(const RECT*) override { calls.push_back("begin resize"); }
    void OnResize(const RECT*) override { calls.push_back("resize"); }
    void OnEndResize(const RECT*) override { calls.push_back("end resize"); }
    void OnDoubleClick(POINT p) override
    {
        // The point arrives relative to the layer's top-left corner, not to the canvas.
        calls.push_back("double click " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
};

// A view with a stack: the bottom layer is the picture, as the edit session builds it.
struct Stack {
    std::unique_ptr<CLayerView> view;
    std::unique_ptr<CLayerManager> manager;
    CLayer* bottom = nullptr;

    // The order matters: the manager needs the view, the bottom layer needs the canvas, and the
    // view is centred once the first composite is there. Without scroll bars the client area
    // equals the picture, which keeps view and canvas coordinates the same.
    explicit Stack(const CDIBPtr& picture)
    {
        view = std::make_unique<CLayerView>();
        view->SetShowScrollBars(FALSE);
        view->Create(u"", RECT{0, 0, picture->GetWidth(), picture->GetHeight()}, nullptr, 0);
        manager = std::make_unique<CLayerManager>(view.get());
        manager->CreateCanvas(picture->GetWidth(), picture->GetHeight());
        // Passed with TRUE and not kept in `owned`, unlike the overlays, which are added with
        // FALSE and stay owned by this struct.
        bottom = manager->AddLayer(new CImageLayerContent(picture, CDIBPtr()), nullptr, TRUE);
        manager->UpdateComposite();
        view->CenterOnImage();
    }
    // Does not recompose: a test that reads canvas pixels must call UpdateComposite first. Hit
    // tests and selection work without it.
    CLayer* AddOverlay(const CDIBPtr& image, const CDIBPtr& mask, POINT at, CLayerHandler* handler = nullptr)
    {
        auto* content = new CImageLayerContent(image, mask);
        owned.emplace_back(content);
        CLayer* layer = manager->AddLayer(content, handler, FALSE);
        layer->SetPosition(at);
        return layer;
    }
    // As the last member this would be destroyed first, while the manager still held layers on
    // these contents. The reset in the destructor's body turns that order round.
    std::vector<std::unique_ptr<CLayerContent>> owned;
    ~Stack()
    {
        manager.reset(); // before the contents it points at
    }
};

} // namespace

class LayerStack : public ::testing::Test {
protected:
    void SetUp() override { canvas_test::Factory(); }
};

TEST_F(LayerStack, HidingTheUpperLayerRestoresTheLowerAndTouchesNothingElse)
{
    Stack stack(MakePicture(40, 30, [](int x, int y) { return RGB(x * 5, y * 7, 100); }));
    // A handle to the live canvas, not a snapshot: later composites show through it.
    const CDIBPtr canvas = stack.manager->GetCanvas();
    ASSERT_TRUE(stack.view->GetImage() == canvas) << "the view shows the canvas";
    // A byte copy of the whole buffer, row padding included, to compare with after the overlay has
    // come and gone.
    const std::vector<BYTE> alone(canvas->GetBits(), canvas->GetBits() + canvas->GetImageSize());
    // 12 * 5 = 60 and 9 * 7 = 63.
    EXPECT_EQ(CanvasPixel(canvas, 12, 9), RGB(60, 63, 100));

    CLayer* top = stack.AddOverlay(MakeFilled(10, 8, RGB(0, 255, 0)), CDIBPtr(), POINT{10, 6});
    stack.manager->UpdateComposite();
    EXPECT_EQ(CanvasPixel(canvas, 12, 9), RGB(0, 255, 0));
    // A pixel outside the layer, marked: recomposing must not rewrite it.
    BYTE* marked = canvas->GetScanLine(canvas->GetHeight() - 1 - 2) + 3 * 2;
    // Written in storage order, so blue 1, green 2, red 3 reads back as RGB(3, 2, 1), a colour the
    // picture doesn't have at this point.
    marked[0] = 1;
    marked[1] = 2;
    marked[2] = 3;
    top->SetVisible(FALSE);
    // Hiding marks exactly the layer's rectangle: (10, 6) plus 10 x 8.
    EXPECT_EQ(stack.manager->GetDirtyRect(), (RECT{10, 6, 20, 14}));
    stack.manager->UpdateComposite();
    EXPECT_EQ(CanvasPixel(canvas, 2, 2), RGB(3, 2, 1)) << "outside the dirty rectangle nothing is rewritten";
    // The marker is taken out again with the saved bytes, or the comparison of the whole buffer
    // below would fail on it.
    marked[0] = alone[static_cast<std::size_t>(marked - canvas->GetBits())];
    marked[1] = alone[static_cast<std::size_t>(marked - canvas->GetBits()) + 1];
    marked[2] = alone[static_cast<std::size_t>(marked - canvas->GetBits()) + 2];
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), canvas->GetBits())) << "exactly the lower layer again";

    // A dirty area reaching past the canvas is clipped; a layer moved right off it dirties nothing.
    const RECT wide{-10, -10, 100, 5};
    stack.manager->InvalidateArea(&wide);
    EXPECT_EQ(stack.manager->GetDirtyRect(), (RECT{0, 0, 40, 5}));
    // Uses up the clipped area, so the check at the end sees only what the move adds.
    stack.manager->UpdateComposite();
    top->SetPosition(POINT{500, 500});
    stack.manager->UpdateComposite();
    EXPECT_FALSE(stack.manager->IsDirty());
}

TEST_F(LayerStack, HitTestsLookThroughFaintMaskPixels)
{
    Stack stack(MakeFilled(40, 30, RGB(9, 9, 9)));
    CDIBPtr mask = canvas_test::Factory()->GetGreyDIB(10, 10);
    // 200 is well above the limit for a hit, so only the two pixels set next are near it.
    std::memset(mask->GetBits(), 200, mask->GetImageSize());
    mask->GetScanLine(9 - 1)[1] = 25; // overlay pixel (1, 1)
    mask->GetScanLine(9 - 2)[2] = 26; // overlay pixel (2, 2)
    CLayer* top = stack.AddOverlay(MakeFilled(10, 10, RGB(1, 1, 1)), mask, POINT{5, 5});
    // The limit lies between 25 and 26. Canvas point (6, 6) is overlay pixel (1, 1) with 25, so
    // the bottom layer is hit; (7, 7) is pixel (2, 2) with 26, so the overlay is. Right and bottom
    // edges are exclusive: 5 + 10 = 15 already belongs to the bottom layer. Outside all layers the
    // result is null.
    struct Case {
        POINT p;
        CLayer* expected;
    } cases[] = {{{6, 6}, stack.bottom}, {{7, 7}, top}, {{5, 5}, top}, {{15, 15}, stack.bottom}, {{100, 100}, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(stack.manager->HitTest(c.p), c.expected) << c.p.x << "," << c.p.y;
    top->m_hitTestByMask = FALSE; // overlays are hit anywhere in their rectangle
    EXPECT_EQ(stack.manager->HitTest(POINT{6, 6}), top);
}

TEST_F(LayerStack, HandlesFlipWhenTheRectangleTurnsInsideOut)
{
    // Handles run row by row: 1 2 3 along the top, 4 and 5 at the sides, 6 7 8 along the bottom, 0
    // for none. Left greater than right swaps the sides (1 to 3, 4 to 5, 6 to 8), top greater than
    // bottom swaps the rows (1 to 6, 2 to 7, 3 to 8), and both together lead to the opposite
    // corner (1 to 8, 3 to 6).
    struct Case {
        int handle;
        RECT r;
        int expected;
    } cases[] = {
        {1, {10, 10, 20, 20}, 1}, // not flipped
        {1, {20, 10, 10, 20}, 3}, {4, {20, 10, 10, 20}, 5}, {6, {20, 10, 10, 20}, 8}, {1, {10, 20, 20, 10}, 6},
        {2, {10, 20, 20, 10}, 7}, {3, {10, 20, 20, 10}, 8}, {1, {20, 20, 10, 10}, 8}, {3, {20, 20, 10, 10}, 6},
        {4, {20, 20, 10, 10}, 5}, {0, {20, 20, 10, 10}, 0},
    };
    CLayerController controller(nullptr, nullptr);
    for (const Case& c : cases) {
        if (c.handle)
            controller.BeginResize(c.handle, POINT{0, 0}); // no active layer: only the handle is kept
        else
            controller.BeginResize(0, POINT{0, 0});
        controller.UpdateHandleAfterFlip(c.r);
        EXPECT_EQ(controller.GetHandle(), c.expected) << c.handle;
    }
}

TEST_F(LayerStack, TheCursorOverAFrameHandleShowsWhichWayItResizes)
{
    Stack stack(MakeFilled(100, 80, RGB(50, 50, 50)));
    CLayer* top = stack.AddOverlay(MakeFilled(20, 10, RGB(200, 0, 0)), CDIBPtr(), POINT{30, 30});
    top->AddFlags(CLayer::Resizable | CLayer::Movable);
    stack.manager->GetController()->SelectLayer(top);
    // The view tests the mouse against its own frame rectangle, so the frame must follow the
    // selection before the cursor is checked.
    stack.manager->GetController()->UpdateSelectionFrame();
    ASSERT_EQ(stack.view->GetFrameRect(), (RECT{30, 30, 50, 40}));
    struct Case {
        POINT at;
        int gradientKind; // 0: no gradient cursor
        Qt::CursorShape shape;
    } cases[] = {
        {{30, 30}, 0, Qt::SizeFDiagCursor}, {{50, 40}, 0, Qt::SizeFDiagCursor}, // 1, 8
        {{50, 30}, 0, Qt::SizeBDiagCursor}, {{30, 40}, 0, Qt::SizeBDiagCursor}, // 3, 6
        {{30, 35}, 0, Qt::SizeHorCursor},   {{50, 35}, 0, Qt::SizeHorCursor},   // 4, 5
        {{40, 30}, 0, Qt::SizeVerCursor},   {{40, 40}, 0, Qt::SizeVerCursor},   // 2, 7
        {{31, 31}, 3, Qt::CrossCursor},     {{49, 39}, 4, Qt::CrossCursor},     // gradient tools
    };
    for (const Case& c : cases) {
        LayerViewOptions options;
        // Options are read, changed and written back, so everything but the tool cursor keeps its
        // value.
        stack.view->GetDisplayOptions(&options);
        options.toolCursorKind = c.gradientKind;
        stack.view->SetDisplayOptions(&options);
        // Reset before each move, so the shape found afterwards comes from this case and not from
        // the one before.
        stack.view->setCursor(Qt::ArrowCursor);
        stack.view->OnMouseMove(0, c.at);
        EXPECT_EQ(stack.view->cursor().shape(), c.shape) << c.at.x << "," << c.at.y;
    }
    // Off every handle the cursor is left to the tool.
    LayerViewOptions plain;
    stack.view->GetDisplayOptions(&plain);
    // The last case left a gradient kind set; it has to go before the plain cursor can be checked.
    plain.toolCursorKind = 0;
    stack.view->SetDisplayOptions(&plain);
    stack.view->setCursor(Qt::PointingHandCursor);
    // The middle of the frame, 10 pixels from its sides and 5 from its top and bottom.
    stack.view->OnMouseMove(0, POINT{40, 35});
    EXPECT_EQ(stack.view->cursor().shape(), Qt::PointingHandCursor);
    // The cursor manager is one shared instance, so its gradient cursor would otherwise last into
    // later tests.
    CDrawingCursorManager::Instance().SetGradientCursor(nullptr);
}

TEST_F(LayerStack, TheControllerSelectsMovesAndResizesLayers)
{
    Stack stack(MakeFilled(100, 80, RGB(50, 50, 50)));
    RecordingHandler handler;
    CLayer* top = stack.AddOverlay(MakeFilled(20, 10, RGB(200, 0, 0)), CDIBPtr(), POINT{30, 30}, &handler);
    top->AddFlags(CLayer::Resizable | CLayer::Movable);
    // Otherwise a press beside the overlay would select the bottom layer, which fills the canvas.
    stack.bottom->SetSelectable(FALSE);
    stack.manager->UpdateComposite();

    // The unselectable bottom layer: no active layer, no drag.
    stack.view->OnLButtonDown(MK_LBUTTON, POINT{5, 5});
    EXPECT_EQ(stack.manager->GetController()->GetActiveLayer(), nullptr);
    EXPECT_FALSE(stack.manager->GetController()->IsDragging());
    stack.view->OnLButtonUp(0, POINT{5, 5});

    // Press on the overlay and move it by (5, 3).
    stack.view->OnLButtonDown(MK_LBUTTON, POINT{35, 35});
    EXPECT_EQ(stack.manager->GetController()->GetActiveLayer(), top);
    EXPECT_TRUE(top->IsSelected());
    stack.view->OnMouseMove(MK_LBUTTON, POINT{40, 38});
    stack.view->OnLButtonUp(0, POINT{40, 38});
    EXPECT_EQ(top->GetPosition().x, 35);
    EXPECT_EQ(top->GetPosition().y, 33);
    EXPECT_EQ(CanvasPixel(stack.manager->GetCanvas(), 36, 34), RGB(200, 0, 0));
    // The place the layer left shows the bottom again, though the test never calls UpdateComposite
    // after the drag: the controller recomposes by itself.
    EXPECT_EQ(CanvasPixel(stack.manager->GetCanvas(), 31, 31), RGB(50, 50, 50));
    EXPECT_EQ(stack.view->GetFrameRect(), (RECT{35, 33, 55, 43}));
    // One mouse move gives one "move"; releasing at the same point adds none.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin move", "move", "end move"}));

    // The top-left handle dragged past the bottom-right corner becomes that corner's handle.
    handler.calls.clear();
    // The layer's corner after the move. A handle wins over the layer body beneath it, so this
    // press resizes.
    stack.view->OnLButtonDown(MK_LBUTTON, POINT{35, 33});
    EXPECT_EQ(stack.manager->GetController()->GetHandle(), 1);
    // The opposite corner (55, 43) stays fixed. Dragging the top-left to (60, 50) turns the
    // rectangle inside out on both axes, so it is put in order and handle 1 becomes 8. The next
    // move to (70, 55) then pulls the bottom-right corner.
    stack.view->OnMouseMove(MK_LBUTTON, POINT{60, 50});
    EXPECT_EQ(stack.manager->GetController()->GetHandle(), 8);
    stack.view->OnMouseMove(MK_LBUTTON, POINT{70, 55});
    stack.view->OnLButtonUp(0, POINT{70, 55});
    EXPECT_EQ(top->GetRect(), (RECT{55, 43, 70, 55}));
    EXPECT_EQ(handler.calls.front(), "begin resize");
    EXPECT_EQ(handler.calls.back(), "end resize");

    // Never past the canvas by more than one pixel.
    stack.view->OnLButtonDown(MK_LBUTTON, POINT{70, 55});
    stack.view->OnMouseMove(MK_LBUTTON, POINT{400, 400});
    stack.view->OnLButtonUp(0, POINT{400, 400});
    // The canvas is 100 x 80, so the edges stop at 100 + 1 and 80 + 1.
    EXPECT_EQ(top->GetRect().right, 101);
    EXPECT_EQ(top->GetRect().bottom, 81);

    stack.view->OnLButtonDblClk(MK_LBUTTON, POINT{60, 50});
    // (60, 50) less the layer's corner (55, 43).
    EXPECT_EQ(handler.calls.back(), "double click 5,7");

    // A layer that is not movable is selected but stays.
    top->SetFlags(CLayer::Movable, 0);
    const POINT before = top->GetPosition();
    stack.view->OnLButtonDown(MK_LBUTTON, POINT{60, 50});
    stack.view->OnMouseMove(MK_LBUTTON, POINT{62, 52});
    stack.view->OnLButtonUp(0, POINT{62, 52});
    EXPECT_EQ(top->GetPosition().x, before.x);

    // Removing the active layer leaves no active layer and an empty frame.
    top->Remove();
    EXPECT_EQ(stack.manager->GetController()->GetActiveLayer(), nullptr);
    EXPECT_EQ(stack.view->GetFrameRect(), (RECT{0, 0, 0, 0}));
    EXPECT_EQ(stack.manager->GetLayerCount(), 1);
}

TEST_F(LayerStack, ImageContentRendersFromItsSourceEachTime)
{
    Stack stack(MakeFilled(50, 50, 0));
    const CDIBPtr source = MakePicture(8, 6, [](int x, int y) { return RGB(x * 30, y * 40, 7); });
    CLayer* layer = stack.AddOverlay(source, CDIBPtr(), POINT{0, 0});
    ASSERT_TRUE(layer->GetImage().IsValid());
    EXPECT_FALSE(layer->GetImage() == source) << "a copy, never the source";
    // Spoils the layer's own image on purpose. The source keeps its byte, and the two size changes
    // below must also bring the layer back without this 99.
    layer->GetImage()->GetBits()[0] = 99;
    EXPECT_NE(source->GetBits()[0], 99);
    const std::vector<BYTE> start(source->GetBits(), source->GetBits() + source->GetImageSize());
    // Three times the size and back. Scaling the enlarged image down again could lose detail; a
    // fresh rendering at the source's own size must equal it byte for byte.
    layer->GetContent()->SetSize(SIZE{24, 18});
    EXPECT_EQ(layer->GetWidth(), 24);
    layer->GetContent()->SetSize(SIZE{8, 6});
    const CDIBPtr back = layer->GetImage();
    EXPECT_TRUE(std::equal(start.begin(), start.end(), back->GetBits())) << "no scaling loss accumulates";

    // A 16-bit-per-channel source becomes a 24-bit layer image; a mask is scaled as 8 bits.
    CDIBPtr deep = canvas_test::Factory()->GetDIB(4, 4, 64);
    std::memset(deep->GetBits(), 0x80, deep->GetImageSize());
    CDIBPtr mask = canvas_test::Factory()->GetGreyDIB(4, 4);
    std::memset(mask->GetBits(), 255, mask->GetImageSize());
    CLayer* wide = stack.AddOverlay(deep, mask, POINT{0, 0});
    EXPECT_EQ(wide->GetImage()->GetBitCount(), 24);
    // Resizing the content scales image and mask together.
    wide->GetContent()->SetSize(SIZE{8, 8});
    EXPECT_EQ(wide->GetMask()->GetBitCount(), 8);
    EXPECT_EQ(wide->GetMask()->GetWidth(), 8);
}

TEST_F(LayerStack, TheEditSessionBuildsAndRemovesTheStackOnItsCanvas)
{
    CEditMgr session;
    const CDIBPtr working = MakeFilled(30, 20, RGB(7, 8, 9));
    session.SetImage(working, CDIBPtr(), 0, 0);
    auto view = std::make_unique<CLayerView>();
    view->SetShowScrollBars(FALSE);
    view->Create(u"", RECT{0, 0, 60, 40}, nullptr, 0);
    CLayerManager* manager = session.CreateLayers(view.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetLayerCount(), 1);
    EXPECT_TRUE(view->GetImage() == manager->GetCanvas());
    // The last pixel of the 30 x 20 picture, so the composite reached the far corner.
    EXPECT_EQ(CanvasPixel(manager->GetCanvas(), 29, 19), RGB(7, 8, 9));
    EXPECT_EQ(view->GetLayerManager(), manager);
    // Ends the stack's life: `manager` must not be used after this, and the view has to drop its
    // manager and controller too.
    session.RemoveLayers();
    EXPECT_EQ(session.GetLayerManager(), nullptr);
    EXPECT_EQ(view->GetLayerManager(), nullptr);
    EXPECT_EQ(view->GetLayerController(), nullptr);
    EXPECT_TRUE(view->GetImage() == working) << "the view shows the working image again";
    // No working image, no stack.
    CEditMgr empty;
    EXPECT_EQ(empty.CreateLayers(view.get()), nullptr);
}
