/*
 * Turns the stored settings of one batch operation into the parameters of an imaging filter, runs
 * that filter and hands the new picture back. The runs share one path: check the input, downcast
 * the settings where they are needed, fill the parameters, filter into a local image, then let
 * Stored decide between success and 0. Size prediction repeats the arithmetic of a run without
 * touching pixels, so rotate, crop and resize must change both halves together. The rotate
 * geometry works on plain sizes and angles and keeps no state. Runners that own a filter object
 * reuse it from one picture to the next.
 */
#include "batch/runners/CBatchBaseFilter.h"

#include "batch/settings/CBatchChannelMixer.h"
#include "batch/settings/CBatchColor.h"
#include "batch/settings/CBatchCrop.h"
#include "batch/settings/CBatchNoiseRemoval.h"
#include "batch/settings/CBatchProResize.h"
#include "batch/settings/CBatchProRotate.h"
#include "batch/settings/CBatchSharpness.h"
#include "batch/settings/CBatchVignette.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ImageScaling.h"
#include "imaging/RotateDIB.h"
#include "imaging/filters/adjust/CChannelMixer.h"
#include "imaging/filters/adjust/CColorCast.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/adjust/CDespeckle.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "imaging/filters/adjust/CMedian.h"
#include "imaging/filters/adjust/CPyramidNLMDenoise.h"
#include "imaging/filters/adjust/CSaturation.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "imaging/filters/adjust/CVignette.h"
#include "platform/base/WinMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

namespace {

// Pixel formats that the rotate runner hands to the free-angle filter directly. A picture in
// another format is converted to kRgb8 for the turn and back afterwards.
constexpr int kRgb8 = 40;
constexpr int kRgb16 = 48;
constexpr int kGrey16 = 80;

// Gives an empty pointer when the factory cannot be acquired, which Stored then reports as 0.
CDIBPtr CopyImage(const CDIBPtr& input)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    return factory ? factory->CopyDIB(input) : CDIBPtr();
}

// The common exit of the runners. Output is replaced only when the result holds an image, so a
// failed filter leaves the caller's earlier picture in place.
int Stored(CDIBPtr& output, CDIBPtr result)
{
    if (!result.IsValid())
        return 0;
    output = std::move(result);
    return 1;
}

// Takes the base class of the parameters, so one helper serves the different filters.
void SetProgress(CFilterParams& params, const BatchApplyContext& context)
{
    params.progress = context.progress;
    params.progressUser = context.progressUser;
}

// Packs the channels in COLORREF order, red in the lowest byte: 255, 128, 0 gives 0x000080FF. The
// masks keep a value outside 0 to 255 from spilling into the neighbouring channel.
COLORREF Rgb(int red, int green, int blue)
{
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

// Rounds symmetrically about zero, 2.5 to 3 and -2.5 to -3, so points on opposite sides of the
// centre are treated alike. A bare cast would pull both towards zero.
int RoundHalfAway(double value) { return static_cast<int>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5)); }

struct PointD {
    double x = 0;
    double y = 0;
};

// Goes through polar form and rounds to whole pixels: (3, 4) turned by 90 degrees has radius 5 and
// becomes (-4, 3). With y growing downwards, a positive angle turns clockwise on screen.
PointD RotatePointAboutOrigin(PointD p, double radians)
{
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    const double theta = std::atan2(p.y, p.x);
    return {static_cast<double>(RoundHalfAway(r * std::cos(theta + radians))),
            static_cast<double>(RoundHalfAway(r * std::sin(theta + radians)))};
}

