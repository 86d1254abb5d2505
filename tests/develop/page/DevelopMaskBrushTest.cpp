// Selective adjustments painted on the develop page: brush strokes, erasing, linear and radial
// gradients dragged on the edit view, rendered through the develop pipeline; the strokes kept in
// the settings text, through undo and into another page; the masks painted from stored strokes,
// equal to the Edit-mode brush's replay, and bad strokes told about once.

#include "core/RegistrySettings.h"
#include "develop/CDevelopBrushSelectionDlg.h"
#include "develop/CSelectiveAdjustmentFilterControlsDlg.h"
#include "develop/SelectiveAdjustmentEntries.h"
#include "develop/page/CDevelopMaskStore.h"
#include "develop/page/CDevelopPage.h"
#include "edit/develop/CDevelopSession.h"
#include "platform/registry/Registry.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "develop/page/CDevelopSAGroup.h"
#include "develop/page/CDevelopSpotHealGroup.h"
#include "develop/page/DevelopTexts.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditViewTool.h"
#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"
#include "edit/develop/DevelopMaskPainter.h"
#include "edit/develop/DevelopMasks.h"
#include "edit/drawing/DrawingReplay.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The expected nib sizes follow from these: the diagonal of 120 x 80 is about 144, a quarter of it
// 36, so a brush of 20 % is 7 pixels wide and one of 50 % is 18.
constexpr int kWidth = 120;
constexpr int kHeight = 80;

/// A mid grey picture with a faint ramp, so every pixel develops the same way across a row.
CDIBPtr GreyPicture()
{
    // Also called here because this may be the first use of the factory in the process.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(kWidth, kHeight, 24);
    // Here y counts scan lines, which run from the bottom up. The ramp goes from 90 in the bottom
    // rows to 99 in the top ones, since 79 / 8 is 9.
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < kWidth; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(90 + y / 8);
    }
    return dib;
}

/// The grey picture with a bright patch around (20, 40), a clone source.
CDIBPtr BrightPatchPicture()
{
    CDIBPtr picture = GreyPicture();
    for (int y = 30; y <= 50; ++y)
        for (int x = 10; x <= 30; ++x) {
            BYTE* p = picture->GetScanLine(kHeight - 1 - y) + 3 * x;
            p[0] = p[1] = p[2] = 240;
        }
    return picture;
}

/// The blue, green, red bytes at (x, y) counted from the top.
int Level(const CDIBPtr& image, int x, int y)
{
    // Turns a row counted from the top into the bottom-up scan line; each pixel takes three bytes.
    const BYTE* p = image->GetScanLine(image->GetHeight() - 1 - y) + 3 * x;
    // Returns a single level, the mean of the three bytes rounded down.
    return (p[0] + p[1] + p[2]) / 3;
}

// A mask has one byte per pixel, so x indexes the row directly, unlike in Level. The rows are
// bottom-up here too.
int MaskAt(const CDIBPtr& mask, int x, int y)
{
    return mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
}

// Gives the page a real edit view to put its tools on, and keeps the commands the page sends to
// its frame as pairs of command and value.
class ViewHost : public orquil::test::FakeDevelopPageHost {
public:
    CEditDIBView* GetEditView() override { return view; }
    void HostCommand(int command, int value) override { commands.push_back({command, value}); }
    std::vector<std::pair<int, int>> commands;
    // Not owned. The fixture holds the view and takes the page down before it.
    CEditDIBView* view = nullptr;
};

// Builds a page the way the tests need it: the host is attached first, because the image and the
// view come from it, then empty settings are loaded, and only then is the page told that a picture
// is there.
std::unique_ptr<CDevelopPage> MakePage(ViewHost& host)
{
    auto page = std::make_unique<CDevelopPage>(nullptr, [] {
        // The page makes its processor through this function. It gets the real one with the real
        // stage operations, so the levels the tests read come from the develop pipeline itself.
        auto processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(BoundDevelopStageOperations());
        return processor;
    });
    page->AttachHost(&host);
    page->resize(300, 700);
    page->SetXMLParameterString({});
    page->OnImageLoaded();
    return page;
}

// Holds a host, a view and a page over the grey picture. The helpers work on whichever page is
// current; several tests replace it, and pointers to the former page's store, groups, tabs or tool
// have to be fetched again after that.
class DevelopMaskBrush : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
#ifdef ORQUIL_LANGUAGE_BUNDLE
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
#endif
        // The order matters: the picture and the view must be in the host before the page is made,
        // because the page reaches both through it.
        m_host.image = GreyPicture();
        m_view = std::make_unique<CEditDIBView>();
        // The view is twice the picture's size, so view and picture coordinates are not
        // interchangeable and the tests have to convert with ImageToView.
        m_view->resize(kWidth * 2, kHeight * 2);
        m_view->SetImage(m_host.image);
        m_host.view = m_view.get();
        m_page = MakePage(m_host);
        // The picture rendered with empty settings: the level that most comparisons below start
        // from. It belongs to the grey picture, so a test that shows another one renders its own.
        m_plain = Render();
    }
    void TearDown() override
    {
        // The page goes first, while the view that its tool may still sit on exists.
        m_page.reset();
        m_view.reset();
    }
    /// The picture on the view and a page made over it.
    void ShowPicture(const CDIBPtr& picture)
    {
        m_host.image = picture;
        m_view->SetImage(picture);
        // The new page is complete before the assignment destroys the old one, so for a moment
        // both share the host and the view.
        m_page = MakePage(m_host);
    }
    // Renders the host's picture with the page's current settings, on the same path as a preview.
    // It reads the host's image and not the view's, so a test that changes the picture has to set
    // both.
    CDIBPtr Render()
    {
        CDIBPtr out;
        EXPECT_TRUE(m_page->RenderFilteredImage(m_host.image, out, nullptr, nullptr));
        EXPECT_TRUE(out.IsValid());
        return out;
    }
    // Looks on the Tune tab alone; the tests for Detail brushes go through their own tab.
    CDevelopSAGroup* Group(int kind) { return m_page->GetTab(CDevelopPage::kTune)->GetSelectiveGroup(kind); }
    /// The kind's mode switched on, as its button does; its tool is then on the view.
    CDevelopMaskTool* StartMode(int kind)
    {
        m_page->GetTab(CDevelopPage::kTune)->SetSelectiveAdjustmentMode(kind, true);
        // Null when the view holds no tool or one of another type, so callers check it before use.
        return dynamic_cast<CDevelopMaskTool*>(m_view->GetTool());
    }
    /// The selected entry's exposure slider moved as the user would.
    void SetEntryExposure(int kind, int percent)
    {
        CSelectiveAdjustmentFilterControlsDlg* sliders = Group(kind)->GetSliders();
        CFancySlider* exposure = sliders->SliderOfColumn(0);
        // A fatal failure in a helper ends the helper and not the test that called it.
        ASSERT_NE(exposure, nullptr);
        exposure->SetValue(percent);
        // Setting the value is not enough: the message is what makes the controls pass it on to
        // the page. A percent of 100 arrives in the entry as an exposure of 1.0.
        sliders->WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(exposure->GetSafeHwnd()), 0);
    }
    /// A fresh page with a gradient of the kind dragged between picture points and given full
    /// exposure; its tool, or null when the mode did not start.
    CDevelopMaskTool* PlaceAdjustedGradient(int kind, POINT from, POINT to)
    {
        m_page = MakePage(m_host);
        CDevelopMaskTool* tool = StartMode(kind);
        // Fatal assertions need a function without a return value, so this one records the failure
        // and hands back null for the caller to assert on.
        EXPECT_NE(tool, nullptr);
        if (!tool)
            return nullptr;
        Drag(tool, from, to);
        SetEntryExposure(kind, 100);
        return tool;
    }
    /// The Tune tab's settings list of a gradient kind.
    const AdjustmentLayers& GradientList(int kind) const
    {
        // A reference into the current page's settings: it shows later changes, but must not be
        // kept once the page has been replaced. Any kind other than kGradients gets the radial
        // list.
        return kind == CDevelopSAGroup::kGradients ? m_page->GetCurrentSettings().TuningGradients
                                                   : m_page->GetCurrentSettings().TuningRadialGradients;
    }
    /// The overlay check set (1) or cleared (2) in red for entry 0, as the controls send it.
    void SendOverlay(int state)
    {
        // The three numbers are the code, the entry and the colour. SendMessageW returns after the
        // message has been handled, so an array on the stack is enough.
        std::int32_t message[3] = {state, 0, static_cast<std::int32_t>(RGB(255, 0, 0))};
        SendMessageW(m_page->GetMaskStore()->GetSafeHwnd(), kSelAdjOverlay, reinterpret_cast<WPARAM>(message), 0);
    }
    /// A drag on the view between picture points, with the left or right button.
    void Drag(CDevelopMaskTool* tool, POINT from, POINT to, bool right = false)
    {
        const POINT a = m_view->ImageToView(from);
        const POINT b = m_view->ImageToView(to);
        if (right)
            tool->OnRButtonDown(MK_RBUTTON, a);
        else
            tool->OnLButtonDown(MK_LBUTTON, a);
        // Eight equal moves, the last of which lies exactly on the end point, since 8 / 8 adds the
        // whole distance. A way of 80 view pixels is thus reported in moves of 10.
        for (int step = 1; step <= 8; ++step)
            tool->OnMouseMove(right ? MK_RBUTTON : MK_LBUTTON,
                              POINT{a.x + (b.x - a.x) * step / 8, a.y + (b.y - a.y) * step / 8});
        if (right)
            tool->OnRButtonUp(0, b);
        else
            tool->OnLButtonUp(0, b);
    }

    /// Fine stripes two pixels wide as the picture, rendered plain; then a Detail brush stroke
    /// across the middle given that Sharpness. The plain render.
    CDIBPtr PaintDetailStripes(int sharpnessValue)
    {
        CDIBPtr stripes = GreyPicture();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                BYTE* p = stripes->GetScanLine(y) + 3 * x;
                // Columns 0 and 1 are 90, columns 2 and 3 are 150, and so on. All rows are alike,
                // so the bottom-up order does not matter here.
                p[0] = p[1] = p[2] = static_cast<BYTE>((x / 2) % 2 ? 150 : 90);
            }
        m_host.image = stripes;
        m_view->SetImage(stripes);
        m_page = MakePage(m_host);
        // Rendered before the stroke, with the new page's empty settings, as the picture to
        // compare with.
        const CDIBPtr plain = Render();
        // The Detail tab is brought up before its mode starts, so the tool found on the view is
        // that of the Detail brushes.
        m_page->SwitchToTab(CDevelopPage::kDetail);
        m_page->GetTab(CDevelopPage::kDetail)->SetSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes, true);
        auto* tool = dynamic_cast<CDevelopMaskTool*>(m_view->GetTool());
        EXPECT_NE(tool, nullptr);
        if (!tool)
            return plain;
        Drag(tool, POINT{20, 40}, POINT{60, 40});
        CSelectiveAdjustmentFilterControlsDlg* sliders =
            m_page->GetTab(CDevelopPage::kDetail)->GetSelectiveGroup(CDevelopSAGroup::kBrushes)->GetSliders();
        // Column 5 holds the sharpness in the Detail controls, where the Tune controls are driven
        // through column 0 for the exposure.
        CFancySlider* sharpness = sliders->SliderOfColumn(5);
        EXPECT_NE(sharpness, nullptr);
        if (!sharpness)
            return plain;
        sharpness->SetValue(sharpnessValue);
        sliders->WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(sharpness->GetSafeHwnd()), 0);
        return plain;
    }

    // Declared in the order of dependence: should the members be destroyed without TearDown, the
    // page still goes before the view and the view before the host.
    ViewHost m_host;
    std::unique_ptr<CEditDIBView> m_view;
    std::unique_ptr<CDevelopPage> m_page;
    CDIBPtr m_plain;
};

} // namespace

