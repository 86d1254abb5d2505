// Camera colour from the colour matrices: chromaticity and temperature over Robertson's
// isotemperature lines, the matrices blended by inverse temperature, Bradford adaptation of the
// white to the PCS white.

#include "imaging/develop/tune/CameraColourSpec.h"

#include "imaging/CDevelopParams.h"
#include "imaging/develop/tune/DevelopColorSpaces.h"
#include "imaging/develop/tune/DevelopRenderTables.h"

#include <algorithm>
#include <cmath>

namespace {

/// Tint units per unit of distance from the locus in the uv plane (the sign puts greener lights
/// positive, as the daylight presets' +10 are).
constexpr double kTintScale = -3000.0;

// One line of equal temperature. Rows must stand in rising order of mired, because both searches
// below walk the table and stop at the first row that passes.
struct Isotherm {
    double mired, u, v, slope;
};

// Robertson's table: reciprocal megakelvin, the locus point (CIE 1960 uv) and the isotherm's slope.
constexpr Isotherm kIsotherms[] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};
constexpr int kIsothermCount = static_cast<int>(sizeof kIsotherms / sizeof kIsotherms[0]);

/// The isotherm's unit direction (towards lower v: away from green).
void Direction(const Isotherm& line, double& du, double& dv)
{
    const double length = std::sqrt(1.0 + line.slope * line.slope);
    du = 1.0 / length;
    dv = line.slope / length;
}

std::array<double, 3> XYToXYZ(WhiteXY w)
{
    const double y = std::clamp(w.y, 1e-6, 0.999999);
    const double x = std::clamp(w.x, 1e-6, 0.999999);
    return {x / y, 1.0, (1.0 - x - y) / y};
}

WhiteXY XYZToXY(const std::array<double, 3>& xyz)
{
    const double sum = xyz[0] + xyz[1] + xyz[2];
    // Written as a negated comparison so that a sum that is not a number also falls back to the
    // PCS white.
    if (!(sum > 0.0) || !std::isfinite(sum))
        return kPCSWhite;
    return {xyz[0] / sum, xyz[1] / sum};
}

std::array<double, 3> Apply(const dng_matrix& m, const std::array<double, 3>& v)
{
    std::array<double, 3> out{};
    for (std::uint32_t r = 0; r < 3; ++r)
        out[r] = m(r, 0) * v[0] + m(r, 1) * v[1] + m(r, 2) * v[2];
    return out;
}

/// Bradford adaptation from one white to another.
dng_matrix Bradford(WhiteXY from, WhiteXY to)
{
    static const double kCone[3][3] = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    dng_matrix cone(3, 3);
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c)
            cone(r, c) = kCone[r][c];
    const std::array<double, 3> a = Apply(cone, XYToXYZ(from));
    const std::array<double, 3> b = Apply(cone, XYToXYZ(to));
    // Only the diagonal is filled; the product counts on the other entries of a new dng_matrix
    // being zero.
    dng_matrix scale(3, 3);
    for (std::uint32_t k = 0; k < 3; ++k)
        // A cone response near 0 belongs to no real white; it is kept from exploding.
        scale(k, k) = std::clamp(a[k] > 0.0 ? b[k] / a[k] : 1.0, 0.1, 10.0);
    // Read from the right: into cone responses, scaled channel by channel, then back to XYZ. Equal
    // whites give scales of 1, so the identity up to rounding.
    return MatrixProduct(Invert3x3(cone), MatrixProduct(scale, cone));
}

/// A white-balance multiplier a camera can give: positive, not absurdly small or large.
bool UsableMultiplier(double m)
{
    // The bounds also keep the reciprocal finite, which callers take as the neutral.
    return std::isfinite(m) && m > 1e-6 && m < 1e6;
}

// An empty matrix counts as not finite, so callers can use this one test for failed inversions and
// products too.
bool Finite(const dng_matrix& m)
{
    if (m.IsEmpty())
        return false;
    for (std::uint32_t r = 0; r < m.Rows(); ++r)
        for (std::uint32_t c = 0; c < m.Cols(); ++c)
            if (!std::isfinite(m(r, c)))
                return false;
    return true;
}

} // namespace

