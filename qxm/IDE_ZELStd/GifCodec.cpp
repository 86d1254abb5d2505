/*
 * Reads GIF files as one page per frame and writes pages as a still picture or an animation, using
 * giflib through memory and file callbacks. Opening walks the records once without decompressing,
 * noting where each frame's records start and collecting metadata. A page is then decoded either
 * by itself or by drawing frames over one another on a canvas that is kept between calls, so
 * reading pages in ascending order is cheap. The encoder reduces each page to palette indices as
 * it is added and holds them all in memory; the file's contents are written in Finish, once the
 * largest page size is known.
 */
#include "qxm/IDE_ZELStd/GifCodec.h"

#include "qxm/ImageKit/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <gif_lib.h>

namespace orquil::qxm {
namespace {

// Frames beyond this are not pages: a hostile file can hold millions of empty frames.
constexpr std::size_t kMaxFrames = 65536;

// The position never passes data.size(), which keeps the subtraction in ReadFromMemory from
// wrapping. The decoder also sets it directly, to jump to a place it recorded earlier.
struct MemoryReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

// At the end of the data this returns fewer bytes than asked, which giflib treats as a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), reader->data.size() - reader->position);
    std::memcpy(out, reader->data.data() + reader->position, n);
    reader->position += n;
    return static_cast<int>(n);
}

// Once constructed, the header and global colour table have been read and the position stands at
// the first record; gif is null if that failed. giflib holds the address of reader, so the object
// must stay where it is, hence the deleted copies.
struct GifReader {
    MemoryReader reader;
    GifFileType* gif = nullptr;
    explicit GifReader(std::span<const std::uint8_t> data) : reader{data, 0}
    {
        int error = 0;
        gif = DGifOpen(&reader, ReadFromMemory, &error);
    }
    ~GifReader()
    {
        int error = 0;
        if (gif != nullptr)
            DGifCloseFile(gif, &error);
    }
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;
};

// Reads the rest of an extension's sub-blocks; with keepLengths the length bytes stay in.
bool ReadSubBlocks(GifFileType* gif, GifByteType* block, std::vector<std::uint8_t>* out, bool keepLengths)
{
    // A sub-block arrives as its length byte followed by that many bytes, and null stands for the
    // terminator. A block that is null at entry is an empty extension and succeeds.
    while (block != nullptr) {
        if (out != nullptr) {
            if (keepLengths)
                out->push_back(block[0]);
            out->insert(out->end(), block + 1, block + 1 + block[0]);
        }
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

std::string XmpFromRaw(std::vector<std::uint8_t> raw)
{
    const std::vector<std::uint8_t> trailer = GifXmpTrailer();
    if (raw.size() >= kGifXmpTrailerSize &&
        std::equal(trailer.begin(), trailer.end(), raw.end() - static_cast<std::ptrdiff_t>(kGifXmpTrailerSize)))
        raw.resize(raw.size() - kGifXmpTrailerSize);
    else {
        // A writer that skipped the trailer: keep the packet up to its last closing bracket.
        const auto last = std::find(raw.rbegin(), raw.rend(), '>');
        // The difference counts the bytes up to and including the bracket: if it is the third of
        // five bytes, 3 are kept. Without a bracket nothing is kept.
        raw.resize(static_cast<std::size_t>(raw.rend() - last));
    }
    return std::string(raw.begin(), raw.end());
}

// A frame without a colour table of its own and a file without a global one: black and white,
// the first two entries the format recommends for such a table, as other readers show it.
GifColorType kDefaultColors[2] = {{0, 0, 0}, {255, 255, 255}};
const ColorMapObject kDefaultMap{2, 1, false, kDefaultColors};

// The frame's own table wins over the global one, and the result is never null. A table from the
// file belongs to gif, so the pointer must not outlive the GifReader.
const ColorMapObject* MapOf(const GifFileType* gif)
{
    if (gif->Image.ColorMap != nullptr)
        return gif->Image.ColorMap;
    return gif->SColorMap != nullptr ? gif->SColorMap : &kDefaultMap;
}

// Reads the current frame's indices, rows in picture order; false on damaged data.
bool ReadFrameIndices(GifFileType* gif, std::vector<std::uint8_t>& indices)
{
    const std::int32_t width = gif->Image.Width;
    const std::int32_t height = gif->Image.Height;
    indices.assign(static_cast<std::size_t>(width) * height, 0);
    auto readRow = [&](std::int32_t y) {
        return DGifGetLine(gif, &indices[static_cast<std::size_t>(y) * width], width) != GIF_ERROR;
    };
    // Interlaced rows arrive in four passes and are put straight into their final place. With
    // height 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (gif->Image.Interlace) {
        static const std::int32_t kStart[] = {0, 4, 2, 1};
        static const std::int32_t kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (std::int32_t y = kStart[pass]; y < height; y += kStep[pass])
                if (!readRow(y))
                    return false;
    } else {
        for (std::int32_t y = 0; y < height; ++y)
            if (!readRow(y))
                return false;
    }
    return true;
}

// Steps over the compressed blocks up to their terminator without decoding them, which leaves the
// reader at the next record. Damage inside the compressed codes therefore shows only when the page
// is decoded.
bool SkipFrame(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// Walks the records up to the image descriptor of frame `target` (or to the end with -1). The
// graphic control of each frame goes to gcb; the metadata extensions to blocks when given.
enum class Walk { Frame, End, Damaged };
// Returns Frame with the image descriptor read and the pixel data next in the stream, so the
// caller must consume that data with ReadFrameIndices or SkipFrame before calling again. The
// graphic control is reset at the start, so a frame without one does not inherit the settings of
// the frame before. Of each metadata kind the first non-empty block is kept; with blocks null,
// metadata is passed over.
Walk NextFrame(GifFileType* gif, GraphicsControlBlock& gcb, MetadataBlocks* blocks)
{
    gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return Walk::Damaged;
        if (type == TERMINATE_RECORD_TYPE)
            return Walk::End;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) == GIF_ERROR ? Walk::Damaged : Walk::Frame;
        if (type != EXTENSION_RECORD_TYPE)
            return Walk::Damaged;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return Walk::Damaged;
        bool ok = true;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            // A graphic control that giflib rejects is not fatal: the frame falls back to no
            // transparency and no disposal. The rest of the extension must still be read to reach
            // the next record.
            if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_ERROR)
                gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            ok = ReadSubBlocks(gif, block, nullptr, false);
        } else if (code == COMMENT_EXT_FUNC_CODE && blocks != nullptr && blocks->comment.empty()) {
            std::vector<std::uint8_t> text;
            ok = ReadSubBlocks(gif, block, &text, false);
            blocks->comment.assign(text.begin(), std::find(text.begin(), text.end(), 0));
        } else if (code == APPLICATION_EXT_FUNC_CODE && blocks != nullptr && block != nullptr && block[0] == 11 &&
                   std::memcmp(block + 1, kGifXmpApplication, 11) == 0 && blocks->xmp.empty()) {
            std::vector<std::uint8_t> raw;
            // Moves past the 11-byte identifier, which must not end up in the packet. The packet
            // itself was stored without sub-block lengths, so the bytes giflib takes for lengths
            // are text and have to be kept.
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return Walk::Damaged;
            ok = ReadSubBlocks(gif, block, &raw, true);
            blocks->xmp = XmpFromRaw(std::move(raw));
        } else if (code == APPLICATION_EXT_FUNC_CODE && blocks != nullptr && block != nullptr && block[0] == 11 &&
                   std::memcmp(block + 1, kGifIccApplication, 11) == 0 && blocks->icc.empty()) {
            std::vector<std::uint8_t> profile;
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return Walk::Damaged;
            // Unlike XMP, a profile is stored in ordinary sub-blocks, so here the length bytes are
            // dropped.
            ok = ReadSubBlocks(gif, block, &profile, false);
            blocks->icc = std::move(profile);
        } else {
            ok = ReadSubBlocks(gif, block, nullptr, false);
        }
        if (!ok)
            return Walk::Damaged;
    }
}

