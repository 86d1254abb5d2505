// Camera colour from colour matrices: temperature and tint against chromaticity, the neutral of a
// camera, the camera-to-PCS matrix, the render's white balance and what the tables make of it.

#include "imaging/CDevelopParams.h"
#include "imaging/develop/tune/CameraColourSpec.h"
#include "imaging/develop/tune/DevelopColorSpaces.h"
#include "imaging/develop/tune/DevelopRenderTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr WhiteXY kD65{0.3127, 0.3290};

dng_matrix Rows(const double (&v)[9])
{
    dng_matrix m(3, 3);
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c)
            m(r, c) = v[3 * r + c];
    return m;
}

// XYZ (D65) to linear sRGB: a camera whose channels are linear sRGB.
const double kXYZToSRGB[9] = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                              0.0415560, 0.0556434,  -0.2040259, 1.0572252};
// A real camera's pair (tungsten and daylight) with its usual strong cross terms.
const double kCameraA[9] = {0.6159, -0.0945, -0.0745, -0.6846, 1.3563, 0.3684, -0.0802, 0.1086, 0.7555};
const double kCameraD65[9] = {0.6018, -0.0617, -0.0965, -0.8645, 1.5881, 0.2975, -0.153, 0.1719, 0.7642};

dng_camera_profile OneMatrix(const double (&m)[9], std::uint32_t light = dng_camera_profile::kD65)
{
    dng_camera_profile p;
    p.SetColorMatrix1(Rows(m));
    p.SetCalibrationIlluminant1(light);
    return p;
}

dng_camera_profile TwoMatrices()
{
    dng_camera_profile p;
    p.SetColorMatrix1(Rows(kCameraA));
    p.SetCalibrationIlluminant1(dng_camera_profile::kStandardLightA);
    p.SetColorMatrix2(Rows(kCameraD65));
    p.SetCalibrationIlluminant2(dng_camera_profile::kD65);
    return p;
}

std::array<double, 3> Times(const dng_matrix& m, const std::array<double, 3>& v)
{
    std::array<double, 3> out{};
    for (std::uint32_t r = 0; r < 3; ++r)
        out[r] = m(r, 0) * v[0] + m(r, 1) * v[1] + m(r, 2) * v[2];
    return out;
}

} // namespace

TEST(CameraColourTemperature, ChromaticityAndTemperatureRoundTrip)
{
    struct Case {
        double temperature, tint;
    };
    for (const Case c : {Case{2000, 0}, Case{2850, 10}, Case{4990, 0}, Case{6504, -15}, Case{9300, 30},
                         Case{20000, -50}, Case{50000, 100}}) {
        SCOPED_TRACE(c.temperature);
        const WhiteXY xy = TemperatureTintToXY(c.temperature, c.tint);
        double t = 0, s = 0;
        XYToTemperatureTint(xy, t, s);
        EXPECT_NEAR(t, c.temperature, c.temperature * 2e-4);
        EXPECT_NEAR(s, c.tint, 0.05);
    }
}

TEST(CameraColourTemperature, KnownWhitesAndTheTintDirection)
{
    double t = 0, s = 0;
    XYToTemperatureTint(kPCSWhite, t, s);
    EXPECT_NEAR(t, 5003, 15);
    // Daylight lies on the green side of the black body: the daylight presets' tint of 10.
    EXPECT_NEAR(s, 10, 3);
    XYToTemperatureTint(kD65, t, s);
    EXPECT_NEAR(t, 6504, 15);
    // A warm light lies towards red, a cold one towards blue.
    EXPECT_GT(TemperatureTintToXY(2850, 0).x, TemperatureTintToXY(9300, 0).x);
    // A positive tint names a greener light (above the locus), which the balance turns magenta.
    const WhiteXY locus = TemperatureTintToXY(5000, 0);
    EXPECT_GT(TemperatureTintToXY(5000, 50).y, locus.y);
    EXPECT_LT(TemperatureTintToXY(5000, -50).y, locus.y);
    EXPECT_EQ(LightSourceTemperature(17), 2856.0);
    EXPECT_EQ(LightSourceTemperature(21), 6504.0);
    EXPECT_EQ(LightSourceTemperature(0), 0.0);
    EXPECT_EQ(LightSourceTemperature(255), 0.0);
}

