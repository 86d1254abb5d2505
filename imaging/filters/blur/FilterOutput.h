#pragma once
// The output buffer most filters of this folder write: the input's size, depth and colour table,
// or the strip run's shared buffer when the block carries one.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CImageFilter.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace orquil::imaging {

/// A new buffer shaped like the input; null when there is no factory or no memory.
inline CDIBPtr NewOutputLike(const CDIBPtr& input, bool withPalette = true)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !input)
        return CDIBPtr();
    return factory->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount(),
                           withPalette ? input->GetNumColors() : 0, withPalette ? input->GetPalette() : nullptr);
}

/// A new 24-bit buffer shaped like a large 24-bit input, its pixels not cleared (the row padding
/// is): for filters that write every pixel of their output, where clearing 16 MB or more first would be one more pass.
/// With wide, a large 64-bit input gets a 64-bit one too (all four words of each pixel are then the filter's to write).
/// Null for other inputs, smaller ones, or no memory; the caller then takes NewOutputLike.
inline CDIBPtr NewUnclearedOutputLike(const CDIBPtr& input, bool wide = false)
{
    constexpr std::size_t kLarge = std::size_t{16} << 20;
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !input || input->GetImageSize() < kLarge)
        return CDIBPtr();
    const int bits = input->GetBitCount();
    if (bits != 24 && !(wide && bits == 64))
        return CDIBPtr();
    BYTE* header = new (std::nothrow) BYTE[sizeof(BITMAPINFOHEADER)]();
    // Rows padded to four bytes, whatever row layout the input's memory has.
    const std::size_t stride = (static_cast<std::size_t>(input->GetWidth()) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    const std::size_t size = stride * static_cast<std::size_t>(input->GetHeight());
    BYTE* pixels = header ? new (std::nothrow) BYTE[size] : nullptr;
    if (!pixels) {
        delete[] header;
        return CDIBPtr();
    }
    AdviseLargePages(pixels, size);
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(header);
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = input->GetWidth();
    info->biHeight = input->GetHeight();
    info->biPlanes = 1;
    info->biBitCount = static_cast<WORD>(bits);
    info->biCompression = bits == 64 ? BI_RGB16 : BI_RGB;
    CDIBPtr output = factory->GetDIBFromHeaderAndBits(header, pixels);
    // The bytes that pad each row to four are never written by the filter: they stay zero.
    const std::size_t used = static_cast<std::size_t>(bits / 8) * static_cast<std::size_t>(input->GetWidth());
    if (output && output->GetStride() > used)
        for (int y = 0; y < output->GetHeight(); ++y)
            std::memset(output->GetScanLine(y) + used, 0, output->GetStride() - used);
    return output;
}

/// The rows a shared-output run writes: the block's strip, clipped to the image, else all rows.
struct RowRange {
    int first = 0;
    int end = 0;
};

inline RowRange RowsToWrite(const CFilterParams& params, int height)
{
    if (!params.outputDIB)
        return {0, height};
    const int first = params.firstRow < 0 ? 0 : params.firstRow;
    const int end = params.endRow > height ? height : params.endRow;
    return {first, end < first ? first : end};
}

/// The block's shared buffer when it carries one of the input's size and depth, else a new one.
inline CDIBPtr SharedOrNewOutput(const CDIBPtr& input, const CFilterParams& params)
{
    if (!params.outputDIB)
        return NewOutputLike(input);
    const CDIBPtr& shared = params.outputDIB;
    if (shared->GetWidth() != input->GetWidth() || shared->GetHeight() != input->GetHeight() ||
        shared->GetBitCount() != input->GetBitCount())
        return CDIBPtr();
    return shared;
}

/// Clears the filter's current input however Run leaves.
class CurrentInputScope {
public:
    CurrentInputScope(CDIBPtr& slot, const CDIBPtr& input) : m_slot(slot) { m_slot = input; }
    ~CurrentInputScope() { m_slot = CDIBPtr(); }
    CurrentInputScope(const CurrentInputScope&) = delete;
    CurrentInputScope& operator=(const CurrentInputScope&) = delete;

private:
    CDIBPtr& m_slot;
};

} // namespace orquil::imaging