TEST_F(DevelopMaskBrush, ABrushedExposureChangesOnlyTheBrushedPixels)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(m_view->GetToolInput());
    // A stroke along row 40 from x 20 to 60; the nib is 20 % of a quarter of the diagonal (7 px).
    Drag(tool, POINT{20, 40}, POINT{60, 40});
    // The stroke alone changes no pixel of the developed picture; the exposure gives the painted
    // area its effect. Both belong to entry 0, the one selected when the mode starts.
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    const AdjustmentLayer& entry = m_page->GetCurrentSettings().TuningBrushes.entries[0];
    ASSERT_EQ(entry.strokes.size(), 1u);
    EXPECT_DOUBLE_EQ(entry.Exposure, 1.0);
    // Nobody switched the list on: painting and setting a value did it.
    EXPECT_EQ(m_page->GetCurrentSettings().TuningBrushes.Active, 1);
    EXPECT_TRUE(Group(CDevelopSAGroup::kBrushes)->IsKindEnabled());

    const CDIBPtr brushed = Render();
    // Samples start 5 pixels inside either end of the stroke, clear of its soft ends. The margin
    // of 20 levels tells a real change from rounding.
    for (int x = 25; x <= 55; x += 5)
        EXPECT_GT(Level(brushed, x, 40), Level(m_plain, x, 40) + 20) << "x " << x;
    // Well away from the stroke the picture is as it was, byte for byte.
    for (const POINT p : {POINT{5, 40}, POINT{80, 40}, POINT{40, 10}, POINT{40, 70}, POINT{110, 75}})
        EXPECT_EQ(Level(brushed, p.x, p.y), Level(m_plain, p.x, p.y)) << p.x << "," << p.y;

    // The mode off takes the tool off the view and leaves the adjustment.
    m_page->GetTab(CDevelopPage::kTune)->SetSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes, false);
    EXPECT_EQ(m_view->GetTool(), nullptr);
    EXPECT_GT(Level(Render(), 40, 40), Level(m_plain, 40, 40) + 20);
}

TEST_F(DevelopMaskBrush, AFastDragLeavesNoGapsBetweenItsDabs)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    // The mouse reports one move for the whole way.
    tool->OnLButtonDown(MK_LBUTTON, m_view->ImageToView(POINT{10, 40}));
    // The way is 100 pixels and the nib about 7, so dabs at the two reported points alone would
    // leave most of the row bare. The tool has to fill in the dabs between them.
    tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{110, 40}));
    tool->OnLButtonUp(0, m_view->ImageToView(POINT{110, 40}));
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    const CDIBPtr out = Render();
    // Looks at each column and not at samples, because a gap may be narrower than any step between
    // them.
    for (int x = 15; x <= 105; ++x)
        ASSERT_GT(Level(out, x, 40), Level(m_plain, x, 40) + 20) << "x " << x;
}

TEST_F(DevelopMaskBrush, TheRightButtonErasesWhatTheLeftPainted)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    Drag(tool, POINT{20, 40}, POINT{100, 40});
    // Erases the right half of the stroke just painted, from x 60 on. Column 30 lies in what is
    // left and column 85 well inside what was erased.
    Drag(tool, POINT{60, 40}, POINT{100, 40}, true);
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    const CDIBPtr out = Render();
    EXPECT_GT(Level(out, 30, 40), Level(m_plain, 30, 40) + 20);
    // Equal and not merely close: after erasing, nothing of the adjustment may remain.
    EXPECT_EQ(Level(out, 85, 40), Level(m_plain, 85, 40));
}

namespace {

// One gradient and two probe points: the drag that places it, a point where the exposure must show
// and one where the picture must stay as it was. The invert test uses the same table with the two
// points trading roles.
struct GradientSide {
    int kind;
    POINT from, to;
    POINT adjusted, untouched;
};
// A linear gradient is full at its start and gone past its end; a radial one leaves its circle
// alone and adjusts around it.
const GradientSide kGradientSides[] = {
    {CDevelopSAGroup::kGradients, {30, 40}, {60, 40}, {10, 40}, {100, 40}},
    {CDevelopSAGroup::kRadialGradients, {60, 40}, {80, 40}, {3, 3}, {60, 40}},
};

} // namespace

TEST_F(DevelopMaskBrush, GradientsDraggedOnThePictureAdjustTheirSide)
{
    for (const GradientSide& c : kGradientSides) {
        SCOPED_TRACE(c.kind);
        CDevelopMaskTool* tool = PlaceAdjustedGradient(c.kind, c.from, c.to);
        ASSERT_NE(tool, nullptr);
        ASSERT_EQ(tool->GetKind(), c.kind);
        const CDIBPtr out = Render();
        EXPECT_GT(Level(out, c.adjusted.x, c.adjusted.y), Level(m_plain, c.adjusted.x, c.adjusted.y) + 20);
        // For the linear gradient x 100 lies past the end at 60; for the radial one the point is
        // the centre of a circle with a radius of 20.
        EXPECT_EQ(Level(out, c.untouched.x, c.untouched.y), Level(m_plain, c.untouched.x, c.untouched.y));
        // A second drag, away from the gradient's handles, replaces the entry's gradient.
        Drag(tool, POINT{20, 70}, POINT{50, 65});
        // One and not two: a gradient entry keeps a single recording, where a brush entry collects
        // strokes. The drag starts some 30 pixels from the nearest handle, so it is not taken for
        // a move of the old gradient.
        EXPECT_EQ(GradientList(c.kind).entries[0].strokes.size(), 1u);
    }
}

TEST_F(DevelopMaskBrush, TheSelectedGradientsHandlesMoveItAndAClickLeavesIt)
{
    // Each case is a first drag, a second press and release, and where the handles must then lie.
    // In "radial centre" the centre goes from (60, 40) to (40, 30) and the circle's handle from
    // (80, 40) to (60, 30), so the radius stays 20. In "radial circle" the release at (60, 10) is
    // 30 pixels from the centre; the radius becomes 30 and the handle is reported to the right of
    // the centre, at (90, 40).
    struct Case {
        const char* what;
        int kind;
        POINT from, to; ///< the first drag
        POINT press, release;
        POINT handleFrom, handleTo; ///< the gradient's handles afterwards
    };
    // A press within reach of a handle takes it; a radial gradient's centre takes its circle
    // along; a press elsewhere draws a new gradient; a click draws none.
    const Case cases[] = {
        {"linear end", CDevelopSAGroup::kGradients, {30, 40}, {60, 40}, {61, 41}, {90, 20}, {30, 40}, {90, 20}},
        {"linear start", CDevelopSAGroup::kGradients, {30, 40}, {60, 40}, {29, 39}, {10, 70}, {10, 70}, {60, 40}},
        {"radial centre", CDevelopSAGroup::kRadialGradients, {60, 40}, {80, 40}, {60, 40}, {40, 30}, {40, 30}, {60, 30}},
        {"radial circle", CDevelopSAGroup::kRadialGradients, {60, 40}, {80, 40}, {80, 41}, {60, 10}, {60, 40}, {90, 40}},
        {"linear elsewhere", CDevelopSAGroup::kGradients, {30, 40}, {60, 40}, {45, 70}, {100, 70}, {45, 70}, {100, 70}},
        {"linear click", CDevelopSAGroup::kGradients, {30, 40}, {60, 40}, {45, 70}, {45, 70}, {30, 40}, {60, 40}},
        {"handle click", CDevelopSAGroup::kGradients, {30, 40}, {60, 40}, {60, 40}, {60, 40}, {30, 40}, {60, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_page = MakePage(m_host);
        CDevelopMaskTool* tool = StartMode(c.kind);
        ASSERT_NE(tool, nullptr);
        CDevelopMaskStore* store = m_page->GetMaskStore();
        ASSERT_NE(store, nullptr);
        POINT from{}, to{};
        EXPECT_FALSE(store->GetSelectedGradientDrag(m_host.image->GetSize(), from, to)) << "no gradient yet";
        Drag(tool, c.from, c.to);
        ASSERT_TRUE(store->GetSelectedGradientDrag(m_host.image->GetSize(), from, to));
        // One pixel of tolerance: the point travels from the picture to the view, into the stored
        // fractions and back to whole pixels.
        EXPECT_NEAR(from.x, c.from.x, 1);
        EXPECT_NEAR(from.y, c.from.y, 1);
        EXPECT_NEAR(to.x, c.to.x, 1);
        EXPECT_NEAR(to.y, c.to.y, 1);
        // Bound to the page's own list, so the checks after the second drag see the new recording
        // through the same reference.
        const AdjustmentLayers& list = c.kind == CDevelopSAGroup::kGradients
                                           ? m_page->GetCurrentSettings().TuningGradients
                                           : m_page->GetCurrentSettings().TuningRadialGradients;
        // Parsed before the second drag replaces the text, to have the exact stored numbers to
        // compare with.
        CGradientInstructions before(false);
        ASSERT_TRUE(before.FromText(list.entries[0].strokes.at(0)));

        Drag(tool, c.press, c.release);
        ASSERT_EQ(list.entries[0].strokes.size(), 1u);
        ASSERT_TRUE(store->GetSelectedGradientDrag(m_host.image->GetSize(), from, to));
        EXPECT_NEAR(from.x, c.handleFrom.x, 1);
        EXPECT_NEAR(from.y, c.handleFrom.y, 1);
        EXPECT_NEAR(to.x, c.handleTo.x, 1);
        EXPECT_NEAR(to.y, c.handleTo.y, 1);
        CGradientInstructions after(false);
        ASSERT_TRUE(after.FromText(list.entries[0].strokes[0]));
        EXPECT_EQ(after.radial, c.kind == CDevelopSAGroup::kRadialGradients ? 1 : 0);
        // True for the cases that leave the first handle alone, clicks included. The stored
        // fractions are compared here, since the pixel check above would not notice a handle
        // drifting by less than a pixel.
        if (c.handleFrom.x == c.from.x && c.handleFrom.y == c.from.y) {
            // The handle left where it was keeps its stored place exactly.
            if (after.radial) {
                // A radial recording has no centre of its own: it is the middle between x0 and x1
                // across and between y2 and y3 down, hence a comparison that allows for float
                // rounding.
                EXPECT_FLOAT_EQ((after.x0 + after.x1) / 2, (before.x0 + before.x1) / 2);
                EXPECT_FLOAT_EQ((after.y2 + after.y3) / 2, (before.y2 + before.y3) / 2);
            } else {
                EXPECT_EQ(after.x0, before.x0);
                EXPECT_EQ(after.y0, before.y0);
            }
        }
        EXPECT_EQ(after.softness, before.softness);
        // Applies where the distance between the handles is the same as before. When the whole
        // circle was moved, its stored width and height must not have changed with it.
        if (c.kind == CDevelopSAGroup::kRadialGradients && c.handleTo.x - c.handleFrom.x == c.to.x - c.from.x) {
            EXPECT_FLOAT_EQ(after.x1 - after.x0, before.x1 - before.x0);
            EXPECT_FLOAT_EQ(after.y3 - after.y2, before.y3 - before.y2);
        }
    }
}

TEST_F(DevelopMaskBrush, TheHandlesAreThoseOfTheSelectedEntrysGradient)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kGradients);
    ASSERT_NE(tool, nullptr);
    CDevelopMaskStore* store = m_page->GetMaskStore();
    Drag(tool, POINT{30, 40}, POINT{60, 40});
    CDevelopBrushSelectionDlg* slots = Group(CDevelopSAGroup::kGradients)->GetList();
    ASSERT_NE(slots, nullptr);
    // Opens the next slot, which also selects it. From here on the store has to answer for entry
    // 1, which has no gradient yet.
    slots->Slots().OpenSlot(1);
    ASSERT_EQ(Group(CDevelopSAGroup::kGradients)->GetCurrentEntry(), 1);
    POINT from{}, to{};
    EXPECT_FALSE(store->GetSelectedGradientDrag(m_host.image->GetSize(), from, to));
    // Where entry 0's handle lies, entry 1 draws a gradient of its own.
    Drag(tool, POINT{30, 40}, POINT{90, 70});
    const AdjustmentLayers& list = m_page->GetCurrentSettings().TuningGradients;
    // Entry 0 still has its gradient and entry 1 has one of its own. Had the press taken entry 0's
    // handle, entry 1 would be empty.
    ASSERT_EQ(list.entries[0].strokes.size(), 1u);
    ASSERT_EQ(list.entries[1].strokes.size(), 1u);
    CGradientInstructions first(false), second(false);
    ASSERT_TRUE(first.FromText(list.entries[0].strokes[0]));
    ASSERT_TRUE(second.FromText(list.entries[1].strokes[0]));
    // Points are stored as fractions of the picture: 60 of 120 is 0.5 and 90 is 0.75, while 70 of
    // 80 rows is 0.875.
    EXPECT_NEAR(first.x1 * kWidth, 60, 1);
    EXPECT_NEAR(second.x1 * kWidth, 90, 1);
    EXPECT_NEAR(second.y1 * kHeight, 70, 1);
    ASSERT_TRUE(store->GetSelectedGradientDrag(m_host.image->GetSize(), from, to));
    EXPECT_NEAR(to.x, 90, 1);
}

