// The tilt-shift page's band, bokeh and radius, and the user convolution page's grid and kernel text.

#include "edit/operations/EditingOperations.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/TiltShiftPage.h"
#include "edit/pages/effects/UserConvolutionPage.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/blur/ChainedFilterServices.h"
#include "imaging/filters/blur/KernelConvolution.h"
#include "imaging/params/ConvolutionParams.h"
#include "edit/pages/effects/PageToolHost.h"
#include "edit/viewtools/CTiltShiftTool.h"
#include "platform/widgets/CWnd.h"

#include "../PagesTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Wraps a kernel in a UserDefinedConvolution command through the parser's own writer, so the tests
// need not spell out the markup. The kernel is one comma-separated string: a name, the size, size
// times size coefficients row by row, the divisor and the bias.
std::u16string FilterText(const std::u16string& kernel)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"UserDefinedConvolution");
    parser.AddStringParam(u"Filter", kernel);
    std::u16string text;
    parser.Write(text);
    return text;
}

bool Contains(const std::u16string& text, std::u16string_view part)
{
    return text.find(part) != std::u16string::npos;
}

class TiltShiftConvolution : public orquil::test::RampHostTest<40, 30> {};

TEST_F(TiltShiftConvolution, TheResetBandIsWrittenFromTheTop)
{
    CTiltShiftDlg page;
    page.ResetToDefaults();
    std::u16string text;
    page.GetXMLParameterString(text);
    // The text gives Y the other way up from the engine block checked below: 0.9 here for
    // StartGradientY becomes 0.1 there. The five parts are searched for separately, so their order
    // in the text is not tested.
    for (std::u16string_view part :
         {u"<float id=\"StartGradientY\">0.900000</float>", u"<float id=\"StopGradientY\">0.600000</float>",
          u"<float id=\"RestartGradientY\">0.400000</float>", u"<float id=\"RestartBlurY\">0.100000</float>",
          u"<float id=\"StartGradientX\">0.500000</float>"})
        EXPECT_TRUE(Contains(text, part)) << std::string(part.begin(), part.end());
    // Without the tool the page keeps the band, so the text reads back to itself and the engine gets it.
    CTiltShiftDlg copy;
    // This page has no manager attached and so no tool. The band must therefore live in the page
    // itself to survive the reading and the writing back.
    copy.SetXMLParameterString(PresetEntry{text, {}}, 0);
    std::u16string again;
    copy.GetXMLParameterString(again);
    EXPECT_EQ(again, text);
    // Each Y is taken from one on its way to the engine: 1 - 0.9 = 0.1 for the start gradient and
    // 1 - 0.1 = 0.9 for the restart blur.
    const CTiltShiftParams block = copy.MakeParams(100, 100, 1);
    EXPECT_DOUBLE_EQ(block.startGradient[1], 0.1);
    EXPECT_DOUBLE_EQ(block.restartBlur[1], 0.9);
}

/// The edit view's tools as the session offers them; counts the repaints asked for.
class TiltToolHost : public orquil::test::FakeHost, public IPageToolHost {
public:
    // The host owns the tool and hands out a plain pointer, which holds until RemovePageTool or
    // the next SetPageTool call. The requested kind is ignored.
    CEditViewTool* SetPageTool(int) override
    {
        tool = std::make_unique<CTiltShiftTool>();
        return tool.get();
    }
    CEditViewTool* GetPageTool() override { return tool.get(); }
    void RemovePageTool() override { tool.reset(); }
    CFilterGrid* GetPageGrid(bool) override { return nullptr; }
    void RemovePageGrid() override {}
    void RefreshPageToolView() override { ++refreshes; }
    void FitPictureToView() override { ++fits; }

    std::unique_ptr<CEditViewTool> tool;
    int refreshes = 0;
    int fits = 0;
};

