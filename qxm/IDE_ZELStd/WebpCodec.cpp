/*
 * Decodes WebP bytes into DIBs and encodes one picture into a WebP file, using libwebp's decode,
 * demux, encode and mux parts. Open checks the container, records canvas size, page count and
 * alpha, and copies the metadata chunks; later calls answer from those members, while DecodePage
 * goes back to the caller's bytes. Stills are decoded afresh on each call, whereas animation pages
 * share one running decoder whose position is kept between calls. The encoder needs Start, then
 * one successful AddPage, then Finish: the complete file is built in memory before anything is
 * written, and Finish commits only if that write succeeded.
 */
#include "qxm/IDE_ZELStd/WebpCodec.h"

#include "qxm/ImageKit/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace orquil::qxm {
namespace {

// The format's own limit on each side.
constexpr std::int32_t kMaxSide = 16383;

// Lets unique_ptr release the libwebp handle on every return path, including the early error
// returns.
struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// Copies the payload of the first chunk with this four-character code, so the result outlives the
// demuxer. A missing chunk gives an empty vector, the same as a chunk with no payload. The
// iterator is released only after a successful lookup.
std::vector<std::uint8_t> ChunkBytes(const WebPDemuxer* demux, const char* fourcc)
{
    WebPChunkIterator chunk;
    std::vector<std::uint8_t> bytes;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
        bytes.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return bytes;
}

// Rows come from libwebp top-down; the DIB keeps them bottom-up.
void FlipRows(DibBuffer& dib)
{
    const std::size_t stride = dib.Stride();
    std::vector<std::uint8_t> swap(stride);
    // Swaps whole strides, padding included, from the outside in. With height 5, rows 0 and 4 and
    // then 1 and 3 change places, and row 2 stays put.
    for (std::int32_t top = 0, bottom = dib.Height() - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = dib.Bits() + static_cast<std::size_t>(top) * stride;
        std::uint8_t* b = dib.Bits() + static_cast<std::size_t>(bottom) * stride;
        std::memcpy(swap.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, swap.data(), stride);
    }
}

struct MemoryOutput {
    std::vector<std::uint8_t> bytes;
};

// Writer callback for WebPEncode, which may deliver the bitstream in several pieces, so each one
// is appended. custom_ptr must point to a live MemoryOutput for the whole encode. Returning 1
// tells libwebp to carry on; 0 would abort it.
int CollectBytes(const std::uint8_t* data, std::size_t size, const WebPPicture* picture)
{
    static_cast<MemoryOutput*>(picture->custom_ptr)
        ->bytes.insert(static_cast<MemoryOutput*>(picture->custom_ptr)->bytes.end(), data, data + size);
    return 1;
}

// Ties the picture's pixel planes, allocated by the import calls, to a scope, so AddPage can
// return at any point without leaking them.
struct PictureHolder {
    WebPPicture picture;
    PictureHolder() { WebPPictureInit(&picture); }
    ~PictureHolder() { WebPPictureFree(&picture); }
};

// Decides whether the fourth channel carries anything. One nonzero alpha value is enough; if all
// are zero, the channel counts as unused and the page is encoded as opaque RGB rather than as
// fully transparent. At 64 bits both bytes of the 16-bit alpha are tested, so a value such as
// 0x0001 counts too.
bool HasRealAlpha(const PageRows& rows)
{
    const std::uint16_t bits = rows.BitCount();
    if (bits != 32 && bits != 64)
        return false;
    const int step = bits / 8;
    for (std::int32_t y = 0; y < rows.Height(); ++y) {
        const std::uint8_t* row = rows.Row(y);
        for (std::int32_t x = 0; x < rows.Width(); ++x)
            if (row[step * x + step - 1] != 0 || (step == 8 && row[step * x + 6] != 0))
                return true;
    }
    return false;
}

std::uint8_t AlphaAt(const PageRows& rows, const std::uint8_t* row, std::int32_t x)
{
    if (rows.BitCount() == 32)
        return row[4 * x + 3];
    // The 16-bit alpha is stored low byte first. It is scaled with rounding rather than cut to its
    // high byte: 65535 gives 255, and 0x8080 (32896) gives 8421247 / 65535 = 128.
    const std::uint16_t word = static_cast<std::uint16_t>(row[8 * x + 6] | (row[8 * x + 7] << 8));
    return static_cast<std::uint8_t>((word * 255u + 32767u) / 65535u);
}

// The encoded bitstream with the metadata chunks added; the bitstream alone when there are none.
bool AddMetadata(const std::vector<std::uint8_t>& bitstream, const MetadataBlocks* metadata,
                 std::vector<std::uint8_t>& file)
{
    if (metadata == nullptr || (metadata->exif.empty() && metadata->xmp.empty() && metadata->icc.empty())) {
        file = bitstream;
        return true;
    }
    const WebPData image{bitstream.data(), bitstream.size()};
    // The 1 makes the mux keep its own copy of the bitstream.
    std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&image, 1));
    if (mux == nullptr)
        return false;
    // An empty block counts as success and adds no chunk, so any mix of the three may be present.
    // The codes must be exactly four characters, hence the trailing space in "XMP ".
    auto set = [&](const char* fourcc, const void* bytes, std::size_t size) {
        const WebPData data{static_cast<const std::uint8_t*>(bytes), size};
        return size == 0 || WebPMuxSetChunk(mux.get(), fourcc, &data, 1) == WEBP_MUX_OK;
    };
    if (!set("ICCP", metadata->icc.data(), metadata->icc.size()) ||
        !set("EXIF", metadata->exif.data(), metadata->exif.size()) ||
        !set("XMP ", metadata->xmp.data(), metadata->xmp.size()))
        return false;
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return false;
    // The assembled buffer belongs to libwebp, so it is copied out before being cleared.
    file.assign(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return true;
}

} // namespace

