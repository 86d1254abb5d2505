// The slider effect page over every effect of its catalogue, against a recording host and engines
// that record the record they are handed and invert the picture.

#include "edit/operations/EditingOperations.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/CEffectsBrowserDlg.h"
#include "edit/pages/effects/CSliderTabFilterPage.h"
#include "edit/pages/effects/EffectSheets.h"
#include "edit/pages/effects/PageToolHost.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/blur/CDiffuseGlow.h"

#include "../PagesTestSupport.h"
#include "MessageHostSupport.h"

#include <QTabBar>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using orquil::effects::EffectRun;
using orquil::effects::ISliderEffectEngine;

/// What the recording engines saw, shared by all of them.
struct EngineLog {
    // Run appends to effects and runs together, so the same index in both describes one engine
    // call. A call that is told to fail is logged too.
    std::vector<int> effects;
    std::vector<EffectRun> runs;
    std::vector<int> keepCache;
    std::vector<int> failing; ///< effects whose engine returns nothing
};

// Global because the engines are made by the factory and belong to the page, out of a test's
// reach. SetUp replaces it with an empty log, so a list of failing effects set by one test does
// not leak into the next.
EngineLog g_log;

// Stands in for an image filter: it remembers just its effect number and puts everything it sees
// into g_log, which outlives it. Tests can therefore check which record a page built without
// depending on what a filter does with it.
class RecordingEngine final : public ISliderEffectEngine {
public:
    explicit RecordingEngine(int effect) : m_effect(effect) {}
    void SetKeepCache(int keep) override { g_log.keepCache.push_back(keep); }
    CDIBPtr Run(const CDIBPtr& source, const EffectRun& run) override
    {
        // Logged before the failure check, so a test can still see that the engine was asked even
        // when it returns no picture.
        g_log.effects.push_back(m_effect);
        g_log.runs.push_back(run);
        if (std::find(g_log.failing.begin(), g_log.failing.end(), m_effect) != g_log.failing.end())
            return {};
        // The result has the source's size and three bytes per pixel, each inverted: a byte of 10
        // comes out as 245. A page that handed its input back unchanged would not yield this
        // picture.
        return orquil::test::MakePicture(source->GetWidth(), source->GetHeight(), [&](int x, int y, BYTE* p) {
            const BYTE* q = source->GetScanLine(y) + 3 * x;
            p[0] = static_cast<BYTE>(255 - q[0]);
            p[1] = static_cast<BYTE>(255 - q[1]);
            p[2] = static_cast<BYTE>(255 - q[2]);
        });
    }

private:
    int m_effect;
};

