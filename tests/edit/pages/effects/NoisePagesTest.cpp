// The noise sheet's pages: the removal methods and their texts, adding noise with its seed.

#include "edit/operations/EditingOperations.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/NoisePages.h"
#include "imaging/CEITCCXMLParser.h"
#include "platform/widgets/CWnd.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/edits/CAMSEdit.h"

#include "../PagesTestSupport.h"
#include "tests/support/ChildrenOfType.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

using orquil::pages::PageString;
using orquil::test::ParameterText;
using orquil::test::ParameterInt;

// Checks the noise removal and noise adding pages over a host that holds a 24 by 16 ramp. Settings
// mostly go in as parameter text, are read back through getters or written out again, and are then
// used for a render of the host's image. Later tests reach the pages through the tool sheet or a
// replayed filter, where the operation title and the repeatability of the noise matter. The last
// test needs a shown window, since its result depends on keyboard focus and a simulated Alt key.
class NoisePages : public orquil::test::RampHostTest<24, 16> {};

TEST_F(NoisePages, TheRemovalTypesMapToTheirMethods)
{
    // The type read from the text, the method it selects and the type written back. Unknown types
    // fall to kMedianB and are normalised: 7 is read as kMedianB and written as 3.
    struct Case {
        int type;
        int method;
        int writes;
    } cases[] = {{0, CNoiseRemoveDlg::kDespeckle, 0}, {1, CNoiseRemoveDlg::kMedianA, 1},
                 {2, CNoiseRemoveDlg::kMedianC, 2},   {3, CNoiseRemoveDlg::kMedianB, 3},
                 {7, CNoiseRemoveDlg::kMedianB, 3},   {-1, CNoiseRemoveDlg::kMedianB, 3},
                 {4, CNoiseRemoveDlg::kReduction, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh page per row keeps one row's method from carrying over to the next.
        CNoiseRemoveDlg page;
        page.SetXMLParameterString(PresetEntry{ParameterText(u"NoiseRemove", {{u"Type", c.type}}), {}}, 0);
        EXPECT_EQ(page.GetMethod(), c.method);
        // The sliders take part in reduction alone; the other methods leave them disabled.
        EXPECT_EQ(page.AreSlidersEnabled(), c.method == CNoiseRemoveDlg::kReduction);
        std::u16string text;
        page.GetXMLParameterString(text);
        EXPECT_EQ(ParameterInt(text, u"Type"), c.writes);
        RenderRequest request;
        CDIBPtr output;
        EXPECT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 2, nullptr, nullptr,
                                             request));
    }
}

TEST_F(NoisePages, AnOldThresholdStandsForTheLuminance)
{
    CNoiseRemoveDlg page;
    // Both values are present and Threshold wins, so luma becomes 30 and the 70 is ignored.
    page.SetXMLParameterString(
        PresetEntry{ParameterText(u"NoiseRemove", {{u"Type", 4}, {u"Threshold", 30}, {u"Luma", 70}}), {}}, 0);
    EXPECT_EQ(page.GetLuma(), 30);
    page.SetXMLParameterString(PresetEntry{ParameterText(u"NoiseRemove", {{u"Type", 4}, {u"Luma", 70}}), {}}, 0);
    EXPECT_EQ(page.GetLuma(), 70);
    EXPECT_EQ(page.GetLumaStrength(), 100); // absent
    // The same page held luma 70 a moment ago; a missing value is not kept but replaced. Color
    // lies above the range and is cut to 100.
    page.SetXMLParameterString(PresetEntry{ParameterText(u"NoiseRemove", {{u"Type", 4}, {u"Color", 26641}}), {}}, 0);
    EXPECT_EQ(page.GetLuma(), 0); // neither: -1 taken into range
    EXPECT_EQ(page.GetColor(), 100);
    page.ResetToDefaults();
    EXPECT_EQ(page.GetMethod(), CNoiseRemoveDlg::kReduction);
    EXPECT_EQ(page.GetLuma(), 50);
}

