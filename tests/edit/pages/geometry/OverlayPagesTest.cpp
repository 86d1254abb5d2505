// The text and watermark pages over a real edit session and its view: each asks for its tool, the
// box shows on the picture as a layer, and a drag on the picture becomes the page's rectangle.

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/pages/geometry/TextBubblePage.h"
#include "edit/pages/geometry/WatermarkPage.h"
#include "edit/viewtools/CBubbleTextTool.h"
#include "edit/viewtools/CWatermarkTool.h"
#include "edit/viewtools/ViewToolFactory.h"
#include "platform/registry/Registry.h"

#include "geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The button state a mouse message carries in its wParam while the left button is down.
constexpr UINT kLeft = 0x0001;

/// How many composite pixels inside the rectangle differ from the grey picture.
int MarkedPixels(const CDIBPtr& canvas, const RECT& r)
{
    // Rows are stored bottom-up, so y counted from the top is scan line height - 1 - y, and a
    // pixel takes three bytes. The rectangle is clipped to the canvas, so a box reaching past an
    // edge reads nothing outside it and an empty one counts 0.
    int marked = 0;
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(canvas->GetHeight(), r.bottom); ++y) {
        const BYTE* row = canvas->GetScanLine(canvas->GetHeight() - 1 - y);
        for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(canvas->GetWidth(), r.right); ++x)
            marked += row[3 * x] != 128 || row[3 * x + 1] != 128 || row[3 * x + 2] != 128;
    }
    return marked;
}

class OverlayPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // Each test starts without settings stored under this key by an earlier test or run.
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor");
        view.resize(1000, 800);
        // The maker goes in before any page attaches, as the tests look for the tool right after
        // AttachManager.
        session.SetViewToolMaker(CreateEditViewTool);
        session.Attach(&view, nullptr, nullptr, 0);
        session.SetImage(orquil::test::MakePicture(1000, 800, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 128; }),
                         CDIBPtr(), 0, 0);
    }
    // The hover goes to the tool, then the press, move and release go to the layers. The release
    // carries no button flag, because the button is up by then.
    void Drag(POINT from, POINT to)
    {
        view.RouteToolMouse(WM_MOUSEMOVE, 0, from);
        view.RouteLayerMouse(WM_LBUTTONDOWN, kLeft, from);
        view.RouteLayerMouse(WM_MOUSEMOVE, kLeft, to);
        view.RouteLayerMouse(WM_LBUTTONUP, 0, to);
    }

    // Declared before the session, which is handed a pointer to it, so that the session is
    // destroyed first.
    CEditDIBView view;
    CEditMgr session;
};

} // namespace

TEST_F(OverlayPages, TextBoxIsDraggedOnThePictureAndThePageFollows)
{
    CBubbleTextDlg page;
    page.Create(nullptr);
    PageInfo info;
    page.AttachManager(info, &session);
    auto* tool = dynamic_cast<CBubbleTextTool*>(session.GetViewTool());
    ASSERT_NE(tool, nullptr);
    RECT layer{};
    tool->GetLayerRect(&layer);
    EXPECT_EQ(layer, page.GetRect()) << "the layer takes the page's box";
    // The box is as wide as the picture and centred in height: (800 - 180) / 2 = 310 and 310 + 180
    // = 490.
    EXPECT_EQ(layer, (RECT{0, 310, 1000, 490}));
    EXPECT_GT(MarkedPixels(view.GetLayerManager()->GetCanvas(), layer), 0) << "the text shows on the picture";

    // The view is as large as the picture, so 100 view pixels down are 100 picture pixels: 310
    // becomes 410 and 490 becomes 590.
    Drag({500, 400}, {500, 500});
    EXPECT_EQ(page.GetRect(), (RECT{0, 410, 1000, 590}));
    tool->GetLayerRect(&layer);
    EXPECT_EQ(layer, page.GetRect());
    // The strip ends at 400, short of the new top at 410, so only ground the box has left is
    // counted.
    EXPECT_EQ(MarkedPixels(view.GetLayerManager()->GetCanvas(), RECT{0, 310, 1000, 400}), 0) << "the old place is plain again";

    // A new text keeps the dragged place.
    page.SetText(u"Moved");
    tool->GetLayerRect(&layer);
    EXPECT_EQ(layer, (RECT{0, 410, 1000, 590}));
}

TEST_F(OverlayPages, WatermarkIsDraggedOnThePictureAndRendersWhereItWasLeft)
{
    CWatermarkDlg page;
    page.Create(nullptr);
    PageInfo info;
    page.AttachManager(info, &session);
    auto* tool = dynamic_cast<CWatermarkTool*>(session.GetViewTool());
    ASSERT_NE(tool, nullptr);
    RECT layer{};
    tool->GetLayerRect(&layer);
    EXPECT_EQ(layer, page.GetRect());
    ASSERT_GT(layer.right - layer.left, 0);
    EXPECT_GT(MarkedPixels(view.GetLayerManager()->GetCanvas(), layer), 0) << "the mark shows on the picture";

    // The middle of the mark, so the press lands on the layer whatever size the mark opens with.
    const POINT inside{(layer.left + layer.right) / 2, (layer.top + layer.bottom) / 2};
    Drag(inside, POINT{inside.x + 200, inside.y + 100});
    const RECT moved{layer.left + 200, layer.top + 100, layer.right + 200, layer.bottom + 100};
    EXPECT_EQ(page.GetRect(), moved);

    // The page's result puts the mark where the layer was left.
    CDIBPtr out;
    RenderRequest request;
    request.preview = 0;
    ASSERT_TRUE(page.RenderFilteredImage(session.GetImage(), out, session.GetImage()->GetRect(), 1, 1, nullptr,
                                         nullptr, request));
    EXPECT_GT(MarkedPixels(out, moved), 0);
    // The block between the old and the new top left corner, 200 x 100 pixels, lies wholly outside
    // the moved rectangle, so marks there could only come from the old place.
    EXPECT_EQ(MarkedPixels(out, RECT{layer.left, layer.top, moved.left, moved.top}), 0);
}
