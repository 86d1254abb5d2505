// The dodge and burn page against a recording brush host: the brush settings each mode and tone
// writes, the range each combination keeps, the range map, its text, the wheel, and the strokes
// undone when the tool closes without applying.

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/DodgeBurnPage.h"
#include "edit/pages/CTabFilterSheet.h"
#include "edit/pages/ToolSheets.h"
#include "imaging/CEITCCXMLParser.h"

#include "effects/BrushHostSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using D = CDodgeAndBurnToolDlg;

// Pages are locals of the tests while the host belongs to the fixture, so the host outlives the
// pages that point to it. Two pages opened in one test share that host, and the later one
// overwrites the brush settings of the earlier.
class DodgeBurn : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    std::unique_ptr<D> Open(int width, int height)
    {
        // The picture has to be in the host before the page is attached and initialised, because
        // the brush widths come from its size. A width of 0 stands for no picture at all.
        host.image = width > 0 ? orquil::test::MakeRamp(width, height) : CDIBPtr();
        auto page = std::make_unique<D>();
        PageInfo info;
        page->AttachManager(info, &host);
        // The query captures the fixture and not the value, so a test can flip pointerOnPage after
        // opening and the next render sees the change.
        page->SetPointerQuery([this] { return pointerOnPage; });
        page->Initialise();
        return page;
    }
    static std::u16string Text(D& page)
    {
        std::u16string text;
        page.GetXMLParameterString(text);
        return text;
    }
    // The 5 is the stroke position the page finds on opening. The closing test relies on it: undo
    // must go back to 5, not to 0.
    orquil::test::RecordingBrushHost host{5};
    bool pointerOnPage = true;
};

TEST_F(DodgeBurn, OpeningChoosesTheBrushAndBurnsTheShadows)
{
    auto page = Open(3000, 4000); // diagonal 5000
    // The maximum is a quarter of the diagonal: 5000 / 4 = 1250. The opening width of 250 is a
    // fifth of that.
    EXPECT_EQ(page->GetMaxWidth(), 1250);
    EXPECT_EQ(page->GetDefaultWidth(), 250);
    ASSERT_FALSE(host.tools.empty());
    EXPECT_EQ(host.tools.back(), (std::pair<int, int>{11, 1}));
    EXPECT_EQ(host.settings.Width, 250);
    // Feather is written in pixels, as a share of the width: the opening feathering of 20 % gives
    // 250 x 20 / 100 = 50.
    EXPECT_EQ(host.settings.Feather, 50);
    EXPECT_EQ(host.settings.CloneFeather, 50);
    EXPECT_EQ(host.settings.BrushEffect, 2);
    EXPECT_EQ(host.settings.EffectAmount, 20);
    EXPECT_EQ(host.settings.EffectCurve, 0);
    EXPECT_EQ(host.settings.EffectParam, 100);
    EXPECT_FALSE(page->CanApply());
    EXPECT_EQ(page->GetPageKind(), 86);

    // Without a picture the width has no room, yet the settings are written.
    auto empty = Open(0, 0);
    EXPECT_EQ(empty->GetMaxWidth(), 0);
    // The width written to the brush does not drop below 1 even when the maximum is 0, and the
    // percentage in the text then reads 100 instead of coming from a division by zero.
    EXPECT_EQ(host.settings.Width, 1);
    EXPECT_EQ(orquil::test::ParameterInt(Text(*empty), u"NibWidth"), 100);
}

