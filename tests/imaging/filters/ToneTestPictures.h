#pragma once
// Small pictures of known pixels for the tone, colour and selection tests, in every depth those
// filters read. Coordinates are memory rows.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <array>
#include <cstring>

namespace orquil::test::tone {

/// 8 = 8-bit grey ramp, 16 = 16-bit grey, 24 and 64 colour.
inline CDIBPtr MakePicture(int bits, int width, int height)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    CDIBPtr dib = bits == 8 ? factory->GetGreyDIB(width, height)
                            : factory->GetDIB(width, height, bits, 0, nullptr, nullptr, bits == 16, 0);
    for (int y = 0; dib && y < height; ++y)
        std::memset(dib->GetScanLine(y), 0, dib->GetStride());
    return dib;
}

/// Red, green, blue in the picture's own range (a grey picture takes red).
inline void SetRGB(const CDIBPtr& dib, int x, int y, int r, int g, int b)
{
    BYTE* row = dib->GetScanLine(y);
    switch (dib->GetBitCount()) {
    case 8: row[x] = static_cast<BYTE>(r); break;
    case 16: reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(r); break;
    case 24:
        row[3 * x] = static_cast<BYTE>(b), row[3 * x + 1] = static_cast<BYTE>(g), row[3 * x + 2] = static_cast<BYTE>(r);
        break;
    case 64: {
        WORD* p = reinterpret_cast<WORD*>(row) + 4 * x;
        p[0] = static_cast<WORD>(r), p[1] = static_cast<WORD>(g), p[2] = static_cast<WORD>(b);
        break;
    }
    }
}

inline std::array<int, 3> GetRGB(const CDIBPtr& dib, int x, int y)
{
    const BYTE* row = dib->GetScanLine(y);
    switch (dib->GetBitCount()) {
    case 8: return {row[x], row[x], row[x]};
    case 16: {
        const int v = reinterpret_cast<const WORD*>(row)[x];
        return {v, v, v};
    }
    case 24: return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    default: {
        const WORD* p = reinterpret_cast<const WORD*>(row) + 4 * x;
        return {p[0], p[1], p[2]};
    }
    }
}

inline void FillRGB(const CDIBPtr& dib, int r, int g, int b)
{
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x)
            SetRGB(dib, x, y, r, g, b);
}

/// Every row's pixel bytes (padding left out) equal.
inline bool SameRowBytes(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const std::size_t bytes = (static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

} // namespace orquil::test::tone
