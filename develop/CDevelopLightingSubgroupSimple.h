#pragma once
// The simple way of the lighting group: shadows, midtones and highlights sliders, and an auto
// button that lets the light curve propose all three from the picture's light statistics.

#include "develop/CDevelopAdvancedColorSubgroupNew.h"
#include "imaging/filters/adjust/CLCELightCurve.h"
#include "platform/widgets/CWnd.h"

#include <array>
#include <cstdint>

class CFancySlider;
class CZELButtonST;

class CDevelopLightingSubgroupSimple : public CWnd {
public:
    static constexpr int kTemplate = 27239;
    static constexpr int kAutoButton = 27304;
    static constexpr int kShadows = 27299;
    static constexpr int kMidtones = 27302;
    static constexpr int kHighlights = 27301;

    explicit CDevelopLightingSubgroupSimple(IDevelopSubgroupHost& host, QWidget* parent = nullptr);
    BOOL CreateSubgroup(QWidget* parent);
    void SaveToSettings(CDevelopParams& settings) const;
    void LoadFromSettings(const CDevelopParams& settings, const DevelopGroupMask* mask);
    /// Hands the picture's light statistics to the light curve (either may be null).
    void RefreshFromImage(const std::uint32_t* white, const std::uint32_t* black);
    /// The auto button: the light curve's proposal, when it has statistics.
    void OnAuto();
    CFancySlider* Shadows() const { return m_sliders[0]; }
    CFancySlider* Midtones() const { return m_sliders[1]; }
    CFancySlider* Highlights() const { return m_sliders[2]; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetSliders(double shadows, double midtones, double highlights);

    IDevelopSubgroupHost& m_host;
    CLCELightCurve m_curve;
    std::array<CFancySlider*, 3> m_sliders{};
    CZELButtonST* m_auto = nullptr;
};