// Crosses the endless lines through p1, p2 and p3, p4; t is the position along the first, 0 at p1
// and 1 at p2. Parallel lines give nothing, and neither does a crossing exactly at p1 or p2. The
// caller passes the centre as p1 and an unturned corner as p2, so a crossing at t = 1 loses
// nothing: the fallback is that same corner.
std::optional<PointD> IntersectLines(PointD p1, PointD p2, PointD p3, PointD p4)
{
    const PointD d1{p2.x - p1.x, p2.y - p1.y};
    const PointD d2{p4.x - p3.x, p4.y - p3.y};
    const double den = d2.x * d1.y - d2.y * d1.x;
    if (den == 0)
        return std::nullopt;
    const double t = ((p1.x - p3.x) * d2.y + (p3.y - p1.y) * d2.x) / den;
    if (t == 0 || t == 1)
        return std::nullopt;
    // Truncation moves the point towards zero, which is the picture's centre, so the crop rounds
    // inwards.
    return PointD{std::trunc(p1.x + t * d1.x), std::trunc(p1.y + t * d1.y)};
}

// True for angles nearer to a quarter turn than to upright or upside down; the bounds themselves
// are excluded. Apply and GetOutputSize must both use this test, or the predicted size would have
// its sides swapped.
bool InAutoCropTurnRange(double c) { return (c > 45 && c < 135) || (c > 225 && c < 315); }

} // namespace

// Zero counts as a right angle, and so does 90.005. The remainder keeps the sign of its input,
// hence the fabs.
bool IsRightAngle(double degrees) { return std::fabs(std::fmod(degrees, 90.0)) < 0.01; }

// Finds an upright rectangle inside a turned picture by following the diagonals of the unturned
// source until they meet the turned edges. Source is the size before the turn, rotated the size of
// the bitmap after it, d the angle in degrees. A 100 by 100 picture at 45 degrees in a 141 by 141
// bitmap gives left 37, top 36, right 105 and bottom 105.
RECT AutoCropRectangle(SIZE source, SIZE rotated, double d)
{
    // Corner coordinates with the origin at the centre, the last pixel included: a width of 100
    // runs from -50 to 49, a width of 101 from -51 to 49.
    const int x0 = -((source.cx + 1) / 2);
    const int x1 = x0 + source.cx - 1;
    const int y0 = -((source.cy + 1) / 2);
    const int y1 = y0 + source.cy - 1;
    const PointD a{double(x0), double(y0)}, b{double(x1), double(y0)}, c{double(x0), double(y1)},
        dd{double(x1), double(y1)}, o{0, 0};
    // Callers may pass a negative angle after taking off a quarter turn: -30 becomes 330.
    if (d < 0)
        d += 360;
    if (d > 360)
        d = std::fmod(d, 360.0);
    // A half turn leaves the outline of a rectangle unchanged, so the angle folds into two ranges:
    // 200 becomes 20 and 120 becomes 300. Only 0 to 90 and 270 to 360 then need their own edge
    // pairs.
    if (d > 180 && d < 270)
        d -= 180;
    if (d > 90 && d < 180)
        d += 180;
    RECT rect{0, 0, rotated.cx, rotated.cy};
    // A line that misses keeps the unturned corner, so the crop never grows past the source.
    PointD i1 = a, i2 = b, i3 = c, i4 = dd;
    auto meet = [](PointD& target, std::optional<PointD> found) {
        if (found)
            target = *found;
    };
    // For this direction the top left diagonal meets the turned left edge, the top right one the
    // top edge, the bottom left one the bottom edge and the bottom right one the right edge.
    if (d > 0 && d < 90) {
        const double m = d * std::numbers::pi / 180.0;
        const PointD a2 = RotatePointAboutOrigin(a, m), b2 = RotatePointAboutOrigin(b, m),
                     c2 = RotatePointAboutOrigin(c, m), d2 = RotatePointAboutOrigin(dd, m);
        meet(i1, IntersectLines(o, a, c2, a2));
        meet(i2, IntersectLines(o, b, a2, b2));
        meet(i3, IntersectLines(o, c, c2, d2));
        meet(i4, IntersectLines(o, dd, d2, b2));
    } else if (d > 270) {
        // Makes the angle a small negative one, 330 to -30. The picture leans the other way, so
        // each diagonal meets the other edge at its corner.
        const double m = (d - 360) * std::numbers::pi / 180.0;
        const PointD a2 = RotatePointAboutOrigin(a, m), b2 = RotatePointAboutOrigin(b, m),
                     c2 = RotatePointAboutOrigin(c, m), d2 = RotatePointAboutOrigin(dd, m);
        meet(i1, IntersectLines(o, a, a2, b2));
        meet(i2, IntersectLines(o, b, b2, d2));
        meet(i3, IntersectLines(o, c, a2, c2));
        meet(i4, IntersectLines(o, dd, c2, d2));
    } else {
        // Exactly 0, 90, 180 and 270 end here: a straight picture fills its bitmap and nothing is
        // cut off.
        return rect;
    }
    // The four points need not form an upright rectangle, so the innermost coordinate is taken on
    // each side: the lower of the two tops, the higher of the two bottoms, and likewise for left
    // and right.
    rect.top = static_cast<LONG>(std::max(i1.y, i2.y));
    rect.bottom = static_cast<LONG>(std::min(i3.y, i4.y));
    rect.left = static_cast<LONG>(std::max(i1.x, i3.x));
    rect.right = static_cast<LONG>(std::min(i2.x, i4.x));
    // Moves the origin from the centre to the top left corner of the rotated bitmap, with the same
    // rounding up of the half as for the corners above: a width of 141 shifts by 71.
    const LONG dx = (rotated.cx + 1) / 2;
    const LONG dy = (rotated.cy + 1) / 2;
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    return rect;
}

