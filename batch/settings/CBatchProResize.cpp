/*
 * Holds the resize settings of a batch run, saves and loads them, and works out the sizes that
 * result for a given source picture. ComputeSizes yields two sizes: the canvas, which is the whole
 * output, and the picture placed on it; they differ only where bars are added. It picks a target
 * by the resize type, and for pixel and print dimensions limits it by the reduce/enlarge choice
 * before fitting the proportions through FitSize. Sizes computed in floating point pass through
 * RoundSize, whose 0 for impossible values makes the final check fail.
 */
#include "batch/settings/CBatchProResize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// truncate(x + 0.5); 0 for what no size can hold, so the size then counts as empty.
int32_t RoundSize(double x)
{
    const double rounded = x + 0.5;
    // The test must precede the cast, since converting a NaN or an out-of-range double to an
    // integer is undefined.
    if (!std::isfinite(rounded) || rounded >= double(std::numeric_limits<int32_t>::max()) ||
        rounded <= double(std::numeric_limits<int32_t>::min()))
        return 0;
    return static_cast<int32_t>(rounded);
}

bool Positive(const SIZE& size)
{
    return size.cx > 0 && size.cy > 0;
}

} // namespace

SIZE FitSize(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight, int32_t mode)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {0, 0};
    const double W = width;
    const double H = height;
    const double w = boxWidth;
    const double h = boxHeight;
    // Each helper takes one side from the box unchanged and derives the other from the source
    // proportions; the derived side may exceed the box.
    auto byHeight = [&] { return SIZE{RoundSize(h / H * W), boxHeight}; };
    auto byWidth = [&] { return SIZE{boxWidth, RoundSize(w / W * H)}; };
    switch (mode) {
    // Fits inside the box. A 4000 x 3000 source in an 800 x 800 box has box ratio 1 against 1.33,
    // so the width decides and the result is 800 x 600.
    case CBatchProResize::WIDTH_AND_HEIGHT: return w / h > W / H ? byHeight() : byWidth();
    // The opposite choice covers the box: the same source gives 1067 x 800.
    case CBatchProResize::WIDTH_OR_HEIGHT: return w / h > W / H ? byWidth() : byHeight();
    case CBatchProResize::WIDTH: return byWidth();
    case CBatchProResize::HEIGHT: return byHeight();
    default: return {0, 0};
    }
}

CBatchProResize::CBatchProResize()
{
    SetDefaults();
    FillNames();
}

// The base copy brings the name tables along, so FillNames is not called here; it would add every
// name a second time.
CBatchProResize::CBatchProResize(const CBatchProResize& other) : CBatchProOperation(other)
{
    CopyOwnFields(other);
}

void CBatchProResize::FillNames()
{
    // One table serves all the enumerated fields, so names and codes must be unique across them,
    // and each code must match its enumerator. ToXml writes the names, so changing one affects
    // profiles already saved.
    static constexpr std::pair<const char16_t*, int32_t> kNames[] = {
        {u"megapixels", 1},
        {u"percent", 2},
        {u"pixel dimensions", 3},
        {u"print dimensions", 4},
        {u"inches", 5},
        {u"mm", 6},
        {u"cm", 7},
        {u"width", 10},
        {u"height", 11},
        {u"width and height", 8},
        {u"width or height", 9},
        {u"box", 18},
        {u"triangle", 19},
        {u"bicubic", 20},
        {u"bell", 21},
        {u"b-spline", 22},
        {u"lanczos", 23},
        {u"mitchell", 24},
        {u"veduvoro", 25},
        {u"reduce", 12},
        {u"enlarge", 13},
        {u"reduce or enlarge", 14},
        {u"original", 15},
        {u"add bars", 16},
        {u"stretch", 17},
    };
    for (const auto& [name, code] : kNames)
        AddName(name, code);
}

void CBatchProResize::SetDefaults()
{
    // Activated and the name tables are not touched.
    type = MEGAPIXELS;
    resampling = LANCZOS;
    reduceEnlarge = REDUCE_OR_ENLARGE;
    aspectHandling = ORIGINAL;
    fit = WIDTH_AND_HEIGHT;
    megapixels = 1.0;
    percentWidth = percentHeight = 100.0;
    pixelWidth = 800;
    pixelHeight = 600;
    printWidth = 6.0;
    printHeight = 4.0;
    unit = INCHES;
    dpi = 100;
    barRed = barGreen = barBlue = 255;
}

void CBatchProResize::CopyFrom(const CBatchProResize& other)
{
    CBatchProOperation::CopyFrom(other);
    CopyOwnFields(other);
}

// Both the copy constructor and CopyFrom rely on this list; a new field has to be added here or
// copies will miss it.
void CBatchProResize::CopyOwnFields(const CBatchProResize& other)
{
    type = other.type;
    resampling = other.resampling;
    reduceEnlarge = other.reduceEnlarge;
    aspectHandling = other.aspectHandling;
    fit = other.fit;
    megapixels = other.megapixels;
    percentWidth = other.percentWidth;
    percentHeight = other.percentHeight;
    pixelWidth = other.pixelWidth;
    pixelHeight = other.pixelHeight;
    printWidth = other.printWidth;
    printHeight = other.printHeight;
    unit = other.unit;
    dpi = other.dpi;
    barRed = other.barRed;
    barGreen = other.barGreen;
    barBlue = other.barBlue;
}

