#pragma once
// Small pictures and masks for the canvas tests.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/support/TestApplication.h"

#include <cstring>
#include <functional>

namespace canvas_test {

inline CDIBFactoryRef Factory()
{
    orquil::test::EnsureApplication();
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

/// A 24-bit picture whose pixel (x, y from the top) is colour(x, y) as blue, green, red.
inline CDIBPtr MakePicture(int width, int height, const std::function<COLORREF(int, int)>& colour)
{
    CDIBPtr picture = Factory()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = picture->GetScanLine(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
    }
    return picture;
}

inline CDIBPtr MakeFilled(int width, int height, COLORREF c)
{
    return MakePicture(width, height, [c](int, int) { return c; });
}

/// Mask pixel (x, y from the top).
inline BYTE MaskAt(const CDIBPtr& mask, int x, int y)
{
    return mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
}

/// Selected pixels of a selection mask's buffer.
template <class Mask> int SelectedCount(const Mask& mask)
{
    int count = 0;
    for (int y = 0; y < mask.GetHeight(); ++y)
        for (int x = 0; x < mask.GetWidth(); ++x)
            count += MaskAt(mask.mask, x, y) != 0 ? 1 : 0;
    return count;
}

} // namespace canvas_test
