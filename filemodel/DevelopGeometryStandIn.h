#pragma once
// STAND-IN for the develop pipeline's output size, reduced to what the asset needs to record the
// developed size: the size that quarter turns, the straighten angle and the crop of a settings
// block give. Replace with the RAW pipeline's CDevelopProcessor once it exists.

#include <cstdint>

class CDevelopParams;

namespace orquil::standin {

/// The developed size of a width x height picture in the geometry mode: quarter turns (plus the
/// RAW orientation in degrees), the straighten angle's bounding box, then the crop.
void GetOutputSize(std::int32_t width, std::int32_t height, std::int32_t rawOrientation, const CDevelopParams& params,
                   std::int32_t& outWidth, std::int32_t& outHeight);

} // namespace orquil::standin
