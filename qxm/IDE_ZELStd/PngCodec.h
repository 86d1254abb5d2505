#pragma once
// PNG through libpng: every colour type and bit depth, with alpha and transparency.

#include "qxm/ImageKit/ImageCodec.h"

#include <string>
#include <vector>

namespace orquil::qxm {

class PngDecoder final : public ImageDecoder {
public:
    std::int32_t Open(std::span<const std::uint8_t> data) override;
    std::int32_t PageCount() const override { return 1; }
    std::int32_t GetPageInfo(std::int32_t page, PageInfo& info) override;
    std::int32_t DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                            DibBuffer& out) override;
    std::int32_t GetMetadata(std::int32_t page, MetadataBlocks& blocks) override;

private:
    std::span<const std::uint8_t> m_data;
    PageInfo m_info;
};

class PngEncoder final : public ImageEncoder {
public:
    std::int32_t Start(const std::filesystem::path& path) override;
    std::int32_t AddPage(const EncodePage& page, const EncodeOptions& options) override;
    std::int32_t Finish() override;

private:
    SafeFileWriter m_writer;
    bool m_written = false;
};

bool IsPng(std::span<const std::uint8_t> data);

/// Text chunk values of ImageMagick's "Raw profile type" form: a name line, a length, then hex.
std::vector<std::uint8_t> DecodeRawProfile(const std::string& text);
std::string EncodeRawProfile(const char* name, const std::vector<std::uint8_t>& bytes);

/// The keyword and text of a tEXt, zTXt or iTXt chunk's data, compressed text inflated; false for
/// other chunk types and damaged text chunks.
bool ReadPngText(const char* type, std::span<const std::uint8_t> body, std::string& keyword, std::string& text);

/// The file with its eXIf, XMP, IPTC and comment chunks replaced, and its iCCP chunk when a profile
/// is given; IHDR, the image data and every other chunk are copied as they are.
std::int32_t RewritePngMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks,
                                std::vector<std::uint8_t>& out);

} // namespace orquil::qxm