// Finds the two isotherms around the temperature, blends their locus points and directions, then
// moves along the blended direction by the tint. XYToTemperatureTint is the way back and uses the
// same direction and scale.
WhiteXY TemperatureTintToXY(double temperature, double tint)
{
    const double mired = 1.0e6 / std::clamp(temperature, 1000.0, 1.0e6);
    // Tint 10 gives -0.0033. The direction points towards lower v, so the negative step raises v
    // and makes the light greener.
    const double offset = tint / kTintScale;
    int i = 1;
    while (i < kIsothermCount - 1 && mired >= kIsotherms[i].mired)
        ++i;
    const Isotherm& a = kIsotherms[i - 1];
    const Isotherm& b = kIsotherms[i];
    // Share of the lower-mired line. 6500 K is 153.85 mired, between 150 and 175, so f = 21.15 /
    // 25 = 0.846. Beyond the last row the clamp holds the result on that row.
    const double f = std::clamp((b.mired - mired) / (b.mired - a.mired), 0.0, 1.0);
    double u = a.u * f + b.u * (1.0 - f);
    double v = a.v * f + b.v * (1.0 - f);
    double au, av, bu, bv;
    Direction(a, au, av);
    Direction(b, bu, bv);
    double du = au * f + bu * (1.0 - f);
    double dv = av * f + bv * (1.0 - f);
    // A blend of two unit vectors is shorter than 1; without the renormalisation the same tint
    // would move less between lines than on one.
    const double length = std::sqrt(du * du + dv * dv);
    du /= length;
    dv /= length;
    u += du * offset;
    v += dv * offset;
    const double d = u - 4.0 * v + 2.0;
    return {1.5 * u / d, v / d};
}

// Walks the isotherms from the bluest on and stops where the white changes side, which places it
// between that line and the one before. Temperature and tint are then read from the blend of the
// two.
void XYToTemperatureTint(WhiteXY white, double& temperature, double& tint)
{
    const double d = 1.5 - white.x + 6.0 * white.y;
    const double u = 2.0 * white.x / d;
    const double v = 3.0 * white.y / d;
    double lastDistance = 0.0, lastDu = 0.0, lastDv = 0.0;
    for (int i = 0; i < kIsothermCount; ++i) {
        const Isotherm& line = kIsotherms[i];
        double du, dv;
        Direction(line, du, dv);
        // Signed distance from the isotherm: positive on the colder side.
        const double distance = (v - line.v) * du - (u - line.u) * dv;
        if ((i > 0 && distance <= 0.0) || i == kIsothermCount - 1) {
            // The distances on either side serve as weights. With 0.003 at 150 mired and -0.001 at
            // 175, the share of the earlier line is 0.25, giving 168.75 mired, or about 5926 K.
            const double share = i > 0 ? std::clamp(distance / (distance - lastDistance), 0.0, 1.0) : 0.0;
            const Isotherm& previous = kIsotherms[std::max(i - 1, 0)];
            const double mired = previous.mired * share + line.mired * (1.0 - share);
            // A white beyond the blue end has its share clamped to the 0 mired line, which would
            // divide by zero; it is reported as 1,000,000 K.
            temperature = mired > 0.0 ? 1.0e6 / mired : 1.0e6;
            // The offset along the blended isotherm from the locus point between the two lines.
            const double lu = previous.u * share + line.u * (1.0 - share);
            const double lv = previous.v * share + line.v * (1.0 - share);
            double bu = lastDu * share + du * (1.0 - share);
            double bv = lastDv * share + dv * (1.0 - share);
            if (i == 0)
                bu = du, bv = dv;
            const double length = std::sqrt(bu * bu + bv * bv);
            bu /= length;
            bv /= length;
            // Projects the offset from the locus onto the isotherm's direction, the reverse of the
            // step taken in TemperatureTintToXY.
            tint = ((u - lu) * bu + (v - lv) * bv) * kTintScale;
            return;
        }
        // Kept for the next line, which needs the distance and direction of its predecessor to
        // interpolate.
        lastDistance = distance;
        lastDu = du;
        lastDv = dv;
    }
}

