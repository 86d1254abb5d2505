/*
 * Turns exposure settings into level ranges or curve tables and hands them to the imaging core,
 * which does the pixel work. Apply picks a tool from the current tab: brightness, levels and
 * automatic exposure fill LevelsSettings and end in Levels or ChannelLevels, while the curve tab
 * samples four splines into m_curves, which live on from one picture to the next. Levels and clip
 * points are held in 8-bit terms and widened for a picture of 16 bits a channel. A tool returns 1
 * with the output set, or 0 with the output left as it was.
 */
#include "batch/runners/CBatchFilterExposure.h"

#include "batch/settings/CBatchExposure.h"
#include "core/CSplineCurve.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/Levels.h"
#include "imaging/ToneOperations.h"
#include "imaging/filters/adjust/CCurves.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRgb16Curves = 48;
constexpr int kRgb8Exposure = 40;

/// An output buffer of the input's size and depth.
CDIBPtr OutputLike(const CDIBPtr& input)
{
    // The factory can be refused; the result is then an empty pointer, so callers test IsValid
    // before they use the copy.
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    return factory ? factory->CopyDIB(input) : CDIBPtr();
}

// The top of the level scale that black and white are measured on. It has to agree with the
// picture's depth: a white of 255 on a 16-bit scale would cut off nearly the whole range.
int FullLevel(const CDIBPtr& image)
{
    return image->GetPixelFormat() == kRgb16Curves ? 65535 : 255;
}

int Levels(const CDIBPtr& input, CDIBPtr& output, const LevelsSettings& levels, const BatchApplyContext& context,
           int warning)
{
    // A picture of one level has no range to stretch: it stays as it is.
    if (levels.black >= levels.white) {
        // Equal or crossed points, such as black 90 and white 90, would leave a width of zero or
        // less to divide by. The caller still gets a picture of its own, so a flat input counts as
        // success.
        CDIBPtr copy = OutputLike(input);
        if (!copy.IsValid())
            return 0;
        output = copy;
        return 1;
    }
    // The imaging core's entry gives an 8-bit result the whole grey ramp its levels index.
    CDIBPtr result = ApplyLevels(input, levels, context.progress, context.progressUser, warning);
    if (!result.IsValid())
        return 0;
    output = result;
    return 1;
}

// Takes the three settings by value, because a channel without a range is rewritten here and the
// caller's records must not change.
int ChannelLevels(const CDIBPtr& input, CDIBPtr& output, LevelsSettings red, LevelsSettings green, LevelsSettings blue,
                  const BatchApplyContext& context, int warning)
{
    // A channel of one level has no range to stretch: it stays as it is.
    for (LevelsSettings* channel : {&red, &green, &blue})
        if (channel->black >= channel->white) {
            // Black 0 and white at full level map the channel onto itself. With red at 80..80 and
            // green at 10..200, red passes through while green is still stretched.
            channel->black = 0;
            channel->white = FullLevel(input);
        }
    // The result starts as a copy of the input, which gives ApplyChannelLevelsToDIB a buffer of
    // matching size and depth to write into.
    CDIBPtr result = OutputLike(input);
    if (!result.IsValid() ||
        ApplyChannelLevelsToDIB(input, result, red, green, blue, context.progress, context.progressUser, warning) != 1)
        return 0;
    output = result;
    return 1;
}

int Brightness(const CBatchExposure& exposure, const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context)
{
    // The full range is kept as black and white, so Levels does not take its one-level shortcut
    // and the other values do the work.
    LevelsSettings levels;
    levels.black = 0;
    levels.white = FullLevel(input);
    levels.contrast = exposure.Contrast;
    levels.brightness = exposure.Brightness;
    // Exposure and fill light are stored in hundredths: a setting of 150 becomes 1.5. Contrast and
    // brightness go through in their own units.
    levels.exposure = exposure.Exposure / 100.0;
    levels.gamma = exposure.GammaDouble;
    levels.fillLight = exposure.FillLight / 100.0;
    // Clipping is marked when both the tool's own flag and the shared preview flag are set; either
    // one at zero turns it off. The other tools follow the same rule.
    const int warning = exposure.BrightnessWarning != 0 && exposure.PreviewWarning != 0 ? 1 : 0;
    return Levels(input, output, levels, context, warning);
}