TEST_F(TiltShiftConvolution, OpeningFitsThePictureAndAltRepaintsTheToolsView)
{
    bool alt = false;
    // The provider is shared by the whole program and captures alt by reference, so it has to be
    // cleared before this test returns. The high bit of the SHORT marks a key as down, as in the
    // Windows key state calls.
    orquil::widgets::SetKeyStateProvider([&](int key) { return key == VK_MENU && alt ? SHORT(0x8000) : SHORT(0); });
    // Declared before the page so that it is destroyed after it, because the page is given its
    // address.
    TiltToolHost tools;
    CTiltShiftDlg page;
    PageInfo info;
    // Attaching comes before the window exists, which shows that the poll and the fitting wait for
    // CreatePage.
    page.AttachManager(info, &tools);
    EXPECT_FALSE(page.IsAltPollRunning()) << "no window, no poll";
    EXPECT_EQ(tools.fits, 0);
    ASSERT_TRUE(page.CreatePage(nullptr));
    EXPECT_TRUE(page.IsAltPollRunning());
    EXPECT_EQ(tools.fits, 1) << "the page's window shows the whole picture for the band";

    // The refresh counts are running totals. They rise when Alt differs from the previous poll:
    // down, down gives 1 and 1, and the release that follows gives 2. The first step adds nothing
    // because Alt starts as up.
    struct Step {
        bool alt;
        int refreshes;
    } steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {false, 2}, {true, 3}};
    for (const Step& step : steps) {
        alt = step.alt;
        // The handler is called directly, so the test does not depend on real timer intervals.
        page.OnTimer(CTiltShiftDlg::kAltPollTimer);
        EXPECT_EQ(tools.refreshes, step.refreshes) << "alt " << step.alt;
    }
    alt = false;
    // Alt was down at the last poll and is up now, so a change is waiting. The count staying at 3
    // shows that the timer id is checked before the key.
    page.OnTimer(CTiltShiftDlg::kAltPollTimer + 1); // another timer is not the poll
    EXPECT_EQ(tools.refreshes, 3);

    // A host without an edit view takes the change without a repaint.
    page.SetHost(&host);
    // The release of Alt is still unreported here, so this poll does meet a change. It must cope
    // with a host that offers no tool view, and must not go on using the former one.
    page.OnTimer(CTiltShiftDlg::kAltPollTimer);
    EXPECT_EQ(tools.refreshes, 3);
    orquil::widgets::SetKeyStateProvider({});
}

TEST_F(TiltShiftConvolution, AHoveredHandleChangeRepaintsTheToolsView)
{
    TiltToolHost tools;
    CTiltShiftDlg page;
    PageInfo info;
    page.AttachManager(info, &tools);
    // Activation is what makes the page ask its host for the tool. The pointer is asserted next
    // because the rest of the test calls through it.
    page.OnPageActivate();
    ASSERT_NE(tools.tool, nullptr);
    // The handle under the pointer is drawn filled: the view shows each change at once.
    tools.tool->Notify(CTiltShiftTool::kHoverChanged, nullptr);
    EXPECT_EQ(tools.refreshes, 1);
    // The same notification twice gives two repaints: the page does not merge repeated hover
    // changes.
    tools.tool->Notify(CTiltShiftTool::kHoverChanged, nullptr);
    EXPECT_EQ(tools.refreshes, 2);
    // A moved band renders the preview again; the tool repaints its view itself.
    tools.tool->Notify(CTiltShiftTool::kBandMoved, nullptr);
    EXPECT_EQ(tools.refreshes, 2);
    page.OnPageDeactivate();
}

TEST_F(TiltShiftConvolution, BokehSidesAndTheBlurRadius)
{
    CTiltShiftDlg page;
    // The shape number is the side count held to 3 to 11, less 3. So 8 sides give 5, while 1 is
    // raised to 3 and gives 0, and 40 is lowered to 11 and gives 8.
    struct Case {
        int sides, shape;
    } cases[] = {{3, 0}, {11, 8}, {8, 5}, {1, 0}, {40, 8}};
    for (const Case& c : cases) {
        page.SetValues(30, 20, 30, 30, c.sides);
        EXPECT_EQ(page.MakeParams(100, 100, 1).lensBlur.bokehType, c.shape) << c.sides;
    }
    EXPECT_EQ(orquil::effects::TiltShiftReferenceRadius(100, 100), 14);
    EXPECT_EQ(orquil::effects::TiltShiftReferenceRadius(10, 10), 1);
    // The results fit the second value as a percentage of the reference radius, cut to a whole
    // number: 20 percent of 14 is 2.8 and gives 2. For the 10 by 10 picture, 99 percent of 1 is
    // 0.99 and gives 0.
    page.SetValues(30, 20, 30, 30, 8);
    EXPECT_EQ(page.MakeParams(100, 100, 1).blurStrength, 2);
    page.SetValues(30, 99, 30, 30, 8);
    EXPECT_EQ(page.MakeParams(10, 10, 1).blurStrength, 0);

    // A document with the plain blur hides the bokeh sliders.
    CEITCCXMLParser parser;
    parser.CreateCommand(u"TiltShift");
    parser.WriteInt(u"BlurType", 1);
    parser.WriteInt(u"BlurStrength", 50);
    std::u16string text;
    parser.Write(text);
    page.SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_EQ(page.GetBlurType(), 1);
    EXPECT_FALSE(page.AreBokehSlidersShown());
    // The page and the engine number the blurs differently: type 1 on the page goes into the block
    // as 0.
    EXPECT_EQ(page.MakeParams(100, 100, 1).blurType, 0);
    EXPECT_EQ(page.GetSides(), 3); // absent: 0, taken into range

    // The blurs run through the variable blur the program registers at start-up: a copy stands in.
    auto& services = GetChainedFilterServices();
    // The services are shared by the whole program, so the old function is kept and put back
    // below. The render between is checked with EXPECT, which carries on after a failure, so the
    // restoring line is still reached.
    const auto kept = services.variableBlur;
    services.variableBlur = [](const CDIBPtr& input, const CDIBPtr&, float, ImagingProgress, void*, double,
                               double) { return CDIBFactory::Acquire()->CopyDIB(input); };
    RenderRequest request;
    // The picture counts as 400 by 300 at full size, which the 1 to 10 scale passed to the render
    // brings down to 40 by 30.
    request.fullSize = SIZE{400, 300};
    CDIBPtr output;
    EXPECT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 10, nullptr, nullptr, request));
    services.variableBlur = kept;
}

