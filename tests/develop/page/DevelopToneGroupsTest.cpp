// The Tune tab's tone groups and the Detail tab's preview on a develop page over a fake session:
// the levels as the curve's end nodes, grey pictures, the Tone EQ band count, the split-tone
// balance, the detail preview's colours on the monitor and the detail groups' sliders.

#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopLightingGroup.h"
#include "develop/page/CDevelopPage.h"
#include "develop/page/CDevelopPreviewGroup.h"
#include "develop/page/CDevelopRedEyeGroup.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "imaging/DevelopSettingsText.h"
#include "core/CMultiMonitorColorManager.h"
#include "platform/registry/Registry.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "core/RegistrySettings.h"
#include "edit/develop/DevelopPresets.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "tests/support/TestApplication.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CurveControl.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DevelopToneGroupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        MakePage();
    }
    // The old page is destroyed before the new one attaches, so two pages never share the host.
    // Tests call this again when a page must be built after something has changed, such as a
    // stored value.
    void MakePage()
    {
        m_page.reset();
        m_page = std::make_unique<CDevelopPage>(nullptr, CDevelopPage::ProcessorMaker());
        m_page->AttachHost(&m_host);
        m_page->resize(300, 700);
    }
    CDevelopGroup* Group(int tab, const char16_t* name) { return m_page->GetTab(tab)->FindGroup(name); }

    // Declared before the page, so the host is destroyed after the page that is attached to it.
    orquil::test::FakeDevelopPageHost m_host;
    std::unique_ptr<CDevelopPage> m_page;
};

} // namespace

