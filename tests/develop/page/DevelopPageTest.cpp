// The develop page offscreen over a recording host: history, value mappings of the groups, the
// proof's size and completeness, presets and the settings menu, the tab states and auto collapse.

#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopPage.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "develop/CDevelopLightingSubgroupAdvanced.h"
#include "develop/CLCEToneEQCurveCtl.h"
#include "develop/LightingValues.h"
#include "develop/page/CDevelopLightingGroup.h"
#include "develop/page/CDevelopManagePresetsDlg.h"
#include "develop/page/CDevelopMaskStore.h"
#include "develop/page/CDevelopSpotHealGroup.h"
#include "develop/page/CDevelopRedEyeGroup.h"
#include "develop/page/CDevelopSAGroup.h"
#include "develop/page/CDevelopBlackAndWhiteGroup.h"
#include "develop/page/CDevelopAdvancedColorGroup.h"
#include "develop/AdvancedColorCurves.h"
#include "edit/pages/geometry/CustomRatioDialog.h"
#include "edit/CTabCtrlSetColors.h"
#include "edit/viewtools/CColorSelectTool.h"
#include "edit/viewtools/CDragTool.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "edit/viewtools/CGeometryCropTool.h"
#include "ui/ColorSchemes.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/controls/EditPanelButtons.h"
#include "ui/edits/CNumEdit.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"
#include "develop/page/DevelopCropRatios.h"
#include "develop/page/DevelopTexts.h"
#include "develop/page/DevelopRawSource.h"

#include "core/ColorProfiles.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include "edit/develop/CDevelopSession.h"
#include "edit/develop/DevelopPresets.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/RawDefaults.h"
#include "imaging/ColourBands.h"
#include "imaging/PixelFormatConverters.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/base/Text.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/frame/CTasksPane.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CurveControl.h"
#include "tests/support/ChildrenOfType.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <QMenu>
#include <QTabBar>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <chrono>
#include <thread>

namespace {

// The pixels are not set here, so a test that depends on them fills them itself. The factory is
// created on demand because a test may call this before any page exists.
CDIBPtr MakeImage(int width, int height, int bits = 24)
{
    CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire()->GetDIB(width, height, bits);
}

/// Answers a copy-sized image, or holds until cancelled.
class ScriptedProcessor : public CDevelopProcessorBase {
public:
    // The counter is borrowed and may be null. It is atomic because the proof runs its processor
    // on a worker thread while the test reads the count.
    explicit ScriptedProcessor(bool hold, std::atomic<int>* runs) : m_hold(hold), m_runs(runs) {}
    void SetRequest(const DevelopRequest& request) override { m_request = request; }
    CDIBPtr Run(CDIBPtr&, const CDIBPtr& input, CFilterParams& params) override
    {
        // The run is counted before it may hold, so a count of 0 proves that a proof was cancelled
        // before its processor was called at all.
        if (m_runs)
            ++*m_runs;
        if (m_hold) {
            // A progress answer of 0 means cancelled. Until then the thread yields, and the held
            // run ends with no image, as a cancelled development does. Without a progress function
            // the loop ends at once.
            while (params.progress && params.progress(params.progressUser, 0, 100) != 0)
                std::this_thread::yield();
            return CDIBPtr();
        }
        // The result has the input's size and 8 bits. Tests look at its identity and validity, not
        // at its pixels.
        return MakeImage(input->GetWidth(), input->GetHeight(), 8);
    }

private:
    bool m_hold;
    std::atomic<int>* m_runs;
    DevelopRequest m_request;
};

// Counts or lists what the page asks of its host and owns the tool on the view, so a test can look
// at the tool or send it events.
class RecordingHost : public orquil::test::FakeDevelopPageHost {
public:
    bool HandleEscape() override
    {
        // The call is counted whether or not the host takes the key, which lets a test tell a
        // declined Escape from one that was not passed on.
        ++escapes;
        return takesEscape;
    }
    void ShowFullScreenPreview() override { ++fullScreens; }
    void ZoomCommand(int code) override { zooms.push_back(code); }
    CEditViewTool* SetViewTool(int kind) override
    {
        // The old tool is destroyed before a new one is made, so there is one at most. A kind not
        // listed leaves the view without a tool and returns null. The caller's pointer is borrowed
        // and ends with the next SetViewTool or ClearViewTool.
        tool.reset();
        if (kind == CDevelopRedEyeGroup::kRedEyeToolKind)
            tool = std::make_unique<CDMMultiRedEyeTool>();
        if (kind == CDevelopBlackAndWhiteGroup::kDragToolKind)
            tool = std::make_unique<CDragTool>();
        if (kind == CDevelopCropGroup::kCropToolKind)
            tool = std::make_unique<CGeometryCropTool>();
        if (kind == CDevelopWhiteBalanceGroup::kColorPickerToolKind)
            tool = std::make_unique<CColorSelectTool>();
        return tool.get();
    }
    CEditViewTool* GetViewTool() override { return tool.get(); }
    void ClearViewTool() override { tool.reset(); }
    void SetToolCaption(const std::u16string& caption) override { captions.push_back(caption); }
    std::unique_ptr<CEditViewTool> tool;
    std::vector<std::u16string> captions;
    int escapes = 0;
    bool takesEscape = false;
    int fullScreens = 0;
    std::vector<int> zooms;
};

class DevelopPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
#ifdef ORQUIL_LANGUAGE_BUNDLE
        // The bundle is shared by the whole process and loaded once. A build without it still runs
        // these tests, which is why several of them carry a fallback text or skip.
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
#endif
        MakePage(false);
    }
    void MakePage(bool hold)
    {
        // The old page goes before the new one is built. What a page stores on the way is then
        // there for its successor to read, which the tests of remembered states rely on. The host
        // and its settings stay.
        m_page.reset();
        m_page = std::make_unique<CDevelopPage>(
            nullptr, [this, hold] { return std::make_unique<ScriptedProcessor>(hold, &m_runs); });
        m_page->AttachHost(&m_host);
        m_page->resize(300, 700);
    }
    // Looks a group up by its English name on the given tab. Tests check the result for null where
    // they depend on a cast or on the group's presence.
    CDevelopGroup* Group(int tab, const char16_t* name) { return m_page->GetTab(tab)->FindGroup(name); }
    /// The page shown with a column tall enough for every group, auto collapse as given.
    CDevelopTab* ShowTallTune(BOOL autoCollapse)
    {
        // Auto collapse is set before the page shows, and the events are processed afterwards so
        // that the sections have their final heights when the caller measures them.
        m_page->SetAutoCollapse(autoCollapse, FALSE);
        m_page->resize(300, 4000);
        m_page->show();
        QApplication::processEvents();
        return m_page->GetTab(CDevelopPage::kTune);
    }

    // The order of these three matters: the page is destroyed first, while the host it is attached
    // to and the counter its processors write to still exist.
    RecordingHost m_host;
    std::atomic<int> m_runs{0};
    std::unique_ptr<CDevelopPage> m_page;
};

TEST_F(DevelopPageTest, HistoryCoalescesOneGroupsChangesAndUndoRestoresValues)
{
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    CDevelopGroup* balance = Group(CDevelopPage::kTune, u"White Balance");
    ASSERT_NE(exposure, nullptr);
    ASSERT_NE(balance, nullptr);
    // A new page's history already holds one entry, the state it started from. The counts below
    // are that entry plus one for each step.
    ASSERT_EQ(m_page->GetHistory().Count(), 1);
    // isVisibleTo asks about the button within the page, so it works although the page itself is
    // not shown.
    EXPECT_FALSE(m_page->GetUndoButton()->isVisibleTo(m_page.get()));

    exposure->MoveSlider(27288, 50);
    exposure->MoveSlider(27289, 20); // the same group: one entry
    EXPECT_EQ(m_page->GetHistory().Count(), 2);
    EXPECT_TRUE(exposure->GetEnabled());
    // The slider counts hundredths of a stop, so position 50 is stored as 0.5.
    EXPECT_DOUBLE_EQ(m_page->GetCurrentSettings().Exposure.Exposure, 0.5);
    balance->MoveSlider(27294, 10); // another group: a second entry
    EXPECT_EQ(m_page->GetHistory().Count(), 3);
    balance->MoveSlider(27294, 10); // nothing changed: no entry
    EXPECT_EQ(m_page->GetHistory().Count(), 3);
    EXPECT_TRUE(m_page->GetUndoButton()->isVisibleTo(m_page.get()));
    std::u16string undo;
    EXPECT_TRUE(m_page->GetUndoText(undo));
    EXPECT_NE(undo.find(u"White Balance"), std::u16string::npos);

    // The first undo goes back to the state after the exposure changes, so only the tint returns
    // to 0.
    m_page->Undo();
    EXPECT_EQ(m_page->GetCurrentSettings().WhiteBalance.Tint, 0);
    EXPECT_EQ(balance->GetSliderPosition(27294), 0);
    // Both exposure sliders fall back in this one undo, since they share an entry.
    m_page->Undo();
    EXPECT_DOUBLE_EQ(m_page->GetCurrentSettings().Exposure.Exposure, 0.0);
    EXPECT_EQ(exposure->GetSliderPosition(27288), 0);
    EXPECT_FALSE(m_page->GetHistory().CanUndo());
    m_page->Redo();
    // The shared entry holds the last state of its run, so redo brings the second slider's 20 back
    // as well.
    EXPECT_EQ(exposure->GetSliderPosition(27289), 20);
    EXPECT_EQ(m_page->GetHistory().Count(), 3); // undo and redo add nothing

    // A replacement of the current entry neither renders nor grows the history.
    const int previews = m_host.previews;
    m_page->AddHistoryEntry(IDevelopCallback::kReplaceCurrent, u"x");
    EXPECT_EQ(m_host.previews, previews);
    EXPECT_EQ(m_page->GetHistory().Count(), 3);
}

TEST_F(DevelopPageTest, APageOnAnOutlivingSessionLeavesItsStateThereAndNeverReachesItAgain)
{
    auto session = std::make_unique<CDevelopSession>();
    // The session is passed as a plain pointer and stays owned by the test. That is what allows it
    // to be destroyed while the page lives on.
    auto page = std::make_unique<CDevelopPage>(
        nullptr, [this] { return std::make_unique<ScriptedProcessor>(false, &m_runs); }, session.get());
    page->AttachHost(&m_host);
    EXPECT_EQ(&page->GetDevelopSession(), session.get());
    page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27288, 50);
    // The text is taken before the page leaves, to compare with what the session holds afterwards.
    std::u16string text;
    page->GetXMLParameterString(text);

    // Leaving writes the settings into the session and parts the two: the session no longer names
    // the page, and the page answers with a different session from here on.
    page->LeaveDevelopSession();
    EXPECT_TRUE(session->HoldsDevelopSettings());
    EXPECT_EQ(session->GetSettingsText(), text);
    EXPECT_EQ(session->GetPage(), nullptr);
    EXPECT_NE(&page->GetDevelopSession(), session.get());

    // The page's window may go after the session: what it still does stays on its own.
    session.reset();
    // The outside session is gone by now. If the page still pointed at it, this call would write
    // into freed memory.
    page->SetRawMosaic(MakeImage(16, 12));
    EXPECT_TRUE(page->HasRawMosaic());
    // Leaving once more, now without an outside session, has to be harmless, as has the
    // destruction that follows.
    page->LeaveDevelopSession();
    page.reset();
}

TEST_F(DevelopPageTest, SelectiveMasksStayOutOfUndo)
{
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    exposure->MoveSlider(27288, 40);
    CDevelopParams withMask = m_page->GetCurrentSettings();
    withMask.TuningBrushes.Active = 1;
    // The mask narrows the loading to the brushes, so the exposure moved before is not touched by
    // it.
    DevelopGroupMask masks;
    masks.SetAllTo(0);
    masks.TuningBrushes = 1;
    m_page->SetDevelopSettings(withMask, &masks);
    // One undo is enough to take the slider back to 0, and the brush that came after the slider is
    // not part of what it restores.
    m_page->Undo();
    EXPECT_EQ(exposure->GetSliderPosition(27288), 0);
    EXPECT_EQ(m_page->GetCurrentSettings().TuningBrushes.Active, 1); // the brush stays
}

TEST_F(DevelopPageTest, GroupsMapSettingsToSliderPositionsAndBack)
{
    // White balance: slider positions to Kelvin and back.
    struct Kelvin {
        // Position 0 stands at 4990 K and the scale ends at 1850 and 50000 K. The listed pairs
        // have to hold in both directions.
        int position, kelvin;
    } const kelvins[] = {{0, 4990}, {10, 5118}, {-100, 1850}, {100, 50000}};
    for (const Kelvin& k : kelvins) {
        EXPECT_EQ(TemperatureFromPosition(k.position), k.kelvin) << k.position;
        EXPECT_EQ(PositionFromTemperature(k.kelvin), k.position) << k.kelvin;
    }
    EXPECT_EQ(PositionFromTemperature(60000), 100); // beyond the scale: its end

    struct Case {
        int tab;
        const char16_t* group;
        int slider;
        // The setting is written into fresh settings, so nothing of the case before it can leak
        // in.
        void (*set)(CDevelopParams&);
        int position;
        // Reads the value back after the slider has rounded it. Exposure 1.234 goes to position
        // 123 and comes back as 1.23; a sharpening amount of 100 goes to position 33 and comes
        // back as 99, since a position there is worth 3.
        double (*stored)(const CDevelopParams&);
        double expected;
    } const cases[] = {
        {0, u"Exposure", 27288, [](CDevelopParams& p) { p.Exposure.Exposure = 1.234; }, 123,
         [](const CDevelopParams& p) { return p.Exposure.Exposure; }, 1.23},
        {0, u"Exposure", 27293, [](CDevelopParams& p) { p.Exposure.HighlightRecovery = 0.29; }, 29,
         [](const CDevelopParams& p) { return p.Exposure.HighlightRecovery; }, 0.29},
        {0, u"Exposure", 27303, [](CDevelopParams& p) { p.Exposure.FillLight = 0.57; }, 57,
         [](const CDevelopParams& p) { return p.Exposure.FillLight; }, 0.57},
        {0, u"Exposure", 27383, [](CDevelopParams& p) { p.Exposure.ClarityStrength = 0.58; }, 58,
         [](const CDevelopParams& p) { return p.Exposure.ClarityStrength; }, 0.58},
        {0, u"Exposure", 27288, [](CDevelopParams& p) { p.Exposure.Exposure = -0.005; }, -1,
         [](const CDevelopParams& p) { return p.Exposure.Exposure; }, -0.01}, // halves away from zero
        {1, u"Sharpening", 27640, [](CDevelopParams& p) { p.Sharpening.Amount = 100; }, 33,
         [](const CDevelopParams& p) { return static_cast<double>(p.Sharpening.Amount); }, 99},
        {0, u"White Balance", 27292,
         [](CDevelopParams& p) {
             // While a balance is as shot its temperature is not used, so the flag has to be
             // cleared for the 5118 K to reach the slider.
             p.WhiteBalance.AsShot = 0;
             p.WhiteBalance.Temperature = 5118;
         },
         10,
         [](const CDevelopParams& p) { return static_cast<double>(p.WhiteBalance.Temperature); }, 5118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slider " << c.slider << " position " << c.position);
        CDevelopParams settings(0);
        c.set(settings);
        // Loading through the page and reading through the page covers both directions of the
        // group's mapping.
        m_page->SetDevelopSettings(settings, nullptr);
        CDevelopGroup* group = Group(c.tab, c.group);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetSliderPosition(c.slider), c.position);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_NEAR(c.stored(out), c.expected, 1e-12);
    }
}

TEST_F(DevelopPageTest, TheRotateGroupTurnsBothWaysAndSplitsTheStraightenAngle)
{
    int turn = 0;
    // Turning one way runs 0, 1, 2, -1 and back to 0, so a three-quarter turn is kept as -1 and
    // not as 3.
    for (int expected : {1, 2, -1, 0}) {
        turn = CDevelopRotateGroup::NextQuarterTurn(turn, true);
        EXPECT_EQ(turn, expected);
    }
    // The first loop ended at 0, so the opposite direction starts from there and runs -1, 2, 1, 0.
    for (int expected : {-1, 2, 1, 0}) {
        turn = CDevelopRotateGroup::NextQuarterTurn(turn, false);
        EXPECT_EQ(turn, expected);
    }
    auto* rotate = dynamic_cast<CDevelopRotateGroup*>(Group(CDevelopPage::kGeometry, u"Rotate"));
    ASSERT_NE(rotate, nullptr);
    struct Angle {
        double angle;
        // The coarse part counts steps of five degrees, the fine one tenths of a degree. -7.3 is
        // one step back and 23 tenths more; 12.46 is two steps and 24.6 tenths, rounded to 25.
        int coarse, fine;
    } const angles[] = {{-7.3, -1, -23}, {45.0, 9, 0}, {0.0, 0, 0}, {12.46, 2, 25}};
    for (const Angle& a : angles) {
        rotate->SetStraightenAngle(a.angle);
        EXPECT_EQ(rotate->GetCoarse(), a.coarse) << a.angle;
        EXPECT_EQ(rotate->GetFine(), a.fine) << a.angle;
    }
    // The text at angle 0 is the plain caption. Without a language bundle its English form is
    // expected instead.
    EXPECT_EQ(CDevelopRotateGroup::AngleText(0.0), orquil::lang::LoadString(26155).empty()
                                                       ? std::u16string(u"Straighten")
                                                       : orquil::lang::LoadString(26155));
    // The angle is put back to 0 first, so the quarter turn and the fine slider below start from a
    // known state.
    rotate->SetStraightenAngle(0.0);
    rotate->TurnQuarter(true);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.Rotation.Rotate90, 1);
    EXPECT_EQ(out.Rotation.Active, 1);
    // A fine move to the end carries into the next five-degree step.
    rotate->MoveSlider(CDevelopRotateGroup::kFineSlider, 50);
    EXPECT_EQ(rotate->GetCoarse(), 1);
    EXPECT_EQ(rotate->GetFine(), 0);
    m_page->GetDevelopSettings(out);
    EXPECT_DOUBLE_EQ(out.Rotation.StraightenAngle, 5.0);

    // The five-degree buttons go to the next whole step that way; from the fine stop at 45
    // degrees (count 8, fine +50) by five.
    struct Step {
        double from;
        bool atStop;
        int direction;
        // A button changes the coarse count by one and clears the fine part. -7.3 has the count
        // -1, so one up gives 0, and 2.3 has the count 0, so one down gives -5. At -40 the count
        // is at its end and stays. From the stop at 45 both directions end at 40.
        double to;
    } const steps[] = {{2.3, false, -1, -5.0}, {2.3, false, 1, 5.0},  {-7.3, false, 1, 0.0},
                       {-2.5, false, -1, -5.0}, {-40.0, false, -1, -40.0}, {40.0, true, 1, 40.0},
                       {40.0, true, -1, 40.0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.from << (s.atStop ? " at the stop" : "") << " by " << s.direction);
        rotate->SetStraightenAngle(s.from);
        // The stop can be reached only through the fine slider: at 40 the count is already 8, so
        // 50 tenths more stay in the fine part instead of carrying over.
        if (s.atStop) {
            rotate->MoveSlider(CDevelopRotateGroup::kFineSlider, 50);
            ASSERT_DOUBLE_EQ(rotate->GetStraightenAngle(), 45.0);
        }
        rotate->StepStraighten(s.direction);
        EXPECT_DOUBLE_EQ(rotate->GetStraightenAngle(), s.to);
        EXPECT_EQ(rotate->GetFine(), 0);
    }
}

TEST_F(DevelopPageTest, TheResetButtonAndTabMarksFollowTheDefaults)
{
    CDevelopGroup* noise = Group(CDevelopPage::kDetail, u"Noise Reduction");
    ASSERT_NE(noise, nullptr);
    EXPECT_FALSE(noise->GetResetButton()->isVisibleTo(noise));
    // A tab's state is 0 while its groups are at their defaults and 1 once one of them has moved.
    EXPECT_EQ(m_page->GetTabState(CDevelopPage::kDetail), 0);
    noise->MoveSlider(27652, 30);
    EXPECT_TRUE(noise->GetResetButton()->isVisibleTo(noise));
    EXPECT_EQ(m_page->GetTabState(CDevelopPage::kDetail), 1);
    // The mark belongs to the tab of the changed group, while the page's own reset button reacts
    // to a change on whichever tab.
    EXPECT_EQ(m_page->GetTabState(CDevelopPage::kTune), 0);
    EXPECT_TRUE(m_page->GetResetButton()->isVisibleTo(m_page.get()));
    // Resetting the one changed group has to clear the three signs together: its own button, its
    // tab's mark and the page's button.
    noise->ResetToDefaults();
    EXPECT_EQ(noise->GetSliderPosition(27652), 0);
    EXPECT_TRUE(noise->GetAtDefaults());
    EXPECT_FALSE(noise->GetResetButton()->isVisibleTo(noise));
    EXPECT_EQ(m_page->GetTabState(CDevelopPage::kDetail), 0);
    EXPECT_FALSE(m_page->GetResetButton()->isVisibleTo(m_page.get()));
}

TEST_F(DevelopPageTest, OnlyWhatDevelopsDifferentlyMovesTheTabsFromTheirDefaults)
{
    // A loaded picture is needed first, because the defaults compared with are those the page
    // works out for it.
    m_host.image = MakeImage(40, 30, 24);
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    CDevelopParams defaults = m_page->GetCurrentSettings();
    // Settings written by another version, a lighting curve to rebuild, a split tone switched on
    // with nothing to tone: all still the defaults.
    CDevelopParams settings = defaults;
    // The fields set from here to the overlay colour leave the developed picture as it is, so a
    // comparison field by field would report changes nobody can see.
    settings.Exposure.Version = 5;
    settings.Sharpening.Version = 6;
    settings.Crop.Version = 4;
    settings.Lighting.curvesValid = 0;
    settings.SplitTone.Active = 1;
    settings.TuningBrushes.overlayColor = 0x00FF00;
    m_page->SetDevelopSettings(settings, nullptr);
    EXPECT_TRUE(m_page->IsAtDefaults(nullptr, FALSE));
    EXPECT_EQ(m_page->GetTabState(CDevelopPage::kTune), 0);
    EXPECT_EQ(m_page->GetTabState(CDevelopPage::kDetail), 0);
    EXPECT_FALSE(m_page->GetResetButton()->isVisibleTo(m_page.get()));

    // A brush stroke painted on the Tune tab moves that tab from its defaults, though its sliders
    // stand at zero.
    settings = defaults;
    // Neither the group nor the entry is switched on here. The stroke alone is enough to move the
    // tab from its defaults.
    settings.TuningBrushes.entries[0].strokes = {u"0,0.5,0.5,0.6,0.5"};
    m_page->SetDevelopSettings(settings, nullptr);
    EXPECT_FALSE(m_page->IsAtDefaults(nullptr, FALSE));
    // A mask limits the question to the groups it names, so the same settings count as changed for
    // the Tune brushes and as default for the Detail ones.
    DevelopGroupMask brushes;
    brushes.TuningBrushes = 1;
    EXPECT_FALSE(m_page->IsAtDefaults(&brushes, FALSE));
    DevelopGroupMask detailBrushes;
    detailBrushes.DetailBrushes = 1;
    EXPECT_TRUE(m_page->IsAtDefaults(&detailBrushes, FALSE));
    EXPECT_EQ(m_page->GetTabState(CDevelopPage::kTune), 1);
    EXPECT_EQ(m_page->GetTabState(CDevelopPage::kDetail), 0);
    EXPECT_TRUE(m_page->GetResetButton()->isVisibleTo(m_page.get()));
}

TEST_F(DevelopPageTest, BrushStrokesAloneAreChangesToKeep)
{
    // Undo leaves the selective masks where they are, so strokes still on the picture once every
    // step is undone must count: otherwise leaving the picture or Done drops them without a word.
    const CDevelopParams initial = m_page->GetCurrentSettings();
    EXPECT_FALSE(m_page->HasUnsavedChanges());
    // Steps back to the start of the history, so that what remains different is what the history
    // does not cover.
    auto undoAll = [this] {
        while (m_page->GetHistory().CanUndo())
            m_page->Undo();
    };
    struct Case {
        const char* what;
        // Strokes count as a change only with both flags set. The last two cases carry the same
        // stroke as the first and differ from it in one flag each.
        int groupActive, entryActive;
        std::vector<std::u16string> strokes;
        BOOL changed;
    } const cases[] = {
        {"a stroke on an entry in use", 1, 1, {u"0,0.5,0.5,0.6,0.5"}, TRUE},
        {"the group switched on with no stroke", 1, 1, {}, FALSE},
        {"the stroked entry switched off", 1, 0, {u"0,0.5,0.5,0.6,0.5"}, FALSE},
        {"the group switched off", 0, 1, {u"0,0.5,0.5,0.6,0.5"}, FALSE},
    };
    using Member = AdjustmentLayers CDevelopParams::*;
    using Flag = std::int32_t DevelopGroupMask::*;
    // Pairs of a settings member and its mask flag, so that the same cases run for a Tune kind and
    // for a Detail kind of adjustment.
    const std::pair<Member, Flag> groups[] = {{&CDevelopParams::TuningBrushes, &DevelopGroupMask::TuningBrushes},
                                              {&CDevelopParams::DetailRadialGradients,
                                               &DevelopGroupMask::DetailRadialGradients}};
    for (const auto& group : groups)
        for (const Case& c : cases) {
            CDevelopParams settings = initial;
            AdjustmentLayers& layers = settings.*group.first;
            layers.Active = c.groupActive;
            // The entry is enabled and has an effect in each case, which leaves the flags and the
            // strokes as the only things that decide.
            layers.entries[0].Enabled = 1;
            layers.entries[0].Active = c.entryActive;
            layers.entries[0].Exposure = 0.5;
            layers.entries[0].strokes = c.strokes;
            DevelopGroupMask only;
            only.SetAllTo(0);
            only.*group.second = 1;
            m_page->SetDevelopSettings(settings, &only);
            undoAll();
            EXPECT_EQ(m_page->HasUnsavedChanges(), c.changed) << c.what;
            // The starting settings are put back through the same mask and undone again. This
            // clears the strokes for the next case and shows that taking them back counts as no
            // change.
            m_page->SetDevelopSettings(initial, &only);
            undoAll();
            EXPECT_FALSE(m_page->HasUnsavedChanges()) << c.what << ", taken back";
        }
}

TEST_F(DevelopPageTest, AGroupSwitchedToItsOwnStateRecordsNothing)
{
    CDevelopGroup* split = Group(CDevelopPage::kTune, u"Split Tone");
    // Both counts are kept, since switching a group to the state it is in should neither add a
    // step nor ask for a render.
    const int count = m_page->GetHistory().Count();
    const int previews = m_host.previews;
    split->SetEnabled(FALSE); // already off
    EXPECT_EQ(m_page->GetHistory().Count(), count);
    EXPECT_EQ(m_host.previews, previews);
    split->SetEnabled(TRUE);
    EXPECT_EQ(m_page->GetHistory().Count(), count + 1);
}