TEST_F(DevelopMaskBrush, AMovedGradientAdjustsWhereItNowLies)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kGradients);
    ASSERT_NE(tool, nullptr);
    // Full at its start, gone past its end: moving the end right adjusts more of the middle.
    Drag(tool, POINT{10, 40}, POINT{40, 40});
    SetEntryExposure(CDevelopSAGroup::kGradients, 100);
    const CDIBPtr first = Render();
    // Both columns lie past the end at 40 and so start out plain; the move below has to reach
    // them.
    for (const int x : {50, 70})
        EXPECT_EQ(Level(first, x, 40), Level(m_plain, x, 40)) << x;
    // Presses on the end handle, so this moves the gradient and does not draw a second one.
    Drag(tool, POINT{40, 40}, POINT{110, 40});
    const CDIBPtr moved = Render();
    EXPECT_GT(Level(moved, 50, 40), Level(m_plain, 50, 40) + 20);
    // The gradient now runs from 10 to 110. Column 50 is 40 % of the way along and column 70 is 60
    // %, where less of the exposure is left, so the margin is smaller; column 12, next to the
    // start, has nearly all of it.
    EXPECT_GT(Level(moved, 70, 40), Level(m_plain, 70, 40) + 5);
    EXPECT_GT(Level(moved, 12, 40), Level(m_plain, 12, 40) + 40);
    EXPECT_EQ(Level(moved, 115, 40), Level(m_plain, 115, 40));
    // The values belong to the entry and outlast a new position.
    EXPECT_DOUBLE_EQ(m_page->GetCurrentSettings().TuningGradients.entries[0].Exposure, 1.0);
}

TEST_F(DevelopMaskBrush, StrokesStayThroughUndoAndComeBackWithTheSettingsText)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    Drag(tool, POINT{20, 40}, POINT{60, 40});
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    const CDIBPtr brushed = Render();
    std::u16string text;
    // Taken before the undo, so the text holds both the stroke and its exposure.
    m_page->GetXMLParameterString(text);

    // Undo takes the exposure back but never the stroke.
    m_page->Undo();
    ASSERT_EQ(m_page->GetCurrentSettings().TuningBrushes.entries[0].strokes.size(), 1u);

    // The same text on a page of its own (another session, or the settings pasted) paints the
    // same mask from the stroke and develops the same picture.
    auto other = MakePage(m_host);
    // The other page gets nothing but the text: no mask image is handed over, so the mask it
    // develops with has to be painted from the stroke.
    other->SetXMLParameterString(text);
    ASSERT_EQ(other->GetCurrentSettings().TuningBrushes.entries[0].strokes.size(), 1u);
    CDIBPtr reopened;
    ASSERT_TRUE(other->RenderFilteredImage(m_host.image, reopened, nullptr, nullptr));
    ASSERT_TRUE(reopened.IsValid());
    // Every third pixel both ways, 40 x 27 samples, compared for equality. A mask painted even
    // slightly differently would show.
    for (int x = 0; x < kWidth; x += 3)
        for (int y = 0; y < kHeight; y += 3)
            ASSERT_EQ(Level(reopened, x, y), Level(brushed, x, y)) << x << "," << y;

    // Settings copied with only the brushes: the strokes come along.
    auto third = MakePage(m_host);
    CDevelopParams parsed(0);
    ParseDevelopSettings(text, parsed);
    DevelopGroupMask brushes;
    // All groups are cleared first and one is set, so nothing else in the parsed settings reaches
    // the third page.
    brushes.SetAllTo(0);
    brushes.TuningBrushes = 1;
    third->SetDevelopSettings(parsed, &brushes);
    EXPECT_EQ(third->GetCurrentSettings().TuningBrushes.entries[0].strokes,
              m_page->GetCurrentSettings().TuningBrushes.entries[0].strokes);
}

TEST_F(DevelopMaskBrush, AFreshPictureIsUnchangedByItsEmptyEntries)
{
    // Opening the groups reports their slots; a picture nobody painted has nothing to save.
    StartMode(CDevelopSAGroup::kBrushes);
    StartMode(CDevelopSAGroup::kGradients);
    // Starting both modes has opened slots and chosen entries; none of that may count as an edit.
    EXPECT_FALSE(m_page->HasUnsavedChanges());
}

TEST_F(DevelopMaskBrush, PaintedMasksEqualTheEditModeBrushReplay)
{
    CAirbrushInstructions stroke;
    stroke.mode = 7;
    stroke.colour = 0xFFFFFF;
    stroke.opacity = 100;
    // The nib is stored as a share of width plus height: 12 pixels of 120 + 80 are 0.06. The
    // points are fractions of the width and the height, so (0.5, 0.6) is the pixel (60, 48).
    stroke.size = 12.0f / (kWidth + kHeight);
    stroke.softness = 0.5f;
    stroke.points = {{0.1f, 0.2f}, {0.3f, 0.25f}, {0.5f, 0.6f}, {0.52f, 0.61f}, {0.9f, 0.9f}};
    CAirbrushInstructions erase = stroke;
    // Black takes away what white painted. The eraser has the same nib and runs over the middle of
    // the path, so the mask depends on the order of the two strokes.
    erase.colour = 0;
    erase.points = {{0.3f, 0.25f}, {0.5f, 0.6f}};
    CDIBFactory::CreateInstance();
    CDIBPtr black = CDIBFactory::Acquire()->GetGreyDIB(kWidth, kHeight);
    // Both replays start from this buffer, so it is cleared explicitly; an unpainted mask is
    // black.
    std::memset(black->GetBits(), 0, black->GetImageSize());

    CDevelopStrokePainter painter;
    const CDIBPtr painted = painter.Replay(2, {stroke.ToText(), erase.ToText()}, black);
    ASSERT_TRUE(painted.IsValid());
    // The Edit-mode replay is run on a colour picture, so the black start is converted to 24 bits
    // for it and the result back to grey before the two are compared.
    CDIBPtr replayed = ConvertDIBPixelFormat(black, PF_RGB24, nullptr, nullptr, nullptr, 0);
    // White first, then the eraser, in the order in which the painter was given them.
    for (const CAirbrushInstructions* step : {&stroke, &erase}) {
        replayed = ReplayDrawingInstruction(u"Airbrush", replayed, step->ToText());
        ASSERT_TRUE(replayed.IsValid());
    }
    replayed = ConvertDIBPixelFormat(replayed, PF_GREY8, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(replayed.IsValid());
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Byte for byte: stored strokes have to give the same mask by either way.
            ASSERT_EQ(MaskAt(painted, x, y), MaskAt(replayed, x, y)) << x << "," << y;
            lit += MaskAt(painted, x, y) > 0;
        }
    // Two black masks would be equal as well, so some pixels must have been painted.
    EXPECT_GT(lit, 0);
}

TEST_F(DevelopMaskBrush, StoredStrokesThatDoNotReplayAreToldOnceAndTheOthersPaint)
{
    CAirbrushInstructions stroke;
    stroke.mode = 7;
    stroke.colour = 0xFFFFFF;
    stroke.opacity = 100;
    stroke.size = 0.05f;
    // Points from 20 % to 80 % of the width at half the height, which are columns 24 to 96 of row
    // 40. The probe at (60, 40) lies on the stroke, the one at (60, 5) far from it.
    for (int x = 20; x <= 80; ++x)
        stroke.points.push_back({x / 100.0f, 0.5f});
    CDevelopParams settings = m_page->GetCurrentSettings();
    settings.TuningBrushes.Active = 1;
    for (int i : {0, 1, 2}) {
        AdjustmentLayer& entry = settings.TuningBrushes.entries[static_cast<std::size_t>(i)];
        entry.Enabled = entry.Active = 1;
        entry.Exposure = 1.0;
        // Entry 0 gets a stroke that can be read, entries 1 and 2 a text that cannot. Two bad
        // entries are needed to show that they are reported together.
        entry.strokes = {i == 0 ? stroke.ToText() : u"not, a, stroke"};
    }
    orquil::window::CScriptedPromptService prompts;
    // Ends before the service it points to, as it is declared after it.
    orquil::window::CScopedPromptService scoped{&prompts};
    m_page->SetDevelopSettings(settings, nullptr);
    // One question for both bad entries. The good one is painted all the same, as the render below
    // shows.
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(26235));
    const CDIBPtr out = Render();
    EXPECT_GT(Level(out, 60, 40), Level(m_plain, 60, 40) + 20);
    EXPECT_EQ(Level(out, 60, 5), Level(m_plain, 60, 5));
    // Rendering again tells nothing more.
    Render();
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(DevelopMaskBrush, HealAndCloneStrokesOnTheRepairTabRetouchThePicture)
{
    // A dark spot at (60, 40) on the grey, a bright patch around (20, 40).
    CDIBPtr picture = GreyPicture();
    auto put = [&](int x, int y, int v) {
        BYTE* p = picture->GetScanLine(kHeight - 1 - y) + 3 * x;
        p[0] = p[1] = p[2] = static_cast<BYTE>(v);
    };
    // The spot covers 7 x 7 pixels, the same 49 that spotMean adds up and divides by.
    for (int y = 37; y <= 43; ++y)
        for (int x = 57; x <= 63; ++x)
            put(x, y, 10);
    for (int y = 30; y <= 50; ++y)
        for (int x = 10; x <= 30; ++x)
            put(x, y, 240);
    struct Case {
        bool clone;
        int low, high; ///< where the spot's mean ends up
    };
    // Healing has to bring the spot near the grey around it, which is about 95; cloning has to
    // bring it near the patch, which is 240. The two ranges do not overlap, so neither result can
    // pass for the other.
    const Case cases[] = {{false, 60, 130}, {true, 200, 255}};
    auto spotMean = [](const CDIBPtr& image) {
        int sum = 0;
        for (int y = 37; y <= 43; ++y)
            for (int x = 57; x <= 63; ++x)
                sum += Level(image, x, y);
        return sum / 49;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clone ? "clone" : "heal");
        m_host.image = picture;
        m_view->SetImage(picture);
        m_page = MakePage(m_host);
        const CDIBPtr before = Render();
        // The spot has to be dark to begin with, or the heal range would prove little.
        ASSERT_LT(spotMean(before), 40);
        m_page->SwitchToTab(CDevelopPage::kRepair);
        auto* spot = dynamic_cast<CDevelopSpotHealGroup*>(m_page->GetTab(CDevelopPage::kRepair)->FindGroup(u"Spot Heal"));
        ASSERT_NE(spot, nullptr);
        (c.clone ? spot->GetCloneButton() : spot->GetHealButton())->click();
        // A brush twice the spot's size: half of a quarter of the diagonal.
        spot->GetSlider(CDevelopSpotHealGroup::kSizeSlider)->SetValue(50);
        // The slider was set from code, so its value is sent on explicitly; the nib checked below
        // is what the store made of it.
        spot->SendBrushValues();
        auto* tool = dynamic_cast<CDevelopMaskTool*>(m_view->GetTool());
        ASSERT_NE(tool, nullptr);
        // Half of a quarter of the diagonal: 50 % of 36 is 18. This covers the 7 pixel spot with
        // room to spare.
        EXPECT_EQ(m_page->GetMaskStore()->RepairNibPixels(m_view->GetImage()->GetSize()), 18);
        EXPECT_EQ(tool->GetKind(), c.clone ? CDevelopMaskStore::kCloneKind : CDevelopMaskStore::kHealKind);
        if (c.clone)
            tool->OnRButtonDown(MK_RBUTTON, m_view->ImageToView(POINT{20, 40}));
        // The clone case has just marked its source with the right button. That has to come before
        // the stroke, which starts on the spot and copies from the bright patch.
        Drag(tool, POINT{58, 40}, POINT{62, 40});
        const CDevelopParams& settings = m_page->GetCurrentSettings();
        ASSERT_EQ(settings.CloneHeal.strokes.size(), 1u);
        EXPECT_EQ(settings.CloneHeal.Active, 1);
        const CDIBPtr after = Render();
        EXPECT_GE(spotMean(after), c.low);
        EXPECT_LE(spotMean(after), c.high);
        // Away from the stroke and its source nothing moved.
        EXPECT_EQ(Level(after, 100, 10), Level(before, 100, 10));
        // A retouch stroke is a step of the history.
        m_page->Undo();
        // One undo removes the stroke, and the next render shows the dark spot again: retouching
        // leaves the picture itself alone.
        EXPECT_TRUE(m_page->GetCurrentSettings().CloneHeal.strokes.empty());
        EXPECT_LT(spotMean(Render()), 40);
        m_page->SwitchToTab(CDevelopPage::kTune);
    }
    m_host.image = GreyPicture();
}

