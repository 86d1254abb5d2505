/*
 * Turns the clipboard's picture into a pixel buffer of the program. Both clipboard routes, a BMP
 * stream and a QImage, end as a packed block in DIBFromClipboardBlock, which checks it and builds
 * the buffer. That function first settles the header, then where the colour table or masks end and
 * the pixels begin, and only then reads rows. Rows are written bottom-up whatever order the block
 * uses. A failed check gives a null buffer.
 */
#include "imaging/ClipboardImage.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr char kBmpMime[] = "image/bmp";
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr DWORD kMaxHeaderSize = 124; // the largest header version

// One colour channel of a bit-field pixel. The mask 0xF800 gives shift 11 and bits 5.
struct MaskChannel {
    int shift = 0;
    int bits = 0;
    DWORD mask = 0;
};

MaskChannel ChannelOf(DWORD mask)
{
    MaskChannel channel;
    channel.mask = mask;
    // For a zero mask countr_zero would answer 32, and shifting a 32-bit value that far is
    // undefined, so shift and bits stay 0.
    if (mask) {
        channel.shift = std::countr_zero(mask);
        channel.bits = std::popcount(mask);
    }
    return channel;
}

// The channel's value scaled to 8 bits (its top bits kept).
inline unsigned Channel8(DWORD pixel, const MaskChannel& channel)
{
    // Narrow channels are moved up without filling the low bits: a 5-bit 31 becomes 248, not 255.
    // Wide ones lose their low bits: a 10-bit 1023 becomes 255.
    DWORD value = (pixel & channel.mask) >> channel.shift;
    return channel.bits <= 8 ? (value << (8 - channel.bits)) & 0xFF : (value >> (channel.bits - 8)) & 0xFF;
}

DWORD ReadDword(const BYTE* p)
{
    DWORD value;
    std::memcpy(&value, p, 4);
    return value;
}

// Bytes of a row rounded up to a multiple of 4. Five pixels at 24 bits are 120 bits, and (120 +
// 31) / 32 * 4 gives 16 bytes. The 64-bit arithmetic keeps a huge width from overflowing.
std::size_t StrideOf(std::uint64_t width, int bitsPerPixel)
{
    return static_cast<std::size_t>((width * static_cast<std::uint64_t>(bitsPerPixel) + 31) / 32 * 4);
}

} // namespace

void ConvertBitfields16To555(const DWORD masks[3], const BYTE* source, BYTE* target, int width, int height,
                             int bitsPerPixel)
{
    if (bitsPerPixel != 16 || !masks || !source || !target || width <= 0 || height <= 0)
        return;
    if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0)
        return;
    const MaskChannel red = ChannelOf(masks[0]), green = ChannelOf(masks[1]), blue = ChannelOf(masks[2]);
    // An even number of 2-byte pixels makes a row a multiple of 4 bytes: width 5 takes 6 pixels,
    // 12 bytes.
    const std::size_t rowPixels = static_cast<std::size_t>(width + 1) / 2 * 2;
    for (int y = 0; y < height; ++y) {
        const BYTE* in = source + static_cast<std::size_t>(y) * rowPixels * 2;
        BYTE* out = target + static_cast<std::size_t>(y) * rowPixels * 2;
        for (int x = 0; x < width; ++x) {
            const DWORD v = static_cast<DWORD>(in[2 * x] | (in[2 * x + 1] << 8));
            // Each channel goes through 8 bits and then keeps its top 5. A 6-bit green of 63
            // becomes 252 and then 31.
            const unsigned r = Channel8(v, red) >> 3, g = Channel8(v, green) >> 3, b = Channel8(v, blue) >> 3;
            const unsigned pixel = (r << 10) | (g << 5) | b;
            out[2 * x] = static_cast<BYTE>(pixel);
            out[2 * x + 1] = static_cast<BYTE>(pixel >> 8);
        }
    }
}

