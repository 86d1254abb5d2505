#include "imaging/MaskedBlending.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

CDIBPtr MultiplyMasks(CDIBPtr& result, const CDIBPtr& first, const CDIBPtr& second)
{
    result = CDIBPtr();
    if (!first.IsValid() || !second.IsValid())
        return result;
    const CDIB& a = *first;
    const CDIB& b = *second;
    const int width = a.GetWidth(), height = a.GetHeight();
    // Every byte of the first mask needs its partner in the second.
    if (a.GetBitCount() != 8 || b.GetBitCount() != 8 || b.GetWidth() < width || b.GetHeight() < height)
        return result;
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return result;
    CDIBPtr product = factory->GetDIB(width, height, 8);
    if (!product)
        return result;
    const CDIB& p = *product;
    constexpr float kUnit = 1.0f / 255.0f;
#pragma omp parallel for schedule(static)
    for (int row = 0; row < height; ++row) {
        const BYTE* x = a.GetScanLine(row);
        const BYTE* y = b.GetScanLine(row);
        BYTE* out = p.GetScanLine(row);
        for (int i = 0; i < width; ++i)
            out[i] = (x[i] == 0 || y[i] == 0) ? 0 : static_cast<BYTE>(static_cast<float>(y[i]) * kUnit * x[i]);
    }
    result = product;
    return result;
}
