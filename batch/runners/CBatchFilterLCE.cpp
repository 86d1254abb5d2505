/*
 * Runs local contrast enhancement in two stages: m_filter first makes minimum and maximum maps
 * with their histograms, then m_curve turns those histograms into a brightening and a darkening
 * table for the filter's final pass. The automatic values are worked out while m_recompute is set,
 * kept in m_auto and used again on later runs until ClearCache is called. With automatic settings
 * on, they are also written back into the caller's settings object.
 */
#include "batch/runners/CBatchFilterLCE.h"

#include "core/DebugPrint.h"
#include "imaging/CDIB.h"
#include "imaging/filters/adjust/CLCELightCurve.h"
#include "imaging/filters/adjust/CLocalContrastEnhancement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int RoundAway(double value)
{
    return static_cast<int>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

/// Levels above 100 grow four times as fast.
double LevelFactor(int level)
{
    // Level 50 gives 0.5, 100 gives 1 and 150 gives (1.5 - 1) * 4 + 1 = 3. Both branches meet at
    // 1, so the slider has no jump there.
    const double v = level / 100.0;
    return v <= 1.0 ? v : (v - 1.0) * 4.0 + 1.0;
}

} // namespace

CBatchFilterLCE::CBatchFilterLCE()
    : m_filter(std::make_unique<CLocalContrastEnhancement>()), m_curve(std::make_unique<CLCELightCurve>())
{
    // Apply reads the white and black histograms after the maps are made, so the filter has to be
    // told to build them.
    m_filter->SetBuildHistograms(1);
    m_curve->SetPerceptual(1);
}

// Defined here, where both helper classes are complete; their unique_ptr members could not be
// destroyed from the header, which just declares them.
CBatchFilterLCE::~CBatchFilterLCE() = default;

void CBatchFilterLCE::ClearCache()
{
    // Takes effect at the next Apply, which then runs the filter without its kept cache and
    // replaces m_auto.
    m_recompute = true;
    DebugPrintf(u"Clearing Cached Setttings\n");
}

int CBatchFilterLCE::Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                           CBatchProOperation* settings)
{
    auto* lce = dynamic_cast<CBatchLCE*>(settings);
    if (!input.IsValid() || lce == nullptr)
        return 0;
    // A borrowed pointer: the settings belong to the caller and are not freed here.
    m_settings = lce;
    m_filter->SetKeepCache(m_recompute ? 0 : 1);
    // Half the shorter side, so a 4000 x 3000 picture gets 1500. The same value serves as smallest
    // and largest radius in both filter calls, so the maps fit the final pass.
    const int radius = std::min(input->GetWidth(), input->GetHeight()) / 2;
    m_lastRadius = radius;
    const int warning = lce->UseExposureWarning != 0 && lce->PreviewWarning != 0 ? 1 : 0;
    std::array<double, 256> brightening;
    std::array<double, 256> darkening;
    brightening.fill(1.0);
    darkening.fill(1.0);
    // An exception while the maps are built ends this step with 0 and goes no further. m_recompute
    // is still set in that case, so the next picture works out its own values.
    try {
        if (m_filter->CreateMinMaxDIBs(input, radius, radius, 1, 2, 0, context.progress, context.progressUser, 0.0f,
                                       1.0f, nullptr) == 0)
            return 0;
    } catch (...) {
        return 0;
    }
    m_curve->SetData(m_filter->GetWhiteHistogram(), m_filter->GetBlackHistogram());
    if (m_recompute) {
        // Sliders hold the square root of the compression in percent, and the curve calls below
        // square it again. A compression of 0.09 is stored as 30 and returns as 0.3 * 0.3 = 0.09.
        // The lower bound of 0 keeps a negative value away from the square root.
        const double b = std::sqrt(std::max(m_curve->GetAutomaticBrighteningCompression(0.005), 0.0));
        const double d = std::sqrt(std::max(m_curve->GetAutomaticDarkeningCompression(0.02), 0.0));
        m_auto.BrighteningCompression = RoundAway(b * 100.0);
        m_auto.DarkeningCompression = RoundAway(d * 100.0);
        m_auto.BrighteningLevel = 100;
        m_auto.DarkeningLevel = 100;
        m_auto.ColorBoost = 67;
        m_recompute = false;
    }
    // Overwrites the caller's sliders, which lets the caller show or store what was applied. The
    // enable flags are left alone, so a switched-off side stays off.
    if (lce->UseAutoSettings == 1) {
        lce->BrighteningCompression = m_auto.BrighteningCompression;
        lce->DarkeningCompression = m_auto.DarkeningCompression;
        lce->BrighteningLevel = m_auto.BrighteningLevel;
        lce->DarkeningLevel = m_auto.DarkeningLevel;
        lce->ColorBoost = m_auto.ColorBoost;
    }
    const double bc = lce->BrighteningCompression / 100.0;
    const double dc = lce->DarkeningCompression / 100.0;
    // A disabled side gets level 0 and its curve is still built, so the filter is handed two
    // tables in either case.
    const double bl = lce->BrighteningEnable ? LevelFactor(lce->BrighteningLevel) : 0.0;
    const double dl = lce->DarkeningEnable ? LevelFactor(lce->DarkeningLevel) : 0.0;
    // The shares 0.005 and 0.02 are the ones the automatic compression was worked out with;
    // changing one place alone would make the automatic values miss their curve.
    m_curve->SetAdvancedBrightening(bc * bc, 0.005, bl);
    m_curve->SetAdvancedDarkening(dc * dc, 0.02, dl);
    DebugPrintf(u"CreateResponseCurves %lf/%lf/%lf | %lf/%lf/%lf\n", bc * bc, 0.005, bl, dc * dc, 0.02, dl);
    m_curve->CopyFirstCurveTable(brightening.data());
    m_curve->CopySecondCurveTable(darkening.data());

    CLCEParams params;
    // Both tables are local arrays, so the filter may use them during Apply but must not hold on
    // to them.
    params.BrighteningCurve = brightening.data();
    params.DarkeningCurve = darkening.data();
    params.MaxMapRadius = radius;
    params.MinMapRadius = radius;
    params.ColorBoost = lce->ColorBoost;
    params.LogToneCurve = 1;
    params.SineToneCurve = 1;
    params.PerceptualBrightening = 1;
    params.ColorPriority = 2;
    params.ShowClipping = warning;
    params.progress = context.progress;
    params.progressUser = context.progressUser;
    CDIBPtr result;
    m_filter->Apply(result, input, params);
    if (!result.IsValid())
        return 0;
    output = result;
    return 1;
}
