/*
 * Blends a 24-bit picture with a flat colour or with a processed copy of itself, so that an
 * ellipse or rectangle keeps the original pixels and a soft band leads over to the rest. Run
 * flattens the input, holds it in m_currentSource for the effects, and calls RenderVignette, which
 * takes the measures, the outside effect, a blurred grey mask and an optional outline and mixes
 * them row by row. The mask and the outline are cached by their measures and outlive a run; the
 * effects depend on the picture and are dropped after it unless the owner keeps them. A failure or
 * a cancel leaves the output null.
 */
#include "imaging/filters/adjust/CVignette.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/params/ArtisticParams.h"
#include "imaging/params/BlurParams.h"
#include "imaging/params/GeometryParams.h"
#include "imaging/params/ToneParams.h"
#include "platform/gdi/CDC.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

// Calls the accessor only when the block really has the wanted type. A null or mismatched block
// does nothing, so the caller's result stays null and RenderVignette gives up.
template <class Block, class Accessor> void WithBlock(CFilterParams* block, Accessor accessor)
{
    if (auto* typed = dynamic_cast<Block*>(block))
        accessor(*typed);
}

/// The framework's cached appliers: each effect runs once on the filter's current source and is
/// handed out again while the caches are kept and the block is unchanged.
CDIBPtr CachedEffect(CImageFilter& filter, const CDIBPtr&, int operation, CFilterParams* block)
{
    CDIBPtr result;
    switch (operation) {
    case 1:
        WithBlock<CHSLParams>(block, [&](auto& b) {
            filter.GetCachedHSL(result, b.Hue, b.Saturation, b.Lightness, b.progress, b.progressUser);
        });
        break;
    case 3: WithBlock<CCloudParams>(block, [&](auto& b) { filter.GetCachedClouds(result, b); }); break;
    case 4: filter.GetCachedSobel(result, nullptr, nullptr); break;
    case 5: WithBlock<CRadialWavesParams>(block, [&](auto& b) { filter.GetCachedRadialWaves(result, b); }); break;
    case 6: WithBlock<CRadialBlurParams>(block, [&](auto& b) { filter.GetCachedRadialBlur(result, b); }); break;
    case 7: WithBlock<CZoomBlurParams>(block, [&](auto& b) { filter.GetCachedZoomBlur(result, b); }); break;
    case 8: filter.GetCachedCrayonDrawing(result, nullptr, nullptr); break;
    case 9: WithBlock<CDauberParams>(block, [&](auto& b) { filter.GetCachedDauber(result, b); }); break;
    case 10: WithBlock<CPixelateParams>(block, [&](auto& b) { filter.GetCachedPixelate(result, b); }); break;
    case 11: WithBlock<COldParams>(block, [&](auto& b) { filter.GetCachedOld(result, b); }); break;
    case 12: WithBlock<CGlowingEdgesParams>(block, [&](auto& b) { filter.GetCachedGlowingEdges(result, b); }); break;
    case 13: WithBlock<CRippleParams>(block, [&](auto& b) { filter.GetCachedRipple(result, b); }); break;
    // Operation 2 also ends here with a null result; MakeOutsideEffect serves it through
    // GetBlurredImage before any applier is asked.
    default: break;
    }
    return result;
}

// Shared by all filters of the process. It is atomic because one thread may install another
// applier while a second one renders; MakeOutsideEffect loads it once per effect.
std::atomic<VignetteEffectApplier> g_effectApplier{CachedEffect};

// Masks larger than this many pixels a side are not tried: the measures stay inside int.
constexpr double kLargestSide = 1 << 24;

// Limits the value before the cast, since converting a double outside the range of int is
// undefined. The fraction is cut off, so a caller that wants rounding adds 0.5 first.
int ToSide(double value)
{
    return static_cast<int>(std::clamp(value, -kLargestSide, kLargestSide));
}

/// An 8-bit grey picture as a DIB section that the device context draws into, all 0.
CDIBPtr MakeDrawingSection(int width, int height)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || width < 1 || height < 1)
        return CDIBPtr();
    CDIBPtr plain = factory->GetDIB(width, height, 8);
    if (!plain)
        return CDIBPtr();
    // GDI can draw only into a bitmap handle, so the plain picture serves merely as the pattern
    // for the section and is released before the section is wrapped as a picture again.
    HBITMAP section = plain->CreateHBITMAP();
    plain = CDIBPtr();
    if (!section)
        return CDIBPtr();
    CDIBPtr drawing = factory->GetDIBFromBitmap(section);
    if (drawing && drawing->GetBits())
        std::memset(drawing->GetBits(), 0, drawing->GetImageSize());
    return drawing;
}