COLORREF CBatchProResize::GetBarColor() const
{
    // Red is the lowest byte, as COLORREF lays it out: red 255, green 128, blue 0 gives 0x0080FF.
    return static_cast<COLORREF>(barRed) | (static_cast<COLORREF>(barGreen) << 8) |
           (static_cast<COLORREF>(barBlue) << 16);
}

void CBatchProResize::SetBarColor(COLORREF color)
{
    barRed = static_cast<uint8_t>(color & 0xFF);
    barGreen = static_cast<uint8_t>((color >> 8) & 0xFF);
    barBlue = static_cast<uint8_t>((color >> 16) & 0xFF);
}

CString CBatchProResize::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    const CString i4 = MakeIndent(indent + 4);
    // The parameters of every resize type are written, not just those of the chosen one. Element
    // and attribute names must match the keys in Load, and a code without a name is written as an
    // empty value.
    return i0 + u"<Resize " + Attribute(u"activated", BoolToText(Activated)) + u" " +
           Attribute(u"type", FindName(type)) + u" " + Attribute(u"resampling", FindName(resampling)) + u" " +
           Attribute(u"reduce-enlarge", FindName(reduceEnlarge)) + u" " +
           Attribute(u"aspect-handling", FindName(aspectHandling)) + u" " + Attribute(u"fit", FindName(fit)) + u">\n" +
           i4 + u"<BarColor " + Attribute(u"red", IntToText(barRed)) + u" " + Attribute(u"green", IntToText(barGreen)) +
           u" " + Attribute(u"blue", IntToText(barBlue)) + u"/>\n" + i4 + u"<MegaPixels " +
           Attribute(u"megapixels", DoubleToText(megapixels)) + u"/>\n" + i4 + u"<Percent " +
           Attribute(u"width", DoubleToText(percentWidth)) + u" " + Attribute(u"height", DoubleToText(percentHeight)) +
           u"/>\n" + i4 + u"<PixelDimensions " + Attribute(u"width", IntToText(pixelWidth)) + u" " +
           Attribute(u"height", IntToText(pixelHeight)) + u"/>\n" + i4 + u"<PrintDimensions " +
           Attribute(u"width", DoubleToText(printWidth)) + u" " + Attribute(u"height", DoubleToText(printHeight)) +
           u" " + Attribute(u"unit", FindName(unit)) + u" " + Attribute(u"dpi", IntToText(dpi)) + u"/>\n" + i0 +
           u"</Resize>\n";
}

