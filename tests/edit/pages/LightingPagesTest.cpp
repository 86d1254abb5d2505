// The lighting sheet against the recording host: which page takes an "LCE" text, the simple
// page's fractions and automatic proposal, and the tone equaliser's band counts, band edits and
// automatic bands over a made picture with dark and bright parts.

#include "edit/pages/LightingPages.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/ToolSheets.h"
#include "platform/registry/Registry.h"

#include "PagesTestSupport.h"

#include <QTabBar>

#include <gtest/gtest.h>

#include <optional>

namespace {

using orquil::test::MakePicture;
using orquil::test::ParameterInt;
using orquil::test::SameBytes;

constexpr char16_t kLightingKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\LCE";

std::optional<DWORD> StoredBandCount()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLightingKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG rc = RegQueryValueExW(key, u"ToneEQ-NumPoints", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD ? std::optional<DWORD>(value) : std::nullopt;
}

void StoreBandCount(DWORD type, const std::string& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kLightingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"ToneEQ-NumPoints", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

std::string LightingDword(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Dark on the left, bright on the right: both curves have tones to work on.
CDIBPtr Scene()
{
    return MakePicture(32, 24, [](int x, int y, BYTE* p) {
        const int v = x < 16 ? 20 + (x + y) : 200 + (x - 16) + y / 2;
        p[0] = p[1] = p[2] = static_cast<BYTE>(v);
        p[2] = static_cast<BYTE>(std::min(255, v + 10));
    });
}

class Lighting : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kLightingKey);
        host.image = Scene();
    }
    template <class Page> CDIBPtr Render(Page& page, int output = 0)
    {
        CDIBPtr out;
        RenderRequest request;
        request.output = output;
        request.preview = output ? 0 : 1;
        if (!page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    template <class Page> static std::u16string TextOf(Page& page)
    {
        std::u16string text;
        page.GetXMLParameterString(text);
        return text;
    }
    orquil::test::FakeHost host;
};

TEST_F(Lighting, TheSheetHasBothPagesAndGivesAToneEQTextToItsPage)
{
    auto sheet = MakeToolSheet(u"LCE", -1, 40, &host);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetPageCount(), 2);
    std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
    auto* lighting = dynamic_cast<CLCEDlg*>(sheet.get());
    ASSERT_TRUE(lighting);
    // Both pages are of kind 85: the kind names the second tab.
    sheet->SelectPageByKind(85);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    sheet->SelectPageIndex(0);

    CLCEToneEQDlg other;
    other.SetMasters(40, 0);
    const std::u16string toneText = TextOf(other);
    ASSERT_TRUE(sheet->SetXMLParameterString(PresetEntry{toneText, u"mine"}, 0));
    EXPECT_EQ(sheet->GetActivePage(), lighting->GetToneEQPage());
    EXPECT_EQ(ParameterInt(sheet->GetParameterText(), u"Brightening"), 40);

    CLCESimple2Dlg simple;
    simple.SetValues(30, 0, -10);
    ASSERT_TRUE(sheet->SetXMLParameterString(PresetEntry{TextOf(simple), u"mine"}, 0));
    EXPECT_EQ(sheet->GetActivePage(), lighting->GetSimplePage());
    EXPECT_EQ(lighting->GetSimplePage()->GetShadows(), 30);
    EXPECT_EQ(lighting->GetSimplePage()->GetHighlights(), -10);
}

TEST_F(Lighting, SimpleSlidersTakeTheirFractionsRoundedAwayFromZero)
{
    CLCESimple2Dlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    struct Case {
        const char16_t* text;
        int shadows, midtones, highlights;
    } cases[] = {
        {u"<?xml version=\"1.0\"?><command><name>LCE</name><parameters><float id=\"Shadows\">0.125</float>"
         u"<float id=\"Midtones\">-0.125</float><float id=\"Highlights\">0.5</float></parameters></command>",
         13, -13, 50},
        {u"<?xml version=\"1.0\"?><command><name>LCE</name><parameters><float id=\"Midtones\">0.2</float>"
         u"</parameters></command>",
         0, 20, 0},
        {u"<?xml version=\"1.0\"?><command><name>LCE</name><parameters><float id=\"Shadows\">1e300</float>"
         u"<float id=\"Midtones\">nan</float><float id=\"Highlights\">-7</float></parameters></command>",
         100, 0, -100},
    };
    for (const Case& c : cases) {
        page.SetValues(55, 55, 55);
        const std::size_t previews = host.previews.size();
        page.SetXMLParameterString(PresetEntry{c.text, {}}, 0);
        EXPECT_EQ(page.GetShadows(), c.shadows);
        EXPECT_EQ(page.GetMidtones(), c.midtones);
        EXPECT_EQ(page.GetHighlights(), c.highlights);
        ASSERT_EQ(host.previews.size(), previews + 1);
        EXPECT_EQ(host.previews.back().always, 1);
    }
}

TEST_F(Lighting, TheSimplePageBrightensShadowsAndProposesAfterItsFirstAnalysis)
{
    CLCESimple2Dlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    EXPECT_FALSE(page.ProposeAutomatic());
    const CDIBPtr flat = Render(page);
    ASSERT_TRUE(flat.IsValid());
    EXPECT_TRUE(page.IsAnalysed());

    page.SetValues(80, 0, 0);
    const CDIBPtr lifted = Render(page);
    ASSERT_TRUE(lifted.IsValid());
    EXPECT_GT(lifted->GetScanLine(12)[3 * 4], flat->GetScanLine(12)[3 * 4]);
    // The final render of an apply gives the same picture through its own engine.
    const CDIBPtr applied = Render(page, 1);
    ASSERT_TRUE(applied.IsValid());
    EXPECT_TRUE(SameBytes(applied, lifted));

    page.SetValues(0, 0, 0);
    EXPECT_TRUE(page.ProposeAutomatic());
    EXPECT_GT(page.GetShadows(), 0);
}

TEST_F(Lighting, BandCountsOutsideTwoToNineReadAsSeven)
{
    struct Case {
        int stored;
        int used;
    } cases[] = {{0, 7}, {1, 7}, {10, 7}, {10000, 7}, {-3, 7}, {2, 2}, {9, 9}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CLCEToneEQDlg page;
        page.SetXMLParameterString(
            PresetEntry{orquil::test::ParameterText(u"LCE", {{u"NumToneBands", c.stored}, {u"BrightenBand1", 50},
                                                             {u"BrightenBand9", 70}, {u"DarkenBand10", 80}}),
                        {}},
            0);
        EXPECT_EQ(page.GetBandCount(), c.used);
        EXPECT_DOUBLE_EQ(page.GetBrighteningBand(0), 0.5);
        EXPECT_DOUBLE_EQ(page.GetBrighteningBand(8), c.used == 9 ? 0.7 : 0.0);
        const std::u16string text = TextOf(page);
        EXPECT_EQ(ParameterInt(text, u"NumToneBands"), c.used);
        EXPECT_EQ(ParameterInt(text, u"DarkenBand10"), -12345);
        CDIBPtr out = Render(page);
        EXPECT_TRUE(out.IsValid());

        StoreBandCount(REG_DWORD, LightingDword(static_cast<DWORD>(c.stored)));
        CLCEToneEQDlg fromRegistry;
        EXPECT_EQ(fromRegistry.GetBandCount(), c.used);
    }
    // A value of another type or size is not a count: the page keeps its 5.
    StoreBandCount(REG_BINARY, "\x07");
    EXPECT_EQ(CLCEToneEQDlg().GetBandCount(), 5);
    StoreBandCount(REG_DWORD, "\x07\x00");
    EXPECT_EQ(CLCEToneEQDlg().GetBandCount(), 5);
}

TEST_F(Lighting, ChangingTheBandCountClearsTheBandsAndIsRemembered)
{
    CLCEToneEQDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    ASSERT_TRUE(page.Create(nullptr));
    ASSERT_EQ(page.GetBandCount(), 5);
    page.MoveBandSlider(false, 2, 60);
    page.MoveBandSlider(true, 1, -30);
    EXPECT_DOUBLE_EQ(page.GetBrighteningBand(2), 0.6);
    EXPECT_DOUBLE_EQ(page.GetDarkeningBand(1), 0.3);
    EXPECT_EQ(page.GetAutoBrightening(), 0);
    EXPECT_EQ(page.GetAutoDarkening(), 0);
    EXPECT_TRUE(page.CanApply());

    page.SelectBandCountItem(3);
    EXPECT_EQ(page.GetBandCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(page.GetBrighteningBand(i), 0.0);
        EXPECT_EQ(page.GetDarkeningBand(i), 0.0);
    }
    EXPECT_FALSE(page.CanApply());
    EXPECT_EQ(StoredBandCount(), std::optional<DWORD>(7));
    EXPECT_EQ(ParameterInt(TextOf(page), u"NumToneBands"), 7);

    // The same count again writes the value and changes nothing else.
    RegDeleteTreeW(HKEY_CURRENT_USER, kLightingKey);
    page.MoveBandSlider(false, 6, 40);
    page.SelectBandCountItem(3);
    EXPECT_DOUBLE_EQ(page.GetBrighteningBand(6), 0.4);
    EXPECT_EQ(StoredBandCount(), std::optional<DWORD>(7));
}

TEST_F(Lighting, AHandEditMarksTheMasterCaptionAndAutomaticBandsFollowTheMaster)
{
    CLCEToneEQDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    ASSERT_TRUE(page.Create(nullptr));
    ASSERT_TRUE(Render(page).IsValid());
    const std::u16string plain = page.GetMasterCaption(false);
    page.MoveBandSlider(false, 0, 20);
    ASSERT_TRUE(Render(page).IsValid());
    EXPECT_NE(page.GetMasterCaption(false), plain);
    EXPECT_NE(page.GetMasterCaption(false).find(orquil::pages::PageString(27203)), std::u16string::npos);
    EXPECT_EQ(page.GetMasterCaption(true).find(orquil::pages::PageString(27203)), std::u16string::npos);

    // A text asking for automatic brightening derives its bands from the master, not its own.
    page.SetXMLParameterString(
        PresetEntry{orquil::test::ParameterText(u"LCE", {{u"NumToneBands", 5}, {u"BrightenBand1", 99},
                                                         {u"AutoBrigthening", 1}, {u"Brightening", 60}}),
                    {}},
        0);
    EXPECT_EQ(page.GetAutoBrightening(), 1);
    EXPECT_NE(page.GetBrighteningBand(0), 0.99);
    bool any = false;
    for (int i = 0; i < 5; ++i)
        any = any || page.GetBrighteningBand(i) > 0;
    EXPECT_TRUE(any);
    ASSERT_TRUE(Render(page).IsValid());
    EXPECT_EQ(page.GetMasterCaption(false), plain);

    page.RunAutomatic();
    EXPECT_EQ(page.GetAutoBrightening(), 1);
    EXPECT_EQ(page.GetAutoDarkening(), 1);
    EXPECT_GT(page.GetBrighteningBand(0) + page.GetBrighteningBand(1), 0.0);
}

} // namespace
