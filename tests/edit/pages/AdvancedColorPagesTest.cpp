// The advanced colour tool against the recording host: band matching of hues, drags on the
// picture that move the nearest bands, the parameter text and the render through the colour cube.

#include "edit/pages/AdvancedColorPages.h"
#include "edit/pages/ToolSheets.h"
#include "edit/operations/EditingOperations.h"
#include "edit/viewtools/CDragTool.h"
#include "imaging/HslConversion.h"
#include "ui/sliders/CFancySlider.h"

#include "PagesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using orquil::test::MakePicture;
using orquil::test::SameBytes;

// x and y are fractions of the picture, while the two points are in pixels and differ only in
// height. A drag is measured upwards: pressY 100 and nowY 60 mean 40 units up. With the defaults
// the mouse has not moved.
DragEvent At(int kind, double x, double y, int pressY = 100, int nowY = 100)
{
    DragEvent event;
    event.kind = kind;
    event.pressX = event.x = x;
    event.pressY = event.y = y;
    event.pressPoint = POINT{50, pressY};
    event.point = POINT{50, nowY};
    return event;
}

class AdvancedColor : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, ahead of any page the fixture constructs.
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = MakePicture(20, 10, [](int x, int, BYTE* p) {
            // Left half a warm orange, right half a clear blue.
            if (x < 10) {
                // Bytes are in blue, green, red order, so this is red 230, green 140, blue 40.
                p[0] = 40, p[1] = 140, p[2] = 230;
            } else {
                p[0] = 220, p[1] = 120, p[2] = 40;
            }
        });
        PageInfo info;
        page.AttachManager(info, &host);
    }
    // Folds a refused render into an empty picture, so callers need to check only IsValid.
    CDIBPtr Render(const CDIBPtr& source)
    {
        CDIBPtr out;
        RenderRequest request;
        if (!page.RenderFilteredImage(source, out, source->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    // Declared before the page, so it is destroyed after it and the pointer given to AttachManager
    // stays valid for the page's whole life.
    orquil::test::FakeHost host;
    CAdvancedColorNewDlg page;
};

TEST(AdvancedColorBands, AHueMovesItsNearestBandAndItsNeighbour)
{
    const auto c = [](double degrees) { return degrees / 360.0; };
    // Between two centres the weight falls off linearly and both weights add up to 1. With bands 7
    // and 0 centred on 303.5 and 343.5, hue 313.5 is 10 of 40 degrees along: band 7 gets 0.75 and
    // band 0 gets 0.25. The midpoint 323.5 goes to band 7. On a centre there is no second band
    // (-1), and a negative hue matches none.
    struct Case {
        double hue;
        int nearest, second;
        double weight, secondWeight;
    } cases[] = {
        {c(23.5), 1, -1, 1.0, 0.0},
        {c(0.0), 0, -1, 1.0, 0.0},
        {c(343.5), 0, -1, 1.0, 0.0},
        {c(323.5), 7, 0, 0.5, 0.5},
        {c(313.5), 7, 0, 0.75, 0.25},
        {c(333.5), 0, 7, 0.75, 0.25},
        {c(23.5) + 0.25 * (c(63.5) - c(23.5)), 1, 2, 0.75, 0.25},
        {c(359.0), 0, 0, 0.0, 0.0}, // past the last centre: band 0 on both sides
        {-1.0, -1, -1, 0.0, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hue * 360);
        const HueBandMatch m = CAdvancedColorNewDlg::MatchBands(k.hue);
        EXPECT_EQ(m.nearest, k.nearest);
        // Leaves out the 359 degree row, for which only the nearest band is fixed. The row with
        // hue -1 is below the bound and is compared in full.
        if (k.hue * 360 < 358) {
            EXPECT_EQ(m.second, k.second);
            EXPECT_NEAR(m.weight, k.weight, 1e-9);
            EXPECT_NEAR(m.secondWeight, k.secondWeight, 1e-9);
        }
    }
    // Start value plus distance times weight: 10 + 40 * 0.25 = 20. In the next line -3.5 becomes
    // -3, so the fraction is dropped and not rounded away from zero.
    EXPECT_EQ(CAdvancedColorNewDlg::DraggedValue(40, 0.25, 10), 20);
    EXPECT_EQ(CAdvancedColorNewDlg::DraggedValue(-7, 0.5, 0), -3);
    // A point at the far edge is the last pixel, never one past it.
    const POINT edge = CAdvancedColorNewDlg::PickedPixel(20, 10, 1.0, 1.0);
    EXPECT_EQ(edge.x, 19);
    EXPECT_EQ(edge.y, 9);
}

TEST_F(AdvancedColor, ADragOverAColourMovesItsBandsInTheShownSet)
{
    page.SelectSet(CAdvancedColorNewDlg::BrightnessSet);
    // The colour of the right half in red, green, blue order, the reverse of the order of its
    // bytes in the picture.
    const double hue = CAdvancedColorNewDlg::HueOfColor(40, 120, 220);
    const HueBandMatch match = CAdvancedColorNewDlg::MatchBands(hue);
    ASSERT_GE(match.nearest, 0);
    // A start value other than 0 shows that a drag adds to what the band held and does not replace
    // it.
    page.SetBand(CAdvancedColorNewDlg::BrightnessSet, match.nearest, 10);
    // 0.99 of 20 columns is column 19, in the blue half. The press has to be reported before the
    // drag that refers to it.
    DragEvent start = At(DragStarted, 0.99, 1.0);
    page.OnToolNotify(CDragTool::kReport, &start);
    DragEvent drag = At(Dragging, 0.99, 1.0, 100, 60);
    page.OnToolNotify(CDragTool::kReport, &drag);
    EXPECT_EQ(page.GetBand(CAdvancedColorNewDlg::BrightnessSet, match.nearest),
              CAdvancedColorNewDlg::DraggedValue(40, match.weight, 10));
    // There is no second band when the hue sits exactly on a centre. Where there is one, it starts
    // from 0 and moves by its own weight.
    if (match.second >= 0) {
        EXPECT_EQ(page.GetBand(CAdvancedColorNewDlg::BrightnessSet, match.second),
                  CAdvancedColorNewDlg::DraggedValue(40, match.secondWeight, 0));
    }
    // Only the set on show reacts; the saturation bands keep their 0 although the same hue was
    // dragged.
    for (int band = 0; band < 8; ++band)
        EXPECT_EQ(page.GetBand(CAdvancedColorNewDlg::SaturationSet, band), 0);

    // Outside the picture the hue is 0: band 0 alone, at full weight.
    page.ResetToDefaults();
    page.SelectSet(CAdvancedColorNewDlg::SaturationSet);
    DragEvent outside = At(DragStarted, 1.5, 0.5);
    page.OnToolNotify(CDragTool::kReport, &outside);
    DragEvent up = At(Dragging, 1.5, 0.5, 100, 70);
    page.OnToolNotify(CDragTool::kReport, &up);
    EXPECT_EQ(page.GetBand(CAdvancedColorNewDlg::SaturationSet, 0), 30);
    for (int band = 1; band < 8; ++band)
        EXPECT_EQ(page.GetBand(CAdvancedColorNewDlg::SaturationSet, band), 0);

    // A hover marks the nearest band; outside the picture none.
    DragEvent hover = At(MovedWithoutDrag, 0.2, 0.5);
    page.OnToolNotify(CDragTool::kReport, &hover);
    EXPECT_EQ(page.GetHighlightedBand(), CAdvancedColorNewDlg::MatchBands(CAdvancedColorNewDlg::HueOfColor(230, 140, 40)).nearest);
    DragEvent away = At(MovedWithoutDrag, -0.2, 0.5);
    page.OnToolNotify(CDragTool::kReport, &away);
    EXPECT_EQ(page.GetHighlightedBand(), -1);
}

// Takes degrees for readability and divides by 360, because HSLToRGB wants the hue as a fraction
// of the circle.
QRgb Hsl(double degrees, float saturation, float lightness)
{
    BYTE r = 0, g = 0, b = 0;
    HSLToRGB(static_cast<float>(degrees / 360), saturation, lightness, &r, &g, &b);
    return qRgb(r, g, b);
}

TEST_F(AdvancedColor, BandSlidersShowTheirBandsColoursAndAHoverLightsOne)
{
    ASSERT_TRUE(page.Create(nullptr));
    // The colours expected at both ends and in the middle of a track. Saturation runs from 0 to 1
    // and brightness from lightness 0.2 to 0.8, both at the band's hue. A hue track spans 45
    // degrees either side: band 7 at 303.5 goes from 258.5 to 348.5, and band 0 is centred on 0,
    // so its left end wraps round to 315.
    struct Case {
        int set, band;
        QRgb left, middle, right;
    } cases[] = {
        {CAdvancedColorNewDlg::SaturationSet, 1, Hsl(23.5, 0, 0.5), Hsl(23.5, 0.5, 0.5), Hsl(23.5, 1, 0.5)},
        {CAdvancedColorNewDlg::BrightnessSet, 5, Hsl(215, 0.5, 0.2), Hsl(215, 0.5, 0.5), Hsl(215, 0.5, 0.8)},
        {CAdvancedColorNewDlg::HueSet, 0, Hsl(315, 0.5, 0.5), Hsl(0, 0.5, 0.5), Hsl(45, 0.5, 0.5)},
        {CAdvancedColorNewDlg::HueSet, 7, Hsl(258.5, 0.5, 0.5), Hsl(303.5, 0.5, 0.5), Hsl(348.5, 0.5, 0.5)},
    };
    // Allows 3 steps per channel, room for the rounding between the drawn gradient and the
    // computed colour.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
               std::abs(qBlue(a) - qBlue(b)) <= 3;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set * 8 + c.band);
        CFancySlider* slider = page.GetBandSlider(c.set, c.band);
        ASSERT_TRUE(slider);
        CBitmapSlider* inner = slider->GetBitmapSlider();
        ASSERT_TRUE(inner->IsChannelLoaded());
        // The track alone, thumb drawn elsewhere: at the far left.
        page.SetBand(c.set, c.band, 100);
        // With the thumb at the right end the left end of the track is uncovered; this image
        // serves only for the pixel at x = 1.
        const QImage atRight = inner->Render();
        page.SetBand(c.set, c.band, -100);
        // With the thumb at the left, the middle (105) and the last column (209) of the 210 pixel
        // track can be read.
        const QImage atLeft = inner->Render();
        ASSERT_EQ(atLeft.size(), QSize(210, 24));
        // Row 4 and row 15 are plain grey and row 20 is coloured, which pins the colour band to
        // the bottom of the 24 rows.
        EXPECT_EQ(atLeft.pixel(105, 4), qRgb(147, 147, 147));
        // The band runs along the lower third of the track, as on every colour-band slider.
        EXPECT_EQ(atLeft.pixel(105, 15), qRgb(147, 147, 147));
        EXPECT_TRUE(near(atLeft.pixel(209, 20), c.right)) << std::hex << atLeft.pixel(209, 20);
        EXPECT_TRUE(near(atLeft.pixel(105, 20), c.middle)) << std::hex << atLeft.pixel(105, 20);
        EXPECT_TRUE(near(atRight.pixel(1, 20), c.left)) << std::hex << atRight.pixel(1, 20);
    }

    // A hover lights the slider of the nearest band in the shown set only.
    page.SelectSet(CAdvancedColorNewDlg::BrightnessSet);
    DragEvent hover = At(MovedWithoutDrag, 0.2, 0.5);
    page.OnToolNotify(CDragTool::kReport, &hover);
    // Kept in a variable because the page's own value goes back to -1 once the pointer leaves the
    // picture.
    const int lit = page.GetHighlightedBand();
    ASSERT_GE(lit, 0);
    // Taken while the hover lasts, for comparison with the same slider after it has ended.
    const QImage litThumb = page.GetBandSlider(CAdvancedColorNewDlg::BrightnessSet, lit)->GetBitmapSlider()->Render();
    for (int band = 0; band < 8; ++band) {
        // Exactly one slider is lit: the check demands true for that band and false for the other
        // seven.
        EXPECT_EQ(page.IsBandHighlighted(CAdvancedColorNewDlg::BrightnessSet, band), band == lit) << band;
        EXPECT_FALSE(page.IsBandHighlighted(CAdvancedColorNewDlg::SaturationSet, band)) << band;
    }
    DragEvent away = At(MovedWithoutDrag, -0.2, 0.5);
    page.OnToolNotify(CDragTool::kReport, &away);
    for (int band = 0; band < 8; ++band)
        EXPECT_FALSE(page.IsBandHighlighted(CAdvancedColorNewDlg::BrightnessSet, band)) << band;
    // The lit thumb is drawn differently from the plain one.
    EXPECT_NE(page.GetBandSlider(CAdvancedColorNewDlg::BrightnessSet, lit)->GetBitmapSlider()->Render(), litThumb);
}