TEST_F(DevelopPageTest, TheProofIsScreenFittedOnlyForLargeRawPictures)
{
    struct Case {
        bool raw;
        int width, height, flags;
        // The smaller of 1920 / 7360 and 1080 / 4912 decides, here the height with about 0.22. The
        // other cases differ from the first in the final flag, in the size or in the RAW state,
        // and each of these alone gives full size.
        double zoom;
    } const cases[] = {
        {true, 7360, 4912, 0, 1080.0 / 4912.0}, // 36 MP on 1920 x 1080
        {true, 7360, 4912, CDevelopPage::kProofFinal, 1.0},
        {true, 6000, 4000, 0, 1.0},  // 24 MP: full size
        {false, 7360, 4912, 0, 1.0}, // not RAW: full size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " flags " << c.flags);
        // A new page for each case, with a processor that holds until it is cancelled, so a proof
        // cannot slip through as finished.
        MakePage(true);
        m_host.raw = c.raw;
        // An 8-bit picture keeps the test's memory small; the size is what counts.
        m_host.image = MakeImage(c.width, c.height, 8);
        // The grace period has to be set before the start. The worker then still waits while the
        // request is read, and the processor is not reached, as the run count of 0 below confirms.
        m_page->GetProofRenderer().SetGracePeriod(std::chrono::hours(1));
        m_page->StartProof(c.flags);
        ASSERT_TRUE(m_page->GetProofRenderer().IsRunning());
        DevelopRequest request;
        m_page->GetProofRenderer().GetRequest(request);
        EXPECT_DOUBLE_EQ(request.zoom, c.zoom);
        // Flag 8 never waits: the running proof is cancelled and nothing is complete.
        int complete = -1;
        const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofDoNotStart);
        EXPECT_FALSE(m_page->GetProofRenderer().IsRunning());
        EXPECT_TRUE(proof.IsNull());
        EXPECT_EQ(complete, 0);
        EXPECT_EQ(m_runs.load(), 0);
    }
    // The page goes first because it may still refer to the picture, and then the large picture is
    // released.
    m_page.reset();
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageTest, ALargeRawProofIsScreenFittedOnlyOnceItsMosaicIsDemosaiced)
{
    // Resampling a camera mosaic mixes the colours of its sites: the proof of one still owing
    // its demosaic develops it at full size.
    struct Case {
        bool demosaiced;
        double zoom;
    } const cases[] = {{false, 1.0}, {true, 1080.0 / 4912.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.demosaiced);
        MakePage(true);
        m_host.raw = true;
        // The host's picture is a mere 8 x 8. The size that decides about fitting is that of the
        // mosaic handed over below.
        m_host.image = MakeImage(8, 8);
        DevelopRawSource raw;
        raw.settings.mosaic = 0x16161616;
        m_page->SetRawSource(raw);
        const CDIBPtr source = MakeImage(7360, 4912); // 36 MP on 1920 x 1080
        // Flag 32 on the image tells the page that the demosaic has been done. The request then no
        // longer asks for one, and the proof may be fitted to the screen.
        if (c.demosaiced)
            source->AddFlags(32);
        m_page->SetRawMosaic(source);
        m_page->GetProofRenderer().SetGracePeriod(std::chrono::hours(1));
        m_page->StartProof(0);
        ASSERT_TRUE(m_page->GetProofRenderer().IsRunning());
        DevelopRequest request;
        m_page->GetProofRenderer().GetRequest(request);
        EXPECT_DOUBLE_EQ(request.zoom, c.zoom);
        // Zoom and demosaic flag go together: a request that still has to demosaic its input must
        // not be scaled down.
        EXPECT_EQ(request.demosaicInput, c.demosaiced ? 0 : 1);
        int complete = -1;
        EXPECT_TRUE(m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofDoNotStart).IsNull());
        EXPECT_EQ(m_runs.load(), 0);
    }
    m_page.reset();
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageTest, AFinishedProofIsCompleteAndReusedWhileNothingChanges)
{
    m_host.image = MakeImage(64, 48);
    int complete = -1;
    // No proof has been started before this call, so it starts one and waits for its end.
    const CDIBPtr first = m_page->GetDevelopedImageProof(&complete, 0);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(m_runs.load(), 1);
    // A shortage met by other work after the proof ended does not make it incomplete.
    CDIBFactory::Acquire()->SetLowMemory();
    const CDIBPtr again = m_page->GetDevelopedImageProof(&complete, 0);
    CDIBFactory::Acquire()->ClearLowMemory();
    // The same image comes back and the run count stays at 1, so nothing was developed a second
    // time.
    EXPECT_EQ(again, first);
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(m_runs.load(), 1);
    // A changed setting makes the finished proof stale, and the next request develops again.
    Group(CDevelopPage::kTune, u"Exposure")->MoveSlider(27288, 30);
    const CDIBPtr changed = m_page->GetDevelopedImageProof(&complete, 0);
    ASSERT_TRUE(changed.IsValid());
    EXPECT_NE(changed, first);
    EXPECT_EQ(m_runs.load(), 2);
}

TEST_F(DevelopPageTest, PresetsAreSavedListedAppliedAndRefusedByName)
{
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    exposure->MoveSlider(27288, 70);
    DevelopGroupMask all;
    all.SetAll();
    EXPECT_TRUE(m_page->SavePresetAs(u"Warm & Bright", all));
    // A backslash would split the registry key a preset is kept under, and an empty name names
    // nothing. Both are refused before anything is stored, as the list below shows.
    EXPECT_FALSE(m_page->SavePresetAs(u"a\\b", all));
    EXPECT_FALSE(m_page->SavePresetAs(u"", all));
    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Global), std::vector<std::u16string>{u"Warm & Bright"});

    {
        std::unique_ptr<QMenu> menu = m_page->BuildSettingsMenu();
        QAction* preset = nullptr;
        // Presets carry their number in the menu as the action's data, counted from 1. The same
        // number is what RunSettingsCommand takes below.
        for (QAction* action : menu->actions())
            if (action->data().toInt() == 1)
                preset = action;
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->text(), QStringLiteral("Warm && Bright")); // shown with its "&", not a mnemonic
        EXPECT_TRUE(preset->isChecked());                             // applying it would change nothing
    }
    // The reset takes the slider back to 0 and reports itself over the picture under the page's
    // own message id.
    m_page->ResetSettings();
    EXPECT_EQ(exposure->GetSliderPosition(27288), 0);
    EXPECT_EQ(m_host.lastMessage, orquil::lang::LoadString(27409));
    EXPECT_EQ(m_host.lastMessageId, CDevelopPage::kPageMessageId);
    {
        // The menu is built anew because its tick is worked out at that moment, from a comparison
        // of the preset with the current settings.
        std::unique_ptr<QMenu> menu = m_page->BuildSettingsMenu();
        for (QAction* action : menu->actions())
            if (action->data().toInt() == 1) {
                EXPECT_FALSE(action->isChecked());
            }
    }
    m_page->RunSettingsCommand(1);
    // The preset brings the 70 back, and the history's current entry is marked as an applied
    // preset, not as a slider change.
    EXPECT_EQ(exposure->GetSliderPosition(27288), 70);
    EXPECT_EQ(m_page->GetHistory().At(m_page->GetHistory().Position()).kind, IDevelopCallback::kPresetApplied);
}

TEST_F(DevelopPageTest, ThePreviousImagesSettingsAreKeptOnlyWhenChanged)
{
    EXPECT_FALSE(m_page->RememberAsPrevious()); // at its defaults
    {
        std::unique_ptr<QMenu> menu = m_page->BuildSettingsMenu();
        // The command that applies the previous picture's settings is greyed while none have been
        // remembered.
        for (QAction* action : menu->actions())
            if (action->data().toInt() == 27234) {
                EXPECT_FALSE(action->isEnabled());
            }
    }
    Group(CDevelopPage::kTune, u"Exposure")->MoveSlider(27289, 45);
    // What follows needs a text of the language bundle, so without one the test ends here as
    // skipped.
    if (orquil::lang::LoadString(27408).empty())
        GTEST_SKIP() << "no language bundle";
    EXPECT_TRUE(m_page->RememberAsPrevious());
    // The new page shares no members with the old one, so the settings can only come from where
    // RememberAsPrevious stored them.
    MakePage(false);
    EXPECT_TRUE(m_page->ApplyPreviousSettings());
    EXPECT_EQ(Group(CDevelopPage::kTune, u"Exposure")->GetSliderPosition(27289), 45);
}

TEST_F(DevelopPageTest, ExpandStatesSurviveARebuild)
{
    CTasksPane* pane = m_page->GetTab(CDevelopPage::kTune)->GetPane();
    ASSERT_GE(pane->GetGroupCount(), 3);
    // Auto collapse is off so that a click changes no section but the one clicked.
    m_page->SetAutoCollapse(FALSE, FALSE);
    pane->onCaptionClicked(1, Qt::NoModifier); // the second becomes the active group
    pane->onCaptionClicked(1, Qt::NoModifier); // and closes
    EXPECT_TRUE(pane->IsGroupCollapsed(1));
    // The states are kept by the old page and read by the new one. Section 0 is checked too, to
    // show that the collapsed state was not spread to the others.
    MakePage(false);
    pane = m_page->GetTab(CDevelopPage::kTune)->GetPane();
    EXPECT_TRUE(pane->IsGroupCollapsed(1));
    EXPECT_FALSE(pane->IsGroupCollapsed(0));
}

TEST_F(DevelopPageTest, TheActiveGroupIsTheOneLastTouchedAndComesBackByName)
{
    CTasksPane* pane = m_page->GetTab(CDevelopPage::kTune)->GetPane();
    ASSERT_GE(pane->GetGroupCount(), 4);
    const QString second = pane->GetGroupCaption(1);
    {
        // The last active group is named in any letter case.
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop\\GroupExpandStates");
        for (int i = 0; i < pane->GetGroupCount(); ++i)
            key.WriteInt(pane->GetGroupCaption(i).toStdU16String().c_str(), 1);
        // The name is written in lower case, so finding the group again shows that letter case is
        // ignored.
        key.WriteString(u"", second.toLower().toStdU16String().c_str());
    }
    MakePage(false);
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    pane = tune->GetPane();
    // Captures the pane by reference, so after a rebuild that reassigns the variable it looks into
    // the new page's pane.
    auto groupOf = [&](int section) { return dynamic_cast<CDevelopGroup*>(pane->GetGroupWindow(section)); };
    // Collects every highlighted section instead of the first, so a comparison with one number
    // also proves that no second one is marked.
    auto highlighted = [&] {
        std::vector<int> sections;
        for (int i = 0; i < pane->GetGroupCount(); ++i)
            if (pane->IsGroupSpecial(i))
                sections.push_back(i);
        return sections;
    };
    EXPECT_EQ(tune->GetActiveGroup(), groupOf(1));
    EXPECT_EQ(highlighted(), std::vector<int>{1});

    // A first click on an open group that is not the active one only activates it; a second
    // click closes it; a click on a closed one opens and activates it.
    pane->onCaptionClicked(0, Qt::NoModifier);
    EXPECT_FALSE(pane->IsGroupCollapsed(0));
    EXPECT_EQ(tune->GetActiveGroup(), groupOf(0));
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    // The section is now both open and active, which is why this second click closes it. Closing
    // does not take its active role away.
    pane->onCaptionClicked(0, Qt::NoModifier);
    EXPECT_TRUE(pane->IsGroupCollapsed(0));
    EXPECT_EQ(tune->GetActiveGroup(), groupOf(0));
    pane->onCaptionClicked(0, Qt::NoModifier);
    EXPECT_FALSE(pane->IsGroupCollapsed(0));

    // A change made in a group activates it, and the key names it for the next page.
    CDevelopGroup* exposure = tune->FindGroup(u"Exposure");
    ASSERT_NE(exposure, nullptr);
    // The section number is looked up by its window, so the check does not depend on where the
    // group stands in the column.
    const int exposureSection = [&] {
        for (int i = 0; i < pane->GetGroupCount(); ++i)
            if (groupOf(i) == exposure)
                return i;
        return -1;
    }();
    // Another section is made active first. Otherwise the slider's change would have nothing to
    // take the role from.
    pane->onCaptionClicked(1, Qt::NoModifier);
    exposure->MoveSlider(27289, 20);
    EXPECT_EQ(tune->GetActiveGroup(), exposure);
    EXPECT_EQ(highlighted(), std::vector<int>{exposureSection});
    MakePage(false);
    tune = m_page->GetTab(CDevelopPage::kTune);
    pane = tune->GetPane();
    EXPECT_EQ(tune->GetActiveGroup(), tune->FindGroup(u"Exposure"));

    // Without the named group, the first open one.
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop\\GroupExpandStates");
        key.WriteString(u"", u"No Such Group");
        // The first section is stored as closed, so the search for an open one has to pass it and
        // ends at the second.
        key.WriteInt(pane->GetGroupCaption(0).toStdU16String().c_str(), 0);
    }
    MakePage(false);
    tune = m_page->GetTab(CDevelopPage::kTune);
    pane = tune->GetPane();
    // The pane's first section took its closed state from the key, and the role therefore fell to
    // section 1.
    EXPECT_TRUE(pane->IsGroupCollapsed(0));
    EXPECT_EQ(tune->GetActiveGroup(), groupOf(1));
}

TEST_F(DevelopPageTest, TheGroupLastMadeActiveByAChangeOrAPressComesBackOnTheNextPage)
{
    // The press further down needs a page that is shown and laid out, since it aims by the group's
    // size.
    m_page->show();
    QApplication::processEvents();
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    CDevelopGroup* balance = tune->FindGroup(u"White Balance");
    ASSERT_NE(balance, nullptr);
    // No caption is clicked: a change, then a press, makes the active group.
    balance->MoveSlider(27294, 10);
    // The change alone makes the group active, and the check comes before the rebuild so that a
    // failure points to the right half.
    ASSERT_EQ(tune->GetActiveGroup(), balance);
    MakePage(false);
    tune = m_page->GetTab(CDevelopPage::kTune);
    EXPECT_EQ(tune->GetActiveGroup(), tune->FindGroup(u"White Balance"));
    m_page->show();
    QApplication::processEvents();
    // The last group of the column, pressed on.
    CDevelopGroup* last = tune->GetStackedGroups().back();
    ASSERT_NE(last, tune->FindGroup(u"White Balance"));
    const std::u16string lastName = last->GetGroupName();
    // Three pixels in from the lower right corner the press lands on the group's own background,
    // not on one of its controls.
    QTest::mousePress(last, Qt::LeftButton, Qt::NoModifier, QPoint(last->width() - 3, last->height() - 3));
    ASSERT_EQ(tune->GetActiveGroup(), last);
    MakePage(false);
    EXPECT_EQ(m_page->GetTab(CDevelopPage::kTune)->GetActiveGroup(),
              m_page->GetTab(CDevelopPage::kTune)->FindGroup(lastName));
}

TEST_F(DevelopPageTest, TheActiveGroupsBodyAndTheCaptionsTakeThePanelColoursAndFollowASchemeChange)
{
    // The colour scheme is shared by the whole process. It is set before the page is built, so
    // that the page starts with this scheme's colours.
    SetColorScheme(0);
    MakePage(false);
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    CTasksPane* pane = tune->GetPane();
    auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(tune->FindGroup(u"Advanced Color"));
    CDevelopGroup* exposure = tune->FindGroup(u"Exposure");
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(exposure, nullptr);
    auto body = [](const QWidget* w) { return w->palette().color(QPalette::Window); };
    // Captions start in the text colour; after a colour change the others stand a quarter towards
    // the pane's background.
    auto expectColours = [&](const char* when, bool dimmed) {
        const QColor text = CDevelopGroup::TextColor();
        const QColor background = EditTabColors::FromCurrentScheme().panel;
        const COLORREF normal = dimmed ? RGB((text.red() * 3 + background.red()) / 4, (text.green() * 3 + background.green()) / 4,
                                             (text.blue() * 3 + background.blue()) / 4)
                                       : RGB(text.red(), text.green(), text.blue());
        for (int i = 0; i < pane->GetGroupCount(); ++i) {
            EXPECT_EQ(pane->GetGroupTextColor(i, false), normal) << when << " section " << i;
            // The second colour of a caption stays the full text colour in both states; only the
            // normal one is dimmed.
            EXPECT_EQ(pane->GetGroupTextColor(i, true), RGB(text.red(), text.green(), text.blue())) << when;
        }
        for (CDevelopGroup* group : tune->GetStackedGroups())
            EXPECT_EQ(body(group), CDevelopGroup::BodyColor(group == tune->GetActiveGroup())) << when;
        // A subgroup has its group's colours.
        EXPECT_EQ(body(colour->GetBandSubgroup()), body(colour)) << when;
    };
    // If the active and the plain body had one colour, the comparisons below would pass without
    // proving anything.
    EXPECT_NE(CDevelopGroup::BodyColor(true), CDevelopGroup::BodyColor(false));

    tune->ActivateGroup(colour);
    EXPECT_TRUE(colour->HasActiveLook());
    expectColours("the colour group active", false);
    // Activating another group has to take the look away from the first. Two groups with the
    // active look would be visible in the loop over the bodies.
    tune->ActivateGroup(exposure);
    EXPECT_FALSE(colour->HasActiveLook());
    EXPECT_TRUE(exposure->HasActiveLook());
    expectColours("the exposure group active", false);

    // The frame tells every window of a system colour change; the groups and captions follow.
    const QColor before = CDevelopGroup::BodyColor(true);
    // Changing the scheme does not repaint the groups by itself. The message that the frame would
    // send is sent here by hand to each stacked group.
    SetColorScheme(2);
    ASSERT_NE(CDevelopGroup::BodyColor(true), before);
    for (CDevelopGroup* group : tune->GetStackedGroups())
        SendMessageW(group->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    expectColours("after the scheme changed", true);
    // The scheme is put back for the tests that run after this one.
    SetColorScheme(0);
}

TEST_F(DevelopPageTest, APressAnywhereOnAGroupMakesItTheActiveOne)
{
    m_page->show();
    QApplication::processEvents();
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    auto* balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(tune->FindGroup(u"White Balance"));
    auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(tune->FindGroup(u"Advanced Color"));
    CDevelopGroup* exposure = tune->FindGroup(u"Exposure");
    ASSERT_NE(balance, nullptr);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(exposure, nullptr);
    // The count is taken before the presses, to show at the end that none of them left a step in
    // the history.
    const int historyBefore = m_page->GetHistory().Count();
    // A control that changes no setting: the dropper's button, pressed and let go again.
    tune->ActivateGroup(exposure);
    QTest::mouseClick(balance->GetPickerButton(), Qt::LeftButton);
    EXPECT_EQ(tune->GetActiveGroup(), balance);
    // The second click lets the dropper go, so that the presses below are not made with its tool
    // on the picture.
    QTest::mouseClick(balance->GetPickerButton(), Qt::LeftButton);
    // The group's own background, and a control inside one of its subgroups.
    tune->ActivateGroup(exposure);
    QTest::mousePress(balance, Qt::LeftButton, Qt::NoModifier, QPoint(balance->width() - 3, balance->height() - 3));
    EXPECT_EQ(tune->GetActiveGroup(), balance);
    // The press lands on a subgroup, a window of its own inside the group, and the group around it
    // has to become the active one.
    QTest::mousePress(colour->GetBandSubgroup(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(tune->GetActiveGroup(), colour);
    EXPECT_EQ(m_page->GetHistory().Count(), historyBefore) << "activating changes no setting";
    m_page->hide();
}

TEST_F(DevelopPageTest, TheHeaderSwitchsTipSaysWhatAClickDoes)
{
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    ASSERT_NE(exposure, nullptr);
    ASSERT_NE(exposure->GetSwitch(), nullptr);
    const QString switchOn = DevelopQText(27286, u"Switch this group on");
    const QString switchOff = DevelopQText(27287, u"Switch this group off");
    // If both texts were equal, the checks of the tip below could not tell the two states apart.
    ASSERT_NE(switchOn, switchOff);
    // The tip names what a click would do, so a group that is on shows the text for switching off.
    EXPECT_EQ(exposure->GetSwitch()->toolTip(), exposure->GetEnabled() ? switchOff : switchOn);
    exposure->SetEnabled(TRUE);
    EXPECT_EQ(exposure->GetSwitch()->toolTip(), switchOff);
    // Loaded settings set it too.
    CDevelopParams settings(0);
    m_page->GetDevelopSettings(settings);
    settings.Exposure.Active = 0;
    // The settings go straight into the group, without the page, so the tip has to be updated by
    // the group's own loading.
    exposure->SetParameters(settings, nullptr);
    EXPECT_EQ(exposure->GetSwitch()->toolTip(), switchOn);
    EXPECT_EQ(exposure->GetResetButton()->toolTip(), DevelopQText(27285, u"Reset the group to its defaults"));
}

TEST_F(DevelopPageTest, TheGroupsStandInAColumnCentredInAWidePane)
{
    m_page->resize(800, 700);
    m_page->show();
    QApplication::processEvents();
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    CTasksPane* pane = tune->GetPane();
    ASSERT_GE(pane->GetGroupCount(), 2);
    const int visible = pane->viewport()->width();
    // A section is the group's fixed width plus 16 pixels, however wide the pane grows.
    const int column = CDevelopGroup::kWidth + 16;
    // The pane has to be clearly wider than the column, or centring could not be told from
    // filling.
    ASSERT_GT(visible, column + 40);
    for (int i = 0; i < pane->GetGroupCount(); ++i) {
        const QRect caption = pane->GetGroupCaptionRect(i);
        EXPECT_EQ(caption.width(), column) << i;
        // One pixel of tolerance covers the halves lost when odd widths are divided.
        EXPECT_NEAR(caption.center().x(), visible / 2, 1) << i;
    }
    // A narrow pane: the sections fill it less its margins.
    pane->resize(240, pane->height());
    ASSERT_LT(pane->viewport()->width(), column + 2 * pane->GetPaneMargin());
    const QRect caption = pane->GetGroupCaptionRect(0);
    EXPECT_EQ(caption.left(), pane->GetPaneMargin());
    EXPECT_EQ(caption.width(), pane->viewport()->width() - 2 * pane->GetPaneMargin());
}

TEST_F(DevelopPageTest, AutoCollapseClosesOnlyWhatNoLongerFitsFromTheBottomUp)
{
    CDevelopTab* tune = ShowTallTune(TRUE);
    CTasksPane* pane = tune->GetPane();
    const int count = pane->GetGroupCount();
    ASSERT_GE(count, 4);
    // The sections start closed, so the ones open afterwards are those clicked here.
    tune->CollapseAll();
    // A tall column holds them all: opening one closes nothing.
    for (int i = 0; i < 3; ++i)
        pane->onCaptionClicked(i, Qt::NoModifier);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(pane->IsGroupCollapsed(i)) << i;

    // In a short one the open sections close from the bottom up until the new one fits; the one
    // being opened stays.
    int needed = pane->GetPaneMargin();
    for (int i = 0; i < count; ++i)
        needed += pane->GetCaptionHeight() + pane->GetGroupSpacing() +
                  (i == 0 || i == 3 ? pane->GetGroupWindowHeight(i) + 2 : 0);
    // The part of the page's height that the pane does not get. It is added so that the pane
    // itself ends up with the height worked out above.
    const int around = m_page->height() - pane->GetClientHeight();
    m_page->resize(300, around + needed + 4); // room for the first and the fourth, no more
    QApplication::processEvents();
    ASSERT_LE(needed, pane->GetClientHeight());
    // Opening section 3 makes the column too tall. Section 2 closes, then section 1, and then it
    // fits, so section 0 is spared.
    pane->onCaptionClicked(3, Qt::NoModifier);
    EXPECT_FALSE(pane->IsGroupCollapsed(3));
    EXPECT_TRUE(pane->IsGroupCollapsed(2));
    EXPECT_TRUE(pane->IsGroupCollapsed(1));
    EXPECT_FALSE(pane->IsGroupCollapsed(0)) << "the top one still fits";
    // Shift turns it round: nothing closes.
    tune->CollapseAll();
    pane->onCaptionClicked(0, Qt::NoModifier);
    pane->onCaptionClicked(1, Qt::ShiftModifier);
    pane->onCaptionClicked(2, Qt::ShiftModifier);
    pane->onCaptionClicked(3, Qt::ShiftModifier);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(pane->IsGroupCollapsed(i)) << i;
    m_page->hide();
}

TEST_F(DevelopPageTest, AGroupThatGrowsClosesWhatNoLongerFitsFromTheBottomUp)
{
    // Both settings run through the same steps and differ in the last check alone: with auto
    // collapse off the column may grow past the pane.
    for (const BOOL autoCollapse : {TRUE, FALSE}) {
        MakePage(false);
        CDevelopTab* tune = ShowTallTune(autoCollapse);
        CTasksPane* pane = tune->GetPane();
        auto* exposure = dynamic_cast<CDevelopExposureGroup*>(tune->FindGroup(u"Exposure"));
        ASSERT_NE(exposure, nullptr);
        ASSERT_EQ(pane->GetGroupWindow(0), exposure);
        ASSERT_GE(pane->GetGroupCount(), 4);
        // Black and white hides the exposure's colour rows.
        exposure->SetTreatment(1);
        tune->CollapseAll();
        for (int i = 0; i < 3; ++i)
            pane->onCaptionClicked(i, Qt::NoModifier);
        // The height without the colour rows, kept to measure the growth against.
        const int shrunk = pane->GetGroupWindowHeight(0);
        // Room for the three open sections as they are, not for the colour rows.
        const int around = m_page->height() - pane->GetClientHeight();
        // The pane gets the height of its present content plus 4 pixels, so the three open
        // sections just fit.
        m_page->resize(300, around + pane->widget()->height() + 4);
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i)
            ASSERT_FALSE(pane->IsGroupCollapsed(i)) << i;

        // Back to colour: the hidden rows return and the open group gets taller without a click on
        // a caption.
        exposure->SetTreatment(0);
        // The growth has to exceed the 4 spare pixels, or nothing would need to close and the test
        // would show nothing.
        ASSERT_GT(pane->GetGroupWindowHeight(0), shrunk + 4);
        EXPECT_FALSE(pane->IsGroupCollapsed(0)) << "the group that grew stays open";
        EXPECT_FALSE(pane->IsGroupCollapsed(1)) << autoCollapse;
        EXPECT_EQ(pane->IsGroupCollapsed(2), autoCollapse != FALSE) << "the lowest open one closes first";
        m_page->hide();
    }
}

TEST_F(DevelopPageTest, TheViewNamesTheRetouchBrushWhileItPaints)
{
    // The expected caption follows the bundle where it is loaded and falls back to the English
    // text where it is not.
    const std::u16string brush = orquil::lang::LoadString(27738).empty() ? u"Retouch Brush"
                                                                          : orquil::lang::LoadString(27738);
    const std::u16string sheet = CDevelopPage::GetPageTitle();
    // The caption is set when the brush comes on, and the page's own title is put back when it
    // goes. The host's list records each call in order.
    m_page->SetRepairBrushTool(TRUE, CDevelopMaskStore::kHealKind, nullptr, nullptr);
    EXPECT_EQ(m_host.captions, std::vector<std::u16string>{brush});
    // Clone after heal is the same brush: no new caption.
    m_page->SetRepairBrushTool(TRUE, CDevelopMaskStore::kCloneKind, nullptr, nullptr);
    EXPECT_EQ(m_host.captions.size(), 1u);
    m_page->SetRepairBrushTool(FALSE, 12, nullptr, nullptr);
    EXPECT_EQ(m_host.captions, (std::vector<std::u16string>{brush, sheet}));
    m_page->SetRepairBrushTool(FALSE, 12, nullptr, nullptr);
    EXPECT_EQ(m_host.captions.size(), 2u) << "off again changes nothing";
    // A mask taken up ends the brush, and its caption.
    m_page->SetRepairBrushTool(TRUE, CDevelopMaskStore::kHealKind, nullptr, nullptr);
    // Taking up a mask ends the brush without a call to SetRepairBrushTool, so the page has to put
    // the title back on this way too. The list grows by brush and title together.
    m_page->SetActiveMask(DevelopMaskKey{2, 2, 3}, TRUE, nullptr);
    EXPECT_EQ(m_host.captions, (std::vector<std::u16string>{brush, sheet, brush, sheet}));
    // The mask is let go again, so the page is not destroyed in the middle of it.
    m_page->SetActiveMask(DevelopMaskKey{2, 2, 3}, FALSE, nullptr);
}

TEST_F(DevelopPageTest, TheHistogramGroupShowsTheClippedShares)
{
    struct Case {
        // A share between 0 and a hundredth of a per cent is written as less than that: 0.00005 is
        // 0.005 %. Zero and a negative share give an empty text, so nothing shows where nothing
        // clips.
        double fraction;
        const char16_t* text;
    } const cases[] = {{0.00005, u"< 0.01%"}, {0.25, u"25.00%"}, {0.0, u""}, {-1.0, u""}, {1.0, u"100.00%"}};
    for (const Case& c : cases)
        EXPECT_EQ(CDevelopHistogramGroup::ClippingText(c.fraction), std::u16string(c.text)) << c.fraction;

    auto* group = dynamic_cast<CDevelopHistogramGroup*>(Group(CDevelopPage::kTune, u"Histogram"));
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->GetSwitch()); // nothing to switch
    const CDIBPtr black = MakeImage(32, 32);
    // The factory's pixels are not defined, so the whole buffer is cleared, padding included.
    std::fill_n(black->GetBits(), black->GetImageSize(), BYTE{0});
    m_page->ShowPreviewHistograms(black);
    // Every pixel is black, so the shadows clip completely while the highlights do not clip at
    // all.
    EXPECT_EQ(group->GetShadowText(), QStringLiteral("100.00%"));
    EXPECT_TRUE(group->GetHighlightText().isEmpty());
    m_page->ShowPreviewHistograms(CDIBPtr()); // no preview: nothing shown
    EXPECT_TRUE(group->GetShadowText().isEmpty());
}

TEST_F(DevelopPageTest, AnEmptyRatiosKeyGetsTheElevenDefaults)
{
    CropRatioList ratios;
    ratios.Load();
    const std::vector<CropRatioEntry>& entries = ratios.Entries();
    ASSERT_EQ(entries.size(), 13u); // the picture's proportions, eleven ratios, custom
    // The first and last entries are no real ratios and carry a width of 0, so code that takes a
    // ratio from an entry has to tell them apart first.
    EXPECT_EQ(entries.front().width, 0);
    EXPECT_EQ(entries.back().width, 0);
    // A ratio is stored with its smaller side as the width, so the entry shown as 16 x 9 is found
    // as 9 by 16. Entry 0 is the picture's own proportions, and a real ratio therefore starts at
    // 1.
    const int wide = ratios.Find(9, 16);
    ASSERT_GE(wide, 1);
    EXPECT_EQ(entries[static_cast<std::size_t>(wide)].text, u"16 x 9");
    EXPECT_EQ(entries[static_cast<std::size_t>(wide)].width, 9);
    EXPECT_EQ(entries[static_cast<std::size_t>(wide)].height, 16);
    CRegistrySettings key;
    // The defaults are not just offered in memory: loading an empty key also writes them, one
    // subkey for each text.
    ASSERT_EQ(key.SetReadKey(HKEY_CURRENT_USER, (std::u16string(kCropRatiosKey) + u"\\16 x 9").c_str()),
              ERROR_SUCCESS);
    EXPECT_EQ(key.ReadInt(u"Width", 0), 9);
    EXPECT_EQ(key.ReadInt(u"Height", 0), 16);
}

TEST_F(DevelopPageTest, StoredRatiosWithAZeroSideAreLeftOutAndCustomOnesGoBeforeTheSecondToLast)
{
    {
        // The page's crop group stored the defaults: start from an empty key.
        CropRatioList stored;
        stored.Load();
        // Entry 1 is the first real ratio, and after each deletion the next one moves into its
        // place. The loop ends when the two fixed entries are left and Delete refuses.
        while (stored.Delete(1)) {
        }
        // Two subkeys are written by hand, one with a zero side and one that is usable.
        CRegistrySettings broken;
        broken.Open(HKEY_CURRENT_USER, (std::u16string(kCropRatiosKey) + u"\\0 x 4").c_str());
        broken.WriteInt(u"Width", 0);
        broken.WriteInt(u"Height", 4);
        CRegistrySettings good;
        good.Open(HKEY_CURRENT_USER, (std::u16string(kCropRatiosKey) + u"\\2 x 3").c_str());
        good.WriteInt(u"Width", 2);
        good.WriteInt(u"Height", 3);
    }
    CropRatioList ratios;
    ratios.Load();
    // The three are the picture's proportions, the stored 2 x 3 and the custom entry.
    ASSERT_EQ(ratios.Entries().size(), 3u); // no defaults over stored ratios, and no zero side
    EXPECT_EQ(ratios.Entries()[1].text, u"2 x 3");
    const int added = ratios.AddOrSelect(5, 9, true, true);
    // With three entries the second-to-last is entry 1, so the new ratio takes that place and 2 x
    // 3 moves on to entry 2.
    EXPECT_EQ(added, 1); // before the second-to-last entry
    EXPECT_EQ(ratios.Entries()[1].text, u"5 x 9");
    EXPECT_EQ(ratios.AddOrSelect(9, 5, true, true), 1); // the turned ratio is the same entry
    EXPECT_EQ(ratios.Entries().size(), 4u);
    // A ratio with a zero side is refused with -1, and the list stays as it is.
    EXPECT_EQ(ratios.AddOrSelect(0, 5, true, true), -1);
    CropRatioList again;
    again.Load();
    EXPECT_GE(again.Find(5, 9), 1); // stored
    // Deleting has to reach the registry as well, which the third list, loaded afterwards,
    // confirms. The fixed first entry cannot be deleted.
    EXPECT_TRUE(again.Delete(again.Find(5, 9)));
    EXPECT_FALSE(again.Delete(0));
    CropRatioList after;
    after.Load();
    EXPECT_EQ(after.Find(5, 9), -1);

    // The results are rounded to whole pixels: 1000 * 2 / 3 = 666.7 gives 667, and 667 * 3 / 2 =
    // 1000.5 gives 1001. A ratio with a zero side gives 0 instead of dividing by it.
    EXPECT_EQ(CropHeightForWidth(1000, 3, 2), 667);
    EXPECT_EQ(CropWidthForHeight(667, 3, 2), 1001);
    EXPECT_EQ(CropHeightForWidth(1000, 0, 2), 0);
}

TEST_F(DevelopPageTest, TheCropGroupKeepsTheChosenRatioAndCropsThePreview)
{
    auto* crop = dynamic_cast<CDevelopCropGroup*>(Group(CDevelopPage::kGeometry, u"Crop"));
    ASSERT_NE(crop, nullptr);
    // The entry is looked up by value, because its place in the list depends on what is stored.
    const int threeByFour = crop->GetRatios().Find(3, 4);
    ASSERT_GE(threeByFour, 1);
    crop->SelectRatio(threeByFour);
    EXPECT_EQ(crop->GetNum(), 4); // the stored height pairs with the crop's width
    EXPECT_EQ(crop->GetDen(), 3);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    // Choosing a ratio switches the crop on and releases it from the picture's own proportions.
    EXPECT_EQ(out.Crop.Active, 1);
    EXPECT_EQ(out.Crop.ProportionNum, 4);
    EXPECT_EQ(out.Crop.ProportionConstrainedOriginal, 0);
    crop->SwapOrientation();
    EXPECT_EQ(crop->GetNum(), 3);

    // A custom ratio cancelled keeps the choice; one given is stored and chosen.
    crop->SetRatioPrompt([](QWidget*, int&, int&) { return false; });
    // The custom entry is the last of the list.
    const int custom = crop->GetRatioList()->count() - 1;
    crop->SelectRatio(custom);
    // The 3 is left from the swap above, so a cancelled prompt changes neither the ratio nor its
    // orientation.
    EXPECT_EQ(crop->GetNum(), 3);
    crop->SetRatioPrompt([](QWidget*, int& w, int& h) {
        w = 5;
        h = 9;
        return true;
    });
    // The number taken before the first prompt is still right, because a cancelled prompt adds no
    // entry.
    crop->SelectRatio(custom);
    EXPECT_EQ(crop->GetNum(), 5);
    EXPECT_EQ(crop->GetDen(), 9);
    EXPECT_EQ(crop->GetRatioList()->currentText(), QStringLiteral("5 x 9"));

    // The proof of a landscape picture cropped to 5 : 9 is portrait.
    m_host.image = MakeImage(90, 60);
    // The crop is automatic here, so its frame is worked out from the ratio when the proof is
    // made.
    int complete = 0;
    const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, 0);
    ASSERT_TRUE(proof.IsValid());
    CDevelopParams proofSettings(0);
    m_page->GetProofRenderer().GetDevelopSettings(proofSettings);
    // The stored edges are fractions of the picture, so they are multiplied by 90 and 60 before
    // the sides are compared.
    const double width = (proofSettings.Crop.Right - proofSettings.Crop.Left) * 90;
    const double height = (proofSettings.Crop.Bottom - proofSettings.Crop.Top) * 60;
    // With the full height of 60 the width should be 33.3 pixels. The tolerance allows for a frame
    // on whole pixels, such as 33 / 60 = 0.55.
    EXPECT_NEAR(width / height, 5.0 / 9.0, 0.05);
}

