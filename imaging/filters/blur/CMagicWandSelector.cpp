/*
 * Turns a colour match into a selection mask, either by testing the whole picture or by growing a
 * region from a start point. Run allocates the mask and hands it to SelectByMagicWand, which
 * computes the reference grey and hue once and then tests pixels through MatchAgainst.
 * MagicWandMatch goes through the same test, so its answer for one colour agrees with the mask.
 * During region growing the mask is also the record of visited pixels, so it has to be cleared
 * first.
 */
#include "imaging/filters/blur/CMagicWandSelector.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FastScaling.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

CMagicWandSelector::CMagicWandSelector()
{
    m_acceptedFormats = {40};
}

namespace {

struct WandReference {
    int grey;
    float hue;
};

WandReference ReferenceOf(const CMagicWandSelectorParams& p)
{
    const RGBQUAD& c = p.ReferenceColor;
    float hue = 0, saturation = 0, lightness = 0;
    RGBToHSL(c.rgbRed, c.rgbGreen, c.rgbBlue, &hue, &saturation, &lightness);
    // The reference grey is truncated while a pixel's grey keeps its fraction: pure red gives 76
    // here against 76.5 in mode 1, so the same colour can differ by up to one.
    return {static_cast<int>(c.rgbRed * 0.3 + c.rgbGreen * 0.59 + c.rgbBlue * 0.11), hue};
}

bool MatchAgainst(const CMagicWandSelectorParams& p, const WandReference& ref, int b, int g, int r)
{
    switch (p.MatchMode) {
    case 0: {
        float h = 0, s = 0, l = 0;
        RGBToHSL(r, g, b, &h, &s, &l);
        if (h < 0)
            return false;
        // Tolerance 50 gives 0.1 of the hue circle. The second and third comparisons cover the
        // wrap at its ends: hue 0.98 against reference 0.03 differs by 0.95 directly, but by 0.05
        // across the seam, and matches.
        const float e = static_cast<float>(p.Tolerance) * 0.002f;
        return std::fabs(h - ref.hue) < e || ref.hue + 1 - h < e || 1 - ref.hue + h < e;
    }
    case 1: return std::fabs(ref.grey - (r * 0.3 + g * 0.59 + b * 0.11)) < p.Tolerance;
    case 2: {
        const RGBQUAD& c = p.ReferenceColor;
        const long long t = p.Tolerance;
        // The limits are inclusive here, so tolerance 0 still selects the exact colour; the strict
        // comparisons of modes 0 and 1 select nothing at 0.
        return std::llabs(r - c.rgbRed) <= t && std::llabs(g - c.rgbGreen) <= t && std::llabs(b - c.rgbBlue) <= t;
    }
    default: return false;
    }
}

} // namespace

bool MagicWandMatch(const CMagicWandSelectorParams& params, int blue, int green, int red)
{
    return MatchAgainst(params, ReferenceOf(params), blue, green, red);
}

int SelectByMagicWand(const CDIBPtr& mask, const CDIBPtr& source, const CMagicWandSelectorParams& p)
{
    if (!mask.IsValid() || !source.IsValid() || source->GetBitCount() != 24 || mask->GetBitCount() != 8)
        return 0;
    const CDIB& src = *source.Get();
    const CDIB& dst = *mask.Get();
    const int width = src.GetWidth(), height = src.GetHeight();
    if (dst.GetWidth() != width || dst.GetHeight() != height)
        return 0;
    for (int y = 0; y < height; ++y)
        std::memset(dst.GetScanLine(y), 0, static_cast<std::size_t>(width));
    const WandReference ref = ReferenceOf(p);
    const auto matches = [&](int x, int y) {
        const BYTE* pixel = src.GetScanLine(y) + 3 * x;
        return MatchAgainst(p, ref, pixel[0], pixel[1], pixel[2]);
    };
    if (!p.Contiguous) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < height; ++y) {
            BYTE* row = dst.GetScanLine(y);
            for (int x = 0; x < width; ++x)
                if (matches(x, y))
                    row[x] = 255;
        }
        return 1;
    }
    if (p.StartX < 0 || p.StartX >= width || p.StartY < 0 || p.StartY >= height)
        return 0;
    const auto selected = [&](int x, int y) { return dst.GetScanLine(y)[x] == 255; };
    std::vector<std::pair<int, int>> pending{{p.StartX, height - 1 - p.StartY}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        int t = x;
        while (t > 0 && matches(t - 1, y))
            --t;
        // Runs are filled whole from their left end, so testing that one pixel tells whether
        // another seed already covered the run.
        if (selected(t, y))
            continue;
        const int neighbours[2] = {y + 1, y - 1};
        bool gap[2] = {false, false};
        for (int k = 0; k < 2; ++k) {
            const int row = neighbours[k];
            if (row >= 0 && row < height && !selected(t, row) && matches(t, row))
                pending.emplace_back(t, row);
        }
        for (int i = t; i < width && matches(i, y); ++i) {
            dst.GetScanLine(y)[i] = 255;
            for (int k = 0; k < 2; ++k) {
                const int row = neighbours[k];
                if (row < 0 || row >= height)
                    continue;
                // A seed is queued only at the first pixel after a gap, not for each matching
                // neighbour. With match, match, miss, match beside the run, the seeds are columns
                // 0 and 3. Column 0 was queued before this loop.
                if (!selected(i, row) && !matches(i, row))
                    gap[k] = true;
                else if (gap[k]) {
                    // This pixel may already be selected; the test after popping then discards the
                    // seed.
                    pending.emplace_back(i, row);
                    gap[k] = false;
                }
            }
        }
    }
    return 1;
}

CDIBPtr CMagicWandSelector::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CMagicWandSelectorParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory)
        return output;
    m_currentSource = input;
    CDIBPtr mask = factory->GetDIB(input->GetWidth(), input->GetHeight(), 8);
    if (mask && SelectByMagicWand(mask, input, *params))
        output = mask;
    m_currentSource = CDIBPtr();
    return output;
}
