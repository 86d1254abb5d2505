#pragma once
// TIFF through libtiff: pages, 1 to 16 bits per sample, palettes, CMYK, CIE L*a*b*, every
// compression the library reads. Grey, RGB, palette, CMYK and Lab pages are read as stored (16-bit
// pages keep their depth); the rest goes through the library's RGBA reader.

#include "qxm/ImageKit/ImageCodec.h"

#include <vector>

struct tiff;

namespace orquil::qxm {

class TiffDecoder final : public ImageDecoder {
public:
    ~TiffDecoder() override;
    std::int32_t Open(std::span<const std::uint8_t> data) override;
    std::int32_t PageCount() const override { return m_pageCount; }
    std::int32_t GetPageInfo(std::int32_t page, PageInfo& info) override;
    std::int32_t DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                            DibBuffer& out) override;
    std::int32_t GetMetadata(std::int32_t page, MetadataBlocks& blocks) override;

    struct Source {
        std::span<const std::uint8_t> data;
        std::uint64_t position = 0;
    };

private:
    std::int32_t SelectPage(std::int32_t page);

    Source m_source;
    tiff* m_tiff = nullptr;
    std::int32_t m_pageCount = 0;
    std::vector<std::uint64_t> m_directoryOffsets; // per page
};

class TiffEncoder final : public ImageEncoder {
public:
    ~TiffEncoder() override;
    std::int32_t Start(const std::filesystem::path& path) override;
    std::int32_t AddPage(const EncodePage& page, const EncodeOptions& options) override;
    std::int32_t Finish() override;
    bool MultiPage() const override { return true; }

private:
    SafeFileWriter m_writer;
    tiff* m_tiff = nullptr;
    std::int32_t m_pages = 0;
    bool m_failed = false;
};

bool IsTiff(std::span<const std::uint8_t> data);

/// The file with a new first directory holding the metadata tags (XMP, IPTC, ICC when given, the
/// description and the EXIF fields with their EXIF and GPS directories) and the old directory's
/// image-structure entries; strips, tiles and the other directories stay where they are.
std::int32_t RewriteTiffMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks,
                                 std::vector<std::uint8_t>& out);

} // namespace orquil::qxm
