/*
 * Both gain functions work out their curve once for each of the 65536 sample values, in one table
 * per channel, and MapRows then translates the picture by lookup alone. The forward function fills
 * a new picture and the backward one overwrites its argument. They undo each other, up to rounding
 * and clamping, only when the second call gets the reciprocal gains and exponent. The rectangle
 * and mask-size helpers share no state with them.
 */
#include "imaging/repair/DevelopRepair.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kMax = 65535;

bool IsDeep(const CDIBPtr& dib)
{
    return dib.IsValid() && dib->GetBitCount() == 64 && dib->GetWidth() > 0 && dib->GetHeight() > 0;
}

// Sample i of a row uses table i % 4, so sample 6 (channel 2 of the second pixel) with value 100
// reads entry 2 × 65536 + 100 = 131172. No output depends on a neighbour, which is why from and to
// may be the same picture.
void MapRows(const CDIBPtr& from, const CDIBPtr& to, const std::vector<std::uint16_t>& tables)
{
    const int h = from->GetHeight(), w = from->GetWidth();
#pragma omp parallel for schedule(static)
    for (int row = 0; row < h; ++row) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(from->GetScanLine(row));
        auto* out = reinterpret_cast<std::uint16_t*>(to->GetScanLine(row));
        for (int i = 0; i < 4 * w; ++i)
            out[i] = tables[static_cast<std::size_t>(i % 4) * (kMax + 1) + in[i]];
    }
}

std::uint16_t Clamped(double value)
{
    // The range is settled before the cast, because converting an out-of-range double to a 16-bit
    // integer is undefined. The cast drops fractions, so callers round first.
    if (!(value > 0)) // also NaN
        return 0;
    return static_cast<std::uint16_t>(std::min<double>(value, kMax));
}

} // namespace

CDIBPtr& GammaGainCopy(CDIBPtr& result, const CDIBPtr& source, const double gains[4], double exponent)
{
    // Emptied first so that each early return hands back an empty picture; result must therefore
    // not be the same handle object as source.
    result = CDIBPtr();
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!IsDeep(source) || !factory || !gains)
        return result;
    CDIBPtr out =
        factory->GetDIB(source->GetWidth(), source->GetHeight(), 64, 0, nullptr, nullptr, false, source->GetFlags());
    if (!out.IsValid())
        return result;
    std::vector<std::uint16_t> tables(4 * static_cast<std::size_t>(kMax + 1));
#pragma omp parallel for schedule(static)
    for (int i = 0; i <= kMax; ++i) {
        for (int k = 0; k < 4; ++k) {
            // The gain comes before the power here. With gain 2 and exponent 0.5, sample 1000
            // scales to 2000 and is stored as 11449.
            const float scaled = std::round(static_cast<float>(i * gains[k]));
            const float value = std::round(static_cast<float>(kMax * std::pow(scaled / kMax, exponent)));
            // A gain above 1 (the fourth is divided by the largest of the first three) would wrap.
            tables[static_cast<std::size_t>(k) * (kMax + 1) + static_cast<std::size_t>(i)] = Clamped(value);
        }
    }
    MapRows(source, out, tables);
    result = out;
    return result;
}

BOOL GammaGainInPlace(const CDIBPtr& image, const double gains[4], double exponent)
{
    if (!IsDeep(image) || !gains)
        return FALSE;
    std::vector<std::uint16_t> tables(4 * static_cast<std::size_t>(kMax + 1));
#pragma omp parallel for schedule(static)
    for (int i = 0; i <= kMax; ++i) {
        for (int k = 0; k < 4; ++k) {
            // Power first, gain last, mirroring the forward order: with exponent 2 and gain 0.5,
            // sample 11449 gives about 1000.07 and returns to 1000.
            const float value = static_cast<float>(std::pow(static_cast<double>(i) / kMax, exponent) * kMax * gains[k]);
            tables[static_cast<std::size_t>(k) * (kMax + 1) + static_cast<std::size_t>(i)] = Clamped(std::round(value));
        }
    }
    MapRows(image, image, tables);
    return TRUE;
}

void RectRelativeTo(const RECT& a, const RECT& b, RECT* out)
{
    if (out)
        *out = RECT{b.left - a.left, b.top - a.top, b.right - a.left, b.bottom - a.top};
}

BOOL FindFirstMaskSize(int kind, const CDevelopParams& params, SIZE* size)
{
    const AdjustmentLayers* sets[3] = {};
    if (kind == 2) {
        sets[0] = &params.TuningBrushes, sets[1] = &params.TuningGradients, sets[2] = &params.TuningRadialGradients;
    } else if (kind == 3) {
        sets[0] = &params.DetailBrushes, sets[1] = &params.DetailGradients, sets[2] = &params.DetailRadialGradients;
    } else {
        return FALSE;
    }
    for (const AdjustmentLayers* set : sets) {
        if (!set->HasEffect())
            continue;
        for (const AdjustmentLayer& entry : set->entries)
            if (entry.mask.IsValid() && entry.Active) {
                // A null size turns the call into a plain test for a usable mask. On FALSE the
                // caller's size is left untouched.
                if (size)
                    *size = entry.mask->GetSize();
                return TRUE;
            }
    }
    return FALSE;
}
