#pragma once
// The noise sheet's pages: removing noise (despeckle, three medians, pyramid noise reduction) and
// adding noise of a chosen intensity and proximity.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QPointer>

#include <array>

class ColorPicker;
class QAbstractButton;

class CNoiseRemoveDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26004;
    static constexpr int kFirstMethodId = 26370; ///< despeckle, median A, median B, median C, reduction

    enum Method { kDespeckle = 0, kMedianA = 1, kMedianB = 2, kMedianC = 3, kReduction = 4 };

    explicit CNoiseRemoveDlg(QWidget* parent = nullptr);
    void SetPixelFormat(int format) { m_pixelFormat = format; }
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    /// An applied despeckle is named so in the history.
    std::u16string GetOperationTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 12500; }
    int GetPageKind() const override { return 18; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Leaving the page ends any Alt preview of the noise.
    void OnPageDeactivate() override;

    int GetMethod() const { return m_method; }
    void SetMethod(int method);
    int GetLuma() const { return m_luma.GetValue(); }
    int GetLumaStrength() const { return m_lumaStrength.GetValue(); }
    int GetColor() const { return m_color.GetValue(); }
    bool AreSlidersEnabled() const { return m_method == kReduction; }
    /// The XML type of the selected method.
    int GetXmlType() const;
    /// A preview shows the noise the reduction takes away instead of the result while Alt is held
    /// on a focused slider: the luminance noise for the two luminance sliders, the colour noise for
    /// the colour slider.
    bool ShowsLumaNoise() const;
    bool ShowsColorNoise() const;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    void SyncButtons();

    int m_method = kReduction;
    int m_pixelFormat = 0;
    CSafeFancySlider m_luma;
    CSafeFancySlider m_lumaStrength;
    CSafeFancySlider m_color;
    std::array<QPointer<QAbstractButton>, 5> m_buttons;
};

class CNoiseAddDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26005;
    static constexpr int kRandomColorsId = 26376;
    static constexpr int kMonochromeId = 26377;
    static constexpr int kOneColorId = 26378;
    static constexpr int kAreaId = 26379;
    static constexpr int kAreaPickerId = 26380;
    static constexpr int kNoisePickerId = 26381;
    static constexpr int kNewSeedId = 26382;

    explicit CNoiseAddDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 12510; }
    int GetPageKind() const override { return 19; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetIntensity() const { return m_intensity.GetValue(); }
    int GetProximity() const { return m_proximity.GetValue(); }
    int IsMonochrome() const { return m_monochrome; }
    int IsOneColor() const { return m_oneColor; }
    int IsAreaLimited() const { return m_area; }
    bool IsRandomColors() const { return !m_monochrome && !m_oneColor; }
    int GetRandomSeed() const { return m_seed; }
    void NewSeed();

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    void SyncButtons();

    CSafeFancySlider m_intensity;
    CSafeFancySlider m_proximity;
    int m_monochrome = 1;
    int m_oneColor = 0;
    int m_area = 0;
    COLORREF m_noiseColor = 0;
    COLORREF m_areaColor = 0;
    int m_seed = 97;
    std::array<QPointer<QAbstractButton>, 4> m_buttons; // random, monochrome, one colour, area
    QPointer<ColorPicker> m_noisePicker;
    QPointer<ColorPicker> m_areaPicker;
};
