/*
 * Draws a text block with an optional box, shadows, bevels and effects onto a picture.
 * FillTextLayerDesc lays the text out in the reference size and then scales it to the input,
 * giving a TextLayerDesc in input pixels. TextLayerRenderer::Composite blends from back to front:
 * box shadow, box, text shadow, text. Each layer is a colour picture plus a grey mask, and the
 * mask carries the shape. The renderer keeps the last text colour, mask and bevel blur and
 * compares descriptions to decide what must be drawn again.
 */
#include "batch/runners/TextLayer.h"

#include "batch/settings/CBatchTextOverlay.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "filemodel/MetadataTemplate.h"
#include "imaging/CDIB.h"
#include "imaging/SurfaceDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/RotateDIB.h"
#include "imaging/filters/blur/CBlinds.h"
#include "imaging/filters/blur/CDauber.h"
#include "imaging/filters/blur/CEmboss.h"
#include "imaging/filters/blur/CFurryEdges.h"
#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/CRipple.h"
#include "imaging/filters/blur/CScatteredTiles.h"
#include "imaging/filters/blur/CShift.h"
#include "imaging/filters/blur/CSpread.h"
#include "imaging/filters/blur/CSwirl.h"
#include "imaging/filters/blur/CWeave.h"
#include "imaging/params/ArtisticParams.h"
#include "imaging/params/EffectsParams.h"
#include "imaging/params/GeometryParams.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "platform/base/WinMath.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace {

constexpr int kTextRgb8 = 40;
constexpr int kTextRgb16 = 48;
constexpr int kTextGrey8 = 72;
constexpr int kTextGrey16 = 80;
// Surfaces beyond this side are refused rather than allocated.
constexpr int kTextLargestSide = 30000;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int BoxWidth(const RECT& r)
{
    return r.right - r.left;
}
int BoxHeight(const RECT& r)
{
    return r.bottom - r.top;
}

int RoundUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}
// Differs from RoundUp for negative halves: -2.5 gives -3, so shadow offsets to opposite sides
// stay the same length.
int TextRoundHalfAway(double value)
{
    return static_cast<int>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

COLORREF TextRgb(int red, int green, int blue)
{
    // Red lies in the low byte, so 255, 128, 0 becomes 0x0080FF. Components are masked, not
    // clamped: 256 would wrap to 0.
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

QColor ToColor(COLORREF c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QColor Grey(int level)
{
    // Callers turn a percentage into a level without checking it, so an opacity above 100 is
    // stopped at white here.
    const int v = std::clamp(level, 0, 255);
    return QColor(v, v, v);
}

QFont MakeFont(const TextLayerDesc& desc)
{
    // An empty face name falls back to a fixed family. The height is set in pixels and held to at
    // least 1, because Qt rejects a pixel size of zero or less.
    QFont font(desc.faceName.empty() ? QStringLiteral("DejaVu Sans") : QString::fromStdU16String(desc.faceName));
    font.setPixelSize(std::clamp(desc.fontHeight, 1, kTextLargestSide));
    font.setBold(desc.bold != 0);
    font.setItalic(desc.italic != 0);
    font.setUnderline(desc.underline != 0);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int HorizontalFlag(int horizontal)
{
    return horizontal == 1 ? Qt::AlignHCenter : horizontal == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

/// The alignment code with "none" read as top left.
int Alignment(const TextLayerDesc& desc)
{
    // The low two bits hold the horizontal place (0 left, 1 centre, 2 right) and the next two the
    // vertical one (0 top, 4 middle, 8 bottom), so 9 is bottom centre.
    return desc.alignment < 0 ? 0 : desc.alignment & 0x0F;
}

/// The alignment as drawn on the unturned surface of a turned text.
int TurnedAlignment(int code, double angle)
{
    if (angle == 0.0)
        return code;
    // The text is drawn level and the surface is turned afterwards, so the wanted place has to be
    // turned back first. Bottom left is code 8; for a positive angle it is drawn at 2 + 8 = 10,
    // bottom right, and the quarter turn carries it to bottom left.
    const int horizontal = code & 3;
    const int vertical = code & 12;
    const int fromVertical = vertical == 0 ? 0 : vertical == 4 ? 1 : 2; // top, middle, bottom
    if (angle > 0) {
        // left to bottom, right to top, top to left, bottom to right
        const int newHorizontal = fromVertical;
        const int newVertical = horizontal == 0 ? 8 : horizontal == 1 ? 4 : 0;
        return newHorizontal | newVertical;
    }
    // right to bottom, left to top, top to right, bottom to left
    const int newHorizontal = fromVertical == 0 ? 2 : fromVertical == 1 ? 1 : 0;
    const int newVertical = horizontal == 2 ? 8 : horizontal == 1 ? 4 : 0;
    return newHorizontal | newVertical;
}

QImage Surface(int w, int h, const QColor& background)
{
    // A null image tells the caller to give up. It also comes back when Qt cannot allocate the
    // pixels, which is why the surface is tested before it is filled.
    if (w <= 0 || h <= 0 || w > kTextLargestSide || h > kTextLargestSide)
        return {};
    QImage surface(w, h, QImage::Format_RGB888);
    if (!surface.isNull())
        surface.fill(background);
    return surface;
}

// A picture already in the wanted format comes back as the same handle, with no copy made here.
// Code that goes on to change pixels must therefore start from TextCopy if the source is to stay
// intact.
CDIBPtr TextFormat(const CDIBPtr& image, int format)
{
    if (!image.IsValid())
        return {};
    if (image->GetPixelFormat() == format)
        return image;
    return ConvertDIBPixelFormat(image, format, nullptr, nullptr, nullptr, 0);
}

CDIBPtr TextCopy(const CDIBPtr& image)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    return factory && image.IsValid() ? factory->CopyDIB(image) : CDIBPtr();
}

/// Blends a 24-bit layer through its grey mask into the base, widening both for a base of 16 bits
/// a channel.
bool BlendOnto(const CDIBPtr& base, const CDIBPtr& layer, const CDIBPtr& mask, int x, int y, int mode, int opacity)
{
    // The mask is not tested with the other two, because a layer may be blended without one.
    if (!base.IsValid() || !layer.IsValid())
        return false;
    CDIBPtr colour = layer;
    CDIBPtr alpha = mask;
    if (base->GetPixelFormat() == kTextRgb16) {
        colour = TextFormat(layer, kTextRgb16);
        alpha = mask.IsValid() ? TextFormat(mask, kTextGrey16) : CDIBPtr();
        // A mask that was given but could not be converted refuses the blend; going on would stamp
        // the whole rectangle without its shape.
        if (!colour.IsValid() || (mask.IsValid() && !alpha.IsValid()))
            return false;
    } else {
        colour = TextFormat(layer, kTextRgb8);
        alpha = mask.IsValid() ? TextFormat(mask, kTextGrey8) : CDIBPtr();
        if (!colour.IsValid() || (mask.IsValid() && !alpha.IsValid()))
            return false;
    }
    LayerBlendParams params;
    params.X = x;
    params.Y = y;
    params.Mode = mode;
    params.Opacity = std::clamp(opacity, 0, 100);
    // Writes into the base itself; success is the value 1 and nothing else.
    return BlendLayerDIB(base, CDIBPtr(), colour, alpha, &params, nullptr, nullptr) == 1;
}

// A negative radius counts as 0. An empty result stands for an empty input or a failed filter.
CDIBPtr Blur(const CDIBPtr& image, int radius)
{
    if (!image.IsValid())
        return {};
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = static_cast<float>(std::max(radius, 0));
    CDIBPtr result;
    return blur.Apply(result, image, params);
}

/// The size parameter of an effect kind: p1 for dauber, blur, ripple (and ripple's p2) and for
/// an unknown kind.
void ScaleEffectSize(TextLayerEffect& effect, double factor)
{
    // The sizes of these kinds are relative and grow with the text or box; the other kinds keep
    // their parameters as set. With a factor of 2.5, a blur strength of 10 becomes 25.
    const bool sized = effect.kind == 0 || effect.kind == 2 || effect.kind == 5 || effect.kind < 0 || effect.kind > 10;
    if (!sized)
        return;
    effect.p1 = RoundUp(effect.p1 * factor);
    if (effect.kind == 5)
        effect.p2 = RoundUp(effect.p2 * factor);
}

// Turns an angle and a distance into an offset. The angle runs anticlockwise from the right and y
// grows downward, hence the minus sign: distance 10 at 315 degrees gives 7, 7, to the lower right.
// The offset is still unscaled; FillTextLayerDesc multiplies it later.
void FillShadow(TextLayerShadow& shadow, const CBatchOverlayShadow& settings)
{
    const double theta = settings.angle * std::numbers::pi / 180.0;
    shadow.enabled = settings.enabled;
    shadow.dx = TextRoundHalfAway(settings.distance * std::cos(theta));
    shadow.dy = TextRoundHalfAway(-settings.distance * std::sin(theta));
    shadow.opacity = settings.opacity;
    shadow.blur = settings.blur;
}

void FillBevel(TextLayerBevel& bevel, const CBatchOverlayBevel& settings)
{
    bevel.enabled = settings.enabled;
    bevel.angle = settings.angle;
    bevel.elevation = settings.elevation;
    bevel.strength = settings.strength;
    bevel.width = settings.bevel;
}

void FillEffect(TextLayerEffect& effect, const CBatchOverlayEffects& settings)
{
    // Starting from a fresh effect clears p1 to p4, so a kind that sets one parameter carries
    // nothing over from the kind before it.
    effect = TextLayerEffect{};
    effect.enabled = settings.enabled;
    const int option = settings.option;
    // Options count from 1 and kinds from 0, so option 3 is kind 2. Any other option becomes -1,
    // for which ApplyOverlayEffect returns nothing and the callers keep the layer without effect.
    effect.kind = option >= 1 && option <= 11 ? option - 1 : -1;
    switch (effect.kind) {
    case 0:
        effect.p1 = settings.Dauber.Value(u"intensity");
        effect.p2 = settings.Dauber.Value(u"frequency");
        break;
    case 1:
        effect.p1 = settings.Tiles.Value(u"size");
        effect.p2 = settings.Tiles.Value(u"scatter");
        break;
    case 2: effect.p1 = settings.Blur.Value(u"strength"); break;
    case 3: effect.p1 = settings.Spread.Value(u"distance"); break;
    case 4:
        effect.p1 = settings.FurryEdges.Value(u"frequency");
        effect.p2 = settings.FurryEdges.Value(u"length");
        effect.p3 = settings.FurryEdges.Value(u"angle");
        effect.p4 = settings.FurryEdges.Value(u"outline");
        break;
    case 5:
        effect.p1 = settings.Ripple.Value(u"amplitude");
        effect.p2 = settings.Ripple.Value(u"wavelength");
        break;
    case 6:
        effect.p1 = settings.Shift.Value(u"amount");
        effect.p2 = settings.Shift.Value(u"width");
        effect.p3 = settings.Shift.Value(u"angle");
        break;
    case 7: effect.p1 = settings.Swirl.Value(u"strength"); break;
    case 8:
        effect.p1 = settings.Stripes.Value(u"width");
        effect.p2 = settings.Stripes.Value(u"opacity");
        effect.p3 = settings.Stripes.Value(u"angle");
        break;
    case 9:
        effect.p1 = settings.Pixelate.Value(u"width");
        effect.p2 = settings.Pixelate.Value(u"height");
        effect.p3 = settings.Pixelate.Value(u"square");
        break;
    case 10:
        effect.p1 = settings.Weave.Value(u"strip");
        effect.p2 = settings.Weave.Value(u"gap");
        break;
    default: break;
    }
}

/// An edge's position for its location option: horizontal edges take options 2 to 5 over the
/// width, vertical ones 6 to 9 over the height; automatic keeps the start value and any other
/// option gives the value itself.
int EdgeFromOption(int option, int value, int whole, bool horizontal, int automatic)
{
    if (option == 1)
        return automatic;
    // Over a width of 800, option 3 with 50 gives 750, option 4 with 25 gives 200 and option 5
    // with 25 gives 600. Height uses the same steps starting from 6.
    const int first = horizontal ? 2 : 6;
    if (option == first + 1)
        return whole - value;
    if (option == first + 2)
        return static_cast<int>(value / 100.0 * whole + 0.5);
    if (option == first + 3)
        return static_cast<int>((100 - value) / 100.0 * whole + 0.5);
    return value;
}

} // namespace

// Both ties must list the same fields in the same order. A field added to the struct but not here
// would let RenderText reuse a picture drawn with the old value.
bool TextLayerEffect::Equals(const TextLayerEffect& o) const
{
    return std::tie(enabled, kind, p1, p2, p3, p4) == std::tie(o.enabled, o.kind, o.p1, o.p2, o.p3, o.p4);
}

bool TextLayerShadow::Equals(const TextLayerShadow& o) const
{
    return std::tie(enabled, dx, dy, opacity, blur) == std::tie(o.enabled, o.dx, o.dy, o.opacity, o.blur);
}

bool TextLayerBevel::Equals(const TextLayerBevel& o) const
{
    return std::tie(enabled, angle, elevation, strength, width) ==
           std::tie(o.enabled, o.angle, o.elevation, o.strength, o.width);
}

// Compares the box's position as well as its look, so a pure move counts as a difference unless
// the caller evens out the rectangles first, as RenderText does.
bool TextLayerDesc::BoxEquals(const TextLayerDesc& o) const
{
    return SameRect(box, o.box) && fillEnabled == o.fillEnabled && borderEnabled == o.borderEnabled &&
           fillOpacity == o.fillOpacity && borderOpacity == o.borderOpacity && boxBlendMode == o.boxBlendMode &&
           fillColor == o.fillColor && borderColor == o.borderColor && borderThickness == o.borderThickness &&
           boxShadow.Equals(o.boxShadow) && boxBevel.Equals(o.boxBevel) && boxEffect.Equals(o.boxEffect);
}

// Covers font, text, alignment, angle and margins, the inputs that shape the letters. A difference
// here makes RenderText drop the cached pictures and the bevel blur.
bool TextLayerDesc::TextCoreEquals(const TextLayerDesc& o) const
{
    return faceName == o.faceName && fontHeight == o.fontHeight && fontWidth == o.fontWidth &&
           textColor == o.textColor && alignment == o.alignment && angle == o.angle && bold == o.bold &&
           italic == o.italic && underline == o.underline && characterSet == o.characterSet && text == o.text &&
           textBlendMode == o.textBlendMode && marginLeft == o.marginLeft && marginTop == o.marginTop &&
           marginRight == o.marginRight && marginBottom == o.marginBottom;
}

// Adds opacity, shadow, bevel and effect to the core comparison. Of these, the effect alone is
// drawn into the cached pictures.
bool TextLayerDesc::TextEquals(const TextLayerDesc& o) const
{
    return TextCoreEquals(o) && textOpacity == o.textOpacity && textShadow.Equals(o.textShadow) &&
           textBevel.Equals(o.textBevel) && textEffect.Equals(o.textEffect);
}

void InitTextLayerDesc(TextLayerDesc& desc)
{
    desc = TextLayerDesc{};
}

// Measures the wrapped text plus its margins within a given box. Text 200 x 40 with margins of 10
// all round needs 220 x 60. The result can be taller than the box passed in, because the width
// limits the wrapping and the height is free.
SIZE MeasureTextBox(SIZE box, const TextLayerDesc& desc)
{
    // Turned text runs along the box's height, so the sides are swapped before measuring and
    // swapped back in the result.
    const bool turned = desc.angle != 0.0;
    const int w = turned ? box.cy : box.cx;
    const int h = turned ? box.cx : box.cy;
    // Margins larger than the box would leave a negative area; at least one pixel is kept for the
    // wrapping.
    const QRect area(desc.marginLeft, desc.marginTop, std::max(w - desc.marginRight - desc.marginLeft, 1),
                     std::max(h - desc.marginBottom - desc.marginTop, 1));
    const QFontMetrics metrics(MakeFont(desc));
    // Empty text measures as nothing, so the box comes down to its margins.
    const QRect measured = desc.text.empty()
                               ? QRect(area.left(), area.top(), 0, 0)
                               : metrics.boundingRect(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                      QString::fromStdU16String(desc.text));
    const int width = measured.width() + desc.marginLeft + desc.marginRight;
    const int height = measured.height() + desc.marginTop + desc.marginBottom;
    return turned ? SIZE{height, width} : SIZE{width, height};
}

// Works in two passes. The first sets each edge from its option, with automatic edges standing at
// the reference border; the second pulls the automatic edges in to the measured text. The font,
// text, angle and margins of desc must be filled before the call.
RECT ComputeTextBoxRect(const CBatchTextOverlayText& settings, const TextLayerDesc& desc, SIZE reference)
{
    const int W = reference.cx;
    const int H = reference.cy;
    RECT r{0, 0, W, H};
    r.left = EdgeFromOption(settings.leftOffset, settings.leftValue, W, true, r.left);
    r.right = EdgeFromOption(settings.rightOffset, settings.rightValue, W, true, r.right);
    r.top = EdgeFromOption(settings.topOffset, settings.topValue, H, false, r.top);
    r.bottom = EdgeFromOption(settings.bottomOffset, settings.bottomValue, H, false, r.bottom);
    // Crossed edges collapse to one pixel beside the left edge: left 500 and right 400 become
    // 500..501. The vertical edges are treated the same way.
    if (r.right < r.left)
        r.right = r.left + 1;
    if (r.bottom < r.top)
        r.bottom = r.top + 1;
    const bool autoLeft = settings.leftOffset == 1;
    const bool autoRight = settings.rightOffset == 1;
    const bool autoTop = settings.topOffset == 1;
    const bool autoBottom = settings.bottomOffset == 1;
    if (!autoLeft && !autoRight && !autoTop && !autoBottom)
        return r;
    // The text is wrapped within the box of the first pass, so a fixed edge narrows the lines
    // before the automatic one is placed.
    const SIZE text = MeasureTextBox(SIZE{BoxWidth(r), BoxHeight(r)}, desc);
    // With both sides automatic the box is centred: in a width of 1000, text 300 wide lies at 500
    // - 150 = 350 to 650. With one side automatic, the fixed side stays put and the other follows
    // the text.
    if (autoLeft && autoRight) {
        r.left = (r.left + r.right) / 2 - text.cx / 2;
        r.right = r.left + text.cx;
    } else if (autoLeft) {
        r.left = r.right - text.cx;
    } else if (autoRight) {
        r.right = r.left + text.cx;
    }
    if (autoTop && autoBottom) {
        r.top = (r.top + r.bottom) / 2 - text.cy / 2;
        r.bottom = r.top + text.cy;
    } else if (autoTop) {
        r.top = r.bottom - text.cy;
    } else if (autoBottom) {
        r.bottom = r.top + text.cy;
    }
    return r;
}

// Replaces metadata fields in the text by the entry's values. Without an entry, a data manager or
// a handler the text comes back as typed, fields included.
std::u16string ExpandEntryMetadata(const std::u16string& text, const DirEntryRefCountPtr& entry, COptions* options)
{
    if (!entry)
        return text;
    IEntryDataManager* manager = entry->GetDataManager();
    CMetadataHandler* handler = manager != nullptr ? manager->GetMetadataHandler() : nullptr;
    if (handler == nullptr)
        return text;
    MetadataTemplateOptions expand;
    // Custom date and time formats are read while the guard is held. Without options, or if the
    // lock gives nothing, the defaults of MetadataTemplateOptions are used.
    if (options != nullptr) {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (const CBrowserOptions* browser = guard.Lock()) {
            expand.customFormats = browser->OutputCustomFormatSelected != 0;
            expand.datePicture = browser->OutputCustomDateFormat;
            expand.timePicture = browser->OutputCustomTimeFormat;
        }
    }
    std::u16string out;
    FormatMetadataTemplate(*handler, text, out, entry, expand);
    return out;
}

// Order matters throughout: font, text and margins come first because the box is measured from
// them, then the box is scaled to the input, and the sizes relative to box and font are worked out
// last.
void FillTextLayerDesc(const CBatchTextOverlay& settings, TextLayerDesc& desc, SIZE reference, SIZE input,
                       const DirEntryRefCountPtr& entry, COptions* options)
{
    const CBatchTextOverlayText& text = settings.Text;
    const CBatchFont& font = text.Font;
    // At least 1, because both values are divisors further down.
    const int W = std::max<int>(reference.cx, 1);
    const int H = std::max<int>(reference.cy, 1);

    int height = font.size;
    if (font.sizeType == CBatchFont::RELATIVE_SIZE) {
        // A relative size is set against a diagonal of 1024. For 4000 x 3000 the diagonal is 5000,
        // so size 32 gives 156. The squares are taken as doubles, since an int overflows from a
        // side of 46341 on.
        const int diagonal =
            static_cast<int>(std::lround(std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H)));
        height = std::max(1, MulDiv(font.size, diagonal, 1024));
    }
    desc.fontHeight = height;

    // Expanded before anything is measured: an automatic box has to fit the final text, not its
    // field names.
    desc.text = ExpandEntryMetadata(text.value.Str(), entry, options);

    desc.faceName = font.facename.Str();
    desc.fontWidth = 0;
    desc.textColor = TextRgb(font.red, font.green, font.blue);
    desc.alignment = font.GetAlignmentAnchor();
    desc.bold = font.bold;
    desc.italic = font.italic;
    desc.underline = font.underline;
    desc.characterSet = font.characterSet;
    desc.textOpacity = font.opacity;
    desc.angle = text.angle;
    // Shifts the settings' mode numbers so that normal becomes 0, the value the blend call uses
    // for plain blending.
    desc.textBlendMode = settings.TextEffects.BlendMode - CBatchTextOverlayEffect::kNormal;
    desc.overhangX = text.effectAllowanceX;
    desc.overhangY = text.effectAllowanceY;

    // Margins are in tenths of the font height.
    desc.marginLeft = text.marginLeft * height / 10;
    // Whole-number division cuts the fraction: a margin of 3 at height 25 gives 7.
    desc.marginTop = text.marginTop * height / 10;
    desc.marginRight = text.marginRight * height / 10;
    desc.marginBottom = text.marginBottom * height / 10;

    desc.fillEnabled = text.fillEnabled;
    desc.borderEnabled = text.borderEnabled;
    desc.fillOpacity = text.fillOpacity;
    desc.borderOpacity = text.borderOpacity;
    desc.fillColor = TextRgb(text.fillRed, text.fillGreen, text.fillBlue);
    desc.borderColor = TextRgb(text.borderRed, text.borderGreen, text.borderBlue);
    desc.borderThickness = text.borderThickness;
    desc.boxBlendMode = settings.BoxEffects.BlendMode - CBatchTextOverlayEffect::kNormal;

    FillShadow(desc.textShadow, settings.TextEffects.Shadow);
    FillShadow(desc.boxShadow, settings.BoxEffects.Shadow);
    FillBevel(desc.textBevel, settings.TextEffects.Bevel);
    FillBevel(desc.boxBevel, settings.BoxEffects.Bevel);
    FillEffect(desc.textEffect, settings.TextEffects.Effects);
    FillEffect(desc.boxEffect, settings.BoxEffects.Effects);

    const RECT box = ComputeTextBoxRect(text, desc, SIZE{W, H});
    // Scaling the edges, not the size, keeps the box aligned with the reference layout. The box is
    // now in input pixels, while font and margins are still in reference pixels until the end.
    desc.box.left = MulDiv(box.left, input.cx, W);
    desc.box.right = MulDiv(box.right, input.cx, W);
    desc.box.top = MulDiv(box.top, input.cy, H);
    desc.box.bottom = MulDiv(box.bottom, input.cy, H);

    // The scale follows the reference's longer side: a landscape reference of 4000 and an input
    // 1000 wide give 0.25.
    const double s = H >= W ? static_cast<double>(input.cy) / H : static_cast<double>(input.cx) / W;
    // Box effects are stored as percentages of the scaled box's shorter side. A box of 400 x 200
    // gives 2, so a shadow offset of 7 becomes 14 pixels.
    const double c = std::min(BoxWidth(desc.box), BoxHeight(desc.box)) / 100.0;
    desc.boxShadow.dx = RoundUp(desc.boxShadow.dx * c);
    desc.boxShadow.dy = RoundUp(desc.boxShadow.dy * c);
    // Blur and bevel widths are kept at 1 or more, so a small preview does not lose them by
    // rounding to 0.
    desc.boxShadow.blur = std::max(1, RoundUp(desc.boxShadow.blur * c));
    desc.boxBevel.width = std::max(1, RoundUp(desc.boxBevel.width * c));
    desc.overhangX = RoundUp(desc.overhangX * c);
    desc.overhangY = RoundUp(desc.overhangY * c);
    ScaleEffectSize(desc.boxEffect, c);

    // Text effects are percentages of the scaled font height: 156 * 0.25 / 100 = 0.39, and an
    // offset of 7 becomes 3. This has to stand before fontHeight itself is scaled below, or the
    // scale would count twice.
    const double o = desc.fontHeight * s / 100.0;
    desc.textShadow.dx = RoundUp(desc.textShadow.dx * o);
    desc.textShadow.dy = RoundUp(desc.textShadow.dy * o);
    desc.textShadow.blur = std::max(1, RoundUp(desc.textShadow.blur * o));
    desc.textBevel.width = std::max(1, RoundUp(desc.textBevel.width * o));
    ScaleEffectSize(desc.textEffect, o);

    if (desc.fontWidth != 0)
        desc.fontWidth = std::max(1, RoundUp(desc.fontWidth * s));
    desc.fontHeight = std::max(1, RoundUp(desc.fontHeight * s));
    desc.marginLeft = RoundUp(desc.marginLeft * s);
    desc.marginTop = RoundUp(desc.marginTop * s);
    desc.marginRight = RoundUp(desc.marginRight * s);
    desc.marginBottom = RoundUp(desc.marginBottom * s);
}

// Draws either the letter mask or the matching plain colour picture, both at the box's size. Any
// non-zero angle means a quarter turn, with the sign choosing the direction: the sides are
// swapped, the text is drawn level and the surface is turned at the end.
CDIBPtr RenderTextImage(bool mask, const TextLayerDesc& desc)
{
    const int boxW = BoxWidth(desc.box);
    const int boxH = BoxHeight(desc.box);
    if (boxW <= 0 || boxH <= 0)
        return {};
    const bool turned = desc.angle != 0.0;
    const int w = turned ? boxH : boxW;
    const int h = turned ? boxW : boxH;
    // The colour surface is the text colour throughout: the mask alone shapes the letters, so
    // their smoothed edges take no dark fringe.
    QImage surface = Surface(w, h, mask ? QColor(Qt::black) : ToColor(desc.textColor));
    if (surface.isNull())
        return {};
    if (mask && !desc.text.empty()) {
        const int code = TurnedAlignment(Alignment(desc), desc.angle);
        const int horizontal = HorizontalFlag(code & 3);
        const int vertical = code & 12;
        // A QRect made from two corners includes both, hence the -1. A width of 200 with margins
        // of 10 runs from 10 to 189, which is 180 pixels.
        QRect area(QPoint(desc.marginLeft, desc.marginTop),
                   QPoint(w - desc.marginRight - 1, h - desc.marginBottom - 1));
        QPainter painter(&surface);
        const QFont font = MakeFont(desc);
        painter.setFont(font);
        painter.setPen(QColor(Qt::white));
        const QString text = QString::fromStdU16String(desc.text);
        const int flags = horizontal | Qt::AlignTop | Qt::TextWordWrap;
        // Middle and bottom placement need the height of the wrapped text, so it is measured with
        // the flags it will be drawn with. Drawing itself starts at the top of the moved area.
        if (vertical != 0 && area.width() > 0) {
            const QRect measured = painter.fontMetrics().boundingRect(area, flags, text);
            const int textHeight = measured.height();
            if (vertical == 8) {
                // An area from 10 to 89 and text 30 high give a top of 60. Text higher than the
                // area starts above it, so its last line stays at the bottom.
                area.setTop(area.bottom() + 1 - textHeight);
            } else {
                // In the same area, middle placement gives 50 - 15 = 35. The area then takes the
                // text's height.
                const int top = (area.top() + area.bottom() + 1) / 2 - (textHeight + 1) / 2;
                area = QRect(area.left(), top, area.width(), textHeight);
            }
        }
        // Margins that use up the width leave the mask black, which means nothing is stamped.
        if (area.width() > 0)
            painter.drawText(area, flags, text);
        painter.end();
    }
    CDIBPtr image = SurfaceToDIB(surface, false);
    if (!image.IsValid())
        return {};
    if (turned) {
        // The turn brings the swapped sides back to the box's width and height.
        image = RotateDIB90(image, desc.angle > 0 ? 90 : 270, nullptr, nullptr, 0.0, 1.0);
        if (!image.IsValid())
            return {};
    }
    return mask ? TextFormat(image, kTextGrey8) : image;
}

// Draws fill and border into a colour picture and a mask that are larger than the box by the
// overhang on all sides. The extra rim gives effects and the outer part of the border room to
// spread, and Composite moves the layer back by the same amount.
bool RenderTextBox(const TextLayerDesc& desc, CDIBPtr& colour, CDIBPtr& mask)
{
    colour = CDIBPtr();
    mask = CDIBPtr();
    const int w = BoxWidth(desc.box) + 2 * desc.overhangX;
    const int h = BoxHeight(desc.box) + 2 * desc.overhangY;
    QImage colourSurface = Surface(w, h, desc.fillEnabled ? ToColor(desc.fillColor) : QColor(Qt::black));
    QImage maskSurface = Surface(w, h, QColor(Qt::black));
    if (colourSurface.isNull() || maskSurface.isNull())
        return false;
    const QRect inner(desc.overhangX, desc.overhangY, BoxWidth(desc.box), BoxHeight(desc.box));
    if (desc.fillEnabled) {
        QPainter painter(&maskSurface);
        // The mask holds the opacity as a grey level: 50 percent gives 127. Composite can
        // therefore blend the box at 100 and still show fill and border at different strengths.
        painter.fillRect(inner, Grey(desc.fillOpacity * 255 / 100));
    }
    if (desc.borderEnabled) {
        const int thickness = std::max(desc.borderThickness, 1);
        // Draws the same outline on both surfaces, so colour and mask agree on where the border
        // is. The pen is centred on the box's edge: about half the thickness falls outside, where
        // an overhang of 0 cuts it off.
        auto outline = [&](QImage& surface, const QColor& colourOfPen) {
            QPainter painter(&surface);
            QPen pen(colourOfPen);
            pen.setWidth(thickness);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // An outline reaches one pixel past its rectangle's width and height, hence the
            // shrinking by 1.
            painter.drawRect(inner.adjusted(0, 0, -1, -1));
        };
        outline(colourSurface, ToColor(desc.borderColor));
        // Painted after the fill and opaque, so on the border the mask holds the border's opacity
        // in place of the fill's, not a mixture.
        outline(maskSurface, Grey(desc.borderOpacity * 255 / 100));
    }
    CDIBPtr boxColour = SurfaceToDIB(colourSurface, false);
    CDIBPtr boxMask = SurfaceToDIB(maskSurface, true);
    if (!boxColour.IsValid() || !boxMask.IsValid())
        return false;
    // The effect reshapes the mask and leaves the colour alone. If it fails, the box is stamped
    // with its plain shape.
    if (desc.boxEffect.enabled) {
        CDIBPtr changed = ApplyOverlayEffect(boxMask, desc.boxEffect, desc.fillColor);
        if (changed.IsValid())
            boxMask = changed;
    }
    boxMask = TextFormat(boxMask, kTextGrey8);
    if (!boxMask.IsValid())
        return false;
    if (desc.boxBevel.enabled) {
        // The box's bevel blur is not kept between calls. A failed bevel, unlike a failed effect,
        // makes the whole box fail through the emptied colour.
        CDIBPtr cache;
        if (!ApplyOverlayBevel(boxColour, boxMask, desc.boxBevel, cache))
            boxColour = CDIBPtr();
    }
    colour = boxColour;
    mask = boxMask;
    return colour.IsValid() && mask.IsValid();
}

// Runs one filter on a 24-bit version of the image and gives a grey result back for a grey input.
// An unknown kind, a failed conversion or a failed filter returns an empty pointer, and the
// callers then go on with the picture they had. The meaning of p1 to p4 depends on the kind and
// matches what FillEffect stores.
CDIBPtr ApplyOverlayEffect(const CDIBPtr& image, const TextLayerEffect& effect, COLORREF colour)
{
    if (!image.IsValid())
        return {};
    const bool grey = image->GetBitCount() == 8;
    const CDIBPtr input = TextFormat(image, kTextRgb8);
    if (!input.IsValid())
        return {};
    const int p1 = effect.p1;
    const int p2 = effect.p2;
    const int p3 = effect.p3;
    const int p4 = effect.p4;
    CDIBPtr result;
    CDIBPtr output;
    switch (effect.kind) {
    case 0: {
        CDauber filter;
        CDauberParams params;
        CDauberParams::Members(params) = std::make_tuple(p1, p2, 1, COLORREF{0}, 1);
        result = filter.Apply(output, input, params);
        break;
    }
    case 1: {
        CScatteredTiles filter;
        CScatteredTilesParams params;
        CScatteredTilesParams::Members(params) = std::make_tuple(p1, p1, 1, p2, COLORREF{0}, 10);
        result = filter.Apply(output, input, params);
        break;
    }
    case 2: {
        CGaussianBlur filter;
        CGaussianBlurParams params;
        params.Radius = static_cast<float>(p1);
        params.IntegerKernel = 1;
        result = filter.Apply(output, input, params);
        break;
    }
    case 3: {
        CSpread filter;
        CSpreadParams params;
        params.HorizontalSpread = p1;
        params.VerticalSpread = p1;
        // A constant seed keeps the random pattern from being chosen anew for each call.
        params.RandomSeed = 1;
        result = filter.Apply(output, input, params);
        break;
    }
    case 4: {
        CFurryEdges filter;
        CFurryEdgesParams params;
        params.Frequency = p1;
        params.Threshold = 40;
        params.FurLength = p2;
        params.EdgeDetectFilter = NamedKernel(3);
        params.UseOriginalFurryEdgesColor = 0;
        params.FurryEdgesColor = colour;
        // The fourth parameter is the outline switch: at 0 the original picture is kept behind the
        // fur.
        params.UseOriginalBGColor = p4 == 0 ? 1 : 0;
        // The remainder of a negative number is negative in C++, so 360 is added before the second
        // one. A setting of 0 gives 270 and 180 gives 90.
        params.Angle = ((p3 - 90) % 360 + 360) % 360;
        params.Variance = 20;
        params.RandomSeed = 1;
        result = filter.Apply(output, input, params);
        break;
    }
    case 5: {
        CRipple filter;
        CRippleParams params;
        CRippleParams::Members(params) = std::make_tuple(500, 500, p1, p2, 1, 1, 1, 0, COLORREF{0});
        result = filter.Apply(output, input, params);
        break;
    }
    case 6: {
        CShift filter;
        CShiftParams params;
        CShiftParams::Members(params) = std::make_tuple(p3 - 180, p1, p2, 1, COLORREF{0}, 10);
        result = filter.Apply(output, input, params);
        break;
    }
    case 7: {
        CSwirl filter;
        CSwirlParams params;
        CSwirlParams::Members(params) = std::make_tuple(500, 500, 600, p1, 6, 1, 1, 0, COLORREF{0});
        result = filter.Apply(output, input, params);
        break;
    }
    case 8: {
        CBlinds filter;
        CBlindsParams params;
        CBlindsParams::Members(params) = std::make_tuple(p3 - 180, p1, p2, COLORREF{0});
        result = filter.Apply(output, input, params);
        break;
    }
    case 9: {
        CPixelate filter;
        // Cell sides are held to 1 or more, since a cell of zero pixels cannot be averaged.
        CPixelateParams params;
        // The square flag is the third value the settings hold.
        CPixelateParams::Members(params) = std::make_tuple(std::max(p1, 1), std::max(p2, 1), p3 != 0 ? 1 : p4);
        result = filter.Apply(output, input, params);
        break;
    }
    case 10: {
        CWeave filter;
        CWeaveParams params;
        CWeaveParams::Members(params) = std::make_tuple(p1, p2, COLORREF{0});
        result = filter.Apply(output, input, params);
        break;
    }
    default: return {};
    }
    if (!result.IsValid())
        return {};
    return grey ? TextFormat(result, kTextGrey8) : result;
}

// Shades the image in place as if its mask stood out in relief: the blur turns the mask's edges
// into slopes, emboss lights them and the result is applied to the colours. The cache holds the
// blur, which depends on mask and width; the caller must empty it when either changes, while
// angle, elevation and strength may change freely.
bool ApplyOverlayBevel(const CDIBPtr& image, const CDIBPtr& mask, const TextLayerBevel& bevel, CDIBPtr& cache)
{
    if (!image.IsValid() || !mask.IsValid())
        return false;
    if (!cache.IsValid()) {
        cache = Blur(TextFormat(mask, kTextGrey8), bevel.width);
        if (!cache.IsValid())
            return false;
    }
    // Mirrors the direction for the emboss filter within a full circle: 45 becomes 135 and 200
    // becomes 340. Values of 360 and above pass unchanged.
    const int angle = bevel.angle < 180 ? 180 - bevel.angle : bevel.angle < 360 ? 540 - bevel.angle : bevel.angle;
    CEmboss emboss;
    CEmbossParams params;
    CEmbossParams::Members(params) = std::make_tuple(angle, bevel.elevation, bevel.strength, 1);
    CDIBPtr output;
    CDIBPtr relief = emboss.Apply(output, cache, params);
    if (!relief.IsValid())
        return false;
    relief = TextFormat(relief, kTextGrey8);
    if (!relief.IsValid())
        return false;
    // Shading works on 24-bit pixels. Another format returns false with the image untouched,
    // though the cache has been filled by then.
    if (image->GetPixelFormat() != kTextRgb8)
        return false;
    ApplyEmbossShading(image, relief);
    return true;
}

// Makes a shadow as a black picture of the mask's size, to be blended through a blurred copy of
// the mask. The offset and opacity are left to the caller.
bool MakeOverlayShadow(const CDIBPtr& mask, const TextLayerShadow& shadow, CDIBPtr& black, CDIBPtr& blurred)
{
    black = CDIBPtr();
    blurred = CDIBPtr();
    if (!mask.IsValid())
        return false;
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return false;
    black = factory->GetDIB(mask->GetWidth(), mask->GetHeight(), 24);
    // The new buffer's contents are not relied on; clearing the full image size covers any padding
    // at the ends of the rows too.
    if (black.IsValid() && black->GetBits() != nullptr)
        std::fill_n(black->GetBits(), black->GetImageSize(), BYTE{0});
    blurred = Blur(TextFormat(mask, kTextGrey8), shadow.blur);
    return black.IsValid() && blurred.IsValid();
}

// The blur in m_bevel is made from the text mask and the bevel width, so whatever changes one of
// them has to come through here.
void TextLayerRenderer::DropBevel()
{
    m_bevel = CDIBPtr();
    m_cacheId = -1;
}

// Returns a fresh copy of the text's mask or colour picture and draws it again when the
// description requires it. The effect is part of the cached pictures; the bevel is put on the
// returned copy, and opacity and shadows are left to Composite.
CDIBPtr TextLayerRenderer::RenderText(const TextLayerDesc& desc, bool mask, bool force)
{
    if (force) {
        m_colour = CDIBPtr();
        m_mask = CDIBPtr();
        DropBevel();
        m_haveDesc = false;
    }
    // Both stay true without an earlier description or when the box changed size, which leads to a
    // full redraw.
    bool changed = true;
    bool coreChanged = true;
    if (m_haveDesc) {
        const bool sameSize =
            BoxWidth(desc.box) == BoxWidth(m_desc.box) && BoxHeight(desc.box) == BoxHeight(m_desc.box);
        if (sameSize) {
            // A box moved at its size changes nothing drawn: the text lies in the box's own pixels.
            TextLayerDesc placed = desc;
            placed.box = m_desc.box;
            changed = !placed.BoxEquals(m_desc) || !placed.TextEquals(m_desc);
            coreChanged = changed && !placed.TextCoreEquals(m_desc);
            // With an equal effect, the core fields alone decide. A changed opacity, shadow or box
            // look does not touch the cached pictures, so they are kept.
            if (desc.textEffect.Equals(m_desc.textEffect)) {
                changed = false;
                if (coreChanged)
                    DropBevel();
            } else {
                // A new effect alters the mask, and the blur made from the old one no longer fits.
                DropBevel();
            }
        } else {
            DropBevel();
        }
        if (desc.textBevel.width != m_desc.textBevel.width)
            DropBevel();
    } else {
        DropBevel();
    }
    // Colour and mask are dropped together, so the two cannot come from different descriptions.
    if (changed || coreChanged) {
        m_colour = CDIBPtr();
        m_mask = CDIBPtr();
    }
    // A reference, so filling it below stores the picture in the member. The other of the two is
    // drawn when it is asked for.
    CDIBPtr& cache = mask ? m_mask : m_colour;
    if (!cache.IsValid()) {
        ++m_renders;
        CDIBPtr image = RenderTextImage(mask, desc);
        if (image.IsValid() && mask)
            image = TextFormat(image, kTextGrey8);
        if (image.IsValid() && desc.textEffect.enabled) {
            const CDIBPtr rgb = TextFormat(image, kTextRgb8);
            // If the effect fails, the plain letters are cached instead.
            CDIBPtr effected = ApplyOverlayEffect(rgb, desc.textEffect, desc.textColor);
            if (effected.IsValid())
                image = effected;
        }
        cache = TextCopy(image);
    }
    if (mask && m_mask.IsValid())
        m_mask = TextFormat(m_mask, kTextGrey8);
    // The caller gets its own pixels. The bevel shades this copy; working on the cached picture
    // would shade it again at each call.
    CDIBPtr result = TextCopy(cache);
    if (!mask && result.IsValid() && desc.textBevel.enabled) {
        if (!m_mask.IsValid()) {
            CDIBPtr letters = RenderTextImage(true, desc);
            m_mask = letters.IsValid() ? TextFormat(letters, kTextGrey8) : CDIBPtr();
        }
        // An empty cache makes ApplyOverlayBevel blur the mask, and this counts it.
        if (!m_bevel.IsValid())
            ++m_bevelBlurs;
        result = TextFormat(result, kTextRgb8);
        if (result.IsValid())
            ApplyOverlayBevel(result, m_mask, desc.textBevel, m_bevel);
    }
    if (mask && result.IsValid())
        result = TextFormat(result, kTextGrey8);
    // The description is remembered after a success only, so the next comparison is made against
    // something that was really drawn.
    if (result.IsValid()) {
        m_desc = desc;
        m_haveDesc = true;
    }
    return result;
}

// Stamps the whole layer onto a copy of the input. Returns 0 when a layer could not be made; the
// output may then already hold a copy with part of the stamp, so callers have to go by the return
// value.
int TextLayerRenderer::Composite(const CDIBPtr& input, CDIBPtr& output, const TextLayerDesc& desc)
{
    output = TextCopy(input);
    if (!output.IsValid())
        return 0;
    // Blending knows 24 bits and 16 bits a channel; a picture in another format becomes 24-bit,
    // and stays so in the output.
    if (output->GetPixelFormat() != kTextRgb8 && output->GetPixelFormat() != kTextRgb16) {
        output = TextFormat(output, kTextRgb8);
        if (!output.IsValid())
            return 0;
    }
    // A box without area has nothing to draw: the copy is returned and counts as success.
    if (BoxWidth(desc.box) < 1 || BoxHeight(desc.box) < 1)
        return 1;
    if (desc.fillEnabled || desc.borderEnabled) {
        CDIBPtr boxColour, boxMask;
        if (!RenderTextBox(desc, boxColour, boxMask))
            return 0;
        // The shadow comes first so that the box covers it. Its strength follows the fill: 80
        // percent fill and 50 percent shadow give 40.
        if (desc.boxShadow.enabled) {
            CDIBPtr black, blurred;
            if (!MakeOverlayShadow(boxMask, desc.boxShadow, black, blurred))
                return 0;
            BlendOnto(output, black, blurred, desc.box.left + desc.boxShadow.dx - desc.overhangX,
                      desc.box.top + desc.boxShadow.dy - desc.overhangY, 0,
                      desc.fillOpacity * desc.boxShadow.opacity / 100);
        }
        // The layer is larger than the box by the overhang, so it starts that much further left
        // and up. The opacity is 100 because the mask already carries the fill's and the border's.
        BlendOnto(output, boxColour, boxMask, desc.box.left - desc.overhangX, desc.box.top - desc.overhangY,
                  desc.boxBlendMode, 100);
    }
    // The mask is asked for first: a bevel on the colour picture is built from it and finds it
    // ready, with its effect applied.
    const CDIBPtr mask = RenderText(desc, true, false);
    const CDIBPtr colour = RenderText(desc, false, false);
    if (!mask.IsValid() || !colour.IsValid())
        return 0;
    if (desc.textShadow.enabled) {
        CDIBPtr black, blurred;
        if (!MakeOverlayShadow(mask, desc.textShadow, black, blurred))
            return 0;
        BlendOnto(output, black, blurred, desc.box.left + desc.textShadow.dx, desc.box.top + desc.textShadow.dy, 0,
                  desc.textOpacity * desc.textShadow.opacity / 100);
    }
    // Text opacity enters here for the first time, since the mask holds the letters at full
    // strength. This is why a change of opacity needs no new drawing.
    BlendOnto(output, colour, mask, desc.box.left, desc.box.top, desc.textBlendMode, desc.textOpacity);
    return 1;
}