TEST_F(DevelopPageTest, TheCustomRatioDialogOfTheCropGroupStartsFromOneByOne)
{
    auto* crop = dynamic_cast<CDevelopCropGroup*>(Group(CDevelopPage::kGeometry, u"Crop"));
    ASSERT_NE(crop, nullptr);
    const int threeByFour = crop->GetRatios().Find(3, 4);
    ASSERT_GE(threeByFour, 1);
    crop->SelectRatio(threeByFour);
    // The group's own prompt: the dialog as every caller shows it, whatever ratio is current.
    std::vector<QString> shown;
    // The runner stands in for the modal loop: it notes what the edits show and answers Cancel at
    // once.
    CResizeCustomRatioDlg::SetModalRunner([&](CResizeCustomRatioDlg& dialog) {
        shown.push_back(dialog.GetWidthEdit()->text() + u':' + dialog.GetHeightEdit()->text());
        return CResizeCustomRatioDlg::kIdCancel;
    });
    crop->SelectRatio(crop->GetRatioList()->count() - 1);
    // The runner is static and refers to local variables, so it has to be removed before the test
    // ends.
    CResizeCustomRatioDlg::SetModalRunner({});
    // The group stands at 4 : 3, yet the dialog opens with 1 : 1. The cancelled dialog leaves the
    // 4 : 3 in place.
    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("1:1")});
    EXPECT_EQ(crop->GetNum(), 4);
    EXPECT_EQ(crop->GetDen(), 3);
}

// Adds a crop frame on the view to the page's fixture. The frame lives in the host's tool, the
// numbers in the group's edits, and the tests check that the two agree.
class DevelopCropTest : public DevelopPageTest {
protected:
    /// A landscape picture with the crop frame on it, kept to the stored "2 x 3" ratio (3 : 2).
    CDevelopCropGroup* CropOn(int width, int height)
    {
        // The picture comes first, because the frame and the ratio's orientation are worked out
        // from its size.
        m_host.image = MakeImage(width, height);
        auto* crop = dynamic_cast<CDevelopCropGroup*>(Group(CDevelopPage::kGeometry, u"Crop"));
        // Null means that the group or its frame is missing. Callers stop on it before using the
        // tool.
        if (!crop || !crop->ActivateTool(true))
            return nullptr;
        crop->SelectRatio(crop->GetRatios().Find(2, 3));
        return crop;
    }
    // The result is null once the tool has been taken away, and it is borrowed from the host. It
    // has to be fetched again after the frame was switched off and on.
    CGeometryCropTool* Tool() { return dynamic_cast<CGeometryCropTool*>(m_host.tool.get()); }
    static std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
};

TEST_F(DevelopCropTest, TheSizeEditsShowTheCropInEachUnitAndTypingSizesItAboutItsCentre)
{
    CDevelopCropGroup* crop = CropOn(1500, 1000);
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->GetNum(), 3);
    EXPECT_EQ(crop->GetDen(), 2);
    EXPECT_EQ(Text(crop->GetWidthEdit()), "1500"); // the automatic crop: the whole picture
    EXPECT_EQ(Text(crop->GetHeightEdit()), "1000");

    // Setting the text counts as typing. The group resizes the frame and writes the other edit:
    // 1000 * 2 / 3 gives 667.
    crop->GetWidthEdit()->setText(QStringLiteral("1000"));
    EXPECT_EQ(Text(crop->GetHeightEdit()), "667"); // the ratio holds the other side
    // A reference into the tool, so it has to be read before the frame is switched off further
    // down.
    const CGeometryCropTool::Crop& c = Tool()->GetCrop();
    EXPECT_NEAR((c.right - c.left) * 1500, 1000, 1.0);
    EXPECT_NEAR((c.left + c.right) / 2, 0.5, 0.01); // about the centre
    // A typed size is the user's own, so the crop stops being automatic. The page's settings carry
    // it as fractions, 1000 / 1500.
    EXPECT_FALSE(crop->IsAutomatic());
    EXPECT_NEAR(m_page->GetCurrentSettings().Crop.Right - m_page->GetCurrentSettings().Crop.Left, 1000.0 / 1500, 0.002);

    // More than the picture holds: the widest crop of the ratio.
    crop->GetWidthEdit()->setText(QStringLiteral("4000"));
    EXPECT_EQ(Text(crop->GetWidthEdit()), "1500");
    EXPECT_EQ(Text(crop->GetHeightEdit()), "1000");
    // The height works the same way round: 500 * 3 / 2 gives a width of 750.
    crop->GetHeightEdit()->setText(QStringLiteral("500"));
    EXPECT_EQ(Text(crop->GetWidthEdit()), "750");

    // The same crop in the other units at 100 pixels per inch.
    crop->GetResolutionEdit()->setText(QStringLiteral("100"));
    struct Unit {
        int unit;
        const char* width;
        const char* height;
        // 750 pixels at 100 per inch are 7.50 inches, or 19.05 in the unit that follows. In pixels
        // the resolution plays no part, and its edit is disabled.
        bool resolution;
    } const units[] = {{1, "7.50", "5.00", true}, {2, "19.05", "12.70", true}, {3, "190.36", "126.90", true},
                       {0, "750", "500", false}};
    for (const Unit& u : units) {
        crop->SetUnit(u.unit);
        EXPECT_EQ(Text(crop->GetWidthEdit()), u.width) << u.unit;
        EXPECT_EQ(Text(crop->GetHeightEdit()), u.height) << u.unit;
        EXPECT_EQ(crop->GetResolutionEdit()->isEnabled(), u.resolution) << u.unit;
    }
    // Inches typed are pixels at the resolution; the other side is shown in inches too.
    crop->SetUnit(1);
    // 6 inches at 100 per inch are 600 pixels. The ratio gives 400 for the height, shown as 4.00.
    crop->GetWidthEdit()->setText(QStringLiteral("6"));
    EXPECT_EQ(Text(crop->GetHeightEdit()), "4.00");
    crop->SetUnit(0);
    EXPECT_EQ(Text(crop->GetWidthEdit()), "600");

    // The spin steps the edit, and the crop follows.
    crop->GetWidthSpin()->Step(true, 1);
    EXPECT_EQ(Text(crop->GetWidthEdit()), "601");
    EXPECT_EQ(Text(crop->GetHeightEdit()), "401");
    EXPECT_NEAR((Tool()->GetCrop().right - Tool()->GetCrop().left) * 1500, 601, 1.0);

    // Without the frame on the picture the edits stay as they are and typing does nothing.
    crop->ActivateTool(false);
    // The text changes, but there is no frame to size, so the height keeps the 401 from before.
    crop->GetWidthEdit()->setText(QStringLiteral("300"));
    EXPECT_EQ(Text(crop->GetHeightEdit()), "401");

    // An automatic square is what the picture develops to, and what the edits show.
    crop->ActivateTool(true);
    const auto& entries = crop->GetRatios().Entries();
    // The square is found by its sides, since its place in the list is not fixed.
    const auto square = std::find_if(entries.begin(), entries.end(),
                                     [](const CropRatioEntry& e) { return e.width == 1 && e.height == 1; });
    ASSERT_NE(square, entries.end());
    crop->SelectRatio(static_cast<int>(square - entries.begin()));
    // The largest square in 1500 x 1000 is 1000 on a side. The developed size and the edits have
    // to agree on it.
    crop->ApplyAutomaticCrop();
    EXPECT_EQ(m_page->GetDevelopedImageSize().cx, 1000);
    EXPECT_EQ(m_page->GetDevelopedImageSize().cy, 1000);
    EXPECT_EQ(Text(crop->GetWidthEdit()), "1000");
    EXPECT_EQ(Text(crop->GetHeightEdit()), "1000");
}

TEST_F(DevelopCropTest, ACropChangeAsksForAPreviewOnlyWhenAVignetteFollowsTheCrop)
{
    CDevelopCropGroup* crop = CropOn(300, 200);
    ASSERT_NE(crop, nullptr);
    // The same change is made once without and once with the vignette, which is the one thing here
    // that makes the picture depend on the crop.
    for (int vignette : {0, 1}) {
        SCOPED_TRACE(vignette);
        CDevelopParams settings = m_page->GetCurrentSettings();
        settings.PostCropVignette.Active = vignette;
        m_page->SetDevelopSettings(settings, nullptr);
        // The count is taken after the settings were loaded, because loading may ask for a preview
        // of its own.
        const int previews = m_host.previews;
        // The four numbers are left, top, right and bottom. The right edge is 0.6 in the first
        // pass and 0.7 in the second, so the second notification is a real change too.
        crop->OnNotify(CGeometryCropTool::kCropChanged, std::array<double, 4>{0.1, 0.1, 0.6 + 0.1 * vignette, 0.7}.data());
        EXPECT_EQ(m_host.previews > previews, vignette == 1);
        // The crop reaches the settings in both passes, whether a preview is asked for or not.
        EXPECT_NEAR(m_page->GetCurrentSettings().Crop.Right, 0.6 + 0.1 * vignette, 1e-9);
    }
}

TEST_F(DevelopCropTest, TheRatioMenuMakesTheDefaultProportionAndDeletesStoredRatios)
{
    auto* crop = dynamic_cast<CDevelopCropGroup*>(Group(CDevelopPage::kGeometry, u"Crop"));
    ASSERT_NE(crop, nullptr);
    // Lists each command of a freshly built menu with true when it can be chosen and is not
    // ticked. A command that is greyed or already in force therefore shows as false.
    const auto commands = [&] {
        std::vector<std::pair<DWORD, bool>> items; // command, enabled and unticked
        std::unique_ptr<QMenu> menu = crop->BuildRatioMenu();
        for (QAction* action : menu->actions())
            items.emplace_back(action->data().toUInt(), action->isEnabled() && !action->isChecked());
        return items;
    };
    using Items = std::vector<std::pair<DWORD, bool>>;
    // At the picture's own proportions, the first start's default: nothing to delete or make.
    EXPECT_EQ(commands(), (Items{{CDevelopCropGroup::kMakeDefaultCommand, false}}));

    const int fourByFive = crop->GetRatios().Find(4, 5);
    ASSERT_GE(fourByFive, 1);
    crop->SelectRatio(fourByFive);
    // A stored ratio that is not yet the default offers both commands.
    EXPECT_EQ(commands(), (Items{{CDevelopCropGroup::kMakeDefaultCommand, true}, {CDevelopCropGroup::kDeleteRatioCommand, true}}));
    crop->RunRatioCommand(CDevelopCropGroup::kMakeDefaultCommand);
    CRegistrySettings key;
    ASSERT_EQ(key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey), ERROR_SUCCESS);
    // The default is stored in the orientation in force, 5 over 4, and not in the order of the
    // entry's text.
    EXPECT_EQ(key.ReadInt(u"Crop.Default.ProportionConstrained", -1), 1);
    EXPECT_EQ(key.ReadInt(u"Crop.Default.Proportion.Num", -1), 5);
    EXPECT_EQ(key.ReadInt(u"Crop.Default.Proportion.Den", -1), 4);
    // The command goes back to false, since the ratio in force is now the default.
    EXPECT_EQ(commands().front(), (std::pair<DWORD, bool>{CDevelopCropGroup::kMakeDefaultCommand, false}));

    // Deleting asks with the entry's text; No keeps it.
    std::vector<QString> asked;
    bool answer = false;
    // Holds the answer by reference, so setting the variable later changes what the same question
    // returns.
    crop->SetQuestion([&](const QString& text, const QString&) {
        asked.push_back(text);
        return answer;
    });
    crop->RunRatioCommand(CDevelopCropGroup::kDeleteRatioCommand);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("4 x 5")));
    // After No the entry is still at its old place, so nothing was removed and put back.
    EXPECT_EQ(crop->GetRatios().Find(4, 5), fourByFive);
    answer = true;
    crop->RunRatioCommand(CDevelopCropGroup::kDeleteRatioCommand);
    EXPECT_EQ(crop->GetRatios().Find(4, 5), -1);
    // The list falls back to its first entry although the ratio in force stays 5 over 4.
    EXPECT_EQ(crop->GetRatioList()->currentIndex(), 0);
    EXPECT_EQ(crop->GetRatioList()->findText(QStringLiteral("4 x 5")), -1);
    EXPECT_EQ(crop->GetNum(), 5); // in force until another ratio is chosen
    // A list loaded anew shows that the deletion reached the store.
    CropRatioList stored;
    stored.Load();
    EXPECT_EQ(stored.Find(4, 5), -1);

    // A new page starts a crop that is off from the stored default, not from the settings' ratio.
    MakePage(false);
    crop = dynamic_cast<CDevelopCropGroup*>(Group(CDevelopPage::kGeometry, u"Crop"));
    CDevelopParams off(0);
    // The settings carry 7 : 3 but their crop is off, so the group takes the stored 5 : 4 and
    // leaves the settings' ratio aside.
    off.Crop.Active = 0;
    off.Crop.ProportionNum = 7;
    off.Crop.ProportionDen = 3;
    off.Crop.ProportionConstrainedOriginal = 0;
    m_page->SetDevelopSettings(off, nullptr);
    EXPECT_EQ(crop->GetNum(), 5);
    EXPECT_EQ(crop->GetDen(), 4);
}

TEST_F(DevelopCropTest, ACustomRatioAlreadyListedIsSelectedOnlyWhenTheUserAgrees)
{
    CDevelopCropGroup* crop = CropOn(900, 600);
    ASSERT_NE(crop, nullptr);
    int prompts = 0;
    crop->SetRatioPrompt([&](QWidget*, int& w, int& h) {
        ++prompts;
        w = 3;
        h = 2; // "2 x 3" turned: listed already
        // The third prompt would be cancelled. A loop that ignored the answers would therefore end
        // and fail the count below instead of running on.
        return prompts < 3;
    });
    // The answers are used up in order: the first offer of the listed ratio is declined, the
    // second accepted. An empty list at the end proves that both questions were asked.
    std::vector<bool> answers{false, true};
    crop->SetQuestion([&](const QString&, const QString&) {
        const bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    const int before = crop->GetRatioList()->count();
    crop->SelectRatio(before - 1);
    EXPECT_EQ(prompts, 2); // declined once: the dialog again
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(crop->GetRatioList()->count(), before); // not stored twice
    EXPECT_EQ(crop->GetRatioList()->currentText(), QStringLiteral("2 x 3"));
    // The entry is selected by its stored form, 2 x 3, and put in force the way the landscape
    // picture lies, 3 over 2.
    EXPECT_EQ(crop->GetNum(), 3);
    EXPECT_EQ(crop->GetDen(), 2);
}

TEST_F(DevelopCropTest, TheFrameFollowsLensDistortionAndTurnsWithThePicture)
{
    CDevelopCropGroup* crop = CropOn(1500, 1000);
    ASSERT_NE(crop, nullptr);
    // The crop is switched off first, so that the lens correction is what brings it back.
    crop->SetEnabled(FALSE);
    ASSERT_FALSE(crop->GetEnabled());
    const int entries = m_page->GetHistory().Count();

    // Lens distortion bends the edges in: the crop comes on by itself, without a history step,
    // and its automatic frame stays inside the bent edges.
    CDevelopParams settings = m_page->GetCurrentSettings();
    settings.LensDistortion.bActive = 1;
    settings.LensDistortion.nCorrection = -60;
    // The mask lets only the lens group in, so the crop that is off in these settings is not what
    // turns it on.
    DevelopGroupMask lens;
    lens.SetAllTo(0);
    lens.LensDistortion = 1;
    m_page->SetDevelopSettings(settings, &lens);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.Crop.Active, 1);
    EXPECT_TRUE(crop->GetEnabled());
    EXPECT_EQ(m_page->GetHistory().Count(), entries);
    ASSERT_TRUE(crop->GetSwitch()->isEnabled());
    // The refused click also has to leave the switch checked, or the button would show a state the
    // group is not in.
    crop->GetSwitch()->click(); // switching off is refused while the corners are open
    EXPECT_TRUE(crop->GetEnabled());
    EXPECT_TRUE(crop->GetSwitch()->isChecked());
    crop->ApplyAutomaticCrop();
    const CGeometryCropTool::Crop inside = Tool()->GetCrop();
    // More than half a per cent is missing on either side, so the automatic frame really avoids
    // the bent edges.
    EXPECT_GT(inside.left, 0.005);
    EXPECT_LT(inside.right, 0.995);
    // The frame is in fractions, so its sides are brought to pixels with 1500 and 1000 before the
    // ratio is taken.
    EXPECT_NEAR((inside.right - inside.left) * 1500 / ((inside.bottom - inside.top) * 1000), 1.5, 0.02);

    // A quarter turn makes the picture portrait: the ratio and its automatic frame turn with it.
    settings = m_page->GetCurrentSettings();
    settings.LensDistortion.bActive = 0;
    settings.Rotation.Active = 1;
    settings.Rotation.Rotate90 = 1;
    // Both groups change here, the lens going off and the rotation on, so both have to be in the
    // mask.
    DevelopGroupMask turn;
    turn.SetAllTo(0);
    turn.Rotation = 1;
    turn.LensDistortion = 1;
    m_page->SetDevelopSettings(settings, &turn);
    // The tool is told of the new geometry before its frame is read.
    crop->RefreshTool();
    EXPECT_EQ(crop->GetNum(), 2);
    EXPECT_EQ(crop->GetDen(), 3);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.Crop.ProportionNum, 2);
    const CGeometryCropTool::Crop turned = Tool()->GetCrop();
    // After the quarter turn the shown picture is 1000 wide and 1500 high, so the fractions are
    // multiplied the other way round.
    EXPECT_NEAR((turned.right - turned.left) * 1000 / ((turned.bottom - turned.top) * 1500), 2.0 / 3.0, 0.02);
}

TEST_F(DevelopCropTest, LensDistortionAtAmountZeroLetsTheCropOffButTheNextReadingTurnsItOn)
{
    CDevelopCropGroup* crop = CropOn(1500, 1000);
    ASSERT_NE(crop, nullptr);
    CDevelopParams settings = m_page->GetCurrentSettings();
    settings.LensDistortion.bActive = 1;
    // The lens group is on but corrects nothing, which is a different case from a lens group that
    // is off.
    settings.LensDistortion.nCorrection = 0;
    DevelopGroupMask lens;
    lens.SetAllTo(0);
    lens.LensDistortion = 1;
    m_page->SetDevelopSettings(settings, &lens);
    crop->SetEnabled(FALSE); // no corners are open, so the switch is not refused
    CDevelopParams out(0);
    // Reading the settings is what brings the crop back, in the result and in the group itself, so
    // this call has an effect and is not a plain getter.
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.Crop.Active, 1);
    EXPECT_TRUE(crop->GetEnabled());
}

