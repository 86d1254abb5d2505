// The lighting group over the picture's light statistics: a page render measures them, the Tone
// EQ's amount sliders spread over the bands from them, a double click suggests an amount, A moves
// every band alike and the Auto buttons of both ways take their amounts from them.

#include "develop/CDevelopLightingSubgroupAdvanced.h"
#include "develop/CDevelopLightingSubgroupSimple.h"
#include "develop/CLCEToneEQCurveCtl.h"
#include "develop/LightingValues.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopLightingGroup.h"
#include "develop/page/CDevelopPage.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "edit/viewtools/CDragTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/filters/adjust/CLCELightCurve.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

/// A dim scene with a bright window: the local levels spread over the range.
CDIBPtr LitScene()
{
    // The factory has to exist before Acquire() can hand it out, and this helper runs from SetUp
    // before anything else here asks for a bitmap.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(96, 64, 24);
    for (int y = 0; y < 64; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < 96; ++x) {
            // The ramp runs from 15 at the left edge to 110 at column 95, the same in every row,
            // so without the window no pixel would be brighter than 110.
            int v = 15 + x;
            if (x > 60 && x < 85 && y > 20 && y < 45)
                v = 230;
            // Equal bytes in all three channels keep the scene neutral grey, so a pixel's level is
            // simply v. With v at 230 at most, the clamp to 255 never cuts here.
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(std::min(v, 255));
        }
    }
    return dib;
}

using LightingHost = orquil::test::FakeDevelopPageHost;

/// A drag in the advanced curve view: begins, then one step per delta at the tone; the event
/// that comes back ends the drag when sent with type 2.
ToneEQEvent BendInCurveView(CDevelopLightingSubgroupAdvanced& advanced, bool darkening, int tone,
                            std::initializer_list<int> deltas)
{
    // A freshly constructed event serves as the begin. The same object is then turned into a step,
    // so the darkening flag stays the same through the whole drag.
    ToneEQEvent event;
    event.darkening = darkening ? 1 : 0;
    advanced.OnCurveEvent(event); // begin
    event.type = 1;
    event.tone = tone;
    for (int delta : deltas) {
        event.delta = delta;
        advanced.OnCurveEvent(event);
    }
    // The returned event still has type 1 and the last delta. A caller that wants to close the
    // drag changes only the type to 2 and sends it again.
    return event;
}

// Builds a real page on a fake host, with real processors. Statistics come only from Render(), so
// a test can look at the group both before and after a measurement. SetUp leaves the group in the
// Tone EQ way, and tests for the other ways switch with SelectMode.
class LightingStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
#ifdef ORQUIL_LANGUAGE_BUNDLE
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
#endif
        m_host.image = LitScene();
        // The page calls this factory whenever it wants a processor. The raw pointer is noted
        // before the unique_ptr is handed over, which lets MeasuredModel() look into processors
        // the page owns.
        m_page = std::make_unique<CDevelopPage>(nullptr, [this] {
            auto processor = std::make_unique<CDevelopProcessor>();
            processor->SetStageOperations(BoundDevelopStageOperations());
            m_processors.push_back(processor.get());
            return processor;
        });
        m_page->AttachHost(&m_host);
        m_page->resize(300, 700);
        m_lighting = dynamic_cast<CDevelopLightingGroup*>(m_page->GetTab(CDevelopPage::kTune)->FindGroup(u"Lighting"));
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests use
        // m_lighting without checking it again.
        ASSERT_NE(m_lighting, nullptr);
        m_lighting->SelectMode(CDevelopLightingGroup::kToneEQ);
    }
    // The key state provider is set for the whole process, not for this fixture. Without the
    // reset, a key faked as held by one test would still be down in the next one.
    void TearDown() override { orquil::widgets::SetKeyStateProvider({}); }
    /// The advanced way over the statistics of a rendered picture.
    CDevelopLightingSubgroupAdvanced* RenderedAdvanced()
    {
        // The render comes before the switch, so the advanced way is entered with statistics
        // already at hand.
        Render();
        m_lighting->SelectMode(CDevelopLightingGroup::kAdvanced);
        return m_lighting->GetAdvanced();
    }
    void Render()
    {
        // ASSERT macros need a function that returns void, which is why the image is not returned.
        // A failed one leaves this method only; the calling test goes on.
        CDIBPtr out;
        ASSERT_TRUE(m_page->RenderFilteredImage(m_host.image, out, nullptr, nullptr));
        ASSERT_TRUE(out.IsValid());
    }
    std::array<double, 9> Bands(bool darkening) const
    {
        // Reads all nine slots whatever the current band count is. Tests that care about the bands
        // in use stop their loops at GetBandCount().
        std::array<double, 9> values{};
        for (int i = 0; i < 9; ++i)
            values[static_cast<std::size_t>(i)] = m_lighting->GetBandValue(darkening, i);
        return values;
    }

    /// The light statistics the last render measured, in a model fitted as the tuning stage fits.
    bool MeasuredModel(CLCELightCurve& model) const
    {
        // The first processor that holds statistics is taken, and the model copies the page's way
        // of fitting: the perceptual flag goes in before the data. The result is false when no
        // processor has measured yet, and the model is then untouched.
        for (const CDevelopProcessor* processor : m_processors) {
            const std::uint32_t* white = nullptr;
            const std::uint32_t* black = nullptr;
            if (processor->GetLightStatistics(&white, &black)) {
                model.SetPerceptual(1);
                model.SetData(white, black);
                return true;
            }
        }
        return false;
    }

    // Members are destroyed in reverse order, so the page goes before the host it was attached to
    // and before the list of its processors. Keep m_page below both.
    LightingHost m_host;
    std::vector<CDevelopProcessor*> m_processors; // owned by the page
    std::unique_ptr<CDevelopPage> m_page;
    CDevelopLightingGroup* m_lighting = nullptr;
};

} // namespace