CDIBPtr BlurMask(const CDIBPtr& drawing, float radius, ImagingProgress progress, void* user)
{
    CGaussianBlurParams params;
    params.Radius = radius;
    params.IntegerKernel = 1;
    params.progress = progress;
    params.progressUser = user;
    CGaussianBlur blur;
    CDIBPtr blurred;
    return blur.Apply(blurred, drawing, params);
}

/// Sets a block's settings in declaration order from the first of them on.
template <class Block, class... Values> void FillFields(Block& block, Values... values)
{
    // The values are matched to members by position alone and cast to each member's type.
    // Reordering the members of a block would therefore silently send values to the wrong
    // settings; members beyond the given values keep what the block's constructor set.
    auto fields = Block::Members(block);
    const auto given = std::make_tuple(values...);
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        ((std::get<I>(fields) =
              static_cast<std::remove_reference_t<std::tuple_element_t<I, decltype(fields)>>>(std::get<I>(given))),
         ...);
    }
    (std::index_sequence_for<Values...>{});
}

} // namespace

// A null applier restores the built-in one, so the stored pointer can be called without a check.
void SetVignetteEffectApplier(VignetteEffectApplier applier)
{
    g_effectApplier = applier ? applier : CachedEffect;
}

// Positions are thousandths of the width or height, sizes thousandths of the diagonal. For 3000 x
// 4000 pixels the diagonal is 5000: HPos and VPos 500 put the centre at 1500, 2000, Clear 500
// gives a diameter of 2500, and Transition 200 a band of 500 pixels.
VignetteGeometry GetVignetteGeometry(int width, int height, const CVignetteParams& params)
{
    VignetteGeometry g;
    // The centre may lie far outside the picture; the limit only keeps the cast inside int.
    g.centreX = static_cast<int>(std::clamp(params.HPos * 0.001f * width, -1e9f, 1e9f));
    g.centreY = static_cast<int>(std::clamp(params.VPos * 0.001f * height, -1e9f, 1e9f));
    const double d = std::sqrt(double(width) * width + double(height) * height);
    g.diameter = ToSide(params.Clear * 0.001 * d + 0.5);
    double fx = 1.0, fy = 1.0;
    // Stretch enlarges one axis and never shrinks the other: with a diameter of 2500, -500 gives a
    // shape of 3750 x 2500 and +500 one of 2500 x 3750.
    if (params.Stretch < 0)
        fx = (1000.0 - params.Stretch) * 0.001;
    else
        fy = (params.Stretch + 1000.0) * 0.001;
    g.shapeWidth = std::max(1, ToSide(g.diameter * fx));
    g.shapeHeight = std::max(1, ToSide(g.diameter * fy));
    // A negative band would leave the mask smaller than its shape: it counts as none.
    g.transition = std::max(0, ToSide(params.Transition * 0.001 * d * 0.5));
    return g;
}

CVignette::CVignette() = default;
CVignette::~CVignette() = default;

// Returns a grey picture of the shape with t pixels of room on each side: 255 keeps the original,
// 0 shows the outside. A shape of 3750 x 2500 with t 500 needs 4750 x 3500 pixels. The centre is
// not part of the cache key, so moving the vignette reuses the mask.
CDIBPtr CVignette::GetShapeMask(int ws, int hs, int t, int round, ImagingProgress progress, void* user)
{
    if (m_ShapeMask.Matches(ws, hs, t, round))
        return m_ShapeMask.image;
    const std::int64_t width = std::int64_t{ws} + 2 * std::int64_t{t}, height = std::int64_t{hs} + 2 * std::int64_t{t};
    if (ws < 1 || hs < 1 || t < 0 || width > kLargestSide || height > kLargestSide)
        return CDIBPtr();
    CDIBPtr drawing = MakeDrawingSection(static_cast<int>(width), static_cast<int>(height));
    if (!drawing)
        return CDIBPtr();
    ++m_shapeMaskBuilds;
    const int gx = static_cast<int>(width / 2), gy = static_cast<int>(height / 2);
    const RECT box{gx - ws / 2, gy - hs / 2, gx + ws / 2, gy + hs / 2};
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(drawing->GetBitmapHandle());
        // A new memory context holds a one-pixel bitmap. If the selection failed, the shape would
        // be drawn there and the mask would stay all 0, so this stops instead.
        if (dc.GetCurrentBitmap() != drawing->GetBitmapHandle())
            return CDIBPtr();
        // A fresh context has a white brush and a black pen: the ellipse is filled with white, and
        // its black border merges with the zeroed background.
        if (round)
            dc.Ellipse(box.left, box.top, box.right, box.bottom);
        else
            dc.FillRect(&box, AsStockBrush(GetStockObject(WHITE_BRUSH)));
    }
    // The blur radius equals the margin, which gives the fade room on both sides of the shape's
    // edge. Without a band the drawing itself is the mask, with a hard edge. A failed blur is not
    // cached, so the next call tries again.
    CDIBPtr mask = t > 0 ? BlurMask(drawing, static_cast<float>(t), progress, user) : drawing;
    if (mask)
        m_ShapeMask = CachedShape{mask, ws, hs, t, round};
    return mask;
}

