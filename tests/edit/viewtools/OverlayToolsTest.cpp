// The watermark and text tools on an edit view of a session, never shown: their layers on the
// canvas stack, dragged and resized through the view's layer controller, the page's settings on
// the layer, and the stack gone with the tool.

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/viewtools/CBubbleTextTool.h"
#include "edit/viewtools/CWatermarkTool.h"
#include "edit/viewtools/ViewToolFactory.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using viewtool_test::kLeftButton;
using viewtool_test::Recorder;

namespace {

CDIBPtr MakeColour(int width, int height, BYTE blue, BYTE green, BYTE red)
{
    CDIBPtr image = edit_test::MakeImage(width, height, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = image->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    return image;
}

/// The composite's pixel at image (x, y) as 0xRRGGBB.
unsigned CanvasPixel(const CLayerManager* manager, int x, int y)
{
    return viewtool_test::PixelAt(manager->GetCanvas(), x, y);
}

class OverlayTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }

    /// A 1000 x 800 grey picture at 1:1 in a view of its size: client and image pixels agree.
    void SetUp() override
    {
        view.resize(1000, 800);
        session.SetViewToolMaker(CreateEditViewTool);
        session.Attach(&view, nullptr, nullptr, 0);
        session.SetImage(edit_test::MakeImage(1000, 800, 128), CDIBPtr(), 0, 0);
    }

    void Drag(POINT from, POINT to)
    {
        view.RouteToolMouse(WM_MOUSEMOVE, 0, from);
        view.RouteLayerMouse(WM_LBUTTONDOWN, kLeftButton, from);
        view.RouteLayerMouse(WM_MOUSEMOVE, kLeftButton, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        view.RouteLayerMouse(WM_MOUSEMOVE, kLeftButton, to);
        view.RouteLayerMouse(WM_LBUTTONUP, 0, to);
    }

    /// The centre of the frame handle (1 top-left ... 8 bottom-right) around an image rectangle.
    POINT Handle(const RECT& imageRect, int index) const
    {
        const RECT h = CLayerView::GetHandleRect(view.ImageToViewRect(imageRect), index);
        return POINT{(h.left + h.right) / 2, (h.top + h.bottom) / 2};
    }

    CEditDIBView view;
    CEditMgr session;
};

WatermarkParams RedMark(RECT rect)
{
    WatermarkParams params;
    params.image = MakeColour(100, 50, 0, 0, 255);
    params.rect = rect;
    params.fileName = u"mark.png";
    params.aspectRatio = 0.5;
    return params;
}

} // namespace

TEST_F(OverlayTools, WatermarkStartsOverTheMiddleHalfOnItsOwnLayer)
{
    Recorder<RECT> page;
    auto* tool = dynamic_cast<CWatermarkTool*>(session.CreateViewTool(5));
    ASSERT_NE(tool, nullptr);
    CLayerManager* manager = view.GetLayerManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetLayerCount(), 2);
    EXPECT_FALSE(manager->GetLayer(0)->IsSelectable()) << "the picture itself never moves";
    EXPECT_EQ(manager->GetLayer(1), tool->GetToolLayer());
    RECT rect{};
    tool->GetLayerRect(&rect);
    EXPECT_EQ(rect, (RECT{250, 200, 750, 600}));
    EXPECT_EQ(tool->GetToolLayer()->GetRect(), rect);
    EXPECT_EQ(CanvasPixel(manager, 500, 400), 0x808080u) << "no picture yet: the layer is clear";

    // Closing the tool removes the stack: the view shows the plain working image again.
    session.CloseViewTool();
    EXPECT_EQ(view.GetLayerManager(), nullptr);
    EXPECT_EQ(view.GetLayerController(), nullptr);
    EXPECT_TRUE(view.CLayerView::GetImage() == session.GetImage());
}

