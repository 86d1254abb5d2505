#pragma once
// The colour sheet's pages: hue, saturation and lightness with vibrance and channel scales,
// colour cast removal from a picked neutral colour, automatic colour by strength, the channel mixer that turns a picture
// to black and white, and split toning of highlights and shadows.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"
#include "platform/gdi/WinGdi.h"

#include <QRect>
#include <QString>

#include <algorithm>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;

class CVibrance;

class CColorAutoDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26025;
    static constexpr int kStrengthId = 26351;
    static constexpr int kResetId = 26430;

    explicit CColorAutoDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    /// The automatic colour filter at the strength's clip (strength / 100 percent at both ends);
    /// strength 0 keeps the picture as it is.
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    int GetTopicId() const override { return 12200; }
    int GetPageKind() const override { return 9; }
    std::u16string GetPageClassName() const override { return u"CColorAutoDlg"; }
    void ResetToDefaults() override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetStrength() const { return m_strength.GetValue(); }
    void SetStrength(int value) { m_strength.SetValue(value); }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    CSafeFancySlider m_strength;
};

/// A page of sliders only: each slider one int parameter of its text, in order.
class CSliderParamsPage : public CTabFilterPage {
public:
    struct SliderRow {
        const char16_t* id; ///< the parameter's name
        int caption;        ///< string id, 0 for none
        int minimum, maximum, initial, style;
    };
    CSliderParamsPage(int templateId, std::u16string command, std::vector<SliderRow> rows, QWidget* parent);

    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetSliderValue(int index) const { return m_sliders[static_cast<std::size_t>(index)].GetValue(); }
    /// Clamped to the slider's range.
    void SetSliderValue(int index, int value);
    /// The text of a set of values under a command name.
    std::u16string TextOf(const std::u16string& command, const std::vector<int>& values) const;

protected:
    int BuildControls(QWidget* surface) override;
    /// A slider changed; the page asks for a new preview.
    virtual void OnSliderChanged() { RefreshPreview(); }
    CSafeFancySlider& SliderAt(int index) { return m_sliders[static_cast<std::size_t>(index)]; }

private:
    std::u16string m_command;
    std::vector<SliderRow> m_rows;
    std::vector<CSafeFancySlider> m_sliders;
};

namespace orquil::pages {
/// A 24-bit strip whose column x has the colour of hue x / width at full saturation and lightness
/// 0.5, the same in every row; empty for a size of zero or when it cannot be had.
CDIBPtr CreateHueStrip(int width, int height);

/// The two strips of a colour page: the hue spectrum, and under it the same spectrum through the
/// page's adjustment.
class HueStripPair {
public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 12;
    /// Makes both strips on the surface from y down; answers the y under them.
    int Build(QWidget* surface, int y);
    /// The after-strip again: the spectrum through the adjustment (nothing shown when it fails).
    void Update(const std::function<CDIBPtr(const CDIBPtr&)>& adjust);
    const CDIBPtr& GetSpectrum() const { return m_strip; }
    const CDIBPtr& GetAdjusted() const { return m_adjusted; }

private:
    CDIBPtr m_strip;
    CDIBPtr m_adjusted;
    QPointer<QLabel> m_before;
    QPointer<QLabel> m_after;
};
} // namespace orquil::pages

/// A slider page with the hue strips under its sliders: every change of its values shows the
/// spectrum through the page's adjustment again.
class CHueStripSliderPage : public CSliderParamsPage {
public:
    using CSliderParamsPage::CSliderParamsPage;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    const orquil::pages::HueStripPair& GetStrips() const { return m_strips; }

protected:
    int BuildControls(QWidget* surface) override;
    void OnSliderChanged() override;
    void UpdateAfterStrip();
    /// The spectrum strip through the page's current adjustment.
    virtual CDIBPtr AdjustStrip(const CDIBPtr& strip) = 0;

private:
    orquil::pages::HueStripPair m_strips;
};

