/*
 * Heals one brush stroke by joining colour from around the stroke with fine detail from a source
 * area. The filter's Run picks the work picture, a copy or the input itself, and hands it to
 * RunRepairChain, which clips the two rectangles, then crops, fills, blurs and extracts into
 * temporary pictures. Only the closing blend writes to the work picture. The stages rely on the
 * destination and source rectangles having the same size, because mask, texture and base are
 * matched pixel by pixel.
 */
#include "imaging/repair/RepairBrush.h"

#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/repair/TextureRepair.h"

#include <cstdint>

#include <algorithm>

// The left and top steps move both rectangles together, so a pixel keeps its own source. A stroke
// from x 10 to 30 with an offset of −15 has its source at −5 to 15; the first step turns these
// into 15 to 30 and 0 to 15.
StrokeRects ComputeStrokeRects(const RECT& strokeRect, POINT offset, int width, int height)
{
    StrokeRects r;
    // In 64 bits: a hostile rectangle or offset near the ends of the int range must not wrap.
    long long dl = strokeRect.left, dt = strokeRect.top, dr = strokeRect.right, db = strokeRect.bottom;
    long long sl = dl + offset.x, st = dt + offset.y, sr = dr + offset.x, sb = db + offset.y;
    // A source past the left or top edge moves both left or top edges inward by the same amount.
    if (sl < 0) {
        dl -= sl;
        sl = 0;
    }
    if (st < 0) {
        dt -= st;
        st = 0;
    }
    // So does a destination past the left or top edge: its source moves with it.
    if (dl < 0) {
        sl -= dl;
        dl = 0;
    }
    if (dt < 0) {
        st -= dt;
        dt = 0;
    }
    // The right and bottom edges are cut separately, which can leave unequal sizes for the
    // comparisons below to even out. At width 100, a destination of 80 to 100 with a source of 90
    // to 110 ends as 80 to 90 and 90 to 100.
    sr = std::min<long long>(sr, width);
    sb = std::min<long long>(sb, height);
    dr = std::min<long long>(dr, width);
    db = std::min<long long>(db, height);
    // The same size: the wider of the two is shortened on its right or bottom.
    if (dr - dl < sr - sl)
        sr = sl + (dr - dl);
    else if (sr - sl < dr - dl)
        dr = dl + (sr - sl);
    if (db - dt < sb - st)
        sb = st + (db - dt);
    else if (sb - st < db - dt)
        db = dt + (sb - st);
    // A stroke or source wholly outside the picture ends with equal or crossed edges, and both
    // rectangles then stay zero. When ok is set, the edges lie between 0 and the picture's size,
    // so the casts below lose nothing.
    r.ok = dl < dr && dt < db && sl < sr && st < sb;
    if (!r.ok)
        return r;
    r.destination = RECT{static_cast<LONG>(dl), static_cast<LONG>(dt), static_cast<LONG>(dr), static_cast<LONG>(db)};
    r.source = RECT{static_cast<LONG>(sl), static_cast<LONG>(st), static_cast<LONG>(sr), static_cast<LONG>(sb)};
    return r;
}

int MeanMaskedLuminance(const CDIBPtr& picture, const CDIBPtr& mask)
{
    if (!picture.IsValid() || !mask.IsValid() || mask->GetBitCount() != 8 ||
        (picture->GetBitCount() != 24 && picture->GetBitCount() != 64) || mask->GetWidth() != picture->GetWidth() ||
        mask->GetHeight() != picture->GetHeight())
        return -1;
    const bool deep = picture->GetBitCount() == 64;
    unsigned long long sum = 0, count = 0;
    for (int row = 0; row < picture->GetHeight(); ++row) {
        const BYTE* m = mask->GetScanLine(row);
        const BYTE* p = picture->GetScanLine(row);
        for (int x = 0; x < picture->GetWidth(); ++x) {
            // The mask only selects here: a value of 1 counts as much as 255.
            if (!m[x])
                continue;
            if (deep) {
                // Four 16-bit values make a pixel; the fourth takes no part in the mean.
                const auto* s = reinterpret_cast<const std::uint16_t*>(p) + 4 * x;
                sum += (static_cast<unsigned>(s[0]) + s[1] + s[2]) / 3;
            } else {
                sum += (static_cast<unsigned>(p[3 * x]) + p[3 * x + 1] + p[3 * x + 2]) / 3;
            }
            ++count;
        }
    }
    return count ? static_cast<int>(sum / count) : 0;
}

