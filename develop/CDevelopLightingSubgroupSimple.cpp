/*
 * Builds the three simple lighting sliders and the auto button, and carries their values to and
 * from the settings. Slider moves and auto results meet in the kFancySliderChanged branch of
 * WindowProc, which switches the group on unless the host is loading and then reports the change.
 * The light curve object only serves the auto button here: RefreshFromImage feeds it statistics
 * and OnAuto asks it for slider values. CreateSubgroup has to come before loading, saving or auto,
 * which use the sliders unchecked.
 */
#include "develop/CDevelopLightingSubgroupSimple.h"

#include "develop/LightingValues.h"
#include "imaging/CDevelopParams.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/controls/EditPanelButtons.h"
#include "ui/sliders/CFancySlider.h"

#include <algorithm>

namespace {

constexpr int kLightingLeftMargin = 13;
constexpr int kLightingRowGap = 4;
constexpr int kLightingSliderStyle = 36;
// The order is shadows, midtones, highlights, and the other methods rely on it by index. The ids
// do not ascend, so sorting them would swap midtones and highlights.
constexpr std::array<int, 3> kLightingSliderIds{27299, 27302, 27301};
constexpr std::array<UINT, 3> kLightingLabels{27299, 27302, 27301};
constexpr UINT kLightingAutoText = 27304;

} // namespace

CDevelopLightingSubgroupSimple::CDevelopLightingSubgroupSimple(IDevelopSubgroupHost& host, QWidget* parent)
    : CWnd(parent), m_host(host)
{
    m_curve.SetPerceptual(1); // as the tuning stage fits the curves it renders with
}

BOOL CDevelopLightingSubgroupSimple::CreateSubgroup(QWidget* parent)
{
    if (!Create(u"CDevelopLightingSubgroupSimple", RECT{0, 0, 240, 40}, parent, kTemplate))
        return FALSE;
    int y = 4;
    int width = 0;
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        auto* slider = new CFancySlider(this);
        const QSize ideal = CFancySlider::IdealSizeOfStyle(kLightingSliderStyle);
        slider->Create(u"CFancySlider",
                       RECT{kLightingLeftMargin, y, kLightingLeftMargin + ideal.width(), y + ideal.height()}, this,
                       kLightingSliderIds[i]);
        slider->SetLabelAndRange(orquil::lang::LoadString(kLightingLabels[i]), -100.0f, 100.0f, 0.0f, 0);
        slider->ApplyStyle(kLightingSliderStyle);
        // Read after label and style are set; the next row and the window width are worked out
        // from this size, not from the provisional one given to Create.
        const QSize fitted = slider->GetIdealSize();
        slider->setGeometry(kLightingLeftMargin, y, fitted.width(), fitted.height());
        width = std::max(width, fitted.width());
        y += fitted.height() + kLightingRowGap;
        m_sliders[i] = slider;
    }
    m_auto = new CZELButtonST(this);
    m_auto->Create(orquil::lang::LoadString(kLightingAutoText), 0, RECT{kLightingLeftMargin, y, kLightingLeftMargin + 70, y + 22},
                   this, kAutoButton);
    SetupThemedTextButton(m_auto, 0, true);
    QObject::connect(m_auto, &QAbstractButton::clicked, this, [this] { OnAuto(); });
    resize(kLightingLeftMargin * 2 + width, y + 22 + kLightingRowGap);
    return TRUE;
}

void CDevelopLightingSubgroupSimple::SaveToSettings(CDevelopParams& settings) const
{
    settings.Lighting.SimpleShadows = SimpleLightingValue(m_sliders[0]->GetValue());
    settings.Lighting.SimpleMidtones = SimpleLightingValue(m_sliders[1]->GetValue());
    settings.Lighting.SimpleHighlights = SimpleLightingValue(m_sliders[2]->GetValue());
    // The simple way carries no curves in the text.
    settings.Lighting.curvesValid = 0;
}

// Sets the sliders from code but has each change handled like a user's move, unlike
// LoadFromSettings, which makes no such call.
void CDevelopLightingSubgroupSimple::SetSliders(double shadows, double midtones, double highlights)
{
    const std::array<double, 3> values{shadows, midtones, highlights};
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        // The value is read back and compared after setting, so an input that lands on the same
        // slider step raises nothing. If two of the three sliders change, this loop calls
        // WindowProc twice.
        const int before = m_sliders[i]->GetValue();
        m_sliders[i]->SetValue(SimpleLightingSlider(values[i]));
        // A slider with a value box reports a value set from code when it changes.
        if (m_sliders[i]->GetValue() != before)
            WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(m_sliders[i]->GetSafeHwnd()), 0);
    }
}

void CDevelopLightingSubgroupSimple::LoadFromSettings(const CDevelopParams& settings, const DevelopGroupMask* mask)
{
    // A null mask loads the group; a mask without Lighting leaves the sliders as they are.
    if (mask && !mask->Lighting)
        return;
    const std::array<double, 3> values{settings.Lighting.SimpleShadows, settings.Lighting.SimpleMidtones,
                                       settings.Lighting.SimpleHighlights};
    for (std::size_t i = 0; i < m_sliders.size(); ++i)
        m_sliders[i]->SetValue(SimpleLightingSlider(values[i]));
}

void CDevelopLightingSubgroupSimple::RefreshFromImage(const std::uint32_t* white, const std::uint32_t* black)
{
    // One of the two may be null; with both null the earlier statistics stay in use.
    if (white || black)
        m_curve.SetData(white, black);
}

void CDevelopLightingSubgroupSimple::OnAuto()
{
    double shadows = 0.0, midtones = 0.0, highlights = 0.0;
    // Without a result the sliders stay put and the host hears nothing.
    if (!m_curve.GetAutoSimpleSettings(&shadows, &midtones, &highlights))
        return;
    SetSliders(shadows, midtones, highlights);
}

LRESULT CDevelopLightingSubgroupSimple::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kFancySliderChanged) {
        // During loading the group's on state is left alone, yet the host is still notified of the
        // change.
        if (!m_host.IsLoading())
            m_host.SetGroupOn(true);
        m_host.NotifyGroupChange(0);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