TEST(CameraColourSpec, AnSRGBCameraMapsOntoTheSRGBSpace)
{
    const CameraColourSpec camera(OneMatrix(kXYZToSRGB));
    ASSERT_TRUE(camera.IsUsable());
    // Equal channels are the sRGB white.
    const WhiteXY white = camera.NeutralToXY({1.0, 1.0, 1.0});
    EXPECT_NEAR(white.x, kD65.x, 2e-4);
    EXPECT_NEAR(white.y, kD65.y, 2e-4);
    const std::array<double, 3> cw = camera.CameraWhite(kD65);
    for (double c : cw)
        EXPECT_NEAR(c, 1.0, 2e-3);
    // Camera to PCS is the sRGB space's own matrix to D50.
    const dng_matrix m = camera.CameraToPCS(white);
    const dng_matrix reference = ColorSpaceToPCS(DevelopColorSpace::sRGB);
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(m(r, c), reference(r, c), 2e-3) << r << ' ' << c;
}

TEST(CameraColourSpec, TwoMatricesBlendByTheWhitesTemperature)
{
    const dng_camera_profile profile = TwoMatrices();
    const CameraColourSpec camera(profile);
    const CameraColourSpec daylightOnly(profile, true);
    const CameraColourSpec tungstenOnly(OneMatrix(kCameraA, dng_camera_profile::kStandardLightA));
    // At (or beyond) each light the camera white is that matrix's alone; between them it differs
    // from both.
    const WhiteXY warm = TemperatureTintToXY(2500, 0);
    const WhiteXY cold = TemperatureTintToXY(9000, 0);
    const WhiteXY middle = TemperatureTintToXY(4000, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(camera.CameraWhite(warm)[k], tungstenOnly.CameraWhite(warm)[k], 1e-9);
        EXPECT_NEAR(camera.CameraWhite(cold)[k], daylightOnly.CameraWhite(cold)[k], 1e-9);
    }
    EXPECT_GT(std::fabs(camera.CameraWhite(middle)[0] - daylightOnly.CameraWhite(middle)[0]), 1e-4);
    EXPECT_GT(std::fabs(camera.CameraWhite(middle)[0] - tungstenOnly.CameraWhite(middle)[0]), 1e-4);
    // A camera neutral comes back as the white it was made of, and that white lands on the PCS
    // white.
    for (const WhiteXY w : {warm, middle, cold}) {
        const std::array<double, 3> cw = camera.CameraWhite(w);
        const WhiteXY back = camera.NeutralToXY(cw);
        EXPECT_NEAR(back.x, w.x, 1e-5);
        EXPECT_NEAR(back.y, w.y, 1e-5);
        const std::array<double, 3> pcs = Times(camera.CameraToPCS(w), cw);
        EXPECT_NEAR(pcs[0], 0.3457 / 0.3585, 1e-3);
        EXPECT_NEAR(pcs[1], 1.0, 1e-9);
        EXPECT_NEAR(pcs[2], (1 - 0.3457 - 0.3585) / 0.3585, 1e-3);
    }
}