TEST_F(DevelopCropTest, TheSizeEditsShowWhatTheDevelopedPictureMeasures)
{
    CDevelopCropGroup* crop = CropOn(1501, 1001);
    ASSERT_NE(crop, nullptr);
    // The ratio is released, because otherwise the hand-made frames would be bent to it.
    crop->SetConstrained(false);
    // Hand-made frames, plain, straightened (the frame lies on the turned picture's bounds) and
    // turned a quarter: the edits give the developed size to the pixel.
    struct Case {
        double straighten;
        int quarter;
        // Left, top, right and bottom as fractions. On 1501 pixels 0.3333 is 500.3, so some frames
        // end between pixels and show whether edits and developer round alike.
        std::array<double, 4> frame;
    } const cases[] = {
        {0.0, 0, {0.1, 0.1, 0.6, 0.7}},
        {0.0, 0, {0.0, 0.0, 0.3333, 1.0}},
        {4.5, 0, {0.2, 0.15, 0.8, 0.85}},
        {0.0, 1, {0.05, 0.1, 0.55, 0.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.straighten << " / " << c.quarter << " / " << c.frame[2]);
        CDevelopParams settings = m_page->GetCurrentSettings();
        // The rotation is switched off again for the plain cases, so no angle is carried from one
        // case to the next.
        settings.Rotation.Active = c.straighten != 0.0 || c.quarter != 0 ? 1 : 0;
        settings.Rotation.StraightenAngle = c.straighten;
        settings.Rotation.Rotate90 = c.quarter;
        DevelopGroupMask rotation;
        rotation.SetAllTo(0);
        rotation.Rotation = 1;
        m_page->SetDevelopSettings(settings, &rotation);
        crop->RefreshTool();
        // The frame as a drag leaves it: moved on the view, then told.
        Tool()->SetCropRect(CGeometryCropTool::Crop{c.frame[0], c.frame[1], c.frame[2], c.frame[3]}, FALSE);
        // The notification takes a pointer to values that may be written, so it gets a copy and
        // the table stays constant.
        crop->OnNotify(CGeometryCropTool::kCropChanged, std::array<double, 4>(c.frame).data());
        const SIZE developed = m_page->GetDevelopedImageSize();
        // An empty size would make the two comparisons below agree on nothing.
        ASSERT_GT(developed.cx, 0);
        EXPECT_EQ(Text(crop->GetWidthEdit()), std::to_string(developed.cx));
        EXPECT_EQ(Text(crop->GetHeightEdit()), std::to_string(developed.cy));
    }
}

TEST_F(DevelopCropTest, TheSwapButtonTurnsTheRatioAndTheFrameSaysWhichWayItLies)
{
    struct Case {
        int width, height;
        int num, den;      // the ratio before the swap
        // The orientation is read from the frame after the swap: 1 for the upright frame on the
        // landscape picture, 0 for the lying one on the portrait.
        int orientation;   // after it, from the frame
    } const cases[] = {{1500, 1000, 3, 2, 1}, {1000, 1500, 2, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CDevelopCropGroup* crop = CropOn(c.width, c.height);
        ASSERT_NE(crop, nullptr);
        ASSERT_EQ(crop->GetNum(), c.num);
        ASSERT_EQ(crop->GetDen(), c.den);
        crop->SwapOrientation();
        EXPECT_EQ(crop->GetNum(), c.den);
        EXPECT_EQ(crop->GetDen(), c.num);
        const CGeometryCropTool::Crop& frame = Tool()->GetCrop();
        // The fractions are brought to pixels, so that the frame's shape can be compared with the
        // turned ratio.
        const double w = (frame.right - frame.left) * c.width, h = (frame.bottom - frame.top) * c.height;
        EXPECT_NEAR(w / h, static_cast<double>(c.den) / c.num, 0.01);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.Crop.ProportionOrientation, c.orientation);
        // Reading the settings could work the ratio out anew from the picture's shape. The turned
        // one has to survive that.
        EXPECT_EQ(out.Crop.ProportionNum, c.den); // the turned ratio stays through the next read
        EXPECT_EQ(out.Crop.Active, 1);
        // Swapped back, the frame lies the other way again.
        crop->SwapOrientation();
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.Crop.ProportionOrientation, 1 - c.orientation);
        EXPECT_EQ(out.Crop.ProportionNum, c.num);
    }
}

// Returns the stored contrast as text, which the tests use as a mark to tell whose content a
// preset name now holds. A name that cannot be loaded gives a text no contrast can have.
std::u16string PresetExposure(const std::u16string& name)
{
    CDevelopParams settings(0);
    DevelopGroupMask mask;
    if (!LoadGlobalDevelopPreset(name, settings, mask))
        return u"missing";
    return QString::number(settings.Exposure.Contrast).toStdU16String();
}

// The registry key under which the presets of the whole page are kept, and the one the managing
// dialog works on.
const std::u16string kGlobalPresets = std::u16string(kDevelopPresetsKey) + u"\\Global";

TEST_F(DevelopPageTest, ManagePresetsRenamesSwapsDeletesAndReusesNamesInOneRun)
{
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    DevelopGroupMask all;
    all.SetAll();
    // Each preset's contrast equals the number in its name, so after the renames the content shows
    // where a preset came from.
    for (int contrast : {10, 20, 30}) {
        exposure->MoveSlider(27289, contrast);
        ASSERT_TRUE(m_page->SavePresetAs(u"P" + QString::number(contrast).toStdU16String(), all));
    }
    {
        // Swap P10 and P20 through a third name; delete P30 and give its name to nothing else.
        CDevelopManagePresetsDlg dialog(kGlobalPresets);
        ASSERT_EQ(dialog.GetList()->count(), 3);
        // Rows keep their places while names are edited, so row 0 is the former P10 through both
        // of its renames. The detour through Tmp keeps two rows from sharing a name.
        dialog.GetList()->setCurrentRow(0);
        dialog.RenameSelected(u"Tmp");
        dialog.GetList()->setCurrentRow(1);
        dialog.RenameSelected(u"P10");
        dialog.GetList()->setCurrentRow(0);
        dialog.RenameSelected(u"P20");
        dialog.GetList()->setCurrentRow(2);
        dialog.DeleteSelected();
        // The renames are carried out together here. Done one after the other under their final
        // names, one preset would overwrite the other.
        EXPECT_TRUE(dialog.Commit());
    }
    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Global), (std::vector<std::u16string>{u"P10", u"P20"}));
    // The contents have changed places: P10 now holds the contrast 20 and P20 the 10.
    EXPECT_EQ(PresetExposure(u"P10"), u"20");
    EXPECT_EQ(PresetExposure(u"P20"), u"10");
    {
        // A deleted name taken by another preset in the same run.
        CDevelopManagePresetsDlg dialog(kGlobalPresets);
        dialog.GetList()->setCurrentRow(0);
        dialog.DeleteSelected(); // P10
        // With the first row deleted the former P20 has moved up to row 0.
        dialog.GetList()->setCurrentRow(0);
        dialog.RenameSelected(u"P10"); // P20 takes its name
        EXPECT_TRUE(dialog.Commit());
    }
    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Global), std::vector<std::u16string>{u"P10"});
    // The 10 is the content of the former P20, so the deletion of the old P10 did not take the new
    // one with it.
    EXPECT_EQ(PresetExposure(u"P10"), u"10");
}

TEST_F(DevelopPageTest, ManagePresetsRefusesBadNamesAndKeepsThePresetsWhenTheWriteFails)
{
    DevelopGroupMask all;
    all.SetAll();
    ASSERT_TRUE(m_page->SavePresetAs(u"One", all));
    ASSERT_TRUE(m_page->SavePresetAs(u"Two", all));
    const std::u16string tooLong(256, u'x');
    // A backslash, an empty name, and the name of the other preset in capitals, which counts as
    // the same name.
    for (const std::u16string& name : {std::u16string(u"a\\b"), std::u16string(), std::u16string(u"TWO")}) {
        CDevelopManagePresetsDlg dialog(kGlobalPresets);
        dialog.GetList()->setCurrentRow(0); // "One"
        dialog.RenameSelected(name);
        // A refused name leaves a text for the user and writes nothing; each dialog is new, so one
        // case's edits do not reach the next.
        EXPECT_FALSE(dialog.Commit()) << QString::fromStdU16String(name).toStdString();
        EXPECT_FALSE(dialog.GetLastProblem().isEmpty());
    }
    {
        // Label editing cuts a long name to 100 characters.
        CDevelopManagePresetsDlg dialog(kGlobalPresets);
        dialog.GetList()->setCurrentRow(0);
        dialog.RenameSelected(tooLong);
        EXPECT_EQ(dialog.GetEdits().front().newName.size(), 100u);
    }
    for (int writes = 0; writes < 3; ++writes) {
        CDevelopManagePresetsDlg dialog(kGlobalPresets);
        dialog.GetList()->setCurrentRow(0);
        dialog.RenameSelected(u"Three");
        // The registry is made to fail after the given number of writes, so the commit breaks at
        // its first, second and third. Whatever had been written by then has to be taken back.
        orquil::registry::SetWriteFaultForTest(writes);
        EXPECT_FALSE(dialog.Commit()) << writes;
        // The fault is shared by the process and has to be off before the next case, and before
        // the list below is read.
        orquil::registry::SetWriteFaultForTest(-1);
    }
    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Global), (std::vector<std::u16string>{u"One", u"Two"}));
    // Saving does not cut a long name as the dialog's label does; 256 characters are refused.
    EXPECT_FALSE(m_page->SavePresetAs(tooLong, all));
}

TEST_F(DevelopPageTest, SavingOverAnExistingPresetAsksFirst)
{
    DevelopGroupMask all;
    all.SetAll();
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    exposure->MoveSlider(27289, 10);
    ASSERT_TRUE(m_page->SavePresetAs(u"Look", all));
    exposure->MoveSlider(27289, 40);
    int asked = 0;
    // The question is answered with No and counted, so the refusal can be put down to the user and
    // not to the name.
    m_page->SetConfirm([&](const QString&) {
        ++asked;
        return false;
    });
    EXPECT_FALSE(m_page->SavePresetAs(u"look", all)); // another letter case is the same preset
    EXPECT_EQ(asked, 1);
    // The slider already stands at 40, so the stored 10 proves that the declined save wrote
    // nothing.
    EXPECT_EQ(PresetExposure(u"Look"), u"10");
    m_page->SetConfirm([&](const QString&) { return true; });
    EXPECT_TRUE(m_page->SavePresetAs(u"Look", all));
    EXPECT_EQ(PresetExposure(u"Look"), u"40");
    // One entry is left: the accepted save replaced the content and did not add a second preset.
    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Global), std::vector<std::u16string>{u"Look"});
    std::unique_ptr<QMenu> menu = m_page->BuildSettingsMenu();
    bool manage = false;
    for (QAction* action : menu->actions())
        manage = manage || action->data().toInt() == 27227;
    EXPECT_TRUE(manage);
}

// Offers the key to the list of develop pages, the way keys reach a page from outside, in contrast
// to TakeDevelopKey on one page. The result says whether a page took it.
bool Offer(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    const QKeyEvent event(type, key, modifiers, QString(), repeat);
    return GetDevelopPageList().OfferKey(event);
}

TEST_F(DevelopPageTest, TheDevelopKeysUndoRedoAndPassEscapeOnUnlessTaken)
{
    m_page->show();
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    exposure->MoveSlider(27288, 20);
    exposure->MoveSlider(27289, 20);
    Group(CDevelopPage::kTune, u"White Balance")->MoveSlider(27294, 5);
    // The two exposure changes share a step, so three moves leave the history at position 2.
    ASSERT_EQ(m_page->GetHistory().Position(), 2);

    EXPECT_TRUE(Offer(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(m_page->GetHistory().Position(), 1);
    EXPECT_TRUE(Offer(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, true)); // a repeat is taken, not acted on
    EXPECT_EQ(m_page->GetHistory().Position(), 1);
    EXPECT_TRUE(Offer(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(m_page->GetHistory().Position(), 2);

    struct Case {
        bool takes;
        QEvent::Type type;
        bool repeat;
        bool consumed;
        // How often the host is asked. Only a first press reaches it, and its answer decides
        // whether the key counts as taken. Repeats and releases are taken without asking.
        int escapes;
    } const cases[] = {
        {false, QEvent::KeyPress, false, false, 1}, // declined: the key goes on
        {true, QEvent::KeyPress, false, true, 1},
        {false, QEvent::KeyPress, true, true, 0}, // repeats and releases are kept back
        {false, QEvent::KeyRelease, false, true, 0},
    };
    for (const Case& c : cases) {
        m_host.escapes = 0;
        m_host.takesEscape = c.takes;
        EXPECT_EQ(Offer(c.type, Qt::Key_Escape, Qt::NoModifier, c.repeat), c.consumed);
        EXPECT_EQ(m_host.escapes, c.escapes);
    }

    // While a develop pop-up menu is open no plain key acts.
    *GetDevelopPopupMenuFlag() = 1;
    m_host.escapes = 0;
    EXPECT_FALSE(Offer(QEvent::KeyPress, Qt::Key_Escape));
    EXPECT_FALSE(Offer(QEvent::KeyPress, Qt::Key_F));
    EXPECT_EQ(m_host.escapes, 0);
    *GetDevelopPopupMenuFlag() = 0;

    // Nor while any other pop-up is open (the crop group's ratio menu, a menu of the frame): its
    // Escape closes it and nothing else.
    {
        QMenu popup;
        popup.addAction(QStringLiteral("16 x 9"));
        popup.popup(m_page->mapToGlobal(QPoint(10, 10)));
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        // The host would take an Escape now, so a key that slipped past the open pop-up would show
        // both in the result and in the count.
        m_host.takesEscape = true;
        m_host.escapes = 0;
        EXPECT_FALSE(Offer(QEvent::KeyPress, Qt::Key_Escape));
        EXPECT_EQ(m_host.escapes, 0);
        popup.close();
    }

    EXPECT_TRUE(Offer(QEvent::KeyPress, Qt::Key_F11));
    // The full-screen preview is opened from a posted call, not from within the key itself, so the
    // events have to run before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(m_host.fullScreens, 1);
    EXPECT_FALSE(Offer(QEvent::KeyPress, Qt::Key_Q)); // not a develop key

    // The zoom keys: the keypad's * and / only; repeats and releases are kept back.
    struct Zoom {
        int key;
        Qt::KeyboardModifiers modifiers;
        QEvent::Type type;
        bool repeat;
        bool consumed;
        // The codes the host receives. A key that is taken without acting, such as a repeat, has
        // an empty list but still counts as consumed.
        std::vector<int> zooms;
    } const zooms[] = {
        {Qt::Key_Plus, Qt::KeypadModifier, QEvent::KeyPress, false, true, {4}},
        {Qt::Key_Equal, Qt::NoModifier, QEvent::KeyPress, false, true, {4}},
        {Qt::Key_Minus, Qt::NoModifier, QEvent::KeyPress, false, true, {5}},
        {Qt::Key_Asterisk, Qt::KeypadModifier, QEvent::KeyPress, false, true, {6}},
        {Qt::Key_Slash, Qt::KeypadModifier, QEvent::KeyPress, false, true, {7}},
        {Qt::Key_Slash, Qt::NoModifier, QEvent::KeyPress, false, false, {}},
        {Qt::Key_Asterisk, Qt::ShiftModifier, QEvent::KeyPress, false, false, {}},
        {Qt::Key_Minus, Qt::NoModifier, QEvent::KeyPress, true, true, {}},
        {Qt::Key_Minus, Qt::NoModifier, QEvent::KeyRelease, false, true, {}},
    };
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(testing::Message() << "key " << z.key << " type " << z.type << " repeat " << z.repeat);
        // The list is emptied for each key, so an unexpected extra code is seen with the key that
        // caused it.
        m_host.zooms.clear();
        EXPECT_EQ(Offer(z.type, z.key, z.modifiers, z.repeat), z.consumed);
        EXPECT_EQ(m_host.zooms, z.zooms);
    }
    m_page->hide();
    EXPECT_FALSE(Offer(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier)); // a hidden page takes nothing
}

TEST_F(DevelopPageTest, EachTabsHelpButtonOpensItsTopic)
{
    // The help pages are small files of the test's own, so a topic counts as present only if it is
    // listed here.
    orquil::test::ScopedTempDir pages;
    for (const char* topic : {"12010", "12020", "12021", "102105", "102205", "102206"})
        orquil::test::WriteFile(pages.path() / (std::string(topic) + ".html"), "<p>develop</p>");
    orquil::dialogs::SetHelpFolder(pages.path());
    std::vector<std::u16string> opened;
    // The opener is replaced by one that notes the target, so no browser is started.
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    struct Case {
        int tab;
        int mode; ///< the selective-adjustment mode on, 0 none
        const char16_t* page;
    } const cases[] = {
        {CDevelopPage::kTune, 0, u"/12010.html"},
        {CDevelopPage::kTune, CDevelopSAGroup::kBrushes, u"/102105.html"},
        {CDevelopPage::kTune, CDevelopSAGroup::kGradients, u"/102205.html"},
        {CDevelopPage::kDetail, CDevelopSAGroup::kRadialGradients, u"/102206.html"},
        {CDevelopPage::kDetail, 0, u"/12010.html"},
        {CDevelopPage::kGeometry, 0, u"/12020.html"},
        {CDevelopPage::kRepair, 0, u"/12021.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " mode " << c.mode);
        m_page->SwitchToTab(c.tab);
        CDevelopTab* tab = m_page->GetTab(c.tab);
        // The mode is switched before the click, because the topic depends on the mode that is on.
        // Mode 0 passes false and leaves the tab's own topic.
        tab->SetSelectiveAdjustmentMode(c.mode, c.mode != 0);
        ASSERT_NE(tab->GetHelpButton(), nullptr);
        opened.clear();
        tab->GetHelpButton()->click();
        ASSERT_EQ(opened.size(), 1u);
        // Only the end of the target is compared, since the folder before it is a temporary one.
        EXPECT_TRUE(opened[0].ends_with(c.page)) << QString::fromStdU16String(opened[0]).toStdString();
        tab->SetSelectiveAdjustmentMode(0, false);
    }
    // Opener and folder are shared by the process, and the opener refers to a local list, so both
    // are put back before the test ends.
    orquil::dialogs::SetShellOpenerForTest({});
    orquil::dialogs::SetHelpFolder({});
}

TEST_F(DevelopPageTest, TheContextMenuExpandsCollapsesAndSwitchesAutoCollapse)
{
    CTasksPane* pane = m_page->GetTab(CDevelopPage::kTune)->GetPane();
    m_page->RunContextCommand(27385); // collapse all
    for (int i = 0; i < pane->GetGroupCount(); ++i)
        EXPECT_TRUE(pane->IsGroupCollapsed(i)) << i;
    // Auto collapse is on at first. With it still on, opening all sections would close some of
    // them again.
    m_page->SetAutoCollapse(TRUE, FALSE);
    m_page->RunContextCommand(27382); // expand all, which turns auto collapse off
    for (int i = 0; i < pane->GetGroupCount(); ++i)
        EXPECT_FALSE(pane->IsGroupCollapsed(i)) << i;
    EXPECT_FALSE(m_page->GetAutoCollapse());
    std::unique_ptr<QMenu> menu = m_page->BuildContextMenu();
    // The second action of the context menu is the auto collapse switch, which expand all has left
    // unticked.
    EXPECT_FALSE(menu->actions().at(1)->isChecked());
    // Auto collapse on again, applied: sections close from the bottom until the column fits, the
    // active group's staying open.
    m_page->resize(300, 900);
    m_page->show();
    QApplication::processEvents();
    // The command switches auto collapse on and also applies it at once, with all sections still
    // open from before.
    m_page->RunContextCommand(27384);
    EXPECT_TRUE(m_page->GetAutoCollapse());
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    // The column's height is added up the way the pane stacks it: a caption and a gap for each
    // section, and for an open one the group's height plus 2.
    int open = 0, column = pane->GetPaneMargin();
    for (int i = 0; i < pane->GetGroupCount(); ++i) {
        open += pane->IsGroupCollapsed(i) ? 0 : 1;
        column += pane->GetCaptionHeight() + pane->GetGroupSpacing() +
                  (pane->IsGroupCollapsed(i) ? 0 : pane->GetGroupWindowHeight(i) + 2);
        if (pane->GetGroupWindow(i) == tune->GetActiveGroup())
            EXPECT_FALSE(pane->IsGroupCollapsed(i));
    }
    EXPECT_GE(open, 1);
    EXPECT_LT(open, pane->GetGroupCount());
    // Either the column fits or a single section is left open, since one group can be taller than
    // the pane and is not closed then.
    EXPECT_TRUE(column <= pane->GetClientHeight() || open == 1) << column << " in " << pane->GetClientHeight();
    m_page->hide();
}

TEST_F(DevelopPageTest, TheExposureGroupShowsTheTreatmentAndColourSlidersOnlyWhereTheyApply)
{
    struct Case {
        bool grey;
        // A grey picture has no colour to treat, so both the buttons and the colour sliders go.
        // Black and white on a colour picture keeps the buttons, as the way back.
        int treatment;
        bool buttons, colourSliders;
    } const cases[] = {{false, 0, true, true}, {false, 1, true, false}, {true, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grey " << c.grey << " treatment " << c.treatment);
        m_host.grey = c.grey;
        // The host's answer is set before the page is built and the picture loaded, because the
        // group lays itself out from it.
        MakePage(false);
        m_page->OnImageLoaded();
        auto* exposure = dynamic_cast<CDevelopExposureGroup*>(Group(CDevelopPage::kTune, u"Exposure"));
        ASSERT_NE(exposure, nullptr);
        CTasksPane* pane = m_page->GetTab(CDevelopPage::kTune)->GetPane();
        // One section is closed by hand, to check at the end that the new layout did not reopen
        // it.
        pane->SetGroupExpanded(1, false);
        const int tall = exposure->height();
        if (c.treatment)
            exposure->SetTreatment(c.treatment);
        EXPECT_EQ(exposure->GetColorButton()->isVisibleTo(exposure), c.buttons);
        EXPECT_EQ(exposure->GetSlider(27295)->isVisibleTo(exposure), c.colourSliders);
        EXPECT_EQ(exposure->GetSlider(27382)->isVisibleTo(exposure), c.colourSliders);
        EXPECT_TRUE(exposure->GetSlider(27288)->isVisibleTo(exposure));
        if (c.treatment) {
            // Choosing a treatment also switches the group on, so that the choice takes effect.
            EXPECT_LT(exposure->height(), tall); // the group shrinks to what it shows
            CDevelopParams out(0);
            m_page->GetDevelopSettings(out);
            EXPECT_EQ(out.Exposure.Treatment, 1);
            EXPECT_EQ(out.Exposure.Active, 1);
        }
        EXPECT_TRUE(pane->IsGroupCollapsed(1)); // a treatment switch keeps the sections as they were
    }
}

// Sends one notch towards the user, a delta of -120, straight to the widget. If the widget leaves
// the event, Qt passes it on to its parents, which is how the column would come to scroll.
void TurnWheel(QWidget* target, QPoint at)
{
    QWheelEvent wheel(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

TEST_F(DevelopPageTest, AWheelOverASliderDoesNotScrollTheColumn)
{
    m_page->SetAutoCollapse(FALSE, FALSE);
    // With the sections open and the page 400 pixels high the column has to overflow; the check of
    // the scroll bar's range makes sure of it.
    m_page->GetTab(CDevelopPage::kTune)->ExpandAll();
    m_page->resize(300, 400);
    m_page->show();
    QApplication::processEvents();
    CTasksPane* pane = m_page->GetTab(CDevelopPage::kTune)->GetPane();
    QScrollBar* bar = pane->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    CFancySlider* slider = exposure->GetSlider(27289);
    // The wheel goes to the part of the slider that lies under its middle, as it would from a real
    // pointer. Without such a part the slider itself gets it.
    QWidget* inner = slider->childAt(slider->rect().center());
    TurnWheel(inner ? inner : slider, inner ? inner->rect().center() : slider->rect().center());
    EXPECT_EQ(bar->value(), 0);
    // Over the group's own background the column scrolls as usual.
    TurnWheel(exposure, QPoint(CDevelopGroup::kWidth / 2, 12));
    EXPECT_GT(bar->value(), 0);
}

TEST_F(DevelopPageTest, AProofMadeShortOfMemoryIsNotComplete)
{
    class ShortOfMemory : public CDevelopProcessorBase {
    public:
        void SetRequest(const DevelopRequest&) override {}
        CDIBPtr Run(CDIBPtr&, const CDIBPtr& input, CFilterParams&) override
        {
            // The shortage is reported during the run, before the result is returned, as happens
            // when memory gets short in the middle of a development.
            CDIBFactory::Acquire()->SetLowMemory();
            return MakeImage(input->GetWidth(), input->GetHeight(), 8);
        }
    };
    // The page is replaced here directly, because MakePage would give it the scripted processor.
    m_page = std::make_unique<CDevelopPage>(nullptr, [] { return std::make_unique<ShortOfMemory>(); });
    m_page->AttachHost(&m_host);
    m_host.image = MakeImage(64, 48);
    int complete = -1;
    const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, 0);
    EXPECT_TRUE(proof.IsValid());
    // The proof is usable as a picture but marked incomplete, so a caller must look at both
    // results.
    EXPECT_EQ(complete, 0);
    // The factory's flag outlives the page and would mark the proofs of later tests.
    CDIBFactory::Acquire()->ClearLowMemory();
}

TEST_F(DevelopPageTest, APickedTabIsShownAfterItsDelayAndNotWhileTheSessionIsBusy)
{
    // The test clock fires the timer on demand, so the delay does not have to pass in real time.
    orquil::test::TestClock clock;
    QTimer* timer = m_page->GetTabSwitchTimer();
    // Picking a tab only starts the timer; the shown tab changes when it fires.
    m_page->GetTabBar()->setCurrentIndex(CDevelopPage::kDetail);
    EXPECT_EQ(m_page->GetActiveTab(), CDevelopPage::kTune); // not yet
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), CDevelopPage::kTabSwitchDelayMs);
    m_host.busy = true;
    EXPECT_TRUE(clock.Fire(*timer));
    EXPECT_EQ(m_page->GetActiveTab(), CDevelopPage::kTune); // busy: it waits again
    // The timer is still running after it fired on a busy session, so the switch is postponed and
    // not lost.
    EXPECT_TRUE(timer->isActive());
    m_host.busy = false;
    const int previews = m_host.previews;
    EXPECT_TRUE(clock.Fire(*timer));
    EXPECT_EQ(m_page->GetActiveTab(), CDevelopPage::kDetail);
    // The postponed switch asks for one preview, not one for each time the timer fired.
    EXPECT_EQ(m_host.previews, previews + 1);
}

// Builds the menu anew, so the paste command's state reflects the clipboard at this moment. A menu
// without the command counts as disabled.
bool PasteEnabled(CDevelopPage& page)
{
    std::unique_ptr<QMenu> menu = page.BuildSettingsMenu();
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 27224)
            return action->isEnabled();
    return false;
}

TEST_F(DevelopPageTest, PasteIsOfferedOnlyForSettingsOfSomeGroup)
{
    // Text of another kind on the clipboard must not enable the command.
    QGuiApplication::clipboard()->setText(QStringLiteral("not develop settings"));
    EXPECT_FALSE(PasteEnabled(*m_page));
    CDevelopParams settings(0);
    DevelopGroupMask redEyeOnly;
    redEyeOnly.SetAllTo(0);
    redEyeOnly.RedEye = 1;
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(settings, redEyeOnly));
    EXPECT_FALSE(PasteEnabled(*m_page)); // red-eye positions belong to one picture only
    settings.Exposure.Active = 1;
    settings.Exposure.Contrast = 35;
    DevelopGroupMask contrast;
    contrast.SetAllTo(0);
    // The mask can name a single setting of a group. The contrast alone is enough to make the
    // clipboard worth pasting.
    contrast.Contrast = 1;
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(settings, contrast));
    EXPECT_TRUE(PasteEnabled(*m_page));
    EXPECT_TRUE(m_page->PasteSettings());
    EXPECT_EQ(Group(CDevelopPage::kTune, u"Exposure")->GetSliderPosition(27289), 35);
    // Pasting is recorded as its own kind of step, so the history can tell it from a slider
    // change.
    EXPECT_EQ(m_page->GetHistory().At(m_page->GetHistory().Position()).kind, IDevelopCallback::kPasted);
}

TEST_F(DevelopPageTest, TheWhiteBalanceListFollowsTheSlidersAndTheSettings)
{
    auto* balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(Group(CDevelopPage::kTune, u"White Balance"));
    ASSERT_NE(balance, nullptr);
    // A rendered picture lists as shot, automatic and custom only.
    ASSERT_EQ(balance->GetPresetList()->count(), 3);
    EXPECT_EQ(balance->GetPreset(), CDevelopWhiteBalanceGroup::kAsShot);
    // A slider is looked up within its group: the same number 27295 also belongs to a slider of
    // the exposure group.
    EXPECT_FALSE(balance->GetSlider(27295)->isEnabled()); // strength means nothing as shot
    // Moving the temperature leaves the as-shot balance, and the list follows to Custom by itself.
    balance->MoveSlider(27292, 10);
    EXPECT_EQ(balance->GetPreset(), CDevelopWhiteBalanceGroup::kCustom);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.WhiteBalance.AsShot, 0);
    EXPECT_EQ(out.WhiteBalance.Temperature, 5118);
    balance->SelectPreset(CDevelopWhiteBalanceGroup::kAsShot);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.WhiteBalance.AsShot, 1);
    // As shot on a rendered picture reads back as 4990 K, the temperature of position 0.
    EXPECT_EQ(out.WhiteBalance.Temperature, 4990);
    balance->SelectPreset(CDevelopWhiteBalanceGroup::kCustom); // the custom balance comes back
    EXPECT_EQ(balance->GetSliderPosition(27292), 10);
    // Settings as shot show the as-shot balance, whatever temperature they carry.
    CDevelopParams shot(0);
    shot.WhiteBalance.AsShot = 1;
    shot.WhiteBalance.Temperature = 9300;
    m_page->SetDevelopSettings(shot, nullptr);
    EXPECT_EQ(balance->GetPreset(), CDevelopWhiteBalanceGroup::kAsShot);
    EXPECT_EQ(balance->GetSliderPosition(27292), 0);
    // A RAW picture lists the light sources, and settings of one select it.
    m_host.raw = true;
    // The list is filled according to the picture's kind, so the page is rebuilt and the picture
    // loaded with the host reporting RAW.
    MakePage(false);
    m_page->OnImageLoaded();
    balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(Group(CDevelopPage::kTune, u"White Balance"));
    EXPECT_EQ(balance->GetPresetList()->count(), 9);
    CDevelopParams tungsten(1);
    tungsten.WhiteBalance.AsShot = 0;
    // Temperature and tint together match one of the listed light sources, so the list shows that
    // entry instead of Custom.
    tungsten.WhiteBalance.Temperature = 2850;
    tungsten.WhiteBalance.Tint = 0;
    m_page->SetDevelopSettings(tungsten, nullptr);
    EXPECT_EQ(balance->GetPreset(), 5);
    m_host.raw = false;
}

