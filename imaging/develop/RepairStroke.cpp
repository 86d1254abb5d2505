/*
 * Replays recorded repair strokes on a picture and works out how much more of a picture such
 * strokes need. Both entry points read a stroke from text, turn its fractions of the layout into
 * pixels and send them through the same StrokeMapper, so the grown rectangle and the painting use
 * the same geometry. Painting stamps a brush tip along the points into a grey mask as large as the
 * picture. Depending on the stroke's mode, that mask then guides either the healing brush or a
 * plain clone.
 */
#include "imaging/develop/RepairStroke.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"
#include "imaging/repair/DrawingInstructions.h"
#include "imaging/repair/RepairBrush.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The mode value that selects healing; other modes clone.
constexpr int kHealTool = 11;

/// A fraction of the layout picture in pixels, truncated after adding a half.
POINT LayoutPixel(const InstructionPoint& p, SIZE layout)
{
    // For a side of 1000, a fraction of 0.25 gives 250.5 and so 250. Infinite or undefined values
    // become 0 and huge ones are held to ten million, because converting a double that does not
    // fit a LONG is undefined.
    auto pixel = [](double fraction, LONG side) {
        const double v = side * fraction + 0.5;
        return static_cast<LONG>(std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0.0);
    };
    return POINT{pixel(p.x, layout.cx), pixel(p.y, layout.cy)};
}

/// Maps layout points onto the working picture: through the settings' geometry, scaled when the
/// developed size is not the picture's.
class StrokeMapper {
public:
    // Keeps two mappers, one with the crop and one without, and picks the one whose final size
    // fits the working picture. The crop is switched off in the copied settings before the second
    // mapper computes its sizes.
    StrokeMapper(const RepairStrokeLayout& layout, SIZE working)
        : m_mapper(layout.mapping, layout.layoutSize, layout.orientation, layout.mirrored),
          m_withoutCrop(layout.mapping ? *layout.mapping : CDevelopParams(0)),
          m_uncropped(&m_withoutCrop, layout.layoutSize, layout.orientation, layout.mirrored)
    {
        m_mapper.ComputeSizes();
        m_withoutCrop.Crop.Active = 0;
        m_uncropped.ComputeSizes();
        // When the picture is only a region of a larger developed one, sizes are compared with the
        // whole, and regionOffset later moves the points into the region.
        if (layout.developedSize.cx > 0 && layout.developedSize.cy > 0)
            working = layout.developedSize;
        m_offset = layout.regionOffset;
        const SIZE developed = m_mapper.GetFinalSize();
        // A picture repaired before its crop: the points go through every step but the crop.
        m_beforeCrop = !SameSize(developed, working) && SameSize(m_uncropped.GetFinalSize(), working);
        const SIZE from = m_beforeCrop ? m_uncropped.GetFinalSize() : developed;
        // A developed width of 4000 for a working width of 2000 gives 0.5; an empty size falls
        // back to 1.
        m_scaleX = from.cx > 0 ? static_cast<double>(working.cx) / from.cx : 1.0;
        m_scaleY = from.cy > 0 ? static_cast<double>(working.cy) / from.cy : 1.0;
        m_active = layout.mapping != nullptr;
    }
    POINT Map(POINT p) const
    {
        // Without settings to map through, layout pixels are used as they are, apart from the
        // region's corner.
        if (!m_active)
            return POINT{p.x - m_offset.x, p.y - m_offset.y};
        POINT out{};
        (m_beforeCrop ? m_uncropped : m_mapper).MapToOutput(p, &out);
        // Scaled and rounded in the whole picture first, then moved: 1001 at 0.5 rounds to 501,
        // and an offset of 300 leaves 201.
        return POINT{static_cast<LONG>(std::lround(out.x * m_scaleX)) - m_offset.x,
                     static_cast<LONG>(std::lround(out.y * m_scaleY)) - m_offset.y};
    }
    // The horizontal factor alone; it scales the brush size.
    double Scale() const { return m_active ? m_scaleX : 1.0; }

private:
    static bool SameSize(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }
    DevelopGeometryMapper m_mapper;
    CDevelopParams m_withoutCrop;
    DevelopGeometryMapper m_uncropped;
    POINT m_offset{};
    bool m_beforeCrop = false;
    bool m_active = false;
    double m_scaleX = 1.0, m_scaleY = 1.0;
};