class CChannelMixerDlg : public CHueStripSliderPage {
public:
    static constexpr int kTemplateId = 26043;
    explicit CChannelMixerDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    /// Back to the grey mix of 30/59/11: the preview stays a picture, and a second Apply changes nothing.
    void ResetAfterApply() override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 12160; }
    int GetPageKind() const override { return 11; }
    std::u16string GetPageClassName() const override { return u"CChannelMixerDlg"; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnImageChanged() override;
    /// The channel shown alone in the channel box: 0 none yet, 1 red, 2 green, 3 blue.
    int GetShownChannel() const { return m_current; }
    /// The grey preview of one channel (1 red, 2 green, 3 blue), made from the picture at its first
    /// render; empty before.
    const CDIBPtr& GetChannelPreview(int channel) const;
    /// The box's caption and the preview's place inside it, as drawn.
    QString GetChannelCaption() const;
    QRect GetPreviewRect() const;

protected:
    CDIBPtr AdjustStrip(const CDIBPtr& strip) override { return Mix(strip); }
    int BuildControls(QWidget* surface) override;

private:
    CDIBPtr Mix(const CDIBPtr& source, int red, int green, int blue, int brightness);
    CDIBPtr Mix(const CDIBPtr& source);
    /// The preview's place in the channel box for a picture of that width-to-height ratio.
    QRect PreviewRectFor(double aspect) const;
    void BuildChannelPreviews(const CDIBPtr& source);
    void ShowChannel(int channel);

    QPointer<QGroupBox> m_channelBox;
    QPointer<QLabel> m_channelView;
    CDIBPtr m_previews[3]; // red, green, blue alone
    int m_lastShown = 0;
    int m_current = 0;
};

class CSplitToneDlg : public CSliderParamsPage {
public:
    static constexpr int kTemplateId = 26044;
    explicit CSplitToneDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void ResetAfterApply() override;
    void ResetToDefaults() override { ResetAfterApply(); }
    /// Only with a tint in the highlights or the shadows.
    BOOL CanApply() override;
    int GetTopicId() const override { return 1013; }
    int GetPageKind() const override { return 14; }
    std::u16string GetPageClassName() const override { return u"CSplitToneDlg"; }
};


class CColorHSLDlg : public CHueStripSliderPage {
public:
    static constexpr int kTemplateId = 26040;
    explicit CColorHSLDlg(QWidget* parent = nullptr);
    ~CColorHSLDlg() override;

    /// A slider's -100..100 as the filter's -128..128, truncated toward zero.
    static int TableValue(int slider) { return static_cast<int>(slider * 1.28); }

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetAfterApply() override;
    void ResetToDefaults() override { ResetAfterApply(); }
    BOOL CanApply() override;
    void OnImageChanged() override { m_keepCache = false; }
    int GetTopicId() const override { return 12230; }
    int GetPageKind() const override { return 6; }
    std::u16string GetPageClassName() const override { return u"CColorHSLDlg"; }
    /// How many filter passes the last render took: 1 without channel scales, 2 with them.
    int GetLastPasses() const { return m_lastPasses; }

protected:
    CDIBPtr AdjustStrip(const CDIBPtr& strip) override;

private:
    /// The page's adjustment of a picture: the vibrance pass, then the channel scales when any is
    /// set. The preview and the after-strip both go through it.
    CDIBPtr Adjust(CVibrance& filter, const CDIBPtr& source, bool final, ImagingProgress progress, void* context);

    bool m_keepCache = false;
    int m_lastPasses = 0;
    std::unique_ptr<CVibrance> m_vibrance;
    std::unique_ptr<CVibrance> m_stripVibrance;
};

class CColorCastDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26041;
    static constexpr int kStrengthId = 26351;
    static constexpr int kSwatchId = 26968;
    explicit CColorCastDlg(QWidget* parent = nullptr);

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    void OnPageDeactivate() override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    int GetTopicId() const override { return 12210; }
    int GetPageKind() const override { return 8; }
    std::u16string GetPageClassName() const override { return u"CColorCastDlg"; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The colour-pick tool's reports: kind 1 a pick (the reference colour), 8 a hover.
    void OnToolNotify(int kind, void* data) override;

    int GetStrength() const { return m_strength.GetValue(); }
    void SetStrength(int value) { m_strength.SetValue(std::clamp(value, 0, 100)); }
    /// The reference colour as a COLORREF (red in the low byte).
    COLORREF GetReference() const;
    /// The reference after the correction at the strength, as the swatch shows it.
    static COLORREF CorrectedColor(COLORREF reference, int strength);

protected:
    int BuildControls(QWidget* surface) override;

private:
    CSafeFancySlider m_strength;
    BYTE m_reference[3] = {255, 255, 255}; // blue, green, red
    QWidget* m_swatch = nullptr;
};
