// The companion layers of text overlays on a layer stack: the background box and the soft shadow.

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/viewtools/CBoxLayer.h"
#include "edit/viewtools/CBubbleTextTool.h"
#include "imaging/CDIB.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// The 8-bit value at (x, y), y from the top.
int BoxMaskAt(const CDIBPtr& mask, int x, int y)
{
    return mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
}


/// A stack without a window over a 300 x 200 picture, with the box of 100 x 60 at (50, 40).
class BoxLayerStack : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    void SetUp() override
    {
        stack.CreateCanvas(300, 200);
        // The picture goes in first and takes index 0, so the box attached below lands at index 1,
        // on top of it.
        stack.AddLayer(new CImageLayerContent(edit_test::MakeImage(300, 200, 200), CDIBPtr()), nullptr, TRUE);
        box = std::make_unique<CBoxLayer>();
        box->AttachToManager(&stack);
        // Right and bottom are exclusive: 150 - 50 gives the width of 100, 100 - 40 the height of
        // 60.
        const RECT place{50, 40, 150, 100};
        box->GetBoxLayer()->SetRect(&place);
    }
    // Runs while the stack is still alive, so the box can take its layer off. A test that has
    // already reset the box loses nothing, as resetting an empty pointer does nothing.
    void TearDown() override { box.reset(); }

    CLayerManager stack{nullptr};
    std::unique_ptr<CBoxLayer> box;
};

} // namespace

TEST_F(BoxLayerStack, LiesOnTopOfTheStackHiddenUntilEnabledAndNeverSelectable)
{
    ASSERT_EQ(stack.GetLayerCount(), 2);
    CLayer* layer = box->GetBoxLayer();
    EXPECT_EQ(stack.GetLayer(1), layer);
    EXPECT_FALSE(layer->IsSelectable());
    EXPECT_FALSE(stack.GetLayer(0)->IsSelectable()) << "nor the picture under it";
    // Comparing with both bits, rather than testing for non-zero, fails if just one of the two
    // flags is set.
    EXPECT_EQ(layer->GetFlags() & (CLayer::Resizable | CLayer::Movable), CLayer::Resizable | CLayer::Movable);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_EQ(box->GetSize().cx, 100);
    EXPECT_EQ(box->GetSize().cy, 60);

    box->SetEnabled(1);
    // Visibility is read only after Render, so the test does not demand that SetEnabled alone
    // shows or hides the layer.
    box->Render();
    EXPECT_TRUE(layer->IsVisible());
    box->SetEnabled(0);
    box->Render();
    EXPECT_FALSE(layer->IsVisible());
}