// The codes are those of the EXIF light source tag. An unlisted code gives 0, which the
// constructor takes as a reason to skip that matrix.
double LightSourceTemperature(std::uint32_t light)
{
    switch (light) {
    case 1: case 4: case 9: return 5500.0;  // daylight, flash, fine weather
    case 2: case 14: return 4150.0;         // fluorescent, cool white fluorescent
    case 3: return 2850.0;                  // tungsten
    case 10: return 6500.0;                 // cloudy
    case 11: return 7500.0;                 // shade
    case 12: return 6400.0;                 // daylight fluorescent
    case 13: return 5050.0;                 // day white fluorescent
    case 15: return 3525.0;                 // white fluorescent
    case 16: return 2925.0;                 // warm white fluorescent
    case 17: return 2856.0;                 // standard light A
    case 18: return 4874.0;                 // B
    case 19: return 6774.0;                 // C
    case 20: return 5503.0;                 // D55
    case 21: return 6504.0;                 // D65
    case 22: return 7504.0;                 // D75
    case 23: return 5003.0;                 // D50
    case 24: return 3200.0;                 // studio tungsten
    default: return 0.0;
    }
}

// Collects the profile's usable matrices with their light temperatures, ordered from warm to cold.
CameraColourSpec::CameraColourSpec(const dng_camera_profile& profile, bool onlySecond)
{
    const dng_matrix* matrices[2] = {&profile.ColorMatrix1(), &profile.ColorMatrix2()};
    const std::uint32_t lights[2] = {profile.CalibrationIlluminant1(), profile.CalibrationIlluminant2()};
    const bool secondUsable = matrices[1]->Rows() == 3 && matrices[1]->Cols() == 3;
    for (int k = onlySecond && secondUsable ? 1 : 0; k < 2; ++k) {
        const dng_matrix& m = *matrices[k];
        const double t = LightSourceTemperature(lights[k]);
        // Invertibility is tested here because NeutralToXY and CameraToPCS both invert the
        // matrices; one that fails is passed over and the other can still serve alone.
        if (m.Rows() != 3 || m.Cols() != 3 || t <= 0.0 || !Finite(m) || Invert3x3(m).IsEmpty())
            continue;
        m_matrices[static_cast<std::size_t>(m_count)] = m;
        m_temperatures[static_cast<std::size_t>(m_count)] = t;
        ++m_count;
    }
    // ColorMatrixFor takes entry 0 as the warmer light, whatever order the profile lists them in.
    if (m_count == 2 && m_temperatures[0] > m_temperatures[1]) {
        std::swap(m_matrices[0], m_matrices[1]);
        std::swap(m_temperatures[0], m_temperatures[1]);
    }
    // Two lights of the same temperature would make the divisor in ColorMatrixFor zero, so the
    // first matrix then stands alone.
    if (m_count == 2 && m_temperatures[0] == m_temperatures[1])
        m_count = 1;
}

// Picks the matrix for a given white. A single matrix answers for each white, and the temperature
// is not worked out.
dng_matrix CameraColourSpec::ColorMatrixFor(WhiteXY white) const
{
    if (m_count < 2)
        return m_matrices[0];
    double temperature = 5000.0, tint = 0.0;
    XYToTemperatureTint(white, temperature, tint);
    // Blended by inverse temperature, each matrix alone outside the span of the two lights.
    const double g = std::clamp((1.0 / temperature - 1.0 / m_temperatures[1]) /
                                    (1.0 / m_temperatures[0] - 1.0 / m_temperatures[1]),
                                0.0, 1.0);
    // The weight g belongs to the warmer light. For lights at 2856 K and 6504 K and a white at
    // 4000 K it is (250 - 153.75) / (350.14 - 153.75) = 0.49; warmer than the first light it is 1,
    // colder than the second it is 0.
    dng_matrix m(3, 3);
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c)
            m(r, c) = g * m_matrices[0](r, c) + (1.0 - g) * m_matrices[1](r, c);
    return m;
}