// Follows the statistics through a picture's life: none at first, there after a render, gone when
// the picture is unloaded, there again after the next render. HasLightStatistics() is asked at
// each step.
TEST_F(LightingStatisticsTest, APageRenderMeasuresTheStatisticsEvenWithTheLightingOff)
{
    EXPECT_FALSE(m_lighting->HasLightStatistics());
    Render();
    EXPECT_TRUE(m_lighting->HasLightStatistics());
    // The measurement leaves the picture alone: the lighting is still off.
    EXPECT_EQ(m_page->GetCurrentSettings().Lighting.Active, 0);
    // Another picture: the old statistics go, the next render measures again.
    m_page->OnImageUnloaded();
    EXPECT_FALSE(m_lighting->HasLightStatistics());
    Render();
    EXPECT_TRUE(m_lighting->HasLightStatistics());
}

// Covers both directions of the link between amounts and bands: an amount slider fills the bands
// of its side, and a band moved by hand cuts that side loose from its amount.
TEST_F(LightingStatisticsTest, AmountSlidersSpreadOverTheBandsOnlyWithStatistics)
{
    // Without statistics the bands stay as they are.
    m_lighting->MoveSlider(CDevelopLightingGroup::kBrighteningAmount, 60);
    for (double v : Bands(false))
        EXPECT_EQ(v, 0.0);

    // The same 60 is sent once more after the render. The difference from the zeros above
    // therefore comes from the statistics and not from another amount.
    Render();
    m_lighting->MoveSlider(CDevelopLightingGroup::kBrighteningAmount, 60);
    m_lighting->MoveSlider(CDevelopLightingGroup::kDarkeningAmount, 60);
    const auto brightening = Bands(false);
    const auto darkening = Bands(true);
    const int bands = m_lighting->GetBandCount();
    int brightened = 0, darkened = 0;
    for (int i = 0; i < bands; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_GE(brightening[k], 0.0);
        EXPECT_LE(brightening[k], 1.0);
        EXPECT_GE(darkening[k], 0.0);
        EXPECT_LE(darkening[k], 1.0);
        // The comparison counts as 0 or 1, so these sums are the numbers of bands that were raised
        // on each side.
        brightened += brightening[k] > 0.0;
        darkened += darkening[k] > 0.0;
        // The sliders show the values (darkening negated).
        EXPECT_EQ(m_lighting->GetSliderPosition(CDevelopLightingGroup::kFirstBrighteningBand + i),
                  DevelopPosition(brightening[k], 100.0));
        EXPECT_EQ(m_lighting->GetSliderPosition(CDevelopLightingGroup::kFirstDarkeningBand + i),
                  -DevelopPosition(darkening[k], 100.0));
    }
    // More than one raised band on each side shows a spread over the range; a single band would
    // also pass the range checks above.
    EXPECT_GT(brightened, 1);
    EXPECT_GT(darkened, 1);
    EXPECT_TRUE(m_lighting->IsBrighteningAutomatic());

    // A larger amount lifts the bands at least as high.
    m_lighting->MoveSlider(CDevelopLightingGroup::kBrighteningAmount, 100);
    // Compared band by band with the spread for 60. The 1e-12 only forgives rounding where a band
    // is equal in both, for instance one that already stood at 1.0.
    const auto more = Bands(false);
    for (int i = 0; i < bands; ++i)
        EXPECT_GE(more[static_cast<std::size_t>(i)] + 1e-12, brightening[static_cast<std::size_t>(i)]) << i;

    // A band moved by hand ends the side's automatic spread, and the settings say so.
    m_lighting->MoveSlider(CDevelopLightingGroup::kFirstBrighteningBand, 10);
    // The two sides are tracked apart: a brightening band was moved, so only the brightening loses
    // its automatic state.
    EXPECT_FALSE(m_lighting->IsBrighteningAutomatic());
    EXPECT_TRUE(m_lighting->IsDarkeningAutomatic());
    // Its amount slider says so; the other side's does not.
    EXPECT_NE(m_lighting->GetAmountCaption(false).find(u" ("), std::u16string::npos);
    // The text " (" in an amount's caption is what marks a side as shaped by hand, and the
    // darkening caption must not carry it here.
    EXPECT_EQ(m_lighting->GetAmountCaption(true).find(u" ("), std::u16string::npos);
    const CDevelopParams settings = m_page->GetCurrentSettings();
    // The flags are written per side, 0 for the one moved by hand and 1 for the other. Active is 1
    // now because sliders were moved; a render alone left it at 0 in the test before.
    EXPECT_EQ(settings.Lighting.ToneEQIsAutoBrightenCurve, 0);
    EXPECT_EQ(settings.Lighting.ToneEQIsAutoDarkenCurve, 1);
    EXPECT_EQ(settings.Lighting.Active, 1);
}