// Fixture of the tests here. SetUp puts the recording engines in place before a test builds its
// pages; a test that wants the real filters sets an empty factory itself.
class SliderEffectPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // Clears both what was recorded and the failing list. Tests that set failing do it after
        // this point.
        g_log = EngineLog{};
        orquil::effects::SetSliderEngineFactory(
            [](int effect) -> std::unique_ptr<ISliderEffectEngine> { return std::make_unique<RecordingEngine>(effect); });
        // 40 x 30 is the size the expected records in Cases() are made for; changing it changes
        // the fields that depend on the picture, such as the second one of effect 88.
        host.image = orquil::test::MakeRamp(40, 30);
    }
    // The factory is a process-wide setting, so it is emptied again here. With an empty factory
    // the pages run the real filters, as the last tests rely on.
    void TearDown() override { orquil::effects::SetSliderEngineFactory({}); }

    // Builds a page without a sheet or window. The effect number has to be set before
    // ConfigureEffect, which builds the controls for it, and the host is attached last. A number
    // outside the catalogue still gives a page, one with a null plan and no sliders.
    std::unique_ptr<CSliderTabFilterPage> Make(int effect)
    {
        auto page = std::make_unique<CSliderTabFilterPage>();
        page->SetEffectNumber(effect);
        page->ConfigureEffect();
        PageInfo info;
        page->AttachManager(info, &host);
        return page;
    }

    /// The final render of the whole picture, as an applied effect gets it; null when it fails.
    static CDIBPtr RenderFinal(CSliderTabFilterPage& page, const CDIBPtr& picture)
    {
        // Quality 2 at a scale of 1:1, with the picture's own size as source size, so nothing is
        // scaled down as it may be for a preview.
        RenderRequest request;
        request.highQuality = 2;
        request.sourceSize = picture->GetSize();
        CDIBPtr output;
        if (!page.RenderFilteredImage(picture, output, picture->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return output;
    }

    /// One render of the host's picture; the record the engine got.
    std::vector<double> Render(CSliderTabFilterPage& page, int quality = 1, int numerator = 1, int denominator = 1,
                               SIZE requestSize = {40, 30}, CDIBPtr source = {})
    {
        // A default argument cannot name a non-static member such as host.image, so an invalid
        // picture stands for it and is replaced here.
        if (!source.IsValid())
            source = host.image;
        RenderRequest request;
        request.highQuality = quality;
        request.sourceSize = requestSize;
        CDIBPtr output;
        // The log only grows during a render, so an unchanged count means that no engine was run
        // and back() would give the record of an earlier render. The empty vector returned then
        // looks the same as the record of an effect without fields, such as 49, so a test that
        // needs to tell them apart looks at g_log.effects.
        const std::size_t before = g_log.runs.size();
        page.RenderFilteredImage(source, output, source->GetRect(), numerator, denominator, nullptr, nullptr,
                                 request);
        if (g_log.runs.size() == before)
            return {};
        return g_log.runs.back().fields;
    }

    // A fixture member, so it outlives the pages that a test body holds in local pointers and that
    // were attached to it.
    orquil::test::FakeHost host;
};

// One row of expectations. firstMin and firstMax are the range of slider 0 and are not looked at
// when sliders is 0; those rows hold zeros there.
struct EffectCase {
    int effect;
    const char16_t* command;
    int sliders;
    int groups;
    int firstMin, firstMax;
    std::vector<double> record; ///< at the defaults, full pass (Q = 1), 40 x 30 at 1:1
};

// The table is built on the first call and shared by several tests. Its records hold for a fresh
// page only: Mirror, for example, starts with its one slider at 500 and its first button on, which
// gives {500, 1}. A changed default, range or field order in the catalogue has to be matched here.
const std::vector<EffectCase>& Cases()
{
    static const std::vector<EffectCase> cases = {
        {22, u"Mirror", 1, 1, 1, 1000, {500, 1}},
        {23, u"Bulge", 4, 1, 0, 1000, {500, 500, 200, 30, 1, 1, 0, 0, 1}},
        {24, u"BathroomWindow", 1, 1, 1, 20, {9, 0}},
        {25, u"Pixelate", 2, 1, 1, 100, {10, 10, 1}},
        {26, u"Ripple", 5, 1, 0, 1000, {500, 500, 8, 20, 30, 1, 1, 1, 0}},
        {27, u"Shift", 2, 0, 1, 1000, {45, 50, 10, 0, 0, 10}},
        {28, u"Swirl", 5, 1, 0, 1000, {500, 500, 600, 100, 6, 1, 1, 1, 0}},
        {29, u"Waves", 2, 0, 1, 20, {0, 10, 20, 0, 0}},
        {30, u"RadialWaves", 5, 1, 0, 1000, {500, 500, 200, 400, 30, 1, 1, 1, 0}},
        {31, u"Slant", 2, 1, -500, 500, {200, 0, 0, 1, 0}},
        {32, u"Blinds", 2, 0, 1, 1000, {0, 30, 68, 0}},
        {33, u"Collage", 2, 0, 1, 100, {40, 50, 0, 2, 1, 0}},
        {34, u"Orton", 3, 0, 1, 100, {0.2, 0, 0}},
        {35, u"Lomo", 2, 0, 1, 100, {50, 20}},
        {36, u"Contours", 3, 0, 1, 30, {15, 8, 0, 100, 0}},
        {38, u"Emboss", 2, 0, 0, 90, {-180, 15, 15, 1}},
        {40, u"PixelExplosion", 3, 1, 0, 1000, {500, 500, 45, 1, 1, 1}},
        {41, u"ScatteredTiles", 2, 0, 1, 1000, {600, 1, 1, 80, 0, 1}},
        {42, u"SheetMetal", 2, 1, 1, 30, {4, 5, 45, 0, 0}},
        {43, u"Topography", 2, 0, 1, 30, {5, 7}},
        {45, u"Weave", 2, 0, 1, 300, {80, 100, 0}},
        {46, u"StainedGlass", 1, 0, 1, 300, {20, 1}},
        {47, u"GlowingEdges", 1, 0, 1, 1000, {500, 0}},
        {48, u"Threshold", 1, 0, 1, 254, {100}},
        {49, u"Crosshatch", 0, 0, 0, 0, {}},
        {51, u"Dauber", 2, 0, 1, 1000, {500, 200, 1, 0, 1}},
        {52, u"OilPaint", 3, 0, 0, 25, {2, 20, 2}},
        {53, u"PencilDrawing", 0, 0, 0, 0, {}},
        {54, u"CrayonDrawing", 0, 0, 0, 0, {}},
        {56, u"Water", 5, 0, 1, 49, {20, 5, 7, 5, 7, 5, 7, 7}},
        {57, u"WaterDrops", 3, 0, 0, 1000, {300, 100, 25, 1, 1}},
        {58, u"Rain", 6, 0, 0, 1000, {280, 500, 50, 500, 10, 25, 3, 0xC8C8C8}},
        {59, u"Granite", 0, 0, 0, 0, {0, 1, 0}},
        {60, u"Old", 1, 0, 1, 254, {180}},
        {62, u"Outline", 2, 0, 0, 100, {20, 50, 1, 255, 0, 0}},
        {63, u"EdgeDetect", 0, 0, 0, 0, {}},
        {64, u"Sobel", 0, 0, 0, 0, {}},
        {66, u"Posterize", 1, 0, 2, 150, {7}},
        {67, u"Solarize", 1, 1, 0, 255, {200, 1}},
        {68, u"Negative", 0, 0, 0, 0, {}},
        {69, u"Sepia", 0, 0, 0, 0, {8, 24}},
        {70, u"Sunspot", 3, 0, 0, 1000, {200, 800, 45}},
        {81, u"PerspectiveCorrection", 0, 1, 0, 0, {0, 1, 0xFFFFFF, 2}},
        {82, u"DistortionCorrection", 4, 2, 0, 1000, {500, 500, 50, 0, 0, 1, 0xFFFFFF, 2, 100}},
        {88, u"Clarity", 1, 0, -100, 100, {0, 1}},
        {91, u"DiffuseGlow", 1, 0, 0, 100, {15}},
    };
    return cases;
}

std::u16string CommandOf(const std::u16string& text)
{
    return CTabFilterSheet::CommandNameOf(text);
}

// Takes each effect through one cycle: build, check the controls, render at the defaults, change
// the settings, write them as text, read that text into a second page and write it again.
TEST_F(SliderEffectPage, EveryEffectBuildsItsControlsFeedsItsRecordAndRoundTripsItsText)
{
    // Catches a row dropped from the table by accident, which the loop below would pass over in
    // silence. Adding an effect means raising this number too.
    ASSERT_EQ(Cases().size(), 46u);
    for (const EffectCase& c : Cases()) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect);
        auto page = Make(c.effect);
        ASSERT_TRUE(page->GetPlan());
        EXPECT_EQ(page->GetPageKind(), c.effect);
        EXPECT_EQ(page->GetSliderCount(), c.sliders);
        EXPECT_EQ(page->GetGroupCount(), c.groups);
        if (c.sliders > 0) {
            // Asked for only when there is a slider, since an effect like 49 has no slider 0 to
            // describe.
            EXPECT_EQ(page->GetSliderPlan(0).minimum, c.firstMin);
            EXPECT_EQ(page->GetSliderPlan(0).maximum, c.firstMax);
            // Values outside the range are taken into it.
            page->SetSliderValue(0, c.firstMax + 5000);
            // For Mirror, with a range of 1 to 1000, the value set is 6000 and the value read back
            // is 1000.
            EXPECT_EQ(page->GetSliderValue(0), c.firstMax);
            // The record in the table is the one at the defaults, so the slider moved above has to
            // go back before the render.
            page->ResetToDefaults();
        }
        const std::vector<double> record = Render(*page);
        // back() on an empty vector is undefined, hence the guard. 0 is no effect number of the
        // table, so a page that ran no engine fails the comparison.
        EXPECT_EQ(g_log.effects.empty() ? 0 : g_log.effects.back(), c.effect);
        // An ASSERT, because the loop below indexes c.record by the length of the record received.
        // A mismatch ends the whole test, so later rows are not reached.
        ASSERT_EQ(record.size(), c.record.size());
        for (std::size_t i = 0; i < record.size(); ++i)
            EXPECT_DOUBLE_EQ(record[i], c.record[i]) << "field " << i;

        // Another setting of every control survives the text.
        for (int i = 0; i < page->GetSliderCount(); ++i)
            page->SetSliderValue(i, page->GetSliderPlan(i).minimum);
        // These setters are called for each effect, also for one without an angle, a colour or a
        // seed. They have to be harmless there.
        page->SetAngle(123);
        page->SetColor(0x123456);
        page->SetColorCheck(1);
        page->SetRandomSeed(777);
        for (int g = 0; g < page->GetGroupCount(); ++g)
            page->SetButton(g, 0, 0);
        std::u16string text;
        page->GetXMLParameterString(text);
        EXPECT_EQ(CommandOf(text), c.command);
        // The copy starts at its defaults, so a setting that is written but not read back shows up
        // as a difference between the two texts. A setting that the page does not write at all is
        // not noticed by this comparison.
        auto copy = Make(c.effect);
        copy->SetXMLParameterString(PresetEntry{text, {}}, 0);
        std::u16string again;
        copy->GetXMLParameterString(again);
        EXPECT_EQ(again, text);
    }
}

