// The vignette page against the recording host: the picked centre, the operations' strength
// control, the strength the filter gets, the stored text and the outline kept out of results.

#include "edit/pages/geometry/GeometrySheets.h"
#include "edit/pages/geometry/VignettePage.h"
#include "edit/pages/ToolSheets.h"
#include "edit/viewtools/CPointSelectTool.h"

#include "geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <QGroupBox>

namespace {

using orquil::test::GeometryHost;

// Each test gets its own host and page, so settings and recorded calls don't carry over from one
// test to the next.
class VignettePage : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists. SetUp would be later than that, because
    // the page member is constructed before SetUp is called.
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = orquil::test::MakeRamp(48, 32);
        // Kind 2 yields a real point-select tool, so the picking test goes through genuine
        // observer registration. Other kinds yield null.
        host.toolMaker = [](int kind) -> std::unique_ptr<CEditViewTool> {
            if (kind == 2)
                return std::make_unique<CPointSelectTool>();
            return nullptr;
        };
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    CDIBPtr Render(int preview)
    {
        CDIBPtr out;
        RenderRequest request;
        // The preview flag is the only request field that varies between renders, so two results
        // can be compared on that flag alone.
        request.preview = preview;
        if (!page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    // Declared before the page so that it is destroyed after it; the page is attached to this host
    // by address.
    GeometryHost host;
    CVignetteDlg page;
};

TEST_F(VignettePage, TheSettingsFrameIsDrawnFlatInThePagesColours)
{
    // findChild returns the first match, or null if there is none, so a second group box on the
    // page could change which frame is checked.
    auto* frame = page.findChild<QGroupBox*>();
    ASSERT_TRUE(frame);
    orquil::test::ExpectFlatGroupFrameInPageColors(frame);
}

TEST_F(VignettePage, APickedPointBecomesTheCentre)
{
    page.OnPageActivate();
    ASSERT_EQ(host.toolKinds, std::vector<int>{2});
    EXPECT_EQ(host.viewCommands, std::vector<int>{6});
    // The top-left pixel of a 48 x 32 picture: column 0, and 1 - 0 / 32 from the bottom.
    double topLeft[2] = {0.0 / 48, 1.0 - 0.0 / 32};
    host.tool->Notify(4, topLeft);
    EXPECT_EQ(page.GetHPos(), 0);
    EXPECT_EQ(page.GetVPos(), 1000);
    // Row 31 is the last one: 1 - 31/32 = 0.03125, about 31 on the 0 to 1000 scale. The bounds
    // below accept values near that but reject 0.
    double bottomLeft[2] = {0.0, 1.0 - 31.0 / 32};
    host.tool->Notify(4, bottomLeft);
    EXPECT_GT(page.GetVPos(), 0);
    EXPECT_LT(page.GetVPos(), 40);
    page.OnPageDeactivate();
    // Deactivation has to detach the page from the tool, or later picks would still reach it.
    EXPECT_TRUE(host.tool->GetObservers().empty());
}

TEST_F(VignettePage, OperationsSetTheStrengthControlAndWhatTheFilterGets)
{
    page.SelectOperation(3);
    page.SetSetting(150);
    // Operation 3 runs backwards: 150 gives 0 and 50 gives 100, which both fit 150 minus the
    // setting.
    EXPECT_EQ(page.FilterSetting(48, 32), 0);
    page.SetSetting(50);
    EXPECT_EQ(page.FilterSetting(48, 32), 100);
    page.SelectOperation(2);
    page.SetSetting(20);
    // Operation 2 doubles 20 to 40 on this large picture, while below a setting of 1 on 100 x 100
    // stays 1 and does not drop to 0.
    EXPECT_EQ(page.FilterSetting(3000, 4000), 40);
    page.SetSetting(1);
    EXPECT_EQ(page.FilterSetting(100, 100), 1);
    page.SelectOperation(5);
    EXPECT_TRUE(page.IsSettingShown());
    // The setting was 1 just before, so selecting operation 5 itself loads 300.
    EXPECT_EQ(page.GetSetting(), 300);
    EXPECT_EQ(page.GetSettingMaximum(), 1000);
    page.SelectOperation(0);
    EXPECT_FALSE(page.IsSettingShown());
}

TEST_F(VignettePage, TextsKeepRoundAndTheLoadedStrength)
{
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>Vignette</name><parameters>"
                                           u"<int id=\"Operation\">5</int><int id=\"Setting1\">640</int>"
                                           u"</parameters></command>",
                                           u""},
                               0);
    // The text has no Round element, yet the page reports round.
    EXPECT_TRUE(page.IsRound());
    // Loading must apply Setting1 after the operation, otherwise the 300 that operation 5 brings
    // would replace 640.
    EXPECT_EQ(page.GetSetting(), 640);
    std::u16string text;
    page.GetXMLParameterString(text);
    // The whole string is compared, so adding, renaming or reordering a parameter breaks this
    // check.
    EXPECT_EQ(text, u"<?xml version=\"1.0\"?><command><name>Vignette</name><parameters><int id=\"HPos\">0</int>"
                    u"<int id=\"VPos\">0</int><int id=\"Clear\">1</int><int id=\"Transition\">0</int>"
                    u"<int id=\"Round\">1</int><int id=\"ShowOutline\">0</int><int id=\"Operation\">5</int>"
                    u"<int id=\"Setting1\">640</int><int id=\"Stretch\">0</int><int id=\"Color\">0</int>"
                    u"</parameters></command>");
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>Vignette</name><parameters>"
                                           u"<int id=\"Round\">0</int><int id=\"Operation\">99</int></parameters>"
                                           u"</command>",
                                           u""},
                               0);
    EXPECT_FALSE(page.IsRound());
    // The unknown operation 99 falls back to 0; the 5 from the earlier load is not kept.
    EXPECT_EQ(page.GetOperation(), 0);
}

TEST_F(VignettePage, TheOutlineShowsInPreviewsOnly)
{
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>Vignette</name><parameters>"
                                           u"<int id=\"HPos\">500</int><int id=\"VPos\">500</int>"
                                           u"<int id=\"Clear\">500</int><int id=\"Transition\">100</int>"
                                           u"<int id=\"ShowOutline\">1</int><int id=\"Color\">255</int>"
                                           u"</parameters></command>",
                                           u""},
                               0);
    const CDIBPtr preview = Render(1);
    const CDIBPtr final = Render(0);
    ASSERT_TRUE(preview.IsValid());
    ASSERT_TRUE(final.IsValid());
    EXPECT_FALSE(orquil::test::SameBytes(preview, final));
    // Shows that the final render did alter the picture, so the difference above isn't just an
    // unfiltered copy against a preview.
    EXPECT_FALSE(orquil::test::SameBytes(final, host.image));
}

TEST_F(VignettePage, TheBordersKeyOpensItsPages)
{
    auto sheet = MakeToolSheet(u"BORDERS", 75, 40, &host);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetPageCount(), 1);
    // Here -1 opens both pages of the key, where 75 picked a single one.
    auto both = MakeToolSheet(u"BORDERS", -1, 40, &host);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->GetPageCount(), 2);
}

} // namespace