// Size of the upright box around a turned picture, fractions cut off. A size of 100 by 50 at 120
// degrees folds to 60 and gives 93 by 111.
SIZE RotatedBoundingSize(SIZE size, double x)
{
    if (x >= 360)
        x = std::fmod(x, 360.0);
    // Where sine and cosine differ in sign the two terms would partly cancel, so those quarters
    // are mirrored to an angle up to 90. Between 180 and 270 both are negative and fabs is enough.
    if (x > 90 && x < 180)
        x = 180 - x;
    if (x >= 270)
        x = 360 - x;
    const double r = x * std::numbers::pi / 180.0;
    const double w = std::fabs(size.cx * std::cos(r) + size.cy * std::sin(r));
    const double h = std::fabs(size.cy * std::cos(r) + size.cx * std::sin(r));
    return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
}

// Centres the picture. An odd leftover pixel goes to the left or top bar: a canvas of 101 with a
// picture of 100 gives an offset of 1.
POINT BarsOffset(SIZE canvas, SIZE picture)
{
    return POINT{(canvas.cx - picture.cx + 1) / 2, (canvas.cy - picture.cy + 1) / 2};
}

// ---------------------------------------------------------------------------------------------

int CBatchFilterThru::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext&, CBatchProOperation*)
{
    if (!input.IsValid())
        return 0;
    return Stored(output, CopyImage(input));
}

// The rectangle is worked out from the input's own size, not from the reference size in the
// context. Settings that are null or belong to another operation fail the cast and give 0.
int CBatchFilterCrop::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                            CBatchProOperation* settings)
{
    auto* crop = dynamic_cast<CBatchCrop*>(settings);
    if (!input.IsValid() || crop == nullptr)
        return 0;
    RECT rect{};
    if (!crop->GetCropRect(input->GetWidth(), input->GetHeight(), rect))
        return 0;
    CCrop filter;
    CCropParams params;
    params.rect = rect;
    SetProgress(params, context);
    CDIBPtr result;
    // The filter's return value is not read; whether result holds an image decides the outcome.
    filter.Apply(result, input, params);
    return Stored(output, result);
}

// Right and bottom are exclusive here, so the difference is the size. Where Apply would give 0 for
// lack of a rectangle, the size passes through unchanged.
SIZE CBatchFilterCrop::GetOutputSize(SIZE size, const CBatchProOperation* settings) const
{
    const auto* crop = dynamic_cast<const CBatchCrop*>(settings);
    RECT rect{};
    if (crop != nullptr && crop->GetCropRect(size.cx, size.cy, rect))
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    return size;
}

// Constructor and destructor stand here because the header only declares CFreeAngleRotate, and
// unique_ptr needs the full type to delete it. The other runners that own a filter follow the same
// pattern.
CBatchFilterRotate::CBatchFilterRotate() : m_rotate(std::make_unique<CFreeAngleRotate>()) {}
CBatchFilterRotate::~CBatchFilterRotate() = default;

