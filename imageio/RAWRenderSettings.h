#pragma once
// What the image document and the page decoder keep of a RAW decoder's render settings: the
// power-of-two reduction, the rotation, the camera description and the values copied for the
// camera-description decode mode.

#include <array>
#include <cstdint>
#include <string>

struct RAWRenderSettings {
    /// 0 or negative: none.
    std::int32_t powerOfTwoReduction = 0;
    /// Degrees; 90 and 270 exchange the sides.
    std::int32_t rotation = 0;
    std::array<std::u16string, 3> cameraDescription;
    std::array<std::int32_t, 5> cameraValues{};
    std::array<double, 4> multipliers{};

    bool HasReduction() const { return powerOfTwoReduction > 0; }
};
