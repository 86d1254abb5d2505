// The spot-heal group of the Repair tab.

#include "develop/page/CDevelopSpotHealGroup.h"
#include "develop/page/DevelopTexts.h"

#include "platform/window/WindowFunctions.h"
#include "ui/sliders/CFancySlider.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QRadioButton>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kSpotHealMargin = 4;
constexpr int kSpotHealDefaultSize = 25;
constexpr int kSpotHealDefaultFeathering = 25;

DevelopGroupPlan SpotHealPlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Spot Heal";
    plan.mask = [](DevelopGroupMask& m) { m.CloneHeal = 1; };
    plan.active = BlockActive<&CDevelopParams::CloneHeal>;
    plan.version = BlockVersion<&CDevelopParams::CloneHeal>;
    // The sliders are the brush's, not settings: nothing loads or stores them.
    plan.sliders = {
        {CDevelopSpotHealGroup::kSizeSlider, u"Size", 1, 100, nullptr, nullptr},
        {CDevelopSpotHealGroup::kFeatheringSlider, u"Feathering", 0, 100, nullptr, nullptr},
    };
    return plan;
}

} // namespace

CDevelopSpotHealGroup::CDevelopSpotHealGroup(QWidget* parent) : CDevelopGroup(SpotHealPlan(), parent) {}

void CDevelopSpotHealGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    if (CFancySlider* slider = GetSlider(kSizeSlider)) {
        slider->SetLabelAndRange(DevelopText(27731, u"Size"), 1.0f, 100.0f, kSpotHealDefaultSize, 0);
        slider->SetValue(kSpotHealDefaultSize);
    }
    if (CFancySlider* slider = GetSlider(kFeatheringSlider)) {
        slider->SetLabelAndRange(DevelopText(27732, u"Feathering"), 0.0f, 100.0f, kSpotHealDefaultFeathering, 0);
        slider->SetValue(kSpotHealDefaultFeathering);
    }
    m_recordHistory = record;
    m_heal = new QRadioButton(DevelopQText(27733, u"Heal"), this);
    m_clone = new QRadioButton(DevelopQText(27734, u"Clone"), this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_heal, kHealButton);
    modes->addButton(m_clone, kCloneButton);
    m_heal->setChecked(true);
    const int top = NextRow(22);
    m_heal->setGeometry(kSpotHealMargin, top, 100, 20);
    m_clone->setGeometry(kSpotHealMargin + 110, top, 100, 20);
    FinishLayout();
    // A mode picked switches the brush to it.
    QObject::connect(modes, &QButtonGroup::idClicked, this, [this](int) { ActivateTool(true); });
    SendBrushValues();
}

int CDevelopSpotHealGroup::GetBrushMode() const
{
    return m_clone && m_clone->isChecked() ? kCloneMode : kHealMode;
}

void CDevelopSpotHealGroup::GetParameters(CDevelopParams& out)
{
    CDevelopGroup::GetParameters(out);
    if (m_callback)
        m_callback->WriteRepairSettings(out);
}

void CDevelopSpotHealGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask && !mask->CloneHeal)
        return;
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    if (m_callback)
        m_callback->LoadRepairSettings(in);
    m_version = in.CloneHeal.Version;
    SetEnabledState(in.CloneHeal.Active);
    m_recordHistory = record;
    UpdateAtDefaults();
}

CEditViewTool* CDevelopSpotHealGroup::ActivateTool(bool on)
{
    // The brush takes the picture: the red-eye tool goes, so choosing red eye makes a fresh one.
    if (m_callback && on)
        m_callback->ClearViewTool();
    if (m_callback)
        m_callback->SetRepairBrushTool(on ? TRUE : FALSE, on ? GetBrushMode() : kBrushOff, this, this);
    if (on)
        SendBrushValues();
    return nullptr;
}

void CDevelopSpotHealGroup::SendBrushValues()
{
    m_values[0] = GetSliderPosition(kSizeSlider);
    m_values[1] = GetSliderPosition(kFeatheringSlider);
    if (m_owner)
        SendMessageW(m_owner, kBrushValuesMessage, reinterpret_cast<WPARAM>(m_values), 0);
}

void CDevelopSpotHealGroup::OnSliderChanged(int)
{
    // The brush's size is no setting: no render, no switch, no history.
    SendBrushValues();
}

void CDevelopSpotHealGroup::NotifyChanged(int reason)
{
    if (m_switchClicked) {
        CDevelopGroup::NotifyChanged(reason);
        return;
    }
    // The page names the stroke that switched the group on (Heal or Clone) as its step.
    if (!m_callback)
        return;
    m_callback->OnSettingsChanged(reason);
    UpdateAtDefaults();
}

void CDevelopSpotHealGroup::SetEnabled(BOOL on)
{
    // Undo must find the switch as a step of its own, or it would take the last stroke with it.
    m_switchClicked = true;
    CDevelopGroup::SetEnabled(on);
    m_switchClicked = false;
}

void CDevelopSpotHealGroup::OnNotify(int code, void*)
{
    if (code == kBrushPainted)
        SetEnabledState(TRUE);
    else if (code == kBrushWantsValues)
        SendBrushValues();
}

void CDevelopSpotHealGroup::OnViewWheel(int delta, bool shift)
{
    const int id = shift ? kFeatheringSlider : kSizeSlider;
    CFancySlider* slider = GetSlider(id);
    if (!slider)
        return;
    // A notch moves 1.5 % of the range, one step at least; the brush hears of it on its next ask.
    const int step = std::max(1, static_cast<int>(100 * 0.015));
    const int low = id == kSizeSlider ? 1 : 0;
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    slider->SetValue(std::clamp(GetSliderPosition(id) + step * (delta / 120), low, 100));
    m_recordHistory = record;
}

LRESULT CDevelopSpotHealGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kViewWheelMessage) {
        OnViewWheel(static_cast<int>(static_cast<std::int32_t>(wParam)),
                    QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
        return 0;
    }
    return CDevelopGroup::WindowProc(message, wParam, lParam);
}