TEST_F(BoxLayerStack, FillAndFrameShowInsideTheInsetAndTheMarginStaysClear)
{
    struct Case {
        const char* what;
        int fillOn, frameOn, fillOpacity, frameOpacity;
        int inside, onFrame, margin; ///< mask values at (50, 30), (10, 30) and (5, 5)
        unsigned colourInside;
    };
    // Mask levels are the opacity's share of 255: 40 % gives 102, 20 % gives 51, and 50 % gives
    // 127.5, taken as 128. With the fill alone, the frame's point simply shows the fill's level.
    const Case cases[] = {
        {"neither fill nor frame: transparent", 0, 0, 50, 100, 0, 0, 0, 0x000000},
        {"fill at 50 % (MulDiv rounds up)", 1, 0, 50, 100, 128, 128, 0, 0xCC6633},
        {"fill at 100 %", 1, 0, 100, 100, 255, 255, 0, 0xCC6633},
        {"frame alone at 40 %", 0, 1, 50, 40, 0, 102, 0, 0x000000},
        {"frame over fill: the frame's level wins on its line", 1, 1, 20, 100, 51, 255, 0, 0xCC6633},
    };
    for (const Case& c : cases) {
        // A fresh style for each case keeps settings from leaking into the next. The insets are
        // left at their defaults, and the sample points rely on them: x = 10 has to fall on the
        // frame's line and (5, 5) outside it.
        BoxStyle style;
        style.fillOn = c.fillOn;
        style.frameOn = c.frameOn;
        style.fillColour = RGB(0xCC, 0x66, 0x33); // COLORREF: red in the low byte
        style.frameColour = RGB(0, 0, 255);
        style.fillOpacity = c.fillOpacity;
        style.frameOpacity = c.frameOpacity;
        box->SetEnabled(1);
        // The mask and colours are fetched right after this call with no Render between, so on an
        // enabled box SetStyle itself has to bring them up to date.
        box->SetStyle(style);
        const CDIBPtr mask = box->GetBoxLayer()->GetMask();
        const CDIBPtr colour = box->GetBoxLayer()->GetImage();
        ASSERT_TRUE(mask.IsValid()) << c.what;
        ASSERT_EQ(mask->GetBitCount(), 8) << c.what;
        ASSERT_EQ(mask->GetWidth(), 100) << c.what;
        ASSERT_EQ(mask->GetHeight(), 60) << c.what;
        EXPECT_EQ(BoxMaskAt(mask, 50, 30), c.inside) << c.what;
        EXPECT_EQ(BoxMaskAt(mask, 10, 30), c.onFrame) << c.what << ": the inset rectangle's left edge";
        EXPECT_EQ(BoxMaskAt(mask, 5, 5), c.margin) << c.what;
        // The opposite corner, 5 pixels in from the right and the bottom, catches an inset applied
        // on the left and top sides only.
        EXPECT_EQ(BoxMaskAt(mask, 95, 55), c.margin) << c.what;
        // PixelAt answers 0xRRGGBB while the style holds a COLORREF, so three different channel
        // values reveal a swap of red and blue: 0x3366CC would come out instead of 0xCC6633.
        EXPECT_EQ(viewtool_test::PixelAt(colour, 50, 30), c.colourInside) << c.what;
        if (c.frameOn) {
            EXPECT_EQ(viewtool_test::PixelAt(colour, 10, 30), 0x0000FFu) << c.what << ": the frame's colour";
        }
    }
}

TEST_F(BoxLayerStack, DrawsAgainOnlyWhenItsPixelsChange)
{
    BoxStyle style;
    style.fillOn = 1;
    box->SetEnabled(1);
    box->SetStyle(style);
    const int first = box->GetRenderCount();
    // How many drawings enabling and styling take together is left open; the later checks count
    // from this value.
    EXPECT_GE(first, 1);
    box->SetStyle(style);
    box->Render();
    const RECT moved{80, 60, 180, 120};
    box->GetBoxLayer()->SetRect(&moved);
    box->Render();
    EXPECT_EQ(box->GetRenderCount(), first) << "the same style, a render and a move of the same size draw nothing";

    style.fillOpacity = 70;
    box->SetStyle(style);
    EXPECT_EQ(box->GetRenderCount(), first + 1) << "a changed field";
    // Only the width changes, from 100 to 220 - 80 = 140, which has to be enough for a new
    // drawing.
    const RECT wider{80, 60, 220, 120};
    box->GetBoxLayer()->SetRect(&wider);
    box->Render();
    EXPECT_EQ(box->GetRenderCount(), first + 2) << "a new size";
    EXPECT_EQ(box->GetBoxLayer()->GetMask()->GetWidth(), 140);
    // No Render comes between off and on, and style and size stay the same, yet exactly one more
    // drawing is expected: what was drawn before the switch must not be taken as current.
    box->SetEnabled(0);
    box->SetEnabled(1);
    box->Render();
    EXPECT_EQ(box->GetRenderCount(), first + 3) << "switched off and on";
}

