#pragma once
// The sharpness sheet's own pages: simple sharpen and soften, the unsharp mask, and the blur page
// with its seven blur types.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <memory>

class CDetailPreviewBox;
class CLinearBlur;
class CUnsharpMask;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class AngleControl;

namespace orquil::effects {

/// The simple page's amount at a render scale: trunc(s x n / d + 0.5), negative to soften.
int SimpleSharpenAmount(int strength, int numerator, int denominator);

/// What the blur page hands its engine for one render.
struct BlurRecord {
    int type = -1;           ///< 0 Gaussian ... 6 lens; -1 nothing
    double strength = 0;     ///< radius, length, angle, amount as the type reads it
    int centerX = 500;
    int centerY = 500;
    int direction = 1;
    int angle = 0;
    int threshold = 30;
    int bokehType = 0;
    int bokehBrightness = 30;
    int bokehFrequency = 30;
    int quality = 0;
};

struct BlurControls {
    int type = 0;
    int strength = 10;
    int horizontal = 500;
    int vertical = 500;
    int angle = 0;
    int spinClockwise = 1;
    int zoomIn = 1;
    int threshold = 30;
    int bokehType = 0;
    int bokehBrightness = 30;
    int bokehFrequency = 30;
};

/// The record of a blur at a render scale. Amounts in pixels (the Gaussian radius, the linear
/// length) follow the scale, at least 1; the others are angles or shares of the picture and need not.
BlurRecord MakeBlurRecord(const BlurControls& controls, int numerator, int denominator, int quality);

} // namespace orquil::effects

class CSharpnessSimpleDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26018;
    static constexpr int kStrengthId = 26351;
    static constexpr int kResetId = 26430;

    explicit CSharpnessSimpleDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    /// variant 0 the page's own title; another the blur or sharpen title by the strength's sign.
    std::u16string GetPageTitle(int variant) const;
    /// An applied step is named by what it did: blur or sharpen.
    std::u16string GetOperationTitle() const override { return GetPageTitle(1); }
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetAfterApply() override;
    void ResetToDefaults() override { ResetAfterApply(); }
    BOOL CanApply() override { return GetStrength() != 0; }
    int GetTopicId() const override { return 12400; }
    int GetPageKind() const override { return 15; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetStrength() const { return m_strength.GetValue(); }
    void SetStrength(int value) { m_strength.SetValue(std::clamp(value, -100, 100)); }

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    CSafeFancySlider m_strength;
};

class CSharpnessUnsharpMaskDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26019;

    explicit CSharpnessUnsharpMaskDlg(QWidget* parent = nullptr);
    ~CSharpnessUnsharpMaskDlg() override;
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    void OnImageChanged() override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    int GetTopicId() const override { return 12410; }
    int GetPageKind() const override { return 16; }
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetAmount() const { return m_amount.GetValue(); }
    int GetRadius() const { return m_radius.GetValue(); }
    int GetThreshold() const { return m_threshold.GetValue(); }
    int GetMaskAmount() const { return m_maskAmount.GetValue(); }
    int GetDetail() const { return m_detail.GetValue(); }
    void SetValues(int amount, int radius, int maskAmount, int detail, int threshold);
    /// The before/after sample of a picked point; null until the page's window is built.
    CDetailPreviewBox* GetDetailBox() const { return m_detailBox.get(); }
    /// Runs the detail sample with the sliders' settings at full resolution.
    void RenderDetailSample();

    static constexpr int kDetailGroupId = 27282;

protected:
    int BuildControls(QWidget* surface) override;

private:
    CSafeFancySlider m_amount;
    CSafeFancySlider m_radius;
    CSafeFancySlider m_maskAmount;
    CSafeFancySlider m_detail;
    CSafeFancySlider m_threshold;
    std::unique_ptr<CUnsharpMask> m_engine;
    std::unique_ptr<CDetailPreviewBox> m_detailBox;
};

class CSharpnessBlurDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26020;
    static constexpr int kTypeComboId = 26366;
    static constexpr int kClockwiseId = 26451;
    static constexpr int kCounterClockwiseId = 26452;
    static constexpr int kZoomInId = 26453;
    static constexpr int kZoomOutId = 26454;
    static constexpr int kFirstBokehId = 8352;
    static constexpr int kAngleEditId = 3263;

    explicit CSharpnessBlurDlg(QWidget* parent = nullptr);
    ~CSharpnessBlurDlg() override;
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageTitle(int variant) const;
    /// An applied step is named by its blur type.
    std::u16string GetOperationTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet& list) override;
    void ResetToDefaults() override;
    void OnImageChanged() override;
    int GetTopicId() const override { return 12420; }
    int GetPageKind() const override { return 17; }
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// -1 when no type is selected.
    int GetType() const { return m_type; }
    /// The type change of the combo: range and remembered strength, the type's controls, its tool.
    void SelectType(int type);
    int GetStrength() const { return m_strength.GetValue(); }
    /// Sets the strength slider as the user would: the type remembers it.
    void MoveStrength(int value);
    int GetHorizontal() const { return m_horizontal.GetValue(); }
    int GetVertical() const { return m_vertical.GetValue(); }
    int GetThreshold() const { return m_threshold.GetValue(); }
    int GetBokehType() const { return m_bokehType; }
    int GetAngle() const { return m_angle.GetAngle(true); }
    void SetAngle(int degrees);
    int GetSpinClockwise() const { return m_spinClockwise; }
    int GetZoomIn() const { return m_zoomIn; }
    orquil::effects::BlurControls GetControls() const;
    /// The strength range of a type.
    static std::pair<int, int> StrengthRange(int type);

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    int RememberedIndex(int type) const;
    void ShowTypeControls();

    CSafeFancySlider m_strength;
    CSafeFancySlider m_threshold;
    CSafeFancySlider m_horizontal;
    CSafeFancySlider m_vertical;
    CSafeFancySlider m_bokehFrequency;
    CSafeFancySlider m_bokehBrightness;
    int m_type = 0;
    int m_bokehType = 0;
    int m_spinClockwise = 1;
    int m_zoomIn = 1;
    CAngleCtrlWrapper m_angle; ///< the linear blur's angle
    std::array<int, 7> m_remembered{10, 300, 30, 10, 150, 20, 20};
    std::unique_ptr<CLinearBlur> m_linear;
    QPointer<QComboBox> m_combo;
    std::array<QPointer<QAbstractButton>, 4> m_radios;
    std::array<QPointer<QAbstractButton>, 21> m_bokehButtons;
};
