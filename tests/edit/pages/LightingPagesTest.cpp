// The lighting sheet against the recording host: which page takes an "LCE" text, the simple
// page's fractions and automatic proposal, and the tone equaliser's band counts, band edits and
// automatic bands over a made picture with dark and bright parts.

#include "edit/operations/EditingOperations.h"
#include "edit/pages/LightCurveControl.h"
#include "edit/pages/LightingPages.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/ToolSheets.h"
#include "edit/viewtools/CDragTool.h"
#include "platform/base/WinMath.h"
#include "platform/registry/Registry.h"
#include "ui/sliders/CBitmapSlider.h"
#include "ui/sliders/CFancySlider.h"

#include "PagesTestSupport.h"
#include "tests/support/ChildrenOfType.h"

#include <QCoreApplication>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using orquil::test::MakePicture;
using orquil::test::ParameterInt;
using orquil::test::SameBytes;

// The equaliser remembers its band count under this key. The two helpers below read and write it,
// and the fixture deletes it before each test.
constexpr char16_t kLightingKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\LCE";

// Gives the remembered band count, or nullopt when the key or value is missing or the value is not
// a DWORD. A test can thus tell "nothing stored" from a stored 0.
std::optional<DWORD> StoredBandCount()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLightingKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    // The size passed in is that of a DWORD, so a longer value makes the query fail instead of
    // writing past the variable.
    const LONG rc = RegQueryValueExW(key, u"ToneEQ-NumPoints", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD ? std::optional<DWORD>(value) : std::nullopt;
}

// Type and bytes are chosen separately so that a test can also store values that are no proper
// count. The ASSERT inside needs a void function and, on failure, leaves only this helper, not the
// calling test.
void StoreBandCount(DWORD type, const std::string& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kLightingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"ToneEQ-NumPoints", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// The bytes of the value as they lie in memory. The length is passed explicitly because small
// counts contain zero bytes: 7 becomes 07 00 00 00 on a little-endian machine, and all four bytes
// must be kept.
std::string LightingDword(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Dark on the left, bright on the right: both curves have tones to work on.
CDIBPtr Scene()
{
    return MakePicture(32, 24, [](int x, int y, BYTE* p) {
        // The left half runs from 20 to 58 and the right half from 200 to 226, leaving a wide gap
        // between the two groups of tones. Tests that touch columns below 16 rely on hitting the
        // dark group.
        const int v = x < 16 ? 20 + (x + y) : 200 + (x - 16) + y / 2;
        p[0] = p[1] = p[2] = static_cast<BYTE>(v);
        // The third channel lies 10 above the others, so the picture is not pure grey. Its highest
        // value here is 236.
        p[2] = static_cast<BYTE>(std::min(255, v + 10));
    });
}

// Common ground for the page tests: a recording host that holds the test picture, and helpers that
// render a page and read back its parameter text. Each test gets a new fixture, so settings and
// recorded previews do not carry over.
class Lighting : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // Equaliser pages read their band count from the registry when constructed and write it
        // when the count is changed. Without this deletion a 7 left by one test would replace the
        // 5 that others expect of a new page.
        RegDeleteTreeW(HKEY_CURRENT_USER, kLightingKey);
        host.image = Scene();
    }
    // Renders the whole host picture at scale 1:1 through the page. An output of 0 asks for the
    // preview and 1 for the final render of an apply. A refused render gives an empty pointer, so
    // callers check IsValid() before they look at pixels.
    template <class Page> CDIBPtr Render(Page& page, int output = 0)
    {
        CDIBPtr out;
        RenderRequest request;
        request.output = output;
        // The two request fields are kept opposite: a request is either for the preview or for the
        // final output.
        request.preview = output ? 0 : 1;
        if (!page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    /// The light curves page with its window, after the first render's analysis has made its
    /// curves automatic.
    void OpenAndAnalyse(CLCELightCurveDlg& page)
    {
        // A failed ASSERT in here returns from this helper only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        PageInfo info;
        page.AttachManager(info, &host);
        ASSERT_TRUE(page.Create(nullptr));
        ASSERT_TRUE(Render(page).IsValid());
        // Delivers what the render has posted, as no event loop runs in the test. The caller then
        // sees the page in its settled state.
        QCoreApplication::sendPostedEvents();
    }
    template <class Page> static std::u16string TextOf(Page& page)
    {
        std::u16string text;
        page.GetXMLParameterString(text);
        return text;
    }
    // Pages are given the address of this member. As part of the fixture it outlives the pages
    // that test bodies declare as locals.
    orquil::test::FakeHost host;
};

// A text named "LCE" may belong to the simple page or to the equaliser, and the sheet has to
// choose by content. Both texts are written by separate page objects, so the sheet's own pages
// cannot already hold the values that are checked.
TEST_F(Lighting, TheSheetHasItsThreePagesAndGivesAToneEQTextToItsPage)
{
    auto sheet = MakeToolSheet(u"LCE", -1, 40, &host);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetPageCount(), 3);
    // The window is created without a parent, so the test owns it. It is declared after the sheet
    // and is therefore destroyed before it.
    std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
    auto* lighting = dynamic_cast<CLCEDlg*>(sheet.get());
    ASSERT_TRUE(lighting);
    // Both pages are of kind 85: the kind names the second tab.
    sheet->SelectPageByKind(85);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    // Back to the first tab, so that the later change to the equaliser can only come from the
    // text.
    sheet->SelectPageIndex(0);

    CLCEToneEQDlg other;
    other.SetMasters(40, 0);
    const std::u16string toneText = TextOf(other);
    ASSERT_TRUE(sheet->SetXMLParameterString(PresetEntry{toneText, u"mine"}, 0));
    EXPECT_EQ(sheet->GetActivePage(), lighting->GetToneEQPage());
    EXPECT_EQ(ParameterInt(sheet->GetParameterText(), u"Brightening"), 40);

    CLCESimple2Dlg simple;
    // A positive and a negative value show that the sign survives the way through the text.
    simple.SetValues(30, 0, -10);
    ASSERT_TRUE(sheet->SetXMLParameterString(PresetEntry{TextOf(simple), u"mine"}, 0));
    EXPECT_EQ(sheet->GetActivePage(), lighting->GetSimplePage());
    EXPECT_EQ(lighting->GetSimplePage()->GetShadows(), 30);
    EXPECT_EQ(lighting->GetSimplePage()->GetHighlights(), -10);
}

// The three pages share one curve model class but give it different limits: a full brightening may
// add 6 on the simple page and 3.5 on the other two. The limit is an addition to the neutral gain
// of 1, not the largest gain itself.
TEST_F(Lighting, TheEqualiserAndLightCurvesCapTheirGainsBelowTheSimplePage)
{
    CLCESimple2Dlg simple;
    CLCEToneEQDlg toneEQ;
    CLCELightCurveDlg lightCurves;
    struct Case {
        CLCELightCurve& model;
        double brightening, darkening;
    };
    for (const Case& c : {Case{simple.GetModel(), 6, 3}, Case{toneEQ.GetModel(), 3.5, 1.5},
                          Case{lightCurves.GetModel(), 3.5, 1.5}}) {
        EXPECT_DOUBLE_EQ(c.model.MaxBrighteningFactor(), c.brightening);
        EXPECT_DOUBLE_EQ(c.model.MaxDarkeningFactor(), c.darkening);
    }
    // A full band at full strength reaches the cap and no further.
    std::array<double, 256> curve{};
    // One band at 1.0 with strength 1.0 is the strongest request possible, so the curve's peak
    // shows the cap: 1 + 3.5 = 4.5.
    const std::array<double, 1> full{1.0};
    toneEQ.GetModel().BuildBrighteningEQ(1, full.data(), 1.0, curve.data());
    EXPECT_NEAR(*std::max_element(curve.begin(), curve.end()), 4.5, 0.01);
    // Gains below one would invert the shapes: they are held at one.
    CLCELightCurve odd;
    // NaN compares false with every number, so a plain "less than one" test would not catch it.
    // Both kinds of bad factor have to end at 1.
    odd.SetMaxFactors(0.25, std::nan(""));
    EXPECT_DOUBLE_EQ(odd.MaxBrighteningFactor(), 1);
    EXPECT_DOUBLE_EQ(odd.MaxDarkeningFactor(), 1);
}

TEST_F(Lighting, SimpleSlidersTakeTheirFractionsRoundedAwayFromZero)
{
    CLCESimple2Dlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    // The second text leaves out two sliders, which must then read 0. The third covers extremes:
    // 1e300 is held at 100, nan becomes 0, and -7, which would be -700 percent, is held at -100.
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
        // Starting from 55 everywhere makes a slider that the text failed to reset visible, since
        // no case expects 55.
        page.SetValues(55, 55, 55);
        const std::size_t previews = host.previews.size();
        page.SetXMLParameterString(PresetEntry{c.text, {}}, 0);
        EXPECT_EQ(page.GetShadows(), c.shadows);
        EXPECT_EQ(page.GetMidtones(), c.midtones);
        EXPECT_EQ(page.GetHighlights(), c.highlights);
        // Three sliders change, yet the host must be asked for one preview per text, not one per
        // slider.
        ASSERT_EQ(host.previews.size(), previews + 1);
        EXPECT_EQ(host.previews.back().always, 1);
    }
}