TEST_F(DevelopMaskBrush, ACloneStrokeShowsInThePreviewWhileItIsDraggedAndOnlyTheFinishedOneIsKept)
{
    // A bright patch around (20, 40) on the grey; the stroke at (58 ... 62, 40) clones it.
    ShowPicture(BrightPatchPicture());
    const CDIBPtr before = Render();
    // Below the 200 that the clone must reach, so the later comparisons can fail.
    ASSERT_LT(Level(before, 60, 40), 200);
    m_page->SwitchToTab(CDevelopPage::kRepair);
    auto* spot = dynamic_cast<CDevelopSpotHealGroup*>(m_page->GetTab(CDevelopPage::kRepair)->FindGroup(u"Spot Heal"));
    ASSERT_NE(spot, nullptr);
    spot->GetCloneButton()->click();
    spot->GetSlider(CDevelopSpotHealGroup::kSizeSlider)->SetValue(50);
    spot->SendBrushValues();
    auto* tool = dynamic_cast<CDevelopMaskTool*>(m_view->GetTool());
    ASSERT_NE(tool, nullptr);
    tool->OnRButtonDown(MK_RBUTTON, m_view->ImageToView(POINT{20, 40}));
    // Counted after the tool and its source are set up, so that the stroke alone accounts for any
    // new step.
    const std::size_t steps = m_page->GetHistory().Count();

    // The button is still down: the preview is asked for and shows the clone so far.
    const int previews = m_host.previews;
    // Pressed and moved without a release. Until the button comes up the stroke exists for the
    // preview alone: the settings and the history must both be untouched.
    tool->OnLButtonDown(MK_LBUTTON, m_view->ImageToView(POINT{58, 40}));
    tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{62, 40}));
    EXPECT_GT(m_host.previews, previews);
    EXPECT_GE(Level(Render(), 60, 40), 200) << "the live preview shows the cloned patch";
    EXPECT_TRUE(m_page->GetCurrentSettings().CloneHeal.strokes.empty()) << "nothing is kept before the release";
    EXPECT_EQ(m_page->GetHistory().Count(), steps);

    // The release keeps one stroke, one history step, and the picture shows it as before.
    tool->OnLButtonUp(0, m_view->ImageToView(POINT{62, 40}));
    ASSERT_EQ(m_page->GetCurrentSettings().CloneHeal.strokes.size(), 1u);
    // The whole drag is one step, however many moves it had.
    EXPECT_EQ(m_page->GetHistory().Count(), steps + 1);
    EXPECT_GE(Level(Render(), 60, 40), 200);

    // A stroke abandoned mid-drag (the brush switched off) leaves nothing in the preview.
    m_page->Undo();
    ASSERT_TRUE(m_page->GetCurrentSettings().CloneHeal.strokes.empty());
    // The undo has gone through the page's settings, so the tool is asked for again and not
    // assumed to be the same one.
    tool = dynamic_cast<CDevelopMaskTool*>(m_view->GetTool());
    ASSERT_NE(tool, nullptr);
    tool->OnLButtonDown(MK_LBUTTON, m_view->ImageToView(POINT{58, 40}));
    tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{62, 40}));
    EXPECT_GE(Level(Render(), 60, 40), 200);
    // Switches the repair brush off while the button is still down. No release follows, so this
    // call has to discard the unfinished stroke and its dabs.
    m_page->SetRepairBrushTool(FALSE, 12, nullptr, nullptr);
    EXPECT_LT(Level(Render(), 60, 40), 200);
    EXPECT_TRUE(m_page->GetCurrentSettings().CloneHeal.strokes.empty());
    m_page->SwitchToTab(CDevelopPage::kTune);
    m_host.image = GreyPicture();
}

TEST_F(DevelopMaskBrush, EveryRetouchStrokeIsOneStepNamedForItsBrushAndTheSwitchIsAnotherStep)
{
    ShowPicture(BrightPatchPicture());
    m_page->SwitchToTab(CDevelopPage::kRepair);
    auto* spot = dynamic_cast<CDevelopSpotHealGroup*>(m_page->GetTab(CDevelopPage::kRepair)->FindGroup(u"Spot Heal"));
    ASSERT_NE(spot, nullptr);
    // The group starts switched off; the first stroke has to switch it on, and the last undo has
    // to bring this state back.
    ASSERT_EQ(spot->GetEnabled(), 0);
    spot->GetCloneButton()->click();
    auto* tool = dynamic_cast<CDevelopMaskTool*>(m_view->GetTool());
    ASSERT_NE(tool, nullptr);
    tool->OnRButtonDown(MK_RBUTTON, m_view->ImageToView(POINT{20, 40}));
    const CDevelopUndoManager& history = m_page->GetHistory();
    const std::u16string clone = DevelopText(26898, u"Clone");
    for (int stroke = 1; stroke <= 2; ++stroke) {
        SCOPED_TRACE(stroke);
        // The first stroke also switches the group on: still one step, named for the brush.
        const int steps = history.Count();
        // The first stroke runs along row 40 and the second along row 50.
        Drag(tool, POINT{58, 40 + 10 * (stroke - 1)}, POINT{62, 40 + 10 * (stroke - 1)});
        ASSERT_EQ(m_page->GetCurrentSettings().CloneHeal.strokes.size(), static_cast<std::size_t>(stroke));
        EXPECT_EQ(spot->GetEnabled(), 1);
        ASSERT_EQ(history.Count(), steps + 1);
        // Position names the step the page is at, which after a new step is the newest.
        const CDevelopUndoManager::Snapshot& last = history.At(history.Position());
        EXPECT_EQ(last.kind, CDevelopUndoManager::kNamedOperation);
        EXPECT_EQ(last.name, clone);
    }

    // The header switch is a step of its own: undoing it keeps both strokes.
    const int steps = history.Count();
    spot->GetSwitch()->click();
    // Switching off makes the group inactive but keeps its strokes, so the undo can bring both
    // back by switching it on.
    EXPECT_EQ(m_page->GetCurrentSettings().CloneHeal.Active, 0);
    ASSERT_EQ(history.Count(), steps + 1);
    EXPECT_EQ(history.At(history.Position()).name, spot->GetGroupName());
    m_page->Undo();
    EXPECT_EQ(m_page->GetCurrentSettings().CloneHeal.Active, 1);
    EXPECT_EQ(m_page->GetCurrentSettings().CloneHeal.strokes.size(), 2u);
    // One undo more takes the second stroke, one more the first with the switch.
    m_page->Undo();
    EXPECT_EQ(m_page->GetCurrentSettings().CloneHeal.strokes.size(), 1u);
    m_page->Undo();
    EXPECT_TRUE(m_page->GetCurrentSettings().CloneHeal.strokes.empty());
    // The first stroke and the switching-on were recorded as one step, so undoing it takes both
    // away.
    EXPECT_EQ(spot->GetEnabled(), 0);
    m_page->SetRepairBrushTool(FALSE, 12, nullptr, nullptr);
    m_page->SwitchToTab(CDevelopPage::kTune);
    m_host.image = GreyPicture();
}

TEST_F(DevelopMaskBrush, AnAirbrushCloneStrokeHandedOverRetouchesThePictureAsARepairStroke)
{
    ShowPicture(BrightPatchPicture());
    const CDIBPtr before = Render();
    CDevelopMaskStore* store = m_page->GetMaskStore();

    // The airbrush's record: fractions of the view picture, a nib of 18 pixels.
    CRepairToolInstructions stroke;
    stroke.mode = CDevelopMaskStore::kCloneKind;
    // The store is handed a finished record and no mouse events. Its nib is a share of width plus
    // height: 18 of 200 is 0.09.
    stroke.size = 18.0f / (kWidth + kHeight);
    for (const int x : {58, 60, 62})
        stroke.points.push_back(InstructionPoint{static_cast<float>(x) / kWidth, 40.0f / kHeight});
    // The source lies in the middle of the bright patch, so a correct clone shows as a level near
    // 240 on the stroke.
    stroke.source = InstructionPoint{20.0f / kWidth, 40.0f / kHeight};
    stroke.start = InstructionPoint{60.0f / kWidth, 40.0f / kHeight};
    const SIZE view{kWidth, kHeight};

    CRepairToolInstructions other = stroke;
    other.mode = 8; // Edit mode's own clone: not a develop stroke
    // A record of another mode is refused and leaves the settings as they were; it is not
    // converted.
    EXPECT_FALSE(store->AddRepairStroke(other, view));
    EXPECT_TRUE(m_page->GetCurrentSettings().CloneHeal.strokes.empty());

    ASSERT_TRUE(store->AddRepairStroke(stroke, view));
    const CDevelopParams& settings = m_page->GetCurrentSettings();
    ASSERT_EQ(settings.CloneHeal.strokes.size(), 1u);
    EXPECT_EQ(settings.CloneHeal.Active, 1);
    CRepairToolInstructions kept;
    // The stroke is kept as text, so its numbers are read back and compared within a small
    // tolerance.
    ASSERT_TRUE(kept.FromText(settings.CloneHeal.strokes[0]));
    EXPECT_EQ(kept.mode, CDevelopMaskStore::kCloneKind);
    EXPECT_NEAR(kept.source.x, stroke.source.x, 1e-4);
    EXPECT_NEAR(kept.points.front().x, stroke.points.front().x, 1e-4);
    EXPECT_NEAR(kept.size, stroke.size, 1e-4);
    const CDIBPtr after = Render();
    EXPECT_GE(Level(after, 60, 40), 200) << "the bright patch was cloned over the stroke";
    EXPECT_EQ(Level(after, 100, 10), Level(before, 100, 10));
    m_page->Undo();
    EXPECT_TRUE(m_page->GetCurrentSettings().CloneHeal.strokes.empty());
    m_host.image = GreyPicture();
}

TEST_F(DevelopMaskBrush, TheRadialFeatherSliderTellsTheFramesDrawingToolItsValue)
{
    ASSERT_NE(StartMode(CDevelopSAGroup::kRadialGradients), nullptr);
    auto* radial =
        dynamic_cast<CRadialGradientControlsDlg*>(Group(CDevelopSAGroup::kRadialGradients)->GetToolControls());
    ASSERT_NE(radial, nullptr);
    // Starting the mode may already have sent commands; from here on the list holds what the
    // feather alone sends.
    m_host.commands.clear();
    radial->SetFeatherValue(65);
    radial->SendFeather();
    ASSERT_EQ(m_host.commands.size(), 1u);
    // Exactly one command, carrying the slider's value unchanged.
    EXPECT_EQ(m_host.commands[0], std::make_pair(22, 65));
}