TEST_F(SliderEffectPage, NumbersOutsideTheCatalogueConfigureNothing)
{
    // Zero, a negative number, one far too large, and gaps between catalogue numbers. 44 is such a
    // gap because its page has a class of its own, CWindDlg.
    for (int effect : {0, 21, 37, 39, 44, 87, 89, -5, 100000}) {
        SCOPED_TRACE(effect);
        auto page = Make(effect);
        EXPECT_EQ(page->GetPlan(), nullptr);
        EXPECT_EQ(page->GetSliderCount(), 0);
        EXPECT_TRUE(Render(*page).empty());
        std::u16string text;
        // No expectation follows these two calls; what counts is that a page without a plan can
        // write its text and be handed broken text without crashing.
        page->GetXMLParameterString(text);
        page->SetXMLParameterString(PresetEntry{u"<garbage", {}}, 0);
    }
}

TEST_F(SliderEffectPage, RecordsFollowTheControlsAndTheRenderScale)
{
    auto emboss = Make(38);
    emboss->SetAngle(0);
    // The first field is the angle minus 180, so an angle of 0 gives -180. Further down, -90
    // becomes 270 and gives 90.
    EXPECT_EQ(Render(*emboss)[0], -180);
    emboss->SetAngle(-90); // normalised to 270
    EXPECT_EQ(emboss->GetAngle(), 270);
    EXPECT_EQ(Render(*emboss)[0], 90);

    auto slant = Make(31);
    EXPECT_EQ(Render(*slant)[2], 0);
    // The arguments are group, button and state. Switching button 1 on switches button 0 off, and
    // the third field follows from 0 to 1.
    slant->SetButton(0, 1, 1);
    EXPECT_EQ(slant->GetButton(0, 0), 0); // a radio group keeps one button
    EXPECT_EQ(Render(*slant)[2], 1);

    auto drops = Make(57);
    // The last field depends on the render quality: 1 at quality 0, and also at quality 1
    // according to the table, but 2 for the final quality.
    EXPECT_EQ(Render(*drops, 0)[4], 1);
    EXPECT_EQ(Render(*drops, 2)[4], 2);

    auto clarity = Make(88);
    // The second field depends on the picture's size. Here the request names 3000 x 2000 although
    // the picture rendered is 40 x 30, and the field follows the request: 72 instead of 1.
    EXPECT_EQ(Render(*clarity, 1, 1, 1, SIZE{3000, 2000})[1], 72);
    const CDIBPtr wide = orquil::test::MakeRamp(1000, 500);
    // With a source size of 0 x 0 the request gives nothing to go by, and the field comes from the
    // picture handed in and the scale of 1:2.
    EXPECT_EQ(Render(*clarity, 1, 1, 2, SIZE{0, 0}, wide)[1], 11);
    // At its default of 0 this effect has nothing to apply, so the page refuses. Moving the slider
    // to 40 allows it and puts 40 / 100 = 0.4 into the record.
    EXPECT_FALSE(clarity->CanApply());
    clarity->SetSliderValue(0, 40);
    EXPECT_TRUE(clarity->CanApply());
    EXPECT_DOUBLE_EQ(Render(*clarity)[0], 0.4);

    auto oil = Make(52);
    // The slider value is scaled with the view and rounded: the default of 2 at 1:4 gives
    // (int)(0.5 + 0.5) = 1.
    EXPECT_EQ(Render(*oil, 1, 1, 4)[0], 1);
    oil->SetSliderValue(0, 25);
    EXPECT_EQ(Render(*oil, 1, 1, 4)[0], 6); // (int)(6.25 + 0.5)

    auto distortion = Make(82);
    // The fourth field is the index of the button that is on in the first group: 0 at the
    // defaults, 2 after this call, 1 after the next.
    distortion->SetButton(0, 2, 1);
    EXPECT_EQ(Render(*distortion)[3], 2);
    distortion->SetButton(0, 1, 1);
    EXPECT_EQ(Render(*distortion)[3], 1);
}

