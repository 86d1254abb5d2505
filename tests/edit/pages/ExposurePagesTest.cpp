// The exposure pages against the recording host over small made pictures: their texts, factory
// presets, captions, the clipping-warning rule and what their renders do.

#include "edit/pages/CPresetControlsDialog.h"
#include "edit/pages/AdvancedColorPages.h"
#include "edit/pages/ColorPages.h"
#include "edit/pages/CurvesPage.h"
#include "edit/pages/ExposurePages.h"
#include "edit/pages/LevelsPage.h"
#include "edit/pages/LightingPages.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/TemperaturePage.h"

#include "PagesTestSupport.h"
#include "platform/base/Text.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using orquil::test::FakeHost;
using orquil::test::MakePicture;
using orquil::test::MakeRamp;
using orquil::test::SameBytes;

// Keeps what a page hands out in two lists with matching indexes, so the announced byte count can
// be checked against the text it came with. The callback passes the name first, while a
// PresetEntry begins with the text.
class Collect : public IDefaultConfigListSet {
public:
    void AddDefaultConfig(const std::u16string& name, int byteCount, const std::u16string& text) override
    {
        entries.push_back({text, name});
        bytes.push_back(byteCount);
    }
    std::vector<PresetEntry> entries;
    std::vector<int> bytes;
};

std::u16string ReadFixture(const std::string& name)
{
    // Opened as binary so that line ends inside the text arrive unchanged. A file that can't be
    // opened yields an empty string, which then fails the comparison with a preset that has text.
    std::ifstream in(std::string(ORQUIL_TEST_DATA_DIR) + "/pages/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    // Trailing line ends belong to the file and not to the preset, so they are dropped before the
    // byte-for-byte comparison.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    return orquil::text::Utf8ToUtf16(bytes);
}

// Matches the complete name element, so the same word elsewhere in the text is left alone. A text
// without that element comes back unchanged, which lets the caller pass texts that already carry
// the new name.
std::u16string ReplaceCommand(std::u16string text, const std::u16string& from, const std::u16string& to)
{
    const std::u16string tag = u"<name>" + from + u"</name>";
    if (const std::size_t at = text.find(tag); at != std::u16string::npos)
        text.replace(at, tag.size(), u"<name>" + to + u"</name>");
    return text;
}

// Describes one page for the table-driven tests. The name is the command name the page writes into
// its texts, not a class name, and the fixtures stand in the order in which the page hands out its
// presets. Use make for a new page each time, so no state leaks from one text to the next.
struct PageCase {
    const char* name;
    std::function<std::unique_ptr<CTabFilterPage>()> make;
    std::vector<std::string> presetFixtures;
    /// The page writes what a preset leaves out (the curve control's size): its second write
    /// repeats its first.
    bool writesMore = false;
    /// The page answers TRUE though it hands no preset.
    bool answersWithoutPresets = false;
};

// Two rows carry the name LCE, because two different pages write that command name. The second of
// them has no presets yet answers TRUE. A new page belongs here to be covered by the preset,
// round-trip and bad-text tests together.
std::vector<PageCase> AllPages()
{
    return {
        {"ExposureAuto", [] { return std::make_unique<CExposureAutoDlg>(); }, {"ExposureAuto-0.xml"}},
        {"ExposureBrightness", [] { return std::make_unique<CExposureBrightnessDlg>(); },
         {"ExposureBrightness-0.xml", "ExposureBrightness-1.xml"}},
        {"ExposureLevels", [] { return std::make_unique<CExposureLevelsDlg>(); },
         {"ExposureLevels-0.xml", "ExposureLevels-1.xml", "ExposureLevels-2.xml"}},
        {"ColorAuto", [] { return std::make_unique<CColorAutoDlg>(); }, {"ColorAuto-0.xml", "ColorAuto-1.xml"}},
        {"Hue", [] { return std::make_unique<CColorHSLDlg>(); }, {"Hue-0.xml", "Hue-1.xml", "Hue-2.xml"}},
        {"ColorCast", [] { return std::make_unique<CColorCastDlg>(); }, {"ColorCast-0.xml"}},
        {"ChannelMixer", [] { return std::make_unique<CChannelMixerDlg>(); }, {"ChannelMixer-0.xml"}},
        {"Split Tone", [] { return std::make_unique<CSplitToneDlg>(); }, {}},
        {"Curves", [] { return std::make_unique<CCurvesDlg>(); }, {"Curves-0.xml"}, true},
        {"LCE", [] { return std::make_unique<CLCESimple2Dlg>(); }, {"LCE-0.xml", "LCE-1.xml", "LCE-2.xml"}, true},
        {"LCE", [] { return std::make_unique<CLCEToneEQDlg>(); }, {}, false, true},
        {"Light Curves", [] { return std::make_unique<CLCELightCurveDlg>(); }, {"LightCurves-0.xml"}, true},
        {"ColorTemperature", [] { return std::make_unique<CColorTemperatureDlg>(); }, {"ColorTemperature-0.xml"}, true},
        {"Advanced Color - Standard", [] { return std::make_unique<CAdvancedColorNewDlg>(); }, {}},
        {"Advanced HSL", [] { return std::make_unique<CAdvancedColorOldDlg>(); }, {}},
    };
}

class PageTexts : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::EnsurePagesBundle(); }
};