TEST(CameraColourSpec, MatricesThatCannotServeAreRefused)
{
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    const double notANumber[9] = {NAN, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_FALSE(CameraColourSpec(dng_camera_profile()).IsUsable());
    EXPECT_FALSE(CameraColourSpec(OneMatrix(singular)).IsUsable());
    EXPECT_FALSE(CameraColourSpec(OneMatrix(notANumber)).IsUsable());
    EXPECT_FALSE(CameraColourSpec(OneMatrix(kXYZToSRGB, 0)).IsUsable()); // no light
    dng_camera_profile wide;
    wide.SetColorMatrix1(dng_matrix(4, 3));
    wide.SetCalibrationIlluminant1(21);
    EXPECT_FALSE(CameraColourSpec(wide).IsUsable());
    int t = 1234, s = 56;
    EXPECT_FALSE(NeutralToTemperatureTint(OneMatrix(singular), {1, 1, 1}, t, s));
    EXPECT_FALSE(NeutralToTemperatureTint(OneMatrix(kXYZToSRGB), {1, 0, 1}, t, s));
    EXPECT_FALSE(NeutralToTemperatureTint(OneMatrix(kXYZToSRGB), {1, 1, 5e-324}, t, s));
    EXPECT_EQ(t, 1234);
    EXPECT_EQ(s, 56);
}

TEST(CameraColourSpec, MultipliersGiveTheirLightsTemperature)
{
    const dng_camera_profile profile = TwoMatrices();
    const CameraColourSpec camera(profile);
    struct Case {
        double temperature, tint;
        int expectedTemperature, expectedTint;
    };
    for (const Case c : {Case{3000, 0, 3000, 0}, Case{5500, 10, 5500, 10}, Case{7500, -20, 7500, -20},
                         Case{1500, 0, 1850, 0}, Case{80000, 0, 50000, 0}, Case{5000, 150, 5000, 100}}) {
        SCOPED_TRACE(c.temperature);
        const std::array<double, 3> cw = camera.CameraWhite(TemperatureTintToXY(c.temperature, c.tint));
        int t = 0, s = 0;
        ASSERT_TRUE(NeutralToTemperatureTint(profile, {1 / cw[0], 1 / cw[1], 1 / cw[2]}, t, s));
        EXPECT_NEAR(t, c.expectedTemperature, std::max(2.0, c.expectedTemperature * 1e-3));
        EXPECT_NEAR(s, c.expectedTint, 1);
    }
}

TEST(CameraColourSpec, ARealCamerasShotNeutralIsAWarmIndoorLight)
{
    // A camera's matrices with the AsShotNeutral (0.592408, 1, 0.501692) of a shot its maker note
    // puts near 3100 K on its own scale; each matrix alone gives nearly the same light.
    int temperature = 0, tint = 0;
    ASSERT_TRUE(NeutralToTemperatureTint(TwoMatrices(), {1 / 0.592408, 1.0, 1 / 0.501692}, temperature, tint));
    EXPECT_NEAR(temperature, 3563, 30);
    EXPECT_NEAR(tint, 1, 3);
    int alone = 0;
    ASSERT_TRUE(NeutralToTemperatureTint(OneMatrix(kCameraD65), {1 / 0.592408, 1.0, 1 / 0.501692}, alone, tint));
    EXPECT_NEAR(alone, temperature, 60);
}

TEST(CameraColourSolve, AsShotAndCustomWhiteBalance)
{
    const dng_camera_profile profile = OneMatrix(kXYZToSRGB);
    RenderTableInputs in;
    in.cameraProfile = &profile;
    in.asShotMultipliers = {1.0, 1.0, 1.0, 1.0};
    const dng_matrix workingFromPCS = ColorSpaceFromPCS(DevelopColorSpace::sRGB);
    CDevelopParams s;
    s.WhiteBalance.Active = 1;
    s.WhiteBalance.AsShot = 1;
    CameraColourResult shot;
    ASSERT_TRUE(SolveCameraColour(in, s, workingFromPCS, shot));
    // An sRGB camera shot under its white needs no conversion into sRGB.
    ASSERT_EQ(shot.cameraToWorking.Rows(), 3u);
    ASSERT_EQ(shot.cameraToWorking.Cols(), 4u);
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(shot.cameraToWorking(r, c), r == c ? 1.0 : 0.0, 3e-3) << r << ' ' << c;
        EXPECT_EQ(shot.cameraToWorking(r, 3), 0.0);
    }
    EXPECT_EQ(shot.multipliers, (std::array<double, 4>{1, 1, 1, 1}));

    // A warm light asks for more blue than red, a cold one for the opposite.
    s.WhiteBalance.AsShot = 0;
    s.WhiteBalance.Temperature = 3000;
    CameraColourResult warm;
    ASSERT_TRUE(SolveCameraColour(in, s, workingFromPCS, warm));
    EXPECT_GT(warm.multipliers[2], warm.multipliers[0]);
    EXPECT_EQ(warm.multipliers[3], warm.multipliers[1]);
    s.WhiteBalance.Temperature = 12000;
    CameraColourResult cold;
    ASSERT_TRUE(SolveCameraColour(in, s, workingFromPCS, cold));
    EXPECT_GT(cold.multipliers[0], cold.multipliers[2]);
    // Every balance maps its light's white, once balanced, onto a grey of the working space.
    for (const CameraColourResult* r : {&shot, &warm, &cold}) {
        double sums[3] = {0, 0, 0};
        for (std::uint32_t row = 0; row < 3; ++row)
            for (std::uint32_t c = 0; c < 3; ++c)
                sums[row] += r->cameraToWorking(row, c);
        EXPECT_GT(sums[1], 0.0);
        EXPECT_NEAR(sums[0], sums[1], 2e-3 * sums[1]);
        EXPECT_NEAR(sums[2], sums[1], 2e-3 * sums[1]);
    }
    // Strength 0 keeps the shot's white.
    s.WhiteBalance.Strength = 0;
    CameraColourResult none;
    ASSERT_TRUE(SolveCameraColour(in, s, workingFromPCS, none));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(none.multipliers[k], 1.0, 2e-3);
}

