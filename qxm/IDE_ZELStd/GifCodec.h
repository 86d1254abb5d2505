#pragma once
// GIF through giflib. Every frame is a page, delivered as the picture a viewer shows at that
// frame: the frames before it composed by their disposal methods onto the logical screen.

#include "qxm/ImageKit/ImageCodec.h"

#include <vector>

namespace orquil::qxm {

class GifDecoder final : public ImageDecoder {
public:
    std::int32_t Open(std::span<const std::uint8_t> data) override;
    std::int32_t PageCount() const override { return static_cast<std::int32_t>(m_frames.size()); }
    std::int32_t GetPageInfo(std::int32_t page, PageInfo& info) override;
    std::int32_t DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                            DibBuffer& out) override;
    std::int32_t GetMetadata(std::int32_t page, MetadataBlocks& blocks) override;

    struct Frame {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t disposal = 0;
        std::int32_t transparentIndex = -1;
        std::size_t position = 0; ///< where the frame's records (its extensions, then its image) begin
    };

private:
    /// The screen as composed up to a page; the pages after it continue from here instead of
    /// composing every frame from the first again.
    struct Composition {
        std::int32_t page = -1;           ///< the last frame drawn onto the canvas; -1 when none
        std::size_t position = 0;         ///< where the records after that frame begin in the file
        std::vector<std::uint8_t> canvas; ///< R, G, B, A with that frame drawn, before its disposal
        std::vector<std::uint8_t> saved;  ///< the canvas before that frame, for "restore previous"
    };

    std::int32_t DecodeComposed(std::int32_t page, DibBuffer& out);
    std::int32_t DecodeAlone(std::int32_t page, DibBuffer& out);

    std::span<const std::uint8_t> m_data;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_colorBits = 8;
    std::vector<Frame> m_frames;
    MetadataBlocks m_blocks;
    Composition m_composition;
};

/// Writes every page as a frame. Colour pages with more than 256 colours are reduced by median
/// cut; an alpha below one half becomes the transparent colour.
class GifEncoder final : public ImageEncoder {
public:
    std::int32_t Start(const std::filesystem::path& path) override;
    std::int32_t AddPage(const EncodePage& page, const EncodeOptions& options) override;
    std::int32_t Finish() override;
    bool MultiPage() const override { return true; }

    struct IndexedFrame {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint8_t> palette; // R, G, B triples
        std::vector<std::uint8_t> indices; // top-down
        std::int32_t transparentIndex = -1;
    };

private:
    SafeFileWriter m_writer;
    std::vector<IndexedFrame> m_frames;
    MetadataBlocks m_metadata;
    bool m_started = false;
};

bool IsGif(std::span<const std::uint8_t> data);

/// Application identifiers (name and authentication code) of the metadata extensions.
inline constexpr char kGifXmpApplication[] = "XMP DataXMP";
inline constexpr char kGifIccApplication[] = "ICCRGBG1012";
/// XMP is stored raw and followed by this trailer, so that readers walking sub-blocks land on a
/// terminator wherever the packet's bytes happened to send them.
inline constexpr std::size_t kGifXmpTrailerSize = 257;
std::vector<std::uint8_t> GifXmpTrailer();

/// The file with its comment, XMP and ICC extensions replaced; the screen descriptor, colour
/// tables, image descriptors, LZW data and every other extension are copied as they are.
std::int32_t RewriteGifMetadata(std::span<const std::uint8_t> file, const MetadataBlocks& blocks,
                                std::vector<std::uint8_t>& out);

} // namespace orquil::qxm