TEST_F(SliderEffectPage, TwoGroupsWriteTheSecondWithItsSuffix)
{
    auto page = Make(82);
    std::u16string text;
    page->GetXMLParameterString(text);
    CEITCCXMLParser parser;
    ASSERT_TRUE(parser.Parse(text));
    std::int32_t v = -1;
    // Buttons of the first group are written as Button1, Button2 and so on; those of the second
    // get Group1 appended. These ids are what stored texts are read by, so renaming one would lose
    // that setting.
    for (const char16_t* id : {u"Button1", u"Button2", u"Button3", u"Button1Group1", u"Color", u"ColorButton",
                               u"HorizontalPosition", u"VerticalPosition", u"Amount", u"Scale"})
        EXPECT_TRUE(parser.ReadInt(id, v)) << std::string(id, id + std::char_traits<char16_t>::length(id)).size();
    // The second group has a single button, so its numbering stops at Button1Group1.
    EXPECT_FALSE(parser.ReadInt(u"Button2Group1", v));
}

// The previous value is that of the slider before it in the same text, not what the slider held
// earlier. An incomplete text thus gives a defined result whatever the page was set to.
TEST_F(SliderEffectPage, AMissingIdTakesThePreviousValueAndBadValuesAreTakenIntoRange)
{
    auto page = Make(23);
    std::u16string text;
    {
        CEITCCXMLParser writer;
        writer.CreateCommand(u"Bulge");
        writer.WriteInt(u"HorizontalPosition", 700);
        // Far below the slider's minimum; it is read back as -1000.
        writer.WriteInt(u"Strength", -99999);
        // As 32 bits, -1 is 0xFFFFFFFF. Only the low 24 bits are kept, which gives 0xFFFFFF.
        writer.WriteInt(u"Color", -1);
        writer.Write(text);
    }
    page->SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_EQ(page->GetSliderValue(0), 700);
    EXPECT_EQ(page->GetSliderValue(1), 700); // no VerticalPosition: the previous value
    // The text has no id for the third slider either, so 700 is handed on a second time instead of
    // the default of 200.
    EXPECT_EQ(page->GetSliderValue(2), 700);
    EXPECT_EQ(page->GetSliderValue(3), -1000);
    EXPECT_EQ(page->GetColor(), 0xFFFFFFu);

    // A text that does not parse leaves the page as it was.
    page->SetXMLParameterString(PresetEntry{u"<<not xml", {}}, 0);
    EXPECT_EQ(page->GetSliderValue(0), 700);
}

TEST_F(SliderEffectPage, ResetGivesTheDefaultsAndSeedOneAndNewSeedsLieBelowAThousand)
{
    auto page = Make(40);
    page->SetRandomSeed(555);
    page->SetSliderValue(2, 99);
    page->SetButton(0, 0, 0);
    page->ResetToDefaults();
    EXPECT_EQ(page->GetRandomSeed(), 1);
    EXPECT_EQ(page->GetSliderValue(2), 45);
    EXPECT_EQ(page->GetButton(0, 0), 1);
    // The seeds are random, so fifty draws only sample the range. The upper end is checked by
    // arithmetic after the loop.
    for (int i = 0; i < 50; ++i) {
        page->NewSeed();
        EXPECT_GE(page->GetRandomSeed(), 0);
        EXPECT_LE(page->GetRandomSeed(), 999);
    }
    // The largest draw of the 15-bit generator stays inside.
    EXPECT_EQ(static_cast<int>(32767 / 32.7997997997998), 999);
}