TEST(CameraColourSolve, MultipliersOrMatricesThatWouldOverflowKeepTheCameraChannels)
{
    const dng_camera_profile profile = OneMatrix(kXYZToSRGB);
    const double nearlySingular[9] = {1, 0, 0, 0, 1, 0, 0, 1, 1e-300};
    const dng_camera_profile edge = OneMatrix(nearlySingular);
    struct Case {
        const char* name;
        const dng_camera_profile* profile;
        std::array<double, 4> shot;
    } const cases[] = {
        {"a denormal multiplier", &profile, {1.0, 1.0, 5e-324, 1.0}},
        {"a huge multiplier", &profile, {1e300, 1.0, 1.0, 1.0}},
        {"a matrix at the edge of invertibility", &edge, {1.0, 1.0, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTableInputs in;
        in.cameraProfile = c.profile;
        in.asShotMultipliers = c.shot;
        CDevelopParams s;
        CameraColourResult out;
        EXPECT_FALSE(SolveCameraColour(in, s, ColorSpaceFromPCS(DevelopColorSpace::ProPhotoRGB), out));
        CDevelopParams settings;
        settings.Exposure.Active = 1;
        auto tables = std::make_unique<DevelopRenderTables>();
        tables->Prepare(settings, in, nullptr, nullptr);
        EXPECT_EQ(tables->cameraToWorking, IdentityMatrix(3, 4));
    }
}

TEST(CameraColourSolve, TablesTakeTheMatrixOrKeepTheCameraChannels)
{
    const dng_camera_profile profile = OneMatrix(kXYZToSRGB);
    CDevelopParams s;
    s.Exposure.Active = 1;
    RenderTableInputs in;
    auto tables = std::make_unique<DevelopRenderTables>();
    tables->Prepare(s, in, nullptr, nullptr);
    EXPECT_EQ(tables->cameraToWorking, IdentityMatrix(3, 4));
    in.cameraProfile = &profile;
    tables = std::make_unique<DevelopRenderTables>();
    tables->Prepare(s, in, nullptr, nullptr);
    // The working space is ProPhoto: an sRGB camera's red is far inside it.
    const dng_matrix expected = MatrixProduct(ColorSpaceFromPCS(DevelopColorSpace::ProPhotoRGB),
                                              ColorSpaceToPCS(DevelopColorSpace::sRGB));
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(tables->cameraToWorking(r, c), expected(r, c), 3e-3) << r << ' ' << c;
    // A grey camera has no colour to convert.
    in.channels = 1;
    tables = std::make_unique<DevelopRenderTables>();
    tables->Prepare(s, in, nullptr, nullptr);
    EXPECT_EQ(tables->multipliers, (std::array<double, 4>{1, 1, 1, 1}));
}