TEST_F(LightingStatisticsTest, ADoubleClickSuggestsAnAmountForTheTone)
{
    // Type 4 is the suggestion, a single event with a tone and no begin or end around it. It has
    // no darkening flag set here, and the brightening amount is the one that answers.
    ToneEQEvent suggest;
    suggest.type = 4;
    suggest.tone = 40;
    m_lighting->OnToneEvent(suggest);
    EXPECT_EQ(m_lighting->GetSliderPosition(CDevelopLightingGroup::kBrighteningAmount), 0); // no statistics

    Render();
    m_lighting->OnToneEvent(suggest);
    const int amount = m_lighting->GetSliderPosition(CDevelopLightingGroup::kBrighteningAmount);
    EXPECT_GT(amount, 0);
    EXPECT_LE(amount, 100);
    // The suggestion has to reach the bands as well: a slider that moved while its bands stayed at
    // zero would promise a change that is not there.
    double sum = 0.0;
    for (double v : Bands(false))
        sum += v;
    EXPECT_GT(sum, 0.0);
    // The curve control's message for the darkening side does the same there.
    SendMessageW(m_lighting->GetSafeHwnd(), CLCEToneEQCurveCtl::kSuggestDarkeningMessage, 230, 0);
    // SendMessageW returns after the message has been handled, so the slider can be read at once.
    // The tone, 230, travels in the first message parameter.
    EXPECT_GT(m_lighting->GetSliderPosition(CDevelopLightingGroup::kDarkeningAmount), 0);
}

// Runs the same drag twice, first without and then with A down. The tone and delta are equal in
// both passes, so the key alone accounts for the different bands.
TEST_F(LightingStatisticsTest, HoldingAMovesEveryBandAlike)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        // The high bit, 0x8000, is the one that says a key is down in a Windows key state. The
        // provider answers 0 for other keys, so the real keyboard has no part in the test.
        orquil::widgets::SetKeyStateProvider(
            [held](int key) -> SHORT { return key == 'A' && held ? static_cast<SHORT>(0x8000) : 0; });
        // Fresh parameters clear the bands the previous pass moved. Without this the second pass
        // would start from 0.2 and end near 0.4 in the first band.
        m_lighting->SetParameters(CDevelopParams(0), nullptr);
        ToneEQEvent begin;
        m_lighting->OnToneEvent(begin);
        ToneEQEvent step;
        step.type = 1;
        // Tone 0 is the dark end of the range, where the first band sits. A delta of 20 moves it
        // by 20 / 100 = 0.2, the value expected below in both passes.
        step.tone = 0;
        step.delta = 20;
        m_lighting->OnToneEvent(step);
        const auto values = Bands(false);
        const int bands = m_lighting->GetBandCount();
        EXPECT_NEAR(values[0], 0.2, 1e-9);
        if (held) {
            for (int i = 0; i < bands; ++i)
                EXPECT_NEAR(values[static_cast<std::size_t>(i)], 0.2, 1e-9) << i;
        } else {
            // Without A the drag fades out with the distance from its tone, so the band at the far
            // end stays below a hundredth.
            EXPECT_LT(values[static_cast<std::size_t>(bands - 1)], 0.01);
        }
        // Moving all bands together still counts as shaping by hand, so the automatic state ends
        // in both passes.
        EXPECT_FALSE(m_lighting->IsBrighteningAutomatic());
    }
}

TEST_F(LightingStatisticsTest, AutoButtonsTakeTheirAmountsFromTheStatistics)
{
    Render();
    // Darkening sliders run the other way, so -20 is a positive band value. It puts the side into
    // the shaped-by-hand state, which gives the Auto button something to undo.
    m_lighting->MoveSlider(CDevelopLightingGroup::kFirstDarkeningBand, -20);
    EXPECT_NE(m_lighting->GetAmountCaption(true).find(u" ("), std::u16string::npos);
    m_lighting->OnToneEQAuto();
    EXPECT_EQ(m_lighting->GetAmountCaption(true).find(u" ("), std::u16string::npos);
    EXPECT_TRUE(m_lighting->IsBrighteningAutomatic());
    EXPECT_TRUE(m_lighting->IsDarkeningAutomatic());
    const int brightening = m_lighting->GetSliderPosition(CDevelopLightingGroup::kBrighteningAmount);
    // The suggested amount must be a real one within the slider's range; the exact number depends
    // on the scene and is left open.
    EXPECT_GT(brightening, 0);
    EXPECT_LE(brightening, 100);

    // The simple way's Auto proposes its three values from them.
    m_lighting->SelectMode(CDevelopLightingGroup::kSimple);
    CDevelopLightingSubgroupSimple* simple = m_lighting->GetSimple();
    ASSERT_NE(simple, nullptr);
    simple->OnAuto();
    // Only the sum is checked, so a single one of the three may stay at zero for this scene.
    EXPECT_GT(simple->Shadows()->GetValue() + simple->Midtones()->GetValue() + simple->Highlights()->GetValue(), 0);

    // The advanced way's Auto shapes its curves from the same statistics.
    m_lighting->SelectMode(CDevelopLightingGroup::kAdvanced);
    CDevelopLightingSubgroupAdvanced* advanced = m_lighting->GetAdvanced();
    ASSERT_NE(advanced, nullptr);
    advanced->OnAuto();
    CDevelopParams settings(0);
    m_lighting->GetParameters(settings);
    bool shaped = false;
    // A curve value of 1.0 leaves a level as it is. One entry further than 1e-6 from it is enough
    // to count the curve as shaped.
    for (double v : settings.Lighting.BrighteningCurve)
        shaped = shaped || std::fabs(v - 1.0) > 1e-6;
    EXPECT_TRUE(shaped);
    // And a render with those curves goes through.
    settings.Lighting.Active = 1;
    // The settings go to the page as a whole, and Render() then asserts both that the pass
    // succeeded and that it gave a valid picture.
    m_page->SetDevelopSettings(settings, nullptr);
    Render();
}