TEST_F(DevelopToneGroupsTest, TheCurvesLevelsActThroughTheCurvesEndNodes)
{
    // The render draws the curve: black and white only change the picture as its end nodes.
    auto* curves = dynamic_cast<CDevelopCurvesGroup*>(Group(CDevelopPage::kTune, u"Curves"));
    ASSERT_NE(curves, nullptr);
    constexpr double w = CDevelopCurvesGroup::kCurveWidth;
    // Levels run to 255 and the curve to 240 pixels, so white 128 gives 120.47 + 0.5, cut to pixel
    // 120, and the node lies at 120 / 240. Channel 0 is the composite curve; 1 and 3 are red and
    // blue.
    struct Case {
        int channel, black, white;
        double firstX, lastX;
    } const cases[] = {
        {0, 51, 204, 48 / w, 192 / w}, // int(v / 255 × 240 + 0.5)
        {1, 30, 255, 28 / w, 1.0},
        {3, 0, 128, 0.0, 120 / w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        // Default settings first, so that nodes and levels from the case before do not carry over.
        m_page->SetDevelopSettings(CDevelopParams(0), nullptr);
        curves->SelectChannel(c.channel);
        curves->SetLevels(c.black, 1.0, c.white);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        const DevelopChannelCurve& curve = c.channel == 0 ? out.ToneCurves.RGB
                                           : c.channel == 1 ? out.ToneCurves.R
                                                            : out.ToneCurves.B;
        // Setting levels moves the two end nodes and adds none.
        ASSERT_EQ(curve.NodeCount, 2);
        EXPECT_DOUBLE_EQ(curve.NodesX[0], c.firstX);
        EXPECT_DOUBLE_EQ(curve.NodesX[1], c.lastX);
        // The levels stay as set, though the control's pixels are coarser.
        EXPECT_EQ(curve.BlackPoint, c.black);
        EXPECT_EQ(curve.WhitePoint, c.white);
    }

    // An end node stays a pixel short of its neighbour.
    m_page->SetDevelopSettings(CDevelopParams(0), nullptr);
    curves->SelectChannel(0);
    // Pairs of x and y in the control's pixels: end nodes at x 0 and 240, with one between them at
    // 20.
    const std::int32_t three[] = {0, 160, 20, 120, 240, 0};
    curves->GetCurve()->WindowProc(CCM_SETPOINTS, 3, reinterpret_cast<LPARAM>(three));
    // The points were put in by message, so the test itself tells the group that the curve
    // changed.
    curves->OnCurveChanged();
    // Black 100 would put the first node at pixel 94, past the neighbour at 20, so it is held at
    // 19.
    curves->SetLevels(100, 1.0, 255);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    ASSERT_EQ(out.ToneCurves.RGB.NodeCount, 3);
    EXPECT_DOUBLE_EQ(out.ToneCurves.RGB.NodesX[0], 19 / w);

    // The composite curve's end nodes moved in the control set black and white; a colour's do not.
    const std::int32_t moved[] = {24, 160, 120, 80, 216, 0};
    // The way back from pixels to levels: 24 / 240 × 255 = 25.5, rounded to 26, and 216 gives
    // 229.5, rounded to 230. On green the same move leaves 0 and 255.
    for (const int channel : {0, 2}) {
        SCOPED_TRACE(channel);
        m_page->SetDevelopSettings(CDevelopParams(0), nullptr);
        curves->SelectChannel(channel);
        curves->GetCurve()->WindowProc(CCM_SETPOINTS, 3, reinterpret_cast<LPARAM>(moved));
        curves->OnCurveChanged();
        EXPECT_EQ(curves->GetBlackPoint()->value(), channel == 0 ? 26 : 0);
        EXPECT_EQ(curves->GetWhitePoint()->value(), channel == 0 ? 230 : 255);
        // The box and the stored settings are both checked, since one could follow the curve
        // without the other.
        m_page->GetDevelopSettings(out);
        const DevelopChannelCurve& curve = channel == 0 ? out.ToneCurves.RGB : out.ToneCurves.G;
        EXPECT_EQ(curve.BlackPoint, channel == 0 ? 26 : 0);
        EXPECT_EQ(curve.WhitePoint, channel == 0 ? 230 : 255);
    }
}

TEST_F(DevelopToneGroupsTest, AGreyPictureHasOnlyTheCompositeCurve)
{
    auto* curves = dynamic_cast<CDevelopCurvesGroup*>(Group(CDevelopPage::kTune, u"Curves"));
    ASSERT_NE(curves, nullptr);
    m_page->show();
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey);
        // Green is chosen before both pictures. The grey one must then move the choice to the
        // composite curve, and the colour one must leave it at index 2.
        curves->SelectChannel(2);
        // The host's answer changes before the new picture is loaded, so the page meets it in the
        // order a real change of picture has: unload, settings, load.
        m_host.grey = grey;
        m_page->OnImageUnloaded();
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
        EXPECT_EQ(curves->GetChannelList()->isVisibleTo(curves), !grey);
        EXPECT_EQ(curves->GetChannelList()->currentIndex(), grey ? 0 : 2);
        // Levels go to the chosen channel. For the grey picture that is the composite curve, which
        // gets 12; for the colour one it is green, so the composite's black point stays 0.
        curves->SetLevels(12, 1.0, 255);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.ToneCurves.RGB.BlackPoint, grey ? 12 : 0);
        // Not a RAW picture: no camera curves to choose.
        EXPECT_FALSE(curves->GetCurveSetList()->isVisibleTo(curves));
    }
    m_host.grey = false;
}

TEST_F(DevelopToneGroupsTest, ARightClickPutsALevelBackAndADoubleClickFindsIt)
{
    auto* curves = dynamic_cast<CDevelopCurvesGroup*>(Group(CDevelopPage::kTune, u"Curves"));
    ASSERT_NE(curves, nullptr);
    m_page->show();
    // Every colour runs from 40 to 200.
    CDIBFactory::CreateInstance();
    // 161 columns, so that 40 + x ends at exactly 200 in the last one.
    m_host.image = CDIBFactory::Acquire()->GetDIB(161, 4, 24);
    for (int y = 0; y < 4; ++y) {
        BYTE* row = m_host.image->GetScanLine(y);
        for (int x = 0; x < 161; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(40 + x);
    }
    // None of the three is at its default, so each right click below has something to put back.
    curves->SetLevels(20, 2.5, 230);
    const auto rightClick = [](QWidget* box) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4));
        QCoreApplication::sendEvent(box, &event);
    };
    rightClick(curves->GetGamma());
    EXPECT_DOUBLE_EQ(curves->GetGamma()->value(), 1.0);
    rightClick(curves->GetBlackPoint());
    EXPECT_EQ(curves->GetBlackPoint()->value(), 0);
    rightClick(curves->GetWhitePoint());
    EXPECT_EQ(curves->GetWhitePoint()->value(), 255);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.ToneCurves.RGB.BlackPoint, 0);
    EXPECT_DOUBLE_EQ(out.ToneCurves.RGB.Gamma, 1.0);
    // The curve's end node has to go back with the level, as the render reads the node.
    EXPECT_DOUBLE_EQ(out.ToneCurves.RGB.NodesX[0], 0.0);
    // A double click finds only the level clicked.
    QTest::mouseDClick(curves->GetBlackPoint()->findChild<QLineEdit*>(), Qt::LeftButton);
    // The darkest value in the picture is 40 and the brightest 200. White still being 255 after
    // the first double click shows that the levels are found one at a time.
    EXPECT_EQ(curves->GetBlackPoint()->value(), 40);
    EXPECT_EQ(curves->GetWhitePoint()->value(), 255);
    QTest::mouseDClick(curves->GetWhitePoint()->findChild<QLineEdit*>(), Qt::LeftButton);
    EXPECT_EQ(curves->GetWhitePoint()->value(), 200);
    m_host.image = CDIBPtr();
}

