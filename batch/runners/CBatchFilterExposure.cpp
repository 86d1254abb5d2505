#include "batch/runners/CBatchFilterExposure.h"

#include "batch/settings/CBatchExposure.h"
#include "core/CSplineCurve.h"
#include "imaging/CDIB.h"
#include "imaging/filters/adjust/CCurves.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRgb16Curves = 48;
}

void BatchCubicCurve::Reset()
{
    m_width = m_height = m_length = 0;
    m_table.clear();
    m_points.clear();
}

bool BatchCubicCurve::Compute(int width, int height, int length, const std::vector<POINT>& points)
{
    if (width <= 0 || height <= 0 || length <= 0 || points.empty()) {
        Reset();
        return false;
    }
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
    std::vector<std::int32_t> pairs;
    for (const POINT& point : points) {
        pairs.push_back(point.x);
        pairs.push_back(point.y);
    }
    CSplineCurve spline;
    spline.SetPoints(pairs.data(), static_cast<int>(points.size()));
    spline.ComputeCoefficients();
    double first = points.front().x, last = points.front().x;
    for (const POINT& point : points) {
        first = std::min<double>(first, point.x);
        last = std::max<double>(last, point.x);
    }
    m_table.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const double x = std::clamp(static_cast<double>(i) * width / length, first, last);
        const double level = length - spline.Evaluate(x) * length / height + 0.5;
        // Full output would give length itself, one past the table's top: clamp into it.
        m_table[static_cast<std::size_t>(i)] =
            std::clamp(static_cast<std::int32_t>(std::trunc(level)), std::int32_t{0}, static_cast<std::int32_t>(length - 1));
    }
    ++m_builds;
    return true;
}

int CBatchFilterExposure::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                                CBatchProOperation* settings)
{
    auto* exposure = dynamic_cast<CBatchExposure*>(settings);
    if (!input.IsValid() || exposure == nullptr)
        return 0;
    if (exposure->CurrentTab != CBatchExposure::TAB_CURVE)
        return 0;
    const int length = input->GetPixelFormat() == kRgb16Curves ? 65536 : 256;
    for (int channel = 0; channel < 4; ++channel) {
        std::vector<POINT> points = exposure->GetCurvePoints(channel);
        if (points.size() < 2)
            points = {POINT{0, exposure->ControlHeight}, POINT{exposure->ControlWidth, 0}};
        m_curves[static_cast<std::size_t>(channel)].Compute(exposure->ControlWidth, exposure->ControlHeight, length,
                                                             points);
    }
    for (const BatchCubicCurve& curve : m_curves)
        if (curve.GetTable() == nullptr)
            return 0;
    CCurves filter;
    CCurvesParams params;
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