TEST_F(DevelopPageTest, AsShotNamesTheCameraSettingTheFrameReports)
{
    // The camera's settings 1-7 are named as the light sources of the RAW list are (7: automatic);
    // an unknown setting, or no frame to ask, names none.
    struct Case {
        int shot;
        // Most camera numbers lie one below the list's own, and the camera's 7 is the list's
        // automatic entry 1. Numbers outside 1 to 7 name nothing.
        int namedLike; // the preset whose name follows "As Shot"; -1 for none
    };
    const Case cases[] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 1}, {9, -1}, {0, -1}, {-1, -1}};
    m_host.raw = true;
    // The camera's setting is unknown at first, so the plain text of the as-shot entry can be read
    // before a name is added to it.
    m_host.shotWhiteBalance = -1;
    MakePage(false);
    m_page->OnImageLoaded();
    auto* balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(Group(CDevelopPage::kTune, u"White Balance"));
    ASSERT_NE(balance, nullptr);
    const QComboBox* list = balance->GetPresetList();
    const QString asShot = list->itemText(list->findData(CDevelopWhiteBalanceGroup::kAsShot));
    // The texts are kept by preset number, not by place in the list.
    std::map<int, QString> names;
    for (int i = 0; i < list->count(); ++i)
        names[list->itemData(i).toInt()] = list->itemText(i);
    for (const Case& c : cases) {
        m_host.shotWhiteBalance = c.shot;
        // Loading the picture again is what makes the page ask the host for the camera's setting.
        m_page->OnImageLoaded();
        const QString expected =
            c.namedLike < 0 ? asShot : asShot + QStringLiteral(" (%1)").arg(names.at(c.namedLike));
        EXPECT_EQ(list->itemText(list->findData(CDevelopWhiteBalanceGroup::kAsShot)), expected) << c.shot;
    }
    // A rendered picture names the camera's setting too.
    m_host.raw = false;
    m_host.shotWhiteBalance = 1;
    m_page->OnImageLoaded();
    // The rendered picture's list has no light sources, so the expected name comes from the texts
    // kept while the RAW list was shown.
    EXPECT_EQ(list->itemText(0), asShot + QStringLiteral(" (%1)").arg(names.at(2)));
    m_host.shotWhiteBalance = -1;
}

TEST_F(DevelopPageTest, TheTemperatureHoldsTheKelvinsItWasGiven)
{
    auto* balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(Group(CDevelopPage::kTune, u"White Balance"));
    ASSERT_NE(balance, nullptr);
    struct Case {
        // The slider has whole positions, so most temperatures fall between two of them. The given
        // value is held beside the slider and must not be replaced by the rounded one.
        int kelvin;
        bool moveTint; ///< the tint moved by hand afterwards
    } const cases[] = {{4000, false}, {4000, true}, {3333, false}, {6001, true}, {12345, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kelvin);
        CDevelopParams given(0);
        given.WhiteBalance.Active = 1;
        given.WhiteBalance.AsShot = 0;
        given.WhiteBalance.Temperature = c.kelvin;
        m_page->SetDevelopSettings(given, nullptr);
        // Moving the tint makes the group write its values out again, which is where the rounded
        // temperature could slip in.
        if (c.moveTint)
            balance->MoveSlider(27294, 12);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.WhiteBalance.Temperature, c.kelvin);
        EXPECT_EQ(balance->GetPreset(), CDevelopWhiteBalanceGroup::kCustom);
    }
    // Moved by hand, the slider gives the temperature of its new position.
    balance->MoveSlider(27292, PositionFromTemperature(4000) + 1);
    CDevelopParams moved(0);
    m_page->GetDevelopSettings(moved);
    EXPECT_EQ(moved.WhiteBalance.Temperature, TemperatureFromPosition(PositionFromTemperature(4000) + 1));
}

TEST_F(DevelopPageTest, TheCurvesGroupKeepsItsNodesWithinTheArrays)
{
    auto* curves = dynamic_cast<CDevelopCurvesGroup*>(Group(CDevelopPage::kTune, u"Curves"));
    ASSERT_NE(curves, nullptr);
    struct Case {
        // More than 256 nodes are cut to the size of the arrays, and fewer than 2 become 2, since
        // a curve needs its two ends.
        int stored, kept;
    } const cases[] = {{300, 256}, {256, 256}, {3, 3}, {1, 2}, {0, 2}, {-5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CDevelopParams settings(0);
        settings.ToneCurves.Active = 1;
        // The whole array is filled with a rising line, so the nodes that are kept are valid ones
        // whatever the count says.
        for (std::size_t i = 0; i < 256; ++i) {
            settings.ToneCurves.R.NodesX[i] = i / 255.0;
            settings.ToneCurves.R.NodesY[i] = i / 255.0;
        }
        settings.ToneCurves.R.NodeCount = c.stored;
        m_page->SetDevelopSettings(settings, nullptr);
        // Showing the channel sends its nodes through the curve control, so the count has to
        // survive that way too.
        curves->SelectChannel(1); // shows the red curve in the control
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.ToneCurves.R.NodeCount, c.kept);
    }
    EXPECT_EQ(UsableCurveNodeCount(100000), 256);

    // A curve drawn in the control goes into the settings, titled with the group.
    CDevelopParams defaults(0);
    m_page->SetDevelopSettings(defaults, nullptr);
    curves->SelectChannel(0);
    // Three points as x, y in the control's pixels, with y counted from the top. The first is the
    // lower left corner, the last the upper right one.
    const std::int32_t pairs[] = {0, CDevelopCurvesGroup::kCurveHeight, 120, 40, CDevelopCurvesGroup::kCurveWidth, 0};
    // The points are put into the control by message, and the group is then told by hand, as it
    // would be after a drag.
    curves->GetCurve()->WindowProc(CCM_SETPOINTS, 3, reinterpret_cast<LPARAM>(pairs));
    curves->OnCurveChanged();
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.ToneCurves.Active, 1);
    ASSERT_EQ(out.ToneCurves.RGB.NodeCount, 3);
    // Pixel 120 is half the control's width, and 40 from the top is a quarter of its height, so
    // the node lies at 0.5 and 0.75.
    EXPECT_DOUBLE_EQ(out.ToneCurves.RGB.NodesX[1], 0.5);
    EXPECT_DOUBLE_EQ(out.ToneCurves.RGB.NodesY[1], 0.75);
    std::u16string undo;
    ASSERT_TRUE(m_page->GetUndoText(undo));
    EXPECT_NE(undo.find(u"Curves"), std::u16string::npos);
}

TEST_F(DevelopPageTest, TheToneEQTakesTwoToNineBandsWhereverTheCountIsRead)
{
    struct Case {
        // A count outside 2 to 9 becomes 5 instead of being moved to the nearer end, so 10 gives 5
        // and not 9.
        int stored, used;
    } const cases[] = {{0, 5}, {1, 5}, {2, 2}, {4, 4}, {9, 9}, {10, 5}, {-3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(UsableToneEQBandCount(c.stored), c.used);
        {
            CRegistrySettings key;
            key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
            // The count comes from the registry here, written before the page is built, because
            // the group reads it while it is made.
            key.WriteInt(u"ToneEQ.NumPoints", c.stored);
            key.WriteInt(u"Lighting.Mode", 1);
        }
        MakePage(false);
        auto* lighting = dynamic_cast<CDevelopLightingGroup*>(Group(CDevelopPage::kTune, u"Lighting"));
        ASSERT_NE(lighting, nullptr);
        EXPECT_EQ(lighting->GetMode(), CDevelopLightingGroup::kToneEQ);
        EXPECT_EQ(lighting->GetBandCount(), c.used);
        // A settings text's count is taken the same way; the arrays are never written past.
        CDevelopParams settings(0);
        settings.Lighting.Active = 1;
        settings.Lighting.Mode = 1;
        // The stored 0 is replaced by 12 for the settings, which adds a count above the range to
        // those already tried.
        settings.Lighting.ToneEQNumEQPoints = c.stored == 0 ? 12 : c.stored;
        m_page->SetDevelopSettings(settings, nullptr);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.Lighting.ToneEQNumEQPoints, UsableToneEQBandCount(settings.Lighting.ToneEQNumEQPoints));
    }
}

TEST_F(DevelopPageTest, TheSelectiveModesGoOneAtATimeByButtonOrKey)
{
    m_page->show();
    // Sends a press, or with repeat set the repeat of a held key, to the page and returns whether
    // it was taken.
    auto press = [&](Qt::Key key, bool repeat = false) {
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        return m_page->TakeDevelopKey(event);
    };
    for (const int tabIndex : {CDevelopPage::kTune, CDevelopPage::kDetail}) {
        SCOPED_TRACE(tabIndex);
        m_page->SwitchToTab(tabIndex);
        CDevelopTab* tab = m_page->GetTab(tabIndex);
        ASSERT_NE(tab->GetModeButton(CDevelopSAGroup::kBrushes), nullptr);
        EXPECT_EQ(tab->GetSelectiveAdjustmentMode(), 0);
        struct Step {
            Qt::Key key;
            int mode;
        } const steps[] = {{Qt::Key_B, 2}, {Qt::Key_G, 3}, {Qt::Key_R, 4}, {Qt::Key_R, 0}, {Qt::Key_G, 3}, {Qt::Key_B, 2}};
        for (const Step& step : steps) {
            EXPECT_TRUE(press(step.key));
            EXPECT_EQ(tab->GetSelectiveAdjustmentMode(), step.mode);
            // Only the group of the mode that is on shows, and only its button is down.
            for (int kind = 2; kind <= 4; ++kind) {
                // The group has to be really visible here, so the page was shown at the start.
                EXPECT_EQ(tab->GetSelectiveGroup(kind)->isVisible(), kind == step.mode) << kind;
                EXPECT_EQ(tab->GetModeButton(kind)->isChecked(), kind == step.mode) << kind;
            }
        }
        // A held key does not toggle again; a click on the pressed button turns it off.
        EXPECT_TRUE(press(Qt::Key_B, true));
        EXPECT_EQ(tab->GetSelectiveAdjustmentMode(), 2);
        tab->GetModeButton(CDevelopSAGroup::kBrushes)->click();
        EXPECT_EQ(tab->GetSelectiveAdjustmentMode(), 0);
        // Without a preview source gradients cannot be drawn; the brush can.
        m_host.hasSource = false;
        EXPECT_TRUE(press(Qt::Key_G));
        EXPECT_EQ(tab->GetSelectiveAdjustmentMode(), 0);
        EXPECT_FALSE(tab->GetModeButton(CDevelopSAGroup::kGradients)->isChecked());
        EXPECT_TRUE(press(Qt::Key_B));
        EXPECT_EQ(tab->GetSelectiveAdjustmentMode(), 2);
        m_host.hasSource = true;
        // The next picture starts with every mode off.
        m_page->OnImageUnloaded();
        EXPECT_EQ(tab->GetSelectiveAdjustmentMode(), 0);
    }
    // The Geometry tab has no such modes: the keys pass on.
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    EXPECT_FALSE(press(Qt::Key_B));
    m_page->hide();
}

TEST_F(DevelopPageTest, TheSelectiveGroupsKeepTheirKindsSwitch)
{
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    CDevelopTab* detail = m_page->GetTab(CDevelopPage::kDetail);
    CDevelopSAGroup* gradients = tune->GetSelectiveGroup(CDevelopSAGroup::kGradients);
    CDevelopSAGroup* radial = detail->GetSelectiveGroup(CDevelopSAGroup::kRadialGradients);
    ASSERT_NE(gradients, nullptr);
    ASSERT_NE(radial, nullptr);
    // The key's first number is the group's own mode number, 3 for gradients and 4 for radial
    // gradients. The second differs between the Tune and the Detail tab.
    EXPECT_EQ(gradients->GetMaskKey(), (DevelopMaskKey{3, 2, 3}));
    EXPECT_EQ(radial->GetMaskKey(), (DevelopMaskKey{4, 3, 3}));

    CDevelopParams settings(0);
    settings.TuningGradients.Active = 1;
    settings.DetailRadialGradients.Active = 1;
    m_page->SetDevelopSettings(settings, nullptr);
    // Each group shows the switch of its own block of settings, so the brushes stay off while the
    // two others are on.
    EXPECT_EQ(gradients->IsKindEnabled(), 1);
    EXPECT_EQ(radial->IsKindEnabled(), 1);
    EXPECT_EQ(tune->GetSelectiveGroup(CDevelopSAGroup::kBrushes)->IsKindEnabled(), 0);
    // A mask of other groups loads nothing into them.
    CDevelopParams off(0);
    // The settings have the gradients off, but the mask names the exposure alone, so the group
    // must keep its state.
    DevelopGroupMask exposure;
    exposure.SetAllTo(0);
    exposure.Exposure = 1;
    m_page->SetDevelopSettings(off, &exposure);
    EXPECT_EQ(gradients->IsKindEnabled(), 1);

    // The on/off icon switches only its own block, with a history step.
    m_page->show();
    // The group has to be on screen for the click, and it shows only while its mode is on.
    tune->SetSelectiveAdjustmentMode(CDevelopSAGroup::kGradients, true);
    ASSERT_TRUE(gradients->isVisible());
    // The icon is found through SwitchSquare, a rectangle within the group, not through a button
    // of its own.
    QTest::mouseClick(gradients, Qt::LeftButton, Qt::NoModifier, gradients->SwitchSquare().center());
    EXPECT_EQ(gradients->IsKindEnabled(), 0);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.TuningGradients.Active, 0);
    // The radial gradients of the other tab were on before the click and must still be on.
    EXPECT_EQ(out.DetailRadialGradients.Active, 1);
    EXPECT_EQ(out.TuningBrushes.Active, 0);
    std::u16string undo;
    EXPECT_TRUE(m_page->GetUndoText(undo));
    // The tab's menu copies only its own kinds.
    DevelopGroupMask tuneMask;
    // The mask decides what the tab's menu copies and pastes, so kinds of the other tab in it
    // would overwrite settings the user does not see there.
    tune->GetParameterMask(tuneMask);
    EXPECT_TRUE(tuneMask.TuningGradients && tuneMask.TuningBrushes && tuneMask.TuningRadialGradients);
    EXPECT_FALSE(tuneMask.DetailBrushes || tuneMask.DetailGradients || tuneMask.DetailRadialGradients);
    m_page->hide();
}

TEST_F(DevelopPageTest, TheAdvancedLightingKeepsItsCompressionsAmplitudesAndCurves)
{
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
        // The way the group opens with is read from the registry while the page is built.
        key.WriteInt(u"Lighting.Mode", 2);
    }
    MakePage(false);
    auto* lighting = dynamic_cast<CDevelopLightingGroup*>(Group(CDevelopPage::kTune, u"Lighting"));
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->GetMode(), CDevelopLightingGroup::kAdvanced);
    CDevelopLightingSubgroupAdvanced* advanced = lighting->GetAdvanced();
    ASSERT_NE(advanced, nullptr);
    using A = CDevelopLightingSubgroupAdvanced;
    struct Case {
        double brighteningComp, brighteningAmp, darkeningComp, darkeningAmp;
        // The expected positions in the order of the ids below. Compression 0.25 stands at 50,
        // while 0.2 falls between two positions and shows as 45.
        int sliders[4];
    } const cases[] = {
        {0.25, 5.0, 0.2, 1.625, {50, 200, 45, 150}},
        {0.0, 0.5, 1.0, 6.0, {0, 50, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brighteningAmp);
        CDevelopParams in(0);
        in.Lighting.Active = 1;
        in.Lighting.Mode = 2;
        in.Lighting.AdvancedBrighteningComp = c.brighteningComp;
        in.Lighting.AdvancedBrighteningAmp = c.brighteningAmp;
        in.Lighting.AdvancedDarkeningComp = c.darkeningComp;
        in.Lighting.AdvancedDarkeningAmp = c.darkeningAmp;
        // Curves shaped by hand come back as they were stored.
        in.Lighting.AdvancedIsAutoBrightenCurve = 0;
        in.Lighting.AdvancedIsAutoDarkenCurve = 1;
        in.Lighting.curvesValid = 1;
        in.Lighting.BrighteningCurve.fill(1.5);
        m_page->SetDevelopSettings(in, nullptr);
        const int ids[4] = {A::kBrighteningCompression, A::kBrighteningAmplitude, A::kDarkeningCompression,
                            A::kDarkeningAmplitude};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(advanced->Slider(ids[k])->GetValue(), c.sliders[k]) << k;
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.Lighting.Mode, 2);
        // The compression is compared with what its slider position stands for, since 0.2 itself
        // has been rounded away. The amplitude is kept exactly.
        EXPECT_NEAR(out.Lighting.AdvancedBrighteningComp, StoredCompression(c.sliders[0]), 1e-12);
        EXPECT_NEAR(out.Lighting.AdvancedDarkeningAmp, c.darkeningAmp, 1e-9);
        EXPECT_EQ(out.Lighting.AdvancedIsAutoBrightenCurve, 0);
        EXPECT_EQ(out.Lighting.curvesValid, 1);
        EXPECT_DOUBLE_EQ(out.Lighting.BrighteningCurve[100], 1.5);
    }
    // Settings of another mode bring no curves: both start flat.
    CDevelopParams simple(0);
    simple.Lighting.Mode = 0;
    simple.Lighting.curvesValid = 1;
    // The same raised curve as before, but under the simple mode. The switch to the advanced way
    // must not take it over and reads 1.0 throughout.
    simple.Lighting.BrighteningCurve.fill(1.5);
    m_page->SetDevelopSettings(simple, nullptr);
    lighting->SelectMode(CDevelopLightingGroup::kAdvanced);
    CDevelopParams flat(0);
    m_page->GetDevelopSettings(flat);
    EXPECT_DOUBLE_EQ(flat.Lighting.BrighteningCurve[100], 1.0);

    // A compression moved by hand makes a hand-shaped curve automatic again at amplitude 1.
    CDevelopParams shaped(0);
    shaped.Lighting.Mode = 2;
    shaped.Lighting.AdvancedBrighteningAmp = 3.0;
    // The curve is marked as shaped by hand with an amplitude of 3, so both changes made by the
    // slider below can be seen.
    shaped.Lighting.AdvancedIsAutoBrightenCurve = 0;
    m_page->SetDevelopSettings(shaped, nullptr);
    EXPECT_FALSE(advanced->IsBrighteningAutomatic());
    advanced->Slider(A::kBrighteningCompression)->SetValue(40);
    // SetValue is followed by the message a moved slider sends, because the group acts on the
    // message.
    SendMessageW(advanced->GetSafeHwnd(), kFancySliderChanged,
                 reinterpret_cast<WPARAM>(advanced->Slider(A::kBrighteningCompression)->GetSafeHwnd()), 0);
    EXPECT_TRUE(advanced->IsBrighteningAutomatic());
    // Position 100 of the amplitude slider is amplitude 1.
    EXPECT_EQ(advanced->Slider(A::kBrighteningAmplitude)->GetValue(), 100);
    EXPECT_EQ(lighting->GetEnabled(), 1);
    std::u16string undo;
    ASSERT_TRUE(m_page->GetUndoText(undo));
    EXPECT_NE(undo.find(u"Lighting"), std::u16string::npos);
}

TEST_F(DevelopPageTest, DragsOnTheToneEQCurveMoveTheBandsAroundTheTone)
{
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
        key.WriteInt(u"Lighting.Mode", 1);
        // Mode and band count are written before the page is built, so the test does not depend on
        // what an earlier one left.
        key.WriteInt(u"ToneEQ.NumPoints", 5);
    }
    MakePage(false);
    m_page->show();
    auto* lighting = dynamic_cast<CDevelopLightingGroup*>(Group(CDevelopPage::kTune, u"Lighting"));
    ASSERT_NE(lighting, nullptr);
    CLCEToneEQCurveCtl* curve = lighting->GetCurveControl();
    ASSERT_NE(curve, nullptr);
    ASSERT_TRUE(curve->isVisibleTo(lighting));
    // With 256 pixels across, a pixel is about one tone, which keeps the numbers below simple.
    curve->resize(256, 72);
    // x 128 of 256 is tone 127; 30 pixels up is +50 points.
    QTest::mousePress(curve, Qt::LeftButton, Qt::NoModifier, QPoint(128, 50));
    // The drag goes in two moves, 15 pixels each. The result has to follow from the whole distance
    // and not add the moves up twice.
    QTest::mouseMove(curve, QPoint(128, 35));
    QTest::mouseMove(curve, QPoint(128, 20));
    QTest::mouseRelease(curve, Qt::LeftButton, Qt::NoModifier, QPoint(128, 20));
    // The bands stand at tones 0, 64, 128, 191, 255: each moves by its Gaussian weight.
    auto w = [](double d) { return std::exp(-d * d / 1800.0); };
    const double middle = 0.5 * w(1);
    EXPECT_NEAR(lighting->GetBandValue(false, 2), middle, 1e-9);
    // The band at tone 64 is 63 away from tone 127, so it gets 0.5 * 0.11 or about 0.055. The
    // middle one gets almost the full 0.5.
    const double side = 0.5 * w(63);
    EXPECT_NEAR(lighting->GetBandValue(false, 1), side, 1e-9);
    EXPECT_EQ(lighting->GetSliderPosition(CDevelopLightingGroup::kFirstBrighteningBand + 2), 50);
    EXPECT_EQ(lighting->GetSliderPosition(CDevelopLightingGroup::kFirstBrighteningBand + 1),
              DevelopPosition(side, 100.0));
    // The left button moves the brightening bands alone.
    EXPECT_EQ(lighting->GetBandValue(true, 2), 0.0);
    EXPECT_EQ(lighting->GetEnabled(), 1);
    // The settings carry the moved band and its curve; a second drag starts from where this ended.
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_NEAR(out.Lighting.ToneEQBrighteningEQPoints[2], middle, 1e-9);
    // The brightening curve is worked out from the bands, and a curve without effect would stay at
    // 1.0.
    EXPECT_GT(*std::max_element(out.Lighting.BrighteningCurve.begin(), out.Lighting.BrighteningCurve.end()), 1.0);
    std::u16string undo;
    ASSERT_TRUE(m_page->GetUndoText(undo));
    EXPECT_NE(undo.find(u"Lighting"), std::u16string::npos);

    // The right button drags the darkening bands; shown negated on their sliders.
    QTest::mousePress(curve, Qt::RightButton, Qt::NoModifier, QPoint(128, 50));
    QTest::mouseMove(curve, QPoint(128, 32));
    QTest::mouseRelease(curve, Qt::RightButton, Qt::NoModifier, QPoint(128, 32));
    // 18 pixels up are 0.3, at the same 60 pixels for a full band. The value is stored as
    // positive, and only the slider shows it as -30.
    EXPECT_NEAR(lighting->GetBandValue(true, 2), 0.3 * w(1), 1e-9);
    EXPECT_EQ(lighting->GetSliderPosition(CDevelopLightingGroup::kFirstDarkeningBand + 2), -30);
    // The brightening band keeps the value of the first drag.
    EXPECT_NEAR(lighting->GetBandValue(false, 2), middle, 1e-9);
    m_page->hide();
}

TEST_F(DevelopPageTest, TheToneEQBandsAndAmountsMapToTheirSettings)
{
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
        key.WriteInt(u"Lighting.Mode", 1);
    }
    MakePage(false);
    auto* lighting = dynamic_cast<CDevelopLightingGroup*>(Group(CDevelopPage::kTune, u"Lighting"));
    ASSERT_NE(lighting, nullptr);
    CDevelopParams settings(0);
    settings.Lighting.Active = 1;
    settings.Lighting.Mode = 1;
    settings.Lighting.ToneEQNumEQPoints = 3;
    // A darkening band is stored as a positive number and shown negated, so 0.30 stands at -30.
    settings.Lighting.ToneEQDarkeningEQPoints[1] = 0.30;
    settings.Lighting.ToneEQBrighteningEQPoints[0] = 0.5;
    settings.Lighting.ToneEQBrightening = 0.25; // stored squared: the slider shows 50
    m_page->SetDevelopSettings(settings, nullptr);
    EXPECT_EQ(lighting->GetSliderPosition(CDevelopLightingGroup::kFirstDarkeningBand + 1), -30);
    EXPECT_EQ(lighting->GetSliderPosition(CDevelopLightingGroup::kFirstBrighteningBand), 50);
    EXPECT_EQ(lighting->GetSliderPosition(CDevelopLightingGroup::kBrighteningAmount), 50);
    // The amount is stored squared: position 40 becomes 0.4 * 0.4 = 0.16.
    lighting->MoveSlider(CDevelopLightingGroup::kDarkeningAmount, 40);
    lighting->MoveSlider(CDevelopLightingGroup::kFirstBrighteningBand + 2, 80);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_DOUBLE_EQ(out.Lighting.ToneEQDarkening, 0.16);
    EXPECT_DOUBLE_EQ(out.Lighting.ToneEQBrighteningEQPoints[2], 0.8);
    // The band that was not moved has to come back as it was given, untouched by the two moves.
    EXPECT_DOUBLE_EQ(out.Lighting.ToneEQDarkeningEQPoints[1], 0.3);
    // The curves have been worked out from the new bands and are marked as usable.
    EXPECT_EQ(out.Lighting.curvesValid, 1);
    EXPECT_EQ(out.Lighting.Mode, 1);
    // The simple way again, remembered for the next page.
    lighting->SelectMode(CDevelopLightingGroup::kSimple);
    CRegistrySettings key;
    key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey);
    // Choosing a way writes it at once, so it is in the registry before the page is closed.
    EXPECT_EQ(key.ReadInt(u"Lighting.Mode", -1), 0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.Lighting.Mode, 0);
}

