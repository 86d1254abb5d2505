#pragma once
// The lighting group of the Tune tab: simple lighting (shadows, midtones, highlights) or the Tone
// EQ, whose bands brighten and darken parts of the tonal range through the light curve.

#include "develop/CDevelopAdvancedColorSubgroupNew.h"
#include "develop/page/CDevelopGroup.h"
#include "imaging/filters/adjust/CLCELightCurve.h"

#include <array>
#include <memory>

class CDevelopLightingSubgroupSimple;

/// The Tone EQ band count stored under "ToneEQ.NumPoints" (or in settings) as the bands can take
/// it: 2 to 9, anything else the default 5.
int UsableToneEQBandCount(int stored);

class CDevelopLightingGroup : public CDevelopGroup, public IDevelopSubgroupHost {
public:
    static constexpr int kSimple = 0;
    static constexpr int kToneEQ = 1;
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

    /// 0 simple, 1 Tone EQ; the choice is remembered as "Lighting.Mode".
    void SelectMode(int mode);
    int GetMode() const { return m_mode; }
    /// 2 to 9 bands; remembered as "ToneEQ.NumPoints".
    void SetBandCount(int bands);
    int GetBandCount() const { return m_bands; }
    CDevelopLightingSubgroupSimple* GetSimple() const { return m_simple; }

    // IDevelopSubgroupHost.
    void NotifyGroupChange(int phase) override;
    bool IsLoading() const override { return !m_recordHistory; }
    void SetGroupOn(bool on) override { SetEnabledState(on ? 1 : 0); }
    CDIBPtr GetViewImage() override { return CDIBPtr(); }

protected:
    void OnSliderChanged(int id) override;

private:
    void Layout();
    CFancySlider* AddSlider(int id, int minimum, int maximum, const char16_t* caption);
    int m_mode = kSimple;
    int m_bands = 5;
    CDevelopLightingSubgroupSimple* m_simple = nullptr;
    class QComboBox* m_modes = nullptr;
    class QComboBox* m_bandList = nullptr;
    CLCELightCurve m_curve;
    std::array<double, 16> m_brightening{};
    std::array<double, 16> m_darkening{};
};
