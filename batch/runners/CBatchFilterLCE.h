#pragma once
// The local contrast runner: brightens shadows and darkens highlights by the local levels, with
// automatic compression values worked out from the picture.

#include "batch/runners/CBatchBaseFilter.h"
#include "batch/settings/CBatchLCE.h"

#include <memory>

class CLocalContrastEnhancement;
class CLCELightCurve;

class CBatchFilterLCE : public CBatchBaseFilter {
public:
    CBatchFilterLCE();
    ~CBatchFilterLCE() override;
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
    /// The automatic values of the last picture worked out.
    const CBatchLCE& GetAutoSettings() const { return m_auto; }
    /// The next picture works its automatic values out afresh.
    void ClearCache() override;
    /// The radius of the last run (tests read it).
    int GetLastRadius() const { return m_lastRadius; }

private:
    std::unique_ptr<CLocalContrastEnhancement> m_filter;
    std::unique_ptr<CLCELightCurve> m_curve;
    CBatchLCE* m_settings = nullptr;
    CBatchLCE m_auto;
    bool m_recompute = true;
    int m_lastRadius = -1;
};
