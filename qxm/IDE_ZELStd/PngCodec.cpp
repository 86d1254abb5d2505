#include "qxm/IDE_ZELStd/PngCodec.h"

#include "qxm/ImageKit/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace orquil::qxm {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Largest metadata chunk we inflate: far above any real profile or packet.
constexpr std::size_t kMaxInflated = 16u << 20;

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct MemoryReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->data.size() - reader->position)
        png_error(png, "truncated");
    std::memcpy(out, reader->data.data() + reader->position, length);
    reader->position += length;
}

void SilentWarning(png_structp, png_const_charp) {}
[[noreturn]] void ErrorToJump(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool Inflate(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::uint8_t chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        if (out.size() > kMaxInflated)
            status = Z_MEM_ERROR;
        else if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            status = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

void TakeText(const std::string& keyword, const std::string& text, MetadataBlocks& blocks)
{
    if (keyword == "XML:com.adobe.xmp") {
        if (blocks.xmp.empty())
            blocks.xmp = text;
    } else if (keyword == "Comment" || keyword == "Description") {
        if (blocks.comment.empty())
            blocks.comment = text;
    } else if (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1") {
        if (blocks.exif.empty()) {
            std::vector<std::uint8_t> bytes = DecodeRawProfile(text);
            if (bytes.size() > 6 && std::memcmp(bytes.data(), "Exif\0\0", 6) == 0)
                bytes.erase(bytes.begin(), bytes.begin() + 6);
            blocks.exif = std::move(bytes);
        }
    } else if (keyword == "Raw profile type iptc") {
        if (blocks.iptc.empty()) {
            std::vector<std::uint8_t> bytes = DecodeRawProfile(text);
            if (bytes.size() >= 4 && std::memcmp(bytes.data(), "8BIM", 4) == 0)
                bytes = IptcFromPhotoshopResources(bytes.data(), bytes.size());
            blocks.iptc = std::move(bytes);
        }
    }
}

// Walks the chunks for metadata without decoding the picture; a damaged chunk ends the walk.
void ScanChunks(std::span<const std::uint8_t> data, MetadataBlocks& blocks)
{
    std::size_t pos = 8;
    while (pos + 12 <= data.size()) {
        const std::uint32_t length = BigEndian32(&data[pos]);
        if (length > data.size() - pos - 12)
            break;
        const char* type = reinterpret_cast<const char*>(&data[pos + 4]);
        const std::uint8_t* body = &data[pos + 8];
        const auto* end = body + length;
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(body, 0, length));
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "eXIf", 4) == 0) {
            if (blocks.exif.empty())
                blocks.exif.assign(body, end);
        } else if (std::memcmp(type, "iCCP", 4) == 0 && nul != nullptr && nul + 2 <= end && nul[1] == 0) {
            std::vector<std::uint8_t> profile;
            if (blocks.icc.empty() && Inflate(nul + 2, static_cast<std::size_t>(end - nul - 2), profile))
                blocks.icc = std::move(profile);
        } else {
            std::string keyword, text;
            if (ReadPngText(type, {body, length}, keyword, text))
                TakeText(keyword, text, blocks);
        }
        pos += std::size_t{length} + 12;
    }
}

