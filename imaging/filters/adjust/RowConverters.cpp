/*
 * Converts and resamples single pixel rows between bit depths, and turns whole DIB sections by 90,
 * 180 or 270 degrees. The row routines work on bare pointers and counts without knowing the
 * stride, so the caller supplies buffers large enough for the row. ScaleRowNearest checks its
 * arguments and picks the scaler for a depth; the scalers themselves check nothing. The CMYK
 * conversion needs a table built beforehand. Rotation stands apart and moves pixels straight
 * between two bitmaps.
 */
#include "imaging/filters/adjust/RowConverters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Steps through the source in integers: output i takes source pixel floor(i * sourceCount /
// destinationCount). Going from 5 to 3 pixels picks 0, 1 and 3; going from 2 to 4 picks 0, 0, 1,
// 1. The last pick stays below sourceCount, so nothing past the row is read. The buffers must be
// separate, because enlarging writes ahead of the reads.
template <int Bytes> void ScaleRowBytes(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    long long accumulator = 0;
    std::size_t position = 0;
    for (int i = 0; i < destinationCount; ++i) {
        std::memcpy(destination + static_cast<std::size_t>(i) * Bytes, source + position * Bytes, Bytes);
        accumulator += sourceCount;
        while (accumulator >= destinationCount) {
            accumulator -= destinationCount;
            ++position;
        }
    }
}

// The high nibble is the left pixel: a byte 0x3A holds 3 at even i and 10 at odd i.
int NibbleAt(const BYTE* row, std::size_t i)
{
    return (i & 1) ? (row[i >> 1] & 15) : (row[i >> 1] >> 4);
}

// DIB rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which take 16
// bytes.
std::size_t Stride(int width, int bits)
{
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

} // namespace

// Entries 0 to 255 are 0 and the rest count from 0 to 255. If the allocation fails the table is
// left empty, and ConvertCMYKRowToBGR then returns without writing.
void BuildCMYKTable(CMYKTable* table)
{
    if (!table)
        return;
    table->reset(new (std::nothrow) BYTE[512]);
    if (!*table)
        return;
    for (int i = 0; i < 512; ++i)
        (*table)[static_cast<std::size_t>(i)] = static_cast<BYTE>(i < 256 ? 0 : i - 256);
}

void FreeCMYKTable(CMYKTable* table)
{
    if (table)
        table->reset();
}

// Planar input holds four runs of count bytes, one per ink; otherwise the four inks of a pixel lie
// together. A pixel's inks are all read before its three bytes are written, so an interleaved row
// may be converted in its own buffer, but a planar one may not.
void ConvertCMYKRowToBGR(const BYTE* table, const BYTE* source, BYTE* destination, int count, int invert, int planar)
{
    if (!table || !source || !destination)
        return;
    const std::size_t n = static_cast<std::size_t>(count > 0 ? count : 0);
    for (std::size_t x = 0; x < n; ++x) {
        int c, m, y, k;
        if (planar) {
            c = source[x], m = source[n + x], y = source[2 * n + x], k = source[3 * n + x];
        } else {
            c = source[4 * x], m = source[4 * x + 1], y = source[4 * x + 2], k = source[4 * x + 3];
        }
        if (invert)
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // Black is mixed into each ink before the lookup: k = 51 and value = 100 give 204 * 100 /
        // 255 + 51 = 131, index 386, entry 130 and a result of 125. The mix lies in 0 to 255, so
        // the index stays within 255 to 510.
        auto ink = [&](int value) { return static_cast<BYTE>(255 - table[(255 - k) * value / 255 + k + 255]); };
        destination[3 * x] = ink(y);
        destination[3 * x + 1] = ink(m);
        destination[3 * x + 2] = ink(c);
    }
}

// Writes never run ahead of the reads, so source and destination may be the same buffer. The
// fourth byte of each pixel is dropped.
void CopyRow32To24(const BYTE* source, BYTE* destination, int count)
{
    for (int x = 0; x < count; ++x, source += 4, destination += 3)
        destination[0] = source[0], destination[1] = source[1], destination[2] = source[2];
}

