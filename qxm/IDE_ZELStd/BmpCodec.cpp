/*
 * Turns Windows and OS/2 bitmaps into a DibBuffer and writes a page back as one. ParseLayout
 * checks the headers once and stores sizes, masks and offsets in a Layout, and the page, metadata
 * and decoding calls work from that without parsing again. Decoding then takes one of two routes:
 * run-length data goes through DecodeRle, plain rows are converted pixel by pixel. The encoder
 * builds its headers in memory, streams the rows from the bottom up, and expects Start, a single
 * AddPage and then Finish.
 */
#include "qxm/IDE_ZELStd/BmpCodec.h"

#include "qxm/ImageKit/PixelRows.h"

#include <bit>
#include <cstring>
#include <vector>

namespace orquil::qxm {
namespace {

constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
// "MBED": the V5 header's profile is embedded at its offset.
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;

std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Fills l while it checks, so l counts only when kCodecOk comes back. The steps build on each
// other: the header's length decides where masks may lie, the masks where a colour table may
// start, and the table where the pixels may start.
std::int32_t ParseLayout(std::span<const std::uint8_t> data, BmpDecoder::Layout& l)
{
    if (data.size() < 14 + 12)
        return kCodecCorrupt;
    const std::uint32_t headerSize = Le32(&data[14]);
    // The whole info header must lie in the data. From here a read at h + n only needs headerSize
    // to reach past n, which is what the size tests below compare.
    if (headerSize < 12 || headerSize > data.size() - 14)
        return kCodecCorrupt;
    const std::uint8_t* h = &data[14];
    l = BmpDecoder::Layout{};
    l.bitsOffset = Le32(&data[10]);
    std::int64_t height = 0;
    if (headerSize == 12) {
        l.width = Le16(h + 4);
        height = static_cast<std::int16_t>(Le16(h + 6));
        l.bitCount = Le16(h + 10);
        l.paletteEntrySize = 3;
    } else {
        if (headerSize < 16)
            return kCodecCorrupt;
        l.width = static_cast<std::int32_t>(Le32(h + 4));
        height = static_cast<std::int32_t>(Le32(h + 8));
        l.bitCount = Le16(h + 14);
        // A header may stop early: a field is read only when the header is long enough to hold it,
        // and otherwise keeps its zero. A 16-byte header thus means no compression and an
        // undeclared colour count.
        if (headerSize >= 20)
            l.compression = Le32(h + 16);
        if (headerSize >= 32) {
            l.xPelsPerMeter = static_cast<std::int32_t>(Le32(h + 24));
            l.yPelsPerMeter = static_cast<std::int32_t>(Le32(h + 28));
        }
        if (headerSize >= 36)
            l.colorCount = Le32(h + 32);
        // OS/2 2.x headers (64 bytes and the short forms) use compression 3 for Huffman, not bit fields.
        const bool os2 = headerSize == 64 || headerSize == 16 || (headerSize > 40 && headerSize < 52);
        if (os2 && (l.compression == kBitFields || l.compression == 4))
            return kCodecUnsupported;
    }
    // INT32_MIN is refused because its negation, 2147483648, does not fit l.height. A height of
    // -200 passes and becomes 200 with topDown set.
    if (l.width <= 0 || height == 0 || height == INT32_MIN)
        return kCodecCorrupt;
    l.topDown = height < 0;
    l.height = static_cast<std::int32_t>(height < 0 ? -height : height);
    if (!IsAcceptableSize(l.width, l.height))
        return kCodecTooLarge;
    switch (l.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return kCodecUnsupported;
    }
    std::size_t afterHeader = 14 + headerSize;
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
        if (l.bitCount != 16 && l.bitCount != 32)
            return kCodecCorrupt;
        const int maskCount = l.compression == kAlphaBitFields ? 4 : 3;
        // A header that is long enough holds the masks at offset 40: 52 bytes for three, 56 for
        // four. After a shorter one they follow as separate words, and afterHeader moves past
        // them, with a 40-byte header and three masks from 54 to 66, so that pixels cannot start
        // inside them.
        if (headerSize >= 40 + 4u * maskCount) {
            for (int i = 0; i < maskCount; ++i)
                l.masks[i] = Le32(h + 40 + 4 * i);
        } else {
            if (afterHeader + 4u * maskCount > data.size())
                return kCodecCorrupt;
            for (int i = 0; i < maskCount; ++i)
                l.masks[i] = Le32(&data[afterHeader + 4 * i]);
            afterHeader += 4u * maskCount;
        }
        // A header of 56 bytes or more has room for an alpha mask even when the compression names
        // three masks; a non-zero one makes DecodePage produce 32 bits.
        if (headerSize >= 56)
            l.masks[3] = Le32(h + 52);
    } else if (l.compression == 0) {
        // Without masks in the file, 16-bit pixels are read as 5-5-5 and 32-bit ones as blue,
        // green, red and an unused byte. masks[3] stays 0, so that byte is not taken for alpha.
        if (l.bitCount == 16) {
            l.masks[0] = 0x7C00;
            l.masks[1] = 0x03E0;
            l.masks[2] = 0x001F;
        } else if (l.bitCount == 32) {
            l.masks[0] = 0x00FF0000;
            l.masks[1] = 0x0000FF00;
            l.masks[2] = 0x000000FF;
        }
    } else if (l.compression == kRle8) {
        if (l.bitCount != 8)
            return kCodecCorrupt;
    } else if (l.compression == kRle4) {
        if (l.bitCount != 4)
            return kCodecCorrupt;
    } else {
        return kCodecUnsupported;
    }
    if ((l.compression == kRle8 || l.compression == kRle4) && l.topDown)
        return kCodecCorrupt;
    // Pixels never start inside the headers, nor inside a colour table whose size the header
    // declares: such an offset is a writer's miscount, and the pixels follow.
    if (l.bitsOffset < afterHeader)
        l.bitsOffset = afterHeader;
    if (l.bitCount <= 8) {
        const std::uint32_t maximum = 1u << l.bitCount;
        const bool declared = l.colorCount != 0;
        if (l.colorCount == 0 || l.colorCount > maximum)
            l.colorCount = maximum;
        l.paletteOffset = afterHeader;
        // A table of implied size ends where the pixels start; any table is cut short by the
        // file's end. The entries present are kept.
        const std::size_t limit =
            !declared && l.bitsOffset > afterHeader ? std::min<std::size_t>(l.bitsOffset, data.size()) : data.size();
        // With 8 bits, a 40-byte header, no declared count and pixels at 118 there is room for
        // (118 - 54) / 4 = 16 entries, so colorCount drops from 256 to 16.
        const std::size_t available = (limit - afterHeader) / l.paletteEntrySize;
        if (available < l.colorCount)
            l.colorCount = static_cast<std::uint32_t>(available);
        if (l.colorCount == 0)
            return kCodecCorrupt;
        // Sixteen declared four-byte colours after a 40-byte header end at 54 + 64 = 118, so a
        // stated offset of 54 is moved there. A larger stated offset is kept.
        if (declared)
            l.bitsOffset = std::max(l.bitsOffset, afterHeader + std::size_t{l.colorCount} * l.paletteEntrySize);
    }
    if (headerSize >= 124 && Le32(h + 56) == kProfileEmbedded) {
        // The profile's offset counts from the info header, hence the 14. Its size is compared
        // with what remains after the offset, and a profile that does not fit is ignored while the
        // picture still opens.
        const std::size_t offset = 14 + std::size_t{Le32(h + 112)};
        const std::size_t size = Le32(h + 116);
        if (offset <= data.size() && size <= data.size() - offset) {
            l.profileOffset = offset;
            l.profileSize = size;
        }
    }
    if (l.bitsOffset == 0 || l.bitsOffset >= data.size())
        return kCodecCorrupt;
    return kCodecOk;
}

// Takes one channel out of a pixel and scales it so that a field of all ones gives 255 whatever
// its width. A zero mask, meaning an absent channel, gives 0.
std::uint8_t ScaleToByte(std::uint32_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t maximum = mask >> shift;
    const std::uint32_t v = (value & mask) >> shift;
    const int width = std::bit_width(maximum);
    if (width >= 8)
        return static_cast<std::uint8_t>(v >> (width - 8));
    // Narrow fields widen by repeating their bits, as other readers do (5 bits: v << 3 | v >> 2).
    std::uint32_t widened = 0;
    int bits = 0;
    // For the 5-bit value 22 this runs twice: 22, then 22 * 32 + 22 = 726 in 10 bits, and 726 >> 2
    // = 181. A 1-bit field runs eight times and ends as 0 or 255.
    while (bits < 8) {
        widened = (widened << width) | v;
        bits += width;
    }
    return static_cast<std::uint8_t>(widened >> (bits - 8));
}

// Reads pairs of bytes: a count above 0 repeats the second byte, a count of 0 makes it a command.
// DecodePage clears the buffer first, so pixels that a jump or an early end-of-bitmap code leaves
// out show index 0.
std::int32_t DecodeRle(std::span<const std::uint8_t> data, const BmpDecoder::Layout& l, DibBuffer& out)
{
    const std::uint8_t* p = &data[l.bitsOffset];
    const std::uint8_t* end = data.data() + data.size();
    const bool four = l.compression == kRle4;
    std::int32_t x = 0;
    std::int32_t row = 0; // memory row: bottom-up, as stored
    // Pixels past the right edge are dropped while x still advances, so an overlong run neither
    // leaves the buffer nor spills into the next row.
    auto put = [&](std::uint8_t index) {
        if (x < l.width && row < l.height)
            out.Bits()[static_cast<std::size_t>(row) * out.Stride() + x] = index;
        ++x;
    };
    while (p + 2 <= end && row < l.height) {
        const std::uint8_t count = p[0];
        const std::uint8_t value = p[1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return kCodecOk;
        } else if (value == 2) {
            if (p + 2 > end)
                return kCodecCorrupt;
            // Moves right and up without resetting x. The row may pass the picture's top, which
            // ends the loop and counts as complete.
            x += p[0];
            row += p[1];
            p += 2;
        } else {
            // A literal run is padded to an even length: 5 indices take 3 bytes in RLE4 and 4 with
            // padding. The index bytes must be present, but the padding may be missing at the end
            // of the data, so p advances by what is left at most.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            if (static_cast<std::size_t>(end - p) < bytes)
                return kCodecCorrupt;
            for (int i = 0; i < value; ++i)
                put(four ? ((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
            p += std::min<std::size_t>(padded, static_cast<std::size_t>(end - p));
        }
    }
    // Files that end without the end-of-bitmap code are common and whole when their rows are all
    // there; data that runs out earlier is a cut file.
    if (row < l.height - 1 || (row == l.height - 1 && x < l.width))
        return kCodecCorrupt;
    return kCodecOk;
}

} // namespace

bool IsBmp(std::span<const std::uint8_t> data)
{
    return data.size() >= 18 && data[0] == 'B' && data[1] == 'M';
}

std::int32_t BmpDecoder::Open(std::span<const std::uint8_t> data)
{
    if (!IsBmp(data))
        return kCodecNotThisFormat;
    // Only the span is kept, not a copy of the bytes: the caller's data must stay in place while
    // pages or metadata are read.
    m_data = data;
    return ParseLayout(data, m_layout);
}

std::int32_t BmpDecoder::GetPageInfo(std::int32_t page, PageInfo& info)
{
    if (page != 0)
        return kCodecNoSuchPage;
    info = PageInfo{};
    info.width = m_layout.width;
    info.height = m_layout.height;
    // These describe the decoded page: 16-bit pixels count as 8 bits per channel because
    // DecodePage widens them, and a fourth sample needs an alpha mask.
    info.bitsPerChannel = m_layout.bitCount <= 8 ? m_layout.bitCount : 8;
    info.samplesPerPixel = m_layout.bitCount <= 8 ? 1 : (m_layout.masks[3] != 0 ? 4 : 3);
    info.xPelsPerMeter = m_layout.xPelsPerMeter;
    info.yPelsPerMeter = m_layout.yPelsPerMeter;
    return kCodecOk;
}

std::int32_t BmpDecoder::GetMetadata(std::int32_t page, MetadataBlocks& blocks)
{
    if (page != 0)
        return kCodecNoSuchPage;
    blocks = MetadataBlocks{};
    if (m_layout.profileSize != 0)
        blocks.icc.assign(m_data.begin() + static_cast<std::ptrdiff_t>(m_layout.profileOffset),
                          m_data.begin() + static_cast<std::ptrdiff_t>(m_layout.profileOffset + m_layout.profileSize));
    return kCodecOk;
}

std::int32_t BmpDecoder::DecodePage(std::int32_t page, std::int32_t, std::int32_t, DibBuffer& out)
{
    if (page != 0)
        return kCodecNoSuchPage;
    out.Reset();
    const Layout& l = m_layout;
    if (l.width == 0)
        return kCodecFailed;
    const bool rle = l.compression == kRle8 || l.compression == kRle4;
    const std::size_t sourceStride = DibBuffer::StrideFor(l.width, l.bitCount);
    const std::size_t available = m_data.size() - l.bitsOffset;
    // A cut file is damaged: every pixel must be present (the last row's padding need not be).
    const std::size_t lastRowBytes = (static_cast<std::size_t>(l.width) * l.bitCount + 7) / 8;
    // Run-length data has no size known beforehand, so DecodeRle judges its completeness. For
    // plain rows, 5 pixels of 4 bits need (20 + 7) / 8 = 3 bytes in the last row, though a stored
    // row takes 4.
    if (!rle && available < sourceStride * static_cast<std::size_t>(l.height - 1) + lastRowBytes)
        return kCodecCorrupt;
    const bool indexed = l.bitCount <= 8;
    const bool alpha = l.masks[3] != 0;
    const std::uint16_t bits = indexed ? 8 : (alpha ? 32 : 24);
    if (!out.Create(l.width, l.height, bits, BI_RGB, indexed ? l.colorCount : 0))
        return kCodecNoMemory;
    out.SetResolution(l.xPelsPerMeter, l.yPelsPerMeter);
    if (indexed) {
        RGBQUAD* table = out.Colors();
        for (std::uint32_t i = 0; i < l.colorCount; ++i) {
            const std::uint8_t* e = &m_data[l.paletteOffset + i * l.paletteEntrySize];
            table[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
    }
    if (rle) {
        std::memset(out.Bits(), 0, out.Stride() * static_cast<std::size_t>(l.height));
        const std::int32_t result = DecodeRle(m_data, l, out);
        if (result != kCodecOk)
            out.Reset();
        return result;
    }
    for (std::int32_t y = 0; y < l.height; ++y) {
        // out.Row counts from the picture's top, while a bottom-up file stores the lowest row
        // first: with height 10, y = 0 reads stored row 9.
        const std::size_t storedRow = static_cast<std::size_t>(l.topDown ? y : l.height - 1 - y);
        std::uint8_t* d = out.Row(y);
        const std::size_t rowStart = storedRow * sourceStride;
        const std::size_t rowBytes = std::min(sourceStride, available - rowStart);
        const std::uint8_t* s = &m_data[l.bitsOffset + rowStart];
        const std::int32_t pixelsPresent = static_cast<std::int32_t>(rowBytes * 8 / l.bitCount);
        std::memset(d, 0, out.Stride());
        const std::int32_t columns = std::min(l.width, pixelsPresent);
        for (std::int32_t x = 0; x < columns; ++x) {
            switch (l.bitCount) {
            case 1: d[x] = static_cast<std::uint8_t>((s[x >> 3] >> (7 - (x & 7))) & 1); break;
            case 4: d[x] = static_cast<std::uint8_t>((x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4)); break;
            case 8: d[x] = s[x]; break;
            case 24:
                d[3 * x] = s[3 * x];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x + 2];
                break;
            default: {
                const std::uint32_t v = l.bitCount == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x);
                std::uint8_t* p = d + static_cast<std::size_t>(x) * (bits / 8);
                p[0] = ScaleToByte(v, l.masks[2]);
                p[1] = ScaleToByte(v, l.masks[1]);
                p[2] = ScaleToByte(v, l.masks[0]);
                if (alpha)
                    p[3] = ScaleToByte(v, l.masks[3]);
            }
            }
        }
        // The colour table may be shorter than the bit depth allows; indices beyond it become 0 so
        // that these rows name only existing entries.
        if (indexed)
            for (std::int32_t x = 0; x < columns; ++x)
                if (d[x] >= l.colorCount)
                    d[x] = 0;
    }
    return kCodecOk;
}

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::int32_t BmpEncoder::Start(const std::filesystem::path& path)
{
    m_written = false;
    m_writer.SetHostTemporary(m_hostTemporary);
    return m_writer.Open(path) ? kCodecOk : kCodecWriteFailed;
}

std::int32_t BmpEncoder::AddPage(const EncodePage& page, const EncodeOptions&)
{
    if (m_writer.Stream() == nullptr || m_written)
        return kCodecBadArgument;
    PageRows rows;
    if (const std::int32_t result = rows.Attach(page); result != kCodecOk)
        return result;
    const std::uint16_t sourceBits = rows.BitCount();
    bool alpha = false;
    if (sourceBits == 32 || sourceBits == 64) {
        const int step = sourceBits / 8;
        // A fourth channel that is zero everywhere is taken for an unused byte, not for an
        // invisible picture, and the page is written without alpha. For 64-bit pixels both bytes
        // of the alpha word count, so 0x0001 is alpha too.
        for (std::int32_t y = 0; y < rows.Height() && !alpha; ++y)
            for (std::int32_t x = 0; x < rows.Width() && !alpha; ++x)
                alpha = rows.Row(y)[step * x + step - 1] != 0 || (step == 8 && rows.Row(y)[step * x + 6] != 0);
    }
    std::uint16_t bits = 24;
    if (sourceBits <= 8 || (sourceBits == 16 && rows.Compression() == BI_RGB))
        bits = sourceBits;
    else if (alpha)
        bits = 32;
    const std::uint32_t colors = bits <= 8 ? rows.ColorCount() : 0;
    const std::uint32_t headerSize = alpha ? 124 : 40;
    const std::size_t stride = DibBuffer::StrideFor(rows.Width(), bits);
    const std::uint64_t imageSize = static_cast<std::uint64_t>(stride) * rows.Height();
    const std::uint64_t offset = 14 + headerSize + 4ull * colors;
    // The file size and pixel offset are 32-bit fields, so the sum is made in 64 bits first. With
    // 256 colours the pixels start at 14 + 40 + 1024 = 1078.
    if (offset + imageSize > 0xFFFFFFFFull)
        return kCodecTooLarge;
    std::vector<std::uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    Put32(head, static_cast<std::uint32_t>(offset + imageSize));
    Put32(head, 0);
    Put32(head, static_cast<std::uint32_t>(offset));
    Put32(head, headerSize);
    Put32(head, static_cast<std::uint32_t>(rows.Width()));
    Put32(head, static_cast<std::uint32_t>(rows.Height()));
    Put16(head, 1);
    Put16(head, bits);
    Put32(head, alpha ? kBitFields : 0);
    Put32(head, static_cast<std::uint32_t>(imageSize));
    Put32(head, static_cast<std::uint32_t>(std::max(page.header->biXPelsPerMeter, 0)));
    Put32(head, static_cast<std::uint32_t>(std::max(page.header->biYPelsPerMeter, 0)));
    Put32(head, colors);
    Put32(head, 0);
    if (alpha) {
        Put32(head, 0x00FF0000);
        Put32(head, 0x0000FF00);
        Put32(head, 0x000000FF);
        Put32(head, 0xFF000000);
        Put32(head, 0x73524742); // "sRGB"
        head.resize(14 + headerSize, 0);
    }
    for (std::uint32_t i = 0; i < colors; ++i) {
        const RGBQUAD& c = rows.Colors()[i];
        head.insert(head.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, 0});
    }
    if (!m_writer.Write(head.data(), head.size()))
        return kCodecWriteFailed;
    std::vector<std::uint8_t> line(stride + static_cast<std::size_t>(rows.Width()) * 3, 0);
    for (std::int32_t y = rows.Height() - 1; y >= 0; --y) {
        // At equal depth the row already has the file's byte order, 32-bit rows with alpha
        // included, and is copied whole.
        if (bits == sourceBits) {
            std::memcpy(line.data(), rows.Row(y), stride);
        } else if (bits == 32) {
            // 16-bit channels with alpha: red, green, blue, alpha words to blue, green, red, alpha bytes.
            const std::uint8_t* s = rows.Row(y);
            for (std::int32_t x = 0; x < rows.Width(); ++x) {
                // The words are stored low byte first, so the odd offsets hold the high bytes: a
                // red word 0x80FF lies as FF 80 and gives 0x80.
                line[4 * x] = s[8 * x + 5];
                line[4 * x + 1] = s[8 * x + 3];
                line[4 * x + 2] = s[8 * x + 1];
                line[4 * x + 3] = s[8 * x + 7];
            }
        } else {
            RowToRgb8(rows, y, line.data(), true);
            std::memset(line.data() + static_cast<std::size_t>(rows.Width()) * 3, 0,
                        stride - static_cast<std::size_t>(rows.Width()) * 3);
        }
        if (!m_writer.Write(line.data(), stride))
            return kCodecWriteFailed;
    }
    // Set only after the last row, so that Finish abandons a file whose page failed half-way
    // instead of committing it.
    m_written = true;
    return kCodecOk;
}

std::int32_t BmpEncoder::Finish()
{
    if (!m_written) {
        m_writer.Abandon();
        return kCodecBadArgument;
    }
    return m_writer.Commit() ? kCodecOk : kCodecWriteFailed;
}

} // namespace orquil::qxm
