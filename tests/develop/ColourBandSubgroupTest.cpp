// The colour-band subgroup offscreen over a fake group host: loading under a mask, saving, and the
// targeted drag on a picture whose pixels the test chooses.

#include "develop/CDevelopAdvancedColorSubgroupNew.h"
#include "develop/CDevelopLightingSubgroupSimple.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>
#include <vector>

namespace {

// Plays the group that the develop subgroups report to, so they run without a real panel. A test
// puts a picture in image, sends the subgroup a drag record or loads settings, then reads the
// sliders along with the phases and the on state recorded here. The notices are kept in order of
// arrival and nothing clears them, so a check sees everything since the fixture was built. With
// image left empty, a drag finds no picture to pick from.
class FakeGroup : public IDevelopSubgroupHost {
public:
    void NotifyGroupChange(int phase) override { notices.push_back(phase); }
    bool IsLoading() const override { return false; }
    void SetGroupOn(bool on) override { groupOn = on; }
    CDIBPtr GetViewImage() override { return image; }
    std::vector<int> notices;
    bool groupOn = false;
    CDIBPtr image;
};

/// A picture of one colour, 24-bit.
CDIBPtr Solid(int width, int height, BYTE r, BYTE g, BYTE b)
{
    // The factory is shared by the tests in the process, so it is created only when none can be
    // acquired yet.
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        // Fetching the start of each row avoids any assumption about padding: 7 pixels take 21
        // bytes, but a DIB row is aligned to 4 bytes.
        BYTE* row = image->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // 24-bit pixels are stored blue first, then green, then red.
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return image;
}

// The picture position is the same at start and now; only the view points differ. A drag is
// therefore purely vertical, and startY 100 with currentY 60 is a move of 40 upwards.
DevelopDragRecord At(int event, double x, double y, int startY = 100, int currentY = 100)
{
    DevelopDragRecord record;
    record.event = event;
    record.startX = record.currentX = x;
    record.startY = record.currentY = y;
    record.startView = POINT{10, startY};
    record.currentView = POINT{10, currentY};
    return record;
}

class ColourBandSubgroup : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt needs an application object before the first widget is constructed, and the fixture
        // has widgets as members.
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    // A fatal failure in SetUp keeps the test body from running on a subgroup that was not
    // created.
    void SetUp() override { ASSERT_TRUE(subgroup.CreateSubgroup(&parent)); }
    QWidget parent;
    // Declared before the subgroup that refers to it, so it is built earlier and destroyed later.
    FakeGroup group;
    CDevelopAdvancedColorSubgroupNew subgroup{group};
};

TEST_F(ColourBandSubgroup, LoadsOnlyUnderItsGroupAndSavesWhatItShows)
{
    CDevelopParams settings;
    settings.AdvancedHSL.SaturationSliders[3] = 40;
    settings.AdvancedHSL.HueSliders[7] = -250; // out of range: clamped
    // Only Lighting is marked, so the colour sliders must stay at 0 and the group must hear
    // nothing.
    DevelopGroupMask other;
    other.Lighting = 1;
    subgroup.LoadFromSettings(settings, &other);
    EXPECT_EQ(subgroup.Slider(0, 3)->GetValue(), 0);
    EXPECT_TRUE(group.notices.empty());

    // No mask means that the whole of the settings applies. The first index of Slider picks the
    // property, with 0 for saturation and 2 for hue; the second picks the band.
    subgroup.LoadFromSettings(settings, nullptr);
    EXPECT_EQ(subgroup.Slider(0, 3)->GetValue(), 40);
    EXPECT_EQ(subgroup.Slider(2, 7)->GetValue(), -100);
    // One load gives phase 0 and then phase 1, and it leaves the group's on state alone; a drag
    // does switch it on.
    EXPECT_EQ(group.notices, (std::vector<int>{0, 1}));
    EXPECT_FALSE(group.groupOn);

    CDevelopParams saved;
    // Saving reads the sliders, not the loaded settings, so the clamped -100 comes out where -250
    // went in.
    subgroup.SaveToSettings(saved);
    EXPECT_EQ(saved.AdvancedHSL.SaturationSliders[3], 40);
    EXPECT_EQ(saved.AdvancedHSL.HueSliders[7], -100);
}