TEST_F(Lighting, TheSimplePageBrightensShadowsAndProposesAfterItsFirstAnalysis)
{
    CLCESimple2Dlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    // The proposal is worked out from the analysis made by a render. Before the first render there
    // is nothing to propose from, and the call reports false.
    EXPECT_FALSE(page.ProposeAutomatic());
    // Rendered with the sliders at their starting values, this is the reference for the
    // brightening below.
    const CDIBPtr flat = Render(page);
    ASSERT_TRUE(flat.IsValid());
    EXPECT_TRUE(page.IsAnalysed());

    page.SetValues(80, 0, 0);
    const CDIBPtr lifted = Render(page);
    ASSERT_TRUE(lifted.IsValid());
    // Column 4 lies in the dark half, and 3 * 4 is its byte offset at three bytes a pixel. Shadows
    // at 80 must make this pixel brighter than in the reference.
    EXPECT_GT(lifted->GetScanLine(12)[3 * 4], flat->GetScanLine(12)[3 * 4]);
    // The final render of an apply gives the same picture through its own engine.
    const CDIBPtr applied = Render(page, 1);
    ASSERT_TRUE(applied.IsValid());
    EXPECT_TRUE(SameBytes(applied, lifted));

    // The sliders go back to 0 first, so a positive shadow value afterwards can only come from the
    // proposal.
    page.SetValues(0, 0, 0);
    EXPECT_TRUE(page.ProposeAutomatic());
    EXPECT_GT(page.GetShadows(), 0);
}

// The working picture changes under an open lighting page (a step applied with the tool open, an
// undo, another picture of the same size): its renders are those of a page that never saw the old
// picture, not the old picture's local maps laid over the new one.
TEST_F(Lighting, APictureChangedUnderThePageRendersAsOnAFreshPage)
{
    const CDIBPtr first = Scene();
    // The same size, the tones the other way round.
    const CDIBPtr second = MakePicture(32, 24, [](int x, int y, BYTE* p) {
        // The same two ranges of tones as in Scene(), 20 to 58 and 200 to 226, but with the dark
        // half on the right. Size and overall tones match, so only the position of the tones tells
        // the pictures apart.
        const int v = x >= 16 ? 20 + (x - 16 + y) : 200 + x + y / 2;
        p[0] = p[1] = static_cast<BYTE>(v);
        p[2] = static_cast<BYTE>(std::min(255, v + 10));
    });
    // Runs for any kind of page. The caller gives both objects equal settings: one renders the old
    // picture before the change, the other renders nothing until the new picture is in place.
    // Their results must then agree byte for byte.
    const auto check = [&](auto& page, auto& fresh, const char* name) {
        PageInfo info;
        page.AttachManager(info, &host);
        fresh.AttachManager(info, &host);
        host.image = first;
        ASSERT_TRUE(Render(page).IsValid()) << name;
        // Preview and final render go through separate engines, so both are run on the old
        // picture. Otherwise leftovers in the final engine would go unnoticed.
        ASSERT_TRUE(Render(page, 1).IsValid()) << name;
        host.image = second;
        // The page is told after the host already holds the new picture, and before the next
        // render asks for it.
        page.OnImageChanged();
        const CDIBPtr preview = Render(page), output = Render(page, 1);
        // The comparison page renders here for the first time, so its analysis can only be that of
        // the second picture.
        const CDIBPtr expected = Render(fresh), expectedOutput = Render(fresh, 1);
        ASSERT_TRUE(preview.IsValid() && output.IsValid() && expected.IsValid() && expectedOutput.IsValid()) << name;
        EXPECT_TRUE(SameBytes(preview, expected)) << name << ": preview";
        EXPECT_TRUE(SameBytes(output, expectedOutput)) << name << ": final render";
    };
    {
        CLCESimple2Dlg page, fresh;
        // With the sliders at 0 the local maps might not show in the result. Strong values at both
        // ends make a stale map change pixels.
        page.SetValues(80, 0, -60);
        fresh.SetValues(80, 0, -60);
        check(page, fresh, "simple");
    }
    {
        CLCEToneEQDlg page, fresh;
        // Strong bands on both sides, for the same reason as the sliders of the simple page above.
        const PresetEntry entry{orquil::test::ParameterText(
                                    u"LCE", {{u"NumToneBands", 3}, {u"BrightenBand1", 80}, {u"DarkenBand3", 60}}),
                                u""};
        page.SetXMLParameterString(entry, 0);
        fresh.SetXMLParameterString(entry, 0);
        check(page, fresh, "tone equaliser");
    }
    {
        CLCELightCurveDlg page, fresh;
        check(page, fresh, "light curves");
    }
}