// Each five-bit field lands in the top of its byte with the low three bits 0, so 0x7FFF becomes
// 248, 248, 248. The top bit of the word is ignored.
void ConvertRow555To24(const BYTE* source, BYTE* destination, int count)
{
    for (int x = 0; x < count; ++x, source += 2, destination += 3) {
        const unsigned v = source[0] | (source[1] << 8);
        destination[0] = static_cast<BYTE>((v << 3) & 255);
        destination[1] = static_cast<BYTE>((v >> 2) & 248);
        destination[2] = static_cast<BYTE>((v >> 7) & 248);
    }
}

void ExpandRow1To8(const BYTE* source, BYTE* destination, int count, BYTE zero, BYTE one)
{
    // Running from right to left lets a row expand in its own buffer: pixel x is written at byte
    // x, and the pixels still to come are read from bytes no higher than that.
    for (int x = count - 1; x >= 0; --x)
        destination[x] = ((source[x >> 3] >> (7 - (x & 7))) & 1) ? one : zero;
}

void ExpandRow4To8(const BYTE* source, BYTE* destination, int count)
{
    // Backwards for the same reason as in ExpandRow1To8.
    for (int x = count - 1; x >= 0; --x)
        destination[x] = static_cast<BYTE>(NibbleAt(source, static_cast<std::size_t>(x)));
}

void PackRow8To1(const BYTE* source, BYTE* destination, int count)
{
    int bits = 0, accumulator = 0;
    std::size_t out = 0;
    for (int x = 0; x < count; ++x) {
        // Source bytes must be 0 or 1; a larger value would spill into the bits of the pixels
        // before it.
        accumulator = accumulator * 2 + source[x];
        if (++bits == 8) {
            destination[out++] = static_cast<BYTE>(accumulator);
            bits = accumulator = 0;
        }
    }
    // A last partial byte is moved up so its pixels start at the high bit: 1, 0, 1 gives 5 << 5 =
    // 0xA0.
    if (bits)
        destination[out] = static_cast<BYTE>(accumulator << (8 - bits));
}

void PackRow8To4(const BYTE* source, BYTE* destination, int count)
{
    for (int x = 0; x + 1 < count; x += 2)
        destination[x / 2] = static_cast<BYTE>((source[x] << 4) | (source[x + 1] & 15));
    // An odd last pixel takes the high nibble and leaves the low one 0: 1, 2, 3 packs to 0x12,
    // 0x30.
    if (count > 0 && (count & 1))
        destination[count / 2] = static_cast<BYTE>(source[count - 1] << 4);
}

void ExpandRow1To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette)
{
    // Backwards again, so the packed bits may lie at the start of the destination.
    for (int x = count - 1; x >= 0; --x) {
        const RGBQUAD& entry = palette[(source[x >> 3] >> (7 - (x & 7))) & 1];
        BYTE* p = destination + 3 * static_cast<std::size_t>(x);
        p[0] = entry.rgbBlue, p[1] = entry.rgbGreen, p[2] = entry.rgbRed;
    }
}

// Runs forwards, so it needs separate buffers: the first output pixel alone covers three bytes,
// which hold six packed pixels. The palette must reach the highest index in the row.
void ExpandRow4To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette)
{
    for (int x = 0; x < count; ++x, destination += 3) {
        const RGBQUAD& entry = palette[NibbleAt(source, static_cast<std::size_t>(x))];
        destination[0] = entry.rgbBlue, destination[1] = entry.rgbGreen, destination[2] = entry.rgbRed;
    }
}

// Also needs separate buffers, as output pixel 0 would overwrite the indices of pixels 1 and 2.
void ExpandRow8To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette)
{
    for (int x = 0; x < count; ++x, destination += 3) {
        const RGBQUAD& entry = palette[source[x]];
        destination[0] = entry.rgbBlue, destination[1] = entry.rgbGreen, destination[2] = entry.rgbRed;
    }
}