TEST_F(TiltShiftConvolution, TheGridGivesTheSmallestCentredKernel)
{
    // The grid is 7 by 7, stored row by row, so cell 7 * 3 + 3 is its centre. The kernel is the
    // smallest square around that centre holding every non-zero cell, and an empty grid gives size
    // 0.
    std::array<int, 49> cells{};
    auto kernel = orquil::effects::KernelFromGrid(cells, 1, 0);
    EXPECT_EQ(kernel.Size, 0);
    cells[7 * 3 + 3] = 5;
    kernel = orquil::effects::KernelFromGrid(cells, 1, 0);
    EXPECT_EQ(kernel.Size, 1);
    EXPECT_EQ(kernel.Coefficients[0], 5);
    cells.fill(0);
    // A corner lies 3 cells from the centre, so the square needs 2 * 3 + 1 = 7 cells a side. One
    // lone value therefore brings 48 zeros with it.
    cells[0] = 2;
    kernel = orquil::effects::KernelFromGrid(cells, 1, 0);
    EXPECT_EQ(kernel.Size, 7);
    EXPECT_EQ(kernel.Coefficients[0], 2);
    EXPECT_EQ(std::count(kernel.Coefficients.begin(), kernel.Coefficients.end(), 0), 48);

    CUserDefinedConvolutionDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.Clear();
    EXPECT_EQ(page.GetSizeLabel(), u"0x0");
    RenderRequest request;
    CDIBPtr output;
    // An empty kernel is no error: the render succeeds and hands back the source bytes.
    ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_TRUE(orquil::test::SameBytes(output, host.image));

    page.ChooseKernel(1); // Blur 5x5
    EXPECT_EQ(page.GetSizeLabel(), u"5x5");
    EXPECT_EQ(page.GetKernel().Size, 5);
    // A 5 by 5 kernel sits centred in the 7 by 7 grid with a margin of (7 - 5) / 2 = 1. Cell 0 is
    // thus outside it and row 1, column 1 is its first coefficient.
    EXPECT_EQ(page.GetGrid()[0], 0);
    EXPECT_NE(page.GetGrid()[7 * 1 + 1], 0);
    ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    page.ResetToDefaults();
    // After a reset the label is a single space, which differs from the "0x0" of a cleared grid.
    EXPECT_EQ(page.GetSizeLabel(), u" ");
}