// Defined here because the header only forward-declares WebPAnimDecoder.
void WebpAnimDecoderDeleter::operator()(WebPAnimDecoder* decoder) const
{
    WebPAnimDecoderDelete(decoder);
}

bool IsWebp(std::span<const std::uint8_t> data)
{
    // The length test must come first, as the comparisons read up to byte 11. Bytes 4 to 7 hold
    // the RIFF size and are not checked here.
    return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(&data[8], "WEBP", 4) == 0;
}

std::int32_t WebpDecoder::Open(std::span<const std::uint8_t> data)
{
    if (!IsWebp(data))
        return kCodecNotThisFormat;
    // Only a view is kept: the caller's bytes must stay alive and unchanged for as long as pages
    // are decoded.
    m_data = data;
    m_blocks = MetadataBlocks{};
    // The animation decoder reads the previous data and owns the canvas, so both go, and -1 marks
    // that no frame has been decoded yet.
    m_frames.reset();
    m_framePage = -1;
    m_canvas = nullptr;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        return kCodecCorrupt;
    const WebPData webp{data.data(), data.size()};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&webp));
    if (demux == nullptr)
        return kCodecCorrupt;
    m_animation = features.has_animation != 0;
    m_alpha = features.has_alpha != 0;
    // The canvas size holds for every page, since animation frames are delivered composed on the
    // full canvas, even where a stored frame covers only part of it.
    m_width = static_cast<std::int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    m_height = static_cast<std::int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    m_pageCount = m_animation ? static_cast<std::int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT)) : 1;
    if (m_width <= 0 || m_height <= 0 || m_pageCount <= 0)
        return kCodecCorrupt;
    if (!IsAcceptableSize(m_width, m_height))
        return kCodecTooLarge;
    m_blocks.icc = ChunkBytes(demux.get(), "ICCP");
    m_blocks.exif = ChunkBytes(demux.get(), "EXIF");
    // Some writers keep the JPEG marker's "Exif\0\0" in front of the TIFF structure.
    if (m_blocks.exif.size() > 6 && std::memcmp(m_blocks.exif.data(), "Exif\0\0", 6) == 0)
        m_blocks.exif.erase(m_blocks.exif.begin(), m_blocks.exif.begin() + 6);
    const std::vector<std::uint8_t> xmp = ChunkBytes(demux.get(), "XMP ");
    m_blocks.xmp.assign(xmp.begin(), xmp.end());
    return kCodecOk;
}