// Searches for the white whose own matrix maps it onto the given camera neutral, starting from the
// PCS white. With a single matrix the second round repeats the first and ends the search.
WhiteXY CameraColourSpec::NeutralToXY(const std::array<double, 3>& neutral) const
{
    if (!IsUsable())
        return kPCSWhite;
    WhiteXY last = kPCSWhite;
    // The matrix depends on the white it is asked about: a few rounds settle both.
    for (int round = 0; round < 30; ++round) {
        const dng_matrix inverse = Invert3x3(ColorMatrixFor(last));
        // A blend of two invertible matrices need not be invertible; the best white so far is then
        // returned.
        if (inverse.IsEmpty())
            return last;
        WhiteXY next = XYZToXY(Apply(inverse, neutral));
        next.x = std::clamp(next.x, 0.000001, 0.999999);
        next.y = std::clamp(next.y, 0.000001, 0.999999);
        if (std::fabs(next.x - last.x) + std::fabs(next.y - last.y) < 1e-7)
            return next;
        // If the search still moves after 30 rounds, it may be swinging between two points, so
        // their midpoint is returned.
        if (round == 29)
            return {(last.x + next.x) * 0.5, (last.y + next.y) * 0.5};
        last = next;
    }
    return last;
}

std::array<double, 3> CameraColourSpec::CameraWhite(WhiteXY white) const
{
    if (!IsUsable())
        return {1.0, 1.0, 1.0};
    std::array<double, 3> w = Apply(ColorMatrixFor(white), XYToXYZ(white));
    const double largest = std::max({w[0], w[1], w[2]});
    if (!(largest > 0.0))
        return {1.0, 1.0, 1.0};
    for (double& c : w)
        c = std::clamp(c / largest, 0.001, 1.0);
    return w;
}

// Maps camera values to the PCS under the given white. The result is empty when the camera is
// unusable, the product is not finite or the white gets no positive luminance, so callers must
// test for that.
dng_matrix CameraColourSpec::CameraToPCS(WhiteXY white) const
{
    if (!IsUsable())
        return {};
    const dng_matrix colorMatrix = ColorMatrixFor(white);
    dng_matrix m = MatrixProduct(Bradford(white, kPCSWhite), Invert3x3(colorMatrix));
    if (!Finite(m))
        return {};
    const std::array<double, 3> cw = CameraWhite(white);
    // Normalises the matrix so that the camera's response to this white lands on Y = 1, whatever
    // scale the profile's matrix has.
    const double y = Apply(m, cw)[1];
    if (!(y > 0.0))
        return {};
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c)
            m(r, c) /= y;
    return m;
}

namespace {

/// working-from-PCS x camera-to-PCS x diag(neutral), widened to the tables' four columns.
dng_matrix CameraToWorking(const dng_matrix& workingFromPCS, const dng_matrix& cameraToPCS,
                           const std::array<double, 3>& neutral)
{
    // The neutral undoes the white-balance multipliers, since the matrix is meant for values
    // already multiplied by them: a channel doubled by its multiplier is halved here before the
    // camera matrix is applied.
    dng_matrix diagonal(3, 3);
    for (std::uint32_t k = 0; k < 3; ++k)
        diagonal(k, k) = neutral[k];
    const dng_matrix m = MatrixProduct(workingFromPCS, MatrixProduct(cameraToPCS, diagonal));
    if (m.Rows() != 3 || m.Cols() != 3)
        return {};
    dng_matrix wide(3, 4);
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c)
            wide(r, c) = m(r, c);
    return wide;
}

/// The multipliers (f / cw) and neutral (cw / f) of a camera white: a white with a very small
/// channel is lifted, so no multiplier grows past three.
void WhiteToMultipliers(const std::array<double, 3>& cw, std::array<double, 4>& multipliers,
                        std::array<double, 3>& neutral)
{
    const double smallest = std::min({cw[0], cw[1], cw[2]});
    // With a smallest channel of 0.2, f is 0.6: that channel gets multiplier 3 and a channel at 1
    // gets 0.6. From 0.33 upwards the multipliers are plain reciprocals.
    const double f = smallest >= 0.33 ? 1.0 : 3.0 * smallest;
    for (std::size_t k = 0; k < 3; ++k) {
        multipliers[k] = f / cw[k];
        neutral[k] = 1.0 / multipliers[k];
    }
    // The fourth entry repeats the second channel's multiplier.
    multipliers[3] = multipliers[1];
}

} // namespace