// The bytes of image data present: the IDAT chunks' lengths, as far as the file holds them.
std::uint64_t StoredImageData(std::span<const std::uint8_t> data)
{
    std::uint64_t total = 0;
    for (std::size_t pos = 8; pos + 8 <= data.size();) {
        const std::uint64_t length = BigEndian32(&data[pos]);
        const std::uint64_t available = data.size() - pos - 8;
        if (std::memcmp(&data[pos + 4], "IDAT", 4) == 0)
            total += std::min(length, available);
        if (std::memcmp(&data[pos + 4], "IEND", 4) == 0 || length + 4 > available)
            break;
        pos += static_cast<std::size_t>(length) + 12;
    }
    return total;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsPng(std::span<const std::uint8_t> data)
{
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

bool ReadPngText(const char* type, std::span<const std::uint8_t> body, std::string& keyword, std::string& text)
{
    const std::uint8_t* begin = body.data();
    const std::uint8_t* end = begin + body.size();
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(begin, 0, body.size()));
    if (nul == nullptr)
        return false;
    keyword.assign(reinterpret_cast<const char*>(begin), reinterpret_cast<const char*>(nul));
    if (std::memcmp(type, "tEXt", 4) == 0) {
        text.assign(reinterpret_cast<const char*>(nul + 1), reinterpret_cast<const char*>(end));
        return true;
    }
    if (std::memcmp(type, "zTXt", 4) == 0) {
        std::vector<std::uint8_t> inflated;
        if (nul + 2 > end || nul[1] != 0 || !Inflate(nul + 2, static_cast<std::size_t>(end - nul - 2), inflated))
            return false;
        text.assign(inflated.begin(), inflated.end());
        return true;
    }
    if (std::memcmp(type, "iTXt", 4) != 0 || nul + 3 > end)
        return false;
    // keyword\0 compressed method language\0 translated\0 text
    const bool compressed = nul[1] != 0;
    const std::uint8_t* p = nul + 3;
    const auto* language = static_cast<const std::uint8_t*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    if (language == nullptr)
        return false;
    const auto* translated =
        static_cast<const std::uint8_t*>(std::memchr(language + 1, 0, static_cast<std::size_t>(end - language - 1)));
    if (translated == nullptr)
        return false;
    const std::uint8_t* start = translated + 1;
    if (!compressed) {
        text.assign(start, end);
        return true;
    }
    std::vector<std::uint8_t> inflated;
    if (!Inflate(start, static_cast<std::size_t>(end - start), inflated))
        return false;
    text.assign(inflated.begin(), inflated.end());
    return true;
}

std::vector<std::uint8_t> DecodeRawProfile(const std::string& text)
{
    // "\nname\n   length\nhex digits with line breaks"
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == '\n')
        ++pos;
    pos = text.find('\n', pos);
    if (pos == std::string::npos)
        return {};
    std::size_t length = 0;
    ++pos;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool digits = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && length < kMaxInflated) {
        length = length * 10 + static_cast<std::size_t>(text[pos++] - '0');
        digits = true;
    }
    if (!digits || length > text.size() / 2)
        return {};
    std::vector<std::uint8_t> out;
    out.reserve(length);
    int high = -1;
    for (; pos < text.size() && out.size() < length; ++pos) {
        const int value = HexValue(text[pos]);
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + value));
            high = -1;
        }
    }
    if (out.size() != length)
        return {};
    return out;
}

std::string EncodeRawProfile(const char* name, const std::vector<std::uint8_t>& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text = "\n";
    text += name;
    text += "\n";
    char length[32];
    std::snprintf(length, sizeof length, "%8zu", bytes.size());
    text += length;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 36 == 0)
            text += '\n';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    text += '\n';
    return text;
}

std::int32_t PngDecoder::Open(std::span<const std::uint8_t> data)
{
    if (!IsPng(data))
        return kCodecNotThisFormat;
    if (data.size() < 33 || std::memcmp(&data[12], "IHDR", 4) != 0)
        return kCodecCorrupt;
    m_data = data;
    const std::uint32_t width = BigEndian32(&data[16]);
    const std::uint32_t height = BigEndian32(&data[20]);
    const int depth = data[24];
    const int colorType = data[25];
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return kCodecCorrupt;
    if (!IsAcceptableSize(width, height))
        return kCodecTooLarge;
    m_info = PageInfo{};
    m_info.width = static_cast<std::int32_t>(width);
    m_info.height = static_cast<std::int32_t>(height);
    m_info.bitsPerChannel = depth;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: m_info.samplesPerPixel = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: m_info.samplesPerPixel = 2; break;
    case PNG_COLOR_TYPE_RGB: m_info.samplesPerPixel = 3; break;
    case PNG_COLOR_TYPE_PALETTE: m_info.samplesPerPixel = 1; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: m_info.samplesPerPixel = 4; break;
    default: return kCodecCorrupt;
    }
    m_info.grey = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    // Deflate expands a byte to at most 1032: a picture its image data cannot hold is damaged.
    const std::uint64_t rowBytes = (std::uint64_t{width} * m_info.samplesPerPixel * depth + 7) / 8;
    if (!IsPlausibleForData(rowBytes * height, StoredImageData(data), 1032))
        return kCodecCorrupt;
    return kCodecOk;
}