TEST_F(DodgeBurn, ModesAndTonesDriveTheBrushAndWhatThePageShows)
{
    // One row per combination. The effect numbers run 1 dodge, 2 burn, 3 saturate, 4 desaturate,
    // and the curve numbers 0 shadows, 1 midtones, 2 highlights. Desaturating is told by a negated
    // amount, whereas burning keeps the amount positive.
    struct Case {
        D::Check mode, tone;
        int effect, amount, curve; // curve -1: not written (the vibrance modes)
        bool range, tones, vibrance;
    };
    const Case cases[] = {
        {D::kBurn, D::kShadows, 2, 20, 0, true, true, false},
        {D::kBurn, D::kHighlights, 2, 20, 2, true, true, false},
        {D::kDodge, D::kShadows, 1, 20, 0, true, true, false},
        {D::kDodge, D::kMidtones, 1, 20, 1, false, true, false},
        {D::kDodge, D::kHighlights, 1, 20, 2, true, true, false},
        {D::kSaturate, D::kShadows, 3, 20, -1, false, false, true},
        {D::kDesaturate, D::kHighlights, 4, -20, -1, false, false, true},
    };
    auto page = Open(200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " tone " << c.tone);
        page->Click(c.tone);
        page->Click(c.mode);
        // The -1 is planted after the clicks, which have written settings of their own.
        // SetVibrance then makes the page write again, so a curve still at -1 proves that the mode
        // left the field alone.
        host.settings.EffectCurve = -1;
        page->SetVibrance(true);
        EXPECT_EQ(host.settings.BrushEffect, c.effect);
        EXPECT_EQ(host.settings.EffectAmount, c.amount);
        EXPECT_EQ(host.settings.EffectCurve, c.curve);
        if (c.curve == -1) {
            EXPECT_EQ(host.settings.EffectFlag, 1);
        }
        EXPECT_EQ(page->IsRangeShown(), c.range);
        EXPECT_EQ(page->AreTonesShown(), c.tones);
        EXPECT_EQ(page->IsVibranceShown(), c.vibrance);
        page->SetVibrance(false);
        // Mode and tone are separate groups: choosing one must not clear the other, even in the
        // vibrance modes where the tones are hidden.
        EXPECT_TRUE(page->IsChecked(c.mode) && page->IsChecked(c.tone));
    }
}

TEST_F(DodgeBurn, EachCombinationKeepsItsOwnRange)
{
    auto page = Open(200, 100);
    page->SetRangeByUser(40); // burn + shadows
    EXPECT_EQ(host.settings.EffectParam, 40);
    // The mode changes first, so the page passes through dodge + shadows before it reaches dodge +
    // highlights. Neither step may carry the 40 along.
    page->Click(D::kDodge);
    page->Click(D::kHighlights);
    EXPECT_EQ(page->GetRange(), 100);
    page->SetRangeByUser(70);
    page->Click(D::kBurn);
    EXPECT_EQ(page->GetRange(), 100) << "burn + highlights has its own";
    page->Click(D::kShadows);
    EXPECT_EQ(page->GetRange(), 40);
    // Stored ranges are keyed 1 dodge + shadows, 2 dodge + highlights, 3 burn + shadows, 4 burn +
    // highlights, in the same order as the ids DSRange, DHRange, BSRange and BHRange.
    EXPECT_EQ(page->GetStoredRange(2), 70);
    EXPECT_EQ(page->GetStoredRange(3), 40);

    const std::u16string text = Text(*page);
    for (const auto& [id, value] : {std::pair{u"DSRange", 100}, std::pair{u"DHRange", 70}, std::pair{u"BSRange", 40},
                                    std::pair{u"BHRange", 100}})
        EXPECT_EQ(orquil::test::ParameterInt(text, id), value) << value;

    // Reset gives every combination 100 again.
    page->ResetToDefaults();
    for (int key = 1; key <= 4; ++key)
        EXPECT_EQ(page->GetStoredRange(key), 100) << key;
}

TEST_F(DodgeBurn, ToneTablesBendWhereTheRangeSays)
{
    std::array<int, 256> t{};
    // Range 100: the highlights curve leaves the diagonal at 64, the shadows curve comes back at 192.
    orquil::pages::BuildDodgeBurnToneTable(t.data(), false, 30, 100);
    // A wider range reaches more levels. For highlights the first level that bends falls from 155
    // at range 1 to 64 at range 100, so 63 is the last one still on the diagonal here.
    EXPECT_EQ(t[63], 63);
    EXPECT_GT(t[150], 150);
    orquil::pages::BuildDodgeBurnToneTable(t.data(), true, 30, 100);
    EXPECT_GT(t[100], 100);
    EXPECT_EQ(t[192], 192);
    // Range 1: 155 and 101.
    orquil::pages::BuildDodgeBurnToneTable(t.data(), false, 30, 1);
    EXPECT_EQ(t[154], 154);
    EXPECT_NE(t[180], 180);
    orquil::pages::BuildDodgeBurnToneTable(t.data(), true, 30, 1);
    // For shadows the bend runs from the dark end up to the limit, which shrinks from 192 at range
    // 100 to 101 at range 1.
    EXPECT_EQ(t[101], 101);
    EXPECT_NE(t[64], 64);
    // Burning bends the shadows below the diagonal.
    orquil::pages::BuildDodgeBurnToneTable(t.data(), true, -30, 100);
    EXPECT_LT(t[64], 64);
}

