/*
 * Blends one image over another into a result image, with an 8-bit mask setting the strength at
 * each pixel. The arguments are checked and the clip is turned into a range of memory rows first;
 * then the pixel formats of result, base and top choose one loop, which reads, blends and writes
 * pixel by pixel through the mode table. All four images are indexed by the same row and column.
 * Rows are shared among threads, so the work on a row must not depend on what another row has
 * done.
 */
#include "imaging/MaskedBlending.h"

#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/ImagingMath.h"
#include "imaging/MaskedBlendingRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace orquil::imaging;

enum class Layout { Other, Rgb24, Rgb64, Grey8, Grey16 };

// Formats without a loop of their own become Other, which no branch of the blend matches.
Layout LayoutOf(const CDIB& dib)
{
    switch (dib.GetPixelFormat()) {
    case PF_RGB24: return Layout::Rgb24;
    case PF_RGB64: return Layout::Rgb64;
    case PF_GREY8: return Layout::Grey8;
    case PF_GREY16: return Layout::Grey16;
    default: return Layout::Other;
    }
}

bool Covers(const CDIB& dib, int columns, int rows)
{
    return dib.GetWidth() >= columns && dib.GetHeight() >= rows;
}

} // namespace

// FALSE means that nothing was written. TRUE also covers an empty region and a combination of
// formats that no branch takes; the result then keeps its old pixels.
BOOL BlendThroughMask(const CDIBPtr& result, const CDIBPtr& base, const CDIBPtr& top, const CDIBPtr& mask,
                      const LayerBlendParams* params)
{
    if (!result.IsValid() || !base.IsValid() || !top.IsValid() || !mask.IsValid() || !params)
        return FALSE;
    const CDIB& r = *result;
    const CDIB& b = *base;
    const CDIB& t = *top;
    const CDIB& m = *mask;
    if (m.GetBitCount() != 8)
        return FALSE;

    const MaskRegion region = ClampMaskRegion(params->Clip, r.GetWidth(), r.GetHeight());
    // The clip counts rows from the top while memory rows run from the bottom, so its bottom edge
    // gives the first row and its top edge the end. With heights of 100 and a clip from 10 to 30,
    // rows 70 to 89 are blended.
    const int firstRow = r.GetHeight() - region.bottom;
    const int endRow = std::min(r.GetHeight(), b.GetHeight()) - region.top;
    // The loops index rows and columns without bounds checks and rely on this one. It comes before
    // the test for an empty region, so an image that is too narrow is refused even when there is
    // nothing to blend.
    for (const CDIB* dib : {&r, &b, &t, &m})
        if (!Covers(*dib, region.right, endRow))
            return FALSE;
    if (firstRow >= endRow || region.left >= region.right)
        return TRUE;

    const Layout layouts[3] = {LayoutOf(r), LayoutOf(b), LayoutOf(t)};
    auto is = [&](Layout lr, Layout lb, Layout lt) { return layouts[0] == lr && layouts[1] == lb && layouts[2] == lt; };
    const int mode = params->Mode;
    const int opacity = params->Opacity;
    const int* modeParam = params->ModeParam;
    const int left = region.left, right = region.right;

    if (is(Layout::Rgb24, Layout::Rgb24, Layout::Rgb24)) {
#pragma omp parallel for schedule(static)
        for (int row = firstRow; row < endRow; ++row) {
            SeedDissolveRow(mode, row);
            BYTE* out = r.GetScanLine(row);
            const BYTE* in = b.GetScanLine(row);
            const BYTE* over = t.GetScanLine(row);
            const BYTE* sel = m.GetScanLine(row);
            for (int x = left; x < right; ++x)
                BlendMasked24(out + 3 * x, in + 3 * x, over + 3 * x, sel[x], opacity, mode, modeParam);
        }
    } else if (is(Layout::Rgb64, Layout::Rgb64, Layout::Rgb64)) {
#pragma omp parallel for schedule(static)
        for (int row = firstRow; row < endRow; ++row) {
            SeedDissolveRow(mode, row);
            BYTE* out = r.GetScanLine(row);
            const BYTE* in = b.GetScanLine(row);
            const BYTE* over = t.GetScanLine(row);
            const BYTE* sel = m.GetScanLine(row);
            for (int x = left; x < right; ++x) {
                // Opacity is a percentage here, and the factor 256 lifts the mask byte to the
                // 16-bit scale. Opacity 50 with mask 128 gives 16384; opacity 100 with mask 255
                // gives 65280, which is also the cap for larger opacities.
                const int amount = std::min(static_cast<int>(std::round(opacity * 0.01 * 256.0 * sel[x])), 65280);
                WORD pixel[4], layer[4];
                // The blend overwrites its first argument, so it works on a local copy and the
                // base image is not changed by it.
                std::memcpy(pixel, in + 8 * static_cast<std::size_t>(x), 8);
                std::memcpy(layer, over + 8 * static_cast<std::size_t>(x), 8);
                // At full amount the blend replaces the fourth word with the top pixel's. Saving
                // it here and putting it back keeps the base's value at every amount.
                const WORD fourth = pixel[3];
                BlendPixel64ByMode(pixel, layer, amount, mode);
                pixel[3] = fourth;
                std::memcpy(out + 8 * static_cast<std::size_t>(x), pixel, 8);
            }
        }
    } else if (is(Layout::Rgb24, Layout::Rgb64, Layout::Rgb24)) {
#pragma omp parallel for schedule(static)
        for (int row = firstRow; row < endRow; ++row) {
            SeedDissolveRow(mode, row);
            BYTE* out = r.GetScanLine(row);
            const BYTE* in = b.GetScanLine(row);
            const BYTE* over = t.GetScanLine(row);
            const BYTE* sel = m.GetScanLine(row);
            for (int x = left; x < right; ++x) {
                // The 8-bit blend takes its opacity on the byte scale, so there is no factor 256:
                // mask 200 at opacity 50 gives 100.
                const int amount = static_cast<int>(std::round(sel[x] * opacity / 100.0));
                BYTE pixel[3];
                // The base is cut to three bytes before the blend, so the mode's arithmetic runs
                // at the depth of the top and the result.
                HighBytes64(pixel, in + 8 * static_cast<std::size_t>(x));
                BlendPixelByMode(pixel, over + 3 * x, amount, mode, modeParam);
                std::memcpy(out + 3 * x, pixel, 3);
            }
        }
    } else if (is(Layout::Grey8, Layout::Grey8, Layout::Grey8)) {
#pragma omp parallel for schedule(static)
        for (int row = firstRow; row < endRow; ++row) {
            SeedDissolveRow(mode, row);
            BYTE* out = r.GetScanLine(row);
            const BYTE* in = b.GetScanLine(row);
            const BYTE* over = t.GetScanLine(row);
            const BYTE* sel = m.GetScanLine(row);
            for (int x = left; x < right; ++x) {
                // Grey is spread over three equal channels so that it can pass through the same
                // mode table as colour; one channel is kept afterwards.
                BYTE pixel[3] = {in[x], in[x], in[x]};
                const BYTE layer[3] = {over[x], over[x], over[x]};
                BlendPixelByMode(pixel, layer, sel[x], mode, modeParam);
                out[x] = pixel[0];
            }
        }
    } else if (is(Layout::Grey16, Layout::Grey16, Layout::Grey16)) {
#pragma omp parallel for schedule(static)
        for (int row = firstRow; row < endRow; ++row) {
            SeedDissolveRow(mode, row);
            BYTE* out = r.GetScanLine(row);
            const BYTE* in = b.GetScanLine(row);
            const BYTE* over = t.GetScanLine(row);
            const BYTE* sel = m.GetScanLine(row);
            for (int x = left; x < right; ++x) {
                const WORD g = LoadWord(in + 2 * x), o = LoadWord(over + 2 * x);
                WORD pixel[4] = {g, g, g, 0};
                const WORD layer[4] = {o, o, o, 0};
                // The mask byte is scaled to 16 bits, 255 becoming 65280. The fourth words are
                // filler and are dropped with the local pixel.
                BlendPixel64ByMode(pixel, layer, sel[x] * 256, mode);
                StoreWord(out + 2 * x, pixel[2]);
            }
        }
    }
    return TRUE;
}