// Returns false and leaves both outputs untouched when the source, the settings or the result give
// no usable size. Either output pointer may be null.
bool CBatchProResize::ComputeSizes(int32_t width, int32_t height, SIZE* canvasOut, SIZE* pictureOut) const
{
    if (height <= 0 || width <= 0)
        return false;
    const double W = width;
    const double H = height;
    const SIZE source{width, height};
    SIZE canvas{0, 0};
    SIZE picture{0, 0};
    if (type == MEGAPIXELS) {
        const double pixels = megapixels * 1000000.0;
        // From width times height = pixels and width / height = ratio follows height = sqrt(pixels
        // / ratio). One megapixel from 4000 x 3000 gives 866.03 and 1154.70, hence 1155 x 866. The
        // width uses the unrounded height to keep rounding errors from adding up.
        const double h = std::sqrt(pixels / (W / H));
        const SIZE target{RoundSize(pixels / h), RoundSize(h)};
        // A target that would go the wrong way on either side is dropped for the source size.
        if (reduceEnlarge == REDUCE)
            canvas = (target.cx > width || target.cy > height) ? source : target;
        else if (reduceEnlarge == ENLARGE)
            canvas = (target.cx < width || target.cy < height) ? source : target;
        else if (reduceEnlarge == REDUCE_OR_ENLARGE)
            canvas = target;
        else
            return false;
        picture = canvas;
    } else if (type == PERCENT) {
        // Percentages ignore the reduce/enlarge and fit settings.
        canvas = {RoundSize(percentWidth / 100.0 * W), RoundSize(percentHeight / 100.0 * H)};
        picture = canvas;
        if (aspectHandling == ADD_BARS) {
            // The smaller percentage scales both sides, so the picture keeps its proportions
            // within the canvas. With 150 and 50 percent, a 1000 x 800 source gives a 1500 x 400
            // canvas and a 500 x 400 picture.
            const double m = std::min(percentWidth, percentHeight) / 100.0;
            picture = {RoundSize(m * W), RoundSize(m * H)};
        }
    } else {
        int32_t w = 0;
        int32_t h = 0;
        if (type == PIXEL_DIMENSIONS) {
            w = pixelWidth;
            h = pixelHeight;
        } else if (type == PRINT_DIMENSIONS) {
            // Inches per unit, so that dpi times length times factor is in pixels: 100 mm at 100
            // dpi gives 393.7, rounded to 394.
            double factor = 0.0;
            if (unit == INCHES)
                factor = 1.0;
            else if (unit == MM)
                factor = 0.03937008;
            else if (unit == CM)
                factor = 0.3937008;
            else
                return false;
            w = RoundSize(dpi * printWidth * factor);
            h = RoundSize(dpi * printHeight * factor);
        } else {
            return false;
        }
        // A zero or negative target (as a profile may hold) has no proportions to fit into.
        if (w <= 0 || h <= 0)
            return false;
        // Each side is limited on its own before any fitting, which can change the box's
        // proportions. For a 1000 x 500 source, an 800 x 600 target becomes 800 x 500 when
        // reducing and 1000 x 600 when enlarging.
        if (reduceEnlarge == REDUCE) {
            w = std::min(w, width);
            h = std::min(h, height);
        } else if (reduceEnlarge == ENLARGE) {
            w = std::max(w, width);
            h = std::max(h, height);
        } else if (reduceEnlarge != REDUCE_OR_ENLARGE) {
            return false;
        }
        if (aspectHandling == ORIGINAL) {
            canvas = picture = FitSize(width, height, w, h, fit);
        } else if (aspectHandling == ADD_BARS) {
            picture = FitSize(width, height, w, h, fit);
            // Bars appear only with WIDTH_AND_HEIGHT; in the other cases the canvas equals the
            // picture. A 1000 x 500 source in an 800 x 600 box gives an 800 x 400 picture, leaving
            // 200 rows for bars.
            switch (fit) {
            case WIDTH_AND_HEIGHT: canvas = {w, h}; break;
            case WIDTH_OR_HEIGHT: canvas = picture; break;
            case WIDTH: canvas = {w, picture.cy}; break;
            case HEIGHT: canvas = {picture.cx, h}; break;
            default: return false;
            }
        } else if (aspectHandling == STRETCH) {
            switch (fit) {
            case WIDTH_AND_HEIGHT: canvas = {w, h}; break;
            case WIDTH_OR_HEIGHT: canvas = FitSize(width, height, w, h, WIDTH_OR_HEIGHT); break;
            // Stretching by one side keeps the other at the source size, so proportions change:
            // 1000 x 500 with width 800 becomes 800 x 500.
            case WIDTH: canvas = {w, height}; break;
            case HEIGHT: canvas = {width, h}; break;
            default: return false;
            }
            picture = canvas;
        } else {
            return false;
        }
    }
    // Also catches sides that round to nothing, such as a 1 x 10000 source fitted into 100 x 100,
    // whose width of 0.01 becomes 0, and the empty size FitSize returns for an unknown fit.
    if (!Positive(canvas) || !Positive(picture))
        return false;
    if (canvasOut)
        *canvasOut = canvas;
    if (pictureOut)
        *pictureOut = picture;
    return true;
}

void BatchResizeImpl::Load(CBatchProResize* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"Resize"))
        return;
    // Wraps a byte field for the integer reader and keeps just the low eight bits, so 300 is
    // stored as 44. The field is captured by reference and must exist while the reader uses it.
    auto lowByte = [](uint8_t& field) {
        return [&field](int32_t value) { field = static_cast<uint8_t>(value & 0xFF); };
    };
    ReadBool(u"@activated", target->Activated);
    // The last argument is the same value SetDefaults gives the field; keep the two in step, here
    // and for the codes below.
    ReadCode(u"@type", target->type, CBatchProResize::MEGAPIXELS);
    ReadCode(u"@resampling", target->resampling, CBatchProResize::LANCZOS);
    ReadCode(u"@reduce-enlarge", target->reduceEnlarge, CBatchProResize::REDUCE_OR_ENLARGE);
    ReadCode(u"@aspect-handling", target->aspectHandling, CBatchProResize::ORIGINAL);
    ReadCode(u"@fit", target->fit, CBatchProResize::WIDTH_AND_HEIGHT);
    ReadDouble(u".MegaPixels@megapixels", target->megapixels);
    ReadDouble(u".Percent@width", target->percentWidth);
    ReadDouble(u".Percent@height", target->percentHeight);
    ReadInt(u".PixelDimensions@width", target->pixelWidth);
    ReadInt(u".PixelDimensions@height", target->pixelHeight);
    ReadDouble(u".PrintDimensions@width", target->printWidth);
    ReadDouble(u".PrintDimensions@height", target->printHeight);
    ReadCode(u".PrintDimensions@unit", target->unit, CBatchProResize::INCHES);
    ReadInt(u".PrintDimensions@dpi", target->dpi);
    ReadInt(u".BarColor@red", lowByte(target->barRed));
    ReadInt(u".BarColor@green", lowByte(target->barGreen));
    ReadInt(u".BarColor@blue", lowByte(target->barBlue));
    End();
}