TEST_F(PageTexts, FactoryPresetsAreTheStoredTextsByteForByte)
{
    for (const PageCase& c : AllPages()) {
        SCOPED_TRACE(c.name);
        // The page is neither created as a window nor attached to a host here, so handing out
        // presets must work on a page that has just been constructed.
        auto page = c.make();
        Collect list;
        // A page without factory presets answers that it has none.
        EXPECT_EQ(page->StoreParameters(list) != FALSE, !c.presetFixtures.empty() || c.answersWithoutPresets);
        // Has to stop the test on a mismatch, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ(list.entries.size(), c.presetFixtures.size());
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            EXPECT_EQ(list.entries[i].text, ReadFixture(c.presetFixtures[i]));
            // The count is in bytes of UTF-16 including the terminating zero: a text of 300 units
            // is announced as 602.
            EXPECT_EQ(list.bytes[i], static_cast<int>((list.entries[i].text.size() + 1) * 2));
        }
    }
}

TEST_F(PageTexts, WriteReadWriteGivesTheSameTextInEveryLocale)
{
    // German writes a decimal comma, so a number formatted or parsed through the C locale would
    // turn 1.5 into 1,5 and break the text. Where the locale is not installed, setlocale returns
    // null and changes nothing, so that pass repeats the C locale and the trace says so.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        const char* set = std::setlocale(LC_ALL, locale);
        for (const PageCase& c : AllPages()) {
            SCOPED_TRACE(std::string(c.name) + " " + locale + (set ? "" : " (locale missing)"));
            auto page = c.make();
            Collect list;
            page->StoreParameters(list);
            // The page's own opening text joins the presets, so pages without factory presets are
            // put through the round trip as well.
            PresetEntry own;
            page->GetXMLParameterString(own.text);
            list.entries.push_back(own);
            for (const PresetEntry& preset : list.entries) {
                auto other = c.make();
                other->SetXMLParameterString(preset, 0);
                std::u16string again;
                other->GetXMLParameterString(again);
                // These pages add values that a preset leaves out, so the first rewrite may differ
                // from the preset. What must hold is that it settles: a third page that reads the
                // second text writes it again unchanged.
                if (c.writesMore) {
                    auto third = c.make();
                    third->SetXMLParameterString(PresetEntry{again, {}}, 0);
                    std::u16string once_more;
                    third->GetXMLParameterString(once_more);
                    EXPECT_EQ(once_more, again);
                    continue;
                }
                // The one preset written under another command name reads back under the page's own.
                const std::u16string expected = c.name == std::string("ChannelMixer")
                                                    ? ReplaceCommand(preset.text, u"ColorRGB", u"ChannelMixer")
                                                    : preset.text;
                EXPECT_EQ(again, expected);
            }
        }
        // The locale belongs to the whole process, so it is put back before the next pass and for
        // the tests that follow.
        std::setlocale(LC_ALL, "C");
    }
}