// Takes one of three ways: a copy when no rotation is chosen, RotateDIB90 for right angles, and
// the free-angle filter for the rest, with an optional crop of the empty corners.
int CBatchFilterRotate::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                              CBatchProOperation* settings)
{
    auto* rotate = dynamic_cast<CBatchProRotate*>(settings);
    if (!input.IsValid() || rotate == nullptr)
        return 0;
    if (rotate->Option == CBatchProRotate::NO_ROTATION)
        return Stored(output, CopyImage(input));
    const double angle = rotate->Angle;
    // The complement of the stored angle, 30 becoming 330. The geometry helpers use this form,
    // while the rotation calls get the stored direction.
    double c = std::fmod(360.0 - angle, 360.0);
    if (IsRightAngle(c)) {
        // Adding 360 first brings a negative angle into range, so -90 becomes 270.
        const int whole = RoundHalfAway(std::fmod(angle + 360.0, 360.0));
        return Stored(output, RotateDIB90(input, whole, context.progress, context.progressUser, 0.0, 1.0));
    }
    CDIBPtr working = input;
    // With cropping, a steep turn starts with a quarter turn so that the crop follows the shape of
    // the turned picture. For a stored angle of 60, c is 300: the picture turns by -90, c becomes
    // 210 and the filter gets 150, which together make 60 again.
    if (rotate->AutomaticCropping && InAutoCropTurnRange(c)) {
        working = RotateDIB90(input, -90, context.progress, context.progressUser, 0.0, 1.0);
        if (!working.IsValid())
            return 0;
        c -= 90;
    }
    const int format = working->GetPixelFormat();
    const bool direct = format == kRgb8 || format == kRgb16 || format == kGrey16;
    CDIBPtr source = direct ? working : ConvertDIBPixelFormat(working, kRgb8, nullptr, nullptr, nullptr, 0);
    if (!source.IsValid())
        return 0;
    CFreeAngleRotateParams params;
    // Back to the stored direction. The remainder is needed because c can be negative by now: -30
    // gives 390 and then 30.
    params.Angle = std::fmod(360.0 - c, 360.0);
    params.FillColor = Rgb(rotate->red, rotate->green, rotate->blue);
    SetProgress(params, context);
    CDIBPtr rotated;
    m_rotate->Apply(rotated, source, params);
    if (!rotated.IsValid())
        return 0;
    // Restores the format the picture had before the detour, so later operations in the chain see
    // no change of format.
    if (!direct) {
        rotated = ConvertDIBPixelFormat(rotated, format, nullptr, nullptr, nullptr, 0);
        if (!rotated.IsValid())
            return 0;
    }
    if (rotate->AutomaticCropping && !IsRightAngle(c)) {
        // Uses the size of working, not of input: after a quarter turn the sides are swapped, and
        // c holds only the rest of the angle.
        const RECT rect = AutoCropRectangle(working->GetSize(), rotated->GetSize(), c);
        // A rectangle under 3 pixels on a side or reaching outside the bitmap is not used; the
        // turned picture is then returned whole and still counts as success.
        if (rect.right - rect.left >= 3 && rect.bottom - rect.top >= 3 && rect.left >= 0 && rect.top >= 0 &&
            rect.right <= rotated->GetWidth() && rect.bottom <= rotated->GetHeight()) {
            CCrop crop;
            CCropParams cropParams;
            cropParams.rect = rect;
            CDIBPtr cropped;
            crop.Apply(cropped, rotated, cropParams);
            if (!cropped.IsValid())
                return 0;
            rotated = cropped;
        }
    }
    return Stored(output, rotated);
}