// Two defaults must not be confused. A count that can be read but lies outside 2 to 9 becomes 7,
// while a registry value that is missing or malformed leaves the page at its initial 5.
TEST_F(Lighting, BandCountsOutsideTwoToNineReadAsSeven)
{
    // An invalid count is replaced, not moved to the nearest limit: 10 gives 7, not 9, and 1 gives
    // 7, not 2.
    struct Case {
        int stored;
        int used;
    } cases[] = {{0, 7}, {1, 7}, {10, 7}, {10000, 7}, {-3, 7}, {2, 2}, {9, 9}, {5, 5}};
    // Each count goes through both entrances, the parameter text and the registry, which have to
    // agree on the count used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CLCEToneEQDlg page;
        page.SetXMLParameterString(
            PresetEntry{orquil::test::ParameterText(u"LCE", {{u"NumToneBands", c.stored}, {u"BrightenBand1", 50},
                                                             {u"BrightenBand9", 70}, {u"DarkenBand10", 80}}),
                        {}},
            0);
        EXPECT_EQ(page.GetBandCount(), c.used);
        // Bands are numbered from 1 in the text and from 0 in the calls, and percents become
        // fractions: BrightenBand1 = 50 is band 0 at 0.5.
        EXPECT_DOUBLE_EQ(page.GetBrighteningBand(0), 0.5);
        // Index 8 exists only with nine bands. With fewer, the 70 given for it must be dropped and
        // read as 0.
        EXPECT_DOUBLE_EQ(page.GetBrighteningBand(8), c.used == 9 ? 0.7 : 0.0);
        const std::u16string text = TextOf(page);
        EXPECT_EQ(ParameterInt(text, u"NumToneBands"), c.used);
        // The 80 given for a tenth band must not come back in the text the page writes.
        EXPECT_EQ(ParameterInt(text, u"DarkenBand10"), -12345);
        CDIBPtr out = Render(page);
        EXPECT_TRUE(out.IsValid());

        // A DWORD has no sign, so -3 is stored as 4294967293. That is out of range too and still
        // has to end as 7.
        StoreBandCount(REG_DWORD, LightingDword(static_cast<DWORD>(c.stored)));
        // The constructor alone takes the count from the registry; no host or window is needed.
        CLCEToneEQDlg fromRegistry;
        EXPECT_EQ(fromRegistry.GetBandCount(), c.used);
    }
    // A value of another type or size is not a count: the page keeps its 5.
    StoreBandCount(REG_BINARY, "\x07");
    EXPECT_EQ(CLCEToneEQDlg().GetBandCount(), 5);
    StoreBandCount(REG_DWORD, "\x07\x00");
    // A count of 7 here would mean that a value of the wrong size had been accepted, since 7 is
    // also the byte stored.
    EXPECT_EQ(CLCEToneEQDlg().GetBandCount(), 5);
}

// Bands of one count have no meaning under another, so a change of count resets them to 0. The new
// count goes to the registry at once, without waiting for an apply.
TEST_F(Lighting, ChangingTheBandCountClearsTheBandsAndIsRemembered)
{
    CLCEToneEQDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    ASSERT_TRUE(page.Create(nullptr));
    ASSERT_EQ(page.GetBandCount(), 5);
    // The first argument chooses the side: false is brightening, true is darkening. Darkening
    // sliders run into the negative, so -30 on the slider is a band strength of 0.3.
    page.MoveBandSlider(false, 2, 60);
    page.MoveBandSlider(true, 1, -30);
    EXPECT_DOUBLE_EQ(page.GetBrighteningBand(2), 0.6);
    EXPECT_DOUBLE_EQ(page.GetDarkeningBand(1), 0.3);
    // Moving a single band by hand switches off automatic mode for its side.
    EXPECT_EQ(page.GetAutoBrightening(), 0);
    EXPECT_EQ(page.GetAutoDarkening(), 0);
    EXPECT_TRUE(page.CanApply());

    // The argument is the position in the list of counts, not the count itself: item 3 stands for
    // seven bands.
    page.SelectBandCountItem(3);
    EXPECT_EQ(page.GetBandCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(page.GetBrighteningBand(i), 0.0);
        EXPECT_EQ(page.GetDarkeningBand(i), 0.0);
    }
    // With all bands at 0 the page would change nothing, so there is nothing to apply.
    EXPECT_FALSE(page.CanApply());
    EXPECT_EQ(StoredBandCount(), std::optional<DWORD>(7));
    EXPECT_EQ(ParameterInt(TextOf(page), u"NumToneBands"), 7);

    // The same count again writes the value and changes nothing else.
    RegDeleteTreeW(HKEY_CURRENT_USER, kLightingKey);
    // Band 6 is the last of the seven. Its value would be lost if selecting the same count again
    // cleared the bands.
    page.MoveBandSlider(false, 6, 40);
    page.SelectBandCountItem(3);
    EXPECT_DOUBLE_EQ(page.GetBrighteningBand(6), 0.4);
    // The key was deleted just before, so the value found here must have been written by the
    // second selection.
    EXPECT_EQ(StoredBandCount(), std::optional<DWORD>(7));
}

