#include "edit/develop/DevelopMaskPainter.h"

#include "edit/drawing/CAirBrushTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/MaskOperations.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "imaging/repair/DrawingInstructions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace {

/// The airbrush effect that paints the brush mask.
constexpr int kMaskEffect = 7;

CDIBFactoryRef Factory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

CDIBPtr NewImage(int width, int height, int bits)
{
    try {
        CDIBFactoryRef factory = Factory();
        if (!factory)
            return {};
        CDIBPtr image = bits == 8 ? factory->GetGreyDIB(width, height) : factory->GetDIB(width, height, bits);
        // A new picture from the factory is black already.
        return image.IsValid() && image->GetBits() ? image : CDIBPtr();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

/// Whether a full-mask pass is worth sharing among the cores.
bool SharedAmongCores(int width, int height)
{
    return static_cast<long long>(width) * height >= 1 << 16;
}

/// A recorded fraction in pixels; false for values no picture point can have.
bool ToPixel(float fraction, int side, LONG& out)
{
    if (!std::isfinite(fraction) || fraction < -4.0f || fraction > 5.0f)
        return false;
    out = static_cast<LONG>(std::floor(static_cast<double>(side) * fraction + 0.5));
    return true;
}

void Invert(CDIBPtr& mask)
{
    const int width = mask->GetWidth();
    for (int row = 0; row < mask->GetHeight(); ++row) {
        BYTE* line = mask->GetScanLine(row);
        for (int x = 0; x < width; ++x)
            line[x] = static_cast<BYTE>(255 - line[x]);
    }
}

/// Paints one airbrush text onto the 8-bit mask; false when it does not read or cannot be drawn.
bool PaintAirbrush(const std::u16string& text, CDIBPtr& mask, AirbrushDabPainter& painter)
{
    CAirbrushInstructions stroke;
    if (!stroke.FromText(text))
        return false;
    if (stroke.invert) {
        Invert(mask);
        return true;
    }
    if (!std::isfinite(stroke.size) || !std::isfinite(stroke.softness))
        return false;
    const int width = mask->GetWidth();
    const int height = mask->GetHeight();
    const MaskDabSize size = MaskDabSizeOf(stroke.size, stroke.softness, width, height);
    AirbrushDabSettings dab;
    dab.nib = size.nib;
    dab.feather = size.feather;
    dab.effect = kMaskEffect;
    dab.opacity = 100;
    dab.colour = static_cast<COLORREF>(stroke.colour) & 0xFFFFFF;
    POINT last{0, 0};
    bool any = false;
    for (const InstructionPoint& p : stroke.points) {
        POINT pixel{0, 0};
        if (!ToPixel(p.x, width, pixel.x) || !ToPixel(p.y, height, pixel.y))
            continue;
        // The doubled lone click, and any repeat, was one dab when drawn.
        if (any && pixel.x == last.x && pixel.y == last.y)
            continue;
        if (!painter.Dab(pixel, dab, nullptr))
            return false;
        last = pixel;
        any = true;
    }
    return true;
}

/// Whether the 8-bit mask holds black alone.
bool AllBlack(const CDIB& mask)
{
    const int width = mask.GetWidth();
    const int height = mask.GetHeight();
    std::atomic<bool> lit{false};
#pragma omp parallel for schedule(static) if (SharedAmongCores(width, height))
    for (int row = 0; row < height; ++row) {
        if (lit.load(std::memory_order_relaxed))
            continue;
        const BYTE* line = mask.GetScanLine(row);
        BYTE any = 0;
        for (int x = 0; x < width; ++x)
            any |= line[x];
        if (any != 0)
            lit.store(true, std::memory_order_relaxed);
    }
    return !lit.load();
}

/// Whether an 8-bit picture's levels are its palette's grey levels, as on a new mask.
bool GreyRamp(const CDIB& image)
{
    const RGBQUAD* palette = image.GetPalette();
    if (image.GetBitCount() != 8 || image.GetNumColors() != 256 || !palette)
        return false;
    for (int i = 0; i < 256; ++i)
        if (palette[i].rgbRed != i || palette[i].rgbGreen != i || palette[i].rgbBlue != i)
            return false;
    return true;
}

/// Paints one gradient text over the mask where it is lighter; false when it does not read. A null
/// mask stands for a black one of that size: the gradient's own picture becomes the mask.
bool PaintGradient(const std::u16string& text, bool radial, CDIBPtr& mask, int width, int height)
{
    CGradientInstructions gradient(radial);
    if (!gradient.FromText(text))
        return false;
    const float fractions[8] = {gradient.x0, gradient.y0, gradient.x1, gradient.y1,
                                gradient.x2, gradient.y2, gradient.x3, gradient.y3};
    POINT handles[4];
    for (int i = 0; i < 4; ++i)
        if (!ToPixel(fractions[2 * i], width, handles[i].x) || !ToPixel(fractions[2 * i + 1], height, handles[i].y))
            return false;
    // The mask makers count rows from the bottom.
    const POINT a{handles[0].x, height - handles[0].y};
    const POINT b{handles[1].x, height - handles[1].y};
    const SIZE size{width, height};
    CDIBPtr painted;
    if (gradient.radial) {
        const double axis = std::hypot(static_cast<double>(handles[2].x - handles[3].x),
                                       static_cast<double>(handles[2].y - handles[3].y));
        painted = CreateEllipseMask(size, a, b, axis, gradient.invert, std::clamp(gradient.softness, 0, 100), nullptr,
                                    nullptr);
    } else {
        painted = CreateGradientMask(size, a, b, nullptr, nullptr);
    }
    if (painted.IsValid() && painted->GetBitCount() != 8)
        painted = ConvertDIBPixelFormat(painted, PF_GREY8, nullptr, nullptr, nullptr, 0);
    if (!painted.IsValid() || painted->GetWidth() != width || painted->GetHeight() != height)
        return false;
    // Over black every sample of the gradient is the lighter one.
    if (!mask.IsValid() && GreyRamp(*painted.Get())) {
        mask = painted;
        return true;
    }
    if (!mask.IsValid())
        mask = NewImage(width, height, 8);
    if (!mask.IsValid())
        return false;
    const CDIB& target = *mask.Get();
    const CDIB& source = *painted.Get();
#pragma omp parallel for schedule(static) if (SharedAmongCores(width, height))
    for (int row = 0; row < height; ++row) {
        BYTE* into = target.GetScanLine(row);
        const BYTE* from = source.GetScanLine(row);
        for (int x = 0; x < width; ++x)
            into[x] = std::max(into[x], from[x]);
    }
    return true;
}

/// A new mask: the strokes painted over base, or over black where base is null (a gradient's
/// picture over black is the mask itself).
CDIBPtr PaintStrokes(int kind, const std::vector<std::u16string>& strokes, const CDIBPtr& base, int width, int height)
{
    CDIBPtr mask;
    if (kind == 2 || base.IsValid()) {
        mask = NewImage(width, height, 8);
        if (!mask.IsValid())
            return {};
    }
    if (base.IsValid()) {
        const CDIB& into = *mask.Get();
        const CDIB& from = *base.Get();
        const std::size_t bytes = static_cast<std::size_t>(width);
#pragma omp parallel for schedule(static) if (SharedAmongCores(width, height))
        for (int row = 0; row < height; ++row)
            std::memcpy(into.GetScanLine(row), from.GetScanLine(row), bytes);
    }
    if (kind == 2) {
        // The mask itself takes the dabs.
        AirbrushDabPainter painter;
        painter.Reset(CDIBPtr(), CDIBPtr(), CDIBPtr(), CDIBPtr(), mask);
        for (const std::u16string& text : strokes)
            if (!PaintAirbrush(text, mask, painter))
                return {};
        return mask;
    }
    for (const std::u16string& text : strokes)
        if (!PaintGradient(text, kind == 4, mask, width, height))
            return {};
    return mask.IsValid() ? mask : NewImage(width, height, 8);
}

} // namespace

MaskDabSize MaskDabSizeOf(float size, float softness, int width, int height)
{
    MaskDabSize out;
    const int side = std::max(1, std::min(width, height));
    if (!std::isfinite(size) || !std::isfinite(softness))
        return out;
    const double nib = std::floor((static_cast<double>(width) + height) * size + 0.5);
    out.nib = static_cast<int>(std::clamp(nib, 1.0, static_cast<double>(side)));
    const double feather = std::floor(out.nib * static_cast<double>(softness) + 0.5);
    out.feather = static_cast<int>(std::clamp(feather, 0.0, static_cast<double>(side)));
    return out;
}

CDIBPtr CDevelopStrokePainter::Replay(int kind, const std::vector<std::u16string>& strokes, const CDIBPtr& blackMask)
{
    if (!blackMask.IsValid() || kind < 2 || kind > 4)
        return {};
    // The strokes go on over what the given mask holds already; a black one (as a new mask is)
    // need not be copied.
    const bool black = blackMask->GetBitCount() != 8 || AllBlack(*blackMask.Get());
    return PaintStrokes(kind, strokes, black ? CDIBPtr() : blackMask, blackMask->GetWidth(), blackMask->GetHeight());
}

CDIBPtr CDevelopStrokePainter::ReplayOnBlack(int kind, const std::vector<std::u16string>& strokes, SIZE size)
{
    if (kind < 2 || kind > 4 || size.cx < 1 || size.cy < 1)
        return {};
    return PaintStrokes(kind, strokes, CDIBPtr(), size.cx, size.cy);
}

int RenderAllDevelopMasks(CDevelopParams& settings, int width, int height)
{
    static constexpr MaskTarget kTargets[] = {{2, 2, 3}, {3, 2, 3}, {4, 2, 3}, {2, 3, 3}, {3, 3, 3}, {4, 3, 3}};
    struct Entry {
        MaskTarget target;
        int index;
    };
    std::vector<Entry> brushed, gradients;
    for (const MaskTarget& target : kTargets) {
        AdjustmentLayers* list = GetAdjustmentList(settings, target);
        if (!list || !list->Active)
            continue;
        for (std::size_t i = 0; i < list->entries.size(); ++i) {
            const AdjustmentLayer& entry = list->entries[i];
            if (entry.strokes.empty() || !entry.Enabled || !entry.Active)
                continue;
            (target.kind == 2 ? brushed : gradients).push_back({target, static_cast<int>(i)});
        }
    }
    CDevelopStrokePainter painter;
    const SIZE size{width, height};
    std::atomic<int> failed{0};
    // A brushed mask takes its dabs one after another on one core, so the brushed entries are
    // painted side by side, each on a core of its own; a gradient shares its rows among the cores.
    std::exception_ptr thrown;
    const int count = static_cast<int>(brushed.size());
#pragma omp parallel for schedule(dynamic, 1) if (count > 1 && SharedAmongCores(width, height))
    for (int k = 0; k < count; ++k) {
        try {
            if (!RebuildDevelopMask(painter, brushed[static_cast<std::size_t>(k)].index, settings, size,
                                    brushed[static_cast<std::size_t>(k)].target))
                ++failed;
        } catch (...) {
#pragma omp critical(DevelopMaskThrown)
            if (!thrown)
                thrown = std::current_exception();
        }
    }
    if (thrown)
        std::rethrow_exception(thrown);
    for (const Entry& entry : gradients)
        if (!RebuildDevelopMask(painter, entry.index, settings, size, entry.target))
            ++failed;
    return failed.load();
}
