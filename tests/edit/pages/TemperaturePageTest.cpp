// The colour temperature page against the recording host: light and tint colours from the
// sliders, light sources, reset, picks, the automatic estimate and its fallback, and the sheet
// that holds the page only while its switch value exists.

#include "edit/pages/TemperaturePage.h"
#include "edit/pages/ToolSheets.h"
#include "platform/registry/Registry.h"

#include "PagesTestSupport.h"

#include <gtest/gtest.h>

namespace {

using orquil::test::MakePicture;
using orquil::test::ParameterInt;
using orquil::test::SameBytes;

constexpr char16_t kSwitchKey[] = u"Software\\ZEL Systems\\Orquil";

// Computes the expected light colour with a model of its own, set up with fixed ranges and a fixed
// colour system, so the tests need no table of colours. A page that used another setup would give
// other colours and fail the comparisons.
COLORREF ModelColor(int kelvin)
{
    CIEObserverTable model;
    model.SetRanges(1000, 50000, -150, 150);
    model.SetColorSystem(4, 2, 2);
    return model.TemperatureToColor(kelvin);
}

// Drives the temperature page directly, without a sheet: a test moves sliders or picks a colour,
// then reads the page's values or renders the host's picture. Rendering also measures the
// picture's light, which the automatic estimate uses afterwards.
class Temperature : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // The bytes are blue, green, red. Over 16 x 12 pixels they reach at most 195, 194 and 230,
        // so none overflows a BYTE.
        host.image = MakePicture(16, 12, [](int x, int y, BYTE* p) {
            p[0] = static_cast<BYTE>(120 + 5 * x);
            p[1] = static_cast<BYTE>(150 + 4 * y);
            p[2] = static_cast<BYTE>(200 + 2 * x);
        });
        PageInfo info;
        page.AttachManager(info, &host);
    }
    // Renders the whole picture at scale 1 and returns an empty pointer if the page declines. It
    // reads host.image on each call, so a test can exchange the picture between two renders.
    CDIBPtr Render()
    {
        CDIBPtr out;
        RenderRequest request;
        if (!page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    orquil::test::FakeHost host;
    CColorTemperatureDlg page;
};

TEST_F(Temperature, WhiteLightOrNoStrengthLeavesThePicture)
{
    const CDIBPtr white = Render();
    ASSERT_TRUE(white.IsValid());
    EXPECT_TRUE(SameBytes(white, host.image));
    // Measured during the render above, even though that left the pixels unchanged.
    EXPECT_TRUE(page.HasIlluminant());

    page.MoveSlider(CColorTemperatureDlg::kTemperatureId, 2500);
    EXPECT_FALSE(SameBytes(Render(), host.image));
    // Strength 0 must give back the exact bytes although the light is still set to 2500 K.
    page.MoveSlider(CColorTemperatureDlg::kStrengthId, 0);
    EXPECT_TRUE(SameBytes(Render(), host.image));
}

TEST_F(Temperature, SlidersRecomputeTheirOwnColours)
{
    page.SelectLightSource(2); // 6500 K, tint 10
    ASSERT_EQ(page.GetLightSource(), 2);
    const COLORREF tint = page.GetTintColor();
    // A positive tint lowers red and blue by its value: 10 gives 255 - 10 = 245 for both and
    // leaves green at 255.
    EXPECT_EQ(tint, RGB(245, 255, 245));
    page.MoveSlider(CColorTemperatureDlg::kTemperatureId, 4000);
    EXPECT_EQ(page.GetLightColor(), ModelColor(4000));
    EXPECT_EQ(page.GetTintColor(), tint);
    // 0 means that no light source is chosen; a temperature moved by hand no longer matches the
    // one in the list.
    EXPECT_EQ(page.GetLightSource(), 0);

    struct Case {
        int tint;
        // A negative tint lowers green by its full size and red by half: -40 gives red 235, green
        // 215 and blue 255.
        COLORREF colour;
    } cases[] = {{0, RGB(255, 255, 255)}, {-40, RGB(235, 215, 255)}, {30, RGB(225, 255, 225)}, {-150, RGB(180, 105, 255)}};
    for (const Case& c : cases) {
        // Chosen again in each pass, so that the light source is not already 0 when the slider
        // moves.
        page.SelectLightSource(3); // 7500 K, tint 10
        page.MoveSlider(CColorTemperatureDlg::kTintId, c.tint);
        EXPECT_EQ(page.GetTintColor(), c.colour) << c.tint;
        EXPECT_EQ(page.GetLightColor(), ModelColor(7500));
        EXPECT_EQ(page.GetLightSource(), 0);
    }
    page.SelectLightSource(5);
    const std::size_t previews = host.previews.size();
    page.MoveSlider(CColorTemperatureDlg::kStrengthId, 50);
    // Strength is not part of a light source, so changing it keeps the choice and just asks for a
    // new preview.
    EXPECT_EQ(page.GetLightSource(), 5);
    EXPECT_GT(host.previews.size(), previews);
}

TEST_F(Temperature, ALightSourceWithTheSameValuesStillRefreshes)
{
    page.SelectLightSource(4); // 2850 K, tint 0
    ASSERT_EQ(page.GetTemperature(), 2850);
    // Puts the page off the chosen source by a pick. The sliders then go back to 2850 and 0 by
    // hand, which restores the numbers but not the choice.
    BYTE picked[3] = {250, 250, 40};
    page.OnToolNotify(1, picked);
    page.MoveSlider(CColorTemperatureDlg::kTemperatureId, 2850);
    page.MoveSlider(CColorTemperatureDlg::kTintId, 0);
    // A loaded colour stays until a refresh recomputes it.
    page.SetXMLParameterString(PresetEntry{orquil::test::ParameterText(u"ColorTemperature",
                                                                       {{u"Strength", 80}, {u"Color", 0x10A0F0}}),
                                           {}},
                               0);
    // A COLORREF holds red in its lowest byte, so 0x10A0F0 is red 240, green 160, blue 16. It
    // differs from the model's colour, which is how the recomputation below can be seen.
    ASSERT_EQ(page.GetLightColor(), static_cast<COLORREF>(0x10A0F0));
    const std::size_t previews = host.previews.size();
    page.SelectLightSource(4);
    EXPECT_EQ(page.GetLightColor(), ModelColor(2850));
    EXPECT_EQ(page.GetLightSource(), 4);
    EXPECT_GT(host.previews.size(), previews);
}

// Tint and strength are moved away first, so their return to 0 and 100 is the work of Reset and
// not simply the starting state.
TEST_F(Temperature, ResetMakesTheLightThreeThousandKelvinAndTheTintWhite)
{
    page.MoveSlider(CColorTemperatureDlg::kTintId, 60);
    page.MoveSlider(CColorTemperatureDlg::kStrengthId, 20);
    page.Reset();
    EXPECT_EQ(page.GetLightColor(), ModelColor(3000));
    EXPECT_EQ(page.GetTintColor(), RGB(255, 255, 255));
    EXPECT_EQ(page.GetStrength(), 100);
    EXPECT_EQ(page.GetTemperature(), 3000);
    EXPECT_EQ(page.GetTint(), 0);
}

TEST_F(Temperature, APickGivesTemperatureAndTint)
{
    // Starts from a known 5500 K, so that the pick has something to be compared with.
    page.SelectLightSource(1);
    BYTE bluish[3] = {255, 200, 170}; // blue, green, red
    page.OnToolNotify(8, bluish);     // a hover changes nothing
    EXPECT_EQ(page.GetTemperature(), 5500);
    page.OnToolNotify(1, bluish);
    EXPECT_EQ(page.GetLightSource(), 0);
    // Blue is the strongest channel of the picked colour, and bluer light means a higher colour
    // temperature.
    EXPECT_GT(page.GetTemperature(), 5500);
    EXPECT_EQ(page.GetLightColor(), ModelColor(page.GetTemperature()));
}

// A corner is an estimate with both temperature and tint at a limit; the page then uses 4920 K and
// tint 5. If just one of them is at its limit, the estimate stands, clamped to its range.
TEST_F(Temperature, TheAutomaticEstimateFallsBackFromACorner)
{
    page.RunAutomatic(); // nothing measured yet
    EXPECT_EQ(page.GetTemperature(), 3000);
    CIEObserverTable model;
    model.SetRanges(1000, 50000, -150, 150);
    model.SetColorSystem(4, 2, 2);
    bool sawCorner = false, sawInside = false;
    const float lights[][3] = {{1.0f, 1.0f, 1.0f}, {1.3f, 1.0f, 0.7f}, {0.8f, 1.0f, 1.25f},
                               {40.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, {0.0f, 40.0f, 0.0f}};
    for (const auto& light : lights) {
        int t = 0, tint = 0;
        model.FindTemperatureAndTint(light[0], light[1], light[2], &t, &tint);
        const bool corner = (t <= 1000 || t >= 50000) && (tint <= -150 || tint >= 150);
        (corner ? sawCorner : sawInside) = true;
        page.SetMeasuredIlluminant(light[0], light[1], light[2]);
        page.RunAutomatic();
        EXPECT_EQ(page.GetTemperature(), corner ? 4920 : std::clamp(t, 1000, 50000));
        EXPECT_EQ(page.GetTint(), corner ? 5 : std::clamp(tint, -150, 150));
        EXPECT_EQ(page.GetLightColor(), ModelColor(page.GetTemperature()));
    }
    EXPECT_TRUE(sawCorner);
    EXPECT_TRUE(sawInside);
}

// After the picture changed (a step applied with the tool open, an undo, another picture) the
// automatic estimate is the new picture's, not the one the first render measured.
TEST_F(Temperature, TheAutomaticEstimateFollowsAChangedPicture)
{
    // Brightness spreads over the picture, as the measurement looks at its brighter part.
    const auto light = [](double red, double green, double blue) {
        // Captures by value, because the returned function is used after the three factors have
        // gone out of scope.
        return [=](int x, int y, BYTE* p) {
            // At most 100 + 90 + 44 = 234 for a 16 x 12 picture, so factors up to 1.0 stay within
            // a BYTE.
            const double v = 100 + 6 * x + 4 * y;
            p[0] = static_cast<BYTE>(v * blue);
            p[1] = static_cast<BYTE>(v * green);
            p[2] = static_cast<BYTE>(v * red);
        };
    };
    const auto warm = light(1.0, 0.9, 0.75);
    host.image = MakePicture(16, 12, warm);
    ASSERT_TRUE(Render().IsValid());
    ASSERT_TRUE(page.HasIlluminant());
    page.RunAutomatic();
    const int warmTemperature = page.GetTemperature();
    const int warmTint = page.GetTint();

    host.image = MakePicture(16, 12, light(1.0, 1.0, 1.0));
    // Drops the measured light. The next render has to measure again, and until it has,
    // HasIlluminant is false.
    page.OnImageChanged();
    EXPECT_FALSE(page.HasIlluminant());
    ASSERT_TRUE(Render().IsValid());
    EXPECT_TRUE(page.HasIlluminant());
    page.RunAutomatic();
    // One differing value is enough, since two lights may share a temperature and differ in tint
    // alone.
    EXPECT_TRUE(page.GetTemperature() != warmTemperature || page.GetTint() != warmTint)
        << "a neutral picture gets another estimate than a warm one (" << warmTemperature << " K, tint " << warmTint
        << ")";
}

// The second page has no host and its sliders are not touched, so what it reports comes from the
// text alone. Writing its text out again must give the same string.
TEST_F(Temperature, ItsTextKeepsStrengthColourAndTint)
{
    page.MoveSlider(CColorTemperatureDlg::kTemperatureId, 6100);
    page.MoveSlider(CColorTemperatureDlg::kTintId, -33);
    page.MoveSlider(CColorTemperatureDlg::kStrengthId, 70);
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_EQ(ParameterInt(text, u"Color"), static_cast<int>(ModelColor(6100)));
    CColorTemperatureDlg other;
    other.SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_EQ(other.GetStrength(), 70);
    EXPECT_EQ(other.GetTint(), -33);
    EXPECT_EQ(other.GetTemperature(), 6100);
    EXPECT_EQ(other.GetLightColor(), ModelColor(6100));
    // Half of an odd tint is rounded down: for -33 red is 255 - 16 = 239, and green is 255 - 33 =
    // 222.
    EXPECT_EQ(other.GetTintColor(), RGB(239, 222, 255));
    std::u16string again;
    other.GetXMLParameterString(again);
    EXPECT_EQ(again, text);
}

TEST_F(Temperature, TheColourSheetHoldsItOnlyWithItsSwitch)
{
    // Removed at the start as well as at the end, so a switch left in the registry can't change
    // the first count, nor this test's switch the tests after it.
    RegDeleteTreeW(HKEY_CURRENT_USER, kSwitchKey);
    auto without = MakeToolSheet(u"COLOR", -1, 40, &host);
    ASSERT_TRUE(without);
    EXPECT_EQ(without->GetPageCount(), 5);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSwitchKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"ZearnlLfd4", 0, REG_BINARY, reinterpret_cast<const BYTE*>("x"), 1);
    RegCloseKey(key);
    // A new sheet is made after the value is written. The extra page stands at index 3, so the
    // pages after it move up by one.
    auto with = MakeToolSheet(u"COLOR", -1, 40, &host);
    ASSERT_TRUE(with);
    ASSERT_EQ(with->GetPageCount(), 6);
    EXPECT_EQ(with->GetPage(3)->GetPageKind(), 10);
    // Asked for by its kind, the page opens as the only one of its sheet.
    auto only = MakeToolSheet(u"COLOR", 10, 40, &host);
    ASSERT_TRUE(only);
    EXPECT_EQ(only->GetPageCount(), 1);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSwitchKey);
}

} // namespace
