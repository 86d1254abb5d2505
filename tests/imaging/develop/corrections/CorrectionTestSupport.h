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

namespace orquil::test {

/// The rectangle (top-down pixels, right and bottom exclusive) of a picture as a picture of its own.
inline CDIBPtr CutOut(const CDIBPtr& full, const RECT& r)
{
    const int bpp = full->GetBitCount() / 8;
    CDIBPtr part = CDIBFactory::Acquire()->GetDIB(r.right - r.left, r.bottom - r.top, full->GetBitCount(), 0, nullptr,
                                                  nullptr, full->GetBitCount() == 8);
    for (int m = 0; m < part->GetHeight(); ++m)
        std::memcpy(part->GetScanLine(m), full->GetScanLine(full->GetHeight() - r.bottom + m) + r.left * bpp,
                    static_cast<std::size_t>(part->GetWidth()) * bpp);
    return part;
}

/// Whether the inner part of a region's result (margin pixels in from its sides) equals the same
/// pixels of the whole picture's result.
inline bool RegionMatchesWhole(const CDIBPtr& whole, const CDIBPtr& region, const RECT& r, int margin)
{
    const int bpp = whole->GetBitCount() / 8;
    for (int m = margin; m < region->GetHeight() - margin; ++m)
        if (std::memcmp(region->GetScanLine(m) + margin * bpp,
                        whole->GetScanLine(whole->GetHeight() - r.bottom + m) + (r.left + margin) * bpp,
                        static_cast<std::size_t>(region->GetWidth() - 2 * margin) * bpp) != 0)
            return false;
    return true;
}

} // namespace orquil::test