// The drag is left open until the curve has been compared, then closed. The settings are read
// after the close and must still match the curve seen before it, so ending a drag must not alter
// the shape.
TEST_F(LightingStatisticsTest, DragsInTheAdvancedCurveViewBendOneCurveAtTheirLevel)
{
    Render();
    m_lighting->SelectMode(CDevelopLightingGroup::kAdvanced);
    CDevelopLightingSubgroupAdvanced* advanced = m_lighting->GetAdvanced();
    ASSERT_NE(advanced, nullptr);
    // Plain auto makes copies, so these snapshots keep the old shape while the drag changes the
    // curves. With references, the comparisons below would set a curve against itself.
    const auto before = advanced->Curve().Brightening();
    const auto darkBefore = advanced->Curve().Darkening();
    // Two steps at level 60, 30 and then 40, both upwards on the brightening side.
    ToneEQEvent event = BendInCurveView(*advanced, false, 60, {30, 40});
    const auto after = advanced->Curve().Brightening();
    EXPECT_GT(after[60], before[60] + 0.01);
    // Level 250 stands for the far end of the range: the rise there has to be smaller than at 60,
    // or the drag would have lifted the whole curve alike.
    EXPECT_GT(after[60] - before[60], after[250] - before[250]); // most at the level
    EXPECT_EQ(advanced->Curve().Darkening(), darkBefore);
    event.type = 2;
    advanced->OnCurveEvent(event);
    EXPECT_FALSE(advanced->IsBrighteningAutomatic());
    EXPECT_TRUE(advanced->IsDarkeningAutomatic());
    // The bent curve is what the settings carry.
    CDevelopParams settings(0);
    m_lighting->GetParameters(settings);
    EXPECT_EQ(settings.Lighting.curvesValid, 1);
    // The settings carry the bent value itself at level 60, and the flag goes to 0 so that a
    // reader can tell the curve from an automatic one.
    EXPECT_DOUBLE_EQ(settings.Lighting.BrighteningCurve[60], after[60]);
    EXPECT_EQ(settings.Lighting.AdvancedIsAutoBrightenCurve, 0);
}

// Bends a curve by hand, then moves its amplitude and checks that the rise above 1.0 is scaled as
// a whole. If the slider rebuilt an automatic curve instead, the bend at level 60 and the
// proportions would be lost.
TEST_F(LightingStatisticsTest, AnAmplitudeMovedOnACurveShapedByHandScalesThatShape)
{
    CDevelopLightingSubgroupAdvanced* advanced = RenderedAdvanced();
    ASSERT_NE(advanced, nullptr);
    using A = CDevelopLightingSubgroupAdvanced;
    struct Case {
        bool darkening;
        int amplitudeId;
    };
    for (const Case c : {Case{false, A::kBrighteningAmplitude}, Case{true, A::kDarkeningAmplitude}}) {
        SCOPED_TRACE(c.darkening ? "darkening" : "brightening");
        // The lambda's deduced return type is a value, so each call gives a separate copy. That
        // keeps bent unchanged when the slider moves later.
        auto curve = [&] { return c.darkening ? advanced->Curve().Darkening() : advanced->Curve().Brightening(); };
        // Bend the curve by hand at level 60.
        ToneEQEvent event = BendInCurveView(*advanced, c.darkening, 60, {30});
        event.type = 2;
        advanced->OnCurveEvent(event);
        ASSERT_FALSE(c.darkening ? advanced->IsDarkeningAutomatic() : advanced->IsBrighteningAutomatic());
        const auto bent = curve();
        // A clear rise is required first, since the ratios further down divide by bent[60] - 1.0
        // and would say little about a curve that is nearly flat.
        ASSERT_GT(bent[60], 1.01);
        // The amplitude slider shows the bent curve's strength; one step up scales the same shape.
        CFancySlider* amplitude = advanced->Slider(c.amplitudeId);
        ASSERT_NE(amplitude, nullptr);
        // Capped at 200, the highest position this test asks for. From 100, say, the slider goes
        // to 140.
        amplitude->SetValue(std::min(amplitude->GetValue() + 40, 200));
        // The message names the slider by its window handle and is handed straight to the
        // subgroup, standing in for the notice a user's move would cause.
        advanced->WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(amplitude->GetSafeHwnd()), 0);
        const auto scaled = curve();
        EXPECT_FALSE(c.darkening ? advanced->IsDarkeningAutomatic() : advanced->IsBrighteningAutomatic());
        EXPECT_GT(scaled[60], bent[60]);
        // Still most at the bent level, and in the bent shape's proportion elsewhere.
        for (std::size_t level : {std::size_t{20}, std::size_t{120}, std::size_t{250}}) {
            // The rise is measured from 1.0. If bent has 1.20 at level 60 and 1.05 at 120, the
            // ratio is 0.25; scaled by 1.5 they become 1.30 and 1.075, and the ratio is still
            // 0.25.
            EXPECT_LE(scaled[level] - 1.0, scaled[60] - 1.0 + 1e-9) << level;
            // Levels the bend lifted by a thousandth or less are left out of the ratio check,
            // where tiny differences would dominate.
            if (bent[level] - 1.0 > 1e-3)
                EXPECT_NEAR((scaled[level] - 1.0) / (scaled[60] - 1.0), (bent[level] - 1.0) / (bent[60] - 1.0), 1e-6)
                    << level;
        }
    }
}