TEST_F(ColourBandSubgroup, EveryBandSliderShowsItsBandAsTrack)
{
    for (int property = 0; property < CDevelopAdvancedColorSubgroupNew::kProperties; ++property)
        for (int band = 0; band < CDevelopAdvancedColorSubgroupNew::kBands; ++band) {
            SCOPED_TRACE(testing::Message() << property << ' ' << band);
            CBitmapSlider* slider = subgroup.Slider(property, band)->GetBitmapSlider();
            ASSERT_TRUE(slider);
            EXPECT_TRUE(slider->IsChannelLoaded());
        }
    // The saturation track of red ends in full red at its right end.
    CBitmapSlider* red = subgroup.Slider(0, 0)->GetBitmapSlider();
    // A fixed size gives the scan below a track with a known right half. One pixel within the
    // limits is enough, so the knob and blended edges do not matter.
    red->resize(210, 24);
    const QImage drawn = red->Render();
    bool fullRed = false;
    for (int x = drawn.width() / 2; x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y) {
            const QColor c = drawn.pixelColor(x, y);
            fullRed = fullRed || (c.red() > 230 && c.green() < 30 && c.blue() < 30);
        }
    EXPECT_TRUE(fullRed);
}

TEST_F(ColourBandSubgroup, ADragMovesTheTwoBandsOfThePickedColour)
{
    // Without a picture nothing happens at all.
    DevelopDragRecord start = At(DevelopDragRecord::Started, 0.5, 0.5);
    subgroup.OnNotify(kDevelopDragHint, &start);
    EXPECT_EQ(subgroup.GetBands().primary, -1);

    group.image = Solid(40, 30, 240, 220, 30); // yellow: band 2 with a neighbour
    // The drag works on the sliders of the shown tab, here property 1; property 0 serves below as
    // the untouched one.
    subgroup.ShowTab(1);
    subgroup.OnNotify(kDevelopDragHint, &start);
    const HueBands bands = subgroup.GetBands();
    ASSERT_EQ(bands.primary, 2);
    // Both band numbers are used as slider indices next, and -1 would stand for no band.
    ASSERT_NE(bands.secondary, -1);
    subgroup.Slider(1, bands.primary)->SetValue(10);
    subgroup.Slider(1, bands.secondary)->SetValue(-10);
    // A start record takes the current slider values as the base, so it is sent again after they
    // were set. Otherwise the drag would count from the earlier zeros.
    subgroup.OnNotify(kDevelopDragHint, &start); // the drag starts from these values

    DevelopDragRecord drag = At(DevelopDragRecord::Dragging, 0.5, 0.5, 100, 60);
    subgroup.OnNotify(kDevelopDragHint, &drag);
    // The move is 100 - 60 = 40 and is shared out by weight, then cut to a whole number. With a
    // weight of 0.75, for example, the slider would go from 10 to 30 + 10 = 40.
    EXPECT_EQ(subgroup.Slider(1, bands.primary)->GetValue(),
              static_cast<int>(40 * bands.primaryWeight + 10));
    EXPECT_EQ(subgroup.Slider(1, bands.secondary)->GetValue(),
              static_cast<int>(40 * bands.secondaryWeight - 10));
    EXPECT_EQ(subgroup.Slider(0, bands.primary)->GetValue(), 0); // other tabs untouched
    EXPECT_TRUE(group.groupOn);
    EXPECT_EQ(group.notices.back(), 0);
}