// Draws two lines that mark the transition band, in a picture laid out like the full-size mask so
// that both can be addressed from the same box.
CDIBPtr CVignette::GetOutlineImage(int ws, int hs, int t, int round)
{
    if (m_Outline.Matches(ws, hs, t, round))
        return m_Outline.image;
    const std::int64_t width = std::int64_t{ws} + 2 * std::int64_t{t}, height = std::int64_t{hs} + 2 * std::int64_t{t};
    if (ws < 1 || hs < 1 || t < 0 || width > kLargestSide || height > kLargestSide)
        return CDIBPtr();
    CDIBPtr drawing = MakeDrawingSection(static_cast<int>(width), static_cast<int>(height));
    if (!drawing)
        return CDIBPtr();
    ++m_outlineBuilds;
    // The shape's edge lies t pixels in from the border, so the lines at t / 2 and 3t / 2 enclose
    // it. With t 20 the edge is at 20 and the lines are at 10 and 30.
    const int f = t / 2, gx = static_cast<int>(width / 2), gy = static_cast<int>(height / 2);
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(drawing->GetBitmapHandle());
        if (dc.GetCurrentBitmap() != drawing->GetBitmapHandle())
            return CDIBPtr();
        dc.SelectObject(GetStockObject(WHITE_PEN));
        const auto draw = [&](int left, int top, int right, int bottom) {
            if (round) {
                // An arc whose start and end lie on the same ray is drawn as a full ellipse. The
                // point is straight above the centre, outside the box: top 10 and bottom 50 give y
                // -10. Unlike Ellipse, Arc fills nothing.
                const int x = left + (right - left) / 2, y = top + (top - bottom) / 2;
                dc.Arc(left, top, right, bottom, x, y, x, y);
                return;
            }
            // Polyline does not close a figure by itself, so the first corner is repeated.
            const POINT corners[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
            dc.Polyline(corners, 5);
        };
        draw(f, f, 2 * gx - f, 2 * gy - f);
        // The inner line is left out when its box would be empty or turned inside out: at a width
        // of 50 and f 10 it would run from 30 to 20.
        if (3 * f < 2 * gx - 3 * f && 3 * f < 2 * gy - 3 * f)
            draw(3 * f, 3 * f, 2 * gx - 3 * f, 2 * gy - 3 * f);
    }
    CDIBPtr blurred = BlurMask(drawing, 3.0f, nullptr, nullptr);
    // Here a failed blur is tolerated: the sharp lines are cached and used instead.
    m_Outline = CachedShape{blurred ? blurred : drawing, ws, hs, t, round};
    return m_Outline.image;
}