// Follows the brightening side from automatic to hand-edited and back. The caption is compared
// after a render each time, with the one taken from the untouched page as the reference.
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
    // The caption of an edited side contains this string. The darkening caption must not, because
    // only a brightening band was moved.
    EXPECT_NE(page.GetMasterCaption(false).find(orquil::pages::PageString(27203)), std::u16string::npos);
    EXPECT_EQ(page.GetMasterCaption(true).find(orquil::pages::PageString(27203)), std::u16string::npos);

    // A text asking for automatic brightening derives its bands from the master, not its own.
    page.SetXMLParameterString(
        PresetEntry{orquil::test::ParameterText(u"LCE", {{u"NumToneBands", 5}, {u"BrightenBand1", 99},
                                                         {u"AutoBrigthening", 1}, {u"Brightening", 60}}),
                    {}},
        0);
    EXPECT_EQ(page.GetAutoBrightening(), 1);
    // BrightenBand1 = 99 would give 0.99 if the text's own band were used. With the automatic flag
    // set, the band comes from the master at 60 and the analysed picture.
    EXPECT_NE(page.GetBrighteningBand(0), 0.99);
    // Which bands rise depends on the picture's tones, so the test asks only for one above 0.
    bool any = false;
    for (int i = 0; i < 5; ++i)
        any = any || page.GetBrighteningBand(i) > 0;
    EXPECT_TRUE(any);
    ASSERT_TRUE(Render(page).IsValid());
    EXPECT_EQ(page.GetMasterCaption(false), plain);

    // Unlike the text above, which asked for automatic brightening alone, this makes both sides
    // automatic.
    page.RunAutomatic();
    EXPECT_EQ(page.GetAutoBrightening(), 1);
    EXPECT_EQ(page.GetAutoDarkening(), 1);
    // Half of the picture is dark, so the automatic brightening has to raise at least one of the
    // two darkest bands.
    EXPECT_GT(page.GetBrighteningBand(0) + page.GetBrighteningBand(1), 0.0);
}

// ---- the lighting curve graph ----------------------------------------------------------------

