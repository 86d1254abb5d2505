// The black-and-white group's slider tracks show the colours each slider acts on.

#include "develop/page/CDevelopBlackAndWhiteGroup.h"
#include "tests/support/QuietDevelopCallback.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

/// Whether the slider, as drawn, shows a pixel the test accepts.
bool Shows(CFancySlider* slider, const std::function<bool(const QColor&)>& accept)
{
    // Works on the slider's own rendering. One matching pixel is enough, so a false answer means
    // that no pixel of the whole drawing matched.
    const QImage drawn = slider->GetBitmapSlider()->Render();
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (accept(drawn.pixelColor(x, y)))
                return true;
    return false;
}

// The margin of 25 over both other channels keeps greys and faint tints out: (200, 170, 100)
// counts, as 170 + 25 is below 200, while (200, 180, 100) does not.
bool Reddish(const QColor& c)
{
    return c.red() > c.green() + 25 && c.red() > c.blue() + 25;
}
bool Greenish(const QColor& c)
{
    return c.green() > c.red() + 25 && c.green() > c.blue() + 25;
}
bool Bluish(const QColor& c)
{
    return c.blue() > c.red() + 25 && c.blue() > c.green() + 25;
}

TEST(DevelopBlackAndWhiteGroup, TheTracksShowTheBandsHuesAndTheTintAsItIsSet)
{
    orquil::test::EnsureApplication();
    CDevelopBlackAndWhiteGroup group;
    group.CreateGroup(nullptr);
    constexpr int f = CDevelopBlackAndWhiteGroup::kFirstBandSlider;
    struct Band {
        int id;
        bool (*hue)(const QColor&);
        bool (*not_hue)(const QColor&);
    } const bands[] = {{f + 0, Reddish, Greenish}, {f + 3, Greenish, Reddish}, {f + 5, Bluish, Greenish}};
    for (const Band& b : bands) {
        SCOPED_TRACE(b.id);
        CFancySlider* slider = group.GetSlider(b.id);
        ASSERT_NE(slider, nullptr);
        EXPECT_TRUE(Shows(slider, b.hue));
        EXPECT_FALSE(Shows(slider, b.not_hue));
    }

    // The amount track runs to the tint's hue; the hue track shows every hue.
    CFancySlider* amount = group.GetSlider(CDevelopBlackAndWhiteGroup::kTintAmountSlider);
    CFancySlider* hue = group.GetSlider(CDevelopBlackAndWhiteGroup::kTintHueSlider);
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(hue, nullptr);
    EXPECT_TRUE(Shows(amount, Reddish));
    // On the hue circle 240 is blue, so the amount track has to be drawn anew when the other
    // slider moves; its red end must be gone.
    group.MoveSlider(CDevelopBlackAndWhiteGroup::kTintHueSlider, 240);
    EXPECT_TRUE(Shows(amount, Bluish));
    EXPECT_FALSE(Shows(amount, Reddish));
    for (auto* accept : {Reddish, Greenish, Bluish})
        EXPECT_TRUE(Shows(hue, accept));

    // Loaded settings set the tracks too.
    CDevelopParams settings(0);
    settings.AdvancedBlackAndWhite.TintHue = 120;
    settings.AdvancedBlackAndWhite.TintAmount = 50;
    group.SetParameters(settings, nullptr);
    EXPECT_TRUE(Shows(amount, Greenish));
    EXPECT_FALSE(Shows(amount, Bluish));
}

TEST(DevelopBlackAndWhiteGroup, TheBandSlidersResetsGoToTheDefaultsOfThePicturesKind)
{
    orquil::test::EnsureApplication();
    // The same band that the test above finds green.
    constexpr int kGreens = CDevelopBlackAndWhiteGroup::kFirstBandSlider + 3;
    orquil::test::QuietDevelopCallback page;
    page.raw = true;
    CDevelopBlackAndWhiteGroup group;
    page.group = &group;
    group.SetDevelopCallback(&page);
    group.CreateGroup(nullptr);
    CFancySlider* greens = group.GetSlider(kGreens);
    ASSERT_NE(greens, nullptr);
    group.MoveSlider(kGreens, 35);

    // Saved as the RAW defaults: a RAW picture's greens reset to 35, another picture's to 0.
    ASSERT_TRUE(group.SaveCameraDefaults());
    struct Step {
        bool raw;
        float expected;
    } const steps[] = {{true, 35.0f}, {false, 0.0f}, {true, 35.0f}};
    // RAW comes twice, so that the visit to a picture of the other kind is shown to leave the
    // saved 35 alone.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.raw);
        page.raw = s.raw;
        // The page's kind has just changed; this call makes the group fetch the defaults that go
        // with it.
        group.OnDefaultsChanged();
        EXPECT_EQ(greens->GetDefaultValue(), s.expected);
        // Moved off both possible defaults, so that the reset has something to change.
        group.MoveSlider(kGreens, -20);
        greens->ResetToDefault();
        EXPECT_EQ(greens->GetValue(), static_cast<int>(s.expected));
    }
    // Cleared again: the RAW pictures' reset goes back to 0.
    page.raw = true;
    group.ClearCameraDefaults();
    EXPECT_EQ(greens->GetDefaultValue(), 0.0f);
    // The group is declared after the page and is destroyed first; the page must not keep a
    // pointer to it.
    page.group = nullptr;
}

} // namespace
