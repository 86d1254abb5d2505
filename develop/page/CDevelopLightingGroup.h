#pragma once
// The lighting group of the Tune tab: simple lighting (shadows, midtones, highlights) or the Tone
// EQ, whose bands brighten and darken parts of the tonal range through the light curve.

#include "develop/CDevelopAdvancedColorSubgroupNew.h"
#include "develop/LightingValues.h"
#include "develop/page/CDevelopGroup.h"
#include "edit/CSubject.h"
#include "imaging/filters/adjust/CLCELightCurve.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CDevelopLightingSubgroupAdvanced;
class QToolButton;
class CDevelopLightingSubgroupSimple;
namespace develop_page {
class CLCEToneEQCurveCtl;
}
using develop_page::CLCEToneEQCurveCtl;

/// The Tone EQ band count stored under "ToneEQ.NumPoints" (or in settings) as the bands can take
/// it: 2 to 9, anything else the default 5.
int UsableToneEQBandCount(int stored);

class CDevelopLightingGroup : public CDevelopGroup, public IDevelopSubgroupHost, public IObserver {
public:
    static constexpr int kSimple = 0;
    static constexpr int kToneEQ = 1;
    static constexpr int kAdvanced = 2;
    static constexpr int kMaxBands = 9;
    static constexpr int kBrighteningAmount = 27297;
    static constexpr int kDarkeningAmount = 27298;
    static constexpr int kFirstBrighteningBand = 26977;
    static constexpr int kFirstDarkeningBand = 26986;

    explicit CDevelopLightingGroup(QWidget* parent = nullptr);
    ~CDevelopLightingGroup() override;
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;

    /// 0 simple, 1 Tone EQ, 2 advanced; the choice is remembered as "Lighting.Mode".
    void SelectMode(int mode);
    int GetMode() const { return m_mode; }
    /// 2 to 9 bands; remembered as "ToneEQ.NumPoints".
    void SetBandCount(int bands);
    int GetBandCount() const { return m_bands; }
    CDevelopLightingSubgroupSimple* GetSimple() const { return m_simple; }
    CDevelopLightingSubgroupAdvanced* GetAdvanced() const { return m_advanced; }
    void OnImageUnloaded() override;
    CLCEToneEQCurveCtl* GetCurveControl() const { return m_eqCurve; }
    /// A drag, step or their end from the curve control (or a drag on the picture): begin and end
    /// take the bands' values as the anchors, steps move one side's bands around the tone.
    void OnToneEvent(const ToneEQEvent& event);
    double GetBandValue(bool darkening, int band) const
    {
        return (darkening ? m_darkening : m_brightening)[static_cast<std::size_t>(std::clamp(band, 0, kMaxBands - 1))];
    }
    /// The picture's light statistics from the last render (white and black local-level
    /// histograms, 256 x 256 each; null when there are none): the Tone EQ's automatic bands, its
    /// suggestions and the advanced way's Auto button and drags work from them.
    void SetLightStatistics(const std::uint32_t* white, const std::uint32_t* black);
    bool HasLightStatistics() const { return m_haveStatistics; }
    /// The Tone EQ amount sliders spread over the bands as the statistics allow; false (bands left
    /// as they are) without statistics.
    bool SetBandsAutomatically(bool brightening, bool darkening);
    /// The amount the statistics suggest for a tone (a double click on the curve or picture): it
    /// sets that side's amount slider and spreads it over the bands.
    bool SuggestAmount(bool darkening, int tone);
    /// The Tone EQ's Auto button: both amounts from the statistics, spread over the bands.
    void OnToneEQAuto();
    bool IsBrighteningAutomatic() const { return m_autoBrightening; }
    bool IsDarkeningAutomatic() const { return m_autoDarkening; }
    /// The caption an amount slider shows now.
    std::u16string GetAmountCaption(bool darkening) const { return m_shownAmountCaptions[darkening ? 1 : 0]; }
    static constexpr int kToneEQAutoButton = 27304;
    static constexpr int kDragToolKind = 9;

    // Targeted lighting: drags on the picture (Tone EQ and advanced ways).
    /// The drag tool on the view with this group as its observer, or off.
    CEditViewTool* ActivateTool(bool on);
    QToolButton* GetTargetButton() const { return m_target; }
    /// The drag tool's reports: a drag up brightens (with the right button or Shift: darkens) the
    /// tones of the local light level where it began, a double click suggests for that level, the
    /// wheel steps it.
    void OnNotify(int code, void* data) override;

    // IDevelopSubgroupHost.
    void NotifyGroupChange(int phase) override;
    bool IsLoading() const override { return !m_recordHistory; }
    void SetGroupOn(bool on) override { SetEnabledState(on ? 1 : 0); }
    CDIBPtr GetViewImage() override { return CDIBPtr(); }

protected:
    void OnSliderChanged(int id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Layout();
    /// The bands into the light curve and its curves onto the control.
    void RefreshCurve();
    /// The light curve's two tables on the curve control.
    void ShowCurveTables();
    CFancySlider* AddSlider(int id, int minimum, int maximum, const char16_t* caption);
    int m_mode = kSimple;
    int m_bands = 5;
    CDevelopLightingSubgroupSimple* m_simple = nullptr;
    CDevelopLightingSubgroupAdvanced* m_advanced = nullptr;
    class QComboBox* m_modes = nullptr;
    class QComboBox* m_bandList = nullptr;
    CLCELightCurve m_curve;
    CLCEToneEQCurveCtl* m_eqCurve = nullptr;
    std::array<double, kMaxBands> m_brightening{};
    std::array<double, kMaxBands> m_darkening{};
    /// The bands' values when the running drag began.
    std::array<double, kMaxBands> m_brighteningAnchors{};
    std::array<double, kMaxBands> m_darkeningAnchors{};
    /// Above 0 while the group moves its own sliders: their notices are no user's change.
    int m_updating = 0;
    /// Whether a side's bands follow its amount slider (cleared once a band is moved by hand).
    bool m_autoBrightening = true;
    bool m_autoDarkening = true;
    bool m_haveStatistics = false;
    class CZELButtonST* m_toneEQAuto = nullptr;
    QToolButton* m_target = nullptr;
    /// The running drag on the picture: its side and light level.
    bool m_pictureDrag = false;
    bool m_pictureDragDarkening = false;
    int m_pictureDragLevel = 0;
    int m_pictureDragLastY = 0; // view pixels, the drag's previous event
    /// The band sliders show the side's values.
    void ShowBands(bool darkening);
    /// An amount slider's caption, marked while its side's bands are shaped by hand.
    std::u16string AmountCaption(bool darkening) const;
    void UpdateAmountCaptions();
    std::array<std::u16string, 2> m_shownAmountCaptions{u"Brightening", u"Darkening"};
};