// A caching engine is told before each render whether its cached work is still good: 1 to keep it,
// 0 to drop it. The page decides by comparing what the cache depends on with the render before.
TEST_F(SliderEffectPage, AnUnchangedKeyKeepsTheCacheAndAZoomDropsIt)
{
    auto page = Make(29); // a caching engine
    Render(*page);
    // The first render has nothing to compare with and is not what is tested, so its entry is
    // removed and the next render must add exactly one.
    g_log.keepCache.clear();
    Render(*page);
    ASSERT_EQ(g_log.keepCache.size(), 1u);
    EXPECT_EQ(g_log.keepCache.back(), 1);
    // The scale changes from 1:1 to 1:2, so the cache is dropped once. The same render repeated at
    // 1:2 may keep it again.
    Render(*page, 1, 1, 2);
    EXPECT_EQ(g_log.keepCache.back(), 0);
    Render(*page, 1, 1, 2);
    EXPECT_EQ(g_log.keepCache.back(), 1);
    page->OnImageChanged();
    // The entry before this was 1, so the 0 was added by OnImageChanged itself, without waiting
    // for a render.
    EXPECT_EQ(g_log.keepCache.back(), 0);

    auto plain = Make(22); // no cache: never told
    g_log.keepCache.clear();
    Render(*plain);
    Render(*plain);
    EXPECT_TRUE(g_log.keepCache.empty());
}

TEST_F(SliderEffectPage, AFailedEngineRendersNothing)
{
    // Set after SetUp has emptied the log; engines look the list up on each run.
    g_log.failing = {66};
    auto page = Make(66);
    CDIBPtr output;
    RenderRequest request;
    EXPECT_FALSE(page->RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr,
                                           request));
    EXPECT_FALSE(output.IsValid());
}

TEST_F(SliderEffectPage, ThePerspectiveCorrectionReplaysItsStoredCorners)
{
    // The corners are stored as fractions of the picture's width and height, so one text fits
    // pictures of different sizes. In the 40 x 30 picture 0.1 and 0.2 become the point (4, 6), and
    // a y of 0.5 becomes 15.
    auto page = Make(81);
    std::u16string text;
    {
        CEITCCXMLParser writer;
        writer.CreateCommand(u"PerspectiveCorrection");
        writer.WriteInt(u"Button1", 1);
        writer.WriteInt(u"Color", 0xFFFFFF);
        writer.WriteInt(u"ColorButton", 0);
        const double corners[8] = {0.1, 0.2, 0.9, 0.0, 1.0, 1.0, 0.0, 0.5};
        const char16_t* ids[8] = {u"Corner1X", u"Corner1Y", u"Corner2X", u"Corner2Y",
                                  u"Corner3X", u"Corner3Y", u"Corner4X", u"Corner4Y"};
        for (int i = 0; i < 8; ++i)
            writer.WriteFloat(ids[i], corners[i]);
        writer.Write(text);
    }
    page->SetXMLParameterString(PresetEntry{text, {}}, 0);
    Render(*page, 2);
    // A reference into the log's vector: the next render may move the elements, so it must not be
    // used after the renders further down.
    const EffectRun& run = g_log.runs.back();
    ASSERT_EQ(run.corners.size(), 4u);
    EXPECT_EQ(run.corners[0].x, 4);
    EXPECT_EQ(run.corners[0].y, 6);
    EXPECT_EQ(run.corners[1].x, 36);
    EXPECT_EQ(run.corners[2].x, 40);
    EXPECT_EQ(run.corners[2].y, 30);
    EXPECT_EQ(run.corners[3].y, 15);
    EXPECT_EQ(run.frame.right, 40);
    EXPECT_EQ(run.frame.bottom, 30);
    // The text it writes holds them again.
    std::u16string again;
    page->GetXMLParameterString(again);
    CEITCCXMLParser reader;
    ASSERT_TRUE(reader.Parse(again));
    double x = 0;
    ASSERT_TRUE(reader.ReadFloat(u"Corner1X", x));
    // The fraction has been through text, so it is compared with a tolerance.
    EXPECT_NEAR(x, 0.1, 1e-6);

    // A set with a corner missing or out of reason falls back to the picture's own corners.
    auto fresh = Make(81);
    // One value is finite but absurdly large, the other is not a number; the other three corners
    // are missing from the text. The page used still holds the good corners from above, so an x of
    // 0 shows that neither the old 4 nor 0.3 * 40 = 12 was taken.
    for (const double bad : {5e300, std::nan("")}) {
        CEITCCXMLParser writer;
        writer.CreateCommand(u"PerspectiveCorrection");
        writer.WriteFloat(u"Corner1X", 0.3);
        writer.WriteFloat(u"Corner1Y", bad);
        std::u16string badText;
        writer.Write(badText);
        page->SetXMLParameterString(PresetEntry{badText, {}}, 0);
        Render(*page, 2);
        EXPECT_EQ(g_log.runs.back().corners[0].x, 0);
        EXPECT_EQ(g_log.runs.back().corners[2].x, 40);
    }
    // A page that has been given no text starts from the picture's own corners as well.
    Render(*fresh, 2);
    EXPECT_EQ(g_log.runs.back().corners[2].x, 40);
    EXPECT_EQ(g_log.runs.back().corners[0].x, 0);
}

/// A host with an edit view's tools, as the edit session offers them.
class ToolHost : public orquil::test::FakeHost, public IPageToolHost {
public:
    // The host owns the tool and hands out a bare pointer. Setting another tool destroys the one
    // before, so a pointer from an earlier call must not be kept. Kind 2 gives the point tool, any
    // other kind a plain one.
    CEditViewTool* SetPageTool(int kind) override
    {
        kinds.push_back(kind);
        tool = kind == 2 ? std::make_unique<CPointSelectTool>() : std::make_unique<CEditViewTool>();
        return tool.get();
    }
    CEditViewTool* GetPageTool() override { return tool.get(); }
    void RemovePageTool() override { tool.reset(); }
    // Gives no grid and merely notes that one was asked for, so a page on this host has to cope
    // with null.
    CFilterGrid* GetPageGrid(bool create) override
    {
        if (create)
            gridAsked = true;
        return nullptr;
    }
    void RemovePageGrid() override { gridRemoved = true; }

