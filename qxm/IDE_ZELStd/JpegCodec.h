#pragma once
// JPEG through libjpeg-turbo. Decoding uses the library's DCT-domain scaling (1/2, 1/4, 1/8)
// whenever the wanted size allows, which is what makes thumbnails cheap.

#include "qxm/ImageKit/ImageCodec.h"

#include <vector>

namespace orquil::qxm {

class JpegDecoder final : public ImageDecoder {
public:
    std::int32_t Open(std::span<const std::uint8_t> data) override;
    std::int32_t PageCount() const override { return 1; }
    std::int32_t GetPageInfo(std::int32_t page, PageInfo& info) override;
    std::int32_t DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                            DibBuffer& out) override;
    std::int32_t GetMetadata(std::int32_t page, MetadataBlocks& blocks) override;
    std::int32_t DecodeEmbeddedThumbnail(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                                         DibBuffer& out) override;

    /// The DCT scale denominator (1, 2, 4 or 8) a decode at this wanted size uses.
    static int ScaleDenominatorFor(std::int32_t width, std::int32_t height, std::int32_t wantedWidth,
                                   std::int32_t wantedHeight);

private:
    /// The header did not read: a file whose image tables are damaged still opens, for its
    /// metadata, when its segments carry some (its pixels then fail to decode).
    std::int32_t OpenForMetadataOnly(std::span<const std::uint8_t> data);

    std::span<const std::uint8_t> m_data;
    PageInfo m_info;
    MetadataBlocks m_metadata;
};

class JpegEncoder final : public ImageEncoder {
public:
    std::int32_t Start(const std::filesystem::path& path) override;
    std::int32_t AddPage(const EncodePage& page, const EncodeOptions& options) override;
    std::int32_t Finish() override;

private:
    SafeFileWriter m_writer;
    bool m_written = false;
};

bool IsJpeg(std::span<const std::uint8_t> data);

/// A baseline JPEG of the page scaled to longSide pixels on its long side (never enlarged), for
/// the thumbnail of the EXIF data written with it; empty when the page cannot be read.
std::vector<std::uint8_t> EncodeExifThumbnail(const EncodePage& page, std::int32_t longSide = 160);

/// A segment of a JPEG header: its marker and the payload after the length field.
struct JpegSegment {
    std::uint8_t marker = 0;
    std::span<const std::uint8_t> payload;
};

/// The segments before the first scan, read without decoding; a cut or malformed segment ends
/// the list.
std::vector<JpegSegment> JpegHeaderSegments(std::span<const std::uint8_t> file);

/// The metadata blocks of header segments as readers take them: the first EXIF, XMP, Photoshop
/// (IPTC) and comment segment, and the ICC profile when its chunks are complete.
MetadataBlocks MetadataOfSegments(std::span<const JpegSegment> segments);

/// The file with its EXIF, XMP, IPTC, comment and (when given) ICC segments replaced; every other
/// segment and the entropy-coded data are copied as they are.
std::int32_t RewriteJpegMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks,
                                 std::vector<std::uint8_t>& out);

} // namespace orquil::qxm