/// A parent window that keeps the graph's notices.
class RecordingParent : public CWnd {
public:
    // The window is created at once, so a graph can be made its child without further steps.
    RecordingParent() { Create(u"", RECT{0, 0, 300, 200}, nullptr, 0); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The notices are recognised as a range, so their message numbers must stay consecutive
        // from the edited notice to the darkening reset. Other messages go on to the base class.
        if (message >= kLightCurveEdited && message <= kLightCurveResetDarkening) {
            notices.push_back({message, wParam});
            // The plain graph sends its edited notice without a record, and the equaliser's graph
            // sends a pointer to one. The record is copied because the pointer need not stay valid
            // after the message.
            if (message == kLightCurveEdited && lParam)
                records.push_back(*reinterpret_cast<const ToneEQEditRecord*>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, WPARAM>> notices;
    std::vector<ToneEQEditRecord> records;
};

// Packs a mouse position as window messages carry it, x in the low word and y in the high word.
// Through the cast to WORD a negative coordinate keeps its 16-bit pattern.
LPARAM At(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

class LightCurveGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void Make(CLCELightCurveCtl& control)
    {
        // The graph is 256 by 100 pixels, so a mouse x nearly equals the tone level below it; the
        // tests compute the level as MulDiv(x, 255, 256).
        control.Create(u"Light Curves", RECT{10, 10, 266, 110}, &parent, 27096);
        // Without this the graph ignores the mouse, and the drag tests would receive no notices.
        control.SetInteractive(1);
    }
    // Parent of the graphs that the tests create as locals. As a fixture member it is still there
    // when they are destroyed.
    RecordingParent parent;
};

// Lays a colour over another with the given opacity, in whole numbers and rounded to nearest, so
// that pixels can be compared exactly. For example, 200 over 100 at 70 percent is (1400 + 300 + 5)
// / 10 = 170. The colour's bytes come in the order blue, green, red.
QRgb Mix(QRgb old, std::array<BYTE, 3> colour, int percent)
{
    auto one = [&](int o, int c) {
        switch (percent) {
        case 70: return (7 * c + 3 * o + 5) / 10;
        case 40: return (4 * c + 6 * o + 5) / 10;
        case 50: return (c + o + 1) / 2;
        default: return (c * percent + o * (100 - percent) + 50) / 100;
        }
    };
    return qRgb(one(qRed(old), colour[2]), one(qGreen(old), colour[1]), one(qBlue(old), colour[0]));
}

TEST_F(LightCurveGraph, ANeutralModelPaintsOnlyBackgroundFrameAndZeroRow)
{
    CLCELightCurveCtl control;
    Make(control);
    const auto bg = control.GetColor(CLCELightCurveCtl::Background);
    const QRgb background = qRgb(bg[2], bg[1], bg[0]);
    const auto frameBytes = control.GetColor(CLCELightCurveCtl::Frame);
    const QRgb frame = qRgb(frameBytes[2], frameBytes[1], frameBytes[0]);
    // The zero row is painted in three layers over the background, and the order counts: the fill
    // at 70 percent, then the frame colour at 40 and again at 50.
    const QRgb zero = Mix(Mix(Mix(background, control.GetColor(CLCELightCurveCtl::Fill), 70), frameBytes, 40),
                          frameBytes, 50);
    const QImage graph = control.RenderGraph(100);
    ASSERT_EQ(graph.width(), 512);
    ASSERT_EQ(graph.height(), 196);
    // The graph consists of two panes of 98 rows. This is row 97, the last of the upper pane,
    // where the neutral curves leave their only mark.
    const int zeroRow = 196 - 1 - 98;
    for (int y = 0; y < graph.height(); ++y)
        for (int x = 0; x < graph.width(); x += 7) {
            const QRgb expected = y == zeroRow ? zero : background;
            ASSERT_EQ(graph.pixel(x, y), expected) << x << "," << y;
        }
    // On screen: the frame around the stretched graph.
    const QImage shown = control.Render();
    // The frame belongs to the screen picture alone; the graph image checked above has none.
    EXPECT_EQ(shown.pixel(0, 0), frame);
    EXPECT_EQ(shown.pixel(shown.width() - 1, 50), frame);
    EXPECT_EQ(shown.pixel(100, 10), background);
}

TEST_F(LightCurveGraph, ACurveAboveThePanesScaleFillsItsColumn)
{
    CLCELightCurveCtl control;
    Make(control);
    std::array<double, 256> high;
    high.fill(8.0); // above the brightening pane's 5
    control.SetBrighteningCurve(high.data());
    const QImage graph = control.RenderGraph(100);
    const auto bg = control.GetColor(CLCELightCurveCtl::Background);
    const QRgb background = qRgb(bg[2], bg[1], bg[0]);
    // The upper pane is the brightening pane. A gain of 8 is cut at its top, so the column is
    // filled through all 98 rows and does not run over into the darkening pane below.
    for (int y = 0; y < 98; ++y)
        EXPECT_NE(graph.pixel(200, y), background) << y;
    EXPECT_EQ(graph.pixel(200, 150), background);
}

TEST_F(LightCurveGraph, TheFirstHoverShowsAtOnceALaterOneGlidesInThirds)
{
    CLCELightCurveCtl control;
    Make(control);
    // A level of 300 lies outside the table and is held at 255. With no earlier hover to glide
    // from, both levels are shown immediately.
    control.SetHoverLevels(100, 300);
    EXPECT_EQ(control.GetHoverCurrent(0), 100);
    EXPECT_EQ(control.GetHoverCurrent(1), 255);
    control.SetHoverLevels(160, 160);
    // From 100 to 160 the way is 60, and the first step covers a third of it: 100 + 20 = 120.
    EXPECT_EQ(control.GetHoverCurrent(0), 120);
    // The test takes the timer's steps itself. GlideStep() returns false once nothing moves any
    // more, which ends the loop.
    while (control.GlideStep()) {
    }
    EXPECT_EQ(control.GetHoverCurrent(0), 160);
    EXPECT_EQ(control.GetHoverCurrent(1), 160);
    control.SetBrighteningScale(4.0);
    EXPECT_TRUE(control.IsGlideTimerRunning());
    // A new scale is only a target: until the first step the displayed scale remains 5.
    EXPECT_NEAR(control.GetScale(0), 5.0, 1e-9);
    int steps = 0;
    while (control.GlideStep())
        ++steps;
    EXPECT_GT(steps, 1);
    // Steps of a third alone would only approach the target. The glide must end exactly on 4.0,
    // and the timer must stop with it.
    EXPECT_DOUBLE_EQ(control.GetScale(0), 4.0);
    EXPECT_FALSE(control.IsGlideTimerRunning());
}

TEST_F(LightCurveGraph, ARightButtonDragRaisesTheDarkeningCurveOnly)
{
    CLCELightCurveCtl control;
    Make(control);
    // The right button works on the darkening curve. The drag is already under way after a move of
    // one pixel; the large move then bends the curve.
    control.WindowProc(WM_RBUTTONDOWN, MK_RBUTTON, At(200, 40));
    control.WindowProc(WM_MOUSEMOVE, MK_RBUTTON, At(200, 41));
    EXPECT_TRUE(control.IsDragging());
    control.WindowProc(WM_MOUSEMOVE, MK_RBUTTON, At(200, 80));
    control.WindowProc(WM_RBUTTONUP, 0, At(200, 80));
    EXPECT_FALSE(control.IsDragging());
    // 200 * 255 / 256 is 199.2, so the tone under the pointer is level 199.
    const int level = MulDiv(200, 255, 256);
    EXPECT_GT(control.Darkening()[static_cast<std::size_t>(level)], 1.05);
    EXPECT_DOUBLE_EQ(control.Brightening()[static_cast<std::size_t>(level)], 1.0);
    ASSERT_FALSE(parent.notices.empty());
    EXPECT_EQ(parent.notices.back().first, kLightCurveEdited);
    // The notice's wParam names the curve that was edited: 1 is darkening.
    EXPECT_EQ(parent.notices.back().second, 1u);

    // A double click only asks the parent; the curves stay.
    const auto before = control.Darkening();
    // Shift selects the darkening curve for the double click; without it the brightening curve is
    // meant.
    control.WindowProc(WM_LBUTTONDBLCLK, MK_SHIFT, At(128, 50));
    control.WindowProc(WM_LBUTTONDBLCLK, 0, At(64, 50));
    ASSERT_GE(parent.notices.size(), 2u);
    EXPECT_EQ(parent.notices[parent.notices.size() - 2].first, kLightCurveResetDarkening);
    EXPECT_EQ(parent.notices.back().first, kLightCurveResetBrightening);
    // A reset notice carries the tone under the pointer instead of a curve number: 64 * 255 / 256
    // = 63.75, which rounds to level 64.
    EXPECT_EQ(parent.notices.back().second, static_cast<WPARAM>(MulDiv(64, 255, 256)));
    EXPECT_EQ(control.Darkening(), before);

    // Not interactive: the mouse does nothing.
    CLCELightCurveCtl still;
    // SetInteractive() is not called for this graph, so it has its initial, passive state.
    still.Create(u"Light Curves", RECT{0, 0, 256, 100}, &parent, 0);
    still.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
    still.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, At(10, 60));
    EXPECT_FALSE(still.IsDragging());
}

// The equaliser's curve is built from its bands, so its graph must not change the curve itself. It
// describes the gesture in records and leaves the change to the page.
TEST_F(LightCurveGraph, TheEqualisersGraphSendsRecordsInsteadOfEditing)
{
    CLCEToneEQCurveCtl control;
    Make(control);
    control.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, At(100, 60));
    control.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, At(100, 59));
    control.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, At(100, 30));
    control.WindowProc(WM_LBUTTONUP, 0, At(100, 30));
    // Four mouse messages give three records: kind 0 starts the drag, kind 1 reports the movement
    // and kind 2 ends it.
    ASSERT_EQ(parent.records.size(), 3u);
    EXPECT_EQ(parent.records[0].kind, 0);
    EXPECT_EQ(parent.records[1].kind, 1);
    EXPECT_EQ(parent.records[1].curve, 0);
    EXPECT_EQ(parent.records[1].level, MulDiv(100, 255, 256));
    EXPECT_EQ(parent.records[1].delta, 50);
    EXPECT_EQ(parent.records[2].kind, 2);
    // The curve is still neutral at the dragged level: nothing was edited in the graph.
    EXPECT_DOUBLE_EQ(control.Brightening()[100], 1.0);

    // A shifted wheel notch far outside the graph: darkening side, the nearest level.
    const QPoint outside = control.mapToGlobal(QPoint(5000, 10));
    control.WindowProc(WM_MOUSEWHEEL, (static_cast<WPARAM>(120) << 16) | MK_SHIFT, At(outside.x(), outside.y()));
    ASSERT_EQ(parent.records.size(), 4u);
    EXPECT_EQ(parent.records[3].kind, 3);
    // The curve field is 4 here, the value of the shift flag, and not 1. Code that reads a record
    // has to take any value other than 0 as darkening.
    EXPECT_EQ(parent.records[3].curve, 4);
    EXPECT_EQ(parent.records[3].level, 255);
    EXPECT_EQ(parent.records[3].delta, -1);
}

// ---- the light curves page --------------------------------------------------------------------

