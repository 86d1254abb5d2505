// The colour cast and levels pages over a real edit session and its view: each opens the
// eyedropper on the picture, a click there reports the colour under it, and leaving the page
// closes the eyedropper.

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/pages/ColorPages.h"
#include "edit/pages/LevelsPage.h"
#include "edit/viewtools/CColorSelectInfo.h"
#include "edit/viewtools/CColorSelectTool.h"
#include "edit/viewtools/ViewToolFactory.h"

#include "PagesTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kLeft = 0x0001;

class PickerPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // Left half red, right half grey, at 1:1 in a view of the picture's size.
        view.resize(200, 100);
        session.SetViewToolMaker(CreateEditViewTool);
        session.Attach(&view, nullptr, nullptr, 0);
        session.SetImage(orquil::test::MakePicture(200, 100,
                                                   [](int x, int, BYTE* p) {
                                                       p[0] = x < 100 ? 0 : 90;
                                                       p[1] = x < 100 ? 0 : 90;
                                                       p[2] = x < 100 ? 255 : 90;
                                                   }),
                         CDIBPtr(), 0, 0);
    }
    /// A press and a short drag: the eyedropper reports a pick while the button drags.
    void Pick(POINT p)
    {
        view.RouteToolMouse(WM_MOUSEMOVE, 0, p);
        view.RouteToolMouse(WM_LBUTTONDOWN, kLeft, p);
        view.RouteToolMouse(WM_MOUSEMOVE, kLeft, POINT{p.x + 1, p.y});
        view.RouteToolMouse(WM_LBUTTONUP, 0, POINT{p.x + 1, p.y});
    }

    CEditDIBView view;
    CEditMgr session;
};

} // namespace

TEST_F(PickerPages, ColourCastTakesItsNeutralColourFromThePicture)
{
    CColorCastDlg page;
    page.Create(nullptr);
    PageInfo info;
    page.AttachManager(info, &session);
    ASSERT_NE(dynamic_cast<CColorSelectTool*>(session.GetViewTool()), nullptr);
    EXPECT_EQ(view.GetTool(), session.GetViewTool());
    Pick({150, 50});
    EXPECT_EQ(page.GetReference(), RGB(90, 90, 90));
    Pick({50, 50});
    EXPECT_EQ(page.GetReference(), RGB(255, 0, 0));
    page.OnPageDeactivate();
    EXPECT_EQ(session.GetViewTool(), nullptr);
    EXPECT_EQ(view.GetTool(), nullptr);
}

TEST_F(PickerPages, LevelsPickersTakeThePictureOnlyWhileOn)
{
    {
        CExposureLevelsDlg page;
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &session);
        CEditViewTool* tool = session.GetViewTool();
        ASSERT_NE(dynamic_cast<CColorSelectTool*>(tool), nullptr);
        EXPECT_FALSE(view.ToolGateOpen()) << "no picker on: the mouse stays the view's";
        page.ClickPicker(1);
        page.ClickPicker(1); // the black point picker is on
        EXPECT_EQ(tool->GetMode(), 2);
        EXPECT_TRUE(view.ToolGateOpen());
        Pick({150, 50});
        EXPECT_EQ(page.GetBlack(3), 90) << "the grey's luminance";
        page.ClickPicker(1);
        EXPECT_EQ(tool->GetMode(), 0);
        page.OnPageDeactivate();
        EXPECT_EQ(session.GetViewTool(), nullptr);
        page.AttachManager(info, &session);
        ASSERT_NE(session.GetViewTool(), nullptr);
    }
    // The page went first: the tool it leaves behind reports to nobody.
    session.GetViewTool()->SetMode(1);
    Pick({50, 50});
    session.CloseViewTool();
}

TEST_F(PickerPages, TheEyedropperReadoutShowsTheSampleThePageIsHanded)
{
    CColorCastDlg page;
    page.Create(nullptr);
    PageInfo info;
    page.AttachManager(info, &session);
    auto* tool = dynamic_cast<CColorSelectTool*>(session.GetViewTool());
    ASSERT_NE(tool, nullptr);
    // Hovering over the red half: the readout takes the hovered colour.
    view.RouteToolMouse(WM_MOUSEMOVE, 0, POINT{40, 50});
    view.RouteToolMouse(WM_MOUSEMOVE, 0, POINT{50, 50});
    ASSERT_NE(tool->GetInfo(), nullptr);
    EXPECT_TRUE(tool->GetInfo()->HasValues());
    EXPECT_EQ(tool->GetInfo()->Red(), 255);
    EXPECT_EQ(tool->GetInfo()->Green(), 0);
    EXPECT_EQ(tool->GetInfo()->Blue(), 0);
    // A pick over the grey half shows the grey.
    Pick({150, 50});
    EXPECT_EQ(tool->GetInfo()->Red(), 90);
    EXPECT_EQ(tool->GetInfo()->Green(), 90);
    EXPECT_EQ(tool->GetInfo()->Blue(), 90);
    // Off the picture the readout is emptied again.
    view.RouteToolMouse(WM_MOUSEMOVE, 0, POINT{150, 150});
    EXPECT_FALSE(tool->GetInfo()->HasValues());
    page.OnPageDeactivate();
}