TEST_F(DevelopMaskBrush, SwitchingAKindOnHandsThePainterWhatItsControlsShow)
{
    // A brush size and feathering kept from an earlier session, read as the controls are built.
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kBrushingRegistryKey);
    // ReadAlloc returns a buffer that the caller owns, null when there is no such value.
    std::unique_ptr<BYTE[]> keptNib(key.ReadAlloc(u"Nib width", nullptr));
    std::unique_ptr<BYTE[]> keptFeather(key.ReadAlloc(u"Feathering", nullptr));
    // The test writes under the current user's real key. If a value is already there it stops
    // here, before anything is overwritten or deleted.
    ASSERT_EQ(keptNib, nullptr) << "the test would overwrite a stored brush";
    ASSERT_EQ(keptFeather, nullptr);
    key.WriteInt(u"Nib width", 45);
    key.WriteInt(u"Feathering", 70);
    // Makes a new page, whose controls read the two values as they are built. The page from SetUp
    // was made before they were written and could not show them.
    ShowPicture(m_host.image);
    // Removed as soon as they have been read, so that an assertion failing further down does not
    // leave them behind.
    key.DeleteValue(u"Nib width");
    key.DeleteValue(u"Feathering");
    auto* brush = dynamic_cast<CBrushControlsDlg*>(Group(CDevelopSAGroup::kBrushes)->GetToolControls());
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->NibSlider()->GetValue(), 45);
    ASSERT_NE(StartMode(CDevelopSAGroup::kBrushes), nullptr);
    // The controls were filled without the user touching them, so no change message told the
    // store. Starting the mode is what hands the values over.
    EXPECT_EQ(m_page->GetMaskStore()->GetNibWidth(), 45);
    EXPECT_EQ(m_page->GetMaskStore()->GetFeather(), 70);

    // The radial feather the controls show (loaded from an entry) is the one the painter uses.
    auto* radial =
        dynamic_cast<CRadialGradientControlsDlg*>(Group(CDevelopSAGroup::kRadialGradients)->GetToolControls());
    ASSERT_NE(radial, nullptr);
    radial->SetFeatherValue(65);
    // The same for a value set on the controls while the mode is off: it has to reach the painter
    // when the mode starts.
    ASSERT_NE(StartMode(CDevelopSAGroup::kRadialGradients), nullptr);
    EXPECT_EQ(m_page->GetMaskStore()->GetRadialFeather(), 65);
}

TEST_F(DevelopMaskBrush, TheWheelOverThePictureSizesTheBrushInUse)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    auto* brush = dynamic_cast<CBrushControlsDlg*>(Group(CDevelopSAGroup::kBrushes)->GetToolControls());
    ASSERT_NE(brush, nullptr);
    const int nib = brush->NibSlider()->GetValue();
    // A wheel notch is 120, so 240 is two notches, and each is worth one step of the size.
    EXPECT_EQ(tool->OnMouseWheel(0, 240, POINT{10, 10}), 1);
    EXPECT_EQ(brush->NibSlider()->GetValue(), nib + 2);
    // Both have to change: the slider shows the size, but the store's value is the one painted
    // with.
    EXPECT_EQ(m_page->GetMaskStore()->GetNibWidth(), nib + 2);

    m_page->SwitchToTab(CDevelopPage::kRepair);
    auto* spot = dynamic_cast<CDevelopSpotHealGroup*>(m_page->GetTab(CDevelopPage::kRepair)->FindGroup(u"Spot Heal"));
    ASSERT_NE(spot, nullptr);
    // With the heal brush in use, the same wheel message has to reach the Spot Heal group's slider
    // and not the selective brush's.
    spot->GetHealButton()->click();
    auto* heal = dynamic_cast<CDevelopMaskTool*>(m_view->GetTool());
    ASSERT_NE(heal, nullptr);
    spot->GetSlider(CDevelopSpotHealGroup::kSizeSlider)->SetValue(50);
    spot->SendBrushValues();
    heal->OnMouseWheel(0, 240, POINT{10, 10});
    EXPECT_EQ(spot->GetSlider(CDevelopSpotHealGroup::kSizeSlider)->GetValue(), 52);
    // The brush paints at the new size: 52 % of a quarter of the view picture's diagonal (36).
    EXPECT_EQ(m_page->GetMaskStore()->RepairNibPixels(m_view->GetImage()->GetSize()), 19);
}

TEST_F(DevelopMaskBrush, TheOverlayShowsThePaintedEntryInItsColourOnPreviewsOnly)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    Drag(tool, POINT{20, 40}, POINT{60, 40});
    auto overlay = [this](int state) { SendOverlay(state); };
    // Red minus blue; the bytes are in the order blue, green, red. The picture is grey, so
    // anything clearly above 0 comes from the overlay.
    auto redness = [](const CDIBPtr& image, int x, int y) {
        const BYTE* p = image->GetScanLine(image->GetHeight() - 1 - y) + 3 * x;
        return static_cast<int>(p[2]) - p[0];
    };
    overlay(1);
    CDIBPtr shown = Render();
    EXPECT_GT(redness(shown, 40, 40), 30);
    // The overlay follows the painted mask, so a point 30 rows above the stroke keeps its grey.
    EXPECT_EQ(redness(shown, 40, 10), 0);
    // The developed picture itself never carries it.
    int complete = 0;
    // Taken while the overlay is still on, which is the point of the check: the previews carry the
    // colour and the proof must not.
    const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
    ASSERT_TRUE(proof.IsValid());
    // The lambda reads three bytes per pixel, which holds for 24 bits only.
    ASSERT_EQ(proof->GetBitCount(), 24);
    EXPECT_LT(std::abs(redness(proof, 40, 40)), 3);
    overlay(2);
    EXPECT_LT(std::abs(redness(Render(), 40, 40)), 3);
}

TEST_F(DevelopMaskBrush, ABrushMaskShownOverAPictureStillOwingItsFinishedRenderingSaysSoUntilItGoes)
{
    struct Case {
        const char* name;
        int kind;
        bool owed;
        bool hint;
    };
    // The hint needs both a brush and a rendering still owed; each of the other two cases lacks
    // one of them.
    const Case cases[] = {
        {"brush, finished rendering owed", CDevelopSAGroup::kBrushes, true, true},
        {"brush, rendering finished", CDevelopSAGroup::kBrushes, false, false},
        {"gradient, finished rendering owed", CDevelopSAGroup::kGradients, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_page = MakePage(m_host);
        // The host outlives the pages made in this loop, so a message left from the previous case
        // is cleared by hand.
        m_host.shownMessageId = 0;
        // Set on the session directly, before the mode starts, in place of a RAW picture that is
        // still waiting for its full rendering.
        m_page->GetDevelopSession().RawState().fullQualityDemosaicPending = c.owed;
        CDevelopMaskTool* tool = StartMode(c.kind);
        ASSERT_NE(tool, nullptr);
        Drag(tool, POINT{20, 40}, POINT{60, 40});
        SendOverlay(1);
        // The overlay is up in all three cases, so the hint's absence in two of them is not for
        // want of an overlay.
        ASSERT_TRUE(m_page->GetMaskStore()->IsMaskOverlayShown());
        EXPECT_EQ(m_host.IsScreenMessageShown(kMaskOverQuickRenderMessageId), c.hint);
        if (c.hint) {
            EXPECT_EQ(m_host.lastMessage, orquil::lang::LoadString(kMaskOverQuickRenderText));
            // The comparison above would also hold between two empty texts.
            EXPECT_FALSE(m_host.lastMessage.empty());
        }
        SendOverlay(2);
        EXPECT_FALSE(m_host.IsScreenMessageShown(kMaskOverQuickRenderMessageId));
    }
    // Leaving the brush list takes the hint away with its overlay.
    m_page = MakePage(m_host);
    m_host.shownMessageId = 0;
    m_page->GetDevelopSession().RawState().fullQualityDemosaicPending = true;
    ASSERT_NE(StartMode(CDevelopSAGroup::kBrushes), nullptr);
    SendOverlay(1);
    ASSERT_TRUE(m_host.IsScreenMessageShown(kMaskOverQuickRenderMessageId));
    // No message clears the overlay here; leaving the mode has to take the hint away by itself.
    m_page->GetTab(CDevelopPage::kTune)->SetSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes, false);
    EXPECT_FALSE(m_host.IsScreenMessageShown(kMaskOverQuickRenderMessageId));
}

TEST_F(DevelopMaskBrush, InvertingABrushedEntryRecordsOneInvertStepAndTurnsItsEffectOver)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    Drag(tool, POINT{20, 40}, POINT{60, 40});
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    const CDIBPtr brushed = Render();
    SendMessageW(m_page->GetMaskStore()->GetSafeHwnd(), kSelAdjInvert, 0, 0);
    const AdjustmentLayer& entry = m_page->GetCurrentSettings().TuningBrushes.entries[0];
    // For a brush the inversion is added to the entry's strokes as one more step, so a replay
    // paints first and inverts afterwards.
    ASSERT_EQ(entry.strokes.size(), 2u);
    EXPECT_EQ(entry.strokes.back(), u"Invert");
    // What was brushed is now plain and what was plain is brushed.
    const CDIBPtr inverted = Render();
    // The stroke must have had an effect before, or the equality on the next line would say
    // nothing about the inversion.
    EXPECT_NE(Level(brushed, 40, 40), Level(m_plain, 40, 40));
    EXPECT_EQ(Level(inverted, 40, 40), Level(m_plain, 40, 40));
    EXPECT_EQ(Level(brushed, 40, 5), Level(m_plain, 40, 5));
    EXPECT_GT(Level(inverted, 40, 5), Level(m_plain, 40, 5));
}

TEST_F(DevelopMaskBrush, InvertingAGradientTurnsItOverInItsRecording)
{
    // A linear gradient trades its ends; a radial one adjusts inside its circle instead of around it.
    for (const GradientSide& c : kGradientSides) {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(PlaceAdjustedGradient(c.kind, c.from, c.to), nullptr);
        ASSERT_EQ(GradientList(c.kind).entries[0].strokes.size(), 1u);
        // A copy, because the entry's text is about to be replaced.
        const std::u16string placed = GradientList(c.kind).entries[0].strokes[0];
        SendMessageW(m_page->GetMaskStore()->GetSafeHwnd(), kSelAdjInvert, 0, 0);
        ASSERT_EQ(GradientList(c.kind).entries[0].strokes.size(), 1u) << "still one gradient, not a stroke more";
        // The gradient is rewritten in place, unlike a brush entry, which gets an extra step.
        EXPECT_NE(GradientList(c.kind).entries[0].strokes[0], placed);
        const CDIBPtr inverted = Render();
        // The two probe points trade roles: for the linear gradient x 10 is now on the plain side
        // and x 100 gets the full exposure.
        EXPECT_EQ(Level(inverted, c.adjusted.x, c.adjusted.y), Level(m_plain, c.adjusted.x, c.adjusted.y));
        EXPECT_GT(Level(inverted, c.untouched.x, c.untouched.y), Level(m_plain, c.untouched.x, c.untouched.y) + 20);
        // Twice is the gradient as placed.
        SendMessageW(m_page->GetMaskStore()->GetSafeHwnd(), kSelAdjInvert, 0, 0);
        ASSERT_EQ(GradientList(c.kind).entries[0].strokes.size(), 1u);
        // The text itself comes back, not just the same effect, so inverting twice loses no
        // precision.
        EXPECT_EQ(GradientList(c.kind).entries[0].strokes[0], placed);
    }
    // An entry with no gradient yet has nothing to turn over.
    m_page = MakePage(m_host);
    ASSERT_NE(StartMode(CDevelopSAGroup::kGradients), nullptr);
    // The message reports 0 when it has done nothing, and no recording is made up for the empty
    // entry.
    EXPECT_EQ(SendMessageW(m_page->GetMaskStore()->GetSafeHwnd(), kSelAdjInvert, 0, 0), 0);
    EXPECT_TRUE(GradientList(CDevelopSAGroup::kGradients).entries[0].strokes.empty());
}

