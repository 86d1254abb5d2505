#pragma once
// WebP through libwebp: lossy and lossless pictures, alpha, and the frames of an animation as
// pages (each composed as a viewer shows it). The metadata chunks travel unparsed.

#include "qxm/ImageKit/ImageCodec.h"

#include <memory>
#include <vector>

struct WebPAnimDecoder;

namespace orquil::qxm {

struct WebpAnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const;
};

class WebpDecoder final : public ImageDecoder {
public:
    std::int32_t Open(std::span<const std::uint8_t> data) override;
    std::int32_t PageCount() const override { return m_pageCount; }
    std::int32_t GetPageInfo(std::int32_t page, PageInfo& info) override;
    std::int32_t DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                            DibBuffer& out) override;
    std::int32_t GetMetadata(std::int32_t page, MetadataBlocks& blocks) override;

private:
    std::int32_t DecodeStill(DibBuffer& out);
    std::int32_t DecodeFrame(std::int32_t page, DibBuffer& out);

    std::span<const std::uint8_t> m_data;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_pageCount = 0;
    bool m_alpha = false;
    bool m_animation = false;
    MetadataBlocks m_blocks;
    // Frames compose in order: the animation's decoder stays open at the last page decoded, so
    // the next page costs one frame and the same page again none.
    std::unique_ptr<WebPAnimDecoder, WebpAnimDecoderDeleter> m_frames;
    std::int32_t m_framePage = -1;
    std::uint8_t* m_canvas = nullptr;
};

/// One page per file: lossless when the options ask for it (exact colours, also under
/// transparent pixels), else lossy at the options' quality.
class WebpEncoder final : public ImageEncoder {
public:
    std::int32_t Start(const std::filesystem::path& path) override;
    std::int32_t AddPage(const EncodePage& page, const EncodeOptions& options) override;
    std::int32_t Finish() override;

private:
    SafeFileWriter m_writer;
    bool m_written = false;
};

bool IsWebp(std::span<const std::uint8_t> data);

/// The file with its EXIF, XMP and (when given) ICCP chunks replaced and the VP8X flags to match;
/// the bitstream chunks and every other chunk are copied as they are. A simple-format file gets
/// a VP8X header when metadata is added.
std::int32_t RewriteWebpMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks,
                                 std::vector<std::uint8_t>& out);

} // namespace orquil::qxm
