#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImagingMath.h"
#include "imaging/filters/adjust/CColorCast.h"

#include <cstring>

using orquil::imaging::LoadWord;
using orquil::imaging::StoreWord;

CDIBPtr NeutralizeColorCast(const CDIBPtr& source, int strength, COLORREF referenceColor, ImagingProgress progress,
                            void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !source.IsValid())
        return {};
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 64)
        return {};
    const CDIB& s = *source.Get();
    CDIBPtr result = factory->GetDIB(s.GetWidth(), s.GetHeight(), bits);
    if (!result)
        return {};
    const int red = GetRValue(referenceColor), green = GetGValue(referenceColor), blue = GetBValue(referenceColor);
    // The same gains as the colour cast filter and its page helpers.
    double divisor[3];
    ComputeCastGains(red, green, blue, strength, divisor);
    const int maximum = bits == 64 ? 65535 : 255;
    const auto scale = [&](int value, int channel) { return CastCorrectedLevel(value / divisor[channel], maximum); };
    const int width = s.GetWidth(), height = s.GetHeight();
    for (int row = 0; row < height; ++row) {
        const BYTE* in = s.GetScanLine(row);
        BYTE* out = result->GetScanLine(row);
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                const BYTE* p = in + 3 * static_cast<std::size_t>(x);
                BYTE* q = out + 3 * static_cast<std::size_t>(x);
                q[0] = static_cast<BYTE>(scale(p[0], 2));
                q[1] = static_cast<BYTE>(scale(p[1], 1));
                q[2] = static_cast<BYTE>(scale(p[2], 0));
            } else {
                const BYTE* p = in + 8 * static_cast<std::size_t>(x);
                BYTE* q = out + 8 * static_cast<std::size_t>(x);
                for (int c = 0; c < 3; ++c)
                    StoreWord(q + 2 * c, static_cast<unsigned>(scale(LoadWord(p + 2 * c), c)));
                std::memcpy(q + 6, p + 6, 2);
            }
        }
        if (progress && progress(user, row, height) == 0)
            return {};
    }
    return result;
}