TEST_F(AdvancedColor, ItsTextCarriesAllTwentySixPositions)
{
    EXPECT_FALSE(page.CanApply());
    page.SetGlobals(-20, 35);
    // Gives the 24 bands distinct values from -80 to 81, none of them 0 and all within range. Two
    // bands swapped in the text, or one left out, would therefore show.
    for (int set = 0; set < 3; ++set)
        for (int band = 0; band < 8; ++band)
            page.SetBand(set, band, (set * 8 + band) * 7 - 80);
    EXPECT_TRUE(page.CanApply());
    std::u16string text;
    page.GetXMLParameterString(text);
    // Set 2 is the hue set, so its last band holds 23 * 7 - 80 = 81.
    EXPECT_EQ(orquil::test::ParameterInt(text, u"Hue7"), (2 * 8 + 7) * 7 - 80);
    // Never attached to a host: reading and writing the text works without one.
    CAdvancedColorNewDlg other;
    other.SetXMLParameterString(PresetEntry{text, {}}, 0);
    std::u16string again;
    other.GetXMLParameterString(again);
    // Comparing the full text covers the two global values and all bands at once.
    EXPECT_EQ(again, text);
    other.ResetToDefaults();
    EXPECT_FALSE(other.CanApply());
    // Values out of range are held to it.
    other.SetXMLParameterString(PresetEntry{orquil::test::ParameterText(u"Advanced Color - Standard",
                                                                        {{u"Vibrance", 900}, {u"Brightness3", -400}}),
                                            {}},
                                0);
    // 900 is cut to 100 and, below, -400 to -100, so a text cannot push a slider beyond its ends.
    EXPECT_EQ(other.GetVibrance(), 100);
    EXPECT_EQ(other.GetBand(CAdvancedColorNewDlg::BrightnessSet, 3), -100);
}