// The picture is prepared so that the share can be worked out by hand, then the group's text is
// compared with it after a real render.
TEST_F(LightingStatisticsTest, TheHistogramGroupShowsWhatTheTuningPassCounted)
{
    // A quarter of the picture pure white: a quarter sits in the top level.
    m_host.image = CDIBFactory::Acquire()->CopyDIB(m_host.image);
    // Each row is 96 pixels wide. Filling starts at byte 3 * 72 and covers 3 * 24 bytes, so
    // columns 72 to 95 turn white: 24 / 96 is the 25.00% expected below. The fill works on a copy
    // made just above.
    for (int y = 0; y < 64; ++y)
        std::fill_n(m_host.image->GetScanLine(y) + 3 * 72, 3 * 24, BYTE{255});
    // Before a render there are no counts to show, and the call reports that by returning false.
    EXPECT_FALSE(m_page->ShowTunedHistograms());
    Render();
    EXPECT_TRUE(m_page->ShowTunedHistograms());
    auto* group = dynamic_cast<CDevelopHistogramGroup*>(m_page->GetTab(CDevelopPage::kTune)->FindGroup(u"Histogram"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetHighlightText(), QStringLiteral("25.00%"));
    // The darkest pixel of the scene is 15, so nothing sits at the black end and the shadow text
    // stays empty.
    EXPECT_TRUE(group->GetShadowText().isEmpty());
}

TEST_F(LightingStatisticsTest, ADoubleClickInTheAdvancedCurveViewActsAtItsLevel)
{
    Render();
    m_lighting->SelectMode(CDevelopLightingGroup::kAdvanced);
    CDevelopLightingSubgroupAdvanced* advanced = m_lighting->GetAdvanced();
    ASSERT_NE(advanced, nullptr);
    CFancySlider* compression = advanced->Slider(CDevelopLightingSubgroupAdvanced::kBrighteningCompression);
    ASSERT_NE(compression, nullptr);
    struct Case {
        int level;
    };
    // A plain double click: the compression whose automatic curve lifts that level the most.
    for (const Case c : {Case{30}, Case{200}}) {
        SCOPED_TRACE(c.level);
        // The level travels in the first message parameter, just as the curve control would send
        // it, and the handler is done when the call returns.
        SendMessageW(advanced->GetSafeHwnd(), CLCEToneEQCurveCtl::kSuggestBrighteningMessage,
                     static_cast<WPARAM>(c.level), 0);
        EXPECT_TRUE(advanced->IsBrighteningAutomatic());
        const double lifted = advanced->Curve().Brightening()[static_cast<std::size_t>(c.level)];
        EXPECT_GT(lifted, 1.0);
        // No other step of the slider lifts it more.
        const int chosen = compression->GetValue();
        // Tries the positions 0, 9, 18 and so on up to 99 and rebuilds the curve for each. The
        // chosen one must hold up against all twelve, with 1e-9 left for rounding.
        for (int other = 0; other <= 100; other += 9) {
            compression->SetValue(other);
            advanced->WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(compression->GetSafeHwnd()), 0);
            EXPECT_LE(advanced->Curve().Brightening()[static_cast<std::size_t>(c.level)], lifted + 1e-9) << other;
        }
        compression->SetValue(chosen);
    }

    // With Ctrl: a point of the darkening curve at the level, shaped by hand.
    const auto darkBefore = advanced->Curve().Darkening();
    const auto brightBefore = advanced->Curve().Brightening();
    // Ctrl is faked as down for this one message. The message is handled before SendMessageW
    // returns, so the provider can be cleared on the next line.
    orquil::widgets::SetKeyStateProvider([](int key) -> SHORT { return key == VK_CONTROL ? SHORT(0x8000) : SHORT(0); });
    SendMessageW(advanced->GetSafeHwnd(), CLCEToneEQCurveCtl::kSuggestDarkeningMessage, 220, 0);
    orquil::widgets::SetKeyStateProvider({});
    const auto darkAfter = advanced->Curve().Darkening();
    EXPECT_FALSE(advanced->IsDarkeningAutomatic());
    // Whether the point goes up or down is left open. What counts is that level 220 changed, and
    // by more than the distant level 20, while the brightening curve is untouched.
    EXPECT_NE(darkAfter[220], darkBefore[220]);
    EXPECT_GT(std::fabs(darkAfter[220] - darkBefore[220]), std::fabs(darkAfter[20] - darkBefore[20]));
    EXPECT_EQ(advanced->Curve().Brightening(), brightBefore);
}