TEST_F(TiltShiftConvolution, KernelTextsAreReadOnlyWhenTheyFit)
{
    CUserDefinedConvolutionDlg page;
    page.SetXMLParameterString(PresetEntry{FilterText(u"Sobel North 3x3,3,-1,-2,-1,0,0,0,1,2,1,1,0"), {}}, 0);
    EXPECT_EQ(page.GetKernel().Size, 3);
    const auto& grid = page.GetGrid();
    // A 3 by 3 kernel starts (7 - 3) / 2 = 2 rows and columns in. Its first coefficient lands at
    // row 2, column 2 and its ninth at row 4, column 4.
    EXPECT_EQ(grid[7 * 2 + 2], -1);
    EXPECT_EQ(grid[7 * 2 + 3], -2);
    EXPECT_EQ(grid[7 * 4 + 4], 1);
    EXPECT_EQ(page.GetKernel().Divisor, 1);
    EXPECT_EQ(page.GetKernel().Bias, 0);
    std::u16string text;
    page.GetXMLParameterString(text);
    CUserDefinedConvolutionDlg copy;
    copy.SetXMLParameterString(PresetEntry{text, {}}, 0);
    std::u16string again;
    copy.GetXMLParameterString(again);
    EXPECT_EQ(again, text);
    EXPECT_EQ(copy.GetSelection(), page.GetSelection());

    // Oversized, malformed and short kernels leave the page's kernel alone.
    std::u16string nine = u"Big,9";
    // This kernel is complete, with 81 coefficients, a divisor and a bias. It is refused for its
    // size alone, as 9 by 9 does not fit the 7 by 7 grid.
    for (int i = 0; i < 81; ++i)
        nine += u",1";
    nine += u",1,0";
    std::u16string huge(2000, u'1');
    // The others fail in their own ways: too few coefficients for size 3, an even size, which has
    // no centre cell, a negative size, no text, and 2000 digits without a comma.
    for (const std::u16string& bad : {nine, std::u16string(u"x,3,1,2"), std::u16string(u"Even,4,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0"),
                                      std::u16string(u"Neg,-7,1,0"), std::u16string(u""), huge}) {
        // The same page takes each bad text in turn, so the Sobel kernel read above has to outlast
        // all of them.
        page.SetXMLParameterString(PresetEntry{FilterText(bad), {}}, 0);
        EXPECT_EQ(page.GetKernel().Size, 3);
        EXPECT_EQ(page.GetGrid()[7 * 2 + 2], -1);
    }
    // A zero divisor is the user's: the engine decides, the page does not crash.
    page.SetDivisor(0);
    RenderRequest request;
    CDIBPtr output;
    page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request);
}

TEST_F(TiltShiftConvolution, AKernelTypedIntoAFreshPageReplays)
{
    // A fresh page's kernel has no name; what the user types must come back as typed.
    CUserDefinedConvolutionDlg page;
    // The three cells lie in a line through the centre (3, 3) and reach 1 cell from it, so the
    // size is 2 * 1 + 1 = 3 and the remaining six cells go in as zeros.
    page.SetCell(2, 3, -1);
    page.SetCell(3, 3, 5);
    page.SetCell(4, 3, -1);
    page.SetDivisor(3);
    page.SetOffset(-8);
    ASSERT_EQ(page.GetKernel().Size, 3);
    std::u16string text;
    page.GetXMLParameterString(text);

    CUserDefinedConvolutionDlg replay;
    replay.ChooseKernel(1); // another kernel on show, which the text must replace
    replay.SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_EQ(replay.GetKernel().Size, 3);
    // Comparing whole grids also catches cells of the 5 by 5 blur left standing outside the 3 by 3
    // square.
    EXPECT_EQ(replay.GetGrid(), page.GetGrid());
    EXPECT_EQ(replay.GetKernel().Divisor, 3);
    EXPECT_EQ(replay.GetKernel().Bias, -8);

    // A cleared grid replays as cleared, leaving the picture as it is.
    page.Clear();
    page.GetXMLParameterString(text);
    replay.SetXMLParameterString(PresetEntry{text, {}}, 0);
    // The replay page held a 3 by 3 kernel until now. A cleared kernel must replace it, unlike the
    // malformed texts, which leave the old kernel in place.
    EXPECT_EQ(replay.GetKernel().Size, 0);
    RenderRequest request;
    CDIBPtr output;
    ASSERT_TRUE(replay.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_TRUE(orquil::test::SameBytes(output, host.image));
}

TEST_F(TiltShiftConvolution, TheSheetsOpenAndTheConvolutionReplays)
{
    auto tilt = MakeToolSheet(u"TILT_SHIFT", -1, 40, &host);
    ASSERT_TRUE(tilt);
    EXPECT_EQ(tilt->GetPage(0)->GetPageKind(), 50);
    auto user = MakeToolSheet(u"USER_DEFINED", -1, 40, &host);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->GetPage(0)->GetPageKind(), 65);
    // The number after the name is the size, so this text carries nine ones, divisor 9 and bias 0,
    // an average over 3 by 3 pixels. The check below asks for a valid picture and does not compare
    // its pixels.
    auto replay = MakeFilterPage(u"UserDefinedConvolution", FilterText(u"Blur 5x5,3,1,1,1,1,1,1,1,1,1,9,0"), host);
    ASSERT_TRUE(replay);
    SheetRenderRequest request;
    request.quality = 2;
    EXPECT_TRUE(replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request).IsValid());
}

} // namespace