TEST_F(DevelopPageTest, APageClosedDuringItsProofWaitsForTheWorker)
{
    MakePage(true); // the proof holds until it is cancelled
    // Any small picture will do, since the processor holds and returns nothing.
    m_host.image = MakeImage(64, 48);
    m_page->StartProof(0);
    ASSERT_TRUE(m_page->GetProofRenderer().IsRunning());
    m_page.reset(); // under ASan a worker left running would touch the freed page
    SUCCEED();
}

TEST_F(DevelopPageTest, ARenderEndPostedForAPictureThatWentStartsNoProof)
{
    // The picture stays in the host throughout, so the missing proof cannot be explained by a
    // missing picture.
    m_host.image = MakeImage(64, 48);
    // Without a grace period a proof that was started wrongly would run at once and show in the
    // count.
    m_page->GetProofRenderer().SetGracePeriod(std::chrono::milliseconds(0));
    const CDIBPtr preview = MakeImage(32, 24);
    CDIBPtr output;
    ASSERT_TRUE(m_page->RenderFilteredImage(preview, output, nullptr, nullptr));
    EXPECT_EQ(m_page->GetRenderStatus(), 1);
    m_page->OnImageUnloaded(); // the picture goes before the posted end of its render arrives
    const int runs = m_runs.load();
    // Delivers what the render posted when it ended. It now belongs to a picture that has gone and
    // has to be dropped.
    QApplication::processEvents();
    EXPECT_FALSE(m_page->GetProofRenderer().IsRunning());
    EXPECT_EQ(m_runs.load(), runs);
    // With the picture still there the same end starts the idle proof.
    ASSERT_TRUE(m_page->RenderFilteredImage(preview, output, nullptr, nullptr));
    QApplication::processEvents();
    // The idle proof runs on its worker, so the test waits for its end before fetching the result.
    m_page->GetProofRenderer().Wait(INFINITE);
    CDIBPtr proof;
    m_page->GetProofRenderer().GetResult(proof);
    EXPECT_TRUE(proof.IsValid());
}

/// A picture of a grey card under a light: a lit grey patch beside darker coloured ones.
CDIBPtr CastPicture(int red, int green, int blue)
{
    CDIBPtr image = MakeImage(64, 48, 24);
    for (int y = 0; y < 48; ++y) {
        BYTE* row = image->GetScanLine(y);
        for (int x = 0; x < 64; ++x) {
            BYTE* p = row + 3 * x;
            if (x < 32) { // the card, bright
                // The bytes of a pixel are stored blue, green, red, the reverse of the parameters.
                p[0] = static_cast<BYTE>(blue), p[1] = static_cast<BYTE>(green), p[2] = static_cast<BYTE>(red);
            } else { // a dark saturated object says nothing of the light
                p[0] = 10, p[1] = 60, p[2] = 20;
            }
        }
    }
    return image;
}

TEST_F(DevelopPageTest, AutomaticWhiteBalanceReadsTheLightOfTheBrightGreyPixels)
{
    auto* balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(Group(CDevelopPage::kTune, u"White Balance"));
    ASSERT_NE(balance, nullptr);
    struct Case {
        const char* name;
        // The card's colour under each light. The rest of the picture is the same in all three, so
        // the differences come from the card.
        int red, green, blue;
    } const cases[] = {{"warm", 230, 190, 140}, {"neutral", 200, 200, 200}, {"cool", 150, 190, 235}};
    int temperatures[3] = {};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        // The automatic balance is kept with the picture, so the old picture has to be unloaded or
        // its value would be used again.
        m_page->OnImageUnloaded(); // each picture computes its own
        m_host.image = CastPicture(cases[i].red, cases[i].green, cases[i].blue);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
        // Preset 1 is the automatic balance. Choosing it switches the group on and leaves the
        // as-shot state.
        balance->SelectPreset(1);
        EXPECT_EQ(balance->GetPreset(), 1);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.WhiteBalance.AsShot, 0);
        EXPECT_EQ(out.WhiteBalance.Active, 1);
        // The result has to lie within the slider's scale, which runs from 1850 to 50000 K.
        EXPECT_GE(out.WhiteBalance.Temperature, 1850);
        EXPECT_LE(out.WhiteBalance.Temperature, 50000);
        temperatures[i] = out.WhiteBalance.Temperature;
    }
    // A warm light is a low temperature, a cool one a high one.
    EXPECT_LT(temperatures[0], temperatures[1]);
    EXPECT_LT(temperatures[1], temperatures[2]);

    // The value stays with the picture: another look gives the same, without reading it again.
    const int first = balance->GetSliderPosition(27292);
    // The host's picture becomes the warm one without being loaded. If the group read it again,
    // the position would move away from that of the cool light.
    m_host.image = CastPicture(230, 190, 140);
    balance->SelectPreset(CDevelopWhiteBalanceGroup::kAsShot);
    balance->SelectPreset(1);
    EXPECT_EQ(balance->GetSliderPosition(27292), first);

    // Without a picture, or with a clipped one, nothing changes.
    for (CDIBPtr picture : {CDIBPtr(), CastPicture(255, 255, 255)}) {
        m_page->OnImageUnloaded();
        m_host.image = picture;
        // CastPicture whitens the left half only, so the whole picture is overwritten, 192 bytes a
        // row.
        if (picture.IsValid())
            for (int y = 0; y < 48; ++y)
                std::memset(picture->GetScanLine(y), 255, 64 * 3);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
        balance->SelectPreset(CDevelopWhiteBalanceGroup::kAsShot);
        const int entries = m_page->GetHistory().Count();
        balance->SelectPreset(1);
        // The list returns to As Shot instead of showing an automatic balance that could not be
        // computed, and no step is recorded.
        EXPECT_EQ(balance->GetPreset(), CDevelopWhiteBalanceGroup::kAsShot);
        EXPECT_EQ(balance->GetSliderPosition(27292), 0);
        EXPECT_EQ(m_page->GetHistory().Count(), entries);
    }
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageTest, TheTuneStackFollowsThePictureAndTheTreatment)
{
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    // The names of the groups now in the column, from top to bottom. Groups that exist but do not
    // apply to the picture are left out.
    auto names = [&] {
        std::vector<std::u16string> out;
        for (CDevelopGroup* group : tune->GetStackedGroups())
            out.push_back(group->GetGroupName());
        return out;
    };
    auto holds = [&](const char16_t* name) {
        const auto list = names();
        return std::find(list.begin(), list.end(), std::u16string(name)) != list.end();
    };
    struct Case {
        const char* name;
        bool raw, grey;
        int treatment;
        // Which groups the column is expected to hold. The mix and the advanced colour exclude
        // each other, and the output profile shows for RAW pictures alone.
        bool balance, colour, mix, split, profile;
    } const cases[] = {
        {"colour picture", false, false, 0, true, true, false, true, false},
        {"RAW picture", true, false, 0, true, true, false, true, true},
        {"black and white", false, false, 1, true, false, true, true, false},
        {"grey picture", false, true, 0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.raw = c.raw;
        m_host.grey = c.grey;
        // The picture is unloaded and loaded again without settings, so a treatment chosen in one
        // case does not last into the next.
        m_page->OnImageUnloaded();
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
        if (c.treatment == 1)
            dynamic_cast<CDevelopExposureGroup*>(Group(CDevelopPage::kTune, u"Exposure"))->SetTreatment(1);
        EXPECT_EQ(holds(u"White Balance"), c.balance);
        EXPECT_EQ(holds(u"Advanced Color"), c.colour);
        EXPECT_EQ(holds(u"Black & White Mix"), c.mix);
        EXPECT_EQ(holds(u"Split Tone"), c.split);
        EXPECT_EQ(holds(u"Output Color Profile"), c.profile);
        EXPECT_TRUE(holds(u"Exposure"));
        // The pane has to hold as many sections as the tab has stacked groups, with none left
        // behind from the case before.
        EXPECT_EQ(static_cast<int>(names().size()), tune->GetPane()->GetGroupCount());
        // The Detail column has no fringes to take away from a grey picture.
        const CDevelopTab* detail = m_page->GetTab(CDevelopPage::kDetail);
        bool aberration = false;
        for (const CDevelopGroup* group : detail->GetStackedGroups())
            aberration = aberration || group->GetGroupName() == u"Chromatic Aberration";
        EXPECT_EQ(aberration, !c.grey);
        EXPECT_EQ(static_cast<int>(detail->GetStackedGroups().size()), detail->GetPane()->GetGroupCount());
    }
    // The column's order, light before colour and the effects before the output profile.
    m_host.raw = true;
    m_host.grey = false;
    m_page->OnImageUnloaded();
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    const std::vector<std::u16string> order = {u"Exposure",      u"White Balance", u"Lighting",
                                               u"Advanced Color", u"Curves",        u"Soft Focus",
                                               u"Cross Process", u"Split Tone",    u"Post-Crop Vignette",
                                               u"Output Color Profile"};
    EXPECT_EQ(names(), order);
    // Switching the treatment keeps the expand states by name.
    m_host.raw = m_host.grey = false;
    m_page->OnImageUnloaded();
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    CTasksPane* pane = tune->GetPane();
    // The section is found by its caption, since its number is not given by the group.
    int exposure = -1;
    for (int i = 0; i < pane->GetGroupCount(); ++i)
        if (pane->GetGroupCaption(i) == QStringLiteral("Exposure"))
            exposure = i;
    ASSERT_GE(exposure, 0);
    pane->SetGroupExpanded(exposure, false);
    // The state is written out here, so that the rebuilt column can read it back by name.
    tune->SaveExpandStates();
    auto* treatment = dynamic_cast<CDevelopExposureGroup*>(Group(CDevelopPage::kTune, u"Exposure"));
    treatment->SetTreatment(1);
    EXPECT_TRUE(holds(u"Black & White Mix"));
    // The section is searched again, because the exchange of groups may have changed the numbers.
    for (int i = 0; i < pane->GetGroupCount(); ++i) {
        if (pane->GetGroupCaption(i) == QStringLiteral("Exposure")) {
            EXPECT_TRUE(pane->IsGroupCollapsed(i));
        }
    }
    treatment->SetTreatment(0);
    EXPECT_TRUE(holds(u"Advanced Color"));
    EXPECT_FALSE(holds(u"Black & White Mix"));
}

// ---- The group menu ----

TEST_F(DevelopPageTest, GroupPresetsHoldOnlyTheirGroupAndAreSavedAppliedAndRefusedByName)
{
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    CDevelopGroup* balance = Group(CDevelopPage::kTune, u"White Balance");
    ASSERT_NE(exposure->GetMenuButton(), nullptr);
    exposure->MoveSlider(27288, 70);
    // The name holds an ampersand, which the menu has to double and the registry key has to keep
    // as it is.
    EXPECT_TRUE(exposure->SavePresetAs(u"Bright & Warm"));
    for (const std::u16string& bad : {std::u16string(u"a\\b"), std::u16string(), std::u16string(256, u'x')})
        EXPECT_FALSE(exposure->SavePresetAs(bad));
    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Group, u"Exposure"), std::vector<std::u16string>{u"Bright & Warm"});
    // Laid out under the group's own key.
    CRegistrySettings key;
    EXPECT_EQ(key.SetReadKey(HKEY_CURRENT_USER,
                             (std::u16string(kDevelopPresetsKey) + u"\\Group\\Exposure\\Bright & Warm").c_str()),
              ERROR_SUCCESS);

    // The menu owns its actions, so it is kept outside the lambda. An action returned earlier is
    // gone as soon as the lambda builds the next menu.
    std::unique_ptr<QMenu> menu;
    auto presetAction = [&](CDevelopGroup* group) -> QAction* {
        menu = group->BuildGroupMenu();
        for (QAction* action : menu->actions())
            if (action->data().toInt() == 1)
                return action;
        return nullptr;
    };
    QAction* preset = presetAction(exposure);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->text(), QStringLiteral("Bright && Warm"));
    EXPECT_TRUE(preset->isChecked());

    exposure->RunGroupCommand(CDevelopGroup::kGroupResetCommand);
    EXPECT_EQ(exposure->GetSliderPosition(27288), 0);
    // At the defaults the preset would change something, so its tick is gone in the menu built
    // now.
    EXPECT_FALSE(presetAction(exposure)->isChecked());
    // A setting of another group is moved before the preset is applied, to show below that it
    // stays.
    balance->MoveSlider(27294, 7);
    exposure->RunGroupCommand(1);
    EXPECT_EQ(exposure->GetSliderPosition(27288), 70);
    EXPECT_EQ(balance->GetSliderPosition(27294), 7); // another group's settings stay
    EXPECT_EQ(m_page->GetHistory().At(m_page->GetHistory().Position()).kind, IDevelopCallback::kPresetApplied);

    // The same name in another case asks first; Cancel keeps the old preset.
    int asked = 0;
    // The first question is answered with No and the later ones with Yes, while the counter
    // records how often the group asked.
    exposure->SetConfirm([&](const QString&) { return ++asked > 1; });
    EXPECT_FALSE(exposure->SavePresetAs(u"bright & warm"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(exposure->SavePresetAs(u"Bright & Warm"));
    EXPECT_EQ(asked, 2);
    // There is still one preset: neither the refused nor the accepted save added a second
    // spelling.
    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Group, u"Exposure").size(), 1u);
}

TEST_F(DevelopPageTest, AGroupPastesOnlyItsOwnSettings)
{
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    CDevelopGroup* balance = Group(CDevelopPage::kTune, u"White Balance");
    balance->MoveSlider(27294, 12);
    ASSERT_TRUE(balance->CopySettings());
    // The exposure group finds nothing of its own on the clipboard.
    {
        // The clipboard holds settings of the balance alone, so the paste command in the exposure
        // group's menu has to be greyed.
        std::unique_ptr<QMenu> menu = exposure->BuildGroupMenu();
        for (QAction* action : menu->actions())
            if (action->data().toInt() == CDevelopGroup::kGroupPasteCommand) {
                EXPECT_FALSE(action->isEnabled());
            }
    }
    // Pasting without the menu is refused too, so the check does not rest on the greyed command
    // alone.
    EXPECT_FALSE(exposure->PasteSettings());
    // The balance is moved away from the copied 12 and the exposure from its default, so the paste
    // can be seen to change the one and not the other.
    balance->MoveSlider(27294, 0);
    exposure->MoveSlider(27288, 40);
    ASSERT_TRUE(balance->PasteSettings());
    EXPECT_EQ(balance->GetSliderPosition(27294), 12);
    EXPECT_EQ(exposure->GetSliderPosition(27288), 40);
    EXPECT_EQ(m_page->GetHistory().At(m_page->GetHistory().Position()).kind, IDevelopCallback::kPasted);
}

TEST_F(DevelopPageTest, TabPresetsHoldTheTabsGroupsAndTheTabResetLeavesTheOthers)
{
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    CDevelopGroup* balance = Group(CDevelopPage::kTune, u"White Balance");
    exposure->MoveSlider(27288, 70);
    balance->MoveSlider(27294, 5);
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    auto* rotate = dynamic_cast<CDevelopRotateGroup*>(Group(CDevelopPage::kGeometry, u"Rotate"));
    ASSERT_NE(rotate, nullptr);
    // One quarter turn on another tab, as a mark that the Tune tab's commands must leave alone.
    rotate->TurnQuarter(true);
    DevelopScopeMenu& tune = m_page->GetTab(CDevelopPage::kTune)->GetMenu();
    ASSERT_TRUE(tune.SavePresetAs(u"Look"));
    EXPECT_EQ(ListDevelopPresets(DevelopPresetKind::Tab, u"Tune"), std::vector<std::u16string>{u"Look"});
    // Each command says over the picture what it did; the name saved is the one proposed next.
    const auto named = [](UINT id, const char16_t* name) {
        return QString::fromStdU16String(orquil::lang::LoadString(id))
            .replace(QStringLiteral("%s"), QString::fromStdU16String(name))
            .toStdU16String();
    };
    EXPECT_EQ(m_host.lastMessage, named(27445, u"Look"));
    EXPECT_EQ(tune.GetLastPresetName(), u"Look");
    // The message is cleared before each command, so a text found afterwards was written by that
    // command.
    m_host.lastMessage.clear();
    ASSERT_TRUE(tune.Copy());
    EXPECT_EQ(m_host.lastMessage, orquil::lang::LoadString(27281));
    m_host.lastMessage.clear();
    ASSERT_TRUE(tune.Paste());
    EXPECT_EQ(m_host.lastMessage, orquil::lang::LoadString(27275));
    ASSERT_TRUE(balance->SavePresetAs(u"Warm & bright"));
    m_host.lastMessage.clear();
    ASSERT_TRUE(balance->ApplyPreset(u"Warm & bright"));
    // A group's preset reports itself in the same manner as a tab's, with the name given when it
    // was saved.
    EXPECT_EQ(m_host.lastMessage, named(27272, u"Warm & bright"));

    // The tab's reset takes its own groups back, not the Geometry tab's, and says so.
    m_host.lastMessage.clear();
    tune.Run(DevelopScopeMenu::kResetCommand);
    EXPECT_EQ(m_host.lastMessage, orquil::lang::LoadString(27273));
    EXPECT_EQ(exposure->GetSliderPosition(27288), 0);
    EXPECT_EQ(balance->GetSliderPosition(27294), 0);
    EXPECT_EQ(rotate->GetQuarterTurn(), 1);
    // The turn is moved on to 2 after the preset was saved, so a preset that held geometry would
    // turn it back to 1.
    rotate->TurnQuarter(true);
    m_host.lastMessage.clear();
    tune.Run(1);
    EXPECT_FALSE(m_host.lastMessage.empty());
    EXPECT_EQ(exposure->GetSliderPosition(27288), 70);
    EXPECT_EQ(balance->GetSliderPosition(27294), 5);
    EXPECT_EQ(rotate->GetQuarterTurn(), 2); // the preset holds no geometry
    ASSERT_NE(m_page->GetTab(CDevelopPage::kTune)->GetMenuButton(), nullptr);
    // The tab's revert brings back the picture's first settings of its groups, and says so.
    m_host.lastMessage.clear();
    tune.Run(DevelopScopeMenu::kRevertCommand);
    EXPECT_EQ(m_host.lastMessage, orquil::lang::LoadString(27274));
    // Revert goes back to what the picture came with, here an exposure of 0, and not to the values
    // the preset had set. The quarter turn stays at 2.
    EXPECT_EQ(exposure->GetSliderPosition(27288), 0);
    EXPECT_EQ(rotate->GetQuarterTurn(), 2);
}

// ---- The red-eye group ----

class DevelopRedEyeTest : public DevelopPageTest {
protected:
    // The page is made by the base fixture first. The picture is only put into the host; the page
    // reads its size from there when it places the eyes.
    void SetUp() override
    {
        DevelopPageTest::SetUp();
        m_host.image = MakeImage(600, 400, 8);
    }
    void TearDown() override
    {
        // The page goes before the tool and the picture, because it still works with both while it
        // is destroyed.
        m_page.reset();
        m_host.tool.reset();
        m_host.image = CDIBPtr();
    }
    CDevelopRedEyeGroup* RedEye()
    {
        // The switch to the Repair tab is what puts the red-eye tool on the view, so a test calls
        // this before it uses Tool.
        m_page->SwitchToTab(CDevelopPage::kRepair);
        return dynamic_cast<CDevelopRedEyeGroup*>(Group(CDevelopPage::kRepair, u"Red Eye"));
    }
    CDMMultiRedEyeTool* Tool() { return dynamic_cast<CDMMultiRedEyeTool*>(m_host.tool.get()); }
    // Two eyes at mid height, with their size and darkening in lists of their own. The three lists
    // belong together by index.
    static CDevelopParams TwoEyes()
    {
        CDevelopParams settings(0);
        settings.RedEye.Active = 1;
        settings.RedEye.positions = {{0.25, 0.5}, {0.75, 0.5}};
        settings.RedEye.sizes = {0.0015, 0.01};
        settings.RedEye.darkening = {0.29, 0.8};
        return settings;
    }
};

TEST_F(DevelopRedEyeTest, StoredEyesShowOnTheToolAndTheirValuesOnTheSliders)
{
    CDevelopRedEyeGroup* group = RedEye();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(Tool(), nullptr); // the Repair tab puts the red-eye tool on the view
    m_page->SetDevelopSettings(TwoEyes(), nullptr);
    ASSERT_EQ(group->GetEyeCount(), 2);
    ASSERT_EQ(group->GetViewRects().size(), 2u);
    EXPECT_EQ(Tool()->GetCount(), 2);
    // Without geometry an eye sits on the developed picture where it sits on the source.
    const FractionRect& view = group->GetViewRects()[0];
    EXPECT_NEAR((view.left + view.right) / 2, 0.25, 0.01);
    EXPECT_NEAR((view.top + view.bottom) / 2, 0.5, 0.01);
    // The tool's chosen eye (the last) shows its size and darkening; choosing the first shows its own.
    EXPECT_EQ(group->GetSliderPosition(CDevelopRedEyeGroup::kSizeSlider), 20);
    EXPECT_EQ(group->GetSliderPosition(CDevelopRedEyeGroup::kDarkeningSlider), 80);
    int first = 0;
    // The tool reports a chosen eye by a pointer to its index.
    group->OnNotify(CDMMultiRedEyeTool::kSelected, &first);
    EXPECT_EQ(group->GetSliderPosition(CDevelopRedEyeGroup::kSizeSlider), 3); // 0.0015 is position 3
    EXPECT_EQ(group->GetSliderPosition(CDevelopRedEyeGroup::kDarkeningSlider), 29);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    // Choosing an eye moved both sliders, and yet the stored lists come back exactly as they were
    // given.
    EXPECT_EQ(out.RedEye.positions, TwoEyes().RedEye.positions);
    EXPECT_EQ(out.RedEye.sizes, TwoEyes().RedEye.sizes);
    EXPECT_EQ(out.RedEye.Active, 1);

    // Counts that differ load the values but no boxes, and the sliders show the defaults.
    CDevelopParams odd = TwoEyes();
    // One size is missing, so the lists no longer match by index. The positions are kept, but no
    // boxes are made from them.
    odd.RedEye.sizes.pop_back();
    m_page->SetDevelopSettings(odd, nullptr);
    EXPECT_EQ(group->GetEyeCount(), 2);
    EXPECT_TRUE(group->GetViewRects().empty());
    // 25 and 50 are what the sliders show when there is no eye to take a value from.
    EXPECT_EQ(group->GetSliderPosition(CDevelopRedEyeGroup::kSizeSlider), 25);
    EXPECT_EQ(group->GetSliderPosition(CDevelopRedEyeGroup::kDarkeningSlider), 50);

    // Leaving the tab takes the tool away.
    m_page->SwitchToTab(CDevelopPage::kTune);
    EXPECT_EQ(m_host.tool, nullptr);
}

TEST_F(DevelopRedEyeTest, EyesAreAddedDeletedAndFollowTheCrop)
{
    CDevelopRedEyeGroup* group = RedEye();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetEnabled(), 0);
    const int entries = m_page->GetHistory().Count();
    // The click is given as fractions of the shown picture, which equals the source here as
    // nothing is cropped.
    double click[2] = {0.5, 0.25};
    group->OnNotify(CDMMultiRedEyeTool::kAdded, click);
    ASSERT_EQ(group->GetEyeCount(), 1);
    EXPECT_EQ(group->GetEnabled(), 1); // adding an eye switches the group on
    EXPECT_NEAR(group->GetPositions()[0].first, 0.5, 0.01);
    EXPECT_NEAR(group->GetPositions()[0].second, 0.25, 0.01);
    // The new eye takes the sliders' present positions, 25 and 50, as its size and darkening.
    EXPECT_DOUBLE_EQ(group->GetSizes()[0], 25 / 100.0 * CDevelopRedEyeGroup::kFullSize);
    EXPECT_DOUBLE_EQ(group->GetDarkening()[0], 0.5);
    EXPECT_EQ(m_page->GetHistory().Count(), entries + 1);

    // A crop moves the eye on the developed picture, not on the source.
    const FractionRect before = group->GetViewRects()[0];
    CDevelopParams cropped(0);
    m_page->GetDevelopSettings(cropped);
    cropped.Crop.Active = 1;
    // Automatic is off so that the edges below are used as given: the middle half of the width at
    // full height.
    cropped.Crop.Automatic = 0;
    cropped.Crop.Left = 0.25;
    cropped.Crop.Right = 0.75;
    cropped.Crop.Top = 0.0;
    cropped.Crop.Bottom = 1.0;
    DevelopGroupMask crop;
    crop.Crop = 1;
    m_page->SetDevelopSettings(cropped, &crop);
    ASSERT_EQ(group->GetEyeCount(), 1);
    EXPECT_NEAR(group->GetPositions()[0].first, 0.5, 0.01);
    // The crop keeps half of the width, so the same eye covers about twice the share of it. The
    // factor of 1.5 leaves room for rounding.
    EXPECT_GT(group->GetViewRects()[0].right - group->GetViewRects()[0].left, (before.right - before.left) * 1.5);

    // The wheel over the eye moves the size slider by 3 a notch, without a step in the history.
    const int size = group->GetSliderPosition(CDevelopRedEyeGroup::kSizeSlider);
    const int count = m_page->GetHistory().Count();
    // 240 are two notches of the wheel, which give 6 positions.
    int delta = 240;
    group->OnNotify(CDMMultiRedEyeTool::kWheel, &delta);
    EXPECT_EQ(group->GetSliderPosition(CDevelopRedEyeGroup::kSizeSlider), size + 6);
    EXPECT_EQ(m_page->GetHistory().Count(), count);

    // Deleting the last eye switches the group off; a missing index does nothing.
    int missing = 5;
    group->OnNotify(CDMMultiRedEyeTool::kDeleted, &missing);
    EXPECT_EQ(group->GetEyeCount(), 1);
    int only = 0;
    group->OnNotify(CDMMultiRedEyeTool::kDeleted, &only);
    EXPECT_EQ(group->GetEyeCount(), 0);
    EXPECT_EQ(group->GetEnabled(), 0);
}

TEST_F(DevelopRedEyeTest, TheRedEyeMenuOffersOnlyRevertAndReset)
{
    // Eye positions belong to one picture: no copy, paste, presets or previous picture's settings.
    const auto commands = [](CDevelopGroup* group) {
        std::vector<int> out;
        const std::unique_ptr<QMenu> menu = group->BuildGroupMenu();
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                out.push_back(action->data().toInt());
        return out;
    };
    CDevelopRedEyeGroup* redEye = RedEye();
    ASSERT_NE(redEye, nullptr);
    EXPECT_EQ(commands(redEye), (std::vector<int>{DevelopScopeMenu::kRevertCommand, DevelopScopeMenu::kResetCommand}));
    // The exposure group serves as the counter-example: its menu does have the copy and save
    // commands, so their absence above is special to the red eyes.
    const std::vector<int> exposure = commands(Group(CDevelopPage::kTune, u"Exposure"));
    EXPECT_NE(std::find(exposure.begin(), exposure.end(), DevelopScopeMenu::kCopyCommand), exposure.end());
    EXPECT_NE(std::find(exposure.begin(), exposure.end(), DevelopScopeMenu::kSavePresetCommand), exposure.end());
}

