#pragma once
// The formats of the standard plug-in: what it reports to the host, and the codec for each.

#include "platform/base/WinTypes.h"
#include "qxm/ImageKit/ImageCodec.h"
#include "platform/qxm/PlugInInterface.h"

#include <memory>
#include <span>
#include <vector>

namespace orquil::qxm {

inline constexpr std::uint32_t kJpegFormat = MakeFormatId("JPG");
inline constexpr std::uint32_t kPngFormat = MakeFormatId("PNG");
inline constexpr std::uint32_t kTiffFormat = MakeFormatId("TIFF");
inline constexpr std::uint32_t kBmpFormat = MakeFormatId("BMP");
inline constexpr std::uint32_t kGifFormat = MakeFormatId("GIF");
inline constexpr std::uint32_t kWebpFormat = MakeFormatId("WEBP");

/// The encoder parameter block (IEP_GetDefaultEncodeParams): the host keeps it opaque.
struct ZelStdEncodeParams {
    std::uint32_t size;           ///< sizeof(ZelStdEncodeParams): 24
    std::int32_t quality;         ///< JPEG 1 to 100
    std::int32_t tiffCompression; ///< 0 none, 1 LZW, 2 Deflate, 3 PackBits, 4 JPEG
    std::int32_t progressive;     ///< JPEG
    std::int32_t lossless;        ///< WebP: lossless (0/1)
    std::int32_t pngLevel;        ///< zlib level 0 to 9
};
static_assert(sizeof(ZelStdEncodeParams) == 24);

ZelStdEncodeParams DefaultEncodeParams();

void FillDecoderInfo(PlugInInfo& info);
void FillEncoderInfo(PlugInInfo& info);

/// The decoder for the bytes by their signature (the extension is not trusted); null when none.
std::unique_ptr<ImageDecoder> CreateDecoderFor(std::span<const std::uint8_t> bytes, std::uint32_t* formatId);
std::unique_ptr<ImageEncoder> CreateEncoderFor(std::uint32_t formatId);
bool IsEncoderFormat(std::uint32_t formatId);

/// The file with its metadata replaced by the blocks and its image data left byte for byte as it
/// was (the rules are those of MetadataBlocks). kCodecUnsupported for a format whose metadata
/// cannot be replaced that way; out equal to the file when nothing changes.
std::int32_t RewriteMetadataFor(std::uint32_t formatId, std::span<const std::uint8_t> file,
                                const MetadataBlocks& blocks, std::vector<std::uint8_t>& out);

std::span<const GUID> SupportedKinds(std::uint32_t formatId);
std::span<const GUID> NativeKinds(std::uint32_t formatId);
std::span<const std::uint32_t> ValidPixelFormats(std::uint32_t formatId);

} // namespace orquil::qxm
