#include "imaging/ImageDifference.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FastScaling.h"

#include <cmath>
#include <cstdlib>

namespace {

BYTE Scaled(int gain, int a, int b)
{
    const long long v = static_cast<long long>(gain) * std::abs(a - b);
    return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

float Component(int mode, const BYTE* p)
{
    float hue, saturation, lightness;
    RGBToHSL(p[2], p[1], p[0], &hue, &saturation, &lightness);
    return mode == 0 ? hue : (mode == 1 ? saturation : lightness);
}

} // namespace

CDIBPtr DifferenceDIB(const CDIBPtr& first, const CDIBPtr& second, int gain, int mode, ImagingProgress progress,
                      void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !first.IsValid() || !second.IsValid())
        return {};
    const CDIB& a = *first.Get();
    const CDIB& b = *second.Get();
    const int bits = a.GetBitCount();
    if ((bits != 8 && bits != 24) || b.GetBitCount() != bits || b.GetWidth() != a.GetWidth() ||
        b.GetHeight() != a.GetHeight() || (bits == 24 && (mode < 0 || mode > 3)))
        return {};
    CDIBPtr result = factory->GetDIB(a.GetWidth(), a.GetHeight(), bits, a.GetNumColors(), a.GetPalette());
    if (!result)
        return {};
    const int width = a.GetWidth(), height = a.GetHeight();
    for (int row = 0; row < height; ++row) {
        const BYTE* p = a.GetScanLine(row);
        const BYTE* q = b.GetScanLine(row);
        BYTE* out = result->GetScanLine(row);
        if (bits == 8 || mode == 3) {
            const int samples = bits == 8 ? width : 3 * width;
            for (int i = 0; i < samples; ++i)
                out[i] = Scaled(gain, p[i], q[i]);
        } else {
            for (int x = 0; x < width; ++x, p += 3, q += 3, out += 3) {
                const float c1 = Component(mode, p), c2 = Component(mode, q);
                // Hue is -1 for grey, so a difference may reach 2: the byte is capped.
                const long v = std::lround(255.0 * std::fabs(static_cast<double>(c1) - c2));
                const BYTE level = static_cast<BYTE>(v > 255 ? 255 : v);
                out[0] = 0;
                out[1] = c1 > c2 ? 0 : level;
                out[2] = c1 > c2 ? level : 0;
            }
        }
        if (progress && progress(user, row, height) == 0)
            return {};
    }
    return result;
}