// The frame's rectangle clipped to the canvas.
struct Clip {
    std::int32_t x0, y0, x1, y1;
};
// The right and bottom edges are exclusive. On a canvas 100 wide, a frame at 90 of width 20 covers
// 90 to 100, and one at 120 gives 100 to 100, an empty range that the drawing loops skip.
Clip ClipFrame(const GifDecoder::Frame& f, std::int32_t width, std::int32_t height)
{
    return Clip{std::clamp(f.left, 0, width), std::clamp(f.top, 0, height),
                static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{f.left} + f.width, 0, width)),
                static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{f.top} + f.height, 0, height))};
}

// --- encoding ---

struct WriterSink {
    SafeFileWriter* writer;
    bool failed = false;
};

// Returning less than length tells giflib that the write failed. The flag records it as well, so
// that Finish sees a failure even if a giflib call does not report it.
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* sink = static_cast<WriterSink*>(gif->UserData);
    if (length <= 0)
        return 0;
    if (!sink->writer->Write(bytes, static_cast<std::size_t>(length))) {
        sink->failed = true;
        return 0;
    }
    return length;
}

// GIF colour tables hold a power of two of entries, at least 2: a count of 5 gives 8, and 0 or 1
// gives 2.
int PowerOfTwoAtLeast(std::size_t count)
{
    int size = 2;
    while (static_cast<std::size_t>(size) < count)
        size *= 2;
    return size;
}