TEST(LightCurvesMapping, SlidersRadiiAndAmplitudes)
{
    EXPECT_EQ(CLCELightCurveDlg::AnalysisRadius(1, 2000, 1000), 39);
    EXPECT_EQ(CLCELightCurveDlg::AnalysisRadius(10, 2000, 1000), 500);
    // Up to 100 the position is a percentage: 80 gives 0.8. Above that, brightening climbs evenly
    // from 1 to 5, so 150 gives 1 + 4 * 0.5 = 3.
    EXPECT_DOUBLE_EQ(CLCELightCurveDlg::BrighteningAmplitude(150), 3.0);
    // Above 100 darkening follows a cube, which leaves fine control near 1: halfway up, 1 + 5 *
    // 0.5³ = 1.625, and at the end 6.
    EXPECT_DOUBLE_EQ(CLCELightCurveDlg::DarkeningAmplitude(150), 1.625);
    EXPECT_DOUBLE_EQ(CLCELightCurveDlg::BrighteningAmplitude(200), 5.0);
    EXPECT_DOUBLE_EQ(CLCELightCurveDlg::DarkeningAmplitude(200), 6.0);
    EXPECT_DOUBLE_EQ(CLCELightCurveDlg::BrighteningAmplitude(80), 0.8);
    EXPECT_EQ(CLCELightCurveDlg::BrighteningAmplitudePosition(2.0), 125);
    // The way back from amplitude to position: (1.5 - 1) / 5 = 0.1, whose cube root is 0.464,
    // which gives 146.
    EXPECT_EQ(CLCELightCurveDlg::DarkeningAmplitudePosition(1.5), 146);
    // The slider shows the square root of the compression: 0.25 gives 0.5, hence position 50. A
    // negative compression has no root and goes to 0.
    EXPECT_EQ(CLCELightCurveDlg::CompressionPosition(0.25), 50);
    EXPECT_EQ(CLCELightCurveDlg::CompressionPosition(-1), 0);
}

// Writes a light curves text with the given brightening settings. Compression is a whole
// percentage. The flag decides whether the curve in the text counts (1) or is to be made
// automatically (0). The darkening side is always marked custom. A count other than 256 produces
// an array that does not fit the table.
std::u16string CurveText(int custom, int compression, int count, double value)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Light Curves");
    parser.WriteInt(u"Scale", 10);
    parser.WriteInt(u"BrighteningCompression", compression);
    parser.WriteInt(u"CustomBrighteningCurve", custom);
    parser.WriteInt(u"CustomDarkeningCurve", 1);
    std::vector<double> curve(static_cast<std::size_t>(count), value);
    parser.WriteFloatArray(u"BrighteningCurve", curve.data(), curve.size());
    std::u16string text;
    parser.Write(text);
    return text;
}

TEST_F(Lighting, ACustomCurveIsKeptExactlyAnAutomaticOneIsMadeAnew)
{
    CLCELightCurveDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    ASSERT_TRUE(page.Create(nullptr));
    // An automatic curve is made from the analysis, so one render has to come before the texts are
    // read.
    ASSERT_TRUE(Render(page).IsValid());
    EXPECT_TRUE(page.IsAnalysed());

    page.SetXMLParameterString(PresetEntry{CurveText(1, 30, 256, 1.75), {}}, 0);
    EXPECT_EQ(page.GetAutoBrightening(), 0);
    for (double gain : page.GetModel().Brightening())
        ASSERT_DOUBLE_EQ(gain, 1.75);
    // This page has neither host nor analysis, so the equal curve must come from the text alone.
    CLCELightCurveDlg copy;
    copy.SetXMLParameterString(PresetEntry{TextOf(page), {}}, 0);
    EXPECT_EQ(copy.GetModel().Brightening(), page.GetModel().Brightening());

    page.SetXMLParameterString(PresetEntry{CurveText(0, 64, 256, 1.75), {}}, 0);
    EXPECT_EQ(page.GetAutoBrightening(), 1);
    // The text again contains 1.75, but its flag asks for an automatic curve, so the stored values
    // must not be taken over.
    EXPECT_NE(page.GetModel().Brightening()[40], 1.75);
    // A compression of 64 percent is 0.64, whose square root 0.8 puts the slider at 80.
    EXPECT_EQ(page.GetSliderValue(CLCELightCurveDlg::kBrighteningCompressionId), 80);
}

TEST_F(Lighting, BadLightCurveTextsKeepTheTablesSound)
{
    struct Case {
        std::u16string text;
        double first, last;
    } cases[] = {
        {CurveText(1, -1, 256, 2.0), 2.0, 2.0},   // -1 with a custom curve: no square root of -0.01
        {CurveText(0, -1, 256, 2.0), 1.0, 1.0},   // automatic without an analysis: the curve stays as read... of 1
        {CurveText(1, 0, 100, 3.0), 3.0, 1.0},    // a short array: the rest is 1
        {CurveText(1, 0, 5000, 3.0), 3.0, 3.0},   // a long one: its first 256 values
        {CurveText(1, 0, 256, -4.0), 1.0, 1.0},   // gains never below 1
        {u"<?xml version=\"1.0\"?><command><name>Light Curves</name><parameters><float-array id=\"BrighteningCurve\">"
         u"99999 1 2</float-array><int id=\"Scale\">-7</int></parameters></command>",
         1.0, 1.0},
    };
    for (const Case& c : cases) {
        CLCELightCurveDlg page;
        // No render comes before the text here, so the page has to cope with it without an
        // analysis.
        PageInfo info;
        page.AttachManager(info, &host);
        page.SetXMLParameterString(PresetEntry{c.text, {}}, 0);
        const auto& curve = page.GetModel().Brightening();
        // The end points are compared only where the page took the curve as custom. The check on
        // all gains below holds for every case.
        if (page.GetAutoBrightening() == 0) {
            EXPECT_DOUBLE_EQ(curve[0], c.first);
            EXPECT_DOUBLE_EQ(curve[255], c.last);
        }
        for (double gain : curve)
            ASSERT_TRUE(std::isfinite(gain) && gain >= 1.0);
        // Whatever the text contained, the sliders must stay in their ranges: a compression of -1
        // or a scale of -7 may not reach them unchanged.
        const int compression = page.GetSliderValue(CLCELightCurveDlg::kBrighteningCompressionId);
        EXPECT_GE(compression, 0);
        EXPECT_LE(compression, 100);
        EXPECT_GE(page.GetSliderValue(CLCELightCurveDlg::kScaleId), 1);
        EXPECT_TRUE(Render(page, 1).IsValid());
    }
}