TEST_F(BoxLayerStack, EdgeEffectAndEmbossWorkOnTheShape)
{
    BoxStyle style;
    style.fillOn = 1;
    style.fillOpacity = 100;
    // Mid grey leaves room to go both lighter and darker, so the emboss can show on either side.
    style.fillColour = RGB(128, 128, 128);
    // In the 100 x 60 box this leaves a shape over columns 20 to 79 and rows 20 to 39. The samples
    // below follow from it: 17 lies just outside, 21 just inside, and 20 and 79 are the edge
    // columns.
    style.insetX = style.insetY = 20;
    box->SetEnabled(1);
    box->SetStyle(style);
    // These two are read again after further SetStyle calls, so a later drawing must not write
    // into the pictures handed out here.
    const CDIBPtr plainMask = box->GetBoxLayer()->GetMask();
    const CDIBPtr plainColour = box->GetBoxLayer()->GetImage();

    // A blur softens the shape's edge into the margin.
    style.edgeOn = 1;
    style.edgeKind = 2;
    style.edgeP1 = 6;
    box->SetStyle(style);
    const CDIBPtr blurred = box->GetBoxLayer()->GetMask();
    EXPECT_EQ(BoxMaskAt(plainMask, 17, 30), 0);
    EXPECT_GT(BoxMaskAt(blurred, 17, 30), 0) << "the edge spread outward";
    EXPECT_LT(BoxMaskAt(blurred, 21, 30), 255) << "and softened inward";

    // The emboss lights one side and shades the other, through the colours only.
    style.edgeOn = 0;
    // The edge effect is off again by now, so any difference between the two sides comes from the
    // emboss alone.
    style.embossOn = 1;
    style.embossBlur = 3;
    box->SetStyle(style);
    const CDIBPtr embossed = box->GetBoxLayer()->GetImage();
    EXPECT_EQ(viewtool_test::PixelAt(plainColour, 20, 30), 0x808080u);
    EXPECT_NE(viewtool_test::PixelAt(embossed, 20, 30), viewtool_test::PixelAt(embossed, 79, 30)) << "the left and right edges differ";
    EXPECT_EQ(BoxMaskAt(box->GetBoxLayer()->GetMask(), 50, 30), 255) << "the mask is kept";
}

TEST_F(BoxLayerStack, OddSizesAndInsetsAreTakenCalmly)
{
    struct Case {
        SIZE given;
        SIZE kept;
    };
    // Each side is raised to 1 on its own, so {0, 30} keeps its 30. The 40 x 20 case must stay
    // last, because the mask checks below work on that size.
    const Case sizes[] = {{{0, 0}, {1, 1}}, {{0, 30}, {1, 30}}, {{30, 0}, {30, 1}}, {{-5, -7}, {1, 1}}, {{40, 20}, {40, 20}}};
    for (const Case& c : sizes) {
        box->SetSize(c.given);
        EXPECT_EQ(box->GetSize().cx, c.kept.cx) << c.given.cx << " x " << c.given.cy;
        EXPECT_EQ(box->GetSize().cy, c.kept.cy) << c.given.cx << " x " << c.given.cy;
    }
    BoxStyle style;
    style.fillOn = style.frameOn = 1;
    box->SetEnabled(1);
    // On 40 x 20, an inset of 50 from both sides leaves no shape (40 - 100 is negative), so the
    // corner stays 0 even with a pen just as wide. At 0 or below, the shape reaches the corner.
    for (const int inset : {-20, 0, 50, 1000}) {
        style.insetX = style.insetY = inset;
        style.penWidth = inset;
        box->SetStyle(style);
        const CDIBPtr mask = box->GetBoxLayer()->GetMask();
        ASSERT_TRUE(mask.IsValid()) << inset;
        EXPECT_EQ(mask->GetWidth(), 40) << inset;
        EXPECT_EQ(BoxMaskAt(mask, 0, 0), inset <= 0 ? 255 : 0) << inset;
    }
}

TEST_F(BoxLayerStack, GoesWithItsLayerEitherWay)
{
    box.reset();
    EXPECT_EQ(stack.GetLayerCount(), 1) << "deleting the box takes its layer off";

    // The stack going first leaves the box nothing to touch (ASan).
    auto own = std::make_unique<CLayerManager>(nullptr);
    own->CreateCanvas(50, 50);
    auto second = std::make_unique<CBoxLayer>();
    second->AttachToManager(own.get());
    ASSERT_NE(second->GetBoxLayer(), nullptr);
    // The box is still attached here, so it has to learn that its layer is gone. The calls that
    // follow, and its own deletion, then have to work without a layer.
    own.reset();
    EXPECT_EQ(second->GetBoxLayer(), nullptr);
    second->SetEnabled(1);
    second->Render();
    second.reset();
}