TEST_F(OverlayTools, WatermarkShowsThePageSettingsAndPreparesOnlyWhatChanged)
{
    auto* tool = dynamic_cast<CWatermarkTool*>(session.CreateViewTool(5));
    ASSERT_NE(tool, nullptr);
    CLayerManager* manager = view.GetLayerManager();
    WatermarkParams params = RedMark(RECT{100, 100, 300, 200});
    tool->SetParams(params);
    EXPECT_EQ(tool->GetToolLayer()->GetRect(), (RECT{100, 100, 300, 200}));
    EXPECT_EQ(tool->GetPrepareCount(), 1);
    EXPECT_EQ(CanvasPixel(manager, 150, 150), 0xFF0000u);
    EXPECT_EQ(CanvasPixel(manager, 350, 150), 0x808080u);

    // Opacity and blend mode go to the layer; the picture is not prepared again.
    params.opacity = 50;
    tool->SetParams(params);
    EXPECT_EQ(tool->GetPrepareCount(), 1);
    const unsigned half = CanvasPixel(manager, 150, 150);
    EXPECT_NEAR(static_cast<int>(half >> 16), 191, 2);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 64, 2);
    params.blendMode = 1;
    tool->SetParams(params);
    EXPECT_EQ(tool->GetPrepareCount(), 1);
    EXPECT_EQ(tool->GetToolLayer()->GetBlendMode(), 1);

    // Moving prepares nothing either; a new size or a new transparent colour does.
    params.opacity = 100;
    params.blendMode = 0;
    params.rect = RECT{400, 300, 600, 400};
    tool->SetParams(params);
    EXPECT_EQ(tool->GetPrepareCount(), 1);
    EXPECT_EQ(CanvasPixel(manager, 450, 350), 0xFF0000u);
    EXPECT_EQ(CanvasPixel(manager, 150, 150), 0x808080u) << "the old place shows the picture again";
    params.rect = RECT{400, 300, 500, 350};
    tool->SetParams(params);
    EXPECT_EQ(tool->GetPrepareCount(), 2);
    params.applyTransparent = 1;
    params.transparentColor = RGB(255, 0, 0);
    tool->SetParams(params);
    EXPECT_EQ(tool->GetPrepareCount(), 3);
    EXPECT_EQ(CanvasPixel(manager, 450, 320), 0x808080u) << "the transparent colour shows the picture";
}

// A white-backed mark scaled up with white made transparent: the white is cut from the picture as
// loaded, so the pixels that scaling blends near the red stay see-through and the cut's edge is
// soft, not a hard fringe.
TEST(WatermarkPreparing, TheTransparentColourIsCutBeforeScalingAndTheCutScalesWithThePicture)
{
    WatermarkParams params;
    params.image = MakeColour(24, 24, 255, 255, 255);
    for (int y = 6; y < 18; ++y)
        for (int x = 6; x < 18; ++x) {
            BYTE* pixel = params.image->GetScanLine(y) + 3 * x;
            pixel[0] = pixel[1] = 0;
            pixel[2] = 255;
        }
    params.applyTransparent = 1;
    params.transparentColor = RGB(255, 255, 255);
    CDIBPtr colour, mask;
    ASSERT_TRUE(PrepareWatermark(params, SIZE{48, 48}, false, colour, mask));
    ASSERT_EQ(mask->GetWidth(), 48);
    ASSERT_EQ(mask->GetBitCount(), 8);
    int soft = 0, fringe = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const BYTE m = mask->GetScanLine(y)[x];
            const BYTE* c = colour->GetScanLine(y) + 3 * x;
            soft += m > 0 && m < 255;
            // Nearly white yet not quite the key: only a cut made after scaling leaves it opaque.
            fringe += m > 128 && c[1] > 200 && c[1] < 255;
        }
    EXPECT_GT(soft, 0) << "the cut's edge is scaled with the picture";
    EXPECT_EQ(fringe, 0);
    EXPECT_EQ(mask->GetScanLine(2)[2], 0) << "the white around the mark";
    EXPECT_EQ(mask->GetScanLine(24)[24], 255) << "the red of the mark";
    EXPECT_EQ(colour->GetScanLine(24)[3 * 24 + 2], 255);

    // The picture's own alpha, asked for, is scaled the same way; without a cut all is opaque.
    params.useAlpha = 1;
    params.alphaMask = CDIBFactory::Acquire()->GetGreyDIB(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            params.alphaMask->GetScanLine(y)[x] = x < 12 ? 0 : 255;
    ASSERT_TRUE(PrepareWatermark(params, SIZE{48, 48}, false, colour, mask));
    EXPECT_EQ(mask->GetScanLine(5)[2], 0);
    EXPECT_EQ(mask->GetScanLine(5)[45], 255);
    params.useAlpha = 0;
    params.applyTransparent = 0;
    ASSERT_TRUE(PrepareWatermark(params, SIZE{48, 48}, true, colour, mask));
    EXPECT_EQ(mask->GetScanLine(5)[2], 255);
}

