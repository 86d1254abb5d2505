// Packed DIBs in global blocks: taken over from plug-ins, made from buffers and DIB sections.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/gdi/CDC.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

/// Unlocks and frees a global block unless its pixels were handed over.
struct LockedPackedBlock {
    explicit LockedPackedBlock(HGLOBAL handle) : block(handle), bytes(static_cast<BYTE*>(GlobalLock(handle))) {}
    ~LockedPackedBlock()
    {
        if (block != nullptr)
            ReleaseBlock(block);
    }
    static void ReleaseBlock(void* handle)
    {
        GlobalUnlock(static_cast<HGLOBAL>(handle));
        GlobalFree(static_cast<HGLOBAL>(handle));
    }
    HGLOBAL block;
    BYTE* bytes;
};

// A fixed block of header, table and rows; rows(i) gives memory row i of stride bytes.
template <typename RowAt>
HGLOBAL MakePackedBlock(const BITMAPINFOHEADER& header, const RGBQUAD* table, std::size_t colors, int height,
                        std::size_t stride, RowAt rowAt)
{
    const std::size_t tableBytes = colors * sizeof(RGBQUAD);
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(height);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof(BITMAPINFOHEADER) + tableBytes + pixelBytes);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(bytes, &header, sizeof header);
    if (tableBytes)
        std::memcpy(bytes + sizeof header, table, tableBytes);
    BYTE* pixels = bytes + sizeof header + tableBytes;
    for (int row = 0; row < height; ++row) {
        const BYTE* source = rowAt(row);
        BYTE* target = pixels + static_cast<std::size_t>(row) * stride;
        if (source)
            std::memcpy(target, source, stride);
        else
            std::memset(target, 0, stride);
    }
    GlobalUnlock(block);
    return block;
}

} // namespace

CDIBPtr CDIBFactory::GetDIBFromPackedDIB(HGLOBAL block)
{
    if (block == nullptr)
        return {};
    LockedPackedBlock locked(block);
    const std::size_t size = GlobalSize(block);
    if (locked.bytes == nullptr || size < sizeof(BITMAPINFOHEADER))
        return {};
    BITMAPINFOHEADER header;
    std::memcpy(&header, locked.bytes, sizeof header);
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size || header.biWidth <= 0 ||
        header.biHeight == 0 || header.biHeight == INT32_MIN || header.biPlanes > 1 || !IsReadableDibHeader(header))
        return {};
    const std::uint64_t colors =
        header.biBitCount <= 8
            ? (header.biClrUsed != 0 ? std::min<std::uint32_t>(header.biClrUsed, 256) : (1u << header.biBitCount))
            : std::min<std::uint32_t>(header.biClrUsed, 256);
    const std::uint64_t height = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(header.biHeight)));
    const std::uint64_t stride = DibStride(header.biWidth, header.biBitCount);
    const std::uint64_t tableBytes = colors * 4;
    const std::uint64_t pixelBytes = stride * height;
    if (header.biSize + tableBytes > size || pixelBytes > size - header.biSize - tableBytes)
        return {};

    std::unique_ptr<BYTE[]> headerBlock(new (std::nothrow) BYTE[sizeof(BITMAPINFOHEADER) + tableBytes]);
    if (!headerBlock)
        return {};
    const bool topDown = header.biHeight < 0;
    const std::size_t tableOffset = header.biSize;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biHeight = static_cast<LONG>(height);
    header.biClrUsed = header.biBitCount <= 8 ? static_cast<DWORD>(colors) : header.biClrUsed;
    header.biSizeImage = static_cast<DWORD>(std::min<std::uint64_t>(pixelBytes, UINT32_MAX));
    std::memcpy(headerBlock.get(), &header, sizeof header);
    std::memcpy(headerBlock.get() + sizeof header, locked.bytes + tableOffset, tableBytes);

    // The pixels stay where the plug-in wrote them: the buffer takes the block over. Rows go
    // bottom-up in place, and an odd header size moves them down to a 4-byte boundary (over the
    // header and table, already copied).
    const std::size_t bitsOffset = tableOffset + tableBytes;
    BYTE* bits = locked.bytes + (bitsOffset & ~std::size_t{3});
    if (bits != locked.bytes + bitsOffset)
        std::memmove(bits, locked.bytes + bitsOffset, pixelBytes);
    if (topDown)
        for (std::uint64_t row = 0; row < height / 2; ++row)
            std::swap_ranges(bits + row * stride, bits + (row + 1) * stride, bits + (height - 1 - row) * stride);
    locked.block = nullptr;
    return GetDIBFromHeaderAndBits(headerBlock.release(), bits, PixelRelease{&LockedPackedBlock::ReleaseBlock, block});
}

HGLOBAL CDIB::CreatePackedDIB() const
{
    if (!m_header || (!m_bits && m_rowBlocks.empty()))
        return nullptr;
    BITMAPINFOHEADER header = *m_header;
    header.biSize = sizeof(BITMAPINFOHEADER);
    const std::size_t stride = DibStride(GetWidth(), GetBitCount());
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(GetHeight()));
    const std::size_t colors = static_cast<std::size_t>(GetNumColors());
    return MakePackedBlock(header, GetPalette(), colors, GetHeight(), stride, [this](int row) { return GetScanLine(row); });
}

HGLOBAL PackedDIBFromBitmap(HBITMAP section)
{
    DIBSECTION ds;
    if (GetObject(section, sizeof ds, &ds) != static_cast<int>(sizeof ds))
        return nullptr;
    BITMAPINFOHEADER header = ds.dsBmih;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biCompression = BI_RGB;
    std::size_t colors = header.biClrUsed;
    if (colors == 0 && header.biBitCount <= 8)
        colors = std::size_t{1} << header.biBitCount;
    std::vector<RGBQUAD> table(colors);
    if (colors)
        GetDIBColorTable(section, 0, static_cast<UINT>(colors), table.data());
    const std::size_t stride = DibStride(header.biWidth, header.biBitCount);
    const int height = std::abs(static_cast<int>(header.biHeight));
    const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
    return MakePackedBlock(header, table.data(), colors, height, stride,
                           [&](int row) { return bits + static_cast<std::size_t>(row) * stride; });
}