TEST_F(DevelopMaskBrush, TheBrushControlsShowTheMaskWhileHeldAndTakeB)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    Drag(tool, POINT{20, 40}, POINT{60, 40});
    // Values end the entry's automatic overlay.
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    CSelectiveAdjustmentControlsDlg* controls = Group(CDevelopSAGroup::kBrushes)->GetToolControls();
    const HWND store = m_page->GetMaskStore()->GetSafeHwnd();
    // Reads one fixed pixel, (40, 40) in the middle of the stroke, and gives red minus blue, so a
    // grey pixel counts as 0.
    auto red = [](const CDIBPtr& image) {
        const BYTE* p = image->GetScanLine(image->GetHeight() - 1 - 40) + 3 * 40;
        return static_cast<int>(p[2]) - p[0];
    };
    // The show-mask button down, then up (the controls pass it on as 10457).
    controls->WindowProc(kSelAdjButtonPress, CBrushControlsDlg::kShowMaskButton, 1);
    EXPECT_GT(red(Render()), 30);
    // The last argument is the button's state, 1 for down and 0 for up; the mask has to go as soon
    // as the button is up.
    controls->WindowProc(kSelAdjButtonPress, CBrushControlsDlg::kShowMaskButton, 0);
    EXPECT_LT(std::abs(red(Render())), 3);
    // B from inside the controls switches the brush off, and on again.
    SendMessageW(store, kSelAdjKeyB, 0, 0);
    // Mode 0 means that none is on, and the tool has left the view with it.
    EXPECT_EQ(m_page->GetTab(CDevelopPage::kTune)->GetSelectiveAdjustmentMode(), 0);
    EXPECT_EQ(m_view->GetTool(), nullptr);
    SendMessageW(store, kSelAdjKeyB, 0, 0);
    // The second B brings back the brushes, not merely some mode, and puts a tool on the view
    // again.
    EXPECT_EQ(m_page->GetTab(CDevelopPage::kTune)->GetSelectiveAdjustmentMode(), CDevelopSAGroup::kBrushes);
    EXPECT_NE(m_view->GetTool(), nullptr);
}

TEST_F(DevelopMaskBrush, HoldingSShowsTheMaskOfTheEntryBeingPainted)
{
    m_page->show();
    // Hands the event straight to the page, so the result does not depend on which window has the
    // focus. The answer tells whether the page took the key.
    auto key = [&](QEvent::Type type, bool repeat = false) {
        const QKeyEvent event(type, Qt::Key_S, Qt::NoModifier, QString(), repeat);
        return m_page->TakeDevelopKey(event);
    };
    auto red = [](const CDIBPtr& image) {
        const BYTE* p = image->GetScanLine(image->GetHeight() - 1 - 40) + 3 * 40;
        return static_cast<int>(p[2]) - p[0];
    };
    // Without mask editing S is taken and shows nothing.
    EXPECT_TRUE(key(QEvent::KeyPress));
    EXPECT_TRUE(key(QEvent::KeyRelease));
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    Drag(tool, POINT{20, 40}, POINT{60, 40});
    // Values end the entry's automatic overlay.
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    // Nothing is shown before S goes down, so the red that follows comes from the key.
    EXPECT_LT(std::abs(red(Render())), 3);
    EXPECT_TRUE(key(QEvent::KeyPress));
    EXPECT_GT(red(Render()), 30);
    // Holding a key sends further presses marked as repeats. They have to be taken without
    // switching the mask off.
    EXPECT_TRUE(key(QEvent::KeyPress, true));
    EXPECT_GT(red(Render()), 30);
    EXPECT_TRUE(key(QEvent::KeyRelease));
    EXPECT_LT(std::abs(red(Render())), 3);
    // A release after the mode went off still takes the mask away.
    EXPECT_TRUE(key(QEvent::KeyPress));
    StartMode(CDevelopSAGroup::kBrushes);
    // The mode ends while S is still down, so the release arrives with no mask being edited. It
    // must still be taken, or the mask would be back when the mode starts again.
    m_page->GetTab(CDevelopPage::kTune)->SetSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes, false);
    EXPECT_TRUE(key(QEvent::KeyRelease));
    StartMode(CDevelopSAGroup::kBrushes);
    EXPECT_LT(std::abs(red(Render())), 3);
    m_page->hide();
}

TEST_F(DevelopMaskBrush, TheModeLightsShowWhichKindsHaveSomethingPainted)
{
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    CDevelopTab* detail = m_page->GetTab(CDevelopPage::kDetail);
    auto lights = [](CDevelopTab* tab) {
        // The indicators are numbered 2 to 4, in the order brushes, linear gradients, radial
        // gradients.
        return std::vector<bool>{tab->IsModeIndicatorLit(2), tab->IsModeIndicatorLit(3), tab->IsModeIndicatorLit(4)};
    };
    const std::vector<bool> none{false, false, false};
    EXPECT_EQ(lights(tune), none);
    EXPECT_EQ(lights(detail), none);
    // A stroke with no values yet lights its kind alone.
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    Drag(tool, POINT{20, 40}, POINT{60, 40});
    EXPECT_EQ(lights(tune), (std::vector<bool>{true, false, false}));
    // The Detail tab has brushes of its own, so a stroke on the Tune tab must not light them.
    EXPECT_EQ(lights(detail), none);
    std::u16string text;
    m_page->GetXMLParameterString(text);

    // Settings that bring a stroke light it on another page; settings without any put it out.
    auto other = MakePage(m_host);
    EXPECT_EQ(lights(other->GetTab(CDevelopPage::kTune)), none);
    other->SetXMLParameterString(text);
    EXPECT_EQ(lights(other->GetTab(CDevelopPage::kTune)), (std::vector<bool>{true, false, false}));
    // Empty settings contain no strokes, and the lights have to follow the settings down as well
    // as up.
    other->SetXMLParameterString({});
    EXPECT_EQ(lights(other->GetTab(CDevelopPage::kTune)), none);
}

TEST_F(DevelopMaskBrush, HistoryStepsKeepNoMaskImages)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    Drag(tool, POINT{20, 40}, POINT{60, 40});
    SetEntryExposure(CDevelopSAGroup::kBrushes, 50);
    Drag(tool, POINT{20, 60}, POINT{60, 60});
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    ASSERT_GE(m_page->GetHistory().Count(), 2);
    // The current settings do hold a mask, so finding none in the steps shows that it was left out
    // on purpose and not that there was none to keep.
    ASSERT_TRUE(m_page->GetCurrentSettings().TuningBrushes.entries[0].mask.IsValid());
    // Every stroke paints a new mask of the picture's size; the steps would hold them all.
    CDevelopParams step(0);
    // A copy of the history is walked, so the page's own position does not move.
    CDevelopUndoManager history = m_page->GetHistory();
    // Each turn steps one back and writes that step's settings into the variable; the loop ends
    // when nothing is left to undo.
    while (history.Undo(step))
        EXPECT_FALSE(step.TuningBrushes.entries[0].mask.IsValid());
}

TEST_F(DevelopMaskBrush, ADetailBrushSharpensOnlyWhereItWasPainted)
{
    const CDIBPtr plain = PaintDetailStripes(100);
    const AdjustmentLayer& entry = m_page->GetCurrentSettings().DetailBrushes.entries[0];
    ASSERT_EQ(entry.strokes.size(), 1u);
    EXPECT_EQ(entry.Sharpness, 100);
    const CDIBPtr sharpened = Render();
    int changed = 0;
    // Counts the columns that differ among the 21 from 30 to 50. More than 5 are asked for and not
    // all, since some pixels may keep their level under sharpening.
    for (int x = 30; x <= 50; ++x)
        changed += Level(sharpened, x, 40) != Level(plain, x, 40);
    EXPECT_GT(changed, 5);
    for (int x = 0; x < kWidth; ++x)
        for (const int y : {5, 75})
            ASSERT_EQ(Level(sharpened, x, y), Level(plain, x, y)) << x << "," << y;
    m_host.image = GreyPicture();
}

TEST_F(DevelopMaskBrush, ADetailBrushWithNegativeSharpnessBlursOnlyWhereItWasPainted)
{
    // A radius of 5 pixels: the boxes stay inside the stroke's middle rows.
    const CDIBPtr plain = PaintDetailStripes(-25);
    ASSERT_EQ(m_page->GetCurrentSettings().DetailBrushes.entries[0].Sharpness, -25);
    const CDIBPtr blurred = Render();
    // Under the stroke the stripes' contrast falls; far from it nothing changes.
    const auto contrast = [](const CDIBPtr& image, int y) {
        int low = 255, high = 0;
        // Twelve columns are three full periods of the four pixel stripe pattern, so the brightest
        // and the darkest stripe are both in the range.
        for (int x = 34; x < 46; ++x) {
            low = std::min(low, Level(image, x, y));
            high = std::max(high, Level(image, x, y));
        }
        return high - low;
    };
    // Less than half of the plain contrast: the stripes under the brush must clearly have run
    // together.
    EXPECT_LT(contrast(blurred, 40), contrast(plain, 40) / 2);
    for (int x = 0; x < kWidth; ++x)
        for (const int y : {5, 75})
            ASSERT_EQ(Level(blurred, x, y), Level(plain, x, y)) << x << "," << y;
    m_host.image = GreyPicture();
}

TEST_F(DevelopMaskBrush, ALiveStrokeRendersOnlyTheRectangleUnderItsNewestDabsUntilItEnds)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    // The exposure is set before the stroke here, so the dabs have an effect to show while the
    // button is still down.
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    // The preview laid over the picture, as the edit manager lays it: whole, at full size.
    const CDIBPtr shown = Render();
    // The preview covers the whole picture at the same size, so a point has the same coordinates
    // in both.
    m_view->SetPreviewPlacement(RECT{0, 0, kWidth, kHeight});
    m_view->SetSecondaryImage(shown);
    CDevelopMaskStore* store = m_page->GetMaskStore();
    EXPECT_FALSE(store->IsLivePainting());

    tool->OnLButtonDown(MK_LBUTTON, m_view->ImageToView(POINT{20, 40}));
    for (int x = 24; x <= 36; x += 4)
        tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{x, 40}));
    // The preview as the four moves to 36 left it. The next move is the one examined, by comparing
    // with this.
    const CDIBPtr earlier = m_view->GetSecondaryImage();
    tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{40, 40}));
    ASSERT_TRUE(store->IsLivePainting());
    const RECT rect = store->GetLiveRect();
    // The newest dabs' area: around the pointer, well short of the picture or the stroke so far.
    EXPECT_LE(rect.left, 40);
    EXPECT_GT(rect.right, 40);
    EXPECT_LE(rect.top, 40);
    EXPECT_GT(rect.bottom, 40);
    // The stroke began at 20, so a rectangle that starts further right covers the newest dabs and
    // not the whole stroke.
    EXPECT_GT(rect.left, 20);
    EXPECT_LT(rect.right - rect.left, kWidth / 2);
    EXPECT_LT(rect.bottom - rect.top, kHeight / 2);
    // The live state belongs to the live render alone, never to the page's settings.
    EXPECT_FALSE(m_page->GetCurrentSettings().TuningBrushes.HasRepaintRect());

    // Each move re-renders the newest dabs' rectangle into the preview: the stroke shows as it is
    // painted, and nothing outside the rectangle is rendered again. The picture stays as it was.
    const CDIBPtr live = m_view->GetSecondaryImage();
    ASSERT_TRUE(live.IsValid());
    // The move has to put a new image on the view. Had it drawn into the same buffer, the
    // comparisons below would compare the image with itself.
    ASSERT_FALSE(live == earlier);
    EXPECT_TRUE(m_view->GetImage() == m_host.image);
    EXPECT_GT(Level(live, 40, 40), Level(earlier, 40, 40) + 20);
    EXPECT_GT(Level(earlier, 24, 40), Level(shown, 24, 40) + 20) << "the earlier moves' dabs";
    int changedOutside = 0;
    // The right and bottom edges do not belong to the rectangle, so a pixel at rect.right already
    // counts as outside.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) &&
                Level(live, x, y) != Level(earlier, x, y))
                ++changedOutside;
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(Level(live, 70, 40), Level(shown, 70, 40));

    // The button up ends it: the stroke is the entry's, the next preview renders whole.
    tool->OnLButtonUp(0, m_view->ImageToView(POINT{40, 40}));
    EXPECT_FALSE(store->IsLivePainting());
    const RECT none = store->GetLiveRect();
    // Either side being empty is enough for an empty rectangle.
    EXPECT_TRUE(none.right <= none.left || none.bottom <= none.top);
    ASSERT_EQ(m_page->GetCurrentSettings().TuningBrushes.entries[0].strokes.size(), 1u);
    const CDIBPtr whole = Render();
    ASSERT_EQ(whole->GetWidth(), kWidth);
    ASSERT_EQ(whole->GetHeight(), kHeight);
    EXPECT_GT(Level(whole, 20, 40), Level(shown, 20, 40) + 20);
    // The live rendering and the final one need not match to the last level, but the stroke must
    // not visibly jump when the button comes up.
    EXPECT_NEAR(Level(whole, 40, 40), Level(live, 40, 40), 2);
}