// Works out multipliers and matrices for both the shot's own white and the chosen one. The result
// is filled before the last checks, so it may be used only when true is returned.
bool SolveCameraColour(const RenderTableInputs& in, const CDevelopParams& s, const dng_matrix& workingFromPCS,
                       CameraColourResult& out)
{
    if (in.cameraProfile == nullptr || in.channels != 3)
        return false;
    // The legacy camera curve was tuned on the daylight matrix alone.
    const CameraColourSpec camera(*in.cameraProfile, s.BrightnessContrastCurves.UseLegacyCameraCurve != 0);
    if (!camera.IsUsable())
        return false;
    std::array<double, 3> shotNeutral{};
    for (std::size_t k = 0; k < 3; ++k) {
        const double m = in.asShotMultipliers[k];
        if (!UsableMultiplier(m))
            return false;
        // The shot's multipliers turn its white into equal channels, so their reciprocals are the
        // camera values of that white.
        shotNeutral[k] = 1.0 / m;
    }
    const WhiteXY shotWhite = camera.NeutralToXY(shotNeutral);
    const dng_matrix shotToPCS = camera.CameraToPCS(shotWhite);
    if (shotToPCS.IsEmpty())
        return false;
    // As shot, the camera's own multipliers stand, with the neutral they name.
    const dng_matrix shotToWorking = CameraToWorking(workingFromPCS, shotToPCS, shotNeutral);
    const auto& wb = s.WhiteBalance;
    // An inactive panel is treated like the as-shot setting; temperature, tint and strength are
    // then not looked at.
    if (!wb.Active || wb.AsShot) {
        for (std::size_t k = 0; k < 3; ++k)
            out.multipliers[k] = in.asShotMultipliers[k];
        out.multipliers[3] = out.multipliers[1];
        out.cameraToWorking = shotToWorking;
    } else {
        const WhiteXY target = TemperatureTintToXY(wb.Temperature, wb.Tint);
        const double strength = std::clamp(wb.Strength, 0, 100) * 0.01;
        // Strength moves the white along a straight line in xy from the shot's white to the chosen
        // one: from x = 0.34 towards 0.30 at 50 gives 0.32. At 0 it is the shot's white again, but
        // the multipliers are still derived from the camera model and may differ in scale from the
        // recorded ones.
        const WhiteXY white{shotWhite.x + (target.x - shotWhite.x) * strength,
                            shotWhite.y + (target.y - shotWhite.y) * strength};
        std::array<double, 3> neutral{};
        WhiteToMultipliers(camera.CameraWhite(white), out.multipliers, neutral);
        // CameraToPCS can come back empty here. The finite test below catches that as a failure.
        out.cameraToWorking = CameraToWorking(workingFromPCS, camera.CameraToPCS(white), neutral);
    }
    out.asShotCameraToWorking = shotToWorking;
    // A matrix of the edge of invertibility can still overflow on the way: such a camera keeps
    // its channels.
    if (!Finite(out.cameraToWorking) || !Finite(out.asShotCameraToWorking))
        return false;
    // Checks the fourth multiplier as well, and covers both the copied and the computed ones.
    for (double m : out.multipliers)
        if (!UsableMultiplier(m))
            return false;
    return true;
}

// Gives the whole-number temperature and tint that the multipliers stand for. Both outputs stay
// untouched when false is returned.
bool NeutralToTemperatureTint(const dng_camera_profile& profile, const std::array<double, 3>& multipliers,
                              int& temperature, int& tint)
{
    const CameraColourSpec camera(profile);
    if (!camera.IsUsable())
        return false;
    std::array<double, 3> neutral{};
    for (std::size_t k = 0; k < 3; ++k) {
        if (!UsableMultiplier(multipliers[k]))
            return false;
        neutral[k] = 1.0 / multipliers[k];
    }
    double t = 5000.0, s = 0.0;
    XYToTemperatureTint(camera.NeutralToXY(neutral), t, s);
    // Needed before the clamps, because std::clamp lets a value that is not a number through and
    // converting one to int is undefined.
    if (!std::isfinite(t) || !std::isfinite(s))
        return false;
    // The inner clamp brings the value into int range before the conversion, which cuts the
    // fraction: 5926.7 becomes 5926. The outer one then applies the limits of 1850 to 50000.
    temperature = std::clamp(static_cast<int>(std::clamp(t, -1e9, 1e9)), 1850, 50000);
    tint = std::clamp(static_cast<int>(std::clamp(s, -1e9, 1e9)), -100, 100);
    return true;
}