SIZE CBatchFilterRotate::GetOutputSize(SIZE size, const CBatchProOperation* settings) const
{
    const auto* rotate = dynamic_cast<const CBatchProRotate*>(settings);
    if (rotate == nullptr)
        return size;
    double x = std::fmod(360.0 - rotate->Angle, 360.0);
    // Computed from the full angle and the unswapped size. The box is the same whether the turn is
    // made in one step or two, so it must come before the swap below.
    const SIZE bounding = RotatedBoundingSize(size, x);
    if (!rotate->AutomaticCropping)
        return bounding;
    SIZE source = size;
    if (InAutoCropTurnRange(x)) {
        // Mirrors the quarter turn in Apply: swapped sides and the remaining angle.
        std::swap(source.cx, source.cy);
        x -= 90;
    }
    const RECT rect = AutoCropRectangle(source, bounding, x);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

namespace {

// Maps the consecutive settings values from BOX to VEDUVORO onto filter ids starting at 0. The
// order of the enumerators therefore matters; a value outside the range falls back to 5.
int ResampleMethod(int32_t resampling)
{
    if (resampling >= CBatchProResize::BOX && resampling <= CBatchProResize::VEDUVORO)
        return resampling - CBatchProResize::BOX;
    return 5;
}

} // namespace

// Target sizes come from context.reference, the tracked image size, and not from the input's own
// dimensions. Without a positive reference width the call gives 0.
int CBatchFilterResize::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                              CBatchProOperation* settings)
{
    auto* resize = dynamic_cast<CBatchProResize*>(settings);
    if (!input.IsValid() || resize == nullptr)
        return 0;
    const int method = ResampleMethod(resize->resampling);
    if (context.reference.cx <= 0)
        return 0;
    SIZE canvas{}, picture{};
    if (!resize->ComputeSizes(context.reference.cx, context.reference.cy, &canvas, &picture))
        return 0;
    if (canvas.cx <= 0 || canvas.cy <= 0 || picture.cx <= 0 || picture.cy <= 0)
        return 0;
    // The maximum limits the canvas, bars included. It applies only when both of its sides are
    // positive and the canvas exceeds at least one of them.
    if (context.maximum != nullptr && context.maximum->cx > 0 && context.maximum->cy > 0 &&
        (canvas.cx > context.maximum->cx || canvas.cy > context.maximum->cy)) {
        SIZE fitted = FitSize(canvas.cx, canvas.cy, context.maximum->cx, context.maximum->cy,
                                CBatchProResize::WIDTH_AND_HEIGHT);
        // Fitting a very long, thin canvas can bring its short side to 0, so one pixel is kept.
        fitted.cx = std::max<LONG>(fitted.cx, 1);
        fitted.cy = std::max<LONG>(fitted.cy, 1);
        // The picture shrinks by the ratio of the canvas, which keeps the bars in proportion: a
        // canvas going from 2000 to 1000 takes a picture width of 1500 to 750. The old canvas size
        // is the divisor, so canvas is replaced only afterwards.
        picture.cx = std::max(MulDiv(picture.cx, fitted.cx, canvas.cx), 1);
        picture.cy = std::max(MulDiv(picture.cy, fitted.cy, canvas.cy), 1);
        canvas = fitted;
    }
    // Equal sizes mean no bars, and a plain resample is enough.
    if (picture.cx == canvas.cx && picture.cy == canvas.cy) {
        CResample resample;
        CResampleParams params;
        params.targetSize = canvas;
        params.filterId = method;
        SetProgress(params, context);
        CDIBPtr result;
        resample.Apply(result, input, params);
        return Stored(output, result);
    }
    const POINT offset = BarsOffset(canvas, picture);
    // Right and bottom are inclusive here, unlike in the crop rectangles. A picture of 800 by 450
    // on a canvas of 800 by 600 lands at 0, 75, 799, 524.
    const RECT rect{offset.x, offset.y, offset.x + picture.cx - 1, offset.y + picture.cy - 1};
    return Stored(output, ResampleDIBOntoCanvas(input, canvas, rect, resize->GetBarColor(), method, context.progress,
                                                context.progressUser));
}

