/*
 * Manages the one memory block behind a packed DIB and keeps the process-wide pixel limit for
 * decoders. Create gets the block from the buffer's allocator; m_header and m_bits point into it,
 * while m_block is the handle that releasing needs. These members, the stride and the block size
 * are set and cleared together, so a null m_block means an empty buffer. Reset gives the block
 * back to the allocator, whereas Detach only forgets it and leaves the release to the caller.
 */
#include "qxm/ImageKit/DibBuffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace orquil::qxm {
namespace {

// Here the handle is the memory address itself, which is why MallocRelease can free it directly.
// Another allocator may return a handle that differs from the address.
void* MallocAllocate(std::size_t size, void** handle)
{
    void* memory = std::malloc(size);
    *handle = memory;
    return memory;
}

void MallocRelease(void* handle)
{
    std::free(handle);
}

// 2^28 pixels: past the largest camera sensors, and still a block the host can hold.
std::atomic<std::uint64_t> g_maxDecodePixels{std::uint64_t{1} << 28};

} // namespace

const DibAllocator& MallocDibAllocator()
{
    // A local static is built on first use, so buffers created during static initialisation
    // elsewhere can already rely on it.
    static const DibAllocator allocator{MallocAllocate, MallocRelease};
    return allocator;
}

std::uint64_t MaxDecodePixels()
{
    // Relaxed order is enough, as no other data is published together with the limit.
    return g_maxDecodePixels.load(std::memory_order_relaxed);
}
void SetMaxDecodePixels(std::uint64_t pixels)
{
    g_maxDecodePixels.store(pixels, std::memory_order_relaxed);
}

// The allocator is copied, not taken, so the emptied source can still Create a new block.
DibBuffer::DibBuffer(DibBuffer&& other) noexcept
    : m_allocator(other.m_allocator), m_block(std::exchange(other.m_block, nullptr)),
      m_header(std::exchange(other.m_header, nullptr)), m_bits(std::exchange(other.m_bits, nullptr)),
      m_stride(std::exchange(other.m_stride, 0)), m_blockSize(std::exchange(other.m_blockSize, 0))
{
}

DibBuffer& DibBuffer::operator=(DibBuffer&& other) noexcept
{
    if (this != &other) {
        // Must come before m_allocator is replaced: the old block has to go back to the allocator
        // it came from.
        Reset();
        m_allocator = other.m_allocator;
        m_block = std::exchange(other.m_block, nullptr);
        m_header = std::exchange(other.m_header, nullptr);
        m_bits = std::exchange(other.m_bits, nullptr);
        m_stride = std::exchange(other.m_stride, 0);
        m_blockSize = std::exchange(other.m_blockSize, 0);
    }
    return *this;
}

bool DibBuffer::Create(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t compression,
                       std::uint32_t colorCount)
{
    Reset();
    if (width <= 0 || height <= 0 || colorCount > 256)
        return false;
    const std::size_t stride = StrideFor(width, bitCount);
    const std::size_t head = 40 + std::size_t{4} * colorCount;
    // The product can pass 64 bits for extreme widths, heights and bit counts, so it is formed in
    // 128 and checked against 2^40 before being narrowed.
    const unsigned __int128 bitsSize = static_cast<unsigned __int128>(stride) * static_cast<std::uint32_t>(height);
    if (bitsSize > (std::size_t{1} << 40))
        return false;
    const std::size_t total = head + static_cast<std::size_t>(bitsSize);
    void* handle = nullptr;
    auto* bytes = static_cast<std::uint8_t*>(m_allocator->allocate(total, &handle));
    if (bytes == nullptr)
        return false;
    // Only the header and colour table are cleared. The pixels hold whatever the allocator left
    // until the caller writes them.
    std::memset(bytes, 0, head);
    m_block = handle;
    m_header = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
    m_bits = bytes + head;
    m_stride = stride;
    m_blockSize = total;
    m_header->biSize = 40;
    m_header->biWidth = width;
    m_header->biHeight = height;
    m_header->biPlanes = 1;
    m_header->biBitCount = bitCount;
    m_header->biCompression = compression;
    // The field has 32 bits; a larger picture stores 0 here, and BlockSize still gives the full
    // size.
    m_header->biSizeImage = bitsSize > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(bitsSize);
    m_header->biClrUsed = colorCount;
    m_header->biClrImportant = colorCount;
    // Padding bytes at row ends would otherwise leak whatever the allocator left there.
    const std::size_t used = (static_cast<std::size_t>(width) * bitCount + 7) / 8;
    // For 5 pixels of 24 bits, used is 15 and stride 16, so one byte per row is cleared.
    if (used < stride)
        for (std::int32_t y = 0; y < height; ++y)
            std::memset(m_bits + static_cast<std::size_t>(y) * stride + used, 0, stride - used);
    return true;
}

void DibBuffer::Reset()
{
    if (m_block != nullptr)
        m_allocator->release(m_block);
    m_block = nullptr;
    m_header = nullptr;
    m_bits = nullptr;
    m_stride = 0;
    m_blockSize = 0;
}

void DibBuffer::SetGreyPalette()
{
    const std::uint32_t count = ColorCount();
    RGBQUAD* colors = Colors();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Adding half the divisor rounds to the nearest level: 3 entries give 0, 128 and 255. A
        // single entry becomes 0, which avoids dividing by zero.
        const auto level = static_cast<BYTE>(count > 1 ? (i * 255 + (count - 1) / 2) / (count - 1) : 0);
        colors[i] = RGBQUAD{level, level, level, 0};
    }
}

void DibBuffer::SetResolution(std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter)
{
    if (m_header == nullptr)
        return;
    m_header->biXPelsPerMeter = xPelsPerMeter;
    m_header->biYPelsPerMeter = yPelsPerMeter;
}

// Returns the allocator's handle, not the address of the header, or null when empty. BlockSize has
// to be read beforehand, since it is zeroed here.
void* DibBuffer::Detach()
{
    void* block = m_block;
    m_block = nullptr;
    m_header = nullptr;
    m_bits = nullptr;
    m_stride = 0;
    m_blockSize = 0;
    return block;
}

} // namespace orquil::qxm
