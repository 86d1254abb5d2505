#pragma once
// Small pictures with known pixels for the correction filters' tests.

#include "ImagingTestSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <cstring>
#include <functional>

namespace orquil::test {

/// A picture of that depth whose pixel (x, memory row y) is given by the function: bytes blue,
/// green, red for 24 bits, one byte for 8, words red, green, blue, fourth for 64.
inline CDIBPtr MakePicture(int width, int height, int bits, const std::function<void(int, int, BYTE*)>& pixel)
{
    auto factory = CDIBFactory::Acquire();
    CDIBPtr dib = factory->GetDIB(width, height, bits, 0, nullptr, nullptr, bits == 8);
    const int bpp = bits / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, dib->GetScanLine(y) + static_cast<std::size_t>(x) * bpp);
    return dib;
}

inline WORD* Words(BYTE* p)
{
    return reinterpret_cast<WORD*>(p);
}

inline bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a.IsValid() || !b.IsValid() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace orquil::test