std::int32_t WebpDecoder::GetPageInfo(std::int32_t page, PageInfo& info)
{
    if (page < 0 || page >= m_pageCount)
        return kCodecNoSuchPage;
    info = PageInfo{};
    info.width = m_width;
    info.height = m_height;
    info.bitsPerChannel = 8;
    info.samplesPerPixel = m_alpha ? 4 : 3;
    return kCodecOk;
}

std::int32_t WebpDecoder::GetMetadata(std::int32_t page, MetadataBlocks& blocks)
{
    if (page < 0 || page >= m_pageCount)
        return kCodecNoSuchPage;
    blocks = m_blocks;
    return kCodecOk;
}

// The wanted size is ignored and pages come out at full size. On failure the output is reset, so
// no partly filled bitmap reaches the caller.
std::int32_t WebpDecoder::DecodePage(std::int32_t page, std::int32_t, std::int32_t, DibBuffer& out)
{
    if (page < 0 || page >= m_pageCount)
        return kCodecNoSuchPage;
    out.Reset();
    const std::int32_t result = m_animation ? DecodeFrame(page, out) : DecodeStill(out);
    if (result != kCodecOk)
        out.Reset();
    return result;
}

std::int32_t WebpDecoder::DecodeStill(DibBuffer& out)
{
    if (!out.Create(m_width, m_height, m_alpha ? 32 : 24))
        return kCodecNoMemory;
    const std::size_t size = out.Stride() * static_cast<std::size_t>(m_height);
    const auto stride = static_cast<int>(out.Stride());
    const std::uint8_t* decoded = m_alpha ? WebPDecodeBGRAInto(m_data.data(), m_data.size(), out.Bits(), size, stride)
                                          : WebPDecodeBGRInto(m_data.data(), m_data.size(), out.Bits(), size, stride);
    if (decoded == nullptr)
        return kCodecCorrupt;
    FlipRows(out);
    return kCodecOk;
}

std::int32_t WebpDecoder::DecodeFrame(std::int32_t page, DibBuffer& out)
{
    // Frames can only be composed forwards, so an earlier page means rewinding. After page 4, a
    // request for page 2 decodes frames 0, 1 and 2 again, while page 5 needs just one more.
    if (m_frames != nullptr && page < m_framePage) {
        WebPAnimDecoderReset(m_frames.get());
        m_framePage = -1;
        m_canvas = nullptr;
    }
    if (m_frames == nullptr) {
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options))
            return kCodecFailed;
        options.color_mode = MODE_BGRA;
        options.use_threads = 0;
        const WebPData webp{m_data.data(), m_data.size()};
        m_frames.reset(WebPAnimDecoderNew(&webp, &options));
        if (m_frames == nullptr)
            return kCodecCorrupt;
    }
    while (m_framePage < page) {
        int timestamp = 0;
        if (!WebPAnimDecoderHasMoreFrames(m_frames.get()) ||
            !WebPAnimDecoderGetNext(m_frames.get(), &m_canvas, &timestamp)) {
            // The decoder's state after a broken frame is not worth keeping: start over next time.
            m_frames.reset();
            m_framePage = -1;
            m_canvas = nullptr;
            return kCodecCorrupt;
        }
        ++m_framePage;
    }
    // The canvas is libwebp's memory and holds only until the next frame or reset, so its pixels
    // are copied into the output below.
    const std::uint8_t* canvas = m_canvas;
    const std::size_t pixels = static_cast<std::size_t>(m_width) * m_height;
    // Opacity is judged for each frame, so a fully opaque page becomes a 24-bit DIB even when the
    // file declares alpha.
    bool opaque = true;
    for (std::size_t i = 0; i < pixels && opaque; ++i)
        opaque = canvas[4 * i + 3] == 255;
    if (!out.Create(m_width, m_height, opaque ? 24 : 32))
        return kCodecNoMemory;
    const int step = opaque ? 3 : 4;
    for (std::int32_t y = 0; y < m_height; ++y) {
        const std::uint8_t* in = canvas + static_cast<std::size_t>(y) * m_width * 4;
        std::uint8_t* row = out.Row(y);
        // The canvas is BGRA, so copying the first three bytes of a pixel drops just the alpha.
        for (std::int32_t x = 0; x < m_width; ++x, in += 4, row += step)
            std::memcpy(row, in, static_cast<std::size_t>(step));
    }
    return kCodecOk;
}