namespace {

CDIBPtr Crop(const CDIBPtr& picture, const RECT& rect)
{
    CCrop crop;
    CCropParams params;
    params.rect = rect;
    CDIBPtr out;
    return crop.Apply(out, picture, params);
}

CDIBPtr Blur(const CDIBPtr& picture, float radius, const CRepairBrushParams& brush, bool withProgress)
{
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = radius;
    params.IntegerKernel = 1;
    if (withProgress) {
        params.progress = brush.progress;
        params.progressUser = brush.progressUser;
    }
    CDIBPtr out;
    return blur.Apply(out, picture, params);
}

// T + (h − luminance of the blurred patch), per colour channel, clamped.
void ApplyTextureDetail(const CDIBPtr& patch, const CDIBPtr& texture, int level, int brushSize,
                        const CRepairBrushParams& brush)
{
    // The extracted texture holds luminance − level + mid-grey, so adding level − blurred
    // luminance cancels the level and leaves the detail finer than the blur. With level 100, a
    // pixel of 120 and a blurred value of 110, the texture goes from 148 to 138, ten above 128. If
    // the blur fails, the texture stays as extracted and the chain goes on.
    const CDIBPtr blurred = Blur(patch, static_cast<float>(brushSize * 0.6), brush, false);
    if (!blurred.IsValid() || blurred->GetWidth() != texture->GetWidth() ||
        blurred->GetHeight() != texture->GetHeight())
        return;
    const bool deep = texture->GetBitCount() == 64;
    const long long max = deep ? 65535 : 255;
    for (int row = 0; row < texture->GetHeight(); ++row) {
        for (int x = 0; x < texture->GetWidth(); ++x) {
            if (deep) {
                const auto* b = reinterpret_cast<const std::uint16_t*>(blurred->GetScanLine(row)) + 4 * x;
                auto* t = reinterpret_cast<std::uint16_t*>(texture->GetScanLine(row)) + 4 * x;
                const long long d = level - (static_cast<long long>(b[0]) + b[1] + b[2]) / 3;
                for (int c = 0; c < 3; ++c)
                    t[c] = static_cast<std::uint16_t>(std::clamp<long long>(t[c] + d, 0, max));
            } else {
                const BYTE* b = blurred->GetScanLine(row) + 3 * x;
                BYTE* t = texture->GetScanLine(row) + 3 * x;
                const long long d = level - (static_cast<long long>(b[0]) + b[1] + b[2]) / 3;
                for (int c = 0; c < 3; ++c)
                    t[c] = static_cast<BYTE>(std::clamp<long long>(t[c] + d, 0, max));
            }
        }
    }
}

} // namespace

bool RunRepairChain(const CDIBPtr& work, const CDIBPtr& input, const CRepairBrushParams& params)
{
    if (!input.IsValid() || (input->GetBitCount() != 24 && input->GetBitCount() != 64) || !params.StrokeRect ||
        !params.StrokeMask.IsValid() || params.StrokeMask->GetBitCount() != 8 ||
        params.StrokeMask->GetWidth() != input->GetWidth() || params.StrokeMask->GetHeight() != input->GetHeight())
        return false;
    const StrokeRects rects =
        ComputeStrokeRects(*params.StrokeRect, params.SourceOffset ? *params.SourceOffset : POINT{0, 0},
                           input->GetWidth(), input->GetHeight());
    if (!rects.ok)
        return false;
    // The mask is cut at the destination and the patch at the source; equal sizes let
    // MeanMaskedLuminance lay one over the other.
    CDIBPtr strokeMask = Crop(params.StrokeMask, rects.destination);
    const CDIBPtr patch = Crop(input, rects.source);
    if (!strokeMask.IsValid() || !patch.IsValid())
        return false;
    COutsideIn outsideIn;
    COutsideInParams fill;
    fill.FillSize = params.BrushSize;
    fill.FillMode = 1;
    // The fill gets the whole input because its rays read outside the stroke, and the crop brings
    // its result down to the size of the patch.
    fill.CropRect = rects.destination;
    fill.StrokePoints = params.StrokePoints;
    CDIBPtr filled;
    filled = outsideIn.Apply(filled, input, fill);
    if (!filled.IsValid())
        return false;
    // Feathering goes into a picture of its own, since the mean below must count just the pixels
    // of the unblurred mask.
    const CDIBPtr feathered = params.Feather > 0 ? Blur(strokeMask, static_cast<float>(params.Feather), params, true)
                                                 : CDIBFactory::Acquire()->CopyDIB(strokeMask);
    if (!feathered.IsValid())
        return false;
    const int level = MeanMaskedLuminance(patch, strokeMask);
    if (level < 0)
        return false;
    strokeMask = CDIBPtr();
    CExtractTexture extract;
    CExtractTextureParams extractParams;
    extractParams.Level = level;
    CDIBPtr texture;
    if (!extract.Apply(texture, patch, extractParams).IsValid())
        return false;
    ApplyTextureDetail(patch, texture, level, params.BrushSize, params);
    // This smooths the streaks the rays leave. A brush size of 50 gives a radius of 10 here and 30
    // in ApplyTextureDetail.
    const CDIBPtr base = Blur(filled, static_cast<float>(params.BrushSize * 0.2), params, true);
    if (!base.IsValid())
        return false;
    CRepair repair;
    // The patch passed to this filter supplies size and depth; the pixel values come from base and
    // texture.
    CRepairParams repairParams;
    repairParams.Base = base;
    repairParams.Texture = texture;
    CDIBPtr repaired;
    if (!repair.Apply(repaired, patch, repairParams).IsValid())
        return false;
    texture = CDIBPtr();
    const CDIBPtr grey = ConvertDIBPixelFormat(feathered, input->GetPixelFormat() == PF_RGB64 ? PF_GREY16 : PF_GREY8,
                                               nullptr, nullptr, nullptr, 0);
    if (!grey.IsValid())
        return false;
    LayerBlendParams blend;
    blend.X = rects.destination.left;
    blend.Y = rects.destination.top;
    // Nothing was written into the work picture before this point.
    return BlendLayerDIB(work, CDIBPtr(), repaired, grey, &blend, nullptr, nullptr) != 0;
}

CRepairBrush::CRepairBrush()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CDIBPtr CRepairBrush::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& baseParams)
{
    auto* params = dynamic_cast<CRepairBrushParams*>(&baseParams);
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory)
        return {};
    m_currentSource = input;
    // With inPlace both names mean the same picture, so the chain must finish reading the input
    // before it blends.
    const CDIBPtr work = params->inPlace ? input : factory->CopyDIB(input);
    const bool ok = work.IsValid() && RunRepairChain(work, input, *params);
    // Cleared on success and failure alike, so the filter does not hold the input after the run.
    m_currentSource = CDIBPtr();
    if (!ok)
        return {};
    output = work;
    return work;
}