TEST_F(Lighting, ABentCurveTurnsCustomAndItsCaptionSaysSo)
{
    CLCELightCurveDlg page;
    // Both curves must be automatic before the drag; otherwise the change of the darkening side to
    // custom would prove nothing.
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse(page));
    const std::u16string plain = page.GetCompressionCaption(true);
    CLCELightCurveCtl* graph = page.GetCurveControl();
    ASSERT_TRUE(graph);
    graph->WindowProc(WM_RBUTTONDOWN, MK_RBUTTON, At(150, 40));
    graph->WindowProc(WM_MOUSEMOVE, MK_RBUTTON, At(150, 42));
    graph->WindowProc(WM_MOUSEMOVE, MK_RBUTTON, At(150, 90));
    graph->WindowProc(WM_RBUTTONUP, 0, At(150, 90));
    EXPECT_EQ(page.GetAutoDarkening(), 0);
    // The right button edits darkening only, so the brightening side has to stay automatic.
    EXPECT_EQ(page.GetAutoBrightening(), 1);
    ASSERT_TRUE(Render(page).IsValid());
    EXPECT_NE(page.GetCompressionCaption(true), plain);
    EXPECT_EQ(page.GetCompressionCaption(false), orquil::pages::PageString(27166));
    // The compression slider makes it automatic again.
    page.MoveSlider(CLCELightCurveDlg::kDarkeningCompressionId, 40);
    EXPECT_EQ(page.GetAutoDarkening(), 1);
    ASSERT_TRUE(Render(page).IsValid());
    EXPECT_EQ(page.GetCompressionCaption(true), plain);
}