CDIBPtr DIBFromClipboardBlock(const BYTE* block, std::size_t size)
{
    if (!block || size < kInfoHeaderSize)
        return {};
    BITMAPINFOHEADER header;
    // Copied into a local because the block may start at any address, aligned for the structure or
    // not.
    std::memcpy(&header, block, kInfoHeaderSize);
    if (header.biSize < kInfoHeaderSize || header.biSize > kMaxHeaderSize || header.biSize > size)
        return {};
    const int bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {};
    // The lowest LONG has no positive counterpart, so it is refused before the height is negated
    // below.
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == LONG(0x80000000))
        return {};
    const bool topDown = header.biHeight < 0;
    const int width = header.biWidth;
    const int height = topDown ? -header.biHeight : header.biHeight;
    // Run-length data and anything but plain or bit-field pixels is refused.
    const bool bitfields = header.biCompression == BI_BITFIELDS;
    if (header.biCompression != BI_RGB && !(bitfields && (bits == 16 || bits == 32)))
        return {};

    // Grows past the header, then past the colour table or masks, until it points at the first
    // pixel row.
    std::size_t offset = header.biSize;
    int numColors = 0;
    std::array<DWORD, 3> masks{};
    if (bits <= 8) {
        const DWORD full = 1u << bits;
        if (header.biClrUsed > full)
            return {};
        // A biClrUsed of 0 stands for the full table, 256 entries at 8 bits.
        numColors = header.biClrUsed ? static_cast<int>(header.biClrUsed) : static_cast<int>(full);
        offset += static_cast<std::size_t>(numColors) * 4;
    } else if (bitfields) {
        // A 40-byte header is followed by its three masks; later versions hold them inside.
        const std::size_t maskAt = kInfoHeaderSize;
        if (maskAt + 12 > size)
            return {};
        for (int i = 0; i < 3; ++i)
            masks[i] = ReadDword(block + maskAt + 4 * i);
        if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0)
            return {};
        // The masks are at byte 40 in either case, but only after a 40-byte header do they add to
        // the offset. A longer header has already counted them in biSize.
        if (header.biSize == kInfoHeaderSize)
            offset += 12;
    }
    // Must come before the row check below, where size - offset would otherwise wrap round to a
    // huge number.
    if (offset > size)
        return {};
    // Width and height both fit in 31 bits, so stride times height cannot overflow the 64-bit
    // product compared with the bytes left.
    const std::size_t stride = StrideOf(static_cast<std::uint64_t>(width), bits);
    if (stride == 0 || static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height) > size - offset)
        return {};
    const BYTE* pixels = block + offset;

    std::vector<RGBQUAD> palette(static_cast<std::size_t>(numColors));
    if (numColors)
        std::memcpy(palette.data(), block + header.biSize, palette.size() * 4);
    // The fourth byte of a 32-bit pixel is dropped; the other depths are kept.
    const int targetBits = bits == 32 ? 24 : bits;

    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    CDIBPtr dib = factory->GetDIB(width, height, targetBits, numColors, numColors ? palette.data() : nullptr);
    if (!dib || !dib->IsContiguous())
        return {};
    const std::size_t targetStride = dib->GetStride();
    // Row 0 of the buffer is the bottom one. In a top-down block of height 3 it is therefore read
    // from stored row 2.
    auto sourceRow = [&](int row) { // memory row, bottom-up
        const int stored = topDown ? height - 1 - row : row;
        return pixels + static_cast<std::size_t>(stored) * stride;
    };
    // Rows are converted one at a time, since a top-down block needs them in reverse order.
    if (bits == 16 && bitfields) {
        for (int row = 0; row < height; ++row)
            ConvertBitfields16To555(masks.data(), sourceRow(row), dib->GetScanLine(row), width, 1, 16);
    } else if (bits == 32) {
        // With these masks the bytes already lie as blue, green, red and can be copied as they
        // are. Other masks need each pixel taken apart.
        const bool plain = !bitfields || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
        const MaskChannel red = ChannelOf(masks[0]), green = ChannelOf(masks[1]), blue = ChannelOf(masks[2]);
        for (int row = 0; row < height; ++row) {
            const BYTE* in = sourceRow(row);
            BYTE* out = dib->GetScanLine(row);
            for (int x = 0; x < width; ++x, in += 4, out += 3) {
                if (plain) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                } else {
                    const DWORD v = ReadDword(in);
                    out[0] = static_cast<BYTE>(Channel8(v, blue));
                    out[1] = static_cast<BYTE>(Channel8(v, green));
                    out[2] = static_cast<BYTE>(Channel8(v, red));
                }
            }
        }
    } else {
        // The shorter of the two strides, so that neither the source row nor the target row is
        // overrun.
        const std::size_t copy = std::min(stride, targetStride);
        for (int row = 0; row < height; ++row)
            std::memcpy(dib->GetScanLine(row), sourceRow(row), copy);
    }
    return dib;
}

// Looks only at the formats on offer and decodes nothing, so GetDIBFromClipboard may still answer
// null after a true.
bool IsClipboardImageAvailable()
{
    if (!QGuiApplication::instance())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasFormat(kBmpMime) || data->hasImage());
}

CDIBPtr GetDIBFromClipboard()
{
    if (!QGuiApplication::instance())
        return {};
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    // The BMP form is preferred. If it turns out damaged the result is null, and the image form is
    // not tried.
    if (data->hasFormat(kBmpMime)) {
        const QByteArray bmp = data->data(kBmpMime);
        if (static_cast<std::size_t>(bmp.size()) <= kFileHeaderSize)
            return {};
        return DIBFromClipboardBlock(reinterpret_cast<const BYTE*>(bmp.constData()) + kFileHeaderSize,
                                     static_cast<std::size_t>(bmp.size()) - kFileHeaderSize);
    }
    if (!data->hasImage())
        return {};
    // Format_RGB32 has 4 bytes a pixel, so its rows need no padding and one layout serves every
    // source image.
    const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // As a 32-bit packed DIB: header, then the rows bottom-up.
    BITMAPINFOHEADER header;
    header.biSize = kInfoHeaderSize;
    header.biWidth = image.width();
    header.biHeight = image.height();
    header.biPlanes = 1;
    header.biBitCount = 32;
    const std::size_t stride = static_cast<std::size_t>(image.width()) * 4;
    std::vector<BYTE> packed(kInfoHeaderSize + stride * static_cast<std::size_t>(image.height()));
    std::memcpy(packed.data(), &header, kInfoHeaderSize);
    // QImage counts rows from the top, while the positive height in the header means bottom-up, so
    // the rows are stored in reverse.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(packed.data() + kInfoHeaderSize + static_cast<std::size_t>(image.height() - 1 - y) * stride,
                    image.constScanLine(y), stride);
    return DIBFromClipboardBlock(packed.data(), packed.size());
}