// An alpha channel that is zero everywhere is taken for an unused byte and the page for opaque;
// otherwise such a page would come out wholly transparent.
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

// GIF pixels are either shown or not, so alpha is cut in the middle: 127 is transparent, 128
// opaque. Valid only for 32-bit and 64-bit rows; IndexFrame asks only after HasRealAlpha.
bool IsTransparentAt(const PageRows& rows, std::int32_t y, std::int32_t x)
{
    const std::uint8_t* row = rows.Row(y);
    if (rows.BitCount() == 32)
        return row[4 * x + 3] < 128;
    return row[8 * x + 7] < 128; // the high byte of the alpha word
}

// Pages of up to 8 bits keep their palette and order. Deeper ones get an exact palette in order of
// first appearance if their colours fit, and are quantized otherwise. The palette is red, green,
// blue triples and is never left empty, and the transparent colour, if needed, is appended last.
std::int32_t IndexFrame(const PageRows& rows, GifEncoder::IndexedFrame& frame)
{
    const std::int32_t width = rows.Width();
    const std::int32_t height = rows.Height();
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    frame.width = width;
    frame.height = height;
    frame.indices.assign(pixels, 0);
    if (rows.BitCount() <= 8) {
        const std::uint32_t count = rows.ColorCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            const RGBQUAD& c = rows.Colors()[i];
            frame.palette.insert(frame.palette.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
        }
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = rows.Row(y);
            std::uint8_t* out = &frame.indices[static_cast<std::size_t>(y) * width];
            for (std::int32_t x = 0; x < width; ++x) {
                switch (rows.BitCount()) {
                case 1: out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
                case 4: out[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4); break;
                default: out[x] = row[x]; break;
                }
                if (out[x] >= count)
                    out[x] = 0;
            }
        }
        if (frame.palette.empty())
            frame.palette.assign(3, 0);
        return kCodecOk;
    }
    const bool alpha = HasRealAlpha(rows);
    std::vector<std::uint8_t> rgb(pixels * 3);
    std::vector<bool> clear(alpha ? pixels : 0);
    for (std::int32_t y = 0; y < height; ++y) {
        RowToRgb8(rows, y, &rgb[static_cast<std::size_t>(y) * width * 3]);
        if (alpha)
            for (std::int32_t x = 0; x < width; ++x)
                clear[static_cast<std::size_t>(y) * width + x] = IsTransparentAt(rows, y, x);
    }
    // One of the 256 entries is held back for the transparent colour. Transparent pixels are left
    // out of the exact count, since their colour is not shown.
    const std::size_t limit = alpha ? 255 : 256;
    // Exact palette when the colours fit; the pixels then come back unchanged.
    std::unordered_map<std::uint32_t, std::uint8_t> colours;
    bool fits = true;
    for (std::size_t i = 0; i < pixels && fits; ++i) {
        if (alpha && clear[i])
            continue;
        const std::uint32_t key =
            (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
        const auto found = colours.find(key);
        if (found != colours.end()) {
            frame.indices[i] = found->second;
        } else if (colours.size() < limit) {
            const auto index = static_cast<std::uint8_t>(colours.size());
            colours.emplace(key, index);
            frame.palette.insert(frame.palette.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
            frame.indices[i] = index;
        } else {
            fits = false;
        }
    }
    // Quantizing starts over: it rewrites all indices, including those set above, and replaces the
    // partial palette. giflib wants each channel in its own array, and mapSize goes in as the
    // limit and comes back as the number of colours used.
    if (!fits) {
        std::vector<GifByteType> red(pixels), green(pixels), blue(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            red[i] = rgb[3 * i];
            green[i] = rgb[3 * i + 1];
            blue[i] = rgb[3 * i + 2];
        }
        int mapSize = static_cast<int>(limit);
        GifColorType map[256];
        if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &mapSize, red.data(),
                              green.data(), blue.data(), frame.indices.data(), map) == GIF_ERROR)
            return kCodecNoMemory;
        frame.palette.clear();
        for (int i = 0; i < mapSize; ++i)
            frame.palette.insert(frame.palette.end(), {map[i].Red, map[i].Green, map[i].Blue});
    }
    if (frame.palette.empty())
        frame.palette.assign(3, 0);
    if (alpha) {
        // The new index is the palette's old length: after 3 colours it is 3. If all pixels are
        // transparent the palette holds just the black entry added above, and the index is 1. With
        // at most 255 colours before it, the index fits a byte.
        frame.transparentIndex = static_cast<std::int32_t>(frame.palette.size() / 3);
        frame.palette.insert(frame.palette.end(), {0, 0, 0});
        for (std::size_t i = 0; i < pixels; ++i)
            if (clear[i])
                frame.indices[i] = static_cast<std::uint8_t>(frame.transparentIndex);
    }
    return kCodecOk;
}

