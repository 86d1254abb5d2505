#include "imaging/FillCopy.h"

#include "imaging/CDIB.h"

#include <cstring>

BOOL FillDIB(const CDIBPtr& dib, COLORREF color, WORD fourth)
{
    if (!dib.IsValid())
        return FALSE;
    CDIB& d = *dib.Get();
    const int width = d.GetWidth(), height = d.GetHeight();
    if (d.GetBitCount() == 64) {
        const WORD pixel[4] = {static_cast<WORD>(GetRValue(color) * 256), static_cast<WORD>(GetGValue(color) * 256),
                               static_cast<WORD>(GetBValue(color) * 256), fourth};
#pragma omp parallel for schedule(static)
        for (int row = 0; row < height; ++row) {
            BYTE* line = d.GetScanLine(row);
            for (int x = 0; x < width; ++x)
                std::memcpy(line + 8 * static_cast<std::size_t>(x), pixel, 8);
        }
        return TRUE;
    }
    BYTE* bits = d.GetBits();
    if (!bits)
        return FALSE;
    const std::size_t stride = d.GetStride();
    switch (d.GetBitCount()) {
    case 8: std::memset(bits, GetRValue(color), stride); break;
    case 16:
        for (int x = 0; x < width; ++x) {
            const WORD v = static_cast<WORD>(GetRValue(color) * 256);
            std::memcpy(bits + 2 * x, &v, 2);
        }
        break;
    case 24:
        for (int x = 0; x < width; ++x) {
            bits[3 * x] = GetBValue(color);
            bits[3 * x + 1] = GetGValue(color);
            bits[3 * x + 2] = GetRValue(color);
        }
        break;
    default: return FALSE;
    }
    for (int row = 1; row < height; ++row)
        std::memcpy(bits + static_cast<std::size_t>(row) * stride, bits, stride);
    return TRUE;
}