TEST_F(DevelopMaskBrush, ALiveStrokeOverAReducedPreviewRendersItsRectangleOnThePreview)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    // The edit manager renders a half-size source and stretches the preview over the picture.
    CDIBPtr half = CDIBFactory::Acquire()->GetDIB(kWidth / 2, kHeight / 2, 24);
    // Halves the picture by taking every second pixel of every second row: pixel x of the small
    // row comes from byte 6 * x of the large one.
    for (int y = 0; y < kHeight / 2; ++y) {
        BYTE* row = half->GetScanLine(y);
        const BYTE* from = m_host.image->GetScanLine(2 * y);
        for (int x = 0; x < kWidth / 2; ++x)
            std::memcpy(row + 3 * x, from + 6 * x, 3);
    }
    CDIBPtr shown;
    ASSERT_TRUE(m_page->RenderFilteredImage(half, shown, nullptr, nullptr));
    ASSERT_EQ(shown->GetWidth(), kWidth / 2);
    // The placement is given in picture coordinates, 120 x 80, while the image laid there is 60 x
    // 40. Each preview pixel thus stands for two picture pixels each way, and the live rectangle
    // has to be scaled to match.
    m_view->SetPreviewPlacement(RECT{0, 0, kWidth, kHeight});
    m_view->SetSecondaryImage(shown);

    tool->OnLButtonDown(MK_LBUTTON, m_view->ImageToView(POINT{80, 40}));
    tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{84, 40}));
    const CDIBPtr live = m_view->GetSecondaryImage();
    // The live render must not swap the reduced preview for one of another size.
    ASSERT_EQ(live->GetWidth(), kWidth / 2);
    // Picture point (82, 40) is preview point (41, 20); the left of the picture is untouched.
    EXPECT_GT(Level(live, 41, 20), Level(shown, 41, 20) + 20);
    EXPECT_EQ(Level(live, 10, 20), Level(shown, 10, 20));
    tool->OnLButtonUp(0, m_view->ImageToView(POINT{84, 40}));
}

TEST_F(DevelopMaskBrush, GradientsAndDetailBrushesPaintNothingLive)
{
    m_view->SetPreviewPlacement(RECT{0, 0, kWidth, kHeight});
    m_view->SetSecondaryImage(Render());
    // One case for each reason to paint nothing live: a gradient on the Tune tab, and a brush on
    // the Detail tab.
    const struct {
        int tab, kind;
    } cases[] = {{CDevelopPage::kTune, CDevelopSAGroup::kGradients}, {CDevelopPage::kDetail, CDevelopSAGroup::kBrushes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        m_page->GetTab(c.tab)->SetSelectiveAdjustmentMode(c.kind, true);
        auto* tool = dynamic_cast<CDevelopMaskTool*>(m_view->GetTool());
        ASSERT_NE(tool, nullptr);
        const CDIBPtr before = m_view->GetSecondaryImage();
        tool->OnLButtonDown(MK_LBUTTON, m_view->ImageToView(POINT{20, 40}));
        tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{60, 40}));
        EXPECT_FALSE(m_page->GetMaskStore()->IsLivePainting());
        // Still the very same image, so no move has rendered anything into the preview.
        EXPECT_TRUE(m_view->GetSecondaryImage() == before);
        tool->OnLButtonUp(0, m_view->ImageToView(POINT{60, 40}));
        // Leaves the mode before the next case switches on another one on a different tab.
        m_page->GetTab(c.tab)->SetSelectiveAdjustmentMode(c.kind, false);
    }
}

TEST_F(DevelopMaskBrush, ABrushSwitchedOffMidStrokeDropsItsLiveDabsFromThePreview)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    m_view->SetPreviewPlacement(RECT{0, 0, kWidth, kHeight});
    m_view->SetSecondaryImage(Render());
    tool->OnLButtonDown(MK_LBUTTON, m_view->ImageToView(POINT{20, 40}));
    tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{30, 40}));
    // The stroke must really be live at this moment, or switching off would have nothing to drop.
    ASSERT_TRUE(m_page->GetMaskStore()->IsLivePainting());
    const int previews = m_host.previews;
    // Ends the mode with the button still down. The unfinished stroke is discarded and not stored,
    // and as its dabs are already in the preview, a new preview has to be asked for.
    m_page->GetTab(CDevelopPage::kTune)->SetSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes, false);
    EXPECT_FALSE(m_page->GetMaskStore()->IsLivePainting());
    EXPECT_TRUE(m_page->GetCurrentSettings().TuningBrushes.entries[0].strokes.empty());
    EXPECT_GT(m_host.previews, previews) << "the preview is rendered again without the dabs";
}

namespace {

/// Which of the brush list's seven entries the store would draw an overlay for.
std::vector<int> ShownEntries(const CDevelopMaskStore& store, const DevelopMaskKey& key)
{
    // Asks about each entry in turn, so the result is in ascending order and can be compared as a
    // whole list.
    std::vector<int> shown;
    for (int e = 0; e < static_cast<int>(AdjustmentLayers::kEntries); ++e)
        if (store.IsOverlayShown(key, e))
            shown.push_back(e);
    return shown;
}

} // namespace

TEST_F(DevelopMaskBrush, OverlayCommandsShowAndHideEntriesByCodeAndMode)
{
    // Each case runs on a fresh store editing entry 0 of the tuning brushes, its overlay mode
    // unchosen; the commands are {code, entry, colour}.
    using Command = std::array<std::int32_t, 3>;
    const std::int32_t red = static_cast<std::int32_t>(RGB(255, 0, 0));
    const std::int32_t green = static_cast<std::int32_t>(RGB(0, 200, 0));
    const std::int32_t white = 0xFFFFFF;
    // Only the last command's answer is compared. The mode is 0 while the check was never touched,
    // 1 when it is set and 2 when it is cleared.
    struct Case {
        const char* what;
        std::vector<Command> commands;
        bool lastResult;
        std::vector<int> shown;
        int mode;
        COLORREF colour;
    };
    // Codes 1 and 2 set and clear the check, 3 and 4 show and hide an entry for a moment and leave
    // the mode alone. With entry 0 checked in green, a white 3 for it changes nothing, not even
    // the colour, and the 4 that follows does not hide it; unchecked, the same 3 shows it in
    // white. Code 2 hides entries shown by code 3 too, here 2 and 4. An unknown code answers false
    // and leaves all as it was.
    const Case cases[] = {
        {"check on", {{1, 0, green}}, true, {0}, 1, RGB(0, 200, 0)},
        {"check on then off", {{1, 0, green}, {2, 0, red}}, true, {}, 2, RGB(255, 0, 0)},
        {"S on the checked entry keeps the colour", {{1, 0, green}, {3, 0, white}}, true, {0}, 1, RGB(0, 200, 0)},
        {"S released on the checked entry", {{1, 0, green}, {3, 0, white}, {4, 0, white}}, true, {0}, 1,
         RGB(0, 200, 0)},
        {"S held, unchecked", {{3, 0, white}}, true, {0}, 0, 0xFFFFFF},
        {"S held and released, unchecked", {{3, 0, white}, {4, 0, green}}, true, {}, 0, RGB(0, 200, 0)},
        {"another entry shown for a moment", {{3, 2, green}}, true, {2}, 0, RGB(0, 200, 0)},
        {"another entry hidden again, checked", {{1, 0, red}, {3, 2, green}, {4, 2, green}}, true, {0}, 1,
         RGB(0, 200, 0)},
        {"another entry hidden again, unchecked", {{2, 0, red}, {3, 2, green}, {4, 2, green}}, true, {}, 2,
         RGB(0, 200, 0)},
        {"the check cleared hides every entry", {{3, 2, green}, {3, 4, green}, {2, 0, red}}, true, {}, 2,
         RGB(255, 0, 0)},
        {"an unknown code", {{1, 0, green}, {7, 0, red}}, false, {0}, 1, RGB(0, 200, 0)},
    };
    const DevelopMaskKey brushes{2, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A store of its own, apart from the one the page holds, so each case starts with nothing
        // shown and no mode chosen.
        CDevelopMaskStore store(m_page.get(), nullptr);
        store.SetActive(brushes, true);
        // The entry has values, so no hint shows it by itself.
        store.AddStrokeText(brushes, 0, u"Invert");
        bool result = false;
        for (const Command& command : c.commands)
            result = store.ApplyOverlayCommand(command.data(), &brushes);
        EXPECT_EQ(result, c.lastResult);
        EXPECT_EQ(ShownEntries(store, brushes), c.shown);
        EXPECT_EQ(store.GetOverlayMode(), c.mode);
        EXPECT_EQ(store.GetStrokeColour(), c.colour);
    }
}

TEST_F(DevelopMaskBrush, OverlayCommandsThatCannotActAreRefused)
{
    const DevelopMaskKey brushes{2, 2, 3};
    const std::int32_t show[3] = {3, 0, 0xFFFFFF};
    const std::int32_t hide[3] = {4, 0, 0xFFFFFF};
    CDevelopMaskStore store(m_page.get(), nullptr);
    EXPECT_FALSE(store.ApplyOverlayCommand(nullptr, &brushes));
    // S with nothing being edited.
    EXPECT_FALSE(store.ApplyOverlayCommand(show, &brushes));
    // Without a list the momentary commands have nothing to act on, and the null is refused, not
    // followed.
    EXPECT_FALSE(store.ApplyOverlayCommand(hide, nullptr));
    EXPECT_EQ(ShownEntries(store, brushes), std::vector<int>{});
    // The check is kept while nothing is edited and shows once the list is.
    const std::int32_t check[3] = {1, 0, static_cast<std::int32_t>(RGB(0, 0, 255))};
    // The check is a setting and not a momentary command, so it is accepted with no list at all.
    // It takes effect for entry 0 as soon as SetActive names one.
    EXPECT_TRUE(store.ApplyOverlayCommand(check, nullptr));
    store.SetActive(brushes, true);
    EXPECT_EQ(ShownEntries(store, brushes), std::vector<int>{0});
    // The overlay belongs to the list being edited; another list's key gets nothing, though the
    // check is on.
    EXPECT_EQ(ShownEntries(store, DevelopMaskKey{3, 2, 3}), std::vector<int>{});
}