TEST_F(NoisePages, AddingNoiseKeepsItsSeedAndColours)
{
    CNoiseAddDlg page;
    EXPECT_EQ(page.GetRandomSeed(), 97);
    // Monochrome and AdjustColor are both 0, and that combination selects random colours.
    page.SetXMLParameterString(
        PresetEntry{ParameterText(u"NoiseAdd", {{u"Intensity", 300}, {u"Monochrome", 0}, {u"AdjustColor", 0},
                                            {u"RandomSeed", 5}}),
                    {}},
        0);
    EXPECT_TRUE(page.IsRandomColors());
    EXPECT_EQ(page.GetRandomSeed(), 5);
    EXPECT_EQ(page.GetProximity(), 1); // absent: 0, taken into range
    std::u16string text;
    page.GetXMLParameterString(text);
    CNoiseAddDlg copy;
    copy.SetXMLParameterString(PresetEntry{text, {}}, 0);
    std::u16string again;
    copy.GetXMLParameterString(again);
    // Values are already in range after the first read, so writing, reading and writing again must
    // give identical text.
    EXPECT_EQ(again, text);
    page.ResetToDefaults();
    EXPECT_EQ(page.GetRandomSeed(), 97);
    EXPECT_TRUE(page.IsMonochrome());
    // The seed is random, so several draws are checked against the inclusive range 0 to 999.
    for (int i = 0; i < 20; ++i) {
        page.NewSeed();
        EXPECT_GE(page.GetRandomSeed(), 0);
        EXPECT_LE(page.GetRandomSeed(), 999);
    }
    RenderRequest request;
    CDIBPtr output;
    EXPECT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
}

TEST_F(NoisePages, TheSheetHoldsBothPagesAndAddedNoiseReplays)
{
    auto sheet = MakeToolSheet(u"NOISE", -1, 40, &host);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetPageCount(), 2);
    EXPECT_EQ(sheet->GetPage(0)->GetPageKind(), 18);
    EXPECT_EQ(sheet->GetPage(1)->GetPageKind(), 19);
    auto replay = MakeFilterPage(u"AddNoise", ParameterText(u"NoiseAdd", {{u"Intensity", 100}, {u"Proximity", 50}}), host);
    ASSERT_TRUE(replay);
    SheetRenderRequest request;
    request.quality = 2;
    // One page renders twice with nothing changed in between. If a render drew a new seed, the two
    // pictures would differ.
    const CDIBPtr first = replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request);
    const CDIBPtr second = replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request);
    ASSERT_TRUE(first.IsValid());
    EXPECT_TRUE(orquil::test::SameBytes(first, second)); // the seed makes the noise repeat
}

TEST_F(NoisePages, AnAppliedDespeckleIsNamedSoInTheHistory)
{
    auto sheet = MakeToolSheet(u"NOISE", -1, 40, &host);
    ASSERT_TRUE(sheet);
    // Declared after the sheet, so the window is destroyed first when the test ends.
    std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
    sheet->SelectPageIndex(0);
    auto* removal = dynamic_cast<CNoiseRemoveDlg*>(sheet->GetActivePage());
    ASSERT_TRUE(removal);
    // Taken before any method is set, as the title that both later checks compare against.
    const std::u16string noiseRemoval = removal->GetPageTitle();
    struct Case {
        int method;
        bool despeckle;
    } cases[] = {{CNoiseRemoveDlg::kDespeckle, true},
                 {CNoiseRemoveDlg::kMedianA, false},
                 {CNoiseRemoveDlg::kReduction, false}};
    // Despeckle comes first, so the rows after it also show that the operation title returns to
    // the page title.
    for (const Case& c : cases) {
        removal->SetMethod(c.method);
        EXPECT_EQ(sheet->GetPageTitle(), noiseRemoval) << "the tool keeps its title";
        EXPECT_EQ(sheet->GetOperationTitle(), c.despeckle ? PageString(26641) : noiseRemoval) << c.method;
    }
    // The adding page has no special operation name, so both titles agree.
    sheet->SelectPageIndex(1);
    EXPECT_EQ(sheet->GetOperationTitle(), sheet->GetPageTitle());

    // A replayed despeckle is named alike.
    auto replay = MakeFilterPage(u"NoiseRemove", ParameterText(u"NoiseRemove", {{u"Type", 0}}), host);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->GetOperationTitle(), PageString(26641));
}