// Loads settings with one automatic side and one shaped by hand. The stored points of the
// automatic side are treated as stale, those of the other side as the user's own.
TEST_F(LightingStatisticsTest, LoadedToneEQBandsFollowThePictureOnAnAutomaticSideOnly)
{
    Render();
    CDevelopParams settings = m_page->GetCurrentSettings();
    auto& l = settings.Lighting;
    l.Active = 1;
    l.Mode = CDevelopLightingGroup::kToneEQ;
    l.curvesValid = 1;
    // Five bands are in use while the arrays have nine slots, so the sums below stop at index 4.
    l.ToneEQNumEQPoints = 5;
    l.ToneEQBrightening = 0.36; // amount 60
    l.ToneEQIsAutoBrightenCurve = 1;
    l.ToneEQIsAutoDarkenCurve = 0;
    for (int i = 0; i < 9; ++i) {
        // The stored brightening points are all zero, so a positive sum after loading can come
        // only from a new spread over the statistics.
        l.ToneEQBrighteningEQPoints[static_cast<std::size_t>(i)] = 0.0;
        l.ToneEQDarkeningEQPoints[static_cast<std::size_t>(i)] = i == 1 ? 0.3 : 0.0;
    }
    m_lighting->SetParameters(settings, nullptr);

    // The automatic brightening is spread again over this picture's statistics.
    double spread = 0.0;
    for (int i = 0; i < 5; ++i)
        spread += Bands(false)[static_cast<std::size_t>(i)];
    EXPECT_GT(spread, 0.0);
    // The darkening shaped by hand keeps its bands.
    EXPECT_DOUBLE_EQ(Bands(true)[1], 0.3);
    EXPECT_DOUBLE_EQ(Bands(true)[0], 0.0);
    // The copy starts with the zero points from above. Matching the spread afterwards therefore
    // shows that GetParameters() wrote the brightening points and did not leave them alone.
    CDevelopParams written = settings;
    m_lighting->GetParameters(written);
    EXPECT_DOUBLE_EQ(written.Lighting.ToneEQDarkeningEQPoints[1], 0.3);
    EXPECT_DOUBLE_EQ(written.Lighting.ToneEQBrighteningEQPoints[0] + written.Lighting.ToneEQBrighteningEQPoints[1] +
                         written.Lighting.ToneEQBrighteningEQPoints[2] + written.Lighting.ToneEQBrighteningEQPoints[3] +
                         written.Lighting.ToneEQBrighteningEQPoints[4],
                     spread);
}

