/*
 * Stamps text or a watermark picture onto the input. Both runners place their layer in a reference
 * size, taken from the context or else from the input, and then scale it to the input, so a
 * reduced preview and the full picture agree. The text runner fills a TextLayerDesc and leaves the
 * drawing to TextLayerRenderer. The picture runner goes from PlaceImageOverlay to
 * KeepOverlayInside, scales the edges, prepares colour and mask at that size and composites them.
 */
#include "batch/runners/CBatchFilterOverlay.h"

#include "batch/runners/TextLayer.h"
#include "batch/settings/CBatchImageOverlay.h"
#include "batch/settings/CBatchTextOverlay.h"
#include "imaging/CDIB.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/WatermarkLayer.h"
#include "platform/base/WinMath.h"

#include <algorithm>

namespace {

constexpr int kOverlayRgb8 = 40;
constexpr int kOverlayRgb16 = 48;
constexpr int kOverlayGrey16 = 80;
// Watermarks beyond this side are refused rather than allocated.
constexpr int kOverlayLargestSide = 30000;

// Returns the same handle when the format already fits and converts otherwise. An empty result
// means either an empty input or a failed conversion.
CDIBPtr OverlayFormat(const CDIBPtr& image, int format)
{
    if (!image.IsValid())
        return {};
    if (image->GetPixelFormat() == format)
        return image;
    return ConvertDIBPixelFormat(image, format, nullptr, nullptr, nullptr, 0);
}

bool FitsOverlay(SIZE size)
{
    return size.cx > 0 && size.cy > 0 && size.cx <= kOverlayLargestSide && size.cy <= kOverlayLargestSide;
}

// Finds one edge of the watermark along one axis and reports through fromFar whether it is the
// right or bottom edge. The options run in order from first: distance from the near side, distance
// from the far side, percent from the near side, percent from the far side. With a whole of 1000,
// a value of 10 gives 10, 990, 100 and 900.
int EdgeOffset(int option, int value, int whole, int length, int first, int last, int centered, bool& fromFar)
{
    fromFar = false;
    // Centring needs the watermark's own length: 1000 wide with a length of 200 starts at 500 -
    // 100 = 400.
    if (option == centered)
        return whole / 2 - length / 2;
    if (option == first)
        return value;
    if (option == first + 1) {
        fromFar = true;
        return whole - value;
    }
    if (option == last - 1)
        return static_cast<int>(value / 100.0 * whole + 0.5);
    if (option == last) {
        fromFar = true;
        return static_cast<int>((100 - value) / 100.0 * whole + 0.5);
    }
    // An option outside the known range is read as a plain distance from the near side.
    return value;
}

} // namespace

int CBatchFilterTextOverlay::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                                   CBatchProOperation* settings)
{
    auto* overlay = dynamic_cast<CBatchTextOverlay*>(settings);
    if (!input.IsValid() || overlay == nullptr)
        return 0;
    const SIZE size{input->GetWidth(), input->GetHeight()};
    const SIZE reference = context.reference.cx > 0 && context.reference.cy > 0 ? context.reference : size;
    TextLayerDesc desc;
    // The description is reset before it is filled, so no field holds a stray value if filling
    // leaves it alone.
    InitTextLayerDesc(desc);
    FillTextLayerDesc(*overlay, desc, reference, size, context.entry, context.options);
    // No text cache from file to file.
    TextLayerRenderer renderer;
    CDIBPtr result;
    if (renderer.Composite(input, result, desc) != 1 || !result.IsValid())
        return 0;
    output = result;
    return 1;
}

RECT PlaceImageOverlay(const CBatchImageOverlay& settings, SIZE picture, SIZE reference)
{
    const CBatchImageOverlayMisc& misc = settings.Misc;
    RECT r{};
    bool fromRight = false;
    bool fromBottom = false;
    // The two axes use different option numbers, 2 to 5 across and 6 to 9 down, but share 1 for
    // centred.
    const int x = EdgeOffset(misc.HorizontalOption, misc.HorizontalValue, reference.cx, picture.cx, 2, 5, 1, fromRight);
    const int y = EdgeOffset(misc.VerticalOption, misc.VerticalValue, reference.cy, picture.cy, 6, 9, 1, fromBottom);
    // The offset names the far edge here, so the near edge is found by going back the picture's
    // width. An offset of 990 and a width of 200 give 790..990.
    if (fromRight) {
        r.right = x;
        r.left = x - picture.cx;
    } else {
        r.left = x;
        r.right = x + picture.cx;
    }
    if (fromBottom) {
        r.bottom = y;
        r.top = y - picture.cy;
    } else {
        r.top = y;
        r.bottom = y + picture.cy;
    }
    return r;
}