// Pads the palette with black up to a power of two, because giflib refuses other sizes: 5 colours
// make a table of 8. The caller owns the result and frees it with GifFreeMapObject; null means it
// could not be made.
ColorMapObject* MakeMap(const std::vector<std::uint8_t>& palette)
{
    const std::size_t count = palette.size() / 3;
    std::vector<GifColorType> colors(static_cast<std::size_t>(PowerOfTwoAtLeast(count)));
    for (std::size_t i = 0; i < count; ++i)
        colors[i] = GifColorType{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    return GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
}

// The identifier must have 11 characters. A sub-block's length is one byte, so 600 bytes of data
// go out as 255, 255 and 90.
bool PutApplicationBlocks(GifFileType* gif, const char* identifier, const std::uint8_t* data, std::size_t size)
{
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, identifier) == GIF_ERROR)
        return false;
    for (std::size_t at = 0; at < size; at += 255)
        if (EGifPutExtensionBlock(gif, static_cast<int>(std::min<std::size_t>(255, size - at)), data + at) == GIF_ERROR)
            return false;
    return EGifPutExtensionTrailer(gif) != GIF_ERROR;
}

bool PutXmp(GifFileType* gif, WriterSink& sink, const std::string& xmp)
{
    // The packet goes in raw, without sub-block lengths, and cannot hold a zero byte.
    const std::string packet = xmp.substr(0, xmp.find('\0'));
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, kGifXmpApplication) == GIF_ERROR)
        return false;
    const std::vector<std::uint8_t> trailer = GifXmpTrailer();
    const std::uint8_t terminator = 0;
    // These bytes bypass giflib, which would put a length before them, and go to the same writer
    // its callback uses, so they land right after the identifier. The final zero byte ends the
    // extension in place of EGifPutExtensionTrailer.
    return sink.writer->Write(packet.data(), packet.size()) && sink.writer->Write(trailer.data(), trailer.size()) &&
           sink.writer->Write(&terminator, 1);
}