TEST_F(OverlayTools, WatermarkIsDraggedAndResizedOnThePicture)
{
    Recorder<RECT> page;
    auto* tool = dynamic_cast<CWatermarkTool*>(session.CreateViewTool(5));
    ASSERT_NE(tool, nullptr);
    tool->Attach(&page);
    WatermarkParams params = RedMark(RECT{100, 100, 300, 200});
    params.keepAspect = 1;
    tool->SetParams(params);
    const int prepared = tool->GetPrepareCount();

    // A move: the page hears the new rectangle at its end; nothing is prepared.
    view.RouteToolMouse(WM_MOUSEMOVE, 0, {150, 150});
    EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor);
    Drag({150, 150}, {200, 180});
    ASSERT_FALSE(page.heard.empty());
    EXPECT_EQ(page.heard.back().code, 0);
    EXPECT_EQ(page.heard.back().data, (RECT{150, 130, 350, 230}));
    EXPECT_EQ(tool->GetPrepareCount(), prepared);
    EXPECT_EQ(CanvasPixel(view.GetLayerManager(), 340, 220), 0xFF0000u);

    // The bottom-right handle dragged mostly sideways: the height follows the width at the ratio.
    page.heard.clear();
    Drag(Handle(RECT{150, 130, 350, 230}, 8), POINT{Handle(RECT{150, 130, 350, 230}, 8).x + 100,
                                                   Handle(RECT{150, 130, 350, 230}, 8).y + 10});
    RECT after{};
    tool->GetLayerRect(&after);
    EXPECT_EQ(after.left, 150);
    EXPECT_EQ(after.top, 130);
    EXPECT_EQ(after.right - after.left, 300);
    EXPECT_EQ(after.bottom - after.top, 150) << "200 x 100 grown by 100 across keeps 2:1";
    ASSERT_FALSE(page.heard.empty()) << "a resize reports as it goes";
    EXPECT_GT(tool->GetPrepareCount(), prepared) << "the end of the drag prepares at full quality";
    EXPECT_EQ(tool->GetParams()->rect, after) << "the record follows the drag";
}

TEST_F(OverlayTools, WatermarkTakesBadRectanglesAndPicturesCalmly)
{
    auto* tool = dynamic_cast<CWatermarkTool*>(session.CreateViewTool(5));
    ASSERT_NE(tool, nullptr);
    struct Case {
        RECT given;
        RECT taken;
    } cases[] = {
        {{5000, 5000, 6000, 6000}, {0, 0, 1000, 800}}, // far outside and too large: the picture
        {{300, 200, 100, 100}, {100, 100, 300, 200}}, // inside out
        {{10, 10, 10, 10}, {10, 10, 11, 11}},         // no size: one pixel
        {{-50, -50, 5000, 50}, {0, 0, 1000, 100}},    // wider than the picture
        {{-2000000000, -2000000000, 2000000000, 2000000000}, {0, 0, 1000, 800}}, // wider than a LONG
    };
    for (const Case& c : cases) {
        WatermarkParams params = RedMark(c.given);
        tool->SetParams(params);
        RECT rect{};
        tool->GetLayerRect(&rect);
        EXPECT_EQ(rect, c.taken) << c.given.left << "," << c.given.top;
        EXPECT_EQ(tool->GetToolLayer()->GetRect(), rect);
    }
    // No picture: nothing prepared, the layer stays clear.
    WatermarkParams empty = RedMark(RECT{100, 100, 200, 200});
    empty.image = CDIBPtr();
    const int before = tool->GetPrepareCount();
    tool->SetParams(empty);
    EXPECT_EQ(tool->GetPrepareCount(), before);
    EXPECT_EQ(CanvasPixel(view.GetLayerManager(), 150, 150), 0x808080u);
}

TEST_F(OverlayTools, ToolDeletedInTheMiddleOfALayerDragLeavesNothingBehind)
{
    auto* tool = dynamic_cast<CWatermarkTool*>(session.CreateViewTool(5));
    ASSERT_NE(tool, nullptr);
    tool->SetParams(RedMark(RECT{100, 100, 300, 200}));
    view.RouteLayerMouse(WM_LBUTTONDOWN, kLeftButton, {150, 150});
    view.RouteLayerMouse(WM_MOUSEMOVE, kLeftButton, {170, 160});
    EXPECT_EQ(GetCapture(), view.GetSafeHwnd());
    session.CreateViewTool(1); // the crop frame replaces it
    EXPECT_EQ(view.GetLayerManager(), nullptr);
    EXPECT_NE(GetCapture(), view.GetSafeHwnd()) << "the pointer is given back";
    EXPECT_FALSE(view.RouteLayerMouse(WM_MOUSEMOVE, kLeftButton, {190, 170}));
    view.RouteToolMouse(WM_LBUTTONUP, 0, {190, 170});
    view.grab();
}

namespace {

BubbleTextParams Text(RECT rect)
{
    BubbleTextParams p;
    p.rect = rect;
    p.text = u"Hello";
    p.faceName = u"DejaVu Sans";
    p.fontSize = 24;
    p.fontSize2 = 24;
    p.textColor = RGB(255, 255, 255);
    p.shadowOn = 1;
    p.shadowX = 10;
    p.shadowY = 5;
    p.shadowOpacity = 80;
    p.shadowBlur = 4;
    return p;
}

} // namespace

