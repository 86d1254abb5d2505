#pragma once
// The exposure runner and the cached spline table of a curve channel.

#include "batch/runners/CBatchBaseFilter.h"

#include <array>
#include <cstdint>
#include <vector>

/// A curve drawn in a control of width x height (y grows downward: 0 is full output) sampled into
/// a table of length levels. The table is kept while size, length and points stay the same.
class BatchCubicCurve {
public:
    bool Compute(int width, int height, int length, const std::vector<POINT>& points);
    void Reset();
    const std::int32_t* GetTable() const { return m_table.empty() ? nullptr : m_table.data(); }
    int GetLength() const { return m_length; }
    /// How often the table was built (tests read it).
    int GetBuildCount() const { return m_builds; }

private:
    int m_width = 0;
    int m_height = 0;
    int m_length = 0;
    std::vector<std::int32_t> m_table;
    std::vector<POINT> m_points;
    int m_builds = 0;
};

/// Applies the exposure settings' tool: brightness, levels, automatic contrast (and colour) or
/// the tone curves.
class CBatchFilterExposure : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
    const BatchCubicCurve& GetCurve(int channel) const { return m_curves[static_cast<std::size_t>(channel)]; }

private:
    std::array<BatchCubicCurve, 4> m_curves;
};