bool PutFrame(GifFileType* gif, const GifEncoder::IndexedFrame& frame, bool animation, bool globalMap)
{
    // The graphic control applies to the image that follows, so it has to be written before the
    // descriptor. A single opaque picture does without one.
    if (animation || frame.transparentIndex >= 0) {
        GraphicsControlBlock gcb{};
        // Restoring the background keeps a transparent pixel from showing the frame before.
        gcb.DisposalMode = frame.transparentIndex >= 0 ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
        GifByteType bytes[4];
        const std::size_t length = EGifGCBToExtension(&gcb, bytes);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes) == GIF_ERROR)
            return false;
    }
    // The first frame uses the global table, which Finish builds from that frame's palette; later
    // frames carry their own. giflib copies the table given to EGifPutImageDesc, so it is freed
    // here on success and failure alike.
    ColorMapObject* map = globalMap ? nullptr : MakeMap(frame.palette);
    if (!globalMap && map == nullptr)
        return false;
    const bool ok = EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!ok)
        return false;
    for (std::int32_t y = 0; y < frame.height; ++y)
        if (EGifPutLine(gif, const_cast<GifByteType*>(&frame.indices[static_cast<std::size_t>(y) * frame.width]),
                        frame.width) == GIF_ERROR)
            return false;
    return true;
}

} // namespace

// Lets readers that do not know XMP find their way out of the raw packet. They take its text for
// sub-block lengths and land somewhere in this descending run, where index i holds 256 - i and so
// leads to index 257 from anywhere: index 10 holds 246 and index 200 holds 56, and 10 + 1 + 246
// equals 200 + 1 + 56.
std::vector<std::uint8_t> GifXmpTrailer()
{
    std::vector<std::uint8_t> trailer(kGifXmpTrailerSize);
    trailer[0] = 1;
    for (std::size_t i = 1; i < kGifXmpTrailerSize; ++i)
        trailer[i] = static_cast<std::uint8_t>(256 - i);
    return trailer;
}

bool IsGif(std::span<const std::uint8_t> data)
{
    return data.size() >= 6 &&
           (std::memcmp(data.data(), "GIF87a", 6) == 0 || std::memcmp(data.data(), "GIF89a", 6) == 0);
}

// Succeeds if at least one frame is found: the walk stops at damage just as at the end, and the
// frames before it stay readable. The data is not copied and is read again for each decode, so it
// must outlive the decoder's use.
std::int32_t GifDecoder::Open(std::span<const std::uint8_t> data)
{
    if (!IsGif(data))
        return kCodecNotThisFormat;
    m_data = data;
    m_frames.clear();
    m_blocks = MetadataBlocks{};
    m_composition = Composition{};
    GifReader reader(data);
    GifFileType* gif = reader.gif;
    if (gif == nullptr)
        return kCodecCorrupt;
    m_width = gif->SWidth;
    m_height = gif->SHeight;
    m_colorBits = gif->SColorMap != nullptr ? gif->SColorMap->BitsPerPixel : 8;
    for (;;) {
        GraphicsControlBlock gcb;
        // Taken before the frame's extensions, not at its image descriptor, so that a later
        // NextFrame from here reads the same graphic control again.
        const std::size_t position = reader.reader.position;
        const Walk walk = NextFrame(gif, gcb, &m_blocks);
        if (walk != Walk::Frame)
            break;
        Frame frame;
        frame.position = position;
        frame.left = gif->Image.Left;
        frame.top = gif->Image.Top;
        frame.width = gif->Image.Width;
        frame.height = gif->Image.Height;
        frame.disposal = gcb.DisposalMode;
        frame.transparentIndex = gcb.TransparentColor;
        const ColorMapObject* map = MapOf(gif);
        if (frame.width <= 0 || frame.height <= 0 || map == nullptr || !IsAcceptableSize(frame.width, frame.height))
            break;
        if (m_frames.empty() && gif->Image.ColorMap != nullptr)
            m_colorBits = gif->Image.ColorMap->BitsPerPixel;
        // A frame whose data is cut off is still a page, so the pages before it stay readable; its
        // decode fails.
        m_frames.push_back(frame);
        if (m_frames.size() >= kMaxFrames || !SkipFrame(gif))
            break;
    }
    if (m_frames.empty())
        return kCodecCorrupt;
    // A screen of no size: the first frame sets it.
    if (m_width <= 0 || m_height <= 0) {
        // A first frame at left 10 with width 50 gives a screen 60 wide, so that the frame fits at
        // its own offset.
        m_width = m_frames[0].left + m_frames[0].width;
        m_height = m_frames[0].top + m_frames[0].height;
    }
    if (!IsAcceptableSize(m_width, m_height))
        return kCodecTooLarge;
    return kCodecOk;
}

