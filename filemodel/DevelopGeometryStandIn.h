#pragma once
// STAND-IN for the develop-settings parser and the develop pipeline's output size, reduced to
// what the asset needs to record the developed size: the rotation and crop groups of a settings
// text and the size that quarter turns, the straighten angle and the crop give. Replace with the
// filter framework's CDevelopParams and the RAW pipeline's CDevelopProcessor once they exist.

#include <cstdint>
#include <string_view>

namespace orquil::standin {

struct DevelopGeometry {
    // Rotation group.
    std::int32_t rotationActive = 0;
    std::int32_t rotate90 = 0;
    float straightenAngle = 0.0f;
    // Crop group: fractions of the width and height.
    std::int32_t cropActive = 0;
    float cropLeft = 0.0f;
    float cropTop = 0.0f;
    float cropRight = 1.0f;
    float cropBottom = 1.0f;
    /// Groups present in the text: bit 0 rotation, bit 1 crop.
    std::uint32_t groups = 0;
};

/// Reads the "Rotation." and "Crop." keys of a develop-settings text ("int" and "float"
/// elements named by their id attribute). False, with the block untouched, when the text is not
/// well-formed XML.
bool ParseDevelopSettingsGroups(std::u16string_view text, DevelopGeometry& params);

/// The developed size of a width x height picture in the geometry mode: quarter turns (plus the
/// RAW orientation in degrees), the straighten angle's bounding box, then the crop.
void GetOutputSize(std::int32_t width, std::int32_t height, std::int32_t rawOrientation, const DevelopGeometry& params,
                   std::int32_t& outWidth, std::int32_t& outHeight);

} // namespace orquil::standin
