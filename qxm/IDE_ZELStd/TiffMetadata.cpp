#include "qxm/IDE_ZELStd/TiffCodec.h"

namespace orquil::qxm {

std::int32_t RewriteTiffMetadata(std::span<const std::uint8_t>, const MetadataBlocks&, std::vector<std::uint8_t>&)
{
    return kCodecUnsupported;
}

} // namespace orquil::qxm
