#pragma once
// The colour sheet's colour temperature page: the light's temperature in kelvin and a green or
// magenta tint turn into a light colour and a tint colour, and the colour cast filter corrects the
// picture against both. A picked neutral spot, a light source or the picture's own bright neutral
// pixels give the temperature and tint.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"
#include "imaging/filters/adjust/CIEObserverTable.h"

#include <array>
#include <string>

class QComboBox;
class QLabel;

class CColorTemperatureDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26042;
    static constexpr int kStrengthId = 26351;
    static constexpr int kTemperatureId = 26352;
    static constexpr int kTintId = 26353;
    static constexpr int kPrimariesId = 26354;
    static constexpr int kWhiteId = 26355;
    static constexpr int kGammaId = 26356;
    static constexpr int kLightSourceId = 26357;
    static constexpr int kResetId = 26430;
    static constexpr int kAutomaticId = 26455;
    static constexpr int kSwatchId = 26968;

    struct LightSource {
        const char16_t* name;
        int temperature;
        int tint;
    };
    /// The light sources of the list; the first also stands for a setting of the user's own.
    static const std::array<LightSource, 7>& LightSources();
    /// The tint's swatch as bytes blue, green, red.
    static std::array<BYTE, 3> TintColor(int tint);

    explicit CColorTemperatureDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    int GetTopicId() const override { return 12210; }
    int GetPageKind() const override { return 10; }
    std::u16string GetPageClassName() const override { return u"CColorTemperatureDlg"; }
    void ResetToDefaults() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// A pick of the colour-pick tool (kind 1, blue, green, red bytes).
    void OnToolNotify(int kind, void* data) override;
    /// The working picture changed (an applied step, an undo, another picture): the light is
    /// measured again at the next render, so the automatic estimate is that picture's.
    void OnImageChanged() override { m_illuminant = {-1.0f, -1.0f, -1.0f}; }

    int GetStrength() const { return m_strength.GetValue(); }
    int GetTemperature() const { return m_temperature.GetValue(); }
    int GetTint() const { return m_tint.GetValue(); }
    int GetLightSource() const { return m_lightSource; }
    /// The light colour and the tint colour as COLORREF values.
    COLORREF GetLightColor() const;
    COLORREF GetTintColor() const;
    /// The colour the swatch shows: the light colour through the tint at the strength.
    COLORREF GetSwatchColor() const;
    bool HasIlluminant() const { return m_illuminant[0] >= 0; }
    /// The picture's light as the first render measures it (red, green, blue over luminance).
    void SetMeasuredIlluminant(float red, float green, float blue) { m_illuminant = {red, green, blue}; }

    /// As the user does it: a slider moved (its change report), a light source chosen, the
    /// reset and automatic buttons.
    void MoveSlider(int id, int value);
    void SelectLightSource(int index);
    void Reset();
    void RunAutomatic();

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    void PassModelSettings();
    /// The colours after a change report from the control id (0: none in particular).
    void Refresh(int id);
    void SetSliderQuietly(CSafeFancySlider& slider, int value);
    void ShowLightSource();

    std::array<BYTE, 3> m_light{255, 255, 255}; // blue, green, red
    std::array<BYTE, 3> m_tintColor{255, 255, 255};
    CIEObserverTable m_model;
    std::array<float, 3> m_illuminant{-1.0f, -1.0f, -1.0f};
    CSafeFancySlider m_strength, m_temperature, m_tint;
    int m_primaries = 4;
    int m_white = 2;
    int m_gamma = 2;
    int m_lightSource = 0;
    int m_quiet = 0;
    QWidget* m_swatch = nullptr;
    QLabel* m_label = nullptr;
    std::u16string m_captionPrefix;
    QComboBox* m_combos[4] = {};
};