// Picks the same pixels as ScaleRowBytes, but ORs nibbles into place, so the caller must clear the
// destination first, as ScaleRowNearest does.
void ScaleRow4(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    long long accumulator = 0;
    std::size_t position = 0;
    for (int i = 0; i < destinationCount; ++i) {
        const int v = NibbleAt(source, position);
        destination[i >> 1] |= static_cast<BYTE>((i & 1) ? v : (v << 4));
        accumulator += sourceCount;
        while (accumulator >= destinationCount) {
            accumulator -= destinationCount;
            ++position;
        }
    }
}

void ScaleRow8(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    ScaleRowBytes<1>(source, sourceCount, destination, destinationCount);
}

void ScaleRow16(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    ScaleRowBytes<2>(source, sourceCount, destination, destinationCount);
}

void ScaleRow24(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    ScaleRowBytes<3>(source, sourceCount, destination, destinationCount);
}

void ScaleRow32(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    ScaleRowBytes<4>(source, sourceCount, destination, destinationCount);
}

void ScaleRow64(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    ScaleRowBytes<8>(source, sourceCount, destination, destinationCount);
}

// Walks the source instead of the destination and emits a pixel when the accumulator reaches
// sourceCount. Shrinking 5 to 3 therefore picks 1, 3 and 4, not the 0, 1 and 3 of the other
// scalers. It clears its own output bytes.
void ScaleRow1(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    std::memset(destination, 0, static_cast<std::size_t>(destinationCount + 7) / 8);
    long long accumulator = 0;
    int j = 0;
    for (int s = 0; s < sourceCount && j < destinationCount; ++s) {
        accumulator += destinationCount;
        if (accumulator >= sourceCount) {
            if ((source[s >> 3] >> (7 - (s & 7))) & 1)
                destination[j >> 3] |= static_cast<BYTE>(0x80 >> (j & 7));
            ++j;
            accumulator -= sourceCount;
        }
    }
}

// Same picks as ScaleRowBytes, each converted on its own, so no scaled 16-bit row is needed in
// between.
void ScaleRow555To24(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount)
{
    long long accumulator = 0;
    std::size_t position = 0;
    for (int i = 0; i < destinationCount; ++i) {
        ConvertRow555To24(source + 2 * position, destination + 3 * static_cast<std::size_t>(i), 1);
        accumulator += sourceCount;
        while (accumulator >= destinationCount) {
            accumulator -= destinationCount;
            ++position;
        }
    }
}

// Returns 0 with the destination untouched for null pointers, counts below 1 or a depth not
// listed. Pixels keep their format; 16-bit ones are copied as they are.
int ScaleRowNearest(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount, int bitsPerPixel)
{
    if (!source || !destination || sourceCount <= 0 || destinationCount <= 0)
        return 0;
    switch (bitsPerPixel) {
    case 1: ScaleRow1(source, sourceCount, destination, destinationCount); return 1;
    case 4:
        std::memset(destination, 0, static_cast<std::size_t>(destinationCount + 1) / 2);
        ScaleRow4(source, sourceCount, destination, destinationCount);
        return 1;
    case 8: ScaleRow8(source, sourceCount, destination, destinationCount); return 1;
    case 16: ScaleRow16(source, sourceCount, destination, destinationCount); return 1;
    case 24: ScaleRow24(source, sourceCount, destination, destinationCount); return 1;
    case 32: ScaleRow32(source, sourceCount, destination, destinationCount); return 1;
    case 64: ScaleRow64(source, sourceCount, destination, destinationCount); return 1;
    default: return 0;
    }
}