    std::unique_ptr<CEditViewTool> tool;
    std::vector<int> kinds;
    bool gridAsked = false;
    bool gridRemoved = false;
};

TEST_F(SliderEffectPage, PickedPointsFeedThePositionSliders)
{
    // Declared before the pages and so destroyed after them, which keeps the host pointer they
    // were given valid to the end.
    ToolHost tools;
    auto page = std::make_unique<CSliderTabFilterPage>();
    page->SetEffectNumber(22);
    page->ConfigureEffect();
    PageInfo info;
    page->AttachManager(info, &tools);
    page->OnPageActivate();
    // Activating the page asks for one tool, the point tool, and takes away a grid that an earlier
    // page may have left on the view.
    ASSERT_EQ(tools.kinds, std::vector<int>{2});
    EXPECT_TRUE(tools.gridRemoved);
    // Column and row as fractions of the picture. A position slider runs to 1000, so 0.25 becomes
    // 250 and 0.75 becomes 750. Mirror has a single position, and its buttons decide which of the
    // two it takes.
    double point[2] = {0.25, 0.75};
    tools.tool->Notify(CPointSelectTool::kPicked, point);
    EXPECT_EQ(page->GetSliderValue(0), 250);
    page->SetButton(0, 1, 1); // mirrored top to bottom: the row counts
    tools.tool->Notify(CPointSelectTool::kPicked, point);
    EXPECT_EQ(page->GetSliderValue(0), 750);

    page->SetHost(&tools);
    auto sunspot = Make(70);
    // Make attached this page to the fixture's host, so it is moved to the one with tools before
    // it is activated. Its activation replaces the tool set for the first page.
    sunspot->SetHost(&tools);
    sunspot->OnPageActivate();
    double other[2] = {0.5, 0.1};
    tools.tool->Notify(CPointSelectTool::kPicked, other);
    EXPECT_EQ(sunspot->GetSliderValue(0), 500);
    EXPECT_EQ(sunspot->GetSliderValue(1), 100);
    // The tool reports to the page, so it has to go when the page is left; the next line checks
    // that the host no longer holds one.
    sunspot->OnPageDeactivate();
    EXPECT_FALSE(tools.tool);
}

TEST_F(SliderEffectPage, TheEffectSheetsHoldTheirPagesAndOpenFromTheirKeys)
{
    struct Case {
        const char16_t* key;
        int pages;
        int first;
    } cases[] = {{u"DISTORT", 10, 22}, {u"ARTISTIC", 18, 32}, {u"PAINTING", 4, 51}, {u"NATURE", 5, 56},
                 {u"EDGES", 3, 62},    {u"EFFECTS_COLOR", 4, 66}, {u"LIGHT", 2, 70}, {u"DISTORTCORRECT", 2, 81},
                 {u"SHARPNESS", 4, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        // A page number of -1 asks for the sheet with its whole set of pages. A number such as 27,
        // used after the loop, gives a sheet with that page alone.
        auto sheet = MakeToolSheet(c.key, -1, 40, &host);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->GetPageCount(), c.pages);
        EXPECT_EQ(sheet->GetPage(0)->GetPageKind(), c.first);
    }
    auto one = MakeToolSheet(u"DISTORT", 27, 40, &host);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetPageCount(), 1);
    EXPECT_EQ(one->GetPage(0)->GetPageKind(), 27);
}

// A recipe step is stored as an operation name and a parameter text. The name comes from the
// page's class and effect number together, since many effects share CSliderTabFilterPage and the
// class alone would not tell them apart.
TEST_F(SliderEffectPage, AnAppliedPageNamesItselfSoARecipeCanMakeItAgain)
{
    struct Case {
        const char16_t* key;
        int page;
        const char16_t* pageClass;
        // 0 for pages with a class of their own, which need no number to be identified.
        int effect;
        bool named; ///< the operation table has a name for the step
    } cases[] = {{u"DISTORT", 25, u"CSliderTabFilterPage", 25, true},
                 {u"EFFECTS_COLOR", 68, u"CSliderTabFilterPage", 68, true},
                 {u"SHARPNESS", 17, u"CSharpnessBlurDlg", 0, true},
                 {u"SHARPNESS", 16, u"CSharpnessUnsharpMaskDlg", 0, true},
                 {u"SHARPNESS", 88, u"CSliderTabFilterPage", 88, true},
                 {u"LIGHT", 91, u"CSliderTabFilterPage", 91, true},
                 {u"SHARPNESS", 15, u"CSharpnessSimpleDlg", 0, true},
                 {u"NOISE", 19, u"CNoiseAddDlg", 0, true},
                 {u"ARTISTIC", 44, u"CWindDlg", 0, true},
                 {u"USER_DEFINED", -1, u"CUserDefinedConvolutionDlg", 0, true},
                 {u"TILT_SHIFT", -1, u"CTiltShiftDlg", 0, true},
                 {u"NOISE", 18, u"CNoiseRemoveDlg", 0, true},
                 {u"DETAIL_BRUSH", -1, u"", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)) << " "
                                        << c.page);
        auto sheet = MakeToolSheet(c.key, c.page, 40, &host);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->GetPageClassName().empty()) << "no page is active before the window";
        // No parent is passed, so the window belongs to this pointer. It is declared after the
        // sheet and therefore destroyed first.
        std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
        ASSERT_TRUE(window);
        EXPECT_EQ(sheet->GetPageClassName(), c.pageClass);
        EXPECT_EQ(sheet->GetEffectNumber(), c.effect);
        const std::u16string name = OperationNameForPage(sheet->GetPageClassName(), sheet->GetEffectNumber());
        if (c.named) {
            EXPECT_FALSE(name.empty());
        }
        // Not tied to c.named: a step that has a name must be replayable, whatever the table says
        // about it.
        if (!name.empty()) {
            EXPECT_NE(MakeFilterPage(name, sheet->GetParameterText(), host), nullptr) << "the replay makes it again";
        }
    }
}