std::int32_t WebpEncoder::Start(const std::filesystem::path& path)
{
    m_written = false;
    m_writer.SetHostTemporary(m_hostTemporary);
    return m_writer.Open(path) ? kCodecOk : kCodecWriteFailed;
}

std::int32_t WebpEncoder::AddPage(const EncodePage& page, const EncodeOptions& options)
{
    // Refuses a page before Start has opened the writer, and a second page after one has been
    // written.
    if (m_writer.Stream() == nullptr || m_written)
        return kCodecBadArgument;
    PageRows rows;
    if (const std::int32_t result = rows.Attach(page); result != kCodecOk)
        return result;
    if (rows.Width() > kMaxSide || rows.Height() > kMaxSide)
        return kCodecTooLarge;
    const bool alpha = HasRealAlpha(rows);
    const std::int32_t width = rows.Width();
    const std::int32_t height = rows.Height();
    const int channels = alpha ? 4 : 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    for (std::int32_t y = 0; y < height; ++y) {
        RowToRgb8(rows, y, rgb.data());
        std::uint8_t* out = &pixels[static_cast<std::size_t>(y) * width * channels];
        const std::uint8_t* row = rows.Row(y);
        for (std::int32_t x = 0; x < width; ++x, out += channels) {
            std::memcpy(out, &rgb[3 * static_cast<std::size_t>(x)], 3);
            if (alpha)
                out[3] = AlphaAt(rows, row, x);
        }
    }
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return kCodecFailed;
    config.lossless = options.lossless ? 1 : 0;
    // For lossless, quality sets the compression effort, not fidelity, so the caller's value is
    // not used. For lossy it is clamped: 0 becomes 1 and 250 becomes 100.
    config.quality = options.lossless ? 75.0f : static_cast<float>(std::clamp(options.quality, 1, 100));
    // Lossless means every value comes back, also the colours of fully transparent pixels.
    config.exact = options.lossless ? 1 : 0;
    if (!WebPValidateConfig(&config))
        return kCodecBadArgument;
    PictureHolder holder;
    WebPPicture& picture = holder.picture;
    // Must be set before the import, which picks the storage from it. Without ARGB the pixels are
    // converted to YUV with reduced colour resolution, and a lossless encode could no longer
    // return the original values.
    picture.use_argb = config.lossless;
    picture.width = width;
    picture.height = height;
    const int imported = alpha ? WebPPictureImportRGBA(&picture, pixels.data(), width * 4)
                               : WebPPictureImportRGB(&picture, pixels.data(), width * 3);
    if (!imported)
        return kCodecNoMemory;
    MemoryOutput output;
    picture.writer = CollectBytes;
    picture.custom_ptr = &output;
    if (!WebPEncode(&config, &picture))
        return picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ? kCodecNoMemory : kCodecFailed;
    std::vector<std::uint8_t> file;
    if (!AddMetadata(output.bytes, page.metadata, file))
        return kCodecFailed;
    if (!m_writer.Write(file.data(), file.size()))
        return kCodecWriteFailed;
    // Set only after the whole file has been written, so any earlier failure leaves Finish to
    // abandon the output.
    m_written = true;
    return kCodecOk;
}

std::int32_t WebpEncoder::Finish()
{
    // Without a written page there is nothing to commit, so the pending output is dropped and the
    // call reports an error.
    if (!m_written) {
        m_writer.Abandon();
        return kCodecBadArgument;
    }
    return m_writer.Commit() ? kCodecOk : kCodecWriteFailed;
}

} // namespace orquil::qxm