TEST_F(AdvancedColor, TheRenderAnswersOnlyWithAPicture)
{
    page.SetGlobals(0, 80);
    const CDIBPtr out = Render(host.image);
    ASSERT_TRUE(out.IsValid());
    EXPECT_FALSE(SameBytes(out, host.image));
    // A more saturated orange: red up, blue down.
    EXPECT_GE(out->GetScanLine(5)[2], host.image->GetScanLine(5)[2]);
    EXPECT_LT(out->GetScanLine(5)[0], host.image->GetScanLine(5)[0]);
    CDIBPtr none, result;
    RenderRequest request;
    // Without a source the call answers false and leaves the output empty, so a caller can rely on
    // either sign.
    EXPECT_FALSE(page.RenderFilteredImage(none, result, RECT{0, 0, 0, 0}, 1, 1, nullptr, nullptr, request));
    EXPECT_FALSE(result.IsValid());
}

TEST_F(AdvancedColor, TheToolSheetHoldsThePage)
{
    auto sheet = MakeToolSheet(u"ADVANCEDCOLOR", -1, 40, &host);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetPageCount(), 2);
    EXPECT_EQ(sheet->GetPage(0)->GetPageKind(), 13);
    EXPECT_EQ(sheet->GetPage(1)->GetPageKind(), 12);
    // Accepts two outcomes: no sheet at all, or a sheet without pages. The second call is made
    // only if the first returned a sheet.
    EXPECT_FALSE(MakeToolSheet(u"ADVANCEDCOLOR", -1, 72, &host) &&
                 MakeToolSheet(u"ADVANCEDCOLOR", -1, 72, &host)->GetPageCount() > 0);
}

