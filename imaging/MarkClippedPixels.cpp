/*
 * Returns a copy of the second image in which newly clipped pixels are painted over. A pixel
 * counts when all three channels are 255, or all three 0, in the second image but not in the
 * first, so areas already white or black stay as they are. Unusable inputs, a failed allocation or
 * a cancel give an empty pointer.
 */
#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

namespace {

bool IsValue(const BYTE* p, BYTE v)
{
    return p[0] == v && p[1] == v && p[2] == v;
}

void Put(BYTE* p, COLORREF color)
{
    // Pixels are stored blue, green, red, while a COLORREF keeps red in its lowest byte.
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

} // namespace

CDIBPtr MarkClippedPixels(const CDIBPtr& first, const CDIBPtr& second, COLORREF whiteColor, COLORREF blackColor,
                          RowProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !first.IsValid() || !second.IsValid() || first->GetBitCount() != 24 ||
        second->GetBitCount() != 24 || first->GetWidth() != second->GetWidth() ||
        first->GetHeight() != second->GetHeight())
        return {};
    const int width = second->GetWidth(), height = second->GetHeight();
    CDIBPtr result = factory->GetDIB(width, height, 24);
    if (!result)
        return {};
    for (int row = 0; row < height; ++row) {
        const BYTE* a = first->GetScanLine(row);
        const BYTE* b = second->GetScanLine(row);
        BYTE* out = result->GetScanLine(row);
        for (int x = 0; x < width; ++x, a += 3, b += 3, out += 3) {
            // 250,255,255 turning into 255,255,255 gets whiteColor; 255,255,254 in b is merely
            // copied.
            if (IsValue(b, 255) && !IsValue(a, 255))
                Put(out, whiteColor);
            else if (IsValue(b, 0) && !IsValue(a, 0))
                Put(out, blackColor);
            else
                out[0] = b[0], out[1] = b[1], out[2] = b[2];
        }
        if (progress && progress(user, row, height, width) == 0)
            return {};
    }
    return result;
}