/// Stamps the tip at every point: white through the tip's coverage, the tip's centre on the point.
void StampMask(const CDIBPtr& mask, const CDIBPtr& tip, const std::vector<POINT>& points)
{
    // A tip of side 5 reaches from 2 pixels before the point to 2 after it. Parts beyond the mask
    // are skipped.
    const int side = tip->GetWidth(), half = side / 2;
    const int w = mask->GetWidth(), h = mask->GetHeight();
    for (const POINT& p : points)
        for (int ty = 0; ty < side; ++ty) {
            const int y = p.y - half + ty;
            if (y < 0 || y >= h)
                continue;
            const BYTE* t = tip->GetScanLine(side - 1 - ty);
            // Points count rows from the top while scan lines count from the bottom, hence the
            // flipped index.
            BYTE* m = mask->GetScanLine(h - 1 - y);
            for (int tx = 0; tx < side; ++tx) {
                const int x = p.x - half + tx;
                if (x < 0 || x >= w || t[tx] == 0)
                    continue;
                // Each stamp covers a share of what is still uncovered, so overlaps build up
                // without passing 255: 128 over 128 gives 128 + 127 * 128 / 255 = 191.
                m[x] = static_cast<BYTE>(m[x] + (255 - m[x]) * t[tx] / 255);
            }
        }
}

/// Copies the area moved by offset onto the rectangle through the mask. False when no pixel of the
/// rectangle has its source on the picture.
bool CloneThroughMask(const CDIBPtr& image, const CDIBPtr& mask, const RECT& rect, POINT offset)
{
    // Depths of 16 and 64 bits hold 16-bit channels, one and four of them; the others hold a byte
    // per channel. The mask must be as large as the image, as both are indexed by the same x and
    // y.
    const int bits = image->GetBitCount();
    const bool wide = bits == 16 || bits == 64;
    const int channels = bits / (wide ? 16 : 8);
    const int w = image->GetWidth(), h = image->GetHeight();
    // Read from a copy, because source and target areas may overlap and pixels already written
    // would otherwise be cloned again.
    const CDIBPtr from = CDIBFactory::Acquire()->CopyDIB(image);
    if (!from.IsValid())
        return false;
    bool any = false;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const int sy = y + offset.y;
        if (sy < 0 || sy >= h)
            continue;
        const BYTE* m = mask->GetScanLine(h - 1 - y);
        BYTE* to = image->GetScanLine(h - 1 - y);
        const BYTE* src = from->GetScanLine(h - 1 - sy);
        for (int x = rect.left; x < rect.right; ++x) {
            const int sx = x + offset.x;
            const int a = m[x];
            if (sx < 0 || sx >= w || a == 0)
                continue;
            any = true;
            // A weighted mean, rounded by the added 127: source 200, target 100 and mask 128 give
            // (25600 + 12700 + 127) / 255 = 150. The largest 16-bit product, 65535 * 255, still
            // fits an int.
            for (int c = 0; c < channels; ++c) {
                if (wide) {
                    auto* d = reinterpret_cast<std::uint16_t*>(to) + static_cast<std::size_t>(x) * channels + c;
                    const auto s = reinterpret_cast<const std::uint16_t*>(src)[static_cast<std::size_t>(sx) * channels + c];
                    *d = static_cast<std::uint16_t>((s * a + *d * (255 - a) + 127) / 255);
                } else {
                    BYTE* d = to + static_cast<std::size_t>(x) * channels + c;
                    const BYTE s = src[static_cast<std::size_t>(sx) * channels + c];
                    *d = static_cast<BYTE>((s * a + *d * (255 - a) + 127) / 255);
                }
            }
        }
    }
    return any;
}

} // namespace