// Turns the vignette's settings into the parameter block of the chosen effect. The effects work on
// m_currentSource, so Run must have set it. Effects with a centre get the vignette's own HPos and
// VPos, which keeps them concentric with the clear area.
CDIBPtr CVignette::MakeOutsideEffect(const CVignetteParams& params)
{
    const int operation = params.Operation;
    if (operation == 2)
        return GetBlurredImage(static_cast<float>(params.Setting1), 1, params.progress, params.progressUser, CDIBPtr(),
                               0.0, 1.0);
    const VignetteEffectApplier applier = g_effectApplier.load();
    // The blocks live on the stack of this call, so an applier must not keep the pointer after it
    // returns.
    const auto run = [&](CFilterParams* block) {
        if (block) {
            block->progress = params.progress;
            block->progressUser = params.progressUser;
        }
        return applier(*this, m_currentSource, operation, block);
    };
    switch (operation) {
    case 1: {
        CHSLParams hsl;
        hsl.Hue = 0;
        hsl.Saturation = -100;
        hsl.Lightness = 0;
        return run(&hsl);
    }
    case 3: {
        CCloudParams clouds;
        clouds.octaves = 8;
        clouds.persistence = 0.78;
        clouds.frequency = 0.015;
        clouds.cover = params.Setting1;
        clouds.sharpness = 0.98;
        clouds.unread = {};
        clouds.color1 = 0;
        clouds.color2 = 0x00FFFFFF;
        return run(&clouds);
    }
    case 4:
    case 8: return run(nullptr);
    case 5: {
        CRadialWavesParams waves;
        FillFields(waves, params.HPos, params.VPos, params.Setting1, 430, 40, 1, 1, 1, 0);
        return run(&waves);
    }
    case 6: {
        CRadialBlurParams blur;
        FillFields(blur, params.HPos, params.VPos, params.Setting1, 1);
        return run(&blur);
    }
    case 7: {
        CZoomBlurParams zoom;
        FillFields(zoom, params.HPos, params.VPos, params.Setting1, 1);
        return run(&zoom);
    }
    case 9: {
        CDauberParams dauber;
        FillFields(dauber, params.Setting1, 200, 1, 0, 1);
        return run(&dauber);
    }
    case 10: {
        CPixelateParams pixelate;
        pixelate.CellWidth = params.Setting1;
        return run(&pixelate);
    }
    case 11: {
        COldParams old;
        FillFields(old, params.Setting1);
        return run(&old);
    }
    case 12: {
        CGlowingEdgesParams glow;
        FillFields(glow, params.Setting1);
        return run(&glow);
    }
    case 13: {
        CRippleParams ripple;
        ripple.CenterX = params.HPos;
        ripple.CenterY = params.VPos;
        ripple.Wavelength = params.Setting1;
        ripple.KeepOutside = 0;
        ripple.OutsideColor = 0;
        return run(&ripple);
    }
    default: return CDIBPtr();
    }
}

