#pragma once
// The colour sheet's pages: automatic colour by strength.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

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