// Gives the canvas, since the bars belong to the result. The context's maximum is not known here
// and does not enter into the prediction.
SIZE CBatchFilterResize::GetOutputSize(SIZE size, const CBatchProOperation* settings) const
{
    const auto* resize = dynamic_cast<const CBatchProResize*>(settings);
    SIZE canvas{}, picture{};
    if (resize != nullptr && size.cx > 0 && size.cy > 0 && resize->ComputeSizes(size.cx, size.cy, &canvas, &picture))
        return canvas;
    return size;
}

// Only the tab that was current in the settings takes effect: either saturation alone, or a colour
// cast followed by a tint.
int CBatchFilterColor::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                             CBatchProOperation* settings)
{
    auto* color = dynamic_cast<CBatchColor*>(settings);
    if (!input.IsValid() || color == nullptr)
        return 0;
    if (color->CurrentTab == CBatchColor::SATURATION) {
        CSaturation filter;
        CSaturationParams params;
        params.Saturation = color->Saturation;
        SetProgress(params, context);
        CDIBPtr result;
        filter.Apply(result, input, params);
        return Stored(output, result);
    }
    CColorCast cast;
    CColorCastParams params;
    params.Strength = color->Strength;
    // RGBQUAD lists blue first, the reverse of the Rgb helper's order.
    params.Color = RGBQUAD{static_cast<BYTE>(color->blue), static_cast<BYTE>(color->green),
                           static_cast<BYTE>(color->red), 0};
    SetProgress(params, context);
    CDIBPtr first;
    cast.Apply(first, input, params);
    if (!first.IsValid())
        return 0;
    // The tint: white for 0, a green tint above, a magenta one below (complements of the low byte).
    const int t = color->Tint;
    // A tint of 50 gives red and blue 205 with green 255. A tint of -50 gives red 230, green 205
    // and blue 255, red dropping half as far as green.
    BYTE red = 255, green = 255, blue = 255;
    if (t > 0) {
        red = static_cast<BYTE>(~static_cast<BYTE>(t));
        blue = red;
    } else if (t < 0) {
        red = static_cast<BYTE>(~static_cast<BYTE>(-t / 2));
        green = static_cast<BYTE>(~static_cast<BYTE>(-t));
    }
    // The copy carries over strength and progress, so both casts act with the same strength. The
    // second works on the result of the first, even for a tint of 0.
    CColorCastParams tint = params;
    tint.Color = RGBQUAD{blue, green, red, 0};
    CDIBPtr second;
    CColorCast tintCast;
    tintCast.Apply(second, first, tint);
    return Stored(output, second);
}

CBatchFilterChannelMixer::CBatchFilterChannelMixer() : m_mixer(std::make_unique<CChannelMixer>()) {}
CBatchFilterChannelMixer::~CBatchFilterChannelMixer() = default;

// The settings' Brightness goes into the mixer's constant term; the three channel settings pass
// through unchanged.
int CBatchFilterChannelMixer::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                                    CBatchProOperation* settings)
{
    auto* mixer = dynamic_cast<CBatchChannelMixer*>(settings);
    if (!input.IsValid() || mixer == nullptr)
        return 0;
    CChannelMixerParams params;
    params.Red = mixer->Red;
    params.Green = mixer->Green;
    params.Blue = mixer->Blue;
    params.Constant = mixer->Brightness;
    SetProgress(params, context);
    CDIBPtr result;
    m_mixer->Apply(result, input, params);
    return Stored(output, result);
}

// Reads no settings, so a null settings pointer is accepted here.
int CBatchFilterSepia::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                             CBatchProOperation*)
{
    if (!input.IsValid())
        return 0;
    CColorize filter;
    CColorizeParams params; // the filter's own pair, 8 and 24
    SetProgress(params, context);
    CDIBPtr result;
    filter.Apply(result, input, params);
    return Stored(output, result);
}