// Every page is given every text, including those that name another page's command. Whatever it
// makes of the values, it must still write its own command name afterwards.
TEST_F(PageTexts, BadTextsFallBackToDefaultsWithoutHarm)
{
    const std::u16string texts[] = {
        u"",
        u"<not xml",
        u"<?xml version=\"1.0\"?><command><name>ExposureBrightness</name></command>",
        u"<?xml version=\"1.0\"?><command><name>ExposureBrightness</name><parameters><int id=\"Brightness\">9999"
        u"</int><int id=\"Contrast\">-2147483648</int><int id=\"FillLight\">NaN</int></parameters></command>",
        u"<?xml version=\"1.0\"?><command><name>ExposureAuto</name><parameters><int id=\"Strength\">0</int>"
        u"<int id=\"Levels\">7</int><float id=\"Strength\">1e300</float></parameters></command>",
    };
    for (const PageCase& c : AllPages()) {
        for (const std::u16string& text : texts) {
            auto page = c.make();
            page->SetXMLParameterString(PresetEntry{text, u"x"}, 0);
            std::u16string written;
            page->GetXMLParameterString(written);
            // The name is widened character by character, which is right only for ASCII. Keep the
            // names in the table to that.
            EXPECT_NE(written.find(u"<name>" + std::u16string(c.name, c.name + std::strlen(c.name)) + u"</name>"),
                      std::u16string::npos);
        }
    }
    CExposureBrightnessDlg brightness;
    brightness.SetXMLParameterString(PresetEntry{texts[3], u""}, 0);
    // Numbers beyond the limits go to the nearest one, 9999 to 100 and the lowest 32-bit integer
    // to -100, while text that is no number counts as 0.
    EXPECT_EQ(brightness.GetBrightness(), 100);
    EXPECT_EQ(brightness.GetContrast(), -100);
    EXPECT_EQ(brightness.GetFillLight(), 0);
    CExposureAutoDlg automatic;
    automatic.SetXMLParameterString(PresetEntry{texts[4], u""}, 0);
    // Strength 0 is raised to the minimum of 1, and the float of 1e300 that reuses the same id
    // does not change that. Levels 7 is brought down to 2, the highest method.
    EXPECT_EQ(automatic.GetStrength(), 1);
    EXPECT_EQ(automatic.GetMethod(), 2);
}

