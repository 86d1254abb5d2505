#pragma once
// The hue-curves way of the advanced colour group: per channel (saturation, brightness, hue) a
// node curve over the hue axis with a vertical offset, plus eight colour-band sliders spread over
// the axis as Gaussian bumps; the two together make the 256-entry curve the settings carry.
// Dragging on the picture moves the band sliders of the hue under the pointer.

#include "develop/CDevelopAdvancedColorSubgroupNew.h"

#include <array>
#include <cstdint>
#include <vector>

class CurveControl;

class CDevelopAdvancedColorSubgroupOld : public CWnd, public IObserver {
public:
    static constexpr int kTemplate = 27380;
    static constexpr int kTabStrip = 27383;
    static constexpr int kCurve = 27381;
    static constexpr int kBands = 8;
    static constexpr int kChannels = 3;
    static constexpr int kCurveWidth = 220;

    explicit CDevelopAdvancedColorSubgroupOld(IDevelopSubgroupHost& host, QWidget* parent = nullptr);
    ~CDevelopAdvancedColorSubgroupOld() override;

    BOOL CreateSubgroup(QWidget* parent);
    void SaveToSettings(CDevelopParams& settings) const;
    void LoadFromSettings(const CDevelopParams& settings, const DevelopGroupMask* mask);
    /// The sliders' reset values from the default settings of the picture's kind.
    void SetResetValues(const CDevelopParams& defaults);
    /// The channel's tab selected and its curve and sliders shown (0 saturation, 1 brightness, 2 hue).
    void ShowChannel(int channel);
    int GetShownChannel() const { return m_shown; }
    CFancySlider* BandSlider(int channel, int band) const;
    CFancySlider* OffsetSlider(int channel) const;
    CurveControl* GetCurve() const { return m_curve; }
    /// The channel's band and node curves combined (128 is no change).
    const std::array<float, 256>& GetCombined(int channel) const;

    void OnNotify(int hint, void* data) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Channel {
        std::vector<std::int32_t> nodes; // x, y pairs in curve pixels
        std::array<float, 256> samples{};
        std::array<float, 256> combined{};
    };
    /// Samples the node curve and reads its nodes into the shown channel, then combines it with
    /// the channel's bands and shows the result over the curve.
    void RecomputeChannel();
    void ResetCurves();
    void SendOverlay();
    void Changed();
    bool PickHue(const DevelopDragRecord& record, float& hue);

    IDevelopSubgroupHost& m_host;
    class CTabCtrlSetGroupColors* m_tabs = nullptr;
    CurveControl* m_curve = nullptr;
    std::array<std::array<CFancySlider*, kBands>, kChannels> m_bands{};
    std::array<CFancySlider*, kChannels> m_offsets{};
    std::array<Channel, kChannels> m_channels;
    int m_shown = 0;
    int m_primary = -1;
    int m_secondary = -1;
    double m_primaryWeight = 0.0;
    double m_secondaryWeight = 0.0;
    int m_primaryStart = 0;
    int m_secondaryStart = 0;
    bool m_loading = false;
};