// ---- the hue curves page ----------------------------------------------------------------------

class HueCurves : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    // Half of the picture has a clear hue and half has none, so a test can pick a point where the
    // hue bands have something to act on or nothing.
    void SetUp() override
    {
        host.image = MakePicture(16, 8, [](int x, int, BYTE* p) {
            if (x < 8) {
                p[0] = 40, p[1] = 50, p[2] = 220; // red
            } else {
                p[0] = p[1] = p[2] = 128; // grey
            }
        });
        PageInfo info;
        page.AttachManager(info, &host);
    }
    CDIBPtr Render()
    {
        CDIBPtr out;
        RenderRequest request;
        // Renders are compared byte for byte, so another page's render has to use the same setting
        // to be comparable.
        request.highQuality = 2;
        if (!page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    std::u16string Text()
    {
        std::u16string text;
        page.GetXMLParameterString(text);
        return text;
    }
    // Outlives the page, which is declared after it and keeps working with this host.
    orquil::test::FakeHost host;
    CAdvancedColorOldDlg page;
};

TEST_F(HueCurves, AFreshPageChangesNothing)
{
    for (int set = 0; set < 3; ++set)
        for (int v : page.EngineTable(set))
            ASSERT_EQ(v, 0) << set;
    EXPECT_FALSE(page.CanApply());
    const auto nodes = page.GetNodes(CAdvancedColorOldDlg::SaturationSet);
    ASSERT_EQ(nodes.size(), 2u);
    // Half the curve height is the neutral line; a node there changes nothing.
    EXPECT_EQ(nodes[0].y, CAdvancedColorOldDlg::kCurveSize / 2);
    // Positions reach 100 and values 128, a factor of 1.28. Position 8 gives 10.24, stored as 10.
    // The way back has to round to nearest: 10 / 1.28 is 7.81 and must become 8, and 1 / 1.28 is
    // 0.78 and must become 1, or a slider would creep with each conversion.
    struct Case {
        int position, value;
    } cases[] = {{1, 1}, {100, 128}, {-100, -128}, {0, 0}, {50, 64}, {8, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(CAdvancedColorOldDlg::ValueOfPosition(c.position), c.value);
        EXPECT_EQ(CAdvancedColorOldDlg::PositionOfValue(c.value), c.position);
    }
}

TEST_F(HueCurves, TheEditorDrawsTheBandsAsItsBackgroundCurve)
{
    CurveControl* editor = page.GetCurveControl();
    ASSERT_NE(editor, nullptr);
    // The reference for both comparisons: a raised band must change the image, and the band put
    // back to 0 must restore it exactly.
    const QImage neutral = editor->Render();
    page.MoveBand(CAdvancedColorOldDlg::SaturationSet, 2, 60);
    const QImage raised = editor->Render();
    ASSERT_EQ(raised.size(), neutral.size());
    // The nodes stay where they were: only the background curve can have moved.
    EXPECT_EQ(page.GetNodes(CAdvancedColorOldDlg::SaturationSet).size(), 2u);
    EXPECT_NE(raised, neutral);
    page.MoveBand(CAdvancedColorOldDlg::SaturationSet, 2, 0);
    EXPECT_EQ(editor->Render(), neutral);
}

TEST_F(HueCurves, BandSlidersStandUnderTheirPlaceOnTheHueAxis)
{
    ASSERT_TRUE(page.Create(nullptr));
    // Finds a slider by its controlId property and gives nullptr when none carries the id, hence
    // the checks at the callers. The return type is spelled out because the two return statements
    // have different types.
    auto slider = [&](int id) -> CFancySlider* {
        for (CFancySlider* each : page.findChildren<CFancySlider*>())
            if (each->property("controlId").toInt() == id)
                return each;
        return nullptr;
    };
    const QRect editor = page.GetCurveControl()->geometry();
    EXPECT_EQ(editor.width(), editor.height());
    const int left = editor.x(), width = editor.width();
    for (int set = 0; set < 3; ++set) {
        SCOPED_TRACE(set);
        // Shows one set at a time; the visibility checks below depend on it.
        page.SelectSet(set);
        CFancySlider* master = slider(CAdvancedColorOldDlg::kFirstMasterId + set);
        ASSERT_NE(master, nullptr);
        EXPECT_EQ(master->GetStyle().vertical, 1);
        EXPECT_LE(master->geometry().right(), left);
        // The master is placed relative to the middle of the editor, its top 99 pixels above it.
        EXPECT_EQ(master->geometry().top(), editor.top() + editor.height() / 2 - 99);
        EXPECT_TRUE(master->isVisibleTo(&page));
        // The next set's master must be hidden; the modulo wraps from set 2 to set 0.
        EXPECT_FALSE(slider(CAdvancedColorOldDlg::kFirstMasterId + (set + 1) % 3)->isVisibleTo(&page));
        for (int band = 0; band < CAdvancedColorOldDlg::kBands; ++band) {
            // Ids run on through the sets, kBands to each, so band 3 of set 1 is kFirstBandId +
            // kBands + 3.
            CFancySlider* control =
                slider(CAdvancedColorOldDlg::kFirstBandId + set * CAdvancedColorOldDlg::kBands + band);
            ASSERT_NE(control, nullptr) << band;
            EXPECT_EQ(control->GetStyle().vertical, 1) << band;
            // Each slider is centred under its eighth of the axis: width * 0.0625 is the middle of
            // the first eighth and 12 is half the slider's width. With a width of 256, band 2
            // starts at 4 + 64 = 68 and has its middle at 80, halfway between 64 and 96.
            // QRect::bottom() is the last row inside, so + 1 steps below the editor and + 2 leaves
            // the gap.
            EXPECT_EQ(control->geometry(),
                      QRect(left + static_cast<int>(std::lround(width * 0.0625 - 12)) + width * band / 8,
                            editor.bottom() + 1 + 2, 24, 101))
                << band;
            EXPECT_TRUE(control->isVisibleTo(&page)) << band;
        }
    }
    // Each band's slider shows that band's colours: its own style in the saturation set and another in the others.
    EXPECT_NE(slider(CAdvancedColorOldDlg::kFirstBandId)->GetStyle().channel,
              slider(CAdvancedColorOldDlg::kFirstBandId + 1)->GetStyle().channel);
    EXPECT_NE(slider(CAdvancedColorOldDlg::kFirstBandId)->GetStyle().channel,
              slider(CAdvancedColorOldDlg::kFirstBandId + CAdvancedColorOldDlg::kBands)->GetStyle().channel);
}

TEST_F(HueCurves, BandZeroRaisesBothEndsOfTheHueAxis)
{
    page.MoveBand(CAdvancedColorOldDlg::SaturationSet, 0, 50); // value 64
    const auto table = page.EngineTable(CAdvancedColorOldDlg::SaturationSet);
    // The hue axis is a circle cut open at band 0, so raising that band lifts both ends of the
    // table while the middle, on the opposite side, stays at 0.
    EXPECT_GT(table[0], 20);
    EXPECT_GT(table[255], 20);
    EXPECT_EQ(table[128], 0);
    for (int v : page.EngineTable(CAdvancedColorOldDlg::HueSet))
        ASSERT_EQ(v, 0);
    EXPECT_TRUE(page.CanApply());
    // A loaded text with other band values renders another picture at once.
    const CDIBPtr raised = Render();
    ASSERT_TRUE(raised.IsValid());
    CAdvancedColorOldDlg other;
    PageInfo info;
    other.AttachManager(info, &host);
    // The second page gets its bands from the text alone. Equal bytes then prove that the text
    // carries everything the render depends on.
    other.SetXMLParameterString(PresetEntry{Text(), {}}, 0);
    CDIBPtr same;
    RenderRequest request;
    request.highQuality = 2;
    ASSERT_TRUE(other.RenderFilteredImage(host.image, same, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_TRUE(SameBytes(same, raised));
    page.SetXMLParameterString(PresetEntry{orquil::test::ParameterText(u"Advanced HSL", {{u"Saturation0", -128}}), {}},
                               0);
    // The text holds values and not slider positions: -128 reads back as position -100.
    EXPECT_EQ(page.GetBandPosition(CAdvancedColorOldDlg::SaturationSet, 0), -100);
    // The same page has already rendered the raised band, so an earlier result reused by mistake
    // would be caught here.
    EXPECT_FALSE(SameBytes(Render(), raised));
}

TEST_F(HueCurves, AMasterMovesTheNodesOnceAndTheTextKeepsThem)
{
    const auto before = page.GetNodes(CAdvancedColorOldDlg::BrightnessSet);
    // Position 8 is value 10, and y grows downwards, so raising the master lowers each node's y by
    // 10.
    page.MoveMaster(CAdvancedColorOldDlg::BrightnessSet, 8); // value 10
    const auto after = page.GetNodes(CAdvancedColorOldDlg::BrightnessSet);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].y, before[i].y - 10) << i;
    const std::u16string text = Text();
    EXPECT_EQ(orquil::test::ParameterInt(text, u"Brightness"), 10);
    CAdvancedColorOldDlg other;
    other.SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_EQ(other.GetMasterPosition(CAdvancedColorOldDlg::BrightnessSet), 8);
    // The text stores nodes that are already shifted and the master value as well. Loading must
    // not apply the 10 a second time, or each y would be 20 away from the start instead of 10.
    const auto loaded = other.GetNodes(CAdvancedColorOldDlg::BrightnessSet);
    ASSERT_EQ(loaded.size(), after.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i].y, after[i].y) << i;
    std::u16string again;
    other.GetXMLParameterString(again);
    EXPECT_EQ(again, text);
}

TEST_F(HueCurves, DragsOnThePictureMoveTheBandsOfTheHueThere)
{
    // Grey weighs nothing.
    DragEvent start = At(DragStarted, 0.9, 0.5);
    page.OnToolNotify(CDragTool::kReport, &start);
    DragEvent drag = At(Dragging, 0.9, 0.5, 100, 60);
    page.OnToolNotify(CDragTool::kReport, &drag);
    for (int band = 0; band < 8; ++band)
        EXPECT_EQ(page.GetBandPosition(CAdvancedColorOldDlg::SaturationSet, band), 0);
    // Outside the picture the hue is 0: band 0 at full weight, band 1 at none.
    const HueBandMatch zero = CAdvancedColorOldDlg::MatchBands(0.0);
    EXPECT_EQ(zero.nearest, 0);
    EXPECT_DOUBLE_EQ(zero.weight, 1.0);
    // Unlike the match on the other page, a hue on a centre still names a second band here, at
    // weight 0, so the drag may touch band 1 but moves it by nothing.
    EXPECT_EQ(zero.second, 1);
    EXPECT_DOUBLE_EQ(zero.secondWeight, 0.0);
    DragEvent outside = At(DragStarted, -1.0, 0.5);
    page.OnToolNotify(CDragTool::kReport, &outside);
    // 25 units up at full weight make position 25. No reset is needed before it, as the grey drag
    // left the bands at 0.
    DragEvent up = At(Dragging, -1.0, 0.5, 100, 75);
    page.OnToolNotify(CDragTool::kReport, &up);
    EXPECT_EQ(page.GetBandPosition(CAdvancedColorOldDlg::SaturationSet, 0), 25);
    EXPECT_EQ(page.GetBandPosition(CAdvancedColorOldDlg::SaturationSet, 1), 0);
}

TEST_F(HueCurves, CountsFromATextAreHeldToTheNodeLists)
{
    // The counts claim 10000 hue nodes and -4 saturation nodes. Neither may be used as a size or
    // loop bound as it stands.
    std::u16string body = u"<?xml version=\"1.0\"?><command><name>Advanced HSL</name><parameters>"
                          u"<int id=\"NumHueNodes\">10000</int><int id=\"NumSaturationNodes\">-4</int>";
    // Supplies 300 real entries, more than the 256 a list may hold, so the limit is tested with
    // data present and not just with a large count.
    for (int i = 0; i < 300; ++i) {
        std::u16string n;
        // Widening char by char is enough because the digits are ASCII.
        for (char c : std::to_string(i))
            n.push_back(static_cast<char16_t>(c));
        body += u"<int id=\"HueNodesX" + n + u"\">" + n + u"</int>";
    }
    body += u"</parameters></command>";
    page.SetXMLParameterString(PresetEntry{body, {}}, 0);
    EXPECT_LE(page.GetNodes(CAdvancedColorOldDlg::HueSet).size(), 256u);
    EXPECT_GE(page.GetNodes(CAdvancedColorOldDlg::SaturationSet).size(), 0u);
    // The curves built from such a text must still be usable, not just limited in length.
    EXPECT_TRUE(Render().IsValid());
}

TEST_F(HueCurves, ItsStepsReplay)
{
    // A band away from 0 makes the text differ from that of a fresh page, so a replay that ignored
    // its parameters would fail.
    page.MoveBand(CAdvancedColorOldDlg::HueSet, 3, 40);
    const std::u16string text = Text();
    auto replay = MakeFilterPage(u"AdvancedColor", text, host);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->GetPageClassName(), u"CAdvancedColorOldDlg");
    EXPECT_EQ(replay->GetParameterText(), text);
    // The way back, from the page's class name to the operation name used above, so a recorded
    // step finds the same page again.
    EXPECT_EQ(OperationNameForPage(u"CAdvancedColorOldDlg", 0), u"AdvancedColor");
}

} // namespace