// Returns 1 when the stroke was applied, 0 when there was nothing to apply, and -1 for an
// unsupported picture or a failed step. The image is replaced only together with a 1.
int ApplyDevelopRepairStroke(CDIBPtr& image, const std::u16string& stroke, const RepairStrokeLayout& layout)
{
    if (!image.IsValid())
        return -1;
    const int bits = image->GetBitCount();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
        return -1;
    CRepairToolInstructions instructions;
    if (!instructions.FromText(stroke) || instructions.points.empty())
        return 0;
    const SIZE layoutSize = layout.layoutSize;
    const int w = image->GetWidth(), h = image->GetHeight();
    if (layoutSize.cx <= 0 || layoutSize.cy <= 0 || w <= 0 || h <= 0)
        return 0;
    const StrokeMapper mapper(layout, SIZE{w, h});

    const POINT source = mapper.Map(LayoutPixel(instructions.source, layoutSize));
    const POINT destination = mapper.Map(LayoutPixel(instructions.start, layoutSize));
    // The brush size is a fraction of width plus height: 3000 x 2000 with size 0.01 gives 50
    // pixels, or 25 at a scale of 0.5.
    const double brush = (static_cast<double>(layoutSize.cx) + layoutSize.cy) * instructions.size * mapper.Scale();
    const double feather = brush * instructions.softness;
    // Finiteness is tested by itself because an undefined value would pass both comparisons.
    if (!std::isfinite(brush) || !std::isfinite(feather) || brush < 1.0 || brush > 4.0 * (w + h))
        return 0;
    const int B = static_cast<int>(brush + 0.5);
    const int R = std::clamp(static_cast<int>(feather + 0.5), 0, B);

    std::vector<POINT> points;
    // Starts inverted so that the first point sets all four edges. Right and bottom are exclusive,
    // hence the added 1 below.
    RECT bounds{w, h, 0, 0};
    for (const InstructionPoint& p : instructions.points) {
        const POINT q = mapper.Map(LayoutPixel(p, layoutSize));
        // A point off the picture is dropped whole, even where its tip would have reached in.
        if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h)
            continue;
        points.push_back(q);
        bounds.left = std::min<LONG>(bounds.left, q.x);
        bounds.top = std::min<LONG>(bounds.top, q.y);
        bounds.right = std::max<LONG>(bounds.right, q.x + 1);
        bounds.bottom = std::max<LONG>(bounds.bottom, q.y + 1);
    }
    if (points.empty())
        return 0;
    const int grow = B + R;
    RECT rect{std::max<LONG>(0, bounds.left - grow), std::max<LONG>(0, bounds.top - grow),
              std::min<LONG>(w, bounds.right + grow), std::min<LONG>(h, bounds.bottom + grow)};

    // The tip is never wider than the picture's shorter side.
    const int n = std::min(w, h);
    BrushDabCache tips;
    CDIBPtr tip;
    tips.GetDab(tip, std::min(n, B), std::min(n, R), 8);
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(w, h);
    if (!tip.IsValid() || !mask.IsValid())
        return -1;
    // StampMask adds to what the mask already holds, so it has to start at zero.
    for (int y = 0; y < h; ++y)
        std::fill_n(mask->GetScanLine(y), w, BYTE{0});
    StampMask(mask, tip, points);
    const POINT offset{source.x - destination.x, source.y - destination.y};

    if (instructions.mode == kHealTool) {
        if (bits != 24 && bits != 64)
            return -1;
        CRepairBrushParams params;
        params.StrokeMask = mask;
        params.BrushSize = B;
        params.Feather = R;
        // Rectangle and offset are passed by address and must stay alive until Apply has returned.
        params.StrokeRect = &rect;
        params.SourceOffset = &offset;
        params.StrokePoints = points;
        params.progress = layout.progress;
        params.progressUser = layout.progressUser;
        // Computed here just for its ok flag, so a stroke without usable areas counts as nothing
        // to do rather than as a failure.
        const StrokeRects rects = ComputeStrokeRects(rect, offset, w, h);
        if (!rects.ok)
            return 0;
        CRepairBrush brushFilter;
        CDIBPtr healed;
        healed = brushFilter.Apply(healed, image, params);
        if (!healed.IsValid())
            return -1;
        image = healed;
        return 1;
    }
    // The clone is made on a copy, so a stroke with no source on the picture leaves the caller's
    // image as it was.
    CDIBPtr cloned = CDIBFactory::Acquire()->CopyDIB(image);
    if (!cloned.IsValid())
        return -1;
    if (!CloneThroughMask(cloned, mask, rect, offset))
        return 0;
    image = cloned;
    return 1;
}