TEST_F(DevelopToneGroupsTest, SettingsWithABandCountTheToneEQCannotTakeGetTheUsersLastOne)
{
    // Settings whose count the bands cannot take (none stored, or too many) get the user's last one.
    {
        // The block closes the key once 7 is written, before the page is built.
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
        key.WriteInt(u"ToneEQ.NumPoints", 7);
    }
    // The page from SetUp was built before 7 was stored. This one is created with the value in
    // place.
    MakePage();
    // No bands, too many and too few.
    for (const int stored : {0, 10, 1}) {
        SCOPED_TRACE(stored);
        CDevelopParams settings(0);
        settings.Lighting.Active = 1;
        settings.Lighting.Mode = 1;
        settings.Lighting.ToneEQNumEQPoints = 3;
        // A count of 3 is accepted first. If the page merely kept its previous count when refusing
        // the next one, the result would be 3 and not the stored 7.
        m_page->SetDevelopSettings(settings, nullptr);
        settings.Lighting.ToneEQNumEQPoints = stored;
        m_page->SetDevelopSettings(settings, nullptr);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.Lighting.ToneEQNumEQPoints, 7);
    }
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    // The stored count outlives the test, so it is left at 5 for pages built later.
    key.WriteInt(u"ToneEQ.NumPoints", 5);
}

TEST_F(DevelopToneGroupsTest, ANewBandCountStartsItsBandsFlat)
{
    auto* lighting = dynamic_cast<CDevelopLightingGroup*>(Group(CDevelopPage::kTune, u"Lighting"));
    ASSERT_NE(lighting, nullptr);
    CDevelopParams settings(0);
    settings.Lighting.Active = 1;
    settings.Lighting.Mode = CDevelopLightingGroup::kToneEQ;
    settings.Lighting.ToneEQNumEQPoints = 5;
    // With both automatic curves off and the bands marked valid, the values below should be taken
    // as they are given.
    settings.Lighting.ToneEQIsAutoBrightenCurve = settings.Lighting.ToneEQIsAutoDarkenCurve = 0;
    settings.Lighting.curvesValid = 1;
    for (std::size_t i = 0; i < 5; ++i) {
        settings.Lighting.ToneEQBrighteningEQPoints[i] = 0.5;
        settings.Lighting.ToneEQDarkeningEQPoints[i] = 0.3;
    }
    m_page->SetDevelopSettings(settings, nullptr);
    // Without this check the test could pass on bands that were never loaded, as they would be
    // flat anyway.
    ASSERT_DOUBLE_EQ(lighting->GetBandValue(false, 0), 0.5);
    // The five bands' values stood for other tones than three bands have.
    lighting->SetBandCount(3);
    // Both sets of bands are read back through the page, so the zeros are in the settings and not
    // just on the sliders.
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.Lighting.ToneEQNumEQPoints, 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(out.Lighting.ToneEQBrighteningEQPoints[i], 0.0);
        EXPECT_DOUBLE_EQ(out.Lighting.ToneEQDarkeningEQPoints[i], 0.0);
    }
    // The sliders have to follow as well, or the next move would start from a position the
    // settings no longer hold.
    EXPECT_EQ(lighting->GetSliderPosition(CDevelopLightingGroup::kFirstDarkeningBand), 0);
    // The same count again changes nothing.
    const int steps = m_page->GetHistory().Count();
    // Counted in history steps: a repeated choice must not leave the user an undo step that
    // changes nothing.
    lighting->SetBandCount(3);
    EXPECT_EQ(m_page->GetHistory().Count(), steps);
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    key.WriteInt(u"ToneEQ.NumPoints", 5);
}