/// Gives the widget the keyboard focus in its shown window; false when the platform never does.
bool Focus(QWidget* widget)
{
    widget->window()->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    QElapsedTimer limit;
    limit.start();
    // Focus arrives through window system events, so the loop pumps them and asks again on each
    // pass. It ends as soon as focus is there, or after 20 seconds.
    while (!widget->hasFocus() && limit.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        widget->window()->activateWindow();
        widget->setFocus(Qt::OtherFocusReason);
    }
    return widget->hasFocus();
}

TEST_F(NoisePages, AltOnAFocusedSliderPreviewsTheNoiseItTakesAway)
{
    bool alt = false;
    // A pressed key is reported by the high bit, 0x8000, as the Windows key state functions do.
    // The lambda refers to alt, so changing that variable later presses or releases the key.
    orquil::widgets::SetKeyStateProvider([&](int key) { return key == VK_MENU && alt ? SHORT(0x8000) : SHORT(0); });
    CNoiseRemoveDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    ASSERT_TRUE(page.CreatePage(nullptr));
    page.resize(260, 400);
    // The page must be visible before one of its edits can take the focus.
    page.show();
    page.SetXMLParameterString(PresetEntry{ParameterText(u"NoiseRemove", {{u"Type", 4}, {u"Luma", 80}, {u"Color", 60}}), {}},
                               0);
    // Renders with the preview flag as given: 1 for the on-screen preview, 0 for an applied
    // render.
    auto render = [&](int preview) {
        RenderRequest request;
        request.preview = preview;
        CDIBPtr output;
        EXPECT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
        return output;
    };
    // The plain denoised picture, rendered before Alt is pressed; the rows below compare with it.
    const CDIBPtr result = render(1);

    // Sliders 27031 and 27032 show the luminance noise under Alt, and 27036 the colour noise. The
    // first and last rows leave Alt up and expect the plain result.
    struct Case {
        int sliderId;
        bool alt, luma, color;
    } cases[] = {{27031, false, false, false}, {27031, true, true, false}, {27032, true, true, false},
                 {27036, true, false, true},   {27036, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sliderId << (c.alt ? " with Alt" : ""));
        CFancySlider* slider = nullptr;
        for (CFancySlider* candidate : orquil::test::ChildrenOfType<CFancySlider>(&page))
            if (candidate->property("controlId").toInt() == c.sliderId)
                slider = candidate;
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(slider->GetEdit(), nullptr);
        // The message sent below names no slider, so the focused edit is what tells the rows
        // apart; without focus the test has nothing to check.
        if (!Focus(slider->GetEdit()))
            GTEST_SKIP() << "the platform gives no keyboard focus";
        alt = c.alt;
        // The slider reports Alt; the page asks for a preview even though its settings stay.
        host.previews.clear();
        host.previewOptions.clear();
        page.OnPageMessage(kFancySliderAlt, 0, 0);
        ASSERT_EQ(host.previews.size(), 1u);
        EXPECT_EQ(host.previews[0].always, 1);
        // The option is 0 while noise is shown and 1 otherwise.
        EXPECT_EQ(host.previewOptions, std::vector<int>{c.luma || c.color ? 0 : 1});
        EXPECT_EQ(page.ShowsLumaNoise(), c.luma);
        EXPECT_EQ(page.ShowsColorNoise(), c.color);
        const CDIBPtr shown = render(1);
        // With Alt down the preview must differ from the result, and with Alt up it must equal it.
        EXPECT_EQ(orquil::test::SameBytes(shown, result), !c.luma && !c.color) << "the preview";
        // Alt affects the preview alone, so applying while it is held still gives the denoised
        // picture.
        EXPECT_TRUE(orquil::test::SameBytes(render(0), result)) << "an applied render is the result";
    }
    host.previewOptions.clear();
    // The last row ended with no noise shown, yet leaving still sends the option 1 once.
    page.OnPageDeactivate();
    EXPECT_EQ(host.previewOptions, std::vector<int>{1}) << "leaving the page ends the noise preview";
    orquil::widgets::SetKeyStateProvider({});
}

} // namespace
