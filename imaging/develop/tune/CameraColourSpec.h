#pragma once
// The camera's colour as its colour matrices describe it: white points as chromaticities and as
// colour temperature and tint, a camera neutral's white point, and the camera-to-PCS matrix of a
// white point (the matrices blended by the white's temperature between their two lights).

#include "platform/dng/dng_camera_profile.h"
#include "platform/dng/dng_matrix.h"

#include <array>
#include <cstdint>

class CDevelopParams;
struct RenderTableInputs;
struct CameraColourResult;

struct WhiteXY {
    double x = 0.3457;
    double y = 0.3585;
};

/// The white point of the profile connection space (D50).
constexpr WhiteXY kPCSWhite{0.3457, 0.3585};

/// The chromaticity of a colour temperature (Kelvin) and tint (positive: a greener light, which
/// the balance then turns towards magenta).
WhiteXY TemperatureTintToXY(double temperature, double tint);
/// The colour temperature and tint of a chromaticity; the inverse of TemperatureTintToXY.
void XYToTemperatureTint(WhiteXY white, double& temperature, double& tint);
/// The temperature of an EXIF light-source code; 0 for a code of no known temperature.
double LightSourceTemperature(std::uint32_t light);

class CameraColourSpec {
public:
    /// Takes the profile's colour matrices (XYZ to camera, 3 x 3) that have a light of known
    /// temperature; with onlySecond, the second matrix alone when it is there.
    explicit CameraColourSpec(const dng_camera_profile& profile, bool onlySecond = false);

    /// Whether a usable (3 x 3, invertible) colour matrix is there.
    bool IsUsable() const { return m_count > 0; }

    /// The white point under which the camera records these relative channel values.
    WhiteXY NeutralToXY(const std::array<double, 3>& neutral) const;
    /// The camera's channel values of a white, scaled so the largest is 1.
    std::array<double, 3> CameraWhite(WhiteXY white) const;
    /// Camera to PCS (XYZ, D50) for a white: the camera white maps onto the PCS white with Y 1.
    dng_matrix CameraToPCS(WhiteXY white) const;

private:
    dng_matrix ColorMatrixFor(WhiteXY white) const;

    std::array<dng_matrix, 2> m_matrices;
    std::array<double, 2> m_temperatures{};
    int m_count = 0;
};

/// The camera colour of a render: multipliers and camera-to-working matrices from the RAW's
/// colour matrices, the as-shot multipliers and the white-balance settings. False when the
/// inputs carry no usable camera matrix (the camera channels are then taken as they are).
bool SolveCameraColour(const RenderTableInputs& inputs, const CDevelopParams& settings,
                       const dng_matrix& workingFromPCS, CameraColourResult& out);

/// The temperature and tint of the light that gives the camera these white-balance multipliers
/// (green 1); temperature kept to 1850 ... 50000, tint to -100 ... 100. False (the outputs left
/// alone) without a usable matrix or with a multiplier that is not positive.
bool NeutralToTemperatureTint(const dng_camera_profile& profile, const std::array<double, 3>& multipliers,
                              int& temperature, int& tint);