// Returns a new DIB section that the caller must delete; the source bitmap stays as it is. Null
// means angle 0, an unsupported angle or depth, a missing palette at 8 bits or less, or a failed
// creation.
HBITMAP RotateBitmapQuarter(HBITMAP bitmap, const RGBQUAD* palette, int angle)
{
    if (angle == 0 || !bitmap)
        return nullptr;
    const bool half = angle == 180;
    const bool quarter = angle == 90 || angle == 270 || angle == -90;
    DIBSECTION section{};
    // GetObject fills a whole DIBSECTION just for bitmaps made as DIB sections; for others the
    // size differs and there are no bits to read.
    if (!(half || quarter) || GetObject(bitmap, sizeof section, &section) != static_cast<int>(sizeof section) ||
        !section.dsBm.bmBits)
        return nullptr;
    const BITMAPINFOHEADER& from = section.dsBmih;
    const int bits = from.biBitCount;
    const int width = from.biWidth, height = std::abs(from.biHeight);
    // A quarter turn copies whole bytes per pixel, and 1-bit pixels would make that size 0, so
    // they are accepted for the half turn alone.
    const bool depthOk = half ? (bits == 1 || bits == 8 || bits == 16 || bits == 24) : (bits == 8 || bits == 16 || bits == 24);
    if (!depthOk || width <= 0 || height <= 0 || (bits <= 8 && !palette))
        return nullptr;
    // A biClrUsed of 0 stands for the full table, 256 entries at 8 bits. The caller's palette must
    // hold this many, as they are all copied.
    const int colours = bits <= 8 ? (from.biClrUsed ? static_cast<int>(std::min<DWORD>(from.biClrUsed, 1u << bits)) : 1 << bits) : 0;
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(colours) * sizeof(RGBQUAD));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *header = from;
    header->biSize = 40;
    header->biCompression = BI_RGB;
    header->biSizeImage = 0;
    if (quarter) {
        header->biWidth = height;
        // The sign of the height carries over, so the new bitmap keeps the row order of the old
        // one.
        header->biHeight = from.biHeight < 0 ? -width : width;
    }
    if (colours)
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), palette, static_cast<std::size_t>(colours) * sizeof(RGBQUAD));
    void* newBits = nullptr;
    HBITMAP rotated = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &newBits, nullptr, 0);
    if (!rotated || !newBits) {
        if (rotated)
            DeleteObject(rotated);
        return nullptr;
    }
    const BYTE* source = static_cast<const BYTE*>(section.dsBm.bmBits);
    BYTE* target = static_cast<BYTE*>(newBits);
    const std::size_t sourceStride = Stride(width, bits);
    const int newWidth = header->biWidth;
    const std::size_t targetStride = Stride(newWidth, bits);
    const std::size_t pixelBytes = static_cast<std::size_t>(bits / 8);
    for (int i = 0; i < height; ++i) {
        const BYTE* row = source + static_cast<std::size_t>(i) * sourceStride;
        if (half) {
            // Reversing both the rows and the pixels within them makes the half turn, whichever
            // way up the rows are stored.
            BYTE* out = target + static_cast<std::size_t>(height - 1 - i) * targetStride;
            if (bits == 1) {
                // Bits are set by OR below, so the row has to start at zero.
                std::memset(out, 0, targetStride);
                for (int j = 0; j < width; ++j)
                    if ((row[j >> 3] >> (7 - (j & 7))) & 1) {
                        // With width 10, source pixel 0 goes to k = 9, which is mask 0x40 of byte
                        // 1.
                        const int k = width - 1 - j;
                        out[k >> 3] |= static_cast<BYTE>(0x80 >> (k & 7));
                    }
            } else {
                for (int j = 0; j < width; ++j)
                    std::memcpy(out + static_cast<std::size_t>(width - 1 - j) * pixelBytes, row + j * pixelBytes,
                                pixelBytes);
            }
            continue;
        }
        for (int j = 0; j < width; ++j) {
            // Rows count in memory order, so in a bottom-up bitmap 90 turns clockwise. For a 3 by
            // 2 source, pixel (row 0, column 0) goes to row 2, column 0 at 90, and to row 0,
            // column 1 at 270 or -90.
            const std::size_t targetRow = angle == 90 ? static_cast<std::size_t>(width - 1 - j) : static_cast<std::size_t>(j);
            const std::size_t targetColumn = angle == 90 ? static_cast<std::size_t>(i) : static_cast<std::size_t>(newWidth - 1 - i);
            std::memcpy(target + targetRow * targetStride + targetColumn * pixelBytes, row + j * pixelBytes, pixelBytes);
        }
    }
    return rotated;
}
