// The edge pages: coloured edges, furry edges and wind, their kernels, angles, flags and presets.

#include "edit/operations/EditingOperations.h"
#include "edit/pages/effects/CSliderTabFilterPage.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "edit/pages/effects/DrawingToolsPage.h"
#include "edit/pages/effects/EdgePages.h"
#include "edit/pages/effects/ImageDifferencePage.h"
#include "edit/pages/effects/NoisePages.h"
#include "edit/pages/effects/RepairToolPage.h"
#include "edit/pages/effects/SharpnessPages.h"
#include "edit/pages/effects/TiltShiftPage.h"
#include "edit/pages/effects/UserConvolutionPage.h"
#include "imaging/CEITCCXMLParser.h"

#include "../PagesTestSupport.h"
#include "MessageHostSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QValidator>

#include <gtest/gtest.h>

#include <functional>

namespace {

using orquil::test::ParameterText;

// Feeds preset texts, angles and render requests to the edge pages and checks the parameters they
// derive, then runs a wider set of pages over the fuzz seeds. PresetSink collects the texts a page
// stores, and tests feed them back through SetXMLParameterString. RoundTrip and the seed test rest
// on the same rule: a text written by a page must be written again unchanged after a fresh page
// has read it. Tests that render take the picture from the fixture's host.
class PresetSink : public IDefaultConfigListSet {
public:
    void AddDefaultConfig(const std::u16string&, int, const std::u16string& text) override { texts.push_back(text); }
    std::vector<std::u16string> texts;
};

// Writes the page's text, reads it into a default-constructed page without a host, and compares
// what that page writes. A value lost or altered between writing and reading shows up as a
// difference, provided it is part of the text.
template <class Page> std::u16string RoundTrip(Page& page)
{
    std::u16string text;
    page.GetXMLParameterString(text);
    Page copy;
    copy.SetXMLParameterString(PresetEntry{text, {}}, 0);
    std::u16string again;
    copy.GetXMLParameterString(again);
    EXPECT_EQ(again, text);
    return text;
}

class EdgePages : public orquil::test::RampHostTest<24, 16> {};

TEST_F(EdgePages, ColouredEdgesAndWindSayTheirFirstPreviewIsOnItsWay)
{
    orquil::test::MessageHost view; // outlives the pages, which detach from it when they go
    view.image = host.image;
    // Attaches the page, renders twice and returns a copy of the events. The list is cleared first
    // because the pages share one view. A page that announced its second render too would return
    // four entries instead of two.
    const auto firstRenders = [&view](CTabFilterPage& page) {
        view.events.clear();
        PageInfo info;
        page.AttachManager(info, &view);
        RenderRequest request;
        CDIBPtr output;
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(page.RenderFilteredImage(view.image, output, view.image->GetRect(), 1, 1, nullptr, nullptr,
                                                 request));
        return view.events;
    };
    const std::vector<int> once{27493, -27493};
    CColoredEdgesDlg colored;
    EXPECT_EQ(firstRenders(colored), once);
    CWindDlg wind;
    EXPECT_EQ(firstRenders(wind), once);
    CFurryEdgesDlg furry; // keeps its engine's caches instead
    EXPECT_TRUE(firstRenders(furry).empty());
}

TEST_F(EdgePages, EveryAngleBoxHasASpinThatStepsAndWraps)
{
    CWindDlg wind;
    CFurryEdgesDlg furry;
    CSharpnessBlurDlg blur;
    CSliderTabFilterPage shift;
    // The effect number goes in before ConfigureEffect, since this page serves more than one
    // effect and has to know which one it is to set up.
    shift.SetEffectNumber(27);
    shift.ConfigureEffect();
    struct Case {
        const char* name;
        CTabFilterPage* page;
        // The angle is reached through functions because the list holds the pages by their common
        // base, while the getters and setters are called on the concrete types.
        std::function<int()> angle;
        std::function<void(int)> set;
    } cases[] = {
        {"wind", &wind, [&] { return wind.GetAngle(); }, [&](int a) { wind.SetAngle(a); }},
        {"furry", &furry, [&] { return furry.GetAngle(); }, [&](int a) { furry.SetAngle(a); }},
        {"blur", &blur, [&] { return blur.GetAngle(); }, [&](int a) { blur.SetAngle(a); }},
        {"shift", &shift, [&] { return shift.GetAngle(); }, [&](int a) { shift.SetAngle(a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageInfo info;
        c.page->AttachManager(info, &host);
        ASSERT_TRUE(c.page->CreatePage(nullptr));
        auto* spin = dynamic_cast<CZELSpinButtonCtrl*>(c.page->findChild<QWidget*>(QStringLiteral("angleSpin")));
        ASSERT_NE(spin, nullptr);
        // Starting from 100 checks a plain step. The steps from 359 up to 0 and back down to 359
        // check both directions of the wrap.
        c.set(100);
        spin->Step(true, 1);
        EXPECT_EQ(c.angle(), 101);
        c.set(359);
        spin->Step(true, 1);
        EXPECT_EQ(c.angle(), 0) << "359 wraps to 0";
        spin->Step(false, 1);
        EXPECT_EQ(c.angle(), 359);
        // The box beside it takes digits only.
        auto* box = qobject_cast<QLineEdit*>(spin->GetBuddy());
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->validator(), nullptr);
        QString minus = QStringLiteral("-5");
        int at = 0;
        // The validator may answer Invalid or Intermediate for "-5", as long as it does not accept
        // the text as finished.
        EXPECT_NE(box->validator()->validate(minus, at), QValidator::Acceptable);
    }
}

// The engine's angle is the dial's less 90, brought into 0 to 359. A dial of -10 gives -100 and so
// 260, and 450 gives 360 and so 0.
TEST_F(EdgePages, FurryAnglesTurnByAQuarter)
{
    struct Case {
        int dial, engine;
    } cases[] = {{0, 270}, {90, 0}, {359, 269}, {180, 90}, {-10, 260}, {450, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(orquil::effects::FurryEngineAngle(c.dial), c.engine) << c.dial;
    CFurryEdgesDlg page;
    EXPECT_EQ(page.MakeParams().Angle, 0); // the dial starts at 90
}

// A position counts within the page's list, while the kernel number identifies the filter itself.
// The two differ: position 5 is kernel 8 and position 8 is kernel 11, so a mix-up would select
// another filter.
TEST_F(EdgePages, TheColouredEdgesPresetSelectsPositionEight)
{
    CColoredEdgesDlg page;
    EXPECT_EQ(page.GetEdgePosition(), 5); // Sobel North
    EXPECT_EQ(page.MakeParams().kernel.Number, 8);
    PresetSink presets;
    page.StoreParameters(presets);
    ASSERT_EQ(presets.texts.size(), 1u);
    page.SetXMLParameterString(PresetEntry{presets.texts[0], {}}, 0);
    EXPECT_EQ(page.GetEdgePosition(), 8);
    EXPECT_EQ(page.MakeParams().kernel.Number, 11); // Sobel South
    EXPECT_EQ(page.GetBlurPosition(), 0);
    EXPECT_EQ(page.UsesBlur(), 1);
    RoundTrip(page);

    // Positions outside the lists are refused; an absent intensity is the minimum.
    page.SetXMLParameterString(PresetEntry{ParameterText(u"ColoredEdges", {{u"Edge_Filters", -1}, {u"Blur_Filters", 6}}),
                                           {}},
                               0);
    EXPECT_EQ(page.GetEdgePosition(), 8);
    EXPECT_EQ(page.GetBlurPosition(), 0);
    EXPECT_EQ(page.GetIntensity(), 1);
    RenderRequest request;
    CDIBPtr output;
    EXPECT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
}

// Absent values are not treated alike: the background flag and the seed stay at 1, while the
// colour and the angle become 0, although the dial of a new page stands at 90.
TEST_F(EdgePages, FurryEdgesKeepTheirFlagsWhenTheTextLacksThem)
{
    CFurryEdgesDlg page;
    page.SetXMLParameterString(PresetEntry{ParameterText(u"FurryEdges", {{u"Frequency", 400}, {u"EdgeDetectFilter", 99}}),
                                           {}},
                               0);
    EXPECT_EQ(page.UsesOriginalBackground(), 1);
    EXPECT_EQ(page.GetRandomSeed(), 1);
    EXPECT_EQ(page.GetBackground(), 0u); // absent: black
    EXPECT_EQ(page.GetEdgePosition(), 5); // kernel 99 is refused
    EXPECT_EQ(page.GetAngle(), 0);
    // 45 less 90 is -45, which wraps to 315. Kernel 27 is in the list and is taken, unlike 99
    // above.
    page.SetXMLParameterString(PresetEntry{ParameterText(u"FurryEdges", {{u"Angle", 45}, {u"EdgeDetectFilter", 27}}), {}}, 0);
    EXPECT_EQ(page.MakeParams().EdgeDetectFilter.Number, 27);
    EXPECT_EQ(page.MakeParams().Angle, 315);
    RoundTrip(page);
    // The seed is random, so only its range can be checked. Ten draws make a value outside 0 to
    // 999 more likely to be noticed.
    for (int i = 0; i < 10; ++i) {
        page.NewSeed();
        EXPECT_GE(page.GetRandomSeed(), 0);
        EXPECT_LE(page.GetRandomSeed(), 999);
    }

    RenderRequest request;
    CDIBPtr output;
    ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    // A second render with the same request may reuse the engine's caches. The third changes the
    // last of the two numbers after the rectangle from 1 to 2, so the caches must be dropped.
    ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(page.LastKeepCache(), 1);
    ASSERT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 2, nullptr, nullptr, request));
    EXPECT_EQ(page.LastKeepCache(), 0);
}

TEST_F(EdgePages, WindHasEightPresetsAndReadsThemBack)
{
    CWindDlg page;
    EXPECT_EQ(page.GetAngle(), 160);
    EXPECT_EQ(page.MakeParams().kernel.Number, 3);
    PresetSink presets;
    page.StoreParameters(presets);
    ASSERT_EQ(presets.texts.size(), 8u);
    // The second of the eight presets differs from the starting state in angle, kernel and seed,
    // so the checks below cannot pass on untouched defaults.
    page.SetXMLParameterString(PresetEntry{presets.texts[1], {}}, 0);
    EXPECT_EQ(page.GetAngle(), 108);
    EXPECT_EQ(page.MakeParams().windColour, 0x226AE1u);
    EXPECT_EQ(page.MakeParams().kernel.Number, 8);
    EXPECT_EQ(page.GetRandomSeed(), 1);
    RoundTrip(page);
    RenderRequest request;
    CDIBPtr output;
    EXPECT_TRUE(page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    // Resetting must also undo the seed that the preset set to 1, not just the angle.
    page.ResetToDefaults();
    EXPECT_EQ(page.GetRandomSeed(), 0);
    EXPECT_EQ(page.GetAngle(), 160);
}

TEST_F(EdgePages, RecordedEdgeEffectsReplay)
{
    for (const auto& [key, command] : {std::pair{u"ColoredEdges", u"ColoredEdges"}, std::pair{u"FurryEdges", u"FurryEdges"},
                                       std::pair{u"Wind", u"Wind"}}) {
        // The recorded text carries the intensity alone. The page has to fill in the rest itself
        // and still deliver a valid picture.
        auto replay = MakeFilterPage(key, ParameterText(command, {{u"Intensity", 30}}), host);
        ASSERT_TRUE(replay);
        SheetRenderRequest request;
        request.quality = 2;
        EXPECT_TRUE(replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request).IsValid());
    }
}

/// The page-text fuzz seeds through every dedicated page: each writes a text that reads back to
/// itself and renders.
TEST_F(EdgePages, TheFuzzSeedsNeverBreakADedicatedPage)
{
    const QDir seeds(QStringLiteral(ORQUIL_PAGETEXT_SEEDS));
    // A missing folder also gives an empty list, so the test is skipped there and does not fail.
    const QStringList files = seeds.entryList(QDir::Files);
    if (files.isEmpty())
        GTEST_SKIP() << "no seeds";
    // Factories and not finished pages, because reading a text changes a page: each seed needs one
    // new page to read it and another to read back what the first wrote.
    const std::vector<std::function<std::unique_ptr<CTabFilterPage>()>> makers = {
        [] { return std::make_unique<CSharpnessSimpleDlg>(); }, [] { return std::make_unique<CSharpnessUnsharpMaskDlg>(); },
        [] { return std::make_unique<CSharpnessBlurDlg>(); },   [] { return std::make_unique<CNoiseRemoveDlg>(); },
        [] { return std::make_unique<CNoiseAddDlg>(); },        [] { return std::make_unique<CColoredEdgesDlg>(); },
        [] { return std::make_unique<CFurryEdgesDlg>(); },      [] { return std::make_unique<CWindDlg>(); },
        [] { return std::make_unique<CTiltShiftDlg>(); },       [] { return std::make_unique<CUserDefinedConvolutionDlg>(); },
        [] { return std::make_unique<CImageDifferenceDlg>(); }, [] { return std::make_unique<CDetailBrushDlg>(); },
        [] { return std::make_unique<CRepairToolDlg>(); },
        [] { return std::make_unique<CDrawingToolsDlg>(); },
    };
    for (const QString& name : files) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::u16string text;
        // Two bytes form one character, low byte first: 41 00 becomes 'A'. An odd last byte is
        // left out. Without the cast to unsigned char, a byte such as E9 could be widened as a
        // negative number and fill the high half with ones.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        for (const auto& make : makers) {
            auto page = make();
            SCOPED_TRACE(testing::Message() << name.toStdString() << " kind " << page->GetPageKind());
            PageInfo info;
            page->AttachManager(info, &host);
            page->SetXMLParameterString(PresetEntry{text, {}}, 0);
            std::u16string written;
            page->GetXMLParameterString(written);
            auto again = make();
            again->SetXMLParameterString(PresetEntry{written, {}}, 0);
            std::u16string twice;
            again->GetXMLParameterString(twice);
            // The comparison is between the two written texts, not with the seed, which may be
            // broken or hold values the page refuses.
            EXPECT_EQ(twice, written);
            RenderRequest request;
            CDIBPtr output;
            // The result is not checked, because a seed may leave a page with nothing to render.
            // The call only has to return.
            page->RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr, request);
        }
    }
}

} // namespace