TEST_F(ColourBandSubgroup, TheFarEdgeIsPickedAndOutsideTheHighlightGoes)
{
    // A picture whose last column is blue and the rest red: fraction 1 reads the last column.
    group.image = Solid(7, 5, 230, 20, 20);
    for (int y = 0; y < 5; ++y) {
        // Column 6 is the last of 7 and starts at byte 18; the three bytes make red 20, green 60,
        // blue 230.
        BYTE* pixel = group.image->GetScanLine(y) + 3 * 6;
        pixel[0] = 230;
        pixel[1] = 60;
        pixel[2] = 20;
    }
    DevelopDragRecord edge = At(DevelopDragRecord::Moved, 1.0, 1.0);
    subgroup.OnNotify(kDevelopDragHint, &edge);
    ASSERT_TRUE(subgroup.HighlightedSlider());
    // Fraction 1.0 times 7 would be column 7, so it has to be held at 6. The blue there belongs to
    // band 5, and property 0 is the tab in use before any ShowTab.
    EXPECT_EQ(subgroup.HighlightedSlider(), subgroup.Slider(0, 5));

    // A move past the edge is not pulled back to the last column; it takes the highlight away.
    DevelopDragRecord outside = At(DevelopDragRecord::Moved, 1.2, 0.5);
    subgroup.OnNotify(kDevelopDragHint, &outside);
    EXPECT_EQ(subgroup.HighlightedSlider(), nullptr);

    // A drag that starts outside the picture works on hue 0: band 0 alone.
    DevelopDragRecord startOutside = At(DevelopDragRecord::Started, -0.5, 0.5);
    subgroup.OnNotify(kDevelopDragHint, &startOutside);
    EXPECT_EQ(subgroup.GetBands().primary, 0);
    EXPECT_EQ(subgroup.GetBands().secondary, -1);
}

TEST(LightingSubgroupSimple, LoadsUnderItsGroupAndSavesWithoutCurves)
{
    orquil::test::EnsureApplication();
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    QWidget parent;
    FakeGroup group;
    CDevelopLightingSubgroupSimple simple(group);
    ASSERT_TRUE(simple.CreateSubgroup(&parent));

    // 0.29 * 100 falls just below 29 in binary and must still show 29. Halves go upwards: 12.5
    // becomes 13, while -12.5 becomes -12.
    CDevelopParams settings;
    settings.Lighting.SimpleShadows = 0.29;
    settings.Lighting.SimpleMidtones = 0.125;
    settings.Lighting.SimpleHighlights = -0.125;
    DevelopGroupMask exposureOnly;
    exposureOnly.Exposure = 1;
    simple.LoadFromSettings(settings, &exposureOnly);
    EXPECT_EQ(simple.Shadows()->GetValue(), 0);

    simple.LoadFromSettings(settings, nullptr);
    EXPECT_EQ(simple.Shadows()->GetValue(), 29);
    EXPECT_EQ(simple.Midtones()->GetValue(), 13);
    EXPECT_EQ(simple.Highlights()->GetValue(), -12);

    CDevelopParams saved;
    // Set beforehand to show that saving actively clears the flag instead of leaving it as it was.
    saved.Lighting.curvesValid = 1;
    simple.SaveToSettings(saved);
    EXPECT_DOUBLE_EQ(saved.Lighting.SimpleShadows, 0.29);
    // The slider holds whole hundredths, so -0.125 is saved as -0.12; a load followed by a save
    // can change a value.
    EXPECT_DOUBLE_EQ(saved.Lighting.SimpleHighlights, -0.12);
    EXPECT_EQ(saved.Lighting.curvesValid, 0);

    // Without light statistics the auto button changes nothing.
    simple.OnAuto();
    EXPECT_EQ(simple.Shadows()->GetValue(), 29);
    // Covers the loads as well as the auto button: unlike the colour subgroup, this one sends no
    // phases when it loads.
    EXPECT_TRUE(group.notices.empty());
}

} // namespace