TEST_F(DodgeBurn, TheRangeMapShowsOnlyAfterTheRangeMovedAndWhileThePointerIsThere)
{
    auto page = Open(64, 64);
    // A grey ramp: level x in column x*4.
    const CDIBPtr grey = orquil::test::MakePicture(64, 8, [](int x, int, BYTE* p) {
        p[0] = p[1] = p[2] = static_cast<BYTE>(x * 4);
    });
    auto render = [&](CDIBPtr& out) {
        RenderRequest request;
        const BOOL ok = page->RenderFilteredImage(grey, out, grey->GetRect(), 1, 1, nullptr, nullptr, request);
        if (ok) {
            EXPECT_EQ(request.secondaryImage, 1);
        }
        return ok;
    };
    CDIBPtr map;
    EXPECT_FALSE(render(map)) << "the range has not been moved";
    page->SetRangeByUser(60);
    ASSERT_FALSE(host.previews.empty());
    // Moving the range must not clear the secondary image, since that is where the map is about to
    // be shown.
    EXPECT_EQ(host.previews.back().clearSecondary, 0);
    pointerOnPage = false;
    // This refusal must not use up the pending map: once the pointer is back, the same range still
    // renders below.
    EXPECT_FALSE(render(map)) << "the pointer is elsewhere";
    pointerOnPage = true;
    ASSERT_TRUE(render(map));
    ASSERT_TRUE(map.IsValid());
    EXPECT_EQ(map->GetBitCount(), 8);
    EXPECT_EQ(host.mapViews, std::vector<bool>{true});

    // Grey where the burn's shadows table moves levels, black where it leaves them.
    std::array<int, 256> t{};
    // The table is built with the opening strength of 20, negated because the page is burning, and
    // with the range of 60 just set.
    orquil::pages::BuildDodgeBurnToneTable(t.data(), true, -20, 60);
    int m = 0;
    // The largest shift sets the scale of the map. The factor 128 / m is a whole number, so the
    // brightest grey is at most 128: a largest shift of 20 would give 6 and a brightest grey of
    // 120. The check below keeps m from being 0.
    for (int i = 0; i < 256; ++i)
        m = std::max(m, std::abs(t[static_cast<std::size_t>(i)] - i));
    ASSERT_GT(m, 0);
    for (int x = 0; x < 64; ++x) {
        const int v = x * 4;
        const int expected = std::abs(t[static_cast<std::size_t>(v)] - v) * (128 / m);
        EXPECT_EQ(map->GetScanLine(3)[x], expected) << "level " << v;
    }
    EXPECT_FALSE(render(map)) << "the same range again";

    // Bringing the picture back also forgets which range was last mapped. Without that, the render
    // below would be refused as a repeat.
    page->OnPointerOverPage();
    EXPECT_EQ(host.mapViews, (std::vector<bool>{true, false}));
    EXPECT_TRUE(render(map)) << "after the picture came back, the same range shows again";

    page->Click(D::kMidtones);
    EXPECT_FALSE(render(map)) << "midtones have no range";
}

