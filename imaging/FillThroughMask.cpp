/*
 * Blends one solid colour over a base picture into a result buffer, weighting each pixel by an
 * 8-bit mask, an opacity and a blend mode. The arguments are checked first, then the clip is
 * turned into a range of memory rows and columns, and one of three loops runs according to the two
 * pixel formats. Any other format pair leaves the result untouched, and nothing tells the caller
 * so.
 */
#include "imaging/MaskedBlending.h"

#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/MaskedBlendingRows.h"

#include <cmath>
#include <cstring>

void FillThroughMask(const CDIBPtr& result, const CDIBPtr& base, COLORREF color, const CDIBPtr& mask,
                     const LayerBlendParams* params)
{
    if (!result.IsValid() || !base.IsValid() || !mask.IsValid() || !params)
        return;
    const CDIB& r = *result;
    const CDIB& b = *base;
    const CDIB& m = *mask;
    const int width = r.GetWidth(), height = r.GetHeight();
    // Base and mask may be larger than the result; memory row 0 and column 0 line up and the
    // surplus is ignored.
    if (m.GetBitCount() != 8 || b.GetWidth() < width || b.GetHeight() < height || m.GetWidth() < width ||
        m.GetHeight() < height)
        return;

    const MaskRegion region = ClampMaskRegion(params->Clip, width, height);
    // The region counts rows from the top while memory rows run from the bottom: with height 100,
    // top 10 and bottom 30, memory rows 70 to 89 are processed.
    const int firstRow = height - region.bottom;
    const int endRow = height - region.top;
    const int left = region.left, right = region.right;
    if (firstRow >= endRow || left >= right)
        return;
    const int mode = params->Mode;
    const int opacity = params->Opacity;
    const int* modeParam = params->ModeParam;
    const BYTE bgr[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
    const int resultFormat = r.GetPixelFormat(), baseFormat = b.GetPixelFormat();

    if (resultFormat == PF_RGB24 && baseFormat == PF_RGB24) {
#pragma omp parallel for schedule(static)
        for (int row = firstRow; row < endRow; ++row) {
            // Called inside the loop, so it runs on the thread that blends this row and depends on
            // the row number, not on how rows are shared out.
            SeedDissolveRow(mode, row);
            BYTE* out = r.GetScanLine(row);
            const BYTE* in = b.GetScanLine(row);
            const BYTE* sel = m.GetScanLine(row);
            for (int x = left; x < right; ++x)
                BlendMasked24(out + 3 * x, in + 3 * x, bgr, sel[x], opacity, mode, modeParam);
        }
    } else if (resultFormat == PF_RGB64 && baseFormat == PF_RGB64) {
#pragma omp parallel for schedule(static)
        for (int row = firstRow; row < endRow; ++row) {
            SeedDissolveRow(mode, row);
            BYTE* out = r.GetScanLine(row);
            const BYTE* in = b.GetScanLine(row);
            const BYTE* sel = m.GetScanLine(row);
            for (int x = left; x < right; ++x) {
                WORD pixel[4];
                std::memcpy(pixel, in + 8 * static_cast<std::size_t>(x), 8);
                const WORD fourth = pixel[3];
                // Words are in red, green, blue order, the reverse of bgr. Multiplying by 256 puts
                // the byte in the high half, so 255 becomes 65280 and still fits a WORD.
                const WORD layer[4] = {static_cast<WORD>(bgr[2] * 256), static_cast<WORD>(bgr[1] * 256),
                                       static_cast<WORD>(bgr[0] * 256), fourth};
                // Mask and opacity merge into one weight: mask 255 at opacity 50 gives 32640, at
                // opacity 100 gives 65280.
                const int amount = static_cast<int>(std::round(sel[x] * 256.0 * opacity / 100.0));
                BlendPixel64ByMode(pixel, layer, amount, mode);
                // The fourth word is passed through from the base, whatever the blend did to it.
                pixel[3] = fourth;
                std::memcpy(out + 8 * static_cast<std::size_t>(x), pixel, 8);
            }
        }
    } else if (resultFormat == PF_RGB24 && baseFormat == PF_RGB64) {
#pragma omp parallel for schedule(static)
        for (int row = firstRow; row < endRow; ++row) {
            SeedDissolveRow(mode, row);
            BYTE* out = r.GetScanLine(row);
            const BYTE* in = b.GetScanLine(row);
            const BYTE* sel = m.GetScanLine(row);
            for (int x = left; x < right; ++x) {
                BYTE pixel[3];
                // The base is reduced to three bytes before blending, so this pair blends at 8-bit
                // precision.
                HighBytes64(pixel, in + 8 * static_cast<std::size_t>(x));
                BlendPixelByMode(pixel, bgr, sel[x], mode, modeParam);
                std::memcpy(out + 3 * x, pixel, 3);
            }
        }
    }
}
