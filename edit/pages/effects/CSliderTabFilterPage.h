#pragma once
// One filter page class for forty-five image effects: the effect number, set before the page is
// used, decides which sliders, angle, colour and button groups the page shows, which engine renders
// it and how the controls fill the engine's record. The number is also the page kind.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"
#include "edit/pages/effects/SliderEffectCatalogue.h"
#include "edit/pages/effects/SliderEffectEngines.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class AngleControl;
class ColorPicker;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

class CSliderTabFilterPage : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26031;
    static constexpr std::array<int, 10> kSliderIds{26457, 26458, 26459, 26460, 26462,
                                                    26463, 26464, 26471, 26472, 26474};
    static constexpr int kNewSeedId = 26461;
    static constexpr int kPerspectiveHintId = 27021;
    static constexpr int kPointHintId = 26466;
    static constexpr int kDescriptionId = 27448;
    static constexpr int kAngleId = 26468;
    static constexpr int kColorId = 26467;
    static constexpr std::array<int, 3> kGroupIds{26469, 26470, 26473};
    static constexpr int kGroupButtonId = 3363; ///< 3363, 3364, 3365: buttons 1 to 3 of a group
    static constexpr int kColorCheckId = 3323;
    static constexpr int kAngleEditId = 3263;

    explicit CSliderTabFilterPage(QWidget* parent = nullptr);
    ~CSliderTabFilterPage() override;

    void SetEffectNumber(int effect) { m_effect = effect; }
    int GetEffectNumber() const { return m_effect; }
    /// Builds the effect's controls; nothing for a number the page does not serve.
    void ConfigureEffect();
    const orquil::effects::EffectPlan* GetPlan() const { return m_plan; }

    // CTabFilterPage.
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    BOOL CanApply() override;
    BOOL UsesPresets() const override;
    void OnImageChanged() override;
    int GetTopicId() const override;
    int GetPageKind() const override { return m_effect; }
    void ResetToDefaults() override;
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The controls' values (the page's state, with or without a window).
    int GetSliderCount() const { return static_cast<int>(m_sliders.size()); }
    int GetSliderValue(int index) const;
    void SetSliderValue(int index, int value);
    const orquil::effects::SliderPlan& GetSliderPlan(int index) const { return m_sliders[index]->plan; }
    int GetAngle() const { return m_angle.GetAngle(true); }
    /// Normalised to 0..359; updates edit and dial.
    void SetAngle(int degrees);
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    int GetButton(int group, int button) const;
    void SetButton(int group, int button, int checked);
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color);
    int GetColorCheck() const { return m_colorCheck; }
    void SetColorCheck(int checked);
    int GetRandomSeed() const { return m_seed; }
    void SetRandomSeed(int seed) { m_seed = seed; }
    /// A new seed from the classic generator seeded with the tick count: 0..999.
    void NewSeed();
    /// The perspective corners as fractions of the image: x, y of top-left, top-right,
    /// bottom-right, bottom-left.
    const std::array<double, 8>& GetCornerFractions() const { return m_corners; }
    void SetCornerFractions(const std::array<double, 8>& corners) { m_corners = corners; }
    /// The XML id of slider i: its fixed caption without blanks.
    std::u16string SliderXmlId(int index) const;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    struct Slider {
        orquil::effects::SliderPlan plan;
        CSafeFancySlider control;
    };
    struct Group {
        orquil::effects::GroupPlan plan;
        std::array<int, 3> checks{};
        std::array<QPointer<QAbstractButton>, 3> buttons;
    };

    orquil::effects::EffectInputs GatherInputs() const;
    void ReadButtonsFromWindow();
    void SyncColorEnable();
    /// The corners of the perspective tool when it is the current tool, in image pixels.
    bool ReadToolCorners(std::vector<POINT>& corners, RECT& frame);
    void HandlePickedPoint(double x, double y);

    int m_effect = 0;
    const orquil::effects::EffectPlan* m_plan = nullptr;
    std::vector<std::unique_ptr<Slider>> m_sliders;
    std::vector<Group> m_groups;
    CAngleCtrlWrapper m_angle;
    COLORREF m_color = 0;
    int m_colorCheck = 0;
    int m_seed = 1;
    int m_renderedOnce = 0;
    std::array<double, 8> m_corners{0, 0, 1, 0, 1, 1, 0, 1};
    std::unique_ptr<orquil::effects::ISliderEffectEngine> m_kept;

    QPointer<ColorPicker> m_picker;
    QPointer<QAbstractButton> m_colorCheckBox;
    QPointer<QAbstractButton> m_seedButton;
};