TEST_F(DodgeBurn, TextsRoundTripAndAMissingValueKeepsItsControl)
{
    auto page = Open(2000, 1500); // maximum 625
    page->Click(D::kDodge);
    page->Click(D::kHighlights);
    page->SetRangeByUser(33);
    // The first argument of this message picks the value, 0 width, 1 feathering, 2 strength, and
    // the second carries it.
    page->OnPageMessage(WM_USER + 76, 1, 45); // feathering from the brush pop-up
    page->OnPageMessage(WM_USER + 76, 2, 70); // strength
    page->OnPageMessage(WM_USER + 76, 0, 312);
    const std::u16string text = Text(*page);
    // The text holds the width as a percentage of the maximum: 312 / 625 is 49.9 %, written as 50.
    // Reading it back gives 313, which is 50 % again, so the text is stable though the pixel width
    // moves by one.
    EXPECT_EQ(orquil::test::ParameterInt(text, u"NibWidth"), 50);
    EXPECT_EQ(CTabFilterSheet::CommandNameOf(text), u"DodgeAndBurn");

    auto copy = Open(2000, 1500);
    // Taken after opening, so that previews asked for by the opening itself do not count against
    // the load.
    const std::size_t previews = host.previews.size();
    copy->SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_EQ(Text(*copy), text);
    EXPECT_EQ(copy->GetBrushWidth(), 313); // trunc(625 x 50 / 100 + 0.5)
    EXPECT_EQ(host.settings.BrushEffect, 1);
    EXPECT_EQ(host.settings.EffectCurve, 2);
    EXPECT_EQ(host.settings.EffectParam, 33);
    EXPECT_EQ(host.previews.size(), previews) << "loading a text asks for no render";

    // A text with only "Blur" checked drives the brush in mode 4 with a negated strength and
    // hides tones and vibrance; what it does not name stays.
    copy->SetXMLParameterString(
        PresetEntry{orquil::test::ParameterText(u"DodgeAndBurn", {{u"Dodge", 0}, {u"Blur", 1}}), {}}, 0);
    EXPECT_EQ(host.settings.BrushEffect, 4);
    EXPECT_EQ(host.settings.EffectAmount, -70);
    EXPECT_FALSE(copy->AreTonesShown());
    EXPECT_FALSE(copy->IsVibranceShown());
    EXPECT_EQ(copy->GetStoredRange(2), 33);
    // Reset leaves blur as it was.
    copy->ResetToDefaults();
    EXPECT_TRUE(copy->IsChecked(D::kBlur));
    EXPECT_TRUE(copy->IsChecked(D::kBurn));

    // Out-of-range and broken texts keep the page sound.
    copy->SetXMLParameterString(
        PresetEntry{orquil::test::ParameterText(u"DodgeAndBurn",
                                                {{u"Strength", -400}, {u"DSRange", 100000}, {u"NibWidth", 900}}),
                    {}},
        0);
    // Each value is brought to its nearest limit: strength -400 to 1, the range 100000 to 100, and
    // a width of 900 % to 100 %, which is 625 pixels.
    EXPECT_EQ(copy->GetStrength(), 1);
    EXPECT_EQ(copy->GetStoredRange(1), 100);
    EXPECT_EQ(copy->GetBrushWidth(), 625);
    copy->SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>DodgeAndBurn", {}}, 0);
    // Strength stays at 1 and does not return to the default 20, so a text that breaks off leaves
    // the page as it was.
    EXPECT_EQ(copy->GetStrength(), 1);
}

TEST_F(DodgeBurn, TheWheelStepsTheWidthOrWithShiftTheFeathering)
{
    auto page = Open(3000, 4000);
    page->OnPageMessage(WM_USER + 342, 120, 0);
    // One notch is 120 and steps 1.5 % of the maximum width, cut to a whole number: 18.75 becomes
    // 18, and 250 + 18 = 268.
    EXPECT_EQ(page->GetBrushWidth(), 268); // 1250 x 0.015 = 18
    // The distance travels in the low word, so -240 arrives as 65296 and has to be read as a
    // signed 16-bit number. Two notches back give 268 - 36 = 232.
    page->OnPageMessage(WM_USER + 342, static_cast<WPARAM>(static_cast<unsigned short>(-240)), 0);
    EXPECT_EQ(page->GetBrushWidth(), 232);
    host.shift = true;
    page->OnPageMessage(WM_USER + 342, 240, 0);
    // With shift held a notch is one point of feathering, 20 + 2 = 22. The width stays at 232, and
    // the brush's feather follows as 51 pixels.
    EXPECT_EQ(page->GetFeathering(), 22);
    EXPECT_EQ(host.settings.Feather, 232 * 22 / 100);
}

TEST_F(DodgeBurn, ClosingWithoutApplyingUndoesOnlyStrokesMadeSinceOpening)
{
    auto page = Open(100, 100);
    // The position still equals the one found on opening, so there is nothing to undo and no
    // message may go out.
    page->RevertToolEdits();
    EXPECT_TRUE(host.undoneTo.empty());
    EXPECT_TRUE(host.messages.empty());
    host.position = 8; // three strokes
    page->RevertToolEdits();
    EXPECT_EQ(host.undoneTo, (std::vector<std::pair<int, int>>{{5, 1}}));
    EXPECT_EQ(host.messages, (std::vector<int>{D::kUndoMessageId, -D::kUndoMessageId}));

    // Through the sheet, as the session cancels it.
    host.image = orquil::test::MakeRamp(100, 100);
    // The position must be set before the sheet is built and its window created, as the new page
    // takes it as its starting point. The two strokes up to 9 come afterwards, and cancelling has
    // to return to 7.
    host.position = 7;
    auto sheet = MakeToolSheet(u"EXPOSURE", 86, 40, &host);
    ASSERT_TRUE(sheet);
    auto* exposure = dynamic_cast<CExposureDlg*>(sheet.get());
    ASSERT_TRUE(exposure && exposure->GetDodgeBurnPage());
    std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
    host.position = 9;
    sheet->OnCancelled();
    EXPECT_EQ(host.undoneTo.back(), (std::pair<int, int>{7, 1}));
}

} // namespace