// Returns 1 when the picture is complete and 0 for unsuitable input, a failed effect or mask, or a
// cancel. After a cancel the output bits are only partly written, and the caller has to discard
// them.
int CVignette::RenderVignette(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits,
                              const BITMAPINFOHEADER* inputHeader, const BYTE* inputBits, const CVignetteParams& params)
{
    if (!outputHeader || !outputBits || !inputHeader || !inputBits || inputHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(inputHeader->biWidth);
    const int height = std::abs(inputHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    const std::size_t inputStride = DibStride(width, 24), outputStride = DibStride(width, outputHeader->biBitCount);
    const VignetteGeometry g = GetVignetteGeometry(width, height, params);

    if (params.Operation < 0 || params.Operation > 13)
        return 0;
    CDIBPtr effect;
    if (params.Operation != 0) {
        effect = MakeOutsideEffect(params);
        // The effect is read with the input's rows: it must be a contiguous picture of its size.
        if (!effect || !effect->GetBits() || effect->GetBitCount() != 24 || effect->GetWidth() != width ||
            effect->GetHeight() != height)
            return 0;
    }
    bool half = false;
    CDIBPtr mask =
        GetShapeMask(g.shapeWidth, g.shapeHeight, g.transition, params.Round, params.progress, params.progressUser);
    // When the full mask cannot be had, one with halved measures is tried, needing about a quarter
    // of the memory: 2375 x 1750 instead of 4750 x 3500. Each of its pixels then stands for two
    // columns and two rows.
    if (!mask) {
        mask = GetShapeMask(g.shapeWidth / 2, g.shapeHeight / 2, g.transition / 2, params.Round, params.progress,
                            params.progressUser);
        half = true;
    }
    if (!mask || !mask->GetBits())
        return 0;
    CDIBPtr outline;
    if (params.ShowOutline)
        outline = GetOutlineImage(g.shapeWidth, g.shapeHeight, g.transition, params.Round);
    if (outline && !outline->GetBits())
        outline = CDIBPtr();

    const int maskWidth = mask->GetWidth() * (half ? 2 : 1);
    const int maskHeight = mask->GetHeight() * (half ? 2 : 1);
    // Tables spare a division per sample. At mask value 128 the weight is about 0.502, so an input
    // of 200 over a black outside becomes 100; the fraction is cut off.
    float weight[256], complement[256];
    for (int m = 0; m < 256; ++m) {
        weight[m] = m / 255.0f;
        complement[m] = 1.0f - weight[m];
    }
    // Pixels of a 24-bit DIB are stored blue, green, red.
    const BYTE colour[3] = {GetBValue(params.Color), GetGValue(params.Color), GetRValue(params.Color)};
    const BYTE* effectBits = effect ? effect->GetBits() : nullptr;
    const std::int64_t cx = g.centreX, cy = g.centreY;
    // The row test counts the first row of a box clipped at the picture's edge as inside it: with
    // top' < y, memory row 0 took the outside colour even inside the clear area.
    const std::int64_t top = std::clamp<std::int64_t>(cy - maskHeight / 2, 0, height);
    const std::int64_t bottom = cy + maskHeight / 2;
    const std::int64_t left = cx - maskWidth / 2, right = left + maskWidth;
    const int maskRows = mask->GetHeight(), maskColumns = mask->GetWidth();
    const std::size_t maskStride = mask->GetStride();
    const int outlineRows = outline ? outline->GetHeight() : 0, outlineColumns = outline ? outline->GetWidth() : 0;
    const std::size_t outlineStride = outline ? outline->GetStride() : 0;

    std::atomic<int> proceed{1};
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        if (!proceed.load(std::memory_order_relaxed))
            continue;
        const BYTE* in = inputBits + static_cast<std::size_t>(y) * inputStride;
        const BYTE* outside = effectBits ? effectBits + static_cast<std::size_t>(y) * inputStride : nullptr;
        BYTE* out = outputBits + static_cast<std::size_t>(y) * outputStride;
        // The row inside the full-size box, counted in memory order. With centre row 2000 and a
        // box 3500 high, y 1000 gives r 750, which is row 375 of a half-size mask. The outline
        // always has full size and therefore uses r itself.
        const std::int64_t r = y - cy + maskHeight / 2;
        const std::int64_t maskRow = half ? r / 2 : r;
        const bool inBox = top <= y && y < bottom && maskRow >= 0 && maskRow < maskRows;
        const BYTE* maskLine = inBox ? mask->GetBits() + static_cast<std::size_t>(maskRow) * maskStride : nullptr;
        const BYTE* outlineLine = inBox && outline && r >= 0 && r < outlineRows
                                      ? outline->GetBits() + static_cast<std::size_t>(r) * outlineStride
                                      : nullptr;
        // If the box starts left of the picture, its hidden columns are skipped: left -875 starts
        // at column 875, or 437 in a half-size mask.
        std::int64_t maskColumn = std::max<std::int64_t>(0, -left);
        if (half)
            maskColumn /= 2;
        std::int64_t outlineColumn = std::max<std::int64_t>(0, -left);
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            const BYTE* e = outside ? outside + x * 3 : colour;
            if (!inBox || x <= left || x >= right) {
                out[0] = e[0];
                out[1] = e[1];
                out[2] = e[2];
                continue;
            }
            const int m = maskLine[std::min<std::int64_t>(maskColumn, maskColumns - 1)];
            // A half-size mask moves on only after odd columns, so x 0 and 1 share one mask
            // column. The outline needs its own counter because it advances with every pixel.
            if (!half || x % 2 == 1)
                ++maskColumn;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<BYTE>(in[c] * weight[m] + e[c] * complement[m]);
            if (outlineLine) {
                if (outlineColumn < outlineColumns) {
                    // A nonzero outline pixel replaces the blended colour with its grey value;
                    // zero leaves the blend as it is.
                    const BYTE o = outlineLine[outlineColumn];
                    if (o != 0)
                        out[0] = out[1] = out[2] = o;
                }
                ++outlineColumn;
            }
        }
        // Only thread 0, the one that entered the loop, calls back, so the callback needs no
        // locking against itself. An OpenMP loop cannot be left early; after a cancel the
        // remaining rows are passed over by the check at the top.
        if (omp_get_thread_num() == 0 && params.progress && params.progress(params.progressUser, y, height) == 0)
            proceed = 0;
    }
    return proceed.load();
}

// Always writes to a new picture, never to the input. The result takes the source's depth, and
// since RenderVignette accepts 24 bits only, other depths end with a null output.
CDIBPtr CVignette::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CVignetteParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input || !factory)
        return output;
    // The worker addresses contiguous pixels: a picture held in row blocks is flattened first.
    const CDIBPtr source = CopyDIBForProcessing(input);
    if (!source)
        return output;
    // Must precede RenderVignette, whose outside effects read this member, and is cleared
    // afterwards so that the filter does not hold on to the picture.
    m_currentSource = source;
    CDIBPtr result = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                     source->GetNumColors(), source->GetPalette());
    if (result &&
        RenderVignette(result->GetHeader(), result->GetBits(), source->GetHeader(), source->GetBits(), *params))
        output = result;
    m_currentSource = CDIBPtr();
    // The outside effects were made from this picture: the next one needs its own unless the
    // owner keeps them (the mask and outline depend on the measures alone and stay).
    if (!m_keepCache)
        SetKeepCache(0);
    return output;
}