// Goes from a page's text to a filter object and renders through that, as a recipe does, with no
// sheet or window involved.
TEST_F(SliderEffectPage, ARecordedEffectReplaysWithoutAWindow)
{
    auto page = Make(66);
    page->SetSliderValue(0, 12);
    std::u16string text;
    page->GetXMLParameterString(text);
    std::unique_ptr<IFilterBase> replay = MakeFilterPage(u"Posterize", text, host);
    ASSERT_TRUE(replay);
    SheetRenderRequest request;
    request.preview = 0;
    request.quality = 2;
    // Leaves exactly the runs of the replay in the log, so the count below shows that one replay
    // runs the engine once.
    g_log.runs.clear();
    const CDIBPtr result =
        replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request);
    ASSERT_TRUE(result.IsValid());
    ASSERT_EQ(g_log.runs.size(), 1u);
    // The 12 set on the page has come through the text; the default of 7 here would mean that the
    // text was not read.
    EXPECT_EQ(g_log.runs[0].fields, std::vector<double>{12});
    EXPECT_EQ(replay->GetParameterText(), text);
}

TEST_F(SliderEffectPage, ThePagesShowTheirControlsOffscreen)
{
    auto sheet = MakeToolSheet(u"DISTORT", -1, 40, &host);
    ASSERT_TRUE(sheet);
    std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
    ASSERT_TRUE(window);
    window->resize(260, 520);
    // The index counts from 0 over the sheet's pages, which start at effect 22, so 4 is effect 26.
    // Inserting a page earlier in the sheet shifts it, and the check of the effect number below
    // would tell.
    sheet->SelectPageIndex(4); // ripple: five sliders, colour and a group
    auto* page = dynamic_cast<CSliderTabFilterPage*>(sheet->GetActivePage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetEffectNumber(), 26);
    page->SetSliderValue(2, 55);
    EXPECT_EQ(page->GetSliderValue(2), 55);
    const auto buttons = page->findChildren<QAbstractButton*>();
    EXPECT_FALSE(buttons.isEmpty());
    // Saves a picture of the window to the path in the variable, for looking at by eye. Without
    // the variable nothing is written.
    if (qEnvironmentVariableIsSet("ORQUIL_EFFECTS_SHOT"))
        window->grab().save(qEnvironmentVariable("ORQUIL_EFFECTS_SHOT"));
}

TEST_F(SliderEffectPage, GroupFramesAreDrawnFlatInThePagesColours)
{
    const struct {
        const char16_t* sheet;
        int page;
    } cases[] = {
        {u"DISTORT", 4},   // ripple: a group of check boxes under a caption
        {u"SHARPNESS", 1}, // unsharp mask: the frame of the detail sample
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        auto sheet = MakeToolSheet(c.sheet, -1, 40, &host);
        ASSERT_TRUE(sheet);
        std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
        ASSERT_TRUE(window);
        window->resize(260, 560);
        sheet->SelectPageIndex(c.page);
        ASSERT_TRUE(sheet->GetActivePage());
        const auto frames = sheet->GetActivePage()->findChildren<QGroupBox*>();
        // Without this a page that lost its frames would pass, as the loop would have nothing to
        // check.
        ASSERT_FALSE(frames.isEmpty());
        for (QGroupBox* frame : frames)
            orquil::test::ExpectFlatGroupFrameInPageColors(frame);
    }
}

} // namespace

namespace {

TEST_F(SliderEffectPage, EveryRealEngineRendersItsDefaults)
{
    // Replaces the recording factory from SetUp with an empty one, so the pages made below run the
    // real filters.
    orquil::effects::SetSliderEngineFactory({});
    const CDIBPtr picture = orquil::test::MakePicture(24, 16, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 10);
        p[1] = static_cast<BYTE>(y * 15);
        // The product reaches 23 * 15 = 345, more than a byte holds, so it is wrapped to 89 there.
        // The other two channels stay at 230 and 225 or less.
        p[2] = static_cast<BYTE>((x * y) % 256);
    });
    host.image = picture;
    for (const EffectCase& c : Cases()) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect);
        auto page = Make(c.effect);
        // Only success and the size are checked. The test shows that each default record is one
        // its filter accepts, not what the result looks like.
        const CDIBPtr output = RenderFinal(*page, picture);
        ASSERT_TRUE(output.IsValid());
        EXPECT_EQ(output->GetWidth(), 24);
        EXPECT_EQ(output->GetHeight(), 16);
    }
}