// Checks the whole way from a point in the picture to a moved tone: the level is sampled from the
// maps, the drag is reported to the group, and the current way decides what moves. Positions are
// fractions of the picture, 0 to 1.
TEST_F(LightingStatisticsTest, DragsOnThePictureMoveTheTonesOfTheirLightLevel)
{
    // Before a render there are no maps to read the levels from.
    int level = 0, other = 0;
    EXPECT_FALSE(m_page->SampleToneEQMaps(0.1, 0.5, level, other));
    Render();
    int dim = 0, dimDark = 0, bright = 0, brightDark = 0;
    // At a tenth of the width the ramp is around 24. At 0.75 the point falls near column 71,
    // halfway down, which is inside the window of 230.
    ASSERT_TRUE(m_page->SampleToneEQMaps(0.1, 0.5, dim, dimDark));
    ASSERT_TRUE(m_page->SampleToneEQMaps(0.75, 0.5, bright, brightDark));
    EXPECT_GT(bright, dim);
    // A point beyond the right edge has no map pixel, and the call refuses it by returning false.
    EXPECT_FALSE(m_page->SampleToneEQMaps(1.5, 0.5, level, other));

    // Sends a whole drag as press, one move and release. Only the pixel point moves; x and y keep
    // the pressed position, so the light level stays that of the press. Screen y grows downwards,
    // hence 100 - up.
    auto drag = [&](UINT buttons, double fx, int up) {
        DragEvent e;
        e.kind = DragStarted;
        e.pressX = e.x = fx;
        e.pressY = e.y = 0.5;
        e.pressPoint = e.point = POINT{50, 100};
        e.keyFlags = buttons;
        m_lighting->OnNotify(CDragTool::kReport, &e);
        e.kind = Dragging;
        e.point = POINT{50, 100 - up};
        m_lighting->OnNotify(CDragTool::kReport, &e);
        e.kind = DragReleased;
        m_lighting->OnNotify(CDragTool::kReport, &e);
    };
    struct Case {
        UINT buttons;
        bool darkening;
    };
    // The left button works on the brightening and the right one on the darkening. Nothing is
    // reset between the two passes, so each takes its own snapshots first.
    for (const Case c : {Case{MK_LBUTTON, false}, Case{MK_RBUTTON, true}}) {
        SCOPED_TRACE(c.darkening ? "darkening" : "brightening");
        m_lighting->SelectMode(CDevelopLightingGroup::kToneEQ);
        // The page is never shown in these tests, and isVisible() would be false regardless.
        // isVisibleTo() asks whether the button would show if the group did.
        ASSERT_TRUE(m_lighting->GetTargetButton()->isVisibleTo(m_lighting));
        const auto before = Bands(c.darkening);
        const auto otherSide = Bands(!c.darkening);
        drag(c.buttons, 0.1, 40);
        const auto after = Bands(c.darkening);
        // The band of the dim tones moves most; the other side stays.
        const int bands = m_lighting->GetBandCount();
        int nearest = 0;
        // Looks for the band whose tone is closest to the sampled level. The strict comparison
        // keeps the lower band when two are equally near.
        for (int i = 0; i < bands; ++i)
            if (std::abs(ToneEQBandTone(i, bands) - (c.darkening ? dimDark : dim)) <
                std::abs(ToneEQBandTone(nearest, bands) - (c.darkening ? dimDark : dim)))
                nearest = i;
        const auto n = static_cast<std::size_t>(nearest);
        EXPECT_GT(after[n], before[n] + 0.1);
        // No band may rise more than the nearest one. This holds for the nearest itself too, where
        // both sides are equal and 1e-9 is spare.
        for (int i = 0; i < bands; ++i)
            EXPECT_LE(after[static_cast<std::size_t>(i)] - before[static_cast<std::size_t>(i)], after[n] - before[n] + 1e-9);
        EXPECT_EQ(Bands(!c.darkening), otherSide);
        EXPECT_FALSE(c.darkening ? m_lighting->IsDarkeningAutomatic() : m_lighting->IsBrighteningAutomatic());
    }

    // The advanced way bends its curve at the level.
    m_lighting->SelectMode(CDevelopLightingGroup::kAdvanced);
    CDevelopLightingSubgroupAdvanced* advanced = m_lighting->GetAdvanced();
    const auto curveBefore = advanced->Curve().Brightening();
    drag(MK_LBUTTON, 0.75, 30);
    const auto curveAfter = advanced->Curve().Brightening();
    // The sampled level doubles as the index into the curve, which has one entry per light level.
    const auto at = static_cast<std::size_t>(bright);
    EXPECT_GT(curveAfter[at], curveBefore[at]);
    EXPECT_FALSE(advanced->IsBrighteningAutomatic());

    // The simple way takes no drags and shows no button.
    m_lighting->SelectMode(CDevelopLightingGroup::kSimple);
    EXPECT_FALSE(m_lighting->GetTargetButton()->isVisibleTo(m_lighting));
}

// With A down the drag leaves the curve view's bending aside and turns pixels into amplitude
// units, and it must not end the automatic state of either curve.
TEST_F(LightingStatisticsTest, InTheAdvancedWayADragWithAHeldMovesOnlyAnAmplitudeAPixelAUnit)
{
    CDevelopLightingSubgroupAdvanced* advanced = RenderedAdvanced();
    ASSERT_NE(advanced, nullptr);
    using A = CDevelopLightingSubgroupAdvanced;
    orquil::widgets::SetKeyStateProvider([](int key) -> SHORT { return key == 'A' ? static_cast<SHORT>(0x8000) : 0; });
    struct Case {
        UINT buttons;
        int moved, kept; // the amplitude slider that moves, the one that does not
        int expected;    // after going up 10 and then 15 pixels
    };
    // Going up 25 pixels in all adds 25 to the brightening amplitude, 100 + 25 = 125, and takes 25
    // from the darkening amplitude, 100 - 25 = 75.
    for (const Case c : {Case{MK_LBUTTON, A::kBrighteningAmplitude, A::kDarkeningAmplitude, 125},
                         Case{MK_RBUTTON, A::kDarkeningAmplitude, A::kBrighteningAmplitude, 75}}) {
        SCOPED_TRACE(c.buttons);
        // Both passes start from fresh parameters with the two amplitudes at 100, so the second
        // does not inherit what the first one moved.
        m_lighting->SetParameters(CDevelopParams(0), nullptr);
        advanced->Slider(c.moved)->SetValue(100);
        advanced->Slider(c.kept)->SetValue(100);
        const auto brightening = advanced->Curve().Brightening();
        DragEvent e;
        e.kind = DragStarted;
        e.pressX = e.x = 0.75;
        e.pressY = e.y = 0.5;
        e.pressPoint = e.point = POINT{50, 100};
        e.keyFlags = c.buttons;
        m_lighting->OnNotify(CDragTool::kReport, &e);
        e.kind = Dragging;
        // The points are positions, not distances: from 100 to 90 is 10 pixels and on to 75 is 15
        // more. Two moves show that steps add up without counting the first one twice.
        for (const LONG y : {90, 75}) {
            e.point = POINT{50, y};
            m_lighting->OnNotify(CDragTool::kReport, &e);
        }
        e.kind = DragReleased;
        m_lighting->OnNotify(CDragTool::kReport, &e);
        EXPECT_EQ(advanced->Slider(c.moved)->GetValue(), c.expected);
        EXPECT_EQ(advanced->Slider(c.kept)->GetValue(), 100);
        EXPECT_TRUE(advanced->IsBrighteningAutomatic() && advanced->IsDarkeningAutomatic()) << "no curve bent by hand";
        // Checked for the right button only, since the left one moves the brightening amplitude
        // and so may change that curve.
        if (c.buttons == MK_RBUTTON)
            EXPECT_EQ(advanced->Curve().Brightening(), brightening);
    }
}

