#pragma once
// The red-eye page: every click on the view adds an eye with its own centre, radius and strength;
// the two sliders set the current eye's, and the filter corrects every listed eye. The eyes are
// fractions of the picture, so the scaled preview and the full picture share them.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <utility>
#include <vector>

class QAbstractButton;
class CDMMultiRedEyeTool;

class CRedeyeDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26011;
    static constexpr int kStrengthSliderId = 26358;
    static constexpr int kRadiusSliderId = 26359;
    static constexpr int kShowCirclesId = 26360;
    static constexpr int kRedEyeTool = 11;

    struct Square {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    };

    explicit CRedeyeDlg(QWidget* parent = nullptr);
    ~CRedeyeDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override;
    void GetXMLParameterString(std::u16string& text) override { text.clear(); }
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    BOOL CanApply() override { return m_centres.empty() ? FALSE : TRUE; }
    BOOL UsesPresets() const override { return FALSE; }
    int GetTopicId() const override { return 12300; }
    int GetToolID() const { return 71; }
    int GetPageKind() const override { return 71; }
    void ResetToDefaults() override;
    void OnToolNotify(int code, void* data) override;
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The square of an eye at a centre with a radius fraction, in picture fractions.
    Square SquareOf(double cx, double cy, double radius) const;
    void SetImageSize(int width, int height) { m_width = width, m_height = height; }
    int GetEyeCount() const { return static_cast<int>(m_centres.size()); }
    double GetRadius(int eye) const { return m_radii.at(static_cast<std::size_t>(eye)); }
    double GetStrength(int eye) const { return m_strengths.at(static_cast<std::size_t>(eye)); }
    std::pair<double, double> GetCentre(int eye) const { return m_centres.at(static_cast<std::size_t>(eye)); }
    Square GetSquare(int eye) const { return m_squares.at(static_cast<std::size_t>(eye)); }
    int GetStrengthSlider() const { return m_strength.GetValue(); }
    int GetRadiusSlider() const { return m_radius.GetValue(); }
    /// The sliders as their change messages would set them.
    void MoveRadiusSlider(int value);
    void MoveStrengthSlider(int value);
    void SetShowCircles(bool show);

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    bool InStep(int eye) const;
    /// The size of the picture being edited, as the host holds it now.
    void LearnImageSize();
    CDMMultiRedEyeTool* Tool() const;
    void OpenTool();
    void ClearEyes();

    std::vector<Square> m_squares;
    std::vector<double> m_radii;
    std::vector<double> m_strengths;
    std::vector<std::pair<double, double>> m_centres;
    int m_width = 0;
    int m_height = 0;
    bool m_showCircles = true;
    CSafeFancySlider m_strength;
    CSafeFancySlider m_radius;
    QAbstractButton* m_showCheck = nullptr;
};
