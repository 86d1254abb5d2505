#pragma once
// Small pixel helpers of the imaging operation tests: buffers filled with one colour, pixels read
// and written by column and memory row.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/imaging/core2b/Core2bSupport.h"

#include <array>
#include <cstring>

namespace orquil::test {

using Bgr = std::array<BYTE, 3>;

inline BYTE* PixelAt(const CDIBPtr& dib, int x, int row)
{
    return dib->GetScanLine(row) + static_cast<std::size_t>(x) * (dib->GetBitCount() / 8);
}

inline void Put(const CDIBPtr& dib, int x, int row, Bgr bgr)
{
    std::memcpy(PixelAt(dib, x, row), bgr.data(), 3);
}

inline Bgr Get(const CDIBPtr& dib, int x, int row)
{
    const BYTE* p = PixelAt(dib, x, row);
    return {p[0], p[1], p[2]};
}

/// A 24-bit buffer of one colour.
inline CDIBPtr Solid24(int width, int height, Bgr bgr)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            Put(dib, x, row, bgr);
    return dib;
}

/// A 64-bit buffer with the 8-bit colour widened (v x 257) and the given fourth word.
inline CDIBPtr Widen64(const CDIBPtr& source, WORD fourth)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(source->GetWidth(), source->GetHeight(), 64);
    for (int row = 0; row < source->GetHeight(); ++row) {
        for (int x = 0; x < source->GetWidth(); ++x) {
            const Bgr p = Get(source, x, row);
            const WORD words[4] = {static_cast<WORD>(p[2] * 257), static_cast<WORD>(p[1] * 257),
                                   static_cast<WORD>(p[0] * 257), fourth};
            std::memcpy(PixelAt(dib, x, row), words, 8);
        }
    }
    return dib;
}

/// Whether every pixel outside the rectangle (columns left..right-1, memory rows bottom..top-1) is equal.
inline bool SameOutside(const CDIBPtr& a, const CDIBPtr& b, int left, int right, int firstRow, int endRow)
{
    const int bytes = a->GetBitCount() / 8;
    for (int row = 0; row < a->GetHeight(); ++row)
        for (int x = 0; x < a->GetWidth(); ++x)
            if ((x < left || x >= right || row < firstRow || row >= endRow) &&
                std::memcmp(PixelAt(a, x, row), PixelAt(b, x, row), static_cast<std::size_t>(bytes)) != 0)
                return false;
    return true;
}

} // namespace orquil::test