TEST_F(LightingStatisticsTest, EveryWayFitsItsCurvesAsTheTuningStageDoes)
{
    // The tuning stage fits with perceptual brightening; bands and curves shaped on the page must
    // come from the same fit, or the sliders promise what the picture does not get.
    Render();
    // A second model, independent of the page, is fed the same measured data. Its results serve as
    // the reference for what the group shows.
    CLCELightCurve model;
    ASSERT_TRUE(MeasuredModel(model));

    m_lighting->MoveSlider(CDevelopLightingGroup::kBrighteningAmount, 60);
    const int bands = m_lighting->GetBandCount();
    std::array<double, 256> weights{}, curve{};
    // The slider position 60 goes in as 0.36, which is 0.6 * 0.6. Passing 0.6 here would compare
    // two different amounts.
    ASSERT_TRUE(model.BuildAutoBrighteningEQ(0.36, 0.005, 1.0, bands, weights.data(), curve.data()));
    // The raw weights can lie outside the range a band can hold, so they are clamped to 0..1
    // before the comparison.
    for (int i = 0; i < bands; ++i)
        EXPECT_NEAR(m_lighting->GetBandValue(false, i), std::clamp(weights[static_cast<std::size_t>(i)], 0.0, 1.0),
                    1e-9)
            << "band " << i;

    m_lighting->SelectMode(CDevelopLightingGroup::kAdvanced);
    CDevelopLightingSubgroupAdvanced* advanced = m_lighting->GetAdvanced();
    ASSERT_NE(advanced, nullptr);
    const auto& limits = advanced->Curve().BrighteningLimit();
    int compared = 0;
    for (int level = 0; level < 256; ++level) {
        const auto k = static_cast<std::size_t>(level);
        EXPECT_DOUBLE_EQ(limits[k], model.BrighteningLimit()[k]) << "level " << level;
        // Counts the levels with a limit above zero. Without this the loop would also pass if both
        // sides held nothing but zeros.
        compared += model.BrighteningLimit()[k] > 0;
    }
    EXPECT_GT(compared, 0);
}

// Uses the overload that takes the maps directly, so no page, host or render is needed and each
// expected byte can be worked out by hand.
TEST(ToneEQMapSamplingTest, ThePointsOfThePictureMeetTheNearestMapPixelFromEdgeToEdge)
{
    CDIBFactory::CreateInstance();
    // Two 5 x 3 maps; each byte names its column and its row from the top.
    auto map = [](int offset) {
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(5, 3, 8);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 5; ++column)
                dib->GetScanLine(2 - row)[column] = static_cast<BYTE>(offset + 10 * row + column);
        return dib;
    };
    const CDIBPtr brightening = map(0), darkening = map(100);
    struct Case {
        double x, y;
        int column, row;
    };
    // A fraction is spread over the steps between pixels and rounded: 0.9 * 4 = 3.6 gives column 4
    // and 0.8 * 2 = 1.6 gives row 2, while 0.1 * 4 = 0.4 stays at column 0.
    const Case cases[] = {
        {0.0, 0.0, 0, 0}, {1.0, 1.0, 4, 2}, {0.1, 0.0, 0, 0}, {0.5, 0.5, 2, 1}, {0.9, 0.8, 4, 2},
        // Four pixel steps across, two down: 0.15 is nearer the second pixel, 0.85 the fourth.
        {0.15, 0.3, 1, 1}, {0.85, 0.0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // -1 is no possible byte, so an output that was never written cannot pass. The offset of
        // 100 also shows up two outputs that were swapped.
        int first = -1, second = -1;
        ASSERT_TRUE(CDevelopPage::SampleToneEQMaps(brightening, darkening, c.x, c.y, first, second));
        EXPECT_EQ(first, 10 * c.row + c.column);
        EXPECT_EQ(second, 100 + 10 * c.row + c.column);
    }
    int first = 0, second = 0;
    // Points just outside the picture are refused, not moved to the edge. NaN is neither below 0
    // nor above 1, so a check made of those two comparisons alone would let it through.
    for (const auto& [x, y] : {std::pair{-0.01, 0.5}, std::pair{0.5, 1.01}, std::pair{std::nan(""), 0.5}})
        EXPECT_FALSE(CDevelopPage::SampleToneEQMaps(brightening, darkening, x, y, first, second));
    // Both maps must have the same size, as one position is read from both: a 4 x 3 map beside a 5
    // x 3 one is refused, and so is a null map below.
    EXPECT_FALSE(CDevelopPage::SampleToneEQMaps(brightening, CDIBFactory::Acquire()->GetDIB(4, 3, 8), 0.5, 0.5, first,
                                                second));
    EXPECT_FALSE(CDevelopPage::SampleToneEQMaps(brightening, CDIBPtr(), 0.5, 0.5, first, second));
}