TEST(BoxLayerOnAView, JoinsTheSessionStackOrNothing)
{
    orquil::test::EnsureApplication();
    CEditDIBView view;
    view.resize(300, 200);
    CBoxLayer early;
    early.AttachToView(&view);
    EXPECT_EQ(early.GetBoxLayer(), nullptr) << "a view without a stack";

    CEditMgr session;
    session.Attach(&view, nullptr, nullptr, 0);
    // The picture is set before the layers are asked for, since the stack is built over it.
    session.SetImage(edit_test::MakeImage(300, 200, 90), CDIBPtr(), 0, 0);
    CLayerManager* stack = session.CreateLayers(&view);
    ASSERT_NE(stack, nullptr);
    {
        // The inner block ends the box's life while the stack still exists, before RemoveLayers
        // takes the stack down.
        CBoxLayer box;
        box.AttachToView(&view);
        ASSERT_NE(box.GetBoxLayer(), nullptr);
        EXPECT_EQ(stack->GetLayer(stack->GetLayerCount() - 1), box.GetBoxLayer());
        BoxStyle style;
        style.fillOn = 1;
        style.fillOpacity = 100;
        style.fillColour = RGB(255, 255, 255);
        const RECT place{100, 50, 200, 150};
        box.GetBoxLayer()->SetRect(&place);
        box.SetEnabled(1);
        box.SetStyle(style);
        // The canvas is read directly, without any painting, so the composite has to be brought up
        // to date first.
        stack->UpdateComposite();
        const CDIBPtr canvas = stack->GetCanvas();
        EXPECT_EQ(viewtool_test::PixelAt(canvas, 150, 100), 0xFFFFFFu) << "the box's inside";
        // This is (5, 5) within the box, inside the default inset. The picture's grey of 90 is
        // 0x5A in each channel.
        EXPECT_EQ(viewtool_test::PixelAt(canvas, 105, 55), 0x5A5A5Au) << "its margin shows the picture";
    }
    session.RemoveLayers();
}

TEST(DropShadowLayer, SizeIsKeptAtLeastOneAndANewOneBlursAgain)
{
    orquil::test::EnsureApplication();
    CLayerManager stack(nullptr);
    stack.CreateCanvas(100, 100);
    CDropShadowLayer shadow;
    // The shadow is a local variable, so it is added with FALSE, where the fixture passes TRUE for
    // content it creates with new and never deletes.
    stack.AddLayer(&shadow, nullptr, FALSE);
    struct Case {
        SIZE given;
        SIZE kept;
    };
    const Case sizes[] = {{{0, 0}, {1, 1}}, {{0, 40}, {1, 40}}, {{40, 0}, {40, 1}}, {{-3, 8}, {1, 8}}, {{40, 30}, {40, 30}}};
    for (const Case& c : sizes) {
        shadow.SetSize(c.given);
        EXPECT_EQ(shadow.GetSize().cx, c.kept.cx) << c.given.cx << " x " << c.given.cy;
        EXPECT_EQ(shadow.GetSize().cy, c.kept.cy) << c.given.cx << " x " << c.given.cy;
    }
    shadow.SetSource(edit_test::MakeImage(40, 30, 255));
    shadow.SetShadow(2, 60);
    shadow.SetEnabled(true);
    shadow.Render();
    const int blurs = shadow.GetRenderCount();
    // Source, blur settings and enabling were all changed beforehand, yet together they must cost
    // a single blur.
    EXPECT_EQ(blurs, 1);
    shadow.SetSize(SIZE{40, 30});
    shadow.Render();
    EXPECT_EQ(shadow.GetRenderCount(), blurs) << "the same size";
    // The source stays 40 wide, so the size alone has to trigger the new blur.
    shadow.SetSize(SIZE{41, 30});
    shadow.Render();
    EXPECT_EQ(shadow.GetRenderCount(), blurs + 1) << "a new size";
    // The shadow is declared after the stack and so is destroyed first; taking it off here keeps
    // the stack from holding a layer that no longer exists.
    stack.RemoveAllLayers();
}