TEST(ExposureRules, StrengthToClipAndTheClippingWarning)
{
    struct Clip {
        int strength;
        double clip;
    } clips[] = {{1, 0.01}, {20, 0.105}, {51, 0.26}, {100, 2.18}};
    // The curve has two slopes. Up to 51 a step adds about 0.005, as 0.105 at 20 and 0.26 at 51
    // show. Above that it climbs far faster, to 2.18 at 100.
    for (const Clip& c : clips)
        EXPECT_NEAR(orquil::pages::StrengthToClip(c.strength), c.clip, 0.005) << c.strength;

    struct Warn {
        int preview, key, pageSwitch, warning;
    } warns[] = {{1, 0, 0, 0}, {1, 1, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (const Warn& w : warns) {
        RenderRequest request;
        request.preview = w.preview;
        request.clippingWarning = w.key;
        // The key and the page's switch cancel each other: the warning shows when exactly one of
        // them is on, so holding the key while the switch is on hides it. Outside a preview it
        // stays off, so it cannot get into a final picture.
        EXPECT_EQ(orquil::pages::ExposureClipWarning(request, w.pageSwitch), w.warning)
            << w.preview << w.key << w.pageSwitch;
    }
}

class ExposurePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = MakeRamp(24, 16);
    }
    // Creates the page first and attaches it afterwards. The test that counts the previews asked
    // for on opening can't use this helper, because it needs the host in place before Create.
    template <class Page> void Attach(Page& page)
    {
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    CDIBPtr Render(CTabFilterPage& page, const CDIBPtr& source, int preview = 1)
    {
        CDIBPtr out;
        RenderRequest request;
        request.preview = preview;
        // A refused render becomes an empty pointer, so tests tell refusal from success by IsValid
        // alone.
        if (!page.RenderFilteredImage(source, out, source->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    FakeHost host;
};

TEST_F(ExposurePage, TheBrightnessCaptionShowsStops)
{
    CExposureBrightnessDlg page;
    Attach(page);
    struct Case {
        int brightness;
        const char16_t* ending;
    } cases[] = {{33, u"= +0.99 eV"}, {-100, u"= -3.00 eV"}, {0, u"= +0.00 eV"}, {100, u"= +3.00 eV"}};
    for (const Case& c : cases) {
        // The full travel of 100 stands for three stops, so 33 shows 33 x 3 / 100 = 0.99. Zero
        // carries a plus sign too.
        page.SetValues(c.brightness, 0, 0);
        const std::u16string caption = page.BrightnessCaption();
        const std::u16string ending(c.ending);
        // Just the ending is compared, which leaves the wording in front of it free. The length
        // check keeps the subtraction below from wrapping round when the caption is too short.
        ASSERT_GE(caption.size(), ending.size());
        EXPECT_EQ(caption.substr(caption.size() - ending.size()), ending);
    }
}

TEST_F(ExposurePage, SlidersDriveApplyAndThePreview)
{
    CExposureBrightnessDlg page;
    Attach(page);
    EXPECT_FALSE(page.CanApply());
    // Drops the previews asked for while attaching, so the count below belongs to the loaded text
    // alone.
    host.previews.clear();
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>ExposureBrightness</name>"
                                           u"<parameters><int id=\"FillLight\">12</int></parameters></command>",
                                           u""},
                               0);
    // The text names the fill light alone. One value away from neutral is enough to allow
    // applying, and the load asks for exactly one preview.
    EXPECT_TRUE(page.CanApply());
    ASSERT_EQ(host.previews.size(), 1u);
    EXPECT_EQ(host.previews[0].always, 0);
    EXPECT_EQ(host.previews[0].clearSecondary, 1);
    page.ResetAfterApply();
    EXPECT_FALSE(page.CanApply());
}

TEST_F(ExposurePage, NeutralSettingsKeepThePictureAndBrighteningLiftsIt)
{
    CExposureBrightnessDlg page;
    Attach(page);
    // Neutral settings still count as a successful render: the page hands back a picture with
    // equal bytes instead of refusing.
    const CDIBPtr neutral = Render(page, host.image);
    ASSERT_TRUE(neutral.IsValid());
    EXPECT_TRUE(SameBytes(neutral, host.image));
    page.SetValues(50, 0, 0);
    const CDIBPtr brighter = Render(page, host.image);
    ASSERT_TRUE(brighter.IsValid());
    // Pixels take three bytes here, so byte 30 is the first channel of pixel 10 in the row.
    EXPECT_GT(brighter->GetScanLine(5)[30], host.image->GetScanLine(5)[30]);
    // The automatic values were found on the first render: one stop is 33.
    ASSERT_TRUE(page.HasAutoValues());
    // Replaces the values found by the render with a known one, so the result does not depend on
    // the picture: one stop is a third of the travel of 100, in whole steps 33.
    page.SetAutoValues(1.0, 0);
    page.ApplyAutoExposure();
    EXPECT_EQ(page.GetBrightness(), 33);
}

TEST_F(ExposurePage, TheBrightnessPageAsksForItsPreviewAndOffersResetWithTheExtendedControls)
{
    auto button = [](CTabFilterPage& page, int id) -> QAbstractButton* {
        // Buttons are found by their controlId property, so the search does not depend on captions
        // or on the layout. A missing button gives null.
        for (QAbstractButton* each : page.findChildren<QAbstractButton*>())
            if (each->property("controlId").toInt() == id)
                return each;
        return nullptr;
    };
    for (int extended : {1, 0}) {
        SCOPED_TRACE(extended);
        CExposureBrightnessDlg page;
        page.SetExtendedControls(extended);
        PageInfo info;
        // Attached before Create, unlike in the Attach helper, so that the preview asked for
        // during creation reaches the host and can be counted.
        page.AttachManager(info, &host);
        host.previews.clear();
        ASSERT_TRUE(page.Create(nullptr));
        // Opening the page asks for the preview whose first render finds the automatic values.
        EXPECT_EQ(host.previews.size(), 1u);
        QAbstractButton* automatic = button(page, CExposureBrightnessDlg::kAutoId);
        ASSERT_NE(automatic, nullptr);
        EXPECT_EQ(automatic->toolTip().toStdU16String(), orquil::pages::PageString(27215));
        QAbstractButton* reset = button(page, CExposureBrightnessDlg::kResetId);
        ASSERT_NE(reset, nullptr);
        // The page is never shown, so isVisible would be false for both settings. isVisibleTo asks
        // whether the button would appear if the page did.
        EXPECT_EQ(reset->isVisibleTo(&page), extended != 0);
        EXPECT_EQ(button(page, CExposureBrightnessDlg::kWarningId)->isVisibleTo(&page), extended != 0);
        if (!extended)
            continue;
        page.SetValues(40, -20, 10);
        // Setting the values may have asked for previews of its own. Clearing here ties the one
        // expected below to the reset click.
        host.previews.clear();
        reset->click();
        EXPECT_EQ(page.GetBrightness(), 0);
        EXPECT_EQ(page.GetContrast(), 0);
        EXPECT_EQ(page.GetFillLight(), 0);
        EXPECT_FALSE(page.CanApply());
        EXPECT_FALSE(host.previews.empty());
    }
}

TEST_F(ExposurePage, SixteenBitPicturesKeepTheirDepth)
{
    CExposureBrightnessDlg page;
    Attach(page);
    const CDIBPtr wide = MakeRamp(12, 8, 64);
    const CDIBPtr neutral = Render(page, wide);
    ASSERT_TRUE(neutral.IsValid());
    // A 64-bit pixel is four 16-bit channels. Equal bytes on top of the equal depth show that the
    // neutral path does not pass through 8 bits and lose the low half.
    EXPECT_EQ(neutral->GetBitCount(), 64);
    EXPECT_TRUE(SameBytes(neutral, wide));
}

TEST_F(ExposurePage, AutomaticMethodsStretchTheTones)
{
    CExposureAutoDlg page;
    Attach(page);
    // Measures the distance between the darkest and the brightest byte over all three channels. It
    // reads width x 3 bytes a row, so it fits 24-bit pictures and leaves out any padding at the
    // row's end.
    const auto spread = [](const CDIBPtr& image) {
        int low = 255, high = 0;
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth() * 3; ++x) {
                low = std::min<int>(low, image->GetScanLine(y)[x]);
                high = std::max<int>(high, image->GetScanLine(y)[x]);
            }
        return high - low;
    };
    const int before = spread(host.image);
    for (int method : {0, 1, 2}) {
        page.SetMethod(method);
        const CDIBPtr out = Render(page, host.image);
        ASSERT_TRUE(out.IsValid()) << method;
        EXPECT_GT(spread(out), before) << method;
    }
    // Without a histogram from the host there is nothing to render.
    page.SetHost(nullptr);
    EXPECT_FALSE(Render(page, host.image).IsValid());
}

TEST_F(ExposurePage, AGreyPictureDisablesTheColourMethod)
{
    CExposureAutoDlg page;
    // The 8-bit picture goes in before the page is attached, and OnImageChanged then makes the
    // page look at it. With the colour method switched off the choice has to rest on one that
    // still works, here method 1.
    host.image = MakeRamp(8, 8, 8);
    Attach(page);
    page.OnImageChanged();
    EXPECT_FALSE(page.IsColorMethodEnabled());
    EXPECT_EQ(page.GetMethod(), 1);
    ASSERT_TRUE(Render(page, host.image).IsValid());
    page.ResetToDefaults();
    EXPECT_EQ(page.GetStrength(), 20);
}

} // namespace
