/*
 * Declares a tab page that keeps its settings as values, apart from the widgets that show them.
 * The overrides are its entry points: BuildControls makes the widgets, OnCommand, OnPageMessage
 * and OnToolNotify bring in changes, and RenderFilteredImage turns the values into filter
 * parameters.
 */
#pragma once
// The vignette page: an oval or rectangular clear region around a centre picked on the view, and
// one of fourteen operations with a soft transition outside it.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"
#include "imaging/filters/adjust/CVignette.h"

class QAbstractButton;
class QComboBox;
class CZELGroupBox;
class ColorPicker;

class CVignetteDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26872;
    // OnCommand switches on some of these ids, so they must differ from each other. They are a
    // separate set from the string ids: 26891 is also the number of the page title's text.
    static constexpr int kHPosId = 26892;
    static constexpr int kVPosId = 26891;
    static constexpr int kClearId = 26894;
    static constexpr int kTransitionId = 26895;
    static constexpr int kStretchId = 26901;
    static constexpr int kSettingId = 26900;
    static constexpr int kOperationId = 26893;
    static constexpr int kRoundId = 26897;
    static constexpr int kRectangleId = 26898;
    static constexpr int kOutlineId = 26896;
    static constexpr int kColorId = 26913;
    static constexpr int kPointTool = 2;

    explicit CVignetteDlg(QWidget* parent = nullptr);
    ~CVignetteDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    // Reports success without writing anything.
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    int GetTopicId() const override { return 12936; }
    int GetToolID() const { return 75; }
    int GetPageKind() const override { return 75; }
    std::u16string GetPageClassName() const override { return u"CVignetteDlg"; }
    void ResetToDefaults() override;
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The operation list's choice; the strength control follows it.
    void SelectOperation(int operation);
    int GetOperation() const { return m_operation; }
    int GetHPos() const { return m_hpos.GetValue(); }
    int GetVPos() const { return m_vpos.GetValue(); }
    int GetSetting() const { return m_setting.GetValue(); }
    // Changes the strength without refreshing the preview, unlike a move of the slider.
    void SetSetting(int value) { m_setting.SetValue(value); }
    // Follows the last operation that had a slider: after operation 6 and then 1 it is still 75.
    int GetSettingMaximum() const { return m_settingMaximum; }
    bool IsSettingShown() const { return m_settingShown; }
    bool IsRound() const { return m_round; }
    /// Setting1 as the filter gets it for a source of that size.
    int FilterSetting(int width, int height) const;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    void UpdateOperationControls();

    // A member, not a local of the render, so that its cache can outlive one call.
    CVignette m_filter;
    CSafeFancySlider m_hpos, m_vpos, m_clear, m_transition, m_stretch, m_setting;
    int m_operation = 0;
    int m_settingMaximum = 1000;
    // False at first because operation 0 shows the picker, not the slider.
    bool m_settingShown = false;
    bool m_round = true;
    bool m_outline = false;
    // Red is in the low byte, as in any COLORREF; the top byte is masked off when a colour is
    // read.
    COLORREF m_color = 0;
    // These pointers are null until BuildControls runs. The widgets are created on its surface,
    // and the page does not delete them itself.
    QComboBox* m_operationList = nullptr;
    QAbstractButton* m_roundRadio = nullptr;
    QAbstractButton* m_rectangleRadio = nullptr;
    QAbstractButton* m_outlineCheck = nullptr;
    CZELGroupBox* m_group = nullptr;
    ColorPicker* m_picker = nullptr;
};