int CBatchFilterNoiseRemoval::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                                    CBatchProOperation* settings)
{
    auto* noise = dynamic_cast<CBatchNoiseRemoval*>(settings);
    if (!input.IsValid() || noise == nullptr)
        return 0;
    CDIBPtr result;
    // Writes into the shared result by reference; the three median options differ only in the
    // shape number.
    auto median = [&](int shape) {
        CMedian filter;
        CMedianParams params;
        params.Neighborhood = shape;
        SetProgress(params, context);
        filter.Apply(result, input, params);
    };
    switch (noise->Option) {
    case CBatchNoiseRemoval::X:
        median(2);
        break;
    case CBatchNoiseRemoval::PLUS:
        median(1);
        break;
    case CBatchNoiseRemoval::SQUARE:
        median(0);
        break;
    case CBatchNoiseRemoval::HYBRID: {
        CPyramidNLMDenoise filter;
        CPyramidNLMDenoiseParams params;
        // The scale lets the filter allow for a reduced preview. A zero denominator counts as full
        // size instead of dividing by zero.
        params.Scale = context.scaleDenominator != 0
                           ? static_cast<float>(context.scaleNumerator) / static_cast<float>(context.scaleDenominator)
                           : 1.0f;
        // Settings hold percentages and the filter takes fractions: 40 becomes 0.4.
        params.LumaAmount = static_cast<float>(noise->Amount) / 100.0f;
        params.ColorAmount = static_cast<float>(noise->ColorNoiseReduction) / 100.0f;
        SetProgress(params, context);
        filter.Apply(result, input, params);
        break;
    }
    case CBatchNoiseRemoval::DESPECKLE: {
        CDespeckle filter;
        CDespeckleParams params;
        SetProgress(params, context);
        filter.Apply(result, input, params);
        break;
    }
    default:
        // An unknown option runs no filter and leaves output alone; the answer tells whether
        // output already held an image.
        return output.IsValid() ? 1 : 0;
    }
    return Stored(output, result);
}

CBatchFilterSharpness::CBatchFilterSharpness() : m_sharpen(std::make_unique<CUnsharpMask>()) {}
CBatchFilterSharpness::~CBatchFilterSharpness() = default;

int CBatchFilterSharpness::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                                 CBatchProOperation* settings)
{
    auto* sharpness = dynamic_cast<CBatchSharpness*>(settings);
    if (!input.IsValid() || sharpness == nullptr)
        return 0;
    m_sharpen->SetKeepCache(0);
    // The radius is scaled along with the preview. The cast comes before the division, so 25 over
    // 100 gives 0.25 where integers would give 0.
    const double scale = context.scaleDenominator != 0
                             ? static_cast<double>(context.scaleNumerator) / context.scaleDenominator
                             : 1.0;
    m_lastRadius = static_cast<float>(sharpness->Radius * scale + 0.5);
    if (m_lastRadius == 0.0f)
        return Stored(output, CopyImage(input));
    CUnsharpMaskParams params;
    params.Amount = sharpness->Amount;
    params.Threshold = sharpness->Threshold;
    params.Radius = m_lastRadius;
    SetProgress(params, context);
    CDIBPtr result;
    m_sharpen->Apply(result, input, params);
    return Stored(output, result);
}

CBatchFilterVignette::CBatchFilterVignette() : m_vignette(std::make_unique<CVignette>()) {}
CBatchFilterVignette::~CBatchFilterVignette() = default;

// Passes position, extent and shape on as stored, without using the scale in the context.
int CBatchFilterVignette::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                                CBatchProOperation* settings)
{
    auto* vignette = dynamic_cast<CBatchVignette*>(settings);
    if (!input.IsValid() || vignette == nullptr)
        return 0;
    m_vignette->SetKeepCache(0);
    CVignetteParams params;
    params.HPos = vignette->Horizontal;
    params.VPos = vignette->Vertical;
    params.Clear = vignette->Clear;
    params.Transition = vignette->Transition;
    params.Round = vignette->Round;
    // The outline is a page's preview aid: a loaded profile never draws it.
    params.ShowOutline = vignette->PreviewWarning != 0 ? vignette->ShowOutline : 0;
    params.Color = Rgb(vignette->red, vignette->green, vignette->blue);
    params.Operation = vignette->Operation;
    params.Setting1 = vignette->Setting;
    SetProgress(params, context);
    CDIBPtr result;
    m_vignette->Apply(result, input, params);
    return Stored(output, result);
}
