// Camera colour from arbitrary matrices, lights, multipliers and white-balance settings: the
// solver and the neutral-to-temperature conversion never crash, and what they accept is finite.

#include "imaging/CDevelopParams.h"
#include "imaging/develop/tune/CameraColourSpec.h"
#include "imaging/develop/tune/DevelopColorSpaces.h"
#include "imaging/develop/tune/DevelopRenderTables.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A cursor over the input that never runs out. Take copies as many bytes as remain, up to the size
// of T, into a zeroed value, so a short input yields zeros instead of ending the run. With 3 bytes
// left, a double gets those 3 bytes and 5 zero bytes, and later calls return 0.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    template <class T> T Take()
    {
        T value{};
        const std::size_t n = std::min(size, sizeof value);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

void CheckFinite(const dng_matrix& m)
{
    for (std::uint32_t r = 0; r < m.Rows(); ++r)
        for (std::uint32_t c = 0; c < m.Cols(); ++c)
            if (!std::isfinite(m(r, c)))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    dng_camera_profile profile;
    for (int k = 0; k < 2; ++k) {
        dng_matrix m(3, 3);
        // Index 5 lands in row 1, column 2. The doubles are raw bit patterns, so NaN, infinities
        // and singular matrices all reach the profile.
        for (std::uint32_t i = 0; i < 9; ++i)
            m(i / 3, i % 3) = in.Take<double>();
        // Each pass uses 73 bytes, nine doubles and this one, so the multipliers start at offset
        // 146.
        const auto light = in.Take<std::uint8_t>();
        if (k == 0) {
            profile.SetColorMatrix1(m);
            profile.SetCalibrationIlluminant1(light);
        } else {
            profile.SetColorMatrix2(m);
            profile.SetCalibrationIlluminant2(light);
        }
    }
    RenderTableInputs inputs;
    // Only the address is kept here, so the profile has to outlive every use of the inputs.
    inputs.cameraProfile = &profile;
    for (std::size_t k = 0; k < 3; ++k)
        inputs.asShotMultipliers[k] = in.Take<double>();
    CDevelopParams settings(1);
    settings.WhiteBalance.Active = 1;
    settings.WhiteBalance.AsShot = in.Take<std::uint8_t>() & 1;
    settings.WhiteBalance.Temperature = in.Take<std::int32_t>();
    settings.WhiteBalance.Tint = in.Take<std::int32_t>();
    settings.WhiteBalance.Strength = in.Take<std::int32_t>();
    settings.BrightnessContrastCurves.UseLegacyCameraCurve = in.Take<std::uint8_t>() & 1;

    CameraColourResult colour;
    if (SolveCameraColour(inputs, settings, ColorSpaceFromPCS(DevelopColorSpace::ProPhotoRGB), colour)) {
        CheckFinite(colour.cameraToWorking);
        CheckFinite(colour.asShotCameraToWorking);
        // The test is written as !(m > 0.0) so that zero and negative multipliers abort as well as
        // non-finite ones.
        for (double m : colour.multipliers)
            if (!std::isfinite(m) || !(m > 0.0))
                std::abort();
    }
    int temperature = 0, tint = 0;
    // Runs on the raw multipliers even when the solver refused them; the limits below bind only an
    // accepted neutral.
    if (NeutralToTemperatureTint(profile, {inputs.asShotMultipliers[0], inputs.asShotMultipliers[1],
                                           inputs.asShotMultipliers[2]},
                                 temperature, tint)) {
        if (temperature < 1850 || temperature > 50000 || tint < -100 || tint > 100)
            std::abort();
    }
    double t = 0, s = 0;
    // The result is dropped: this call only has to survive any 32-bit temperature and tint.
    XYToTemperatureTint(TemperatureTintToXY(settings.WhiteBalance.Temperature, settings.WhiteBalance.Tint), t, s);
    return 0;
}