// All pages report the screen's size, not the frame's, because decoding draws a frame at its place
// on the screen.
std::int32_t GifDecoder::GetPageInfo(std::int32_t page, PageInfo& info)
{
    if (page < 0 || page >= PageCount())
        return kCodecNoSuchPage;
    info = PageInfo{};
    info.width = m_width;
    info.height = m_height;
    info.bitsPerChannel = m_colorBits;
    info.samplesPerPixel = 1;
    return kCodecOk;
}

std::int32_t GifDecoder::GetMetadata(std::int32_t page, MetadataBlocks& blocks)
{
    if (page < 0 || page >= PageCount())
        return kCodecNoSuchPage;
    blocks = m_blocks;
    return kCodecOk;
}

std::int32_t GifDecoder::DecodePage(std::int32_t page, std::int32_t, std::int32_t, DibBuffer& out)
{
    if (page < 0 || page >= PageCount())
        return kCodecNoSuchPage;
    out.Reset();
    const Frame& frame = m_frames[static_cast<std::size_t>(page)];
    // A frame that covers the screen without transparency is the whole picture by itself.
    const bool alone = frame.left == 0 && frame.top == 0 && frame.width == m_width && frame.height == m_height &&
                       frame.transparentIndex < 0;
    const std::int32_t result = alone ? DecodeAlone(page, out) : DecodeComposed(page, out);
    if (result != kCodecOk)
        out.Reset();
    return result;
}

std::int32_t GifDecoder::DecodeAlone(std::int32_t page, DibBuffer& out)
{
    GifReader reader(m_data);
    GifFileType* gif = reader.gif;
    if (gif == nullptr)
        return kCodecCorrupt;
    // Records are read one after the other: the reader starts at the frame's own.
    reader.reader.position = m_frames[static_cast<std::size_t>(page)].position;
    GraphicsControlBlock gcb;
    if (NextFrame(gif, gcb, nullptr) != Walk::Frame)
        return kCodecCorrupt;
    const ColorMapObject* map = MapOf(gif);
    if (map == nullptr || map->ColorCount <= 0 || map->ColorCount > 256)
        return kCodecCorrupt;
    std::vector<std::uint8_t> indices;
    if (!ReadFrameIndices(gif, indices))
        return kCodecCorrupt;
    const auto colors = static_cast<std::uint32_t>(map->ColorCount);
    if (!out.Create(m_width, m_height, 8, BI_RGB, colors))
        return kCodecNoMemory;
    for (std::uint32_t i = 0; i < colors; ++i)
        out.Colors()[i] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
    for (std::int32_t y = 0; y < m_height; ++y) {
        std::uint8_t* row = out.Row(y);
        const std::uint8_t* in = &indices[static_cast<std::size_t>(y) * m_width];
        for (std::int32_t x = 0; x < m_width; ++x)
            row[x] = in[x] < colors ? in[x] : 0;
    }
    return kCodecOk;
}