TEST_F(DevelopRedEyeTest, ChoosingAGroupOfTheRepairTabPutsItsToolOnThePicture)
{
    CDevelopRedEyeGroup* redEye = RedEye();
    ASSERT_NE(redEye, nullptr);
    auto* spot = dynamic_cast<CDevelopSpotHealGroup*>(Group(CDevelopPage::kRepair, u"Spot Heal"));
    ASSERT_NE(spot, nullptr);
    m_page->SetDevelopSettings(TwoEyes(), nullptr);
    ASSERT_NE(Tool(), nullptr);
    const CDevelopMaskStore* masks = m_page->GetMaskStore();
    ASSERT_NE(masks, nullptr);
    // At first the brush is off and the eyes are on the picture, the state that the steps below
    // alternate with.
    ASSERT_EQ(masks->GetRepairMode(), 0);
    m_page->show();
    QApplication::processEvents();
    CDevelopTab* repair = m_page->GetTab(CDevelopPage::kRepair);

    struct Step {
        CDevelopGroup* pressed;
        // The two tools exclude each other: with a brush mode on, the host holds no red-eye tool,
        // and the other way round.
        int brushMode; ///< 0: the eyes are on the picture
    } const steps[] = {
        {spot, CDevelopSpotHealGroup::kHealMode},
        {redEye, 0},
        {spot, CDevelopSpotHealGroup::kHealMode},
        {redEye, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QString::fromStdU16String(step.pressed->GetGroupName()).toStdString());
        // The press goes to the group's background. Making the group active is enough to change
        // the tool, without a button being pressed.
        QTest::mousePress(step.pressed, Qt::LeftButton, Qt::NoModifier,
                          QPoint(step.pressed->width() - 3, step.pressed->height() - 3));
        EXPECT_EQ(repair->GetActiveGroup(), step.pressed);
        EXPECT_EQ(masks->GetRepairMode(), step.brushMode);
        if (step.brushMode != 0) {
            EXPECT_EQ(Tool(), nullptr) << "the brush has the picture to itself";
        } else {
            ASSERT_NE(Tool(), nullptr);
            // The tool is a new one each time, so both eyes have to be put on it again from the
            // settings.
            EXPECT_EQ(Tool()->GetCount(), 2) << "the eyes are back on the picture";
        }
    }
    // The clone button, on the group already active, switches the brush to its mode.
    QTest::mousePress(spot, Qt::LeftButton, Qt::NoModifier, QPoint(spot->width() - 3, spot->height() - 3));
    // The group is already active and in heal mode. The button changes the mode without going
    // through the eyes.
    spot->GetCloneButton()->click();
    EXPECT_EQ(masks->GetRepairMode(), CDevelopSpotHealGroup::kCloneMode);
    EXPECT_EQ(Tool(), nullptr);
    EXPECT_EQ(m_page->GetCurrentSettings().RedEye.positions.size(), 2u) << "choosing a tool changes no setting";
    m_page->hide();
}

TEST_F(DevelopRedEyeTest, TheDeleteKeyDeletesTheChosenEye)
{
    m_page->show();
    CDevelopRedEyeGroup* group = RedEye();
    ASSERT_NE(group, nullptr);
    m_page->SetDevelopSettings(TwoEyes(), nullptr);
    ASSERT_EQ(Tool()->GetCount(), 2);
    // The key deletes the eye chosen on the tool, and both the settings and the tool have to lose
    // it.
    EXPECT_TRUE(Offer(QEvent::KeyPress, Qt::Key_Delete));
    EXPECT_EQ(group->GetEyeCount(), 1);
    EXPECT_EQ(Tool()->GetCount(), 1);
    EXPECT_TRUE(Offer(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, true)); // a repeat deletes nothing
    EXPECT_EQ(group->GetEyeCount(), 1);
    // Without the tool the key goes on.
    m_page->SwitchToTab(CDevelopPage::kTune);
    EXPECT_FALSE(Offer(QEvent::KeyPress, Qt::Key_Delete));
}

// ---- The black-and-white mix ----

TEST(DevelopBlackAndWhiteBands, AHueFallsBetweenTheTwoNearestBandCentres)
{
    struct Case {
        double degrees;
        int primary, secondary;
        // The weight falls off with the distance between the two centres. 72 is 12 of the 60
        // degrees from 60 to 120, so band 2 gets 0.8 and band 3 the rest.
        double primaryWeight;
    } const cases[] = {
        {72, 2, 3, 0.8},          // nearer 60 than 120
        {350, 0, 7, 5.0 / 6.0},   // through the knot of 360
        {60, 2, 2, 1.0},          // on a centre
        {15, 0, 1, 0.5},          // a tie goes to the lower centre
        {285, 6, 7, 0.5},          // between 270 and 300: the lower
        {-360, -1, -1, 0.0},      // grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // The hue is passed as a fraction of the circle. Grey has none and is marked by a negative
        // value, for which both bands are -1.
        const BlackAndWhiteBands bands = BandsOfHue(c.degrees / 360.0);
        EXPECT_EQ(bands.primary, c.primary);
        EXPECT_EQ(bands.secondary, c.secondary);
        EXPECT_NEAR(bands.primaryWeight, c.primaryWeight, 1e-9);
        // The two weights add up to 1 unless the hue lies on a centre, where both bands are the
        // same one.
        if (c.primary >= 0 && c.primary != c.secondary) {
            EXPECT_NEAR(bands.secondaryWeight, 1.0 - c.primaryWeight, 1e-9);
        }
    }
}

TEST_F(DevelopPageTest, ADragOnThePictureMovesTheBandsOfItsHue)
{
    // A picture of hue 72 degrees (204, 255, 0), its right column grey.
    m_host.image = MakeImage(50, 40, 24);
    for (int y = 0; y < 40; ++y) {
        BYTE* row = m_host.image->GetScanLine(y);
        for (int x = 0; x < 50; ++x) {
            BYTE* p = row + 3 * x;
            // The bytes are stored blue, green, red.
            p[0] = 0, p[1] = 255, p[2] = 204;
            if (x == 49)
                p[0] = p[1] = p[2] = 128;
        }
    }
    auto* mix = dynamic_cast<CDevelopBlackAndWhiteGroup*>(Group(CDevelopPage::kTune, u"Black & White Mix"));
    ASSERT_NE(mix, nullptr);
    // Band 2 starts at 10, to show that a drag adds to the value it finds.
    mix->MoveSlider(CDevelopBlackAndWhiteGroup::kFirstBandSlider + 2, 10);
    // Checking the button is what puts the drag tool on the view, so the tool can be fetched only
    // afterwards.
    mix->GetTargetButton()->setChecked(true);
    auto* tool = dynamic_cast<CDragTool*>(m_host.tool.get());
    ASSERT_NE(tool, nullptr);

    DragEvent event;
    event.kind = DragStarted;
    // The press is given twice: in pixels of the view, which measure the drag, and as fractions of
    // the picture, which find the colour.
    event.pressPoint = POINT{20, 100};
    event.pressX = 0.4, event.pressY = 0.5;
    event.point = event.pressPoint;
    event.x = 0.4, event.y = 0.5;
    tool->Notify(CDragTool::kReport, &event);
    event.kind = Dragging;
    // The hue of 72 degrees splits the 50 pixels by its weights: band 2 goes from 10 by 0.8 * 50
    // to 50, band 3 from 0 by 0.2 * 50 to 10.
    event.point = POINT{20, 50}; // 50 pixels up
    tool->Notify(CDragTool::kReport, &event);
    EXPECT_EQ(mix->GetSliderPosition(CDevelopBlackAndWhiteGroup::kFirstBandSlider + 2), 50);
    EXPECT_EQ(mix->GetSliderPosition(CDevelopBlackAndWhiteGroup::kFirstBandSlider + 3), 10);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.AdvancedBlackAndWhite.BrightnessBandValues[2], 50);
    EXPECT_EQ(out.AdvancedBlackAndWhite.Active, 1);

    // Moving over the picture highlights the band under the pointer; grey, or off the picture at
    // its right edge (x = 1 reads the last column), highlights none.
    const struct {
        double x;
        // 0.4 of 50 pixels is column 20, within the coloured part. At 1.0 the last column is read,
        // which is grey, and 1.5 lies outside.
        int band;
    } moves[] = {{0.4, 2}, {1.0, -1}, {1.5, -1}};
    for (const auto& m : moves) {
        event.kind = MovedWithoutDrag;
        event.x = m.x;
        tool->Notify(CDragTool::kReport, &event);
        EXPECT_EQ(mix->GetHighlightedBand(), m.band) << m.x;
    }
    // Another tab ends the targeted adjustment.
    m_page->SwitchToTab(CDevelopPage::kDetail);
    EXPECT_EQ(m_host.tool, nullptr);
    EXPECT_FALSE(mix->GetTargetButton()->isChecked());
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageTest, TheWhiteBalancePickerAndTheTargetedAdjustmentsTakeTurnsOnThePicture)
{
    m_host.image = MakeImage(50, 40, 24);
    auto* balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(Group(CDevelopPage::kTune, u"White Balance"));
    auto* mix = dynamic_cast<CDevelopBlackAndWhiteGroup*>(Group(CDevelopPage::kTune, u"Black & White Mix"));
    ASSERT_NE(balance, nullptr);
    ASSERT_NE(mix, nullptr);
    QToolButton* picker = balance->GetPickerButton();
    // The host holds one tool at a time, so each button that goes down replaces the tool of the
    // other. The button that lost its tool has to come up by itself.
    picker->setChecked(true);
    EXPECT_NE(dynamic_cast<CColorSelectTool*>(m_host.tool.get()), nullptr);
    // A targeted adjustment takes the picture over and the picker's button comes up.
    mix->GetTargetButton()->setChecked(true);
    EXPECT_NE(dynamic_cast<CDragTool*>(m_host.tool.get()), nullptr);
    EXPECT_FALSE(picker->isChecked());
    // And back: the picker ends the targeted adjustment.
    picker->setChecked(true);
    EXPECT_NE(dynamic_cast<CColorSelectTool*>(m_host.tool.get()), nullptr);
    // The same holds in the other direction, without an endless exchange of one button switching
    // the other.
    EXPECT_FALSE(mix->GetTargetButton()->isChecked());
    // Another tab ends the picker.
    m_page->SwitchToTab(CDevelopPage::kDetail);
    EXPECT_FALSE(picker->isChecked());
    EXPECT_EQ(dynamic_cast<CColorSelectTool*>(m_host.tool.get()), nullptr);
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageTest, TheMixReadsTheHueUnderThePointerWhereThePointLiesOnThePictureBeforeDevelop)
{
    // Red over the top half of the picture, green over the bottom half.
    m_host.image = MakeImage(50, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            m_host.image->SetPixel24(x, y, y < 20 ? RGB(255, 0, 0) : RGB(0, 255, 0));
    auto* mix = dynamic_cast<CDevelopBlackAndWhiteGroup*>(Group(CDevelopPage::kTune, u"Black & White Mix"));
    ASSERT_NE(mix, nullptr);
    // The band numbers of hue 0 and of hue 120 degrees.
    constexpr int kRed = 0, kGreen = 3;
    struct Case {
        const char* name;
        int rotate90;
        double cropTop; // the crop's top edge (0: none)
        // The point lies on the shown picture and has to be taken back through crop and rotation.
        // 0.1 of the lower half is 0.55 of the source, row 22, which is green.
        double y;       // on the shown picture
        int band;
    } const cases[] = {
        {"top of the picture", 0, 0.0, 0.25, kRed},
        {"bottom of the picture", 0, 0.0, 0.75, kGreen},
        {"turned half round: the shown top is the picture's bottom", 2, 0.0, 0.25, kGreen},
        {"cropped to the bottom half: all of it is green", 0, 0.5, 0.1, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams settings(0);
        // Rotation and crop are switched on only in the cases that use them, so each case tests
        // one way of mapping the point.
        settings.Rotation.Active = c.rotate90 != 0;
        settings.Rotation.Rotate90 = c.rotate90;
        settings.Crop.Active = c.cropTop > 0.0;
        settings.Crop.Top = c.cropTop;
        m_page->SetDevelopSettings(settings, nullptr);
        // The button is pressed in each case and let go at its end, so the tool starts anew with
        // the settings just loaded.
        mix->GetTargetButton()->setChecked(true);
        auto* tool = dynamic_cast<CDragTool*>(m_host.tool.get());
        ASSERT_NE(tool, nullptr);
        DragEvent event;
        event.kind = MovedWithoutDrag;
        event.x = 0.5, event.y = c.y;
        tool->Notify(CDragTool::kReport, &event);
        EXPECT_EQ(mix->GetHighlightedBand(), c.band);
        mix->GetTargetButton()->setChecked(false);
    }
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageTest, TheCurvesLevelsAreSetPerChannelAndKeptInOrder)
{
    auto* curves = dynamic_cast<CDevelopCurvesGroup*>(Group(CDevelopPage::kTune, u"Curves"));
    ASSERT_NE(curves, nullptr);
    // Black point, gamma and white point of the channel that is shown, at first the common RGB
    // one.
    curves->SetLevels(10, 1.5, 200);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.ToneCurves.RGB.BlackPoint, 10);
    EXPECT_DOUBLE_EQ(out.ToneCurves.RGB.Gamma, 1.5);
    EXPECT_EQ(out.ToneCurves.RGB.WhitePoint, 200);
    EXPECT_EQ(out.ToneCurves.Active, 1);
    // Each channel has its own levels.
    curves->SelectChannel(1);
    // The red channel still shows its own defaults, untouched by the levels set for RGB.
    EXPECT_EQ(curves->GetBlackPoint()->value(), 0);
    EXPECT_EQ(curves->GetWhitePoint()->value(), 255);
    curves->SetLevels(30, 1.0, 255);
    // Going back has to bring the RGB levels into the edits again, and the settings carry both
    // channels side by side.
    curves->SelectChannel(0);
    EXPECT_EQ(curves->GetBlackPoint()->value(), 10);
    EXPECT_DOUBLE_EQ(curves->GetGamma()->value(), 1.5);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.ToneCurves.R.BlackPoint, 30);
    EXPECT_EQ(out.ToneCurves.RGB.BlackPoint, 10);

    // The black point stays two levels below the white one; the one moved past stops there.
    curves->GetBlackPoint()->setValue(220);
    // The limit is two below the white point of 200, so 220 stops at 198. The edge that is being
    // moved gives way, not the other one.
    EXPECT_EQ(curves->GetBlackPoint()->value(), 198);
    EXPECT_EQ(curves->GetWhitePoint()->value(), 200);
    curves->GetWhitePoint()->setValue(100);
    // The white point cannot go below 198 + 2, so 100 leaves it at 200.
    EXPECT_EQ(curves->GetWhitePoint()->value(), 200);
    EXPECT_EQ(curves->GetBlackPoint()->value(), 198);

    // The run of changes in the group is one step: undo gives the levels before it, redo after it.
    m_page->Undo();
    // The levels were changed several times, in two channels, without another group in between, so
    // a single undo goes back to the start.
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.ToneCurves.RGB.BlackPoint, 0);
    EXPECT_EQ(out.ToneCurves.RGB.WhitePoint, 255);
    m_page->Redo();
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.ToneCurves.RGB.BlackPoint, 198);
    EXPECT_EQ(out.ToneCurves.RGB.WhitePoint, 200);

    // Stored levels out of range take their defaults.
    CDevelopParams bad(0);
    bad.ToneCurves.RGB.BlackPoint = 300;
    bad.ToneCurves.RGB.WhitePoint = 20;
    // A gamma that is not a number fails every comparison, so a plain range check could let it
    // through. It has to come back as 1.0.
    bad.ToneCurves.RGB.Gamma = std::nan("");
    m_page->SetDevelopSettings(bad, nullptr);
    EXPECT_EQ(curves->GetBlackPoint()->value(), 0);
    EXPECT_EQ(curves->GetWhitePoint()->value(), 255);
    EXPECT_DOUBLE_EQ(curves->GetGamma()->value(), 1.0);
}

TEST_F(DevelopPageTest, GroupMenusSaveAndClearTheRawDefaults)
{
    // The defaults are cached for the process, so the cache is dropped to start from what is
    // stored.
    ClearRawDefaultsCache();
    // Picks the two camera-default commands out of a group's menu, so the other entries do not
    // matter to the comparison.
    auto commands = [](CDevelopGroup* group) {
        std::vector<int> out;
        const std::unique_ptr<QMenu> menu = group->BuildGroupMenu();
        for (QAction* action : menu->actions())
            if (action->data().toInt() == DevelopScopeMenu::kSaveCameraDefaultsCommand ||
                action->data().toInt() == DevelopScopeMenu::kClearCameraDefaultsCommand)
                out.push_back(action->data().toInt());
        return out;
    };
    const std::vector<int> both{DevelopScopeMenu::kSaveCameraDefaultsCommand, DevelopScopeMenu::kClearCameraDefaultsCommand};
    // Offered by the groups that have them, for RAW pictures only.
    const struct {
        int tab;
        const char16_t* group;
        bool offered;
    } groups[] = {{CDevelopPage::kTune, u"Exposure", true},     {CDevelopPage::kTune, u"Curves", true},
                  {CDevelopPage::kDetail, u"Sharpening", true}, {CDevelopPage::kDetail, u"Noise Reduction", true},
                  {CDevelopPage::kTune, u"Split Tone", false},  {CDevelopPage::kGeometry, u"Crop", false}};
    // RAW comes last, so the host still reports a RAW picture for the part after the loops.
    for (const bool raw : {false, true}) {
        m_host.raw = raw;
        for (const auto& g : groups) {
            SCOPED_TRACE(testing::Message() << (raw ? "RAW " : "") << QString::fromStdU16String(g.group).toStdString());
            CDevelopGroup* group = Group(g.tab, g.group);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(commands(group), raw && g.offered ? both : std::vector<int>{});
        }
    }
    m_page->OnImageUnloaded();
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    CDevelopGroup* exposure = Group(CDevelopPage::kTune, u"Exposure");
    CDevelopGroup* noise = Group(CDevelopPage::kDetail, u"Noise Reduction");
    // Two groups are moved, but only the exposure's defaults are saved, to show that the command
    // is limited to its own group.
    exposure->MoveSlider(27288, 40);
    noise->MoveSlider(27650, 20);
    exposure->RunGroupCommand(DevelopScopeMenu::kSaveCameraDefaultsCommand);
    // Now the defaults of every RAW picture: the group shows them and is at its defaults.
    EXPECT_DOUBLE_EQ(CDevelopParams(1).Exposure.Exposure, 0.4);
    EXPECT_DOUBLE_EQ(CDevelopParams(1).NoiseReduction.Luma, 0.0); // another group's stay
    // Settings made for a picture that is not RAW keep the built-in default.
    EXPECT_EQ(CDevelopParams(0).Exposure.Exposure, 0.0);
    EXPECT_EQ(exposure->GetSliderPosition(27288), 40);
    EXPECT_TRUE(m_page->IsAtDefaults(nullptr, FALSE) == FALSE); // the noise slider still moved
    // Limited to the exposure, the page is at its defaults, because the saved 0.4 is now the value
    // compared with.
    DevelopGroupMask mask;
    mask.Exposure = 1;
    EXPECT_TRUE(m_page->IsAtDefaults(&mask, FALSE));
    // Kept for the next run.
    ClearRawDefaultsCache();
    EXPECT_DOUBLE_EQ(CDevelopParams(1).Exposure.Exposure, 0.4);
    exposure->RunGroupCommand(CDevelopGroup::kGroupResetCommand);
    // The reset now leads to the saved 0.4, so the slider stays at 40 and does not go to 0.
    EXPECT_EQ(exposure->GetSliderPosition(27288), 40);
    exposure->RunGroupCommand(DevelopScopeMenu::kClearCameraDefaultsCommand);
    EXPECT_EQ(CDevelopParams(1).Exposure.Exposure, 0.0);
    // The slider still stands at 40 while the default has gone back to 0, so the group counts as
    // changed until the next reset.
    EXPECT_FALSE(m_page->IsAtDefaults(&mask, FALSE));
    exposure->RunGroupCommand(CDevelopGroup::kGroupResetCommand);
    EXPECT_EQ(exposure->GetSliderPosition(27288), 0);
    m_host.raw = false;
    // Leaves no cached defaults behind for the tests that follow.
    ClearRawDefaultsCache();
}

TEST_F(DevelopPageTest, AutomaticLevelsTakeTheEndsOfThePicturesHistogram)
{
    auto* curves = dynamic_cast<CDevelopCurvesGroup*>(Group(CDevelopPage::kTune, u"Curves"));
    ASSERT_NE(curves, nullptr);
    EXPECT_FALSE(curves->ApplyAutomaticLevels(true, true)); // no picture, nothing changes
    EXPECT_EQ(curves->GetBlackPoint()->value(), 0);
    // Red runs from 10 to 230, green from 20 to 240, blue from 30 to 220.
    m_host.image = MakeImage(221, 10, 24);
    for (int y = 0; y < 10; ++y) {
        BYTE* row = m_host.image->GetScanLine(y);
        for (int x = 0; x < 221; ++x) {
            row[3 * x + 2] = static_cast<BYTE>(10 + x);
            row[3 * x + 1] = static_cast<BYTE>(20 + x);
            row[3 * x] = static_cast<BYTE>(std::min(30 + x, 220));
        }
    }
    const struct {
        // A single channel takes its own ends. The common one takes the lowest and the highest of
        // the three, 10 from red and 240 from green.
        int channel, black, white;
    } cases[] = {{0, 10, 240}, {1, 10, 230}, {2, 20, 240}, {3, 30, 220}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        curves->SelectChannel(c.channel);
        ASSERT_TRUE(curves->ApplyAutomaticLevels(true, true));
        EXPECT_EQ(curves->GetBlackPoint()->value(), c.black);
        EXPECT_EQ(curves->GetWhitePoint()->value(), c.white);
    }
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    // Setting one channel's levels must not change those set for another before it.
    EXPECT_EQ(out.ToneCurves.RGB.BlackPoint, 10);
    EXPECT_EQ(out.ToneCurves.B.WhitePoint, 220);
    m_host.image = CDIBPtr();
}

// ---- The advanced colour group ----

TEST_F(DevelopPageTest, TheAdvancedColourModeComesFromTheSettingsOrTheLastChoice)
{
    auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(Group(CDevelopPage::kTune, u"Advanced Color"));
    ASSERT_NE(colour, nullptr);
    // Writes the last chosen way as an earlier run would have left it.
    auto setStored = [](int mode) {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
        key.WriteInt(u"AdvancedColor.Mode", mode);
    };
    struct Case {
        // A mode of 0 or 1 in the settings wins over the stored one. Anything else falls back to
        // the stored choice, where a number such as 5 counts as 1.
        int settingsMode, stored, shown;
    } const cases[] = {{7, 0, 0}, {7, 5, 1}, {-1, 1, 1}, {0, 1, 0}, {1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settingsMode << " / " << c.stored);
        setStored(c.stored);
        CDevelopParams settings(0);
        settings.AdvancedHSL.Mode = c.settingsMode;
        m_page->SetDevelopSettings(settings, nullptr);
        EXPECT_EQ(colour->GetMode(), c.shown);
        // The subgroup on show has to match the mode, since the two ways have separate controls.
        EXPECT_EQ(colour->GetBandSubgroup()->isVisibleTo(colour), c.shown == 1);
    }

    // Settings of the curves way come back as they went in.
    CDevelopParams curves(0);
    curves.AdvancedHSL.Active = 1;
    curves.AdvancedHSL.Mode = 0;
    curves.AdvancedHSL.SaturationSliders[3] = 40;
    m_page->SetDevelopSettings(curves, nullptr);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.AdvancedHSL.Mode, 0);
    EXPECT_EQ(out.AdvancedHSL.SaturationSliders[3], 40);

    // Choosing a way remembers it for new pictures.
    for (int mode : {1, 0}) {
        // The opposite is stored first, so finding the mode afterwards proves that choosing it
        // wrote it.
        setStored(1 - mode);
        colour->ChooseMode(mode);
        EXPECT_EQ(colour->GetMode(), mode);
        EXPECT_EQ(colour->GetCurveSubgroup()->isVisibleTo(colour), mode == 0);
        CRegistrySettings key;
        ASSERT_EQ(key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey), ERROR_SUCCESS);
        EXPECT_EQ(key.ReadInt(u"AdvancedColor.Mode", -1), mode);
    }
}

TEST_F(DevelopPageTest, ResettingTheAdvancedColourGroupKeepsTheWayShown)
{
    auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(Group(CDevelopPage::kTune, u"Advanced Color"));
    ASSERT_NE(colour, nullptr);
    // The way shown came with the picture's settings, not from the last choice.
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
        // The last choice is set to the other way. A reset that asked the registry would switch
        // the group over and be noticed.
        key.WriteInt(u"AdvancedColor.Mode", 1 - mode);
        CDevelopParams settings(0);
        settings.AdvancedHSL.Active = 1;
        settings.AdvancedHSL.Mode = mode;
        settings.AdvancedHSL.SaturationSliders[2] = 30;
        settings.AdvancedHSL.HueSliders[5] = -20;
        m_page->SetDevelopSettings(settings, nullptr);
        ASSERT_EQ(colour->GetMode(), mode);

        // The values go back to 0 and the group goes off, but the mode is treated as a matter of
        // display and kept.
        colour->ResetToDefaults();
        EXPECT_EQ(colour->GetMode(), mode);
        EXPECT_EQ(colour->GetModeList()->currentData().toInt(), mode);
        CDevelopParams out(0);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.AdvancedHSL.Mode, mode);
        EXPECT_EQ(out.AdvancedHSL.Active, 0);
        EXPECT_EQ(out.AdvancedHSL.SaturationSliders[2], 0);
        EXPECT_EQ(out.AdvancedHSL.HueSliders[5], 0);
        // The reset's own step holds the way too: undone and redone it stays.
        m_page->Undo();
        m_page->Redo();
        EXPECT_EQ(colour->GetMode(), mode);
        // The last choice is left as it was.
        EXPECT_EQ(key.ReadInt(u"AdvancedColor.Mode", -1), 1 - mode);
    }
}

TEST_F(DevelopPageTest, TheLightingButtonsTakeThePanelColoursOfTheScheme)
{
    for (const int scheme : {0, 2}) {
        SetColorScheme(scheme);
        // The page is built after the scheme is set, because the buttons take their colours when
        // they are made.
        MakePage(false);
        const EditButtonShades shades = EditButtonShades::FromEditModeColors();
        const QList<CZELButtonST*> buttons = orquil::test::ChildrenOfType<CZELButtonST>(Group(CDevelopPage::kTune, u"Lighting"));
        EXPECT_EQ(buttons.size(), 3) << "the three ways' Auto buttons";
        for (const CZELButtonST* button : buttons) {
            COLORREF face = 0, text = 0;
            button->GetColor(CButtonST::BTNST_COLOR_BK_OUT, &face);
            button->GetColor(CButtonST::BTNST_COLOR_FG_OUT, &text);
            EXPECT_EQ(face, shades.face) << scheme;
            EXPECT_EQ(text, shades.text) << scheme;
        }
    }
    // The scheme is shared by the process and is set back for later tests.
    SetColorScheme(0);
}

