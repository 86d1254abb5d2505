// The noise sheet's pages: the removal methods and their texts, adding noise with its seed.

#include "edit/operations/EditingOperations.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/NoisePages.h"
#include "imaging/CEITCCXMLParser.h"

#include "../PagesTestSupport.h"

#include <gtest/gtest.h>

namespace {

using orquil::test::ParameterText;
using orquil::test::ParameterInt;

class NoisePages : public orquil::test::RampHostTest<24, 16> {};

TEST_F(NoisePages, TheRemovalTypesMapToTheirMethods)
{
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
        CNoiseRemoveDlg page;
        page.SetXMLParameterString(PresetEntry{ParameterText(u"NoiseRemove", {{u"Type", c.type}}), {}}, 0);
        EXPECT_EQ(page.GetMethod(), c.method);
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
    page.SetXMLParameterString(
        PresetEntry{ParameterText(u"NoiseRemove", {{u"Type", 4}, {u"Threshold", 30}, {u"Luma", 70}}), {}}, 0);
    EXPECT_EQ(page.GetLuma(), 30);
    page.SetXMLParameterString(PresetEntry{ParameterText(u"NoiseRemove", {{u"Type", 4}, {u"Luma", 70}}), {}}, 0);
    EXPECT_EQ(page.GetLuma(), 70);
    EXPECT_EQ(page.GetLumaStrength(), 100); // absent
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
    EXPECT_EQ(again, text);
    page.ResetToDefaults();
    EXPECT_EQ(page.GetRandomSeed(), 97);
    EXPECT_TRUE(page.IsMonochrome());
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
    const CDIBPtr first = replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request);
    const CDIBPtr second = replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request);
    ASSERT_TRUE(first.IsValid());
    EXPECT_TRUE(orquil::test::SameBytes(first, second)); // the seed makes the noise repeat
}

} // namespace