// After page 5, page 7 needs only frames 6 and 7, while page 3 starts again from frame 0. Asking
// for the same page twice skips the walk and only converts the canvas to the output.
std::int32_t GifDecoder::DecodeComposed(std::int32_t page, DibBuffer& out)
{
    const std::size_t canvasBytes = static_cast<std::size_t>(m_width) * m_height * 4;
    Composition& done = m_composition;
    if (done.page != page) {
        GifReader reader(m_data);
        GifFileType* gif = reader.gif;
        if (gif == nullptr)
            return kCodecCorrupt;
        std::int32_t first = 0;
        if (done.page >= 0 && done.page < page) {
            // Records are read one after the other: the reader picks up where the last page ended.
            reader.reader.position = done.position;
            first = done.page + 1;
        } else {
            done.canvas.assign(canvasBytes, 0); // the screen starts transparent
            done.saved.clear();
        }
        // The canvas changes while frames are drawn. If one fails, the page number stays -1 and
        // the next call starts afresh instead of building on a half-drawn canvas.
        done.page = -1; // until this walk ends well
        std::vector<std::uint8_t>& canvas = done.canvas;
        std::vector<std::uint8_t> indices;
        for (std::int32_t i = first; i <= page; ++i) {
            const Frame& frame = m_frames[static_cast<std::size_t>(i)];
            if (i > 0) {
                const Frame& before = m_frames[static_cast<std::size_t>(i - 1)];
                // The previous frame's disposal is applied only now, because its page had to show
                // the frame still in place. Restoring the background clears its rectangle to
                // transparent, not to a background colour.
                if (before.disposal == DISPOSE_BACKGROUND) {
                    const Clip c = ClipFrame(before, m_width, m_height);
                    for (std::int32_t y = c.y0; y < c.y1; ++y)
                        std::fill_n(&canvas[(static_cast<std::size_t>(y) * m_width + c.x0) * 4],
                                    static_cast<std::size_t>(c.x1 - c.x0) * 4, 0);
                } else if (before.disposal == DISPOSE_PREVIOUS && !done.saved.empty()) {
                    canvas = done.saved;
                }
            }
            GraphicsControlBlock gcb;
            if (NextFrame(gif, gcb, nullptr) != Walk::Frame)
                return kCodecCorrupt;
            // The copy must be made after the previous frame's disposal and before this frame is
            // drawn. It lives in the composition, so it is still there when the next page is asked
            // for in a later call.
            if (frame.disposal == DISPOSE_PREVIOUS)
                done.saved = canvas;
            const ColorMapObject* map = MapOf(gif);
            if (map == nullptr || !ReadFrameIndices(gif, indices))
                return kCodecCorrupt;
            const Clip c = ClipFrame(frame, m_width, m_height);
            for (std::int32_t y = c.y0; y < c.y1; ++y) {
                const std::uint8_t* in = &indices[static_cast<std::size_t>(y - frame.top) * frame.width];
                std::uint8_t* pixel = &canvas[(static_cast<std::size_t>(y) * m_width + c.x0) * 4];
                for (std::int32_t x = c.x0; x < c.x1; ++x, pixel += 4) {
                    std::uint8_t index = in[x - frame.left];
                    // Tested before the range check below: a transparent index beyond the colour
                    // table would otherwise turn into 0 and be painted.
                    if (index == frame.transparentIndex)
                        continue;
                    if (index >= map->ColorCount)
                        index = 0;
                    const GifColorType& color = map->Colors[index];
                    pixel[0] = color.Red;
                    pixel[1] = color.Green;
                    pixel[2] = color.Blue;
                    pixel[3] = 255;
                }
            }
        }
        done.page = page;
        // giflib reads on to the end of the frame's data with its last row, so this is where the
        // next frame's records begin.
        done.position = reader.reader.position;
    }
    const std::vector<std::uint8_t>& canvas = done.canvas;
    bool opaque = true;
    for (std::size_t i = 3; i < canvasBytes && opaque; i += 4)
        opaque = canvas[i] == 255;
    // The canvas alpha is either 0 or 255, so one pixel that is not 255 decides for 32 bits. The
    // canvas is red first, the output blue first.
    if (!out.Create(m_width, m_height, opaque ? 24 : 32))
        return kCodecNoMemory;
    const int step = opaque ? 3 : 4;
    for (std::int32_t y = 0; y < m_height; ++y) {
        std::uint8_t* row = out.Row(y);
        const std::uint8_t* in = &canvas[static_cast<std::size_t>(y) * m_width * 4];
        for (std::int32_t x = 0; x < m_width; ++x, in += 4, row += step) {
            row[0] = in[2];
            row[1] = in[1];
            row[2] = in[0];
            if (!opaque)
                row[3] = in[3];
        }
    }
    return kCodecOk;
}