// For each stroke whose painted area meets rect, adds that area and the area it clones from.
// Unreadable strokes and those with an unusable size are passed over. The result is not clipped to
// the picture.
RECT GrowRectByRepairStrokes(const RECT& rect, const std::u16string* strokes, std::size_t count,
                             const RepairStrokeLayout& layout)
{
    const SIZE layoutSize = layout.layoutSize;
    if (!strokes || layoutSize.cx <= 0 || layoutSize.cy <= 0)
        return rect;
    // The mapper below needs the developed size as its working size, so a separate geometry mapper
    // finds it first.
    DevelopGeometryMapper probe(layout.mapping, layoutSize, layout.orientation, layout.mirrored);
    probe.ComputeSizes();
    const SIZE developed = layout.mapping ? probe.GetFinalSize() : layoutSize;
    const StrokeMapper mapper(layout, developed);
    RECT grown = rect;
    for (std::size_t i = 0; i < count; ++i) {
        CRepairToolInstructions instructions;
        if (!instructions.FromText(strokes[i]) || instructions.points.empty())
            continue;
        const double brush = (static_cast<double>(layoutSize.cx) + layoutSize.cy) * instructions.size * mapper.Scale();
        // Brush plus feather, as in the painting: a brush of 20 with softness 0.5 reaches 30, and
        // the conversion below makes it 31 to leave a spare pixel.
        const double reach = brush * (1.0 + instructions.softness);
        if (!std::isfinite(reach) || reach < 0.0 || reach > 4.0 * (developed.cx + developed.cy))
            continue;
        const LONG grow = static_cast<LONG>(reach + 1.5);
        RECT painted{std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min(),
                     std::numeric_limits<LONG>::min()};
        for (const InstructionPoint& p : instructions.points) {
            const POINT q = mapper.Map(LayoutPixel(p, layoutSize));
            painted.left = std::min(painted.left, q.x - grow);
            painted.top = std::min(painted.top, q.y - grow);
            painted.right = std::max(painted.right, q.x + grow + 1);
            painted.bottom = std::max(painted.bottom, q.y + grow + 1);
        }
        if (painted.right <= rect.left || painted.left >= rect.right || painted.bottom <= rect.top ||
            painted.top >= rect.bottom)
            continue;
        const POINT source = mapper.Map(LayoutPixel(instructions.source, layoutSize));
        const POINT destination = mapper.Map(LayoutPixel(instructions.start, layoutSize));
        const LONG dx = source.x - destination.x, dy = source.y - destination.y;
        // An area painted from 100 to 160 with dx -80 pulls the left edge to 20; the painted area
        // itself stays included as well.
        grown.left = std::min({grown.left, painted.left, painted.left + dx});
        grown.top = std::min({grown.top, painted.top, painted.top + dy});
        grown.right = std::max({grown.right, painted.right, painted.right + dx});
        grown.bottom = std::max({grown.bottom, painted.bottom, painted.bottom + dy});
    }
    return grown;
}
