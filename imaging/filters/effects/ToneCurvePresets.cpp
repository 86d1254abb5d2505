/*
 * Turns slider values into 256-entry level tables by laying a natural cubic spline through a few
 * control points, and renders a curve's effect as a grey picture. The builders share SampleCurve
 * and differ in their points and in what they overwrite or clamp afterwards. The visualiser reads
 * a finished curve from its parameter block and does not call the builders.
 */
#include "imaging/filters/effects/ToneCurvePresets.h"

#include "core/CSplineCurve.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/blur/FilterOutput.h"
#include "imaging/filters/effects/EffectFrame.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

namespace {

// Control points in output terms; the spline keeps y growing downward.
// Slider values far outside any range are held where the spline's arithmetic stays defined.
void SampleCurve(int* table, std::initializer_list<std::pair<int, long long>> points)
{
    std::vector<std::int32_t> pairs;
    for (const auto& [x, level] : points) {
        pairs.push_back(x);
        pairs.push_back(static_cast<std::int32_t>(std::clamp(256 - level, -(1LL << 24), 1LL << 24)));
    }
    CSplineCurve spline;
    spline.SetMode(CSplineCurve::NaturalCubic);
    spline.SetPoints(pairs.data(), static_cast<int>(points.size()));
    spline.ComputeCoefficients();
    spline.Sample(table, 256, 0, 256, 0, 256);
}

} // namespace

// The ends stay fixed while the quarter points move apart: a = 20 puts 64 at 44 and 192 at 212,
// and a negative a flattens the curve.
bool BuildContrastCurve(int* table, int a)
{
    SampleCurve(table, {{0, 0}, {64, 64LL - a}, {192, 192LL + a}, {256, 256}});
    return true;
}

bool BuildHighlightCurve(int* table, int a, int range)
{
    // For range 0..100 the lower anchor 64 - e lies between 156 and 64; range 50 gives e = -46 and
    // an anchor at 110.
    const int e = static_cast<int>(std::clamp((100.0 - range) * 0.01 * -92, -1e6, 1e6));
    SampleCurve(table, {{0, 0}, {64 - e, 64 - e}, {192, 192LL + a}, {256, 256}});
    // Below the anchor the spline may swing off the diagonal, so those entries are reset to leave
    // the dark levels unchanged.
    for (int j = 0; j < std::min(64 - e, 256); ++j)
        table[j] = j;
    return true;
}

bool BuildMidtoneCurve(int* table, int a)
{
    SampleCurve(table, {{0, 0}, {128, 128LL + a}, {256, 256}});
    return true;
}

bool BuildShadowCurve(int* table, int a, int range)
{
    // The mirror case: range 50 gives e = 46, an anchor at 146, and entries 146..255 reset to the
    // diagonal.
    const int e = static_cast<int>(std::clamp((100.0 - range) * 0.01 * 92, -1e6, 1e6));
    SampleCurve(table, {{0, 0}, {64, 64LL + a}, {192 - e, 192 - e}, {256, 256}});
    for (int j = std::max(192 - e, 0); j < 256; ++j)
        table[j] = j;
    return true;
}

bool BuildFivePointCurve(int* table, int s0, int s1, int s2, int s3, int s4)
{
    SampleCurve(table, {{0, s0 + 1LL}, {64, s1 + 1LL}, {128, s2 + 1LL}, {192, s3 + 1LL}, {256, s4 + 1LL}});
    // A cubic can overshoot between its points, and the points themselves may lie beyond 255.
    for (int j = 0; j < 256; ++j)
        table[j] = std::clamp(table[j], 0, 255);
    return true;
}

CCurveVisualizer::CCurveVisualizer()
{
    m_acceptedFormats = {PF_RGB24};
}

CCurveVisualizer::~CCurveVisualizer() = default;

CDIBPtr CCurveVisualizer::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CCurveVisualizerParams*>(&params);
    if (!block || !block->curve || !input || input->GetBitCount() != 24)
        return output;
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    CDIBPtr grey = factory ? factory->GetGreyDIB(input->GetWidth(), input->GetHeight()) : CDIBPtr();
    if (!grey)
        return output;
    // The largest shift sets the gain: a maximum of 40 gives scale 128 / 40 = 3, so a level moved
    // by 20 shows as 60 and one moved by 40 as 120.
    long long largest = 0;
    for (int i = 0; i < 256; ++i)
        largest = std::max(largest, std::llabs(static_cast<long long>(block->curve[i]) - i));
    // An unchanged curve has nothing to show: all black.
    const long long scale = largest == 0 ? 0 : 128 / largest;
    BYTE shade[256];
    for (int i = 0; i < 256; ++i)
        shade[i] = static_cast<BYTE>(std::min(std::llabs(static_cast<long long>(block->curve[i]) - i) * scale, 255LL));
    const int width = input->GetWidth(), height = input->GetHeight();
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = grey->GetScanLine(y);
        // The mean of three bytes stays within 0..255, so it can index shade directly.
        for (int x = 0; x < width; ++x)
            out[x] = shade[(in[3 * x] + in[3 * x + 1] + in[3 * x + 2]) / 3];
        if (!fx::Step(params, y, height))
            return output;
    }
    return output = grey;
}
