/*
 * Builds one 256-entry lookup table from gamma and an output range, then runs the colour bytes of
 * a 24-bit picture through it into a new picture of the same size. Other depths give an empty
 * pointer.
 */
#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <cmath>

CDIBPtr ApplyGammaRange(const CDIBPtr& source, double gamma, int high, int low, RowProgress notify, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !source.IsValid() || source->GetBitCount() != 24)
        return {};
    const CDIB& s = *source.Get();
    CDIBPtr result = factory->GetDIB(s.GetWidth(), s.GetHeight(), 24);
    if (!result)
        return {};
    BYTE table[256];
    for (int v = 0; v < 256; ++v) {
        // With low 0, high 255 and gamma 1, input 255 gives 255 * 255 / 256 = 254.004 and is
        // stored as 254.
        const double mapped = low + (high - low) * 255.0 / 256.0 * std::pow(v / 255.0, 1.0 / gamma);
        // A gamma of 0 or a value that is not a number ends at the range's edges, never undefined.
        const double rounded = std::isnan(mapped) ? 0.0 : std::nearbyint(mapped);
        table[v] = static_cast<BYTE>(rounded < 0 ? 0 : (rounded > 255 ? 255 : rounded));
    }
    const int width = s.GetWidth(), height = s.GetHeight();
    for (int row = 0; row < height; ++row) {
        const BYTE* in = s.GetScanLine(row);
        BYTE* out = result->GetScanLine(row);
        // One table serves all three channels, so their order does not matter. Padding after 3 *
        // width bytes is left alone.
        for (int i = 0; i < 3 * width; ++i)
            out[i] = table[in[i]];
        if (notify)
            notify(user, row, height, width);
    }
    return result;
}
