/*
 * Declares a decoder that parses the headers in Open and answers its other calls from the stored
 * Layout, and an encoder that writes one page between Start and Finish.
 */
#pragma once
// Windows and OS/2 bitmaps, our own reader and writer: 1 to 32 bits, RLE4 and RLE8, bit fields,
// top-down rows, the V4 and V5 headers.

#include "qxm/ImageKit/ImageCodec.h"

namespace orquil::qxm {

class BmpDecoder final : public ImageDecoder {
public:
    std::int32_t Open(std::span<const std::uint8_t> data) override;
    std::int32_t PageCount() const override { return 1; }
    std::int32_t GetPageInfo(std::int32_t page, PageInfo& info) override;
    std::int32_t DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                            DibBuffer& out) override;
    std::int32_t GetMetadata(std::int32_t page, MetadataBlocks& blocks) override;

    // What ParseLayout made of the headers, with offsets counted from the start of the file. A
    // width of 0 means that nothing has been parsed yet.
    struct Layout {
        std::int32_t width = 0, height = 0;
        bool topDown = false;
        std::uint16_t bitCount = 0;
        std::uint32_t compression = 0;
        // A zero alpha mask means the picture has no alpha.
        std::uint32_t masks[4] = {}; // red, green, blue, alpha
        std::uint32_t colorCount = 0;
        std::size_t paletteOffset = 0;
        std::uint32_t paletteEntrySize = 4;
        std::size_t bitsOffset = 0;
        std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
        std::size_t profileOffset = 0, profileSize = 0;
    };

private:
    // Not owned: the bytes passed to Open must outlive its use here.
    std::span<const std::uint8_t> m_data;
    Layout m_layout;
};

class BmpEncoder final : public ImageEncoder {
public:
    std::int32_t Start(const std::filesystem::path& path) override;
    std::int32_t AddPage(const EncodePage& page, const EncodeOptions& options) override;
    std::int32_t Finish() override;

private:
    SafeFileWriter m_writer;
    // True once a page is completely written; it refuses a second page and lets Finish commit.
    bool m_written = false;
};

bool IsBmp(std::span<const std::uint8_t> data);

} // namespace orquil::qxm