TEST_F(Lighting, PageKeysStepTheLightCurveSlidersByATenthOrOneScale)
{
    CLCELightCurveDlg page;
    ASSERT_NO_FATAL_FAILURE(OpenAndAnalyse(page));
    // Finds the inner slider that handles the keys by the control id of the composite slider
    // around it, or gives null when the page has none with that id.
    auto inner = [&](int id) -> CBitmapSlider* {
        for (CFancySlider* slider : orquil::test::ChildrenOfType<CFancySlider>(&page))
            if (slider->GetDlgCtrlID() == id)
                return slider->GetBitmapSlider();
        return nullptr;
    };
    // Page up raises and page down lowers. Compression and amplitude move by 10 positions, the
    // scale by 1.
    struct Case {
        int id, key, start, expected;
    };
    // The amplitude's range of 199 would step by 19, and the ten-position scale by none.
    const Case cases[] = {
        {CLCELightCurveDlg::kBrighteningCompressionId, VK_PRIOR, 0, 10},
        {CLCELightCurveDlg::kDarkeningAmplitudeId, VK_PRIOR, 100, 110},
        {CLCELightCurveDlg::kBrighteningAmplitudeId, VK_NEXT, 100, 90},
        {CLCELightCurveDlg::kScaleId, VK_NEXT, 10, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CBitmapSlider* slider = inner(c.id);
        ASSERT_TRUE(slider);
        // The start is checked as well, because the expected end is counted from it.
        ASSERT_EQ(slider->GetPos(), c.start);
        slider->WindowProc(WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(slider->GetPos(), c.expected);
    }
}

TEST_F(Lighting, GraphEditsBendTheBandsAroundTheirTone)
{
    CLCEToneEQDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    // The bands used below, 0 as the darkest and 4 as the brightest, are numbered for five bands.
    ASSERT_EQ(page.GetBandCount(), 5);
    // Passes a record of kind, curve, level and delta to the page as the graph would. The pointer
    // refers to the lambda's own copy, which lives until the call returns.
    auto send = [&](ToneEQEditRecord record) {
        page.OnPageMessage(kLightCurveEdited, 0, reinterpret_cast<LPARAM>(&record));
    };
    // A drag over the shadows: the darkest band moves most, the brightest hardly.
    send({0, 0, 0, 0});
    send({1, 0, 0, 20});
    // The delta of a drag counts from its start, not from the last move: 20 followed by 50 gives
    // 0.5, not 0.7.
    send({1, 0, 0, 50});
    EXPECT_DOUBLE_EQ(page.GetBrighteningBand(0), 0.5);
    EXPECT_LT(page.GetBrighteningBand(4), 0.01);
    EXPECT_EQ(page.GetAutoBrightening(), 0);
    send({2, 0, 0, 0});
    // Wheel steps add to the bands as they are.
    send({3, 1, 255, 10});
    // Wheel steps have no start to count from, so they add up: two steps of 10 give 0.2.
    send({3, 1, 255, 10});
    EXPECT_DOUBLE_EQ(page.GetDarkeningBand(4), 0.2);
    EXPECT_EQ(page.GetAutoDarkening(), 0);
    // The graph's plain notice changes nothing.
    page.OnPageMessage(kLightCurveEdited, 1, 0);
    EXPECT_DOUBLE_EQ(page.GetDarkeningBand(4), 0.2);

    // With A held every band of the curve moves by the same amount, limited to 0..1.
    double before[5];
    for (int i = 0; i < 5; ++i)
        before[i] = page.GetBrighteningBand(i);
    // The provider stands in for the keyboard, and the high bit means "held down". It is not tied
    // to this page, so it has to be reset below, or the key would seem held in later tests too.
    orquil::widgets::SetKeyStateProvider([](int key) -> SHORT { return key == 'A' ? SHORT(0x8000) : SHORT(0); });
    send({0, 0, 0, 0});
    // With the key held, the level 128 no longer weights the bands. Each one gains 0.3 on its
    // value at the start of the drag.
    send({1, 0, 128, 30});
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(page.GetBrighteningBand(i), std::min(1.0, before[i] + 0.3), 1e-12) << i;
    // This asks for 5.0 above the starting values, so each band must stop at 1.
    send({1, 0, 128, 500});
    orquil::widgets::SetKeyStateProvider({});
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(page.GetBrighteningBand(i), 1.0);

    // A double click asks for the automatic curve at that tone: with an analysis the master
    // follows and the curve is automatic again.
    ASSERT_TRUE(Render(page).IsValid());
    page.OnPageMessage(kLightCurveResetBrightening, 40, 0);
    EXPECT_EQ(page.GetAutoBrightening(), 1);
}

// Builds a tool event as the picture view would report it. x and y are fractions of the picture,
// so values outside 0 to 1 miss it. The pixel points are fixed at (100, 100); a test that needs a
// drag distance moves only `point`.
DragEvent PictureEvent(int kind, double x, double y, std::uint32_t keys, int wheel = 0)
{
    DragEvent event;
    event.kind = kind;
    event.pressX = x;
    event.pressY = y;
    event.x = x;
    event.y = y;
    event.pressPoint = POINT{100, 100};
    event.point = POINT{100, 100};
    event.keyFlags = keys;
    event.wheelDelta = wheel;
    return event;
}

TEST_F(Lighting, ClicksOnThePictureAimAtTheTonesThere)
{
    // Before an analysis nothing is known of the picture's tones.
    CLCESimple2Dlg simple;
    PageInfo info;
    simple.AttachManager(info, &host);
    // A fifth of the width is column 6 of 32, inside the dark half.
    DragEvent click = PictureEvent(DoubleClicked, 0.2, 0.5, MK_LBUTTON);
    simple.OnToolNotify(CDragTool::kReport, &click);
    EXPECT_EQ(simple.GetShadows(), 0);
    ASSERT_TRUE(Render(simple).IsValid());
    simple.OnToolNotify(CDragTool::kReport, &click);
    // How the click is divided among the three sliders depends on the tone found, so only their
    // sum is checked.
    EXPECT_GT(simple.GetShadows() + simple.GetMidtones() + simple.GetHighlights(), 0);
    // Outside the picture: ignored.
    simple.SetValues(0, 0, 0);
    DragEvent outside = PictureEvent(DoubleClicked, 7.0, -3.0, MK_LBUTTON);
    simple.OnToolNotify(CDragTool::kReport, &outside);
    EXPECT_EQ(simple.GetShadows(), 0);

    // The equaliser: a drag upward raises the bands around the local tone there, 30 pixels up
    // giving 0.3 at its centre.
    CLCEToneEQDlg eq;
    eq.AttachManager(info, &host);
    ASSERT_TRUE(Render(eq).IsValid());
    DragEvent start = PictureEvent(DragStarted, 0.2, 0.5, MK_LBUTTON);
    DragEvent drag = PictureEvent(Dragging, 0.2, 0.5, MK_LBUTTON);
    // From 100 up to 70 is 30 pixels, as screen y grows downward.
    drag.point.y = 70;
    // The start must be reported first, because the drag is measured against the bands as they
    // were then.
    eq.OnToolNotify(CDragTool::kReport, &start);
    eq.OnToolNotify(CDragTool::kReport, &drag);
    double largest = 0;
    for (int i = 0; i < eq.GetBandCount(); ++i)
        largest = std::max(largest, eq.GetBrighteningBand(i));
    EXPECT_GT(largest, 0.2);
    // The full 0.3 is reached only at the tone itself. A band whose centre lies beside it gets
    // less, so the largest may fall below but not above.
    EXPECT_LE(largest, 0.3);
    EXPECT_EQ(eq.GetAutoBrightening(), 0);

    // The light curves: a wheel turn over the dark half bends the brightening curve by hand.
    CLCELightCurveDlg curves;
    curves.AttachManager(info, &host);
    ASSERT_TRUE(curves.Create(nullptr));
    ASSERT_TRUE(Render(curves).IsValid());
    // Delivers what the render posted before the curve is copied, so that the later difference
    // comes from the wheel and not from the analysis.
    QCoreApplication::sendPostedEvents();
    const auto before = curves.GetModel().Brightening();
    DragEvent wheel = PictureEvent(WheelTurned, 0.2, 0.5, 0, 120);
    curves.OnToolNotify(CDragTool::kReport, &wheel);
    EXPECT_EQ(curves.GetAutoBrightening(), 0);
    EXPECT_NE(curves.GetModel().Brightening(), before);
}

} // namespace

// Every page of the sheet must be reproducible from its operation name and parameter text alone,
// since a replay has nothing else to go by. The settings differ from page to page, so a mix-up
// would show.
TEST_F(Lighting, EachPagesStepsReplayOnItsOwnPage)
{
    auto sheet = MakeToolSheet(u"LCE", -1, 40, &host);
    ASSERT_TRUE(sheet);
    std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
    auto* lighting = dynamic_cast<CLCEDlg*>(sheet.get());
    ASSERT_TRUE(lighting);
    lighting->GetSimplePage()->SetValues(30, 10, -20);
    lighting->GetToneEQPage()->SetXMLParameterString(
        PresetEntry{orquil::test::ParameterText(u"LCE", {{u"NumToneBands", 7}, {u"AutoBrigthening", 0},
                                                         {u"BrightenBand1", 80}, {u"BrightenBand2", 80},
                                                         {u"BrightenBand3", 60}, {u"Brightening", 60}}),
                    {}},
        0);
    lighting->GetLightCurvesPage()->SetXMLParameterString(PresetEntry{CurveText(1, 30, 256, 1.75), {}}, 0);
    // The operation name is not enough to identify a page: the first two share "LCE", and only the
    // light curves page has its own.
    struct Case {
        CTabFilterPage* page;
        const char16_t* pageClass;
        const char16_t* operation;
    } cases[] = {{lighting->GetSimplePage(), u"CLCESimple2Dlg", u"LCE"},
                 {lighting->GetToneEQPage(), u"CLCEToneEQDlg", u"LCE"},
                 {lighting->GetLightCurvesPage(), u"CLCELightCurveDlg", u"Light Curves"}};
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Class name and parameter text are those of the active page, so the tab has to be
        // selected before they are read.
        sheet->SelectPageIndex(i);
        EXPECT_EQ(sheet->GetPageClassName(), c.pageClass);
        EXPECT_EQ(OperationNameForPage(sheet->GetPageClassName(), sheet->GetEffectNumber()), c.operation);
        const std::u16string text = TextOf(*c.page);
        const CDIBPtr expected = Render(*c.page, 1);
        ASSERT_TRUE(expected.IsValid());
        // If the page left the picture unchanged, the byte comparison below would also pass for a
        // replay that did nothing.
        ASSERT_FALSE(SameBytes(expected, host.image));

        // Both "LCE" texts come back under one name: each replays on the page that wrote it.
        auto replay = MakeFilterPage(c.operation, text, host);
        ASSERT_TRUE(replay);
        EXPECT_EQ(replay->GetPageClassName(), c.pageClass);
        // The replayed page must write the same text again; a value lost or rounded in reading
        // would show here.
        EXPECT_EQ(replay->GetParameterText(), text);
        SheetRenderRequest request;
        // The expected picture was a final render, so the replay must not be a preview either.
        request.preview = 0;
        const CDIBPtr replayed = replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request);
        ASSERT_TRUE(replayed.IsValid());
        EXPECT_TRUE(SameBytes(replayed, expected));
    }
}