RECT KeepOverlayInside(RECT r, SIZE reference)
{
    // The size is taken before any edge moves, and each correction restores the far edge from it,
    // so the rectangle keeps its width and height.
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (r.left < 0) {
        r.left = 0;
        r.right = w;
    }
    // A watermark wider than the reference starts at 0 and runs over the far side: 300 wide in 200
    // gives 0..300. Without the lower bound of 0 this step would undo the correction of the left
    // edge.
    if (r.right > reference.cx - 1) {
        r.left = std::max(0, reference.cx - w);
        r.right = r.left + w;
    }
    if (r.top < 0) {
        r.top = 0;
        r.bottom = h;
    }
    // Follows the same pattern downward. A bottom edge equal to the reference height also enters
    // this branch and comes out unchanged.
    if (r.bottom > reference.cy - 1) {
        r.top = std::max(0, reference.cy - h);
        r.bottom = r.top + h;
    }
    return r;
}

int CBatchFilterImageOverlay::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                                    CBatchProOperation* settings)
{
    auto* overlay = dynamic_cast<CBatchImageOverlay*>(settings);
    if (!input.IsValid())
        return 0;
    m_scaleNumerator = context.scaleNumerator;
    m_scaleDenominator = context.scaleDenominator;
    if (overlay == nullptr)
        return 0;
    const CDIBPtr picture = overlay->Image.GetImage();
    // Without a loaded picture there is nothing to stamp: no output, so the step counts as failed.
    if (!picture.IsValid())
        return 1;
    const CBatchImageOverlayMisc& misc = overlay->Misc;
    // A width and height set by the user count when both are positive; otherwise the picture's own
    // size is used.
    const SIZE wanted = misc.Width > 0 && misc.Height > 0 ? SIZE{misc.Width, misc.Height}
                                                          : SIZE{picture->GetWidth(), picture->GetHeight()};
    // Tested before placing, and again on the scaled layer, because an input larger than the
    // reference can push an acceptable size over the limit.
    if (!FitsOverlay(wanted))
        return 0;
    const CDIBPtr alpha = overlay->Image.GetAlphaImage();

    const SIZE size{input->GetWidth(), input->GetHeight()};
    const SIZE reference = context.reference.cx > 0 && context.reference.cy > 0 ? context.reference : size;
    RECT r = KeepOverlayInside(PlaceImageOverlay(*overlay, wanted, reference), reference);
    // The four edges are scaled, not position and size. With a reference of 4000 and an input 1000
    // wide, 400..1200 becomes 100..300. The reference is positive at this point, so there is no
    // division by zero.
    r.left = MulDiv(r.left, size.cx, reference.cx);
    r.right = MulDiv(r.right, size.cx, reference.cx);
    r.top = MulDiv(r.top, size.cy, reference.cy);
    r.bottom = MulDiv(r.bottom, size.cy, reference.cy);

    // From here on a failure leaves the output empty. The input is read again below, so the two
    // arguments must be different handles.
    output = CDIBPtr();
    const SIZE layerSize{r.right - r.left, r.bottom - r.top};
    // The layer is made from the picture as loaded, as the edit mode's watermark makes it: one
    // scaling, and the transparent colour cut before it.
    const CBatchImageOverlayImage& image = overlay->Image;
    CDIBPtr colour, mask;
    // The cast keeps the low eight bits of each component, so the key is always a valid colour.
    const COLORREF key = RGB(static_cast<BYTE>(image.red), static_cast<BYTE>(image.green), static_cast<BYTE>(image.blue));
    if (!FitsOverlay(layerSize) || !PrepareWatermarkLayer(picture, alpha, image.ApplyAlphaChannel != 0,
                                                          image.ApplyTransparency != 0, key, layerSize, false, colour, mask))
        return 0;
    CDIBPtr base = input;
    // A 16-bit base keeps its depth and the layer is brought up to it. A base in another format
    // than 24-bit is converted, and the result is then 24-bit as well.
    if (base->GetPixelFormat() == kOverlayRgb16) {
        colour = OverlayFormat(colour, kOverlayRgb16);
        mask = mask.IsValid() ? OverlayFormat(mask, kOverlayGrey16) : CDIBPtr();
    } else if (base->GetPixelFormat() != kOverlayRgb8) {
        base = OverlayFormat(base, kOverlayRgb8);
    }
    if (!base.IsValid() || !colour.IsValid())
        return 0;
    LayerBlendParams params;
    params.X = r.left;
    params.Y = r.top;
    params.Mode = misc.BlendingMode;
    // Opacity is a percentage; a stored value outside 0..100 is pulled to the nearer end.
    params.Opacity = std::clamp<int>(misc.Opacity, 0, 100);
    // A failed copy leaves the output empty.
    output = CompositeDIB(base, CDIBPtr(), colour, mask, &params, context.progress, context.progressUser);
    return 1;
}
