// The white-balance group over a page that answers with a RAW picture's camera data.

#include "develop/page/CDevelopGroup.h"
#include "edit/CEditDIBView.h"
#include "edit/viewtools/CColorSelectTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/RAWRenderSettings.h"
#include "imaging/develop/tune/CameraColourSpec.h"
#include "imaging/filters/adjust/CIEObserverTable.h"
#include "platform/window/WindowMessages.h"
#include "tests/support/QuietDevelopCallback.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

#include <QComboBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class BalancePage : public orquil::test::QuietDevelopCallback {
public:
    const RAWRenderSettings* GetRAWRenderSettings() override { return raw ? &rawSettings : nullptr; }
    BOOL GetRawCameraValues(double out[4]) const override
    {
        if (!raw)
            return FALSE;
        for (int i = 0; i < 4; ++i)
            out[i] = camera[i];
        return TRUE;
    }

    // The picture before develop, its developed size, and the view's dropper.
    CDIBPtr GetOriginalImage() override { return original; }
    SIZE GetFullImageSize() override { return original.IsValid() ? original->GetSize() : SIZE{}; }
    SIZE GetDevelopedImageSize() override { return developed; }
    BOOL SampleRawNeutral(double fx, double fy, double multipliers[3]) override
    {
        sampledAt = {fx, fy};
        // The camera's sites: left half lit by one light, right half by another.
        const std::array<double, 3>& light = fx < 0.5 ? leftNeutral : rightNeutral;
        for (int c = 0; c < 3; ++c)
            multipliers[c] = light[c];
        return TRUE;
    }
    CEditViewTool* SetViewTool(int kind) override
    {
        toolKinds.push_back(kind);
        tool = std::make_unique<CColorSelectTool>();
        if (view)
            view->SetTool(tool.get());
        return tool.get();
    }
    CEditViewTool* GetViewTool() override { return tool.get(); }
    void ClearViewTool() override
    {
        if (view)
            view->SetTool(nullptr);
        tool.reset();
    }

    RAWRenderSettings rawSettings;
    double camera[4] = {2.0, 1.0, 1.6, 1.0};
    CDIBPtr original;
    SIZE developed{};
    std::array<double, 3> leftNeutral{1.0, 1.0, 1.0}, rightNeutral{1.0, 1.0, 1.0};
    std::pair<double, double> sampledAt{-1.0, -1.0};
    std::vector<int> toolKinds;
    std::unique_ptr<CColorSelectTool> tool;
    CEditDIBView* view = nullptr;
};

/// A 24-bit picture whose left half is one colour and right half another (0x00BBGGRR).
CDIBPtr TwoHalves(int width, int height, COLORREF left, COLORREF right)
{
    CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixel24(x, y, x < width / 2 ? left : right);
    return image;
}

/// The light CIEObserverTable reads from a colour, as the dropper's balance of a picture other
/// than RAW.
std::pair<int, int> LightOf(COLORREF colour)
{
    const BYTE bgr[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    int temperature = 0, tint = 0;
    CIEObserverTable().FindTemperatureAndTintOfPixel(bgr, &temperature, &tint);
    return {std::clamp(temperature, 1850, 50000), std::clamp(tint, -100, 100)};
}

class DevelopWhiteBalanceGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        page.raw = true;
        page.settings = CDevelopParams(1);
        // A camera whose colour matrix is near the picture space's: its shot multipliers say a
        // light other than the 4990 K of the scale's middle.
        dng_matrix matrix(3, 3);
        const double xyzToCamera[3][3] = {{3.24, -1.54, -0.50}, {-0.97, 1.88, 0.04}, {0.06, -0.20, 1.06}};
        for (std::uint32_t r = 0; r < 3; ++r)
            for (std::uint32_t c = 0; c < 3; ++c)
                matrix(r, c) = xyzToCamera[r][c];
        page.rawSettings.renderParams.CameraProfile.SetColorMatrix1(matrix);
        page.rawSettings.renderParams.CameraProfile.SetCalibrationIlluminant1(21);
        group = std::make_unique<CDevelopWhiteBalanceGroup>();
        group->SetDevelopCallback(&page);
        group->CreateGroup(nullptr);
        // The RAW picture's sensor: lit at 6500 K on the left, 3000 K on the right.
        const CameraColourSpec camera(page.rawSettings.renderParams.CameraProfile);
        page.leftNeutral = camera.CameraWhite(TemperatureTintToXY(6500, 0));
        page.rightNeutral = camera.CameraWhite(TemperatureTintToXY(3000, 0));
        for (auto* light : {&page.leftNeutral, &page.rightNeutral})
            *light = {(*light)[1] / (*light)[0], 1.0, (*light)[1] / (*light)[2]};
    }

    BalancePage page;
    std::unique_ptr<CDevelopWhiteBalanceGroup> group;
};