TEST_F(OverlayTools, TextLayerWithItsShadowUnderIt)
{
    auto* tool = dynamic_cast<CBubbleTextTool*>(session.CreateViewTool(4));
    ASSERT_NE(tool, nullptr);
    CLayerManager* manager = view.GetLayerManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetLayerCount(), 3);
    EXPECT_EQ(manager->GetLayer(1), tool->GetShadowLayer()) << "the shadow lies under the text";
    EXPECT_EQ(manager->GetLayer(2), tool->GetToolLayer());
    RECT rect{};
    tool->GetLayerRect(&rect);
    EXPECT_EQ(rect, (RECT{250, 200, 750, 600}));

    tool->SetParams(Text(RECT{100, 100, 400, 200}));
    EXPECT_EQ(tool->GetRenderCount(), 1);
    EXPECT_EQ(tool->GetShadow().GetRenderCount(), 1);
    EXPECT_TRUE(tool->GetShadowLayer()->IsVisible());
    EXPECT_EQ(tool->GetShadowLayer()->GetPosition(), (POINT{110, 95})) << "right by x, up by y";

    // Moving the text moves the shadow with it, rendering neither.
    Drag({200, 150}, {260, 190});
    EXPECT_EQ(tool->GetToolLayer()->GetPosition(), (POINT{160, 140}));
    EXPECT_EQ(tool->GetShadowLayer()->GetPosition(), (POINT{170, 135}));
    EXPECT_EQ(tool->GetRenderCount(), 1);
    EXPECT_EQ(tool->GetShadow().GetRenderCount(), 1);

    // Shadow settings alone: the shadow again, not the text.
    BubbleTextParams p = Text(RECT{160, 140, 460, 240});
    p.shadowOpacity = 40;
    tool->SetParams(p);
    EXPECT_EQ(tool->GetRenderCount(), 1);
    EXPECT_EQ(tool->GetShadowLayer()->GetOpacity(), 40);
    p.shadowBlur = 9;
    tool->SetParams(p);
    EXPECT_EQ(tool->GetRenderCount(), 1);
    EXPECT_EQ(tool->GetShadow().GetRenderCount(), 2);
    p.shadowOn = 0;
    tool->SetParams(p);
    EXPECT_FALSE(tool->GetShadowLayer()->IsVisible());
    // A new text renders the text.
    p.text = u"Hello again";
    tool->SetParams(p);
    EXPECT_EQ(tool->GetRenderCount(), 2);

    session.CloseViewTool();
    EXPECT_EQ(view.GetLayerManager(), nullptr);
}

TEST_F(OverlayTools, TextRectangleIsHeldToTheVisiblePartAndThePageHearsIt)
{
    // A page that answers every rectangle with its settings again, as the text page does: the
    // exchange settles.
    struct Page : IObserver {
        CBubbleTextTool* tool = nullptr;
        BubbleTextParams settings;
        int heard = 0;
        void OnNotify(int code, void* data) override
        {
            if (code != 0 || !data || ++heard > 50)
                return;
            const RECT r = *static_cast<const RECT*>(data);
            if (r == settings.rect)
                return;
            settings.rect = r;
            tool->SetParams(settings);
        }
    } page;
    view.SetZoom(2, 1);
    view.SetCentre(QPointF(500, 400));
    const RECT visible = view.GetVisibleImageRect();
    ASSERT_GT(visible.left, 0);
    auto* tool = dynamic_cast<CBubbleTextTool*>(session.CreateViewTool(4));
    ASSERT_NE(tool, nullptr);
    page.tool = tool;
    tool->Attach(&page);
    page.settings = Text(RECT{0, visible.top + 10, visible.left + 100, visible.top + 60});
    tool->SetParams(page.settings);
    RECT rect{};
    tool->GetLayerRect(&rect);
    EXPECT_EQ(rect, (RECT{visible.left, visible.top + 10, visible.left + 100, visible.top + 60}));
    EXPECT_EQ(page.settings.rect, rect) << "the page holds the rectangle the layer took";
    EXPECT_LT(page.heard, 10);
}

TEST(OverlayToolsWithoutPicture, MakeNoLayersAndTakeSettingsCalmly)
{
    orquil::test::EnsureApplication();
    CEditDIBView view;
    view.resize(200, 100);
    CEditMgr session;
    session.SetViewToolMaker(CreateEditViewTool);
    session.Attach(&view, nullptr, nullptr, 0);
    for (int kind : {4, 5}) {
        CEditViewTool* tool = session.CreateViewTool(kind);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(view.GetLayerManager(), nullptr) << "no picture, no stack";
        if (auto* mark = dynamic_cast<CWatermarkTool*>(tool))
            mark->SetParams(RedMark(RECT{0, 0, 50, 50}));
        if (auto* text = dynamic_cast<CBubbleTextTool*>(tool))
            text->SetParams(Text(RECT{0, 0, 50, 50}));
        EXPECT_FALSE(view.RouteLayerMouse(WM_LBUTTONDOWN, kLeftButton, {10, 10}));
        view.grab();
        session.CloseViewTool();
    }
}