std::int32_t GifEncoder::Start(const std::filesystem::path& path)
{
    m_frames.clear();
    m_metadata = MetadataBlocks{};
    m_writer.SetHostTemporary(m_hostTemporary);
    m_started = m_writer.Open(path);
    return m_started ? kCodecOk : kCodecWriteFailed;
}

// Converts the page at once, so the caller's pixels are not needed after it returns. Sizes above
// 65535 are refused because GIF stores them in 16 bits. The metadata comes from the first page
// only, as it is written once for the file.
std::int32_t GifEncoder::AddPage(const EncodePage& page, const EncodeOptions&)
{
    if (!m_started)
        return kCodecBadArgument;
    PageRows rows;
    if (const std::int32_t result = rows.Attach(page); result != kCodecOk)
        return result;
    if (rows.Width() > 0xFFFF || rows.Height() > 0xFFFF)
        return kCodecTooLarge;
    IndexedFrame frame;
    if (const std::int32_t result = IndexFrame(rows, frame); result != kCodecOk)
        return result;
    if (m_frames.empty() && page.metadata != nullptr)
        m_metadata = *page.metadata;
    m_frames.push_back(std::move(frame));
    return kCodecOk;
}

// Writes everything in the order a reader needs: screen and global table, loop block, metadata,
// then the frames. After the opening checks each step runs only while ok holds, and the file is
// committed only if all succeeded. Having no frames is an error, and the open file is abandoned.
std::int32_t GifEncoder::Finish()
{
    if (!m_started || m_frames.empty()) {
        m_writer.Abandon();
        return kCodecBadArgument;
    }
    m_started = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    for (const IndexedFrame& f : m_frames) {
        width = std::max(width, f.width);
        height = std::max(height, f.height);
    }
    WriterSink sink{&m_writer};
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, WriteToFile, &error);
    if (gif == nullptr) {
        m_writer.Abandon();
        return kCodecNoMemory;
    }
    const bool animation = m_frames.size() > 1;
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(m_frames[0].palette);
    // The screen takes the largest width and the largest height, which may come from different
    // pages: 100 by 50 and 40 by 80 give 100 by 80.
    bool ok = global != nullptr && EGifPutScreenDesc(gif, width, height, global->BitsPerPixel, 0, global) != GIF_ERROR;
    GifFreeMapObject(global);
    if (ok && animation) {
        // Loop for ever, as every viewer of animations expects.
        static const GifByteType kLoop[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
             EGifPutExtensionBlock(gif, 3, kLoop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }
    if (ok && !m_metadata.comment.empty()) {
        const std::string comment = m_metadata.comment.substr(0, m_metadata.comment.find('\0'));
        ok = EGifPutComment(gif, comment.c_str()) != GIF_ERROR;
    }
    if (ok && !m_metadata.xmp.empty())
        ok = PutXmp(gif, sink, m_metadata.xmp);
    if (ok && !m_metadata.icc.empty())
        ok = PutApplicationBlocks(gif, kGifIccApplication, m_metadata.icc.data(), m_metadata.icc.size());
    for (std::size_t i = 0; ok && i < m_frames.size(); ++i)
        ok = PutFrame(gif, m_frames[i], animation, i == 0);
    // The close stands first in the expression so that it runs even after a failure: it frees gif
    // as well as writing the end record. sink.failed is read only afterwards, since the close
    // itself still writes.
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok && !sink.failed;
    m_frames.clear();
    if (!ok) {
        m_writer.Abandon();
        return kCodecWriteFailed;
    }
    return m_writer.Commit() ? kCodecOk : kCodecWriteFailed;
}

} // namespace orquil::qxm
