#pragma once
// The tilt-shift page: a band of the picture stays sharp, the rest is blurred (optionally with a
// polygonal bokeh) and more saturated, so the picture looks like a miniature. The band is placed
// with the edit view's tilt-shift tool; without the tool the page keeps the band itself.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QPointer>

#include <array>

class CTiltShiftParams;
class CTiltShiftTool;
class QComboBox;
class QTimer;

namespace orquil::effects {
/// The reference radius of a w x h picture: trunc(trunc(sqrt(w^2 + h^2)) x 0.1), 1 below 2.
int TiltShiftReferenceRadius(int width, int height);
} // namespace orquil::effects

class CTiltShiftDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 27673;
    static constexpr int kBlurTypeId = 27682;
    /// Polls the Alt key every 200 ms while the page's window lives: the tool shows differently
    /// while it is held, so a change repaints the view.
    static constexpr int kAltPollTimer = 8495;
    static constexpr int kAltPollMilliseconds = 200;

    explicit CTiltShiftDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    void ResetToDefaults() override;
    void OnPageActivate() override;
    void OnImageChanged() override;
    int GetTopicId() const override { return 102201; }
    int GetPageKind() const override { return 50; }
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The engine block a render at this scale would use for a w x h picture.
    CTiltShiftParams MakeParams(int width, int height, int quality) const;
    int GetBlurType() const { return m_blurType; }
    void SetBlurType(int type);
    bool AreBokehSlidersShown() const { return m_blurType == 0; }
    void SetValues(int saturation, int blur, int frequency, int brightness, int sides);
    int GetSides() const { return m_sides.GetValue(); }
    /// The band as the document holds it: x, y of four points, y from the top.
    const std::array<double, 8>& GetBand() const { return m_band; }
    void OnTimer(int id);
    bool IsAltPollRunning() const;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    CTiltShiftTool* Tool() const;
    void OpenTool();
    void ShowBokeh();

    CSafeFancySlider m_saturation;
    CSafeFancySlider m_blur;
    CSafeFancySlider m_frequency;
    CSafeFancySlider m_brightness;
    CSafeFancySlider m_sides;
    int m_blurType = 0; ///< 0 bokeh, 1 plain
    std::array<double, 8> m_band{0.5, 0.9, 0.5, 0.6, 0.5, 0.4, 0.5, 0.1};
    QPointer<QComboBox> m_combo;
    QPointer<QTimer> m_altPoll;
    int m_altState = 0; ///< the 0x8000 bit of the Alt key at the last poll
};