TEST_F(DevelopPageTest, TheHueCurvesCombineTheirNodesOffsetAndBandsIntoTheStoredCurves)
{
    auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(Group(CDevelopPage::kTune, u"Advanced Color"));
    ASSERT_NE(colour, nullptr);
    CDevelopAdvancedColorSubgroupOld* curves = colour->GetCurveSubgroup();
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->GetCurve()->width(), curves->GetCurve()->height()); // square, even

    // One band at 64 over the untouched node curve: a dip around its centre, nothing far off.
    CDevelopParams settings(0);
    settings.AdvancedHSL.Active = 1;
    settings.AdvancedHSL.Mode = 0;
    // The settings count to 128 where the sliders count to 100: 64 shows as 50 and -47 as -37.
    settings.AdvancedHSL.SaturationSliders[4] = 64;
    settings.AdvancedHSL.HueSliders[0] = -47;
    m_page->SetDevelopSettings(settings, nullptr);
    EXPECT_EQ(curves->BandSlider(0, 4)->GetValue(), 50);
    EXPECT_EQ(curves->BandSlider(2, 0)->GetValue(), -37);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.AdvancedHSL.Mode, 0);
    // Read back without being moved, both values are the ones given, although the sliders show
    // rounded ones.
    EXPECT_EQ(out.AdvancedHSL.SaturationSliders[4], 64);
    EXPECT_EQ(out.AdvancedHSL.HueSliders[0], -47);
    struct Entry {
        std::size_t at;
        // Samples of the 256-step curve: high next to the band's centre, lower 16 steps away, and
        // 0 at both ends, far from it.
        int stored;
    } const entries[] = {{126, 57}, {110, 32}, {0, 0}, {255, 0}};
    for (const Entry& e : entries)
        EXPECT_EQ(out.AdvancedHSL.SaturationCurve[e.at], e.stored) << e.at;
    EXPECT_EQ(out.AdvancedHSL.BrightnessCurve[126], 0);
    EXPECT_LT(out.AdvancedHSL.HueCurve[0], 0); // band 0 acts at both ends
    // The hue circle closes, so the first and the last value have to be equal or there would be a
    // visible seam at red.
    EXPECT_EQ(out.AdvancedHSL.HueCurve[0], out.AdvancedHSL.HueCurve[255]);
    // The node curve was not touched and still consists of its two ends. The dip comes from the
    // band alone.
    EXPECT_EQ(out.AdvancedHSL.NumSaturationNodes, 2);

    // The offset raises the node curve, and the curve is stored with its nodes.
    curves->ShowChannel(0);
    curves->OffsetSlider(0)->SetValue(50);
    // The message stands in for the one a moved offset slider sends, and makes the group work out
    // its curves again.
    curves->WindowProc(kFancySliderChanged, 0, 0);
    m_page->GetDevelopSettings(out);
    // Position 50 is stored as 64, the same scale as that of the bands.
    EXPECT_EQ(out.AdvancedHSL.VerticalSaturation, 64);
    EXPECT_GT(out.AdvancedHSL.SaturationCurve[0], 30);
    EXPECT_LT(out.AdvancedHSL.SaturationNodesY[0], 0.4);

    // Loaded again on a new page, the same curves come out.
    MakePage(false);
    // The settings go through a new page, so equal curves prove that nodes, offset and bands are
    // enough to build them again.
    m_page->SetDevelopSettings(out, nullptr);
    CDevelopParams again(0);
    m_page->GetDevelopSettings(again);
    EXPECT_EQ(again.AdvancedHSL.SaturationCurve, out.AdvancedHSL.SaturationCurve);
    EXPECT_EQ(again.AdvancedHSL.HueCurve, out.AdvancedHSL.HueCurve);
    EXPECT_EQ(again.AdvancedHSL.VerticalSaturation, 64);

    // Damaged node lists keep the curve's two end nodes.
    CDevelopParams damaged = out;
    // A count far beyond the arrays must not be used as a length. The curve falls back to its two
    // end nodes.
    damaged.AdvancedHSL.NumSaturationNodes = 100000;
    m_page->SetDevelopSettings(damaged, nullptr);
    m_page->GetDevelopSettings(again);
    EXPECT_EQ(again.AdvancedHSL.NumSaturationNodes, 2);
}

TEST_F(DevelopPageTest, TheHueCurvesBandsOfAHueAndTheirDrag)
{
    struct Pick {
        float hue;
        int primary;
        double primaryWeight;
        int secondary;
        // The weight with which a drag moves the second band. Unlike in the black-and-white mix
        // the two weights need not add up to 1. A negative hue, as for grey, moves nothing.
        double secondaryWeight;
    } const picks[] = {{1.0f, 0, 1.0, 7, 0.0},       {1.0f / 3.0f, 3, 0.878, 4, 0.0}, {0.97f, 0, 0.709, 7, 0.267},
                       {0.12f, 1, 0.640, 2, 0.502}, {-1.0f, 0, 0.0, 0, 0.0}};
    for (const Pick& p : picks) {
        const AdvancedColorBandPick got = FindAdvancedColorBands(p.hue);
        EXPECT_EQ(got.primary, p.primary) << p.hue;
        EXPECT_NEAR(got.primaryWeight, p.primaryWeight, 0.001) << p.hue;
        EXPECT_EQ(got.secondary, p.secondary) << p.hue;
        EXPECT_NEAR(got.secondaryWeight, p.secondaryWeight, 0.001) << p.hue;
    }

    // A green picture dragged 50 pixels up moves the green band of the shown channel.
    m_host.image = MakeImage(20, 10, 24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            BYTE* p = m_host.image->GetScanLine(y) + 3 * x;
            p[0] = 0, p[1] = 255, p[2] = 0;
        }
    auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(Group(CDevelopPage::kTune, u"Advanced Color"));
    colour->ChooseMode(0);
    CDevelopAdvancedColorSubgroupOld* curves = colour->GetCurveSubgroup();
    // The drag acts on the channel on show, so the brightness is chosen first.
    curves->ShowChannel(1);
    DevelopDragRecord drag;
    drag.event = DevelopDragRecord::Started;
    drag.startView = drag.currentView = POINT{5, 100};
    // The middle of the picture, which is one green throughout, so the exact pixel does not
    // matter.
    drag.currentX = drag.currentY = 0.5;
    curves->OnNotify(kDevelopDragHint, &drag);
    drag.event = DevelopDragRecord::Dragging;
    drag.currentView = POINT{5, 50};
    curves->OnNotify(kDevelopDragHint, &drag);
    // 50 pixels times the weight 0.878 are 43.9, cut to 43. The second band's weight is 0, so band
    // 4 stays.
    EXPECT_EQ(curves->BandSlider(1, 3)->GetValue(), 43);
    EXPECT_EQ(curves->BandSlider(1, 4)->GetValue(), 0);
    EXPECT_EQ(curves->BandSlider(0, 3)->GetValue(), 0);
    CDevelopParams out(0);
    m_page->GetDevelopSettings(out);
    EXPECT_EQ(out.AdvancedHSL.Active, 1);
    // Position 43 is stored on the scale of 128: 43 * 1.28 = 55.
    EXPECT_EQ(out.AdvancedHSL.BrightnessSliders[3], 55);
    EXPECT_GT(out.AdvancedHSL.BrightnessCurve[79], 0);
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageTest, TheColourBandsTakeTheTargetedDragAndOnlyOneTargetIsOn)
{
    m_host.image = MakeImage(50, 40, 24);
    for (int y = 0; y < 40; ++y) {
        BYTE* row = m_host.image->GetScanLine(y);
        for (int x = 0; x < 50; ++x) {
            BYTE* p = row + 3 * x;
            p[0] = 0, p[1] = 255, p[2] = 204;
        }
    }
    auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(Group(CDevelopPage::kTune, u"Advanced Color"));
    auto* mix = dynamic_cast<CDevelopBlackAndWhiteGroup*>(Group(CDevelopPage::kTune, u"Black & White Mix"));
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(mix, nullptr);
    colour->ChooseMode(1);
    // The mix takes the target first, so that the colour group has something to take it from.
    mix->GetTargetButton()->setChecked(true);
    colour->GetTargetButton()->setChecked(true);
    EXPECT_FALSE(mix->GetTargetButton()->isChecked()); // one targeted adjustment at a time
    auto* tool = dynamic_cast<CDragTool*>(m_host.tool.get());
    ASSERT_NE(tool, nullptr);
    // The values before the drag are kept for comparison, because here it only matters that the
    // saturation bands move at all.
    CDevelopParams before(0);
    m_page->GetDevelopSettings(before);
    DragEvent event;
    event.kind = DragStarted;
    event.pressPoint = POINT{20, 100};
    event.pressX = 0.4, event.pressY = 0.5;
    event.point = event.pressPoint;
    event.x = 0.4, event.y = 0.5;
    tool->Notify(CDragTool::kReport, &event);
    event.kind = Dragging;
    // 40 pixels up from the press. The event goes to the tool, so the way from the tool to the
    // group is covered as well.
    event.point = POINT{20, 60};
    tool->Notify(CDragTool::kReport, &event);
    CDevelopParams after(0);
    m_page->GetDevelopSettings(after);
    EXPECT_NE(after.AdvancedHSL.SaturationSliders, before.AdvancedHSL.SaturationSliders);
    EXPECT_EQ(after.AdvancedHSL.Active, 1);
    EXPECT_EQ(after.AdvancedHSL.Mode, 1);
    m_host.image = CDIBPtr();
}

/// The colour-band way of the page's advanced colour group, shown; null without the group.
CDevelopAdvancedColorSubgroupNew* ColourBandsOf(CDevelopPage& page)
{
    auto* colour =
        dynamic_cast<CDevelopAdvancedColorGroup*>(page.GetTab(CDevelopPage::kTune)->FindGroup(u"Advanced Color"));
    if (!colour)
        return nullptr;
    // Chooses the band way, so the subgroup returned is the one on show. The choice is also
    // stored, as with a click by the user.
    colour->ChooseMode(1);
    return colour->GetBandSubgroup();
}

TEST(DevelopColourBandsDepthTest, ATargetedDragPicksTheColourOfPicturesOfSixteenBitsAndOfRawDevelopments)
{
    // There is no fixture here, so the application, the bundle and the pages are set up by the
    // test itself.
    orquil::test::EnsureApplication();
#ifdef ORQUIL_LANGUAGE_BUNDLE
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
#endif
    // A blue sky of 16 bits a channel: band 5, never the band of hue 0 a failed read gives.
    CDIBPtr sky = MakeImage(24, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            BYTE* p = sky->GetScanLine(y) + 3 * x;
            // The bytes are stored blue, green, red, so this is red 40, green 120, blue 220.
            p[0] = 220, p[1] = 120, p[2] = 40;
        }
    const CDIBPtr deep = Convert24To48(sky, nullptr, nullptr);
    ASSERT_TRUE(deep.IsValid());
    // Makes sure that the colour itself belongs to band 5 before the drag is judged by it.
    ASSERT_EQ(FindHueBands(HueFractionOfPixel(40, 120, 220)).primary, 5);
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "RAW development" : "picture of 16 bits a channel");
        // The host is declared before the page and so is still there when the page is destroyed at
        // the end of the pass.
        orquil::test::FakeDevelopPageHost host;
        host.raw = raw;
        host.image = deep;
        CDevelopPage page;
        page.AttachHost(&host);
        page.SetXMLParameterString({});
        page.OnImageLoaded();
        CDevelopAdvancedColorSubgroupNew* bands = ColourBandsOf(page);
        ASSERT_NE(bands, nullptr);
        DevelopDragRecord drag;
        drag.event = DevelopDragRecord::Started;
        drag.startView = drag.currentView = POINT{5, 100};
        drag.currentX = drag.currentY = 0.5;
        if (raw) {
            // Before its first preview a RAW picture has no colours to pick: the drag is ignored.
            bands->OnNotify(kDevelopDragHint, &drag);
            // A primary band of -1 means that no colour has been picked.
            EXPECT_EQ(bands->GetBands().primary, -1);
            CDIBPtr preview;
            ASSERT_TRUE(page.RenderFilteredImage(deep, preview, nullptr, nullptr));
            ASSERT_TRUE(preview.IsValid());
            // The page keeps the very image the render returned, and this is what the drag reads
            // for a RAW picture.
            ASSERT_TRUE(page.GetDevelopedPreview() == preview);
            // The hue is that of the developed preview's pixel in 8 bits.
            CDIBPtr shown = preview;
            // Works on a second pointer, so the page's preview keeps its depth while the test
            // reads its copy in 8 bits.
            ASSERT_TRUE(ReduceTo8BitsPerChannel(shown, nullptr, nullptr));
            const BYTE* p = shown->GetScanLine(shown->GetHeight() - 1 - 8) + 3 * 12;
            EXPECT_EQ(FindHueBands(HueFractionOfPixel(p[2], p[1], p[0])).primary, 5);
        }
        bands->OnNotify(kDevelopDragHint, &drag);
        EXPECT_EQ(bands->GetBands().primary, 5);
        page.OnImageUnloaded();
        // The preview goes with its picture, or the next one would be picked from the old colours.
        EXPECT_FALSE(page.GetDevelopedPreview().IsValid());
    }
}

TEST(DevelopColourBandsDepthTest, ATargetedDragReadsTheShownPictureTurnedAsTheViewShowsIt)
{
    orquil::test::EnsureApplication();
    // Red over the top half, blue over the bottom half; the settings turn it half round.
    CDIBPtr picture = MakeImage(24, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            picture->SetPixel24(x, y, y < 8 ? RGB(230, 30, 30) : RGB(40, 120, 220));
    orquil::test::FakeDevelopPageHost host;
    host.image = picture;
    CDevelopPage page;
    page.AttachHost(&host);
    page.SetXMLParameterString({});
    page.OnImageLoaded();
    CDevelopParams turned(0);
    turned.Rotation.Active = 1;
    // A value of 2 is half a turn, so top and bottom change places.
    turned.Rotation.Rotate90 = 2;
    page.SetDevelopSettings(turned, nullptr);
    CDevelopAdvancedColorSubgroupNew* bands = ColourBandsOf(page);
    ASSERT_NE(bands, nullptr);
    CDIBPtr preview;
    ASSERT_TRUE(page.RenderFilteredImage(picture, preview, nullptr, nullptr));
    ASSERT_TRUE(page.GetDevelopedPreview() == preview);
    // The top of the shown picture is the blue bottom of the picture.
    DevelopDragRecord drag;
    drag.event = DevelopDragRecord::Started;
    drag.startView = drag.currentView = POINT{5, 100};
    // A quarter down the shown picture is three quarters down the source, row 12 of 16, which is
    // blue.
    drag.currentX = 0.5, drag.currentY = 0.25;
    bands->OnNotify(kDevelopDragHint, &drag);
    EXPECT_EQ(bands->GetBands().primary, FindHueBands(HueFractionOfPixel(40, 120, 220)).primary);
    // Red and blue have to lie in different bands, or the check before this one could not tell the
    // halves apart.
    EXPECT_NE(bands->GetBands().primary, FindHueBands(HueFractionOfPixel(230, 30, 30)).primary);
    page.OnImageUnloaded();
}

// ---- The output colour profile group ----

/// A profile of its own description in the folder.
void WriteProfile(const std::filesystem::path& path, const char* description)
{
    // Starts from a complete sRGB profile and replaces the description alone. The library keeps
    // its own copy of the tag, so the text can be freed before the file is written.
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
}

// Gives the page colour folders of the test's own, so the list does not depend on the profiles
// installed on the machine.
class DevelopOutputProfileTest : public DevelopPageTest {
protected:
    void SetUp() override
    {
        // Empty colour folders: the four working spaces come from the copies the program makes.
        orquil::color::ColorProfileFolders folders;
        folders.system = {m_folders.path() / "system"};
        folders.program = m_folders.path() / "program";
        std::filesystem::create_directories(folders.system[0]);
        std::filesystem::create_directories(folders.program);
        // The folders are in place before the base fixture builds the page, because the profile
        // group fills its list while it is made.
        orquil::color::SetColorProfileFolders(folders);
        // One more profile lies in the system folder. The tests show that it is not listed, and
        // that naming it selects nothing.
        WriteProfile(folders.system[0] / "Other.icc", "Other Space");
        DevelopPageTest::SetUp();
    }
    void TearDown() override
    {
        // The page goes first, while the folders it took its profiles from are still set.
        m_page.reset();
        orquil::color::SetColorProfileFolders(std::nullopt);
    }
    CDevelopOutputProfileGroup* ProfileGroup()
    {
        return dynamic_cast<CDevelopOutputProfileGroup*>(Group(CDevelopPage::kTune, u"Output Color Profile"));
    }
    void SetDefault(const char16_t* name)
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
        // Writes the default as a file name, the form in which the group stores it. An empty name
        // stands for no default.
        key.WriteString(u"DefaultOutputColorSpace", name);
    }
    orquil::test::ScopedTempDir m_folders;
};

TEST_F(DevelopOutputProfileTest, TheGroupListsTheFourWorkingSpacesAndSelectsByDescription)
{
    CDevelopOutputProfileGroup* group = ProfileGroup();
    ASSERT_NE(group, nullptr);
    QComboBox* list = group->GetProfileList();
    // Four entries, although the folder also holds a fifth profile.
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0), QStringLiteral("ColorMatch RGB"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("ROMM RGB"));
    EXPECT_EQ(list->itemText(2), QStringLiteral("RGB (1998)"));
    EXPECT_EQ(list->itemText(3), QStringLiteral("sRGB IEC61966-2.1"));

    m_host.raw = true;
    struct Case {
        const char* name;
        const char16_t* stored;
        // The default counts only where the named file exists but matches no entry. For an empty
        // name or a missing file the first entry is taken even with a default set.
        const char16_t* registryDefault;
        const char* selected;
    } const cases[] = {
        {"a listed file", u"ProPhoto.icm", nullptr, "ROMM RGB"},
        {"its name in another case", u"adobergb1998.ICC", nullptr, "RGB (1998)"},
        {"an empty name: the first entry", u"", u"AdobeRGB1998.icc", "ColorMatch RGB"},
        {"a missing file: the first entry", u"Gone.icc", u"AdobeRGB1998.icc", "ColorMatch RGB"},
        {"no entry begins with it: the default", u"Other.icc", u"AdobeRGB1998.icc", "RGB (1998)"},
        {"nor with the default: sRGB", u"Other.icc", u"Other.icc", "sRGB IEC61966-2.1"},
        {"no default at all: sRGB", u"Other.icc", nullptr, "sRGB IEC61966-2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDefault(c.registryDefault ? c.registryDefault : u"");
        CDevelopParams settings(1);
        settings.ColorProfile.Active = 0; // a RAW picture's group is on whatever the settings say
        settings.ColorProfile.ProfileName = c.stored;
        // The settings go straight to the group. The page would fill in an empty name first, which
        // is checked separately below.
        group->SetParameters(settings, nullptr);
        EXPECT_EQ(group->GetSelectedName(), QString::fromUtf8(c.selected));
        EXPECT_EQ(group->GetEnabled(), 1);
    }
    // The page fills an empty name with the RAW default before the group sees it.
    SetDefault(u"AdobeRGB1998.icc");
    CDevelopParams unnamed(1);
    m_page->SetDevelopSettings(unnamed, nullptr);
    EXPECT_EQ(group->GetSelectedName(), QStringLiteral("RGB (1998)"));

    // The choice goes into the settings as the file's name.
    group->SelectProfile(1);
    CDevelopParams out(1);
    m_page->GetDevelopSettings(out);
    // The list shows the description, while the settings get the file's name, which is what finds
    // the profile again.
    EXPECT_EQ(out.ColorProfile.ProfileName, u"ProPhoto.icm");
    EXPECT_EQ(out.ColorProfile.Active, 1);
}

TEST_F(DevelopOutputProfileTest, TheDefaultCheckStoresTheFileNameAndFollowsTheSelection)
{
    CDevelopOutputProfileGroup* group = ProfileGroup();
    ASSERT_NE(group, nullptr);
    m_host.raw = true;
    SetDefault(u"");
    CDevelopParams settings(1);
    settings.ColorProfile.ProfileName = u"AdobeRGB1998.icc";
    m_page->SetDevelopSettings(settings, nullptr);
    EXPECT_FALSE(group->GetDefaultCheck()->isChecked());
    // Click is used instead of setChecked, so that the handler of a user's click runs and stores
    // the default.
    group->GetDefaultCheck()->click();
    CRegistrySettings key;
    ASSERT_EQ(key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey), ERROR_SUCCESS);
    DWORD size = 0;
    char16_t* stored = key.ReadString(u"DefaultOutputColorSpace", &size);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::u16string(stored), u"AdobeRGB1998.icc"); // the file, not its description
    // ReadString returns an array that the caller has to free.
    delete[] stored;
    // The check tells whether the selected entry is the stored default, so it goes off with entry
    // 3 and comes back with entry 2.
    group->SelectProfile(3);
    EXPECT_FALSE(group->GetDefaultCheck()->isChecked());
    group->SelectProfile(2);
    EXPECT_TRUE(group->GetDefaultCheck()->isChecked());
    // Unchecking keeps the stored default.
    group->GetDefaultCheck()->click();
    // A new key object reads the value, which must still be there: unchecking has no other default
    // to put in its place.
    CRegistrySettings again;
    ASSERT_EQ(again.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey), ERROR_SUCCESS);
    stored = again.ReadString(u"DefaultOutputColorSpace", &size);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::u16string(stored), u"AdobeRGB1998.icc");
    delete[] stored;
}

TEST_F(DevelopOutputProfileTest, APictureThatIsNotRawShowsNoProfileAndKeepsTheGroupOff)
{
    CDevelopOutputProfileGroup* group = ProfileGroup();
    ASSERT_NE(group, nullptr);
    m_host.raw = false;
    CDevelopParams settings(0);
    // The settings ask for the group to be on and name a profile that exists, so both have to be
    // overruled by the picture's kind.
    settings.ColorProfile.Active = 1;
    settings.ColorProfile.ProfileName = u"ProPhoto.icm";
    m_page->SetDevelopSettings(settings, nullptr);
    EXPECT_EQ(group->GetProfileList()->currentIndex(), -1);
    EXPECT_EQ(group->GetEnabled(), 0);
    CDevelopParams out(0);
    // The name given beforehand comes back unchanged, which shows that the group leaves it alone.
    // Only the active flag is written.
    out.ColorProfile.ProfileName = u"kept.icc";
    group->GetParameters(out);
    EXPECT_EQ(out.ColorProfile.ProfileName, u"kept.icc");
    EXPECT_EQ(out.ColorProfile.Active, 0);
    // No header switch and no reset icon.
    EXPECT_EQ(group->GetSwitch(), nullptr);
    EXPECT_EQ(group->GetResetButton(), nullptr);
}

} // namespace

// At the panel's opening width every slider shows its number box and spin inside its group, and
// the values read in their units: exposure in EV, temperature in kelvin, shares in per cent.
TEST_F(DevelopPageTest, SlidersFitTheirGroupAndShowTheirValuesInTheirUnits)
{
    struct Case {
        int tab;
        const char16_t* group;
        int slider;
        int position;
        // The caption is followed by the value in its unit. A positive exposure has a plus sign, a
        // negative one the true minus sign U+2212, and zero has neither.
        std::u16string shown;
    } const cases[] = {
        {0, u"Exposure", 27288, 50, u"Exposure  +0.50 EV"},
        {0, u"Exposure", 27288, -125, u"Exposure  \u22121.25 EV"},
        {0, u"Exposure", 27288, 0, u"Exposure  0.00 EV"},
        {0, u"Exposure", 27293, 29, u"Highlights  29 %"},
        {0, u"White Balance", 27292, 10, u"Temperature  5118 K"},
        {0, u"White Balance", 27292, 0, u"Temperature  4990 K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slider " << c.slider << " at " << c.position);
        CDevelopGroup* group = Group(c.tab, c.group);
        ASSERT_NE(group, nullptr);
        CFancySlider* slider = group->GetSlider(c.slider);
        ASSERT_NE(slider, nullptr);
        // Only the slider is set, not the group, since the caption follows the slider's own value.
        slider->SetValue(c.position);
        EXPECT_EQ(slider->GetBitmapSlider()->CaptionText(), c.shown);
        ASSERT_NE(slider->GetEdit(), nullptr);
        ASSERT_NE(slider->GetSpin(), nullptr);
        // The spin's right edge, in the group, stays inside the group's width.
        const QRect spin(slider->GetSpin()->mapTo(group, QPoint(0, 0)), slider->GetSpin()->size());
        EXPECT_LE(spin.right(), CDevelopGroup::kWidth - 1);
    }
    // A slider without a unit shows its caption alone.
    CFancySlider* contrast = Group(0, u"Exposure")->GetSlider(27289);
    ASSERT_NE(contrast, nullptr);
    EXPECT_EQ(contrast->GetBitmapSlider()->CaptionText(), u"Contrast");
}

namespace {

/// Records the colour managers the page attaches the edit view to.
struct ColourHost : orquil::test::FakeDevelopPageHost {
    void AttachColorManager(std::shared_ptr<CMultiMonitorColorManager> manager, bool) override
    {
        // Keeps the last manager and counts the calls. Sharing the ownership lets a test compare
        // the pointer with the one it passed in.
        attached = std::move(manager);
        ++attachments;
    }
    std::shared_ptr<CMultiMonitorColorManager> attached;
    int attachments = 0;
};

} // namespace

TEST(DevelopPageColourTest, ARawPicturesPreviewsAreShownThroughTheProfileTheyAreDevelopedInto)
{
    orquil::test::EnsureApplication();
    CDIBFactory::CreateInstance();
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    ASSERT_TRUE(screen.Screen());
    // The frame's manager gets a copy of the options, so it is apart from the one made for the
    // page's own view.
    orquil::test::CTestColorOptions frameOptions = screen.options;
    ColorOptionsRef frameHolder;
    frameHolder.Reset(&frameOptions);
    auto frame = std::make_shared<CMultiMonitorColorManager>(frameHolder, CMultiMonitorColorManager::Display, nullptr);
    // The first manager speaks for the whole set, and its path is turned to UTF-8 so that a failed
    // comparison can be read.
    auto sourceProfile = [](const std::shared_ptr<CMultiMonitorColorManager>& managers) {
        return orquil::text::Utf16ToUtf8(managers->GetManagers().front()->GetSourceProfile().Str());
    };
    auto path = [](const char16_t* name) {
        return orquil::text::Utf16ToUtf8(FindColorProfilePath(CString(name)).Str());
    };
    const std::string adobe = path(u"AdobeRGB1998.icc"), srgb = path(kSRGBProfileName);
    // An empty path would mean that the profile is missing, and the comparisons below would then
    // prove nothing.
    ASSERT_FALSE(adobe.empty());
    // The frame's managers hold the picture's own profile.
    frame->ApplyToAll(FindColorProfilePath(CString(kSRGBProfileName)), kColorFormatBGR8);

    ColourHost host;
    host.raw = true;
    host.image = CDIBFactory::Acquire()->GetDIB(40, 30, 24);
    {
        CDevelopPage page;
        page.AttachHost(&host);
        // Passes the view's own managers first and the frame's second. For a RAW picture the page
        // attaches its own.
        page.SetColorManagers(screen.managers, frame, 1, 0);
        EXPECT_TRUE(host.attached == screen.managers);
        page.SetXMLParameterString({});
        page.OnImageLoaded();
        EXPECT_EQ(sourceProfile(screen.managers), srgb) << "the default output space";

        // Another output profile: the view follows it at once.
        CDevelopParams settings = page.GetCurrentSettings();
        settings.ColorProfile.Active = 1;
        settings.ColorProfile.ProfileName = u"AdobeRGB1998.icc";
        page.SetDevelopSettings(settings, nullptr);
        // No render lies between the change and this check, so the source profile is set when the
        // settings are loaded.
        EXPECT_EQ(sourceProfile(screen.managers), adobe);
        EXPECT_TRUE(host.attached == screen.managers);
        // Back to sRGB.
        settings.ColorProfile.ProfileName = kSRGBProfileName;
        page.SetDevelopSettings(settings, nullptr);
        EXPECT_EQ(sourceProfile(screen.managers), srgb);

        // A picture that is not RAW keeps its own profile, through the frame's managers.
        page.OnImageUnloaded();
        // The kind of picture is changed between unloading and loading, because the page decides
        // at the load which managers the view gets.
        host.raw = false;
        page.SetXMLParameterString({});
        page.OnImageLoaded();
        EXPECT_TRUE(host.attached == frame);
        settings = page.GetCurrentSettings();
        settings.ColorProfile.Active = 1;
        settings.ColorProfile.ProfileName = u"AdobeRGB1998.icc";
        page.SetDevelopSettings(settings, nullptr);
        // The settings name the wide profile again, but for this picture it must reach neither the
        // page's managers nor the frame's.
        EXPECT_EQ(sourceProfile(screen.managers), srgb);
        EXPECT_EQ(sourceProfile(frame), srgb);

        // Without managers of its own the view keeps the frame's.
        page.OnImageUnloaded();
        host.raw = true;
        // With null in place of its own managers the page has just the frame's to attach, even for
        // a RAW picture.
        page.SetColorManagers(nullptr, frame, 0, 1);
        EXPECT_TRUE(host.attached == frame);
        // The page is parted from the host before it is destroyed at the end of the scope.
        page.AttachHost(nullptr);
    }
}