TEST_F(SliderEffectPage, TheDiffuseGlowPageRunsTheGlowFilterAtItsAmount)
{
    orquil::effects::SetSliderEngineFactory({});
    const CDIBPtr picture = orquil::test::MakePicture(60, 40, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 4);
        p[1] = static_cast<BYTE>(y * 6);
        // A bright block in one corner on a dark ground gives the glow something to spread from.
        p[2] = static_cast<BYTE>(x > 30 && y > 20 ? 250 : 20);
    });
    host.image = picture;
    auto sheet = MakeToolSheet(u"LIGHT", 91, 40, &host);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetPageCount(), 1);
    auto* page = dynamic_cast<CSliderTabFilterPage*>(sheet->GetPage(0));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetPageTitle(), u"Diffuse Glow");
    // The default and both ends of the slider.
    for (const int amount : {15, 0, 100}) {
        SCOPED_TRACE(amount);
        page->SetSliderValue(0, amount);
        const CDIBPtr shown = RenderFinal(*page, picture);
        ASSERT_TRUE(shown.IsValid());
        // The same filter is run directly with the same amount as the reference, so the page may
        // add nothing of its own: no rescaling of the amount and no change to the pixels.
        CDiffuseGlow glow;
        CDiffuseGlowParams params;
        params.Amount = amount;
        CDIBPtr expected;
        expected = glow.Apply(expected, picture, params);
        ASSERT_TRUE(expected.IsValid());
        ASSERT_EQ(shown->GetWidth(), expected->GetWidth());
        ASSERT_EQ(shown->GetHeight(), expected->GetHeight());
        bool brighter = false;
        for (int y = 0; y < picture->GetHeight(); ++y) {
            // Compares the 3 * 60 picture bytes of each row and leaves out any padding behind
            // them, whose content is not defined.
            ASSERT_EQ(std::memcmp(shown->GetScanLine(y), expected->GetScanLine(y), 3 * 60), 0) << "row " << y;
            for (int x = 0; x < 3 * 60; ++x)
                brighter = brighter || shown->GetScanLine(y)[x] > picture->GetScanLine(y)[x];
        }
        EXPECT_TRUE(brighter) << "the glow lights the picture up";
    }
    if (qEnvironmentVariableIsSet("ORQUIL_GLOW_SHOT")) {
        auto light = MakeToolSheet(u"LIGHT", -1, 40, &host);
        std::unique_ptr<QWidget> window(light->CreateSheetWindow(nullptr));
        window->resize(260, 320);
        // The second of the sheet's two pages.
        light->SelectPageIndex(1);
        window->grab().save(qEnvironmentVariable("ORQUIL_GLOW_SHOT"));
    }
}

} // namespace

namespace {

/// The seeds of the page-text fuzz target: every effect page reads each, writes a text that reads
/// back to itself, and renders.
TEST_F(SliderEffectPage, TheFuzzSeedsNeverBreakAnEffectPage)
{
    // The macro must be a string literal, as QStringLiteral takes nothing else. A folder that is
    // empty or does not exist gives an empty list, and the test is skipped instead of failing.
    const QDir seeds(QStringLiteral(ORQUIL_PAGETEXT_SEEDS));
    const QStringList files = seeds.entryList(QDir::Files);
    if (files.isEmpty())
        GTEST_SKIP() << "no seeds";
    for (const QString& name : files) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The seeds are read as 16-bit units, low byte first: the bytes 41 00 give the letter A.
        // An odd byte at the end is dropped. The casts to unsigned char keep bytes from 0x80 up
        // from being sign-extended into the high half.
        std::u16string text;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        for (const EffectCase& c : Cases()) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << " effect " << c.effect);
            auto page = Make(c.effect);
            page->SetXMLParameterString(PresetEntry{text, {}}, 0);
            std::u16string written;
            page->GetXMLParameterString(written);
            // The seed itself may be garbage, so it is not compared with anything. What the page
            // writes after reading it is in proper form, and reading that must give the same text
            // once more.
            auto again = Make(c.effect);
            again->SetXMLParameterString(PresetEntry{written, {}}, 0);
            std::u16string twice;
            again->GetXMLParameterString(twice);
            EXPECT_EQ(twice, written);
            for (int i = 0; i < page->GetSliderCount(); ++i) {
                EXPECT_GE(page->GetSliderValue(i), page->GetSliderPlan(i).minimum);
                EXPECT_LE(page->GetSliderValue(i), page->GetSliderPlan(i).maximum);
            }
            // Whatever number a seed holds for the angle, the page has to bring it into 0 to 359.
            EXPECT_GE(page->GetAngle(), 0);
            EXPECT_LT(page->GetAngle(), 360);
            Render(*page);
        }
    }
}

} // namespace

namespace {

using orquil::test::MessageHost;

TEST_F(SliderEffectPage, TheFirstRenderSaysSoOverTheView)
{
    // A host that records the messages sent to the view. The page is put together by hand because
    // Make would attach it to the fixture's host; view comes first so that it outlives the page.
    MessageHost view;
    view.image = host.image;
    auto page = std::make_unique<CSliderTabFilterPage>();
    page->SetEffectNumber(48);
    page->ConfigureEffect();
    PageInfo info;
    page->AttachManager(info, &view);
    RenderRequest request;
    CDIBPtr output;
    ASSERT_TRUE(page->RenderFilteredImage(view.image, output, view.image->GetRect(), 1, 1, nullptr, nullptr, request));
    // The first render sends a pair of events, a number and then its negative, in that order. The
    // second render must add nothing, which the count of 2 at the end checks.
    EXPECT_EQ(view.events, (std::vector<int>{27493, -27493}));
    ASSERT_TRUE(page->RenderFilteredImage(view.image, output, view.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(view.events.size(), 2u);
}

} // namespace
