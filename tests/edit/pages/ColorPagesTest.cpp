// The colour sheet's automatic colour page: its text, presets, and a render that now corrects.

#include "edit/pages/ColorPages.h"
#include "edit/pages/ToolSheets.h"
#include "imaging/filters/adjust/CColorCast.h"
#include "ui/sliders/CFancySlider.h"

#include "PagesTestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using orquil::test::MakePicture;
using orquil::test::SameBytes;

// Drives the colour pages with small computed pictures and a fake host, and judges them by output
// bytes, slider values and parameter text. Settings reach a page through setters, XML text or
// messages; RenderFilteredImage then builds a new picture from a source, and the fake host's
// previews list shows which calls asked for a redraw. Tests that build a page call
// EnsurePagesBundle first. Picture bytes run blue, green, red, while a COLORREF keeps red in its
// low byte, so many expectations list the same colour in opposite orders.
class ColorAuto : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // A bluish cast over middle tones: every channel has room to stretch.
        host.image = MakePicture(20, 14, [](int x, int y, BYTE* p) {
            // Over the 20 by 14 picture blue runs from 120 to 177, green from 70 to 122 and red
            // from 50 to 114, so no value wraps when cast to BYTE and none sits at 0 or 255.
            p[0] = static_cast<BYTE>(120 + x * 3);
            p[1] = static_cast<BYTE>(70 + y * 4);
            p[2] = static_cast<BYTE>(50 + (x + y) * 2);
        });
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    // Renders the whole picture with default request settings. A refused render comes back as an
    // empty pointer, which lets a test tell a refusal from an unchanged picture.
    CDIBPtr Render()
    {
        CDIBPtr out;
        RenderRequest request;
        if (!page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    // Declared before the page because members are destroyed in reverse order: the page, which was
    // handed this host's address, goes first.
    orquil::test::FakeHost host;
    CColorAutoDlg page;
};

// Covers three outcomes: a real correction at the default strength, a valid but byte-identical
// result at strength 0, and no result at all once the host is taken away.
TEST_F(ColorAuto, TheRenderChangesThePictureExceptAtStrengthZero)
{
    // A separate copy is needed to show that rendering leaves the source alone; comparing
    // host.image with itself would prove nothing.
    const CDIBPtr before = CDIBFactory::Acquire()->CopyDIB(host.image);
    const CDIBPtr corrected = Render();
    ASSERT_TRUE(corrected.IsValid());
    EXPECT_FALSE(SameBytes(corrected, host.image));
    EXPECT_TRUE(SameBytes(host.image, before));

    page.SetStrength(0);
    const CDIBPtr kept = Render();
    ASSERT_TRUE(kept.IsValid());
    EXPECT_TRUE(SameBytes(kept, host.image));

    page.SetHost(nullptr);
    EXPECT_FALSE(Render().IsValid());
}

// Loads a strength from text, reads it back through the getter, then writes the text again. Values
// are held to 0 through 400, so 401 becomes 400 and -3 becomes 0, and the written text must carry
// the held value instead of the one that was read.
TEST_F(ColorAuto, StrengthTravelsInItsTextUpTo400)
{
    struct Case {
        const char16_t* value;
        int strength;
    } cases[] = {{u"400", 400}, {u"401", 400}, {u"-3", 0}, {u"55", 55}};
    for (const Case& c : cases) {
        page.SetXMLParameterString(PresetEntry{std::u16string(u"<?xml version=\"1.0\"?><command><name>ColorAuto</name>"
                                                              u"<parameters><int id=\"Strength\">") +
                                                   c.value + u"</int></parameters></command>",
                                               u""},
                                   0);
        EXPECT_EQ(page.GetStrength(), c.strength);
        std::u16string text;
        page.GetXMLParameterString(text);
        const std::string number = std::to_string(c.strength);
        EXPECT_NE(text.find(u">" + std::u16string(number.begin(), number.end()) + u"<"), std::u16string::npos);
    }
    // The last case left the strength at 55, so reading 20 here shows that the reset really
    // restored the default.
    page.ResetToDefaults();
    EXPECT_EQ(page.GetStrength(), 20);
}

// Counts the pages a sheet gets for a format and a choice. Choice -1 asks for the full set: format
// 40 gives five pages and format 48 four, and the one that drops out is choice 9, which gives one
// page for 40 and none for 48. A sheet without pages is still an object, not null.
TEST(ColorSheet, TheAutomaticPageSuitsEightBitColourOnly)
{
    orquil::test::EnsurePagesBundle();
    orquil::test::FakeHost host;
    struct Case {
        int format, choice, pages;
        bool made;
    } cases[] = {{40, 9, 1, true},  {40, -1, 5, true},  {48, 9, 0, true},  {48, -1, 4, true},
                 {72, -1, 0, true}, {40, 10, 0, true},  {40, 11, 1, true}, {40, 6, 1, true}};
    for (const Case& c : cases) {
        auto sheet = MakeToolSheet(u"COLOR", c.choice, c.format, &host);
        ASSERT_EQ(sheet != nullptr, c.made) << c.format << " " << c.choice;
        if (sheet) {
            EXPECT_EQ(sheet->GetPageCount(), c.pages) << c.format << " " << c.choice;
        }
    }
}


// Shares a host and a picture but no page, since each test here builds its own page type and
// decides itself whether to attach the host.
class ColorSliderPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // Blue spans 30 to 195, green falls from 200 to 92 and red stays within 90 to 189, so the
        // casts do not wrap and the picture is clearly coloured.
        host.image = MakePicture(12, 10, [](int x, int y, BYTE* p) {
            p[0] = static_cast<BYTE>(30 + x * 15);
            p[1] = static_cast<BYTE>(200 - y * 12);
            p[2] = static_cast<BYTE>(90 + (x * y) % 100);
        });
    }
    // Takes the source as a parameter so that the result of one render can be fed into the next,
    // as happens when an effect is applied twice.
    static CDIBPtr Render(CTabFilterPage& page, const CDIBPtr& source)
    {
        CDIBPtr out;
        RenderRequest request;
        if (!page.RenderFilteredImage(source, out, source->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    orquil::test::FakeHost host;
};

// After an apply the sliders move to 30, 59 and 11, which add up to 100. A grey pixel therefore
// keeps its value: 150 gives 45 + 88.5 + 16.5 = 150. If they went to 0 instead, the second render
// would turn the already grey picture black.
TEST_F(ColorSliderPages, AfterApplyTheMixerKeepsAGreyMixSoASecondApplyChangesNothing)
{
    CChannelMixerDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.SetSliderValue(0, 80);
    page.SetSliderValue(1, 10);
    page.SetSliderValue(2, 10);
    const CDIBPtr first = Render(page, host.image);
    ASSERT_TRUE(first.IsValid());
    // Emptied so that the count below covers ResetAfterApply alone, which must ask for exactly one
    // preview.
    host.previews.clear();
    page.ResetAfterApply();
    EXPECT_EQ(host.previews.size(), 1u);
    EXPECT_EQ(page.GetSliderValue(0), 30);
    EXPECT_EQ(page.GetSliderValue(1), 59);
    EXPECT_EQ(page.GetSliderValue(2), 11);
    EXPECT_EQ(page.GetSliderValue(3), 0);
    const CDIBPtr second = Render(page, first);
    ASSERT_TRUE(second.IsValid());
    EXPECT_TRUE(SameBytes(second, first)); // grey in, the same grey out: nothing blackens
    host.previews.clear();
    // Moves a slider away from its resting value so the reset has something to undo. Neither this
    // setter nor ResetToDefaults may ask for a preview, unlike ResetAfterApply above.
    page.SetSliderValue(0, 5);
    page.ResetToDefaults();
    EXPECT_EQ(page.GetSliderValue(0), 30);
    EXPECT_TRUE(host.previews.empty());
}

// Hue and balance alone colour nothing, so the page stays unable to apply until a saturation is
// raised. The loaded text also checks limits: hue 360 is accepted as it stands, while balance -80
// is held to -50. The page is never attached to the host, and still renders.
TEST_F(ColorSliderPages, SplitToneNeedsASaturationToApply)
{
    CSplitToneDlg page;
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>Split Tone</name><parameters>"
                                           u"<int id=\"HighlightsHue\">360</int><int id=\"Balance\">-80</int>"
                                           u"</parameters></command>",
                                           u""},
                               0);
    EXPECT_TRUE(host.previews.empty()); // no host yet, no render asked
    EXPECT_EQ(page.GetSliderValue(0), 360);
    EXPECT_EQ(page.GetSliderValue(4), -50);
    EXPECT_FALSE(page.CanApply());
    page.SetSliderValue(3, 40);
    EXPECT_TRUE(page.CanApply());
    const CDIBPtr toned = Render(page, host.image);
    ASSERT_TRUE(toned.IsValid());
    EXPECT_FALSE(SameBytes(toned, host.image));
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_NE(text.find(u"<int id=\"HighlightsHue\">360</int>"), std::u16string::npos);
}

} // namespace

