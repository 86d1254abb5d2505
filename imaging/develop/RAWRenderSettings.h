#pragma once
// The description of RAW camera data that a RAW decoder fills and that travels with a decoded RAW
// image into every develop request: the sensor layout the develop chain reads, the camera's
// orientation, the values the decoder hands on, and the render parameters.

#include "imaging/develop/CRAWRenderParams.h"

#include <array>
#include <cstdint>
#include <string>

struct RAWRenderSettings {
    /// 0 or negative: none.
    std::int32_t powerOfTwoReduction = 0;
    /// Sensor colour channels; below 2 the data is monochrome, 3 ignores the fourth matrix column.
    std::int32_t colorCount = 3;
    /// The largest raw sample value.
    std::int32_t whiteLevel = 4095;
    /// The data is a colour-filter mosaic still to be demosaiced.
    std::int32_t mosaic = 0;
    std::int32_t patternRows = 1;
    std::int32_t patternColumns = 1;
    std::array<std::u16string, 3> cameraDescription;
    std::array<std::int32_t, 5> cameraValues{};
    std::array<double, 4> multipliers{};
    /// The camera's orientation in degrees (90 and 270 exchange the sides), and its mirroring;
    /// sizes and outlines add the orientation to the settings' quarter turns.
    std::int32_t orientation = 0;
    std::int32_t mirrored = 0;
    /// Handed to the demosaic filter.
    std::array<double, 4> demosaicValues{};
    CRAWRenderParams renderParams;

    bool HasReduction() const { return powerOfTwoReduction > 0; }
    /// Whether the develop chain can work on it: a white level and colour channels to scale by.
    bool IsUsable() const { return whiteLevel > 0 && colorCount > 0 && patternRows > 0 && patternColumns > 0; }
    bool operator==(const RAWRenderSettings& other) const = default;
};
