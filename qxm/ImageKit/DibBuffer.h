#pragma once
// A decoded raster in the program's packed DIB form: BITMAPINFOHEADER, colour table, then the
// bottom-up rows padded to 4 bytes, all in one block. The block comes from a replaceable
// allocator so a plug-in can build it straight in the memory it hands to the host.

#include "platform/gdi/WinGdi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orquil::qxm {

/// Where packed DIB blocks come from. The default uses malloc; a plug-in supplies one that
/// allocates blocks the host can take over.
struct DibAllocator {
    /// Returns the writable bytes of a new block of size bytes and its handle, or null.
    void* (*allocate)(std::size_t size, void** handle);
    void (*release)(void* handle);
};

const DibAllocator& MallocDibAllocator();

class DibBuffer {
public:
    explicit DibBuffer(const DibAllocator& allocator = MallocDibAllocator()) : m_allocator(&allocator) {}
    ~DibBuffer() { Reset(); }
    DibBuffer(const DibBuffer&) = delete;
    DibBuffer& operator=(const DibBuffer&) = delete;
    DibBuffer(DibBuffer&& other) noexcept;
    DibBuffer& operator=(DibBuffer&& other) noexcept;

    /// Allocates the block for width x height pixels of bitCount bits with colorCount table entries
    /// (zeroed). False when the size is out of range or memory runs out; the buffer is then empty.
    bool Create(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t compression = BI_RGB,
                std::uint32_t colorCount = 0);
    void Reset();

    bool IsEmpty() const { return m_block == nullptr; }
    std::int32_t Width() const { return m_header ? m_header->biWidth : 0; }
    std::int32_t Height() const { return m_header ? m_header->biHeight : 0; }
    std::uint16_t BitCount() const { return m_header ? m_header->biBitCount : 0; }
    std::uint32_t Compression() const { return m_header ? m_header->biCompression : 0; }
    std::size_t Stride() const { return m_stride; }
    std::uint32_t ColorCount() const { return m_header ? m_header->biClrUsed : 0; }

    BITMAPINFOHEADER* Header() { return m_header; }
    const BITMAPINFOHEADER* Header() const { return m_header; }
    RGBQUAD* Colors() { return reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(m_header) + 40); }
    const RGBQUAD* Colors() const
    {
        return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(m_header) + 40);
    }
    std::uint8_t* Bits() { return m_bits; }
    const std::uint8_t* Bits() const { return m_bits; }
    /// Row y counted from the top of the picture.
    std::uint8_t* Row(std::int32_t y) { return m_bits + static_cast<std::size_t>(Height() - 1 - y) * m_stride; }
    const std::uint8_t* Row(std::int32_t y) const
    {
        return m_bits + static_cast<std::size_t>(Height() - 1 - y) * m_stride;
    }
    /// Size of the whole packed block in bytes.
    std::size_t BlockSize() const { return m_blockSize; }

    /// Fills the colour table with a grey ramp of its size.
    void SetGreyPalette();
    void SetResolution(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter);

    /// Gives up the block: the caller owns the handle from now on.
    void* Detach();

    static std::size_t StrideFor(std::int32_t width, std::uint16_t bitCount)
    {
        return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    }

private:
    const DibAllocator* m_allocator;
    void* m_block = nullptr;
    BITMAPINFOHEADER* m_header = nullptr;
    std::uint8_t* m_bits = nullptr;
    std::size_t m_stride = 0;
    std::size_t m_blockSize = 0;
};

/// Largest pixel count a decoder accepts for one page (width x height). Hostile headers that
/// declare huge pictures are refused before anything is allocated.
std::uint64_t MaxDecodePixels();
void SetMaxDecodePixels(std::uint64_t pixels);
inline bool IsAcceptableSize(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= 0x7FFFFFF && height <= 0x7FFFFFF &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= MaxDecodePixels();
}

/// Whether dataBytes of compressed data can expand to decodedBytes when one byte expands to at
/// most maxRatio bytes (the compression's limit). Pictures of up to 16 MB always pass, their
/// buffers cost little; a header that declares a huge picture over a few bytes fails before
/// anything is allocated.
inline bool IsPlausibleForData(std::uint64_t decodedBytes, std::uint64_t dataBytes, std::uint64_t maxRatio)
{
    constexpr std::uint64_t kAlwaysAllowed = std::uint64_t{1} << 24;
    return decodedBytes <= kAlwaysAllowed || (decodedBytes - 1) / std::max<std::uint64_t>(maxRatio, 1) < dataBytes;
}

} // namespace orquil::qxm