TEST_F(DevelopToneGroupsTest, TheSplitToneBalanceEndsWhereTheRenderDoes)
{
    // The render's shadow weight curve is centred at |balance| × 0.015 + 0.25: at ±50 it spans the
    // whole range, and beyond that nothing changes.
    CDevelopGroup* split = Group(CDevelopPage::kTune, u"Split Tone");
    ASSERT_NE(split, nullptr);
    // At 50 the centre is 0.75 + 0.25 = 1.0, the end of the range, so 80 is stored as 50 and -100
    // as -50. The 17 shows that values inside the limits pass unchanged.
    struct Case {
        int moved, stored;
    } const cases[] = {{50, 50}, {-50, -50}, {80, 50}, {-100, -50}, {17, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        split->MoveSlider(27602, c.moved);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.SplitTone.Balance, c.stored);
    }
    // Hues take both ends.
    for (const int hue : {0, 360}) {
        split->MoveSlider(27600, hue);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        // 360 is stored as 360 and not wrapped round to 0, though both are the same hue; otherwise
        // the slider would jump to its other end.
        EXPECT_EQ(out.SplitTone.HighlightsHue, hue);
    }
}

TEST(DevelopDetailPreviewColourTest, TheDetailPreviewIsShownThroughTheMonitorsProfileAsTheViewIs)
{
    orquil::test::EnsureApplication();
    CDIBFactory::CreateInstance();
    // The folder is declared before the screen that uses its path, so it is removed after the
    // screen is gone.
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    ASSERT_TRUE(screen.Screen());
    orquil::test::FakeDevelopPageHost host;
    host.raw = true;
    CDevelopPage page(nullptr, CDevelopPage::ProcessorMaker());
    page.AttachHost(&host);
    // The colour managers are handed over before the picture is loaded and before the preview gets
    // an image to convert.
    page.SetColorManagers(screen.managers, screen.managers, 1, 0);
    page.SetXMLParameterString({});
    page.OnImageLoaded();
    auto* preview = dynamic_cast<CDevelopPreviewGroup*>(page.GetTab(CDevelopPage::kDetail)->FindGroup(u"Detail Preview"));
    ASSERT_NE(preview, nullptr);
    // A saturated sRGB red lies inside a wide-gamut monitor's red: it is sent darker.
    const CDIBPtr red = CDIBFactory::Acquire()->GetDIB(8, 8, 24);
    // Pixels are stored blue, green, red, so the third byte makes this pure red.
    for (int y = 0; y < 8; ++y) {
        BYTE* row = red->GetScanLine(y);
        for (int x = 0; x < 8; ++x)
            row[3 * x] = 0, row[3 * x + 1] = 0, row[3 * x + 2] = 255;
    }
    preview->SetDetailImage(red);
    // What is read here is the image the view draws, after the conversion; the group's own image
    // is checked separately below.
    const QColor shown = preview->GetView()->GetShownImage().pixelColor(4, 4);
    // Full red of 255 has to come out clearly lower. An image shown without the monitor's profile
    // would still read 255.
    EXPECT_LT(shown.red(), 240);
    EXPECT_EQ(shown.blue(), 0);
    // The detail image itself stays as the render gave it.
    EXPECT_EQ(preview->GetDetailImage()->GetScanLine(0)[1], 0);
}

TEST_F(DevelopToneGroupsTest, TheNoiseSlidersThatCannotActAreDisabled)
{
    CDevelopGroup* noise = Group(CDevelopPage::kDetail, u"Noise Reduction");
    ASSERT_NE(noise, nullptr);
    CFancySlider* strength = noise->GetSlider(CDevelopNoiseReductionGroup::kLumaStrength);
    CFancySlider* colour = noise->GetSlider(CDevelopNoiseReductionGroup::kColor);
    ASSERT_NE(strength, nullptr);
    ASSERT_NE(colour, nullptr);
    CDevelopParams settings(0);
    // Strength only shapes the luminance reduction, so with that at zero it has nothing to act on.
    settings.NoiseReduction.Luma = 0.0;
    m_page->SetDevelopSettings(settings, nullptr);
    EXPECT_FALSE(strength->isEnabled());
    // The state must follow from two sides: a move of the luminance slider, and settings loaded
    // from outside. Each is tried with zero and with a value above it.
    noise->MoveSlider(CDevelopNoiseReductionGroup::kLuma, 30);
    EXPECT_TRUE(strength->isEnabled());
    noise->MoveSlider(CDevelopNoiseReductionGroup::kLuma, 0);
    EXPECT_FALSE(strength->isEnabled());
    settings.NoiseReduction.Luma = 0.4;
    m_page->SetDevelopSettings(settings, nullptr);
    EXPECT_TRUE(strength->isEnabled());
    // A grey picture has no colour noise; the next colour picture has.
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey);
        // Grey comes first and colour second, so the second pass proves that the slider is enabled
        // again and not just left as it was.
        m_host.grey = grey;
        m_page->OnImageUnloaded();
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
        EXPECT_EQ(colour->isEnabled(), !grey);
    }
}

