// The white-balance group over a page that answers with a RAW picture's camera data.

#include "develop/page/CDevelopGroup.h"
#include "imaging/develop/RAWRenderSettings.h"
#include "tests/support/QuietDevelopCallback.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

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

    RAWRenderSettings rawSettings;
    double camera[4] = {2.0, 1.0, 1.6, 1.0};
};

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

} // namespace