int LevelTool(const CBatchExposure& exposure, const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context)
{
    const int warning = exposure.LevelWarning != 0 && exposure.PreviewWarning != 0 ? 1 : 0;
    const bool wide = input->GetPixelFormat() == kRgb16Curves;
    // Builds the settings of one stored channel. The factor 257 maps 255 exactly onto 65535, so a
    // stored white of 200 becomes 51400 for a 16-bit picture; the added 0.5 rounds before the cast
    // cuts the fraction.
    auto record = [&](const CBatchExposure::LevelChannel& channel) {
        LevelsSettings levels;
        levels.black = wide ? static_cast<int>(channel.black * 257.0 + 0.5) : channel.black;
        levels.white = wide ? static_cast<int>(channel.white * 257.0 + 0.5) : channel.white;
        levels.gamma = channel.gamma;
        return levels;
    };
    // Code 3 stands for the combined channel, whose values lie in record 0. Records 1 to 3 are
    // red, green and blue, so the code is not an index into Levels.
    if (exposure.LevelChannelCode == 3)
        return Levels(input, output, record(exposure.Levels[0]), context, warning);
    // Any colour channel applies the red, green and blue levels together.
    return ChannelLevels(input, output, record(exposure.Levels[1]), record(exposure.Levels[2]),
                         record(exposure.Levels[3]), context, warning);
}

// Finds black and white by letting the imaging core clip the given strength at both ends of the
// histogram, then stretches the picture between them. The counting may run on a converted copy,
// but the stretch is applied to the input itself, so a 16-bit picture keeps its depth.
int AutoExposure(const CBatchExposure& exposure, const CDIBPtr& input, CDIBPtr& output,
                 const BatchApplyContext& context)
{
    const double strength = exposure.AutoStrengthReal;
    const int warning = exposure.AutoWarning != 0 && exposure.PreviewWarning != 0 ? 1 : 0;
    const bool wide = input->GetPixelFormat() == kRgb16Curves;
    // The clip points are counted on 8 bits a channel and widened for a picture of 16.
    CDIBPtr counted = input;
    // Pictures of 8 or 24 bits are counted directly; other depths go through a 24-bit copy first.
    // That copy is used for nothing but the counting.
    if (wide || (input->GetBitCount() != 8 && input->GetBitCount() != 24))
        counted = ConvertDIBPixelFormat(input, kRgb8Exposure, nullptr, nullptr, nullptr, 0);
    if (!counted.IsValid())
        return 0;
    // Clip points come back as 0..255. For 16 bits a channel a black of 12 becomes 3084 and a
    // white of 255 becomes 65535, the same scale FullLevel uses.
    auto widened = [wide](int level) { return wide ? level * 257 : level; };
    const bool grey = input->GetBitCount() == 8;
    // Separate clip points for red, green and blue also shift the colour balance. A grey picture
    // has one channel, so it takes the common range below even when this option is chosen.
    if (exposure.AutoOption == 1 && !grey) {
        int rb = 0, rw = 255, gb = 0, gw = 255, bb = 0, bw = 255;
        if (ComputeChannelClipPoints(counted, &rb, &rw, &gb, &gw, &bb, &bw, strength, strength, context.progress,
                                     context.progressUser) == 0)
            return 0;
        LevelsSettings red, green, blue;
        red.black = widened(rb);
        red.white = widened(rw);
        green.black = widened(gb);
        green.white = widened(gw);
        blue.black = widened(bb);
        blue.white = widened(bw);
        return ChannelLevels(input, output, red, green, blue, context, warning);
    }
    // One pair of points for the whole picture stretches the channels alike. If the count finds a
    // single level, Levels hands back a plain copy.
    int black = 0, white = 255;
    if (ComputeLevelsClipPoints(counted, &black, &white, strength, strength, context.progress, context.progressUser) ==
        0)
        return 0;
    LevelsSettings levels;
    levels.black = widened(black);
    levels.white = widened(white);
    return Levels(input, output, levels, context, warning);
}
} // namespace

// Leaves the table empty, which makes GetTable return null and forces the next valid Compute to
// build. The build counter is not cleared.
void BatchCubicCurve::Reset()
{
    m_width = m_height = m_length = 0;
    m_table.clear();
    m_points.clear();
}