TEST_F(DevelopMaskBrush, AStrokeEndsTheMomentaryOverlayWhenSWasLetGoDuringIt)
{
    CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
    ASSERT_NE(tool, nullptr);
    SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
    CDevelopMaskStore* store = m_page->GetMaskStore();
    const DevelopMaskKey brushes{2, 2, 3};
    // The key's release is told to the store through SetShowKeyDown alone, during the stroke, and
    // no hide command is sent. The end of the stroke has to notice it: with the check cleared and
    // the key up the overlay goes, with the key still down or the check set entry 0 stays shown.
    struct Case {
        const char* what;
        bool checked;
        bool keyDownAtEnd;
        std::vector<int> shownAfter;
    };
    const Case cases[] = {
        {"S still held", false, true, {0}},
        {"S let go mid-stroke", false, false, {}},
        {"S let go, the check on", true, false, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets or clears the check first. Clearing also takes away what the previous case left
        // shown.
        const std::int32_t mode[3] = {c.checked ? 1 : 2, 0, static_cast<std::int32_t>(RGB(255, 0, 0))};
        ASSERT_TRUE(store->ApplyOverlayCommand(mode, &brushes));
        const std::int32_t show[3] = {3, 0, static_cast<std::int32_t>(RGB(255, 0, 0))};
        ASSERT_TRUE(store->ApplyOverlayCommand(show, &brushes));
        store->SetShowKeyDown(true);
        const POINT a = m_view->ImageToView(POINT{20, 40});
        tool->OnLButtonDown(MK_LBUTTON, a);
        tool->OnMouseMove(MK_LBUTTON, m_view->ImageToView(POINT{60, 40}));
        // Changed between the move and the release, so the store finds the new key state when the
        // stroke ends.
        store->SetShowKeyDown(c.keyDownAtEnd);
        tool->OnLButtonUp(0, m_view->ImageToView(POINT{60, 40}));
        EXPECT_EQ(ShownEntries(*store, brushes), c.shownAfter);
        // The key is up again before the next case begins.
        store->SetShowKeyDown(false);
    }
}

TEST_F(DevelopMaskBrush, AFreshEntryShowsItsOverlayByItselfUntilItsValuesAreSet)
{
    struct Case {
        const char* what;
        bool grey;
        int chosenMode; // 0: the check never touched
        bool checkedOnOpen;
        bool shownOnOpen;
    };
    const Case cases[] = {
        {"a colour picture", false, 0, true, true},
        {"a grey picture", true, 0, false, false},
        {"the check already cleared", false, 2, false, false},
    };
    const DevelopMaskKey brushes{2, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the page is made, so the page meets the picture already as grey or colour.
        m_host.grey = c.grey;
        m_page = MakePage(m_host);
        CDevelopMaskStore* store = m_page->GetMaskStore();
        CSelectiveAdjustmentControlsDlg* controls = Group(CDevelopSAGroup::kBrushes)->GetToolControls();
        ASSERT_NE(controls, nullptr);
        if (c.chosenMode) {
            const std::int32_t mode[3] = {c.chosenMode, 0, static_cast<std::int32_t>(RGB(255, 0, 0))};
            // A choice made before the mode starts: a check that the user has cleared must not be
            // set again by a fresh entry.
            store->ApplyOverlayCommand(mode, &brushes);
        }
        CDevelopMaskTool* tool = StartMode(CDevelopSAGroup::kBrushes);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(controls->IsOverlayChecked(), c.checkedOnOpen);
        EXPECT_EQ(store->IsOverlayShown(brushes, 0), c.shownOnOpen);
        // Asking again must give the same answer as opening did, since nothing about the entry has
        // changed.
        EXPECT_EQ(store->UpdateOverlayAutoShow(), c.shownOnOpen);
        if (!c.shownOnOpen)
            continue;
        // A stroke with no values still shows where it went.
        Drag(tool, POINT{20, 40}, POINT{60, 40});
        const CDIBPtr painted = Render();
        const BYTE* p = painted->GetScanLine(painted->GetHeight() - 1 - 40) + 3 * 40;
        // No values are set yet, so the picture itself is undeveloped here and the red comes from
        // the overlay.
        EXPECT_GT(static_cast<int>(p[2]) - p[0], 30);
        // Values end the hint: the check goes off with it, and the entry is not offered again.
        SetEntryExposure(CDevelopSAGroup::kBrushes, 100);
        EXPECT_FALSE(controls->IsOverlayChecked());
        EXPECT_FALSE(store->IsOverlayShown(brushes, 0));
        // Back to 0, so the entry looks fresh again by its values. Opening the mode once more must
        // not offer the overlay a second time.
        SetEntryExposure(CDevelopSAGroup::kBrushes, 0);
        m_page->GetTab(CDevelopPage::kTune)->SetSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes, false);
        StartMode(CDevelopSAGroup::kBrushes);
        EXPECT_FALSE(store->UpdateOverlayAutoShow());
        EXPECT_FALSE(controls->IsOverlayChecked());
    }
    m_host.grey = false;
}

namespace {

/// A view tool that takes every press and counts what reaches it.
class CountingTool : public CEditViewTool {
public:
    // Returns the new count, which is never 0, so the view sees the press as taken. The count
    // stays 0 as long as the view keeps the mouse to itself.
    int OnLButtonDown(UINT, POINT) override { return ++presses; }
    int OnMouseMove(UINT, POINT) override { return ++moves; }
    int OnLButtonUp(UINT, POINT) override { return 1; }
    int presses = 0;
    int moves = 0;
};

} // namespace

// The same picture, view and page, with ways to send keys to the page and real mouse events to the
// view and to read what the view paints.
class DevelopViewKeys : public DevelopMaskBrush {
protected:
    bool Key(QEvent::Type type, int key, bool repeat = false)
    {
        // Handed to the page directly, so no keyboard focus is needed. The answer is whether the
        // page took the key.
        const QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        return m_page->TakeDevelopKey(event);
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), m_view->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        // sendEvent delivers at once, so the event can live on the stack and the view has reacted
        // when this returns.
        QApplication::sendEvent(m_view.get(), &event);
    }
    /// The blue, green, red bytes the view paints at a client point.
    QRgb Shown(QPoint at)
    {
        // Paints the whole view afresh before reading, so the pixel reflects the current state and
        // not an earlier paint. The alpha byte is masked off to compare colours alone.
        m_view->PaintInto(RECT{0, 0, m_view->width(), m_view->height()});
        return m_view->GetBackBuffer().pixel(at) & 0xFFFFFF;
    }
};

TEST_F(DevelopViewKeys, HoldingZShowsThePictureAsItWasLoadedAndLettingGoTheDevelopedOne)
{
    m_page->show();
    CDevelopParams brighter(0);
    m_page->GetDevelopSettings(brighter);
    brighter.Exposure.Active = 1;
    brighter.Exposure.Exposure = 1.0;
    m_page->SetDevelopSettings(brighter, nullptr);
    const CDIBPtr developed = Render();
    const POINT middle = m_view->ImageToView(POINT{kWidth / 2, kHeight / 2});
    const QPoint at(middle.x, middle.y);
    // Read before any preview is laid over the view, so this is the picture as it was loaded.
    const QRgb loaded = Shown(at);
    m_view->SetPreviewPlacement(RECT{0, 0, kWidth, kHeight});
    m_view->SetSecondaryImage(developed);
    const QRgb lighter = Shown(at);
    // The two states have to look different, or the steps below could not tell them apart.
    ASSERT_GT(qGreen(lighter), qGreen(loaded) + 20);

    struct Step {
        QEvent::Type type;
        bool repeat;
        QRgb shown;
    } const steps[] = {
        {QEvent::KeyPress, false, loaded},
        {QEvent::KeyPress, true, loaded}, // held
        {QEvent::KeyRelease, false, lighter},
        {QEvent::KeyPress, false, loaded}, // and again
        {QEvent::KeyRelease, false, lighter},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "type " << step.type << " repeat " << step.repeat);
        EXPECT_TRUE(Key(step.type, Qt::Key_Z, step.repeat));
        // Repeats while the key is held must not flip the view back; only the release does, and a
        // second press works like the first.
        EXPECT_EQ(Shown(at), step.shown);
    }
    // Ctrl+Z stays the undo.
    const QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(m_page->TakeDevelopKey(undo));
    // Ctrl+Z is taken as well but must not bring up the comparison, though it is the same key.
    EXPECT_FALSE(m_view->IsComparisonShown());
}

TEST_F(DevelopViewKeys, HoldingSpaceOverThePictureGivesTheHandThatDragsItWhateverTheTool)
{
    m_page->show();
    // Four times 120 x 80 is 480 x 320, in a view of 240 x 160, so there is room to scroll both
    // ways.
    m_view->SetZoom(4, 1); // larger than the view: it scrolls
    CountingTool tool;
    m_view->SetTool(&tool);
    const QPoint inside(60, 60);

    // Away from the view Space is taken but brings no hand.
    QCursor::setPos(m_view->mapToGlobal(QPoint(-50, -50)));
    // The key is taken wherever the pointer is, but the hand needs the pointer over the view.
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Space));
    EXPECT_FALSE(m_view->IsPanMode());
    EXPECT_TRUE(Key(QEvent::KeyRelease, Qt::Key_Space));

    QCursor::setPos(m_view->mapToGlobal(inside));
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Space));
    EXPECT_TRUE(m_view->IsPanMode());
    EXPECT_EQ(m_view->cursor().shape(), Qt::OpenHandCursor);
    // The page leaves repeats of Space untaken, unlike those of Z, and the hand stays as it is.
    EXPECT_FALSE(Key(QEvent::KeyPress, Qt::Key_Space, true)); // repeats go on

    const POINT before = m_view->GetScrollPosition();
    Mouse(QEvent::MouseButtonPress, inside, Qt::LeftButton);
    EXPECT_EQ(m_view->cursor().shape(), Qt::ClosedHandCursor);
    Mouse(QEvent::MouseMove, inside - QPoint(30, 20), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, inside - QPoint(30, 20), Qt::NoButton);
    const POINT after = m_view->GetScrollPosition();
    // The picture follows the pointer: moving 30 left and 20 up raises the scroll position by 30
    // and 20.
    EXPECT_EQ(after.x - before.x, 30);
    EXPECT_EQ(after.y - before.y, 20);
    EXPECT_EQ(m_view->cursor().shape(), Qt::OpenHandCursor);
    // The whole drag went to the hand and none of it to the tool, although the tool was on the
    // view throughout.
    EXPECT_EQ(tool.presses, 0);
    EXPECT_EQ(tool.moves, 0);

    // Let go: the tool has the mouse again and the picture stays where it was dragged.
    EXPECT_TRUE(Key(QEvent::KeyRelease, Qt::Key_Space));
    EXPECT_FALSE(m_view->IsPanMode());
    Mouse(QEvent::MouseButtonPress, inside, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, inside, Qt::NoButton);
    // The first press after the release of Space is the first one the tool sees.
    EXPECT_EQ(tool.presses, 1);
    EXPECT_EQ(m_view->GetScrollPosition().x, after.x);
    EXPECT_EQ(m_view->GetScrollPosition().y, after.y);
    // The tool is a local variable; the view must not keep a pointer to it after the test.
    m_view->SetTool(nullptr);
}

TEST_F(DevelopViewKeys, BackslashLaysTheThirdsOverThePictureAndTakesThemOff)
{
    m_page->show();
    const RECT picture = m_view->GetImageClientRect();
    const LONG third = picture.left + (picture.right - picture.left) / 3;
    // Both points are in the same row, ten pixels apart, and the picture has one level along a
    // row. Any difference between them is therefore the guide's.
    const QPoint onLine(third, picture.top + 5), offLine(third + 10, picture.top + 5);
    // Grabs the widget as it appears, with whatever is drawn over the picture.
    auto grabbed = [&](QPoint at) { return m_view->grab().toImage().pixel(at) & 0xFFFFFF; };
    const QRgb plain = grabbed(onLine);
    ASSERT_EQ(plain, grabbed(offLine));

    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Backslash));
    EXPECT_TRUE(m_view->IsViewGuideShown());
    EXPECT_NE(grabbed(onLine), plain);
    EXPECT_EQ(grabbed(offLine), plain);
    // Held or let go it stays; the next press takes it off.
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Backslash, true));
    // Unlike Z and Space this key is a switch: a press turns the guide over, while repeats and the
    // release are taken and change nothing.
    EXPECT_TRUE(Key(QEvent::KeyRelease, Qt::Key_Backslash));
    EXPECT_TRUE(m_view->IsViewGuideShown());
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Backslash));
    EXPECT_FALSE(m_view->IsViewGuideShown());
    EXPECT_EQ(grabbed(onLine), plain);
}

TEST_F(DevelopViewKeys, ZAndSpaceHeldAreLetGoWhenThePageGoes)
{
    m_page->show();
    // The pointer has to be over the picture, or Space would bring no hand that could be let go.
    QCursor::setPos(m_view->mapToGlobal(QPoint(60, 60)));
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Z));
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Space));
    ASSERT_TRUE(m_view->IsComparisonShown());
    ASSERT_TRUE(m_view->IsPanMode());
    // Their releases go elsewhere.
    m_page->hide();
    // No release has reached the page. Hiding it has to end both states itself, or the view would
    // be left comparing and panning with no key down.
    EXPECT_FALSE(m_view->IsComparisonShown());
    EXPECT_FALSE(m_view->IsPanMode());
    EXPECT_NE(m_view->cursor().shape(), Qt::OpenHandCursor);
}