namespace {

// Checks the slider-to-table conversion first, then how many passes a render takes: one for a hue
// shift alone, two once slider 4 is moved as well.
TEST(ColorHSL, SlidersBecomeFilterTablesAndChannelScalesAddAPass)
{
    orquil::test::EnsurePagesBundle();
    struct Case {
        // The scale is 128/100 with the fraction cut off towards zero: 50 gives 64, 1 gives 1 from
        // 1.28, and -3 gives -3 from -3.84, where rounding would have given -4.
        int slider, table;
    } cases[] = {{1, 1}, {-1, -1}, {100, 128}, {-100, -128}, {50, 64}, {-3, -3}};
    for (const Case& c : cases)
        EXPECT_EQ(CColorHSLDlg::TableValue(c.slider), c.table) << c.slider;

    orquil::test::FakeHost host;
    CColorHSLDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    const CDIBPtr picture = MakePicture(10, 6, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(40 + x * 20);
        p[1] = static_cast<BYTE>(120 + y * 10);
        p[2] = static_cast<BYTE>(200 - x * 10);
    });
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>Hue</name><parameters>"
                                           u"<int id=\"Hue\">50</int></parameters></command>",
                                           u""},
                               0);
    EXPECT_TRUE(page.CanApply());
    CDIBPtr out;
    RenderRequest request;
    ASSERT_TRUE(page.RenderFilteredImage(picture, out, picture->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(page.GetLastPasses(), 1);
    EXPECT_FALSE(SameBytes(out, picture));
    page.SetSliderValue(4, 20);
    request.highQuality = 2;
    ASSERT_TRUE(page.RenderFilteredImage(picture, out, picture->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(page.GetLastPasses(), 2);
    // Applying puts the sliders back to neutral, so the same adjustment cannot be applied a second
    // time by accident.
    page.ResetAfterApply();
    EXPECT_FALSE(page.CanApply());
}

} // namespace

namespace {

// The page keeps two strips, the plain spectrum and the spectrum after the current settings.
// Loading new settings must change the second and leave the first equal to a freshly made strip.
TEST(ColorHSL, TheStripsShowTheHueSpectrumBeforeAndAfterTheAdjustment)
{
    const CDIBPtr spectrum = orquil::pages::CreateHueStrip(360, 1);
    ASSERT_TRUE(spectrum.IsValid());
    EXPECT_EQ(spectrum->GetBitCount(), 24);
    // At 360 columns there is one column per degree of hue, so 0 is pure red, 120 pure green and
    // 240 pure blue.
    struct Case {
        int column;
        BYTE blue, green, red;
    } cases[] = {{0, 0, 0, 255}, {120, 0, 255, 0}, {240, 255, 0, 0}};
    for (const Case& c : cases) {
        // Three bytes a column, which is why the 24-bit depth is checked before this pointer
        // arithmetic.
        const BYTE* p = spectrum->GetScanLine(0) + 3 * c.column;
        EXPECT_EQ(p[0], c.blue) << c.column;
        EXPECT_EQ(p[1], c.green) << c.column;
        EXPECT_EQ(p[2], c.red) << c.column;
    }
    // A width of zero gives an empty pointer, not a picture without pixels.
    EXPECT_FALSE(orquil::pages::CreateHueStrip(0, 4).IsValid());

    orquil::test::EnsurePagesBundle();
    orquil::test::FakeHost host;
    CColorHSLDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.Create(nullptr);
    ASSERT_TRUE(page.GetStrips().GetSpectrum().IsValid());
    EXPECT_EQ(page.GetStrips().GetSpectrum()->GetWidth(), orquil::pages::HueStripPair::kWidth);
    ASSERT_TRUE(page.GetStrips().GetAdjusted().IsValid());
    // Kept as the neutral reference: the hue shift must move away from it and ResetAfterApply must
    // come back to it exactly.
    const CDIBPtr untouched = page.GetStrips().GetAdjusted();
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>Hue</name><parameters>"
                                           u"<int id=\"Hue\">50</int></parameters></command>",
                                           u""},
                               0);
    ASSERT_TRUE(page.GetStrips().GetAdjusted().IsValid());
    EXPECT_FALSE(SameBytes(page.GetStrips().GetAdjusted(), untouched)) << "the after-strip follows the hue shift";
    EXPECT_TRUE(SameBytes(page.GetStrips().GetSpectrum(), orquil::pages::CreateHueStrip(orquil::pages::HueStripPair::kWidth,
                                                                                 orquil::pages::HueStripPair::kHeight)));
    page.ResetAfterApply();
    EXPECT_TRUE(SameBytes(page.GetStrips().GetAdjusted(), untouched));

    // The channel mixer's after-strip is the spectrum in grey through the same mix as the picture.
    CChannelMixerDlg mixer;
    mixer.AttachManager(info, &host);
    mixer.Create(nullptr);
    // Rendering the page's own spectrum strip as if it were a picture must give the adjusted strip
    // byte for byte, which ties the strip to the real filter.
    const CDIBPtr& mixed = mixer.GetStrips().GetSpectrum();
    ASSERT_TRUE(mixed.IsValid());
    CDIBPtr rendered;
    RenderRequest request;
    ASSERT_TRUE(mixer.RenderFilteredImage(mixed, rendered, mixed->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_TRUE(SameBytes(mixer.GetStrips().GetAdjusted(), rendered));
    // The spectrum starts with pure red, so three equal bytes in this column show that a saturated
    // colour was turned grey.
    const BYTE* red = mixer.GetStrips().GetAdjusted()->GetScanLine(0);
    EXPECT_TRUE(red[0] == red[1] && red[1] == red[2]) << "grey";
    mixer.SetSliderValue(0, 100);
    mixer.SetXMLParameterString(PresetEntry{mixer.TextOf(u"ChannelMixer", {100, 0, 0, 0}), u""}, 0);
    EXPECT_FALSE(SameBytes(mixer.GetStrips().GetAdjusted(), rendered)) << "the after-strip follows the mix";
}

// Follows the hover preview through its states: nothing before a render, a grey picture of one
// channel after it, and nothing again once the image changes. Channels count 1 red, 2 green, 3
// blue, the reverse of the byte order in a pixel.
TEST(ChannelMixer, RestingOnAColourSliderShowsThatChannelAloneInTheBox)
{
    orquil::test::EnsurePagesBundle();
    orquil::test::FakeHost host;
    CChannelMixerDlg page;
    PageInfo info;
    page.AttachManager(info, &host);
    page.Create(nullptr);
    // Blue and green are constant, so the middle of the scaled preview has a known value wherever
    // the scaling samples it. Red climbs from 100 to 217 and stays within a byte.
    const CDIBPtr picture = MakePicture(40, 20, [](int x, int, BYTE* p) {
        p[0] = 10;                              // blue
        p[1] = 120;                             // green
        p[2] = static_cast<BYTE>(100 + x * 3); // red
    });
    // Nothing to show before the first render.
    page.OnPageMessage(kFancySliderMouseMove, 0, 1);
    EXPECT_EQ(page.GetShownChannel(), 0);

    CDIBPtr out;
    RenderRequest request;
    ASSERT_TRUE(page.RenderFilteredImage(picture, out, picture->GetRect(), 1, 1, nullptr, nullptr, request));
    const QRect rect = page.GetPreviewRect();
    ASSERT_TRUE(rect.isValid());
    EXPECT_GT(rect.width(), rect.height()) << "a wide picture gives a wide preview";
    struct Case {
        int channel;
        BYTE grey; // of the preview's middle, the channel's value there
        std::u16string caption;
    } cases[] = {{2, 120, u"Green"}, {3, 10, u"Blue"}};
    for (const Case& c : cases) {
        page.OnPageMessage(kFancySliderMouseMove, 0, c.channel);
        EXPECT_EQ(page.GetShownChannel(), c.channel);
        EXPECT_EQ(page.GetChannelCaption().toStdU16String(), c.caption);
        const CDIBPtr& preview = page.GetChannelPreview(c.channel);
        ASSERT_TRUE(preview.IsValid());
        EXPECT_EQ(preview->GetWidth(), rect.width());
        const BYTE* p = preview->GetScanLine(preview->GetHeight() / 2) + 3 * (preview->GetWidth() / 2);
        EXPECT_NEAR(p[0], c.grey, 2) << c.channel;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
    }
    // The pointer moving over the red slider's track shows red.
    CFancySlider* redSlider = nullptr;
    // Finds the slider among the page's child widgets by its controlId property; the cast leaves a
    // null pointer if the widget is of another type, which the assertion below catches.
    for (QWidget* child : page.findChildren<QWidget*>())
        if (child->property("controlId").toInt() == 26351)
            redSlider = dynamic_cast<CFancySlider*>(child);
    ASSERT_NE(redSlider, nullptr);
    QWidget* track = redSlider->GetBitmapSlider();
    ASSERT_NE(track, nullptr);
    // A move with no button held, as in plain hovering. sendEvent delivers it before returning,
    // and the loop above left channel 3 shown, so a change to 1 comes from this event.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), track->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(track, &move);
    EXPECT_EQ(page.GetShownChannel(), 1);
    EXPECT_EQ(page.GetChannelCaption().toStdU16String(), u"Red");
    // A new picture drops the previews; the next render makes them again.
    page.OnImageChanged();
    EXPECT_FALSE(page.GetChannelPreview(1).IsValid());
    ASSERT_TRUE(page.RenderFilteredImage(picture, out, picture->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_TRUE(page.GetChannelPreview(1).IsValid());
}

// With the starting white reference or with strength 0 the render is an exact copy. After a pick,
// the colour that was picked comes out grey within 3 levels.
TEST(ColorCast, APickedNeutralTurnsGreyAndWhiteOrStrengthZeroChangeNothing)
{
    orquil::test::EnsurePagesBundle();
    orquil::test::FakeHost host;
    CColorCastDlg page;
    page.Create(nullptr);
    PageInfo info;
    page.AttachManager(info, &host);
    const CDIBPtr picture = MakePicture(8, 6, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(90 + x * 5); // a warm cast: little blue, much red
        p[1] = static_cast<BYTE>(130 + y * 5);
        p[2] = static_cast<BYTE>(170 + x * 3);
    });
    const auto render = [&] {
        CDIBPtr out;
        RenderRequest request;
        return page.RenderFilteredImage(picture, out, picture->GetRect(), 1, 1, nullptr, nullptr, request) ? out
                                                                                                           : CDIBPtr();
    };
    const CDIBPtr white = render();
    ASSERT_TRUE(white.IsValid());
    EXPECT_TRUE(SameBytes(white, picture));

    // Code 8 passes a colour without choosing it, so the reference stays white; code 1 below
    // commits the colour.
    BYTE hover[3] = {1, 2, 3};
    page.OnToolNotify(8, hover);
    EXPECT_EQ(page.GetReference(), RGB(255, 255, 255));
    host.previews.clear();
    // Blue, green, red of the picture's pixel at 0, 0. The reference it becomes is RGB(170, 130,
    // 90), and the pick asks for a single preview.
    BYTE pick[3] = {90, 130, 170};
    page.OnToolNotify(1, pick);
    EXPECT_EQ(page.GetReference(), RGB(170, 130, 90));
    EXPECT_EQ(host.previews.size(), 1u);
    const CDIBPtr corrected = render();
    ASSERT_TRUE(corrected.IsValid());
    const BYTE* first = corrected->GetScanLine(0);
    EXPECT_NEAR(first[0], first[2], 3); // the picked pixel became grey
    EXPECT_NEAR(first[1], first[2], 3);

    page.SetStrength(0);
    EXPECT_TRUE(SameBytes(render(), picture));

    // "Color" is a COLORREF: red in the low byte.
    std::u16string text;
    page.GetXMLParameterString(text);
    // The number expected here is 170 + 130 * 256 + 90 * 65536 = 5931690. With red and blue
    // swapped it would differ, so a byte-order mistake shows up.
    EXPECT_NE(text.find(u"<int id=\"Color\">" +
                        [] {
                            const std::string n = std::to_string(RGB(170, 130, 90));
                            return std::u16string(n.begin(), n.end());
                        }() +
                        u"</int>"),
              std::u16string::npos);
    // Neither created nor attached to a host: the text alone is enough to restore the reference.
    CColorCastDlg other;
    other.SetXMLParameterString(PresetEntry{text, u""}, 0);
    EXPECT_EQ(other.GetReference(), RGB(170, 130, 90));
    // Black has zero in all three channels, so there is no cast to measure; it must come back
    // unchanged even at full strength.
    EXPECT_EQ(CColorCastDlg::CorrectedColor(RGB(0, 0, 0), 100), RGB(0, 0, 0));
}

// The swatch shows the reference colour as the filter itself turns it.
TEST(ColorCastSwatch, ShowsWhatTheFilterMakesOfTheReference)
{
    // Mixed colours, two with blue alone, and partial strengths, so that zero channels and
    // rounding are both compared.
    const struct {
        COLORREF reference;
        int strength;
    } cases[] = {{RGB(200, 100, 50), 100}, {RGB(0, 0, 98), 100}, {RGB(0, 0, 196), 100}, {RGB(170, 130, 90), 55},
                 {RGB(12, 250, 3), 30}};
    for (const auto& c : cases) {
        // Hex output shows blue first and red last, so RGB(200, 100, 50) is traced as 3264c8.
        SCOPED_TRACE(testing::Message() << std::hex << c.reference << std::dec << " at " << c.strength);
        const BYTE blue = GetBValue(c.reference), green = GetGValue(c.reference), red = GetRValue(c.reference);
        const CDIBPtr picture = MakePicture(1, 1, [&](int, int, BYTE* p) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        });
        CColorCastParams params;
        params.Strength = c.strength;
        params.Color = RGBQUAD{blue, green, red, 0};
        CDIBPtr output;
        ASSERT_TRUE(CColorCast().Apply(output, picture, params).IsValid());
        const BYTE* filtered = output->GetScanLine(0);
        // The comparison is exact: CorrectedColor must round as the filter does, and the output
        // bytes are turned round to build a COLORREF.
        EXPECT_EQ(CColorCastDlg::CorrectedColor(c.reference, c.strength), RGB(filtered[2], filtered[1], filtered[0]));
    }
}

} // namespace