TEST_F(DevelopToneGroupsTest, TheDetailSlidersReachEverySettingTheRenderReads)
{
    // The function in each row picks the one field its slider should reach. Positions are stored
    // unscaled: 15 on the radius slider is a radius of 15. The cast to int cuts a fraction, so the
    // comparison is in whole steps.
    struct Case {
        int tab;
        const char16_t* group;
        int slider, position;
        int (*stored)(const CDevelopParams&);
    } const cases[] = {
        {CDevelopPage::kDetail, u"Chromatic Aberration", 27664, 70,
         [](const CDevelopParams& p) { return static_cast<int>(p.ChromaticAberration.nDefringeColor); }},
        {CDevelopPage::kDetail, u"Chromatic Aberration", 27664, 1,
         [](const CDevelopParams& p) { return static_cast<int>(p.ChromaticAberration.nDefringeColor); }},
        {CDevelopPage::kDetail, u"Chromatic Aberration", 27663, 20,
         [](const CDevelopParams& p) { return static_cast<int>(p.ChromaticAberration.nDefringeRadius); }},
        {CDevelopPage::kDetail, u"Sharpening", 27641, 15,
         [](const CDevelopParams& p) { return static_cast<int>(p.Sharpening.Radius); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        CDevelopGroup* group = Group(c.tab, c.group);
        ASSERT_NE(group, nullptr);
        // The group is moved and the page is asked, so the value has to travel from the slider
        // through the group into the page's settings.
        group->MoveSlider(c.slider, c.position);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(c.stored(out), c.position);
    }
    // Stored settings come back on the slider.
    CDevelopParams settings(0);
    settings.ChromaticAberration.bActive = 1;
    settings.ChromaticAberration.nDefringeColor = 30;
    m_page->SetDevelopSettings(settings, nullptr);
    // The other direction: 30 in the settings must put the slider at 30, or the next change would
    // write back a stale position.
    EXPECT_EQ(Group(CDevelopPage::kDetail, u"Chromatic Aberration")->GetSliderPosition(27664), 30);
}

TEST_F(DevelopToneGroupsTest, RevertedEyesArePlacedThroughTheCurrentCrop)
{
    CDIBFactory::CreateInstance();
    m_host.image = CDIBFactory::Acquire()->GetDIB(600, 400, 24);
    // The picture came with one eye at a quarter of its width.
    CDevelopParams first(0);
    first.RedEye.Active = 1;
    first.RedEye.positions = {{0.25, 0.5}};
    first.RedEye.sizes = {0.01};
    first.RedEye.darkening = {0.5};
    std::u16string text;
    // The eye goes in as settings text before the load, because these become the initial settings
    // that reverting returns to.
    ASSERT_TRUE(WriteAllDevelopSettings(first, text));
    m_page->SetXMLParameterString(text);
    m_page->OnImageLoaded();
    auto* redEye = dynamic_cast<CDevelopRedEyeGroup*>(Group(CDevelopPage::kRepair, u"Red Eye"));
    ASSERT_NE(redEye, nullptr);
    ASSERT_EQ(redEye->GetEyeCount(), 1);
    // Then the left half was kept: the eye now lies in the middle of the developed picture.
    CDevelopParams cropped = m_page->GetCurrentSettings();
    cropped.Crop.Active = 1;
    cropped.Crop.Automatic = 0;
    cropped.Crop.Left = 0.0;
    cropped.Crop.Right = 0.5;
    cropped.Crop.Top = 0.0;
    cropped.Crop.Bottom = 1.0;
    // The eye is also moved away to 0.1, so that reverting has a position to restore.
    cropped.RedEye.positions = {{0.1, 0.5}};
    m_page->SetDevelopSettings(cropped, nullptr);
    ASSERT_EQ(redEye->GetViewRects().size(), 1u);
    redEye->RevertToInitialSettings();
    ASSERT_EQ(redEye->GetViewRects().size(), 1u);
    const FractionRect& view = redEye->GetViewRects()[0];
    // The restored eye at 0.25 lies at 0.25 / 0.5 = 0.5 of the cropped view. A stale position
    // would give 0.1 / 0.5 = 0.2, and one placed without the crop 0.25.
    EXPECT_NEAR((view.left + view.right) / 2, 0.5, 0.01);
    // Positions are fractions of the uncropped picture, so this one is 0.25 again whatever the
    // crop; the view rectangle alone depends on it.
    EXPECT_NEAR(redEye->GetPositions()[0].first, 0.25, 1e-9);
    // The crop itself stays.
    CDevelopParams out(0);
    // Reverting the red-eye group must leave the other groups' settings alone.
    m_page->GetDevelopSettings(out);
    EXPECT_DOUBLE_EQ(out.Crop.Right, 0.5);
    m_host.image = CDIBPtr();
}

namespace {

/// A session whose view takes the red-eye tool.
class RedEyeToolHost : public orquil::test::FakeDevelopPageHost {
public:
    // The host owns the tool and returns a bare pointer. The old tool is destroyed first, so
    // pointers to it end here; a kind other than red eye leaves the host with no tool and returns
    // null.
    CEditViewTool* SetViewTool(int kind) override
    {
        tool.reset();
        if (kind == CDevelopRedEyeGroup::kRedEyeToolKind)
            tool = std::make_unique<CDMMultiRedEyeTool>();
        return tool.get();
    }
    CEditViewTool* GetViewTool() override { return tool.get(); }
    void ClearViewTool() override { tool.reset(); }
    std::unique_ptr<CEditViewTool> tool;
};

} // namespace

TEST(DevelopRedEyeSwitchTest, TheHeaderSwitchTurnsTheEyesOnTheViewOnAndOff)
{
    orquil::test::EnsureApplication();
    RedEyeToolHost host;
    {
        CDevelopPage page(nullptr, CDevelopPage::ProcessorMaker());
        page.AttachHost(&host);
        // Opening the Repair tab is what makes the page ask the host for the red-eye tool, so the
        // tool can be looked up only after this.
        page.SwitchToTab(CDevelopPage::kRepair);
        auto* redEye = dynamic_cast<CDevelopRedEyeGroup*>(page.GetTab(CDevelopPage::kRepair)->FindGroup(u"Red Eye"));
        ASSERT_NE(redEye, nullptr);
        // This pointer is borrowed from the host and ends when the tool is cleared or replaced, so
        // it is not used after the tab changes below.
        auto* tool = dynamic_cast<CDMMultiRedEyeTool*>(host.tool.get());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->IsActive(), 0); // the group is off
        // The tool stays the same object; the switch changes whether it is active, not whether it
        // exists.
        redEye->SetEnabled(TRUE);
        EXPECT_EQ(tool->IsActive(), 1);
        redEye->SetEnabled(FALSE);
        EXPECT_EQ(tool->IsActive(), 0);
        page.SwitchToTab(CDevelopPage::kTune);
    }
}

TEST_F(DevelopToneGroupsTest, TheCurvesGroupKeepsTheLegacyCameraCurveMark)
{
    // The mark chooses the working space of older settings' camera curve.
    for (const int legacy : {1, 0}) {
        // Both values are tried, as a mark that is always written the same way would pass with one
        // of them.
        SCOPED_TRACE(legacy);
        CDevelopParams settings(0);
        settings.BrightnessContrastCurves.Active = 1;
        settings.BrightnessContrastCurves.UseLegacyCameraCurve = legacy;
        m_page->SetDevelopSettings(settings, nullptr);
        CDevelopParams out(0);
        // The result is filled with the opposite value first. If the group did not write the mark
        // at all, the wrong value would remain and the check would fail.
        out.BrightnessContrastCurves.UseLegacyCameraCurve = 1 - legacy;
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.BrightnessContrastCurves.UseLegacyCameraCurve, legacy);
    }
}
