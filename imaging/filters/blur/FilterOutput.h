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

/// A new buffer of the size and depth given (8, 24, 32 or 64 bits; a grey colour table at 8), its
/// pixels not cleared (the row padding is): for work that writes every pixel of it, where clearing
/// it first would be one more pass. Null when there is no factory or no memory.
inline CDIBPtr NewUnclearedDIB(int width, int height, int bits)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || width <= 0 || height <= 0 || !(bits == 8 || bits == 24 || bits == 32 || bits == 64))
        return CDIBPtr();
    const int colours = bits == 8 ? 256 : 0;
    BYTE* header = new (std::nothrow) BYTE[sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colours)]();
    // Rows padded to four bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    const std::size_t size = stride * static_cast<std::size_t>(height);
    BYTE* pixels = header ? new (std::nothrow) BYTE[size] : nullptr;
    if (!pixels) {
        delete[] header;
        return CDIBPtr();
    }
    AdviseLargePages(pixels, size);
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(header);
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = width;
    info->biHeight = height;
    info->biPlanes = 1;
    info->biBitCount = static_cast<WORD>(bits);
    info->biCompression = bits == 64 ? BI_RGB16 : BI_RGB;
    info->biClrUsed = info->biClrImportant = static_cast<DWORD>(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(header + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < colours; ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    CDIBPtr output = factory->GetDIBFromHeaderAndBits(header, pixels);
    // The bytes that pad each row to four are never written by the work: they stay zero.
    const std::size_t used = static_cast<std::size_t>(bits / 8) * static_cast<std::size_t>(width);
    if (output && output->GetStride() > used)
        for (int y = 0; y < output->GetHeight(); ++y)
            std::memset(output->GetScanLine(y) + used, 0, output->GetStride() - used);
    return output;
}

/// A new 24-bit buffer shaped like a large 24-bit input, its pixels not cleared (the row padding
/// is): for filters that write every pixel of their output, where clearing 16 MB or more first would be one more pass.
/// With wide, a large 64-bit input gets a 64-bit one too (all four words of each pixel are then the filter's to write).
/// Null for other inputs, smaller ones, or no memory; the caller then takes NewOutputLike.
inline CDIBPtr NewUnclearedOutputLike(const CDIBPtr& input, bool wide = false)
{
    constexpr std::size_t kLarge = std::size_t{16} << 20;
    if (!input || input->GetImageSize() < kLarge)
        return CDIBPtr();
    const int bits = input->GetBitCount();
    if (bits != 24 && !(wide && bits == 64))
        return CDIBPtr();
    return NewUnclearedDIB(input->GetWidth(), input->GetHeight(), bits);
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