bool BatchCubicCurve::Compute(int width, int height, int length, const std::vector<POINT>& points)
{
    // Bad sizes or an empty point list also drop the old table, so a caller that ignores the
    // return value still sees the failure as a null table.
    if (width <= 0 || height <= 0 || length <= 0 || points.empty()) {
        Reset();
        return false;
    }
    // The table must be present as well as the inputs equal: after Reset the sizes are zero and
    // there is nothing to reuse.
    const bool same = !m_table.empty() && width == m_width && height == m_height && length == m_length &&
                      points.size() == m_points.size() &&
                      std::equal(points.begin(), points.end(), m_points.begin(),
                                 [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; });
    if (same)
        return true;
    Reset();
    m_width = width;
    m_height = height;
    m_length = length;
    m_points = points;
    // The spline takes its points as a flat run of x, y, x, y, while the count passed to it is the
    // number of points, not of integers.
    std::vector<std::int32_t> pairs;
    for (const POINT& point : points) {
        pairs.push_back(point.x);
        pairs.push_back(point.y);
    }
    CSplineCurve spline;
    spline.SetPoints(pairs.data(), static_cast<int>(points.size()));
    spline.ComputeCoefficients();
    // The outermost x values are searched for, so the points need not arrive sorted. Outside them
    // the curve stays flat at its end values instead of following the spline beyond its data.
    double first = points.front().x, last = points.front().x;
    for (const POINT& point : points) {
        first = std::min<double>(first, point.x);
        last = std::max<double>(last, point.x);
    }
    m_table.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const double x = std::clamp(static_cast<double>(i) * width / length, first, last);
        // Flips y, since 0 is the top of the control, and rescales it to table levels. With height
        // and length of 256, a spline value of 128 gives 256 - 128 + 0.5 = 128.5, cut to 128; a
        // value of 0 gives 256, which the clamp brings to 255.
        const double level = length - spline.Evaluate(x) * length / height + 0.5;
        // Full output would give length itself, one past the table's top: clamp into it.
        m_table[static_cast<std::size_t>(i)] = std::clamp(static_cast<std::int32_t>(std::trunc(level)), std::int32_t{0},
                                                          static_cast<std::int32_t>(length - 1));
    }
    ++m_builds;
    return true;
}

int CBatchFilterExposure::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                                CBatchProOperation* settings)
{
    // Settings of another kind give a null pointer here and end the step with 0 rather than being
    // misread.
    auto* exposure = dynamic_cast<CBatchExposure*>(settings);
    if (!input.IsValid() || exposure == nullptr)
        return 0;
    switch (exposure->CurrentTab) {
    case CBatchExposure::TAB_LEVEL: return LevelTool(*exposure, input, output, context);
    case CBatchExposure::TAB_AUTO_EXPOSURE: return AutoExposure(*exposure, input, output, context);
    case CBatchExposure::TAB_CURVE: break;
    default: return Brightness(*exposure, input, output, context);
    }
    // The table length follows from the input's format, so a picture of another depth makes
    // Compute rebuild though the points are the same.
    const int length = CurveTableLength(*input.Get());
    for (int channel = 0; channel < 4; ++channel) {
        std::vector<POINT> points = exposure->GetCurvePoints(channel);
        // Fewer than two points do not describe a curve. The replacement runs from bottom left to
        // top right, where output equals input.
        if (points.size() < 2)
            points = {POINT{0, exposure->ControlHeight}, POINT{exposure->ControlWidth, 0}};
        m_curves[static_cast<std::size_t>(channel)].Compute(exposure->ControlWidth, exposure->ControlHeight, length,
                                                            points);
    }
    // Compute's return value was not looked at above; a table that could not be built shows up
    // here as null.
    for (const BatchCubicCurve& curve : m_curves)
        if (curve.GetTable() == nullptr)
            return 0;
    CCurves filter;
    CCurvesParams params;
    // The filter receives bare pointers into m_curves. They stay valid as long as no curve is
    // recomputed or reset before the filter has finished.
    params.Master = m_curves[0].GetTable();
    params.Red = m_curves[1].GetTable();
    params.Green = m_curves[2].GetTable();
    params.Blue = m_curves[3].GetTable();
    params.MasterLength = params.RedLength = params.GreenLength = params.BlueLength = length;
    params.ClippingWarning = exposure->CurveWarning != 0 && exposure->PreviewWarning != 0 ? 1 : 0;
    params.progress = context.progress;
    params.progressUser = context.progressUser;
    CDIBPtr result;
    filter.Apply(result, input, params);
    if (!result.IsValid())
        return 0;
    output = result;
    return 1;
}
