/*
 * Declares two pages built to one pattern: a page keeps its settings in sliders and a few plain
 * members, and its CTabFilterPage overrides carry those settings into a render and to and from
 * preset text. The two free functions stand outside the classes, so other pages can use the same
 * conversion and the same warning rule. The reset and warning ids are equal on both pages, so an
 * id names a control only together with its page.
 */
#pragma once
// The exposure sheet's automatic page (one-click tone correction by strength and method) and its
// brightness, contrast and fill light page, with the clipping warning the exposure pages share.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

class QAbstractButton;

namespace orquil::pages {
/// Strength 1..100 to the clip percentage of the automatic levels and contrast methods.
double StrengthToClip(int strength);
/// The clipping-warning flag of an exposure page's render: only in previews, the page's switch
/// inverted while the clipping key is held.
int ExposureClipWarning(const RenderRequest& request, int pageSwitch);
} // namespace orquil::pages

class CExposureAutoDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26021;
    static constexpr int kStrengthId = 26351;
    // The radio ids run levels, contrast, colour, while GetMethod counts contrast 0, levels 1,
    // colour 2. An id offset is therefore not a method number: kContrastRadioId - kLevelsRadioId
    // is 1, yet contrast is method 0.
    static constexpr int kLevelsRadioId = 26393;
    static constexpr int kContrastRadioId = 26394;
    static constexpr int kColorRadioId = 26395;
    static constexpr int kResetId = 26430;
    static constexpr int kWarningId = 26496;

    explicit CExposureAutoDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void OnImageChanged() override;
    int GetTopicId() const override { return 12100; }
    BOOL UsesClippingKey() const override { return TRUE; }
    int GetPageKind() const override { return 1; }
    std::u16string GetPageClassName() const override { return u"CExposureAutoDlg"; }
    // This page overrides neither ResetAfterApply nor CanApply, unlike the brightness page, so for
    // those two it behaves as the base class does.
    void ResetToDefaults() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetStrength() const { return m_strength.GetValue(); }
    void SetStrength(int value) { m_strength.SetValue(value); }
    /// 0 contrast, 1 levels, 2 colour.
    int GetMethod() const { return m_method; }
    void SetMethod(int method);
    bool IsColorMethodEnabled() const { return m_colorEnabled; }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    BOOL OnInitDialog() override;

private:
    void SyncRadios();
    int PageSwitch() const;

    CSafeFancySlider m_strength;
    // Starts as 1, the levels method in the numbering of GetMethod.
    int m_method = 1;
    bool m_colorEnabled = true;
    // Indexed in the order of the radio ids and not by m_method: method 1 is m_radios[0] and
    // method 0 is m_radios[1]. Only colour has the same number, 2, in both.
    QAbstractButton* m_radios[3] = {}; // levels, contrast, colour
    QAbstractButton* m_warning = nullptr;
    QAbstractButton* m_reset = nullptr;
};

class CExposureBrightnessDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26022;
    static constexpr int kBrightnessId = 26352;
    static constexpr int kContrastId = 26354;
    static constexpr int kFillLightId = 26356;
    static constexpr int kAutoId = 26455;
    static constexpr int kResetId = 26430;
    static constexpr int kWarningId = 26496;

    explicit CExposureBrightnessDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetAfterApply() override;
    BOOL CanApply() override;
    // Both resets are one here, so a change to ResetAfterApply also changes what a return to the
    // defaults does.
    void ResetToDefaults() override { ResetAfterApply(); }
    int GetTopicId() const override { return 12110; }
    BOOL UsesClippingKey() const override { return TRUE; }
    int GetPageKind() const override { return 2; }
    std::u16string GetPageClassName() const override { return u"CExposureBrightnessDlg"; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SetValues(int brightness, int contrast, int fillLight);
    int GetBrightness() const { return m_brightness.GetValue(); }
    int GetContrast() const { return m_contrast.GetValue(); }
    int GetFillLight() const { return m_fillLight.GetValue(); }
    /// The brightness slider's caption, with the exposure change in stops.
    std::u16string BrightnessCaption() const;
    /// The automatic exposure button: brightness from the automatic exposure, contrast from its contrast.
    void ApplyAutoExposure();
    // -1 in m_autoContrast stands for no automatic values. The contrast alone decides: after
    // SetAutoValues(0.5, 0) this is true, since a contrast of 0 is a real value.
    bool HasAutoValues() const { return m_autoContrast != -1; }
    // Stores the pair in one step, so an exposure is not left beside the contrast of another
    // picture. A contrast of -1 returns the page to having no automatic values, whatever exposure
    // is passed with it.
    void SetAutoValues(double exposure, int contrast)
    {
        m_autoExposure = exposure;
        m_autoContrast = contrast;
    }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;
    BOOL OnInitDialog() override;

private:
    void UpdateCaption();
    int PageSwitch() const;

    CSafeFancySlider m_brightness;
    CSafeFancySlider m_contrast;
    CSafeFancySlider m_fillLight;
    QAbstractButton* m_auto = nullptr;
    QAbstractButton* m_reset = nullptr;
    QAbstractButton* m_warning = nullptr;
    // Says something only while HasAutoValues is true; until then the 0.0 is a start value and not
    // a measured exposure.
    double m_autoExposure = 0.0;
    int m_autoContrast = -1;
};