TEST_F(DevelopWhiteBalanceGroupTest, TheSlidersOwnResetsGoBackToTheLightOfTheShot)
{
    constexpr int kTemperature = 27292, kTint = 27294;
    struct Case {
        const char* name;
        bool raw;
    } const cases[] = {{"RAW picture with its camera's multipliers", true}, {"other picture", false}, {"RAW again", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group->OnImageUnloaded();
        page.raw = c.raw;
        CDevelopParams asShot(c.raw ? 1 : 0);
        asShot.WhiteBalance.AsShot = 1;
        group->SetParameters(asShot, nullptr);
        group->OnImageLoaded();
        CFancySlider* temperature = group->GetSlider(kTemperature);
        CFancySlider* tint = group->GetSlider(kTint);
        ASSERT_NE(temperature, nullptr);
        ASSERT_NE(tint, nullptr);
        int shotTemperature = 0, shotTint = 0;
        group->GetAsShotWhiteBalance(shotTemperature, shotTint);
        if (!c.raw) {
            EXPECT_EQ(temperature->GetDefaultValue(), 0.0f);
            EXPECT_EQ(tint->GetDefaultValue(), 0.0f);
            continue;
        }
        ASSERT_NE(shotTemperature, 4990); // the camera's light is known
        // As shot: the sliders stand at the shot's light, and that is where their resets go.
        ASSERT_EQ(group->GetPreset(), CDevelopWhiteBalanceGroup::kAsShot);
        EXPECT_NE(temperature->GetValue(), 0);
        EXPECT_EQ(temperature->GetDefaultValue(), static_cast<float>(temperature->GetValue()));
        EXPECT_EQ(tint->GetDefaultValue(), static_cast<float>(tint->GetValue()));

        // Moved by hand, then reset: the shot's light again.
        group->MoveSlider(kTemperature, 60);
        temperature->ResetToDefault();
        EXPECT_EQ(temperature->GetValue(), static_cast<int>(temperature->GetDefaultValue()));
        CDevelopParams out(1);
        group->GetParameters(out);
        EXPECT_NEAR(out.WhiteBalance.Temperature, shotTemperature, shotTemperature * 0.02);
    }
}

TEST_F(DevelopWhiteBalanceGroupTest, TheDropperSetsTheBalanceThatMakesTheClickedPlaceGreyInThePictureBeforeDevelop)
{
    // Warm on the left, cool on the right: the two halves give different lights.
    constexpr COLORREF kWarm = RGB(190, 140, 90), kCool = RGB(110, 140, 190);
    ASSERT_NE(LightOf(kWarm), LightOf(kCool));
    struct Case {
        const char* name;
        bool raw;
        int rotate90;       // the settings' quarter turns
        double cropLeft;    // the crop's left edge (0: none)
        double shownX;      // where the click is, on the shown (developed) picture
        bool expectLeft;    // the half of the undeveloped picture the click lands on
    } const cases[] = {
        {"picture as it is", false, 0, 0.0, 0.25, true},
        {"picture as it is, right half", false, 0, 0.0, 0.75, false},
        {"turned half round: the shown left is the picture's right", false, 2, 0.0, 0.25, false},
        {"cropped to its right half: the shown middle is three quarters across", false, 0, 0.5, 0.5, false},
        {"RAW picture as it is", true, 0, 0.0, 0.25, true},
        {"RAW picture turned half round", true, 2, 0.0, 0.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group->OnImageUnloaded();
        page.raw = c.raw;
        page.original = TwoHalves(40, 20, kWarm, kCool);
        page.settings = CDevelopParams(c.raw ? 1 : 0);
        page.settings.Rotation.Active = c.rotate90 != 0;
        page.settings.Rotation.Rotate90 = c.rotate90;
        page.settings.Crop.Active = c.cropLeft > 0.0;
        page.settings.Crop.Left = c.cropLeft;
        page.developed = SIZE{static_cast<LONG>(40 * (1.0 - c.cropLeft)), 20};
        CDevelopParams asShot(c.raw ? 1 : 0);
        asShot.WhiteBalance.AsShot = 1;
        group->SetParameters(asShot, nullptr);
        group->OnImageLoaded();
        const int changes = page.changes + page.historyChanges;

        ASSERT_TRUE(group->PickNeutralAt(c.shownX, 0.5, RGB(1, 2, 3)));
        int temperature = 0, tint = 0;
        if (c.raw) {
            ASSERT_TRUE(NeutralToTemperatureTint(page.rawSettings.renderParams.CameraProfile,
                                                 c.expectLeft ? page.leftNeutral : page.rightNeutral, temperature,
                                                 tint));
            EXPECT_EQ(page.sampledAt.first < 0.5, c.expectLeft);
            EXPECT_NEAR(temperature, c.expectLeft ? 6500 : 3000, 60);
        } else {
            std::tie(temperature, tint) = LightOf(c.expectLeft ? kWarm : kCool);
        }
        CDevelopParams out(c.raw ? 1 : 0);
        group->GetParameters(out);
        EXPECT_EQ(out.WhiteBalance.Temperature, temperature);
        EXPECT_EQ(out.WhiteBalance.Tint, tint);
        EXPECT_EQ(out.WhiteBalance.Active, 1);
        // A picked balance is the custom one: left at "As Shot" the settings would ignore it.
        EXPECT_EQ(out.WhiteBalance.AsShot, 0);
        EXPECT_EQ(group->GetPreset(), CDevelopWhiteBalanceGroup::kCustom);
        EXPECT_GT(page.changes + page.historyChanges, changes);
    }
}

TEST_F(DevelopWhiteBalanceGroupTest, TheSwatchShowsThePickedColourUntilTheBalanceIsSetAnotherWay)
{
    constexpr COLORREF kShown = RGB(200, 150, 100);
    page.raw = false;
    page.original = TwoHalves(40, 20, RGB(190, 140, 90), RGB(110, 140, 190));
    page.developed = SIZE{40, 20};
    group->OnImageLoaded();
    QWidget* swatch = group->GetSwatch();
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->objectName(), QStringLiteral("27318"));
    EXPECT_TRUE(swatch->isHidden());

    ASSERT_TRUE(group->PickNeutralAt(0.25, 0.5, kShown));
    EXPECT_FALSE(swatch->isHidden());
    EXPECT_EQ(group->SwatchColor(), kShown);
    EXPECT_EQ(swatch->toolTip(), QStringLiteral("Red: 200\nGreen: 150\nBlue: 100"));
    CDevelopParams picked(0);
    group->GetParameters(picked);

    // Another preset: no picked colour any more; back to custom: the pick and its colour again.
    group->SelectPreset(CDevelopWhiteBalanceGroup::kAsShot);
    EXPECT_TRUE(swatch->isHidden());
    group->SelectPreset(CDevelopWhiteBalanceGroup::kCustom);
    EXPECT_FALSE(swatch->isHidden());
    EXPECT_EQ(group->SwatchColor(), kShown);
    CDevelopParams again(0);
    group->GetParameters(again);
    EXPECT_EQ(again.WhiteBalance.Temperature, picked.WhiteBalance.Temperature);
    EXPECT_EQ(again.WhiteBalance.Tint, picked.WhiteBalance.Tint);

    // Set by hand, the balance is no longer the picked one; settings loaded show none either.
    group->MoveSlider(27294, 30);
    EXPECT_TRUE(swatch->isHidden());
    ASSERT_TRUE(group->PickNeutralAt(0.25, 0.5, kShown));
    group->SetParameters(CDevelopParams(0), nullptr);
    EXPECT_TRUE(swatch->isHidden());
    ASSERT_TRUE(group->PickNeutralAt(0.25, 0.5, kShown));
    group->OnImageUnloaded();
    EXPECT_TRUE(swatch->isHidden());

    // A RAW picture's swatch is the colour of the light the sliders stand for.
    page.raw = true;
    group->OnImageLoaded();
    ASSERT_TRUE(group->PickNeutralAt(0.75, 0.5, kShown));
    const COLORREF warmLight = group->SwatchColor();
    EXPECT_NE(warmLight, kShown);
    EXPECT_GT(GetRValue(warmLight), GetBValue(warmLight)); // a 3000 K light is reddish
}

TEST_F(DevelopWhiteBalanceGroupTest, TheDropperButtonPutsTheEyedropperOnTheViewAndAClickThereSetsTheBalance)
{
    CEditDIBView view;
    view.resize(80, 40);
    page.view = &view;
    page.raw = false;
    page.original = TwoHalves(40, 20, RGB(190, 140, 90), RGB(110, 140, 190));
    page.developed = SIZE{40, 20};
    view.SetImage(page.original);
    view.SetFitted();
    group->OnImageLoaded();
    QToolButton* picker = group->GetPickerButton();
    ASSERT_NE(picker, nullptr);

    picker->setChecked(true);
    ASSERT_EQ(page.toolKinds, std::vector<int>{CDevelopWhiteBalanceGroup::kColorPickerToolKind});
    ASSERT_NE(page.tool, nullptr);
    EXPECT_EQ(page.tool->GetSampleDepth(), 3);
    EXPECT_GE(page.tool->GetMode(), 1); // a picking mode: the view hands it the mouse

    // Hovering shows the colour only; the click on the cool right half sets its balance.
    const POINT right = view.ImageToView({30, 10});
    view.RouteToolMouse(WM_MOUSEMOVE, 0, right);
    EXPECT_EQ(group->GetPreset(), CDevelopWhiteBalanceGroup::kAsShot);
    view.RouteToolMouse(WM_LBUTTONDOWN, 0x0001, right);
    view.RouteToolMouse(WM_LBUTTONUP, 0, right);
    CDevelopParams out(0);
    group->GetParameters(out);
    EXPECT_EQ(std::make_pair(out.WhiteBalance.Temperature, out.WhiteBalance.Tint), LightOf(RGB(110, 140, 190)));
    EXPECT_FALSE(group->GetSwatch()->isHidden());

    // Released, the dropper goes from the view.
    picker->setChecked(false);
    EXPECT_EQ(page.tool, nullptr);
    page.view = nullptr;
}
} // namespace