std::int32_t PngDecoder::GetPageInfo(std::int32_t page, PageInfo& info)
{
    if (page != 0)
        return kCodecNoSuchPage;
    info = m_info;
    return kCodecOk;
}

std::int32_t PngDecoder::GetMetadata(std::int32_t page, MetadataBlocks& blocks)
{
    if (page != 0)
        return kCodecNoSuchPage;
    blocks = MetadataBlocks{};
    ScanChunks(m_data, blocks);
    return kCodecOk;
}

std::int32_t PngDecoder::DecodePage(std::int32_t page, std::int32_t, std::int32_t, DibBuffer& out)
{
    if (page != 0)
        return kCodecNoSuchPage;
    if (m_data.empty())
        return kCodecFailed;
    out.Reset();
    ReadStruct s;
    MemoryReader reader{m_data, 0};
    std::vector<png_bytep> rows;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorToJump, SilentWarning);
    if (s.png == nullptr)
        return kCodecNoMemory;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr)
        return kCodecNoMemory;
    if (setjmp(png_jmpbuf(s.png))) {
        out.Reset();
        return kCodecCorrupt;
    }
    png_set_read_fn(s.png, &reader, ReadFromMemory);
    png_set_user_limits(s.png, 0x7FFFFFFF, 0x7FFFFFFF);
    // Every ancillary chunk is skipped unread but the resolution (libpng keeps tRNS itself): the
    // metadata chunks are read by ScanChunks, and the others (pCAL, sCAL, sPLT ...) only cost
    // memory and time, up to what their declared lengths ask.
    static const png_byte kUsed[] = "pHYs";
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_AS_DEFAULT, kUsed, 1);
    png_set_chunk_malloc_max(s.png, 8u << 20);
    // Damaged CRCs in ancillary chunks are tolerated as other viewers do; critical ones are errors.
    png_set_crc_action(s.png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_read_info(s.png, s.info);
    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    if (!IsAcceptableSize(width, height))
        return kCodecTooLarge;
    const int colorType = png_get_color_type(s.png, s.info);
    const int depth = png_get_bit_depth(s.png, s.info);
    const bool transparency = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;

    std::uint16_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colors = 0;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    const bool wide = depth == 16;
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
        if (transparency) {
            png_set_palette_to_rgb(s.png);
            png_set_tRNS_to_alpha(s.png);
            png_set_bgr(s.png);
            bitCount = 32;
        } else {
            png_set_packing(s.png);
            png_get_PLTE(s.png, s.info, &palette, &paletteSize);
            bitCount = 8;
            colors = 256;
        }
        break;
    case PNG_COLOR_TYPE_GRAY:
        if (transparency) {
            png_set_tRNS_to_alpha(s.png);
            png_set_gray_to_rgb(s.png);
            if (wide) {
                bitCount = 64;
                compression = BI_RGB16;
            } else {
                png_set_bgr(s.png);
                bitCount = 32;
            }
        } else if (wide) {
            bitCount = 16;
            compression = BI_GREY16;
        } else {
            png_set_expand_gray_1_2_4_to_8(s.png);
            bitCount = 8;
            colors = 256;
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: png_set_gray_to_rgb(s.png); [[fallthrough]];
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (wide) {
            bitCount = 64;
            compression = BI_RGB16;
        } else {
            png_set_bgr(s.png);
            bitCount = 32;
        }
        break;
    case PNG_COLOR_TYPE_RGB:
        if (transparency)
            png_set_tRNS_to_alpha(s.png);
        if (wide) {
            if (!transparency)
                png_set_filler(s.png, 0xFFFF, PNG_FILLER_AFTER);
            bitCount = 64;
            compression = BI_RGB16;
        } else {
            png_set_bgr(s.png);
            bitCount = transparency ? 32 : 24;
        }
        break;
    default: return kCodecCorrupt;
    }
    if (wide)
        png_set_swap(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    const std::size_t rowBytes = png_get_rowbytes(s.png, s.info);
    if (rowBytes > DibBuffer::StrideFor(static_cast<std::int32_t>(width), bitCount))
        return kCodecUnsupported;
    if (!out.Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bitCount, compression, colors))
        return kCodecNoMemory;
    if (colors != 0 && palette == nullptr) {
        out.SetGreyPalette();
    } else if (palette != nullptr) {
        RGBQUAD* table = out.Colors();
        for (int i = 0; i < paletteSize && i < 256; ++i)
            table[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
    }
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    if (png_get_pHYs(s.png, s.info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER && xRes <= 0x7FFFFFFF &&
        yRes <= 0x7FFFFFFF)
        out.SetResolution(static_cast<std::int32_t>(xRes), static_cast<std::int32_t>(yRes));
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.Row(static_cast<std::int32_t>(y));
    png_read_image(s.png, rows.data());
    return kCodecOk;
}

namespace {

struct WriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStruct() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void WriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* writer = static_cast<SafeFileWriter*>(png_get_io_ptr(png));
    if (!writer->Write(data, length))
        png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

bool FourthBytesAllZero(const PageRows& rows)
{
    const int step = rows.BitCount() / 8;
    const int width = step == 8 ? 2 : 1;
    for (std::int32_t y = 0; y < rows.Height(); ++y) {
        const std::uint8_t* row = rows.Row(y);
        for (std::int32_t x = 0; x < rows.Width(); ++x)
            for (int b = 0; b < width; ++b)
                if (row[static_cast<std::size_t>(x) * step + (step - width) + b] != 0)
                    return false;
    }
    return true;
}

} // namespace

std::int32_t PngEncoder::Start(const std::filesystem::path& path)
{
    m_written = false;
    m_writer.SetHostTemporary(m_hostTemporary);
    return m_writer.Open(path) ? kCodecOk : kCodecWriteFailed;
}

std::int32_t PngEncoder::AddPage(const EncodePage& page, const EncodeOptions& options)
{
    if (m_writer.Stream() == nullptr || m_written)
        return kCodecBadArgument;
    PageRows rows;
    if (const std::int32_t result = rows.Attach(page); result != kCodecOk)
        return result;
    const PageKind kind = KindOfPage(rows);
    // A fourth byte that is zero everywhere is padding, not a transparent picture.
    const bool alpha = (rows.BitCount() == 32 || rows.BitCount() == 64) && !FourthBytesAllZero(rows);
    const bool indexed = rows.BitCount() <= 8 && kind == PageKind::Colour8;

    WriteStruct s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorToJump, SilentWarning);
    if (s.png == nullptr)
        return kCodecNoMemory;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr)
        return kCodecNoMemory;
    std::vector<std::uint8_t> line;
    std::vector<png_color> palette;
    std::vector<png_text> texts;
    std::string iptcText;
    if (setjmp(png_jmpbuf(s.png)))
        return kCodecWriteFailed;
    png_set_write_fn(s.png, &m_writer, WriteToFile, FlushNothing);
    png_set_compression_level(s.png, options.pngLevel < 0 ? 6 : (options.pngLevel > 9 ? 9 : options.pngLevel));
    const auto width = static_cast<png_uint_32>(rows.Width());
    const auto height = static_cast<png_uint_32>(rows.Height());
    int colorType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    std::size_t lineBytes = 0;
    if (indexed) {
        colorType = PNG_COLOR_TYPE_PALETTE;
        depth = rows.BitCount();
        for (std::uint32_t i = 0; i < rows.ColorCount(); ++i)
            palette.push_back(png_color{rows.Colors()[i].rgbRed, rows.Colors()[i].rgbGreen, rows.Colors()[i].rgbBlue});
        png_set_PLTE(s.png, s.info, palette.data(), static_cast<int>(palette.size()));
        lineBytes = (static_cast<std::size_t>(width) * depth + 7) / 8;
    } else if (kind == PageKind::Grey8 || kind == PageKind::Grey16) {
        colorType = PNG_COLOR_TYPE_GRAY;
        depth = kind == PageKind::Grey16 ? 16 : 8;
        lineBytes = static_cast<std::size_t>(width) * depth / 8;
    } else {
        colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        depth = kind == PageKind::Colour16 ? 16 : 8;
        lineBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3) * depth / 8;
    }
    png_set_IHDR(s.png, s.info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (page.header->biXPelsPerMeter > 0 && page.header->biYPelsPerMeter > 0)
        png_set_pHYs(s.png, s.info, static_cast<png_uint_32>(page.header->biXPelsPerMeter),
                     static_cast<png_uint_32>(page.header->biYPelsPerMeter), PNG_RESOLUTION_METER);
    if (const MetadataBlocks* meta = page.metadata) {
        if (!meta->icc.empty()) {
            // The profile goes in as the picture carries it. libpng's check against the sRGB
            // profiles it knows refuses widely used ones (a common 3,144-byte sRGB profile among
            // them) with an error that would fail the whole file; other complaints about a
            // profile only leave the chunk out.
            png_set_option(s.png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
            png_set_benign_errors(s.png, 1);
            png_set_iCCP(s.png, s.info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, meta->icc.data(),
                         static_cast<png_uint_32>(meta->icc.size()));
        }
        if (!meta->exif.empty())
            png_set_eXIf_1(s.png, s.info, static_cast<png_uint_32>(meta->exif.size()),
                           const_cast<png_bytep>(meta->exif.data()));
        if (!meta->xmp.empty()) {
            png_text text{};
            text.compression = PNG_ITXT_COMPRESSION_NONE;
            text.key = const_cast<char*>("XML:com.adobe.xmp");
            text.text = const_cast<char*>(meta->xmp.c_str());
            text.itxt_length = meta->xmp.size();
            text.lang = const_cast<char*>("");
            text.lang_key = const_cast<char*>("");
            texts.push_back(text);
        }
        if (!meta->iptc.empty()) {
            iptcText = EncodeRawProfile("iptc", PhotoshopResourcesForIptc(meta->iptc));
            png_text text{};
            text.compression = PNG_TEXT_COMPRESSION_zTXt;
            text.key = const_cast<char*>("Raw profile type iptc");
            text.text = iptcText.data();
            text.text_length = iptcText.size();
            texts.push_back(text);
        }
        if (!meta->comment.empty()) {
            png_text text{};
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            text.key = const_cast<char*>("Comment");
            text.text = const_cast<char*>(meta->comment.c_str());
            text.text_length = meta->comment.size();
            texts.push_back(text);
        }
        if (!texts.empty())
            png_set_text(s.png, s.info, texts.data(), static_cast<int>(texts.size()));
    }
    png_write_info(s.png, s.info);
    if (depth == 16)
        png_set_swap(s.png);
    line.resize(lineBytes + 8);
    for (png_uint_32 y = 0; y < height; ++y) {
        const auto row = static_cast<std::int32_t>(y);
        if (indexed) {
            std::memcpy(line.data(), rows.Row(row), lineBytes);
        } else if (colorType == PNG_COLOR_TYPE_GRAY) {
            if (depth == 16)
                RowToGrey16(rows, row, reinterpret_cast<std::uint16_t*>(line.data()));
            else
                RowToGrey8(rows, row, line.data());
        } else if (!alpha) {
            if (depth == 16) {
                line.resize(static_cast<std::size_t>(width) * 6 * 2);
                RowToRgb16(rows, row, reinterpret_cast<std::uint16_t*>(line.data()));
            } else {
                RowToRgb8(rows, row, line.data());
            }
        } else {
            const std::uint8_t* source = rows.Row(row);
            if (depth == 16) {
                std::memcpy(line.data(), source, lineBytes);
            } else {
                for (png_uint_32 x = 0; x < width; ++x) {
                    line[4 * x] = source[4 * x + 2];
                    line[4 * x + 1] = source[4 * x + 1];
                    line[4 * x + 2] = source[4 * x];
                    line[4 * x + 3] = source[4 * x + 3];
                }
            }
        }
        png_write_row(s.png, line.data());
    }
    png_write_end(s.png, s.info);
    m_written = true;
    return kCodecOk;
}

std::int32_t PngEncoder::Finish()
{
    if (!m_written) {
        m_writer.Abandon();
        return kCodecBadArgument;
    }
    return m_writer.Commit() ? kCodecOk : kCodecWriteFailed;
}

} // namespace orquil::qxm
