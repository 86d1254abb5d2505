#pragma once
// The advanced way of the lighting group: a brightening and a darkening curve, each from a
// compression and an amplitude slider over the picture's light statistics, shown on the light
// curve control; an auto button proposes both compressions.

#include "develop/CDevelopAdvancedColorSubgroupNew.h"
#include "imaging/filters/adjust/CLCELightCurve.h"
#include "platform/widgets/CWnd.h"

#include <array>
#include <cstdint>
#include <string>

class CFancySlider;
namespace develop_page {
class CLCEToneEQCurveCtl;
}
using develop_page::CLCEToneEQCurveCtl;
class CZELButtonST;
struct ToneEQEvent;

class CDevelopLightingSubgroupAdvanced : public CWnd {
public:
    static constexpr int kTemplate = 27330;
    static constexpr int kAutoButton = 27304;
    static constexpr int kBrighteningCompression = 27166;
    static constexpr int kBrighteningAmplitude = 27167;
    static constexpr int kDarkeningCompression = 27168;
    static constexpr int kDarkeningAmplitude = 27169;

    explicit CDevelopLightingSubgroupAdvanced(IDevelopSubgroupHost& host, QWidget* parent = nullptr);
    BOOL CreateSubgroup(QWidget* parent);
    void SaveToSettings(CDevelopParams& settings) const;
    void LoadFromSettings(const CDevelopParams& settings, const DevelopGroupMask* mask);
    /// Hands the picture's light statistics to the light curve (either may be null).
    void RefreshFromImage(const std::uint32_t* white, const std::uint32_t* black);
    /// Both curves back to flat and the statistics dropped (another picture).
    void ReleaseCaches();
    /// The auto button: both compressions from the statistics, amplitudes 1.
    void OnAuto();
    CFancySlider* Slider(int id) const;
    bool IsBrighteningAutomatic() const { return m_autoBrightening; }
    bool IsDarkeningAutomatic() const { return m_autoDarkening; }
    const CLCELightCurve& Curve() const { return m_curve; }
    /// A drag or wheel step in the curve view: begin keeps the curves, each step bends the chosen
    /// curve at the event's light level from them, and the curve counts as shaped by hand.
    void OnCurveEvent(const ToneEQEvent& event);
    /// A double click at a light level (right or with Shift: darkening): the compression that acts
    /// there, or with Ctrl (point) a point of the curve at the level.
    void OnLevelPicked(bool darkening, int level, bool point);
    /// A drag on the picture with A held: the side's amplitude slider moves by the pixels the
    /// pointer went up (brightening up, darkening down), as a move of that slider.
    void NudgeAmplitude(bool darkening, int pixels);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSliderChanged(int id);
    void RebuildBrightening();
    void RebuildDarkening();
    void ShowCurves();
    void UpdateCaptions();
    void AmplitudesFromCurves();
    int SliderForLevel(bool darkening, int level);

    IDevelopSubgroupHost& m_host;
    CLCELightCurve m_curve;
    CLCEToneEQCurveCtl* m_view = nullptr;
    std::array<CFancySlider*, 4> m_sliders{};
    CZELButtonST* m_auto = nullptr;
    bool m_autoBrightening = true;
    bool m_autoDarkening = true;
    int m_loading = 0;
    std::array<std::u16string, 2> m_shownCaptions;
};
